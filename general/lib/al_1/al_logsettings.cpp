// The reporter's view of the configuration, which the resource files install
// in it before main: settings by name from the resource tables, and the
// environment root and name from the root's module.
#include <cerrno>
#include <cstdlib>

#include "al_env.h"
#include "al_logenv.h"
#include "al_resource_int.h"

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

const char* setting_text(const char* name) {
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

long setting_int(const char* name, long fallback) {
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
  const char* text = setting_text(name);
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

const char* env_root() {
  const char* root = get_root_from_module();
  return *root ? root : nullptr;
}

const char* env_name() { return al_get_env_name(); }

const AlReporterConfig kConfig = {setting_text, setting_int, env_root, env_name};
[[maybe_unused]] const bool g_config_installed = (al_set_reporter_config(&kConfig), true);

}  // namespace

// The runtime's link keeps this file in every program
// (al_keep_reporter_config), as the reporter's direct calls did.
extern "C" void al_keep_reporter_config() {}
