// The environment paths where there is no registry: the process
// environment and the file system alone.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_envpath_int.h"

// Registry lookups answer false and leave OUT untouched; the rest are thin wrappers over system
// calls that share no state.
bool al_envpath_registry_value(const char*, char*, std::size_t) { return false; }

bool al_envpath_registry_root(char*, std::size_t) { return false; }

bool al_envpath_system_tmp(char* out, std::size_t size) {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. A path of SIZE bytes or more gives false, though its cut copy
  // stays in OUT.
  int n = std::snprintf(out, size, "%s", tmp && *tmp ? tmp : "/tmp");
  return n > 0 && static_cast<std::size_t>(n) < size;
}

int al_envpath_putenv(const char* name, const char* value) {
  // setenv would keep an empty VALUE as a set variable, so removal needs unsetenv.
  return *value ? setenv(name, value, 1) : unsetenv(name);
}

bool al_envpath_is_dir(const char* path) {
  struct stat st;
  // stat follows symbolic links, so a link to a directory counts.
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int al_envpath_mkdir(const char* path) { return mkdir(path, 0777); }

bool al_envpath_hostname(char* out, std::size_t size) {
  bool ok = gethostname(out, size) == 0;
  // gethostname may leave a cut name unterminated.
  if (size) out[size - 1] = '\0';
  if (!ok && size) out[0] = '\0';
  return ok;
}

void al_envpath_set_hosted() {}
