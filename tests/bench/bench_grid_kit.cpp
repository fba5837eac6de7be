// The grid kit against a bare list view: the kit's window alone is filled
// with ROWS x 10 texts through its interface and scrolled from end to end
// page by page (each page painted); a list view in report mode gets the
// same texts, the same row height, window size and steps, in the same Wine
// session. Each side's best round is kept; the ratios kit / list view tell
// what the kit costs before the client's path is put on top of it.
//
//   bench_grid_kit [ROWS [ROUNDS]]     (10000 rows, 3 rounds)
//
// Prints one line per side and round, then
// "grid_kit ratio fill=F scroll=S (goal: within 2)"; exit status 1 when a
// window could not be made. The goal is reported, not enforced.
#include <windows.h>
// (commctrl.h wants windows.h before it)
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "gridkit_win32.h"

namespace {

constexpr int kColumns = 10;
constexpr int kWidth = 640, kHeight = 480;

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

void pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

std::wstring cellText(int row, int column) {
  wchar_t t[32];
  std::swprintf(t, 32, L"R%dC%d", row, column);
  return t;
}

struct Result {
  double fill = 0, scroll = 0;
  int pages = 0;
};

HWND makeFrame() {
  const wchar_t* cls = fw::Window::registerClass(0, LoadCursorW(nullptr, IDC_ARROW));
  HWND frame =
      CreateWindowExW(0, cls, L"grid bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kWidth,
                      kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  pump();
  return frame;
}

// The list view's row height (the kit takes the same).
int listRowHeight(HWND list) {
  RECT r{};
  r.left = LVIR_BOUNDS;
  if (!SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r))) return 17;
  return r.bottom - r.top;
}

HWND makeList(HWND frame, int rows, Result* out) {
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0,
                              kWidth, kHeight, frame, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!list) return nullptr;
  LARGE_INTEGER t0 = now();
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  for (int c = 0; c < kColumns; ++c) {
    std::wstring h = L"Field " + std::to_wstring(c + 1);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 64;
    col.pszText = h.data();
    SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
  }
  for (int r = 0; r < rows; ++r) {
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
  out->fill = milliseconds(t0, now());
  return list;
}

void scrollList(HWND list, Result* out) {
  LARGE_INTEGER t0 = now();
  int top = -1, pages = 0;
  for (;;) {
    int at = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
    if (at == top) break;
    top = at;
    SendMessageW(list, WM_VSCROLL, SB_PAGEDOWN, 0);
    UpdateWindow(list);
    ++pages;
  }
  out->scroll = milliseconds(t0, now());
  out->pages = pages;
}

std::unique_ptr<GkGridWnd> makeKit(HWND frame, GkGridCore& core, int rows, int rowHeight,
                                   Result* out) {
  auto wnd = std::make_unique<GkGridWnd>(core);
  if (!wnd->createGrid(WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, {0, 0, kWidth, kHeight}, frame, 1))
    return nullptr;
  LARGE_INTEGER t0 = now();
  core.lockUpdate(true);
  core.setRowCount(rows);
  core.setColCount(kColumns);
  core.setDefaultRowHeight(rowHeight);
  core.setColWidth(0, 0);  // the list view has no row header
  for (int c = 1; c <= kColumns; ++c) {
    std::wstring h = L"Field " + std::to_wstring(c);
    core.setValue(0, c, std::u16string(h.begin(), h.end()));
  }
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= kColumns; ++c) {
      std::wstring t = cellText(r, c);
      core.setValue(r, c, std::u16string(t.begin(), t.end()));
    }
  core.lockUpdate(false);
  UpdateWindow(wnd->handle());
  out->fill = milliseconds(t0, now());
  return wnd;
}

void scrollKit(GkGridWnd& wnd, Result* out) {
  LARGE_INTEGER t0 = now();
  GkIndex top = -1;
  int pages = 0;
  for (;;) {
    GkIndex at = wnd.core().topRow();
    if (at == top) break;
    top = at;
    SendMessageW(wnd.handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    UpdateWindow(wnd.handle());
    ++pages;
  }
  out->scroll = milliseconds(t0, now());
  out->pages = pages;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  rows = std::clamp(rows, 1, 1000000);
  rounds = std::clamp(rounds, 1, 20);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  HWND frame = makeFrame();
  if (!frame) return 1;

  Result bestKit{1e300, 1e300, 0}, bestList{1e300, 1e300, 0};
  for (int round = 0; round < rounds; ++round) {
    Result list;
    HWND lv = makeList(frame, rows, &list);
    if (!lv) return 1;
    int rowHeight = listRowHeight(lv);
    scrollList(lv, &list);
    DestroyWindow(lv);
    pump();
    std::printf("listview round=%d fill_ms=%.1f scroll_ms=%.1f pages=%d\n", round, list.fill,
                list.scroll, list.pages);

    Result kit;
    GkGridCore core;
    auto wnd = makeKit(frame, core, rows, rowHeight, &kit);
    if (!wnd) return 1;
    scrollKit(*wnd, &kit);
    wnd->destroyWindow();
    pump();
    std::printf("grid_kit round=%d fill_ms=%.1f scroll_ms=%.1f pages=%d\n", round, kit.fill,
                kit.scroll, kit.pages);
    bestList.fill = std::min(bestList.fill, list.fill);
    bestList.scroll = std::min(bestList.scroll, list.scroll);
    bestKit.fill = std::min(bestKit.fill, kit.fill);
    bestKit.scroll = std::min(bestKit.scroll, kit.scroll);
    bestList.pages = list.pages;
    bestKit.pages = kit.pages;
  }
  double fill = bestKit.fill / std::max(bestList.fill, 0.001);
  double scroll = bestKit.scroll / std::max(bestList.scroll, 0.001);
  std::printf(
      "grid_kit rows=%d pages kit=%d list=%d best fill_ms kit=%.1f list=%.1f "
      "scroll_ms kit=%.1f list=%.1f\n",
      rows, bestKit.pages, bestList.pages, bestKit.fill, bestList.fill, bestKit.scroll,
      bestList.scroll);
  std::printf("grid_kit ratio fill=%.2f scroll=%.2f (goal: within 2; %s)\n", fill, scroll,
              fill <= 2 && scroll <= 2 ? "met" : "not met");
  DestroyWindow(frame);
  return 0;
}
