// Input-method placement.
#include "qv_imm.h"

#include <string>

namespace {
// The library from the system folder only: a copy of the same name beside
// the program or in the working folder is never loaded.
HMODULE loadFromSystemFolder(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  // On success n is the length without the NUL; when the buffer is too small it is the size
  // needed, and the folder text must not be used.
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::wstring path(folder, n);
  path += L"\\";
  path += name;
  return LoadLibraryW(path.c_str());
}

template <typename F>
F bind(HMODULE module, const char* name) {
  // A missing export gives null. Nothing checks F against the real function, so its signature and
  // calling convention must match.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
}  // namespace

QvCIMM::QvCIMM() : QvCIMM(L"imm32.dll") {}

QvCIMM::QvCIMM(const wchar_t* module) {
  module_ = loadFromSystemFolder(module);
  if (!module_) return;
  setCompositionWindow_ = bind<SetWindowFn>(module_, "ImmSetCompositionWindow");
  setCompositionFont_ = bind<SetFontFn>(module_, "ImmSetCompositionFontW");
  getContext_ = bind<GetContextFn>(module_, "ImmGetContext");
  releaseContext_ = bind<ReleaseContextFn>(module_, "ImmReleaseContext");
  // All four functions or none: later calls test usable_ alone before using the pointers.
  usable_ = setCompositionWindow_ && setCompositionFont_ && getContext_ && releaseContext_;
}

QvCIMM::~QvCIMM() {
  if (module_) FreeLibrary(module_);
}

// The form is taken by value because the library function wants a writable structure. The context
// is released whether or not the call succeeded, and the result is that of the call, not of the
// release.
BOOL QvCIMM::setForm(HWND window, COMPOSITIONFORM form) {
  if (!usable_) return 1;
  HIMC context = getContext_(window);
  if (!context) return 0;
  const BOOL result = setCompositionWindow_(context, &form);
  releaseContext_(window, context);
  return result;
}

BOOL QvCIMM::SetCompositionWindow(HWND window, POINT point) {
  return setForm(window, COMPOSITIONFORM{CFS_POINT, point, RECT{}});
}

BOOL QvCIMM::ResetCompositionWindow(HWND window) {
  return setForm(window, COMPOSITIONFORM{CFS_DEFAULT, POINT{}, RECT{}});
}

BOOL QvCIMM::SetCompositionRect(HWND window, const RECT& area) {
  // The position repeats the area's corner: an area from (10, 20) to (110, 60) gives the point
  // (10, 20).
  return setForm(window, COMPOSITIONFORM{CFS_RECT, POINT{area.left, area.top}, area});
}

BOOL QvCIMM::SetCompositionFont(HWND window, const LOGFONTW& font) {
  if (!usable_) return 1;
  HIMC context = getContext_(window);
  if (!context) return 0;
  // The library function takes a non-const pointer, so it gets a copy and the caller's font stays
  // unchanged.
  LOGFONTW copy = font;
  const BOOL result = setCompositionFont_(context, &copy);
  releaseContext_(window, context);
  return result;
}
