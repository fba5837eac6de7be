// The process-wide state of the XCS layer that every part of it reads: the
// current locale, the effective factors, the current ultimate characters
// and the name shown in error texts.
#include <cstdio>

#include "xcs_int.h"

namespace {

constexpr XcsWChar kDefaultUltim[8] = {1, 255, 32, 122, 1, 255, 32, 122};

XcsUltimState g_ultim_state = [] {
  XcsUltimState s{};
  for (int i = 0; i < 8; ++i) s.value[i] = kDefaultUltim[i];
  return s;
}();

const XcsLocale* g_current = nullptr;
int g_ifactor = 1;
int g_efactor = 1;
char g_message_name[XCS_LOCALE_NAME_MAX];
bool g_message_name_set = false;

}  // namespace

XcsWChar XCSdefault_ultim(int index) { return index >= 0 && index < 8 ? kDefaultUltim[index] : 0; }

XcsWChar xcs_current_ultim(int index) {
  return index >= 0 && index < 8 ? g_ultim_state.value[index] : 0;
}

XcsUltimState* xcs_ultim_state() { return &g_ultim_state; }

const XcsLocale* XCScurrent_locale() { return g_current; }
void xcs_set_current_locale(const XcsLocale* locale) { g_current = locale; }

const char* xcs_message_locale_name() { return g_message_name_set ? g_message_name : nullptr; }

void xcs_set_message_locale_name(const char* name) {
  g_message_name_set = name != nullptr;
  if (name) std::snprintf(g_message_name, sizeof g_message_name, "%s", name);
}

bool xcs_locale_factors(int* ifactor, int* efactor) {
  *ifactor = g_current ? g_current->ifactor : 1;
  *efactor = g_current ? g_current->efactor : 1;
  return g_current != nullptr;
}

bool xcs_set_effective_factors(int ifactor, int efactor) {
  bool changed = ifactor != g_ifactor || efactor != g_efactor;
  g_ifactor = ifactor;
  g_efactor = efactor;
  return changed;
}

int XCSget_ifactor() { return g_ifactor; }
int XCSget_efactor() { return g_efactor; }
