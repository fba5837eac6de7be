// The bare native side of the tree benchmark: the tree the fake shell's
// treebench session sends (100 nodes of 99 leaves, "Node N" and
// "Leaf N.M", an image list of 16 x 16 pictures with the nodes' and the
// leaves' images) filled straight into a tree view, shown and painted.
// Each round is timed from the frame's creation to the end of its first
// paint; the best round is what the client's path is compared with.
//
//   bench_native_tree [NODES [LEAVES [ROUNDS]]]     (100, 99, 5)
//
// Prints one line a round and "native_tree items=N best_ms=T"; exit
// status 1 when a window or item could not be made.
#include <windows.h>
// (commctrl.h wants windows.h before it)
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
         static_cast<double>(frequency.QuadPart);
}

// A 16 x 16 square of COLOUR framed in white, as the session's pixmaps.
HBITMAP Picture(COLORREF colour) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 16, 16}, inner{1, 1, 15, 15};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255)), fill = CreateSolidBrush(colour);
  FillRect(dc, &all, white);
  FillRect(dc, &inner, fill);
  DeleteObject(white);
  DeleteObject(fill);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// One round: the number of items made, or -1 when something failed.
int BuildTree(HINSTANCE instance, int nodes, int leaves, HWND* frame_out) {
  HWND frame = CreateWindowExW(0, L"QorBenchFrame", L"Native tree", WS_OVERLAPPEDWINDOW, 0, 0, 520,
                               420, nullptr, nullptr, instance, nullptr);
  *frame_out = frame;
  if (!frame) return -1;
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, L"", 0x54300037, 0, 0, 500, 380, frame, nullptr,
                              instance, nullptr);
  if (!tree) return -1;
  // The nodes' normal, selected, expanded pictures and the leaves' two.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLORDDB, 12, 12);
  const COLORREF colours[] = {RGB(0, 160, 0), RGB(0, 160, 0), RGB(0, 96, 192), RGB(0, 96, 192),
                              RGB(0, 96, 192)};
  for (COLORREF c : colours) {
    HBITMAP b = Picture(c);
    ImageList_Add(images, b, nullptr);
    DeleteObject(b);
  }
  SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
  int made = 0;
  wchar_t text[32];
  for (int n = 1; n <= nodes; ++n) {
    std::swprintf(text, 32, L"Node %d", n);
    TVINSERTSTRUCTW is{};
    is.hParent = TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    is.item.pszText = text;
    is.item.lParam = n;
    is.item.cChildren = 1;
    is.item.iImage = 0;
    is.item.iSelectedImage = 1;
    auto node = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
    if (!node) return -1;
    ++made;
    for (int l = 1; l <= leaves; ++l) {
      std::swprintf(text, 32, L"Leaf %d.%d", n, l);
      TVINSERTSTRUCTW leaf{};
      leaf.hParent = node;
      leaf.hInsertAfter = TVI_LAST;
      leaf.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
      leaf.item.pszText = text;
      leaf.item.lParam = n * 1000 + l;
      leaf.item.iImage = 3;
      leaf.item.iSelectedImage = 4;
      if (!SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&leaf))) return -1;
      ++made;
    }
  }
  ShowWindow(frame, SW_SHOWNOACTIVATE);
  UpdateWindow(frame);
  UpdateWindow(tree);
  // The image list goes with the round (the tree does not free it).
  SetPropW(frame, L"images", images);
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  const int nodes = argc > 1 ? std::atoi(argv[1]) : 100;
  const int leaves = argc > 2 ? std::atoi(argv[2]) : 99;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  if (nodes <= 0 || leaves < 0 || rounds <= 0 || nodes > 100000 || leaves > 100000) {
    std::fprintf(stderr, "bench_native_tree: bad arguments\n");
    return 2;
  }
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"QorBenchFrame";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassW(&wc);
  double best = -1;
  int made = 0;
  for (int r = 0; r < rounds; ++r) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    HWND frame = nullptr;
    made = BuildTree(instance, nodes, leaves, &frame);
    QueryPerformanceCounter(&end);
    if (made < 0) {
      std::fprintf(stderr, "bench_native_tree: a window or item could not be made\n");
      return 1;
    }
    const double ms = Milliseconds(start, end);
    std::printf("native_tree round=%d items=%d ms=%.3f\n", r + 1, made, ms);
    if (best < 0 || ms < best) best = ms;
    auto images = static_cast<HIMAGELIST>(GetPropW(frame, L"images"));
    RemovePropW(frame, L"images");
    DestroyWindow(frame);
    if (images) ImageList_Destroy(images);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  std::printf("native_tree items=%d best_ms=%.3f\n", made, best);
  return 0;
}
