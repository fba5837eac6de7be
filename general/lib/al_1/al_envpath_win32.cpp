// The environment paths' use of the registry, the process environment and
// the file system on Windows.
// The socket headers come before <windows.h>.
#include <winsock2.h>

#include <windows.h>

#include <direct.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_env.h"
#include "al_envpath_int.h"
#include "al_reg.h"

bool al_envpath_registry_value(const char* name, char* out, std::size_t size) {
  return al_reg_get_product_string(nullptr, "Environment", name, out, size,
                                   al_reg_view() | AL_REG_USER_FIRST);
}

bool al_envpath_registry_root(char* out, std::size_t size) {
  return al_reg_get_env_root_ex(al_get_env_name(), out, size, al_reg_view()) != nullptr;
}

bool al_envpath_system_tmp(char* out, std::size_t size) {
  DWORD n = GetTempPathA(static_cast<DWORD>(size), out);
  return n > 0 && n < size;
}

int al_envpath_putenv(const char* name, const char* value) {
  // Both the run-time library's copy and the process block: children and
  // the system's library search read the latter.
  if (_putenv_s(name, value) != 0) return -1;
  return SetEnvironmentVariableA(name, *value ? value : nullptr) ? 0 : -1;
}

bool al_envpath_is_dir(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int al_envpath_mkdir(const char* path) { return _mkdir(path); }

bool al_envpath_hostname(char* out, std::size_t size) {
  // Winsock answers only once started; the start is counted, so ours is
  // undone at once.
  WSADATA data;
  bool started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  bool ok = gethostname(out, static_cast<int>(size)) == 0;
  if (started) WSACleanup();
  if (!ok && size) out[0] = '\0';
  return ok;
}

void al_envpath_set_hosted() { al_set_hosted(); }
