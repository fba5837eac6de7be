// The date-time field: a date, a time or both in a native picker window,
// its value travelling as "YYYY:MM:DD:hh:mm:ss" text (empty: no value).
#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "ts_callback.h"
#include "ts_classes_views.h"
#include "ts_datewin.h"
#include "ts_focus.h"
#include "ts_fontset.h"
#include "ts_names.h"
#include "ts_quark.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {
// Drives a date-time field on top of a picker window that is reached through the installed
// TsDateTimeWindows object. The class operations own the record's strings and work out the size.
// The apply methods push format, value and today to the picker once the widget is realized, and
// windowCreated repeats all three for a new window. In the other direction readValue turns the
// picker's state into text. lastValue and lastNull remember what was last written or read, and
// valueChanged compares the picker with them. Format and value writes run with ready at 0, so
// markFocusEntryChanged ignores their echoes.
constexpr const char kClass[] = "TsDateTimeWidgetRec";
constexpr const char kSource[] = "datetime";
constexpr const char kIllegal[] = "il:legal";

// Child, clip siblings and tab stop; the picker's own style bits follow.
constexpr std::uint32_t kPickerStyle = 0x44010000;
// kTimeFormat already contains the kUpDown bit (0x0009 = 0x0008 | 0x0001), so a time field gets
// the up-down control whatever its options say.
constexpr std::uint32_t kUpDown = 0x0001, kShowNone = 0x0002, kLongDate = 0x0004,
                        kTimeFormat = 0x0009, kRightAlign = 0x0020;
// Bits of the dateTimeOptions resource, not window style bits: createWindow translates them one by
// one, for example 0x40 into kShowNone, 0x0002.
constexpr std::int32_t kOptionUpDown = 0x10, kOptionRightAlign = 0x20, kOptionNoValue = 0x40;
constexpr std::int64_t kMaxCoordinate = 0x7FFF;

TsDateTimeWindows& windows() { return TsDateTimeWindows::instance(); }

std::u16string wideOf(const char* xcs) {
  XcsCString s;
  s.SetXcsString(xcs ? xcs : "");
  return s.text();
}

// Reserves four bytes for each UTF-16 unit plus a terminator, 13 bytes for three units, then cuts
// the buffer at the first NUL.
std::string xcsOf(const std::u16string& wide) {
  XcsCString s(wide);
  std::string out(wide.size() * 4 + 1, '\0');
  s.GetXcsString(out.data(), out.size());
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The new text arrives as a separate std::string, so it may have been derived from the old field
// text that is freed first.
void replaceString(char*& field, const std::string& value) {
  tsFreeString(field);
  field = tsDupString(value.c_str());
}

// Keeps a size between 1 and 32767: 0 becomes 1 and 40000 becomes 32767. The 64-bit argument lets
// callers add up large sums before the cut.
std::int32_t clampCoordinate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 1, kMaxCoordinate));
}

// The picker's messages while the widget writes to it are not the user's.
class NotReady {
 public:
  // Saves the earlier flag instead of assuming 1, so guards nest: applyFormat inside windowCreated
  // restores 0, and the outer guard stays in force.
  explicit NotReady(TsDateTimeWidgetRec* w) : w_(w), was_(w->ready) { w->ready = 0; }
  ~NotReady() { w_->ready = was_; }
  NotReady(const NotReady&) = delete;
  NotReady& operator=(const NotReady&) = delete;

 private:
  TsDateTimeWidgetRec* w_;
  Boolean was_;
};
}  // namespace

// ---- Class operations ----

void TsDateTimeClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsDateTimeClassRec))) return;
  auto* w = static_cast<TsDateTimeWidgetRec*>(newObject);
  // The record takes its own copies because destroy and setValues free these fields. Null turns
  // into an empty string for format, value and today, while dragNames keeps null as a distinct
  // state.
  w->dateTimeFormat = tsDupString(w->dateTimeFormat ? w->dateTimeFormat : "");
  w->string = tsDupString(w->string ? w->string : "");
  w->today = tsDupString(w->today ? w->today : "");
  w->dragNames = w->dragNames ? tsDupString(w->dragNames) : nullptr;
  w->dbFieldValue = tsCopyLongArray(w->dbFieldValue);
  // Outputs: whatever the server gave for them is replaced.
  std::u16string zone;
  std::int32_t bias = 0;
  // A failed query may have written part of its answer, so both outputs are reset, giving an empty
  // label and offset 0.
  if (!windows().timeZone(&zone, &bias)) zone.clear(), bias = 0;
  w->label = tsDupString(xcsOf(zone).c_str());
  w->offset = static_cast<Cardinal>(bias);
  // No picker is needed yet: this parses today into todayValue, and windowCreated hands it over
  // later. The size comes last because it reads the format copied above.
  w->applyToday();
  w->computeSize();
}

void TsDateTimeClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsDateTimeClassRec))) return;
  auto* w = static_cast<TsDateTimeWidgetRec*>(object);
  // Owned strings are cleared after freeing so that no stale pointer stays in the record.
  for (char** s : {&w->dateTimeFormat, &w->string, &w->today, &w->dragNames, &w->label}) {
    tsFreeString(*s);
    *s = nullptr;
  }
  tsFreeLongArray(w->dbFieldValue);
}

// Compares string resources by pointer, not by text. A different pointer is a new value supplied
// by the caller: it is copied into the new record, the old copy is freed, and the field in the
// current record is nulled so that just one record owns each string.
Boolean TsDateTimeClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                      ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsDateTimeClassRec))) return 0;
  auto* cur = static_cast<TsDateTimeWidgetRec*>(current);
  auto* w = static_cast<TsDateTimeWidgetRec*>(newObject);
  bool redisplay = false;
  bool geometry = w->width != cur->width || w->height != cur->height;
  // The widget's own outputs.
  if (w->label != cur->label) w->label = cur->label;
  // Ownership of the label stays with the new record; the current one must not keep a second
  // pointer to it.
  cur->label = nullptr;
  w->offset = cur->offset;
  if (w->dateTimeFormat != cur->dateTimeFormat) {
    w->dateTimeFormat = tsDupString(w->dateTimeFormat ? w->dateTimeFormat : "");
    tsFreeString(cur->dateTimeFormat);
    cur->dateTimeFormat = nullptr;
    w->applyFormat();
    redisplay = geometry = true;
  }
  if (w->string != cur->string) {
    std::string value = w->string ? w->string : "";
    // Blank-padded numbers are accepted: "2024: 3: 7" becomes "2024:03:07" before it is stored and
    // parsed.
    std::replace(value.begin(), value.end(), ' ', '0');
    w->string = tsDupString(value.c_str());
    tsFreeString(cur->string);
    cur->string = nullptr;
    w->applyValue();
    redisplay = geometry = true;
  }
  // Today affects neither the text shown nor the size, so neither flag is raised.
  if (w->today != cur->today) {
    w->today = tsDupString(w->today ? w->today : "");
    tsFreeString(cur->today);
    cur->today = nullptr;
    w->applyToday();
  }
  if (w->fontSet != cur->fontSet) {
    if (w->isRealized() && w->fontSet) windows().setFont(w->nativeWindow, w->fontSet->font());
    redisplay = geometry = true;
  }
  if (w->dragNames != cur->dragNames) {
    w->dragNames = w->dragNames ? tsDupString(w->dragNames) : nullptr;
    tsFreeString(cur->dragNames);
    cur->dragNames = nullptr;
  }
  if (w->dbFieldValue.values != cur->dbFieldValue.values ||
      w->dbFieldValue.count != cur->dbFieldValue.count) {
    w->dbFieldValue = tsCopyLongArray(w->dbFieldValue);
    tsFreeLongArray(cur->dbFieldValue);
  }
  // Runs after the copies above, since the width depends on the new format and font set.
  if (geometry) w->computeSize();
  return redisplay;
}

// Refreshes the two strings before handing them out. The caller receives the widget's own pointer,
// which is valid until the next query or change of that resource frees it.
void TsDateTimeClassRec::getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsDateTimeClassRec))) return;
  auto* w = static_cast<TsDateTimeWidgetRec*>(object);
  TsQuark stringName = tsQuark(TsN_string), formatName = tsQuark(TsN_dateTimeFormat);
  for (Cardinal i = 0; i < count; ++i) {
    if (!args[i].name) continue;
    TsQuark q = tsQuark(args[i].name);
    void* out = reinterpret_cast<void*>(args[i].value);
    if (q == stringName) {
      // Reading is not passive: readValue clears a pending illegal entry and moves the baseline
      // that valueChanged compares with. Before realization the stored string is the answer.
      if (w->isRealized()) replaceString(w->string, w->readValue());
      if (out) *static_cast<char**>(out) = w->string;
    } else if (q == formatName) {
      // An empty format is replaced by the picture in effect, so from then on a non-empty result
      // is used directly and the locale is no longer asked.
      replaceString(w->dateTimeFormat, xcsOf(w->effectivePicture()));
      if (out) *static_cast<char**>(out) = w->dateTimeFormat;
    }
  }
}

// ---- The picture, the value and the size ----

std::u16string TsDateTimeWidgetRec::effectivePicture() const {
  // An explicit format wins; null and empty both fall back to the locale's picture for
  // dateTimeStyle.
  if (dateTimeFormat && *dateTimeFormat) return wideOf(dateTimeFormat);
  return windows().localePicture(dateTimeStyle);
}

std::string TsDateTimeWidgetRec::getDateOrder() const {
  return dateOrderFromFormat(effectivePicture());
}

void TsDateTimeWidgetRec::applyFormat() {
  if (!isRealized()) return;
  NotReady notReady(this);
  std::u16string picture = effectivePicture();
  windows().setFormat(nativeWindow, picture, dateEntryKind(picture), dateOrderFromFormat(picture));
}

// Besides writing to the picker, this sets the baseline, so a value set by the program does not
// count as a change by the user.
void TsDateTimeWidgetRec::applyValue() {
  if (!isRealized()) return;
  NotReady notReady(this);
  if (string && *string) {
    TsDateTime v;
    parseDateTimeValue(string, &v);
    windows().setValue(nativeWindow, &v);
    lastValue = v;
    lastNull = false;
  } else {
    windows().setValue(nativeWindow, nullptr);
    lastNull = true;
  }
}

void TsDateTimeWidgetRec::applyToday() {
  hasToday = today && *today;
  // Today holds a date alone, so midnight is appended to complete the six fields: "2024:05:17" is
  // parsed as "2024:05:17:00:00:00".
  if (hasToday) parseDateTimeValue(std::string(today) + ":00:00:00", &todayValue);
  if (isRealized()) windows().setToday(nativeWindow, hasToday ? &todayValue : nullptr);
}

// A width or height of 0 asks for a computed size; other values are kept apart from the clamp. As
// the result is written back and is at least 1, a later call keeps it unless a 0 is set again.
void TsDateTimeWidgetRec::computeSize() {
  TsDateTimeWindows& d = windows();
  std::int64_t average = 0, lineHeight = 0;
  void* font = nullptr;
  if (fontSet) {
    average = fontSet->description().aveCharWidth;
    lineHeight = fontSet->description().height;
    font = fontSet->font();
  }
  std::int64_t icon = d.smallIconWidth();
  std::int64_t w = width, h = height;
  if (w == 0) {
    // With a picture length of 10, an average character width of 6 and an icon of 17, the width is
    // 10 * (6 + 4) + 17 + 9 = 126; the no-value option adds another icon, giving 143.
    w = std::int64_t{formatLength(effectivePicture())} * (average + 4) + icon + 9;
    if (dateTimeOptions & kOptionNoValue) w += icon;
    if (d.fontReorders(font)) w += 1;
  }
  // A line height of 16 gives 24; without a font set the height is 8.
  if (h == 0) h = lineHeight + 8;
  preferredWidth = clampCoordinate(w);
  preferredHeight = clampCoordinate(h);
  width = static_cast<std::uint32_t>(preferredWidth);
  height = static_cast<std::uint32_t>(preferredHeight);
}

// Needs a realized widget. The tests run in order of precedence: illegal entry, no value, relative
// text, then the date itself. Relative text is returned as it is and leaves lastValue alone.
std::string TsDateTimeWidgetRec::readValue() {
  TsDateTimeWindows& d = windows();
  TsDateTimeWindows::State s = d.state(nativeWindow);
  if (s.invalid) {
    // The flag is cleared once reported, so the illegal marker is answered a single time for each
    // bad entry.
    d.clearInvalid(nativeWindow);
    return kIllegal;
  }
  if (!s.shown) {
    lastNull = true;
    return {};
  }
  lastNull = false;
  if (s.relative) return xcsOf(s.relativeText);
  if (s.converts) lastValue = s.value;
  return dateTimeReadBack(s.converts ? &s.value : nullptr, effectivePicture(),
                          string ? string : "");
}

// Typed entry is ended first so that the state includes the text just typed. The baseline is not
// moved here, so asking twice gives the same answer unless a read or write comes between.
bool TsDateTimeWidgetRec::valueChanged() {
  if (!isRealized()) return false;
  TsDateTimeWindows& d = windows();
  d.endTextEdit(nativeWindow);
  TsDateTimeWindows::State s = d.state(nativeWindow);
  // Neither an illegal entry nor relative text can be compared with lastValue, so both count as
  // changed.
  if (s.invalid || s.relative) return true;
  // Compares "no value now" with "no value before": clearing a date or entering the first one is a
  // change.
  if (!s.shown != lastNull) return true;
  return s.shown && !lastNull && !(s.value == lastValue);
}

void TsDateTimeWidgetRec::markFocusEntryChanged() {
  if (!ready) return;
  if (TsFocusList* list = focusList()) list->markChanged(this, true);
}

// ---- The window ----

void TsDateTimeWidgetRec::createWindow(void* parentWindow) {
  // Messages sent during creation must not mark the field as changed by the user.
  NotReady notReady(this);
  std::uint32_t style = kPickerStyle;
  if (dateTimeOptions & kOptionUpDown) style |= kUpDown;
  if (dateTimeOptions & kOptionRightAlign) style |= kRightAlign;
  if (dateTimeOptions & kOptionNoValue) style |= kShowNone;
  if (dateTimeStyle == 0)
    style |= kTimeFormat;
  else if (dateTimeStyle == 2)
    style |= kLongDate;
  nativeWindow = windows().createPicker(this, parentWindow, style, x, y, static_cast<int>(width),
                                        static_cast<int>(height), 0);
  if (!nativeWindow) tsReportCreateWindowFailed(this, kClass, kSource, __LINE__);
}

void TsDateTimeWidgetRec::windowCreated() {
  {
    // The guard ends with this block, so the base class method below runs with ready back at its
    // earlier value.
    NotReady notReady(this);
    if (isRealized()) {
      if (fontSet) windows().setFont(nativeWindow, fontSet->font());
      applyFormat();
      applyValue();
      applyToday();
    }
  }
  TsWidgetRec::windowCreated();
}

int TsDateTimeWidgetRec::queryGeometry(const TsWidgetGeometry* intended,
                                       TsWidgetGeometry* preferred) {
  preferred->requestMode = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  preferred->width = static_cast<std::uint32_t>(preferredWidth);
  preferred->height = static_cast<std::uint32_t>(preferredHeight);
  constexpr std::uint32_t both = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  // Yes needs both dimensions requested and equal to the preferred ones; a request naming the
  // width alone gets No if the field already has its preferred size, otherwise Almost.
  if ((intended->requestMode & both) == both && intended->width == preferred->width &&
      intended->height == preferred->height)
    return kTsGeometryYes;
  if (preferred->width == width && preferred->height == height) return kTsGeometryNo;
  return kTsGeometryAlmost;
}

std::u16string TsDateTimeWidgetRec::getLinkText(int mode) {
  std::u16string text;
  if (!isRealized() || !windows().linkText(nativeWindow, mode, &text)) text.clear();
  return text;
}

// ---- Keys, focus and reports ----

void TsDateTimeWidgetRec::setKeyboardFocus(bool showFocus) {
  // While the user is typing or the calendar is open, focus stays where it is and the base class
  // is not called.
  if (isRealized() &&
      (windows().typedEntry(nativeWindow) || windows().droppedDown(nativeWindow)))
    return;
  TsWidgetRec::setKeyboardFocus(showFocus);
}

bool TsDateTimeWidgetRec::acceptsKeypress(TsEventRec* event) {
  constexpr std::uint32_t kShift = 1, kCtrl = 4, kAlt = 8;
  std::uint32_t mods = event->state() & (kShift | kCtrl | kAlt);
  if (event->kind == kTsCharacter) {
    // 0x7F must be tested here: with Ctrl held, the printable test below would answer true for it.
    char16_t c = event->character();
    // Copy, paste, cut and undo, and the delete character.
    if (c == 0x03 || c == 0x16 || c == 0x18 || c == 0x1A || c == 0x7F) return false;
    if (c == u'\r' || c == 0x1B) return true;
    // A plain "a" gives false, as does a shifted one; with Ctrl or Alt held, and for the remaining
    // control characters, the answer is true.
    return !(c >= 0x20 && !(mods & (kCtrl | kAlt)));
  }
  if (event->kind == kTsKeyPressed) {
    std::uint32_t vk = event->keyCode();
    // End, Home, Up, Down, Insert and Delete, without modifiers; Shift+Home therefore gives true.
    if (mods == 0 && (vk == 0x23 || vk == 0x24 || vk == 0x26 || vk == 0x28 || vk == 0x2D ||
                      vk == 0x2E))
      return false;
    if (mods == kCtrl && (vk == 'C' || vk == 'V' || vk == 'X' || vk == 'Z')) return false;
  }
  return true;
}

bool TsDateTimeWidgetRec::acceptsTraversal(std::uint32_t code) {
  constexpr std::uint32_t kTab = 0x009, kShiftTab = 0x20C;
  return code == kTab || code == kShiftTab;
}

bool TsDateTimeWidgetRec::handleKeyEvent(TsEventRec* event) {
  // While the user types every key stays with the picker but Tab (the
  // picker types whenever it has the focus: without Tab the focus could
  // not leave it by the keyboard), and F2 and F4 (the calendar) always.
  constexpr std::uint32_t kTabKey = 0x09;
  if (isRealized() && windows().typedEntry(nativeWindow) &&
      !(event->kind == kTsKeyPressed && event->keyCode() == kTabKey))
    return false;
  if (event->kind == kTsKeyPressed && (event->keyCode() == 0x71 || event->keyCode() == 0x73))
    return false;
  return TsWidgetRec::handleKeyEvent(event);
}

void TsDateTimeWidgetRec::focusChanged(int kind) {
  if (kind == 9 && !beingDestroyed) {
    TsFocusList* list = focusList();
    bool pageMode = list && list->isActive();
    // A report's callback may destroy the field.
    TsObjectRef self(this);
    // Only an active focus list combined with synchronized marks the entry and reports at once;
    // the other paths leave the work to flushChanges.
    if (pageMode && synchronized) {
      if (valueChanged()) {
        list->markChanged(this, false);
        flushChanges(false);
        // reportChange checks valueChanged again, so nothing is reported if flushing has already
        // caused the value to be read.
        if (self.get()) reportChange(true);
      } else {
        flushChanges(true);
      }
    } else {
      flushChanges(true);
    }
    // The record may be gone by now, so no member may be touched and the base class is skipped.
    if (!self.record()) return;
  }
  TsWidgetRec::focusChanged(kind);
}

void TsDateTimeWidgetRec::reportChange(bool isLast) {
  if (!valueChanged()) return;
  if (inActiveFocusList()) tsCallAll(setFocusCallback, nullptr);
  if (extendedEvents()) {
    // The array lives on the stack, so callbacks must not keep the pointer. The plain callback
    // below receives the same 1 or 0 as the pointer value itself.
    unsigned char data[2] = {0, static_cast<unsigned char>(isLast ? 1 : 0)};
    tsCallAll(extEventCallback, data);
    return;
  }
  tsCallAll(callback, reinterpret_cast<TsPointer>(static_cast<std::uintptr_t>(isLast ? 1 : 0)));
}

// ---- The picker windows that create nothing ----

void* TsDateTimeWindows::createPicker(TsDateTimeWidgetRec*, void*, std::uint32_t, int, int, int,
                                      int, int) {
  return nullptr;
}
std::uint32_t TsDateTimeWindows::style(void*) { return 0; }
void TsDateTimeWindows::setFont(void*, void*) {}
void TsDateTimeWindows::setFormat(void*, const std::u16string&, int, const std::string&) {}
void TsDateTimeWindows::setValue(void*, const TsDateTime*) {}
void TsDateTimeWindows::setToday(void*, const TsDateTime*) {}
// A default state has shown false, which readers treat as a field without a value.
TsDateTimeWindows::State TsDateTimeWindows::state(void*) { return {}; }
void TsDateTimeWindows::clearInvalid(void*) {}
void TsDateTimeWindows::endTextEdit(void*) {}
bool TsDateTimeWindows::typedEntry(void*) { return false; }
bool TsDateTimeWindows::droppedDown(void*) { return false; }
bool TsDateTimeWindows::linkText(void*, int, std::u16string*) { return false; }
int TsDateTimeWindows::smallIconWidth() { return 0; }
bool TsDateTimeWindows::fontReorders(void*) { return false; }
bool TsDateTimeWindows::timeZone(std::u16string*, std::int32_t*) { return false; }
std::u16string TsDateTimeWindows::localePicture(int) { return {}; }

namespace {
TsDateTimeWindows g_noPickers;
// Never null, so instance can dereference it unchecked; an installed object is not owned and must
// outlive its use.
TsDateTimeWindows* g_pickers = &g_noPickers;
}  // namespace

TsDateTimeWindows& TsDateTimeWindows::instance() { return *g_pickers; }
void TsDateTimeWindows::install(TsDateTimeWindows* w) { g_pickers = w ? w : &g_noPickers; }
