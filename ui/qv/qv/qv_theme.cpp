// The theme binding.
#include "qv_theme.h"

#include <string>

namespace {
HMODULE g_module = nullptr;

// The library is taken from the system folder only: a copy of the same
// name beside the program or in the working folder is never loaded.
HMODULE loadFromSystemFolder() {
  wchar_t folder[MAX_PATH];
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::wstring path(folder, n);
  path += L"\\UxTheme.dll";
  return LoadLibraryW(path.c_str());
}

// Loaded during static initialisation, freed with the static objects.
struct Library {
  Library() { g_module = loadFromSystemFolder(); }
  ~Library() {
    if (g_module) FreeLibrary(g_module);
    g_module = nullptr;
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
} g_library;

// The entry NAME of the library as a function of type F, or null. Entries
// are looked up at every call.
template <typename F>
F entry(const char* name) {
  if (!g_module) return nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(g_module, name)));
}
}  // namespace

namespace QvTheme {

#define QV_THEME_DEFINE(Result, Name, Params, Args, Fallback) \
  Result Name Params {                                        \
    using Function = Result(WINAPI*) Params;                  \
    if (Function f = entry<Function>(#Name)) return f Args;   \
    return Fallback;                                          \
  }
QV_THEME_FUNCTIONS(QV_THEME_DEFINE)
#undef QV_THEME_DEFINE

HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, LPCWSTR text, int, DWORD flags,
                      DWORD, const RECT* rect) {
  using Function = HRESULT(WINAPI*)(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*);
  if (Function f = entry<Function>("DrawThemeText"))
    return f(theme, dc, part, state, text, -1, flags, 0, rect);
  return E_FAIL;
}

HRESULT SetWindowTheme(HWND hwnd, LPCWSTR, LPCWSTR) {
  using Function = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
  if (Function f = entry<Function>("SetWindowTheme")) return f(hwnd, L" ", L" ");
  return E_FAIL;
}

void SetThemeAppProperties(DWORD flags) {
  using Function = void(WINAPI*)(DWORD);
  if (Function f = entry<Function>("SetThemeAppProperties")) f(flags);
}

HMODULE module() { return g_module; }

HMODULE setModule(HMODULE m) {
  HMODULE previous = g_module;
  g_module = m;
  return previous;
}

}  // namespace QvTheme
