// A theme library of the test's own that lacks GetThemeSysColor and notes
// the arguments its text and window-theme entries receive.
#include <windows.h>

namespace {
int g_count = 0;
DWORD g_flags2 = 0xFFFF;
wchar_t g_app[8], g_ids[8];
HWND g_window = nullptr;
}  // namespace

extern "C" {
BOOL WINAPI IsAppThemed() { return TRUE; }
void* WINAPI OpenThemeData(HWND, LPCWSTR) { return reinterpret_cast<void*>(0x1234); }
HRESULT WINAPI CloseThemeData(void*) { return S_OK; }
HRESULT WINAPI DrawThemeText(void*, HDC, int, int, LPCWSTR, int count, DWORD, DWORD flags2,
                             const RECT*) {
  g_count = count;
  g_flags2 = flags2;
  return S_OK;
}
HRESULT WINAPI SetWindowTheme(HWND window, LPCWSTR app, LPCWSTR ids) {
  g_window = window;
  lstrcpynW(g_app, app ? app : L"(null)", 8);
  lstrcpynW(g_ids, ids ? ids : L"(null)", 8);
  return S_OK;
}
int WINAPI StubLastCount() { return g_count; }
DWORD WINAPI StubLastFlags2() { return g_flags2; }
const wchar_t* WINAPI StubLastApp() { return g_app; }
const wchar_t* WINAPI StubLastIds() { return g_ids; }
HWND WINAPI StubLastWindow() { return g_window; }
}
