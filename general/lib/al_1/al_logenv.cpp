// Interim bodies of what the reporter needs from modules that come later
// (resource files, environment root, user environment, library start,
// database errors, XCS text mode). Each one is replaced by its module.
#include "al_logenv.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_env.h"
#include "al_errtext.h"
#include "al_logsys.h"

namespace {
char g_user_name[256];
AlUserEnv g_user = {nullptr, '-', '-', "", "", ""};
char g_identity[128];
int g_text_mode = 0;
}  // namespace

const char* al_setting_text(const char* name) { return std::getenv(name); }

long al_setting_int(const char* name, long fallback) {
  const char* text = al_setting_text(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  int saved = errno;
  long value = std::strtol(text, &end, 10);
  errno = saved;
  return end == text ? fallback : value;
}

const char* al_env_root() {
  const char* root = get_root_from_module();
  return *root ? root : nullptr;
}

const char* al_env_name() { return al_get_env_name(); }

void al_user_env_load() {
  AlErrorKeeper keep;
  log_sys_os_user(g_user_name, sizeof g_user_name);
  g_user.user_name = std::strcmp(g_user_name, "unknown") == 0 ? nullptr : g_user_name;
}

const AlUserEnv* al_user_env() {
  if (!g_user.user_name && !g_user_name[0]) al_user_env_load();
  return &g_user;
}

int al_init(const char*, int) { return 0; }

const char* al_identity() {
  AlErrorKeeper keep;
  if (!g_identity[0]) {
    char user[128], host[128];
    const char* u = log_sys_os_user(user, sizeof user);
    if (std::strcmp(u, "unknown") == 0) u = "";
    std::snprintf(g_identity, sizeof g_identity, "%s%s%s:%d", u, *u ? "@" : "",
                  log_sys_host_name(host, sizeof host), log_sys_pid());
  }
  return g_identity;
}

int al_db_errno() { return 0; }
const char* al_db_error_text() { return ""; }

void xcs_set_text_mode(int mode) { g_text_mode = mode; }
int xcs_text_mode() { return g_text_mode; }

const char* xcs_protect_percent(const char* format, char*, unsigned long) { return format; }
void xcs_unprotect_percent(char*) {}

int xcs_log_output_text(const char* text, char* out, unsigned long size) {
  if (size == 0) return 0;
  std::size_t n = strnlen(text, size - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
  return static_cast<int>(n);
}

