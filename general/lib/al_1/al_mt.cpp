#include "al_mt.h"

namespace {
bool g_enabled = false;
}

bool mt_enabled() { return g_enabled; }
void mt_lock_get() {}
void mt_lock_release() {}
