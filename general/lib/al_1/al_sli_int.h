// Internal parts of the shared-library loader shared by its sources.
#pragma once

#include "al_sli.h"

// Room for a version base, NUL included.
constexpr int SLI_VERSION_BASE_SIZE = 1024;

// Writes to standard error when the loader's trace bit is set.
void sli_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The extra search path, or null.
const char* sli_search_path();
// The database driver library registered by the IPC layer, or null.
SliHandle sli_driver_library();
