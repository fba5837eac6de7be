#include <sys/stat.h>
#include <unistd.h>

#include "compress_sys.h"

unsigned long long compress_link_count(const char* name) {
  struct stat st;
  if (::stat(name, &st) != 0) return 1;
  return static_cast<unsigned long long>(st.st_nlink);
}

int compress_stdin_is_tty() { return ::isatty(0) ? 1 : 0; }
void compress_binary_std() {}
char compress_separator() { return '/'; }
