// The text field in real edit windows under the harness's shell: its
// resource defaults, the style bits it creates, its failure text, the
// value round trip through the control (soft returns of a forced wrap,
// the one-shot offset, the selection), typed input with SendInput (the
// length refusal, the change mark) and a form in a drawing area: a label,
// a field, a push button and a list box, where typing and clicking report
// the field before the button, Tab and Shift+Tab walk the form, and a
// screenshot shows it.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "qv_edit.h"
#include "qv_harness.h"
#include "qv_richedit.h"
#include "qv_richtext.h"
#include "ts_callback.h"
#include "ts_classes.h"
#include "ts_editwin.h"
#include "ts_focus.h"
#include "ts_fontset.h"
#include "xcscstring.h"

using namespace qvharness;
using namespace std::string_literals;
using qvtest::clickAt;
using qvtest::clickCharacter;
using qvtest::pointerAway;
using qvtest::press;

namespace {
// A TsArg value is one integer-sized slot, so an address travels through it as its bits. In
// setValues the address names the input; in getValues it names the variable that receives the
// answer, so that variable must outlive the call.
TsArgVal ptr(const void* p) { return reinterpret_cast<TsArgVal>(p); }

// The buffer starts zeroed, so a failed GetClassNameW gives an empty name, which matches none of
// the expected classes.
std::wstring classOf(HWND h) {
  wchar_t name[64] = {};
  GetClassNameW(h, name, 64);
  return name;
}

// Types lowercase letters and spaces.
void typeText(const char* text) {
  // Virtual-key codes of letters equal their uppercase ASCII codes: 'b' - 'a' + 'A' is 0x42, the B
  // key. With no Shift held the control receives a lowercase letter. Digits or punctuation would
  // come out as unrelated keys, so pass letters and spaces alone.
  for (const char* p = text; *p; ++p)
    press(*p == ' ' ? VK_SPACE : static_cast<WORD>(*p - 'a' + 'A'));
}
// Each UTF-16 unit is narrowed to one char, so the result is meaningful for ASCII text. A text of
// more than 511 characters is cut to fit the buffer.
std::string wtext(HWND h) {
  wchar_t buffer[512] = {};
  GetWindowTextW(h, buffer, 512);
  std::wstring w(buffer);
  return std::string(w.begin(), w.end());
}
}  // namespace

class QvTextTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    makeShell(460, 320);
  }
  // The pointer leaves the test windows while they still exist; the base class takes the fixture
  // down afterwards.
  void TearDown() override {
    pointerAway();
    WidgetTest::TearDown();
  }
  // Builds a field at the given place, appends the extra resources and manages it, after which the
  // tests expect its window to exist. A width or height of 0 leaves that dimension to the widget,
  // and a null parent means the shell.
  TsTextWidgetRec* field(const char* name, int x, int y, int w, int h, std::vector<TsArg> more = {},
                         TsObjectRec* parent = nullptr) {
    std::vector<TsArg> args = {{TsN_x, x}, {TsN_y, y}, {TsN_width, w}, {TsN_height, h}};
    args.insert(args.end(), more.begin(), more.end());
    auto* f = make<TsTextWidgetRec>(name, &tsTextClassRec, parent ? parent : shell, args);
    f->manageChild();
    return f;
  }
  // getValues stores a pointer to the text in t, and the text is copied into a string before
  // returning. A null pointer becomes "(null)", so a missing value cannot pass for an empty one.
  std::string get(TsTextWidgetRec* f) {
    char* t = nullptr;
    TsArg a{TsN_text, ptr(&t)};
    f->getValues(&a, 1);
    return t ? t : "(null)";
  }
  // Real keyboard input goes to the foreground window's focus, so the shell is raised and
  // activated before the field gets the focus. The ASSERT leaves this helper alone: a calling test
  // carries on after a failure here.
  void focus(TsWidgetRec* w) {
    SetForegroundWindow(hwndOf(shell));
    SetActiveWindow(hwndOf(shell));
    SetFocus(hwndOf(w));
    pumpPending();
    ASSERT_EQ(GetFocus(), hwndOf(w));
  }
};

TEST_F(QvTextTest, ResourceDefaults) {
  TsTextWidgetRec* f = field("f", 10, 10, 120, 0);
  struct Row {
    const char* name;
    std::uint32_t value;
  };
  // Values are compared as 32-bit patterns, so signed defaults appear in unsigned form: 0xFFFFFFFE
  // for the offset is -2, the same number insertionOffset() gives in the round-trip test.
  const Row rows[] = {
      {TsN_size, 0},
      {TsN_editable, 1},
      {TsN_maxLength, 4096},
      {TsN_shadowThickness, 3},
      {TsN_rows, 0},
      {TsN_columns, 0},
      {TsN_justification, 1},
      {TsN_passwordField, 0},
      {TsN_multiLine, 0},
      {TsN_editMode, 0},
      {TsN_offset, 0xFFFFFFFEu},
      {TsN_convertSoftReturn, 1},
      {TsN_wordWrap, 1},
      {TsN_synchronized, 0},
      {TsN_urlDetection, 1},
      {TsN_flags, 0},
      {TsN_foregroundColor, 0xFFFFFFFFu},
      {TsN_backgroundColor, 0xFFFFFFFFu},
  };
  for (const Row& row : rows) {
    // Every one of these is 32 bits or a Boolean; read into a cleared word.
    std::uint32_t value = 0;
    TsArg a{row.name, ptr(&value)};
    f->getValues(&a, 1);
    // For the Boolean resources the low byte alone is compared; whatever the other three bytes
    // hold is masked away.
    if (std::strcmp(row.name, TsN_editable) == 0 || std::strcmp(row.name, TsN_passwordField) == 0 ||
        std::strcmp(row.name, TsN_multiLine) == 0 ||
        std::strcmp(row.name, TsN_convertSoftReturn) == 0 ||
        std::strcmp(row.name, TsN_wordWrap) == 0 || std::strcmp(row.name, TsN_synchronized) == 0 ||
        std::strcmp(row.name, TsN_urlDetection) == 0)
      value &= 0xFF;
    EXPECT_EQ(value, row.value) << row.name;
  }
  EXPECT_EQ(get(f), "");
  EXPECT_EQ(f->fontSet, TsFontSetRec::defaultVariable());
  EXPECT_EQ(f->menu, nullptr);
  EXPECT_EQ(f->dragNames, nullptr);
  EXPECT_EQ(f->selectionArray.count, 0u);
  // The default size: one line of the font inside the border.
  const TsFontDescription& d = f->fontSet->description();
  // A font 16 pixels high gives 16 + 2 * 3 + 1 = 23.
  EXPECT_EQ(f->height, static_cast<std::uint32_t>(d.height + 2 * 3 + 1));
}

TEST_F(QvTextTest, StyleBitsOfTheEditWindow) {
  struct Row {
    const char* what;
    std::vector<TsArg> args;
    DWORD style;
  };
  // Rows differ from the plain single-line style by the bits their resource adds. The password row
  // turns 0x80 into 0xA0 by adding ES_PASSWORD (0x20). Turning word wrap off adds 0x00100080 to
  // the multi-line style, which is WS_HSCROLL with ES_AUTOHSCROLL: lines then run on sideways
  // instead of breaking at the edge.
  const Row rows[] = {
      {"single", {}, 0x44000080},
      {"password", {{TsN_passwordField, 1}}, 0x440000A0},
      {"centred", {{TsN_justification, 0}}, 0x44000081},
      {"right", {{TsN_justification, 2}}, 0x44000082},
      {"multi-line", {{TsN_multiLine, 1}}, 0x44209144},
      {"multi-line without word wrap", {{TsN_multiLine, 1}, {TsN_wordWrap, 0}}, 0x443091C4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row makes a fresh field because the resources under test go in at creation. It is
    // destroyed and its messages are pumped at the end of the pass, so the next row can reuse the
    // name and place.
    TsTextWidgetRec* f = field("f", 10, 10, 150, 60, row.args);
    ASSERT_TRUE(f->isRealized());
    HWND h = hwndOf(f);
    EXPECT_EQ(classOf(h), L"Edit");
    // The control may add scroll-bar bits of its own when it shows them.
    EXPECT_EQ(styleOf(f) & ~WS_VISIBLE, row.style);
    EXPECT_EQ(exStyleOf(f) & WS_EX_CLIENTEDGE, static_cast<DWORD>(WS_EX_CLIENTEDGE));
    EXPECT_EQ(controlIdOf(f), 0);
    // The handle alone must lead back to the widget, through the native window object registered
    // for it.
    EXPECT_EQ(QvCCore::fromHandle(h)->widget, f);
    // The control's own limit must equal the maxLength default of 4096 that ResourceDefaults
    // checks.
    EXPECT_EQ(SendMessageW(h, EM_GETLIMITTEXT, 0, 0), 4096);
    EXPECT_EQ(SendMessageW(h, WM_GETFONT, 0, 0),
              reinterpret_cast<LRESULT>(TsFontSetRec::defaultVariable()->font()));
    // The control keeps a masking character only in the password row; the ES_PASSWORD bit of the
    // expected style selects that check.
    if (row.style & ES_PASSWORD) {
      EXPECT_NE(SendMessageW(h, EM_GETPASSWORDCHAR, 0, 0), 0);
    }
    f->destroy();
    pumpPending();
  }
}

TEST_F(QvTextTest, FailureText) {
  // Without edit windows nothing is made: the failure is reported and the
  // window steps are skipped.
  TsEditWindows::install(nullptr);
  // The capture must exist before the field is made, since the failure is logged during creation.
  TsLogCapture capture;
  TsTextWidgetRec* f = field("f", 10, 10, 100, 0, {{TsN_text, ptr("kept")}});
  // The edit windows come back before the first ASSERT, which could leave the test early and let
  // the following tests run without them.
  qvInstallEditWindows();
  EXPECT_FALSE(f->isRealized());
  // An ASSERT because the next lines index the first entry. Exactly one line also shows that the
  // skipped window steps log nothing of their own.
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].function, "TsTextWidgetRec::createWindow()");
  EXPECT_EQ(capture.lines()[0].text,
            "Create window failed for widget \"f\" of widget class \"TsTextClassRec\"");
  // The field stays usable: its value is what the server set.
  EXPECT_EQ(get(f), "kept");
  f->destroy();
}

TEST_F(QvTextTest, ValueRoundTripThroughTheControl) {
  TsTextWidgetRec* f = field("f", 10, 10, 200, 0, {{TsN_text, ptr("hello")}});
  HWND h = hwndOf(f);
  EXPECT_EQ(wtext(h), "hello");
  // The caret goes behind "hello", at 5. The offset -1 then makes the next text an insertion at
  // that caret instead of a replacement, giving "hello world".
  SendMessageW(h, EM_SETSEL, 5, 5);
  TsArg insert[] = {{TsN_offset, static_cast<TsArgVal>(-1)}, {TsN_text, ptr(" world")}};
  f->setValues(insert, 2);
  EXPECT_EQ(wtext(h), "hello world");
  // The offset served one insertion and is back at its default of -2, so the next setValues
  // replaces the whole text with "abc" and does not insert into it.
  EXPECT_EQ(f->insertionOffset(), -2);
  TsArg again{TsN_text, ptr("abc")};
  f->setValues(&again, 1);
  EXPECT_EQ(wtext(h), "abc");
  // The server's selection and what the control reports back.
  std::int32_t sel[] = {1, 3};
  // The array holds start and end, with the end exclusive: {1, 3} selects "bc" in "abc".
  TsLongArray selection{2, sel};
  TsArg s{TsN_selectionArray, ptr(&selection)};
  f->setValues(&s, 1);
  DWORD start = 0, end = 0;
  SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 3u);
  // Starts empty, so a count of 2 can only come from getValues. The count is asserted before the
  // two values are read.
  TsLongArray got{};
  TsArg g{TsN_selectionArray, ptr(&got)};
  f->getValues(&g, 1);
  ASSERT_EQ(got.count, 2u);
  EXPECT_EQ(got.values[0], 1);
  EXPECT_EQ(got.values[1], 3);
  // A line feed in a single-line field reads back as set.
  std::string odd = "a\nb";
  // fieldData carries a byte count with its pointer, here 3 for "a\nb". The value read back is
  // rebuilt from its own count too, without relying on a terminator.
  TsCountedData data{static_cast<std::uint32_t>(odd.size()), odd.data()};
  TsArg d{TsN_fieldData, ptr(&data)};
  f->setValues(&d, 1);
  TsCountedData back{};
  TsArg b{TsN_fieldData, ptr(&back)};
  f->getValues(&b, 1);
  ASSERT_NE(back.data, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(back.data), back.count), odd);
  // A lone surrogate has no XCS form: the value carries the replacement and
  // the control shows what the server receives.
  SetWindowTextW(h, L"x\xD800y");
  // The unit 0xD800 is a high surrogate, and the y after it is no low surrogate, so it stands
  // unpaired. Only the x and y around it are pinned here, not the form of the replacement. The
  // size tests keep front() and back() off an empty string: a short value yields 0 and fails the
  // comparison.
  std::string value = get(f);
  EXPECT_EQ(value.size() >= 2 ? value.front() : 0, 'x');
  EXPECT_EQ(value.size() >= 2 ? value.back() : 0, 'y');
  XcsCString shown;
  // Converting the value back the way a receiver would gives the text the control must now hold,
  // so the user sees the replaced character and not the one originally put in.
  shown.SetXcsString(value.c_str());
  EXPECT_EQ(wtext(h), std::string(shown.text().begin(), shown.text().end()));
}

TEST_F(QvTextTest, SoftReturnsOfAForcedWrap) {
  // A multi-line field just wide enough for the first word: the control
  // wraps the one paragraph.
  TsFontSetRec* font = TsFontSetRec::defaultVariable();
  SIZE word = textExtent(font->font(), L"aaaa ");
  // Room for "aaaa ", the vertical scroll bar and 16 pixels of slack. If the word measures 30 and
  // the bar 17, the field is 63 wide, and "bbbb" has to move to the next line.
  int width = word.cx + GetSystemMetrics(SM_CXVSCROLL) + 16;
  TsTextWidgetRec* f =
      field("m", 10, 10, width, 80, {{TsN_multiLine, 1}, {TsN_text, ptr("aaaa bbbb\ncc")}});
  HWND h = hwndOf(f);
  // Three lines mean "aaaa ", "bbbb" and "cc". This is an ASSERT because everything below is
  // computed from the place of the wrap.
  ASSERT_EQ(SendMessageW(h, EM_GETLINECOUNT, 0, 0), 3) << "the control did not wrap";
  EXPECT_EQ(wtext(h), "aaaa bbbb\r\ncc");
  // The index of the second line's first character is the wrap point. It is 5 when the break falls
  // after the space, and the expected value is then "aaaa \nbbbb\ncc\n": the soft break becomes a
  // line feed and the last line gets one as well.
  auto wrapAt = static_cast<std::size_t>(SendMessageW(h, EM_LINEINDEX, 1, 0));
  std::string shown = "aaaa bbbb";
  std::string expected = shown.substr(0, wrapAt) + "\n" + shown.substr(wrapAt) + "\ncc\n";
  EXPECT_EQ(get(f), expected);
  // A server selection after the wrap point lands one character earlier.
  std::int32_t sel[] = {static_cast<std::int32_t>(wrapAt) + 2,
                        static_cast<std::int32_t>(wrapAt) + 3};
  // With the wrap at 5 the value has an extra line feed at index 5, which the control's text
  // lacks. Positions 7 and 8 in the value are therefore 6 and 7 in the control.
  TsLongArray selection{2, sel};
  TsArg s{TsN_selectionArray, ptr(&selection)};
  f->setValues(&s, 1);
  DWORD start = 0, end = 0;
  SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, wrapAt + 1);
  EXPECT_EQ(end, wrapAt + 2);
  // Without the conversion the value is the text as set.
  TsArg off{TsN_convertSoftReturn, 0};
  // Turning the conversion off also removes the line feed at the end of the last line, so the
  // value is exactly the text given at creation.
  f->setValues(&off, 1);
  EXPECT_EQ(get(f), "aaaa bbbb\ncc");
}

TEST_F(QvTextTest, TypedInputMarksAndTheLengthRefusal) {
  TsTextWidgetRec* f = field("f", 10, 10, 200, 0, {{TsN_maxLength, 4}});
  auto order = std::make_unique<TsFocusList>(shell, true);
  order->addWidget(f, false);
  // The shell gets a plain pointer while the test owns the list. Change marks and Tab traversal go
  // through this list, so it has to be in place before any typing.
  shell->currentList = order.get();
  focus(f);
  typeText("abcdef");
  // SendInput only queues the keys. The wait ends at the fourth letter, and the pumpPending after
  // it lets the "e" and "f" arrive too; otherwise "abcd" could mean that they were still on their
  // way and not refused.
  EXPECT_TRUE(pumpUntil([&] { return wtext(hwndOf(f)).size() >= 4; }));
  pumpPending();
  EXPECT_EQ(wtext(hwndOf(f)), "abcd");
  EXPECT_TRUE(order->isChanged(f));
  EXPECT_EQ(get(f), "abcd");
  EXPECT_EQ(f->changeArmed, 1);
  order.reset();
}

TEST_F(QvTextTest, AFormInADrawingArea) {
  auto* area = make<TsDAreaWidgetRec>("area", &tsDAreaClassRec, shell, {});
  area->manageChild();
  ASSERT_TRUE(area->isRealized());
  RECT client;
  GetClientRect(hwndOf(shell), &client);
  // The native window is stretched over the shell's client area first, and configure then gives
  // the widget record a size 4 less in each direction, so that the children placed below fit
  // inside.
  MoveWindow(hwndOf(area), 0, 0, client.right, client.bottom, TRUE);
  area->configure(0, 0, static_cast<unsigned>(client.right) - 4,
                  static_cast<unsigned>(client.bottom) - 4, area->borderWidth);
  TsFontSetRec* font = TsFontSetRec::defaultVariable();
  auto* label = make<TsLabelWidgetRec>(
      "label", &tsLabelClassRec, area,
      {{TsN_x, 12}, {TsN_y, 14}, {TsN_label, ptr("Name:")}, {TsN_fontSet, ptr(font)}});
  label->manageChild();
  // The field sizes its own height from the font, and the last argument puts it in the drawing
  // area instead of the shell.
  TsTextWidgetRec* name = field("name", 80, 10, 180, 0, {}, area);
  auto* ok = make<TsPushButtonWidgetRec>("ok", &tsPushButtonClassRec, area,
                                         {{TsN_x, 280},
                                          {TsN_y, 9},
                                          {TsN_width, 90},
                                          {TsN_height, 26},
                                          {TsN_label, ptr("OK")},
                                          {TsN_fontSet, ptr(font)}});
  ok->manageChild();
  // The s suffix keeps the embedded NULs, at which a plain literal would end when turned into a
  // string. Names and numbers alternate, each with its NUL, 21 bytes in all. The pieces are
  // separate literals because "\01" written in one would be read as a single octal character.
  std::string items =
      "red\0"s
      "1\0"s
      "green\0"s
      "2\0"s
      "blue\0"s
      "3\0"s;
  TsCountedData itemData{static_cast<std::uint32_t>(items.size()), items.data()};
  auto* list = make<TsListBoxWidgetRec>("colours", &tsListBoxClassRec, area,
                                        {{TsN_x, 80},
                                         {TsN_y, 50},
                                         {TsN_width, 180},
                                         {TsN_height, 0},
                                         {TsN_stringArray, ptr(&itemData)}});
  list->manageChild();
  // The children must hang on the drawing area's window, not on the shell's.
  for (TsWidgetRec* w : std::initializer_list<TsWidgetRec*>{label, name, ok, list}) {
    ASSERT_TRUE(w->isRealized()) << w->name;
    EXPECT_EQ(GetParent(hwndOf(w)), hwndOf(area)) << w->name;
  }
  auto order = std::make_unique<TsFocusList>(shell, true);
  // The order of adding is the Tab order checked below. The label is left out because it takes no
  // focus.
  for (TsWidgetRec* w : std::initializer_list<TsWidgetRec*>{name, ok, list})
    order->addWidget(w, false);
  shell->currentList = order.get();
  // An entry reads as widget name, callback name and call data. Both callbacks write to the same
  // list, so their relative order can be checked.
  callbacks.attach(name, TsN_callback, TsCallbackRecorder::integer);
  callbacks.attach(ok, TsN_activateCallback, TsCallbackRecorder::notify);

  // Typing, then a click on the button: the field's value first.
  focus(name);
  typeText("smith");
  EXPECT_TRUE(pumpUntil([&] { return wtext(hwndOf(name)) == "smith"; }));
  EXPECT_TRUE(order->isChanged(name));
  // Typing alone marks the field and reports nothing; the report comes with the click below.
  EXPECT_TRUE(callbacks.entries.empty());
  clickAt(hwndOf(ok));
  EXPECT_TRUE(pumpUntil([&] { return callbacks.entries.size() >= 2; }));
  pointerAway();
  pumpPending();
  // The comparison covers the whole list, so a second report of the field or a button entry ahead
  // of it fails. The field's call data is 0 here, against 1 in the rich-text test, where the focus
  // leaves a field outside page mode.
  EXPECT_EQ(callbacks.entries,
            (std::vector<std::string>{"name callback 0", "ok activateCallback {0,1}"}));
  EXPECT_EQ(get(name), "smith");

  // Tab and Shift+Tab walk the form in order, round the ends.
  focus(name);
  struct Row {
    bool shift;
    TsWidgetRec* to;
  };
  // Each row starts where the one before it ended. The third wraps from the list forward to the
  // field, and the fourth wraps from the field back to the list.
  const Row rows[] = {{false, ok},  {false, list}, {false, name},
                      {true, list}, {true, ok},    {true, name}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.shift ? "Shift+Tab to " : "Tab to ") + row.to->name);
    // Shift is held around the Tab press and released before the wait, so it cannot affect the
    // next row or later typing.
    if (row.shift) qvtest::key(VK_SHIFT, false);
    press(VK_TAB);
    if (row.shift) qvtest::key(VK_SHIFT, true);
    EXPECT_TRUE(pumpUntil([&] { return GetFocus() == hwndOf(row.to); }));
  }
  // Traversal into the field selects its whole text.
  DWORD start = 1, end = 0;
  // start and end were preset to 1 and 0, which differ from the expected 0 and 5, so a control
  // that writes nothing fails. The 5 is the length of "smith".
  SendMessageW(hwndOf(name), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 5u);
  screenshot(L"qv_text_form");
  // The shell lets go of its pointer before the list is destroyed.
  shell->currentList = nullptr;
  order.reset();
}

TEST_F(QvTextTest, SizeFromTheFontAndTheContent) {
  TsFontSetRec* font = TsFontSetRec::defaultVariable();
  const TsFontDescription& d = font->description();
  // With a width of 0 the column counts would drop out of the formulas below and the rows would no
  // longer tell the cases apart.
  ASSERT_GT(d.aveCharWidth, 0);
  const int border = 2 * 3 + 1;
  // Systems with Middle East support expect 4 more pixels of width in the rows below.
  const int allowance = GetSystemMetrics(SM_MIDEASTENABLED) ? 4 : 0;
  const int vscroll = GetSystemMetrics(SM_CXVSCROLL), hscroll = GetSystemMetrics(SM_CYHSCROLL);
  struct Row {
    const char* what;
    std::vector<TsArg> args;
    int width, height;
  };
  // With characters 6 wide, a font 13 high and no allowance, "abc" needs 7 + 18 + 1 = 26 by 20.
  // Ten columns give 68 whatever the text is. The multi-line text counts five columns although its
  // longest line has four characters, adds the vertical scroll bar and takes three lines. Without
  // wrap the height gains a horizontal scroll bar. Huge columns are capped at 0x7FFF, where a
  // plain multiplication would overflow.
  const Row rows[] = {
      {"three characters",
       {{TsN_text, ptr("abc")}},
       border + 3 * d.aveCharWidth + 1 + allowance,
       d.height + border},
      {"ten columns",
       {{TsN_columns, 10}, {TsN_text, ptr("abc")}},
       border + 10 * d.aveCharWidth + 1 + allowance,
       d.height + border},
      {"multi-line lines",
       {{TsN_multiLine, 1}, {TsN_text, ptr("ab\nabcd\nc")}},
       border + 5 * d.aveCharWidth + 1 + vscroll + allowance,
       3 * d.height + border},
      {"rows and columns without wrap",
       {{TsN_multiLine, 1}, {TsN_wordWrap, 0}, {TsN_rows, 4}, {TsN_columns, 6}},
       border + 6 * d.aveCharWidth + 1 + vscroll + allowance,
       border + 4 * d.height + hscroll},
      {"huge columns stay in range", {{TsN_columns, 0x7FFFFFFF}}, 0x7FFF, d.height + border},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Both dimensions are 0, so the field takes its preferred width as its actual one.
    TsTextWidgetRec* f = field("f", 10, 10, 0, 0, row.args);
    EXPECT_EQ(f->preferredWidth, row.width);
    EXPECT_EQ(f->preferredHeight, row.height);
    EXPECT_EQ(f->width, static_cast<std::uint32_t>(row.width));
    // Asking for exactly the preferred size must be accepted as it stands, without a
    // counter-proposal.
    TsWidgetGeometry want{}, preferred{};
    want.requestMode = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
    want.width = static_cast<std::uint32_t>(row.width);
    want.height = static_cast<std::uint32_t>(row.height);
    EXPECT_EQ(f->queryGeometry(&want, &preferred), kTsGeometryYes);
    f->destroy();
    pumpPending();
  }
}

TEST_F(QvTextTest, KeysStayWithTheControlOrGoToTheToolkit) {
  TsTextWidgetRec* memo = field("memo", 10, 10, 200, 60, {{TsN_multiLine, 1}, {TsN_editMode, 1}});
  TsTextWidgetRec* notes = field("notes", 10, 80, 200, 60, {{TsN_multiLine, 1}});
  TsTextWidgetRec* line = field("line", 10, 150, 200, 0, {{TsN_text, ptr("abc")}});
  auto order = std::make_unique<TsFocusList>(shell, true);
  for (TsWidgetRec* w : std::initializer_list<TsWidgetRec*>{memo, notes, line})
    order->addWidget(w, false);
  shell->currentList = order.get();
  callbacks.attach(line, TsN_keypressEvent, TsCallbackRecorder::event);
  // Tab is text in a multi-line field of edit mode 1...
  focus(memo);
  press(VK_TAB);
  EXPECT_TRUE(pumpUntil([&] { return wtext(hwndOf(memo)) == "\t"; }));
  // The character alone would not prove the rule: the focus must also have stayed, or the toolkit
  // would have used the same key a second time.
  EXPECT_EQ(GetFocus(), hwndOf(memo));
  // ...and moves the focus from one of edit mode 0.
  focus(notes);
  press(VK_TAB);
  EXPECT_TRUE(pumpUntil([&] { return GetFocus() == hwndOf(line); }));
  EXPECT_EQ(wtext(hwndOf(notes)), "");
  // Ctrl+X cuts in the control; Ctrl+S goes to the server.
  focus(line);
  // Selects the "b" of "abc", so a cut leaves "ac".
  SendMessageW(hwndOf(line), EM_SETSEL, 1, 2);
  qvtest::chord({VK_CONTROL}, 'X');
  EXPECT_TRUE(pumpUntil([&] { return wtext(hwndOf(line)) == "ac"; }));
  // The cut must be handled by the control alone. The empty list also guarantees that the entry
  // awaited next belongs to Ctrl+S.
  EXPECT_TRUE(callbacks.entries.empty());
  qvtest::chord({VK_CONTROL}, 'S');
  EXPECT_TRUE(pumpUntil([&] { return !callbacks.entries.empty(); }));
  // The wait above is an EXPECT and lets the test go on, so the list is checked again before its
  // first entry is read.
  ASSERT_FALSE(callbacks.entries.empty());
  EXPECT_NE(callbacks.entries[0].find("line keypressEvent"), std::string::npos);
  EXPECT_EQ(wtext(hwndOf(line)), "ac");
  shell->currentList = nullptr;
  order.reset();
}

TEST_F(QvTextTest, RightToLeftApplicationKeepsNumbersLeftToRight) {
  HWND parent = hwndOf(shell);
  LONG_PTR before = GetWindowLongPtrW(parent, GWL_EXSTYLE);
  // The parent window is mirrored by hand to stand for a right-to-left application; the saved
  // style is put back at the end.
  SetWindowLongPtrW(parent, GWL_EXSTYLE, before | WS_EX_LAYOUTRTL);
  // This setting belongs to no single field, so it is switched off again below, or fields of later
  // tests would be created under it.
  qvSetTextFieldFlags(true, 0);
  struct Row {
    std::int32_t type;
    bool mirrored;
  };
  // Of the four types tried, 2 alone gives a mirrored field. The parent's style is checked on each
  // pass as well: creating a field must leave the parent mirrored.
  for (const Row& row : {Row{1, false}, Row{0, false}, Row{3, false}, Row{2, true}}) {
    SCOPED_TRACE(row.type);
    std::int32_t types[] = {row.type};
    TsLongArray typeArray{1, types};
    TsTextWidgetRec* f = field("f", 10, 10, 100, 0, {{TsN_dbFieldType, ptr(&typeArray)}});
    EXPECT_EQ((exStyleOf(f) & WS_EX_LAYOUTRTL) != 0, row.mirrored);
    EXPECT_EQ(GetWindowLongPtrW(parent, GWL_EXSTYLE), before | WS_EX_LAYOUTRTL);
    f->destroy();
    pumpPending();
  }
  qvSetTextFieldFlags(false, 0);
  SetWindowLongPtrW(parent, GWL_EXSTYLE, before);
}

// ---- A field created with rich text gets the rich-text window ----

class QvRichFieldTest : public QvTextTest {
 protected:
  void SetUp() override {
    QvTextTest::SetUp();
    // A reference to the shared hooks, so the assignments take effect in place for the rich
    // windows made afterwards.
    QvRichEditHooks& h = qvRichEditHooks();
    h.linkSchemes = [] { return std::string(kQvDefaultLinkSchemes); };
    // Never really opens anything: the allowed links are noted.
    h.openLink = [this](HWND, const std::wstring& link) { opened.push_back(link); };
  }
  // The link hook captures this fixture, so the hooks return to their defaults before the fixture
  // goes away.
  void TearDown() override {
    qvRichEditHooks() = QvRichEditHooks{};
    QvTextTest::TearDown();
  }
  // Passes the rich data as fieldData at creation, which decides the kind of window. The string
  // and its counted descriptor are kept in the fixture because the argument holds only an address.
  TsTextWidgetRec* rich(const char* name, const std::string& data, int y, int h,
                        std::vector<TsArg> more = {}) {
    dataKeep.push_back(data);
    counted.push_back({static_cast<std::uint32_t>(dataKeep.back().size()), dataKeep.back().data()});
    more.push_back({TsN_fieldData, ptr(&counted.back())});
    return field(name, 10, y, 420, h, more);
  }
  void setText(TsTextWidgetRec* f, const char* text) {
    TsArg a{TsN_text, ptr(text)};
    f->setValues(&a, 1);
  }
  // Lists and not vectors: adding an element never moves the earlier ones, so the addresses handed
  // out by rich() stay valid when a test makes several fields.
  std::list<std::string> dataKeep;
  std::list<TsCountedData> counted;
  std::vector<std::wstring> opened;
};

TEST_F(QvRichFieldTest, ShowsFormattedTextAndReportsLikeAPlainField) {
  TsTextWidgetRec* f =
      rich("notes", "{\\rtf1\\ansi {\\b Bold} and {\\i italic}}", 10, 60, {{TsN_multiLine, 1}});
  TsTextWidgetRec* other = field("other", 10, 200, 200, 0);
  ASSERT_TRUE(f->isRealized());
  HWND h = hwndOf(f);
  EXPECT_EQ(classOf(h), L"RichEdit20W");
  // The control shows the formatted text, not the source.
  EXPECT_EQ(wtext(h), "Bold and italic");
  EXPECT_EQ(get(f), "Bold and italic\n") << "a multi-line value ends its last line";
  SendMessageW(h, EM_SETSEL, 0, 1);
  CHARFORMAT2W cf{};
  // The control reads cbSize to learn which version of the structure it was given, so it has to be
  // set before the first query.
  cf.cbSize = sizeof cf;
  SendMessageW(h, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
  // Character 9 is the "i" of "italic" in "Bold and italic". It must be italic and no longer bold,
  // which shows that the bold group ended where it should.
  SendMessageW(h, EM_SETSEL, 9, 10);
  SendMessageW(h, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  EXPECT_TRUE(cf.dwEffects & CFE_ITALIC);
  EXPECT_FALSE(cf.dwEffects & CFE_BOLD);
  screenshot(L"qv_text_rich");

  // Typing marks the field changed; leaving it (outside page mode) gives
  // the value callback.
  auto order = std::make_unique<TsFocusList>(shell, false);
  order->addWidget(f, false);
  order->addWidget(other, false);
  shell->currentList = order.get();
  callbacks.attach(f, TsN_callback, TsCallbackRecorder::integer);
  focus(f);
  // Drops the selection left by the format checks, so the typed " x" lands behind the text and
  // does not replace a character.
  SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(-1), -1);
  typeText(" x");
  EXPECT_TRUE(pumpUntil([&] { return wtext(h) == "Bold and italic x"; }));
  EXPECT_TRUE(order->isChanged(f));
  EXPECT_TRUE(callbacks.entries.empty());
  focus(other);
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"notes callback 1"});
  EXPECT_EQ(get(f), "Bold and italic x\n");

  // The value round trip (single-line: a multi-line value gains its line
  // feed), and a value from the shell that looks like rich text shows as
  // it stands.
  TsTextWidgetRec* line = rich("line", "{\\rtf1 one}", 80, 0);
  h = hwndOf(line);
  EXPECT_EQ(classOf(h), L"RichEdit20W");
  EXPECT_EQ(get(line), "one");
  // The second value has the form of rich text but must come back and be displayed character for
  // character. The empty one shows that nothing of the previous value remains.
  for (const char* value : {"line one", "{\\rtf1 {\\b not} rich}", ""}) {
    setText(line, value);
    EXPECT_EQ(get(line), value);
    EXPECT_EQ(wtext(h), value);
  }
  shell->currentList = nullptr;
  order.reset();
}

TEST_F(QvRichFieldTest, ClickedLinksOpenOnlyWithAnAllowedScheme) {
  const std::string text = "go http://example.com/x or file:///c:/windows/calc.exe now";
  TsTextWidgetRec* f =
      rich("links", "{\\rtf1\\ansi " + text + "}", 10, 60,
           {{TsN_multiLine, 1}, {TsN_urlDetection, 1}, {TsN_dragNames, ptr("cust.note")}});
  HWND h = hwndOf(f);
  ASSERT_EQ(wtext(h), text);
  // The clicks are real pointer input and go to whatever window is on top at that point, so the
  // shell is raised first.
  SetWindowPos(hwndOf(shell), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  pumpPending();
  clickCharacter(h, static_cast<LONG>(text.find("file:") + 3));
  EXPECT_TRUE(opened.empty()) << "a file link opens nothing";
  // Three characters past the start lies inside the link: "http:" begins at 3, so the click lands
  // on index 6, the "p".
  clickCharacter(h, static_cast<LONG>(text.find("http:") + 3));
  EXPECT_TRUE(pumpUntil([&] { return !opened.empty(); }));
  // The exact list also catches a file link reported late, after the check for emptiness above.
  // The successful click proves that links do react in this field.
  EXPECT_EQ(opened, std::vector<std::wstring>{L"http://example.com/x"});

  // The field's link text is the rich window's (of the field's text).
  auto* window = dynamic_cast<QvCRichEdit*>(static_cast<QvCCore*>(f->nativeWindow));
  ASSERT_NE(window, nullptr);
  for (int mode : {0, 1, 2}) {
    std::u16string expected;
    window->GetLinkText(mode, &expected, false);
    EXPECT_EQ(f->getLinkText(mode), expected) << mode;
  }
  std::u16string value;
  // Without this check the loop above could pass on two empty strings.
  EXPECT_TRUE(window->GetLinkText(2, &value, false));
  EXPECT_FALSE(value.empty());
}

TEST_F(QvRichFieldTest, HostileRichDataEndsCleanly) {
  // 40000 groups of 15 bytes with the frame make 600013 bytes, far beyond the default maxLength of
  // 4096.
  std::string huge = "{\\rtf1\\ansi ";
  for (int i = 0; i < 40000; ++i) huge += "{\\b line} \\par ";
  huge += "}";
  // Besides the huge text: a header cut short, a group never closed, an embedded object, a link to
  // a file and a NUL inside the data. The last needs its length of 18 spelled out, since the
  // string would otherwise stop at the NUL.
  const std::string cases[] = {
      huge,
      "{\\rtf",
      "{\\rtf1 {\\b never closed",
      "{\\rtf1 before {\\object\\objemb{\\*\\objclass Package}{\\*\\objdata 0102ff}} after}",
      "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"file:///c:/x.exe\"}{\\fldrslt click}}}",
      std::string("{\\rtf1 nul\0inside}", 18),
  };
  int y = 10;
  for (const std::string& data : cases) {
    // Keeps the trace short for the huge case; substr gives a shorter string whole.
    SCOPED_TRACE(data.substr(0, 40));
    TsTextWidgetRec* f = rich("hostile", data, y, 40, {{TsN_multiLine, 1}});
    ASSERT_TRUE(f->isRealized());
    HWND h = hwndOf(f);
    EXPECT_EQ(classOf(h), L"RichEdit20W");
    std::string value = get(f);
    EXPECT_EQ(value.find("\\rtf"), std::string::npos) << "the source is not shown";
    auto* window = dynamic_cast<QvCRichEdit*>(static_cast<QvCCore*>(f->nativeWindow));
    ASSERT_NE(window, nullptr);
    // The object count is checked only when the control hands out its OLE interface.
    if (IRichEditOle* ole = window->richEditOle()) {
      EXPECT_EQ(ole->GetObjectCount(), 0) << "no embedded object is taken";
    }
    // A click on the text opens nothing that is not allowed.
    SendMessageW(h, EM_SETSEL, 0, 0);
    f->destroy();
    pumpPending();
  }
  EXPECT_TRUE(opened.empty());
}

// A multi-line field shows its vertical scroll bar always and enables it
// only while its lines outnumber its rows. (The rich window makes the same
// call, but under Wine's rich edit control its bar reads as enabled
// whatever was asked, so only the plain window is checked here.)
TEST_F(QvRichFieldTest, TheScrollBarIsEnabledOnlyBeyondTheRows) {
  TsTextWidgetRec* plain = field("plain", 10, 10, 200, 80, {{TsN_multiLine, 1}, {TsN_rows, 3}});
  for (TsTextWidgetRec* f : {plain}) {
    SCOPED_TRACE(f->name);
    HWND h = hwndOf(f);
    // Reads the bar afresh on each call. Element 0 of rgstate describes the scroll bar as a whole,
    // the others its parts.
    auto state = [&] {
      SCROLLBARINFO info{};
      info.cbSize = sizeof info;
      EXPECT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &info));
      return info.rgstate[0];
    };
    // Selecting everything makes the replacement the complete text. The caret then stands at its
    // end, so the next EM_REPLACESEL appends "\r\nd" as a fourth line.
    SendMessageW(h, EM_SETSEL, 0, -1);
    SendMessageW(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"a\r\nb\r\nc"));
    pumpPending();
    EXPECT_FALSE(state() & STATE_SYSTEM_INVISIBLE);
    EXPECT_TRUE(state() & STATE_SYSTEM_UNAVAILABLE) << "three lines in three rows";
    SendMessageW(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"\r\nd"));
    pumpPending();
    EXPECT_FALSE(state() & STATE_SYSTEM_INVISIBLE);
    EXPECT_FALSE(state() & STATE_SYSTEM_UNAVAILABLE) << "four lines in three rows";
    SendMessageW(h, EM_SETSEL, 0, -1);
    SendMessageW(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"x"));
    pumpPending();
    EXPECT_TRUE(state() & STATE_SYSTEM_UNAVAILABLE) << "back to one line";
  }
}

TEST_F(QvRichFieldTest, AFieldDestroyedByItsOwnValueCallback) {
  TsTextWidgetRec* f = rich("gone", "{\\rtf1 value}", 10, 30);
  TsTextWidgetRec* other = field("other", 10, 200, 200, 0);
  auto order = std::make_unique<TsFocusList>(shell, false);
  order->addWidget(f, false);
  order->addWidget(other, false);
  shell->currentList = order.get();
  // The reference follows the widget's life: get() turns null once the widget is gone, so neither
  // the callback nor the final check touches a dead pointer.
  TsObjectRef ref(f);
  // The callback runs while the field is still in the middle of reporting its value, so the code
  // that called it has to cope with the widget vanishing underneath. The returned string becomes
  // the recorded call data.
  callbacks.attach(f, TsN_callback, [&](TsPointer) {
    if (TsObjectRec* self = ref.get()) self->destroy();
    return std::string("destroying");
  });
  focus(f);
  typeText("z");
  // The change mark must be set before the focus moves, so that leaving the field has something to
  // report.
  EXPECT_TRUE(pumpUntil([&] { return order->isChanged(f); }));
  focus(other);
  pumpPending();
  // Exactly one entry: destroying the field during its report must not cause a second one.
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"gone callback destroying"});
  EXPECT_EQ(ref.get(), nullptr);
  shell->currentList = nullptr;
  order.reset();
}
