// The form's control widgets in real windows under a plain test shell:
// their resource defaults, the window styles they create, their failure
// texts, and input sent with SendInput reaching their callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qortest.h"
#include "qv_controls.h"
#include "qv_test_frame.h"
#include "qv_test_windows.h"
#include "ts_callback.h"
#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_controls.h"
#include "ts_display.h"
#include "ts_focus.h"
#include "ts_image.h"
#include "ts_names.h"
#include "ts_quark.h"
#include "ts_toolkit.h"
#include "ts_widget_classes.h"

namespace {

using qvtest::chord;
using qvtest::clickAt;
using qvtest::hwndOf;
using qvtest::key;
using qvtest::pointerAway;
using qvtest::press;
using qvtest::pumpPending;
using qvtest::pumpUntil;

// Reads the style from the live window, not from the widget record, so the tests see what Windows
// really holds. Callers mask out WS_VISIBLE where the pinned style leaves it out.
DWORD styleOf(TsObjectRec* w) {
  return static_cast<DWORD>(GetWindowLongPtrW(hwndOf(w), GWL_STYLE));
}

// The test's parent: a shell widget in a plain popup window (the test
// display has no window manager), shown without activation.
class ParentWnd : public QvCWnd {
 public:
  using QvCWnd::QvCWnd;
};
class ParentRec : public tswtest::ShellRec {
 public:
  using tswtest::ShellRec::ShellRec;
  ParentRec(const ParentRec&) = default;
  TS_OBJECT_CLONE(ParentRec)
  void createWindow(void*) override {
    // The static registers the window class at the first call and hands the same name to the
    // parents of later tests.
    static const wchar_t* cls =
        fw::Window::registerClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
    auto* wnd = new ParentWnd(this);
    // A RECT holds edges, not sizes: with the fixture's x 40 and width 400 the right edge is 440,
    // with y 40 and height 300 the bottom is 340.
    RECT r{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
    // When the native window can't be made the wrapper is deleted here and nativeWindow is left
    // alone, so the widget never points at a dead wrapper. SetUp's isRealized assertion then ends
    // the test.
    if (!wnd->createEx(0, cls, L"form", WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, r, nullptr, 0)) {
      delete wnd;
      return;
    }
    // The pointer is stored as a QvCCore, the type that code reading nativeWindow casts it back
    // to, as the check box test does. Storing the derived pointer could give a wrong address after
    // that cast.
    nativeWindow = static_cast<QvCCore*>(wnd);
  }
  void map() override {
    ShowWindow(hwndOf(this), SW_SHOWNOACTIVATE);
    // This override doesn't call the base class, so it has to record the visible state itself.
    visible = 1;
  }
};
tswtest::Class<ParentRec> parentClass(&tswtest::shellClass, "TestFormParentClassRec", nullptr, 0);

// What the callbacks saw, in order: "widget list detail".
std::vector<std::string> g_calls;
// One function serves any notify list: the closure argument is the list's name, put there by
// record(). Widget "ok" with value 0 and detail 1 on its activate list becomes "ok
// activateCallback {0, 1}".
int recordNotify(TsObjectRec* w, TsPointer list, TsPointer data) {
  auto* d = static_cast<TsNotifyData*>(data);
  g_calls.push_back(std::string(w->name) + " " + static_cast<const char*>(list) + " {" +
                    std::to_string(d->value) + ", " + std::to_string(d->detail) + "}");
  return 0;
}
// The note is written before destroy(), because w must not be touched once that call has returned.
int destroySelf(TsObjectRec* w, TsPointer, TsPointer) {
  g_calls.push_back("destroy");
  w->destroy();
  return 0;
}
// A push button that notes the redisplay answers of its set-values.
std::vector<bool> g_redisplay;
// The note is taken before the base class runs and the base still does its work, so the button
// behaves as a plain push button does. One setValues call should leave one entry in g_redisplay.
class NotingButton : public TsPushButtonWidgetRec {
 public:
  using TsPushButtonWidgetRec::TsPushButtonWidgetRec;
  NotingButton(const NotingButton&) = default;
  TS_OBJECT_CLONE(NotingButton)
  void afterSetValues(TsObjectRec* current, Boolean redisplay) override {
    g_redisplay.push_back(redisplay != 0);
    TsPushButtonWidgetRec::afterSetValues(current, redisplay);
  }
};
TsClassRecOf<NotingButton, TsPushButtonClassRec> notingButtonClass(&tsPushButtonClassRec,
                                                                   "TestNotingButtonClassRec",
                                                                   nullptr, 0);

// The list name does two jobs: its quark finds the callback list, and the same text goes along as
// closure for recordNotify to print. The const_cast only fits it to the closure type; recordNotify
// just reads it.
void record(TsObjectRec* w, const char* list) {
  w->addCallback(tsQuark(list), new TsFunctionCallback(w, recordNotify, const_cast<char*>(list)));
}

// A focus list that notes its flushes among the callbacks.
class NotingFocusList : public tswtest::FocusList {
 public:
  // The base class is not called, so this list reports no widget's changes; it only shows when a
  // flush was asked for. Tests that need real marks and reports put a TsFocusList in its place as
  // the parent's currentList.
  void flushChanged(bool markLast) override {
    g_calls.push_back(markLast ? "flush true" : "flush false");
  }
};

}  // namespace

// Base of the control tests. SetUp makes one realized and mapped parent whose currentList is the
// noting list; make() adds children to it and TearDown destroys it. Tests that install a list of
// their own work on parent->currentList directly.
class QvFormTest : public testing::Test {
 protected:
  void SetUp() override {
    qvInstallWindowSystem();
    pointerAway();
    TsDisplay::instance().initialize();
    // g_calls is a global and outlives a test, so notes left by the previous one are dropped
    // before the parent exists.
    g_calls.clear();
    TsArg geo[] = {{TsN_x, 40}, {TsN_y, 40}, {TsN_width, 400}, {TsN_height, 300}};
    parent = static_cast<ParentRec*>(tsCreateShell("form", &parentClass, &parentClass, geo, 4));
    parent->topRealize();
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests can use
    // the parent's window without checking it again. TearDown still runs.
    ASSERT_TRUE(parent->isRealized());
    parent->map();
    // The list is a member of the fixture, and TearDown destroys the parent before the members go,
    // so the pointer stays valid for the parent's whole life.
    parent->currentList = &focusList;
  }
  void TearDown() override {
    // A test may have destroyed the parent itself, hence the check.
    if (tsObjectIsLive(parent)) parent->destroy();
    pumpPending();
    pointerAway();
    // No native window object may be left. Several tests leave their widgets to the parent, so
    // destroying it has to take the children's windows with it, or this count is not 0.
    EXPECT_EQ(fw::Window::mapSize(), 0u);
  }
  // Creates a child of the parent and manages it, after which the tests expect it to be realized.
  // The geometry comes first and the extra resources follow. A width or height of 0 asks the
  // widget for its automatic size. Pointers inside the extra arguments must stay valid at least
  // until the call returns.
  template <typename Rec>
  Rec* make(const char* name, TsObjectClassRec* cls, int x, int y, int w, int h,
            std::vector<TsArg> more = {}) {
    std::vector<TsArg> args = {{TsN_x, x}, {TsN_y, y}, {TsN_width, w}, {TsN_height, h}};
    args.insert(args.end(), more.begin(), more.end());
    // This cast is not checked: cls must create a Rec or a class derived from it.
    auto* rec = static_cast<Rec*>(
        tsCreateObject(name, cls, parent, args.data(), static_cast<Cardinal>(args.size())));
    rec->manageChild();
    return rec;
  }
  // The parent is brought to the front and made active before the focus is set, because keys sent
  // with SendInput go to the foreground window's thread. The assertion at the end leaves only this
  // helper; the calling test goes on after a failure.
  void focus(TsObjectRec* w) {
    SetForegroundWindow(hwndOf(parent));
    SetActiveWindow(hwndOf(parent));
    SetFocus(hwndOf(w));
    pumpPending();
    ASSERT_EQ(GetFocus(), hwndOf(w));
  }
  ParentRec* parent = nullptr;
  NotingFocusList focusList;
};

// ---- Push button ----

TEST_F(QvFormTest, PushButtonResourceDefaults) {
  struct Row {
    TsObjectClassRec* cls;
    std::uint32_t top, bottom, left, right;
  };
  const Row rows[] = {{&tsPushButtonClassRec, 3, 3, 3, 3}, {&tsMenuButtonClassRec, 4, 4, 6, 6}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cls->className());
    // The button is created but not managed, so the defaults are read from a widget without a
    // window.
    TsObjectRec* b = tsCreateObject("b", row.cls, parent, nullptr, 0);
    // The starting value 7 is neither true nor false, so finding 0 afterwards proves that
    // getValues wrote the variable. The margins start at 0 for the same reason, as none of the
    // expected ones is 0.
    Boolean showAsDefault = 7;
    std::uint32_t top = 0, bottom = 0, left = 0, right = 0;
    // getValues writes through these addresses, so each variable has the type of its resource:
    // Boolean for the flag, 32 bits for the margins. The count passed below must match the number
    // of entries.
    TsArg get[] = {{TsN_showAsDefault, reinterpret_cast<TsArgVal>(&showAsDefault)},
                   {TsN_marginTop, reinterpret_cast<TsArgVal>(&top)},
                   {TsN_marginBottom, reinterpret_cast<TsArgVal>(&bottom)},
                   {TsN_marginLeft, reinterpret_cast<TsArgVal>(&left)},
                   {TsN_marginRight, reinterpret_cast<TsArgVal>(&right)}};
    b->getValues(get, 5);
    EXPECT_EQ(showAsDefault, 0);
    EXPECT_EQ(top, row.top);
    EXPECT_EQ(bottom, row.bottom);
    EXPECT_EQ(left, row.left);
    EXPECT_EQ(right, row.right);
    EXPECT_EQ(static_cast<TsPushButtonWidgetRec*>(b)->activateCallback, nullptr);
    b->destroy();
  }
}

TEST_F(QvFormTest, PushButtonStyleTextAndDefaultLook) {
  // The style pinned for the window, the default look applied at creation
  // when it was set before, the label as the window's text.
  struct Row {
    Boolean showAsDefault;
    DWORD style;
  };
  // The two styles differ in the lowest bit, which is BS_DEFPUSHBUTTON. The common part is
  // WS_CHILD with WS_CLIPSIBLINGS.
  const Row rows[] = {{0, 0x44000000u}, {1, 0x44000001u}};
  for (const Row& row : rows) {
    auto* b = make<TsPushButtonWidgetRec>(
        "ok", &tsPushButtonClassRec, 10, 10, 80, 24,
        {{TsN_label, reinterpret_cast<TsArgVal>("Save")}, {TsN_showAsDefault, row.showAsDefault}});
    ASSERT_TRUE(b->isRealized());
    // WS_VISIBLE depends on whether the window is shown already, so it is left out of the
    // comparison.
    EXPECT_EQ(styleOf(b) & ~WS_VISIBLE, row.style);
    EXPECT_EQ(GetDlgCtrlID(hwndOf(b)), 0);
    EXPECT_EQ(TsControlWindows::instance().text(b->window()), u"Save");
    // The way back from the handle to the widget must work too, since native events arrive with a
    // handle.
    EXPECT_EQ(QvCCore::fromHandle(hwndOf(b))->widget, b);
    // Destroyed and pumped within the loop, so the next row starts with no window or queued
    // message of this one.
    b->destroy();
    pumpPending();
  }
}

// The rows run on one button and build on each other: the look goes 0, 0, 1, 1, 0, so the second
// and the fourth of these values ask for no redisplay while the other changes do. Reordering the
// rows changes the expected answers.
TEST_F(QvFormTest, PushButtonSetValuesAsksRedisplayOnlyForChanges) {
  auto* b = make<NotingButton>("ok", &notingButtonClass, 10, 10, 80, 24);
  struct Row {
    const char* what;
    const char* resource;
    TsArgVal value;
    bool redisplay;
    DWORD defaultBit;
  };
  const Row rows[] = {
      {"same look", TsN_showAsDefault, 0, false, 0},
      {"default look", TsN_showAsDefault, 1, true, 1},
      {"again", TsN_showAsDefault, 1, false, 1},
      {"normal look", TsN_showAsDefault, 0, true, 0},
      {"insensitive", TsN_sensitive, 0, true, 0},
      {"still insensitive", TsN_sensitive, 0, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    g_redisplay.clear();
    TsArg arg{row.resource, row.value};
    b->setValues(&arg, 1);
    // One setValues call must give exactly one answer; the assertion also guards the index below.
    ASSERT_EQ(g_redisplay.size(), 1u);
    EXPECT_EQ(g_redisplay[0], row.redisplay);
    // BS_DEFPUSHBUTTON is 1, so the masked style is the 0 or 1 of the table. The two sensitivity
    // rows must leave the look as it was.
    EXPECT_EQ(styleOf(b) & BS_DEFPUSHBUTTON, row.defaultBit);
  }
}

TEST_F(QvFormTest, PushButtonActivatesAfterTheFieldsReport) {
  auto* b = make<TsPushButtonWidgetRec>("ok", &tsPushButtonClassRec, 10, 10, 80, 24,
                                        {{TsN_label, reinterpret_cast<TsArgVal>("OK")}});
  record(b, TsN_activateCallback);
  // Each way of pressing gives one activation, right after the shell's
  // changed fields were flushed (the key events flush on their own too).
  const std::vector<std::string> once = {"flush false", "ok activateCallback {0, 1}"};
  // Waits for something other than a flush to arrive, takes the notes and empties the global for
  // the next way of pressing. Extra flushes at the front are then dropped: flush, flush, activate
  // becomes flush, activate.
  auto activation = [&] {
    // The test for emptiness must come first, as back() may not be called on an empty vector.
    pumpUntil([] { return !g_calls.empty() && g_calls.back() != "flush false"; });
    pumpPending();
    std::vector<std::string> calls = g_calls;
    g_calls.clear();
    // The size check keeps index 1 valid and stops at two entries. Two flushes without an
    // activation therefore stay as they are and fail the comparison.
    while (calls.size() > 2 && calls[0] == "flush false" && calls[1] == "flush false")
      calls.erase(calls.begin());
    return calls;
  };
  SendMessageW(hwndOf(b), BM_CLICK, 0, 0);
  EXPECT_EQ(activation(), once) << "BM_CLICK";
  // The key presses below go to the focused window, while BM_CLICK above needed no focus.
  focus(b);
  press(VK_RETURN);
  EXPECT_EQ(activation(), once) << "Enter";
  // Ctrl+Enter is a character event: no activation.
  key(VK_CONTROL, false);
  press(VK_RETURN);
  // Ctrl is released before the messages are pumped and before the next key is sent, otherwise the
  // Space below would arrive as Ctrl+Space.
  key(VK_CONTROL, true);
  pumpPending();
  // A flush is allowed here, so only notes of an activation count as failures.
  for (const std::string& c : g_calls) EXPECT_EQ(c.find("activate"), std::string::npos) << c;
  // The flushes noted during Ctrl+Enter must not be taken for those of the Space press.
  g_calls.clear();
  press(VK_SPACE);
  EXPECT_EQ(activation(), once) << "Space";
  clickAt(hwndOf(b));
  EXPECT_EQ(activation(), once) << "mouse click";
  pointerAway();
}

TEST_F(QvFormTest, PushButtonDestroyedByItsOwnCallback) {
  auto* b = make<TsPushButtonWidgetRec>("ok", &tsPushButtonClassRec, 10, 10, 80, 24);
  b->addCallback(tsQuark(TsN_activateCallback), new TsFunctionCallback(b, destroySelf, nullptr));
  // The handle is taken while the widget lives; after the click b is gone and can't be asked for
  // it.
  HWND h = hwndOf(b);
  // The message is handled synchronously, so the button is destroyed while its own click is still
  // being processed. Whatever runs after the callback must not touch the widget.
  SendMessageW(h, BM_CLICK, 0, 0);
  pumpPending();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"flush false", "destroy"}));
  // From here b is a dangling pointer and is used for nothing but this question.
  EXPECT_FALSE(tsObjectIsLive(b));
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(QvFormTest, PushButtonWindowFailure) {
  // Without control windows no window is made: the failure is reported and
  // the look, font and text steps are skipped.
  TsControlWindows::install(nullptr);
  // The capture starts before the widget is created, since the failure is logged during creation.
  TsLogCapture capture;
  auto* b = make<TsPushButtonWidgetRec>("ok", &tsPushButtonClassRec, 10, 10, 80, 24,
                                        {{TsN_showAsDefault, 1}});
  // The control windows are put back before the first assertion. The ASSERT below may leave the
  // test early, and later tests would then have no control windows.
  qvInstallControlWindows();
  EXPECT_FALSE(b->isRealized());
  // Exactly one line: a skipped step that ran after all and complained about the missing window
  // would add another.
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].function, "TsPushButtonWidgetRec::createWindow()");
  EXPECT_EQ(capture.lines()[0].text,
            "Create window failed for widget \"ok\" of widget class \"TsPushButtonClassRec\"");
}

// ---- List box ----

namespace {
using namespace std::string_literals;
// Prints the selection as {item id, count, reason, last}. Item 2 picked alone in "list" gives
// "list {2, 1, 0, 1}".
int recordSelection(TsObjectRec* w, TsPointer, TsPointer data) {
  auto* d = static_cast<TsListSelectionData*>(data);
  g_calls.push_back(std::string(w->name) + " {" + std::to_string(d->itemId) + ", " +
                    std::to_string(d->count) + ", " + std::to_string(d->reason) + ", " +
                    std::to_string(d->last) + "}");
  return 0;
}
// Wraps the bytes in a counted block. The block itself stays alive in keep, at an address that
// doesn't move when the vector grows, but its pointer leads into the caller's string. The blob
// must therefore live until the widget has read it. The count is needed because the bytes contain
// NULs.
TsArg itemsArg(const std::string& blob) {
  static std::vector<std::unique_ptr<TsCountedData>> keep;
  keep.push_back(std::make_unique<TsCountedData>(
      TsCountedData{static_cast<std::uint32_t>(blob.size()), const_cast<char*>(blob.data())}));
  return {TsN_stringArray, reinterpret_cast<TsArgVal>(keep.back().get())};
}
int lbCount(TsObjectRec* w) { return static_cast<int>(SendMessageW(hwndOf(w), LB_GETCOUNT, 0, 0)); }
// Writes each row as [text=item data], for example "[red=1][green=2]". LB_GETTEXT copies without a
// bound, so item texts must stay below 64 characters, and they must be plain ASCII to survive the
// narrowing.
std::string lbItems(TsObjectRec* w) {
  std::string s;
  for (int i = 0; i < lbCount(w); ++i) {
    wchar_t text[64] = {};
    SendMessageW(hwndOf(w), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    LRESULT data = SendMessageW(hwndOf(w), LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    std::wstring t(text);
    s += "[" + std::string(t.begin(), t.end()) + "=" + std::to_string(data) + "]";
  }
  return s;
}
// Joins the indexes of the selected rows, so "02" means rows 0 and 2. This stays readable for
// lists of up to ten rows only.
std::string lbSelected(TsObjectRec* w) {
  std::string s;
  for (int i = 0; i < lbCount(w); ++i)
    if (SendMessageW(hwndOf(w), LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) s += std::to_string(i);
  return s;
}
// The notification the control sends its parent when the user selects.
void notifyParent(TsObjectRec* w, WORD code) {
  // Selecting with LB_SETCURSEL or LB_SETSEL sends no notification, so the tests send it
  // themselves: the control's id in the low word, the code in the high word and the control's
  // handle as lParam.
  HWND h = hwndOf(w);
  SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code),
               reinterpret_cast<LPARAM>(h));
}
// Pairs of text and id, each ended by a NUL. The s suffix keeps the bytes after the first NUL. The
// literals are split after each NUL because a digit right behind "\0" would be read as part of an
// octal escape: "\01" is one character.
const std::string kColours =
    "red\0"s
    "1\0"s
    "green\0"s
    "2\0"s
    "blue\0"s
    "3\0"s;
}  // namespace

TEST_F(QvFormTest, ListBoxResourceDefaults) {
  auto* l =
      static_cast<TsListBoxWidgetRec*>(tsCreateObject("l", &tsListBoxClassRec, parent, nullptr, 0));
  // The starting values differ from the expected ones, 9 where 0 is expected and 0 elsewhere, so a
  // value that getValues failed to write is noticed.
  std::int32_t selectedId = 0;
  std::uint32_t minWidth = 0, minWindowSize = 0, maxWindowSize = 9, shadow = 0, columns = 9,
                itemCount = 9;
  Boolean selected = 0, multi = 9, sync = 9;
  TsArg get[] = {{TsN_minWidth, reinterpret_cast<TsArgVal>(&minWidth)},
                 {TsN_minWindowSize, reinterpret_cast<TsArgVal>(&minWindowSize)},
                 {TsN_maxWindowSize, reinterpret_cast<TsArgVal>(&maxWindowSize)},
                 {TsN_shadowThickness, reinterpret_cast<TsArgVal>(&shadow)},
                 {TsN_columns, reinterpret_cast<TsArgVal>(&columns)},
                 {TsN_itemCount, reinterpret_cast<TsArgVal>(&itemCount)},
                 {TsN_selected, reinterpret_cast<TsArgVal>(&selected)},
                 {TsN_allowMultiSelection, reinterpret_cast<TsArgVal>(&multi)},
                 {TsN_synchronized, reinterpret_cast<TsArgVal>(&sync)}};
  l->getValues(get, 9);
  EXPECT_EQ(minWidth, 1u);
  EXPECT_EQ(minWindowSize, 1u);
  EXPECT_EQ(maxWindowSize, 0u);
  EXPECT_EQ(shadow, 2u);
  EXPECT_EQ(columns, 0u);
  EXPECT_EQ(itemCount, 0u);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(multi, 0);
  EXPECT_EQ(sync, 0);
  // The one-shot order is -2 in the record; read back it is the window's
  // answer (-1 without a window).
  EXPECT_EQ(static_cast<std::int32_t>(l->selectedId), -2);
  TsArg getId{TsN_selectedId, reinterpret_cast<TsArgVal>(&selectedId)};
  // Asked for on its own, so the answer can be compared with the -2 still standing in the record.
  l->getValues(&getId, 1);
  EXPECT_EQ(selectedId, -1);
  EXPECT_EQ(l->textMargin, 5);
  EXPECT_EQ(l->lastReportedId, -2);
  l->destroy();
}

TEST_F(QvFormTest, ListBoxStylesItemsAndTheMissingId) {
  struct Row {
    Boolean multi;
    DWORD style;
  };
  // The multiple selection style adds 0x808 to the single one, which is LBS_MULTIPLESEL with
  // LBS_EXTENDEDSEL.
  for (const Row& row : {Row{0, 0x44300001u}, Row{1, 0x44300809u}}) {
    SCOPED_TRACE(row.multi ? "multi" : "single");
    // A new capture for each row, so the count of one line below holds for this list alone.
    TsLogCapture capture;
    // "grey" is added as a text with no id behind it, which makes the last pair incomplete.
    auto* l = make<TsListBoxWidgetRec>(
        "list", &tsListBoxClassRec, 10, 10, 120, 0,
        {{TsN_allowMultiSelection, row.multi}, itemsArg(kColours + "grey"s)});
    ASSERT_TRUE(l->isRealized());
    // The scroll bar bits are masked on both sides, as the control changes them itself when its
    // content does or doesn't fit.
    EXPECT_EQ(styleOf(l) & ~(WS_VISIBLE | WS_VSCROLL | WS_HSCROLL),
              row.style & ~(WS_VSCROLL | WS_HSCROLL));
    EXPECT_TRUE(GetWindowLongPtrW(hwndOf(l), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(GetDlgCtrlID(hwndOf(l)), 0);
    // The text without id is shown without data and reported.
    EXPECT_EQ(lbItems(l), "[red=1][green=2][blue=3][grey=0]");
    // Four rows are in the window but only the three complete pairs are counted.
    EXPECT_EQ(l->itemCount, 3u);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].function, "TsListBoxWidgetRec::createItemList()");
    EXPECT_EQ(capture.lines()[0].text, "Listbox item ID is missing");
    // An empty list clears the window as well.
    TsArg none = itemsArg("");
    l->setValues(&none, 1);
    EXPECT_EQ(lbCount(l), 0);
    EXPECT_EQ(l->itemCount, 0u);
    l->destroy();
    pumpPending();
  }
}

TEST_F(QvFormTest, ListBoxSelectedIdAndTheSameListAgain) {
  auto* l = make<TsListBoxWidgetRec>("list", &tsListBoxClassRec, 10, 10, 120, 0,
                                     {itemsArg(kColours), {TsN_selectedId, 2}});
  // Id 2 belongs to the second item, so the window's index is 1.
  EXPECT_EQ(SendMessageW(hwndOf(l), LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(static_cast<std::int32_t>(l->selectedId), -2);
  // The same bytes behind a new pointer: no rebuild, the selection stays.
  std::string again = kColours;
  // A different string object with equal bytes: the widget has to compare the content, since the
  // address has changed.
  TsArg same = itemsArg(again);
  l->setValues(&same, 1);
  EXPECT_EQ(SendMessageW(hwndOf(l), LB_GETCURSEL, 0, 0), 1);
  struct Row {
    std::int32_t id;
    LRESULT current;
  };
  // Starting from index 1, id 3 moves to index 2, the unknown id 77 leaves it there, -1 clears the
  // selection and id 1 selects index 0. The rows depend on this order.
  for (const Row& row : {Row{3, 2}, Row{77, 2}, Row{-1, -1}, Row{1, 0}}) {
    SCOPED_TRACE(row.id);
    TsArg arg{TsN_selectedId, row.id};
    l->setValues(&arg, 1);
    EXPECT_EQ(SendMessageW(hwndOf(l), LB_GETCURSEL, 0, 0), row.current);
    EXPECT_EQ(static_cast<std::int32_t>(l->selectedId), -2);
    std::int32_t readBack = 0;
    TsArg get{TsN_selectedId, reinterpret_cast<TsArgVal>(&readBack)};
    l->getValues(&get, 1);
    // The ids are 1, 2, 3 in list order, so the id read back is the index plus one. After the
    // unknown id 77 the answer is 3, the item still selected, and not the id last asked for.
    EXPECT_EQ(readBack, row.current < 0 ? -1 : row.current + 1);
  }
}

TEST_F(QvFormTest, ListBoxMultiSelection) {
  // The ids are given out of list order; the selection must come out as rows 0 and 2 all the same.
  std::int32_t ids[] = {3, 1};
  TsLongArray wanted{2, ids};
  auto* l = make<TsListBoxWidgetRec>("list", &tsListBoxClassRec, 10, 10, 120, 0,
                                     {itemsArg(kColours),
                                      {TsN_allowMultiSelection, 1},
                                      {TsN_selectionArray, reinterpret_cast<TsArgVal>(&wanted)}});
  EXPECT_EQ(lbSelected(l), "02");
  // -1 with selected false: everything deselected; selected is true again.
  TsArg off[] = {{TsN_selectedId, -1}, {TsN_selected, 0}};
  l->setValues(off, 2);
  EXPECT_EQ(lbSelected(l), "");
  // Deselecting is an order for one call. Were selected to stay false, the next selectedId would
  // deselect its item instead of selecting it.
  EXPECT_EQ(l->selected, 1);
  TsArg on{TsN_selectedId, 2};
  l->setValues(&on, 1);
  EXPECT_EQ(lbSelected(l), "1");
  // Read back: what the window holds now.
  SendMessageW(hwndOf(l), LB_SETSEL, TRUE, 2);
  // Row 1 was selected through the widget and row 2 directly in the window without any
  // notification. Getting ids 2 and 3 back shows that the window is asked, not a remembered list.
  TsLongArray got{};
  std::uint32_t count = 0;
  TsArg get[] = {{TsN_selectionArray, reinterpret_cast<TsArgVal>(&got)},
                 {TsN_selectionCount, reinterpret_cast<TsArgVal>(&count)}};
  l->getValues(get, 2);
  ASSERT_EQ(got.count, 2u);
  EXPECT_EQ(got.values[0], 2);
  EXPECT_EQ(got.values[1], 3);
  EXPECT_EQ(count, 2u);
}

TEST_F(QvFormTest, ListBoxReportsSelections) {
  struct Row {
    Boolean multi;
    std::vector<int> select;  // indexes selected before the notification
    WORD code;
    const char* report;  // empty: nothing reported
  };
  // Consecutive rows of one kind share a list box, so what was reported before matters: the second
  // row is silent because the first reported id 2, while the double click in the third reports
  // that id again with reason 2. With nothing selected a single list reports id -1, a multiple one
  // id 0.
  const Row rows[] = {
      {0, {1}, LBN_SELCHANGE, "list {2, 1, 0, 1}"},
      {0, {1}, LBN_SELCHANGE, ""},  // the item already reported
      {0, {1}, LBN_DBLCLK, "list {2, 1, 2, 1}"},
      {0, {2}, LBN_SELCHANGE, "list {3, 1, 0, 1}"},
      {0, {}, LBN_SELCHANGE, "list {-1, 0, 0, 1}"},
      {1, {0, 2}, LBN_SELCHANGE, "list {3, 2, 0, 1}"},
      {1, {0, 2}, LBN_SELCHANGE, "list {3, 2, 0, 1}"},  // multi reports every change
      {1, {}, LBN_SELCHANGE, "list {0, 0, 0, 1}"},
  };
  TsListBoxWidgetRec* l = nullptr;
  // 2 is neither kind, so the first row creates the list box.
  Boolean kind = 2;
  for (const Row& row : rows) {
    if (row.multi != kind) {
      if (l) l->destroy();
      pumpPending();
      l = make<TsListBoxWidgetRec>("list", &tsListBoxClassRec, 10, 10, 120, 0,
                                   {itemsArg(kColours), {TsN_allowMultiSelection, row.multi}});
      l->addCallback(tsQuark(TsN_selectionCallback),
                     new TsFunctionCallback(l, recordSelection, nullptr));
      kind = row.multi;
    }
    SCOPED_TRACE(std::string(row.multi ? "multi " : "single ") + row.report);
    HWND h = hwndOf(l);
    if (row.multi) {
      // An index of -1 addresses all rows, so the selection starts empty before the wanted rows
      // are added.
      SendMessageW(h, LB_SETSEL, FALSE, -1);
      for (int i : row.select) SendMessageW(h, LB_SETSEL, TRUE, i);
    } else {
      // LB_SETCURSEL is for single selection lists, hence the two branches. An index of -1 clears
      // the selection.
      SendMessageW(h, LB_SETCURSEL, row.select.empty() ? -1 : row.select[0], 0);
    }
    // Cleared just before the notification, so only what that one message causes is compared.
    g_calls.clear();
    notifyParent(l, row.code);
    std::vector<std::string> expected;
    if (*row.report) expected.push_back(row.report);
    EXPECT_EQ(g_calls, expected);
  }
}

TEST_F(QvFormTest, ListBoxSizesInRows) {
  std::string ten;
  for (int i = 1; i <= 10; ++i)
    ten += "item " + std::to_string(i) + "\0"s + std::to_string(i) + "\0"s;
  struct Row {
    std::uint32_t maxWindowSize;
    std::uint32_t rows;
    bool scrollBar;
  };
  // Ten items with a limit of 5 show 5 rows and need the scroll bar; a limit of 0 means no limit,
  // so all 10 rows show without one.
  for (const Row& row : {Row{5, 5, true}, Row{0, 10, false}}) {
    SCOPED_TRACE(row.maxWindowSize);
    auto* l = make<TsListBoxWidgetRec>(
        "list", &tsListBoxClassRec, 10, 10, 0, 0,
        {itemsArg(ten), {TsN_maxWindowSize, static_cast<TsArgVal>(row.maxWindowSize)}});
    ASSERT_GT(l->lineHeight, 0);
    // The second row expects all ten rows to show, which holds only where the screen has room for
    // them. This assertion tells a small screen apart from a wrong size.
    ASSERT_GE(l->maxVisibleRows, 10u);
    // Rows times line height plus 4. With a line height of 16, five rows give 5 * 16 + 4 = 84.
    EXPECT_EQ(l->height, row.rows * static_cast<std::uint32_t>(l->lineHeight) + 4);
    EXPECT_EQ(l->scrollBarWidth, row.scrollBar ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    // The widest text, the text margin of 5, the scroll bar if there is one, and 4 as in the
    // height.
    EXPECT_EQ(l->width, static_cast<std::uint32_t>(l->widestText + 5 + l->scrollBarWidth + 4));
    RECT r;
    GetWindowRect(hwndOf(l), &r);
    // A list box may round its own height to whole rows; the window must still end up with the
    // height the widget worked out.
    EXPECT_EQ(r.bottom - r.top, static_cast<LONG>(l->height));
    l->destroy();
    pumpPending();
  }
}

// ---- Status bar ----

namespace {
using qvtest::FrameRec;
tswtest::Class<FrameRec> frameClass(&tswtest::shellClass, "TestFormFrameClassRec", nullptr, 0);

// SB_GETTEXTW copies without a bound, so this is for texts below 128 characters. The long text of
// the read-back test goes through getStatusText instead.
std::wstring sbText(HWND bar, int pane) {
  wchar_t text[128] = {};
  SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(text));
  return text;
}
}  // namespace

// Adds a second shell, the frame, in which the status bars are created. The form of the base
// fixture stays beside it.
class QvStatusBarTest : public QvFormTest {
 protected:
  void SetUp() override {
    QvFormTest::SetUp();
    // x 460 lies to the right of the form, which ends at 40 + 400 = 440 before its border, so the
    // two windows don't cover each other.
    TsArg geo[] = {{TsN_x, 460}, {TsN_y, 40}, {TsN_width, 400}, {TsN_height, 200}};
    frame = static_cast<FrameRec*>(tsCreateShell("frame", &frameClass, &frameClass, geo, 4));
    frame->topRealize();
    ASSERT_TRUE(frame->isRealized());
    frame->map();
  }
  void TearDown() override {
    // The frame goes first, because the base TearDown expects that no native window is left at
    // all.
    if (tsObjectIsLive(frame)) frame->destroy();
    QvFormTest::TearDown();
  }
  // Creates a bar from the mask of extra panes and the text pane widths in characters. With manage
  // false the bar stays without a window until the test calls manageChild.
  TsStatusBarWidgetRec* bar(std::uint32_t ind, std::vector<std::int32_t> lengths,
                            bool manage = true) {
    // The array handed over only points at the numbers, so they are kept in the fixture and
    // outlive this function.
    lengths_ = std::move(lengths);
    TsLongArray a{static_cast<std::uint32_t>(lengths_.size()), lengths_.data()};
    TsArg args[] = {{TsN_statusInd, static_cast<TsArgVal>(ind)},
                    {TsN_statusLength, reinterpret_cast<TsArgVal>(&a)}};
    auto* b = static_cast<TsStatusBarWidgetRec*>(
        tsCreateObject("status", &tsStatusBarClassRec, frame, args, 2));
    if (manage) b->manageChild();
    return b;
  }
  // The pane number and the text must go in one setValues call: the number says where the text
  // belongs, and it is back at 0 after the call.
  void write(TsStatusBarWidgetRec* b, std::uint32_t pane, const char* text) {
    TsArg args[] = {{TsN_statusPane, static_cast<TsArgVal>(pane)},
                    {TsN_statusText, reinterpret_cast<TsArgVal>(text)}};
    b->setValues(args, 2);
  }
  FrameRec* frame = nullptr;
  std::vector<std::int32_t> lengths_;
};

TEST_F(QvStatusBarTest, PanesInOrderAndTheirNumbers) {
  struct Row {
    std::uint32_t ind;
    int parts;
    std::vector<UINT> indicators;  // after the text panes
    int firstText;                 // native pane of widget pane 1
  };
  // The parts are pane 0, the animation pane if 0x10 is set, the two text panes and one indicator
  // for each of the low four bits set. 0x13 gives 1 + 1 + 2 + 2 = 6, 0x1F gives 1 + 1 + 2 + 4 = 8
  // and 0x00 gives 1 + 0 + 2 = 3.
  const Row rows[] = {
      {0x13, 6, {0xE701, 0xE702}, 2},
      {0x1F, 8, {0xE701, 0xE702, 0xE703, 0xE706}, 2},
      {0x00, 3, {}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ind);
    TsStatusBarWidgetRec* b = bar(row.ind, {10, 4});
    ASSERT_TRUE(b->isRealized());
    HWND h = hwndOf(b);
    EXPECT_EQ(GetDlgCtrlID(h), 0xE801);
    EXPECT_EQ(SendMessageW(h, SB_GETPARTS, 0, 0), row.parts);
    auto* native = dynamic_cast<QvCStatusBar*>(QvCCore::fromHandle(h));
    ASSERT_NE(native, nullptr);
    // The starting values can't pass for an answer: the expected id is 0 and no width is negative.
    UINT id = 9, style = 0;
    int width = -1;
    ASSERT_TRUE(native->paneInfo(0, &id, &style, &width));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(style, 0x08000100u);
    if (row.ind & 0x10) {
      native->paneInfo(1, &id, &style, &width);
      EXPECT_EQ(id, 61210u);
    }
    // Text panes as wide as their characters.
    ASSERT_GT(native->characterWidth(), 0);
    native->paneInfo(row.firstText, &id, &style, &width);
    EXPECT_EQ(width, 10 * native->characterWidth());
    native->paneInfo(row.firstText + 1, &id, &style, &width);
    EXPECT_EQ(width, 4 * native->characterWidth());
    for (std::size_t i = 0; i < row.indicators.size(); ++i) {
      // The indicators follow the two text panes. With 0x13 the first text pane is native pane 2,
      // so the indicators are panes 4 and 5.
      native->paneInfo(row.firstText + 2 + static_cast<int>(i), &id, &style, &width);
      EXPECT_EQ(id, row.indicators[i]);
    }
    // Widget pane n writes native pane n, or n + 1 past the animation pane.
    write(b, 0, "Ready");
    write(b, 2, "Line 4");
    // Pane 0 is not shifted by the animation pane; the panes after it are.
    EXPECT_EQ(sbText(h, 0), L"Ready");
    EXPECT_EQ(sbText(h, row.firstText + 1), L"Line 4");
    EXPECT_STREQ(b->getStatusText(2), "Line 4");
    TsToolkit toolkit;  // its service reaches the same read-back
    EXPECT_STREQ(toolkit.statusBarGetText(b, 2), "Line 4");
    // The pane number and the text are orders for one call. They are cleared once carried out, so
    // a later setValues for another resource doesn't write the text again.
    EXPECT_EQ(b->statusPane, 0u);
    EXPECT_EQ(b->statusText, nullptr);
    b->destroy();
    pumpPending();
  }
}

TEST_F(QvStatusBarTest, FailureTexts) {
  struct Row {
    const char* what;
    // A std::function holds both kinds of action, the one that captures the fixture to call
    // write() and those that need no capture.
    std::function<void(TsStatusBarWidgetRec*)> act;
    const char* function;
    const char* text;
  };
  // The bar has two text panes, so the widget's panes are 0, 1 and 2, and 3 is the first number
  // out of range for writing and for reading.
  const Row rows[] = {
      {"pane out of range", [this](TsStatusBarWidgetRec* b) { write(b, 3, "lost"); },
       "TsStatusBarWidgetRec::setValues()", "DsNstatusPane value out of range"},
      {"read out of range",
       [](TsStatusBarWidgetRec* b) { EXPECT_EQ(b->getStatusText(3), nullptr); },
       "TsStatusBarWidgetRec::getStatusText()", "DsNstatusPane value out of range"},
      {"busy without its pane",
       [](TsStatusBarWidgetRec* b) {
         TsArg busy{TsN_busySaving, 1};
         b->setValues(&busy, 1);
       },
       "TsStatusBarWidgetRec::setValues()",
       "Create DSSAVE indicator pane in QvCStatusbar when using DsNbusySaving"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The mask 0x03 leaves out the 0x04, 0x08 and 0x10 panes, so the busy row asks for a pane this
    // bar doesn't have.
    TsStatusBarWidgetRec* b = bar(0x03, {10, 4});
    // Started after the bar was made, so only the line caused by the action is counted.
    TsLogCapture capture;
    row.act(b);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].function, row.function);
    EXPECT_EQ(capture.lines()[0].text, row.text);
    // A refused text must not land in some other pane. Without the animation pane the native
    // numbers equal the widget's, so 0 to 2 covers the message pane and both text panes.
    for (int pane = 0; pane < 3; ++pane) EXPECT_EQ(sbText(hwndOf(b), pane), L"") << pane;
    b->destroy();
    pumpPending();
  }
}

TEST_F(QvStatusBarTest, TextsBeforeRealizeAndTheBoundedReadBack) {
  TsStatusBarWidgetRec* b = bar(0x10, {10, 4}, false);
  EXPECT_EQ(b->getStatusText(1), nullptr);  // no window
  // The texts have to be kept until there is a window: one for each pane, where a second text for
  // the same pane replaces the first.
  write(b, 1, "first");
  write(b, 1, "second");
  write(b, 0, "message");
  b->manageChild();
  ASSERT_TRUE(b->isRealized());
  // With the animation pane present, widget pane 1 is native pane 2.
  EXPECT_EQ(sbText(hwndOf(b), 2), L"second");
  EXPECT_EQ(sbText(hwndOf(b), 0), L"message");
  // The pointer is kept to be compared with the one from the next call, which overwrites the text
  // it points at.
  const char* first = b->getStatusText(1);
  EXPECT_STREQ(first, "second");
  // A pane text longer than the read-back buffer comes back cut, whole
  // characters only, NUL-terminated inside the buffer.
  std::string longText(3 * TsStatusBarWidgetRec::kTextBufferSize, 'a');
  write(b, 2, longText.c_str());
  const char* got = b->getStatusText(2);
  ASSERT_NE(got, nullptr);
  // One byte of the buffer goes to the closing NUL, so a text of three times the size comes back
  // with kTextBufferSize - 1 characters.
  EXPECT_EQ(std::string(got), longText.substr(0, TsStatusBarWidgetRec::kTextBufferSize - 1));
  EXPECT_EQ(got, first);  // the one buffer, valid until the next call
}

// ---- The form ----

TEST_F(QvStatusBarTest, AFormWithItsWidgetsForPeopleToLookAt) {
  // The controls in the frame: a button, a list and the status bar.
  TsArg okArgs[] = {{TsN_x, 10},
                    {TsN_y, 10},
                    {TsN_width, 90},
                    {TsN_height, 26},
                    {TsN_label, reinterpret_cast<TsArgVal>("Save")},
                    {TsN_showAsDefault, 1}};
  auto* save = static_cast<TsPushButtonWidgetRec*>(
      tsCreateObject("save", &tsPushButtonClassRec, frame, okArgs, 6));
  save->manageChild();
  std::string items = kColours;
  // Width and height 0 let the list size itself to its items; id 2 selects "green".
  TsArg listArgs[] = {{TsN_x, 120},    {TsN_y, 10},     {TsN_width, 0},
                      {TsN_height, 0}, itemsArg(items), {TsN_selectedId, 2}};
  auto* list = static_cast<TsListBoxWidgetRec*>(
      tsCreateObject("colours", &tsListBoxClassRec, frame, listArgs, 6));
  list->manageChild();
  TsStatusBarWidgetRec* status = bar(0x13, {12, 6});
  write(status, 0, "Ready");
  write(status, 1, "Colours");
  write(status, 2, "3");
  // The three pointers have different types, so the list names their common base for the loop.
  for (TsObjectRec* w : std::initializer_list<TsObjectRec*>{save, list, status})
    ShowWindow(hwndOf(w), SW_SHOWNOACTIVATE);
  // RDW_UPDATENOW paints the frame and its children before the call returns, so the picture
  // doesn't depend on paint messages still waiting.
  RedrawWindow(hwndOf(frame), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  pumpPending();
  EXPECT_TRUE(IsWindowVisible(hwndOf(status)));
  EXPECT_EQ(sbText(hwndOf(status), 0), L"Ready");
  // An empty result counts as a picture that was not saved.
  EXPECT_FALSE(qortest::save_screenshot(L"qv_form_controls").empty());
}

// ---- Focus order ----

TEST_F(QvFormTest, TabAndShiftTabWalkTheControlsInOrder) {
  auto* save = make<TsPushButtonWidgetRec>(
      "save", &tsPushButtonClassRec, 10, 10, 80, 24,
      {{TsN_label, reinterpret_cast<TsArgVal>("Save")}, {TsN_showAsDefault, 1}});
  std::string items = kColours;
  auto* list =
      make<TsListBoxWidgetRec>("colours", &tsListBoxClassRec, 10, 50, 120, 0, {itemsArg(items)});
  auto* cancel = make<TsPushButtonWidgetRec>("cancel", &tsPushButtonClassRec, 10, 150, 80, 24,
                                             {{TsN_label, reinterpret_cast<TsArgVal>("Cancel")}});
  // A real focus list takes the place of the noting one, since the walk itself is tested here. The
  // order of the addWidget calls below is the order of Tab.
  auto order = std::make_unique<TsFocusList>(parent, true);
  for (TsWidgetRec* w : std::initializer_list<TsWidgetRec*>{save, list, cancel})
    order->addWidget(w, false);
  parent->currentList = order.get();
  focus(save);
  struct Row {
    bool shift;
    TsWidgetRec* to;
  };
  // From save, Tab goes to the list and then to cancel; Shift+Tab goes back to the list and to
  // save, and once more wraps round from the first to the last. Each row starts where the previous
  // one ended.
  const Row rows[] = {{false, list}, {false, cancel}, {true, list}, {true, save}, {true, cancel}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.shift ? "Shift+Tab to " : "Tab to ") + row.to->name);
    // Shift has to be down while Tab is pressed and must be released before the next row, as a
    // sent key stays down until it is sent up.
    if (row.shift) key(VK_SHIFT, false);
    press(VK_TAB);
    if (row.shift) key(VK_SHIFT, true);
    EXPECT_TRUE(pumpUntil([&] { return GetFocus() == hwndOf(row.to); }));
    // The default look is on the focused button, else on the default one.
    EXPECT_EQ((styleOf(save) & BS_DEFPUSHBUTTON) != 0, row.to != cancel);
    EXPECT_EQ((styleOf(cancel) & BS_DEFPUSHBUTTON) != 0, row.to == cancel);
  }
  order.reset();
}

// ---- Combo boxes ----

namespace {
// A combo widget of kind BASE that notes its keys, deferred geometry,
// focus steps and help among the callbacks.
template <typename Base>
class NotingCombo : public Base {
 public:
  using Base::Base;
  NotingCombo(const NotingCombo&) = default;
  TS_OBJECT_CLONE(NotingCombo)
  bool handleKeyEvent(TsEventRec* e) override {
    // A key press and the character it makes are separate events and are noted separately, before
    // the base class decides about them. This lets a test see which of the two still reaches the
    // widget.
    if (e->kind == kTsKeyPressed) g_calls.push_back("key " + std::to_string(e->keyCode()));
    if (e->kind == kTsCharacter) g_calls.push_back("char " + std::to_string(e->character()));
    return Base::handleKeyEvent(e);
  }
  void applyDeferredGeometry() override {
    // Noted before the base call and only when geometry is really waiting, so ordinary calls leave
    // no trace. The member belongs to a base that depends on the template argument, hence the
    // this->.
    if (this->geometryDeferred) g_calls.push_back("deferred");
    Base::applyDeferredGeometry();
  }
  // The kind is noted as a bare number; the focus test counts kind 9 as the step that leaves the
  // widget.
  void focusChanged(int kind) override {
    g_calls.push_back("focus " + std::to_string(kind));
    Base::focusChanged(kind);
  }
  // The base is not called, so a test sees the request for help without any help being run.
  void callHelpCallbacks(int, int, int, int) override { g_calls.push_back("help"); }
};
using DDList = NotingCombo<TsDDListBoxWidgetRec>;
using DDCombo = NotingCombo<TsDDComboBoxWidgetRec>;
using Simple = NotingCombo<TsComboBoxWidgetRec>;
TsClassRecOf<DDList, TsDDListBoxClassRec> ddListClass(&tsDDListBoxClassRec, "TestDDListClassRec",
                                                      nullptr, 0);
TsClassRecOf<DDCombo, TsDDComboBoxClassRec> ddComboClass(&tsDDComboBoxClassRec,
                                                         "TestDDComboClassRec", nullptr, 0);
TsClassRecOf<Simple, TsComboBoxClassRec> simpleClass(&tsComboBoxClassRec, "TestSimpleClassRec",
                                                     nullptr, 0);

int cbCurrent(TsObjectRec* w) {
  return static_cast<int>(SendMessageW(hwndOf(w), CB_GETCURSEL, 0, 0));
}
bool dropped(TsObjectRec* w) { return SendMessageW(hwndOf(w), CB_GETDROPPEDSTATE, 0, 0) != 0; }
std::wstring windowText(HWND h) {
  wchar_t text[256] = {};
  GetWindowTextW(h, text, 256);
  return text;
}
// Returns null when there is no edit field: the item window is then the combo box itself. A failed
// query leaves the structure zeroed, where both handles are equal, so that gives null as well.
// cbSize must be set before the call.
HWND editOf(TsObjectRec* w) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  GetComboBoxInfo(hwndOf(w), &info);
  return info.hwndItem != info.hwndCombo ? info.hwndItem : nullptr;
}
void setOne(TsObjectRec* w, const char* name, TsArgVal value) {
  TsArg arg{name, value};
  w->setValues(&arg, 1);
}
RECT rectOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}
}  // namespace

TEST_F(QvFormTest, ComboKindsStylesSizesAndSelectedId) {
  struct Row {
    const char* what;
    TsObjectClassRec* cls;
    DWORD style;
    bool edit;
  };
  const Row rows[] = {{"drop-down list", &ddListClass, 0x44300043, false},
                      {"drop-down combo", &ddComboClass, 0x44300042, true},
                      {"combo", &simpleClass, 0x44300040, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A width below the least is widened; multiple selection is refused.
    auto* c = make<TsDDListBoxWidgetRec>("combo", row.cls, 10, 10, 12, 0,
                                         {itemsArg(kColours), {TsN_allowMultiSelection, 1}});
    ASSERT_TRUE(c->isRealized());
    // The control takes both scroll bars off its own window (its list
    // shows them when it needs them).
    constexpr DWORD kBars = WS_VSCROLL | WS_HSCROLL;
    EXPECT_EQ(styleOf(c) & ~(WS_VISIBLE | kBars), row.style & ~kBars);
    EXPECT_EQ(c->shadowThickness, 4u);
    EXPECT_EQ(c->allowMultiSelection, 0);
    // The width of 12 asked for is below the least, which is 30.
    EXPECT_EQ(c->width, 30u);
    EXPECT_EQ(editOf(c) != nullptr, row.edit);
    EXPECT_EQ(SendMessageW(hwndOf(c), CB_GETCOUNT, 0, 0), 3);
    // Row 2 is "blue", whose id is 3: the ids travel as item data just as in the list box.
    EXPECT_EQ(SendMessageW(hwndOf(c), CB_GETITEMDATA, 2, 0), 3);
    std::int32_t line = c->lineHeight;
    ASSERT_GT(line, 0);
    if (row.cls == &simpleClass) {
      // This kind shows its list all the time, so the height holds both parts. With a line height
      // of 16 that is 3 * 16 + 4 for the list and 16 + 8 for the field, 76 in all.
      EXPECT_EQ(c->height, static_cast<std::uint32_t>(3 * line + 4 + line + 8));
    } else {
      EXPECT_EQ(c->height, static_cast<std::uint32_t>(line + 8));
      // Closed, the widget is one line plus 8 high; the drop height adds the three rows and 2.
      // With a line height of 16 that is 24 closed and 24 + 48 + 2 = 74 dropped.
      EXPECT_EQ(c->dropHeight, line + 8 + 3 * line + 2);
    }
    struct Pick {
      std::int32_t id;
      int current;
    };
    // Id 2 selects index 1, -1 clears, 3 selects index 2. The unknown id 99 clears the selection
    // here, unlike in the list box, where an unknown id leaves it standing.
    for (Pick p : {Pick{2, 1}, Pick{-1, -1}, Pick{3, 2}, Pick{99, -1}}) {
      SCOPED_TRACE(p.id);
      setOne(c, TsN_selectedId, static_cast<TsArgVal>(p.id));
      EXPECT_EQ(cbCurrent(c), p.current);
      EXPECT_EQ(static_cast<std::int32_t>(c->selectedId), -2);
      std::int32_t id = 0;
      TsArg get[] = {{TsN_selectedId, reinterpret_cast<TsArgVal>(&id)}};
      c->getValues(get, 1);
      EXPECT_EQ(id, p.current < 0 ? -1 : p.id);
    }
    c->destroy();
    pumpPending();
  }
  // A long list stops at the screen's height: this screen's, and a
  // shorter screen given through the seam (the list's rows are bounded
  // by the display's height, so the seam's screen is shorter than those).
  std::string fifty;
  for (int i = 1; i <= 50; ++i)
    fifty += "item " + std::to_string(i) + "\0"s + std::to_string(i) + "\0"s;
  auto* c = make<TsDDListBoxWidgetRec>("combo", &ddListClass, 10, 10, 100, 0,
                                       {itemsArg(fifty), {TsN_maxWindowSize, 50}});
  EXPECT_LE(c->dropHeight, GetSystemMetrics(SM_CYSCREEN));
  // Half of the height just measured is certain to be too short for the fifty items, whatever
  // screen the test runs on.
  std::int32_t screen = c->dropHeight / 2;
  // The shortened screen must still be higher than the closed field, or there would be no room
  // left for a list to cut.
  ASSERT_GT(screen, c->lineHeight + 8);
  c->destroy();
  pumpPending();
  // The seam is read while the widget is created, so it is set just before and taken away right
  // after; later widgets then get the real screen height again.
  qvSeams().screenHeight = [screen] { return screen; };
  c = make<TsDDListBoxWidgetRec>("combo", &ddListClass, 10, 10, 100, 0,
                                 {itemsArg(fifty), {TsN_maxWindowSize, 50}});
  qvSeams().screenHeight = nullptr;
  EXPECT_EQ(c->dropHeight, screen);
  // Only the dropped part is cut; the closed field keeps its one line plus 8.
  EXPECT_EQ(c->height, static_cast<std::uint32_t>(c->lineHeight + 8));
}

TEST_F(QvFormTest, ComboRebuiltWhileDroppedKeepsItsGeometryUntilTheCloseUp) {
  auto* c = make<TsDDListBoxWidgetRec>("combo", &ddListClass, 10, 10, 0, 0, {itemsArg(kColours)});
  c->addCallback(tsQuark(TsN_selectionCallback),
                 new TsFunctionCallback(c, recordSelection, nullptr));
  focus(c);
  SendMessageW(hwndOf(c), CB_SETCURSEL, 1, 0);
  // The window's size while closed, the measure for both later checks: unchanged while the list is
  // open, equal to the widget's new width after it closed.
  RECT before = rectOf(hwndOf(c));
  SendMessageW(hwndOf(c), CB_SHOWDROPDOWN, TRUE, 0);
  ASSERT_TRUE(dropped(c));
  // Longer texts widen the widget; the open window keeps its size.
  std::string wider =
      "a much longer colour name\0"s
      "1\0"s
      "green\0"s
      "2\0"s;
  TsArg set[] = {itemsArg(wider)};
  // Rebuilding the items here resizes the widget record at once, while the native window must
  // wait. The flag, the new width and the old rectangle below show the two apart.
  c->setValues(set, 1);
  EXPECT_TRUE(c->geometryDeferred);
  EXPECT_GT(c->width, static_cast<std::uint32_t>(before.right - before.left));
  RECT during = rectOf(hwndOf(c));
  EXPECT_EQ(during.right - during.left, before.right - before.left);
  g_calls.clear();
  // Chosen directly in the control after the rebuild, index 1 is "green" with id 2. The change is
  // reported when the list closes.
  SendMessageW(hwndOf(c), CB_SETCURSEL, 1, 0);
  SendMessageW(hwndOf(c), CB_SHOWDROPDOWN, FALSE, 0);
  RECT after = rectOf(hwndOf(c));
  EXPECT_EQ(after.right - after.left, static_cast<LONG>(c->width));
  ASSERT_FALSE(g_calls.empty());
  // The waiting geometry is applied first and the selection reported last, so a selection callback
  // already finds the widget at its new size. Other notes may lie between the two.
  EXPECT_EQ(g_calls.front(), "deferred");
  EXPECT_EQ(g_calls.back(), "combo {2, 1, 0, 1}");
}

TEST_F(QvFormTest, ComboTextIsMarkedOnlyWhenTyped) {
  struct Row {
    bool pageMode, synchronized;
    bool reportedOnLeave;  // else with the next commit
  };
  // Only page mode without synchronized holds the report back until the next commit. In the other
  // three cases leaving the field reports at once.
  const Row rows[] = {
      {true, false, false}, {true, true, true}, {false, false, true}, {false, true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pageMode ? "page" : "no page") +
                 (row.synchronized ? ", synchronized" : ""));
    auto* c = make<TsDDComboBoxWidgetRec>("combo", &ddComboClass, 10, 10, 120, 0,
                                          {itemsArg(kColours),
                                           {TsN_synchronized, row.synchronized},
                                           {TsN_text, reinterpret_cast<TsArgVal>("first")}});
    auto* other = make<TsPushButtonWidgetRec>("other", &tsPushButtonClassRec, 10, 100, 80, 24);
    c->addCallback(tsQuark(TsN_selectionCallback),
                   new TsFunctionCallback(c, recordSelection, nullptr));
    auto order = std::make_unique<TsFocusList>(parent, row.pageMode);
    order->addWidget(c, false);
    order->addWidget(other, false);
    parent->currentList = order.get();
    EXPECT_EQ(windowText(hwndOf(c)), L"first");
    // The server's text is no user edit: a commit reports nothing.
    setOne(c, TsN_text, reinterpret_cast<TsArgVal>("from the server"));
    EXPECT_EQ(windowText(hwndOf(c)), L"from the server");
    g_calls.clear();
    // A commit straight after the server's text. Other notes may appear, so the check looks for
    // the start of a selection report and not for an empty list.
    order->flushChanged(true);
    EXPECT_TRUE(std::find_if(g_calls.begin(), g_calls.end(), [](const std::string& s) {
                  return s.rfind("combo {", 0) == 0;
                }) == g_calls.end());
    // Typing in the edit field.
    SetForegroundWindow(hwndOf(parent));
    // The focus goes to the edit field itself, the window in which the typed character has to
    // arrive.
    SetFocus(editOf(c));
    pumpPending();
    ASSERT_EQ(GetFocus(), editOf(c));
    press('X');
    // Waits until the widget has noticed the typing. Without this the focus could leave before the
    // key was handled, and there would be no edit to report.
    ASSERT_TRUE(pumpUntil([&] { return c->textEdited != 0; }));
    g_calls.clear();
    SetFocus(hwndOf(other));
    pumpPending();
    auto reports = [] {
      // Id -1 says that the text is none of the items, and reason 1 tells the typed text from a
      // picked item.
      return std::count(g_calls.begin(), g_calls.end(), std::string("combo {-1, 1, 1, 1}"));
    };
    EXPECT_EQ(reports(), row.reportedOnLeave ? 1 : 0);
    order->flushChanged(true);
    // The notes are not cleared after the focus left, so this is the total: a held report comes
    // now, and one already given is not repeated.
    EXPECT_EQ(reports(), 1);
    char* text = nullptr;
    TsArg get[] = {{TsN_text, reinterpret_cast<TsArgVal>(&text)}};
    c->getValues(get, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "xfrom the server");  // typed at the start
    // The fixture's list is put back before order is destroyed, so the parent doesn't keep a
    // pointer to it.
    parent->currentList = &focusList;
    order.reset();
    c->destroy();
    other->destroy();
    pumpPending();
  }
}

TEST_F(QvFormTest, ComboKeysWhileTheListIsOpen) {
  auto* c = make<TsDDListBoxWidgetRec>("combo", &ddListClass, 10, 10, 120, 0, {itemsArg(kColours)});
  auto* other = make<TsPushButtonWidgetRec>("other", &tsPushButtonClassRec, 10, 100, 80, 24);
  auto order = std::make_unique<TsFocusList>(parent, true);
  // With a second widget in the list, a Tab that got through to the toolkit would move the focus
  // there, and the focus check below would notice.
  order->addWidget(c, false);
  order->addWidget(other, false);
  parent->currentList = order.get();
  for (WORD vk : {VK_ESCAPE, VK_RETURN, VK_TAB}) {
    SCOPED_TRACE(vk);
    focus(c);
    SendMessageW(hwndOf(c), CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(dropped(c));
    g_calls.clear();
    press(vk);
    // Each of the three keys must close the list; that is what the control does with the key.
    EXPECT_TRUE(pumpUntil([&] { return !dropped(c); }));
    pumpPending();
    // The key did not reach the widget, nor did the character of Escape
    // or Enter (Tab's character moves no focus); the focus stayed.
    std::vector<std::string> seen;
    if (vk == VK_TAB) seen.push_back("char 9");
    EXPECT_EQ(g_calls, seen);
    EXPECT_EQ(GetFocus(), hwndOf(c));
  }
  // F4 stays with the control, which opens the list.
  press(VK_F4);
  EXPECT_TRUE(pumpUntil([&] { return dropped(c); }));
  SendMessageW(hwndOf(c), CB_SHOWDROPDOWN, FALSE, 0);
  // Help only without Shift, Ctrl and Alt.
  g_calls.clear();
  HELPINFO info{};
  info.cbSize = sizeof info;
  SendMessageW(hwndOf(c), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  key(VK_SHIFT, false);
  // The pump lets this thread take in the Shift press, as the state a window procedure asks for
  // follows the messages the thread has retrieved.
  pumpPending();
  SendMessageW(hwndOf(c), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  // Released again, since the key was pressed for the whole desktop and would stay down for what
  // comes next.
  key(VK_SHIFT, true);
  pumpPending();
  // Two requests were sent, one without and one with Shift, and only the first may count.
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), std::string("help")), 1);
  parent->currentList = &focusList;
  order.reset();
}

TEST_F(QvFormTest, ComboFocusBetweenTheBoxAndItsEditIsNoFocusOut) {
  auto* c =
      make<TsDDComboBoxWidgetRec>("combo", &ddComboClass, 10, 10, 120, 0, {itemsArg(kColours)});
  auto* other = make<TsPushButtonWidgetRec>("other", &tsPushButtonClassRec, 10, 100, 80, 24);
  SetForegroundWindow(hwndOf(parent));
  SetFocus(editOf(c));
  pumpPending();
  // Cleared after the first focus change, so only the moves between the box and its edit field are
  // counted.
  g_calls.clear();
  SetFocus(hwndOf(c));  // the control hands the focus on to its edit field
  pumpPending();
  SetFocus(editOf(c));
  pumpPending();
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), std::string("focus 9")), 0);
  SetFocus(hwndOf(other));
  pumpPending();
  // Leaving for another widget is one step for the toolkit, even though the combo box consists of
  // two windows that can hold the focus.
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), std::string("focus 9")), 1);
}

TEST_F(QvFormTest, ComboKeyTables) {
  auto* list = make<TsDDListBoxWidgetRec>("list", &ddListClass, 10, 10, 120, 0);
  auto* combo = make<TsDDComboBoxWidgetRec>("combo", &ddComboClass, 10, 50, 120, 0);
  struct Row {
    const char* what;
    bool character;
    std::uint32_t mods, code;
    bool list, combo;  // whether the toolkit takes it
  };
  constexpr std::uint32_t C = kTsControlMask, A = kTsAltMask, S = kTsShiftMask;
  // The two kinds differ where an edit field needs the key: Insert, Delete and the characters of
  // Ctrl+V, C, X and Z stay with the combo box's edit, while the drop-down list has none and lets
  // the toolkit take them. The character codes of Ctrl and a letter are the letter's place in the
  // alphabet, so V is 22. Ctrl with Alt is refused, as AltGr makes ordinary characters that way.
  const Row rows[] = {
      {"F4", false, 0, VK_F4, false, false},
      {"Alt+F4", false, A, VK_F4, true, true},
      {"Insert", false, 0, VK_INSERT, true, false},
      {"Ctrl+Insert", false, C, VK_INSERT, true, true},
      {"Delete", false, 0, VK_DELETE, true, false},
      {"Ctrl+Delete", false, C, VK_DELETE, true, true},
      {"Down", false, 0, VK_DOWN, true, true},
      {"a", true, 0, 'a', false, false},
      {"A", true, S, 'A', false, false},
      {"Enter", true, 0, 13, true, true},
      {"Escape", true, 0, 27, true, true},
      {"Ctrl+V", true, C, 22, true, false},
      {"Ctrl+C", true, C, 3, true, false},
      {"Ctrl+X", true, C, 24, true, false},
      {"Ctrl+Z", true, C, 26, true, false},
      {"Ctrl+B", true, C, 2, true, true},
      {"Alt+b", true, A, 'b', true, true},
      {"Ctrl+Alt+b", true, C | A, 'b', false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (TsWidgetRec* w : std::initializer_list<TsWidgetRec*>{list, combo}) {
      bool takes;
      // Characters and key presses are different event records. No key is sent here; the widgets
      // are only asked whether they would take the event.
      if (row.character) {
        TsCharEventRec e(w, row.mods, static_cast<char16_t>(row.code));
        takes = w->acceptsKeypress(&e);
      } else {
        TsKeyPressedEventRec e(w, row.mods, row.code);
        takes = w->acceptsKeypress(&e);
      }
      EXPECT_EQ(takes, w == list ? row.list : row.combo) << w->name;
    }
  }
  // Ctrl+V typed for real pastes into the edit field.
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    // 16 bytes hold eight wide characters, and "pasted" needs seven with its NUL. The clipboard
    // wants movable memory.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 16);
    wcscpy(static_cast<wchar_t*>(GlobalLock(mem)), L"pasted");
    GlobalUnlock(mem);
    // From here the system owns the memory, so it is not freed. The clipboard is closed next,
    // because the edit field must be able to open it for the paste.
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
    SetForegroundWindow(hwndOf(parent));
    SetFocus(editOf(combo));
    pumpPending();
    chord({VK_CONTROL}, 'V');
    EXPECT_TRUE(pumpUntil([&] { return windowText(hwndOf(combo)) == L"pasted"; }));
  }
}

TEST_F(QvFormTest, ComboListDroppedForPeopleToLookAt) {
  auto* c = make<TsDDListBoxWidgetRec>("combo", &ddListClass, 10, 10, 160, 0, {itemsArg(kColours)});
  SendMessageW(hwndOf(c), CB_SETCURSEL, 1, 0);
  SendMessageW(hwndOf(c), CB_SHOWDROPDOWN, TRUE, 0);
  pumpPending();
  EXPECT_FALSE(qortest::save_screenshot(L"qv_combo_dropped").empty());
  // Closed again, so the test doesn't end with an open list.
  SendMessageW(hwndOf(c), CB_SHOWDROPDOWN, FALSE, 0);
}

namespace {
// Notes the rectangle of the popup menu the test's thread is about to
// track and cancels it, in a bounded time.
class MenuWatcher {
 public:
  // Tracking a menu keeps the test's thread inside its SendMessageW call until the menu closes, so
  // a second thread has to find and cancel it. It looks every 10 ms, at most 300 times, which
  // bounds the wait to about three seconds.
  MenuWatcher()
      : thread_([this] {
          for (int i = 0; i < 300 && !done_; ++i) {
            if (HWND menu = FindWindowW(L"#32768", nullptr); menu && IsWindowVisible(menu)) {
              // The rectangle is written before seen_ is set, so whoever finds seen_ true also
              // finds the rectangle.
              GetWindowRect(menu, &rect_);
              seen_ = true;
              // Posted and not sent, so this thread doesn't wait for the one tracking the menu.
              // The loop repeats the request while the menu is still there.
              PostMessageW(menu, WM_CANCELMODE, 0, 0);
              PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
            }
            Sleep(10);
          }
        }) {}
  // Joining here makes sure the thread has ended before the members it uses are destroyed.
  ~MenuWatcher() {
    done_ = true;
    thread_.join();
  }
  bool seen() const { return seen_; }
  RECT rect() const { return rect_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> seen_{false};
  RECT rect_{};
  // Declared last on purpose of initialization order: members are built in the order of
  // declaration, and the thread starts using the ones above as soon as it exists.
  std::thread thread_;
};
// A list box that notes the help it runs, with its mode.
class NotingList : public TsListBoxWidgetRec {
 public:
  using TsListBoxWidgetRec::TsListBoxWidgetRec;
  NotingList(const NotingList&) = default;
  TS_OBJECT_CLONE(NotingList)
  void callHelpCallbacks(int, int, int, int mode) override {
    g_calls.push_back("help " + std::to_string(mode));
  }
};
TsClassRecOf<NotingList, TsListBoxClassRec> notingListClass(&tsListBoxClassRec, "TestListClassRec",
                                                            nullptr, 0);
// The data is not an address here but the menu item's value itself, carried in the pointer.
int recordPopup(TsObjectRec* w, TsPointer, TsPointer data) {
  g_calls.push_back(std::string(w->name) + " popup " +
                    std::to_string(reinterpret_cast<std::intptr_t>(data)));
  return 0;
}
}  // namespace

TEST_F(QvFormTest, ComboPopupMenuFromTheKeyboardAtItsCentreAndItsCommands) {
  // Version 2 menu data: one item "Copy" of value 5.
  std::vector<std::uint8_t> data = {0, 0, 0, 2, 0, 0, 0, 1, 1, 0, 5, 'C', 'o', 'p', 'y', 0, 0};
  // The block points into data; both live to the end of the test, as does the popup that all three
  // widgets share.
  TsCountedData counted{static_cast<std::uint32_t>(data.size()), data.data()};
  TsArg menuArgs[] = {{TsN_menuData, reinterpret_cast<TsArgVal>(&counted)}};
  TsObjectRec* popup = tsCreateObject("popup", &tsPopupMenuClassRec, parent, menuArgs, 1);
  // The list box shares the combo box's handlers.
  for (TsObjectClassRec* cls : {static_cast<TsObjectClassRec*>(&notingListClass),
                                static_cast<TsObjectClassRec*>(&ddListClass),
                                static_cast<TsObjectClassRec*>(&ddComboClass)}) {
    SCOPED_TRACE(cls->className());
    auto* c = make<TsListBoxWidgetRec>(
        "combo", cls, 20, 20, 160, 0,
        {itemsArg(kColours), {TsN_menu, reinterpret_cast<TsArgVal>(popup)}});
    c->addCallback(tsQuark(TsN_popupCallback), new TsFunctionCallback(c, recordPopup, nullptr));
    // From the keyboard: at the centre of the window the request came to
    // (the edit field's own for the drop-down combo box).
    HWND target = cls == &ddComboClass ? editOf(c) : hwndOf(c);
    ASSERT_NE(target, nullptr);
    SetForegroundWindow(hwndOf(parent));
    SetFocus(target);
    pumpPending();
    // Taken before the menu opens, as the menu's expected corner is worked out from it.
    RECT r = rectOf(target);
    {
      // The watcher must be running before the request is sent, because that call returns only
      // after the menu was closed. The end of the block joins its thread.
      MenuWatcher watcher;
      // A position of -1, -1 is how Windows marks a context menu asked for from the keyboard.
      SendMessageW(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), MAKELPARAM(-1, -1));
      EXPECT_TRUE(watcher.seen());
      EXPECT_EQ(watcher.rect().left, (r.left + r.right) / 2);
      EXPECT_EQ(watcher.rect().top, (r.top + r.bottom) / 2);
    }
    // The item's command commits the pending changes, then runs the popup
    // callbacks with its value; the about box's id does neither.
    g_calls.clear();
    // The item's value 5 arrives as command 0x8005, that is 0x8000 plus the value, and the
    // callback gets the plain 5. A single flush in the expected notes shows that the second
    // command caused none.
    SendMessageW(target, WM_COMMAND, 0x8005, 0);
    SendMessageW(target, WM_COMMAND, 0xAFFF, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"flush false", "combo popup 5"}));
    if (cls == &notingListClass) {
      // Help of mode 0, none with Shift held.
      g_calls.clear();
      HELPINFO info{};
      info.cbSize = sizeof info;
      // A non-zero answer means the request was handled here.
      EXPECT_NE(SendMessageW(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 0);
      // Shift held as this thread sees it (the menu just closed: the key
      // reaches the window once it is active again).
      SetForegroundWindow(hwndOf(parent));
      SetFocus(target);
      key(VK_SHIFT, false);
      // GetKeyState is negative while the key is down. It follows the messages this thread has
      // retrieved, so the test waits until the press has arrived before it asks for help again.
      EXPECT_TRUE(pumpUntil([] { return GetKeyState(VK_SHIFT) < 0; }));
      SendMessageW(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      key(VK_SHIFT, true);
      // Waits for the release as well, so the next widget in the loop doesn't start with Shift
      // held.
      EXPECT_TRUE(pumpUntil([] { return GetKeyState(VK_SHIFT) >= 0; }));
      EXPECT_EQ(g_calls, (std::vector<std::string>{"help 0"}));
    }
    c->destroy();
    pumpPending();
  }
}

TEST_F(QvFormTest, ComboTextsFromTheServer) {
  struct Row {
    const char* what;
    const char* text;  // null: none
    std::uint32_t maxLength;
    std::wstring shown;
    LRESULT limit;
  };
  const Row rows[] = {
      {"no text", nullptr, 4096, L"", 4096},
      {"empty", "", 4096, L"", 4096},
      // Written whole; the limit holds for typing.
      {"longer than the limit", "longer than five", 5, L"longer than five", 5},
      // A count beyond what the control holds asks for its largest limit.
      {"a huge limit", "x", 0xFFFFFFFF, L"x", 0x7FFFFFFE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto* c = make<TsDDComboBoxWidgetRec>(
        "combo", &ddComboClass, 10, 10, 160, 0,
        {itemsArg(kColours), {TsN_text, reinterpret_cast<TsArgVal>(row.text)},
         {TsN_maxLength, static_cast<TsArgVal>(row.maxLength)}});
    EXPECT_EQ(windowText(hwndOf(c)), row.shown);
    // The limit is asked from the edit field, which is what applies it to typing.
    EXPECT_EQ(SendMessageW(editOf(c), EM_GETLIMITTEXT, 0, 0), row.limit);
    // Even when no text was given the record holds one, so readers need not check for null.
    ASSERT_NE(c->text, nullptr);
    // Text set by the shell is not an edit by the user, so nothing is waiting to be reported.
    EXPECT_EQ(c->textEdited, 0);
    c->destroy();
    pumpPending();
  }
}

TEST_F(QvFormTest, ComboFontReachesTheControlWithTheEditMarginsInPlace) {
  TsFontSetRec* other = TsDisplay::instance().values().fixedFontSet132;
  ASSERT_NE(other, nullptr);
  auto* c =
      make<TsDDComboBoxWidgetRec>("combo", &ddComboClass, 10, 10, 160, 0, {itemsArg(kColours)});
  HWND edit = editOf(c);
  // 7 and 9 differ from each other, so swapped margins would show. An edit control may work out
  // its margins again when it gets a new font, which is why they are checked after the change.
  SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(7, 9));
  setOne(c, TsN_fontSet, reinterpret_cast<TsArgVal>(other));
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(hwndOf(c), WM_GETFONT, 0, 0)),
            static_cast<HFONT>(other->font()));
  EXPECT_EQ(SendMessageW(edit, EM_GETMARGINS, 0, 0), MAKELONG(7, 9));
}

// ---- Check boxes and radio buttons ----

namespace {
// A "selectCallback" that vetoes the check.
int vetoCheck(TsObjectRec* w, TsPointer, TsPointer data) {
  // The value is written back into the data the widget passed in; the widget looks at it after its
  // callbacks have run.
  static_cast<TsNotifyData*>(data)->value = 2;
  g_calls.push_back(std::string(w->name) + " vetoed");
  return 0;
}
int recordFocusCallback(TsObjectRec* w, TsPointer, TsPointer) {
  g_calls.push_back(std::string(w->name) + " setFocusCallback");
  return 0;
}
LRESULT checkOf(TsObjectRec* w) { return SendMessageW(hwndOf(w), BM_GETCHECK, 0, 0); }
// Moves the pointer to the window's centre, then sends down, up, down, up in one SendInput call,
// so no other input comes between them and the pairs are close enough to count as a double click.
void doubleClickAt(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  INPUT in[4] = {};
  for (INPUT& i : in) i.type = INPUT_MOUSE;
  in[0].mi.dwFlags = in[2].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = in[3].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(4, in, sizeof in[0]);
}
}  // namespace

TEST_F(QvFormTest, CheckBoxAndRadioButtonWindows) {
  auto* box = make<TsCheckBoxWidgetRec>("box", &tsCheckBoxClassRec, 10, 10, 0, 0,
                                        {{TsN_label, reinterpret_cast<TsArgVal>("Agree")},
                                         {TsN_boxIsChecked, 1}});
  ASSERT_TRUE(box->isRealized());
  // The low bits 0x0B are BS_OWNERDRAW: the box is drawn by the program and not by the button
  // control.
  EXPECT_EQ(styleOf(box) & ~WS_VISIBLE, 0x4400000Bu);
  EXPECT_EQ(windowText(hwndOf(box)), L"Agree");
  EXPECT_EQ(checkOf(box), 1);
  EXPECT_GE(box->height, 13u);
  setOne(box, TsN_boxIsChecked, 0);
  EXPECT_EQ(checkOf(box), 0);
  // The alignment bits follow "justification".
  struct Align {
    std::uint32_t justification;
    DWORD bits;
  };
  // These are the button alignment styles: 0x300 is BS_CENTER, 0x100 is BS_LEFT and 0x220 is
  // BS_RIGHT with BS_LEFTTEXT. Value 3 sets none. The mask 0x320 below covers all of these bits,
  // so one left over from the previous row would show.
  for (Align a : {Align{0, 0x300}, Align{1, 0x100}, Align{2, 0x220}, Align{3, 0}}) {
    SCOPED_TRACE(a.justification);
    setOne(box, TsN_justification, a.justification);
    EXPECT_EQ(styleOf(box) & 0x320, a.bits);
  }
  // Not editable: disabled whatever the shell enables.
  setOne(box, TsN_editable, 0);
  EXPECT_FALSE(IsWindowEnabled(hwndOf(box)));
  // Making the box sensitive must not enable it while it is not editable; it takes both.
  setOne(box, TsN_sensitive, 1);
  EXPECT_FALSE(IsWindowEnabled(hwndOf(box)));
  setOne(box, TsN_editable, 1);
  EXPECT_TRUE(IsWindowEnabled(hwndOf(box)));

  // The first radio button of a radio box starts the group.
  TsArg at[] = {{TsN_x, 10}, {TsN_y, 60}};
  TsObjectRec* radios = tsCreateObject("radios", &tsRadioBoxClassRec, parent, at, 2);
  radios->manageChild();
  std::vector<TsCheckBoxWidgetRec*> buttons;
  for (const char* name : {"one", "two", "three"}) {
    TsArg args[] = {{TsN_label, reinterpret_cast<TsArgVal>(name)}, {TsN_isRadioButton, 1}};
    auto* b = static_cast<TsCheckBoxWidgetRec*>(
        tsCreateObject(name, &tsCheckBoxClassRec, radios, args, 2));
    b->manageChild();
    buttons.push_back(b);
  }
  ASSERT_TRUE(buttons[2]->isRealized());
  // WS_GROUP on the first button alone makes the three one group for Windows, which runs from such
  // a window to the next one with that style.
  EXPECT_EQ(styleOf(buttons[0]) & ~WS_VISIBLE, 0x44000009u | WS_GROUP);
  EXPECT_EQ(styleOf(buttons[1]) & ~WS_VISIBLE, 0x44000009u);
  EXPECT_EQ(styleOf(buttons[2]) & ~WS_VISIBLE, 0x44000009u);
  // The shell's checks keep one selection, native marks included.
  setOne(buttons[0], TsN_boxIsChecked, 1);
  // Checking the third must clear the first, in the record and in the native button.
  setOne(buttons[2], TsN_boxIsChecked, 1);
  EXPECT_EQ(buttons[0]->boxIsChecked, 0);
  EXPECT_EQ(checkOf(buttons[0]), 0);
  EXPECT_EQ(checkOf(buttons[2]), 1);
  radios->destroy();
  box->destroy();
  pumpPending();
}

TEST_F(QvFormTest, CheckBoxClicksReportByPageModeAndSynchronized) {
  struct Row {
    bool pageMode, synchronized;
    // After the first click: the report, or the focus-list mark.
    bool reported, marked;
  };
  // A click is reported at once in every case but page mode without synchronized, where the box is
  // only marked as changed in the focus list.
  const Row rows[] = {{false, false, true, false},
                      {false, true, true, false},
                      {true, false, false, true},
                      {true, true, true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pageMode ? "page" : "no page") +
                 (row.synchronized ? ", synchronized" : ""));
    auto* box = make<TsCheckBoxWidgetRec>("box", &tsCheckBoxClassRec, 10, 10, 120, 20,
                                          {{TsN_label, reinterpret_cast<TsArgVal>("Agree")},
                                           {TsN_synchronized, row.synchronized}});
    record(box, TsN_callback);
    box->addCallback(tsQuark(TsN_setFocusCallback),
                     new TsFunctionCallback(box, recordFocusCallback, nullptr));
    // Each row needs its own list, because page mode is fixed when the list is made.
    TsFocusList* list = new TsFocusList(parent, row.pageMode);
    list->addWidget(box, false);
    parent->currentList = list;
    g_calls.clear();
    clickAt(hwndOf(box));
    // The click goes through the input queue, so the test waits for its effect before it looks at
    // the callbacks.
    ASSERT_TRUE(pumpUntil([&] { return box->boxIsChecked != 0; }));
    pumpPending();
    EXPECT_EQ(checkOf(box), 1);
    bool reported = std::count(g_calls.begin(), g_calls.end(), "box callback {1, 1}") == 1;
    EXPECT_EQ(reported, row.reported);
    EXPECT_EQ(list->isChanged(box), row.marked);
    if (row.pageMode && row.synchronized) {
      // In page mode the focus callbacks come first.
      ASSERT_GE(g_calls.size(), 2u);
      EXPECT_EQ(g_calls[g_calls.size() - 2], "box setFocusCallback");
    }
    // Clicked again: back where the server is.
    g_calls.clear();
    clickAt(hwndOf(box));
    ASSERT_TRUE(pumpUntil([&] { return box->boxIsChecked == 0; }));
    pumpPending();
    // The second click brings back the value the server knows, so the mark is withdrawn and there
    // is nothing to send.
    EXPECT_FALSE(list->isChanged(box));
    if (row.pageMode && !row.synchronized) {
      EXPECT_TRUE(g_calls.empty());
    }
    // The parent is pointed at the fixture's list before the row's list is deleted.
    parent->currentList = &focusList;
    delete list;
    box->destroy();
    pumpPending();
  }
}

namespace {
// The owner-draw requests for one window, seen as they are sent.
HWND g_drawnBox = nullptr;
// A hook procedure gets no argument of the test's own, so the watched window and the count have to
// be globals.
int g_boxDraws = 0;
// Sees messages sent to windows of this thread before they are handled. The draw request goes to
// the button's parent, so the button is told by hwndItem and not by the receiving window. The
// message must be tested first, as lParam is a DRAWITEMSTRUCT only for WM_DRAWITEM. The call is
// passed on in all cases.
LRESULT CALLBACK countBoxDraws(int code, WPARAM w, LPARAM l) {
  const auto* m = reinterpret_cast<const CWPSTRUCT*>(l);
  if (code == HC_ACTION && m->message == WM_DRAWITEM &&
      reinterpret_cast<const DRAWITEMSTRUCT*>(m->lParam)->hwndItem == g_drawnBox)
    ++g_boxDraws;
  return CallNextHookEx(nullptr, code, w, l);
}
}  // namespace

TEST_F(QvFormTest, CheckBoxReadOnlyAndDoubleClicks) {
  auto* box = make<TsCheckBoxWidgetRec>("box", &tsCheckBoxClassRec, 10, 10, 120, 20,
                                        {{TsN_label, reinterpret_cast<TsArgVal>("Agree")}});
  record(box, TsN_callback);
  // A double click toggles twice.
  g_calls.clear();
  doubleClickAt(hwndOf(box));
  ASSERT_TRUE(pumpUntil([&] { return g_calls.size() >= 2; }));
  pumpPending();
  // The value is 1 for a box that became checked and 2 for one that became unchecked, so the two
  // reports tell the toggles apart.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"box callback {1, 1}", "box callback {2, 1}"}));
  EXPECT_EQ(box->boxIsChecked, 0);
  EXPECT_EQ(checkOf(box), 0);
  auto* qv = dynamic_cast<QvCButton*>(static_cast<QvCCore*>(box->nativeWindow));
  ASSERT_NE(qv, nullptr);
  // Its tooltips are on from its creation: their control can be made.
  EXPECT_NE(qv->toolTipControl(), nullptr);
  // Read-only: a click toggles nothing and reports nothing, but the box is
  // drawn again (counted by the owner-draw requests for its window).
  qv->SetReadOnly(true);
  // A disabled window gets no mouse input, so the window is enabled to be sure that the click
  // really arrives and is turned down by the read-only state.
  EnableWindow(hwndOf(box), TRUE);
  // Paints already waiting are done before the counter is set to 0, so they are not taken for the
  // one the click causes.
  pumpPending();
  g_calls.clear();
  g_drawnBox = hwndOf(box);
  g_boxDraws = 0;
  // The hook is limited to this thread and removed before the checks below.
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, countBoxDraws, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  clickAt(hwndOf(box));
  pumpUntil([] { return g_boxDraws > 0; });
  pumpPending();
  UnhookWindowsHookEx(hook);
  EXPECT_GT(g_boxDraws, 0);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(checkOf(box), 0);
  box->destroy();
  pumpPending();
}

TEST_F(QvFormTest, RadioButtonsVetoTabAndArrows) {
  TsArg at[] = {{TsN_x, 10}, {TsN_y, 10}};
  TsObjectRec* radios = tsCreateObject("radios", &tsRadioBoxClassRec, parent, at, 2);
  radios->manageChild();
  std::vector<TsCheckBoxWidgetRec*> buttons;
  for (const char* name : {"one", "two", "three"}) {
    // The second letter is an n in "one" only, so that button starts checked and the other two
    // don't.
    TsArg args[] = {{TsN_label, reinterpret_cast<TsArgVal>(name)},
                    {TsN_isRadioButton, 1},
                    {TsN_boxIsChecked, name[1] == 'n'}};
    auto* b = static_cast<TsCheckBoxWidgetRec*>(
        tsCreateObject(name, &tsCheckBoxClassRec, radios, args, 3));
    b->manageChild();
    record(b, TsN_callback);
    record(b, TsN_selectCallback);
    buttons.push_back(b);
  }
  auto* after = make<TsPushButtonWidgetRec>("after", &tsPushButtonClassRec, 200, 10, 80, 24);
  // The traversal is the client's own in an active list.
  auto order = std::make_unique<TsFocusList>(parent, true);
  for (auto* b : buttons) order->addWidget(b, false);
  order->addWidget(after, false);
  parent->currentList = order.get();
  ASSERT_EQ(checkOf(buttons[0]), 1);
  // A callback setting 2 leaves the clicked button unchecked, natively too.
  buttons[1]->addCallback(tsQuark(TsN_selectCallback),
                          new TsFunctionCallback(buttons[1], vetoCheck, nullptr));
  g_calls.clear();
  clickAt(hwndOf(buttons[1]));
  // The veto was added after the recording callback, and it has noted itself once the click has
  // been through the list.
  ASSERT_TRUE(pumpUntil([] {
    return std::count(g_calls.begin(), g_calls.end(), "two vetoed") == 1;
  }));
  pumpPending();
  EXPECT_EQ(buttons[1]->boxIsChecked, 0);
  EXPECT_EQ(checkOf(buttons[1]), 0);
  // A click on the third selects it and clears the first.
  clickAt(hwndOf(buttons[2]));
  ASSERT_TRUE(pumpUntil([&] { return buttons[2]->boxIsChecked != 0; }));
  pumpPending();
  EXPECT_EQ(buttons[0]->boxIsChecked, 0);
  EXPECT_EQ(checkOf(buttons[0]), 0);
  EXPECT_EQ(checkOf(buttons[2]), 1);
  // Tab from the checked button skips the unchecked ones.
  focus(buttons[2]);
  // The native focus was set directly, so the focus list is also put on the checked button; the
  // walk is to start from there in both.
  order->setFocus(buttons[2], false);
  press(VK_TAB);
  EXPECT_TRUE(pumpUntil([&] { return GetFocus() == hwndOf(after); }));
  // An arrow key onto an unchecked button selects it: down from the last
  // of the group comes round to the first.
  focus(buttons[2]);
  order->setFocus(buttons[2], false);
  g_calls.clear();
  press(VK_DOWN);
  EXPECT_TRUE(pumpUntil([&] { return GetFocus() == hwndOf(buttons[0]); }));
  pumpPending();
  // Looks for the one note instead of comparing the whole list, as clearing the old button may add
  // notes. They are printed if it is missing.
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "one selectCallback {1, 0}"), g_calls.end())
      << testing::PrintToString(g_calls);
  EXPECT_EQ(buttons[0]->boxIsChecked, 1);
  EXPECT_EQ(checkOf(buttons[0]), 1);
  EXPECT_EQ(buttons[2]->boxIsChecked, 0);
  EXPECT_EQ(checkOf(buttons[2]), 0);
  parent->currentList = &focusList;
  order.reset();
  radios->destroy();
  after->destroy();
  pumpPending();
}

// ---- Browse button ----

TEST_F(QvFormTest, BrowseButtonSizeTriangleAndPress) {
  auto* field = make<TsPushButtonWidgetRec>("field", &tsPushButtonClassRec, 10, 10, 80, 24);
  auto* b = make<TsBrowseButtonWidgetRec>("browse", &tsBrowseButtonClassRec, 100, 10, 0, 0);
  ASSERT_TRUE(b->isRealized());
  // With width and height 0 the button takes its own size, 5 by 10.
  EXPECT_EQ(b->width, 5u);
  EXPECT_EQ(b->height, 10u);
  EXPECT_EQ(styleOf(b) & ~WS_VISIBLE, 0x44000000u);
  // The button is not a stop for Tab; it is used with the mouse.
  EXPECT_FALSE(b->takesTabFocus());
  // Drawn large enough to read: a triangle pointing right with a flat tip
  // of two pixels for an even height.
  setOne(b, TsN_width, 12);
  setOne(b, TsN_height, 20);
  // Places the native window at the new size directly, so the pixel checks can rely on 12 by 20.
  SetWindowPos(hwndOf(b), nullptr, 100, 10, 12, 20, SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateWindow(hwndOf(b));
  pumpPending();
  // The window is 12 wide and 20 high. The tip is in the last column, 11, on the two middle rows 9
  // and 10, while the same column is empty at rows 0 and 19. The left edge is inked from the top
  // corner on.
  HDC dc = GetDC(hwndOf(b));
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  EXPECT_EQ(GetPixel(dc, 0, 0), ink);
  EXPECT_EQ(GetPixel(dc, 11, 9), ink);
  EXPECT_EQ(GetPixel(dc, 11, 10), ink);
  EXPECT_NE(GetPixel(dc, 11, 0), ink);
  EXPECT_NE(GetPixel(dc, 11, 19), ink);
  ReleaseDC(hwndOf(b), dc);
  // A press reports at once, after the shell's changed fields.
  record(b, TsN_activateCallback);
  g_calls.clear();
  RECT r{};
  GetWindowRect(hwndOf(b), &r);
  SetCursorPos(r.left + 3, r.top + 10);
  // Only the button down is sent, so the report has to come from the press alone.
  INPUT down{};
  down.type = INPUT_MOUSE;
  down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &down, sizeof down);
  ASSERT_TRUE(pumpUntil([] { return g_calls.size() >= 2; }));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"flush false", "browse activateCallback {0, 1}"}));
  // The button must not keep the mouse after reporting, since a callback may open something that
  // needs it.
  EXPECT_EQ(GetCapture(), nullptr);
  // The release is sent so the mouse button doesn't stay down for later tests. It must not add a
  // second report.
  INPUT up{};
  up.type = INPUT_MOUSE;
  up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &up, sizeof up);
  pumpPending();
  EXPECT_EQ(g_calls.size(), 2u);
  b->destroy();
  field->destroy();
  pumpPending();
}

TEST_F(QvFormTest, ButtonLooksForPeopleToLookAt) {
  // Check boxes unchecked, checked, disabled and read-only (the last two
  // checked), a radio box of three, a browse button beside a field.
  struct Look {
    const char* label;
    bool checked, editable, sensitive;
  };
  const Look looks[] = {{"Unchecked", false, true, true},
                        {"Checked", true, true, true},
                        {"Disabled", true, true, false},
                        {"Read-only", true, false, true}};
  int y = 10;
  for (const Look& l : looks) {
    auto* b = make<TsCheckBoxWidgetRec>("box", &tsCheckBoxClassRec, 10, y, 120, 20,
                                        {{TsN_label, reinterpret_cast<TsArgVal>(l.label)},
                                         {TsN_boxIsChecked, l.checked},
                                         {TsN_editable, l.editable},
                                         {TsN_sensitive, l.sensitive}});
    ShowWindow(hwndOf(b), SW_SHOWNOACTIVATE);
    EXPECT_EQ(checkOf(b), l.checked ? 1 : 0);
    // A box is enabled only when it is both editable and sensitive, so the last two looks are
    // disabled windows that still show their check.
    EXPECT_EQ(IsWindowEnabled(hwndOf(b)) != FALSE, l.editable && l.sensitive);
    y += 26;
  }
  TsArg at[] = {{TsN_x, 160}, {TsN_y, 10}};
  TsObjectRec* radios = tsCreateObject("radios", &tsRadioBoxClassRec, parent, at, 2);
  radios->manageChild();
  for (const char* name : {"Post", "Mail", "Phone"}) {
    TsArg args[] = {{TsN_label, reinterpret_cast<TsArgVal>(name)},
                    {TsN_isRadioButton, 1},
                    {TsN_boxIsChecked, name[0] == 'M'},
                    {TsN_width, 80},
                    {TsN_height, 22}};
    tsCreateObject(name, &tsCheckBoxClassRec, radios, args, 5)->manageChild();
  }
  make<TsPushButtonWidgetRec>("field", &tsPushButtonClassRec, 160, 120, 100, 22);
  make<TsBrowseButtonWidgetRec>("browse", &tsBrowseButtonClassRec, 262, 120, 8, 22);
  // A drawn button showing a striped image, pushed.
  std::vector<unsigned char> pixels(16 * 12);
  // i / 16 is the row of the pixel. Rows 0 and 1 of each four get colour 1, rows 2 and 3 colour 0,
  // which makes stripes two pixels high.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i / 16) % 4 < 2 ? 1 : 0;
  const TsPixel colours[] = {0x00FFFFFF, 0x000000C0};
  // The image lives on the stack, so the button that shows it is destroyed at the end of the test,
  // before the image goes out of scope.
  TsImageRec image(16, 12, 8, pixels.data(), pixels.size(), colours, 2, -1);
  auto* drawn = make<TsDrawnButtonWidgetRec>("drawn", &tsDrawnButtonClassRec, 160, 150, 0, 0,
                                             {{TsN_image, reinterpret_cast<TsArgVal>(&image)}});
  setOne(drawn, TsN_boxIsChecked, 1);
  RedrawWindow(hwndOf(parent), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  pumpPending();
  EXPECT_FALSE(qortest::save_screenshot(L"qv_button_looks").empty());
  drawn->destroy();
}

// ---- Drawn button ----

TEST_F(QvFormTest, DrawnButtonBitmapSizeToggleAndRadioBox) {
  // An image of 8 x 6 pixels in two colours.
  std::vector<unsigned char> pixels(8 * 6);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 3 == 0 ? 1 : 0;
  const TsPixel colours[] = {0x00FFFFFF, 0x000000C0};
  // Made with new because the test deletes it further down while the button still exists.
  auto* image = new TsImageRec(8, 6, 8, pixels.data(), pixels.size(), colours, 2, -1);
  TsArg at[] = {{TsN_x, 10}, {TsN_y, 10}};
  TsObjectRec* radios = tsCreateObject("radios", &tsRadioBoxClassRec, parent, at, 2);
  radios->manageChild();
  std::vector<TsDrawnButtonWidgetRec*> buttons;
  for (const char* name : {"one", "two"}) {
    TsArg args[] = {{TsN_image, reinterpret_cast<TsArgVal>(image)}};
    auto* b = static_cast<TsDrawnButtonWidgetRec*>(
        tsCreateObject(name, &tsDrawnButtonClassRec, radios, args, 1));
    b->manageChild();
    buttons.push_back(b);
  }
  TsDrawnButtonWidgetRec* one = buttons[0];
  ASSERT_TRUE(one->isRealized());
  // 0x80 is BS_BITMAP. The owner-draw bits are left out of the comparison.
  EXPECT_EQ(styleOf(one) & ~(WS_VISIBLE | BS_OWNERDRAW), 0x44000080u);
  // The automatic size: 7 around the image.
  EXPECT_EQ(one->width, 15u);
  EXPECT_EQ(one->height, 13u);
  EXPECT_NE(SendMessageW(hwndOf(one), BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  // A click only reports; the shell's "boxIsChecked" pushes the button
  // and releases the other one of the radio box.
  record(one, TsN_activateCallback);
  g_calls.clear();
  clickAt(hwndOf(one));
  ASSERT_TRUE(pumpUntil([] { return g_calls.size() >= 2; }));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"flush false", "one activateCallback {0, 1}"}));
  // The click has pushed nothing: the state belongs to the shell, which sets it in answer to the
  // report.
  EXPECT_EQ(one->boxIsChecked, 0);
  auto pushedOf = [](TsObjectRec* w) {
    return (SendMessageW(hwndOf(w), BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  };
  setOne(one, TsN_boxIsChecked, 1);
  EXPECT_TRUE(pushedOf(one));
  setOne(buttons[1], TsN_boxIsChecked, 1);
  EXPECT_TRUE(pushedOf(buttons[1]));
  // Pushing the second button releases the first in the window as well as in the record checked
  // next.
  EXPECT_FALSE(pushedOf(one));
  EXPECT_EQ(one->boxIsChecked, 0);
  // Without toggle behaviour the shell's check is undone.
  setOne(one, TsN_toggleBehavior, 0);
  setOne(one, TsN_boxIsChecked, 1);
  EXPECT_EQ(one->boxIsChecked, 0);
  // The image goes; the button reads nothing of it afterwards: its
  // automatic size comes from the size it noted, until "image" is set again.
  delete image;
  // The width is first set to 40 so that the 0 after it is a real change and makes the button work
  // out its size again.
  setOne(one, TsN_width, 40);
  setOne(one, TsN_width, 0);
  // Still 8 + 7, although the image itself no longer exists.
  EXPECT_EQ(one->width, 15u);
  setOne(one, TsN_image, 0);
  EXPECT_EQ(SendMessageW(hwndOf(one), BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  setOne(one, TsN_width, 40);
  setOne(one, TsN_width, 0);
  // With no image only the 7 around it is left.
  EXPECT_EQ(one->width, 7u);
  radios->destroy();
  pumpPending();
}
