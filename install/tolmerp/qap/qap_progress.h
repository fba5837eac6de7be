// The progress display of the long steps: the bar's position and the
// status line (the host's windows on Windows), with a seam for the tests.
#pragma once

#include "qap.h"

namespace qap::progress {

// Sets the bar to POSITION (unless negative) and shows TEXT (unless null).
void show(QapData* ctx, int position, const char* text);
// DONE of TOTAL in per cent, at most 100.
int position(double done, double total);
// Sees every position and text shown.
void set_seam(void (*seen)(int position, const char* text));

}  // namespace qap::progress
