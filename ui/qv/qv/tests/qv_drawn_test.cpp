// The drawn windows in real windows: the drawing surface's paint and mouse
// events, the graphics window's fixed rectangle, border ring, background,
// part help, part commands and popup menus, the pseudo window's tooltips
// and status texts, and the scrolled window's steps.
#include <gtest/gtest.h>

#include <climits>

#include "fw_frame.h"
#include "qv_drawn.h"
#include "qv_frame.h"
#include "qv_harness.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_views.h"

using namespace qvharness;

namespace {
std::vector<std::string> g_notes;

// A drawing widget that notes its exposures and mouse events.
class DrawSpyRec : public tswtest::BoxRec {
 public:
  using tswtest::BoxRec::BoxRec;
  DrawSpyRec(const DrawSpyRec&) = default;
  TS_OBJECT_CLONE(DrawSpyRec)
  void expose(int x, int y, int w, int h) override {
    g_notes.push_back("expose " + std::to_string(x) + "," + std::to_string(y) + " " +
                      std::to_string(w) + "x" + std::to_string(h));
  }
  void buttonEvent(TsEventRec* e) override {
    g_notes.push_back("button " + std::to_string(e->kind) + " " + std::to_string(e->button()) +
                      " at " + std::to_string(e->x()) + "," + std::to_string(e->y()));
  }
  void motionEvent(TsEventRec* e) override {
    g_notes.push_back("motion at " + std::to_string(e->x()) + "," + std::to_string(e->y()));
  }
  void callHelpCallbacks(int a, int b, int c, int d) override {
    g_notes.push_back("help " + std::to_string(a) + " " + std::to_string(b) + " " +
                      std::to_string(c) + " " + std::to_string(d));
  }
};
tswtest::Class<DrawSpyRec> drawSpyClass(&tswtest::boxClass, "DrawSpyClassRec", nullptr, 0);

// A part that covers a rectangle.
class BoxPart : public TsGPartRec {
 public:
  BoxPart(int id, RECT r) : TsGPartRec(id, 1), area(r) {}
  RECT area;
};

// A graphics window widget with parts found by their rectangles.
class GWinSpyRec : public DrawSpyRec, public TsGWinView {
 public:
  using DrawSpyRec::DrawSpyRec;
  GWinSpyRec(const GWinSpyRec& other) : DrawSpyRec(other), TsGWinView() {}
  TS_OBJECT_CLONE(GWinSpyRec)
  void deleteAllParts() override {}
  void paint(void*, bool) override {}
  TsGPartRec* createPart(int, int, int, TsGPartRec*) override { return nullptr; }
  TsGPartRec* findPartAt(int x, int y) override {
    for (BoxPart* p : boxes) {
      POINT pt{x, y};
      if (PtInRect(&p->area, pt)) return p;
    }
    return nullptr;
  }
  void findPartsInRect(int, int, int, int, int, int*, int* count) override { *count = 0; }
  void deletePart(TsGPartRec*) override {}
  void ungroupPart(TsGPartRec*) override {}
  void setGroupMembers(TsGPartRec*, int, const int*) override {}
  void callPopupCallback(int number) override {
    g_notes.push_back("popup " + std::to_string(number));
  }
  std::vector<BoxPart*> boxes;
};
tswtest::Class<GWinSpyRec> gwinSpyClass(&tswtest::boxClass, "GWinSpyClassRec", nullptr, 0);

// A popup menu object whose native menu is a plain menu of the test.
class MenuSpyRec : public tswtest::BoxRec, public TsBarMenuOps {
 public:
  using tswtest::BoxRec::BoxRec;
  MenuSpyRec(const MenuSpyRec& other) : tswtest::BoxRec(other), TsBarMenuOps() {}
  TS_OBJECT_CLONE(MenuSpyRec)
  void applyItemStates(const std::int32_t*, int, Boolean) override {}
  void insertMenuData(const void*, int, int, int, int) override {}
  void* nativeMenu() override { return menu; }
  HMENU menu = nullptr;
};
tswtest::Class<MenuSpyRec> menuSpyClass(&tswtest::boxClass, "MenuSpyClassRec", nullptr, 0);

int noteCount(const std::string& note) {
  return static_cast<int>(std::count(g_notes.begin(), g_notes.end(), note));
}

// The popup menus the test's thread opened (WM_INITMENUPOPUP), closed at once.
std::vector<HWND> g_menuOwners;
LRESULT CALLBACK noteMenus(int code, WPARAM wParam, LPARAM lParam) {
  const auto* c = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && c->message == WM_INITMENUPOPUP) {
    g_menuOwners.push_back(c->hwnd);
    PostMessageW(c->hwnd, WM_CANCELMODE, 0, 0);
    EndMenu();
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

class QvDrawnTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    g_notes.clear();
    makeShell(400, 300);
  }
  // A window of KIND for WIDGET in the shell at X, Y of W x H.
  HWND window(TsWidgetRec* widget, TsWindowSystem::Kind kind, int x, int y, int w, int h,
              DWORD style = WS_CHILD | WS_VISIBLE) {
    void* core = TsWindowSystem::instance().createKindWindow(widget, kind, shell->window(), u"",
                                                             style, 0, x, y, w, h, 0);
    EXPECT_NE(core, nullptr);
    widget->nativeWindow = core;
    return core ? static_cast<QvCCore*>(core)->coreHandle() : nullptr;
  }
};

TEST_F(QvDrawnTest, TheDrawingSurfacePaintsItsUpdateRegionAndPassesTheMouse) {
  auto* w = make<DrawSpyRec>("draw", &drawSpyClass, shell);
  HWND h = window(w, TsWindowSystem::Kind::kDrawing, 10, 10, 120, 80);
  EXPECT_NE(dynamic_cast<QvCDrawWnd*>(QvCCore::fromHandle(h)), nullptr);
  UpdateWindow(h);
  g_notes.clear();
  RECT part{20, 10, 50, 30};
  InvalidateRect(h, &part, FALSE);
  UpdateWindow(h);
  EXPECT_EQ(g_notes, std::vector<std::string>{"expose 20,10 30x20"});
  // A paint without an update region exposes nothing.
  g_notes.clear();
  SendMessageW(h, WM_PAINT, 0, 0);
  EXPECT_TRUE(g_notes.empty());
  struct Case {
    UINT msg;
    const char* note;
  };
  const Case cases[] = {
      {WM_LBUTTONDOWN, "button 1 1 at 5,6"},   {WM_LBUTTONUP, "button 2 1 at 5,6"},
      {WM_MBUTTONDOWN, "button 1 2 at 5,6"},   {WM_MBUTTONUP, "button 2 2 at 5,6"},
      {WM_RBUTTONDOWN, "button 1 3 at 5,6"},   {WM_RBUTTONUP, "button 2 3 at 5,6"},
      {WM_LBUTTONDBLCLK, "button 3 1 at 5,6"}, {WM_RBUTTONDBLCLK, "button 3 3 at 5,6"},
      {WM_MOUSEMOVE, "motion at 5,6"},
  };
  for (const Case& c : cases) {
    g_notes.clear();
    SendMessageW(h, c.msg, 0, MAKELPARAM(5, 6));
    EXPECT_EQ(g_notes, std::vector<std::string>{c.note}) << c.msg;
  }
  // Without its widget the window paints and passes nothing.
  static_cast<QvCCore*>(w->nativeWindow)->widget = nullptr;
  g_notes.clear();
  InvalidateRect(h, nullptr, FALSE);
  UpdateWindow(h);
  SendMessageW(h, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 6));
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
  EXPECT_TRUE(g_notes.empty());
  DestroyWindow(h);
  w->nativeWindow = nullptr;
}

TEST_F(QvDrawnTest, TheGraphicsWindowKeepsItsRectangleBorderAndBackground) {
  auto* w = make<GWinSpyRec>("gwin", &gwinSpyClass, shell);
  w->borderWidth = 2;
  w->borderColor = TsColorTable::instance().allocPixel(RGB(255, 0, 0));
  w->background = TsColorTable::instance().allocPixel(RGB(0, 0, 255));
  HWND h = window(w, TsWindowSystem::Kind::kGraphics, 20, 30, 100, 60);
  auto* g = dynamic_cast<QvCGWnd*>(QvCCore::fromHandle(h));
  ASSERT_NE(g, nullptr);
  // The border ring comes out of the client area.
  SetWindowPos(h, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  RECT client;
  GetClientRect(h, &client);
  EXPECT_EQ(client.right, 96);
  EXPECT_EQ(client.bottom, 56);
  // Only the widget moves or sizes it.
  SetWindowPos(h, nullptr, 0, 0, 300, 10, SWP_NOZORDER | SWP_NOACTIVATE);
  MoveWindow(hwndOf(shell), 45, 45, 420, 320, TRUE);
  RECT r = rectInParent(w);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right, 120);
  EXPECT_EQ(r.bottom, 90);
  g->SetFixedRect(RECT{40, 35, 160, 115});
  SetWindowPos(h, nullptr, 40, 35, 120, 80, SWP_NOZORDER | SWP_NOACTIVATE);
  r = rectInParent(w);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.bottom, 115);
  // The ring in the border colour, inside the background: the button face
  // while the background is still the default, then the widget's.
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  HDC dc = GetWindowDC(h);
  COLORREF ring = GetPixel(dc, 1, 1), inner = GetPixel(dc, 10, 10);
  ReleaseDC(h, dc);
  EXPECT_EQ(ring, RGB(255, 0, 0));
  EXPECT_EQ(inner, GetSysColor(COLOR_BTNFACE));
  w->backgroundStillDefault = false;
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  dc = GetWindowDC(h);
  inner = GetPixel(dc, 10, 10);
  ReleaseDC(h, dc);
  EXPECT_EQ(inner, RGB(0, 0, 255));
  screenshot(L"qv_drawn_graphics_window");
  // A border wider than the window leaves an empty client area, no
  // inverted one.
  w->borderWidth = 5000;
  SetWindowPos(h, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  GetClientRect(h, &client);
  EXPECT_GE(client.right, 0);
  EXPECT_GE(client.bottom, 0);
  EXPECT_LE(client.right, 1);
  DestroyWindow(h);
  w->nativeWindow = nullptr;
}

TEST_F(QvDrawnTest, PartsHaveTheirHelpCommandsAndPopupMenus) {
  auto* w = make<GWinSpyRec>("gwin", &gwinSpyClass, shell);
  BoxPart first(7, RECT{0, 0, 20, 20}), second(9, RECT{30, 0, 60, 20});
  w->boxes = {&first, &second};
  HWND h = window(w, TsWindowSystem::Kind::kGraphics, 10, 10, 100, 60);
  // The help-mode hit test: the part's help (mode 1), else the window's.
  struct Case {
    int x, y;
    const char* note;
  };
  const Case hits[] = {
      {5, 5, "help 7 -1 -1 1"},
      {40, 10, "help 9 -1 -1 1"},
      {80, 50, "help -1 -1 -1 1"},
      {-5, -5, "help -1 -1 -1 1"},  // a negative point is no part's
  };
  for (const Case& c : hits) {
    g_notes.clear();
    EXPECT_EQ(SendMessageW(h, fw::kMsgHelpHitTest, 0, MAKELPARAM(c.x, c.y)), 1);
    EXPECT_EQ(g_notes, std::vector<std::string>{c.note}) << c.x << "," << c.y;
  }
  // F1 at the pointer: the same test at the request's mouse position.
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  info.MousePos = POINT{40, 10};
  ClientToScreen(h, &info.MousePos);
  g_notes.clear();
  EXPECT_EQ(SendMessageW(h, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 1);
  EXPECT_EQ(g_notes, std::vector<std::string>{"help 9 -1 -1 1"});
  {
    qvtest::HeldKeys shift{VK_SHIFT};
    g_notes.clear();
    EXPECT_EQ(SendMessageW(h, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 1);
    EXPECT_TRUE(g_notes.empty());
  }
  // The parts' menu commands: 0xAFFF is the About command.
  int abouts = 0;
  qvFrameHooks().showLogoCentered = [&] { ++abouts; };
  g_notes.clear();
  for (WPARAM id : {0x8000u, 0x8007u, 0xAFFEu, 0xAFFFu, 0x7FFFu, 0xB000u})
    SendMessageW(h, WM_COMMAND, id, 0);
  EXPECT_EQ(g_notes, (std::vector<std::string>{"popup 0", "popup 7", "popup 12286"}));
  EXPECT_EQ(abouts, 1);
  qvFrameHooks() = QvFrameHooks{};
  // A right click on a part with a popup menu opens it, this window its owner;
  // elsewhere, or without a native menu, only the button event is sent.
  auto* menuObject = make<MenuSpyRec>("menu", &menuSpyClass, shell);
  menuObject->menu = CreatePopupMenu();
  AppendMenuW(menuObject->menu, MF_STRING, 0x8003, L"&Properties");
  TsObjectRef ref(menuObject);
  second.popupMenu = &ref;
  g_menuOwners.clear();
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, noteMenus, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  g_notes.clear();
  SendMessageW(h, WM_RBUTTONUP, 0, MAKELPARAM(40, 10));
  SendMessageW(h, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));  // the first part has no menu
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(g_menuOwners, std::vector<HWND>{h});
  EXPECT_EQ(noteCount("button 2 3 at 40,10"), 1);
  EXPECT_EQ(noteCount("button 2 3 at 5,5"), 1);
  second.popupMenu = nullptr;
  first.popupMenu = nullptr;
  DestroyMenu(menuObject->menu);
  menuObject->menu = nullptr;
  // Without a widget: no help of its own and no commands.
  static_cast<QvCCore*>(w->nativeWindow)->widget = nullptr;
  g_notes.clear();
  EXPECT_EQ(SendMessageW(h, fw::kMsgHelpHitTest, 0, MAKELPARAM(5, 5)), 1);
  SendMessageW(h, WM_COMMAND, 0x8007, 0);
  EXPECT_TRUE(g_notes.empty());
  DestroyWindow(h);
  w->nativeWindow = nullptr;
}

TEST_F(QvDrawnTest, ThePseudoWindowAnswersToolTipsAndStatusTexts) {
  auto* frame = new QvCFrameWnd(nullptr);
  ASSERT_TRUE(frame->create(L"frame", WS_POPUP | WS_BORDER, RECT{30, 30, 330, 230}));
  auto* bar = new fw::StatusBar;
  const UINT panes[] = {0};
  ASSERT_TRUE(bar->create(frame));
  ASSERT_TRUE(bar->setIndicators(panes, 1));
  ShowWindow(frame->handle(), SW_SHOWNOACTIVATE);
  auto* p = make<TsPseudoWindowWidgetRec>("pseudo", &tsPseudoWindowClassRec, shell);
  std::u16string longTip = u"%s%n " + std::u16string(300, u't');
  p->commandTable = {
      {0x8001, u"Opens the record", u"Open"},
      {0x8002, u"", longTip},
      {0x8003, u"", u""},
  };
  void* core = TsWindowSystem::instance().createKindWindow(p, TsWindowSystem::Kind::kPseudo,
                                                           static_cast<QvCCore*>(frame), u"",
                                                           WS_CHILD, 0, 0, 0, 1, 1, 0);
  ASSERT_NE(core, nullptr);
  p->nativeWindow = core;
  HWND h = static_cast<QvCCore*>(core)->coreHandle();
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_EQ(qvtest::toolTipW(h, 0x8001), L"Open");
  std::wstring cut = qvtest::toolTipW(h, 0x8002);
  EXPECT_EQ(cut, std::wstring(longTip.begin(), longTip.begin() + 79));
  EXPECT_EQ(qvtest::toolTipW(h, 0x8003), L"");
  EXPECT_EQ(qvtest::toolTipW(h, 0x1234), L"");
  // Status texts: the given text, else the entry's, else the idle text
  // last set into the message pane.
  frame->SetIdleStatusText(L"Ready");
  struct Case {
    UINT msg;
    WPARAM id;
    const wchar_t* text;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {fw::kMsgSetMessageString, 0x8001, nullptr, L"Opens the record"},
      {fw::kMsgSetMessageString, 0, L"100% %s\nnext", L"100% %s\nnext"},
      {fw::kMsgSetMessageString, 0x8001, L"given", L"given"},
      {fw::kMsgSetMessageString, 0x8002, nullptr, L"Ready"},  // no status text
      {fw::kMsgSetMessageString, 0x9999, nullptr, L"Ready"},
      {fw::kMsgSetMessageString, 0, nullptr, L"Ready"},
      {fw::kMsgPopMessageString, 0x8001, nullptr, L"Opens the record"},
      {fw::kMsgPopMessageString, 0, nullptr, L"Ready"},
  };
  for (const Case& c : cases) {
    bar->setPaneText(0, L"-");
    EXPECT_EQ(SendMessageW(h, c.msg, c.id, reinterpret_cast<LPARAM>(c.text)), 0);
    EXPECT_EQ(bar->paneText(0), c.shown) << std::hex << c.id;
  }
  frame->destroyWindow();
  delete bar;
  p->nativeWindow = nullptr;
}

TEST_F(QvDrawnTest, TheScrolledWindowStepsItsBarsAndMovesTheChild) {
  auto* sw = make<TsScrollWinWidgetRec>("sw", &tsScrollWinClassRec, shell);
  auto* child =
      make<TsPaneWidgetRec>("child", &tsPaneClassRec, sw, {{TsN_width, 400}, {TsN_height, 300}});
  HWND h = window(sw, TsWindowSystem::Kind::kScrolled, 10, 10, 150, 120,
                  WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL);
  auto* s = dynamic_cast<QvCScrollWnd*>(QvCCore::fromHandle(h));
  ASSERT_NE(s, nullptr);
  SetScrollRange(h, SB_HORZ, 0, 300, FALSE);
  SetScrollRange(h, SB_VERT, 0, 200, FALSE);
  sw->visibleWidth = 100;
  sw->visibleHeight = 100;
  struct Case {
    int bar, code, position, increment, page;
    int wantPos, wantChild;
  };
  const Case cases[] = {
      {0, SB_LINERIGHT, 0, 0, 0, 15, -15},  // increment 0: 15 pixels
      {0, SB_LINERIGHT, 0, 7, 0, 22, -22},
      {0, SB_PAGERIGHT, 0, 0, 0, 122, -122},  // page 0: the visible width
      {0, SB_PAGELEFT, 0, 0, 40, 82, -82},
      {0, SB_THUMBTRACK, 250, 0, 0, 250, -250},
      {0, SB_BOTTOM, 0, 0, 0, 300, -300},     // the child's right edge at the area's
      {0, SB_LINERIGHT, 0, 0, 0, 300, -300},  // the bar keeps its range
      {0, SB_TOP, 0, 0, 0, 0, 0},
      {0, SB_LINELEFT, 0, 0, 0, 0, 0},
      {0, SB_ENDSCROLL, 0, 0, 0, 0, 0},
      {1, SB_LINEDOWN, 0, 0, 0, 15, -15},
      {1, SB_BOTTOM, 0, 0, 0, 200, -200},
      {1, SB_THUMBPOSITION, 0x10005, 0, 0, 5, -5},  // 16 bits of the position
  };
  for (const Case& c : cases) {
    sw->increment = c.increment;
    sw->pageIncrement = c.page;
    s->ScrollStep(c.bar, c.code, c.position);
    EXPECT_EQ(GetScrollPos(h, c.bar == 0 ? SB_HORZ : SB_VERT), c.wantPos) << c.bar << " " << c.code;
    EXPECT_EQ(c.bar == 0 ? sw->childXPos : sw->childYPos, c.wantChild) << c.bar << " " << c.code;
    EXPECT_EQ(c.bar == 0 ? child->x : child->y, c.wantChild);
  }
  // The scroll messages take the same steps.
  sw->increment = 0;
  SendMessageW(h, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
  EXPECT_EQ(sw->childYPos, 0);
  SendMessageW(h, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 120), 0);
  EXPECT_EQ(sw->childXPos, -120);
  DestroyWindow(h);
  sw->nativeWindow = nullptr;
}
