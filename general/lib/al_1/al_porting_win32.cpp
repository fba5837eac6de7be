// The porting set's Windows parts: the event configuration file through the
// profile functions, the login name, the last errors, the directory.
// Winsock's header comes before the rest of the system's.
#include <winsock2.h>

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "al_envpath.h"
#include "al_porting.h"
#include "al_porting_int.h"

namespace {
char g_evconf_name[260] = "evconf";
}

void evconf_set_name(const char* name) {
  std::snprintf(g_evconf_name, sizeof g_evconf_name, "%s", name && *name ? name : "evconf");
}

const char* evconf_path(char* buffer, size_t size) {
  char name[260];
  std::snprintf(name, sizeof name, "%s", g_evconf_name);
  size_t n = std::strlen(name);
  if (n >= 4 && _stricmp(name + n - 4, ".ini") == 0) name[n - 4] = '\0';
  const char* root = get_qor_root(0);
  std::snprintf(buffer, size, "%s/lib/%s.ini", root ? root : "", name);
  return buffer;
}

void evconf_read_setting(const char* section, const char* key, char* out, size_t size) {
  if (!out || !size) return;
  out[0] = '\0';
  char path[1024];
  evconf_path(path, sizeof path);
  GetPrivateProfileStringA(section, key, "", out, static_cast<DWORD>(size), path);
}

char* al_get_login_name(char* buffer) {
  DWORD n = 321;
  return GetUserNameA(buffer, &n) ? buffer : nullptr;
}

long al_last_system_error() { return static_cast<long>(GetLastError()); }
long al_last_socket_error() { return static_cast<long>(WSAGetLastError()); }

const char* al_current_directory(char* buffer, size_t size) {
  DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
  if (n == 0 || n >= size) buffer[0] = '\0';
  return buffer;
}
