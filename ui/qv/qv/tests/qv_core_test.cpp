// Widgets in real windows: realize, map, stacking, enabling, cursors,
// keyboard and mouse input sent with SendInput arriving as toolkit events,
// and composites realizing and disabling their children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_core.h"
#include "qv_test_windows.h"
#include "ts_composite.h"
#include "ts_display.h"
#include "ts_gc.h"
#include "ts_widget_classes.h"

namespace {

using qvtest::chord;
using qvtest::hwndOf;
using qvtest::key;
using qvtest::makeWindow;
using qvtest::pumpPending;
using qvtest::pumpUntil;

// What a widget received, one line per event.
std::vector<std::string> g_events;

std::string describe(const TsEventRec* e) {
  std::string s = std::to_string(e->kind) + " state=" + std::to_string(e->state());
  if (e->kind >= kTsKeyPressed && e->kind <= kTsKeyReleased)
    s += " key=" + std::to_string(e->keyCode());
  if (e->kind == kTsCharacter) s += " char=" + std::to_string(e->character());
  if (e->kind <= kTsButtonDblClk) s += " button=" + std::to_string(e->button());
  return s;
}

bool isModifierKey(std::uint32_t vk) {
  return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_LSHIFT ||
         vk == VK_RSHIFT || vk == VK_LCONTROL || vk == VK_RCONTROL || vk == VK_LMENU ||
         vk == VK_RMENU;
}

// A drawing window: the plain window plus the mouse translation, noting
// the horizontal scrolls it sends itself.
class DrawWnd : public QvCWnd {
 public:
  using QvCWnd::QvCWnd;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onMessage<&DrawWnd::onButton>(WM_LBUTTONDOWN),
        fw::onMessage<&DrawWnd::onButton>(WM_LBUTTONUP),
        fw::onMessage<&DrawWnd::onButton>(WM_LBUTTONDBLCLK),
        fw::onMessage<&DrawWnd::onButton>(WM_RBUTTONDOWN),
        fw::onMessage<&DrawWnd::onButton>(WM_RBUTTONUP),
        fw::onMessage<&DrawWnd::onButton>(WM_MBUTTONDOWN),
        fw::onMessage<&DrawWnd::onButton>(WM_MBUTTONUP),
        fw::onMessage<&DrawWnd::onMove>(WM_MOUSEMOVE),
        fw::onMessage<&DrawWnd::onWheel>(WM_MOUSEWHEEL),
        fw::onMessage<&DrawWnd::onScroll>(WM_HSCROLL),
    };
    static constexpr fw::MessageMap map{&QvCWnd::staticMap, entries};
    return &map;
  }
  bool onButton(fw::Message& m) {
    HWND h = fw::Window::handle();
    switch (m.msg) {
      case WM_LBUTTONDOWN:
        OnButtonDown(h, 1, m.wParam, m.lParam);
        break;
      case WM_MBUTTONDOWN:
        OnButtonDown(h, 2, m.wParam, m.lParam);
        break;
      case WM_RBUTTONDOWN:
        OnButtonDown(h, 3, m.wParam, m.lParam);
        break;
      case WM_LBUTTONUP:
        OnButtonUp(h, 1, m.wParam, m.lParam);
        break;
      case WM_MBUTTONUP:
        OnButtonUp(h, 2, m.wParam, m.lParam);
        break;
      case WM_RBUTTONUP:
        OnButtonUp(h, 3, m.wParam, m.lParam);
        break;
      case WM_LBUTTONDBLCLK:
        OnButtonDblClk(h, 1, m.wParam, m.lParam);
        break;
    }
    return true;
  }
  bool onMove(fw::Message& m) {
    OnMouseMove(fw::Window::handle(), m.wParam, m.lParam);
    return true;
  }
  bool onWheel(fw::Message& m) {
    OnMouseWheel(fw::Window::handle(), m.wParam);
    return true;
  }
  bool onScroll(fw::Message& m) {
    g_events.push_back("hscroll " + std::to_string(LOWORD(m.wParam)));
    return true;
  }
};

// A top-level shell window that keeps Alt+F4 from closing it.
std::vector<std::string> g_closes;
class ShellWnd : public QvCWnd {
 public:
  using QvCWnd::QvCWnd;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {fw::onMessage<&ShellWnd::onClose>(WM_CLOSE)};
    static constexpr fw::MessageMap map{&QvCWnd::staticMap, entries};
    return &map;
  }
  bool onClose(fw::Message&) {
    g_closes.push_back("close");
    return true;
  }
};

// A shell widget with a real top-level window (a plain popup: the test
// display has no window manager).
class ShellRec : public tswtest::ShellRec {
 public:
  using tswtest::ShellRec::ShellRec;
  ShellRec(const ShellRec&) = default;
  TS_OBJECT_CLONE(ShellRec)
  void createWindow(void*) override {
    nativeWindow = makeWindow<ShellWnd>(this, nullptr, WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, 0);
  }
  void map() override {
    // Shown without activation: Wine maps such a popup unmanaged.
    ShowWindow(hwndOf(this), SW_SHOWNOACTIVATE);
    visible = 1;
  }
};

// A widget that notes its events; DRAWING widgets get the drawing window.
class RecWidget : public TsWidgetRec {
 public:
  using TsWidgetRec::TsWidgetRec;
  RecWidget(const RecWidget&) = default;
  TS_OBJECT_CLONE(RecWidget)
  bool handleKeyEvent(TsEventRec* e) override {
    if (!(e->kind != kTsCharacter && isModifierKey(e->keyCode()))) {
      std::string s = describe(e);
      if (e->kind == kTsKeyPressed || e->kind == kTsCharacter) {
        bool used = TsWidgetRec::handleKeyEvent(e);
        g_events.push_back(s + " code=" + std::to_string(e->serverKeyCode()));
        return used;
      }
      g_events.push_back(s);
    }
    return TsWidgetRec::handleKeyEvent(e);
  }
  void buttonEvent(TsEventRec* e) override {
    g_events.push_back(describe(e) + " at " + std::to_string(e->x()) + "," +
                       std::to_string(e->y()));
    EXPECT_EQ(e->windowWidget(), this);
  }
  void motionEvent(TsEventRec* e) override {
    if (e->state() & (kTsButton1Mask | kTsButton2Mask | kTsButton3Mask))
      g_events.push_back(describe(e));
  }
  void createWindow(void* parent) override {
    if (!drawing) return TsWidgetRec::createWindow(parent);
    nativeWindow = makeWindow<DrawWnd>(this, static_cast<QvCCore*>(parent)->coreHandle(),
                                       WS_CHILD | WS_CLIPSIBLINGS, 0);
  }
  bool drawing = false;
};

tswtest::Class<ShellRec> shellClass(&tswtest::shellClass, "TestWindowShellClassRec", nullptr, 0);
tswtest::Class<RecWidget> recClass(&tsWidgetClassRec, "TestRecWidgetClassRec", nullptr, 0);

void mouse(DWORD flags, DWORD data = 0) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  in.mi.mouseData = data;
  SendInput(1, &in, sizeof in);
}

}  // namespace

class QvCoreTest : public testing::Test {
 protected:
  void SetUp() override {
    qvInstallWindowSystem();
    // The pointer away from the test's windows until a test moves it.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    TsDisplay::instance().initialize();
    g_events.clear();
    g_closes.clear();
    TsArg geo[] = {{TsN_x, 50}, {TsN_y, 60}, {TsN_width, 300}, {TsN_height, 200}};
    shell = static_cast<ShellRec*>(tsCreateShell("shell", &shellClass, &shellClass, geo, 4));
    shell->topRealize();
    ASSERT_TRUE(shell->isRealized());
    shell->map();
  }
  void TearDown() override {
    if (tsObjectIsLive(shell)) shell->destroy();
    pumpPending();
    EXPECT_EQ(fw::Window::mapSize(), 0u);
  }
  RecWidget* child(const char* name, int x, int y, int w, int h, bool drawing = false) {
    TsArg geo[] = {{TsN_x, x}, {TsN_y, y}, {TsN_width, w}, {TsN_height, h}};
    auto* c = static_cast<RecWidget*>(tsCreateObject(name, &recClass, shell, geo, 4));
    c->drawing = drawing;
    c->manageChild();
    return c;
  }
  // Gives the keyboard to W's window.
  void focus(TsWidgetRec* w) {
    SetForegroundWindow(hwndOf(shell));
    SetActiveWindow(hwndOf(shell));
    SetFocus(hwndOf(w));
    pumpPending();
    ASSERT_EQ(GetFocus(), hwndOf(w));
  }
  ShellRec* shell = nullptr;
};

TEST_F(QvCoreTest, RealizeMapStackEnable) {
  RecWidget* a = child("alpha", 10, 10, 50, 20);
  RecWidget* b = child("beta", 10, 40, 50, 20);
  RecWidget* c = child("gamma", 10, 70, 50, 20);
  ASSERT_TRUE(a->isRealized());
  HWND ha = hwndOf(a), hb = hwndOf(b), hc = hwndOf(c);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(ha, GWL_STYLE)) & 0xFFFF0000u,
            0x44000000u | WS_VISIBLE);
  EXPECT_EQ(GetDlgCtrlID(ha), 8);
  EXPECT_EQ(GetParent(ha), hwndOf(shell));
  EXPECT_EQ(reinterpret_cast<const char*>(GetWindowLongPtrW(ha, GWLP_USERDATA)), a->name);
  wchar_t text[16];
  GetWindowTextW(ha, text, 16);
  EXPECT_STREQ(text, L"alpha");
  RECT r;
  GetWindowRect(hb, &r);
  MapWindowPoints(nullptr, hwndOf(shell), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right - r.left, 50);
  EXPECT_EQ(QvCCore::fromHandle(ha)->widget, a);
  EXPECT_EQ(a->windowCore(), QvCCore::fromHandle(ha));
  // Each realized widget went to the top: the newest is first.
  EXPECT_EQ(GetWindow(hwndOf(shell), GW_CHILD), hc);
  EXPECT_EQ(GetWindow(hc, GW_HWNDNEXT), hb);
  a->raise();
  EXPECT_EQ(GetWindow(hwndOf(shell), GW_CHILD), ha);
  TsObjectRec* list[] = {a, b, c};
  shell->restackChildren(list, 3);
  EXPECT_EQ(GetWindow(hwndOf(shell), GW_CHILD), hb);
  EXPECT_EQ(GetWindow(hb, GW_HWNDNEXT), hc);
  c->reconfigureWithStacking(10, 70, 50, 20, 0, 2, b);  // above b: topmost
  EXPECT_EQ(GetWindow(hwndOf(shell), GW_CHILD), hc);
  c->reconfigureWithStacking(10, 70, 50, 20, 0, 3, a);  // below a
  EXPECT_EQ(GetWindow(ha, GW_HWNDNEXT), hc);
  // Map, unmap, the visible resource.
  EXPECT_TRUE(IsWindowVisible(ha));
  a->unmap();
  EXPECT_FALSE(IsWindowVisible(ha));
  TsArg show{TsN_visible, 1};
  a->setValues(&show, 1);
  EXPECT_TRUE(IsWindowVisible(ha));
  // Sensitive and enabled.
  TsArg off{TsN_sensitive, 0};
  a->setValues(&off, 1);
  EXPECT_FALSE(IsWindowEnabled(ha));
  TsArg on{TsN_sensitive, 1};
  a->setValues(&on, 1);
  EXPECT_TRUE(IsWindowEnabled(ha));
  TsArg disable{TsN_enabled, 0};
  a->setValues(&disable, 1);
  EXPECT_FALSE(IsWindowEnabled(ha));
  // Top-most for the shell's window neither moves, sizes nor activates it.
  // (Wine on a display without a window manager does not report the
  // top-most style back; the native test checks the call.)
  RECT before, after;
  GetWindowRect(hwndOf(shell), &before);
  HWND active = GetActiveWindow();
  shell->setTopmost(true);
  shell->setTopmost(false);
  GetWindowRect(hwndOf(shell), &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  EXPECT_EQ(GetActiveWindow(), active);
  // Unrealize destroys the window; destroy queues and destroys it after
  // the records.
  b->topUnrealize();
  EXPECT_FALSE(IsWindow(hb));
  a->destroy();
  EXPECT_FALSE(IsWindow(ha));
  EXPECT_EQ(tsPendingWindowDestroys(), 0u);
}

TEST_F(QvCoreTest, CursorsFollowTheRule) {
  RecWidget* a = child("a", 10, 10, 100, 100);
  HWND ha = hwndOf(a);
  auto setCursor = [&] {
    SendMessageW(ha, WM_SETCURSOR, reinterpret_cast<WPARAM>(ha),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  };
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(nullptr);
  setCursor();
  EXPECT_EQ(GetCursor(), arrow);  // none of its own: the class cursor
  TsArg own{TsN_cursorShape, 15};
  a->setValues(&own, 1);
  HCURSOR c15 = static_cast<HCURSOR>(TsCursorRec(15).handle());
  ASSERT_NE(c15, nullptr);
  // The change shows at once: the remembered message is sent again.
  EXPECT_EQ(GetCursor(), c15);
  // The shell's default cursor is inherited only without one of its own;
  // its override cursor wins over everything below.
  TsArg shellDefault{TsN_cursorShape, 16};
  shell->setValues(&shellDefault, 1);
  setCursor();
  EXPECT_EQ(GetCursor(), c15);
  TsArg none{TsN_cursorShape, 0};
  a->setValues(&none, 1);
  setCursor();
  EXPECT_EQ(GetCursor(), static_cast<HCURSOR>(TsCursorRec(16).handle()));
  TsArg mine{TsN_superCursorShape, 17};
  a->setValues(&mine, 1);
  EXPECT_EQ(GetCursor(), static_cast<HCURSOR>(TsCursorRec(17).handle()));
  TsArg top{TsN_superCursorShape, 18};
  shell->setValues(&top, 1);
  setCursor();
  EXPECT_EQ(GetCursor(), static_cast<HCURSOR>(TsCursorRec(18).handle()));
  EXPECT_EQ(QvCCore::currentCursorCore(), a->windowCore());
  // Destroyed at once (no message is being handled): the current core goes
  // with it. Checked before any message runs, as the real pointer may rest
  // over another window of the test.
  a->destroy();
  EXPECT_EQ(QvCCore::currentCursorCore(), nullptr);
}

TEST_F(QvCoreTest, KeysArriveAsToolkitEvents) {
  RecWidget* w = child("w", 10, 10, 100, 50);
  focus(w);
  struct Case {
    std::initializer_list<WORD> mods;
    WORD vk;
    std::vector<std::string> events;
  } cases[] = {
      {{}, 'A', {"5 state=0 key=65 code=0", "7 state=0 char=97 code=97", "6 state=0 key=65"}},
      {{VK_SHIFT},
       'A',
       {"5 state=1 key=65 code=0", "7 state=1 char=65 code=65", "6 state=1 key=65"}},
      {{}, VK_TAB, {"5 state=0 key=9 code=9", "6 state=0 key=9"}},
      {{VK_SHIFT}, VK_TAB, {"5 state=1 key=9 code=524", "6 state=1 key=9"}},
      {{VK_CONTROL}, VK_F1, {"5 state=4 key=112 code=1064", "6 state=4 key=112"}},
      {{}, VK_DOWN, {"5 state=0 key=40 code=512", "6 state=0 key=40"}},
      {{VK_CONTROL}, '5', {"5 state=4 key=53 code=53", "6 state=4 key=53"}},
      {{VK_MENU}, VK_F4, {"6 state=8 key=115"}},
      {{VK_SHIFT, VK_MENU}, VK_F4, {"5 state=9 key=115 code=1047", "6 state=9 key=115"}},
      {{VK_CONTROL, VK_MENU}, VK_F4, {"5 state=12 key=115 code=1067", "6 state=12 key=115"}},
  };
  for (const Case& c : cases) {
    g_events.clear();
    g_closes.clear();
    chord(c.mods, c.vk);
    pumpUntil([&] { return g_events.size() >= c.events.size(); });
    pumpPending();
    EXPECT_EQ(g_events, c.events) << "key " << c.vk;
  }
  ASSERT_TRUE(IsWindow(hwndOf(shell)));
}

TEST_F(QvCoreTest, MouseButtonsAndTheWheel) {
  RecWidget* w = child("w", 20, 30, 120, 80, true);
  focus(w);
  RECT r;
  GetWindowRect(hwndOf(w), &r);
  int sx = r.left + 40, sy = r.top + 25;
  int vw = GetSystemMetrics(SM_CXSCREEN), vh = GetSystemMetrics(SM_CYSCREEN);
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dx = (sx * 65536 + vw / 2) / vw;
  move.mi.dy = (sy * 65536 + vh / 2) / vh;
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &move, sizeof move);
  pumpPending();
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(hwndOf(w), &at);
  std::string where = " at " + std::to_string(at.x) + "," + std::to_string(at.y);
  struct Case {
    std::initializer_list<WORD> mods;
    DWORD down, up;
    std::vector<std::string> events;
  } cases[] = {
      {{},
       MOUSEEVENTF_LEFTDOWN,
       MOUSEEVENTF_LEFTUP,
       {"1 state=256 button=1" + where, "2 state=0 button=1" + where}},
      {{VK_SHIFT},
       MOUSEEVENTF_RIGHTDOWN,
       MOUSEEVENTF_RIGHTUP,
       {"1 state=1025 button=3" + where, "2 state=1 button=3" + where}},
      {{VK_CONTROL},
       MOUSEEVENTF_MIDDLEDOWN,
       MOUSEEVENTF_MIDDLEUP,
       {"1 state=516 button=2" + where, "2 state=4 button=2" + where}},
      // Alt is never part of a mouse state.
      {{VK_MENU},
       MOUSEEVENTF_LEFTDOWN,
       MOUSEEVENTF_LEFTUP,
       {"1 state=256 button=1" + where, "2 state=0 button=1" + where}},
  };
  for (const Case& c : cases) {
    g_events.clear();
    for (WORD m : c.mods) key(m, false);
    mouse(c.down);
    mouse(c.up);
    for (WORD m : c.mods) key(m, true);
    pumpUntil([&] { return g_events.size() >= c.events.size(); });
    pumpPending();
    std::vector<std::string> buttons;
    for (const std::string& e : g_events)
      if (e[0] != '6' && e[0] != '5') buttons.push_back(e);
    EXPECT_EQ(buttons, c.events);
  }
  EXPECT_EQ(GetCapture(), nullptr);
  // A double click: press, release, double click, release (somewhere else,
  // so the clicks above do not count as its first).
  move.mi.dx = ((sx + 30) * 65536 + vw / 2) / vw;
  SendInput(1, &move, sizeof move);
  pumpPending();
  g_events.clear();
  mouse(MOUSEEVENTF_LEFTDOWN);
  mouse(MOUSEEVENTF_LEFTUP);
  mouse(MOUSEEVENTF_LEFTDOWN);
  mouse(MOUSEEVENTF_LEFTUP);
  pumpUntil([&] { return g_events.size() >= 4; });
  ASSERT_EQ(g_events.size(), 4u);
  EXPECT_EQ(g_events[0].substr(0, 2), "1 ");
  EXPECT_EQ(g_events[1].substr(0, 2), "2 ");
  EXPECT_EQ(g_events[2].substr(0, 2), "3 ");
  EXPECT_EQ(g_events[3].substr(0, 2), "2 ");
  // The wheel: one Up or Down key per notch whatever the delta; with Shift
  // a horizontal page.
  struct Wheel {
    bool shift;
    int delta;
    std::vector<std::string> events;
  } wheels[] = {
      {false, 120, {"5 state=0 key=38 code=513"}},
      {false, -360, {"5 state=0 key=40 code=512"}},
      {true, 120, {"hscroll 2", "hscroll 8"}},
      {true, -120, {"hscroll 3", "hscroll 8"}},
  };
  ASSERT_NE(QvCCore::wheelScrollLines(), static_cast<UINT>(WHEEL_PAGESCROLL));
  for (const Wheel& wh : wheels) {
    g_events.clear();
    if (wh.shift) key(VK_SHIFT, false);
    mouse(MOUSEEVENTF_WHEEL, static_cast<DWORD>(wh.delta));
    if (wh.shift) key(VK_SHIFT, true);
    pumpUntil([&] { return g_events.size() >= wh.events.size(); });
    pumpPending();
    EXPECT_EQ(g_events, wh.events) << wh.delta;
  }
}

TEST_F(QvCoreTest, HelpTooltipsAndADestroyFromACallback) {
  RecWidget* w = child("w", 10, 10, 100, 50);
  static int help[4];
  w->addCallback(TsN_helpEvent, new TsFunctionCallback(
                                    w,
                                    [](TsObjectRec*, TsPointer, TsPointer d) {
                                      std::copy_n(static_cast<int*>(d), 4, help);
                                      return 0;
                                    },
                                    nullptr));
  HELPINFO info{};
  info.cbSize = sizeof info;
  SendMessageW(hwndOf(w), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(std::vector<int>(help, help + 4), (std::vector<int>{-1, -1, -1, 0}));
  help[3] = 7;
  // The frame's help hit test over the shell goes on to the child there.
  EXPECT_EQ(SendMessageW(hwndOf(shell), fw::kMsgHelpHitTest, 0, MAKELPARAM(20, 20)), 1);
  EXPECT_EQ(help[3], 1);
  // A tooltip text request for the child: cut to 79 characters.
  std::string tip(100, 'x');
  TsArg t{TsN_toolTip, reinterpret_cast<TsArgVal>(tip.c_str())};
  w->setValues(&t, 1);
  NMTTDISPINFOW nm{};
  nm.hdr.hwndFrom = hwndOf(shell);
  nm.hdr.idFrom = reinterpret_cast<UINT_PTR>(hwndOf(w));
  nm.hdr.code = TTN_NEEDTEXTW;
  nm.uFlags = TTF_IDISHWND;
  SendMessageW(hwndOf(shell), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  EXPECT_EQ(std::wstring(nm.szText), std::wstring(79, L'x'));
  // A keypress callback that destroys its own widget while the window
  // handles the key: the records go once the message is done.
  focus(w);
  HWND hw = hwndOf(w);
  w->addCallback(TsN_keypressEvent, new TsFunctionCallback(
                                        w,
                                        [](TsObjectRec* o, TsPointer, TsPointer) {
                                          o->destroy();
                                          EXPECT_TRUE(tsObjectIsLive(o));
                                          return 0;
                                        },
                                        nullptr));
  chord({}, VK_DELETE);
  pumpUntil([&] { return !IsWindow(hw); });
  EXPECT_FALSE(IsWindow(hw));
  EXPECT_FALSE(tsObjectIsLive(w));
}

namespace {
Cardinal g_insertAt = 0;
Cardinal insertAt(TsObjectRec*) { return g_insertAt; }
}  // namespace

TEST_F(QvCoreTest, CompositeRealizesManagedChildrenLastToFirst) {
  TsArg geo[] = {{TsN_x, 5}, {TsN_y, 5}, {TsN_width, 200}, {TsN_height, 150}};
  auto* box =
      static_cast<TsCompositeRec*>(tsCreateObject("box", &tsCompositeClassRec, shell, geo, 4));
  std::vector<RecWidget*> kids;
  for (const char* n : {"a", "b", "c", "idle"}) {
    TsArg at[] = {{TsN_x, 10},
                  {TsN_y, 10 + 25 * static_cast<int>(kids.size())},
                  {TsN_width, 40},
                  {TsN_height, 20}};
    kids.push_back(static_cast<RecWidget*>(tsCreateObject(n, &recClass, box, at, 4)));
    if (std::string(n) != "idle") kids.back()->manageChild();  // box not realized: no window yet
  }
  EXPECT_FALSE(kids[0]->isRealized());
  box->manageChild();  // the shell is realized: the box realizes with its children
  ASSERT_TRUE(box->isRealized());
  HWND hbox = hwndOf(box);
  EXPECT_EQ(GetParent(hbox), hwndOf(shell));
  EXPECT_TRUE(IsWindowVisible(hbox));
  // Realized from the last to the first, each going to the top: the first
  // child is the top window, the unmanaged one has none.
  HWND first = GetWindow(hbox, GW_CHILD);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, hwndOf(kids[0]));
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), hwndOf(kids[1]));
  EXPECT_EQ(GetWindow(hwndOf(kids[1]), GW_HWNDNEXT), hwndOf(kids[2]));
  EXPECT_EQ(GetWindow(hwndOf(kids[2]), GW_HWNDNEXT), nullptr);
  EXPECT_FALSE(kids[3]->isRealized());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(GetParent(hwndOf(kids[i])), hbox);
    EXPECT_TRUE(IsWindowVisible(hwndOf(kids[i])));
  }
  // Insensitive: the box's window is disabled, its children lose their
  // ancestors' sensitivity (and with it the input the disabled parent
  // keeps from them); sensitive again, all come back.
  box->setSensitive(0);
  EXPECT_FALSE(IsWindowEnabled(hbox));
  for (RecWidget* k : kids) {
    EXPECT_EQ(k->ancestorSensitive, 0) << k->name;
    EXPECT_FALSE(k->isSensitive());
  }
  box->setSensitive(1);
  EXPECT_TRUE(IsWindowEnabled(hbox));
  EXPECT_TRUE(kids[0]->isSensitive());
  // Sixteen more children, each put first: the array grows to 32 slots
  // and holds them newest first; every one has its window in the box.
  g_insertAt = 0;
  TsArg proc{TsN_insertPosition, reinterpret_cast<TsArgVal>(&insertAt)};
  box->setValues(&proc, 1);
  for (int i = 0; i < 16; ++i) {
    std::string n = "n" + std::to_string(i);
    TsArg at[] = {{TsN_x, 60}, {TsN_y, 2 + 9 * i}, {TsN_width, 30}, {TsN_height, 8}};
    static_cast<RecWidget*>(tsCreateObject(n.c_str(), &recClass, box, at, 4))->manageChild();
  }
  EXPECT_EQ(box->numChildren, 20u);
  EXPECT_EQ(box->capacity, 32u);
  EXPECT_STREQ(box->children[0]->name, "n15");
  EXPECT_STREQ(box->children[15]->name, "n0");
  EXPECT_EQ(box->children[16], kids[0]);
  int windows = 0;
  for (HWND h = GetWindow(hbox, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) ++windows;
  EXPECT_EQ(windows, 19);
  // Destroyed: the records first, the windows after them.
  box->destroy();
  pumpPending();
  EXPECT_FALSE(IsWindow(hbox));
}
