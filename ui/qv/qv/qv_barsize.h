// The sizes a control bar's window reports to the toolkit, shared by the
// tool bar's and the header bar's window layers.
#pragma once

#include "fw.h"

// The bar's outer size; false while it has no window.
inline bool qvBarWindowSize(const fw::Window* bar, int* width, int* height) {
  if (!bar || !bar->handle()) return false;
  RECT r = bar->windowRect();
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return true;
}

// The bar's client area size; false while it has no window.
inline bool qvBarClientSize(const fw::Window* bar, int* width, int* height) {
  if (!bar || !bar->handle()) return false;
  RECT r = bar->clientRect();
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return true;
}
