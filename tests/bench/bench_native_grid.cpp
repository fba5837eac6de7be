// The bare side of the grid benchmark: a list view in report mode in a
// window of the client's grid size gets ROWS x 10 texts in blocks of 500
// rows (each block painted before the next, as the client paints each
// block the shell sends), then waits for the driver, which scrolls it from
// end to end page by page from its own process as it does the client's
// grid. The window closes on WM_CLOSE or after two minutes.
//
//   bench_native_grid [ROWS]     (10000 rows)
//
// Prints "listview rows=R fill_ms=F row_height=H" and then "ready"; exit status 1 when
// the window could not be made.
#include <windows.h>
// (commctrl.h wants windows.h before it)
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kColumns = 10, kBlock = 500;
// The client's grid in the benchmark session: 500 x 400 pixels.
constexpr int kWidth = 500, kHeight = 400;

double milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
         static_cast<double>(f.QuadPart);
}
LARGE_INTEGER now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

std::wstring cellText(int row, int column) {
  wchar_t t[32];
  std::swprintf(t, 32, L"R%dC%d", row, column);
  return t;
}

LRESULT CALLBACK frameProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY || (msg == WM_TIMER && wp == 1)) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  int rows = std::clamp(argc > 1 ? std::atoi(argv[1]) : 10000, 1, 1000000);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSW wc{};
  wc.lpfnWndProc = frameProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  wc.lpszClassName = L"QorBenchNativeGrid";
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, wc.lpszClassName, L"Grid bench native",
                               WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 60, kWidth, kHeight,
                               nullptr, nullptr, wc.hInstance, nullptr);
  HWND list = frame ? CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0,
                                      0, kWidth, kHeight, frame, nullptr, wc.hInstance, nullptr)
                    : nullptr;
  if (!list) return 1;
  UpdateWindow(frame);

  LARGE_INTEGER t0 = now();
  for (int c = 0; c < kColumns; ++c) {
    std::wstring h = L"Field " + std::to_wstring(c + 1);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 64;
    col.pszText = h.data();
    SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
  }
  for (int first = 0; first < rows; first += kBlock) {
    int last = std::min(first + kBlock, rows);
    // A block goes in without painting, as a program fills a list view.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (int r = first; r < last; ++r) {
      std::wstring t = cellText(r + 1, 1);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = r;
      item.pszText = t.data();
      SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      for (int c = 1; c < kColumns; ++c) {
        std::wstring s = cellText(r + 1, c + 1);
        LVITEMW sub{};
        sub.iSubItem = c;
        sub.pszText = s.data();
        SendMessageW(list, LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&sub));
      }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    UpdateWindow(list);
  }
  double fill = milliseconds(t0, now());
  // The row height, which the client's grid is given too.
  RECT item{};
  item.left = LVIR_BOUNDS;
  int rowHeight = SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item))
                      ? static_cast<int>(item.bottom - item.top)
                      : 17;
  std::printf("listview rows=%d fill_ms=%.1f row_height=%d\nready\n", rows, fill, rowHeight);
  std::fflush(stdout);

  SetTimer(frame, 1, 120000, nullptr);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  if (IsWindow(frame)) DestroyWindow(frame);
  return 0;
}
