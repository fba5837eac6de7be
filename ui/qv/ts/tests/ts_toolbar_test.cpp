// The tool bar widget over a recording window layer: its reports, the
// records of its native bar, state entries before and after the window,
// the state query, set values and the click's call data (both builds).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_callback.h"
#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_fake_device.h"
#include "ts_notify.h"
#include "ts_quark.h"
#include "ts_toolbar.h"
#include "ts_toolkit.h"
#include "ts_widget.h"
#include "ts_widget_classes.h"
#include "ts_widgets.h"

using tswtest::FakeWindows;

namespace {
// Records what the widget asks of its bar; button states live here.
class RecordingBars : public TsToolBarWindows {
 public:
  // Hands the image's own address back as its bitmap, so a test can compare a record or a freed
  // entry directly with &bars.image1. The address of broken is the one input that fails; otherwise
  // the flag stays as the caller set it.
  void* makeBitmap(void* image, bool* failed) override {
    if (image == &broken) {
      *failed = true;
      return nullptr;
    }
    return image;
  }
  void* blankBitmap() override { return &blank; }
  void freeBitmap(void* b) override { freed.push_back(b); }
  // Keeps copies of the creation data and the records for the tests to inspect. A record with a
  // null bitmap is a separator and gets no button number: image, null, image gives two buttons.
  // The count is added to and not reset here, so one object of this class serves one bar creation.
  void* create(TsWidgetRec* widget, const TsToolBarCreate& h,
               const std::vector<TsToolRecord>& r) override {
    how = h;
    records = r;
    for (const TsToolRecord& x : r)
      if (x.bitmap) ++buttons;
    // Buttons start at 1, the state the widget also answers for a button without a pending entry.
    states.assign(buttons, 1);
    // A window of the recording window system, which also destroys it.
    return TsWindowSystem::instance().createWidgetWindow(widget, h.parent, u"tools", 0, 0, 0, 0,
                                                         0, 0);
  }
  void setTitle(void*, const std::u16string& t) override { title = t; }
  // Logs the call before the range check, so applied would also show a write to a number the bar
  // does not have. Numbers count from 1: button 2 is states[1].
  void setButtonState(void*, std::uint32_t n, std::uint32_t s) override {
    applied.push_back({n, s});
    if (n >= 1 && n <= states.size()) states[n - 1] = s;
  }
  // Refuses 0 and numbers past the last button, and then leaves *s untouched.
  bool buttonState(void*, std::uint32_t n, std::uint32_t* s) override {
    if (n < 1 || n > states.size()) return false;
    *s = states[n - 1];
    return true;
  }
  // The fixed answer that the gravity query has to bring back once the bar is realized.
  std::uint32_t position(void*) override { return 4; }

  // Their addresses serve as images and bitmaps; the int values are not read.
  int image1 = 0, image2 = 0, broken = 0, blank = 0;
  TsToolBarCreate how;
  std::vector<TsToolRecord> records;
  std::size_t buttons = 0;
  std::vector<std::uint32_t> states;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> applied;
  std::vector<void*> freed;
  std::u16string title;
};

// The members are built before the constructor body runs, so the fake screen and window system
// stand before the display is initialized. They go away after the destructor body, so bars is
// still alive while the shell is destroyed.
class TsToolBarTest : public testing::Test {
 protected:
  TsToolBarTest() : screen(device) {
    TsToolBarWindows::install(&bars);
    TsDisplay::instance().initialize();
    shell = static_cast<tswtest::ShellRec*>(
        tsCreateShell("shell", &tswtest::shellClass, &tswtest::shellClass, nullptr, 0));
    shell->topRealize();
    main = static_cast<TsMainWidgetRec*>(
        tsCreateObject("main", &tsMainWidgetClassRec, shell, nullptr, 0));
    // Drops what the set-up may have logged, so a test sees its own reports from the first line
    // on.
    capture.lines().clear();
  }
  ~TsToolBarTest() override {
    // The shell goes first, while bars is still installed, so that bitmaps freed on the way still
    // reach it.
    if (tsObjectIsLive(shell)) shell->destroy();
    TsToolBarWindows::install(nullptr);
  }
  // Creates the widget under main but no window; a test calls createWindow itself when it wants
  // the records.
  TsToolBarWidgetRec* bar(std::vector<TsArg> args) {
    return static_cast<TsToolBarWidgetRec*>(tsCreateObject(
        "tools", &tsToolBarClassRec, main, args.data(), static_cast<Cardinal>(args.size())));
  }
  static TsArgVal val(const void* p) { return reinterpret_cast<TsArgVal>(p); }
  void set(TsToolBarWidgetRec* w, std::vector<TsArg> args) {
    w->setValues(args.data(), static_cast<Cardinal>(args.size()));
  }

  RecordingBars bars;
  TsLogCapture capture;
  // Has to stay above screen, whose constructor is given it.
  FakeDevice device;
  FakeScreen screen;
  FakeWindows windows;
  tswtest::ShellRec* shell = nullptr;
  TsMainWidgetRec* main = nullptr;
};
}  // namespace

TEST_F(TsToolBarTest, ImagesWithANullOneGiveTwoButtonsAndASeparator) {
  void* images[] = {&bars.image1, nullptr, &bars.image2};
  TsPointerArray list{3, images};
  const char strings[] = "\0\0";  // three empty texts
  // The two written NULs and the literal's own terminator make 3 bytes, one text for each image
  // entry.
  TsCountedData texts{3, const_cast<char*>(strings)};
  // Commands and types have an entry for each button, not for each image: two for three images.
  std::int32_t commands[] = {5, 6};
  TsLongArray cmds{2, commands};
  std::int32_t types[] = {2, 1};
  TsLongArray typeList{2, types};
  TsToolBarWidgetRec* w = bar({{"imageList", val(&list)},
                               {"stringArray", val(&texts)},
                               {"commandList", val(&cmds)},
                               {"typeList", val(&typeList)}});
  EXPECT_TRUE(capture.texts().empty());
  EXPECT_FALSE(w->lists.invalid());
  w->createWindow(nullptr);
  w->windowCreated();
  ASSERT_EQ(bars.records.size(), 3u);
  EXPECT_EQ(bars.records[0].bitmap, &bars.image1);
  // The bar gets the command with 0x8000 added: 5 becomes 0x8005.
  EXPECT_EQ(bars.records[0].commandId, 0x8005u);
  EXPECT_EQ(bars.records[1].bitmap, nullptr);  // the separator
  EXPECT_EQ(bars.records[1].commandId, 0u);
  // The separator uses up no type entry, so types[1] lands in the third record.
  EXPECT_EQ(bars.records[2].type, 1);  // button 2: a check button
  EXPECT_FALSE(bars.how.textMode);
  EXPECT_FALSE(bars.how.barMode);
  EXPECT_EQ(bars.how.buttonWidth, -1);
  // Gravity is read back from the bar once realized.
  std::uint32_t gravity = 9;
  // The argument carries the address to write to; the 9 put there beforehand shows that the 4 came
  // from the bar.
  TsArg g{"gravity", val(&gravity)};
  w->getValues(&g, 1);
  EXPECT_EQ(gravity, 4u);
  w->destroy();
  // The widget frees the bitmaps it made, in record order; the separator has none to free.
  EXPECT_EQ(bars.freed, (std::vector<void*>{&bars.image1, &bars.image2}));
}

TEST_F(TsToolBarTest, TextsOnlyGetTheBlankBitmapInTextMode) {
  const char strings[] = "Fill in\0\0Clear";  // the last NUL left out of the length
  // 7 + 1 + 1 + 5 characters make 14 bytes, so "Clear" ends at the length and not at a NUL. The
  // empty text between the two NULs becomes the separator, which is why two commands suffice.
  TsCountedData texts{sizeof strings - 1, const_cast<char*>(strings)};
  std::int32_t commands[] = {1, 2};
  TsLongArray cmds{2, commands};
  TsToolBarWidgetRec* w = bar({{"stringArray", val(&texts)}, {"commandList", val(&cmds)}});
  EXPECT_TRUE(capture.texts().empty());
  w->createWindow(nullptr);
  ASSERT_EQ(bars.records.size(), 3u);
  EXPECT_TRUE(bars.how.textMode);
  EXPECT_EQ(bars.records[0].bitmap, &bars.blank);
  EXPECT_EQ(bars.records[0].text, u"Fill in");
  EXPECT_EQ(bars.records[2].text, u"Clear");
  EXPECT_EQ(bars.records[1].bitmap, nullptr);
}

TEST_F(TsToolBarTest, InconsistentListsAreReportedAndGetNoWindow) {
  void* images[] = {&bars.image1, &bars.broken};
  TsPointerArray list{2, images};
  // 0x3000 is one above 0x2FFF, the command the click test uses.
  std::int32_t commands[] = {1, 0x3000};
  TsLongArray cmds{2, commands};
  TsToolBarWidgetRec* w = bar({{"imageList", val(&list)}, {"commandList", val(&cmds)}});
  EXPECT_EQ(capture.texts(),
            (std::vector<std::string>{"createBitmap failed",
                                      "incorrect number of entries in commandlist",
                                      "Command-ID too large"}));
  // Creation still returns a widget; the error is remembered in its lists, and createWindow then
  // gives up before the bar's create is reached.
  EXPECT_TRUE(w->lists.invalid());
  w->createWindow(nullptr);
  EXPECT_FALSE(w->isRealized());
  EXPECT_TRUE(bars.records.empty());
}

TEST_F(TsToolBarTest, StatesBeforeAndAfterTheWindow) {
  void* images[] = {&bars.image1, &bars.image2};
  TsPointerArray list{2, images};
  std::int32_t commands[] = {7, 8};
  TsLongArray cmds{2, commands};
  TsToolBarWidgetRec* w = bar({{"imageList", val(&list)}, {"commandList", val(&cmds)}});
  TsToolkit kit;

  // Without a window: the entries answer, unknown buttons are 1, beyond the bar 0.
  std::int32_t pairs[] = {2, 3};
  // The count is in numbers, not pairs: 2 numbers are one entry, button 2 with state 3.
  TsLongArray stateList{2, pairs};
  set(w, {{"stateList", val(&stateList)}});
  EXPECT_EQ(kit.toolBarGetButtonState(w, 2), 3);
  EXPECT_EQ(kit.toolBarGetButtonState(w, 1), 1);
  capture.lines().clear();
  EXPECT_EQ(kit.toolBarGetButtonState(w, 3), 0);
  EXPECT_EQ(kit.toolBarGetButtonState(w, -1), 0);
  // The two calls, one past the end and one negative, each leave one report.
  EXPECT_EQ(capture.texts(), (std::vector<std::string>(2, "Button index out of range")));

  // The window takes the pending entries once.
  w->createWindow(nullptr);
  w->windowCreated();
  // Button 1 had no entry, so nothing is written for it.
  EXPECT_EQ(bars.applied, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 3}}));
  EXPECT_EQ(kit.toolBarGetButtonState(w, 2), 3);

  // "button" without "buttonState": reported, nothing taken.
  capture.lines().clear();
  set(w, {{"button", 1}});
  EXPECT_EQ(capture.texts(),
            (std::vector<std::string>{"DsNbuttonState and DsNbutton must be specified together"}));
  EXPECT_EQ(w->button, 0u);
  // Still the single write from the window's creation.
  EXPECT_EQ(bars.applied.size(), 1u);
  // Both: applied, then reset to 0 and -1.
  set(w, {{"button", 1}, {"buttonState", 0}});
  EXPECT_EQ(w->button, 0u);
  // With both fields back at their resting values, the next set has to name button and state
  // together again.
  EXPECT_EQ(w->buttonState, 0xFFFFFFFFu);
  EXPECT_EQ(kit.toolBarGetButtonState(w, 1), 0);

  // Command states: (8, 2) checks and enables button 2.
  std::int32_t cmdPairs[] = {8, 2};
  TsLongArray cmdStates{2, cmdPairs};
  set(w, {{"cmdStateList", val(&cmdStates)}});
  EXPECT_EQ(kit.toolBarGetButtonState(w, 2), 3);

  // A state list together with a command-state list that matches nothing:
  // the state list's entries are applied in the same call.
  std::int32_t more[] = {1, 1};
  TsLongArray moreList{2, more};
  std::int32_t nothing[] = {99, 1};
  TsLongArray nothingList{2, nothing};
  set(w, {{"stateList", val(&moreList)}, {"cmdStateList", val(&nothingList)}});
  EXPECT_EQ(kit.toolBarGetButtonState(w, 1), 1);
  EXPECT_EQ(bars.applied.back(), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
}

TEST_F(TsToolBarTest, AClickReportsTheCommandValueAndDetail) {
  void* images[] = {&bars.image1};
  TsPointerArray list{1, images};
  std::int32_t commands[] = {0x2FFF};
  TsLongArray cmds{1, commands};
  TsToolBarWidgetRec* w = bar({{"imageList", val(&list)}, {"commandList", val(&cmds)}});
  // Static because a lambda without captures, as a plain function pointer needs, can still reach
  // it. It outlives the test body and is therefore cleared first.
  static std::vector<std::pair<std::int32_t, std::uint32_t>> seen;
  seen.clear();
  TsCallbackProc proc = [](TsObjectRec*, TsPointer, TsPointer data) {
    auto* n = static_cast<TsNotifyData*>(data);
    seen.push_back({n->value, n->detail});
    return 0;
  };
  w->addCallback(tsQuark("selectCallback"), new TsFunctionCallback(w, proc, nullptr));
  // 0xAFFF is 0x8000 + 0x2FFF; the callback has to see the command as it was given, and the second
  // argument as detail.
  w->callSelectCallback(0xAFFF, 1);
  w->callSelectCallback(0xAFFF, 2);
  EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, std::uint32_t>>{{0x2FFF, 1}, {0x2FFF, 2}}));
}

TEST_F(TsToolBarTest, AFollowedBarThatIsGoneCountsAsNone) {
  void* images[] = {&bars.image1};
  TsPointerArray list{1, images};
  std::int32_t commands[] = {1};
  TsLongArray cmds{1, commands};
  TsToolBarWidgetRec* first = bar({{"imageList", val(&list)}, {"commandList", val(&cmds)}});
  TsToolBarWidgetRec* second = bar(
      {{"imageList", val(&list)}, {"commandList", val(&cmds)}, {"inLineWith", val(first)}});
  EXPECT_EQ(second->followed(), first);
  // The first bar goes before the second has a window, so the second must drop its reference by
  // itself and create its bar with nothing to follow.
  first->destroy();
  EXPECT_EQ(second->followed(), nullptr);
  second->createWindow(nullptr);
  EXPECT_EQ(bars.how.followBar, nullptr);
}
