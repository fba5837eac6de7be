#include "al_mt.h"

namespace {
bool g_enabled = false;
int g_nesting = 0;
}  // namespace

bool mt_enabled() { return g_enabled; }
void mt_lock_get() {}
void mt_lock_release() {}

void mt_nesting_raise() { ++g_nesting; }
void mt_nesting_lower() {
  if (g_nesting > 0) --g_nesting;
}
int mt_nesting() { return g_nesting; }
