// The header bar and the status bar's busy animation and idle message in a
// real frame window, the push button's size from its label measured with
// the display's fonts, and the list box's record-link text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qortest.h"
#include "qv_animate.h"
#include "qv_controls.h"
#include "qv_headerbar.h"
#include "qv_toolbar.h"
#include "qv_test_frame.h"
#include "qv_test_windows.h"
#include "ts_calldata.h"
#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_fontset.h"
#include "ts_headerbar.h"
#include "ts_names.h"
#include "ts_notify.h"
#include "ts_quark.h"
#include "ts_widget_classes.h"

namespace {

using qvtest::hwndOf;
using qvtest::pumpPending;
using namespace std::string_literals;

template <typename T>
TsArgVal ptr(T* p) {
  return reinterpret_cast<TsArgVal>(p);
}

// The display has no window manager: the frames, the floating frames among
// them, stay unmanaged, so that hiding one does not wait for a window
// manager's answer (read by the display driver when it starts).
const bool g_unmanaged = [] {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Wine\\AppDefaults\\qv_bars_test.exe\\X11 Driver", 0, nullptr,
                      0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const wchar_t no[] = L"N";
  RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof no);
  RegCloseKey(key);
  return true;
}();

using qvtest::FrameRec;
tswtest::Class<FrameRec> frameClass(&tswtest::shellClass, "TestBarsFrameClassRec", nullptr, 0);

RECT clientOf(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  return r;
}
// WINDOW's rectangle in its parent's client coordinates.
RECT rectInParent(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}
SIZE extentOf(TsFontSetRec* font, const std::string& text) {
  std::wstring w(text.begin(), text.end());
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(font->font()));
  SIZE s{};
  GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &s);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return s;
}
std::wstring sbText(HWND bar, int pane) {
  wchar_t text[256] = {};
  SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(text));
  return text;
}

// The animation's timer as the tests see it: only the ticks they send.
std::vector<std::string> g_timers;
UINT_PTR fakeSetTimer(HWND, UINT_PTR id, UINT ms) {
  g_timers.push_back("set " + std::to_string(id) + " " + std::to_string(ms));
  return id;
}
void fakeKillTimer(HWND, UINT_PTR id) { g_timers.push_back("kill " + std::to_string(id)); }

}  // namespace

class QvBarsTest : public testing::Test {
 protected:
  void SetUp() override {
    qvInstallWindowSystem();
    TsDisplay::instance().initialize();
    CXWndAnimate::setTimers({fakeSetTimer, fakeKillTimer});
    g_timers.clear();
    TsArg geo[] = {{TsN_x, 40}, {TsN_y, 40}, {TsN_width, 420}, {TsN_height, 260}};
    frame = static_cast<FrameRec*>(tsCreateShell("frame", &frameClass, &frameClass, geo, 4));
    frame->topRealize();
    ASSERT_TRUE(frame->isRealized());
    frame->map();
  }
  void TearDown() override {
    if (tsObjectIsLive(frame)) frame->destroy();
    pumpPending();
    CXWndAnimate::setTimers({nullptr, nullptr});
    qvSetLinkHostName(u"");
    EXPECT_EQ(fw::Window::mapSize(), 0u);
  }
  fw::FrameWindow* frameWindow() {
    return dynamic_cast<fw::FrameWindow*>(QvCCore::fromHandle(hwndOf(frame))->nativeWindow());
  }
  TsHeaderBarWidgetRec* header(TsObjectRec* parent, std::vector<TsArg> args, bool manage = true) {
    auto* h = static_cast<TsHeaderBarWidgetRec*>(tsCreateObject(
        "title", &tsHeaderBarClassRec, parent, args.data(), static_cast<Cardinal>(args.size())));
    if (manage) h->manageChild();
    return h;
  }
  TsStatusBarWidgetRec* status(std::uint32_t ind, std::vector<std::int32_t> lengths,
                               std::vector<TsArg> more = {}) {
    lengths_ = std::move(lengths);
    lengthArray_ = {static_cast<std::uint32_t>(lengths_.size()), lengths_.data()};
    std::vector<TsArg> args = {{TsN_statusInd, static_cast<TsArgVal>(ind)},
                               {TsN_statusLength, ptr(&lengthArray_)}};
    args.insert(args.end(), more.begin(), more.end());
    auto* b = static_cast<TsStatusBarWidgetRec*>(tsCreateObject(
        "status", &tsStatusBarClassRec, frame, args.data(), static_cast<Cardinal>(args.size())));
    b->manageChild();
    return b;
  }
  void write(TsStatusBarWidgetRec* b, std::uint32_t pane, const char* text) {
    TsArg args[] = {{TsN_statusPane, static_cast<TsArgVal>(pane)}, {TsN_statusText, ptr(text)}};
    b->setValues(args, 2);
  }
  FrameRec* frame = nullptr;
  std::vector<std::int32_t> lengths_;
  TsLongArray lengthArray_{};
};

// ---- Header bar ----

TEST_F(QvBarsTest, HeaderBarResourceDefaults) {
  TsHeaderBarWidgetRec* h = header(frame, {{TsN_width, 50}, {TsN_height, 30}}, false);
  std::uint32_t width = 9, height = 9, justification = 0;
  Cardinal foreground = 9, background = 0;
  char* text = nullptr;
  TsFontSetRec* font = nullptr;
  TsArg get[] = {{TsN_width, ptr(&width)},
                 {TsN_height, ptr(&height)},
                 {TsN_justification, ptr(&justification)},
                 {TsN_foregroundColor, ptr(&foreground)},
                 {TsN_backgroundColor, ptr(&background)},
                 {TsN_text, ptr(&text)},
                 {TsN_fontSet, ptr(&font)}};
  h->getValues(get, 7);
  // Outside a pseudo window the frame docks the bar: no size of its own.
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(height, 0u);
  EXPECT_FALSE(h->barMode);
  EXPECT_EQ(justification, 3u);
  EXPECT_EQ(foreground, 0u);
  EXPECT_EQ(background, 0xFFFFFFu);
  ASSERT_NE(text, nullptr);  // an owned empty text
  EXPECT_STREQ(text, "");
  EXPECT_NE(font, nullptr);
  EXPECT_FALSE(h->takesTabFocus());
}

TEST_F(QvBarsTest, HeaderBarWindowAndItsValues) {
  // Values set before the window are applied when it is made.
  TsHeaderBarWidgetRec* h = header(frame, {{TsN_text, ptr("Orders")},
                                           {TsN_foregroundColor, 0x123456},
                                           {TsN_backgroundColor, 0x00FF80},
                                           {TsN_justification, 2}});
  ASSERT_TRUE(h->isRealized());
  HWND bar = hwndOf(h);
  auto* native = dynamic_cast<QvCHeaderBar*>(QvCCore::fromHandle(bar));
  ASSERT_NE(native, nullptr);
  wchar_t cls[64] = {}, name[64] = {};
  GetClassNameW(bar, cls, 64);
  GetWindowTextW(bar, name, 64);
  EXPECT_STREQ(cls, TOOLBARCLASSNAMEW);
  EXPECT_STREQ(name, L"title");  // the widget's name
  EXPECT_EQ(GetDlgCtrlID(bar), 0xE800);
  EXPECT_EQ(GetParent(bar), hwndOf(frame));
  DWORD style = static_cast<DWORD>(GetWindowLongPtrW(bar, GWL_STYLE));
  EXPECT_EQ(style & (WS_CHILD | WS_POPUP), static_cast<DWORD>(WS_CHILD));
  EXPECT_NE(style & TBSTYLE_TRANSPARENT, 0u);
  EXPECT_EQ(native->barStyle(), 0x2800u);  // top alignment, bottom border
  EXPECT_EQ(native->title(), L"Orders");
  EXPECT_EQ(native->textColor(), RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(native->backgroundColor(), RGB(0x00, 0xFF, 0x80));
  EXPECT_EQ(native->textFormat(), static_cast<UINT>(DT_RIGHT));
  EXPECT_EQ(reinterpret_cast<void*>(SendMessageW(bar, WM_GETFONT, 0, 0)), h->fontSet->font());

  // Changes afterwards: the text kept as given, the colours, the alignment.
  struct Row {
    std::vector<TsArg> args;
    std::function<void()> check;
  };
  std::string hostile = "a\tb\nc %s %n 100%";
  std::string huge(100000, 'x');
  const std::string broken = "\x9B";  // a marker without its bytes
  const Row rows[] = {
      {{{TsN_text, ptr(broken.c_str())}}, [&] { EXPECT_TRUE(IsWindow(bar)); }},
      {{{TsN_text, ptr(hostile.c_str())}},
       [&] { EXPECT_EQ(native->title(), std::wstring(hostile.begin(), hostile.end())); }},
      {{{TsN_text, ptr(huge.c_str())}}, [&] { EXPECT_EQ(native->title().size(), huge.size()); }},
      {{{TsN_justification, 0}}, [&] { EXPECT_EQ(native->textFormat(), UINT(DT_CENTER)); }},
      {{{TsN_justification, 1}}, [&] { EXPECT_EQ(native->textFormat(), UINT(DT_LEFT)); }},
      {{{TsN_justification, 2}}, [&] { EXPECT_EQ(native->textFormat(), UINT(DT_RIGHT)); }},
      {{{TsN_justification, 3}}, [&] { EXPECT_EQ(native->textFormat(), UINT(DT_LEFT)); }},
      {{{TsN_justification, -1}}, [&] { EXPECT_EQ(native->textFormat(), UINT(DT_LEFT)); }},
      {{{TsN_foregroundColor, 0xFF0000}}, [&] { EXPECT_EQ(native->textColor(), RGB(255, 0, 0)); }},
      {{{TsN_backgroundColor, 0x0000FF}},
       [&] { EXPECT_EQ(native->backgroundColor(), RGB(0, 0, 255)); }},
      {{{TsN_fontSet, ptr(TsFontSetRec::defaultFixed())}},
       [&] {
         EXPECT_EQ(reinterpret_cast<void*>(SendMessageW(bar, WM_GETFONT, 0, 0)),
                   TsFontSetRec::defaultFixed()->font());
       }},
      // A null font set keeps the one the bar has.
      {{{TsN_fontSet, 0}}, [&] { EXPECT_EQ(h->fontSet, TsFontSetRec::defaultFixed()); }},
  };
  for (const Row& row : rows) {
    std::vector<TsArg> args = row.args;
    h->setValues(args.data(), static_cast<Cardinal>(args.size()));
    row.check();
  }
  // The widget owns its copy of the text.
  EXPECT_NE(h->text, huge.c_str());
  EXPECT_EQ(std::string(h->text), huge);
}

namespace {
// The pixels of BAR's painting (its erase) that differ from its corner.
int titlePixels(HWND bar) {
  RECT r = clientOf(bar);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), r.right, -r.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(bar, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  int n = 0;
  for (int i = 0; i < r.right * r.bottom; ++i) n += p[i] != p[0];
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return n;
}
}  // namespace

TEST_F(QvBarsTest, HeaderBarTitleIsDrawnAsItsText) {
  // An '&' of the title is a character, not the mark of a mnemonic.
  TsHeaderBarWidgetRec* h = header(frame, {{TsN_text, ptr("&")},
                                           {TsN_foregroundColor, 0xFFFFFF},
                                           {TsN_backgroundColor, 0x204080},
                                           {TsN_justification, 1}});
  ASSERT_TRUE(h->isRealized());
  int one = titlePixels(hwndOf(h));
  EXPECT_GT(one, 0);
  TsArg two{TsN_text, ptr("&&")};
  h->setValues(&two, 1);
  EXPECT_GT(titlePixels(hwndOf(h)), one);
}

TEST_F(QvBarsTest, HeaderBarHeightAndDockedPlace) {
  struct Row {
    const char* what;
    TsFontSetRec* font;
  };
  const Row rows[] = {{"no font set", nullptr},
                      {"variable", TsFontSetRec::defaultVariable()},
                      {"fixed", TsFontSetRec::defaultFixed()}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TsHeaderBarWidgetRec* h = header(frame, {{TsN_fontSet, ptr(row.font)}});
    ASSERT_TRUE(h->isRealized());
    HWND bar = hwndOf(h);
    int expected = (row.font ? row.font->description().height : 0) + 6;
    EXPECT_EQ(h->barHeight(), expected);
    RECT r = rectInParent(bar);
    EXPECT_EQ(r.bottom - r.top, expected);
    // Docked at the top of the frame, across its client area.
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right - r.left, clientOf(hwndOf(frame)).right);
    EXPECT_TRUE(IsWindowVisible(bar));
    // The title's room follows the bar's width.
    auto* native = dynamic_cast<QvCHeaderBar*>(QvCCore::fromHandle(bar));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->textRect().right, clientOf(bar).right);
    EXPECT_EQ(native->textRect().bottom, expected + 2);
    // The widget takes the window's size when mapped.
    EXPECT_EQ(h->width, static_cast<std::uint32_t>(r.right - r.left));
    EXPECT_EQ(h->height, static_cast<std::uint32_t>(expected));
    // Docked, it has no geometry of its own to ask for.
    TsWidgetGeometry request{}, preferred{};
    preferred.requestMode = 0xFF;
    EXPECT_EQ(h->queryGeometry(&request, &preferred), kTsGeometryYes);
    EXPECT_EQ(preferred.requestMode, 0u);
    h->unmap();
    EXPECT_FALSE(IsWindowVisible(bar));
    EXPECT_FALSE(h->visible);
    h->map();
    EXPECT_TRUE(IsWindowVisible(bar));
    h->destroy();
    pumpPending();
  }
}

TEST_F(QvBarsTest, HeaderBarInAPseudoWindowSpansIt) {
  TsArg pwGeo[] = {{TsN_x, 20}, {TsN_y, 60}, {TsN_width, 300}, {TsN_height, 150}};
  TsObjectRec* pw = tsCreateObject("pw", &tsPseudoWindowClassRec, frame, pwGeo, 4);
  static_cast<TsRectObjRec*>(pw)->manageChild();
  ASSERT_TRUE(pw->isRealized());
  // Without its window the bar asks for its place, one pixel wide.
  TsHeaderBarWidgetRec* h =
      header(pw, {{TsN_x, 0}, {TsN_y, 10}, {TsN_width, 1}, {TsN_height, 0}}, false);
  EXPECT_TRUE(h->barMode);
  h->height = static_cast<std::uint32_t>(h->barHeight());
  TsWidgetGeometry request{}, preferred{};
  EXPECT_EQ(h->queryGeometry(&request, &preferred), kTsGeometryNo);  // as it is
  EXPECT_EQ(preferred.requestMode, 0x0Fu);
  EXPECT_EQ(preferred.x, 0);
  EXPECT_EQ(preferred.y, 10);
  EXPECT_EQ(preferred.width, 1u);
  EXPECT_EQ(preferred.height, static_cast<std::uint32_t>(h->barHeight()));

  h->manageChild();
  ASSERT_TRUE(h->isRealized());
  HWND bar = hwndOf(h);
  EXPECT_EQ(GetParent(bar), hwndOf(pw));
  RECT r = rectInParent(bar);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right - r.left, clientOf(hwndOf(pw)).right);
  EXPECT_EQ(r.bottom - r.top, h->barHeight());
  EXPECT_EQ(h->width, static_cast<std::uint32_t>(r.right - r.left));
  EXPECT_TRUE(IsWindowVisible(bar));

  // With its window the preference is the client rectangle.
  RECT c = clientOf(bar);
  request.requestMode = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  request.width = static_cast<std::uint32_t>(c.right);
  request.height = static_cast<std::uint32_t>(c.bottom);
  EXPECT_EQ(h->queryGeometry(&request, &preferred), kTsGeometryYes);
  EXPECT_EQ(preferred.x, 0);
  EXPECT_EQ(preferred.y, 0);
  EXPECT_EQ(preferred.width, static_cast<std::uint32_t>(c.right));
  request.height += 1;
  EXPECT_EQ(h->queryGeometry(&request, &preferred), kTsGeometryAlmost);

  // The pseudo window sizes it; widths of 0 are taken as they are.
  h->width = 120;
  h->resize();
  r = rectInParent(bar);
  EXPECT_EQ(r.right - r.left, 120);
  h->width = 0;
  h->resize();
  r = rectInParent(bar);
  EXPECT_EQ(r.right - r.left, 0);

  // Unmapped, it is placed again and hidden.
  h->unmap();
  EXPECT_FALSE(IsWindowVisible(bar));
  r = rectInParent(bar);
  EXPECT_EQ(r.right - r.left, clientOf(hwndOf(pw)).right);
  h->map();
  EXPECT_TRUE(IsWindowVisible(bar));
}

TEST_F(QvBarsTest, HeaderBarWindowFailure) {
  TsHeaderBarWindows::install(nullptr);
  TsLogCapture capture;
  TsHeaderBarWidgetRec* h = header(frame, {{TsN_text, ptr("Lost")}});
  qvInstallHeaderBarWindows();
  EXPECT_FALSE(h->isRealized());
  h->map();  // nothing to show
  EXPECT_FALSE(h->visible);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].function, "TsHeaderBarWidgetRec::createWindow()");
  EXPECT_EQ(capture.lines()[0].text,
            "Create window failed for widget \"title\" of widget class \"TsHeaderBarClassRec\"");
}

TEST_F(QvBarsTest, HeaderBarPaintsItsBackgroundForPeopleToLookAt) {
  TsHeaderBarWidgetRec* h = header(frame, {{TsN_text, ptr("Customer orders")},
                                           {TsN_foregroundColor, 0xFFFFFF},
                                           {TsN_backgroundColor, 0x204080},
                                           {TsN_justification, 0}});
  TsStatusBarWidgetRec* s = status(0x13, {12, 6});
  write(s, 0, "Ready");
  write(s, 1, "Orders");
  // Busy, with its first image shown.
  TsArg busy{TsN_busySaving, 1};
  s->setValues(&busy, 1);
  auto* native = dynamic_cast<QvCStatusBar*>(QvCCore::fromHandle(hwndOf(s)));
  ASSERT_NE(native->animation(), nullptr);
  SendMessageW(native->animation()->handle(), WM_TIMER, CXWndAnimate::kTimerId, 0);
  RedrawWindow(hwndOf(frame), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  pumpPending();
  HDC dc = GetDC(hwndOf(h));
  COLORREF corner = GetPixel(dc, 1, 1);
  ReleaseDC(hwndOf(h), dc);
  EXPECT_EQ(corner, RGB(0x20, 0x40, 0x80));
  EXPECT_FALSE(qortest::save_screenshot(L"qv_bars_header_status").empty());
}

// ---- Status bar: the busy animation and the idle message ----

TEST_F(QvBarsTest, BusyAnimationPlaysItsCycleOut) {
  TsStatusBarWidgetRec* b = status(0x13, {10});
  auto* native = dynamic_cast<QvCStatusBar*>(QvCCore::fromHandle(hwndOf(b)));
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->animation(), nullptr);  // made on first use
  auto busy = [&](bool on) {
    TsArg a{TsN_busySaving, on ? 1 : 0};
    b->setValues(&a, 1);
  };
  busy(true);
  CXWndAnimate* anim = native->animation();
  ASSERT_NE(anim, nullptr);
  HWND h = anim->handle();
  wchar_t cls[32] = {};
  GetClassNameW(h, cls, 32);
  EXPECT_STREQ(cls, L"X_WND_ANIMATE");
  EXPECT_EQ(GetParent(h), hwndOf(b));
  EXPECT_EQ(anim->imageCount(), 3);
  // In the animation pane, centred for its 14-pixel images, one pixel in.
  RECT pane{};
  SendMessageW(hwndOf(b), SB_GETRECT, 1, reinterpret_cast<LPARAM>(&pane));
  RECT r = rectInParent(h);
  EXPECT_EQ(r.left, pane.left + (pane.right - pane.left - 14) / 2 + 1);
  EXPECT_EQ(r.top, pane.top + 1);
  EXPECT_EQ(r.right, pane.right - 1);
  EXPECT_EQ(r.bottom, pane.bottom - 1);
  EXPECT_EQ(g_timers, std::vector<std::string>{"set 1 500"});

  auto tick = [&](WPARAM id = 1) { SendMessageW(h, WM_TIMER, id, 0); };
  struct Step {
    const char* what;
    std::function<void()> act;
    int frame;
    bool running, stopRequested, shown;
  };
  const Step steps[] = {
      {"started", [] {}, -1, true, false, true},
      {"image 0", [&] { tick(); }, 0, true, false, true},
      {"image 1", [&] { tick(); }, 1, true, false, true},
      {"image 2", [&] { tick(); }, 2, true, false, true},
      {"the background, the cycle ends", [&] { tick(); }, -1, true, false, true},
      {"again image 0", [&] { tick(); }, 0, true, false, true},
      {"another timer's tick", [&] { tick(7); }, 0, true, false, true},
      {"stop asked for", [&] { busy(false); }, 0, true, true, true},
      {"the cycle goes on", [&] { tick(); }, 1, true, true, true},
      {"a start does not cancel the stop", [&] { busy(true); }, 1, true, true, true},
      {"image 2", [&] { tick(); }, 2, true, true, true},
      {"the end of the cycle stops it", [&] { tick(); }, -1, false, true, false},
      {"started again", [&] { busy(false), busy(true); }, -1, true, false, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(anim->frame(), s.frame);
    EXPECT_EQ(anim->running(), s.running);
    EXPECT_EQ(anim->stopRequested(), s.stopRequested);
    EXPECT_EQ(IsWindowVisible(h) != 0, s.shown);
  }
  EXPECT_EQ(g_timers, (std::vector<std::string>{"set 1 500", "kill 1", "set 1 500"}));
  EXPECT_EQ(native->animation(), anim);  // one window for the bar's life

  // A new size of the bar moves the window with its pane.
  SetWindowPos(hwndOf(frame), nullptr, 0, 0, 600, 260, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  frameWindow()->recalcLayout();
  SendMessageW(hwndOf(b), SB_GETRECT, 1, reinterpret_cast<LPARAM>(&pane));
  r = rectInParent(h);
  EXPECT_EQ(r.left, pane.left + (pane.right - pane.left - 14) / 2 + 1);
}

TEST_F(QvBarsTest, BusyStateBeforeTheWindowAndWithoutItsPane) {
  // Set before the window, the animation runs once the window is there.
  TsStatusBarWidgetRec* b = status(0x10, {4}, {{TsN_busySaving, 1}});
  auto* native = dynamic_cast<QvCStatusBar*>(QvCCore::fromHandle(hwndOf(b)));
  ASSERT_NE(native, nullptr);
  ASSERT_NE(native->animation(), nullptr);
  EXPECT_TRUE(native->animation()->running());
  b->destroy();
  pumpPending();
  // Without the pane nothing runs: reported by the widget, refused by the bar.
  TsStatusBarWidgetRec* plain = status(0x03, {4});
  auto* bar = dynamic_cast<QvCStatusBar*>(QvCCore::fromHandle(hwndOf(plain)));
  std::size_t timers = g_timers.size();
  TsLogCapture capture;
  TsArg a{TsN_busySaving, 1};
  plain->setValues(&a, 1);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text,
            "Create DSSAVE indicator pane in QvCStatusbar when using DsNbusySaving");
  EXPECT_FALSE(bar->Animate(true));
  EXPECT_EQ(bar->animation(), nullptr);
  EXPECT_EQ(g_timers.size(), timers);  // no timer started
}

TEST_F(QvBarsTest, TextPaneWidthsFromTheServerAreBounded) {
  TsStatusBarWidgetRec* b = status(0x10, {0, -5, 10, 0x7FFFFFFF, -0x7FFFFFFF - 1});
  auto* native = dynamic_cast<QvCStatusBar*>(QvCCore::fromHandle(hwndOf(b)));
  ASSERT_NE(native, nullptr);
  const int cw = native->characterWidth();
  const int expected[] = {0, 0, 10 * cw, 0x7FFF, 0};
  for (int i = 0; i < 5; ++i) {
    UINT id = 0, style = 0;
    int width = -1;
    ASSERT_TRUE(native->paneInfo(native->nativePane(static_cast<std::uint32_t>(i + 1)), &id, &style,
                                 &width));
    EXPECT_EQ(width, expected[i]) << i;
  }
  b->destroy();
  pumpPending();
  // More panes than a status bar holds: no bar, and the failure is told.
  TsLogCapture capture;
  TsStatusBarWidgetRec* many = status(0x00, std::vector<std::int32_t>(300, 1));
  EXPECT_FALSE(many->isRealized());
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text,
            "Create window failed for widget \"status\" of widget class \"TsStatusBarClassRec\"");
  EXPECT_EQ(many->getStatusText(1), nullptr);
}

TEST_F(QvBarsTest, MessagePaneTextIsTheFrameIdleMessage) {
  TsStatusBarWidgetRec* b = status(0x00, {8});
  HWND bar = hwndOf(b);
  fw::FrameWindow* f = frameWindow();
  ASSERT_NE(f, nullptr);
  struct Row {
    const char* what;
    std::function<void()> act;
    const wchar_t* shown;
  };
  const std::string odd = "50% done\tstep %d %s";
  const std::wstring oddWide(odd.begin(), odd.end());
  const Row rows[] = {
      {"pane 0 set", [&] { write(b, 0, "Ready"); }, L"Ready"},
      {"another message", [&] { f->setMessageText(L"Saving"); }, L"Saving"},
      {"the idle message asked for", [&] { f->sendMessage(fw::kMsgPopMessageString, 0, 0); },
       L"Ready"},
      {"a menu item's text", [&] { f->setMessageText(L"Opens a file"); }, L"Opens a file"},
      {"the menu closed", [&] { f->sendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0); },
       L"Ready"},
      {"a text pane leaves it", [&] { write(b, 1, "Line 3"); }, L"Ready"},
      {"hostile text kept as it is", [&] { write(b, 0, odd.c_str()); }, oddWide.c_str()},
      {"and shown again", [&] { f->sendMessage(fw::kMsgPopMessageString, 0, 0); }, oddWide.c_str()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.act();
    EXPECT_EQ(sbText(bar, 0), row.shown);
  }
  EXPECT_EQ(f->idleMessage(), oddWide);
  EXPECT_EQ(sbText(bar, 1), L"Line 3");
  // A line break is kept in the idle message; the pane shows it as the
  // control shows it, the same each time.
  write(b, 0, "two\nlines");
  EXPECT_EQ(f->idleMessage(), L"two\nlines");
  std::wstring shown = sbText(bar, 0);
  f->setMessageText(L"other");
  f->sendMessage(fw::kMsgPopMessageString, 0, 0);
  EXPECT_EQ(sbText(bar, 0), shown);
}

// ---- Push button: its size from its label ----

TEST_F(QvBarsTest, PushButtonSizesItselfFromItsLabel) {
  struct Row {
    const char* label;
    TsFontSetRec* font;
  };
  TsFontSetRec* variable = TsFontSetRec::defaultVariable();
  TsFontSetRec* fixed = TsFontSetRec::defaultFixed();
  const Row rows[] = {
      {"OK", variable},        {"Save changes", variable},
      {"Save changes", fixed}, {"50% %s off", variable},
      {"tab\there", fixed},    {"two\nlines", variable},
      {"", variable},          {"", fixed},
  };
  int y = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("\"") + row.label + "\"");
    TsArg args[] = {{TsN_x, 10},
                    {TsN_y, y},
                    {TsN_width, 0},
                    {TsN_height, 0},
                    {TsN_label, ptr(row.label)},
                    {TsN_fontSet, ptr(row.font)}};
    y += 30;
    auto* b = static_cast<TsPushButtonWidgetRec*>(
        tsCreateObject("b", &tsPushButtonClassRec, frame, args, 6));
    b->manageChild();
    ASSERT_TRUE(b->isRealized());
    // The label's extent in its font, measured on the screen, plus the
    // push button's margins of 3 on every side; an empty label is one
    // line high.
    SIZE text = extentOf(row.font, row.label);
    if (!*row.label) text = SIZE{0, row.font->description().height};
    EXPECT_EQ(b->width, static_cast<std::uint32_t>(text.cx + 6));
    EXPECT_EQ(b->height, static_cast<std::uint32_t>(text.cy + 6));
    RECT r = rectInParent(hwndOf(b));
    EXPECT_EQ(r.right - r.left, text.cx + 6);
    EXPECT_EQ(r.bottom - r.top, text.cy + 6);
    b->destroy();
    pumpPending();
  }
  // A new label resizes an automatic button; a width that was given stays.
  TsFontSetRec* font = variable;
  TsArg args[] = {{TsN_width, 0}, {TsN_height, 0}, {TsN_label, ptr("A")}, {TsN_fontSet, ptr(font)}};
  auto* grows = static_cast<TsPushButtonWidgetRec*>(
      tsCreateObject("grows", &tsPushButtonClassRec, frame, args, 4));
  args[0].value = 77;
  auto* fixedWidth = static_cast<TsPushButtonWidgetRec*>(
      tsCreateObject("fixed", &tsPushButtonClassRec, frame, args, 4));
  TsArg relabel{TsN_label, ptr("A much longer label")};
  grows->setValues(&relabel, 1);
  fixedWidth->setValues(&relabel, 1);
  EXPECT_EQ(grows->width, static_cast<std::uint32_t>(extentOf(font, "A much longer label").cx + 6));
  EXPECT_EQ(fixedWidth->width, 77u);
}

// ---- List box: the record-link text of its current item ----

TEST_F(QvBarsTest, ListBoxLinkTextOfTheCurrentItem) {
  const std::string items =
      "red\0"s
      "1\0"s
      "green\0"s
      "2\0"s
      "blue\0"s
      "-3\0"s
      "far\0"s
      "-99999999999\0"s;
  TsCountedData blob{static_cast<std::uint32_t>(items.size()), const_cast<char*>(items.data())};
  auto makeList = [&](const char* name, const char* dragNames, bool manage) {
    TsArg args[] = {
        {TsN_x, 10}, {TsN_y, 10}, {TsN_stringArray, ptr(&blob)}, {TsN_dragNames, ptr(dragNames)}};
    auto* l =
        static_cast<TsListBoxWidgetRec*>(tsCreateObject(name, &tsListBoxClassRec, frame, args, 4));
    if (manage) l->manageChild();
    return l;
  };
  TsListBoxWidgetRec* list = makeList("colours", "colour.id", true);
  ASSERT_TRUE(list->isRealized());
  HWND h = hwndOf(list);
  EXPECT_EQ(list->getDragNames(), u"colour.id");
  struct Row {
    const char* what;
    const char16_t* host;
    int current;
    int mode;
    const char16_t* text;
  };
  const Row rows[] = {
      {"nothing selected", u"srv", -1, 0, u""},
      {"full link", u"srv", 1, 0, u"srv/colour/id/2"},
      {"negative id", u"srv", 2, 0, u"srv/colour/id/-3"},
      {"an id at its limit", u"srv", 3, 2, u"-2147483648"},
      {"names and value", u"srv", 1, 1, u"colour.id=2"},
      {"value", u"srv", 0, 2, u"1"},
      {"no such mode", u"srv", 0, 3, u""},
      {"no host for a full link", u"", 1, 0, u""},
      {"no host needed", u"", 1, 1, u"colour.id=2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    qvSetLinkHostName(row.host);
    SendMessageW(h, LB_SETCURSEL, static_cast<WPARAM>(row.current), 0);
    EXPECT_EQ(list->getLinkText(row.mode), row.text);
  }
  // Without link names or without a window there is no link.
  qvSetLinkHostName(u"srv");
  TsListBoxWidgetRec* unnamed = makeList("unnamed", nullptr, true);
  SendMessageW(hwndOf(unnamed), LB_SETCURSEL, 1, 0);
  EXPECT_EQ(unnamed->getLinkText(1), u"");
  TsListBoxWidgetRec* unrealized = makeList("later", "colour.id", false);
  EXPECT_EQ(unrealized->getLinkText(1), u"");
  unrealized->destroy();
}

// ---- Tool bar ----

namespace {
std::vector<std::pair<std::int32_t, std::uint32_t>> g_selects;
int recordSelect(TsObjectRec*, TsPointer, TsPointer data) {
  auto* n = static_cast<TsNotifyData*>(data);
  g_selects.push_back({n->value, n->detail});
  return 0;
}
}  // namespace

TEST_F(QvBarsTest, TextToolBarDocksAndItsCheckButtonReportsClicks) {
  // Fill in, a separator, and Clear as a check button.
  static const char strings[] = "Fill in\0\0Clear";
  TsCountedData texts{sizeof strings, const_cast<char*>(strings)};
  std::int32_t commands[] = {11, 12};
  TsLongArray cmds{2, commands};
  std::int32_t types[] = {2, 1};
  TsLongArray typeList{2, types};
  TsArg args[] = {{TsN_stringArray, ptr(&texts)},
                  {TsN_commandList, ptr(&cmds)},
                  {TsN_typeList, ptr(&typeList)}};
  auto* bar = static_cast<TsToolBarWidgetRec*>(
      tsCreateObject("tools", &tsToolBarClassRec, frame, args, 3));
  g_selects.clear();
  bar->addCallback(tsQuark(TsN_selectCallback), new TsFunctionCallback(bar, recordSelect, nullptr));
  bar->manageChild();
  pumpPending();
  ASSERT_TRUE(bar->isRealized());
  auto* native = dynamic_cast<QvCToolBar*>(QvCCore::fromHandle(hwndOf(bar)));
  ASSERT_NE(native, nullptr);
  HWND h = native->handle();
  EXPECT_EQ(SendMessageW(h, TB_BUTTONCOUNT, 0, 0), 3);
  EXPECT_EQ(native->barStyle() & ~fw::kBarAlignAny, 0x40402834u & fw::kBarAll & ~fw::kBarAlignAny);
  EXPECT_TRUE(native->textMode());
  fw::DockBar* top = frameWindow()->dockBar(fw::kIdDockBarTop);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(native->dockBar(), top);
  std::uint32_t gravity = 9;
  TsArg g{TsN_gravity, ptr(&gravity)};
  bar->getValues(&g, 1);
  EXPECT_EQ(gravity, 0u);
  // Text buttons are at least the button width wide.
  RECT item{};
  ASSERT_TRUE(SendMessageW(h, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_GE(item.right - item.left, 100);

  // A real click on the check button checks it, a second one unchecks it.
  ASSERT_TRUE(SendMessageW(h, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item)));
  POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ClientToScreen(h, &at);
  ASSERT_TRUE(qvtest::pumpUntil([&] { return WindowFromPoint(at) == h; }));
  qvtest::clickScreen(at.x, at.y);
  EXPECT_TRUE(qvtest::pumpUntil([&] { return g_selects.size() == 1; }));
  EXPECT_EQ(bar->buttonStateOf(2), 3);
  qvtest::clickScreen(at.x, at.y);
  EXPECT_TRUE(qvtest::pumpUntil([&] { return g_selects.size() == 2; }));
  qvtest::pointerAway();
  EXPECT_EQ(g_selects, (std::vector<std::pair<std::int32_t, std::uint32_t>>{{12, 1}, {12, 2}}));
  EXPECT_EQ(SendMessageW(h, TB_GETSTATE, 0x800C, 0) & TBSTATE_CHECKED, 0);

  // States from the server reach the native buttons; beyond the bar: 0.
  std::int32_t pairs[] = {1, 0};
  TsLongArray stateList{2, pairs};
  TsArg s{TsN_stateList, ptr(&stateList)};
  bar->setValues(&s, 1);
  EXPECT_EQ(SendMessageW(h, TB_GETSTATE, 0x800B, 0) & TBSTATE_ENABLED, 0);
  EXPECT_EQ(bar->buttonStateOf(1), 0);
  TsLogCapture capture;
  EXPECT_EQ(bar->buttonStateOf(3), 0);
  EXPECT_EQ(capture.texts(), (std::vector<std::string>{"Button index out of range"}));

  pumpPending();
  std::wstring shot = qortest::save_screenshot(L"qv_toolbar");
  EXPECT_FALSE(shot.empty());

  // Unmapped: hidden, read back as 5.
  bar->unmap();
  bar->getValues(&g, 1);
  EXPECT_EQ(gravity, 5u);
  bar->destroy();
  pumpPending();
}

// ---- The main frame's tool bars ----

namespace {
// A main frame with a drawing area of 400 x 260, realized and shown.
TsMFrameWidgetRec* mainFrame() {
  auto* f = static_cast<TsMFrameWidgetRec*>(tsCreateObject(
      "main", &tsMFrameClassRec, nullptr,
      std::vector<TsArg>{{TsN_x, 40}, {TsN_y, 30}, {TsN_width, 400}, {TsN_height, 260}}.data(),
      4));
  auto* area = static_cast<TsDAreaWidgetRec*>(tsCreateObject(
      "area", &tsDAreaClassRec, f,
      std::vector<TsArg>{{TsN_width, 400}, {TsN_height, 260}, {TsN_borderWidth, 0}}.data(), 3));
  area->manageChild();
  f->realizeTree();
  pumpPending();
  return f;
}
// A text tool bar of two buttons in FRAME at GRAVITY, after FOLLOW when set.
TsToolBarWidgetRec* textToolBar(TsObjectRec* frame, const char* name, std::uint32_t gravity,
                                TsToolBarWidgetRec* follow = nullptr) {
  static const char strings[] = "Fill in\0Clear";
  static TsCountedData texts{sizeof strings, const_cast<char*>(strings)};
  static std::int32_t commands[] = {11, 12};
  static TsLongArray cmds{2, commands};
  std::vector<TsArg> args = {{TsN_stringArray, ptr(&texts)},
                             {TsN_commandList, ptr(&cmds)},
                             {TsN_gravity, static_cast<TsArgVal>(gravity)}};
  if (follow) args.push_back({TsN_inLineWith, ptr(follow)});
  auto* bar = static_cast<TsToolBarWidgetRec*>(
      tsCreateObject(name, &tsToolBarClassRec, frame, args.data(),
                     static_cast<Cardinal>(args.size())));
  bar->manageChild();
  pumpPending();
  return bar;
}
std::uint32_t gravityOf(TsToolBarWidgetRec* bar) {
  std::uint32_t g = 9;
  TsArg arg{TsN_gravity, ptr(&g)};
  bar->getValues(&arg, 1);
  return g;
}
std::vector<std::pair<std::int32_t, std::int32_t>> g_helps;
int recordHelp(TsObjectRec*, TsPointer, TsPointer data) {
  auto* h = static_cast<TsHelpCallData*>(data);
  g_helps.push_back({h->returnValue, h->reason});
  return 0;
}
QvCToolBar* nativeBar(TsToolBarWidgetRec* bar) {
  return dynamic_cast<QvCToolBar*>(QvCCore::fromHandle(hwndOf(bar)));
}
}  // namespace

TEST_F(QvBarsTest, MainFrameToolBarsKeepTheDrawingAreaAndDockFloatAndComeBack) {
  TsMFrameWidgetRec* main = mainFrame();
  ASSERT_TRUE(main->isRealized());
  HWND h = hwndOf(main);
  auto* frameWnd = dynamic_cast<fw::FrameWindow*>(QvCCore::fromHandle(h)->nativeWindow());
  ASSERT_NE(frameWnd, nullptr);
  const RECT area0 = clientOf(hwndOf(main->area())), client0 = clientOf(h);

  // A bar shown at the top: the drawing area keeps its size, the frame's
  // client area grows by the bar's row.
  TsToolBarWidgetRec* top = textToolBar(main, "top", 0);
  QvCToolBar* topBar = nativeBar(top);
  ASSERT_NE(topBar, nullptr);
  fw::DockBar* topDock = frameWnd->dockBar(fw::kIdDockBarTop);
  ASSERT_NE(topDock, nullptr);
  EXPECT_EQ(topBar->dockBar(), topDock);
  RECT dock = clientOf(topDock->handle()), barRect{};
  GetWindowRect(topBar->handle(), &barRect);
  EXPECT_GT(dock.bottom, 0);
  EXPECT_GE(dock.bottom, barRect.bottom - barRect.top);
  RECT area1 = clientOf(hwndOf(main->area())), client1 = clientOf(h);
  EXPECT_EQ(area1.right, area0.right);
  EXPECT_EQ(area1.bottom, area0.bottom);
  EXPECT_EQ(client1.right, client0.right);
  EXPECT_EQ(client1.bottom, client0.bottom + dock.bottom);

  // A bar that follows it docks on its row, right after it.
  TsToolBarWidgetRec* after = textToolBar(main, "after", 0, top);
  QvCToolBar* afterBar = nativeBar(after);
  ASSERT_NE(afterBar, nullptr);
  EXPECT_EQ(afterBar->dockBar(), topDock);
  EXPECT_EQ(topDock->rowOf(afterBar), topDock->rowOf(topBar));
  RECT afterRect{};
  GetWindowRect(afterBar->handle(), &afterRect);
  GetWindowRect(topBar->handle(), &barRect);
  EXPECT_GE(afterRect.left, barRect.right);
  EXPECT_EQ(afterRect.top, barRect.top);

  // Help mode over a button asks its help with its command value, reason
  // 1; the answer is 1 over a button or not.
  g_helps.clear();
  top->addCallback(tsQuark(TsN_helpEvent), new TsFunctionCallback(top, recordHelp, nullptr));
  RECT item{};
  SendMessageW(topBar->handle(), TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(SendMessageW(topBar->handle(), fw::kMsgHelpHitTest, 0,
                         MAKELPARAM(item.left + 3, item.top + 3)),
            1);
  EXPECT_EQ(SendMessageW(topBar->handle(), fw::kMsgHelpHitTest, 0, MAKELPARAM(3000, 3)), 1);
  EXPECT_EQ(g_helps, (std::vector<std::pair<std::int32_t, std::int32_t>>{{12, 1}}));
  // A button added later takes its place and its entry number.
  TsToolRecord extra{TsToolBarWindows::instance().blankBitmap(), u"More", 0x800D, 1};
  ASSERT_TRUE(topBar->AddButton(extra, 2, 2, 2));
  EXPECT_EQ(SendMessageW(topBar->handle(), TB_BUTTONCOUNT, 0, 0), 3);
  std::uint32_t flags = 0;
  ASSERT_TRUE(topBar->SetButtonState(3, 0x3));
  ASSERT_TRUE(topBar->GetButtonState(3, &flags));
  EXPECT_EQ(flags, 3u);
  EXPECT_NE(SendMessageW(topBar->handle(), TB_GETSTATE, 0x800D, 0) & TBSTATE_CHECKED, 0);
  EXPECT_FALSE(topBar->GetButtonState(4, &flags));

  // Each side and floating read back as created; hidden reads 5 and shown
  // again it is where it was; a floating bar docked back reads 0.
  struct Case {
    std::uint32_t gravity, readBack;
    UINT dock;
  };
  const Case cases[] = {{1, 1, fw::kIdDockBarBottom},
                        {2, 2, fw::kIdDockBarLeft},
                        {3, 3, fw::kIdDockBarRight},
                        {4, 4, 0},
                        {5, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gravity);
    TsToolBarWidgetRec* bar = textToolBar(main, "side", c.gravity);
    QvCToolBar* native = nativeBar(bar);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(gravityOf(bar), c.readBack);
    if (c.dock) {
      EXPECT_EQ(native->dockBar(), frameWnd->dockBar(c.dock));
    } else {
      EXPECT_TRUE(native->isFloating());
    }
    bar->unmap();
    EXPECT_EQ(gravityOf(bar), 5u);
    bar->map();
    pumpPending();
    EXPECT_EQ(gravityOf(bar), c.readBack);
    if (!c.dock) {
      // The user docks it back at the top.
      frameWnd->dockControlBar(native, fw::kIdDockBarTop);
      pumpPending();
      EXPECT_EQ(gravityOf(bar), 0u);
    }
    bar->destroy();
    pumpPending();
    // Shown, hidden, shown again and gone, the bar kept the drawing area's
    // size (a bar the user docked changes it, as docking does).
    if (c.dock) {
      EXPECT_EQ(clientOf(hwndOf(main->area())).bottom, area0.bottom);
    }
  }
  // The follower moved to the right end of the row and the pointer over it:
  // anchored there, it stays at the right end when the frame grows.
  after->destroy();
  pumpPending();
  GetWindowRect(topBar->handle(), &barRect);
  topDock->setOffset(topBar, clientOf(topDock->handle()).right - (barRect.right - barRect.left));
  pumpPending();
  EXPECT_FALSE(topBar->rightAnchored());
  SendMessageW(topBar->handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_TRUE(topBar->rightAnchored());
  RECT outer{};
  GetWindowRect(h, &outer);
  SetWindowPos(h, nullptr, 0, 0, outer.right - outer.left + 120, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  pumpPending();
  RECT grown = clientOf(topDock->handle());
  GetWindowRect(topBar->handle(), &barRect);
  MapWindowPoints(nullptr, topDock->handle(), reinterpret_cast<POINT*>(&barRect), 2);
  EXPECT_EQ(barRect.right, grown.right - 2);
  // Moved back to the start of the row, the next move over it clears it.
  topDock->setOffset(topBar, 0);
  pumpPending();
  SendMessageW(topBar->handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_FALSE(topBar->rightAnchored());
  std::wstring shot = qortest::save_screenshot(L"qv_mainframe_toolbars");
  EXPECT_FALSE(shot.empty());
  main->destroy();
  pumpPending();
}

// ---- The bars' layout in text mode ----

namespace {
// Entries of COUNT buttons with the blank bitmap, texts "B1", "B2"...
std::vector<TsToolRecord> blankEntries(int count, bool texts) {
  std::vector<TsToolRecord> out;
  for (int i = 1; i <= count; ++i) {
    std::string t = "B" + std::to_string(i);
    out.push_back({TsToolBarWindows::instance().blankBitmap(),
                   texts ? std::u16string(t.begin(), t.end()) : u"",
                   static_cast<std::uint32_t>(0x8000 + i), 0});
  }
  return out;
}
std::string wrapsOf(HWND bar) {
  std::string out;
  int n = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    TBBUTTON b{};
    SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    out += (b.fsState & TBSTATE_WRAP) ? 'w' : '.';
  }
  return out;
}
std::string autosizeOf(HWND bar) {
  std::string out;
  int n = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    TBBUTTON b{};
    SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    out += (b.fsStyle & BTNS_AUTOSIZE) ? 'a' : '.';
  }
  return out;
}
}  // namespace

TEST_F(QvBarsTest, TextModeBarsWrapAtTheFrameWidthAndRelayOnAStyleChange) {
  TsMFrameWidgetRec* main = mainFrame();
  ASSERT_TRUE(main->isRealized());
  HWND h = hwndOf(main);
  auto* frameWnd = dynamic_cast<fw::FrameWindow*>(QvCCore::fromHandle(h)->nativeWindow());
  ASSERT_NE(frameWnd, nullptr);
  const RECT client0 = clientOf(h);
  fw::DockBar* topDock = nullptr;

  // Five text buttons of at least 100 do not fit in 400: two rows of three
  // and two, the bar inside the frame's width.
  auto* text = new QvCToolBar(nullptr);
  ASSERT_TRUE(text->CreateDockedToolBar(frameWnd, blankEntries(5, true), 0, true, true, nullptr));
  frameWnd->showControlBar(text, true, false);
  pumpPending();
  topDock = frameWnd->dockBar(fw::kIdDockBarTop);
  ASSERT_NE(topDock, nullptr);
  ASSERT_EQ(text->dockBar(), topDock);
  HWND th = text->handle();
  EXPECT_EQ(wrapsOf(th), "..w..");
  int bottom = 0;
  for (int i = 0; i < 5; ++i) {
    RECT item{};
    ASSERT_TRUE(SendMessageW(th, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)));
    EXPECT_GE(item.right - item.left, 100);
    bottom = std::max<int>(bottom, item.bottom);
  }
  RECT barRect = rectInParent(th);
  EXPECT_LE(barRect.right - barRect.left, client0.right);
  EXPECT_GE(barRect.bottom - barRect.top, bottom);
  RECT item0{};
  SendMessageW(th, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item0));
  EXPECT_GE(bottom, 2 * (item0.bottom - item0.top));

  // The same buttons with bitmaps keep one row, past the frame's edge.
  auto* icons = new QvCToolBar(nullptr);
  ASSERT_TRUE(icons->CreateDockedToolBar(frameWnd, blankEntries(100, false), 0, true, false, nullptr));
  frameWnd->showControlBar(icons, true, false);
  pumpPending();
  EXPECT_EQ(wrapsOf(icons->handle()).find('w'), std::string::npos);
  RECT iconRect = rectInParent(icons->handle());
  EXPECT_GT(iconRect.right - iconRect.left, client0.right);
  icons->destroyWindow();
  pumpPending();

  // Placed in a window that is no frame, across or along a side: the text
  // buttons are as wide as the button width at once.
  fw::Window* area = QvCCore::fromHandle(hwndOf(main->area()))->nativeWindow();
  ASSERT_NE(area, nullptr);
  for (int position : {0, 1}) {
    SCOPED_TRACE(position);
    auto* placed = new QvCToolBar(nullptr);
    ASSERT_TRUE(placed->CreateToolBar(area, blankEntries(3, true), position, true, nullptr));
    EXPECT_EQ(autosizeOf(placed->handle()), "...");
    RECT item{};
    ASSERT_TRUE(SendMessageW(placed->handle(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.right - item.left, 100);
    placed->destroyWindow();
  }
  pumpPending();

  // Text buttons size themselves to their text when laid out across and
  // narrower than the button width, never when laid out along a side.
  struct Case {
    const char* what;
    int buttonWidth;
    DWORD mode;
    const char* autosize;
  };
  const Case cases[] = {
      {"across, as wide as the button width", 100, fw::kLayoutHorz | fw::kLayoutHorzDock, "....."},
      {"across, narrower than it", 300, fw::kLayoutHorz | fw::kLayoutHorzDock, "aaaaa"},
      {"floating across, narrower", 300, fw::kLayoutHorz, "aaaaa"},
      {"along a side", 300, fw::kLayoutVertDock, "....."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    text->setButtonWidth(c.buttonWidth);
    text->calcDynamicLayout(-1, c.mode);
    EXPECT_EQ(autosizeOf(th), c.autosize);
  }
  text->setButtonWidth(100);

  // A new bar style lays the buttons out at once: along a side a column,
  // across again two rows, floating one row (nothing committed yet).
  DWORD style = text->barStyle() & ~fw::kBarAlignAny;
  text->setBarStyle(style | fw::kBarAlignLeft);
  EXPECT_EQ(wrapsOf(th), "wwww.");
  text->setBarStyle(style | fw::kBarAlignTop);
  EXPECT_EQ(wrapsOf(th), "..w..");
  ASSERT_NE(frameWnd->floatControlBar(text, POINT{0, 0}, fw::kBarAlignTop), nullptr);
  EXPECT_EQ(wrapsOf(th), ".....");
  ASSERT_TRUE(frameWnd->dockControlBar(text, fw::kIdDockBarTop));
  pumpPending();
  EXPECT_EQ(wrapsOf(th), "..w..");
  text->destroyWindow();
  pumpPending();
  main->destroy();
  pumpPending();
}
