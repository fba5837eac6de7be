// What the reporter needs from the runtime's other modules: the settings
// and the environment names come through the record that the resource
// files install (al_logsettings.cpp), the user environment from the
// user module (al_userenv.cpp); the rest are interim bodies (database
// errors, XCS text mode), each replaced by its module.
#include "al_logenv.h"

#include <cstring>

#include "al_errtext.h"

namespace {
int g_text_mode = 0;
XcsPercentProtection g_protection = nullptr;
const AlReporterConfig* g_config = nullptr;  // installed before main
const AlUserEnv* (*g_user_env)() = nullptr;  // installed before main
const AlUserEnv kNoUser = {nullptr, '-', '-', "", "", ""};
}  // namespace

void al_set_reporter_config(const AlReporterConfig* config) { g_config = config; }
void al_set_user_env_source(const AlUserEnv* (*source)()) { g_user_env = source; }

const char* al_setting_text(const char* name) { return g_config ? g_config->setting_text(name) : nullptr; }
long al_setting_int(const char* name, long fallback) {
  return g_config ? g_config->setting_int(name, fallback) : fallback;
}
const char* al_env_root() { return g_config ? g_config->env_root() : nullptr; }
const char* al_env_name() { return g_config ? g_config->env_name() : ""; }

const AlUserEnv* al_user_env() { return g_user_env ? g_user_env() : &kNoUser; }

int al_db_errno() { return 0; }
const char* al_db_error_text() { return al_db_error_text_of(al_db_errno(), nullptr, 0); }

void xcs_set_text_mode(int mode) { g_text_mode = mode; }
int xcs_text_mode() { return g_text_mode; }

void xcs_set_percent_protection(XcsPercentProtection protection) { g_protection = protection; }

const char* xcs_protect_percent(const char* format, char* buffer, unsigned long size) {
  // A format that does not fit is taken as it is rather than cut.
  if (!g_protection || !format || !buffer || std::strlen(format) >= size) return format;
  g_protection(buffer, format, static_cast<int>(size), 1);
  return buffer;
}

void xcs_unprotect_percent(char* text) {
  // The protection copies byte by byte, so it may work in place.
  if (g_protection && text) g_protection(text, text, static_cast<int>(std::strlen(text)) + 1, 0);
}

int xcs_log_output_text(const char* text, char* out, unsigned long size) {
  if (size == 0) return 0;
  std::size_t n = strnlen(text, size - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
  return static_cast<int>(n);
}
