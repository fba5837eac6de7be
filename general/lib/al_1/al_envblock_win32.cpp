// The environment's registry variables (SOFTWARE\Tolm\<env>\Environment)
// delivered one by one, and the child environment block built from them.
#include <windows.h>

#include <cstring>
#include <vector>

#include "al_alloc.h"
#include "al_env.h"
#include "al_reg.h"
#include "al_reg_int.h"

namespace {
// The expander's room for one value.
constexpr std::size_t kExpandRoom = 32768;

struct BlockBuild {
  char* block;
  bool failed;
};

int put_into_block(void* user, const char* name, const char* value) {
  auto* build = static_cast<BlockBuild*>(user);
  char* fresh = al_env_block_insert(build->block, name, value);
  if (!fresh) {
    build->failed = true;
    return 1;
  }
  build->block = fresh;
  return 0;
}

const char* lookup_in_block(void* user, const char* name) {
  return al_env_block_lookup(static_cast<BlockBuild*>(user)->block, name);
}

LONG open_environment_key(const char* path, int view, HKEY* key) {
  LONG rc = ERROR_FILE_NOT_FOUND;
  if (view & AL_REG_USER_FIRST) rc = reg_open(HKEY_CURRENT_USER, path, KEY_READ, view, key);
  if (rc != ERROR_SUCCESS) rc = reg_open(HKEY_LOCAL_MACHINE, path, KEY_READ, view, key);
  return rc;
}
}  // namespace

int reg_load_env_vars(const char* env, const char* root, int view, int expand, AlEnvPut put,
                      AlEnvLookup lookup, void* user) {
  if (!put) return 3;
  if (!env) env = al_get_env_name();
  if (!root) root = "";
  if (expand && (put(user, "QOR_NAME", env) || put(user, "QOR", root))) return 1;
  char path[AL_REG_PATH_MAX];
  if (al_reg_key_path(path, sizeof path, env, "Environment") < 0) return 3;
  HKEY key;
  LONG rc = open_environment_key(path, view, &key);
  if (rc == ERROR_FILE_NOT_FOUND) return 2;
  if (rc != ERROR_SUCCESS) return 3;
  DWORD longest_name = 0, longest_data = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &longest_name, &longest_data, nullptr, nullptr) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return 3;
  }
  // One more byte than the longest data, so that every value can be
  // terminated, and room for a DWORD's decimal text.
  std::vector<char> name(longest_name + 1);
  std::vector<char> data(longest_data + 1 < 12 ? 12 : longest_data + 1);
  std::vector<char> expanded;
  const AlEnvExpandContext context{env, root, expand, lookup, user};
  int result = 0;
  for (DWORD i = 0; result == 0; ++i) {
    DWORD name_size = static_cast<DWORD>(name.size());
    DWORD data_size = static_cast<DWORD>(data.size() - 1), type = 0;
    rc = RegEnumValueA(key, i, name.data(), &name_size, nullptr, &type,
                       reinterpret_cast<BYTE*>(data.data()), &data_size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) {
      result = 3;
      break;
    }
    // Values of every type are passed on terminated: binary data or a string
    // stored without its NUL must not be read past its end.
    const char* value = al_reg_value_text(type, data.data(), data_size, data.size());
    if (!value) {
      result = 3;
      break;
    }
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && lookup) {
      if (expanded.empty()) expanded.resize(kExpandRoom);
      if (al_env_expand(value, expanded.data(), expanded.size(), &context, nullptr) >= 0)
        value = expanded.data();
    }
    if (put(user, name.data(), value)) result = 1;
  }
  RegCloseKey(key);
  return result;
}

char* al_build_env_block(const char* env, const char* root, int view) {
  char* process = GetEnvironmentStrings();
  BlockBuild build{al_env_block_copy(process), false};
  if (process) FreeEnvironmentStringsA(process);
  if (!build.block) return nullptr;
  int rc = reg_load_env_vars(env, root, view, 1, put_into_block, lookup_in_block, &build);
  if (build.failed || rc == 1 || rc == 3) {
    mal_free(build.block, "general/lib/al_1/al_envblock_win32@112");
    return nullptr;
  }
  return build.block;
}
