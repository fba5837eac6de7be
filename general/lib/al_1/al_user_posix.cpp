// The user environment's platform part without Windows: the user from the
// password database, no name translation, the mask and the directory.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "al_user_int.h"

bool al_user_sys_os_name(char* out, size_t size) {
  if (const passwd* pw = getpwuid(geteuid())) {
    std::snprintf(out, size, "%s", pw->pw_name);
    return true;
  }
  const char* name = std::getenv("LOGNAME");
  if (!name || !*name) return false;
  std::snprintf(out, size, "%s", name);
  return true;
}

bool al_user_sys_sam_name(const char*, char*, size_t) { return false; }

int al_user_sys_umask(int mask) { return static_cast<int>(umask(static_cast<mode_t>(mask))); }

int al_user_sys_current_umask() {
  mode_t mask = umask(0);
  umask(mask);
  return static_cast<int>(mask);
}

int al_user_sys_chdir(const char* path) { return chdir(path) == 0 ? 0 : errno; }
