// The list box: the server's items (text and id pairs) in a native list
// box with single or multiple selection, sized in rows of its font, that
// reports the user's selection by item id.
#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "ts_callback.h"
#include "ts_classes_lists.h"
#include "ts_controls.h"
#include "ts_display.h"
#include "ts_error.h"
#include "ts_focus.h"
#include "ts_fontset.h"
#include "ts_listitems.h"
#include "ts_names.h"
#include "ts_quark.h"
#include "xcscstring.h"

namespace {
// Keeps a widget's item list, its computed size and a native list box in step, and reports
// selections by item id. The class operations take copies of the server's data, measure them and,
// on a change, redo the parts that depend on it; the window is filled once it exists. Each item's
// id is stored as its data in the window, which links native indexes to ids. A user's selection
// goes through selectionChanged, which either leaves it with the focus list or passes it to
// reportChange for the callbacks. In this flow selectedId is a request that is used up when
// applied, while lastReportedId holds back repeated reports.
constexpr std::uint32_t kSingleStyle = 0x44300001;  // child, clip siblings, scroll bars, notify
constexpr std::uint32_t kMultiStyle = 0x44300809;   // plus multiple and extended selection
constexpr std::uint32_t kClientEdge = 0x200;        // WS_EX_CLIENTEDGE
// Marks that no selection request is waiting. It has to differ from -1, which is a request in its
// own right and also the answer for no selected item.
constexpr std::int32_t kNoId = -2;
constexpr const char kClass[] = "TsListBoxWidgetRec";
constexpr const char kSource[] = "listbox";

TsControlWindows& controls() { return TsControlWindows::instance(); }

std::u16string wideOf(const char* xcs) {
  XcsCString text;
  text.SetXcsString(xcs);
  return text.text();
}

// An owned copy of an item list with one extra NUL at the end.
TsCountedData copyItems(const TsCountedData& items) {
  if (!items.data || items.count == 0) return {items.count, nullptr};
  // The caller owns the copy and releases it with freeItems. The count stays that of the source,
  // so the extra byte takes no part in sameItems.
  char* copy = new char[items.count + 1];
  std::memcpy(copy, items.data, items.count);
  copy[items.count] = 0;
  return {items.count, copy};
}
void freeItems(TsCountedData& items) {
  // The cast matters: the buffer was allocated as a char array and must be deleted as one.
  delete[] static_cast<char*>(items.data);
  items.data = nullptr;
}
bool sameItems(const TsCountedData& a, const TsCountedData& b) {
  if (a.count != b.count) return false;
  if (a.count == 0 || a.data == b.data) return true;
  // With equal, nonzero counts, one list without data differs from one with data; this test also
  // keeps memcmp away from null.
  if (!a.data || !b.data) return false;
  return std::memcmp(a.data, b.data, a.count) == 0;
}

char* copyText(const char* text) {
  // Null stays null, so a widget without drag names owns nothing. Other results are released with
  // delete[].
  if (!text) return nullptr;
  std::size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}

const char* itemsText(const TsCountedData& items) { return static_cast<const char*>(items.data); }
}  // namespace

// ---- Sizes ----
void TsListBoxWidgetRec::computeLineMetrics() {
  // Without a font set the line height and column width are 0. The row limit comes last because it
  // is worked out from the line height.
  lineHeight = fontSet ? fontSet->description().height : 0;
  columnsWidth =
      static_cast<std::int32_t>(columns) * (fontSet ? fontSet->description().aveCharWidth : 0);
  maxVisibleRows = tsListMaxVisibleRows(TsDisplay::instance().values().height, lineHeight);
}

void TsListBoxWidgetRec::measureItems() {
  widestText = 0;
  itemCount = 0;
  // Each item's text can widen the list, but itemCount takes just those with an id, and the rows
  // and the scroll bar follow that count.
  for (const TsListItem& item : tsParseListItems(itemsText(stringArray), stringArray.count)) {
    if (fontSet)
      widestText = std::max(widestText, fontSet->textExtent(item.text.c_str(), 0, nullptr));
    if (item.hasId) ++itemCount;
  }
  // The scroll bar depends on the count just taken, so it is decided here and not left to the
  // callers.
  computeScrollBar();
}

void TsListBoxWidgetRec::computeScrollBar() {
  // Uses itemCount and maxVisibleRows, so both must be up to date. The result is a width, 0 when
  // no bar is needed, which computeWidth adds directly.
  scrollBarWidth = tsListNeedsScrollBar(itemCount, maxWindowSize, maxVisibleRows)
                       ? controls().scrollBarWidth()
                       : 0;
}

void TsListBoxWidgetRec::computeListHeight() {
  std::uint32_t rows = tsListVisibleRows(itemCount, minWindowSize, maxWindowSize, maxVisibleRows);
  listHeight = static_cast<std::int32_t>(rows) * lineHeight;
}

void TsListBoxWidgetRec::computeHeight() {
  // The shadow lies above and below the rows: 5 rows of 16 with a shadow of 2 give 80 + 4 = 84.
  preferredHeight = static_cast<std::uint32_t>(listHeight) + 2 * shadowThickness;
  height = preferredHeight;
}

void TsListBoxWidgetRec::computeWidth() {
  if (autoWidth) {
    // A column count overrides the widest text. With no columns, a text of 90, margin 5, scroll
    // bar 17 and shadow 2 give 112 + 4 = 116.
    std::int32_t text = columns != 0 ? columnsWidth : widestText;
    preferredWidth =
        static_cast<std::uint32_t>(text + textMargin + scrollBarWidth) + 2 * shadowThickness;
    width = preferredWidth;
  }
  // The minimum also applies to a width set by the server. It does not enter preferredWidth, which
  // is why queryGeometry applies it again.
  width = std::max(width, minWidth);
}

int TsListBoxWidgetRec::queryGeometry(const TsWidgetGeometry* intended,
                                      TsWidgetGeometry* preferred) {
  preferred->requestMode = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  preferred->width = std::max(preferredWidth, minWidth);
  preferred->height = preferredHeight;
  constexpr std::uint32_t kBoth = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  // Yes needs both dimensions proposed and both equal to the preferred ones. Otherwise the answer
  // is No if the widget already has its preferred size, and Almost if the parent should look at
  // the size returned in preferred.
  if (intended && (intended->requestMode & kBoth) == kBoth && intended->width == preferred->width &&
      intended->height == preferred->height)
    return kTsGeometryYes;
  if (preferred->width == width && preferred->height == height) return kTsGeometryNo;
  return kTsGeometryAlmost;
}

// ---- The window ----
void TsListBoxWidgetRec::createWindow(void* parentWindow) {
  nativeWindow =
      controls().createControl(TsControlWindows::Kind::kListBox, this, parentWindow,
                               multiSelection() ? kMultiStyle : kSingleStyle, kClientEdge, x, y,
                               static_cast<int>(width), static_cast<int>(height), 0, u"");
  if (!nativeWindow) tsReportWindowFailure(this, kClass, kSource, __LINE__);
}

void TsListBoxWidgetRec::windowCreated() {
  // The order matters. Items must be in the window before a selection can be looked up by id, and
  // rememberSelectedId must read selectedId before applySelectedId resets it.
  applyFont();
  createItemList();
  rememberSelectedId();
  if (static_cast<std::int32_t>(selectedId) != kNoId) applySelectedId();
  if (multiSelection()) applySelectionArray();
  TsWidgetRec::windowCreated();
  applyWindowGeometry();
}

void TsListBoxWidgetRec::applyWindowGeometry() {
  if (isRealized()) TsWidgetRec::applyWindowGeometry();
}

void TsListBoxWidgetRec::applyFont() {
  if (isRealized() && fontSet && fontSet->font()) controls().setFont(nativeWindow, fontSet->font());
}

void TsListBoxWidgetRec::setItemData(int index, std::int32_t id) {
  controls().listSetData(nativeWindow, index, id);
}

int TsListBoxWidgetRec::addItem(const char* text) {
  if (!isRealized()) return -1;
  return controls().listAdd(nativeWindow, wideOf(text));
}

void TsListBoxWidgetRec::clearItems() { controls().listReset(nativeWindow); }

void TsListBoxWidgetRec::createItemList() {
  // Without a window nothing is lost: the widget keeps its copy of the items, and windowCreated
  // calls this again.
  if (!isRealized()) return;
  // An empty list clears the window too: the widget's count and size
  // already say empty.
  clearItems();
  for (const TsListItem& item : tsParseListItems(itemsText(stringArray), stringArray.count)) {
    int index = addItem(item.text.c_str());
    // An item without an id stays in the list as text; the missing id is reported and the loop
    // goes on with the next item.
    if (item.hasId) {
      setItemData(index, item.id);
      continue;
    }
    TsErrorStream& e = TsErrorStream::instance();
    e.setContext(0, kClass, "createItemList()", kSource, __LINE__);
    e << "Listbox item ID is missing";
    e.flush();
  }
  applyWindowGeometry();
}

// ---- Selection ----
int TsListBoxWidgetRec::getSelectionCount() {
  // Without a window the answer is -1 and selectionCount keeps its earlier value. With one, the
  // field is held at 0 or more while the raw count is returned.
  if (!isRealized()) return -1;
  int count = multiSelection() ? controls().listSelectedCount(nativeWindow)
                               : (controls().listCurrent(nativeWindow) >= 0 ? 1 : 0);
  selectionCount = static_cast<std::uint32_t>(std::max(count, 0));
  return count;
}

std::int32_t TsListBoxWidgetRec::getSelectedId() {
  // The same -1 covers no window, multiple selection and nothing selected, so a caller cannot tell
  // them apart.
  if (!isRealized() || multiSelection()) return -1;
  int index = controls().listCurrent(nativeWindow);
  return index < 0 ? -1 : controls().listData(nativeWindow, index);
}

void TsListBoxWidgetRec::applySelectedId() {
  // Returning before the reset at the end keeps the request waiting until the window exists.
  if (!isRealized()) return;
  auto wanted = static_cast<std::int32_t>(selectedId);
  // Here -2 means not found and leaves the selection as it is, while -1 is passed on as an index
  // without a search. With ids 10, 20, 30 a request for 20 gives index 1; of duplicate ids the
  // first wins.
  int index = -2;
  if (wanted == -1) {
    index = -1;
  } else {
    int count = controls().listCount(nativeWindow);
    for (int i = 0; i < count; ++i)
      if (controls().listData(nativeWindow, i) == wanted) {
        index = i;
        break;
      }
  }
  if (index != -2) {
    if (multiSelection())
      controls().listSetSelected(nativeWindow, index, selected != 0);
    else
      controls().listSetCurrent(nativeWindow, index);
  }
  // The request is used up even if no item matched. As the field then differs from any real id,
  // the server can ask for the same id again and setValues will see a change.
  selectedId = static_cast<std::uint32_t>(kNoId);
}

void TsListBoxWidgetRec::applySelectionArray() {
  if (!isRealized() || !selectionArray.values || selectionArray.count == 0) return;
  int count = controls().listCount(nativeWindow);
  std::uint32_t done = 0;
  const std::int32_t* begin = selectionArray.values;
  const std::int32_t* end = begin + selectionArray.count;
  // Items whose id is not in the array keep their state, so this adds to or removes from the
  // selection, depending on selected, and does not replace it. The loop ends early once as many
  // items have matched as the array has entries.
  for (int i = 0; i < count && done < selectionArray.count; ++i) {
    if (std::find(begin, end, controls().listData(nativeWindow, i)) == end) continue;
    controls().listSetSelected(nativeWindow, i, selected != 0);
    ++done;
  }
}

void TsListBoxWidgetRec::rememberSelectedId() {
  // An id set by the server counts as already reported, so a user picking that same item causes no
  // report with reason 0.
  if (!multiSelection()) lastReportedId = static_cast<std::int32_t>(selectedId);
}

void TsListBoxWidgetRec::forgetSelectedId() {
  // After this the next pick is reported even if its id equals the one reported before the items
  // changed.
  if (!multiSelection()) lastReportedId = kNoId;
}

void TsListBoxWidgetRec::selectionChanged(std::int32_t itemId, int reason) {
  // The data is stored before the decision below, so several changes before a flush leave just the
  // latest to report.
  selectionData.itemId = itemId;
  selectionData.count = getSelectionCount();
  selectionData.reason = reason;
  bool pageMode = inActiveFocusList();
  if (pageMode && !synchronized && reason != 2) {
    // Reported with the next flush of the focus list.
    if (TsFocusList* list = focusList()) list->markChanged(this, true);
    return;
  }
  // In page mode the shell's other changed fields report first.
  if (pageMode) flushChanges(false);
  reportChange(true);
}

void TsListBoxWidgetRec::reportChange(bool isLast) {
  // Repeats are dropped for single selection with reason 0; other reasons and multiple selection
  // report each time.
  if (!multiSelection() && selectionData.reason == 0 && selectionData.itemId == lastReportedId)
    return;
  if (inActiveFocusList()) tsCallAll(setFocusCallback, nullptr);
  selectionData.last = isLast ? 1 : 0;
  // The callbacks get a local copy, so a selection change during the call does not alter what they
  // are reading. For the same reason lastReportedId is set first: a nested report of the same id
  // is then dropped.
  TsListSelectionData data = selectionData;
  if (selectionData.reason == 0) lastReportedId = selectionData.itemId;
  tsCallAll(selectionCallback, &data);
}

void TsListBoxWidgetRec::focusChanged(int kind) {
  if (kind == 9 && synchronized && inActiveFocusList()) flushChanges(true);
  TsWidgetRec::focusChanged(kind);
}

void TsListBoxWidgetRec::callPopupCallback(std::int32_t value) {
  // Waiting changes go out first, so the server knows the current selection when the popup
  // callback arrives.
  flushChanges(false);
  // The number itself travels in the pointer argument, not an address; the callback must convert
  // it back and not dereference it.
  tsCallAll(popupCallback, reinterpret_cast<TsPointer>(static_cast<std::intptr_t>(value)));
}

std::u16string TsListBoxWidgetRec::getDragNames() const { return wideOf(dragNames); }

std::u16string TsListBoxWidgetRec::getLinkText(int mode) {
  std::u16string text;
  if (isRealized()) controls().listLinkText(nativeWindow, mode, &text);
  return text;
}

// ---- Keys ----
bool TsListBoxWidgetRec::acceptsKeypress(TsEventRec* event) {
  std::uint32_t mods = event->state() & (kTsShiftMask | kTsControlMask | kTsAltMask);
  if (event->kind == kTsCharacter) {
    char16_t c = event->character();
    // The list box's own: characters without Ctrl or Alt, except Enter
    // and Escape.
    bool own = !(mods & (kTsControlMask | kTsAltMask)) && c != 13 && c != 27;
    return !own;
  }
  // These keys belong to the list box only without modifiers; with Shift, Ctrl or Alt held they
  // are accepted like the rest.
  if (event->kind == kTsKeyPressed && mods == 0) {
    switch (event->keyCode()) {
      case 35:
      case 36:
      case 38:
      case 40:
      case 45:
      case 46:
        return false;
    }
  }
  return true;
}

bool TsListBoxWidgetRec::acceptsTraversal(std::uint32_t serverKeyCode) {
  return serverKeyCode == 9 || serverKeyCode == 0x20C;
}

// ---- Class operations ----
void TsListBoxClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsListBoxClassRec))) return;
  auto* w = static_cast<TsListBoxWidgetRec*>(newObject);
  w->textMargin = 5;
  // The width is read before computeWidth can change it: 0 asks for an automatic width, any other
  // value is kept as the preferred one.
  w->preferredWidth = w->width;
  w->autoWidth = w->width == 0;
  w->autoHeight = 1;
  // Until here these fields hold the caller's pointers. The widget needs its own copies because
  // destroy and setValues free them.
  w->selectionArray = tsCopyLongArray(w->selectionArray);
  w->dragNames = copyText(w->dragNames);
  // Each step feeds the next: the line metrics give the row limit, measureItems the count and
  // scroll bar, computeListHeight the rows. computeWidth needs the scroll bar width, so it cannot
  // come before measureItems.
  w->computeLineMetrics();
  w->stringArray = copyItems(w->stringArray);
  w->measureItems();
  w->computeListHeight();
  w->computeHeight();
  w->computeWidth();
}

void TsListBoxClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsListBoxClassRec))) return;
  auto* w = static_cast<TsListBoxWidgetRec*>(object);
  freeItems(w->stringArray);
  tsFreeLongArray(w->selectionArray);
  delete[] w->dragNames;
  w->dragNames = nullptr;
}

Boolean TsListBoxClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                     ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsListBoxClassRec))) return 0;
  auto* cur = static_cast<TsListBoxWidgetRec*>(current);
  auto* w = static_cast<TsListBoxWidgetRec*>(newObject);
  // The count is a result, not a setting, so a value passed in by the server is dropped.
  w->selectionCount = cur->selectionCount;
  if (w->width == 0) {
    w->autoWidth = 1;
  } else if (w->width != cur->width) {
    // A new explicit width ends the automatic one; from then on computeWidth just enforces the
    // minimum.
    w->preferredWidth = w->width;
    w->autoWidth = 0;
  }
  // Collects the need for a new size, so that several changed settings lead to one calculation
  // further down.
  bool sizes = false;
  if (w->minWidth != cur->minWidth) sizes = true;
  if (w->columns != cur->columns) {
    w->computeLineMetrics();
    sizes = true;
  }
  if (w->fontSet != cur->fontSet) {
    // A new font changes both the row height and the text widths, so the items are measured again
    // as well as the lines.
    w->applyFont();
    w->computeLineMetrics();
    w->measureItems();
    w->computeListHeight();
    sizes = true;
  }
  if (w->minWindowSize != cur->minWindowSize || w->maxWindowSize != cur->maxWindowSize) {
    w->computeScrollBar();
    w->computeListHeight();
    sizes = true;
  }
  // An unchanged field still holds the widget's own copy, so a different pointer means a new value
  // from the caller. The old copy is freed and the new text copied.
  if (w->dragNames != cur->dragNames) {
    delete[] cur->dragNames;
    cur->dragNames = nullptr;
    w->dragNames = copyText(w->dragNames);
  }
  if (w->stringArray.data != cur->stringArray.data ||
      w->stringArray.count != cur->stringArray.count) {
    // The comparison must come before the old list is freed. The new data is copied even when
    // equal, since it belongs to the caller, but then the window is not refilled and the user's
    // selection survives.
    bool same = sameItems(cur->stringArray, w->stringArray);
    freeItems(cur->stringArray);
    w->stringArray = copyItems(w->stringArray);
    if (!same) {
      w->measureItems();
      w->computeListHeight();
      w->computeHeight();
      w->computeWidth();
      w->createItemList();
      w->forgetSelectedId();
    }
  }
  if (sizes) {
    w->computeHeight();
    w->computeWidth();
  }
  if (w->selectedId != cur->selectedId) {
    // This follows the item update so that the id is looked up in the new list. As in
    // windowCreated, the id is remembered before applying resets it.
    w->rememberSelectedId();
    w->applySelectedId();
  }
  if (w->multiSelection() && w->selectionArray.values != cur->selectionArray.values) {
    tsFreeLongArray(cur->selectionArray);
    w->selectionArray = tsCopyLongArray(w->selectionArray);
    w->applySelectionArray();
  }
  // Deselecting is thus a one-time request: the next selection selects again unless the server
  // clears the field anew.
  w->selected = 1;
  return 0;
}

void TsListBoxClassRec::getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsListBoxClassRec))) return;
  auto* w = static_cast<TsListBoxWidgetRec*>(object);
  TsQuark arrayName = tsQuark(TsN_selectionArray);
  TsQuark countName = tsQuark(TsN_selectionCount);
  TsQuark idName = tsQuark(TsN_selectedId);
  for (Cardinal i = 0; i < count; ++i) {
    if (!args[i].name) continue;
    TsQuark q = tsQuark(args[i].name);
    void* out = reinterpret_cast<void*>(args[i].value);
    if (q == arrayName) {
      // The ids are gathered afresh from the window on each query, and the previous array is freed
      // first. It stays the widget's property, and destroy frees the last one.
      tsFreeLongArray(w->selectionArray);
      if (w->isRealized()) {
        TsControlWindows& c = controls();
        std::vector<std::int32_t> ids;
        int n = c.listCount(w->nativeWindow);
        // The ids come out in list order: with 10, 20, 30 and the first and third selected, the
        // array holds 10 and 30 with count 2.
        for (int k = 0; k < n; ++k)
          if (c.listSelected(w->nativeWindow, k)) ids.push_back(c.listData(w->nativeWindow, k));
        if (!ids.empty()) {
          w->selectionArray.values = new std::int32_t[ids.size()];
          std::copy(ids.begin(), ids.end(), w->selectionArray.values);
          w->selectionArray.count = static_cast<std::uint32_t>(ids.size());
        }
      }
      if (out) *static_cast<TsLongArray*>(out) = w->selectionArray;
    } else if (q == countName) {
      int n = w->getSelectionCount();
      if (out) *static_cast<std::uint32_t*>(out) = static_cast<std::uint32_t>(n);
    } else if (q == idName) {
      std::int32_t id = w->getSelectedId();
      if (out) *static_cast<std::int32_t*>(out) = id;
    }
  }
}
