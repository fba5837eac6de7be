// The "ChartCtrl" window and the GDI canvas.
#include "chartkit_win32.h"

#include <new>
#include <vector>

namespace {
// Gives each chart window its own chart object, kept in the window's extra bytes from WM_NCCREATE
// to WM_NCDESTROY, and turns window messages into calls on it. A resize or the chart's refresh
// hook lays the chart out and then invalidates the window. The paint that follows draws through a
// canvas that maps the chart's drawing calls to GDI. Mouse button messages reach the chart as
// small codes with client coordinates. The class has to be registered before such a window can be
// created.
constexpr wchar_t kClassName[] = L"ChartCtrl";

// Copies unit by unit: wchar_t is 16 bits on Windows, so surrogate pairs come through unchanged.
std::wstring wide(const std::u16string& t) { return std::wstring(t.begin(), t.end()); }

std::vector<POINT> points(const CkPixel* p, std::size_t n) {
  std::vector<POINT> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = {p[i].x, p[i].y};
  return out;
}

RECT rectOf(const CkRect& r) { return {r.left, r.top, r.right, r.bottom}; }

CkRect clientOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

// Lays the chart out for the window's client area with its font.
void layout(HWND window, CkChart* chart) {
  HDC dc = GetDC(window);
  // Without a device context nothing can be measured, so the chart keeps the layout it had.
  if (!dc) return;
  {
    // The inner block ends the canvas, and so restores the DC's state, before the DC is released.
    CkGdiCanvas canvas(dc, nullptr);
    chart->layout(canvas, clientOf(window));
  }
  ReleaseDC(window, dc);
}

// Maps a button message to the chart's event code, 0 to 5; -1 means the message is not a button
// event and takes the default path.
int mouseCode(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      return 0;
    case WM_LBUTTONUP:
      return 1;
    case WM_LBUTTONDBLCLK:
      return 2;
    case WM_RBUTTONDOWN:
      return 3;
    case WM_RBUTTONUP:
      return 4;
    case WM_RBUTTONDBLCLK:
      return 5;
    default:
      return -1;
  }
}

LRESULT CALLBACK chartProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_NCCREATE has stored the pointer, and again after
  // WM_NCDESTROY.
  auto* chart = reinterpret_cast<CkChart*>(GetWindowLongPtrW(window, 0));
  switch (msg) {
    case WM_NCCREATE: {
      chart = new (std::nothrow) CkChart;
      // FALSE here makes the window's creation fail, so no window goes on without a chart.
      if (!chart) return FALSE;
      // The layout is renewed before the invalidation because the paint only draws and does not
      // lay out by itself here.
      chart->onRefresh = [window, chart] {
        layout(window, chart);
        InvalidateRect(window, nullptr, FALSE);
      };
      SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(chart));
      break;
    }
    case WM_NCDESTROY:
      // The slot is cleared before the delete, so ckChartOf never hands out the dead chart.
      SetWindowLongPtrW(window, 0, 0);
      delete chart;
      chart = nullptr;
      break;
    case WM_SIZE:
      if (chart) {
        layout(window, chart);
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers it all
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (dc) {
        // Through a memory bitmap: no flicker while the series draw.
        RECT r{};
        GetClientRect(window, &r);
        HDC mem = CreateCompatibleDC(dc);
        // Made compatible with the window's DC and not with mem: a new memory DC holds a
        // monochrome bitmap, and a bitmap matching that would lose the colours.
        HBITMAP bmp = mem ? CreateCompatibleBitmap(dc, r.right, r.bottom) : nullptr;
        if (bmp) {
          HGDIOBJ old = SelectObject(mem, bmp);
          ckDrawChart(window, mem);
          BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
          // The bitmap must be out of the DC before it can be deleted.
          SelectObject(mem, old);
          DeleteObject(bmp);
        } else {
          // Without a bitmap the chart is drawn straight into the window, with flicker but
          // complete.
          ckDrawChart(window, dc);
        }
        if (mem) DeleteDC(mem);
      }
      EndPaint(window, &ps);
      return 0;
    }
    default: {
      int code = mouseCode(msg);
      if (code >= 0 && chart) {
        // The cast to short keeps the sign: a low word of 0xFFFB is x = -5, left of the client
        // area, not 65531.
        chart->mouseEvent(code, static_cast<short>(LOWORD(lParam)),
                          static_cast<short>(HIWORD(lParam)));
        return 0;
      }
      break;
    }
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}
}  // namespace

// ---- The canvas ----
CkGdiCanvas::CkGdiCanvas(HDC dc, HFONT font)
    : dc_(dc), font_(font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))) {
  saved_ = SaveDC(dc_);
  SelectObject(dc_, font_);
  SetBkMode(dc_, TRANSPARENT);
}

CkGdiCanvas::~CkGdiCanvas() {
  // Restoring the state also deselects the fonts, which has to come before vertical_ is deleted.
  RestoreDC(dc_, saved_);
  if (vertical_) DeleteObject(vertical_);
}

void CkGdiCanvas::fillRect(const CkRect& r, CkColor c) {
  HBRUSH b = CreateSolidBrush(c);
  RECT rc = rectOf(r);
  FillRect(dc_, &rc, b);
  DeleteObject(b);
}

void CkGdiCanvas::frameRect(const CkRect& r, CkColor c) {
  HBRUSH b = CreateSolidBrush(c);
  RECT rc = rectOf(r);
  FrameRect(dc_, &rc, b);
  DeleteObject(b);
}

void CkGdiCanvas::polyline(const CkPixel* p, std::size_t n, CkColor c, int width) {
  if (n == 0) return;
  std::vector<POINT> pts = points(p, n);
  HPEN pen = CreatePen(PS_SOLID, width, c);
  HGDIOBJ old = SelectObject(dc_, pen);
  // Polyline needs at least two points, so a lone point is set as one pixel, whatever the width.
  if (n == 1) {
    SetPixel(dc_, pts[0].x, pts[0].y, c);
  } else {
    Polyline(dc_, pts.data(), static_cast<int>(n));
  }
  SelectObject(dc_, old);
  DeleteObject(pen);
}

void CkGdiCanvas::polygon(const CkPixel* p, std::size_t n, CkColor c, Fill fill) {
  if (n < 3) return;
  std::vector<POINT> pts = points(p, n);
  HBRUSH b =
      fill == Fill::kHatchForwardDiagonal ? CreateHatchBrush(HS_FDIAGONAL, c) : CreateSolidBrush(c);
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ oldBrush = SelectObject(dc_, b), oldPen = SelectObject(dc_, pen);
  // A hatched area hides what lies under it: the lines on white.
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, RGB(255, 255, 255));
  Polygon(dc_, pts.data(), static_cast<int>(n));
  // Back to the mode set by the constructor, or later texts would get white boxes behind them.
  SetBkMode(dc_, TRANSPARENT);
  SelectObject(dc_, oldBrush);
  SelectObject(dc_, oldPen);
  DeleteObject(b);
  DeleteObject(pen);
}

void CkGdiCanvas::shape(Shape s, const CkRect& r, CkColor c) {
  HBRUSH b = CreateSolidBrush(c);
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ oldBrush = SelectObject(dc_, b), oldPen = SelectObject(dc_, pen);
  switch (s) {
    case Shape::kRectangle:
      Rectangle(dc_, r.left, r.top, r.right, r.bottom);
      break;
    case Shape::kTriangle: {
      POINT t[3] = {{(r.left + r.right) / 2, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
      Polygon(dc_, t, 3);
      break;
    }
    default:
      Ellipse(dc_, r.left, r.top, r.right, r.bottom);
      break;
  }
  SelectObject(dc_, oldBrush);
  SelectObject(dc_, oldPen);
  DeleteObject(b);
  DeleteObject(pen);
}

void CkGdiCanvas::text(int x, int y, const std::u16string& t, CkColor c, bool vertical) {
  if (t.empty()) return;
  std::wstring w = wide(t);
  SetTextColor(dc_, c);
  if (vertical) {
    if (!vertical_) {
      LOGFONTW lf{};
      GetObjectW(font_, sizeof lf, &lf);
      // The angle is in tenths of a degree: 900 turns the text 90 degrees counterclockwise, so it
      // reads upwards.
      lf.lfEscapement = lf.lfOrientation = 900;
      vertical_ = CreateFontIndirectW(&lf);
    }
    SelectObject(dc_, vertical_ ? vertical_ : font_);
  }
  TextOutW(dc_, x, y, w.data(), static_cast<int>(w.size()));
  if (vertical) SelectObject(dc_, font_);
}

CkPixel CkGdiCanvas::textSize(const std::u16string& t) {
  // An empty text is measured as "0" to get the line height, and its width is then reported as 0.
  std::wstring w = t.empty() ? std::wstring(L"0") : wide(t);
  SIZE s{};
  GetTextExtentPoint32W(dc_, w.data(), static_cast<int>(w.size()), &s);
  return {t.empty() ? 0 : static_cast<int>(s.cx), static_cast<int>(s.cy)};
}

// ---- The window class ----
bool ckRegisterChartClass() {
  // A static local, so the registration runs on the first call only and later calls get its stored
  // result, a failure included.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS the window would get no double-click messages, and codes 2 and 5 would
    // not occur.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = chartProc;
    // Room for the chart pointer that chartProc keeps at offset 0.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

CkChart* ckChartOf(HWND window) {
  wchar_t name[16] = {};
  // The class is checked first because offset 0 of another class's window holds something else. A
  // longer class name is cut to 15 characters and still differs from the 9 of ChartCtrl.
  if (!window || !GetClassNameW(window, name, 16) || lstrcmpW(name, kClassName) != 0)
    return nullptr;
  return reinterpret_cast<CkChart*>(GetWindowLongPtrW(window, 0));
}

void ckDrawChart(HWND window, HDC dc) {
  CkChart* chart = ckChartOf(window);
  if (!chart) return;
  CkRect r = clientOf(window);
  CkGdiCanvas canvas(dc, nullptr);
  chart->drawBackground(canvas, r);
  chart->draw(canvas, r);
}
