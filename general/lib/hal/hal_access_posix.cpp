// Access checks where the system has one call for files and directories.
#include <unistd.h>

#include "hal_int.h"

namespace {
int access_bits(int mode) {
  int bits = 0;
  if (mode & 2) bits |= W_OK;
  if (mode & 4) bits |= R_OK;
  return bits ? bits : F_OK;
}
}  // namespace

int hal_crt_access(const char* path, int mode) { return access(path, access_bits(mode)); }

int hal_native_access(const char* path, int mode) { return access(path, access_bits(mode)); }
