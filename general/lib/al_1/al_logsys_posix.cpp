// The reporter's platform side on POSIX systems.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "al_logsys.h"

// Wraps POSIX calls for the reporter. The name queries fill the caller's buffer and put in a fixed
// word when the system gives none, and the file functions work on plain descriptors that the
// caller opens here and hands back. No state is kept between calls, and a failing file call leaves
// its reason in errno.
int log_sys_pid() { return static_cast<int>(getpid()); }

const char* log_sys_os_user(char* buffer, std::size_t size) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char scratch[1024];
  // A lookup that fails, finds no entry or needs more than the 1024 bytes of scratch space gives
  // "unknown".
  if (getpwuid_r(geteuid(), &pw, scratch, sizeof scratch, &found) == 0 && found &&
      found->pw_name[0])
    std::snprintf(buffer, size, "%s", found->pw_name);
  else
    std::snprintf(buffer, size, "unknown");
  return buffer;
}

const char* log_sys_host_name(char* buffer, std::size_t size) {
  if (size == 0 || gethostname(buffer, size) != 0 || !buffer[0])
    std::snprintf(buffer, size, "unknown_host");
  buffer[size - 1] = '\0';
  return buffer;
}

void log_sys_sleep_ms(int milliseconds) {
  // The nanosecond part must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
  struct timespec ts = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

// There is no debugger output stream here; the text is dropped.
void log_sys_debug_output(const char*) {}

bool log_sys_windows_temp(char*, std::size_t) { return false; }

int log_sys_make_dir(const char* path) {
  char part[1024];
  std::size_t len = std::strlen(path);
  if (len == 0 || len >= sizeof part) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(part, path, len + 1);
  // Starting at 1 skips the leading slash of an absolute path; running to len includes the last
  // folder. "/a/b" creates "/a", then "/a/b".
  for (std::size_t i = 1; i <= len; ++i) {
    if (part[i] != '/' && part[i] != '\0') continue;
    char c = part[i];
    part[i] = '\0';
    if (mkdir(part, 0777) != 0 && errno != EEXIST) return -1;
    part[i] = c;
  }
  // EEXIST above also covers a plain file of that name, so the result is checked to be a folder.
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  return 0;
}

int log_sys_open_lock_file(const char* path) {
  return open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

int log_sys_open_log_file(const char* path, bool truncate) {
  // With O_APPEND each write goes to the end, wherever log_sys_seek_start left the position.
  return open(path, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0666);
}

std::int64_t log_sys_end_position(int fd) { return lseek(fd, 0, SEEK_END); }
int log_sys_seek_start(int fd) { return lseek(fd, 0, SEEK_SET) == 0 ? 0 : -1; }
int log_sys_truncate(int fd) { return ftruncate(fd, 0); }
int log_sys_read(int fd, char* buffer, int size) {
  return static_cast<int>(read(fd, buffer, static_cast<std::size_t>(size)));
}

int log_sys_write(int fd, const char* data, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = write(fd, data + done, length - done);
    // A signal before the first byte is retried, and a short write continues from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<int>(done);
}
