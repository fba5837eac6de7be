// The frame window of a shell widget in real windows: one resize after a
// size/move loop, a close request that does not close, owned frames
// hidden and shown with their owner, the track limits with the borders,
// and the drawing area's view laid out after a resize.
#include <gtest/gtest.h>

#include "qv_frame.h"
#include "qv_harness.h"
#include "ts_classes.h"

using namespace qvharness;

namespace {
std::vector<std::string> g_notes;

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
    *minW = 200;
    *minH = 100;
    *maxW = -1;
    *maxH = 500;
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
