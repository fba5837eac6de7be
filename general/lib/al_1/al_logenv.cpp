// What the reporter needs from the runtime's other modules: the settings
// come from the resource tables and the user environment from its module;
// the rest are interim bodies (database errors, XCS text mode), each
// replaced by its module.
#include "al_logenv.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_env.h"
#include "al_errtext.h"
#include "al_logsys.h"
#include "al_mtlog.h"
#include "al_resource_int.h"
#include "al_user.h"

namespace {
char g_user_name[256];
AlUserEnv g_user = {nullptr, '-', '-', "", "", ""};
int g_text_mode = 0;
XcsPercentProtection g_protection = nullptr;
}  // namespace

namespace {

// The row of setting NAME and whether its variable holds the value: rows of
// registered tables (and undefined resources from the files) do; before
// load_default_resources registers the runtime's table, that table's row gives its
// default, or the environment variable where the row allows one.
const Resource* setting_row(const char* name, bool* live) {
  if (Resource* r = res_find(name, 0, nullptr, 1)) {
    *live = true;
    return r;
  }
  *live = false;
  return res_find(name, 0, g_runtime_resources, 0);
}

// The text of a row that is not registered yet.
const char* pending_text(const Resource* row) {
  const char* env = res_getenv(row);
  return env && *env ? env : row->default_text;
}

// A row without a default that was never set has no value.
bool has_value(const Resource* row) { return (row->flags & RES_SET) || row->default_text; }

}  // namespace

const char* al_setting_text(const char* name) {
  bool live = false;
  const Resource* r = setting_row(name, &live);
  if (!r) return nullptr;
  if (!live) return pending_text(r);
  uint32_t type = r->flags & RES_TYPE_MASK;
  if (type == RES_STR) return *static_cast<char* const*>(r->value);
  if (!has_value(r)) return nullptr;
  if (type == RES_BUF) return static_cast<const char*>(r->value);
  static char text[64];  // the reporter's texts are read under its lock
  return res_format_value(r, text, sizeof text) == 1 ? text : nullptr;
}

long al_setting_int(const char* name, long fallback) {
  bool live = false;
  const Resource* r = setting_row(name, &live);
  if (r && res_is_integer(r->flags & RES_TYPE_MASK)) {
    if (live) return has_value(r) ? static_cast<long>(res_integer_value(r)) : fallback;
    // The row's default when its variable holds no number that fits.
    int64_t value = 0;
    const char* text = pending_text(r);
    if (text && *text && res_parse_integer(r, text, &value)) return static_cast<long>(value);
    if (r->default_text && res_parse_integer(r, r->default_text, &value))
      return static_cast<long>(value);
    return fallback;
  }
  const char* text = al_setting_text(name);
  if (!text || !*text) return fallback;
  // A text row read as a number: all of it, and within range.
  char* end = nullptr;
  int saved = errno;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  bool overflow = errno == ERANGE;
  errno = saved;
  if (end == text || overflow) return fallback;
  while (*end == ' ' || *end == '\t') ++end;
  return *end ? fallback : value;
}

const char* al_env_root() {
  const char* root = get_root_from_module();
  return *root ? root : nullptr;
}

const char* al_env_name() { return al_get_env_name(); }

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

const AlUserEnv* al_user_env() {
  if (!g_user.user_name && !g_user_name[0]) al_user_env_load();
  return &g_user;
}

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
