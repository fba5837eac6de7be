// The screen's device context for the length of a scope (Windows only).
#pragma once

#include <windows.h>

class TsScreenDc {
 public:
  TsScreenDc() : dc_(CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr)) {}
  ~TsScreenDc() {
    if (dc_) DeleteDC(dc_);
  }
  TsScreenDc(const TsScreenDc&) = delete;
  TsScreenDc& operator=(const TsScreenDc&) = delete;
  // Null when none could be made.
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// A device context for reading fonts and measuring text in the screen's
// units: a memory context compatible with the screen, made once for the
// calling thread and kept for its life. Making a display context for each
// measurement costs several round trips to the window server, and a form
// measures each of its labels and fields. Whoever selects a font into it
// selects the old one back. Null when none could be made.
HDC tsMeasuringDc();
