// The message box widget's normalisation of the server's values, alone and
// in the widget.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_fake_device.h"
#include "ts_msgbox.h"

namespace {
// Copies unit by unit without any conversion, which is enough for the ASCII texts used here.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
}  // namespace

// In these strings "\\n" is two characters, a backslash and an n, the server's way to write a line
// break. It turns into a real break outside double quotes only, so a path such as "C:\new"
// survives. Ampersands are doubled in either place. A quote that is not closed protects the rest
// of the text. A backslash does not escape another one: of two before an n, the first stays and
// the second makes the break.
TEST(TsBoxMessage, Preparation) {
  struct Row {
    const char* what;
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {"empty", "", ""},
      {"plain", "Save changes?", "Save changes?"},
      {"ampersand doubled", "Fish & Chips", "Fish && Chips"},
      {"two ampersands", "&&", "&&&&"},
      {"line break", "one\\ntwo", "one\ntwo"},
      {"two breaks", "a\\n\\nb", "a\n\nb"},
      {"break kept inside quotes", "open \"C:\\new\" now\\nok", "open \"C:\\new\" now\nok"},
      {"ampersand doubled inside quotes", "\"a&b\"", "\"a&&b\""},
      {"unbalanced quote keeps the rest", "x\"y\\nz", "x\"y\\nz"},
      {"quote closed again", "\"q\"\\n", "\"q\"\n"},
      {"trailing backslash", "end\\", "end\\"},
      {"backslash before other letters", "\\t\\\\", "\\t\\\\"},
      {"backslash backslash n", "\\\\n", "\\\n"},
  };
  for (const Row& r : rows) EXPECT_EQ(narrow(tsPrepareBoxMessage(wide(r.in))), r.out) << r.what;
}

// The worst case for growth: each of the 1 << 20 ampersands becomes two, and the final two
// characters shrink to one break, which gives the + 1.
TEST(TsBoxMessage, HugeText) {
  std::u16string text(1 << 20, u'&');
  text += u"\\n";
  const std::u16string out = tsPrepareBoxMessage(text);
  ASSERT_EQ(out.size(), 2u * (1 << 20) + 1);
  EXPECT_EQ(out.back(), u'\n');
}

// Codes from 101 to 107 stand for sets of buttons, and plain codes pass through in order. A code
// that was already taken is skipped: 7, 7, 101 gives 7 and then only the 1 of the set {1, 7}. One
// unknown code discards all the others and leaves the single button 1.
TEST(TsBoxButtons, Expansion) {
  struct Row {
    const char* what;
    std::vector<std::int32_t> in;
    std::vector<std::int32_t> codes;
    bool unknown;
  };
  const Row rows[] = {
      {"no buttons", {}, {1}, false},
      {"101", {101}, {1, 7}, false},
      {"102", {102}, {1, 7, 9}, false},
      {"103", {103}, {2, 3}, false},
      {"104", {104}, {2, 3, 7}, false},
      {"105", {105}, {5, 7}, false},
      {"106", {106}, {4, 5, 6}, false},
      {"107", {107}, {7, 8}, false},
      {"plain codes kept in order", {3, 10, 1}, {3, 10, 1}, false},
      {"a set beside plain codes", {10, 103}, {10, 2, 3}, false},
      {"unknown code", {0}, {1}, true},
      {"unknown after known ends the expansion", {2, 3, 11, 4}, {1}, true},
      {"100 and 108 are unknown", {100}, {1}, true},
      {"108", {108}, {1}, true},
      {"negative", {-1}, {1}, true},
      {"repeated code kept once", {7, 7, 101}, {7, 1}, false},
  };
  for (const Row& r : rows) {
    const TsBoxButtons b = tsExpandBoxButtons(r.in.data(), r.in.size());
    EXPECT_EQ(b.codes, r.codes) << r.what;
    EXPECT_EQ(b.unknownCode, r.unknown) << r.what;
  }
  // A null list counts as empty whatever its stated length, and an empty list gives button 1.
  EXPECT_EQ(tsExpandBoxButtons(nullptr, 5).codes, std::vector<std::int32_t>{1});
}

// The cancel code is 7 when the box has it beside another button, and 1 when that is the only
// button. In the other rows it is 0, also for a lone 7 and for {1, 2}.
TEST(TsBoxButtons, CancelAndDefault) {
  struct Row {
    std::vector<std::int32_t> codes;
    std::int32_t cancel;
  };
  const Row rows[] = {
      {{1}, 1},    {{7}, 0},       {{2}, 0},    {{1, 7}, 7},
      {{2, 3}, 0}, {{2, 3, 7}, 7}, {{7, 8}, 7}, {{1, 2}, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(tsBoxCancelCode(r.codes), r.cancel) << ::testing::PrintToString(r.codes);

  // A default of 0 means none was given, and the first button takes its place. Otherwise the
  // default is a button code, not a position.
  EXPECT_EQ(tsBoxDefaultButton(0, {2, 3}), 2);
  EXPECT_EQ(tsBoxDefaultButton(3, {2, 3}), 3);
  // A default the box lacks is kept: no button takes the focus by it.
  EXPECT_EQ(tsBoxDefaultButton(9, {2, 3}), 9);
}

// Names are separated by the two characters backslash and n. Missing names are made up by adding
// separators, so "Yes" for three buttons becomes three names, the last two empty. Surplus names
// are neither cut nor reported as padded. A backslash at the end of a name does not join the
// separator added after it.
TEST(TsBoxButtons, NamesPadded) {
  struct Row {
    const char* what;
    const char* names;
    std::size_t buttons;
    const char* out;
    bool padded;
    std::size_t split;
  };
  const Row rows[] = {
      {"one button, no names", "", 1, "", false, 1},
      {"two names for two", "Yes\\nNo", 2, "Yes\\nNo", false, 2},
      {"one name for three", "Yes", 3, "Yes\\n\\n", true, 3},
      {"none for two", "", 2, "\\n", true, 2},
      {"more names than buttons", "a\\nb\\nc", 2, "a\\nb\\nc", false, 3},
      {"a trailing separator is an empty name", "a\\n", 2, "a\\n", false, 2},
      {"a lone backslash is text", "a\\", 2, "a\\\\n", true, 2},
  };
  for (const Row& r : rows) {
    const TsBoxNames n = tsPadBoxNames(r.names, r.buttons);
    EXPECT_EQ(n.names, r.out) << r.what;
    EXPECT_EQ(n.padded, r.padded) << r.what;
    // Splitting the result again proves that the added separators really yield one name for each
    // button.
    EXPECT_EQ(tsSplitBoxNames(n.names).size(), r.split) << r.what;
  }
  // The splitter works on narrow and on UTF-16 text, and the two must agree on the separator and
  // on empty names.
  EXPECT_EQ(tsSplitBoxNames(std::string("Yes\\nNo")), (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(tsSplitBoxNames(std::u16string(u"\\nB")), (std::vector<std::u16string>{u"", u"B"}));
}

// Both reports name the widget's initialize as their function even when they are called on their
// own, because the log line carries a fixed text.
TEST(TsBoxButtons, Reports) {
  TsLogCapture capture;
  tsReportUnknownBoxButton("ask");
  tsReportBoxNameCount("ask");
  const std::vector<TsLogLine>& lines = TsLogCapture::lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Unknown button type in widget \"ask\"");
  EXPECT_EQ(lines[1].text,
            "Number of buttons is not equal to number of button names in widget \"ask\"");
  for (const TsLogLine& l : lines) {
    EXPECT_EQ(l.function, "TsMessageBoxWidgetRec::initialize()");
    EXPECT_EQ(l.flags, TsLogCapture::kErrorFlags);
  }
}

// Three of the pixmap values have a beep of their own and the other numbers give 0. An image gives
// -1 even if the pixmap alone would choose a beep, as the two rows for -3 show.
TEST(TsBoxButtons, BeepTypes) {
  struct Row {
    std::int32_t pixmap;
    bool image;
    int beep;
  };
  const Row rows[] = {{-3, false, 0x10}, {-2, false, 0x40}, {-1, false, 0x30}, {0, false, 0},
                      {-4, false, 0},    {1, false, 0},     {-3, true, -1},    {0, true, -1}};
  for (const Row& r : rows)
    EXPECT_EQ(tsBoxBeepType(r.pixmap, r.image), r.beep) << r.pixmap << " " << r.image;
}

namespace {
// Arguments carry pointers as integers. The widget receives the address itself, so what it points
// to must live until the creation has returned.
TsArgVal ptr(const void* p) { return reinterpret_cast<TsArgVal>(p); }
}  // namespace

// The widget normalises the server's values once, keeps its own copies and
// reports what it had to mend.
TEST(TsMessageBoxWidget, NormalisedOnCreation) {
  // The left half is what the server sends, the right half what the box must hold afterwards.
  // CANCEL and FOCUS are button codes, and REPORTS lists the log texts in order.
  struct Row {
    const char* what;
    std::vector<std::int32_t> buttons;
    const char* names;
    std::int32_t defaultButton;
    std::vector<std::int32_t> codes;
    std::int32_t cancel, focus;
    const char* ownNames;
    std::vector<std::string> reports;
  };
  // A name count is reported only when names had to be added. An unknown code leaves one button,
  // which needs no second name, so the row with code 200 and no names expects this report alone.
  const std::string unknown = "Unknown button type in widget \"ask\"";
  const std::string count =
      "Number of buttons is not equal to number of button names in widget \"ask\"";
  const Row rows[] = {
      {"101 with two names", {101}, "Yes\\nNo", 0, {1, 7}, 7, 1, "Yes\\nNo", {}},
      {"no buttons", {}, nullptr, 0, {1}, 1, 1, "", {}},
      {"names missing", {104}, "A", 3, {2, 3, 7}, 7, 3, "A\\n\\n", {count}},
      {"unknown code", {2, 55}, "x", 0, {1}, 1, 1, "x", {unknown}},
      {"unknown code, names short", {200}, nullptr, 0, {1}, 1, 1, "", {unknown}},
      {"no cancel", {103}, "a\\nb", 0, {2, 3}, 0, 2, "a\\nb", {}},
      {"a default the box lacks stays", {103}, "a\\nb", 9, {2, 3}, 0, 9, "a\\nb", {}},
  };
  FakeDevice device;
  FakeScreen screen(device);
  // The display is initialised while the fake device and screen are in place, and both outlive the
  // boxes made below.
  TsDisplay::instance().initialize();
  for (const Row& r : rows) {
    // One capture for each row, so that the texts compared below are this row's reports only.
    TsLogCapture capture;
    // A copy that plays the server's memory: its address and contents are compared after the
    // creation to show that the box expanded a list of its own.
    std::vector<std::int32_t> server = r.buttons;
    TsLongArray list{static_cast<std::uint32_t>(server.size()),
                     server.empty() ? nullptr : server.data()};
    // Covers the three text rules at once: the ampersand is doubled, the "\n" inside the quotes
    // stays and the one after them becomes a break.
    char message[] = "Fish & \"C:\\new\"\\nok?";
    std::vector<TsArg> args = {{"buttons", ptr(&list)},
                               {"string", ptr(message)},
                               {"defaultButton", static_cast<TsArgVal>(r.defaultButton)}};
    // Without names the argument is left out altogether, and the box must still own an empty
    // string and not a null pointer.
    if (r.names) args.push_back({"buttonNames", ptr(r.names)});
    auto* box = static_cast<TsMessageBoxWidgetRec*>(
        tsCreateShell("ask", &tsMessageBoxClassRec, &tsShellClassRec, args.data(),
                      static_cast<Cardinal>(args.size())));
    ASSERT_NE(box, nullptr) << r.what;
    EXPECT_EQ(
        std::vector<std::int32_t>(box->buttons.values, box->buttons.values + box->buttons.count),
        r.codes)
        << r.what;
    // Different addresses mean that the server's list may go away while the box is still in use.
    EXPECT_NE(box->buttons.values, server.data()) << r.what;
    EXPECT_EQ(server, r.buttons) << r.what << ": the server's list is not changed";
    EXPECT_EQ(box->cancelCode, r.cancel) << r.what;
    EXPECT_EQ(box->defaultButton, r.focus) << r.what;
    EXPECT_STREQ(box->buttonNames, r.ownNames) << r.what;
    EXPECT_EQ(narrow(box->messageText), "Fish && \"C:\\new\"\nok?") << r.what;
    ASSERT_NE(box->string, nullptr);
    EXPECT_NE(box->string, message) << r.what;
    // No title was passed, so this checks the box's own empty default.
    ASSERT_NE(box->titleText, nullptr);
    EXPECT_STREQ(box->titleText, "") << r.what;
    EXPECT_EQ(TsLogCapture::texts(), r.reports) << r.what;

    // Values set later are dropped: the box keeps what it owns.
    std::int32_t other[] = {106};
    TsLongArray otherList{1, other};
    char title[] = "late";
    TsArg late[] = {{"buttons", ptr(&otherList)}, {"title", ptr(title)}};
    // The late list would expand to three buttons and the title to a text, so an unchanged count
    // and an empty title show that neither was taken over.
    box->setValues(late, 2);
    EXPECT_EQ(box->buttons.count, r.codes.size()) << r.what;
    EXPECT_STREQ(box->titleText, "") << r.what;
    box->destroy();
  }
}

TEST(TsMessageBoxWidget, ASymbolHandedAsImageIsTheSymbol) {
  // The display manager passes a standard symbol in "image" as it stands;
  // the box takes it as its symbol and reads no image.
  FakeDevice device;
  FakeScreen screen(device);
  TsDisplay::instance().initialize();
  // The small negative numbers are not addresses. Treating one as an image pointer would read
  // memory that is not there, so the value has to be recognised before it is followed.
  for (std::intptr_t value : {-3, -1, 0}) {
    TsArg args[] = {{"image", static_cast<TsArgVal>(value)}};
    auto* box = static_cast<TsMessageBoxWidgetRec*>(
        tsCreateShell("ask", &tsMessageBoxClassRec, &tsShellClassRec, args, 1));
    ASSERT_NE(box, nullptr);
    // The value moves from image to pixmap, and the image field is cleared so that later code does
    // not take the number for a pointer.
    EXPECT_EQ(box->image, nullptr) << value;
    EXPECT_EQ(box->pixmap, static_cast<std::int32_t>(value)) << value;
    EXPECT_EQ(box->symbolBitmap, nullptr) << value;
    box->destroy();
  }
}
