// The shm_config file: its creation with the one comment line.
#include <sys/stat.h>

#include <cstdio>

#include "al_shm_int.h"

int shm_create_config(const char* path, const char* program) {
#ifndef _WIN32
  mode_t old = umask(022);
#endif
  std::FILE* f = std::fopen(path, "wt");
#ifndef _WIN32
  umask(old);
#endif
  if (!f) return -1;
  int w =
      std::fprintf(f, "# Do not remove this file, it is used by %s\n\n", program ? program : "");
  int c = std::fclose(f);
  return (w < 0 || c != 0) ? -1 : 0;
}
