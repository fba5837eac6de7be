// Security descriptors and the system's directory search are Windows
// matters; elsewhere they fail.
#include <cerrno>

#include "hal_fileio.h"

long hal_account_sid_text(const char*, char* out, unsigned long size) {
  if (out && size) out[0] = '\0';
  return static_cast<long>(0x80004001L);  // not implemented
}

int hal_set_file_sddl(const char*, const char*) {
  errno = ENOSYS;
  return 1;
}

int hal_get_file_sddl(const char*, char*, unsigned long*) {
  errno = ENOSYS;
  return -1;
}

const char* hal_findnext_name(void*, void*) { return nullptr; }

int hal_findclose(void*) {
  errno = ENOSYS;
  return -1;
}
