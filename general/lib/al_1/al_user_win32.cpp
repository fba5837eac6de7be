// The user environment's Windows part: the user's name, its SAM-compatible
// form, the file-creation mask and the working directory.
#include <windows.h>
// After windows.h: the security library's name translation.
#define SECURITY_WIN32
#include <direct.h>
#include <io.h>
#include <security.h>

#include <cstdio>

#include "al_user_int.h"

bool al_user_sys_os_name(char* out, size_t size) {
  char name[321];
  DWORD length = sizeof name;
  if (!GetUserNameA(name, &length)) return false;
  std::snprintf(out, size, "%s", name);
  return true;
}

bool al_user_sys_sam_name(const char* name, char* out, size_t size) {
  if (!name || !*name) return false;
  char sam[1024];
  ULONG length = sizeof sam;
  // A name in principal form ("user@domain") or already a SAM name.
  if (!TranslateNameA(name, NameUserPrincipal, NameSamCompatible, sam, &length)) {
    length = sizeof sam;
    if (!TranslateNameA(name, NameUnknown, NameSamCompatible, sam, &length)) return false;
  }
  std::snprintf(out, size, "%s", sam);
  return true;
}

int al_user_sys_umask(int mask) { return _umask(mask); }

int al_user_sys_current_umask() {
  int mask = _umask(0);
  _umask(mask);
  return mask;
}

int al_user_sys_chdir(const char* path) {
  if (SetCurrentDirectoryA(path)) {
    _chdir(path);
    return 0;
  }
  return static_cast<int>(GetLastError());
}
