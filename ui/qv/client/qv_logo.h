// The logo window (Windows): the client's first window and its main window
// for the whole run. It shows the start-up picture while connecting and
// later the about view with the host details, owns the notification-area
// icon with the debugging and tracing menu, starts the reconnect (message
// 0x8001) and answers the system's query before Windows logs off.
#pragma once

#include <string>

#include "fw.h"
#include "qv_bitmap.h"

class QvCStartupLogo : public fw::Window {
 public:
  // The one logo window, or null (a second request, or a failure).
  static QvCStartupLogo* create();
  static QvCStartupLogo* instance();

  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();

  void ShowCentered();
  void Hide();
  void SetTrayIcon(DWORD operation, int index);
  void AddTrayIcon();
  void SetTrayState(int state);
  void RemoveTrayIcon();
  std::wstring BuildText();
  HPALETTE SetPalette(HPALETTE palette);

  bool showingAbout() const { return current_ == &about_; }
  // The picture shown now.
  const QvCDib& picture() const { return *current_; }
  SIZE pictureSize() const { return size_; }
  HMENU trayMenu() const { return menu_; }
  HWND okButton() const { return ok_; }
  HWND systemInfoButton() const { return systemInfo_; }
  HWND textControl() const { return text_; }
  const std::wstring& versionText() const { return version_; }

  void postNcDestroy() override { delete this; }

 private:
  QvCStartupLogo() = default;
  ~QvCStartupLogo() override;
  bool build();
  void usePicture(QvCDib& picture);
  void toggle(UINT id, bool* on);

  bool onCreate(fw::Message& m);
  bool onDestroy(fw::Message& m);
  bool onPaint(fw::Message& m);
  bool onClose(fw::Message& m);
  bool onChar(fw::Message& m);
  bool onTimer(fw::Message& m);
  bool onOk(fw::Message& m);
  bool onSystemInfo(fw::Message& m);
  bool onQueryEndSession(fw::Message& m);
  bool onReconnect(fw::Message& m);
  bool onTray(fw::Message& m);
  bool onMenu(fw::Message& m);
  bool onQueryNewPalette(fw::Message& m);
  bool onPaletteChanged(fw::Message& m);

  HWND ok_ = nullptr, systemInfo_ = nullptr, text_ = nullptr;
  // The two pictures from the resources and the one shown now.
  QvCDib startup_, about_;
  QvCDib* current_ = &startup_;
  HPALETTE palette_ = nullptr;
  SIZE size_{0, 0};
  HFONT font_ = nullptr;
  std::wstring version_;
  UINT_PTR timer_ = 0;
  int trayState_ = -1;
  bool trayAdded_ = false;
  HMENU menu_ = nullptr;
};

inline QvCStartupLogo* QvCreateStartupLogo() { return QvCStartupLogo::create(); }

// The socket-notification tracing switch of the tray menu.
bool qvSocketTracing();
