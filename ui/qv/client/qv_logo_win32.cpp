// The logo window.
#include <winsock2.h>
// (winsock2.h before windows.h)
#include "qv_logo.h"

#include <shellapi.h>

#include <cstdio>

#include "al_alloc.h"
#include "ds_send.h"
#include "ds_trace.h"
#include "ds_vocab_ids.h"
#include "fw_gdi.h"
#include "qv_app.h"
#include "qv_error.h"
#include "qv_frame.h"
#include "qv_msgwin.h"
#include "qv_startup.h"
#include "qv_text.h"
#include "xcs.h"

namespace {

// The rich-edit class of riched20.dll (its header clashes with the streams').
constexpr wchar_t kRichEditClass[] = L"RichEdit20W";
// Ids of the three child controls. The OK and System Information buttons come back as WM_COMMAND
// with these ids and reach onOk and onSystemInfo through the message map.
constexpr UINT kIdOk = 1008, kIdSystemInfo = 1007, kIdText = 100;
// 0x464 is WM_USER + 100, the callback message that SetTrayIcon registers for the icon. 0x8001 is
// WM_APP + 1.
constexpr UINT kMsgTray = 0x464, kMsgReconnect = 0x8001;
// A plain pointer, not an owner: the window deletes itself in postNcDestroy. It is set once
// build() has succeeded and cleared in onDestroy or the destructor.
QvCStartupLogo* g_logo = nullptr;
bool g_socketTracing = false;
// The state behind the check marks of the tray menu. onMenu flips one of these and then passes the
// new value on to the module concerned, so a setting changed elsewhere does not show here.
bool g_eventTrace = false, g_messageTrace = false, g_console = false, g_file = false,
     g_fatal = false, g_sync = false;

std::wstring t(int id) { return fw::widen(qvText(id)); }

// The FileVersion string of the running program, read from the string table for US English in
// Unicode (040904b0). If any step fails the result is empty, and the about text then shows no
// version.
std::wstring fileVersion() {
  wchar_t path[MAX_PATH];
  if (!GetModuleFileNameW(nullptr, path, MAX_PATH)) return L"";
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (!size) return L"";
  // The size is in bytes and the buffer in wchar_t, hence the extra element for an odd size: 1001
  // bytes give 500 + 1 elements, which is 1002 bytes.
  std::wstring block(size / sizeof(wchar_t) + 1, L'\0');
  if (!GetFileVersionInfoW(path, 0, size, block.data())) return L"";
  wchar_t* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\FileVersion",
                      reinterpret_cast<void**>(&value), &length) ||
      !value)
    return L"";
  // The value points into the local block, so it has to be copied into a string before the block
  // goes away.
  return std::wstring(value) + L" (Unicode)";
}

}  // namespace

bool qvSocketTracing() { return g_socketTracing; }

QvCStartupLogo* QvCStartupLogo::instance() { return g_logo; }

QvCStartupLogo* QvCStartupLogo::create() {
  if (g_logo) return nullptr;
  auto* logo = new QvCStartupLogo;
  // Once a window exists, destroying it also deletes the object through postNcDestroy, and a
  // delete here as well would free it twice. Only a logo without a window is deleted directly.
  if (!logo->build()) {
    if (logo->handle()) {
      logo->destroyWindow();  // deletes it
    } else {
      delete logo;
    }
    return nullptr;
  }
  g_logo = logo;
  // The frames' About command and their activation reach the logo window.
  qvFrameHooks().showLogoCentered = [] {
    // The hooks stay installed after the window is gone, so they look at g_logo on each call
    // instead of capturing the pointer.
    if (g_logo) g_logo->ShowCentered();
  };
  qvFrameHooks().setTrayState = [](int state) {
    if (g_logo) g_logo->SetTrayState(state);
  };
  return logo;
}

const fw::MessageMap* QvCStartupLogo::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCStartupLogo::onCreate>(WM_CREATE),
      fw::onMessage<&QvCStartupLogo::onDestroy>(WM_DESTROY),
      fw::onMessage<&QvCStartupLogo::onPaint>(WM_PAINT),
      fw::onMessage<&QvCStartupLogo::onClose>(WM_CLOSE),
      fw::onMessage<&QvCStartupLogo::onChar>(WM_CHAR),
      fw::onMessage<&QvCStartupLogo::onTimer>(WM_TIMER),
      fw::onMessage<&QvCStartupLogo::onQueryEndSession>(WM_QUERYENDSESSION),
      fw::onMessage<&QvCStartupLogo::onReconnect>(kMsgReconnect),
      fw::onMessage<&QvCStartupLogo::onTray>(kMsgTray),
      fw::onMessage<&QvCStartupLogo::onQueryNewPalette>(WM_QUERYNEWPALETTE),
      fw::onMessage<&QvCStartupLogo::onPaletteChanged>(WM_PALETTECHANGED),
      fw::onCommand<&QvCStartupLogo::onOk>(kIdOk),
      fw::onCommand<&QvCStartupLogo::onSystemInfo>(kIdSystemInfo),
      fw::onCommandRange<&QvCStartupLogo::onMenu>(2022, 2039),
  };
  // Messages without an entry here go on to the map of fw::Window. The same happens when a handler
  // returns false.
  static constexpr fw::MessageMap map{&fw::Window::staticMap, entries};
  return &map;
}

// Order matters here: the pictures give the window its size, the window must exist before the
// palette and the child controls, and BuildText at the end needs both version_ and text_. The
// window and its children are created hidden, and ShowCentered decides what is seen.
bool QvCStartupLogo::build() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  menu_ = LoadMenuW(instance, MAKEINTRESOURCEW(2021));
  // Starts the radio pair on 2037. onMenu moves the mark when 2037 or 2038 is chosen.
  if (menu_) CheckMenuRadioItem(menu_, 2037, 2038, 2037, MF_BYCOMMAND);
  version_ = fileVersion();
  if (!startup_.Load(137) || !about_.Load(170)) return false;
  // The window keeps the size of the start-up picture for both views; ShowCentered uses this value
  // again.
  size_ = {startup_.Width(), startup_.Height()};
  current_ = &startup_;
  const wchar_t* cls = registerClass(0, LoadCursorW(nullptr, IDC_ARROW),
                                     static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  RECT r{0, 0, size_.cx, size_.cy};
  if (!createEx(0, cls, L"QV", WS_POPUP, r, nullptr, 0)) return false;
  usePicture(startup_);
  font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // Loading the library registers the RichEdit20W class, so it must come before the control is
  // created.
  LoadLibraryW(L"riched20.dll");
  text_ = CreateWindowExW(0, kRichEditClass, nullptr,
                          WS_CHILD | WS_BORDER | WS_VSCROLL | ES_READONLY | ES_MULTILINE, 160, 70,
                          270, 210, handle(), reinterpret_cast<HMENU>(kIdText), instance, nullptr);
  if (!text_)  // no rich edit library: a plain edit shows the same text
    text_ = CreateWindowExW(
        0, L"EDIT", nullptr, WS_CHILD | WS_BORDER | WS_VSCROLL | ES_READONLY | ES_MULTILINE, 160,
        70, 270, 210, handle(), reinterpret_cast<HMENU>(kIdText), instance, nullptr);
  ok_ = CreateWindowExW(0, L"BUTTON", t(kQvStrOk).c_str(), WS_CHILD | BS_PUSHBUTTON, 160, 287, 90,
                        25, handle(), reinterpret_cast<HMENU>(kIdOk), instance, nullptr);
  systemInfo_ =
      CreateWindowExW(0, L"BUTTON", t(kQvStrSystemInfo).c_str(), WS_CHILD | BS_PUSHBUTTON, 257, 287,
                      90, 25, handle(), reinterpret_cast<HMENU>(kIdSystemInfo), instance, nullptr);
  for (HWND w : {text_, ok_, systemInfo_})
    if (w) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  BuildText();
  return true;
}

QvCStartupLogo::~QvCStartupLogo() {
  if (g_logo == this) g_logo = nullptr;
  // The menu is never attached to the window, so Windows does not destroy it along with the
  // window.
  if (menu_) DestroyMenu(menu_);
  if (palette_) DeleteObject(palette_);
}

// Makes the picture current and gives the window its own copy of the picture's palette. detach()
// hands the copy to palette_, and the previous palette is deleted here. A picture without a
// palette leaves palette_ null, and painting then skips the palette steps.
void QvCStartupLogo::usePicture(QvCDib& picture) {
  current_ = &picture;
  fw::Palette copy;
  HPALETTE old = SetPalette(picture.CopyPalette(copy) ? copy.detach() : nullptr);
  if (old) DeleteObject(old);
  fw::ClientDc dc(handle());
  if (palette_ && dc) {
    SelectPalette(dc.handle(), palette_, FALSE);
    RealizePalette(dc.handle());
  }
}

// Only exchanges the handles. The caller gets the old palette and must delete it, as usePicture
// does; the new one belongs to the window and is deleted in the destructor.
HPALETTE QvCStartupLogo::SetPalette(HPALETTE palette) {
  HPALETTE old = palette_;
  palette_ = palette;
  return old;
}

// Builds the host details from the start-up settings and also puts them into the text control if
// there is one. Locale and XCS mode are added only while connected, so the text has to be built
// again after connecting; ShowCentered does that.
std::wstring QvCStartupLogo::BuildText() {
  const QvStartupSettings& s = qvStartupSettings();
  QvCWinApp* app = QvCWinApp::current();
  std::wstring text = L"Tarvex QV " + version_ + L"\r\n\r\n" + t(kQvStrHostInformation) + L"\r\n";
  text += t(kQvStrHostname) + L"\t" + fw::widen(s.hostName) + L"\r\n";
  text += t(kQvStrQor) + L"\t\t" + fw::widen(s.serverEnv) + L"\r\n";
  text += t(kQvStrUsername) + L"\t" + fw::widen(s.userName) + L"\r\n";
  if (app && app->connected()) {
    text += t(kQvStrLocale) + L"\t\t" + fw::widen(s.locale) + L"\r\n";
    text +=
        t(kQvStrXcsMode) + L"\t" + t(XcsGetMode() == 2 ? kQvStrUnicode : kQvStrNative) + L"\r\n";
  }
  if (text_) SetWindowTextW(text_, text.c_str());
  return text;
}

void QvCStartupLogo::ShowCentered() {
  if (timer_) KillTimer(handle(), timer_);
  timer_ = 0;
  QvCWinApp* app = QvCWinApp::current();
  // Without an application object this counts as not connected, and the start-up picture is shown
  // without controls.
  const bool connected = app && app->connected();
  if (connected) {
    usePicture(about_);
    BuildText();
    ShowWindow(ok_, SW_SHOWNA);
    ShowWindow(text_, SW_SHOWNA);
    // The System Information button appears only from tools version 10 on: version 9 hides it,
    // version 10 shows it.
    ShowWindow(systemInfo_, app->toolsVersion() >= 10 ? SW_SHOWNA : SW_HIDE);
  } else {
    usePicture(startup_);
    for (HWND w : {ok_, text_, systemInfo_}) ShowWindow(w, SW_HIDE);
  }
  // The work area of the monitor the window is on.
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  // The whole primary screen serves as the area if the monitor cannot be queried.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoW(MonitorFromWindow(handle(), MONITOR_DEFAULTTOPRIMARY), &mi)) area = mi.rcWork;
  // Half of the free space goes to the left: a work area from 0 to 1920 and a picture 400 wide
  // give x = 760. Adding area.left keeps this right on a second monitor or beside a docked
  // taskbar.
  const int x = area.left + (area.right - area.left - size_.cx) / 2;
  const int y = area.top + (area.bottom - area.top - size_.cy) / 2;
  SetWindowPos(handle(), nullptr, x, y, size_.cx, size_.cy, SWP_NOACTIVATE | SWP_NOZORDER);
  ShowWindow(handle(), SW_SHOWNA);
  // Paints at once instead of waiting for the message loop, which may not be running yet during
  // start-up.
  UpdateWindow(handle());
}

void QvCStartupLogo::Hide() {
  ShowWindow(handle(), SW_HIDE);
  if (timer_) KillTimer(handle(), timer_);
  timer_ = 0;
}

// Adds or changes the icon, depending on the operation. Window and uID 1 together identify it, so
// RemoveTrayIcon must use the same pair. Index 0 picks icon 32001, any other index 32002.
void QvCStartupLogo::SetTrayIcon(DWORD operation, int index) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = handle();
  data.uID = 1;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kMsgTray;
  data.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(index == 0 ? 32001 : 32002));
  QvCWinApp* app = QvCWinApp::current();
  const std::wstring tip = app ? app->GetTrayTip() : L"";
  // Copies at most 63 characters and the terminating null; a longer tip is cut.
  lstrcpynW(data.szTip, tip.c_str(), 64);
  Shell_NotifyIconW(operation, &data);
  if (data.hIcon) DestroyIcon(data.hIcon);
}

void QvCStartupLogo::AddTrayIcon() {
  SetTrayIcon(NIM_ADD, 0);
  trayAdded_ = true;
  // State 1 goes with the icon just added, so a following SetTrayState(1) has nothing to do.
  trayState_ = 1;
}

void QvCStartupLogo::SetTrayState(int state) {
  if (state == trayState_) return;
  trayState_ = state;
  // State and icon index run in opposite directions: state 0 gives index 1, any other state index
  // 0.
  SetTrayIcon(NIM_MODIFY, state == 0 ? 1 : 0);
}

void QvCStartupLogo::RemoveTrayIcon() {
  // Makes a second call harmless, for instance when the icon was removed before onDestroy removes
  // it again.
  if (!trayAdded_) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = handle();
  data.uID = 1;
  Shell_NotifyIconW(NIM_DELETE, &data);
  trayAdded_ = false;
}

bool QvCStartupLogo::onCreate(fw::Message& m) {
  if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(31234)))
    SendMessageW(m.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  // Zero lets the creation go on; -1 would make it fail.
  m.result = 0;
  return true;
}

bool QvCStartupLogo::onDestroy(fw::Message&) {
  // The icon must go while the window handle is still valid, since the handle is part of its
  // identity.
  RemoveTrayIcon();
  if (timer_) KillTimer(handle(), timer_);
  timer_ = 0;
  if (g_logo == this) g_logo = nullptr;
  return false;
}

bool QvCStartupLogo::onPaint(fw::Message&) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle(), &ps);
  // The palette has to be selected and realized before drawing, because the colours are mapped to
  // the display while the picture is drawn.
  if (palette_) {
    SelectPalette(dc, palette_, FALSE);
    RealizePalette(dc);
  }
  // The picture at the top left in its own size.
  const RECT all{0, 0, current_->Width(), current_->Height()};
  current_->Draw(dc, all, all);
  EndPaint(handle(), &ps);
  return true;
}

// Closing only hides the window. Returning true keeps the default handling from destroying it,
// which would end the client's main window and its tray icon.
bool QvCStartupLogo::onClose(fw::Message&) {
  Hide();
  return true;
}
bool QvCStartupLogo::onChar(fw::Message& m) {
  // 13 is the Enter key; other characters take the default handling.
  if (m.wParam != 13) return false;
  Hide();
  return true;
}
bool QvCStartupLogo::onTimer(fw::Message&) {
  Hide();
  return false;  // and the default handling
}
bool QvCStartupLogo::onOk(fw::Message&) {
  Hide();
  return true;
}
bool QvCStartupLogo::onSystemInfo(fw::Message&) {
  DsSendSignal(DsNuserSignal, 0, 2);
  return true;
}

bool QvCStartupLogo::onQueryEndSession(fw::Message& m) {
  QvCWinApp* app = QvCWinApp::current();
  const bool yes =
      app ? app->messageBox(kQvStrSessionActive, MB_YESNO | MB_ICONQUESTION) == IDYES : true;
  // FALSE refuses the end of the Windows session. Without an application object there is nobody to
  // ask, and the answer is TRUE.
  m.result = yes ? TRUE : FALSE;
  return true;
}

bool QvCStartupLogo::onReconnect(fw::Message&) {
  // Only when due: this window also gets its messages inside modal loops.
  if (QvCWinApp* app = QvCWinApp::current()) app->ReconnectWhenDue();
  return true;
}

bool QvCStartupLogo::onTray(fw::Message& m) {
  // For the tray message lParam holds the mouse message. The choice arrives later as WM_COMMAND in
  // onMenu.
  if (m.lParam == WM_RBUTTONDOWN && menu_) {
    // Without this the popup menu would stay open when the user clicks elsewhere.
    SetForegroundWindow(handle());
    POINT p;
    GetCursorPos(&p);
    TrackPopupMenu(GetSubMenu(menu_, 0), TPM_RIGHTBUTTON, p.x, p.y, 0, handle(), nullptr);
  }
  return true;
}

void QvCStartupLogo::toggle(UINT id, bool* on) {
  *on = !*on;
  if (menu_) CheckMenuItem(menu_, id, MF_BYCOMMAND | (*on ? MF_CHECKED : MF_UNCHECKED));
}

bool QvCStartupLogo::onMenu(fw::Message& m) {
  const UINT id = LOWORD(m.wParam);
  QvCWinApp* app = QvCWinApp::current();
  switch (id) {
    case 2024:
      toggle(id, &g_eventTrace);
      DsSetEventTrace(g_eventTrace);
      break;
    case 2025:
      toggle(id, &g_messageTrace);
      DsSetRequestTrace(g_messageTrace);
      break;
    case 2026:
      toggle(id, &g_socketTracing);
      break;
    case 2027:
      toggle(id, &g_console);
      if (g_console)
        QvOpenConsole();
      else
        QvCloseConsole();
      break;
    case 2028:
      toggle(id, &g_file);
      if (g_file)
        QvOpenTraceFile();
      else
        QvCloseTraceFile();
      break;
    case 2029:
      toggle(id, &g_fatal);
      QvSetErrorsFatal(g_fatal);
      break;
    case 2030:
      toggle(id, &g_sync);
      DsSetSyncMode(g_sync);
      // The mode is set before it is printed, so the trace shows the new one.
      if (DsGetRequestTrace()) DsPrintSyncMode();
      DsSendSignal(DsNsync, 0, g_sync ? 1 : 0);
      break;
    case 2031:
      QvRestoreAndRaiseMessageWindow();
      break;
    case 2033:
      DsSendSignal(DsNuserSignal, 0, 1);
      break;
    case 2034:
      DsSendSignal(DsNuserSignal, 0, 0);
      break;
    case 2035:
      QvWriteTrace("********** start m_help zq **********\n");
      m_help(15, "dump memory", "%s", "dump memory");
      QvWriteTrace("********** end   m_help zq **********\n");
      break;
    case 2036:
      if (app && app->messageBox(kQvStrExitAsk, MB_YESNO | MB_ICONQUESTION) == IDYES) app->Quit(0);
      break;
    case 2037:
    case 2038:
      QvSetMessageWindowMode(id == 2037 ? 0 : 3);
      if (menu_) CheckMenuRadioItem(menu_, 2037, 2038, id, MF_BYCOMMAND);
      break;
    case 2039:
      DsSendSignal(DsNshell, 0, 0);
      break;
    case 2022:
      DsSendSignal(DsNuserSignal, 0, 3);
      break;
    case 2023:
      ShowCentered();
      break;
    default:
      // An id in the mapped range without a case, such as 2032, is left to further handling.
      return false;
  }
  return true;
}

bool QvCStartupLogo::onQueryNewPalette(fw::Message& m) {
  if (!palette_) return false;
  fw::ClientDc dc(handle());
  if (!dc) return false;
  SelectPalette(dc.handle(), palette_, FALSE);
  // RealizePalette returns how many entries were mapped anew. Only then is a repaint needed, and
  // TRUE tells Windows that the palette was realized.
  const UINT changed = RealizePalette(dc.handle());
  if (changed) invalidate();
  m.result = changed ? TRUE : FALSE;
  return true;
}

bool QvCStartupLogo::onPaletteChanged(fw::Message& m) {
  const HWND from = reinterpret_cast<HWND>(m.wParam);
  // Realizing a palette can itself send WM_PALETTECHANGED. Answering the window's own change, or a
  // child's, could go on without end.
  if (from == handle() || IsChild(handle(), from)) return true;
  return onQueryNewPalette(m);
}
