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
