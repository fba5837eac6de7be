// The frame window of a shell widget in real windows: one resize after a
// size/move loop, a close request that does not close, owned frames
// hidden and shown with their owner, the track limits with the borders,
// and the drawing area's view laid out after a resize.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "fw_frame.h"
#include "qv_frame.h"
#include "qv_harness.h"
#include "ts_classes.h"
#include "ts_fake_device.h"

using namespace qvharness;

namespace {
std::vector<std::string> g_notes;
int g_limits[4] = {200, 100, -1, 500};  // the spy's track limits (-1: none)
bool g_destroyInCallback = false;       // the spy destroys itself from its callbacks

// A shell widget whose window is a frame and that notes what it is told.
class SpyShellRec : public tswtest::ShellRec {
 public:
  using tswtest::ShellRec::ShellRec;
  SpyShellRec(const SpyShellRec&) = default;
  TS_OBJECT_CLONE(SpyShellRec)
  void createWindow(void*) override {
    auto* f = new QvCFrameWnd(this);
    RECT r{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
    std::u16string n = getWideName();
    std::wstring wide(n.begin(), n.end());
    // A bordered popup: a sizing border would make the window managed, and
    // a managed window waits for a window manager the display lacks.
    if (!f->create(wide.c_str(), WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, r)) return;
    nativeWindow = static_cast<QvCCore*>(f);
  }
  void map() override {
    ShowWindow(hwndOf(this), SW_SHOWNOACTIVATE);
    visible = 1;
  }
  void notifyResize(int w, int h) override {
    g_notes.push_back(std::string(name) + " resize " + std::to_string(w) + "x" + std::to_string(h));
  }
  void requestClose() override { g_notes.push_back(std::string(name) + " close"); }
  void frameLayoutDone() override { g_notes.push_back(std::string(name) + " layout"); }
  void trackLimits(int* minW, int* minH, int* maxW, int* maxH) override {
    *minW = g_limits[0];
    *minH = g_limits[1];
    *maxW = g_limits[2];
    *maxH = g_limits[3];
  }
  void enterMenuLoop() override { g_notes.push_back(std::string(name) + " enter menu loop"); }
  void exitMenuLoop() override { g_notes.push_back(std::string(name) + " exit menu loop"); }
  void callMenuCallback(int command) override {
    g_notes.push_back(std::string(name) + " menu " + std::to_string(command));
    if (g_destroyInCallback) destroy();
  }
  void callMenuHelp(int item) override {
    g_notes.push_back(std::string(name) + " menu help " + std::to_string(item));
    if (g_destroyInCallback) destroy();
  }
  void callHelpCallbacks(int a, int b, int c, int d) override {
    g_notes.push_back(std::string(name) + " help " + std::to_string(a) + " " + std::to_string(b) +
                      " " + std::to_string(c) + " " + std::to_string(d));
    if (g_destroyInCallback) destroy();
  }
  void reactivateOwner() override { g_notes.push_back(std::string(name) + " reactivateOwner"); }
  void focusChanged(int kind) override {
    g_notes.push_back(std::string(name) + " focus " + std::to_string(kind));
  }
};
tswtest::Class<SpyShellRec> spyClass(&tswtest::shellClass, "SpyFrameShellClassRec", nullptr, 0);

QvCFrameWnd* frameOf(TsObjectRec* w) {
  return dynamic_cast<QvCFrameWnd*>(static_cast<QvCCore*>(w->window()));
}

int count(const std::string& note) {
  return static_cast<int>(std::count(g_notes.begin(), g_notes.end(), note));
}
}  // namespace

class QvFrameTest : public WidgetTest {
 protected:
  SpyShellRec* spy(const char* name, int x, int y) {
    TsArg geo[] = {{TsN_x, x}, {TsN_y, y}, {TsN_width, 300}, {TsN_height, 200}};
    auto* s = static_cast<SpyShellRec*>(tsCreateShell(name, &spyClass, &spyClass, geo, 4));
    s->topRealize();
    EXPECT_TRUE(s->isRealized());
    s->map();
    return s;
  }
  void TearDown() override {
    for (SpyShellRec* s : shells)
      if (tsObjectIsLive(s)) s->destroy();
    WidgetTest::TearDown();
  }
  std::vector<SpyShellRec*> shells;
};

TEST_F(QvFrameTest, OneResizeAfterADragAndCloseDoesNotClose) {
  SpyShellRec* s = spy("main", 30, 30);
  shells.push_back(s);
  HWND h = hwndOf(s);
  EXPECT_EQ(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  g_notes.clear();
  SendMessageW(h, WM_ENTERSIZEMOVE, 0, 0);
  for (int w : {310, 330, 350})
    SetWindowPos(h, nullptr, 0, 0, w, 220, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(count("main resize 0x0"), 0);
  for (const std::string& n : g_notes) EXPECT_EQ(n.find("resize"), std::string::npos) << n;
  SendMessageW(h, WM_EXITSIZEMOVE, 0, 0);
  RECT client;
  GetClientRect(h, &client);
  std::string last =
      "main resize " + std::to_string(client.right) + "x" + std::to_string(client.bottom);
  EXPECT_EQ(count(last), 1);
  int resizes = 0;
  for (const std::string& n : g_notes) resizes += n.find("resize") != std::string::npos;
  EXPECT_EQ(resizes, 1);
  EXPECT_GE(count("main layout"), 1);
  // Outside a loop every size is reported at once.
  g_notes.clear();
  SetWindowPos(h, nullptr, 0, 0, 360, 230, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(h, &client);
  EXPECT_EQ(
      count("main resize " + std::to_string(client.right) + "x" + std::to_string(client.bottom)),
      1);
  // Close: the shell is told, the frame stays.
  g_notes.clear();
  SendMessageW(h, WM_CLOSE, 0, 0);
  EXPECT_EQ(g_notes, std::vector<std::string>{"main close"});
  EXPECT_TRUE(IsWindow(h));
  // The track limits are client sizes: the borders come on top.
  MINMAXINFO info{};
  info.ptMaxTrackSize = {9999, 9999};
  SendMessageW(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  RECT border{0, 0, 0, 0};
  AdjustWindowRectEx(&border, static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE)));
  EXPECT_EQ(info.ptMinTrackSize.x, 200 + border.right - border.left);
  EXPECT_EQ(info.ptMinTrackSize.y, 100 + border.bottom - border.top);
  EXPECT_EQ(info.ptMaxTrackSize.y, 500 + border.bottom - border.top);
  // Limits from the server at the ends of the range: no overflow, none
  // below 0.
  struct Row {
    int limits[4];
    LONG minX, minY, maxX, maxY;
  };
  const Row rows[] = {
      {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {{INT_MIN, -5000, INT_MIN, -2}, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    std::copy(std::begin(row.limits), std::end(row.limits), g_limits);
    MINMAXINFO hostile{};
    SendMessageW(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&hostile));
    EXPECT_EQ(hostile.ptMinTrackSize.x, row.minX) << row.limits[0];
    EXPECT_EQ(hostile.ptMinTrackSize.y, row.minY) << row.limits[1];
    EXPECT_EQ(hostile.ptMaxTrackSize.x, row.maxX) << row.limits[2];
    EXPECT_EQ(hostile.ptMaxTrackSize.y, row.maxY) << row.limits[3];
  }
  const int usual[4] = {200, 100, -1, 500};
  std::copy(std::begin(usual), std::end(usual), g_limits);
}

TEST_F(QvFrameTest, OwnedFramesFollowTheirOwner) {
  SpyShellRec* owner = spy("owner", 30, 30);
  SpyShellRec* owned = spy("owned", 80, 80);
  shells = {owned, owner};
  frameOf(owned)->SetOwnerFrame(frameOf(owner));
  ASSERT_EQ(frameOf(owner)->ownedFrames().size(), 1u);
  ShowWindow(hwndOf(owner), SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(hwndOf(owned)));
  ShowWindow(hwndOf(owner), SW_SHOWNOACTIVATE);
  EXPECT_TRUE(IsWindowVisible(hwndOf(owned)));
  // The owned frame goes first: it leaves its owner's list.
  owned->destroy();
  pumpPending();
  EXPECT_TRUE(frameOf(owner)->ownedFrames().empty());
  // The owner goes first: the owned frame stays, owned by none, and is
  // shown and destroyed without reaching its old owner.
  SpyShellRec* orphan = spy("orphan", 90, 90);
  shells = {orphan, owner};
  frameOf(orphan)->SetOwnerFrame(frameOf(owner));
  owner->destroy();
  pumpPending();
  ASSERT_TRUE(tsObjectIsLive(orphan));
  EXPECT_EQ(frameOf(orphan)->GetOwnerFrame(), nullptr);
  ShowWindow(hwndOf(orphan), SW_HIDE);
  ShowWindow(hwndOf(orphan), SW_SHOWNOACTIVATE);
  orphan->destroy();
  pumpPending();
  EXPECT_FALSE(tsObjectIsLive(orphan));
}

TEST_F(QvFrameTest, TheViewIsLaidOutAfterAResize) {
  SpyShellRec* s = spy("main", 30, 30);
  shells.push_back(s);
  auto* area = make<TsDAreaWidgetRec>("area", &tsDAreaClassRec, s);
  callbacks.attach(area, "resizeCallback", TsCallbackRecorder::pair);
  area->manageChild();
  ASSERT_TRUE(area->isRealized());
  auto* label = make<TsLabelWidgetRec>(
      "l", &tsLabelClassRec, area,
      {{TsN_x, 5}, {TsN_y, 5}, {TsN_label, reinterpret_cast<TsArgVal>("Field:")}});
  label->manageChild();
  HWND h = hwndOf(s);
  SendMessageW(h, WM_ENTERSIZEMOVE, 0, 0);
  SetWindowPos(h, nullptr, 0, 0, 380, 260, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(h, WM_EXITSIZEMOVE, 0, 0);
  RECT client;
  GetClientRect(h, &client);
  RECT view = rectInParent(area);
  EXPECT_EQ(view.left, 0);
  EXPECT_EQ(view.top, 0);
  EXPECT_EQ(view.right, client.right);
  EXPECT_EQ(view.bottom, client.bottom);
  RECT inner;
  GetClientRect(hwndOf(area), &inner);
  EXPECT_EQ(static_cast<int>(area->width), inner.right);
  EXPECT_EQ(static_cast<int>(area->height), inner.bottom);
  ASSERT_FALSE(callbacks.entries.empty());
  EXPECT_EQ(callbacks.entries.back(), "area resizeCallback {" + std::to_string(inner.right) + "," +
                                          std::to_string(inner.bottom) + "}");
  EXPECT_EQ(GetParent(hwndOf(label)), hwndOf(area));
  screenshot(L"qv_frame_laid_out");
}

namespace {
// A window that writes shortcut files (the grid's part in command 0xAFF8).
class ShortcutSpy : public fw::Window, public QvShortcutWriter {
 public:
  bool WriteShortcutFile() override {
    ++writes;
    return true;
  }
  int writes = 0;
};

// The WM_CHANGEUISTATE requests sent in this thread.
std::vector<WPARAM> g_uiStates;
LRESULT CALLBACK noteUiState(int code, WPARAM wParam, LPARAM lParam) {
  const auto* c = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && c->message == WM_CHANGEUISTATE) g_uiStates.push_back(c->wParam);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Looks from inside the help mode's loop whether it runs, then ends it.
QvCFrameWnd* g_helpFrame = nullptr;
bool g_sawHelpMode = false;
void CALLBACK helpProbe(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  g_sawHelpMode = g_helpFrame->inContextHelp();
  PostMessageW(g_helpFrame->handle(), WM_CANCELMODE, 0, 0);
}

LRESULT sendHelp(HWND h, int contextType, int id) {
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = contextType;
  info.iCtrlId = id;
  return SendMessageW(h, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}
}  // namespace

TEST_F(QvFrameTest, MenuLoopsReachTheShell) {
  SpyShellRec* s = spy("main", 30, 30);
  shells.push_back(s);
  HWND h = hwndOf(s);
  g_notes.clear();
  SendMessageW(h, WM_ENTERMENULOOP, 0, 0);
  SendMessageW(h, WM_ENTERMENULOOP, 1, 0);  // a popup menu's loop counts too
  SendMessageW(h, WM_EXITMENULOOP, 1, 0);
  SendMessageW(h, WM_EXITMENULOOP, 0, 0);
  EXPECT_EQ(g_notes, (std::vector<std::string>{"main enter menu loop", "main enter menu loop",
                                               "main exit menu loop", "main exit menu loop"}));
}

TEST_F(QvFrameTest, ServerCommandsGoToTheMenuTheAboutBoxAndTheGrid) {
  SpyShellRec* s = spy("main", 30, 30);
  shells.push_back(s);
  HWND h = hwndOf(s);
  int abouts = 0;
  qvFrameHooks().showLogoCentered = [&] { ++abouts; };
  // The grid sits two levels down, behind a window with another id.
  static const wchar_t* cls = fw::Window::registerClass(0);
  fw::Window holder;
  ShortcutSpy grid;
  ASSERT_TRUE(holder.createEx(0, cls, L"", WS_CHILD, RECT{0, 0, 10, 10}, h, 77));
  ASSERT_TRUE(grid.createEx(0, cls, L"", WS_CHILD, RECT{0, 0, 5, 5}, holder.handle(), 1234));
  struct Case {
    WPARAM wParam;
    LPARAM lParam;
    const char* note;  // null: nothing reaches the shell
  };
  const Case cases[] = {
      {0x8000, 0, "main menu 0"},
      {0x8005, 0, "main menu 5"},
      {0xAFFE, 0, "main menu 12286"},
      {0x7FFF, 0, nullptr},                                          // below the server's range
      {0xB000, 0, nullptr},                                          // above it
      {0xFFFF, 0, nullptr},                                          //
      {MAKEWPARAM(0x8005, 1), 0, nullptr},                           // from an accelerator
      {0x8005, reinterpret_cast<LPARAM>(holder.handle()), nullptr},  // from a control
      {0xAFFF, 0, nullptr},                                          // About: the logo
      {0xAFF8, 0, nullptr},                                          // the grid's shortcut file
  };
  for (const Case& c : cases) {
    g_notes.clear();
    SendMessageW(h, WM_COMMAND, c.wParam, c.lParam);
    if (c.note)
      EXPECT_EQ(g_notes, std::vector<std::string>{c.note}) << std::hex << c.wParam;
    else
      EXPECT_TRUE(g_notes.empty()) << std::hex << c.wParam << " " << g_notes.front();
  }
  EXPECT_EQ(abouts, 1);
  EXPECT_EQ(grid.writes, 1);
  qvFrameHooks() = QvFrameHooks{};
  // Without the hooks and without a grid the commands do nothing.
  grid.destroyWindow();
  SendMessageW(h, WM_COMMAND, 0xAFFF, 0);
  SendMessageW(h, WM_COMMAND, 0xAFF8, 0);
  EXPECT_EQ(grid.writes, 1);
}

TEST_F(QvFrameTest, AcceleratorsAndFocusRectangles) {
  SpyShellRec* s = spy("main", 30, 30);
  shells.push_back(s);
  HWND h = hwndOf(s);
  QvCFrameWnd* f = frameOf(s);
  ASSERT_NE(f->accelerators(), nullptr);  // table 140 of the program
  g_uiStates.clear();
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, noteUiState, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  g_notes.clear();
  {
    qvtest::HeldKeys ctrl{VK_CONTROL};
    MSG key{h, WM_KEYDOWN, 'S', 0x001F0001, 0, {0, 0}};
    EXPECT_TRUE(f->preTranslateMessage(key));
  }
  // The accelerator's command is not a menu command of the server.
  for (const std::string& n : g_notes) EXPECT_EQ(n.find("menu"), std::string::npos) << n;
  // Keyboard messages show the focus rectangles first; others do not.
  EXPECT_EQ(g_uiStates, std::vector<WPARAM>{0x10002});
  MSG move{h, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
  EXPECT_FALSE(f->preTranslateMessage(move));
  MSG up{h, WM_KEYUP, 'Q', 0, 0, {0, 0}};
  EXPECT_FALSE(f->preTranslateMessage(up));
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(g_uiStates, (std::vector<WPARAM>{0x10002, 0x10002}));
}

TEST_F(QvFrameTest, HelpGoesToTheMenuOrTheShell) {
  SpyShellRec* s = spy("main", 30, 30);
  shells.push_back(s);
  HWND h = hwndOf(s);
  struct Case {
    int type, id;
    const char* note;
  };
  const Case cases[] = {
      {HELPINFO_MENUITEM, 0x8003, "main menu help 3"},
      {HELPINFO_MENUITEM, 0xAFFF, "main menu help 12287"},
      {HELPINFO_MENUITEM, SC_CLOSE, nullptr},  // the system menu: no server help
      {HELPINFO_MENUITEM, 0x7FFF, nullptr},
      {HELPINFO_MENUITEM, -1, nullptr},
      {HELPINFO_WINDOW, 0, "main help -1 -1 -1 0"},
  };
  for (const Case& c : cases) {
    g_notes.clear();
    EXPECT_EQ(sendHelp(h, c.type, c.id), 1);
    if (c.note)
      EXPECT_EQ(g_notes, std::vector<std::string>{c.note});
    else
      EXPECT_TRUE(g_notes.empty()) << c.id;
  }
  for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
    qvtest::HeldKeys held{key};
    g_notes.clear();
    EXPECT_EQ(sendHelp(h, HELPINFO_WINDOW, 0), 1);
    EXPECT_EQ(sendHelp(h, HELPINFO_MENUITEM, 0x8003), 1);
    EXPECT_TRUE(g_notes.empty()) << key;
  }
  // The help-mode hit test of the frame's own area asks the shell (mode 1).
  g_notes.clear();
  EXPECT_EQ(SendMessageW(h, fw::kMsgHelpHitTest, 0, MAKELPARAM(3, 3)), 1);
  EXPECT_EQ(g_notes, std::vector<std::string>{"main help -1 -1 -1 1"});
}

TEST_F(QvFrameTest, ACallbackMayDestroyItsShell) {
  // A menu command, a menu item's help and the window's help whose
  // callback destroys the shell and with it the frame handling the message.
  enum How { kCommand, kMenuHelp, kWindowHelp };
  for (How how : {kCommand, kMenuHelp, kWindowHelp}) {
    SCOPED_TRACE(how);
    SpyShellRec* s = spy("main", 30, 30);
    HWND h = hwndOf(s);
    g_notes.clear();
    g_destroyInCallback = true;
    if (how == kCommand)
      SendMessageW(h, WM_COMMAND, 0x8003, 0);
    else
      sendHelp(h, how == kMenuHelp ? HELPINFO_MENUITEM : HELPINFO_WINDOW, 0x8003);
    g_destroyInCallback = false;
    pumpPending();
    EXPECT_EQ(g_notes.size(), 1u);
    EXPECT_FALSE(tsObjectIsLive(s));
    EXPECT_FALSE(IsWindow(h));
  }
}

TEST_F(QvFrameTest, ActivationKeepsTheTrayIconAndEntersPendingHelp) {
  SpyShellRec* s = spy("main", 30, 30);
  shells.push_back(s);
  HWND h = hwndOf(s);
  QvCFrameWnd* f = frameOf(s);
  // A help request of an inactive frame waits for its activation, then the
  // help mode runs from the message loop (a cancel ends it here).
  ASSERT_NE(GetActiveWindow(), h);
  f->OnContextHelpRequest();
  EXPECT_TRUE(f->contextHelpPending());
  EXPECT_FALSE(f->inContextHelp());
  SendMessageW(h, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_FALSE(f->contextHelpPending());
  g_helpFrame = f;
  g_sawHelpMode = false;
  ASSERT_NE(SetTimer(nullptr, 0, 1, helpProbe), 0u);
  pumpUntil([&] { return g_sawHelpMode && !f->inContextHelp(); });
  EXPECT_TRUE(g_sawHelpMode);
  EXPECT_FALSE(f->inContextHelp());

  std::vector<int> tray;
  qvFrameHooks().setTrayState = [&](int state) { tray.push_back(state); };
  // An option menu holds a reference of the atom while it is open.
  ATOM held = GlobalAddAtomW(kQvOptionMenuAtom);
  ATOM own = GlobalAddAtomW(kQvOptionMenuAtom);
  g_notes.clear();
  // Deactivation with an option menu open: icon 1 (state 0).
  SendMessageW(h, WM_ACTIVATE, WA_INACTIVE, 0);
  ASSERT_FALSE(tray.empty());
  EXPECT_EQ(tray.back(), 0);
  EXPECT_NE(GlobalFindAtomW(kQvOptionMenuAtom), 0);  // the reference is back
  // Activation: icon 0 (state 1) and the shell's focus event.
  tray.clear();
  SendMessageW(h, WM_ACTIVATE, WA_ACTIVE, 0);
  ASSERT_FALSE(tray.empty());
  EXPECT_EQ(tray.back(), 1);
  EXPECT_GE(count("main focus 8"), 1);
  // Deactivation without an open option menu: icon 0.
  GlobalDeleteAtom(own);
  GlobalDeleteAtom(held);
  while (ATOM a = GlobalFindAtomW(kQvOptionMenuAtom)) GlobalDeleteAtom(a);
  tray.clear();
  SendMessageW(h, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(tray, std::vector<int>{1});
  // An activation while iconic leaves the icon alone.
  tray.clear();
  SendMessageW(h, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
  EXPECT_TRUE(tray.empty());
  while (ATOM a = GlobalFindAtomW(kQvOptionMenuAtom)) GlobalDeleteAtom(a);
  qvFrameHooks() = QvFrameHooks{};
}

TEST_F(QvFrameTest, DestroyingTheFrameDestroysItsShell) {
  SpyShellRec* owner = spy("owner", 30, 30);
  SpyShellRec* s = spy("main", 60, 60);
  shells = {s, owner};
  frameOf(s)->SetOwnerFrame(frameOf(owner));
  // Its children's windows go with it.
  auto* area = make<TsDAreaWidgetRec>("area", &tsDAreaClassRec, s);
  area->manageChild();
  auto* label = make<TsLabelWidgetRec>("l", &tsLabelClassRec, area,
                                       {{TsN_label, reinterpret_cast<TsArgVal>("Name:")}});
  label->manageChild();
  ASSERT_TRUE(label->isRealized());
  g_notes.clear();
  DestroyWindow(hwndOf(s));
  pumpPending();
  EXPECT_EQ(count("main reactivateOwner"), 1);
  EXPECT_FALSE(tsObjectIsLive(s));
  EXPECT_FALSE(tsObjectIsLive(label));
  EXPECT_TRUE(frameOf(owner)->ownedFrames().empty());
  // A shell destroyed by the toolkit is not destroyed again by its frame.
  owner->destroy();
  pumpPending();
  EXPECT_FALSE(tsObjectIsLive(owner));
}

namespace {
// A shell on the main widget: its command strings give the frame's
// tooltips and status texts.
class MainSpyRec : public TsShellWidgetRec {
 public:
  using TsShellWidgetRec::TsShellWidgetRec;
  MainSpyRec(const MainSpyRec&) = default;
  TS_OBJECT_CLONE(MainSpyRec)
  void createWindow(void*) override {
    auto* f = new QvCFrameWnd(this);
    RECT r{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
    if (!f->create(L"main", WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, r)) return;
    nativeWindow = static_cast<QvCCore*>(f);
  }
  void map() override {
    ShowWindow(hwndOf(this), SW_SHOWNOACTIVATE);
    visible = 1;
  }
};
tswtest::Class<MainSpyRec> mainSpyClass(&tsShellClassRec, "MainSpyShellClassRec", nullptr, 0);

using qvtest::toolTipW;
std::string tipA(HWND frame, UINT_PTR id) {
  NMTTDISPINFOA info{};
  info.hdr.idFrom = id;
  info.hdr.code = TTN_NEEDTEXTA;
  SendMessageW(frame, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  return info.lpszText == info.szText ? std::string(info.szText) : std::string();
}
}  // namespace

TEST_F(QvFrameTest, ToolTipsAndStatusTextsComeFromTheCommandStrings) {
  TsArg geo[] = {{TsN_x, 30}, {TsN_y, 30}, {TsN_width, 300}, {TsN_height, 200}};
  auto* s = static_cast<MainSpyRec*>(tsCreateShell("main", &mainSpyClass, &mainSpyClass, geo, 4));
  s->topRealize();
  ASSERT_TRUE(s->isRealized());
  HWND h = hwndOf(s);
  auto* f = dynamic_cast<QvCFrameWnd*>(static_cast<QvCCore*>(s->window()));
  // Texts with format markers and line breaks are texts, never formats.
  std::u16string hostileTip = u"50% of %s\n%n%n%n" + std::u16string(200, u'x');
  std::u16string hugeStatus = u"%d%s " + std::u16string(5000, u'y');
  s->commandTable = {
      {0x8001, u"Saves the record", u"Save"},
      {0x8002, hugeStatus, hostileTip},
      {0x8003, u"", u""},
      // A pair of surrogates across the cut goes whole.
      {0x8004, u"", std::u16string(78, u'a') + u"\U0001F600b"},
  };
  EXPECT_EQ(toolTipW(h, 0x8001), L"Save");
  std::wstring cut = toolTipW(h, 0x8002);
  EXPECT_EQ(cut.size(), 79u);
  EXPECT_EQ(cut, std::wstring(hostileTip.begin(), hostileTip.begin() + 79));
  EXPECT_EQ(toolTipW(h, 0x8004), std::wstring(78, L'a'));
  EXPECT_EQ(tipA(h, 0x8001), "Save");
  EXPECT_EQ(tipA(h, 0x8002).size(), 79u);
  // Empty entries, unknown ids and tools named by their window are the
  // framework's (which knows no text for them here).
  EXPECT_EQ(toolTipW(h, 0x8003), L"");
  EXPECT_EQ(toolTipW(h, 0x9000), L"");
  EXPECT_EQ(toolTipW(h, 0x8001, TTF_IDISHWND), L"");

  EXPECT_EQ(f->getMessageString(0x8001), L"Saves the record");
  EXPECT_EQ(f->getMessageString(0x8002), std::wstring(hugeStatus.begin(), hugeStatus.end()));
  EXPECT_EQ(f->getMessageString(0x8003), L"");
  f->SetIdleStatusText(L"Ready %s");
  EXPECT_EQ(f->getMessageString(fw::kIdIdleMessage), L"Ready %s");

  // The status bar shows them as they are.
  auto* bar = new fw::StatusBar;
  const UINT panes[] = {0};
  ASSERT_TRUE(bar->create(f));
  ASSERT_TRUE(bar->setIndicators(panes, 1));
  SendMessageW(h, fw::kMsgSetMessageString, 0x8002, 0);
  EXPECT_EQ(bar->paneText(0), std::wstring(hugeStatus.begin(), hugeStatus.end()));
  SendMessageW(h, WM_MENUSELECT, MAKEWPARAM(0x8001, 0), 1);
  EXPECT_EQ(bar->paneText(0), L"Saves the record");
  SendMessageW(h, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);  // the menu closed
  EXPECT_EQ(bar->paneText(0), L"Ready %s");
  s->destroy();
  pumpPending();
  delete bar;
}

namespace {
// A palette screen that notes how the frame realises the palette.
class PaletteDevice : public FakeDevice {
 public:
  int realizeInWindow(void* palette, void* window, bool background) override {
    calls.push_back({window, background});
    return FakeDevice::realizeInWindow(palette, window, background);
  }
  std::vector<std::pair<void*, bool>> calls;
};
}  // namespace

TEST(QvFramePalette, RealisesTheSharedPaletteForThisFrame) {
  // Palettes of every size the device may report: none (taken as 256),
  // the usual 256 and more than a palette index byte holds.
  for (int size : {0, 256, 300}) {
    PaletteDevice device;
    device.size = size;
    FakeScreen screen(device);
    auto* f = new QvCFrameWnd(nullptr);
    ASSERT_TRUE(f->create(L"palette", WS_POPUP, RECT{0, 0, 50, 50}));
    HWND h = f->handle();
    EXPECT_EQ(SendMessageW(h, WM_QUERYNEWPALETTE, 0, 0), 1) << size;
    // Another window's palette change realises it as a background palette;
    // this frame's own or its children's changes nothing.
    EXPECT_EQ(SendMessageW(h, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(GetDesktopWindow()), 0),
              1);
    EXPECT_EQ(SendMessageW(h, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(h), 0), 0);
    ASSERT_EQ(device.calls.size(), 2u) << size;
    EXPECT_EQ(device.calls[0].first, h);
    EXPECT_FALSE(device.calls[0].second);
    EXPECT_TRUE(device.calls[1].second);
    // No entry changed: nothing to redraw.
    device.realizeCount = 0;
    EXPECT_EQ(SendMessageW(h, WM_QUERYNEWPALETTE, 0, 0), 0);
    EXPECT_EQ(TsColorTable::instance().paletteSize(), size == 0 ? 256 : size);
    f->destroyWindow();
  }
}

namespace {
// The widget of a view that notes the events it gets.
class ViewSpyRec : public tswtest::BoxRec {
 public:
  using tswtest::BoxRec::BoxRec;
  ViewSpyRec(const ViewSpyRec&) = default;
  TS_OBJECT_CLONE(ViewSpyRec)
  bool handleKeyEvent(TsEventRec* e) override {
    g_notes.push_back("view event " + std::to_string(e->kind) + " " +
                      std::to_string(e->kind == kTsCharacter ? e->character() : e->keyCode()));
    return true;
  }
};
tswtest::Class<ViewSpyRec> viewSpyClass(&tswtest::boxClass, "ViewSpyClassRec", nullptr, 0);

// A type-ahead buffer's part: keeps key-downs and characters while active.
class FilterSpy : public QvMessageFilter {
 public:
  bool isActive() const override { return active; }
  bool consume(const MSG& m) override {
    if (m.message != WM_KEYDOWN && m.message != WM_CHAR) return false;
    kept.push_back(m.message);
    return true;
  }
  bool active = false;
  std::vector<UINT> kept;
};
}  // namespace

TEST_F(QvFrameTest, TheViewIsTheActiveViewAndItsFilterKeepsMessages) {
  SpyShellRec* s = spy("main", 30, 30);
  shells.push_back(s);
  QvCFrameWnd* f = frameOf(s);
  auto* widget = static_cast<ViewSpyRec*>(tsCreateObject("v", &viewSpyClass, s, nullptr, 0));
  static const wchar_t* cls = fw::Window::registerClass(CS_DBLCLKS);
  auto* view = new QvCView(widget);
  ASSERT_TRUE(view->createEx(0, cls, L"v", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, f->handle(),
                             fw::kIdFirstPane));
  HWND v = view->fw::Window::handle();
  EXPECT_EQ(f->activeView(), view);
  // Tab reaches the widget as a key, never as a character.
  g_notes.clear();
  SendMessageW(v, WM_KEYDOWN, VK_TAB, 0);
  SendMessageW(v, WM_CHAR, 9, 0);
  SendMessageW(v, WM_CHAR, 'a', 0);
  SendMessageW(v, WM_KEYUP, VK_TAB, 0);
  EXPECT_EQ(g_notes,
            (std::vector<std::string>{"view event 5 9", "view event 7 97", "view event 6 9"}));
  // An active filter keeps what it takes; an inactive one sees nothing.
  FilterSpy filter;
  view->SetMessageFilter(&filter);
  g_notes.clear();
  SendMessageW(v, WM_CHAR, 'b', 0);
  EXPECT_TRUE(filter.kept.empty());
  filter.active = true;
  SendMessageW(v, WM_KEYDOWN, 'C', 0);
  SendMessageW(v, WM_CHAR, 'c', 0);
  SendMessageW(v, WM_KEYUP, 'C', 0);
  EXPECT_EQ(filter.kept, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
  EXPECT_EQ(g_notes, (std::vector<std::string>{"view event 7 98", "view event 6 67"}));
  view->SetMessageFilter(nullptr);
  // The view that goes is no longer the frame's active view.
  view->destroyWindow();
  EXPECT_EQ(f->activeView(), nullptr);
  widget->destroy();
}
