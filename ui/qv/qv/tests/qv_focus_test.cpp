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
using tsftest::FieldRec;
using tsftest::g_log;
using tsftest::TabFrameRec;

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
class WinText : public FieldRec {
 public:
  using FieldRec::FieldRec;
  WinText(const WinText&) = default;
  TS_OBJECT_CLONE(WinText)
  void createWindow(void* parent) override {
    nativeWindow = makeWindow<QvCWnd>(this, parentHwnd(parent),
                                      WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | ES_AUTOHSCROLL,
                                      kTsWidgetWindowId, L"EDIT");
    SetWindowTextW(hwndOf(this), L"hello");
  }
  void setSelection(int first, int last) override {
    FieldRec::setSelection(first, last);
    SendMessageW(hwndOf(this), EM_SETSEL, static_cast<WPARAM>(first), last);
  }
};

// A push button in a button control: the default look is its style.
class WinButton : public FieldRec {
 public:
  using FieldRec::FieldRec;
  WinButton(const WinButton&) = default;
  TS_OBJECT_CLONE(WinButton)
  void createWindow(void* parent) override {
    nativeWindow =
        makeWindow<QvCWnd>(this, parentHwnd(parent), WS_CHILD | WS_CLIPSIBLINGS | BS_PUSHBUTTON,
                           kTsWidgetWindowId, L"BUTTON");
  }
  void setDefaultLook(bool on) override {
    FieldRec::setDefaultLook(on);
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
  std::initializer_list<WORD> mods;
  WORD vk;
};

}  // namespace

// The tree of the list tests, in windows: g1 (f1, the edit f2, f3), the tab
// frame T with its page P (p1, the grid p2), g2 (the buttons ok, shown as
// default, and cancel). The shell's list is f1 f2 f3 T ok cancel; the
// page's list, nested in it, is T (skipped) p1 p2.
class QvFocusTest : public testing::Test {
 protected:
  void SetUp() override {
    qvInstallWindowSystem();
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    TsDisplay::instance().initialize();
    shell = static_cast<WinShell*>(
        tsCreateShell("S", &winShellClass, &winShellClass, geometry(50, 60, 460, 190).data(), 4));
    shell->topRealize();
    ASSERT_TRUE(shell->isRealized());
    shell->map();
    auto* g1 = make<tswtest::BoxRec>("g1", shell, &tswtest::boxClass, 10, 10, 200, 90);
    f1 = make("f1", g1, &tsftest::fieldClass, 5, 5, 80, 20);
    f2 = make("f2", g1, &winTextClass, 5, 30, 80, 20);
    f3 = make("f3", g1, &tsftest::fieldClass, 5, 55, 80, 20);
    tab = make<TabFrameRec>("T", shell, &tsftest::tabFrameClass, 220, 10, 220, 90);
    auto* page = make<tswtest::BoxRec>("P", tab, &tswtest::boxClass, 5, 5, 200, 70);
    p1 = make("p1", page, &tsftest::fieldClass, 5, 5, 80, 20);
    p2 = make("p2", page, &tsftest::gridClass, 5, 30, 80, 20);
    auto* g2 = make<tswtest::BoxRec>("g2", shell, &tswtest::boxClass, 10, 110, 300, 40);
    ok = make("ok", g2, &winButtonClass, 5, 5, 80, 25, {{TsN_showAsDefault, 1}});
    cancel = make("cancel", g2, &winButtonClass, 90, 5, 80, 25);
    ASSERT_TRUE(ok->isRealized());

    shellList = std::make_unique<TsFocusList>(shell, true);
    for (TsWidgetRec* w : std::initializer_list<TsWidgetRec*>{f1, f2, f3, tab, ok, cancel})
      shellList->addWidget(w, false);
    pageList = std::make_unique<TsFocusList>(shell, true, shellList.get());
    pageList->addWidget(tab, true);
    pageList->addWidget(p1, false);
    pageList->addWidget(p2, false);
    tab->pages = {pageList.get()};
    shell->currentList = shellList.get();
    shellList->restoreDefaultButtons();
    SetForegroundWindow(hwndOf(shell));
    SetActiveWindow(hwndOf(shell));
    pumpPending();
    g_log.clear();
  }
  void TearDown() override {
    if (tsObjectIsLive(shell)) shell->destroy();
    pumpPending();
    EXPECT_EQ(fw::Window::mapSize(), 0u);
  }

  static std::vector<TsArg> geometry(int x, int y, int w, int h) {
    return {{TsN_x, x}, {TsN_y, y}, {TsN_width, w}, {TsN_height, h}};
  }
  template <typename Rec = FieldRec>
  Rec* make(const char* name, TsObjectRec* parent, TsObjectClassRec* cls, int x, int y, int w,
            int h, std::vector<TsArg> more = {}) {
    std::vector<TsArg> args = geometry(x, y, w, h);
    args.insert(args.end(), more.begin(), more.end());
    auto* r = static_cast<Rec*>(
        tsCreateObject(name, cls, parent, args.data(), static_cast<Cardinal>(args.size())));
    r->manageChild();
    return r;
  }
  // Gives the keyboard to W's window, as a click would.
  void focus(TsWidgetRec* w) {
    SetFocus(hwndOf(w));
    pumpPending();
    ASSERT_EQ(GetFocus(), hwndOf(w)) << w->name;
  }
  // Sends K and waits until the focus is on TO (or the bound passed).
  void send(const Key& k, TsWidgetRec* to) {
    chord(k.mods, k.vk);
    pumpUntil([&] { return GetFocus() == hwndOf(to); });
    pumpPending();
  }
  std::string focusedName() const {
    QvCCore* core = QvCCore::fromHandle(GetFocus());
    return core && core->widget ? core->widget->name : "(none)";
  }

  WinShell* shell = nullptr;
  FieldRec *f1, *f2, *f3, *p1, *p2, *ok, *cancel;
  TabFrameRec* tab;
  std::unique_ptr<TsFocusList> shellList, pageList;
};

TEST_F(QvFocusTest, TabShiftTabAndArrowsMoveTheFocusAndTheDefaultLook) {
  const Key tabKey{{}, VK_TAB}, back{{VK_SHIFT}, VK_TAB}, down{{}, VK_DOWN}, up{{}, VK_UP},
      right{{}, VK_RIGHT}, left{{}, VK_LEFT};
  EXPECT_TRUE(looksDefault(ok));
  EXPECT_FALSE(looksDefault(cancel));
  struct Row {
    TsWidgetRec* from;
    Key key;
    TsWidgetRec* to;
    std::vector<std::string> log;
  } rows[] = {
      // Forward through the shell list, into the page, out of it, round.
      {f1, tabKey, f2, {"f2 select 0 -1"}},
      {f2, tabKey, f3, {}},
      {f3, tabKey, tab, {}},
      {tab, tabKey, p1, {}},
      {p1, tabKey, p2, {"p2 take forward"}},
      {p2, tabKey, ok, {}},
      {ok, tabKey, cancel, {}},
      {cancel, tabKey, f1, {}},
      // Backward: onto the tab frame is into its page's last field; the
      // page's first entry hands back to the shell list.
      {f1, back, cancel, {}},
      {ok, back, p2, {"p2 take backward"}},
      {p2, back, p1, {"p2 lost"}},
      {p1, back, tab, {}},
      {tab, back, f3, {}},
      // Arrows among siblings only.
      {f3, down, f1, {}},
      {f1, up, f3, {}},
      {f3, left, f2, {"f2 select 0 -1"}},
      {f2, right, f3, {}},
      {p2, down, p1, {"p2 lost"}},
      {ok, right, cancel, {}},
      {cancel, left, ok, {}},
  };
  for (const Row& r : rows) {
    focus(r.from);
    g_log.clear();
    send(r.key, r.to);
    EXPECT_EQ(focusedName(), r.to->name) << r.from->name << " key " << r.key.vk;
    EXPECT_EQ(g_log, r.log) << r.from->name << " key " << r.key.vk;
    EXPECT_EQ(looksDefault(ok), r.to != cancel) << r.from->name << " to " << r.to->name;
    EXPECT_EQ(looksDefault(cancel), r.to == cancel) << r.from->name << " to " << r.to->name;
    if (r.to == f2) {
      DWORD first = 0, last = 0;
      SendMessageW(hwndOf(f2), EM_GETSEL, reinterpret_cast<WPARAM>(&first),
                   reinterpret_cast<LPARAM>(&last));
      EXPECT_EQ(first, 0u);
      EXPECT_EQ(last, 5u);  // "hello", all of it
    }
  }
  // For people to look at: the default frame on the focused cancel button.
  focus(cancel);
  EXPECT_TRUE(looksDefault(cancel));
  qortest::save_screenshot(L"qv_focus_default_on_cancel");
}

TEST_F(QvFocusTest, LeavingThePageReportsItsChangesInOrderAndEnterPressesTheDefault) {
  focus(p1);
  pageList->markChanged(p1, true);
  pageList->markChanged(p2, true);
  shellList->markChanged(f3, true);
  shellList->markChanged(f1, true);
  g_log.clear();
  send({{}, VK_TAB}, p2);
  send({{}, VK_TAB}, ok);
  EXPECT_EQ(focusedName(), "ok");
  EXPECT_EQ(g_log, (std::vector<std::string>{"p2 take forward", "p1 report", "p2 report last"}));
  // The shell list's own marks stay until it is flushed: in list order.
  g_log.clear();
  shellList->flushChanged(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"f1 report", "f3 report last"}));
  // Enter in a field presses the default button.
  focus(f1);
  g_log.clear();
  chord({}, VK_RETURN);
  pumpUntil([] { return !g_log.empty(); });
  EXPECT_EQ(g_log, (std::vector<std::string>{"ok activate"}));
}
