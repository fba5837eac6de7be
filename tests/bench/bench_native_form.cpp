// The bare native side of the client's form benchmark: the same form that
// the fake shell's bench mode sends (a main window, row/column containers
// of 20 fields each, labels, text fields and push buttons in turn, 500
// fields in all) made directly with CreateWindowEx, shown and painted.
// Each round is timed from the main window's creation to the end of its
// first paint; the best round is what the client's path is compared with.
//
//   bench_native_form [FIELDS [ROUNDS]]     (500 fields, 5 rounds)
//
// Prints one line a round and "native_form fields=F windows=W best_ms=T";
// exit status 1 when a window could not be created.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

constexpr int kPerContainer = 20;
constexpr int kContainersPerRow = 5;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 /
         static_cast<double>(frequency.QuadPart);
}

// One round: returns the number of windows made, or -1 when one failed.
int BuildForm(HINSTANCE instance, int fields, HWND* frame_out) {
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  int containers = (fields + kPerContainer - 1) / kPerContainer;
  int rows = (containers + kContainersPerRow - 1) / kContainersPerRow;
  HWND frame = CreateWindowExW(0, L"QorBenchFrame", L"Native form", WS_OVERLAPPEDWINDOW, 0, 0,
                               kContainersPerRow * 250, rows * 180 + 40, nullptr, nullptr, instance,
                               nullptr);
  *frame_out = frame;
  if (frame == nullptr) return -1;
  int made = 1;
  int field = 0;
  for (int c = 0; c < containers; ++c) {
    HWND box = CreateWindowExW(WS_EX_CONTROLPARENT, L"STATIC", L"", WS_CHILD | WS_VISIBLE,
                               (c % kContainersPerRow) * 250, (c / kContainersPerRow) * 180, 240,
                               170, frame, nullptr, instance, nullptr);
    if (box == nullptr) return -1;
    ++made;
    for (int j = 0; j < kPerContainer && field < fields; ++j, ++field) {
      wchar_t text[16];
      std::swprintf(text, 16, L"F%d", field);
      const wchar_t* window_class = L"STATIC";
      DWORD style = WS_CHILD | WS_VISIBLE;
      DWORD ex_style = 0;
      if (field % 3 == 1) {
        window_class = L"EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL;
        ex_style = WS_EX_CLIENTEDGE;
      } else if (field % 3 == 2) {
        window_class = L"BUTTON";
        style |= WS_TABSTOP | BS_PUSHBUTTON;
      }
      HWND control = CreateWindowExW(
          ex_style, window_class, text, style, 4 + (j % 2) * 118, 4 + (j / 2) * 16, 112, 15, box,
          reinterpret_cast<HMENU>(static_cast<INT_PTR>(1000 + field)), instance, nullptr);
      if (control == nullptr) return -1;
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      ++made;
    }
  }
  ShowWindow(frame, SW_SHOW);
  UpdateWindow(frame);
  // Let the children paint too: their first WM_PAINT is pending now.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  int fields = argc > 1 ? std::atoi(argv[1]) : 500;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (fields < 1 || fields > 5000 || rounds < 1 || rounds > 100) {
    std::fprintf(stderr, "usage: bench_native_form [FIELDS 1-5000 [ROUNDS 1-100]]\n");
    return 2;
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW frame_class = {};
  frame_class.lpfnWndProc = FrameProc;
  frame_class.hInstance = instance;
  frame_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  frame_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  frame_class.lpszClassName = L"QorBenchFrame";
  if (RegisterClassW(&frame_class) == 0) {
    std::fprintf(stderr, "bench_native_form: RegisterClass failed (%lu)\n", GetLastError());
    return 1;
  }
  double best = 0;
  int made = 0;
  for (int round = 1; round <= rounds; ++round) {
    HWND frame = nullptr;
    LARGE_INTEGER begin;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&begin);
    made = BuildForm(instance, fields, &frame);
    QueryPerformanceCounter(&end);
    if (frame != nullptr) DestroyWindow(frame);
    if (made < 0) {
      std::fprintf(stderr, "bench_native_form: CreateWindowEx failed in round %d (%lu)\n", round,
                   GetLastError());
      return 1;
    }
    double ms = Milliseconds(begin, end);
    std::printf("round %d: %d windows in %.3f ms\n", round, made, ms);
    if (round == 1 || ms < best) best = ms;
  }
  std::printf("native_form fields=%d windows=%d best_ms=%.3f\n", fields, made, best);
  return 0;
}
