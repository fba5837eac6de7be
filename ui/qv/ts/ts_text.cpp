// The text field: single-line, password and multi-line entry fields over
// a native edit window. Its work is the round trip of the value: the
// server sets text, field data, a one-shot insertion offset and a
// selection; the user edits; the field marks itself changed in its focus
// list, reports when the shell commits pending changes, and reads value,
// field data, size and selection back out of the window, converting
// between XCS and wide text, line ends and offsets.
#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "ts_callback.h"
#include "ts_classes_views.h"
#include "ts_editwin.h"
#include "ts_error.h"
#include "ts_focus.h"
#include "ts_fontset.h"
#include "ts_linktext.h"
#include "ts_names.h"
#include "ts_quark.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {
// Carries a field's value between the widget record and an edit window reached through edits().
// Values set before the window exists wait in the record until windowCreated applies them; later,
// setValues copies what changed and calls the matching apply method. Two flags tie this together:
// changeArmed is true while the next edit still has to be marked in the focus list, and
// fieldDataCurrent tells that the stored field data matches the window. contentChanged clears
// both, reading the value arms the field again, and Disarmed keeps the widget's own writes from
// being marked as edits.
constexpr const char kClass[] = "TsTextWidgetRec";
constexpr const char kSource[] = "text";
constexpr std::int32_t kReplaceAll = -2;           // -1: at the caret; n >= 0: at character n
constexpr std::uint32_t kChildStyle = 0x44000000;  // WS_CHILD | WS_CLIPSIBLINGS
constexpr std::uint32_t kMultiLineStyle =
    0x209144;  // vscroll, keep sel, Enter, no-hide, autovscroll, multi
constexpr std::uint32_t kNoWrapStyle = 0x100080;  // hscroll, autohscroll
constexpr std::uint32_t kAutoHScroll = 0x80, kPassword = 0x20;
constexpr std::uint32_t kClientEdge = 0x200;
constexpr std::uint32_t kColorWindow = 5, kColorButtonFace = 15;
constexpr std::uint32_t kAutomatic = 0xFFFFFFFF;
constexpr std::int32_t kMaxCoordinate = 0x7FFF;

TsEditWindows& edits() { return TsEditWindows::instance(); }

bool startsRich(const TsCountedData& d) {
  // The count is tested before the bytes are compared, so data shorter than five bytes is not read
  // past its end.
  return d.data && d.count >= 5 && std::memcmp(d.data, "{\\rtf", 5) == 0;
}

// An owned copy of COUNT bytes at DATA with a NUL after them (null and 0
// when there is nothing).
TsCountedData copyData(const TsCountedData& d) {
  if (!d.data || d.count == 0) return {0, nullptr};
  // The extra byte lets applyFieldData pass the data on as a C string. It is not counted: three
  // bytes of data take four and keep a count of 3.
  auto* copy = new char[static_cast<std::size_t>(d.count) + 1];
  std::memcpy(copy, d.data, d.count);
  copy[d.count] = '\0';
  return {d.count, copy};
}
void freeData(TsCountedData& d) {
  delete[] static_cast<char*>(d.data);
  d = {0, nullptr};
}
std::u16string wideOf(const char* xcs) {
  XcsCString s;
  s.SetXcsString(xcs);
  return s.text();
}

// WIDE in XCS; FAILED (when given) tells that a character had no XCS form.
std::string xcsOf(const std::u16string& wide, bool* failed) {
  XcsCString s(wide);
  // A replaced surrogate counts as a failure too, so the caller learns that the value differs from
  // what the window shows.
  bool replaced = tsReplaceLoneSurrogates(s.text());
  // Reserves four bytes per UTF-16 unit and one for the NUL, then cuts the string at the NUL: two
  // units reserve 9 bytes, and a two-byte result leaves a size of 2.
  std::string out(wide.size() * 4 + 1, '\0');
  s.GetXcsString(out.data(), out.size());
  if (failed) *failed = replaced || s.ConversionFailed();
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The field's changeArmed false for a scope, then back to what it was, or
// to true with ARMATEND.
class Disarmed {
 public:
  // Whatever happens to changeArmed inside the scope is overwritten at its end, so a change notice
  // caused by setText leaves no trace in it. Scopes nest: an inner one without armAtEnd finds
  // false and puts false back, and the outermost decides.
  Disarmed(TsTextWidgetRec* w, bool armAtEnd) : w_(w), was_(w->changeArmed), arm_(armAtEnd) {
    w->changeArmed = 0;
  }
  ~Disarmed() { w_->changeArmed = arm_ ? 1 : was_; }
  Disarmed(const Disarmed&) = delete;
  Disarmed& operator=(const Disarmed&) = delete;

 private:
  TsTextWidgetRec* w_;
  Boolean was_;
  bool arm_;
};

std::int32_t clampCoordinate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 1, kMaxCoordinate));
}
}  // namespace

// ---- Class operations ----

void TsTextClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsTextClassRec))) return;
  auto* w = static_cast<TsTextWidgetRec*>(newObject);
  // 3 is folded into 1, for which createWindow sets no alignment bit, so the text is left-aligned.
  if (w->justification == 3) w->justification = 1;
  // The caller's pointers are replaced by owned copies, which destroy frees. This comes before
  // computeSize, which measures the copied text or field data.
  w->text = tsDupString(w->text ? w->text : "");
  w->fieldData = copyData(w->fieldData);
  w->dragNames = w->dragNames ? tsDupString(w->dragNames) : nullptr;
  w->dbFieldType = tsCopyLongArray(w->dbFieldType);
  w->dbFieldValue = tsCopyLongArray(w->dbFieldValue);
  w->selectionArray = tsCopyLongArray(w->selectionArray);
  w->menuRef.reset(w->menu);
  w->fieldDataCurrent = 0;
  w->changeArmed = 1;
  w->selectAllPending = 0;
  w->computeSize();
}

void TsTextClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsTextClassRec))) return;
  auto* w = static_cast<TsTextWidgetRec*>(object);
  tsFreeString(w->text);
  w->text = nullptr;
  freeData(w->fieldData);
  tsFreeString(w->dragNames);
  w->dragNames = nullptr;
  tsFreeLongArray(w->selectionArray);
  tsFreeLongArray(w->dbFieldType);
  tsFreeLongArray(w->dbFieldValue);
}

Boolean TsTextClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                  ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsTextClassRec))) return 0;
  auto* cur = static_cast<TsTextWidgetRec*>(current);
  auto* w = static_cast<TsTextWidgetRec*>(newObject);
  // Held for the whole update, so window writes are not marked as edits. The field leaves armed:
  // the next edit counts as a change from the values just set.
  Disarmed disarmed(w, true);
  Boolean redisplay = 0;
  bool geometry = w->width != cur->width || w->height != cur->height || w->rows != cur->rows ||
                  w->columns != cur->columns;
  if (w->fontSet != cur->fontSet) {
    w->applyFont();
    redisplay = 1;
    geometry = true;
  }
  // A different pointer means a value was given. It is copied, the former copy is released through
  // cur, and cur->text is cleared so that no second owner remains. The text goes before the field
  // data, which replaces it when both arrive.
  if (w->text != cur->text) {
    w->text = tsDupString(w->text ? w->text : "");
    tsFreeString(cur->text);
    cur->text = nullptr;
    w->applyText();
    geometry = true;
  }
  if (w->fieldData.data != cur->fieldData.data || w->fieldData.count != cur->fieldData.count) {
    w->fieldData = copyData(w->fieldData);
    freeData(cur->fieldData);
    w->applyFieldData();
    geometry = true;
  }
  if (w->dragNames != cur->dragNames) {
    w->dragNames = w->dragNames ? tsDupString(w->dragNames) : nullptr;
    tsFreeString(cur->dragNames);
    cur->dragNames = nullptr;
  }
  if (w->maxLength != cur->maxLength) w->applyLimit();
  if (w->editable != cur->editable) w->applyEditable();
  if (w->selectionArray.values != cur->selectionArray.values ||
      w->selectionArray.count != cur->selectionArray.count) {
    w->selectionArray = tsCopyLongArray(w->selectionArray);
    tsFreeLongArray(cur->selectionArray);
    if (w->isRealized() && w->selectionArray.count == 2)
      w->setSelection(w->selectionArray.values[0], w->selectionArray.values[1]);
  }
  if (w->urlDetection != cur->urlDetection && !w->passwordField)
    edits().setUrlDetection(w->nativeWindow, w->urlDetection != 0);
  if (w->flags != cur->flags) w->applyEffects();
  if (w->foregroundColor != cur->foregroundColor) w->applyForeground(true);
  if (w->backgroundColor != cur->backgroundColor) w->applyBackground();
  if (geometry) w->computeSize();
  if (w->menu != cur->menu) {
    w->menuRef.reset(w->menu);
    TsObjectRec* menu = w->menuRef.get();
    if (menu && menu->isShell() && !menu->isRealized()) menu->topRealize();
  }
  if (w->dbFieldType.values != cur->dbFieldType.values ||
      w->dbFieldType.count != cur->dbFieldType.count) {
    w->dbFieldType = tsCopyLongArray(w->dbFieldType);
    tsFreeLongArray(cur->dbFieldType);
  }
  if (w->dbFieldValue.values != cur->dbFieldValue.values ||
      w->dbFieldValue.count != cur->dbFieldValue.count) {
    w->dbFieldValue = tsCopyLongArray(w->dbFieldValue);
    tsFreeLongArray(cur->dbFieldValue);
  }
  return redisplay;
}

// Brings the record up to date from the window before handing values out. The pointers stay the
// widget's property and a later query can free them, so the receiver has to use or copy them
// before that.
void TsTextClassRec::getValuesHook(TsObjectRec* object, ArgList args, Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsTextClassRec))) return;
  auto* w = static_cast<TsTextWidgetRec*>(object);
  TsQuark textName = tsQuark(TsN_text), dataName = tsQuark(TsN_fieldData),
          sizeName = tsQuark(TsN_size), selectionName = tsQuark(TsN_selectionArray);
  for (Cardinal i = 0; i < count; ++i) {
    if (!args[i].name) continue;
    TsQuark q = tsQuark(args[i].name);
    void* out = reinterpret_cast<void*>(args[i].value);
    if (q == textName) {
      if (w->isRealized()) {
        bool failed = false;
        std::string value = w->readValue(&failed);
        tsFreeString(w->text);
        w->text = tsDupString(value.c_str());
        // When a character had no XCS form, the converted value goes back into the window, so that
        // what is shown matches what was handed out.
        if (failed) w->replaceWindowText(w->text);
        // Reading the value settles the change, so the next edit marks the field in its focus list
        // again.
        w->changeArmed = 1;
      }
      if (out) *static_cast<char**>(out) = w->text;
    } else if (q == dataName || q == sizeName) {
      // Data and size share one read: whichever is asked first fills fieldData, and the flag saves
      // a second conversion until contentChanged clears it. Asking for the size alone does not arm
      // the field, as the value itself was not fetched.
      if (w->isRealized() && !w->fieldDataCurrent) {
        bool failed = false;
        std::string value = w->readValue(&failed);
        freeData(w->fieldData);
        w->fieldData = copyData({static_cast<std::uint32_t>(value.size()), value.data()});
        w->fieldDataCurrent = 1;
        if (failed) w->replaceWindowText(static_cast<const char*>(w->fieldData.data));
        if (q == dataName) w->changeArmed = 1;
      } else if (w->isRealized() && q == dataName) {
        w->changeArmed = 1;
      }
      w->size = w->fieldData.count;
      if (!out) continue;
      if (q == dataName)
        *static_cast<TsCountedData*>(out) = w->fieldData;
      else
        *static_cast<Cardinal*>(out) = w->size;
    } else if (q == selectionName) {
      if (w->isRealized()) {
        // The array has two entries, start and end, in the server's offsets rather than the
        // control's.
        TsTextRange r = w->readSelection();
        tsFreeLongArray(w->selectionArray);
        w->selectionArray = {2, new std::int32_t[2]{r.start, r.end}};
      }
      if (out) *static_cast<TsLongArray*>(out) = w->selectionArray;
    }
  }
}

// ---- The window ----

bool TsTextWidgetRec::isRichText() const { return startsRich(fieldData); }

void TsTextWidgetRec::createWindow(void* parentWindow) {
  // Change notices raised while the control is being created then mark nothing. The field is armed
  // at the end of the method.
  changeArmed = 0;
  TsEditWindows& e = edits();
  // A field of a number, date or amount stays left to right in a
  // right-to-left application.
  bool keepLeftToRight =
      e.rightToLeft() && dbFieldType.count > 0 && dbFieldType.values &&
      (dbFieldType.values[0] == 0 || dbFieldType.values[0] == 1 || dbFieldType.values[0] == 3);
  // Windows passes a right-to-left layout from parent to child at creation. The parent's style is
  // therefore changed just around createEdit; if it were not restored, fields created later under
  // this parent would lose the layout too.
  std::uint32_t savedExStyle = keepLeftToRight ? e.setNoInheritLayout(parentWindow) : 0;
  // Justification 0 gives the centered edit style, 1, and 2 gives the right-aligned one, 2; other
  // values stay left-aligned.
  std::uint32_t style = kChildStyle | (justification == 0 ? 1u : justification == 2 ? 2u : 0u);
  if (multiLine) {
    style |= kMultiLineStyle;
    if (!wordWrap) style |= kNoWrapStyle;
  } else {
    style |= kAutoHScroll;
    // Belongs to the single-line branch: passwordField has no effect on a multi-line field's
    // style.
    if (passwordField) style |= kPassword;
  }
  // The kind of window follows from the field data held at creation. Rich data that comes later
  // may meet a plain window, which applyFieldData handles by showing it as plain text.
  nativeWindow = e.createEdit(
      isRichText() ? TsEditWindows::Kind::kRich : TsEditWindows::Kind::kPlain, this, parentWindow,
      style, kClientEdge, x, y, static_cast<int>(width), static_cast<int>(height), 0);
  if (keepLeftToRight) e.restoreExStyle(parentWindow, savedExStyle);
  if (!nativeWindow) tsReportCreateWindowFailed(this, kClass, kSource, __LINE__);
  changeArmed = 1;
}

void TsTextWidgetRec::windowCreated() {
  {
    Disarmed disarmed(this, true);
    if (isRealized()) {
      applyLimit();
      applyEditable();
      applyFont();
      if (!passwordField) edits().setUrlDetection(nativeWindow, urlDetection != 0);
      // The text goes in before the field data on purpose. With an offset of 5, applyText inserts
      // the text and resets the offset to -2, so field data, when there is some, then replaces the
      // whole content.
      applyText();
      applyFieldData();
      if (justification == 2) edits().setRightIndent(nativeWindow, 10);
      // Comes after the content, because setSelection maps offsets against the lines in the window
      // and selects nothing in an empty one.
      if (selectionArray.count == 2 && selectionArray.values)
        setSelection(selectionArray.values[0], selectionArray.values[1]);
      if (flags) applyEffects();
      if (foregroundColor != kAutomatic) applyForeground(false);
      applyBackground();
      TsObjectRec* popup = menuRef.get();
      if (popup && popup->isShell() && !popup->isRealized()) popup->topRealize();
    }
    TsWidgetRec::windowCreated();
  }
}

void TsTextWidgetRec::setEnabled(bool on) {
  // The flag returns to its former value, so a change not yet reported stays pending. The
  // background follows the base call because its automatic color depends on sensitivity.
  Disarmed disarmed(this, false);
  TsWidgetRec::setEnabled(on);
  applyBackground();
}

// ---- Applying values ----

void TsTextWidgetRec::applyLimit() {
  if (!isRealized()) return;
  // Multiplied in 64 bits and then capped. A maxLength of 10 with an allowance of 1 gives 20;
  // 3000000000 with an allowance of 0 is cut to 2147483646.
  std::uint64_t limit =
      static_cast<std::uint64_t>(maxLength) * (1 + std::uint64_t{edits().zeroWidthAllowance()});
  edits().setLimit(nativeWindow,
                   static_cast<std::uint32_t>(std::min<std::uint64_t>(limit, 0x7FFFFFFE)));
}

void TsTextWidgetRec::applyEditable() {
  if (!isRealized()) return;
  edits().setReadOnly(nativeWindow, !editable);
  applyBackground();
}

void TsTextWidgetRec::applyFont() {
  if (!isRealized() || !fontSet || !fontSet->font()) return;
  bool tabs = multiLine && edits().fixedPitch(fontSet->font());
  edits().setFont(nativeWindow, fontSet->font(), tabs);
}

void TsTextWidgetRec::applyBackground() {
  if (!isRealized()) return;
  // The automatic color shows the field's state: window color while it can be edited, button color
  // when it is read-only or insensitive. That is why applyEditable and setEnabled end with this
  // method.
  if (backgroundColor == kAutomatic) {
    bool active = editable && sensitive && ancestorSensitive;
    edits().setBackground(nativeWindow, true, active ? kColorWindow : kColorButtonFace);
  } else {
    edits().setBackground(nativeWindow, false, tsServerColorToColorRef(backgroundColor));
  }
}

void TsTextWidgetRec::applyForeground(bool fromSetValues) {
  if (!isRealized()) return;
  if (foregroundColor != kAutomatic)
    edits().setTextColor(nativeWindow, tsServerColorToColorRef(foregroundColor));
  else if (fromSetValues)
    edits().setTextColor(nativeWindow, TsEditWindows::kAutomatic);
}

void TsTextWidgetRec::applyEffects() {
  if (!isRealized()) return;
  // Five bits of flags are kept, and the font adds 0x04 for italic and 0x08 from weight 700 up.
  // Flags 0x21 with an upright font of weight 700 give 0x09.
  std::uint32_t effects = static_cast<std::uint32_t>(flags) & 0x1F;
  if (fontSet) {
    const TsFontDescription& d = fontSet->description();
    if (d.italic) effects |= 0x04;
    if (d.weight >= 700) effects |= 0x08;
  }
  edits().setEffects(nativeWindow, effects);
}

// An offset of 0 or more moves the caret there first. Otherwise the content goes in at the caret,
// or over the present selection.
void TsTextWidgetRec::insertAtOffset(const std::u16string& content) {
  std::int32_t at = insertionOffset();
  std::u16string insert = content;
  if (multiLine) {
    // The edit control ends its lines with a carriage return too.
    std::u16string withReturns;
    for (std::size_t i = 0; i < insert.size(); ++i) {
      // A line feed gets a return just when it has none: "a\nb\r\nc" becomes "a\r\nb\r\nc".
      // Testing i == 0 first keeps the look back inside the string.
      if (insert[i] == u'\n' && (i == 0 || insert[i - 1] != u'\r')) withReturns.push_back(u'\r');
      withReturns.push_back(insert[i]);
    }
    insert = std::move(withReturns);
  }
  if (at >= 0) setSelection(at, at);
  edits().replaceSelection(nativeWindow, insert, true);
}

void TsTextWidgetRec::applyText() {
  if (!isRealized()) return;
  Disarmed disarmed(this, false);
  if (insertionOffset() == kReplaceAll) {
    if (multiLine) {
      // The converted string replaces the stored text as well, so record and window hold the same
      // line ends.
      std::string withReturns = tsWithCarriageReturns(text, text ? std::strlen(text) : 0);
      tsFreeString(text);
      text = tsDupString(withReturns.c_str());
    }
    edits().setText(nativeWindow, wideOf(text));
    // A select-all may have been asked for before this text came; it is repeated here until
    // focusChanged clears the flag.
    if (selectAllPending) edits().setSelection(nativeWindow, 0, -1);
  } else {
    insertAtOffset(wideOf(text));
  }
  // The offset serves once: the next text replaces the whole content unless a new offset comes
  // with it.
  offset = static_cast<Cardinal>(kReplaceAll);
}

void TsTextWidgetRec::applyFieldData() {
  // Cleared before the early return, so that the next query reads the window even when nothing is
  // applied here.
  fieldDataCurrent = 0;
  if (!isRealized() || !fieldData.data) return;
  Disarmed disarmed(this, false);
  const char* data = static_cast<const char*>(fieldData.data);
  if (insertionOffset() == kReplaceAll) {
    if (multiLine) {
      std::string withReturns = tsWithCarriageReturns(data, fieldData.count);
      freeData(fieldData);
      fieldData = copyData({static_cast<std::uint32_t>(withReturns.size()), withReturns.data()});
      // freeData has released the bytes data pointed to, so the pointer is taken again from the
      // new copy.
      data = static_cast<const char*>(fieldData.data);
    }
    bool shown = false;
    if (isRichText()) {
      XcsCString s;
      s.SetXcsString(data);
      std::string locale(s.text().size() * 4 + 1, '\0');
      s.GetString(locale.data(), locale.size());
      locale.resize(std::strlen(locale.c_str()));
      shown = edits().setRichText(nativeWindow, locale);
    }
    // Plain text, or rich text in a window that shows only plain text.
    if (!shown) edits().setText(nativeWindow, wideOf(data));
  } else {
    insertAtOffset(wideOf(data));
  }
  offset = static_cast<Cardinal>(kReplaceAll);
}

// Rewrites the window after a lossy conversion. Unlike applyText it leaves the stored value and
// the offset alone, and a pending change stays pending.
void TsTextWidgetRec::replaceWindowText(const char* xcs) {
  if (!isRealized()) return;
  Disarmed disarmed(this, false);
  std::string shown = multiLine ? tsWithCarriageReturns(xcs, xcs ? std::strlen(xcs) : 0)
                                : std::string(xcs ? xcs : "");
  edits().setText(nativeWindow, wideOf(shown.c_str()));
}

// ---- Reading back ----

std::vector<TsTextLine> TsTextWidgetRec::controlLines() {
  return tsTextLines(edits().text(nativeWindow), edits().lineStarts(nativeWindow));
}

// Passes the control's text through tsServerValue and then to XCS. The line records are fetched
// just for a multi-line field; a single-line one passes an empty vector. Before the window exists
// the stored text is the answer and failed is false.
std::string TsTextWidgetRec::readValue(bool* failed) {
  if (failed) *failed = false;
  if (!isRealized()) return text ? text : "";
  std::u16string content = edits().text(nativeWindow);
  std::vector<TsTextLine> lines;
  if (multiLine) lines = tsTextLines(content, edits().lineStarts(nativeWindow));
  return xcsOf(tsServerValue(content, lines, multiLine != 0, convertSoftReturn != 0), failed);
}

TsTextRange TsTextWidgetRec::readSelection() {
  if (!isRealized()) return {0, 0};
  TsTextRange r = edits().selection(nativeWindow);
  // Single-line offsets are the same on both sides; multi-line ones have to be mapped because the
  // control's line ends differ from the server's.
  if (!multiLine) return r;
  return tsControlToServer(controlLines(), convertSoftReturn != 0, r);
}

// Takes server offsets. Multi-line ranges are mapped through the control's lines, single-line ones
// are bounded here: (-4, 2) becomes (0, 2) and (3, -5) becomes (3, 3), while an end of -1 passes
// through, meaning the end of the text.
void TsTextWidgetRec::setSelection(int start, int end) {
  if (!isRealized()) return;
  TsTextRange r{start, end};
  if (multiLine) {
    r = tsServerToControl(controlLines(), convertSoftReturn != 0, r);
  } else {
    // Noted before the test for an empty window, so a select-all sent ahead of the text is not
    // lost: applyText carries it out later.
    if (start == 0 && end == -1) selectAllPending = 1;
    r.start = std::max(r.start, 0);
    if (r.end < -1) r.end = r.start;
  }
  if (edits().text(nativeWindow).empty()) {
    Disarmed disarmed(this, false);
    edits().setText(nativeWindow, u"");
    return;
  }
  edits().setSelection(nativeWindow, r.start, r.end);
  if (multiLine) edits().scrollCaret(nativeWindow);
}

// ---- Size ----

void TsTextWidgetRec::computeSize() {
  TsEditWindows& e = edits();
  const std::int64_t border = 2 * std::int64_t{shadowThickness} + 1;
  std::int64_t average = 0, lineHeight = 0;
  void* font = nullptr;
  if (fontSet) {
    average = fontSet->description().aveCharWidth;
    lineHeight = fontSet->description().height;
    font = fontSet->font();
  }
  std::int64_t lines = 1, longest = 0;
  if (isRealized()) {
    std::u16string content = e.text(nativeWindow);
    std::vector<TsTextLine> records = tsTextLines(content, e.lineStarts(nativeWindow));
    if (multiLine) {
      lines = static_cast<std::int64_t>(records.size());
      for (const TsTextLine& l : records)
        longest = std::max<std::int64_t>(longest, l.length - l.breakChars);
    } else if (!records.empty()) {
      longest = records[0].length - records[0].breakChars;
    }
  } else {
    // Without a window the stored bytes are measured, and field data goes before text, as it does
    // in the window.
    const char* source = fieldData.data ? static_cast<const char*>(fieldData.data) : text;
    std::size_t length = fieldData.data ? fieldData.count : (text ? std::strlen(text) : 0);
    TsTextMeasure m = tsMeasureText(source, length);
    if (m.incomplete) XcsCString::ReportXcsConversionError(source);
    lines = m.lines;
    longest = m.longest;
  }
  std::int64_t extraWidth = 1 + e.widthAllowance(font);
  if (multiLine) extraWidth += e.verticalScrollBarWidth();
  // Room for the horizontal bar is added just without word wrap, matching the style createWindow
  // chooses.
  std::int64_t extraHeight = multiLine && !wordWrap ? e.horizontalScrollBarHeight() : 0;
  std::int64_t w = width, h = height;
  // With shadowThickness 2 the border is 5; ten columns of 8 and no width allowance give 5 + 80 +
  // 1 = 86, and in a multi-line field a scroll bar of 16 makes it 102.
  if (columns)
    w = border + std::int64_t{columns} * average + extraWidth;
  else if (w == 0)
    w = border + longest * average + extraWidth;
  if (rows)
    h = border + std::int64_t{rows} * lineHeight + extraHeight;
  else if (h == 0)
    h = (multiLine ? lines : 1) * lineHeight + border + extraHeight;
  preferredWidth = clampCoordinate(w);
  preferredHeight = clampCoordinate(h);
  width = static_cast<std::uint32_t>(preferredWidth);
  height = static_cast<std::uint32_t>(preferredHeight);
}

int TsTextWidgetRec::queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) {
  preferred->requestMode = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  preferred->width = static_cast<std::uint32_t>(preferredWidth);
  preferred->height = static_cast<std::uint32_t>(preferredHeight);
  constexpr std::uint32_t both = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  if ((intended->requestMode & both) == both && intended->width == preferred->width &&
      intended->height == preferred->height)
    return kTsGeometryYes;
  // No means the field already has the size it prefers; a request naming one dimension cannot get
  // Yes and ends here or as Almost.
  if (preferred->width == width && preferred->height == height) return kTsGeometryNo;
  return kTsGeometryAlmost;
}

// ---- Keys, focus and reports ----

bool TsTextWidgetRec::takesTabFocus() {
  return sensitive && ancestorSensitive && editable && TsWidgetRec::takesTabFocus();
}

bool TsTextWidgetRec::acceptsKeypress(TsEventRec* event) {
  if (event->kind == kTsCharacter)
    return tsTextCharacterToToolkit(event->character(), event->state(), multiLine != 0);
  if (event->kind == kTsKeyPressed) return tsTextKeyToToolkit(event->keyCode(), event->state());
  return true;
}

bool TsTextWidgetRec::acceptsTraversal(std::uint32_t code) {
  return tsTextTraverses(code, multiLine != 0, editMode);
}

bool TsTextWidgetRec::handleKeyEvent(TsEventRec* event) {
  // A Tab is text in a multi-line field with edit mode 1.
  if (event->kind == kTsCharacter && event->character() == u'\t' && multiLine && editMode == 1)
    return false;
  return TsWidgetRec::handleKeyEvent(event);
}

// Kind 9 commits changes. In an active list with synchronized set, a changed field takes itself
// off the list, lets the others report as not the last, and then reports itself as the last. An
// unchanged one leaves that mark to the flush. Without synchronized, an active list keeps its
// changes pending.
void TsTextWidgetRec::focusChanged(int kind) {
  if (kind == 9 && !beingDestroyed) {
    TsFocusList* list = focusList();
    bool pageMode = list && list->isActive();
    // A report's callback may destroy the field.
    TsObjectRef self(this);
    if (pageMode && synchronized) {
      if (!changeArmed) {
        list->markChanged(this, false);
        flushChanges(false);
        if (self.get()) reportChange(true);
      } else {
        flushChanges(true);
      }
    } else if (!pageMode) {
      flushChanges(true);
    }
    // A field destroyed by a callback leaves here, before a member or the base class is touched.
    if (!self.record()) return;
    selectAllPending = 0;
  }
  TsWidgetRec::focusChanged(kind);
}

// The plain callback gets isLast as 1 or 0. The extended one gets two bytes: whether the value is
// longer than kTsTextTooLong, and isLast.
void TsTextWidgetRec::reportChange(bool isLast) {
  if (inActiveFocusList()) tsCallAll(setFocusCallback, nullptr);
  if (!extendedEvents()) {
    tsCallAll(callback, reinterpret_cast<TsPointer>(static_cast<std::uintptr_t>(isLast ? 1 : 0)));
    return;
  }
  // Counted in UTF-16 units when the window is asked, and in bytes when the stored value is.
  std::size_t length = 0;
  if (isRealized())
    length = edits().text(nativeWindow).size();
  else if (fieldData.data)
    length = fieldData.count;
  else if (text)
    length = std::strlen(text);
  // The array lives on the stack, so a callback that needs it after returning has to copy it.
  unsigned char data[2] = {static_cast<unsigned char>(length > kTsTextTooLong ? 1 : 0),
                           static_cast<unsigned char>(isLast ? 1 : 0)};
  TsObjectRef self(this);
  tsCallAll(extEventCallback, data);
  if (self.record()) changeArmed = 1;
}

// The first edit after arming marks the field in its list; later ones find the flag false and skip
// that until the field is armed again. fieldDataCurrent is cleared in either case, also under
// Disarmed, so the next query reads the window.
void TsTextWidgetRec::contentChanged() {
  if (changeArmed)
    if (TsFocusList* list = focusList()) list->markChanged(this, true);
  changeArmed = 0;
  fieldDataCurrent = 0;
}

// maxLength is held against XCS bytes, not characters. With maxLength 4 and a text of 3 bytes, a
// one-byte character passes and a two-byte one is refused. Control characters pass untested, as
// does typing over a selection, which replaces text.
bool TsTextWidgetRec::acceptsTypedCharacter(char16_t c) {
  if (multiLine || !isRealized() || maxLength == 0 || c == u'\b' || c < 0x20) return true;
  TsTextRange r = edits().selection(nativeWindow);
  if (r.start != r.end) return true;
  std::u16string grown = edits().text(nativeWindow);
  // Appended at the end wherever the caret is, since just the converted length is looked at.
  grown.push_back(c);
  return xcsOf(grown, nullptr).size() <= maxLength;
}

void TsTextWidgetRec::callPopupCallback(std::int32_t value) {
  // Pending changes go out first, so the popup is handled with the values the user sees.
  flushChanges(false);
  tsCallAll(popupCallback, reinterpret_cast<TsPointer>(static_cast<std::intptr_t>(value)));
}

std::u16string TsTextWidgetRec::getDragNames() { return dragNames ? wideOf(dragNames) : u""; }

std::u16string TsTextWidgetRec::getLinkText(int mode) {
  std::u16string text;
  if (!isRealized()) return text;
  // A rich window gives the link of its text by the rich field's rules.
  if (edits().isRich(nativeWindow)) {
    if (!edits().richLinkText(nativeWindow, mode, &text)) text.clear();
    return text;
  }
  std::u16string value;
  // Tells a missing value from a stored number; the -1 of firstDbFieldValue could not do that.
  bool hasValue = dbFieldValue.count && dbFieldValue.values;
  if (hasValue) {
    std::string digits = std::to_string(dbFieldValue.values[0]);
    value.assign(digits.begin(), digits.end());
  }
  tsRecordLinkText(mode, edits().linkHost(), getDragNames(), hasValue ? &value : nullptr, &text);
  return text;
}

std::int32_t TsTextWidgetRec::firstDbFieldType() const {
  return dbFieldType.count && dbFieldType.values ? dbFieldType.values[0] : -1;
}

// Answers -1 for an empty list, which a stored first value of -1 cannot be told from.
std::int32_t TsTextWidgetRec::firstDbFieldValue() const {
  return dbFieldValue.count && dbFieldValue.values ? dbFieldValue.values[0] : -1;
}

// ---- The edit windows that create nothing ----

namespace {
TsEditWindows g_noEdits;
// Never null: it starts at g_noEdits and install(nullptr) returns to it, so instance() needs no
// test.
TsEditWindows* g_edits = &g_noEdits;
}  // namespace

void* TsEditWindows::createEdit(Kind, TsWidgetRec*, void*, std::uint32_t, std::uint32_t, int, int,
                                int, int, int) {
  // createWindow reports this null window as a failure.
  return nullptr;
}
bool TsEditWindows::isRich(void*) { return false; }
std::uint32_t TsEditWindows::style(void*) { return 0; }
std::uint32_t TsEditWindows::exStyle(void*) { return 0; }
void TsEditWindows::setText(void*, const std::u16string&) {}
std::u16string TsEditWindows::text(void*) { return {}; }
bool TsEditWindows::setRichText(void*, const std::string&) { return false; }
bool TsEditWindows::richLinkText(void*, int, std::u16string*) { return false; }
void TsEditWindows::replaceSelection(void*, const std::u16string&, bool) {}
void TsEditWindows::setSelection(void*, std::int32_t, std::int32_t) {}
TsTextRange TsEditWindows::selection(void*) { return {0, 0}; }
void TsEditWindows::scrollCaret(void*) {}
// One line that starts at 0, as an empty text has, rather than no line at all.
std::vector<std::uint32_t> TsEditWindows::lineStarts(void*) { return {0}; }
void TsEditWindows::setLimit(void*, std::uint32_t) {}
void TsEditWindows::setReadOnly(void*, bool) {}
void TsEditWindows::setFont(void*, void*, bool) {}
bool TsEditWindows::fixedPitch(void*) { return false; }
void TsEditWindows::setBackground(void*, bool, std::uint32_t) {}
void TsEditWindows::setTextColor(void*, std::uint32_t) {}
void TsEditWindows::setEffects(void*, std::uint32_t) {}
void TsEditWindows::setUrlDetection(void*, bool) {}
void TsEditWindows::setRightIndent(void*, int) {}
int TsEditWindows::widthAllowance(void*) { return 0; }
// A fixed value, so that computeSize can reserve room for the bar without a real window system.
int TsEditWindows::verticalScrollBarWidth() { return 16; }
int TsEditWindows::horizontalScrollBarHeight() { return 16; }
std::u16string TsEditWindows::linkHost() { return {}; }
bool TsEditWindows::rightToLeft() { return false; }
std::uint32_t TsEditWindows::zeroWidthAllowance() { return 0; }
std::uint32_t TsEditWindows::setNoInheritLayout(void*) { return 0; }
void TsEditWindows::restoreExStyle(void*, std::uint32_t) {}

TsEditWindows& TsEditWindows::instance() { return *g_edits; }
// The pointer is kept but not owned: the installed object has to live until another one, or null,
// is installed.
void TsEditWindows::install(TsEditWindows* windows) { g_edits = windows ? windows : &g_noEdits; }
