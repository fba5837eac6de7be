// Window objects on real windows: reflection, notifications, maps, tooltips,
// self-delete and the handle map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fw.h"
#include "fw_controls.h"
#include "fw_test_ids.h"
#include "fw_test_support.h"

namespace {

using fwtest::pumpUntil;

std::vector<std::string> g_log;

// A button that handles its own click (reflected by its parent).
class ClickButton : public fw::Button {
 public:
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onReflectCommand<&ClickButton::onClicked>(BN_CLICKED),
    };
    static constexpr fw::MessageMap map{&fw::Button::staticMap, entries};
    return &map;
  }
  int clicks = 0;
  bool consume = true;

 private:
  bool onClicked(fw::Message& m) {
    ++clicks;
    g_log.push_back("child click");
    EXPECT_TRUE(m.reflected);
    return consume;
  }
};

UINT g_registered = 0;

// The parent: a top-level window with commands, notifications, a registered
// message and its own self-delete.
class TestWindow : public fw::Window {
 public:
  explicit TestWindow(bool* deleted = nullptr) : deleted_(deleted) {}
  ~TestWindow() override {
    g_log.push_back("deleted");
    if (deleted_) *deleted_ = true;
  }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onMessage<&TestWindow::onCreate>(WM_CREATE),
        fw::onCommand<&TestWindow::onButton>(10),
        fw::onCommandRange<&TestWindow::onRange>(20, 29),
        fw::onNotify<&TestWindow::onNeedText>(TTN_NEEDTEXTW),
        fw::onRegistered<&TestWindow::onRegisteredMsg>(&g_registered),
        fw::onMessage<&TestWindow::onThrow>(WM_APP + 1),
        fw::onMessage<&TestWindow::onDestroySelf>(WM_APP + 2),
    };
    static constexpr fw::MessageMap map{&fw::Window::staticMap, entries};
    return &map;
  }
  void postNcDestroy() override {
    g_log.push_back("postNcDestroy");
    delete this;
  }

  bool sawCreate = false;
  int parentClicks = 0;
  UINT lastRangeId = 0;
  int needText = 0;
  UINT_PTR needTextId = 0;
  UINT needTextFlags = 0;
  int registered = 0;

 private:
  bool onCreate(fw::Message& m) {
    sawCreate = true;
    m.result = callDefault(m);
    return true;
  }
  bool onButton(fw::Message&) {
    ++parentClicks;
    g_log.push_back("parent click");
    return true;
  }
  bool onRange(fw::Message& m) {
    lastRangeId = LOWORD(m.wParam);
    return true;
  }
  bool onNeedText(fw::Message& m) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(m.lParam);
    ++needText;
    needTextId = info->hdr.idFrom;
    needTextFlags = info->uFlags;
    lstrcpynW(info->szText, L"tip from the parent", 80);
    m.result = 0;
    return true;
  }
  bool onRegisteredMsg(fw::Message& m) {
    ++registered;
    m.result = 77;
    return true;
  }
  bool onThrow(fw::Message&) { throw fw::InvalidArgumentError(); }
  bool onDestroySelf(fw::Message& m) {
    g_log.push_back("destroying");
    DestroyWindow(handle());
    // Still inside a message of the window: the object must be alive.
    g_log.push_back(handle() ? "handle kept" : "handle gone");
    m.result = 1;
    return true;
  }
  bool* deleted_;
};

std::vector<std::string> g_errors;
void recordError(const char* where, const char* what) {
  g_errors.push_back(std::string(where) + ": " + what);
}

class FwWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_errors.clear();
    fw::setErrorReporter(recordError);
    win = new TestWindow(&deleted);
    ASSERT_TRUE(win->createEx(0, nullptr, L"fw window test", fwtest::kTopStyle,
                              RECT{60, 60, 460, 300}, nullptr, 0));
    fwtest::showQuietly(win->handle());
    button = new ClickButton;
    ASSERT_TRUE(button->create(L"Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                               RECT{20, 20, 180, 70}, win, 10));
  }
  void TearDown() override {
    if (!deleted) DestroyWindow(win->handle());
    delete button;
    fw::setErrorReporter(nullptr);
    EXPECT_EQ(fw::Window::mapSize(), 0u);
  }

  fwtest::TestThread thread;
  bool deleted = false;
  TestWindow* win = nullptr;
  ClickButton* button = nullptr;
};

TEST_F(FwWindow, ObjectSeesItsFirstMessagesAndIsInTheMap) {
  EXPECT_TRUE(win->sawCreate);
  EXPECT_EQ(fw::Window::fromHandle(win->handle()), win);
  EXPECT_EQ(fw::Window::fromHandle(button->handle()), button);
  EXPECT_EQ(fw::Window::mapSize(), 2u);
  EXPECT_EQ(fw::Window::fromHandle(GetDesktopWindow()), nullptr);
  EXPECT_EQ(button->parent(), win);
}

TEST_F(FwWindow, ButtonClickIsReflectedToTheChildObject) {
  button->sendMessage(BM_CLICK);
  EXPECT_EQ(button->clicks, 1);
  EXPECT_EQ(win->parentClicks, 0) << "the child handled it: the parent must not see it";

  // A child that does not handle the click leaves it to the parent's map.
  button->consume = false;
  button->sendMessage(BM_CLICK);
  EXPECT_EQ(button->clicks, 2);
  EXPECT_EQ(win->parentClicks, 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"child click", "child click", "parent click"}));
}

TEST_F(FwWindow, CommandRangesAndRegisteredMessages) {
  struct Case {
    UINT id;
    UINT expect;
  } cases[] = {{19, 0}, {20, 20}, {25, 25}, {29, 29}, {30, 0}};
  for (const Case& c : cases) {
    win->lastRangeId = 0;
    win->sendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
    EXPECT_EQ(win->lastRangeId, c.expect) << "command " << c.id;
  }
  // A registered message is matched once it has its number.
  UINT msg = RegisterWindowMessageW(L"fw test registered message");
  ASSERT_NE(msg, 0u);
  EXPECT_EQ(win->sendMessage(msg), 0);
  EXPECT_EQ(win->registered, 0);
  g_registered = msg;
  EXPECT_EQ(win->sendMessage(msg), 77);
  EXPECT_EQ(win->registered, 1);
  g_registered = 0;
}

TEST_F(FwWindow, ExceptionOfAHandlerStopsAtTheWindowProcedure) {
  EXPECT_EQ(win->sendMessage(WM_APP + 1), 0);
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0], "window procedure: invalid argument");
  EXPECT_TRUE(IsWindow(win->handle()));
}

// Moves the pointer onto TARGET with real input, twice (the tooltip starts
// its timer on a move over a tool); false when TARGET is not on screen.
bool hover(HWND target) {
  RECT r{};
  GetWindowRect(target, &r);
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  if (!pumpUntil([&] { return WindowFromPoint(centre) == target; }, 10000)) return false;
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  for (int dx : {0, 2}) {
    in.mi.dx = MulDiv(centre.x + dx, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = MulDiv(centre.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    SendInput(1, &in, sizeof in);
    pumpUntil([] { return false; }, 50);
  }
  return true;
}

// The tooltip controls of this thread owned by OWNER.
struct ToolTipCount {
  HWND owner;
  int n = 0;
};
BOOL CALLBACK countToolTip(HWND h, LPARAM p) {
  auto* c = reinterpret_cast<ToolTipCount*>(p);
  wchar_t name[32] = {};
  GetClassNameW(h, name, 32);
  if (lstrcmpiW(name, TOOLTIPS_CLASSW) == 0 && GetWindow(h, GW_OWNER) == c->owner) ++c->n;
  return TRUE;
}
int toolTipsOf(HWND owner) {
  ToolTipCount count{owner};
  EnumThreadWindows(GetCurrentThreadId(), countToolTip, reinterpret_cast<LPARAM>(&count));
  return count.n;
}

TEST_F(FwWindow, TheToolTipControlIsMadeWhenThePointerFirstComesOverAChild) {
  ASSERT_TRUE(win->enableToolTips());
  EXPECT_EQ(toolTipsOf(win->handle()), 0) << "made before it was needed";
  ASSERT_TRUE(hover(button->handle())) << "the button is not on screen";
  EXPECT_TRUE(pumpUntil([&] { return toolTipsOf(win->handle()) == 1; }, 5000));
  EXPECT_NE(win->toolTipControl(), nullptr);
  EXPECT_EQ(toolTipsOf(win->handle()), 1);
}

TEST_F(FwWindow, ToolTipAsksTheParentForTheTextOfAChild) {
  ASSERT_TRUE(win->enableToolTips());
  HWND tip = win->toolTipControl();
  ASSERT_NE(tip, nullptr);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 1);
  ASSERT_TRUE(hover(button->handle())) << "the button is not on screen";
  EXPECT_TRUE(pumpUntil([&] { return win->needText > 0; }, 5000))
      << "the tooltip never asked for its text";
  EXPECT_EQ(win->needTextId, reinterpret_cast<UINT_PTR>(button->handle()));
  EXPECT_TRUE(win->needTextFlags & TTF_IDISHWND);
}

TEST_F(FwWindow, TheNearestWindowWithToolTipsAnswersForItsChild) {
  // win > inner > inner button, tooltips on in both windows.
  auto* inner = new TestWindow;
  ASSERT_TRUE(inner->createEx(0, nullptr, L"inner", WS_CHILD | WS_VISIBLE | WS_BORDER,
                              RECT{200, 20, 380, 200}, win->handle(), 12));
  ClickButton innerButton;
  ASSERT_TRUE(innerButton.create(L"Inner", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                 RECT{10, 10, 150, 60}, inner, 10));
  ASSERT_TRUE(win->enableToolTips());
  ASSERT_TRUE(inner->enableToolTips());
  SendMessageW(win->toolTipControl(), TTM_SETDELAYTIME, TTDT_INITIAL, 1);
  SendMessageW(inner->toolTipControl(), TTM_SETDELAYTIME, TTDT_INITIAL, 1);
  ASSERT_TRUE(hover(innerButton.handle()));
  EXPECT_TRUE(pumpUntil([&] { return inner->needText > 0; }, 5000));
  EXPECT_EQ(inner->needTextId, reinterpret_cast<UINT_PTR>(innerButton.handle()));
  pumpUntil([] { return false; }, 100);
  EXPECT_EQ(win->needText, 0) << "one tooltip for one place";
}

// The default answer of a window without a handler: the tip part of the
// string resource of the child's id.
class PlainParent : public fw::Window {};

TEST(FwWindowTips, DefaultTextIsTheTipOfTheChildsString) {
  fwtest::TestThread thread;
  PlainParent parent;
  ASSERT_TRUE(
      parent.createEx(0, nullptr, L"tips", WS_OVERLAPPEDWINDOW, RECT{0, 0, 200, 100}, nullptr, 0));
  HWND child = CreateWindowExW(0, L"BUTTON", L"b", WS_CHILD, 0, 0, 50, 20, parent.handle(),
                               reinterpret_cast<HMENU>(IDS_BUTTON), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = nullptr;
  info.hdr.idFrom = reinterpret_cast<UINT_PTR>(child);
  info.hdr.code = TTN_NEEDTEXTW;
  info.uFlags = TTF_IDISHWND;
  parent.sendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_STREQ(info.szText, L"The button");

  // A tool id without string stays unanswered.
  NMTTDISPINFOA infoA{};
  infoA.hdr.idFrom = 4711;
  infoA.hdr.code = TTN_NEEDTEXTA;
  infoA.szText[0] = 0;
  parent.sendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&infoA));
  EXPECT_STREQ(infoA.szText, "");
  infoA.hdr.idFrom = IDS_OPEN;
  parent.sendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&infoA));
  EXPECT_STREQ(infoA.szText, "Open");
}

TEST_F(FwWindow, DeletesItselfAfterDestroyAndTheMapIsEmpty) {
  HWND h = win->handle();
  HWND b = button->handle();
  DestroyWindow(h);
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(fw::Window::fromHandle(h), nullptr);
  EXPECT_EQ(fw::Window::fromHandle(b), nullptr);
  EXPECT_EQ(button->handle(), nullptr) << "the child object let go of its window";
  EXPECT_EQ(fw::Window::mapSize(), 0u);
  EXPECT_EQ(g_log, (std::vector<std::string>{"postNcDestroy", "deleted"}));
}

TEST_F(FwWindow, DestroyFromItsOwnHandlerDeletesAfterTheLastMessage) {
  HWND h = win->handle();
  EXPECT_EQ(SendMessageW(h, WM_APP + 2, 0, 0), 1);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"destroying", "handle gone", "postNcDestroy", "deleted"}));
  EXPECT_EQ(fw::Window::mapSize(), 0u);
}

TEST_F(FwWindow, SubclassingAnExistingWindowAndGivingItBack) {
  HWND plain =
      CreateWindowExW(0, L"BUTTON", L"plain", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 200, 20, 100,
                      30, win->handle(), reinterpret_cast<HMENU>(11), nullptr, nullptr);
  ASSERT_NE(plain, nullptr);
  LONG_PTR own = GetWindowLongPtrW(plain, GWLP_WNDPROC);
  ClickButton sub;
  ASSERT_TRUE(sub.subclassDlgItem(11, win));
  EXPECT_FALSE(sub.subclassWindow(plain)) << "a window has one object";
  SendMessageW(plain, BM_CLICK, 0, 0);
  EXPECT_EQ(sub.clicks, 1);
  EXPECT_EQ(sub.unsubclassWindow(), plain);
  EXPECT_EQ(GetWindowLongPtrW(plain, GWLP_WNDPROC), own);
  EXPECT_EQ(fw::Window::fromHandle(plain), nullptr);
  SendMessageW(plain, BM_CLICK, 0, 0);
  EXPECT_EQ(sub.clicks, 1);
  DestroyWindow(plain);
}

TEST_F(FwWindow, ObjectDeletedBeforeItsWindowDestroysTheWindow) {
  HWND b = button->handle();
  delete button;
  button = nullptr;
  EXPECT_FALSE(IsWindow(b));
  EXPECT_EQ(fw::Window::fromHandle(b), nullptr);
}

// A window whose creation fails keeps its object with the caller.
class RefusingWindow : public fw::Window {
 public:
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onMessage<&RefusingWindow::onCreate>(WM_CREATE),
    };
    static constexpr fw::MessageMap map{&fw::Window::staticMap, entries};
    return &map;
  }
  void postNcDestroy() override { ++postNcDestroys; }
  int postNcDestroys = 0;

 private:
  bool onCreate(fw::Message& m) {
    m.result = -1;
    return true;
  }
};

TEST(FwWindowCreate, FailedCreationLeavesNoHandleAndNoSelfDelete) {
  fwtest::TestThread thread;
  RefusingWindow w;
  EXPECT_FALSE(
      w.createEx(0, nullptr, L"refused", WS_OVERLAPPEDWINDOW, RECT{0, 0, 100, 100}, nullptr, 0));
  EXPECT_EQ(w.handle(), nullptr);
  EXPECT_EQ(w.postNcDestroys, 0);
  EXPECT_EQ(fw::Window::mapSize(), 0u);
}

TEST(FwStrings, ResourceTextsAndTheirParts) {
  EXPECT_EQ(fw::loadString(IDS_OPEN), L"Open the file\nOpen");
  EXPECT_EQ(fw::messagePart(fw::loadString(IDS_OPEN)), L"Open the file");
  EXPECT_EQ(fw::tipPart(fw::loadString(IDS_OPEN)), L"Open");
  EXPECT_EQ(fw::messagePart(L"no newline"), L"no newline");
  EXPECT_EQ(fw::loadString(4711), L"");
  EXPECT_EQ(fw::format(L"%d-%ls", 7, L"x"), L"7-x");
  // A text longer than the limit is cut, never overrun.
  std::wstring big(10000, L'a');
  EXPECT_EQ(fw::format(L"%ls", big.c_str()).size(), 4096u);
}

}  // namespace
