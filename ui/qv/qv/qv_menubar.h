// The menu bar of a pseudo window: a text tool bar with one button per
// top-level item of a menu. A button opens its item's submenu below it;
// while that menu is open a message-filter hook moves between the buttons
// with Left, Right and the pointer, closes with Escape and gives F1 to the
// widget's help. The commands chosen go to the bar menu widget.
#pragma once

#include "qv_toolbar.h"

class QvCMenuBar : public QvCBar {
 public:
  explicit QvCMenuBar(TsWidgetRec* widget);
  ~QvCMenuBar() override;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();

  // Builds the bar in PARENT from MENU (not owned): hidden until placed.
  bool CreateFromMenu(fw::Window* parent, HMENU menu, bool borders);
  // Replaces the menu and the buttons.
  void SetMenu(HMENU menu);
  // One button per item, its text the item's, enabled unless it is grey.
  void LoadMenuTexts();
  // Opens the menu of the first enabled button whose access key is CH
  // (later, through message 0x84D); false when none has it.
  bool OpenMenuByMnemonic(wchar_t ch);
  // Opens the submenu of the current button and tracks it until it closes.
  void TrackCurrentMenu();
  // Opens the menu of the button under the client point (X, Y).
  bool OpenMenuAt(int x, int y);

  HMENU menu() const { return menu_; }
  int currentItem() const { return current_; }
  bool tracking() const { return tracking_; }

  void onUpdateCommands(fw::FrameWindow*, bool) override { applyGreyStates(); }

  // The message that opens the current item's menu.
  static constexpr UINT kMsgOpenCurrent = 0x84D;

 private:
  bool onOpenCurrent(fw::Message& m);
  bool onLButtonDown(fw::Message& m);
  bool onMenuCommand(fw::Message& m);
  bool onMenuSelect(fw::Message& m);
  bool onBridgeQuery(fw::Message& m);
  void applyGreyStates();
  bool buttonEnabled(int index) const;
  // The button under the client point, -1 for none.
  int hitButton(POINT client) const;
  // Releases the current button, closes the open menu and opens the menu
  // of INDEX.
  void moveTo(int index);
  void noteSelection(UINT id, UINT flags, HMENU from);
  static LRESULT CALLBACK filterHook(int code, WPARAM wParam, LPARAM lParam);
  // True when the message M of the open menu was handled here.
  bool filter(const MSG& m);

  HMENU menu_ = nullptr;
  int itemCount_ = 0;
  int current_ = 0;
  POINT lastPoint_{-1, -1};
  bool tracking_ = false;
  bool selectionOpensSubmenu_ = false;
  bool inDeeperSubmenu_ = false;
  WORD lastSelected_ = 0;
  HFONT font_ = nullptr;
  HMENU openSubmenu_ = nullptr;
};
