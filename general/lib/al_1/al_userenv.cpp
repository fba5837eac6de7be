// The user environment the reporter shows (user name, type, language,
// locales, package combination), read from the user module and the data
// languages; installed in the reporter before main.
#include <cstdio>
#include <cstring>

#include "al_errtext.h"
#include "al_logenv.h"
#include "al_logsys.h"
#include "al_user.h"

namespace {
char g_user_name[256];
AlUserEnv g_user = {nullptr, '-', '-', "", "", ""};
}  // namespace

void al_user_env_load() {
  AlErrorKeeper keep;
  // The runtime user once the names are known; before that (or when the
  // runtime user is not valid) the operating-system user.
  if (!al_tolm_user()[0]) al_init_users(false);
  const char* name = al_tolm_user();
  if (!*name) {
    log_sys_os_user(g_user_name, sizeof g_user_name);
    name = std::strcmp(g_user_name, "unknown") == 0 ? nullptr : g_user_name;
  } else {
    std::snprintf(g_user_name, sizeof g_user_name, "%s", name);
    name = g_user_name;
  }
  g_user.user_name = name;
  // The user's own values once the set-up has read the user file.
  if (!al_user_env_ready()) return;
  const char* type = al_setting_text("usertype");
  g_user.user_type = type && *type ? type[0] : '-';
  const char* language = al_setting_text("language");
  g_user.language = language && *language ? language[0] : '-';
  static char locale[16], data_locale[8], pacc[16];
  const char* text = al_setting_text("locale");
  std::snprintf(locale, sizeof locale, "%s", text ? text : "");
  std::snprintf(data_locale, sizeof data_locale, "%s",
                data_lang_current() >= 0 ? data_lang_current_code() : "");
  text = al_setting_text("pacc");
  std::snprintf(pacc, sizeof pacc, "%s", text ? text : "");
  g_user.locale = locale;
  g_user.data_locale = data_locale;
  g_user.package_comb = pacc;
}

namespace {
const AlUserEnv* user_env() {
  if (!g_user.user_name && !g_user_name[0]) al_user_env_load();
  return &g_user;
}
[[maybe_unused]] const bool g_user_env_installed = (al_set_user_env_source(user_env), true);
}  // namespace

// The runtime's link keeps this file in every program (al_keep_user_env),
// as the reporter's direct calls did.
extern "C" void al_keep_user_env() {}
