// Input-method placement (Windows): puts the input-method editor's
// composition window at a native window's caret and gives it the window's
// font, so that text composed with an input method shows where it goes.
// The input-method library is bound by name from the system folder; without
// it (or without one of its four functions) every operation is a
// successful no-op.
#pragma once

#include <windows.h>

#include <imm.h>

class QvCIMM {
 public:
  // Binds "imm32.dll".
  QvCIMM();
  // Binds MODULE (a file name in the system folder) instead: tests name one
  // that is absent.
  explicit QvCIMM(const wchar_t* module);
  virtual ~QvCIMM();
  QvCIMM(const QvCIMM&) = delete;
  QvCIMM& operator=(const QvCIMM&) = delete;

  // Each answers 1 when the library is not usable, 0 when WINDOW has no
  // input context (a null window: the null handle's), else the input-method
  // function's result.
  // The composition window at POINT (client coordinates).
  BOOL SetCompositionWindow(HWND window, POINT point);
  // The composition window where the input method puts it by default.
  BOOL ResetCompositionWindow(HWND window);
  // The composition window inside AREA; its position is AREA's top left.
  BOOL SetCompositionRect(HWND window, const RECT& area);
  // The font of the composition window.
  BOOL SetCompositionFont(HWND window, const LOGFONTW& font);

  bool usable() const { return usable_ != 0; }

 private:
  using SetWindowFn = BOOL(WINAPI*)(HIMC, LPCOMPOSITIONFORM);
  using SetFontFn = BOOL(WINAPI*)(HIMC, LPLOGFONTW);
  using GetContextFn = HIMC(WINAPI*)(HWND);
  using ReleaseContextFn = BOOL(WINAPI*)(HWND, HIMC);

  BOOL setForm(HWND window, COMPOSITIONFORM form);

  BOOL usable_ = FALSE;
  HMODULE module_ = nullptr;
  SetWindowFn setCompositionWindow_ = nullptr;
  SetFontFn setCompositionFont_ = nullptr;
  GetContextFn getContext_ = nullptr;
  ReleaseContextFn releaseContext_ = nullptr;
};
