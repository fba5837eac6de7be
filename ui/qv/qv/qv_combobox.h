// The combo box window of the drop-down list box, drop-down combo box and
// combo box widgets: the control's notifications, the keyboard and the
// focus become widget operations and toolkit events; the widget's popup
// menu, its commands, help, the cursor and the record-link text of the
// selected item (the handlers it shares with the list box are in
// qv_ctlhandlers.h). A combo box with an edit field subclasses that field so
// its keys and focus reach the same widget.
#pragma once

#include "fw_controls.h"
#include "qv_core.h"

class QvCComboBox;

// The edit field of a combo box, subclassed once the combo box exists; it
// reaches the widget through its owner's core.
class QvCComboEdit : public fw::Edit {
 public:
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  LRESULT windowProc(fw::Message& m) override;
  QvCComboBox* owner = nullptr;

 private:
  bool onChar(fw::Message& m);
  bool onKey(fw::Message& m);
  bool onKillFocus(fw::Message& m);
  bool onContextMenu(fw::Message& m);
  bool onCommand(fw::Message& m);
};

class QvCComboBox : public fw::ComboBox, public QvCCore {
 public:
  explicit QvCComboBox(TsWidgetRec* widget) : QvCCore(widget, false) {}
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();
  // A window whose creation failed leaves its object to the creator.
  void postNcDestroy() override {
    if (created_) delete this;
  }
  LRESULT windowProc(fw::Message& m) override;
  bool preCreateWindow(CREATESTRUCTW& cs) override;
  // The record-link text of MODE of the selected item: its data as the
  // value, the widget's drag names as the link names, the server's host.
  bool GetLinkText(int mode, std::u16string* text) const;
  // The data of the selected item; -1 without one.
  std::int32_t selectedData() const;

  QvCComboEdit edit;
  // Set by Escape or Enter closing the dropped list: the character that
  // follows stays with the control.
  BOOL closedByKey = FALSE;

 private:
  friend class QvCComboEdit;
  bool created_ = false;
  bool onCreate(fw::Message& m);
  bool onSelChange(fw::Message& m);
  bool onDblClk(fw::Message& m);
  bool onEditChange(fw::Message& m);
  bool onCloseUp(fw::Message& m);
  bool onSetFocusNotify(fw::Message& m);
  bool onColor(fw::Message& m);
  bool onSetFocus(fw::Message& m);
  bool onKillFocus(fw::Message& m);
  bool onKeyDown(fw::Message& m);
  bool onKeyUp(fw::Message& m);
  bool onSysKeyDown(fw::Message& m);
  bool onSysKeyUp(fw::Message& m);
  bool onChar(fw::Message& m);
  bool onSetCursor(fw::Message& m);
  bool onHelpHitTest(fw::Message& m);
  bool onHelp(fw::Message& m);
  bool onContextMenu(fw::Message& m);
  bool onCommand(fw::Message& m);
};
