// The porting set's Windows parts: the event configuration file through the
// profile functions, the login name, the last errors, the directory.
// Winsock's header comes before the rest of the system's.
#include <winsock2.h>

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "al_envpath.h"
#include "al_porting.h"
#include "al_porting_int.h"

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
