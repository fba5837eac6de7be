// The focus traversal list in real windows: keys sent with SendInput walk
// a shell list with a nested tab-page list, the default-button look is the
// native button's style, a text field's selection is the edit control's,
// and changes are reported in list order when the focus leaves a page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qortest.h"
#include "qv_core.h"
#include "qv_test_windows.h"
#include "ts_display.h"
#include "ts_focus.h"
#include "ts_focus_classes.h"
#include "ts_widget_classes.h"

using qvtest::chord;
using qvtest::hwndOf;
using qvtest::makeWindow;
using qvtest::pumpPending;
using qvtest::pumpUntil;
using tsftest::g_log;

namespace {

HWND parentHwnd(void* parent) { return static_cast<QvCCore*>(parent)->coreHandle(); }

// A shell with a plain top-level window (the test display has no window
// manager), shown without activation.
class WinShell : public tswtest::ShellRec {
 public:
  using tswtest::ShellRec::ShellRec;
  WinShell(const WinShell&) = default;
  TS_OBJECT_CLONE(WinShell)
  void createWindow(void*) override {
    nativeWindow = makeWindow<QvCWnd>(this, nullptr, WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, 0);
  }
  void map() override {
    ShowWindow(hwndOf(this), SW_SHOWNOACTIVATE);
    visible = 1;
  }
};

// A text field in an edit control: the selection is the control's.
class WinText : public tsftest::TextRec {
 public:
  using tsftest::TextRec::TextRec;
  WinText(const WinText&) = default;
  TS_OBJECT_CLONE(WinText)
  void createWindow(void* parent) override {
    nativeWindow = makeWindow<QvCWnd>(this, parentHwnd(parent),
                                      WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | ES_AUTOHSCROLL,
                                      kTsWidgetWindowId, L"EDIT");
    SetWindowTextW(hwndOf(this), L"hello");
  }
  void setSelection(int first, int last) override {
    tsftest::TextRec::setSelection(first, last);
    SendMessageW(hwndOf(this), EM_SETSEL, static_cast<WPARAM>(first), last);
  }
};

// A push button in a button control: the default look is its style.
class WinButton : public tsftest::PushButtonRec {
 public:
  using tsftest::PushButtonRec::PushButtonRec;
  WinButton(const WinButton&) = default;
  TS_OBJECT_CLONE(WinButton)
  void createWindow(void* parent) override {
    nativeWindow =
        makeWindow<QvCWnd>(this, parentHwnd(parent), WS_CHILD | WS_CLIPSIBLINGS | BS_PUSHBUTTON,
                           kTsWidgetWindowId, L"BUTTON");
  }
  void setDefaultLook(bool on) override {
    tsftest::PushButtonRec::setDefaultLook(on);
    if (isRealized())
      SendMessageW(hwndOf(this), BM_SETSTYLE, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
};

tswtest::Class<WinShell> winShellClass(&tswtest::shellClass, "TestWinShellClassRec", nullptr, 0);
tswtest::Class<WinText> winTextClass(&tsftest::textClass, "TestWinTextClassRec", nullptr, 0);
tswtest::Class<WinButton> winButtonClass(&tsftest::pushButtonClass, "TestWinButtonClassRec",
                                         nullptr, 0);

bool looksDefault(const TsWidgetRec* button) {
  return (GetWindowLongPtrW(hwndOf(button), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

struct Key {
  bool shift;
  WORD vk;
};
Key keyOf(tsftest::Move move) {
  switch (move) {
    case tsftest::Move::kTab:
      return {false, VK_TAB};
    case tsftest::Move::kShiftTab:
      return {true, VK_TAB};
    case tsftest::Move::kDown:
      return {false, VK_DOWN};
    case tsftest::Move::kUp:
      return {false, VK_UP};
    case tsftest::Move::kLeft:
      return {false, VK_LEFT};
    case tsftest::Move::kRight:
      return {false, VK_RIGHT};
  }
  return {false, 0};
}

}  // namespace

// The tree of tsftest::Tree in windows: f2 is an edit control holding
// "hello", ok and cancel are button controls.
class QvFocusTest : public testing::Test {
 protected:
  void SetUp() override {
    qvInstallWindowSystem();
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    TsDisplay::instance().initialize();
    tree = std::make_unique<tsftest::Tree>(
        tsftest::TreeClasses{&winShellClass, &winTextClass, &winButtonClass});
    shell = tree->shell;
    f1 = tree->f1;
    f2 = tree->f2;
    f3 = tree->f3;
    p1 = tree->p1;
    p2 = tree->p2;
    ok = tree->ok;
    cancel = tree->cancel;
    ASSERT_TRUE(shell->isRealized());
    ASSERT_TRUE(ok->isRealized());
    SetForegroundWindow(hwndOf(shell));
    SetActiveWindow(hwndOf(shell));
    pumpPending();
    g_log.clear();
  }
  void TearDown() override {
    tree.reset();
    pumpPending();
    EXPECT_EQ(fw::Window::mapSize(), 0u);
  }

  // Gives the keyboard to W's window, as a click would.
  void focus(TsWidgetRec* w) {
    SetFocus(hwndOf(w));
    pumpPending();
    ASSERT_EQ(GetFocus(), hwndOf(w)) << w->name;
  }
  // Sends K and waits until the focus is on TO (or the bound passed).
  void send(const Key& k, TsWidgetRec* to) {
    if (k.shift)
      chord({VK_SHIFT}, k.vk);
    else
      chord({}, k.vk);
    pumpUntil([&] { return GetFocus() == hwndOf(to); });
    pumpPending();
  }
  std::string focusedName() const {
    QvCCore* core = QvCCore::fromHandle(GetFocus());
    return core && core->widget ? core->widget->name : "(none)";
  }

  std::unique_ptr<tsftest::Tree> tree;
  TsWidgetRec* shell = nullptr;
  TsWidgetRec *f1, *f2, *f3, *p1, *p2, *ok, *cancel;
};

TEST_F(QvFocusTest, TabShiftTabAndArrowsMoveTheFocusAndTheDefaultLook) {
  EXPECT_TRUE(looksDefault(ok));
  EXPECT_FALSE(looksDefault(cancel));
  for (const tsftest::Walk& r : tsftest::walkTable()) {
    TsWidgetRec *from = tree->byName(r.from), *to = tree->byName(r.to);
    std::string what = std::string(r.from) + " " + tsftest::moveName(r.move);
    focus(from);
    g_log.clear();
    send(keyOf(r.move), to);
    EXPECT_EQ(focusedName(), r.to) << what;
    EXPECT_EQ(g_log, r.log) << what;
    EXPECT_EQ(looksDefault(ok), to != cancel) << what;
    EXPECT_EQ(looksDefault(cancel), to == cancel) << what;
    if (to == f2) {
      DWORD first = 0, last = 0;
      SendMessageW(hwndOf(f2), EM_GETSEL, reinterpret_cast<WPARAM>(&first),
                   reinterpret_cast<LPARAM>(&last));
      EXPECT_EQ(first, 0u) << what;
      EXPECT_EQ(last, 5u) << what;  // "hello", all of it
    }
  }
  // For people to look at: the default frame on the focused cancel button.
  focus(cancel);
  EXPECT_TRUE(looksDefault(cancel));
  qortest::save_screenshot(L"qv_focus_default_on_cancel");
}

TEST_F(QvFocusTest, LeavingThePageReportsItsChangesInOrderAndEnterPressesTheDefault) {
  focus(p1);
  tree->pageList->markChanged(p1, true);
  tree->pageList->markChanged(p2, true);
  tree->shellList->markChanged(f3, true);
  tree->shellList->markChanged(f1, true);
  g_log.clear();
  send({false, VK_TAB}, p2);
  send({false, VK_TAB}, ok);
  EXPECT_EQ(focusedName(), "ok");
  EXPECT_EQ(g_log, (std::vector<std::string>{"p2 take forward", "p1 report", "p2 report last"}));
  // The shell list's own marks stay until it is flushed: in list order.
  g_log.clear();
  tree->shellList->flushChanged(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"f1 report", "f3 report last"}));
  // Enter in a field presses the default button.
  focus(f1);
  g_log.clear();
  chord({}, VK_RETURN);
  pumpUntil([] { return !g_log.empty(); });
  EXPECT_EQ(g_log, (std::vector<std::string>{"ok activate"}));
}
