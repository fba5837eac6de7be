// The command strings (the decoder with its hostile inputs, the object
// name, the merge) and the main widget that keeps them: its command-state
// list handed to tool bars and menus, its failure texts and its focus
// moves (both builds).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_fake_device.h"
#include "ts_focus.h"
#include "ts_widget_classes.h"
#include "ts_widgets.h"

using tswtest::FakeWindows;

namespace {
// A blob: version, count, then entries {value, status, tip}.
struct Blob {
  std::vector<unsigned char> bytes;
  // Bytes go out most significant first whatever the machine's own order, so 5 becomes 00 00 00
  // 05. Returning the blob lets a whole resource be chained in one expression.
  Blob& u32(std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<unsigned char>(v >> s));
    return *this;
  }
  // Passing false for nul leaves the text open at the end of the data, which is how the cut-short
  // cases are made.
  Blob& text(const std::string& t, bool nul = true) {
    bytes.insert(bytes.end(), t.begin(), t.end());
    if (nul) bytes.push_back(0);
    return *this;
  }
  // An empty text still adds its NUL, so an entry with both texts empty is six bytes long.
  Blob& entry(std::uint32_t value, const std::string& status, const std::string& tip) {
    return u32(value).text(status).text(tip);
  }
};
// The count is written as given and never checked against the entries appended later, so a case
// can claim more entries than it holds.
Blob header(std::uint32_t count, std::uint32_t version = 1) {
  Blob b;
  b.u32(version).u32(count);
  return b;
}

// The table is returned even when the decoder refuses the data, so a caller can check that a
// refusal left nothing in it. A null name asks for no replacement.
std::vector<TsCommandString> decode(const Blob& b, const std::u16string* name = nullptr,
                                    bool* ok = nullptr) {
  std::vector<TsCommandString> out;
  auto r = tsDecodeCommandStrings(b.bytes.data(), b.bytes.size(), name, &out);
  if (ok) *ok = r == TsCommandStringsResult::kDecoded;
  return out;
}
}  // namespace

// The result and the table are checked separately because damaged data still counts as decoded:
// only a missing, short or wrong version is refused, and otherwise the entries read up to the
// damage are kept. A stored value comes back with 0x8000 added, so 5 is looked up as 0x8005.
TEST(TsCommandStrings, DecodesAndStaysInsideTheData) {
  // Longer than the 8191 characters a text may keep, so the last case sees both the cut and
  // whether the entry behind it is still found.
  std::string longText(9000, 'x');
  struct Case {
    const char* what;
    Blob blob;
    bool ok;
    std::vector<TsCommandString> want;
  } cases[] = {
      {"two entries",
       header(2).entry(5, "Print", "Print it").entry(6, "Save", ""),
       true,
       {{0x8005, u"Print", u"Print it"}, {0x8006, u"Save", u""}}},
      {"bad version", header(1, 2).entry(5, "a", "b"), false, {}},
      {"shorter than a version", Blob{{0, 0}}, false, {}},
      {"version only", Blob{}.u32(1), true, {}},
      {"negative count", header(0xFFFFFFFF).entry(5, "a", "b"), true, {}},
      {"count beyond the entries",
       header(0x7FFFFFFF).entry(7, "a", "b"),
       true,
       {{0x8007, u"a", u"b"}}},
      {"value cut short",
       header(2).entry(5, "a", "b").text("\x01\x02", false),
       true,
       {{0x8005, u"a", u"b"}}},
      {"texts without NUL end at the data's end",
       header(1).u32(9).text("half", false),
       true,
       {{0x8009, u"half", u""}}},
      {"long text cut, position past it",
       header(2).entry(1, longText, "t").entry(2, "n", ""),
       true,
       {{0x8001, std::u16string(8191, u'x'), u"t"}, {0x8002, u"n", u""}}},
  };
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(decode(c.blob, nullptr, &ok), c.want) << c.what;
    EXPECT_EQ(ok, c.ok) << c.what;
  }
  std::vector<TsCommandString> out;
  // The length claims 100 bytes, but a null pointer must be answered with the version error and
  // not read.
  EXPECT_EQ(tsDecodeCommandStrings(nullptr, 100, nullptr, &out),
            TsCommandStringsResult::kBadVersion);
}

// Both markers, %s and %1$s, are replaced wherever they occur, and other percent signs are copied
// as they stand. The inserted name is not scanned again: "Open %s" with the name "%s%1$s" gives
// "Open %s%1$s".
TEST(TsCommandStrings, ObjectNameIsALiteralReplacement) {
  struct Case {
    std::u16string text, name, want;
  } cases[] = {
      {u"Print %1$s", u"Order", u"Print Order"},
      {u"Delete %s", u"Order", u"Delete Order"},
      {u"%s and %1$s%s", u"X", u"X and XX"},
      {u"100%d %n %x %", u"Order", u"100%d %n %x %"},  // no format
      {u"Open %s", u"%s%1$s", u"Open %s%1$s"},         // the name's markers stay
      {u"", u"Order", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(tsSubstituteObjectName(c.text, c.name), c.want);
  std::u16string name = u"Order";
  // The same replacement through the decoder, with a different marker in each text to show that
  // status and tip are both treated.
  auto got = decode(header(1).entry(1, "Print %1$s", "Delete %s"), &name);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].statusText, u"Print Order");
  EXPECT_EQ(got[0].toolTipText, u"Delete Order");
}

// The command id is the key. The third call finds 0x8001 at index 0 and overwrites both its texts
// there, so the table stays at two entries and 0x8002 keeps its place.
TEST(TsCommandStrings, MergeReplacesInPlaceAndAppends) {
  std::vector<TsCommandString> table;
  tsMergeCommandString(&table, {0x8001, u"a", u""});
  tsMergeCommandString(&table, {0x8002, u"b", u""});
  tsMergeCommandString(&table, {0x8001, u"A", u"tip"});
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0], (TsCommandString{0x8001, u"A", u"tip"}));
  EXPECT_EQ(table[1].commandId, 0x8002u);
  EXPECT_EQ(tsFindCommandString(table, 0x8002)->statusText, u"b");
  EXPECT_EQ(tsFindCommandString(table, 0x8003), nullptr);
}

class TsMainWidgetTest : public testing::Test {
 protected:
  TsMainWidgetTest() : screen(device) {
    // The fake device and screen already exist here, since members are built before the
    // constructor's body runs, and the first widget is created only afterwards.
    TsDisplay::instance().initialize();
    shell = static_cast<tswtest::ShellRec*>(
        tsCreateShell("shell", &tswtest::shellClass, &tswtest::shellClass, nullptr, 0));
    shell->topRealize();
  }
  ~TsMainWidgetTest() override {
    // A test may have destroyed the shell itself, so it is destroyed here only while still live.
    // This body runs before the members go, so the fake windows are still there to take the calls.
    if (tsObjectIsLive(shell)) shell->destroy();
  }
  // Pointer arguments travel as integers, so whatever they point to must stay alive until the
  // creation returns. The widget comes back unmanaged; a test that needs it realized manages it.
  TsMainWidgetRec* main(std::vector<TsArg> args = {}) {
    return static_cast<TsMainWidgetRec*>(tsCreateObject(
        "main", &tsMainWidgetClassRec, shell, args.data(), static_cast<Cardinal>(args.size())));
  }
  TsLogCapture capture;
  FakeDevice device;
  FakeScreen screen;
  FakeWindows windows;
  tswtest::ShellRec* shell = nullptr;
};

TEST_F(TsMainWidgetTest, CommandStringsAtCreationAndLater) {
  char name[] = "Order";
  Blob first = header(2).entry(5, "Print %1$s", "Print").entry(6, "Delete %s", "");
  // Only the address and length of the blob's bytes are held here, so the blob must outlive the
  // call that reads them.
  TsCountedData data{static_cast<std::uint32_t>(first.bytes.size()), first.bytes.data()};
  TsMainWidgetRec* m = main({{"objectName", reinterpret_cast<TsArgVal>(name)},
                             {"commandStrings", reinterpret_cast<TsArgVal>(&data)}});
  name[0] = 'X';  // the widget has its own copy
  EXPECT_EQ(m->getObjectName(), u"Order");
  EXPECT_EQ(m->commandStrings.count, 0u);  // emptied once parsed
  EXPECT_EQ(m->commandStrings.data, nullptr);
  ASSERT_EQ(m->commandTable.size(), 2u);
  // The name and the strings came in one argument list, and the name was already in place when the
  // strings were parsed.
  EXPECT_EQ(m->findCommandString(0x8005)->statusText, u"Print Order");
  EXPECT_EQ(m->findCommandString(0x8006)->statusText, u"Delete Order");
  // A second resource: id 0x8005 replaced in place, 0x8007 appended.
  Blob second = header(2).entry(7, "New", "").entry(5, "Print again", "tip");
  TsCountedData more{static_cast<std::uint32_t>(second.bytes.size()), second.bytes.data()};
  TsArg arg{"commandStrings", reinterpret_cast<TsArgVal>(&more)};
  m->setValues(&arg, 1);
  ASSERT_EQ(m->commandTable.size(), 3u);
  EXPECT_EQ(m->commandTable[0].statusText, u"Print again");
  EXPECT_EQ(m->commandTable[2].commandId, 0x8007u);
  // A wrong version: reported, the table as it was.
  Blob bad = header(1, 7).entry(9, "x", "");
  TsCountedData wrong{static_cast<std::uint32_t>(bad.bytes.size()), bad.bytes.data()};
  TsArg badArg{"commandStrings", reinterpret_cast<TsArgVal>(&wrong)};
  // Drops earlier reports so that the size check below counts this call's alone.
  capture.lines().clear();
  m->setValues(&badArg, 1);
  EXPECT_EQ(m->commandTable.size(), 3u);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text, "illegal version in TsNcommandStrings resource");
  EXPECT_EQ(capture.lines()[0].function, "TsMainWidgetRec::updateCmdStrings()");
  EXPECT_NE(capture.lines()[0].file.find("mwidget"), std::string::npos);
  EXPECT_EQ(capture.lines()[0].flags, TsLogCapture::kErrorFlags);
  // This main widget was given no children, and the key is answered with false.
  EXPECT_FALSE(m->handleAltKey(u'f'));
}

TEST_F(TsMainWidgetTest, CommandStatesGoToToolBarsAndMenusOnly) {
  TsMainWidgetRec* m = main();
  auto* bar =
      static_cast<TsToolBarWidgetRec*>(tsCreateObject("bar", &tsToolBarClassRec, m, nullptr, 0));
  auto* popup =
      static_cast<TsPopupMenuRec*>(tsCreateObject("popup", &tsPopupMenuClassRec, m, nullptr, 0));
  auto* other = tsCreateObject("other", &tsCompositeClassRec, m, nullptr, 0);
  (void)other;
  // A flat list of pairs, command id then state: 0x8001 has state 1 and 0x8002 has state 0. The
  // count is the number of longs, 4, not the number of pairs.
  std::int32_t states[] = {0x8001, 1, 0x8002, 0};
  TsLongArray list{4, states};
  TsArg arg{"cmdStateList", reinterpret_cast<TsArgVal>(&list)};
  m->setValues(&arg, 1);
  ASSERT_EQ(m->cmdStateList.count, 4u);
  EXPECT_NE(m->cmdStateList.values, states);  // its own copy
  states[1] = 99;
  EXPECT_EQ(m->cmdStateList.values[1], 1);
  // The children were created before the list was set, so they can only have got it by being
  // handed it from the main widget.
  EXPECT_EQ(bar->cmdStateList.count, 4u);
  EXPECT_EQ(popup->cmdStateList.count, 4u);
  // An odd list: reported, kept, not handed on.
  std::int32_t odd[] = {1, 2, 3};
  TsLongArray oddList{3, odd};
  TsArg oddArg{"cmdStateList", reinterpret_cast<TsArgVal>(&oddList)};
  capture.lines().clear();
  m->setValues(&oddArg, 1);
  // After an odd list the main widget and its children disagree on purpose: it holds the 3 new
  // entries while the tool bar still has the earlier 4.
  EXPECT_EQ(m->cmdStateList.count, 3u);
  EXPECT_EQ(bar->cmdStateList.count, 4u);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text, "odd number of entries in CmdStateList");
  EXPECT_EQ(capture.lines()[0].function, "TsMainWidgetRec::propagateCmdStateList()");
  // An empty list: count and pointer both empty.
  TsLongArray none{0, nullptr};
  TsArg noneArg{"cmdStateList", reinterpret_cast<TsArgVal>(&none)};
  m->setValues(&noneArg, 1);
  EXPECT_EQ(m->cmdStateList.values, nullptr);
}

TEST_F(TsMainWidgetTest, FocusMoves) {
  shell->map();
  windows.active = shell->nativeWindow;  // the focus goes only into the active shell
  TsMainWidgetRec* m = main();
  m->manageChild();
  // The shell was realized in the fixture, so managing the child is enough to realize it too.
  ASSERT_TRUE(m->isRealized());
  // Home on a window whose list has no traversable field: the window
  // itself takes the focus; the order is reset after it ran.
  windows.calls.clear();
  TsArg home{"moveFocus", 516};
  m->setValues(&home, 1);
  // Back at 0, the same order can be given again, as is done below with the same argument.
  EXPECT_EQ(m->moveFocus, 0);
  EXPECT_NE(std::find(windows.calls.begin(), windows.calls.end(), "setFocus main"),
            windows.calls.end());
  // With a focus list of fields: Home gives the first field the focus.
  TsFocusList list(shell, true);
  auto* a = static_cast<TsWidgetRec*>(tsCreateObject("a", &tsWidgetClassRec, m, nullptr, 0));
  auto* b = static_cast<TsWidgetRec*>(tsCreateObject("b", &tsWidgetClassRec, m, nullptr, 0));
  a->manageChild();
  b->manageChild();
  // The order of adding decides which field is first and which is last: a answers Home and b
  // answers End.
  list.addWidget(a, false);
  list.addWidget(b, false);
  m->setFocusList(&list);
  windows.calls.clear();
  m->setValues(&home, 1);
  EXPECT_NE(std::find(windows.calls.begin(), windows.calls.end(), "setFocus a"),
            windows.calls.end());
  TsArg end{"moveFocus", 517};
  windows.calls.clear();
  m->setValues(&end, 1);
  EXPECT_NE(std::find(windows.calls.begin(), windows.calls.end(), "setFocus b"),
            windows.calls.end());
  // The list is a local and is gone before the fixture destroys the shell, so it is emptied and
  // taken off the widget while both still exist.
  list.clear();
  m->setFocusList(nullptr);
}
