// The combo box window and its subclassed edit field.
#include "qv_combobox.h"

#include <string>

#include "qv_ctlhandlers.h"
#include "ts_classes_lists.h"

namespace {
// Turns the messages of a combo box into calls on its toolkit widget. Picking, double-clicking and
// typing end in selectionChanged, focus changes in focusChanged and keys in SendKeyEvent; a
// character the toolkit takes is not passed on to the control. In a combo box with an edit field
// the keys arrive at that field, so QvCComboEdit forwards them through owner, which onCreate sets
// before it subclasses the field. For a widget that is not a list box listOf gives null, and the
// selection notifications then report nothing.
TsListBoxWidgetRec* listOf(TsWidgetRec* w) { return dynamic_cast<TsListBoxWidgetRec*>(w); }
}  // namespace

// ---- QvCComboBox ----
const fw::MessageMap* QvCComboBox::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCComboBox::onCreate>(WM_CREATE),
      fw::onReflectCommand<&QvCComboBox::onSelChange>(CBN_SELCHANGE),
      fw::onReflectCommand<&QvCComboBox::onDblClk>(CBN_DBLCLK),
      fw::onReflectCommand<&QvCComboBox::onEditChange>(CBN_EDITCHANGE),
      fw::onReflectCommand<&QvCComboBox::onCloseUp>(CBN_CLOSEUP),
      fw::onReflectCommand<&QvCComboBox::onSetFocusNotify>(CBN_SETFOCUS),
      fw::onReflectMessage<&QvCComboBox::onColor>(fw::kCtlColorAny),
      fw::onMessage<&QvCComboBox::onSetFocus>(WM_SETFOCUS),
      fw::onMessage<&QvCComboBox::onKillFocus>(WM_KILLFOCUS),
      fw::onMessage<&QvCComboBox::onKeyDown>(WM_KEYDOWN),
      fw::onMessage<&QvCComboBox::onKeyUp>(WM_KEYUP),
      fw::onMessage<&QvCComboBox::onSysKeyDown>(WM_SYSKEYDOWN),
      fw::onMessage<&QvCComboBox::onSysKeyUp>(WM_SYSKEYUP),
      fw::onMessage<&QvCComboBox::onChar>(WM_CHAR),
      fw::onMessage<&QvCComboBox::onSetCursor>(WM_SETCURSOR),
      fw::onMessage<&QvCComboBox::onHelpHitTest>(fw::kMsgHelpHitTest),
      fw::onMessage<&QvCComboBox::onHelp>(WM_HELP),
      fw::onMessage<&QvCComboBox::onContextMenu>(WM_CONTEXTMENU),
      fw::onCommandRange<&QvCComboBox::onCommand>(0x8000, 0xAFFF),
  };
  static constexpr fw::MessageMap map{&fw::ComboBox::staticMap, entries};
  return &map;
}

LRESULT QvCComboBox::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  return fw::ComboBox::windowProc(m);
}

bool QvCComboBox::preCreateWindow(CREATESTRUCTW& cs) {
  SetWindowName(cs);
  return fw::ComboBox::preCreateWindow(cs);
}

// The control makes its edit field in its own creation; a combo box with
// one fails to exist without it subclassed.
bool QvCComboBox::onCreate(fw::Message& m) {
  m.result = callDefault(m);
  if (m.result == -1) return true;
  // CBS_DROPDOWNLIST is 3, the bits of CBS_SIMPLE (1) and CBS_DROPDOWN (2) together, so both bits
  // are compared. A plain test for non-zero would take the two kinds that have an edit field for
  // the one that has none.
  if ((fw::Window::style() & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST) {
    edit.owner = this;
    HWND field = editHandle();
    if (!field || !edit.subclassWindow(field)) {
      // Answering WM_CREATE with -1 makes the window creation fail. created_ is still false then,
      // so postNcDestroy leaves the object for its creator to delete.
      m.result = -1;
      return true;
    }
  }
  created_ = true;
  return true;
}

std::int32_t QvCComboBox::selectedData() const {
  int current = handle() ? curSel() : CB_ERR;
  return current == CB_ERR ? -1 : static_cast<std::int32_t>(itemData(current));
}

bool QvCComboBox::GetLinkText(int mode, std::u16string* text) const {
  int current = handle() ? curSel() : CB_ERR;
  std::int32_t data = current != CB_ERR ? static_cast<std::int32_t>(itemData(current)) : -1;
  // The null pointer keeps the case of no selection apart from an item whose data happens to be
  // -1.
  return qvItemLinkText(widget, current != CB_ERR ? &data : nullptr, mode, text);
}

bool QvCComboBox::onSelChange(fw::Message& m) {
  m.result = 0;
  if (handle() && curSel() == CB_ERR) return true;
  // The last argument tells the widget what happened: 0 for a picked item, 1 for typing in the
  // edit field, 2 for a double click.
  if (TsListBoxWidgetRec* list = listOf(widget)) list->selectionChanged(selectedData(), 0);
  return true;
}

bool QvCComboBox::onDblClk(fw::Message& m) {
  m.result = 0;
  if (handle() && curSel() == CB_ERR) return true;
  if (TsListBoxWidgetRec* list = listOf(widget)) list->selectionChanged(selectedData(), 2);
  return true;
}

bool QvCComboBox::onEditChange(fw::Message& m) {
  m.result = 0;
  if (TsListBoxWidgetRec* list = listOf(widget)) list->selectionChanged(-1, 1);
  return true;
}

// The geometry held back while the list was open comes first, then the
// item the list closed on.
bool QvCComboBox::onCloseUp(fw::Message& m) {
  m.result = 0;
  // The reference is taken before the geometry is applied, because that call can run widget code.
  // The widget is used again only if its record is still there afterwards.
  TsObjectRef self(widget);
  if (auto* dd = dynamic_cast<TsDDListBoxWidgetRec*>(widget)) dd->applyDeferredGeometry();
  if (!self.record()) return true;
  if (TsListBoxWidgetRec* list = listOf(widget)) list->selectionChanged(selectedData(), 0);
  return true;
}

bool QvCComboBox::onSetFocusNotify(fw::Message& m) {
  m.result = 0;
  if (widget) widget->focusChanged(8);
  return true;
}

// No brush of its own: the parent's colouring applies.
bool QvCComboBox::onColor(fw::Message&) { return false; }

bool QvCComboBox::onSetFocus(fw::Message& m) {
  m.result = callDefault(m);
  if (widget) widget->focusChanged(8);
  return true;
}

bool QvCComboBox::onKillFocus(fw::Message& m) {
  m.result = callDefault(m);
  auto gaining = reinterpret_cast<HWND>(m.wParam);
  // Focus that moves from the combo box into its own edit field stays within the widget, so no
  // loss (code 9) is reported. The field's handler makes the same exception for the other
  // direction.
  if (widget && !(gaining && gaining == edit.handle())) widget->focusChanged(9);
  return true;
}

bool QvCComboBox::onKeyDown(fw::Message& m) {
  // Cleared on each key press and set when Escape or Enter closes the open list. The WM_CHAR of
  // that key comes after the list has closed, when droppedDown alone would no longer keep the
  // character from the toolkit.
  closedByKey = FALSE;
  if (handle() && droppedDown()) {
    if (m.wParam == VK_ESCAPE || m.wParam == VK_RETURN) closedByKey = TRUE;
    if (m.wParam == VK_TAB) showDropDown(false);
  } else if (SendKeyEvent(kTsKeyPressed, static_cast<UINT>(m.wParam))) {
    m.result = 0;
    return true;
  }
  // The key event may have led to the window's end, so the default handling runs only while there
  // is still a handle.
  if (handle()) m.result = callDefault(m);
  return true;
}

bool QvCComboBox::onKeyUp(fw::Message& m) {
  // While the list is open plain keys belong to the control, so the release is held back here just
  // as onKeyDown holds back the press.
  if (!(handle() && droppedDown())) SendKeyEvent(kTsKeyReleased, static_cast<UINT>(m.wParam));
  if (handle()) m.result = callDefault(m);
  return true;
}

bool QvCComboBox::onSysKeyDown(fw::Message& m) {
  SendKeyEvent(kTsKeyPressed, static_cast<UINT>(m.wParam));
  if (handle()) m.result = callDefault(m);
  return true;
}

bool QvCComboBox::onSysKeyUp(fw::Message& m) {
  SendKeyEvent(kTsKeyReleased, static_cast<UINT>(m.wParam));
  if (handle()) m.result = callDefault(m);
  return true;
}

bool QvCComboBox::onChar(fw::Message& m) {
  if (widget && !closedByKey && handle() && !droppedDown() &&
      SendKeyEvent(kTsCharacter, static_cast<UINT>(m.wParam))) {
    m.result = 0;
    return true;
  }
  if (handle()) m.result = callDefault(m);
  return true;
}

bool QvCComboBox::onSetCursor(fw::Message& m) {
  qvControlSetCursor(*this, *this, handle(), m);
  return true;
}

bool QvCComboBox::onHelpHitTest(fw::Message& m) {
  qvControlHelpHitTest(*this, handle(), m);
  return true;
}

bool QvCComboBox::onHelp(fw::Message& m) {
  qvControlHelp(*this, m);
  return true;
}

bool QvCComboBox::onContextMenu(fw::Message& m) {
  qvControlContextMenu(widget, *this, handle(), m);
  return true;
}

bool QvCComboBox::onCommand(fw::Message& m) {
  qvControlCommand(widget, m);
  return true;
}

// ---- QvCComboEdit ----
const fw::MessageMap* QvCComboEdit::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCComboEdit::onChar>(WM_CHAR),
      fw::onMessage<&QvCComboEdit::onKey>(WM_KEYDOWN),
      fw::onMessage<&QvCComboEdit::onKey>(WM_SYSKEYDOWN),
      fw::onMessage<&QvCComboEdit::onKey>(WM_KEYUP),
      fw::onMessage<&QvCComboEdit::onKey>(WM_SYSKEYUP),
      fw::onMessage<&QvCComboEdit::onKillFocus>(WM_KILLFOCUS),
      fw::onMessage<&QvCComboEdit::onContextMenu>(WM_CONTEXTMENU),
      fw::onCommandRange<&QvCComboEdit::onCommand>(0x8000, 0xAFFF),
  };
  static constexpr fw::MessageMap map{&fw::Edit::staticMap, entries};
  return &map;
}

LRESULT QvCComboEdit::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  return fw::Edit::windowProc(m);
}

bool QvCComboEdit::onChar(fw::Message& m) {
  if (owner && owner->widget && owner->SendKeyEvent(kTsCharacter, static_cast<UINT>(m.wParam))) {
    m.result = 0;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCComboEdit::onKey(fw::Message& m) {
  bool down = m.msg == WM_KEYDOWN || m.msg == WM_SYSKEYDOWN;
  // The result is not looked at, unlike in onChar: the field handles the key even when the toolkit
  // has taken the event.
  if (owner)
    owner->SendKeyEvent(down ? kTsKeyPressed : kTsKeyReleased, static_cast<UINT>(m.wParam));
  m.result = callDefault(m);
  return true;
}

bool QvCComboEdit::onKillFocus(fw::Message& m) {
  m.result = callDefault(m);
  auto gaining = reinterpret_cast<HWND>(m.wParam);
  if (owner && owner->widget && !(gaining && gaining == owner->handle()))
    owner->widget->focusChanged(9);
  return true;
}

bool QvCComboEdit::onContextMenu(fw::Message& m) {
  // Without an owner there is no widget to supply a popup menu, so the field's default handling
  // applies.
  if (owner) {
    qvControlContextMenu(owner->widget, *this, handle(), m);
  } else {
    m.result = callDefault(m);
  }
  return true;
}

bool QvCComboEdit::onCommand(fw::Message& m) {
  qvControlCommand(owner ? owner->widget : nullptr, m);
  return true;
}
