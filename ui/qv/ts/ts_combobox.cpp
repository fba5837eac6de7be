// The drop-down list box, the drop-down combo box and the combo box: the
// list box's items, ids and reporting rules in a native combo box, with
// their own sizing and, for the kinds with an edit field, a typed text
// that is a pending value of its own.
#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "ts_callback.h"
#include "ts_classes_lists.h"
#include "ts_controls.h"
#include "ts_display.h"
#include "ts_event.h"
#include "ts_focus.h"
#include "ts_fontset.h"
#include "ts_listitems.h"
#include "ts_names.h"
#include "ts_quark.h"
#include "ts_widget.h"
#include "xcscstring.h"

namespace {
// Child, clip siblings, both scroll bars, automatic horizontal scroll and
// the kind: drop-down list, drop-down with edit field, list always shown.
constexpr std::uint32_t kDropDownListStyle = 0x44300043;
constexpr std::uint32_t kDropDownStyle = 0x44300042;
constexpr std::uint32_t kSimpleStyle = 0x44300040;
// Marks that no selection is waiting to be applied. It differs from -1, which asks applySelectedId
// to select nothing.
constexpr std::int32_t kNoId = -2;
constexpr const char kSource[] = "combobox";

TsControlWindows& controls() { return TsControlWindows::instance(); }

std::u16string wideOf(const char* xcs) {
  XcsCString text;
  text.SetXcsString(xcs);
  return text.text();
}

// Null becomes an empty string, so the result is always a block of its own that delete[] can free.
char* copyText(const char* text) {
  if (!text) text = "";
  std::size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}

// Through the window system, whose answer a test can replace.
std::int32_t screenHeight() { return TsWindowSystem::instance().screenHeight(); }

// The height is passed separately because the drop-down kinds give the window their dropHeight,
// while the widget's own height is that of the closed box.
void* makeCombo(TsWidgetRec* w, void* parent, std::uint32_t style, int height) {
  return controls().createControl(TsControlWindows::Kind::kComboBox, w, parent, style, 0, w->x,
                                  w->y, static_cast<int>(w->width), height, 0, u"");
}
}  // namespace

// ---- Drop-down list box: sizes ----
void TsDDListBoxWidgetRec::computeDropSizes() {
  TsComboSizes sizes = tsComboSizes(lineHeight, static_cast<std::int32_t>(shadowThickness),
                                    listHeight, listFrame, screenHeight());
  // The layout sees only the closed box. The height with the list open is kept apart in dropHeight
  // and goes to the native window.
  preferredHeight = static_cast<std::uint32_t>(sizes.closedHeight);
  height = preferredHeight;
  dropHeight = sizes.dropHeight;
}

void TsDDListBoxWidgetRec::computeHeight() { computeDropSizes(); }

void TsDDListBoxWidgetRec::computeWidth() {
  TsListBoxWidgetRec::computeWidth();
  // The list box's width is turned into a combo box's width. With autoWidth the preferred width
  // takes that result as it is; converting it again would count the adjustment twice.
  width = tsComboWidth(width);
  preferredWidth = autoWidth ? width : tsComboWidth(preferredWidth);
}

void TsDDListBoxWidgetRec::computeScrollBar() { scrollBarWidth = controls().scrollBarWidth(); }

// ---- Drop-down list box: the window ----
void TsDDListBoxWidgetRec::createWindow(void* parentWindow) {
  nativeWindow = makeCombo(this, parentWindow, kDropDownListStyle, dropHeight);
  if (!nativeWindow) tsReportWindowFailure(this, "TsDDListBoxWidgetRec", kSource, __LINE__);
}

void TsDDListBoxWidgetRec::applyWindowGeometry() {
  // While the geometry is deferred nothing is sent to the window; applyDeferredGeometry makes up
  // for it later.
  if (!isRealized() || geometryDeferred) return;
  TsWindowSystem::instance().setGeometry(nativeWindow, x, y, static_cast<int>(width), dropHeight);
}

void TsDDListBoxWidgetRec::createItemList() {
  // The flag is set before the items are rebuilt, so that a size change during the rebuild does
  // not disturb a list the user has open.
  if (isRealized() && controls().comboDroppedDown(nativeWindow)) geometryDeferred = 1;
  TsListBoxWidgetRec::createItemList();
}

void TsDDListBoxWidgetRec::applyDeferredGeometry() {
  if (!geometryDeferred) return;
  // The flag must be cleared first, because applyWindowGeometry returns at once while it is set.
  geometryDeferred = 0;
  applyWindowGeometry();
}

void TsDDListBoxWidgetRec::setCurrentIndex(int index, bool select) {
  // Index -1 removes the selection, which is what a false select asks for.
  if (isRealized()) controls().listSetCurrent(nativeWindow, select ? index : -1);
}

// ---- Drop-down list box: native items ----
int TsDDListBoxWidgetRec::addItem(const char* itemText) {
  if (!isRealized()) return -1;
  return controls().listAdd(nativeWindow, wideOf(itemText));
}

void TsDDListBoxWidgetRec::setItemData(int index, std::int32_t id) {
  if (isRealized()) controls().listSetData(nativeWindow, index, id);
}

void TsDDListBoxWidgetRec::clearItems() {
  if (isRealized()) controls().listReset(nativeWindow);
}

// The box holds one selection at most, so the count is 0 or 1, or -1 before there is a window. A
// count taken from the window is also stored in selectionCount.
int TsDDListBoxWidgetRec::getSelectionCount() {
  if (!isRealized()) return -1;
  int count = controls().listCurrent(nativeWindow) >= 0 ? 1 : 0;
  selectionCount = static_cast<std::uint32_t>(count);
  return count;
}

// Both a missing window and an empty selection give -1.
std::int32_t TsDDListBoxWidgetRec::getSelectedId() {
  if (!isRealized()) return -1;
  int index = controls().listCurrent(nativeWindow);
  return index < 0 ? -1 : controls().listData(nativeWindow, index);
}

// The native box selects by position, so the id is looked up among the items' data: with ids 10,
// 20 and 30, a selectedId of 20 selects index 1. The first match wins, and an id that is not in
// the list clears the selection.
void TsDDListBoxWidgetRec::applySelectedId() {
  if (isRealized()) {
    auto wanted = static_cast<std::int32_t>(selectedId);
    int index = -1;
    if (wanted != -1) {
      int count = controls().listCount(nativeWindow);
      for (int i = 0; i < count; ++i)
        if (controls().listData(nativeWindow, i) == wanted) {
          index = i;
          break;
        }
    }
    setCurrentIndex(index, index >= 0);
  }
  selectedId = static_cast<std::uint32_t>(kNoId);
}

std::u16string TsDDListBoxWidgetRec::getLinkText(int mode) {
  std::u16string linkText;
  if (isRealized()) controls().listLinkText(nativeWindow, mode, &linkText);
  return linkText;
}

// ---- Drop-down list box: keys ----
bool TsDDListBoxWidgetRec::acceptsKeypress(TsEventRec* event) {
  std::uint32_t mods = event->state() & (kTsShiftMask | kTsControlMask | kTsAltMask);
  if (event->kind == kTsCharacter) {
    char16_t c = event->character();
    if (c == 13 || c == 27) return true;
    bool ctrl = (mods & kTsControlMask) != 0, alt = (mods & kTsAltMask) != 0;
    // Ctrl and Alt together are what AltGr sends when it types a character, so that pair is
    // refused like plain typing.
    return ctrl != alt;  // Ctrl alone or Alt alone
  }
  // Key code 115 is refused unless Alt is down; the other key presses are accepted.
  if (event->kind == kTsKeyPressed) return !(event->keyCode() == 115 && !(mods & kTsAltMask));
  return true;
}

// ---- Drop-down combo box ----
void TsDDComboBoxWidgetRec::createWindow(void* parentWindow) {
  nativeWindow = makeCombo(this, parentWindow, kDropDownStyle, dropHeight);
  if (!nativeWindow) tsReportWindowFailure(this, "TsDDComboBoxWidgetRec", kSource, __LINE__);
}

// The text and its length limit live in the native edit field, so they can only be applied once
// the window exists.
void TsDDComboBoxWidgetRec::windowCreated() {
  TsDDListBoxWidgetRec::windowCreated();
  applyText();
  applyMaxLength();
}

void TsDDComboBoxWidgetRec::applyText() {
  if (isRealized()) {
    // While this is 0, a change notice caused by setText does not mark the widget as changed in
    // its focus list. Any textEdited set on the way is cleared below, so text set by the program
    // is never taken for typing.
    textApplied = 0;
    controls().setText(nativeWindow, wideOf(text ? text : ""));
  }
  textEdited = 0;
  textApplied = 1;
}

void TsDDComboBoxWidgetRec::readText() {
  if (!isRealized()) return;
  XcsCString now(controls().text(nativeWindow));
  // The held text is replaced only when the new copy exists. The old block is then freed, so a
  // pointer to it from an earlier query is no longer valid.
  char* copy = now.newMultiByte();
  if (!copy) return;
  delete[] text;
  text = copy;
}

void TsDDComboBoxWidgetRec::applyMaxLength() {
  if (isRealized()) controls().comboSetEditLimit(nativeWindow, maxLength);
}

void TsDDComboBoxWidgetRec::createItemList() {
  TsDDListBoxWidgetRec::createItemList();
  // The edit field gets the held text again after the list has been rebuilt, and a pending edit is
  // dropped with it.
  applyText();
}

void TsDDComboBoxWidgetRec::applyFont() {
  if (isRealized() && fontSet && fontSet->font())
    controls().comboSetFont(nativeWindow, fontSet->font(), width > 36);
}

void TsDDComboBoxWidgetRec::computeScrollBar() { TsDDListBoxWidgetRec::computeScrollBar(); }

void TsDDComboBoxWidgetRec::selectionChanged(std::int32_t itemId, int reason) {
  readText();
  // Reason 1 stands for an edit of the text. It is only recorded as pending here and goes out
  // later through reportChange; every other reason takes the list box's path and cancels the
  // pending edit.
  if (reason == 1) {
    selectionData = {itemId, 1, 1, selectionData.last};
    selectionCount = 1;
    textEdited = 1;
    // Text being set by applyText must not count as the user's change.
    if (textApplied) {
      if (TsFocusList* list = focusList()) list->markChanged(this, true);
    }
    return;
  }
  TsDDListBoxWidgetRec::selectionChanged(itemId, reason);
  textEdited = 0;
}

void TsDDComboBoxWidgetRec::reportChange(bool isLast) {
  if (!textEdited) {
    TsDDListBoxWidgetRec::reportChange(isLast);
    return;
  }
  selectionData.last = isLast ? 1 : 0;
  // The callbacks get a copy, and the pending flag is cleared before they run, so a report
  // triggered from inside a callback does not send the same edit twice.
  TsListSelectionData data = selectionData;
  lastReportedId = selectionData.itemId;
  textEdited = 0;
  tsCallAll(selectionCallback, &data);
}

void TsDDComboBoxWidgetRec::focusChanged(int kind) {
  if (kind == 9) {
    // In an active focus list an unsynchronized box keeps its changes pending when the focus
    // changes, and only the base class is told.
    bool pageMode = inActiveFocusList();
    if (pageMode && !synchronized) {
      TsWidgetRec::focusChanged(kind);
      return;
    }
    if (pageMode && textEdited) {
      // The mark in the focus list is removed before the text is reported here, since the edit is
      // then no longer waiting. The typed text goes out after flushChanges(false), with last set
      // to 1.
      if (TsFocusList* list = focusList()) list->markChanged(this, false);
      flushChanges(false);
      reportChange(true);
    } else {
      flushChanges(true);
    }
    if (synchronized && pageMode) flushChanges(true);
  }
  TsWidgetRec::focusChanged(kind);
}

bool TsDDComboBoxWidgetRec::acceptsKeypress(TsEventRec* event) {
  // The list box's rules come first; the edit field can only refuse more keys, never accept one
  // they refused.
  if (!TsDDListBoxWidgetRec::acceptsKeypress(event)) return false;
  std::uint32_t mods = event->state() & (kTsShiftMask | kTsControlMask | kTsAltMask);
  if (event->kind == kTsKeyPressed) {
    std::uint32_t code = event->keyCode();
    // Codes 45 and 46 are accepted only together with Ctrl.
    if ((code == 45 || code == 46) && !(mods & kTsControlMask)) return false;
    return true;
  }
  // Control characters follow the alphabet, so 3, 22, 24 and 26 are Ctrl with C, V, X and Z. The
  // test wants Ctrl alone: with Shift held as well they are accepted.
  if (event->kind == kTsCharacter && mods == kTsControlMask) {
    switch (event->character()) {
      case 3:
      case 22:
      case 24:
      case 26:
        return false;
    }
  }
  return true;
}

// ---- Combo box ----
void TsComboBoxWidgetRec::createWindow(void* parentWindow) {
  // The list is always shown, so the window takes the widget's own height instead of a separate
  // drop height.
  nativeWindow = makeCombo(this, parentWindow, kSimpleStyle, static_cast<int>(height));
  if (!nativeWindow) tsReportWindowFailure(this, "TsComboBoxWidgetRec", kSource, __LINE__);
}

void TsComboBoxWidgetRec::applyWindowGeometry() {
  // Goes past the drop-down version to the plain widget's, which neither waits for a closed list
  // nor uses dropHeight.
  if (isRealized()) TsWidgetRec::applyWindowGeometry();
}

void TsComboBoxWidgetRec::computeHeight() {
  // Without autoHeight the given height stands. Otherwise the edit field and the list share one
  // height, and dropHeight is set equal to it.
  if (!autoHeight) return;
  preferredHeight = static_cast<std::uint32_t>(tsSimpleComboHeight(
      lineHeight, static_cast<std::int32_t>(shadowThickness), listHeight, listFrame));
  height = preferredHeight;
  dropHeight = static_cast<std::int32_t>(height);
}

// Uses the list box's own rule again instead of the drop-down's fixed system width.
void TsComboBoxWidgetRec::computeScrollBar() { TsListBoxWidgetRec::computeScrollBar(); }

// ---- Class operations ----
namespace {
// The sizes again once the kind's own fields are known.
void resize(TsDDListBoxWidgetRec* w) {
  // The order matters: the list height must be known before computeHeight, which builds the box's
  // height from it.
  w->computeScrollBar();
  w->computeListHeight();
  w->computeHeight();
  w->computeWidth();
}
}  // namespace

void TsDDListBoxClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsDDListBoxClassRec))) return;
  auto* w = static_cast<TsDDListBoxWidgetRec*>(newObject);
  // A combo box has a single selection whatever the arguments ask for; setValues forces the same
  // again after each change.
  w->allowMultiSelection = 0;
  // The frame enters the height calculation, so it has to be set before resize.
  w->listFrame = 1;
  w->geometryDeferred = 0;
  resize(w);
}

Boolean TsDDListBoxClassRec::setValues(TsObjectRec*, TsObjectRec*, TsObjectRec* newObject, ArgList,
                                       Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsDDListBoxClassRec))) return 0;
  static_cast<TsDDListBoxWidgetRec*>(newObject)->allowMultiSelection = 0;
  return 0;
}

void TsDDComboBoxClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsDDComboBoxClassRec))) return;
  auto* w = static_cast<TsDDComboBoxWidgetRec*>(newObject);
  // The given string belongs to the caller. From here the widget has its own block, which
  // readText, setValues and destroy may free.
  w->text = copyText(w->text);
  w->textEdited = 0;
  w->textApplied = 1;
}

void TsDDComboBoxClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsDDComboBoxClassRec))) return;
  auto* w = static_cast<TsDDComboBoxWidgetRec*>(object);
  delete[] w->text;
  w->text = nullptr;
}

Boolean TsDDComboBoxClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                        ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsDDComboBoxClassRec))) return 0;
  auto* cur = static_cast<TsDDComboBoxWidgetRec*>(current);
  auto* w = static_cast<TsDDComboBoxWidgetRec*>(newObject);
  // Pointers are compared, not contents: another pointer to equal text still counts as a new value
  // and is applied, while the unchanged pointer is left alone.
  if (w->text != cur->text) {
    // The old copy belongs to both records until here: free it once.
    delete[] cur->text;
    cur->text = nullptr;
    w->text = copyText(w->text);
    w->applyText();
  }
  if (w->maxLength != cur->maxLength) w->applyMaxLength();
  if (w->fontSet != cur->fontSet) w->applyFont();
  return 0;
}

void TsDDComboBoxClassRec::getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsDDComboBoxClassRec))) return;
  auto* w = static_cast<TsDDComboBoxWidgetRec*>(object);
  TsQuark textName = tsQuark(TsN_text);
  TsQuark countName = tsQuark(TsN_selectionCount);
  for (Cardinal i = 0; i < count; ++i) {
    if (!args[i].name) continue;
    TsQuark q = tsQuark(args[i].name);
    void* out = reinterpret_cast<void*>(args[i].value);
    if (q == textName) {
      // The text is fetched from the edit field first, so the answer includes typing that has not
      // been reported yet. The caller gets the widget's own block, must not free it, and can rely
      // on it only until the text is next read or set.
      w->readText();
      if (out) *static_cast<char**>(out) = w->text;
    } else if (q == countName) {
      // Counted in the native box at this moment instead of taken from the stored field.
      int n = w->getSelectionCount();
      if (out) *static_cast<std::uint32_t*>(out) = static_cast<std::uint32_t>(n);
    }
  }
}

void TsComboBoxClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsComboBoxClassRec))) return;
  auto* w = static_cast<TsComboBoxWidgetRec*>(newObject);
  // Replaces the drop-down's frame of 1, so all sizes are worked out again with the value the
  // always-open list uses.
  w->listFrame = 2;
  resize(w);
}
