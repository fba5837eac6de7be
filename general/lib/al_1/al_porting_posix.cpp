// The porting set's parts elsewhere: no profile files, the login name of
// the process's user, errno for the last errors, the directory.
#include <pwd.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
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
  if (n >= 4 && strcasecmp(name + n - 4, ".ini") == 0) name[n - 4] = '\0';
  const char* root = get_qor_root(0);
  std::snprintf(buffer, size, "%s/lib/%s.ini", root ? root : "", name);
  return buffer;
}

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
