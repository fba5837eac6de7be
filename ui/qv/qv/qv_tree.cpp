// The tree windows (see qv_tree.h).
#include "qv_tree.h"

#include <commctrl.h>

#include <cstring>
#include <string>

#include "qv_ctlhandlers.h"
#include "ts_classes_menus.h"
#include "ts_classes_views.h"
#include "ts_display.h"
#include "ts_image.h"
#include "ts_treedata.h"
#include "ts_treewin.h"

namespace {
// Hit-test flags of a point on an item: its icon, label or state icon.
constexpr UINT kOnItem = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;  // 0x46

HTREEITEM itemOf(void* item) { return static_cast<HTREEITEM>(item); }
}  // namespace

std::int64_t qvTreeClockNow() { return static_cast<std::int64_t>(GetTickCount64()); }

QvCTree::QvCTree(TsWidgetRec* widget) : QvCCore(widget, true), toggleClock(qvTreeClockNow) {}

const fw::MessageMap* QvCTree::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onReflectNotify<&QvCTree::onSelChanged>(TVN_SELCHANGEDW),
      fw::onReflectNotify<&QvCTree::onSelChanged>(TVN_SELCHANGEDA),
      fw::onReflectNotify<&QvCTree::onItemExpanding>(TVN_ITEMEXPANDINGW),
      fw::onReflectNotify<&QvCTree::onItemExpanding>(TVN_ITEMEXPANDINGA),
      fw::onReflectNotify<&QvCTree::onItemExpanded>(TVN_ITEMEXPANDEDW),
      fw::onReflectNotify<&QvCTree::onItemExpanded>(TVN_ITEMEXPANDEDA),
      fw::onReflectNotify<&QvCTree::onDblClk>(NM_DBLCLK),
      fw::onMessage<&QvCTree::onFocus>(WM_SETFOCUS),
      fw::onMessage<&QvCTree::onFocus>(WM_KILLFOCUS),
      fw::onMessage<&QvCTree::onChar>(WM_CHAR),
      fw::onMessage<&QvCTree::onKeyDown>(WM_KEYDOWN),
      fw::onMessage<&QvCTree::onKeyDown>(WM_SYSKEYDOWN),
      fw::onMessage<&QvCTree::onKeyUp>(WM_KEYUP),
      fw::onMessage<&QvCTree::onKeyUp>(WM_SYSKEYUP),
      fw::onMessage<&QvCTree::onRightButtonDown>(WM_RBUTTONDOWN),
      fw::onMessage<&QvCTree::onContextMenu>(WM_CONTEXTMENU),
      fw::onCommandRange<&QvCTree::onCommand>(0x8000, 0xAFFF),
      fw::onMessage<&QvCTree::onSetCursor>(WM_SETCURSOR),
      fw::onMessage<&QvCTree::onHelpHitTest>(fw::kMsgHelpHitTest),
      fw::onMessage<&QvCTree::onHelp>(WM_HELP),
  };
  static constexpr fw::MessageMap map{&fw::TreeControl::staticMap, entries};
  return &map;
}

LRESULT QvCTree::windowProc(fw::Message& m) {
  // A callback may destroy the widget: not before the message is done.
  TsDestroyHold hold;
  return fw::TreeControl::windowProc(m);
}

bool QvCTree::preCreateWindow(CREATESTRUCTW& cs) {
  SetWindowName(cs);
  return fw::TreeControl::preCreateWindow(cs);
}

TsTreeWidgetRec* QvCTree::tree() const { return dynamic_cast<TsTreeWidgetRec*>(widget); }

TsTreeItem* QvCTree::GetItemData(HTREEITEM item) const {
  if (!item || !handle()) return nullptr;
  TVITEMW it{};
  it.mask = TVIF_HANDLE | TVIF_PARAM;
  it.hItem = item;
  if (!SendMessageW(handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return nullptr;
  return reinterpret_cast<TsTreeItem*>(it.lParam);
}

bool QvCTree::onSelChanged(fw::Message& m) {
  m.result = 0;
  HTREEITEM caret = selectedItem();
  savedCaret_ = caret;
  // The selection stays visible also without the focus.
  if (!rightButtonDown_) sendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(caret));
  // The items' data is read only while the widget (which owns them) lives.
  if (TsTreeWidgetRec* t = tree()) {
    const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(m.lParam);
    if (TsTreeItem* item = GetItemData(nm->itemNew.hItem)) t->notifyItemEvent(item, tstree::kSelected);
  }
  return true;
}

bool QvCTree::onItemExpanding(fw::Message& m) {
  m.result = 0;
  TsTreeWidgetRec* t = tree();
  const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(m.lParam);
  // A node whose children the server sends on its expansion: the control
  // has nothing to expand, so this is the user's expansion.
  if (!t || !(nm->action & TVE_EXPAND) || childItem(nm->itemNew.hItem)) return true;
  TsTreeItem* item = GetItemData(nm->itemNew.hItem);
  if (!item) return true;
  expandingEmpty_ = nm->itemNew.hItem;
  t->notifyItemEvent(item, tstree::kExpanded);
  toggleClock.toggled();
  return true;
}

bool QvCTree::onItemExpanded(fw::Message& m) {
  m.result = 0;
  TsTreeWidgetRec* t = tree();
  if (!t) return true;
  const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(m.lParam);
  TsTreeItem* item = GetItemData(nm->itemNew.hItem);
  if (!item) return true;
  if (nm->itemNew.hItem == expandingEmpty_) {
    expandingEmpty_ = nullptr;
    if (nm->action & TVE_EXPAND) {
      t->itemToggled(item, true);
      return true;
    }
  }
  // The record outlives the callbacks (destruction waits for the message).
  if (nm->action & TVE_COLLAPSE) {
    t->notifyItemEvent(item, tstree::kCollapsed);
    t->itemToggled(item, false);
    toggleClock.toggled();
  } else if (nm->action & TVE_EXPAND) {
    t->notifyItemEvent(item, tstree::kExpanded);
    t->itemToggled(item, true);
    toggleClock.toggled();
  }
  return true;
}

bool QvCTree::onDblClk(fw::Message& m) {
  m.result = 0;
  TsTreeWidgetRec* t = tree();
  if (!t) return true;
  TsTreeItem* item = GetItemData(selectedItem());
  // A double click that opened or closed a node does not also activate
  // it, and the control does not toggle the node back.
  const std::uint32_t within = GetDoubleClickTime();
  if (!toggleClock.activates(true, within)) {
    m.result = 1;
    return true;
  }
  if (item && toggleClock.activates(!item->node, within)) t->notifyItemEvent(item, tstree::kActivated);
  return true;
}

bool QvCTree::onFocus(fw::Message& m) {
  m.result = callDefault(m);
  if (widget) widget->focusChanged(m.msg == WM_SETFOCUS ? 8 : 9);
  return true;
}

bool QvCTree::onChar(fw::Message& m) {
  // A character the widget takes (Enter) is not the tree's.
  if (SendKeyEvent(kTsCharacter, static_cast<UINT>(m.wParam))) {
    m.result = 0;
    return true;
  }
  if (handle()) m.result = callDefault(m);
  return true;
}

bool QvCTree::onKeyDown(fw::Message& m) {
  SendKeyEvent(kTsKeyPressed, static_cast<UINT>(m.wParam));
  if (handle()) m.result = callDefault(m);
  return true;
}

bool QvCTree::onKeyUp(fw::Message& m) {
  SendKeyEvent(kTsKeyReleased, static_cast<UINT>(m.wParam));
  if (handle()) m.result = callDefault(m);
  return true;
}

bool QvCTree::onRightButtonDown(fw::Message& m) {
  // The control's own press handling (a drag loop, its own selection) is
  // not run: the button's release brings the context menu.
  TVHITTESTINFO hit{};
  hit.pt = POINT{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
  HTREEITEM item = reinterpret_cast<HTREEITEM>(
      sendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (item && (hit.flags & kOnItem)) {
    savedCaret_ = selectedItem();
    sendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(item));
  }
  rightButtonDown_ = true;
  m.result = 0;
  return true;
}

bool QvCTree::onContextMenu(fw::Message& m) {
  m.result = 0;
  HTREEITEM item = nullptr;
  POINT screen{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
  bool onItem = false;
  if (screen.x == -1 && screen.y == -1) {
    // From the keyboard: the selected item, at the centre of its text.
    item = selectedItem();
    // The message takes the item in the rectangle's place.
    RECT r{};
    std::memcpy(&r, &item, sizeof item);
    if (item && sendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) {
      screen = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ClientToScreen(handle(), &screen);
      onItem = true;
    }
  } else {
    TVHITTESTINFO hit{};
    hit.pt = screen;
    ScreenToClient(handle(), &hit.pt);
    item = reinterpret_cast<HTREEITEM>(sendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    onItem = item && (hit.flags & kOnItem);
  }
  TsTreeWidgetRec* t = tree();
  TsTreeItem* data = t && onItem ? GetItemData(item) : nullptr;
  auto* menu = data ? dynamic_cast<TsBarMenuRec*>(t->popupMenuOf(data)) : nullptr;
  HMENU native = menu ? static_cast<HMENU>(menu->nativeMenu()) : nullptr;
  if (native && IsMenu(native)) {
    TsObjectRef self(t);
    TrackPopupMenu(native, TPM_RIGHTBUTTON, screen.x, screen.y, 0, handle(), nullptr);
    // The command is posted: the popup callback sees this item's id.
    if (self.get() && tree() == t) t->context = static_cast<std::uint32_t>(tstree::widenId(data->id));
  }
  if (savedCaret_) {
    // Cleared first: a control that does not drop-highlight its caret item
    // would otherwise keep the clicked one highlighted.
    sendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, 0);
    sendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(savedCaret_));
    savedCaret_ = nullptr;
  }
  rightButtonDown_ = false;
  return true;
}

bool QvCTree::onCommand(fw::Message& m) {
  qvControlCommand(widget, m);
  return true;
}

bool QvCTree::onSetCursor(fw::Message& m) {
  qvControlSetCursor(*this, *this, handle(), m);
  return true;
}

bool QvCTree::onHelpHitTest(fw::Message& m) {
  qvControlHelpHitTest(*this, handle(), m);
  return true;
}

bool QvCTree::onHelp(fw::Message& m) {
  qvControlHelp(*this, m);
  return true;
}

// ---- The tree windows of the toolkit ----
namespace {
HWND hwndOf(void* window) {
  auto* t = window ? dynamic_cast<QvCTree*>(static_cast<QvCCore*>(window)) : nullptr;
  return t ? t->handle() : nullptr;
}

class QvTreeWindows : public TsTreeWindows {
 public:
  void* createTree(TsTreeWidgetRec* widget, void* parent, std::uint32_t style, int x, int y,
                   int width, int height, int id) override {
    static const bool registered = [] {
      INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES};
      return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)registered;
    RECT r{x, y, x + width, y + height};
    HWND parentHwnd = parent ? static_cast<QvCCore*>(parent)->coreHandle() : nullptr;
    auto* t = new QvCTree(widget);
    if (!t->createEx(0, WC_TREEVIEWW, L"", style, r, parentHwnd, static_cast<UINT>(id))) {
      delete t;
      return nullptr;
    }
    return static_cast<void*>(static_cast<QvCCore*>(t));
  }
  int addImage(void** list, std::uint32_t image) override {
    // The display manager put the image record where the handle was.
    auto* picture = reinterpret_cast<TsImageRec*>(static_cast<std::uintptr_t>(image));
    if (!picture || picture->empty()) return -1;
    if (!*list) {
      *list = ImageList_Create(picture->width(), picture->height(), ILC_COLORDDB, 12, 12);
      if (!*list) return -1;
    }
    TsPixel background = TsColorTable::instance().systemColorPixel(COLOR_WINDOW);
    auto bitmap = static_cast<HBITMAP>(picture->createBitmap(&background));
    if (!bitmap) return -1;
    int index = ImageList_Add(static_cast<HIMAGELIST>(*list), bitmap, nullptr);
    TsImageRec::destroyBitmap(bitmap);
    return index;
  }
  void destroyImageList(void* list) override {
    if (list) ImageList_Destroy(static_cast<HIMAGELIST>(list));
  }
  void setImageList(void* window, void* list) override {
    if (HWND h = hwndOf(window))
      SendMessageW(h, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(list));
  }
  void* insertItem(void* window, const std::u16string& text, TsTreeItem* data, void* parent,
                   void* after, bool last) override {
    HWND h = hwndOf(window);
    if (!h) return nullptr;
    std::wstring wide(text.begin(), text.end());
    TVINSERTSTRUCTW is{};
    is.hParent = parent ? itemOf(parent) : TVI_ROOT;
    is.hInsertAfter = last ? TVI_LAST : after ? itemOf(after) : TVI_FIRST;
    is.item.mask = TVIF_TEXT | TVIF_PARAM;
    is.item.pszText = wide.data();
    is.item.lParam = reinterpret_cast<LPARAM>(data);
    // A node has its button before its children come: the server sends
    // them when the user expands it.
    if (data && data->node) {
      is.item.mask |= TVIF_CHILDREN;
      is.item.cChildren = 1;
    }
    return reinterpret_cast<void*>(SendMessageW(h, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
  }
  void setItemText(void* window, void* item, const std::u16string& text) override {
    HWND h = hwndOf(window);
    if (!h || !item) return;
    std::wstring wide(text.begin(), text.end());
    TVITEMW it{};
    it.mask = TVIF_HANDLE | TVIF_TEXT;
    it.hItem = itemOf(item);
    it.pszText = wide.data();
    SendMessageW(h, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  }
  void setItemImages(void* window, void* item, int normal, int selected) override {
    HWND h = hwndOf(window);
    if (!h || !item) return;
    TVITEMW it{};
    it.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    it.hItem = itemOf(item);
    // No image is I_IMAGENONE: the control takes -1 for "ask the parent"
    // and would show its first image.
    it.iImage = normal < 0 ? I_IMAGENONE : normal;
    it.iSelectedImage = selected < 0 ? I_IMAGENONE : selected;
    SendMessageW(h, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  }
  void expandItem(void* window, void* item, bool expand) override {
    if (HWND h = hwndOf(window); h && item)
      SendMessageW(h, TVM_EXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(item));
  }
  void deleteItem(void* window, void* item) override {
    if (HWND h = hwndOf(window); h && item)
      SendMessageW(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
  }
  void selectItem(void* window, void* item) override {
    if (HWND h = hwndOf(window); h && item)
      SendMessageW(h, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  }
  void setRedraw(void* window, bool on) override {
    HWND h = hwndOf(window);
    if (!h) return;
    SendMessageW(h, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    if (on) InvalidateRect(h, nullptr, TRUE);
  }
};
}  // namespace

void qvInstallTreeWindows() {
  static QvTreeWindows trees;
  TsTreeWindows::install(&trees);
}
