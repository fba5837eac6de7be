// The text field (both builds): its portable arithmetic as tables (the
// line records, the soft-return offset walk both ways, the value the
// server receives, the carriage returns, the content measurement, the key
// tables), then the field over a recording edit window: defaults and owned
// copies, the value round trip with the one-shot offset, the change mark
// and its arming cycle, the reports and the failure text.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ts_callback.h"
#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_editwin.h"
#include "ts_focus.h"
#include "ts_fontset.h"
#include "ts_harness.h"
#include "ts_names.h"
#include "ts_textcalc.h"
#include "ts_toolkit.h"
#include "ts_widget_classes.h"

namespace {

using Lines = std::vector<TsTextLine>;
// Copies unit by unit without decoding, which is exact for ASCII. Other characters lose their high
// byte, so they are only fit for failure messages.
std::string str(const std::u16string& s) { return std::string(s.begin(), s.end()); }
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// "abc" soft, "de" hard (CR LF), "" last: what a wrapped plain edit
// control holds for the server's "abc de\n" typed as one paragraph.
const Lines kWrapped = {{3, 0}, {4, 2}, {0, 0}};

// A line's length includes its break characters: "abcde\r\n" with starts 0, 3 and 7 gives 3, then
// 4 of which 2 are the break, then an empty last line. A start that does not lie beyond the
// previous one, or lies beyond the text, is dropped, so 0, 4, 2, 4, 99, 5 leaves 0, 4 and 5. A
// missing start at 0 is supplied.
TEST(TsTextCalc, LinesFromTextAndLineStarts) {
  struct Row {
    std::string text;
    std::vector<std::uint32_t> starts;
    std::vector<std::pair<std::uint32_t, int>> lines;
  };
  const Row rows[] = {
      {"", {0}, {{0, 0}}},
      {"", {}, {{0, 0}}},
      {"abcde\r\n", {0, 3, 7}, {{3, 0}, {4, 2}, {0, 0}}},
      {"ab\rcd", {0, 3}, {{3, 1}, {2, 0}}},
      // Hostile starts: out of order, repeated, beyond the text.
      {"abcdef", {0, 4, 2, 4, 99, 5}, {{4, 0}, {1, 0}, {1, 0}}},
      {"abc", {2}, {{2, 0}, {1, 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Lines got = tsTextLines(u16(row.text), row.starts);
    // Stops here on a wrong count, because the loop indexes both lists together.
    ASSERT_EQ(got.size(), row.lines.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].length, row.lines[i].first) << i;
      EXPECT_EQ(got[i].breakChars, row.lines[i].second) << i;
    }
  }
}

// The server sees a line feed at a soft wrap where the control has no character, and one feed
// where a plain control has CR LF. In kWrapped the 'e' is therefore server offset 5 but control
// offset 4, while after the hard break the two differences cancel and both sides say 7. Without
// conversion only the CR LF counts, so server 6 becomes control 7.
TEST(TsTextCalc, SoftReturnWalkBothWays) {
  // Rich edit lines end in one CR; plain edit lines in CR LF.
  const Lines rich = {{3, 0}, {3, 1}, {2, 0}};  // "abc" soft, "de\r", "fg"
  struct Row {
    const char* what;
    const Lines* lines;
    bool convert;
    TsTextRange server, control;
    bool roundTrip;  // the control range maps back to the server range
  };
  // Rows that cannot map back are marked false: the soft feed at server offset 3 has no character
  // of its own in the control, and clamped or reversed ranges have lost their original numbers. An
  // end of -1 means the end of the text and passes through unresolved.
  const Row rows[] = {
      {"first line", &kWrapped, true, {1, 2}, {1, 2}, true},
      {"after the wrap: one earlier", &kWrapped, true, {5, 5}, {4, 4}, true},
      {"across the wrap", &kWrapped, true, {2, 6}, {2, 5}, true},
      {"on the soft feed", &kWrapped, true, {3, 3}, {3, 3}, false},
      {"after the hard break", &kWrapped, true, {7, 7}, {7, 7}, true},
      {"without conversion", &kWrapped, false, {5, 5}, {5, 5}, true},
      {"end after a hard break of two", &kWrapped, false, {6, 6}, {7, 7}, true},
      {"all", &kWrapped, true, {0, -1}, {0, -1}, true},
      {"beyond the end", &kWrapped, true, {100, 2000000000}, {7, 7}, false},
      {"negative", &kWrapped, true, {-5, -7}, {0, 0}, true},
      {"end before start", &kWrapped, true, {5, 1}, {4, 4}, false},
      {"rich soft line", &rich, true, {5, 6}, {4, 5}, true},
      {"rich hard line", &rich, true, {8, 9}, {7, 8}, true},
      {"rich without conversion", &rich, false, {5, 6}, {5, 6}, true},
      {"empty control", nullptr, true, {3, 4}, {0, 0}, false},
  };
  // Stands in for the null pointer of the "empty control" row, where any offset comes out as 0.
  const Lines none;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Lines& lines = row.lines ? *row.lines : none;
    TsTextRange c = tsServerToControl(lines, row.convert, row.server);
    EXPECT_EQ(c.start, row.control.start);
    EXPECT_EQ(c.end, row.control.end);
    if (!row.roundTrip) continue;
    TsTextRange s = tsControlToServer(lines, row.convert, c);
    // The way back yields the cleaned-up range, not the raw input: a negative start becomes 0, and
    // an end below -1 collapses onto the start, so {-5, -7} is expected as {0, 0}. An end of -1 is
    // kept.
    EXPECT_EQ(s.start, std::max(row.server.start, 0));
    EXPECT_EQ(s.end, row.server.end < -1 ? std::max(row.server.start, 0) : row.server.end);
  }
}

// With conversion, a soft wrap and the end of a last line that has content each gain a feed, so
// "abc" is sent as "abc\n". An empty last line gains none, which keeps "abc\r\n" from growing by
// one feed on each round trip. Without conversion only the hard breaks become feeds. A carriage
// return that ends no line is removed from multi-line text and kept in single-line text, where
// tabs turn into spaces instead.
TEST(TsTextCalc, ValueTheServerReceives) {
  struct Row {
    const char* what;
    std::string text;
    std::vector<std::uint32_t> starts;
    bool multi, convert;
    std::string value;
  };
  const Row rows[] = {
      {"wrapped paragraph", "abcde\r\n", {0, 3, 7}, true, true, "abc\nde\n"},
      {"no conversion", "abcde\r\n", {0, 3, 7}, true, false, "abcde\n"},
      {"last line gets a feed", "abc", {0}, true, true, "abc\n"},
      {"empty", "", {0}, true, true, ""},
      {"stable round trip", "abc\r\n", {0, 5}, true, true, "abc\n"},
      {"rich paragraphs", "ab\rcd", {0, 3}, true, true, "ab\ncd\n"},
      {"returns go from multi-line text", "a\rb", {0}, true, false, "ab"},
      {"single-line keeps them", "a\rb", {0}, false, false, "a\rb"},
      {"single-line tabs", "a\tb\t", {0}, false, false, "a b "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::u16string text = u16(row.text);
    EXPECT_EQ(str(tsServerValue(text, tsTextLines(text, row.starts), row.multi, row.convert)),
              row.value);
  }
  // Line records that do not fit the text are cut to it, never read past.
  EXPECT_EQ(str(tsServerValue(u"ab", {{5, 2}, {9, 0}}, true, true)), "\n");
}

TEST(TsTextCalc, LoneSurrogatesAreReplaced) {
  struct Row {
    std::u16string in, out;
    bool replaced;
  };
  // The literal is split before "b" because b is a hex digit and would otherwise be read as part
  // of the \xDE00 escape.
  const Row rows[] = {{u"abc", u"abc", false},
                      {u"a\xD83D\xDE00"
                       u"b",
                       u"a\xD83D\xDE00"
                       u"b",
                       false},  // a pair stays
                      {u"x\xD800y", u"x\xFFFDy", true},
                      {u"\xDC00\xD800", u"\xFFFD\xFFFD", true},
                      {u"end\xD83D", u"end\xFFFD", true}};
  for (const Row& row : rows) {
    std::u16string s = row.in;
    // The string is changed in place and the result tells whether anything was replaced. One lone
    // unit becomes one U+FFFD, so the length stays the same; a low half before a high half counts
    // as two lone units.
    EXPECT_EQ(tsReplaceLoneSurrogates(s), row.replaced) << str(row.out);
    EXPECT_EQ(s, row.out);
  }
}

TEST(TsTextCalc, CarriageReturnsBeforeLineFeeds) {
  struct Row {
    std::string in, out;
  };
  // A feed that already has its carriage return gets no second one. The last row is built with
  // explicit lengths, since a plain literal would stop at the NUL, and it shows that the NUL does
  // not end the conversion.
  const Row rows[] = {{"", ""},
                      {"a\nb", "a\r\nb"},
                      {"\n\n", "\r\n\r\n"},
                      {"a\r\nb", "a\r\nb"},
                      {std::string("a\0\nb", 4), std::string("a\0\r\nb", 5)}};
  for (const Row& row : rows)
    EXPECT_EQ(tsWithCarriageReturns(row.in.data(), row.in.size()), row.out) << row.in;
  // A null pointer gives an empty string even when the size says otherwise.
  EXPECT_EQ(tsWithCarriageReturns(nullptr, 5), "");
}

// The count starts at one line, and a feed belongs to the line it ends, so "ab\n" measures 2 lines
// with a longest of 3. A tab moves to the next multiple of eight: in "a\tb" the tab reaches 8 and
// the b makes 9. The byte 0x9B and the three bytes after it count as one character; if they are
// cut short by the end or a NUL, measuring stops and the text is flagged incomplete.
TEST(TsTextCalc, ContentMeasurement) {
  struct Row {
    const char* what;
    std::string text;
    std::uint32_t lines, longest;
    bool incomplete;
  };
  const std::string sixty(60, 'x');
  const Row rows[] = {
      {"empty", "", 1, 0, false},
      {"three", "abc", 1, 3, false},
      {"feed counts in its line", "ab\ncdef", 2, 4, false},
      {"feed at the end", "ab\n", 2, 3, false},
      {"tab to eight", "a\tb", 1, 9, false},
      {"tab from eight", "12345678\t", 1, 16, false},
      {"wraps at sixty", sixty + "y", 2, 60, false},
      {"escape counts one", "a\x9B\x41\x42\x43z", 1, 3, false},
      {"incomplete escape ends", "ab\x9B\x41", 1, 2, true},
      {"escape with a NUL ends", std::string("ab\x9B\x41\0\x43z", 7), 1, 2, true},
      {"NUL ends", std::string("ab\0cd\ne", 7), 1, 2, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TsTextMeasure m = tsMeasureText(row.text.data(), row.text.size());
    EXPECT_EQ(m.lines, row.lines);
    EXPECT_EQ(m.longest, row.longest);
    EXPECT_EQ(m.incomplete, row.incomplete);
  }
  // A huge text: lines grow, the longest line stays at the wrap.
  std::string big(1 << 20, 'q');
  TsTextMeasure m = tsMeasureText(big.data(), big.size());
  EXPECT_EQ(m.longest, 60u);
  // 1048576 characters fill 17476 lines of 60 and leave 16 over for one more line, 17477 in all.
  EXPECT_EQ(m.lines, (1u << 20) / 60 + 1);
}

// Three pure decisions about who handles a key, toolkit or field. The answer depends on the exact
// modifiers: character 3 with C stays with the field but goes to the toolkit once S is added, and
// 'x' with A goes to the toolkit but stays when C is held as well. Character 13 goes to the
// toolkit only from a single-line field.
TEST(TsTextCalc, KeyTables) {
  constexpr std::uint32_t S = 1, C = 4, A = 8;
  struct Char {
    char16_t c;
    std::uint32_t mods;
    bool multi, toolkit;
  };
  const Char chars[] = {
      {1, C, false, false},       {3, C, false, false},    {22, C, false, false},
      {24, C, false, false},      {26, C, false, false},   {127, C, false, false},
      {19, C, false, true},       {3, C | S, false, true}, {'x', A, false, true},
      {'x', A | C, false, false}, {13, 0, false, true},    {13, 0, true, false},
      {27, 0, true, true},        {'a', 0, false, false},  {'A', S, false, false},
  };
  // The character is printed as a number, because control characters would not be readable in a
  // failure message.
  for (const Char& c : chars)
    EXPECT_EQ(tsTextCharacterToToolkit(c.c, c.mods, c.multi), c.toolkit)
        << int(c.c) << " mods " << c.mods << (c.multi ? " multi" : "");
  struct Key {
    std::uint32_t vk, mods;
    bool toolkit;
  };
  const Key keys[] = {{0x23, 0, false}, {0x24, 0, false}, {0x2D, 0, false},
                      {0x2E, 0, false}, {0x23, S, true},  {0x24, C, true},
                      {0x2E, A, true},  {0x70, 0, true},  {0x28, 0, true}};
  for (const Key& k : keys)
    EXPECT_EQ(tsTextKeyToToolkit(k.vk, k.mods), k.toolkit) << k.vk << " mods " << k.mods;
  struct Traverse {
    std::uint32_t code;
    bool multi;
    std::uint32_t editMode;
    bool traverses;
  };
  // A single-line field ignores the edit mode here. In a multi-line field it decides: code 9
  // traverses in mode 0 and stays in the text in mode 1. Code 512 traverses from a single-line
  // field but not from a multi-line one.
  const Traverse traversals[] = {
      {9, false, 0, true},    {524, false, 0, true}, {9, true, 0, true},    {9, true, 1, false},
      {524, true, 2, false},  {512, true, 0, false}, {512, false, 0, true}, {513, false, 0, true},
      {514, false, 0, false}, {515, false, 0, false}};
  for (const Traverse& t : traversals)
    EXPECT_EQ(tsTextTraverses(t.code, t.multi, t.editMode), t.traverses)
        << t.code << (t.multi ? " multi" : "") << " mode " << t.editMode;
}

// ---- The field over a recording edit window ----

// An edit window of the fake windows: lines end in CR LF and wrap softly
// after WRAP characters, as a plain multi-line edit control does; every
// change of the content notifies the field as the control does.
class FakeEdits : public TsEditWindows {
 public:
  // What the fake remembers about one edit window, keyed by its window handle. The tests read
  // these values to see what the field pushed to the control.
  struct Edit {
    std::u16string text;
    TsTextRange sel{0, 0};
    std::uint32_t style = 0, exStyle = 0, limit = 0;
    Kind kind = Kind::kPlain;
    bool readOnly = false;
    std::uint32_t background = 0;
    bool systemBackground = false;
    TsTextWidgetRec* widget = nullptr;
  };
  // Registers itself as the edit-window layer for its lifetime and takes itself out again on
  // destruction, so fields must not use the layer after that.
  explicit FakeEdits(tswtest::FakeWindows& windows) : windows_(windows) { install(this); }
  ~FakeEdits() override { install(nullptr); }

  void* createEdit(Kind kind, TsWidgetRec* widget, void* parent, std::uint32_t style,
                   std::uint32_t exStyle, int x, int y, int width, int height, int id) override {
    // Fails before a window or a record exists, so a failed creation leaves nothing behind.
    if (fail) return nullptr;
    void* w = windows_.createWidgetWindow(widget, parent, u"", style, x, y, width, height, id);
    Edit& e = edits[w];
    // Starts from a fresh record in case the same handle value was already in the map.
    e = Edit{};
    e.style = style;
    e.exStyle = exStyle;
    e.kind = kind;
    e.widget = static_cast<TsTextWidgetRec*>(widget);
    return w;
  }
  bool isRich(void* w) override { return w && edits[w].kind == Kind::kRich; }
  std::uint32_t style(void* w) override { return w ? edits[w].style : 0; }
  void setText(void* w, const std::u16string& text) override {
    if (!w) return;
    edits[w].text = text;
    // Replacing the whole text puts the caret at the start. Text typed next therefore lands in
    // front: after "x" is set, typing "1" gives "1x".
    edits[w].sel = {0, 0};
    changed(w);
  }
  std::u16string text(void* w) override { return w ? edits[w].text : u""; }
  // Relies on a selection that is ordered and inside the text, which setText and setSelection
  // ensure. The caret ends up behind the inserted text, so successive typing appends in order. An
  // empty TEXT still notifies the field.
  void replaceSelection(void* w, const std::u16string& text, bool) override {
    if (!w) return;
    Edit& e = edits[w];
    e.text.replace(static_cast<std::size_t>(e.sel.start),
                   static_cast<std::size_t>(e.sel.end - e.sel.start), text);
    e.sel.start = e.sel.end = e.sel.start + static_cast<std::int32_t>(text.size());
    changed(w);
  }
  void setSelection(void* w, std::int32_t start, std::int32_t end) override {
    if (!w) return;
    Edit& e = edits[w];
    auto size = static_cast<std::int32_t>(e.text.size());
    // An end of -1 or beyond the text means the end of the text. Any other end before the start
    // collapses onto the start, so {2, -9} selects nothing at 2.
    if (end == -1 || end > size) end = size;
    start = std::min(std::max(start, 0), size);
    e.sel = {start, std::max(start, end)};
  }
  TsTextRange selection(void* w) override { return w ? edits[w].sel : TsTextRange{0, 0}; }
  // Returns the offset at which each line begins, with 0 in first place even for an empty text.
  // With wrap 3, "abcde\r\nfg" gives 0, 3 and 7: a soft break after "abc" and the hard break after
  // the CR LF.
  std::vector<std::uint32_t> lineStarts(void* w) override {
    std::vector<std::uint32_t> starts{0};
    if (!w) return starts;
    const std::u16string& t = edits[w].text;
    std::uint32_t column = 0;
    for (std::uint32_t i = 0; i < t.size(); ++i) {
      if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') {
        starts.push_back(i + 2);
        // Steps over the LF as well, so that it does not count as a column of the next line.
        ++i;
        column = 0;
      } else if (++column == wrap && i + 1 < t.size() && t[i + 1] != u'\r') {
        // A soft break is made only if another character follows and it is not a CR. Otherwise a
        // line of exactly WRAP characters would be followed by an empty one.
        starts.push_back(i + 1);
        column = 0;
      }
    }
    return starts;
  }
  void setLimit(void* w, std::uint32_t n) override {
    if (w) edits[w].limit = n;
  }
  void setReadOnly(void* w, bool on) override {
    if (w) edits[w].readOnly = on;
  }
  void setBackground(void* w, bool system, std::uint32_t value) override {
    if (!w) return;
    edits[w].systemBackground = system;
    edits[w].background = value;
  }
  std::uint32_t zeroWidthAllowance() override { return zeroWidth; }
  std::u16string linkHost() override { return u"host"; }

  // The user types TEXT at the caret.
  void type(void* w, const std::u16string& text) { replaceSelection(w, text, true); }

  std::map<void*, Edit> edits;
  // The wide default keeps short texts on one line; a test that needs soft wraps lowers it before
  // it reads the value.
  std::uint32_t wrap = 1000, zeroWidth = 0;
  bool fail = false;

 private:
  // Calls the field at once, from inside the operation that changed the text. The field's own
  // pushes arrive here too, so it has to tell them apart from typing by itself.
  void changed(void* w) {
    if (TsTextWidgetRec* f = edits[w].widget) f->contentChanged();
  }
  tswtest::FakeWindows& windows_;
};

// A shell that reports extended events when asked.
class ExtendedShell : public tswtest::ShellRec {
 public:
  using tswtest::ShellRec::ShellRec;
  ExtendedShell(const ExtendedShell&) = default;
  TS_OBJECT_CLONE(ExtendedShell)
  bool shellExtendedEvents() const override { return extended; }
  bool extended = false;
};
tswtest::Class<ExtendedShell> extendedShellClass(&tswtest::shellClass, "TestTextShellClassRec",
                                                 nullptr, 0);

// Only the address travels in the argument, so the target must stay alive through the call, and
// getValues writes its result through it.
TsArgVal ptr(const void* p) { return reinterpret_cast<TsArgVal>(p); }

// Formats the first two bytes of the call data, which must therefore hold at least two.
std::string byteAndLast(TsPointer data) {
  auto* b = static_cast<const unsigned char*>(data);
  return "{" + std::to_string(b[0]) + "," + std::to_string(b[1]) + "}";
}

class TsTextTest : public testing::Test {
 protected:
  // The display and the default font sets are set up before the first widget is created. The shell
  // is realized before a test adds fields, and its current list is pointed at the fixture's own so
  // that the tests can inspect the change marks.
  TsTextTest() : edits(windows) {
    TsDisplay::instance().initialize();
    TsFontSetRec::createDefaultFontSets();
    TsArg geo[] = {{TsN_width, 400}, {TsN_height, 300}};
    shell = static_cast<ExtendedShell*>(
        tsCreateShell("shell", &extendedShellClass, &extendedShellClass, geo, 2));
    shell->topRealize();
    shell->currentList = &list;
  }
  // A test may have destroyed the shell already. The destroy runs in the destructor body, while
  // the fake windows and the edit layer are still alive, since members go only afterwards.
  ~TsTextTest() override {
    if (tsObjectIsLive(shell)) shell->destroy();
  }
  // Creates a managed field in the realized shell and enters it in the fixture's focus list. The
  // size is appended behind the caller's arguments.
  TsTextWidgetRec* field(const char* name, std::vector<TsArg> args = {}) {
    args.push_back({TsN_width, 100});
    args.push_back({TsN_height, 20});
    auto* f = static_cast<TsTextWidgetRec*>(tsCreateObject(
        name, &tsTextClassRec, shell, args.data(), static_cast<Cardinal>(args.size())));
    f->manageChild();
    list.addWidget(f, false);
    return f;
  }
  // Starting from null tells a value that was not delivered, "(null)", from an empty one. Reading
  // the text also re-arms the field's change mark, which matters to the tests of that cycle.
  std::string get(TsTextWidgetRec* f, const char* name = TsN_text) {
    char* t = nullptr;
    TsArg a{name, ptr(&t)};
    f->getValues(&a, 1);
    return t ? t : "(null)";
  }
  void set(TsTextWidgetRec* f, std::vector<TsArg> args) {
    f->setValues(args.data(), static_cast<Cardinal>(args.size()));
  }
  // Needs a field that has a window, since the handle is the key. The reference stays valid when
  // more fields are created, because a map does not move its entries.
  FakeEdits::Edit& edit(TsTextWidgetRec* f) { return edits.edits[f->nativeWindow]; }

  TsLogCapture capture;
  // Declared before the edit layer, which keeps a reference to it and so must be destroyed first.
  tswtest::FakeWindows windows;
  FakeEdits edits;
  TsFocusList list{nullptr, true};
  ExtendedShell* shell = nullptr;
  TsCallbackRecorder calls;
};

TEST_F(TsTextTest, DefaultsAndOwnedCopies) {
  char text[] = "abc";
  std::int32_t types[] = {2, 7};
  TsLongArray typeArray{2, types};
  TsTextWidgetRec* f = field("f", {{TsN_text, ptr(text)}, {TsN_dbFieldType, ptr(&typeArray)}});
  EXPECT_EQ(f->justification, 1u);
  EXPECT_EQ(f->maxLength, 4096u);
  EXPECT_EQ(f->shadowThickness, 3u);
  EXPECT_EQ(f->insertionOffset(), -2);
  EXPECT_EQ(f->convertSoftReturn, 1);
  EXPECT_EQ(f->wordWrap, 1);
  EXPECT_EQ(f->urlDetection, 1);
  EXPECT_EQ(f->editable, 1);
  EXPECT_EQ(f->foregroundColor, 0xFFFFFFFFu);
  EXPECT_EQ(f->backgroundColor, 0xFFFFFFFFu);
  EXPECT_EQ(f->changeArmed, 1);
  // These two compare addresses, not contents: the field must hold copies, so that the caller may
  // reuse or change its own buffers afterwards.
  EXPECT_NE(f->text, text);
  EXPECT_NE(f->dbFieldType.values, types);
  EXPECT_EQ(f->firstDbFieldType(), 2);
  // With no database values given, -1 stands for "none".
  EXPECT_EQ(f->firstDbFieldValue(), -1);
  EXPECT_EQ(f->getDragNames(), u"");
  text[0] = 'X';
  EXPECT_EQ(str(edit(f).text), "abc");
  EXPECT_EQ(edit(f).limit, 4096u);
  EXPECT_TRUE(edit(f).systemBackground);
  EXPECT_EQ(edit(f).background, 5u);  // COLOR_WINDOW
  TsTextWidgetRec* empty = field("e");
  // A field created without text holds an empty string rather than null, whereas absent field data
  // stays null.
  ASSERT_NE(empty->text, nullptr);
  EXPECT_STREQ(empty->text, "");
  EXPECT_EQ(empty->fieldData.data, nullptr);
  // Read-only: the button face.
  set(empty, {{TsN_editable, 0}});
  EXPECT_TRUE(edit(empty).readOnly);
  EXPECT_EQ(edit(empty).background, 15u);
  EXPECT_FALSE(empty->takesTabFocus());
}

// The rows differ from the plain single-line style only in the bits their resource controls: the
// password adds 0x20, justification 0 and 2 add 1 and 2, and switching off the wrap adds 0x100080
// to the multi-line style. A multi-line password field has the same style as an ordinary
// multi-line one, so the password bit is left out there.
TEST_F(TsTextTest, StyleBitsByKind) {
  struct Row {
    const char* what;
    std::vector<TsArg> args;
    std::uint32_t style;
  };
  const Row rows[] = {
      {"single", {}, 0x44000080},
      {"password", {{TsN_passwordField, 1}}, 0x440000A0},
      {"centred", {{TsN_justification, 0}}, 0x44000081},
      {"right", {{TsN_justification, 2}}, 0x44000082},
      {"multi", {{TsN_multiLine, 1}}, 0x44209144},
      {"multi without wrap", {{TsN_multiLine, 1}, {TsN_wordWrap, 0}}, 0x443091C4},
      {"multi password", {{TsN_multiLine, 1}, {TsN_passwordField, 1}}, 0x44209144},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TsTextWidgetRec* f = field("f", row.args);
    EXPECT_EQ(edit(f).style, row.style);
    EXPECT_EQ(edit(f).exStyle, 0x200u);
    f->destroy();
  }
}

TEST_F(TsTextTest, OneShotOffsetAndTheRoundTrip) {
  TsTextWidgetRec* f = field("f", {{TsN_text, ptr("hello")}});
  // The caret is placed by hand, because the fake leaves it at the start after the initial text
  // was pushed.
  edits.setSelection(f->nativeWindow, 5, 5);
  // -1 inserts at the caret; offset is -2 again afterwards.
  set(f, {{TsN_offset, -1}, {TsN_text, ptr(" world")}});
  EXPECT_EQ(str(edit(f).text), "hello world");
  // The resting value -2 makes a new text replace the whole content. Any other offset holds for
  // one set-values only, so the plain "new" further down replaces everything instead of being
  // inserted.
  EXPECT_EQ(f->insertionOffset(), -2);
  set(f, {{TsN_offset, 0}, {TsN_text, ptr(">")}});
  EXPECT_EQ(str(edit(f).text), ">hello world");
  // Beyond the end: at the end.
  set(f, {{TsN_offset, 1000000}, {TsN_text, ptr("<")}});
  EXPECT_EQ(str(edit(f).text), ">hello world<");
  set(f, {{TsN_text, ptr("new")}});
  EXPECT_EQ(str(edit(f).text), "new");
  EXPECT_EQ(get(f), "new");
  // Single-line tabs read as spaces.
  edits.setText(f->nativeWindow, u"a\tb");
  EXPECT_EQ(get(f), "a b");
}

TEST_F(TsTextTest, MultiLineSoftReturnsAndSelection) {
  // Lowered so that "abcde" wraps after "abc"; the value read back depends on the line starts the
  // fake derives from this.
  edits.wrap = 3;
  TsTextWidgetRec* f = field("m", {{TsN_multiLine, 1}, {TsN_text, ptr("abcde\nfg")}});
  // The control ends lines with CR LF; the stored copy keeps them.
  EXPECT_EQ(str(edit(f).text), "abcde\r\nfg");
  EXPECT_STREQ(f->text, "abcde\r\nfg");
  // Wrapped after "abc": a line feed at the wrap point and at the end.
  EXPECT_EQ(get(f), "abc\nde\nfg\n");
  // The server's offset 5 ('e') is control offset 4.
  std::int32_t sel[] = {5, 6};
  TsLongArray selection{2, sel};
  set(f, {{TsN_selectionArray, ptr(&selection)}});
  EXPECT_EQ(edit(f).sel.start, 4);
  EXPECT_EQ(edit(f).sel.end, 5);
  TsLongArray got{};
  TsArg a{TsN_selectionArray, ptr(&got)};
  f->getValues(&a, 1);
  // The two values are read only after the count is known to be right.
  ASSERT_EQ(got.count, 2u);
  EXPECT_EQ(got.values[0], 5);
  EXPECT_EQ(got.values[1], 6);
  // Without the conversion the soft break is not a character.
  set(f, {{TsN_convertSoftReturn, 0}});
  // The feed at the end disappears as well, since it is the conversion that adds it.
  EXPECT_EQ(get(f), "abcde\nfg");
}

// Follows the one-time mark: the first typed change marks the field in the focus list and disarms
// it, so later typing adds no mark until something arms it again. Reading the value does that; a
// report through the plain callback does not.
TEST_F(TsTextTest, ChangeMarkAndArmingCycle) {
  TsTextWidgetRec* a = field("a");
  TsTextWidgetRec* b = field("b");
  calls.attach(a, TsN_callback, TsCallbackRecorder::integer);
  calls.attach(b, TsN_callback, TsCallbackRecorder::integer);
  // The widget's own pushes mark nothing.
  set(a, {{TsN_text, ptr("x")}});
  EXPECT_FALSE(list.isChanged(a));
  edits.type(a->nativeWindow, u"1");
  EXPECT_TRUE(list.isChanged(a));
  EXPECT_EQ(a->changeArmed, 0);
  edits.type(b->nativeWindow, u"2");
  list.flushChanged(true);
  // Reports come in list order, and only the last one carries 1.
  EXPECT_EQ(calls.entries, (std::vector<std::string>{"a callback 0", "b callback 1"}));
  // A report through "callback" does not re-arm: typing marks nothing...
  calls.entries.clear();
  edits.type(a->nativeWindow, u"3");
  EXPECT_FALSE(list.isChanged(a));
  // ...until the value was read.
  EXPECT_EQ(get(a), "13x");
  EXPECT_EQ(a->changeArmed, 1);
  edits.type(a->nativeWindow, u"4");
  EXPECT_TRUE(list.isChanged(a));
  // Reading the size keeps the arming as it is.
  list.markChanged(a, false);
  Cardinal size = 0;
  TsArg s{TsN_size, ptr(&size)};
  a->getValues(&s, 1);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(a->changeArmed, 0);
}

// The first byte of the report tells that the text is too long and the second that this is the
// last report. A length of 4096 is still accepted and 5000 is not, although the field's own
// maximum is 6000, so the limit of the report does not follow maxLength.
TEST_F(TsTextTest, ExtendedReportsTellTooLong) {
  shell->extended = true;
  TsTextWidgetRec* f = field("f", {{TsN_maxLength, 6000}});
  calls.attach(f, TsN_extEventCallback, byteAndLast);
  struct Row {
    std::size_t length;
    const char* report;
  };
  for (const Row& row :
       {Row{5000, "f extEventCallback {1,1}"}, Row{4096, "f extEventCallback {0,1}"},
        Row{0, "f extEventCallback {0,1}"}}) {
    SCOPED_TRACE(row.length);
    calls.entries.clear();
    edits.setText(f->nativeWindow, std::u16string(row.length, u'z'));
    // Typing an empty string leaves the text alone but notifies the field as a user's change
    // would.
    edits.type(f->nativeWindow, u"");
    // Called directly instead of through the focus list, with true for the last report.
    f->reportChange(true);
    EXPECT_EQ(calls.entries, (std::vector<std::string>{row.report}));
    // An extended report re-arms.
    EXPECT_EQ(f->changeArmed, 1);
  }
}

TEST_F(TsTextTest, FieldDataAndRichText) {
  std::string plain = "line1\nline2";
  TsCountedData data{static_cast<std::uint32_t>(plain.size()), plain.data()};
  TsTextWidgetRec* f = field("f", {{TsN_fieldData, ptr(&data)}});
  EXPECT_EQ(str(edit(f).text), "line1\nline2");
  EXPECT_NE(f->fieldData.data, plain.data());
  // The copy has a NUL behind the counted bytes, which the count does not include.
  EXPECT_EQ(static_cast<const char*>(f->fieldData.data)[f->fieldData.count], '\0');
  EXPECT_EQ(edit(f).kind, TsEditWindows::Kind::kPlain);
  // Rich field data asks for the rich window; a layer without one shows
  // the content as plain text and reads it back as such.
  std::string rich = "{\\rtf1 bold}";
  TsCountedData richData{static_cast<std::uint32_t>(rich.size()), rich.data()};
  TsTextWidgetRec* r = field("r", {{TsN_fieldData, ptr(&richData)}});
  // The kind of window is chosen from the content that is present when the field is created.
  EXPECT_EQ(edit(r).kind, TsEditWindows::Kind::kRich);
  EXPECT_EQ(str(edit(r).text), rich);
  TsCountedData back{};
  TsArg a{TsN_fieldData, ptr(&back)};
  r->getValues(&a, 1);
  EXPECT_EQ(std::string(static_cast<const char*>(back.data), back.count), rich);
  // Reading the field data back brings the stored copy up to date and flags it as current; setting
  // new data, as at the end of this test, clears the flag.
  EXPECT_EQ(r->fieldDataCurrent, 1);
  // Embedded NULs end the shown text; the owned copy keeps every byte.
  std::string nul("ab\0cd", 5);
  TsCountedData nulData{5, nul.data()};
  set(f, {{TsN_fieldData, ptr(&nulData)}});
  EXPECT_EQ(str(edit(f).text), "ab");
  EXPECT_EQ(f->fieldData.count, 5u);
  EXPECT_EQ(f->fieldDataCurrent, 0);
}

// A typed character is refused only if the result would exceed the maximum. With "ab" and a limit
// of 3, "c" still fits and "d" does not, but a backspace passes, and so does "d" once a selected
// character makes room for it.
TEST_F(TsTextTest, MaxLengthAndTypedCharacters) {
  TsTextWidgetRec* f = field("f", {{TsN_maxLength, 3}, {TsN_text, ptr("ab")}});
  EXPECT_EQ(edit(f).limit, 3u);
  edits.setSelection(f->nativeWindow, 2, 2);
  EXPECT_TRUE(f->acceptsTypedCharacter(u'c'));
  edits.type(f->nativeWindow, u"c");
  EXPECT_FALSE(f->acceptsTypedCharacter(u'd'));
  EXPECT_TRUE(f->acceptsTypedCharacter(u'\b'));
  edits.setSelection(f->nativeWindow, 0, 1);  // a selection is replaced
  EXPECT_TRUE(f->acceptsTypedCharacter(u'd'));
  // The zero-width allowance widens the control's limit; huge values stay
  // in range.
  edits.zeroWidth = 1;
  set(f, {{TsN_maxLength, 10}});
  // A maximum of 10 with an allowance of 1 doubles the control's limit to 20.
  EXPECT_EQ(edit(f).limit, 20u);
  set(f, {{TsN_maxLength, static_cast<TsArgVal>(0xFFFFFFFFu)}});
  // The result is capped just below the largest signed 32-bit value instead of wrapping around.
  EXPECT_EQ(edit(f).limit, 0x7FFFFFFEu);
  // 0: the control's own limit, no byte check.
  set(f, {{TsN_maxLength, 0}});
  EXPECT_TRUE(f->acceptsTypedCharacter(u'z'));
}

// Passes raw ranges through the field to the control: -1 selects to the end, an end beyond the
// text is cut, a negative start becomes 0, and an end below the start gives an empty selection.
TEST_F(TsTextTest, SelectionEdges) {
  TsTextWidgetRec* f = field("f", {{TsN_text, ptr("abc")}});
  struct Row {
    int start, end;
    TsTextRange got;
  };
  for (const Row& row :
       {Row{0, -1, {0, 3}}, Row{1, 99, {1, 3}}, Row{-4, 2, {0, 2}}, Row{2, -9, {2, 2}}}) {
    f->setSelection(row.start, row.end);
    EXPECT_EQ(edit(f).sel.start, row.got.start) << row.start << "," << row.end;
    EXPECT_EQ(edit(f).sel.end, row.got.end) << row.start << "," << row.end;
  }
  // Set by the calls above and gone after the focus change further down.
  EXPECT_EQ(f->selectAllPending, 1);
  // The toolkit's select-text service reaches the field.
  f->setSelection(1, 1);
  // The selection was just reduced to an empty one at 1, so finding 0 to 3 afterwards proves that
  // this call arrived.
  TsToolkit toolkit;
  toolkit.textSetSelection(f, 0, -1);
  EXPECT_EQ(edit(f).sel.start, 0);
  EXPECT_EQ(edit(f).sel.end, 3);
  f->focusChanged(9);
  EXPECT_EQ(f->selectAllPending, 0);
  // An empty field gets an empty text instead of a selection.
  TsTextWidgetRec* e = field("e");
  e->setSelection(0, 5);
  // Still armed: the empty text the field pushes comes back as a change notification, yet does not
  // count as the user's change.
  EXPECT_EQ(e->changeArmed, 1);
  EXPECT_EQ(edit(e).sel.start, 0);
}

TEST_F(TsTextTest, WindowFailureText) {
  // Must be set before the field is created, since that is when the window is requested.
  edits.fail = true;
  TsTextWidgetRec* f = field("f", {{TsN_text, ptr("abc")}});
  EXPECT_FALSE(f->isRealized());
  std::vector<std::string> failures;
  // Only the lines of this one function are kept, so other log output does not disturb the test.
  // Comparing the whole list also proves that the failure is logged exactly once.
  for (const auto& line : capture.lines())
    if (line.function == "TsTextWidgetRec::createWindow()") failures.push_back(line.text);
  EXPECT_EQ(failures,
            (std::vector<std::string>{"Create window failed for widget \"f\" of widget class "
                                      "\"TsTextClassRec\""}));
  // Unrealized: the value is the stored text, the selection is ignored.
  f->setSelection(0, 1);
  EXPECT_EQ(get(f), "abc");
}

}  // namespace

namespace {

// A field that notes the redisplay answers of its set-values.
std::vector<bool> g_redisplay;
// Records the redisplay answer and then passes the call on, so the field behaves as usual.
class NotingText : public TsTextWidgetRec {
 public:
  using TsTextWidgetRec::TsTextWidgetRec;
  NotingText(const NotingText&) = default;
  TS_OBJECT_CLONE(NotingText)
  void afterSetValues(TsObjectRec* current, Boolean redisplay) override {
    g_redisplay.push_back(redisplay != 0);
    TsTextWidgetRec::afterSetValues(current, redisplay);
  }
};
TsClassRecOf<NotingText, TsTextClassRec> notingTextClass(&tsTextClassRec, "TestNotingTextClassRec",
                                                         nullptr, 0);

// Changes one resource at a time and checks the answer that reaches afterSetValues. The field is
// created by hand because it needs the noting class, and it is not entered in the focus list.
TEST_F(TsTextTest, OnlyANewFontAsksRedisplay) {
  auto* f = static_cast<NotingText*>(tsCreateObject("f", &notingTextClass, shell, nullptr, 0));
  f->manageChild();
  TsFontSetRec* other = TsFontSetRec::defaultFixed();
  // If the default were already this font set, the last row would change nothing and prove
  // nothing.
  ASSERT_NE(other, f->fontSet);
  struct Row {
    const char* resource;
    TsArgVal value;
    bool redisplay;
  };
  const Row rows[] = {{TsN_text, ptr("x"), false},
                      {TsN_editable, 0, false},
                      {TsN_flags, 8, false},
                      {TsN_fontSet, ptr(other), true}};
  for (const Row& row : rows) {
    g_redisplay.clear();
    TsArg a{row.resource, row.value};
    f->setValues(&a, 1);
    // Exactly one call per set-values is expected, and the next line reads that entry.
    ASSERT_EQ(g_redisplay.size(), 1u) << row.resource;
    EXPECT_EQ(g_redisplay[0], row.redisplay) << row.resource;
    EXPECT_EQ(f->changeArmed, 1) << row.resource;
  }
}

// Leaving a field in page mode reports at once only if the field is synchronized; otherwise its
// mark stays for later. Outside page mode the whole list is flushed.
TEST_F(TsTextTest, FocusLossInPageMode) {
  // Every field of the shell reports through "callback"; the list notes
  // its flushes among them.
  struct NotingList : TsFocusList {
    // The log is the recorder's own list, so flushes and callbacks end up in one sequence whose
    // order can be compared.
    explicit NotingList(std::vector<std::string>* log) : TsFocusList(nullptr, true), log(log) {}
    void flushChanged(bool markLast) override {
      log->push_back(markLast ? "flush true" : "flush false");
      TsFocusList::flushChanged(markLast);
    }
    std::vector<std::string>* log;
  };
  struct Row {
    const char* what;
    bool pageMode, synchronized, typed;
    std::vector<std::string> calls;
  };
  // The number behind "callback" is the last-report flag. In the first row the flush passes false,
  // so "other" gets 0 and the field's own report, which follows, closes the series with 1. With no
  // change in the field there is no such report, so the flush passes true and "other" gets the 1.
  const Row rows[] = {
      {"synchronized with a change",
       true,
       true,
       true,
       {"flush false", "other callback 0", "f setFocusCallback", "f callback 1"}},
      {"synchronized without", true, true, false, {"flush true", "other callback 1"}},
      // Reported when the focus leaves the page.
      {"page mode, not synchronized", true, false, true, {}},
      {"outside page mode", false, false, true, {"flush true", "other callback 0", "f callback 1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    NotingList pages(&calls.entries);
    pages.active = row.pageMode;
    shell->currentList = &pages;
    TsTextWidgetRec* f = field("f", {{TsN_synchronized, row.synchronized}});
    TsTextWidgetRec* other = field("other");
    // The helper enters new fields in the fixture's list, so they are moved to the list under
    // test. "other" goes in first and is therefore reported first.
    list.removeWidget(f);
    list.removeWidget(other);
    pages.addWidget(other, false);
    pages.addWidget(f, false);
    calls.attach(f, TsN_callback, TsCallbackRecorder::integer);
    calls.attach(f, TsN_setFocusCallback);
    calls.attach(other, TsN_callback, TsCallbackRecorder::integer);
    edits.type(other->nativeWindow, u"o");
    if (row.typed) edits.type(f->nativeWindow, u"f");
    // Drops whatever was recorded during the setup, so only the focus change is compared.
    calls.entries.clear();
    f->focusChanged(9);
    // The flushes record before the reports they make.
    std::vector<std::string> got = calls.entries;
    EXPECT_EQ(got, row.calls);
    // True only for the unsynchronized page-mode row, where the change still waits to be reported.
    EXPECT_EQ(pages.isChanged(f), row.pageMode && !row.synchronized);
    f->destroy();
    other->destroy();
    // The list is local to this pass, so the shell must stop pointing at it before it goes out of
    // scope. The fields are destroyed while it still exists.
    shell->currentList = &list;
  }
}

}  // namespace

namespace {

// The link uses the first of the two values, 42. Mode 0 joins the layer's host name, the drag
// names with the dot turned into a slash, and the value; mode 1 gives names and value; mode 2 the
// value alone. An unknown mode gives an empty text.
TEST_F(TsTextTest, RecordLinkOfTheFirstDatabaseValue) {
  std::int32_t values[] = {42, 7};
  TsLongArray valueArray{2, values};
  TsTextWidgetRec* f =
      field("f", {{TsN_dragNames, ptr("table.field")}, {TsN_dbFieldValue, ptr(&valueArray)}});
  struct Row {
    int mode;
    const char* text;
  };
  for (const Row& row :
       {Row{0, "host/table/field/42"}, Row{1, "table.field=42"}, Row{2, "42"}, Row{9, ""}})
    EXPECT_EQ(str(f->getLinkText(row.mode)), row.text) << row.mode;
  // Without a database value there is nothing to link to, so even the value-only mode is empty.
  EXPECT_EQ(str(field("none")->getLinkText(2)), "");
  // From here on fields get no window, and the link stays empty although names and value are set.
  edits.fail = true;
  EXPECT_EQ(
      str(field("unrealized", {{TsN_dragNames, ptr("a.b")}, {TsN_dbFieldValue, ptr(&valueArray)}})
              ->getLinkText(2)),
      "");
}

}  // namespace

namespace {

// Destroys the widget from within its own callback.
int destroyField(TsObjectRec* w, TsPointer, TsPointer) {
  w->destroy();
  return 0;
}

// When the callback returns, control goes back into the report and the focus change of a field
// that no longer exists, so neither may touch it any more. The shell reports extended events so
// that the report goes through the callback attached here.
TEST_F(TsTextTest, AReportThatDestroysTheField) {
  shell->extended = true;
  TsTextWidgetRec* f = field("f", {{TsN_synchronized, 1}});
  f->addCallback(tsQuark(TsN_extEventCallback), new TsFunctionCallback(f, destroyField, nullptr));
  edits.type(f->nativeWindow, u"x");
  f->focusChanged(9);  // reports at once in a page-mode list
  // Asks only about the address; the pointer must not be dereferenced at this point.
  EXPECT_FALSE(tsObjectIsLive(f));
}

}  // namespace
