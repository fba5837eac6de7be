// The floating-point trap setting: a table of its own with one row, read
// from lib/defaults/all only, so that the library start can take the trap
// mask before the program's own resources are known.
#include "al_resource.h"

int32_t g_fpe_strict_enable;

Resource g_fpe_resources[] = {
    {"fpe_strict_enable", &g_fpe_strict_enable, RES_INT | RES_OCT | RES_ENV, 0, "017", nullptr,
     "FPE_STRICT_ENABLE", nullptr},
    {"", nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
};

int32_t al_fpe_strict_mask() {
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    res_register_table(g_fpe_resources);
    res_load_file("lib/defaults/all", g_fpe_resources, 0, 0);
  }
  return g_fpe_strict_enable;
}
