// Event records, key classification and the widget record over a window
// system that records what the widgets ask of their windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_capture.h"
#include "ts_display.h"
#include "ts_error.h"
#include "ts_event.h"
#include "ts_fake_device.h"
#include "ts_widget.h"
#include "ts_widget_classes.h"
#include "mbxlate.h"
#include "xcs.h"
#include "xcscstring.h"

using tswtest::FakeWindow;
using tswtest::FakeWindows;

// ---- Event records ----
TEST(TsEventRec, SerialsCountUpAndAccessorsAnswerTheirFields) {
  // This is the number the next event will get, so it has to be read before the events are built,
  // and the two events must be built in this order.
  std::uint32_t first = TsEventInfo::currentSerial();
  TsKeyPressedEventRec key(nullptr, kTsShiftMask, 0x41);
  TsCharEventRec ch(nullptr, 0, u'A');
  EXPECT_EQ(key.serial, first);
  EXPECT_EQ(ch.serial, first + 1);
  EXPECT_EQ(key.kind, kTsKeyPressed);
  EXPECT_EQ(key.state(), kTsShiftMask);
  EXPECT_EQ(key.keyCode(), 0x41u);
  EXPECT_EQ(key.serverKeyCode(), 0u);
  key.setServerKeyCode(524);
  EXPECT_EQ(key.serverKeyCode(), 524u);
  // Neither event has a position or a button, so both must answer zero through the base class.
  for (const TsEventRec* e :
       {static_cast<const TsEventRec*>(&key), static_cast<const TsEventRec*>(&ch)}) {
    EXPECT_EQ(e->x(), 0);
    EXPECT_EQ(e->y(), 0);
    EXPECT_EQ(e->rootX(), 0);
    EXPECT_EQ(e->rootY(), 0);
    EXPECT_EQ(e->button(), 0u);
  }
  EXPECT_EQ(key.character(), 0);
  EXPECT_EQ(ch.character(), u'A');
  EXPECT_EQ(ch.keyCode(), 0u);
  // Setting a server key code on a character event changes nothing.
  ch.setServerKeyCode(7);
  EXPECT_EQ(ch.serverKeyCode(), 0x41u);

  // Window and root positions get different numbers, so that an accessor reading the wrong pair
  // would be noticed: x must be 3 and rootY 204.
  TsButtonPressedEventRec press(nullptr, nullptr, 3, 4, 103, 204, kTsButton1Mask | kTsShiftMask, 1);
  EXPECT_EQ(press.kind, kTsButtonPressed);
  EXPECT_EQ(press.x(), 3);
  EXPECT_EQ(press.rootY(), 204);
  EXPECT_EQ(press.state(), kTsButton1Mask | kTsShiftMask);
  EXPECT_EQ(press.button(), 1u);
  TsMotionEventRec motion(nullptr, nullptr, 5, 6, 7, 8, kTsButton3Mask, 99);
  EXPECT_EQ(motion.kind, kTsMotion);
  EXPECT_FALSE(motion.isHint());
  // The motion happens with button 3 held, which shows in state(). button() stays 0 because no
  // button changed.
  EXPECT_EQ(motion.button(), 0u);
  EXPECT_EQ(motion.state(), kTsButton3Mask);
  TsButtonDblClkEventRec dbl(nullptr, nullptr, 0, 0, 0, 0, 0, 3);
  EXPECT_EQ(dbl.kind, kTsButtonDblClk);
  TsKeyReleasedEventRec up(nullptr, 0, 9);
  EXPECT_EQ(up.kind, kTsKeyReleased);
}

// The code comes from the character and the Control bit. Character 1 gives 1000 alone but 1 with
// Control, while 13 stays 13 without Control. Shift does not change the case of a letter: 'a' with
// Shift is still 0x61.
TEST(TsEventRec, CharacterServerKeyCodes) {
  struct Case {
    char16_t c;
    std::uint32_t mask, code;
  } cases[] = {
      {u'A', 0, 0x41}, {u'a', kTsShiftMask, 0x61},
      {1, 0, 1000},    {1, kTsControlMask, 1},
      {13, 0, 13},     {0, 0, 0},
  };
  for (const Case& c : cases) {
    TsCharEventRec e(nullptr, c.mask, c.c);
    EXPECT_EQ(e.serverKeyCode(), c.code) << int(c.c) << " mask " << c.mask;
  }
}

TEST(TsEventRec, CharacterServerKeyCodesOfOtherCharacters) {
  // Static, so that the lambda below can read it without a capture and still serve as a plain
  // function handler.
  static bool unicode = false;
  XcsUtftModeHandler oldMode = XcsSetUtftModeHandler([] { return unicode ? 1 : 0; });
  // The mode handler and the converter are process-wide settings, so the old ones are kept and put
  // back at the end for the tests that follow.
  int oldConverter = XcsGetCurrentConverterIndex();
  ASSERT_GE(XcsFindConverter("CP1252"), 0);
  XcsSetCurrentConverterIndex(XcsFindConverter("CP1252"));
  TsLogCapture capture;
  // In the code page: one byte. Beyond it: what the partial conversion
  // produced, with the wide string's report.
  EXPECT_EQ(TsCharEventRec(nullptr, 0, u'\u00e9').serverKeyCode(), 0xE9u);
  EXPECT_TRUE(capture.lines().empty());
  // U+3042 has no place in the code page, so the result is 0x3F, the question mark, and exactly
  // one line is logged.
  EXPECT_EQ(TsCharEventRec(nullptr, 0, u'\u3042').serverKeyCode(), 0x3Fu);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text,
            "Error in conversion to XCS string. First failing Unicode character: 0x3042");
  // In Unicode mode a character beyond one byte is escaped: its first four
  // bytes, big-endian, 0x9B on top.
  unicode = true;
  EXPECT_EQ(TsCharEventRec(nullptr, 0, u'A').serverKeyCode(), 0x41u);
  EXPECT_EQ(TsCharEventRec(nullptr, 0, u'\u00e9').serverKeyCode(), 0x9BBC81E9u);
  EXPECT_EQ(TsCharEventRec(nullptr, 0, u'\u200e').serverKeyCode(), 0x9BBCC08Eu);
  // The shift by 24 bits leaves the top byte, so this checks just the escape mark and not the
  // three bytes below it.
  EXPECT_EQ(TsCharEventRec(nullptr, 0, u'\u3042').serverKeyCode() >> 24, 0x9Bu);
  unicode = false;
  XcsSetUtftModeHandler(oldMode);
  XcsSetCurrentConverterIndex(oldConverter);
}

// ---- Key classification ----
namespace {
// Answers by key alone and ignores modifiers. That lets the table show that it is the classifier
// that decides when a mnemonic counts.
bool altXIsMnemonic(void*, std::uint32_t vk) { return vk == 'X' || vk == 0x71; }
}  // namespace

// For keys 0x71 to 0x87 the code is the key plus an offset that depends on the modifiers: 912
// plain, 932 with Shift, 952 with Control and 972 with both. So 0x71 gives 1025, 1045 and 1065,
// and 0x7B with both gives 123 + 972 = 1095. Key 0x70 follows the same sums but is ignored unless
// Control is down. Alt adds nothing: 0x72 with Alt still gets 912.
TEST(TsWidgetKeys, Classification) {
  // Short names keep the table readable. Note the ignored rows for letters, digits without
  // Control, Enter (0x0D) and Escape (0x1B): such keys are left to the character event that
  // follows the key press.
  const std::uint32_t S = kTsShiftMask, C = kTsControlMask, A = kTsAltMask;
  struct Case {
    std::uint32_t vk, mask;
    int result;
    std::uint32_t code;
  } cases[] = {
      {0x26, 0, kTsKeyTraversal, 0x201},
      {0x28, S, kTsKeyTraversal, 0x200},
      {0x25, 0, kTsKeyTraversal, 0x202},
      {0x27, C, kTsKeyTraversal, 0x203},
      {0x2E, 0, kTsKeyKeypress, 0x7F},
      {0x23, 0, kTsKeyKeypress, 0x205},
      {0x2F, 0, kTsKeyKeypress, 0x226},
      {0x24, 0, kTsKeyKeypress, 0x204},
      {0x2D, 0, kTsKeyKeypress, 0x22A},
      {0x22, 0, kTsKeyKeypress, 0x22D},
      {0x2A, 0, kTsKeyKeypress, 0x20A},
      {0x21, 0, kTsKeyKeypress, 0x22C},
      {0x09, 0, kTsKeyTraversal, 9},
      {0x09, S, kTsKeyTraversal, 524},
      {0x09, C, kTsKeyKeypress, 9},
      {0x09, C | S, kTsKeyKeypress, 9},
      {0x71, 0, kTsKeyKeypress, 0x71 + 912},
      {0x71, S, kTsKeyKeypress, 0x71 + 932},
      {0x71, C, kTsKeyKeypress, 0x71 + 952},
      {0x7B, C | S, kTsKeyKeypress, 1095},
      {0x87, 0, kTsKeyKeypress, 0x87 + 912},
      {0x88, 0, kTsKeyIgnored, 0},
      {0x70, 0, kTsKeyIgnored, 0},
      {0x70, S, kTsKeyIgnored, 0},
      {0x70, A, kTsKeyIgnored, 0},
      {0x70, C, kTsKeyKeypress, 1064},
      {0x70, C | S, kTsKeyKeypress, 1084},
      {0x70, C | A, kTsKeyKeypress, 1064},
      {0x35, C, kTsKeyKeypress, 0x35},
      {0x35, C | S, kTsKeyKeypress, 0x35},
      {0x35, C | A, kTsKeyIgnored, 0},
      {0x35, 0, kTsKeyIgnored, 0},
      {'A', 0, kTsKeyIgnored, 0},
      {0x0D, 0, kTsKeyIgnored, 0},
      {0x1B, 0, kTsKeyIgnored, 0},
      // The shell's mnemonics take Alt+key (without Ctrl) away.
      {'X', A, kTsKeyIgnored, 0},
      {0x71, A, kTsKeyIgnored, 0},
      {0x71, A | C, kTsKeyKeypress, 0x71 + 952},
      {0x72, A, kTsKeyKeypress, 0x72 + 912},
  };
  // Result and code are both checked for each row, so an ignored key must also give code 0.
  for (const Case& c : cases) {
    TsKeyClass k = tsClassifyKey(c.vk, c.mask, altXIsMnemonic, nullptr);
    EXPECT_EQ(k.result, c.result) << std::hex << c.vk << " mask " << c.mask;
    EXPECT_EQ(k.serverKeyCode, c.code) << std::hex << c.vk << " mask " << c.mask;
  }
}

// ---- The widget record ----
namespace {
// Global because the callbacks are plain functions with no access to the fixture. The fixture's
// constructor empties it for each test.
std::vector<std::string> g_calls;
// Writes widget name, tag and call data as one string, such as "b focus 1". The data is taken as a
// number held in the pointer itself, and the client pointer must be a C string.
int record(TsObjectRec* w, TsPointer client, TsPointer data) {
  g_calls.push_back(std::string(w->name) + " " + static_cast<const char*>(client) + " " +
                    std::to_string(reinterpret_cast<std::intptr_t>(data)));
  return 0;
}
// For the keypress list, whose call data points to an event. The code is read at once, because the
// tests' events live on the stack.
int recordKey(TsObjectRec* w, TsPointer, TsPointer data) {
  auto* e = static_cast<TsEventRec*>(data);
  g_calls.push_back(std::string(w->name) + " key " + std::to_string(e->serverKeyCode()));
  return 0;
}
// The cast drops const just to fit the pointer type; record() does not write to the tag. The
// pointer is handed on as it is, so pass string literals.
void on(TsObjectRec* w, TsQuark list, const char* tag) {
  w->addCallback(list, new TsFunctionCallback(w, record, const_cast<char*>(tag)));
}

std::string str(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += static_cast<char>(c);
  return out;
}
}  // namespace

// Sets up a device, a screen and the recording window system around each test. Members are built
// in the order of declaration, so the device exists before the screen that takes it, and the
// window system is in place before a test body creates widgets.
class TsWidgetTest : public testing::Test {
 protected:
  TsWidgetTest() : screen(device) {
    // Catches what is logged during initialization. It ends with the constructor, so a capture
    // made in a test starts empty.
    TsLogCapture quiet;
    TsDisplay::instance().initialize();
    g_calls.clear();
  }
  ~TsWidgetTest() override {
    // Runs before the members are destroyed, so the window system is still installed while the
    // shells take down their windows. Shells that a test has already destroyed are skipped.
    for (TsObjectRec* o : made)
      if (tsObjectIsLive(o)) o->destroy();
  }
  // Shells have no parent to destroy them, so they are listed in made. Objects from widget() and
  // box() are not listed and depend on their shell being destroyed.
  tswtest::ShellRec* shell(const char* name = "shell") {
    auto* s = static_cast<tswtest::ShellRec*>(
        tsCreateShell(name, &tswtest::shellClass, &tswtest::shellClass, nullptr, 0));
    made.push_back(s);
    return s;
  }
  template <typename Rec = TsWidgetRec>
  Rec* widget(const char* name, TsObjectRec* parent, std::vector<TsArg> args = {},
              TsObjectClassRec* cls = &tsWidgetClassRec) {
    // The cast is unchecked: Rec must be the type that cls creates, which is why box() passes both
    // together.
    return static_cast<Rec*>(
        tsCreateObject(name, cls, parent, args.data(), static_cast<Cardinal>(args.size())));
  }
  tswtest::BoxRec* box(const char* name, TsObjectRec* parent, std::vector<TsArg> args = {}) {
    return widget<tswtest::BoxRec>(name, parent, args, &tswtest::boxClass);
  }
  // Gives the window of a realized widget. Tests call it after realizing, and must not keep using
  // the result once the window is destroyed.
  static FakeWindow* win(TsWidgetRec* w) { return FakeWindows::win(w->nativeWindow); }

  FakeDevice device;
  FakeScreen screen;
  FakeWindows windows;
  std::vector<TsObjectRec*> made;
};

TEST_F(TsWidgetTest, ResourcesAndDefaults) {
  TsLogCapture capture;
  auto* s = shell();
  TsWidgetRec* w = widget("w", s);
  // The streamed text is evaluated just when the check fails, and then there is at least one line,
  // so index 0 exists.
  EXPECT_TRUE(capture.lines().empty()) << capture.texts()[0];
  // The widget's fourteen follow the rectangle's five, in table order.
  std::vector<std::string> names;
  // Follows the linked list from its first entry. The comparison below is by position, so a new
  // resource must be added to the expected list at its exact place, not merely somewhere in it.
  for (auto* c = tsWidgetClassRec.resourceMap().first(); c; c = c->link)
    names.push_back(c->value->name);
  std::vector<std::string> expected = {"destroyCallback",
                                       "rightToLeft",
                                       "x",
                                       "y",
                                       "width",
                                       "height",
                                       "borderWidth",
                                       "background",
                                       "borderColor",
                                       "mappedWhenManaged",
                                       "sensitive",
                                       "ancestorSensitive",
                                       "cursorShape",
                                       "superCursorShape",
                                       "toolTip",
                                       "setFocusCallback",
                                       "changeFocusCallback",
                                       "keypressEvent",
                                       "helpEvent",
                                       "visible",
                                       "enabled"};
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(w->mappedWhenManaged);
  EXPECT_TRUE(w->sensitive);
  EXPECT_TRUE(w->ancestorSensitive);
  EXPECT_FALSE(w->visible);
  EXPECT_TRUE(w->enabled);
  // The default is an empty string and not null, so code can read the tip without a null check.
  ASSERT_NE(w->toolTip, nullptr);
  EXPECT_STREQ(w->toolTip, "");
  EXPECT_EQ(w->defaultCursor, nullptr);
  EXPECT_EQ(w->overrideCursor, nullptr);
  EXPECT_TRUE(w->toolTipText().empty());
  TsArg tip{TsN_toolTip, reinterpret_cast<TsArgVal>("Save the form")};
  w->setValues(&tip, 1);
  EXPECT_EQ(str(w->toolTipText()), "Save the form");
  // The text is equal but the pointer is not: the widget keeps its own copy, so the caller's
  // string need not outlive the call.
  EXPECT_NE(w->toolTip, tip.value ? reinterpret_cast<char*>(tip.value) : nullptr);
}

// The value given at creation is overruled in both directions: the child asks for 1 and gets
// false, the other asks for 0 and gets true.
TEST_F(TsWidgetTest, AncestorSensitiveComesFromACompositeParent) {
  auto* s = shell();
  auto* dead = box("dead", s, {{TsN_sensitive, 0}});
  TsWidgetRec* child = widget("child", dead, {{TsN_ancestorSensitive, 1}});
  EXPECT_FALSE(child->ancestorSensitive);
  // The child's own sensitive flag has its default, true, so the false answer here comes from the
  // ancestor.
  EXPECT_FALSE(child->isSensitive());
  auto* live = box("live", s);
  TsWidgetRec* other = widget("other", live, {{TsN_ancestorSensitive, 0}});
  EXPECT_TRUE(other->ancestorSensitive);
  // A grandchild of the insensitive box inherits through its live parent.
  auto* inner = box("inner", dead);
  EXPECT_FALSE(inner->ancestorSensitive);
  // The inner box is itself sensitive, but its ancestorSensitive is false. The leaf must therefore
  // combine both flags of its parent, and looking at sensitive alone would give true.
  EXPECT_FALSE(widget("leaf", inner)->ancestorSensitive);
}

TEST_F(TsWidgetTest, RealizeMakesTheWindowAndMapShowsIt) {
  auto* s = shell();
  TsWidgetRec* w =
      widget("field", s,
             {{TsN_x, 10}, {TsN_y, 20}, {TsN_width, 30}, {TsN_height, 40}, {TsN_sensitive, 0}});
  // The shell has no window yet, so managing the child here does not realize it.
  w->manageChild();
  s->topRealize();
  ASSERT_TRUE(s->isRealized());
  // The shell's own window was made first; the child realizes when managed
  // under a realized parent only, so it is realized here.
  w->topRealize();
  ASSERT_TRUE(w->isRealized());
  FakeWindow* fw = win(w);
  EXPECT_EQ(fw->style, 0x44000000u);
  EXPECT_EQ(fw->id, 8);
  EXPECT_EQ(str(fw->name), "field");
  EXPECT_EQ(fw->parent, win(s));
  EXPECT_EQ(fw->widget, w);
  EXPECT_EQ(fw->x, 10);
  EXPECT_EQ(fw->width, 30);
  // Compares pointers, not text: the window must hold the record's own name string.
  EXPECT_EQ(fw->userData, w->name);
  EXPECT_FALSE(fw->enabled);
  // The widget was created with sensitive 0. Realizing it carries that over to the window and to
  // the enabled resource alike.
  EXPECT_FALSE(w->enabled);
  w->map();
  EXPECT_TRUE(fw->visible);
  EXPECT_TRUE(w->visible);
  w->unmap();
  EXPECT_FALSE(fw->visible);
  EXPECT_FALSE(w->visible);
  // Geometry follows the record once realized.
  w->configure(1, 2, 3, 4, 0);
  EXPECT_EQ(fw->x, 1);
  EXPECT_EQ(fw->height, 4);
  EXPECT_EQ(w->windowCore(), static_cast<QvCCore*>(w->nativeWindow));
}

TEST_F(TsWidgetTest, ManagedChildOfARealizedParentRealizesAndMaps) {
  auto* s = shell();
  s->topRealize();
  TsWidgetRec* w = widget("w", s);
  // Unlike in the test before, the parent already has a window, so managing is enough to create
  // the child's window and show it.
  w->manageChild();
  ASSERT_TRUE(w->isRealized());
  EXPECT_TRUE(w->visible);
  // With mappedWhenManaged off, managing still creates the window but leaves it hidden for a later
  // map().
  TsWidgetRec* hidden = widget("hidden", s, {{TsN_mappedWhenManaged, 0}});
  hidden->manageChild();
  EXPECT_TRUE(hidden->isRealized());
  EXPECT_FALSE(hidden->visible);
}

TEST_F(TsWidgetTest, RealizeErrors) {
  TsLogCapture capture;
  auto* s = shell();
  TsWidgetRec* w = widget("orphan", s);
  // The shell has not been realized, so there is no parent window. The call must report this once
  // and leave the widget unrealized.
  w->realize();
  EXPECT_FALSE(w->isRealized());
  // An ASSERT, because the checks below index the first line and would read past the end of an
  // empty log.
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text,
            "parent of widget \"orphan\" of widget class \"TsWidgetClassRec\" is not realized");
  EXPECT_EQ(capture.lines()[0].function, "TsWidgetRec::realize()");
  EXPECT_EQ(capture.lines()[0].flags, TsLogCapture::kErrorFlags);
  // Emptied so that the count of 1 below covers the second failure alone.
  capture.lines().clear();
  // The window system now returns null. The message must carry the class name given to shellClass,
  // which shows that the name comes from the object's own class record and not from the base.
  windows.failCreate = true;
  s->topRealize();
  EXPECT_FALSE(s->isRealized());
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(
      capture.lines()[0].text,
      "Create window failed for widget \"shell\" of widget class \"TestShellWidgetClassRec\"");
  EXPECT_EQ(capture.lines()[0].function, "TsWidgetRec::createWindow()");
}

TEST_F(TsWidgetTest, VisibleSensitiveAndEnabledThroughSetValues) {
  auto* s = shell();
  TsWidgetRec* w = widget("w", s);
  // Asking for visibility without a window has no effect, and the resource reads false afterwards.
  // The same argument is used again at the end, where it works because the window exists.
  TsArg show{TsN_visible, 1};
  w->setValues(&show, 1);
  EXPECT_FALSE(w->visible);
  TsArg off{TsN_sensitive, 0};
  w->setValues(&off, 1);
  EXPECT_FALSE(w->sensitive);
  EXPECT_TRUE(w->enabled);  // only the resource while unrealized
  // The shell goes first, since a child cannot be realized under a parent that has no window.
  s->topRealize();
  w->topRealize();
  EXPECT_FALSE(win(w)->enabled);  // windowCreated applied it
  TsArg on{TsN_sensitive, 1};
  w->setValues(&on, 1);
  EXPECT_TRUE(win(w)->enabled);
  EXPECT_TRUE(w->enabled);
  // Disables the window directly, without going through sensitive.
  TsArg disable{TsN_enabled, 0};
  w->setValues(&disable, 1);
  EXPECT_FALSE(win(w)->enabled);
  w->setValues(&show, 1);
  EXPECT_TRUE(win(w)->visible);
  EXPECT_TRUE(w->visible);
}

TEST_F(TsWidgetTest, Stacking) {
  TsLogCapture capture;
  auto* s = shell();
  s->topRealize();
  TsWidgetRec* a = widget("a", s);
  TsWidgetRec* b = widget("b", s);
  TsWidgetRec* c = widget("c", s);
  // Each new window goes on top, so realizing a, b, c in that order reads "cba" from the top down.
  for (TsWidgetRec* w : {a, b, c}) w->topRealize();
  // Names the shell's children from topmost to lowest, one letter each. The names must stay one
  // letter long for the strings below to be readable.
  auto order = [&] {
    std::string out;
    for (FakeWindow* w : windows.zorder(win(s))) out += str(w->name);
    return out;
  };
  EXPECT_EQ(order(), "cba");
  a->raise();
  EXPECT_EQ(order(), "acb");
  a->lower();
  EXPECT_EQ(order(), "cba");
  TsObjectRec* one[] = {a};
  // Cleared so that a single restacking call for a one-entry list would be noticed; there is
  // nothing to order then.
  windows.calls.clear();
  s->restackChildren(one, 1);
  EXPECT_TRUE(windows.calls.empty());
  TsObjectRec* list[] = {c, a, b};
  s->restackChildren(list, 3);
  // The string reads from the top, and it is not the order of the list: c, listed first, ends up
  // lowest.
  EXPECT_EQ(order(), "abc");
  // True moves the lowest child to the top, so "abc" becomes "cab". False moves the topmost to the
  // bottom, which gives "abc" again.
  s->circulateChildren(true);
  EXPECT_EQ(order(), "cab");
  s->circulateChildren(false);
  EXPECT_EQ(order(), "abc");
  // Above a sibling (mode 2) and below it (other modes).
  c->reconfigureWithStacking(0, 0, 0, 0, 0, 2, b);
  EXPECT_EQ(order(), "acb");
  a->reconfigureWithStacking(0, 0, 0, 0, 0, 3, b);
  EXPECT_EQ(order(), "cba");
  // c is directly above b already, so the window to stack after would be c itself and the order
  // does not change.
  c->reconfigureWithStacking(0, 0, 0, 0, 0, 2, b);  // below the topmost: stays
  EXPECT_EQ(order(), "cba");
  // c is the topmost sibling, so there is no window to stack b after and stackAbove() answers
  // false. b reaches the top only if the widget then raises it itself.
  b->reconfigureWithStacking(0, 0, 0, 0, 0, 2, c);  // above the topmost
  EXPECT_EQ(order(), "bca");
  EXPECT_TRUE(capture.lines().empty());
  // A null sibling must give one warning.
  a->reconfigureWithStacking(0, 0, 0, 0, 0, 2, nullptr);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text, "Specified non-widget reference widget for stacking");
  EXPECT_EQ(capture.lines()[0].flags, TsLogCapture::kWarningFlags);
  EXPECT_EQ(capture.lines()[0].function, "TsWidgetRec::reconfigureWithStacking");
  windows.calls.clear();
  a->setTopmost(true);
  a->setTopmost(false);
  // In this window system, topmost and plain top change the list in the same way, so the test
  // reads the log, where the two have different names.
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"stack topmost a", "stack notopmost a"}));
}

TEST_F(TsWidgetTest, UnrealizeDestroysTheWindowWithoutReports) {
  TsLogCapture capture;
  auto* s = shell();
  s->topRealize();
  TsWidgetRec* w = widget("w", s);
  w->manageChild();
  ASSERT_TRUE(w->isRealized());
  FakeWindow* fw = win(w);
  windows.calls.clear();
  w->topUnrealize();
  EXPECT_FALSE(w->isRealized());
  EXPECT_FALSE(w->isManaged());
  // Just the last entry is checked: other calls, such as hiding the window, may come before it.
  EXPECT_EQ(windows.calls.back(), "destroy w");
  (void)fw;
  EXPECT_TRUE(capture.lines().empty()) << capture.texts()[0];
  // Unrealizing an unrealized widget does nothing.
  w->topUnrealize();
  w->unrealize();
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(TsWidgetTest, DestroyClearsTheBackPointerAndDestroysTheWindowAfterTheRecords) {
  auto* s = shell();
  s->topRealize();
  auto* b = box("box", s);
  b->manageChild();
  TsWidgetRec* w = widget("w", b);
  w->manageChild();
  FakeWindow* fb = win(b);
  FakeWindow* fw = win(w);
  (void)fw;
  // Three windows exist here: shell, box and w.
  std::size_t before = windows.windows.size();
  windows.calls.clear();
  b->destroy();
  // Unmanaged (hidden) first; then only the top widget's window is
  // destroyed, after the records; its children go with it.
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"hide box", "destroy box"}));
  // One destroy call removes two windows, because the window system takes the child w along with
  // the box. A separate destroy for w would show up in the log above.
  EXPECT_EQ(windows.windows.size(), before - 2);
  // The queue of windows waiting to be destroyed must be empty again when destroy() returns.
  EXPECT_EQ(tsPendingWindowDestroys(), 0u);
  (void)fb;
  EXPECT_EQ(s->focusWidget, nullptr);
}

TEST_F(TsWidgetTest, ShellFocusWidgetIsForgottenOnDestroy) {
  auto* s = shell();
  TsWidgetRec* w = widget("w", s);
  tswtest::FocusList list;
  w->setFocusList(&list);
  // The shell had no focus widget before, and the claim returns null.
  EXPECT_EQ(w->claimShellFocus(w), nullptr);
  EXPECT_EQ(s->focusWidget, w);
  w->destroy();
  EXPECT_EQ(s->focusWidget, nullptr);
  // Joining the list leaves no "add" entry; the one note comes from the widget taking itself out
  // when it is destroyed. This matters because the list would otherwise keep a pointer to a dead
  // record.
  EXPECT_EQ(list.notes, (std::vector<std::string>{"remove w"}));
}

TEST_F(TsWidgetTest, FocusChangedRunsTheFocusCallbacks) {
  auto* s = shell();
  TsWidgetRec* a = widget("a", s);
  TsWidgetRec* b = widget("b", s);
  on(a, TsN_setFocusCallback, "focus");
  on(b, TsN_setFocusCallback, "focus");
  // Neither the 9 nor the first 8 runs a callback.
  a->focusChanged(9);
  a->focusChanged(8);  // first focus: no previous widget
  EXPECT_TRUE(g_calls.empty());
  // Now a has had the focus before b, so b's callback runs, with 1 as its call data.
  b->focusChanged(8);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"b focus 1"}));
  b->focusChanged(8);  // the same widget again
  EXPECT_EQ(g_calls.size(), 1u);
  // Overrides the rule that the same widget does not get the callback twice, for one time: the
  // flag must read false afterwards.
  s->forced = true;
  b->focusChanged(8);
  EXPECT_EQ(g_calls.size(), 2u);
  EXPECT_FALSE(s->forced);
  // The shell is now told as well, and a's callback still runs, which is the third call counted
  // below.
  s->asksNotifications = true;
  a->focusChanged(8);
  EXPECT_EQ(s->notes, (std::vector<std::string>{"notify true"}));
  // In an active focus list the list takes over; no callback.
  tswtest::FocusList list;
  b->setFocusList(&list);
  b->focusChanged(8);
  EXPECT_EQ(list.notes, (std::vector<std::string>{"setFocus b notify"}));
  EXPECT_EQ(g_calls.size(), 3u);  // a's run above
  // The list is a local and dies before the fixture destroys the widgets, so b must let go of it
  // here.
  b->setFocusList(nullptr);
}

// A key press is tried first, and characters follow as events of their own. So 'A' as a key (0x41)
// is not used and runs nothing, while as a character it gives 65. Key 0x2E gives 0x7F, that is
// 127, and 0x26 gives 0x201, that is 513, through the focus callback. Character 9 without Control
// counts as used but runs nothing, since the Tab key press has already done the traversal.
TEST_F(TsWidgetTest, KeyEvents) {
  auto* s = shell();
  TsWidgetRec* w = widget("w", s);
  w->addCallback(TsN_keypressEvent, new TsFunctionCallback(w, recordKey, nullptr));
  on(w, TsN_changeFocusCallback, "change");
  struct Case {
    bool isChar;
    std::uint32_t key, mask;
    bool used;
    const char* call;  // null: nothing runs
  } cases[] = {
      {false, 0x2E, 0, true, "w key 127"},
      {false, 0x09, kTsShiftMask, true, "w change 524"},
      {false, 0x26, 0, true, "w change 513"},
      {false, 0x41, 0, false, nullptr},
      {false, 0x70, 0, false, nullptr},
      {true, 9, 0, true, nullptr},
      {true, 0, 0, true, nullptr},
      {true, 9, kTsControlMask, true, "w key 9"},
      {true, 'A', 0, true, "w key 65"},
      {true, 13, 0, true, "w key 13"},
  };
  for (const Case& c : cases) {
    // Emptied for each row, so that the comparison sees the calls of that row alone.
    g_calls.clear();
    s->notes.clear();
    bool used;
    if (c.isChar) {
      TsCharEventRec e(w, c.mask, static_cast<char16_t>(c.key));
      used = w->handleKeyEvent(&e);
    } else {
      TsKeyPressedEventRec e(w, c.mask, c.key);
      used = w->handleKeyEvent(&e);
    }
    EXPECT_EQ(used, c.used) << c.key;
    if (c.call)
      EXPECT_EQ(g_calls, std::vector<std::string>{c.call}) << c.key;
    else
      EXPECT_TRUE(g_calls.empty()) << c.key;
  }
  // The same key as in the first row, which is used when pressed; its release must not be.
  TsKeyReleasedEventRec up(w, 0, 0x2E);
  EXPECT_FALSE(w->handleKeyEvent(&up));
  // Traversal outside a focus list asks the shell first.
  s->notes.clear();
  TsKeyPressedEventRec down(w, 0, 0x28);
  w->handleKeyEvent(&down);
  // Exactly one note: the shell hears of the traversal once.
  EXPECT_EQ(s->notes, (std::vector<std::string>{"beforeTraversal"}));
}

TEST_F(TsWidgetTest, KeyEventsInAnActiveFocusList) {
  auto* s = shell();
  TsWidgetRec* w = widget("w", s);
  w->addCallback(TsN_keypressEvent, new TsFunctionCallback(w, recordKey, nullptr));
  tswtest::FocusList list;
  w->setFocusList(&list);
  // The widget's own list and the shell's current list are separate pointers, and both are set
  // here.
  s->currentList = &list;
  // Enter goes to the default button first. As the button takes it, the widget's keypress callback
  // must not run.
  TsCharEventRec enter(w, 0, 13);
  EXPECT_TRUE(w->handleKeyEvent(&enter));
  EXPECT_EQ(list.notes, (std::vector<std::string>{"pressDefault"}));
  EXPECT_TRUE(g_calls.empty());
  list.notes.clear();
  // With no button to press, the list is told to flush and the widget then gets the key as usual.
  list.hasDefault = false;
  EXPECT_TRUE(w->handleKeyEvent(&enter));
  EXPECT_EQ(list.notes, (std::vector<std::string>{"pressDefault", "flush false"}));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"w key 13"}));
  list.notes.clear();
  TsKeyPressedEventRec tab(w, 0, 0x09);
  EXPECT_TRUE(w->handleKeyEvent(&tab));
  // Tab goes to the list with its code 9 and not to the widget's focus callback.
  EXPECT_EQ(list.notes, (std::vector<std::string>{"traverse 9"}));
  // An inactive list is not asked.
  list.active = false;
  list.notes.clear();
  g_calls.clear();
  EXPECT_TRUE(w->handleKeyEvent(&enter));
  // No "pressDefault" this time, but the flush still arrives: the shell still holds this list as
  // its current one.
  EXPECT_EQ(list.notes, (std::vector<std::string>{"flush false"}));
  // Both pointers lead to a local that is gone before the fixture's destructor runs, so both are
  // cleared.
  w->setFocusList(nullptr);
  s->currentList = nullptr;
}

TEST_F(TsWidgetTest, KeyboardFocusNeedsAnActiveShellAndAVisibleWindow) {
  auto* s = shell();
  s->topRealize();
  TsWidgetRec* w = widget("w", s);
  w->manageChild();
  // Drops the entries from creating and showing the windows, so that an empty log means no focus
  // call was made.
  windows.calls.clear();
  w->setKeyboardFocus(true);
  // The shell remembers the widget even while it is not active; just the call to the window system
  // is held back.
  EXPECT_EQ(s->focusWidget, w);
  EXPECT_TRUE(windows.calls.empty());  // shell not active
  // Makes the shell count as the active window, which the window system checks by comparing
  // handles.
  windows.active = s->nativeWindow;
  s->asksNotifications = true;
  w->setKeyboardFocus(true);
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"setFocus w"}));
  EXPECT_EQ(s->notes, (std::vector<std::string>{"notify false"}));
  // The shell is still active, so the missing focus call below is due to the hidden window alone.
  w->unmap();
  windows.calls.clear();
  w->setKeyboardFocus(false);
  EXPECT_TRUE(windows.calls.empty());
}

TEST_F(TsWidgetTest, HelpCallbacksGetFourIntegers) {
  auto* s = shell();
  TsWidgetRec* w = widget("w", s);
  // Static, so that the callback can fill it without a capture.
  static int seen[4];
  w->addCallback(TsN_helpEvent, new TsFunctionCallback(
                                    w,
                                    [](TsObjectRec*, TsPointer, TsPointer data) {
                                      // The call data must point to at least four ints, which are
                                      // copied because they are needed after the callback returns.
                                      std::copy_n(static_cast<int*>(data), 4, seen);
                                      return 0;
                                    },
                                    nullptr));
  w->callHelpCallbacks(-1, -1, -1, 1);
  // Vectors compare by content, while two plain arrays would compare as addresses. The last value
  // differs from the others, so a change in order would show.
  EXPECT_EQ(std::vector<int>(seen, seen + 4), (std::vector<int>{-1, -1, -1, 1}));
}
