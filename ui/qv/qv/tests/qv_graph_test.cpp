// The graph widget in real "ChartCtrl" windows under Wine on the test
// display: the window the widget makes, mouse buttons released on its
// bars and lines (SendInput) as the widget's button events, the chart
// picture on the clipboard against a paint of the window, and screenshots
// of each kind of chart with its legend on each side.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chartkit_win32.h"
#include "qv_graph.h"
#include "qv_harness.h"
#include "ts_classes.h"
#include "ts_graph.h"
#include "ts_widgets.h"

using qvharness::hwndOf;

namespace {
// Argument values are integers, so an address travels as one. Nothing is copied by the cast: what
// P points to has to stay alive as long as the widget may read it, so the lists and values below
// are locals of the test body.
TsArgVal ptr(const void* p) { return reinterpret_cast<TsArgVal>(p); }

// Texts laid end to end, each closed by a NUL that the byte count includes: {"Jan", "Feb", "Mar"}
// gives 12 bytes. The record points into this object's own string, so a copied or moved TextList
// would still point at the first one's bytes; build it in place and pass the address of its data
// member.
struct TextList {
  std::string bytes;
  TsCountedData data{};
  explicit TextList(std::initializer_list<const char*> texts) {
    for (const char* t : texts) bytes.append(t).push_back('\0');
    // Filled in after the loop, because an append may move the string's buffer and leave an
    // earlier pointer dangling.
    data = {static_cast<std::uint32_t>(bytes.size()), bytes.data()};
  }
};

// The 32-bit pixels of BITMAP as the display's DC reads them.
std::vector<std::uint32_t> pixels(HBITMAP bitmap, int* width, int* height) {
  BITMAP bm{};
  GetObjectW(bitmap, sizeof bm, &bm);
  *width = bm.bmWidth;
  *height = bm.bmHeight;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = bm.bmWidth;
  // A negative height asks GDI for the rows from the top down, so element 0 is the top left pixel
  // and pixel (x, y) is at y * width + x.
  info.bmiHeader.biHeight = -bm.bmHeight;
  info.bmiHeader.biPlanes = 1;
  // With 32 bits a pixel, a row needs no padding to a DWORD boundary, so width * height elements
  // hold the whole picture.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight);
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), out.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  // The high byte of a 32-bit BI_RGB pixel carries no colour and may differ between two bitmaps
  // that look the same, so it is cleared before pixels are compared.
  for (auto& p : out) p &= 0xFFFFFF;
  return out;
}

// A copy of the values a callback reports, so a test can look at them after the callback and its
// event are gone.
struct Click {
  std::uint32_t kind = 0, button = 0;
  std::int32_t serie = 0, point = 0, x = 0, y = 0;
};

// A test calls makeShell first, then chart, which needs the shell as parent; rightClick then works
// on the realized window and its results gather in clicks.
class QvGraphTest : public qvharness::WidgetTest {
 protected:
  // Takes the arguments by value, since it adds the common size to them. The callback is attached
  // once the widget is managed, and the final pump lets the window's first messages pass before
  // the test measures or clicks anything.
  TsGraphWidgetRec* chart(std::vector<TsArg> args) {
    args.push_back({TsN_width, 480});
    args.push_back({TsN_height, 320});
    auto* g = make<TsGraphWidgetRec>("chart", &tsGraphWidgetClassRec, shell, args);
    g->manageChild();
    callbacks.attach(g, TsN_callback, [this](TsPointer d) {
      auto* c = static_cast<TsGraphCallData*>(d);
      clicks.push_back({c->event->kind, c->event->button(), c->serie, c->point, c->x, c->y});
      return std::string();
    });
    qvharness::pumpPending();
    return g;
  }
  // A right-button press and release at the client point P of WINDOW.
  void rightClick(HWND window, POINT p) {
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
    // The pointer's move is handled first, so that the press below finds the pointer already over
    // the chart.
    qvharness::pumpPending();
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(2, in, sizeof in[0]);
    // Reading the count after SendInput is early enough: the input is only queued there, and the
    // callback runs when pumpUntil dispatches it. A click that reports nothing never meets the
    // condition, so that wait ends by pumpUntil's own limit.
    std::size_t before = clicks.size();
    qvharness::pumpUntil([&] { return clicks.size() > before; });
    qvtest::pointerAway();
  }
  std::vector<Click> clicks;
};
}  // namespace

TEST_F(QvGraphTest, BarsAnswerClicksWithSerieAndPoint) {
  makeShell(520, 360);
  std::int32_t values[] = {30, 50, 20, 40, 10, 60};
  TsLongArray data{6, values};
  TextList labels({"Jan", "Feb", "Mar"});
  TextList legend({"North", "South"});
  TsGraphWidgetRec* g = chart({{TsN_numSets, 2},
                               {TsN_numPoints, 3},
                               {TsN_graphType, 4},
                               {TsN_graphData, ptr(&data)},
                               {TsN_graphTitle, ptr("Sales\n2026")},
                               {TsN_bottomTitle, ptr("Month")},
                               {TsN_leftTitle, ptr("Units")},
                               {TsN_labelText, ptr(&labels.data)},
                               {TsN_legendText, ptr(&legend.data)},
                               {TsN_legendPos, 0}});
  ASSERT_TRUE(g->isRealized());
  HWND w = hwndOf(g);
  wchar_t cls[32] = {};
  GetClassNameW(w, cls, 32);
  EXPECT_STREQ(cls, L"ChartCtrl");
  // Compares the high word alone, as the low word holds styles private to the window class.
  // WS_VISIBLE is masked out because it tells whether the window is shown, not how it was made.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)) & 0xFFFF0000u & ~WS_VISIBLE,
            static_cast<DWORD>(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
  EXPECT_EQ(GetDlgCtrlID(w), 1000);
  CkChart* c = ckChartOf(w);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->series().size(), 2u);
  // The title argument is one text; its line break splits it into two chart titles.
  EXPECT_EQ(c->titles(), (std::vector<std::u16string>{u"Sales", u"2026"}));
  // The second set's third bar.
  auto* south = static_cast<CkBarSerie*>(c->series()[1].get());
  // The chart counts from 0 and the callback from 1: series()[1] and bar 2 here must come back as
  // serie 2 and point 3.
  CkRect bar = south->barRect(2, c->horizontalAxis(), c->verticalAxis(), *c);
  rightClick(w, {(bar.left + bar.right) / 2, bar.bottom - 3});
  ASSERT_EQ(clicks.size(), 1u);
  // Press and release were both sent, so a first record of kind released shows that the press
  // reported nothing ahead of it.
  EXPECT_EQ(clicks[0].kind, static_cast<std::uint32_t>(kTsButtonReleased));
  EXPECT_EQ(clicks[0].button, 3u);
  EXPECT_EQ(clicks[0].serie, 2);
  EXPECT_EQ(clicks[0].point, 3);
  EXPECT_EQ(clicks[0].x, (bar.left + bar.right) / 2);
  // Off every series: nothing.
  rightClick(w, {c->plotArea().left + 2, c->plotArea().top + 2});
  EXPECT_EQ(clicks.size(), 1u);
  screenshot(L"qv_graph_bars_legend_right");
}

TEST_F(QvGraphTest, ALineOffItsPointsAnswersMinusOne) {
  makeShell(520, 360);
  // Equal values make the line horizontal, so the pixel row of value 10 lies on it between the
  // points as well as at them.
  std::int32_t values[] = {10, 10, 10, 10, 10};
  TsLongArray data{5, values};
  TsGraphWidgetRec* g =
      chart({{TsN_numPoints, 5}, {TsN_graphType, 6}, {TsN_graphData, ptr(&data)}});
  HWND w = hwndOf(g);
  CkChart* c = ckChartOf(w);
  ASSERT_NE(c, nullptr);
  int y = static_cast<int>(c->verticalAxis().pixelOf(10));
  // Halfway between the points at 1 and 2: the click meets the line but no point, and both numbers
  // come back as -1.
  int x = static_cast<int>(c->horizontalAxis().pixelOf(1.5));
  rightClick(w, {x, y});
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].serie, -1);
  EXPECT_EQ(clicks[0].point, -1);
  // Axis position 3 is the fourth point, reported as 4 because points are counted from 1.
  rightClick(w, {static_cast<int>(c->horizontalAxis().pixelOf(3)), y});
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[1].serie, 1);
  EXPECT_EQ(clicks[1].point, 4);
  // The window's button events: kinds 1 to 3 only.
  auto* graph = dynamic_cast<QvCGraph*>(static_cast<QvCCore*>(g->nativeWindow));
  ASSERT_NE(graph, nullptr);
  for (int kind : {0, 4, 99}) graph->SendButtonEvent(kind, 1, 1, 5, 5, 0, 1);
  EXPECT_EQ(clicks.size(), 2u);
  const std::uint32_t kinds[] = {kTsButtonPressed, kTsButtonReleased, kTsButtonDblClk};
  // Kind 1, 2 and 3 map to kinds[0], kinds[1] and kinds[2]. Two records exist already, so kind 1
  // has to bring the count to 3. The serie, point and position are given directly and must arrive
  // unchanged.
  for (int kind = 1; kind <= 3; ++kind) {
    graph->SendButtonEvent(kind, 2, 3, 5, 6, 0, 1);
    ASSERT_EQ(clicks.size(), 2u + kind);
    EXPECT_EQ(clicks.back().kind, kinds[kind - 1]);
    EXPECT_EQ(clicks.back().serie, 2);
    EXPECT_EQ(clicks.back().point, 3);
    EXPECT_EQ(clicks.back().x, 5);
    EXPECT_EQ(clicks.back().y, 6);
  }
}

TEST_F(QvGraphTest, DrawModeFourPutsThePaintedChartOnTheClipboard) {
  makeShell(520, 360);
  std::int32_t values[] = {5, 9, 2, 7};
  TsLongArray data{4, values};
  TextList legend({"Only"});
  TsGraphWidgetRec* g = chart({{TsN_numPoints, 4},
                               {TsN_graphType, 8},
                               {TsN_graphData, ptr(&data)},
                               {TsN_legendText, ptr(&legend.data)},
                               {TsN_legendPos, 6}});
  HWND w = hwndOf(g);
  // Forces the paint now; the comparison below reads the window's own pixels, which have to be
  // there by then.
  UpdateWindow(w);
  qvharness::pumpPending();
  TsArg copy{TsN_drawMode, 4};
  g->setValues(&copy, 1);
  // The 4 works as a command and is not kept as the mode: the field reads 2 after it.
  EXPECT_EQ(g->drawMode, 2u);
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle belongs to the clipboard, so its pixels are read before CloseClipboard and it is
  // not deleted here.
  auto* clip = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_NE(clip, nullptr);
  int cw = 0, ch = 0;
  std::vector<std::uint32_t> copied = pixels(clip, &cw, &ch);
  CloseClipboard();
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(cw, client.right);
  EXPECT_EQ(ch, client.bottom);
  // The window's own paint, read back from its device context.
  HDC dc = GetDC(w);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP shot = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old = SelectObject(mem, shot);
  BitBlt(mem, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
  // before pixels reads it.
  SelectObject(mem, old);
  int sw = 0, sh = 0;
  std::vector<std::uint32_t> painted = pixels(shot, &sw, &sh);
  DeleteObject(shot);
  DeleteDC(mem);
  ReleaseDC(w, dc);
  ASSERT_EQ(painted.size(), copied.size());
  std::size_t differ = 0;
  // Counts the differing pixels and does not stop at the first, so a failure shows how far the two
  // pictures are apart.
  for (std::size_t i = 0; i < painted.size(); ++i) differ += painted[i] != copied[i];
  EXPECT_EQ(differ, 0u);
  // The picture is more than the background: the hatched area shows.
  std::size_t coloured = 0;
  // Guards against two equal but empty pictures, which would pass the comparison above.
  for (auto p : copied) coloured += p != 0xFFFFFF;
  EXPECT_GT(coloured, 1000u);
}

TEST_F(QvGraphTest, ScreenshotsOfEachKindAndLegendSide) {
  struct Case {
    std::uint32_t type, legendPos;
    const wchar_t* name;
  } cases[] = {
      {4, 2, L"qv_graph_bars_legend_top"},     {6, 3, L"qv_graph_lines_legend_left"},
      {8, 6, L"qv_graph_areas_legend_bottom"}, {9, 0, L"qv_graph_points_legend_right"},
      {2, 6, L"qv_graph_fallback_type2_bars"},
  };
  // Fifteen values, for 3 sets of 5 points.
  std::int32_t values[] = {12, 30, 18, 40, 25, 8, 20, 14, 33, 28, 5, 16, 22, 9, 30};
  TsLongArray data{15, values};
  TextList labels({"Mon", "Tue", "Wed", "Thu", "Fri"});
  TextList legend({"North", "South", "West"});
  for (const Case& c : cases) {
    makeShell(520, 360);
    // The count of error lines below is meant for this round alone, so lines of earlier rounds go
    // first.
    errors.lines().clear();
    TsGraphWidgetRec* g = chart({{TsN_numSets, 3},
                                 {TsN_numPoints, 5},
                                 {TsN_graphType, static_cast<TsArgVal>(c.type)},
                                 {TsN_graphData, ptr(&data)},
                                 {TsN_graphTitle, ptr("Week")},
                                 {TsN_labelText, ptr(&labels.data)},
                                 {TsN_legendText, ptr(&legend.data)},
                                 {TsN_legendPos, static_cast<TsArgVal>(c.legendPos)}});
    CkChart* chart = ckChartOf(hwndOf(g));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->series().size(), 3u);
    // Type 2 is still drawn, as bars, and leaves one error line.
    if (c.type == 2) {
      ASSERT_EQ(errors.lines().size(), 1u);
      EXPECT_EQ(chart->series()[0]->kind(), CkSerie::Kind::kBar);
    }
    UpdateWindow(hwndOf(g));
    qvharness::pumpPending();
    screenshot(c.name);
    shell->destroy();
    // The fixture's pointer is cleared with the shell it named, and the pump then lets messages
    // left by the destroyed windows pass before the next round makes a new shell.
    shell = nullptr;
    qvharness::pumpPending();
  }
}
