// Finding a program object by its module name: the first candidate of the
// logical name "F_OBJ:<name>" that opens for reading.
#include <cerrno>
#include <cstring>

#include "al_misc.h"
#include "al_stream_int.h"

namespace {

bool opens_for_reading(const char* path) {
  if (std::strchr(path, '!')) {  // on another host: through the file server
    STREAM* s = sopen(path, "r", 0);
    if (!s) return false;
    sclose(s);
    return true;
  }
  int fd = stream_open_path(path, SO_RDONLY | SO_BINARY);
  if (fd < 0) return false;
  // Some systems open a directory for reading too; it is no object.
  al_stat_t st;
  bool directory = al_fstat(fd, &st) == 0 && (st.st_mode & S_IFMT) == S_IFDIR;
  stream_fd_close(fd);
  return !directory;
}

}  // namespace

int find_object(const char* name, char* buffer, std::size_t size) {
  if (buffer && size) buffer[0] = '\0';
  if (!name || !buffer || !size) {
    stream_set_errno(EINVAL);
    return 0;
  }
  char logical[1024];
  if (al_snprintf(logical, sizeof logical, "F_OBJ:%s", name) >= static_cast<int>(sizeof logical)) {
    stream_set_errno(ENAMETOOLONG);
    return 0;
  }
  char candidate[1024];
  for (int i = 0; stream_explode_candidate(logical, "_find_object", i, candidate, sizeof candidate);
       ++i) {
    if (!opens_for_reading(candidate)) continue;
    std::size_t n = std::strlen(candidate);
    // A cut path would name another file: refuse it whole.
    if (n >= size) {
      stream_set_errno(ENAMETOOLONG);
      return 0;
    }
    std::memcpy(buffer, candidate, n + 1);
    return 1;
  }
  return 0;
}
