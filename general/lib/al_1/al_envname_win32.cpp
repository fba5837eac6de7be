// Which environment the running program belongs to: its name and its root
// directory, from what the program sets, the module it sits in (hosted
// mode), the process environment and the registered environments.
#include <windows.h>

#include <strings.h>
#include <cstring>

#include "al_env.h"
#include "al_env_int.h"
#include "al_reg.h"
#include "al_reg_int.h"

namespace {
// Settles the environment's name and root on first request and keeps them in g_name and g_root. In
// hosted mode the root comes from the module's directory, then the global directory, then the
// current one, and the name from the environment registered with that root; otherwise QOR_NAME and
// QOR are read. Candidate roots go through set_root_candidate, which may replace both texts.
// Hosted mode must be set before the first query, because setting it later does not undo an answer
// already kept.
bool g_hosted = false;
HINSTANCE g_instance = nullptr;
char g_name[AL_ENV_NAME_MAX];
char g_root[AL_ENV_ROOT_MAX];
bool g_root_asked = false;

void copy_cut(char* out, std::size_t size, const char* text) {
  std::size_t n = std::strlen(text);
  if (n >= size) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// The module's directory without a final "\bin", or empty when the module
// does not lie in a "bin" directory.
void root_of_module(char* out) {
  out[0] = '\0';
  char path[AL_ENV_ROOT_MAX];
  if (!al_module_path(path)) return;
  char* last = std::strrchr(path, '\\');
  if (!last) return;
  *last = '\0';
  std::size_t n = std::strlen(path);
  // For example, C:\Tolm\bin\a.dll was cut to C:\Tolm\bin above and now becomes C:\Tolm.
  if (n >= 4 && strcasecmp(path + n - 4, "\\bin") == 0) {
    path[n - 4] = '\0';
    copy_cut(out, AL_ENV_ROOT_MAX, path);
  }
}
}  // namespace

void al_set_module_instance(HINSTANCE instance) {
  g_instance = instance;
  g_hosted = true;
}

void al_set_hosted() { g_hosted = true; }

char* al_module_path(char* buffer) {
  DWORD n = GetModuleFileNameA(g_instance, buffer, AL_ENV_ROOT_MAX);
  // A result equal to the buffer size means the path was cut, so it is refused rather than taken
  // for another directory.
  if (n == 0 || n >= static_cast<DWORD>(AL_ENV_ROOT_MAX)) {
    buffer[0] = '\0';
    return nullptr;
  }
  return buffer;
}

void al_set_env_name(const char* name) {
  copy_cut(g_name, sizeof g_name, name ? name : "");
  al_reg_view_reset();
}

const char* al_get_env_name() {
  if (g_name[0]) return g_name;
  if (g_hosted) {
    const char* root = get_root_from_module();
    if (g_name[0]) return g_name;  // the root's environment, found on the way
    char found[AL_ENV_NAME_MAX];
    copy_cut(
        g_name, sizeof g_name,
        *root && reg_find_env_for_root(found, root, al_reg_view()) ? found : AL_ENV_DEFAULT_NAME);
    return g_name;
  }
  char name[AL_ENV_NAME_MAX];
  DWORD n = GetEnvironmentVariableA("QOR_NAME", name, sizeof name);
  // When the buffer is too small the call returns the size needed and the contents of name cannot
  // be used, so that case takes the default too.
  copy_cut(g_name, sizeof g_name, n == 0 || n >= sizeof name ? AL_ENV_DEFAULT_NAME : name);
  return g_name;
}

const char* get_root_from_module() {
  if (g_root_asked) return g_root;
  // Set before the search, so that a nested call would return g_root as it stands instead of
  // starting over, and an empty result is not searched for again.
  g_root_asked = true;
  char candidate[AL_ENV_ROOT_MAX];
  if (g_hosted) {
    root_of_module(candidate);
    if (candidate[0]) set_root_candidate(candidate);
    // The length of the current directory is tested minus 1u: a failure's 0 wraps to the largest
    // value, so one comparison refuses both failure and a path that does not fit.
    if (!g_root[0]) {
      if (GetGlobalTolmDirectory(0, candidate, sizeof candidate, nullptr, 0, al_reg_view()))
        set_root_candidate(candidate);
      else if (GetCurrentDirectoryA(sizeof candidate, candidate) - 1u < sizeof candidate - 1)
        set_root_candidate(candidate);
    }
  }
  if (!g_root[0]) {
    DWORD n = GetEnvironmentVariableA("QOR", candidate, sizeof candidate);
    if (n > 0 && n < sizeof candidate) set_root_candidate(candidate);
  }
  return g_root;
}

void set_root_candidate(const char* path) {
  g_root_asked = true;
  char name[AL_ENV_NAME_MAX];
  char root[AL_ENV_ROOT_MAX];
  // On a match the registered spelling of the root is kept, and the name replaces one set earlier.
  // It is copied directly, not through al_set_env_name, so the process view setting survives.
  if (path && *path && reg_find_env_for_root(name, path, al_reg_view()) &&
      al_reg_get_env_root_ex(name, root, sizeof root, al_reg_view())) {
    copy_cut(g_root, sizeof g_root, root);
    copy_cut(g_name, sizeof g_name, name);
    return;
  }
  copy_cut(g_root, sizeof g_root, path ? path : "");
}

char* reg_find_env_for_root(char* name_out, const char* root, int view) {
  name_out[0] = '\0';
  if (!root || !*root) return nullptr;
  HKEY base;
  if (reg_open(HKEY_LOCAL_MACHINE, AL_REG_BASE_KEY, KEY_READ, view, &base) != ERROR_SUCCESS)
    return nullptr;
  char* result = nullptr;
  char name[AL_ENV_NAME_MAX + 1];
  // When several environments share a root, the first in enumeration order wins.
  for (DWORD i = 0; !result; ++i) {
    DWORD name_size = sizeof name;
    LONG rc = RegEnumKeyExA(base, i, name, &name_size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // name_size excludes the NUL, so 259 characters is the longest name that fits name_out; longer
    // ones are passed over.
    if (rc != ERROR_SUCCESS || name_size >= AL_ENV_NAME_MAX) continue;
    char path[AL_REG_PATH_MAX], value[AL_ENV_ROOT_MAX];
    if (al_reg_key_path(path, sizeof path, name, nullptr) < 0) continue;
    if (reg_read_text(HKEY_LOCAL_MACHINE, path, "QOR", value, sizeof value, view) &&
        al_env_same_root(value, root)) {
      copy_cut(name_out, AL_ENV_NAME_MAX, name);
      result = name_out;
    }
  }
  RegCloseKey(base);
  return result;
}

int al_set_env_by_root(const char* root) {
  char name[AL_ENV_NAME_MAX];
  if (!reg_find_env_for_root(name, root, al_reg_view())) return 0;
  al_set_env_name(name);
  return 1;
}

char* al_reg_get_env_root_ex(const char* env, char* out, std::size_t size, int view) {
  char path[AL_REG_PATH_MAX];
  if (!out || size == 0) return nullptr;
  out[0] = '\0';
  if (!env || !*env || al_reg_key_path(path, sizeof path, env, nullptr) < 0) return nullptr;
  // The user hive is asked first here, while reg_find_env_for_root compares machine hive values
  // only, so the root returned may differ from the one that matched.
  return al_reg_query_string("QOR", out, size, view | AL_REG_USER_FIRST, path) ? out : nullptr;
}

char* al_reg_get_env_root(const char* env, char* out) {
  return al_reg_get_env_root_ex(env, out, AL_ENV_ROOT_MAX, al_reg_view());
}
