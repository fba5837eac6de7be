// The plain side of the character window's benchmark under Wine: the same
// screens that the fake shell sends to the client, composed by the cell
// model into the runs the character window would paint (text, fills and
// line runs, untimed), then painted into a plain Win32 window of 132 x 50
// cells with ExtTextOut, FillRect and Polyline, one device context a screen
// as the client takes one a PrintPrimitive. Each round is timed from the
// first screen's paint to GdiFlush after the last; the best round is what
// the client's path is compared with.
//
//   bench_ts_cells_gdi FILE [ROUNDS]        (3 rounds)
//
// FILE holds the screens, each a 4-byte little-endian length and its bytes.
// Prints one line a round and "cells_gdi screens=N runs=R cell=WxH best_ms=T"
// (R the text, fill and line steps); exit status 1 when the file cannot be
// read or the window not made, 2 on bad arguments.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ts_cells.h"

namespace {

constexpr int kRows = 50, kColumns = 132;

// One painting step as the model asked for it.
struct Op {
  enum Kind { kColors, kText, kFill, kLines };
  Kind kind = kColors;
  std::uint32_t a = 0, b = 0;               // foreground and background
  int x = 0, y = 0, width = 0, height = 0;  // y: the baseline of a text
  bool opaque = false;
  std::string text;
  std::vector<POINT> points;
};

class Recorder : public TsCellPainter {
 public:
  explicit Recorder(std::vector<Op>* ops) : ops_(ops) {}
  void colors(std::uint32_t foreground, std::uint32_t background) override {
    Op op;
    op.kind = Op::kColors;
    op.a = foreground;
    op.b = background;
    ops_->push_back(std::move(op));
  }
  void text(int x, int baseline, const char* xcs, int length, bool opaque) override {
    Op op;
    op.kind = Op::kText;
    op.x = x;
    op.y = baseline;
    op.opaque = opaque;
    op.text.assign(xcs, static_cast<std::size_t>(length));
    ops_->push_back(std::move(op));
  }
  void fill(int x, int y, int width, int height) override {
    Op op;
    op.kind = Op::kFill;
    op.x = x;
    op.y = y;
    op.width = width;
    op.height = height;
    ops_->push_back(std::move(op));
  }
  void lines(const TsCellPoint* points, int count, int width) override {
    Op op;
    op.kind = Op::kLines;
    op.width = width;
    for (int i = 0; i < count; ++i) op.points.push_back(POINT{points[i].x, points[i].y});
    ops_->push_back(std::move(op));
  }

 private:
  std::vector<Op>* ops_;
};

// The model's window side: the cell size of the font the window paints
// with, and a recorder for the screen being composed.
class Host : public TsCellHost {
 public:
  Host(int width, int height, int ascent) : width_(width), height_(height), ascent_(ascent) {}
  void fontMetrics(bool, int* width, int* height, int* ascent) override {
    *width = width_;
    *height = height_;
    *ascent = ascent_;
  }
  TsCellPainter* beginPaint() override { return target ? new Recorder(target) : nullptr; }
  void endPaint(TsCellPainter* painter) override { delete painter; }
  std::vector<Op>* target = nullptr;

 private:
  int width_, height_, ascent_;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
         static_cast<double>(frequency.QuadPart);
}

bool ReadScreens(const char* path, std::vector<std::string>* screens) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  unsigned char head[4];
  bool ok = true;
  while (std::fread(head, 1, 4, f) == 4) {
    const std::uint32_t n =
        head[0] | head[1] << 8 | head[2] << 16 | static_cast<std::uint32_t>(head[3]) << 24;
    if (n > (1u << 24)) {  // no screen is anywhere near 16 MB
      ok = false;
      break;
    }
    std::string s(n, '\0');
    if (n && std::fread(&s[0], 1, n, f) != n) {
      ok = false;
      break;
    }
    screens->push_back(std::move(s));
  }
  std::fclose(f);
  return ok && !screens->empty();
}

void Paint(HDC dc, const std::vector<Op>& ops, HPEN* pen) {
  std::uint32_t background = 0;
  for (const Op& op : ops) {
    switch (op.kind) {
      case Op::kColors:
        SetTextColor(dc, op.a);
        SetBkColor(dc, op.b);
        background = op.b;
        break;
      case Op::kText:
        SetBkMode(dc, op.opaque ? OPAQUE : TRANSPARENT);
        ExtTextOutA(dc, op.x, op.y, op.opaque ? ETO_OPAQUE : 0, nullptr, op.text.data(),
                    static_cast<UINT>(op.text.size()), nullptr);
        break;
      case Op::kFill: {
        RECT r{op.x, op.y, op.x + op.width, op.y + op.height};
        SetBkColor(dc, background);
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
        break;
      }
      case Op::kLines: {
        HPEN next = CreatePen(PS_SOLID, op.width, GetTextColor(dc));
        SelectObject(dc, next);  // the pen before it is ours or a stock one
        if (*pen) DeleteObject(*pen);
        *pen = next;
        Polyline(dc, op.points.data(), static_cast<int>(op.points.size()));
        break;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: bench_ts_cells_gdi FILE [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (rounds < 1 || rounds > 100) {
    std::fprintf(stderr, "bench_ts_cells_gdi: ROUNDS must lie in 1..100\n");
    return 2;
  }
  std::vector<std::string> screens;
  if (!ReadScreens(argv[1], &screens)) {
    std::fprintf(stderr, "bench_ts_cells_gdi: cannot read the screens of %s\n", argv[1]);
    return 1;
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"QorCellsGdiBench";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RegisterClassW(&wc);
  // The client's 132-column font: Fixedsys at 12 pixels.
  HFONT font =
      CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Fixedsys");
  HDC screen = GetDC(nullptr);
  HGDIOBJ keep = SelectObject(screen, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(screen, &tm);
  SelectObject(screen, keep);
  ReleaseDC(nullptr, screen);
  const int cw = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
  const int ch = tm.tmHeight > 0 ? tm.tmHeight : 16;
  RECT frame{0, 0, cw * kColumns, ch * kRows};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"Cells with ExtTextOut", WS_OVERLAPPEDWINDOW,
                                0, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, nullptr);
  if (!window) {
    std::fprintf(stderr, "bench_ts_cells_gdi: no window (%lu)\n", GetLastError());
    return 1;
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);

  // The runs of each screen as the character window paints them.
  Host host(cw, ch, tm.tmAscent);
  TsCellBase base(&host);
  base.initialize(kRows, kColumns);
  base.fontWidth = cw;
  base.fontHeight = ch;
  base.fontAscent = tm.tmAscent;
  for (int i = 0; i < 16; ++i)
    base.colorTable[i] = RGB((i & 1) ? 0xC0 : 0, (i & 2) ? 0xC0 : 0, (i & 4) ? 0xC0 : 0);
  TsCellWin w(&base, nullptr, 0, 0, kRows, kColumns);
  w.displayed = true;
  base.raiseWindow(&w);
  std::vector<Op> first;
  Recorder exposed(&first);
  base.expose(&exposed, 0, 0, cw * kColumns - 1, ch * kRows - 1);
  std::vector<std::vector<Op>> ops(screens.size());
  std::size_t runs = 0;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    host.target = &ops[i];
    w.writeText(screens[i].data(), screens[i].size());
    w.drawBox(0, 0, kColumns, kRows, 0);
    base.raiseWindow(&w);  // composes the changed cells and paints them, as after a request
    for (const Op& op : ops[i]) runs += op.kind != Op::kColors;
  }
  host.target = nullptr;

  double best = 0;
  for (int round = 0; round < rounds; ++round) {
    LARGE_INTEGER from, to;
    QueryPerformanceCounter(&from);
    for (const std::vector<Op>& screenOps : ops) {
      HDC dc = GetDC(window);
      HGDIOBJ oldFont = SelectObject(dc, font);
      HPEN pen = nullptr;
      HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
      Paint(dc, screenOps, &pen);
      SelectObject(dc, oldPen);
      SelectObject(dc, oldFont);
      if (pen) DeleteObject(pen);
      ReleaseDC(window, dc);
    }
    GdiFlush();
    QueryPerformanceCounter(&to);
    const double ms = Milliseconds(from, to);
    std::printf("round %d: %.3f ms\n", round + 1, ms);
    if (round == 0 || ms < best) best = ms;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  std::printf("cells_gdi screens=%zu runs=%zu cell=%dx%d best_ms=%.3f\n", screens.size(), runs, cw,
              ch, best);
  DestroyWindow(window);
  DeleteObject(font);
  return 0;
}
