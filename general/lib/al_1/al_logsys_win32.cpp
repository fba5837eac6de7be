// The reporter's platform side on Windows.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "al_logsys.h"

// Wraps the Windows API and the C runtime's descriptor calls for the reporter. The name queries
// fill the caller's buffer or put in a fixed word, and the file functions share plain descriptors
// that the caller opens here and hands back. Folder creation turns Windows error codes into errno
// values, so that callers can handle failures through errno. Nothing is kept between calls.
int log_sys_pid() { return static_cast<int>(GetCurrentProcessId()); }

const char* log_sys_os_user(char* buffer, std::size_t size) {
  // On input n is the buffer's capacity; the call overwrites it with a length.
  DWORD n = static_cast<DWORD>(size);
  if (size == 0 || !GetUserNameA(buffer, &n) || !buffer[0]) std::snprintf(buffer, size, "unknown");
  return buffer;
}

const char* log_sys_host_name(char* buffer, std::size_t size) {
  DWORD n = static_cast<DWORD>(size);
  if (size == 0 || !GetComputerNameA(buffer, &n) || !buffer[0])
    std::snprintf(buffer, size, "unknown_host");
  return buffer;
}

void log_sys_sleep_ms(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

void log_sys_debug_output(const char* text) { OutputDebugStringA(text); }

bool log_sys_windows_temp(char* buffer, std::size_t size) {
  char dir[MAX_PATH];
  UINT n = GetWindowsDirectoryA(dir, sizeof dir);
  // A result of sizeof dir or more is the size needed, which means dir was not filled.
  if (n == 0 || n >= sizeof dir) return false;
  // A text cut to fit counts as failure, since a shortened path would name another folder.
  return std::snprintf(buffer, size, "%s\\temp", dir) < static_cast<int>(size);
}

namespace {
bool is_directory(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

int log_sys_make_dir(const char* path) {
  char part[1024];
  std::size_t len = std::strlen(path);
  if (len == 0 || len >= sizeof part) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // A folder that exists is used as it is: the leading parts of a share
  // ("\\host\share") or of a "\\?\" name are no folders to create.
  if (is_directory(path)) return 0;
  std::memcpy(part, path, len + 1);
  for (std::size_t i = 1; i <= len; ++i) {
    if (part[i] != '/' && part[i] != '\\' && part[i] != '\0') continue;
    char c = part[i];
    part[i] = '\0';
    DWORD attributes = GetFileAttributesA(part);
    // In "C:\logs" the first part is "C:", a drive that cannot be created, so it is passed over.
    bool is_drive = i == 2 && part[1] == ':';
    // Only parts that are absent are created; ERROR_ALREADY_EXISTS covers another process making
    // the folder between the two calls.
    if (!is_drive && attributes == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(part, nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
      return -1;
    }
    part[i] = c;
  }
  // A plain file in the last place passes the loop and is caught here.
  if (!is_directory(path)) {
    errno = ENOTDIR;
    return -1;
  }
  return 0;
}

int log_sys_open_lock_file(const char* path) {
  // Binary mode keeps the bytes as they are, without line-end translation.
  return _open(path, _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int log_sys_open_log_file(const char* path, bool truncate) {
  // Text mode writes each "\n" as two bytes, so file positions can run ahead of the count of
  // characters passed in.
  return _open(path,
               _O_RDWR | _O_CREAT | _O_APPEND | _O_TEXT | _O_NOINHERIT | (truncate ? _O_TRUNC : 0),
               _S_IREAD | _S_IWRITE);
}

// Asking for the end also moves the position there; a read from the beginning needs
// log_sys_seek_start first.
std::int64_t log_sys_end_position(int fd) { return _lseeki64(fd, 0, SEEK_END); }
int log_sys_seek_start(int fd) { return _lseeki64(fd, 0, SEEK_SET) == 0 ? 0 : -1; }
int log_sys_truncate(int fd) { return _chsize(fd, 0); }
int log_sys_read(int fd, char* buffer, int size) {
  return _read(fd, buffer, static_cast<unsigned>(size));
}

int log_sys_write(int fd, const char* data, std::size_t length) {
  return _write(fd, data, static_cast<unsigned>(length));
}
