// The porting set's parts elsewhere: no profile files, the login name of
// the process's user, errno for the last errors, the directory.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "al_envpath.h"
#include "al_porting.h"
#include "al_porting_int.h"

void evconf_read_setting(const char*, const char*, char* out, size_t size) {
  if (out && size) out[0] = '\0';
}

char* al_get_login_name(char* buffer) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char work[1024];
  if (getpwuid_r(getuid(), &pw, work, sizeof work, &found) != 0 || !found) return nullptr;
  std::snprintf(buffer, 321, "%s", found->pw_name);
  return buffer;
}

long al_last_system_error() { return errno; }
long al_last_socket_error() { return errno; }

const char* al_current_directory(char* buffer, size_t size) {
  if (!getcwd(buffer, size)) buffer[0] = '\0';
  return buffer;
}
