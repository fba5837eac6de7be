// The environment's directories, the runtime's variable lookup, the
// variables file and reference expansion, and opening files under the root.
#include "al_envpath.h"
#include "al_porting.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_env.h"
#include "al_envpath_int.h"
#include "al_format.h"
#include "al_log.h"
#include "al_resource.h"
#include "al_rf.h"
#include "al_stream.h"
#include "al_trace.h"
#include "hal_fileio.h"

namespace {
constexpr std::size_t kValueMax = 8192;  // expanded values, qor_vars lines
constexpr std::size_t kDirMax = 1024;

// ---- Modes and embedded values ----
bool g_registry_env = false;

// ---- The tenant module's answers ----
const AlTenantLookup* g_tenant = nullptr;  // installed before main
bool tenant_loading() { return g_tenant && g_tenant->loading(); }
bool tenant_process() { return g_tenant && g_tenant->is_tenant(); }
constexpr const char* kEmbeddedNames[] = {"DS_AS", "QOR_USER", "LOCALE", "RightToLeft"};
std::string g_embedded_values[4];
bool g_embedded_set[4] = {};

int embedded_index(const char* name) {
  for (int i = 0; i < 4; ++i)
    if (std::strcmp(name, kEmbeddedNames[i]) == 0) return i;
  return -1;
}

// ---- The variable list ----
struct Var {
  char* name;
  char* value;
  Var* next;
};
Var* g_vars = nullptr;
bool g_vars_read = false;     // lib/qor_vars was read into the list
bool g_vars_loading = false;  // a read is under way (no lookups start one)

Var* var_entry(const char* name) {
  for (Var* v = g_vars; v; v = v->next)
    if (strcasecmp(v->name, name) == 0) return v;
  return nullptr;
}

// Adds or replaces NAME in the list; its stored value, or null without
// memory.
const char* var_put(const char* name, const char* value) {
  if (Var* v = var_entry(name)) {
    char* copy = strdup(value);
    if (!copy) return nullptr;
    std::free(v->value);
    v->value = copy;
    return copy;
  }
  Var* v = static_cast<Var*>(std::malloc(sizeof(Var)));
  if (!v) return nullptr;
  v->name = strdup(name);
  v->value = strdup(value);
  if (!v->name || !v->value) {
    std::free(v->name);
    std::free(v->value);
    std::free(v);
    return nullptr;
  }
  v->next = g_vars;
  g_vars = v;
  return v->value;
}

// ---- Cached directories ----
char* g_root = nullptr;
bool g_root_cached = false;
char* g_tmp = nullptr;
bool g_tmp_chosen = false;
// While set, ${QOR_TMP} is answered without choosing (and so creating) the
// temporary directory: a name that is only looked at or read makes nothing.
bool g_tmp_look_only = false;
char* g_bin = nullptr;
bool g_bin_chosen = false;
char* g_rem = nullptr;
int g_file_flags = QOR_FILE_LOCAL | QOR_FILE_REMOTE;

void replace(char*& slot, const char* value) {
  std::free(slot);
  slot = value ? strdup(value) : nullptr;
}

// Formats into a std::string.
std::string joined(const char* dir, const char* name) {
  std::string s = dir;
  s += AL_DIR_SEP;
  s += name;
  return s;
}

// ---- Temporary directory ----
bool usable_dir(const char* path) {
  return HAL_access_ex(path, HAL_ACCESS_READ_WRITE, HAL_COMPAT_NATIVE) == 0 &&
         al_envpath_is_dir(path);
}

// Creates PATH and every missing level above it. 0, or -1.
int make_dirs(const char* path) {
  std::size_t length = std::strlen(path);
  if (length == 0 || length > 1022) return -1;
  // A name on another host (host!path) is made by the remote file service,
  // not as local folders named after the host.
  if (std::strchr(path, '!')) {
    errno = ENOSYS;
    return -1;
  }
  std::string dir = path;
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  // Scanning back, the first prefix that exists.
  std::size_t existing = std::string::npos;
  for (std::size_t i = dir.size(); i-- > 0;) {
    if (dir[i] != '\\' && dir[i] != '/') continue;
    std::string prefix = dir.substr(0, i);
    if (prefix.empty() || (prefix.size() == 2 && prefix[1] == ':') ||
        al_envpath_is_dir(prefix.c_str())) {
      existing = i;
      break;
    }
  }
  if (existing == std::string::npos) existing = 0;
  // Every further level, then the path itself.
  for (std::size_t i = existing + 1; i < dir.size(); ++i) {
    if (dir[i] != '\\' && dir[i] != '/') continue;
    std::string level = dir.substr(0, i);
    if (!al_envpath_is_dir(level.c_str()) && al_envpath_mkdir(level.c_str()) != 0) return -1;
  }
  if (al_envpath_is_dir(dir.c_str())) return 0;
  return al_envpath_mkdir(dir.c_str());
}

void keep_tmp(const char* dir) {
  std::string d = dir;
  while (d.size() > 1 && (d.back() == '/' || d.back() == '\\')) d.pop_back();
  replace(g_tmp, d.c_str());
}

void report_tmp(const char* format, const char* dir) {
  log_mesg(__FILE__, __LINE__, "get_qor_tmp_dir", LOG_KW_LOG | LOG_KW_WARNING, format, dir);
}

// ---- Reference expansion ----
// Appends LENGTH bytes of TEXT to OUT at *USED; false when they do not fit.
bool put(char* out, std::size_t size, std::size_t* used, const char* text, std::size_t length) {
  if (*used + length >= size) return false;
  std::memcpy(out + *used, text, length);
  *used += length;
  out[*used] = '\0';
  return true;
}

// Replaces every ${NAME} of TEXT by its value into OUT, as for a file name:
// false when a name has no value or the result does not fit, so that no
// file is opened under a name with a reference left out. "%" is a plain
// character of file names.
bool expand_name_refs(const char* text, std::string& out) {
  out.clear();
  for (const char* p = text; *p;) {
    if (p[0] == '$' && p[1] == '{') {
      const char* end = std::strchr(p + 2, '}');
      if (!end || end == p + 2) return false;
      const char* value = al_getenv_ex(std::string(p + 2, end).c_str(), false, nullptr);
      if (!value) return false;
      out += value;
      p = end + 1;
      continue;
    }
    out += *p++;
  }
  return out.size() < kValueMax;
}

// ---- The variables file ----
// Strips leading and trailing blanks and tabs.
std::string trimmed(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

const char* vars_root(const char* root) { return root && *root ? root : get_qor_landlord(); }

// Reads the variables file of ROOT into the list: 0, or -1.
int read_vars(const char* root, bool force) {
  if (!*vars_root(root)) return -1;
  char path[kDirMax];
  qor_vars_path(root, path);
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return -1;
  g_vars_loading = true;
  int result = 0;
  static char line[kValueMax];
  int number = 0;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    ++number;
    // One line, read to its end whatever it holds, so that no part of it
    // is taken for a line of its own. A NUL byte would hide the rest of the
    // line from the parsing below: such a line is refused too.
    std::size_t n = 0;
    bool nul = false, too_long = false;
    for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
      if (c == 0) nul = true;
      if (n < sizeof line - 1)
        line[n++] = static_cast<char>(c);
      else
        too_long = true;
    }
    line[n] = '\0';
    if (too_long || nul) {
      log_mesg(__FILE__, __LINE__, "load_qor_vars", LOG_KW_LOG | LOG_KW_WARNING,
               too_long ? "%s: line %d longer than %d bytes, ignored"
                        : "%s: line %d holds a NUL byte, ignored",
               path, number, static_cast<int>(kValueMax - 1));
      result = -1;
      if (c == EOF) break;
      continue;
    }
    if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
    if (line[0] == '#') continue;
    char* eq = std::strchr(line, '=');
    if (!eq) continue;
    std::string name = trimmed(std::string(line, eq));
    if (name.empty()) continue;
    if (add_var_callback(name.c_str(), eq + 1, force) != 0) result = -1;
  }
  g_vars_loading = false;
  if (std::fclose(file) != 0) result = -1;
  return result;
}

}  // namespace

// ---- Variable lookup -------------------------------------------------------------

const char* al_getenv_ex(const char* name, bool prefer_registry, int* source) {
  if (source) *source = 0;
  if (!name || !*name) return nullptr;
  if (al_embedded_mode()) {
    int i = embedded_index(name);
    if (i >= 0 && g_embedded_set[i]) {
      if (source) *source = AL_ENV_SRC_EMBEDDED;
      return g_embedded_values[i].c_str();
    }
  }
  if (al_embedded_mode() || g_registry_env || prefer_registry) {
    std::string value(kValueMax, '\0');
    if (al_envpath_registry_value(name, value.data(), value.size())) {
      value.resize(std::strlen(value.c_str()));
      if (source) *source = AL_ENV_SRC_REGISTRY;
      if (Var* known = var_entry(name)) return known->value;
      if (strncasecmp(value.c_str(), "%QOR%\\", 6) == 0) {
        char root[kDirMax];
        if (al_envpath_registry_root(root, sizeof root))
          value = std::string(root) + "\\" + value.substr(6);
      } else if (strncasecmp(value.c_str(), "%QOR_U%", 7) == 0 && strcasecmp(name, "QOR_U") != 0) {
        // Looked up the same way; QOR_U itself is not rewritten, so that a
        // value naming itself cannot recurse without end.
        const char* user_root = al_getenv_ex("QOR_U", true, nullptr);
        if (user_root) value = std::string(user_root) + value.substr(7);
      }
      return var_put(name, value.c_str());
    }
  }
  if (const char* value = std::getenv(name)) {
    if (source) *source = AL_ENV_SRC_PROCESS;
    return value;
  }
  // Without a root there is no file to read yet: it is read once one is
  // known, so that a root set later still brings its variables.
  // A tenant's variables file is its landlord's: not read before the
  // landlord is known.
  if (!g_vars_read && !g_vars_loading && !tenant_loading() && *get_qor_landlord()) {
    g_vars_read = true;
    read_vars(nullptr, false);
  }
  if (Var* v = var_entry(name)) {
    if (source) *source = AL_ENV_SRC_VARLIST;
    return v->value;
  }
  return nullptr;
}

const char* al_getenv(const char* name) { return al_getenv_ex(name, false, nullptr); }
const char* al_getenv_registry(const char* name) { return al_getenv_ex(name, true, nullptr); }

void al_set_embedded_mode() {
  al_mark_embedded_mode();
  al_envpath_set_hosted();
}
void al_set_registry_env_mode() {
  g_registry_env = true;
  al_envpath_set_hosted();
}
int al_registry_env_mode() { return g_registry_env; }

bool al_set_embedded_value(const char* name, const char* value) {
  int i = name ? embedded_index(name) : -1;
  if (i < 0) return false;
  g_embedded_values[i] = value ? value : "";
  g_embedded_set[i] = value != nullptr;
  return true;
}

void al_envpath_set_tenant_lookup(const AlTenantLookup* lookup) { g_tenant = lookup; }

bool al_tenant_mode() { return tenant_process(); }

// ---- Directories -----------------------------------------------------------------------

const char* get_qor_root(int flags) {
  if (flags & QOR_ROOT_UNCACHED) {
    static char now[kDirMax];
    if (!al_envpath_registry_root(now, sizeof now))
      std::snprintf(now, sizeof now, "%s", get_root_from_module());
    return now;
  }
  if (!g_root_cached) {
    std::string root = get_root_from_module();
    if (root.size() > 1 && (root.back() == '/' || root.back() == '\\')) root.pop_back();
    replace(g_root, root.c_str());
    g_root_cached = true;
  }
  return g_root ? g_root : "";
}

void set_qor_root(const char* path) {
  replace(g_root, path ? path : "");
  g_root_cached = true;
}

const char* get_qor_root_ref() { return al_tenant_mode() ? "${QOR}" : get_qor_root(0); }

const char* get_qor_landlord() {
  if (tenant_process()) {
    const char* landlord = g_tenant->landlord();
    if (landlord[0]) return landlord;
  }
  return get_qor_root(0);
}

// The directory get_qor_tmp_dir would choose, without creating it or
// choosing for good: QOR_TMP when it is set (a missing one would be created
// empty, so nothing could be read in it), else the root's tmp, else the
// system's.
const char* peek_tmp_dir() {
  static std::string peek;
  const char* value = al_getenv("QOR_TMP");
  const char* root = get_qor_root(0);
  char system[kDirMax];
  if (value && *value)
    peek = value;
  else if (*root && usable_dir(joined(root, "tmp").c_str()))
    peek = joined(root, "tmp");
  else if (al_envpath_system_tmp(system, sizeof system))
    peek = system;
  else
    return nullptr;
  while (peek.size() > 1 && (peek.back() == '/' || peek.back() == '\\')) peek.pop_back();
  return peek.c_str();
}

const char* get_qor_tmp_dir() {
  if (g_tmp_chosen) return g_tmp;
  if (g_tmp_look_only) return peek_tmp_dir();
  g_tmp_chosen = true;
  const char* value = al_getenv("QOR_TMP");
  if (value && *value) {
    std::string dir = value;  // a later environment change frees VALUE
    if (usable_dir(dir.c_str()) || (make_dirs(dir.c_str()) == 0 && usable_dir(dir.c_str()))) {
      keep_tmp(dir.c_str());
      return g_tmp;
    }
    report_tmp("%s: not accessible/writable; defaulting to $QOR/tmp", dir.c_str());
  }
  const char* root = get_qor_root(0);
  if (*root) {
    std::string dir = joined(root, "tmp");
    if (usable_dir(dir.c_str())) {
      keep_tmp(dir.c_str());
      return g_tmp;
    }
    report_tmp("%s: not accessible/writable; defaulting to TEMP directory", dir.c_str());
  }
  char system[kDirMax];
  if (al_envpath_system_tmp(system, sizeof system)) {
    if (usable_dir(system)) {
      keep_tmp(system);
      return g_tmp;
    }
    report_tmp("%s: not accessible/writable", system);
  }
  return nullptr;
}

const char* get_qor_tmp_ref() { return al_tenant_mode() ? "${QOR_TMP}" : get_qor_tmp_dir(); }

void set_qor_tmp(const char* path) {
  if (path && *path) {
    keep_tmp(path);
  } else {
    replace(g_tmp, nullptr);
  }
  g_tmp_chosen = path && *path;
}

const char* get_qor_bin() {
  if (g_bin_chosen) return g_bin;
  const char* value = al_getenv("QOR_BIN");
  if (value && *value) {
    replace(g_bin, value);
  } else {
    const char* root = get_qor_landlord();
    if (!*root) return nullptr;  // a root set later still gives one
    replace(g_bin, joined(root, "bin").c_str());
  }
  g_bin_chosen = true;
  return g_bin;
}

void set_qor_bin(const char* path) {
  replace(g_bin, path && *path ? path : nullptr);
  g_bin_chosen = g_bin != nullptr;
}

const char* get_qor_rem() {
  if (g_rem) return g_rem;
  const char* value = al_getenv("QOR_REM");
  return value && *value ? value : nullptr;
}

void set_qor_rem(const char* path) { replace(g_rem, path && *path ? path : nullptr); }

char* get_qor_proc_dir(const char* dir, char* buffer) {
  std::snprintf(buffer, kDirMax, "%s%c%s", dir ? dir : get_qor_root(0), AL_DIR_SEP, "proc");
  return buffer;
}

char* get_qor_appdata_dir(const char* dir, bool keep_ref, char* buffer, std::size_t size) {
  if (!dir) dir = keep_ref && al_tenant_mode() ? "${QOR}" : get_qor_root(0);
  std::snprintf(buffer, size, "%s%c%s", dir, AL_DIR_SEP, "appdata");
  return buffer;
}

const char* al_get_hostname() {
  static char host[1026];
  const char* value = al_getenv("QOR_HOSTNAME");
  if (value && *value) {
    std::snprintf(host, sizeof host, "%s", value);
  } else if (res_get_string("hostname", host, sizeof host) != 1 || !host[0]) {
    al_envpath_hostname(host, sizeof host);
  }
  return host;
}

bool qor_bin_file_exists(const char* name) {
  const char* bin = get_qor_bin();
  if (!bin || !name) return false;
  std::string path = joined(bin, name) + "6.2";
  return HAL_access_ex(path.c_str(), HAL_ACCESS_EXISTS, HAL_COMPAT_CRT) == 0;
}

const char* get_release() {
  static const char* release = nullptr;
  if (release) return release;
  if (al_embedded_mode() || g_registry_env) return release = "6.2";
  STREAM* old = open_qor_file("lib/tabledef6.1");
  STREAM* current = open_qor_file("lib/tabledef6.2");
  if (old) sclose(old);
  if (current) sclose(current);
  if (old && current) {
    log_mesg(__FILE__, __LINE__, "get_release", LOG_KW_STDERR,
             "Configuration error: both tabledef6.1, and tabledef6.2 exist in this QOR (%s), "
             "but only one is allowed.",
             get_qor_root(0));
    std::exit(1);
  }
  if (old) return release = "6.1";
  if (current) return release = "6.2";
  // Without either file the porting set decides: the legacy tools have 6.1.
  if (ps_porting_set_check()) return release = "6.1";
  log_mesg(__FILE__, __LINE__, "get_release", 0,
           "Configuration error: neither tabledef6.1, nor tabledef6.2 was existent in this QOR "
           "(%s)",
           get_qor_root(0));
  return release = "6.2";
}

// ---- Files under the root -------------------------------------------------------------

int set_qor_file_flags(int flags) {
  int old = g_file_flags;
  g_file_flags = flags;
  return old;
}

int qor_file_list(const char* name, int flags, char* out, std::size_t size) {
  if (size) out[0] = '\0';
  if (!(flags & (QOR_FILE_LOCAL | QOR_FILE_REMOTE))) flags |= g_file_flags;
  if (flags & QOR_FILE_TENANT) {
    if (al_tenant_mode())
      flags &= ~QOR_FILE_REMOTE;
    else
      flags &= ~QOR_FILE_TENANT;
  }
  if (al_embedded_mode() || g_registry_env) flags &= ~QOR_FILE_REMOTE;
  const char* prefix = al_tenant_mode() && !(flags & QOR_FILE_TENANT) ? "${QOR_LL}" : "${QOR}";
  const char* rem = get_qor_rem();
  bool remote = (flags & QOR_FILE_REMOTE) && rem && *rem;
  std::size_t used = 0;
  std::string list;
  const char* alternative = name;
  while (true) {
    const char* end = std::strchr(alternative, ';');
    std::string item = end ? std::string(alternative, end) : std::string(alternative);
    if (flags & QOR_FILE_LOCAL) {
      if (!list.empty()) list += ';';
      list += std::string(prefix) + "/" + item;
    }
    if (remote) {
      if (!list.empty()) list += ';';
      list += "${QOR_REM}!${QOR}/" + item;
    }
    if (!end) break;
    alternative = end + 1;
  }
  if (!put(out, size, &used, list.data(), list.size())) {
    if (size) out[0] = '\0';
    return -1;
  }
  return static_cast<int>(used);
}

namespace {

// Whether PATH has a component that climbs: "..", or (as Windows drops
// trailing dots and blanks of a name) dots and blanks beginning with "..".
bool climbs(const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    if (i - start >= 2 && path.compare(start, 2, "..") == 0 &&
        path.find_first_not_of(". ", start) >= i)
      return true;
    start = i + 1;
  }
  return false;
}

// Sets g_tmp_look_only for a scope.
struct TmpLookOnly {
  explicit TmpLookOnly(bool on) : before(g_tmp_look_only) { g_tmp_look_only = on || before; }
  ~TmpLookOnly() { g_tmp_look_only = before; }
  bool before;
};

// Whether NAME, formatted from FORMAT, names files under the root only: no
// alternative of it climbs out once its references are expanded, and the
// arguments brought no ";" of their own, which would add alternatives the
// caller never wrote. Refusals are reported and set errno.
bool stays_under_root(const char* name, const char* format, int flags) {
  const char* problem = nullptr;
  if (std::count(name, name + std::strlen(name), ';') !=
      std::count(format, format + std::strlen(format), ';')) {
    problem = "holds the alternative separator ';' inside a name";
  } else {
    TmpLookOnly look(true);
    for (const char* alternative = name;;) {
      const char* end = std::strchr(alternative, ';');
      std::size_t length =
          end ? static_cast<std::size_t>(end - alternative) : std::strlen(alternative);
      char refs[kValueMax];
      std::string path;
      int n = expand_qor_refs(refs, sizeof refs, alternative, length);
      if (climbs(std::string(alternative, length)) ||
          (n + 1 < static_cast<int>(sizeof refs) && expand_name_refs(refs, path) && climbs(path))) {
        problem = "leaves the environment root (a \"..\" component)";
        break;
      }
      if (!end) break;
      alternative = end + 1;
    }
  }
  if (!problem) return true;
  if (!(flags & QOR_FILE_NOERRMSG))
    log_mesg(__FILE__, __LINE__, "v_open_qor_file", LOG_KW_LOG | LOG_KW_WARNING,
             "The file name '%s' %s; not opened", name, problem);
  errno = EINVAL;
  return false;
}

}  // namespace

STREAM* v_open_qor_file(const char* mode, const char* format, int flags, va_list args) {
  char name[kDirMax];
  if (al_vsnprintf(name, sizeof name, format, args) >= static_cast<int>(sizeof name)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  al_debug_trace(1024, "v_open_qor_file(\"%s\",\"%s\",%d)\n", name, mode, flags);
  if (!stays_under_root(name, format, flags)) return nullptr;
  // Reading makes no directory: a file in a directory that is not there yet
  // cannot be read anyway.
  TmpLookOnly look(!std::strpbrk(mode, "wa+"));
  char list[2048];
  if (qor_file_list(name, flags, list, sizeof list) < 0) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  // The alternatives are tried in order; the file-name explode of the
  // stream opener resolves their references (the remote root, the root,
  // landlord and temporary directory as this process chose them, the
  // variables) and leaves the name after a "!" to the remote side.
  int error = ENOENT;
  const char* alternative = list;
  while (*alternative) {
    const char* end = std::strchr(alternative, ';');
    std::string item = end ? std::string(alternative, end) : std::string(alternative);
    static const std::string kRemRef = "${QOR_REM}!";
    bool remote = item.compare(0, kRemRef.size(), kRemRef) == 0;
    // The remote root as the program set it (which need not be in the
    // variables): without one there is no remote alternative.
    const char* rem = get_qor_rem();
    if (remote && rem && *rem) item = std::string(rem) + "!" + item.substr(kRemRef.size());
    if (!remote || (rem && *rem)) {
      if (STREAM* s = sopen(item.c_str(), mode, flags & QOR_FILE_NOERRMSG)) return s;
      error = errno;
    }
    if (!end) break;
    alternative = end + 1;
  }
  errno = error;
  return nullptr;
}

STREAM* open_qor_file(const char* format, ...) {
  va_list args;
  va_start(args, format);
  STREAM* s = v_open_qor_file("rt", format, g_file_flags, args);
  va_end(args);
  return s;
}

STREAM* open_qor_file_mode(const char* format, const char* mode, int flags, ...) {
  va_list args;
  va_start(args, flags);
  STREAM* s = v_open_qor_file(mode, format, flags, args);
  va_end(args);
  return s;
}

// ---- References and variables ----------------------------------------------------------

int expand_qor_refs(char* out, std::size_t out_size, const char* text, std::size_t length) {
  struct Ref {
    const char* ref;
    const char* (*value)();
  };
  static const Ref refs[] = {
      {"${QOR_LL}", [] { return get_qor_landlord(); }},
      {"${QOR_TMP}", [] { return get_qor_tmp_dir(); }},
      {"${QOR}", [] { return get_qor_root(0); }},
  };
  std::size_t used = 0;
  if (out_size) out[0] = '\0';
  for (std::size_t i = 0; i < length;) {
    bool replaced = false;
    for (const Ref& r : refs) {
      std::size_t n = std::strlen(r.ref);
      if (i + n <= length && std::strncmp(text + i, r.ref, n) == 0) {
        const char* value = r.value();
        if (!value) value = "";
        if (!put(out, out_size, &used, value, std::strlen(value))) return static_cast<int>(used);
        i += n;
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    if (!put(out, out_size, &used, text + i, 1)) return static_cast<int>(used);
    ++i;
  }
  return static_cast<int>(used);
}

int al_expand_vars(const char* text, char* out, std::size_t size) {
  std::size_t used = 0;
  if (size) out[0] = '\0';
  for (const char* p = text; *p;) {
    bool braced = p[0] == '$' && p[1] == '{';
    bool percent = p[0] == '%';
    if (braced || percent) {
      const char* name = p + (braced ? 2 : 1);
      const char* end = std::strchr(name, braced ? '}' : '%');
      if (end && end - name >= 2) {
        std::string n(name, end);
        const char* value = al_getenv_ex(n.c_str(), false, nullptr);
        if (value) {
          std::string copy = value;  // the next lookup may move VALUE
          if (!put(out, size, &used, copy.data(), copy.size())) return -1;
          p = end + 1;
          continue;
        }
        if (braced) {  // an unresolved ${NAME} disappears
          p = end + 1;
          continue;
        }
        // An unresolved %NAME% stays; its closing "%" may open the next one.
        if (!put(out, size, &used, p, static_cast<std::size_t>(end - p))) return -1;
        p = end;
        continue;
      }
    }
    if (!put(out, size, &used, p, 1)) return -1;
    ++p;
  }
  return static_cast<int>(used);
}

char* qor_vars_path(const char* root, char* buffer) {
  std::snprintf(buffer, kDirMax, "%s%c%s%c%s", vars_root(root), AL_DIR_SEP, "lib", AL_DIR_SEP,
                "qor_vars");
  return buffer;
}

int load_qor_vars(const char* root, bool force) {
  static bool loaded = false;
  if (loaded && !force) return 0;
  loaded = true;
  g_vars_read = true;
  return read_vars(root, force);
}

int export_qor_vars(const char* root, bool force) {
  static bool read = false;
  int result = 0;
  if (!read || force) {
    read = true;
    g_vars_read = true;
    result = read_vars(root, force);
  }
  for (Var* v = g_vars; v; v = v->next)
    if (al_setenv(v->name, v->value, force) != 0) result = -1;
  return result;
}

int add_var_callback(const char* name, const char* value, bool force) {
  if (!name || !value) return -1;
  if (std::strcmp(name, "QOR") == 0 || std::strcmp(name, "QOR_NAME") == 0) return 0;
  int source = 0;
  if (al_getenv_ex(name, false, &source) && !(force && source == AL_ENV_SRC_PROCESS)) return 0;
  static char expanded[kValueMax];
  if (al_expand_vars(value, expanded, sizeof expanded) < 0) {
    log_mesg(__FILE__, __LINE__, "add_var_callback", 0, "no space to expand '%s'", value);
    return -1;
  }
  return var_put(name, expanded) ? 0 : -1;
}

const char* qor_var_find(const char* name) {
  Var* v = name ? var_entry(name) : nullptr;
  return v ? v->value : nullptr;
}

void qor_var_clear() {
  while (g_vars) {
    Var* next = g_vars->next;
    std::free(g_vars->name);
    std::free(g_vars->value);
    std::free(g_vars);
    g_vars = next;
  }
}

int al_setenv(const char* name, const char* value, bool force) {
  if (!name || !*name || std::strchr(name, '=') || !value) return -1;
  if (!force && std::getenv(name)) return 0;
  return al_envpath_putenv(name, value);
}

int write_lines(const char* file, const char* (*next_line)(void* user), void* user) {
  std::FILE* out = std::fopen(file, "w");
  if (!out) return -1;
  int result = 0;
  for (const char* line; (line = next_line(user));)
    if (std::fputs(line, out) < 0 || std::fputc('\n', out) == EOF) result = -1;
  if (std::fclose(out) != 0) result = -1;
  return result;
}

// The remote-file client looks its variables up here, installed before
// main; the runtime's link keeps this file in every program
// (al_keep_rf_variables), as the client's direct call did.
namespace {
[[maybe_unused]] const bool g_rf_variables_installed = (rf_set_variable_lookup(al_getenv), true);
}  // namespace
extern "C" void al_keep_rf_variables() {}
