// The common control handlers of the list box and combo box windows.
#include "qv_ctlhandlers.h"

#include "qv_frame.h"
#include "qv_links.h"
#include "ts_classes_lists.h"
#include "ts_classes_menus.h"
#include "ts_classes_views.h"
#include "ts_linktext.h"

namespace {
// A null widget gives null here as well, because dynamic_cast passes a null pointer through, so
// callers test only the result.
TsListBoxWidgetRec* listOf(TsWidgetRec* w) { return dynamic_cast<TsListBoxWidgetRec*>(w); }
}  // namespace

void qvControlSetCursor(QvCCore& core, fw::Window& owner, HWND window, fw::Message& m) {
  // TRUE tells Windows that the cursor has been set and ends its own search for one.
  if (core.OnSetCursorMessage(window, m)) {
    m.result = TRUE;
    return;
  }
  m.result = owner.callDefault(m);
}

void qvControlHelpHitTest(QvCCore& core, HWND window, fw::Message& m) {
  m.result = core.OnHelpHitTest(window, m.lParam);
}

void qvControlHelp(QvCCore& core, fw::Message& m) { m.result = core.OnHelp(0); }

void qvControlContextMenu(TsWidgetRec* widget, fw::Window& owner, HWND window, fw::Message& m) {
  RECT r{};
  GetWindowRect(window, &r);
  if (qvTrackWidgetPopupMenu(widget, window, m.lParam, r)) {
    m.result = 0;
    return;
  }
  m.result = owner.callDefault(m);
}

void qvControlCommand(TsWidgetRec* widget, fw::Message& m) {
  m.result = 0;
  qvRunPopupCommand(widget, LOWORD(m.wParam));
}

bool qvTrackWidgetPopupMenu(TsWidgetRec* widget, HWND owner, LPARAM point, const RECT& screenRect) {
  // Only a list widget's menu is looked up. For another widget the result is false, and
  // qvControlContextMenu then falls back to the default handling.
  TsListBoxWidgetRec* list = listOf(widget);
  auto* menu = list ? dynamic_cast<TsBarMenuRec*>(list->menu) : nullptr;
  if (!menu || menu->beingDestroyed) return false;
  if (!menu->isRealized()) menu->realize();
  auto native = static_cast<HMENU>(menu->nativeMenu());
  if (!native) return false;
  // The halves are signed, since points left of or above the main screen are negative: a low word
  // of 0xFFF6 means -10, not 65526.
  POINT p{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
  if (p.x == -1 && p.y == -1)  // from the keyboard: the window's centre
    p = POINT{(screenRect.left + screenRect.right) / 2, (screenRect.top + screenRect.bottom) / 2};
  // Without TPM_RETURNCMD the choice reaches OWNER as a WM_COMMAND. The true result therefore says
  // that a menu was there, not that something was chosen.
  TrackPopupMenu(native, TPM_RIGHTBUTTON, p.x, p.y, 0, owner, nullptr);
  return true;
}

void qvRunPopupCommand(TsWidgetRec* widget, UINT id) {
  if (!widget) return;
  if (id == kQvCommandAbout) {
    if (qvFrameHooks().showLogoCentered) qvFrameHooks().showLogoCentered();
    return;
  }
  // An id of 0x8003 calls the popup callback with 3.
  if (TsListBoxWidgetRec* list = listOf(widget))
    list->callPopupCallback(static_cast<std::int32_t>(id) - 0x8000);
  else if (auto* tree = dynamic_cast<TsTreeWidgetRec*>(widget))
    tree->callPopupCallback(static_cast<std::int32_t>(id) - 0x8000);
}

bool qvItemLinkText(TsWidgetRec* widget, const std::int32_t* data, int mode,
                    std::u16string* text) {
  TsListBoxWidgetRec* list = listOf(widget);
  std::u16string value;
  // A null DATA and an item value of 0 stay distinct: the first passes no value at all, the second
  // the text "0". Decimal digits are plain ASCII, so they can be widened one by one.
  if (data) {
    std::string digits = std::to_string(*data);
    value.assign(digits.begin(), digits.end());
  }
  return tsRecordLinkText(mode, qvLinkHostName(), list ? list->getDragNames() : std::u16string(),
                          data ? &value : nullptr, text);
}
