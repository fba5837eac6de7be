// Local file operations on POSIX systems.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "al_stream_int.h"

namespace {

int checked(int r) {
  if (r != 0) stream_set_errno(errno);
  return r == 0 ? 0 : -1;
}

}  // namespace

int stream_local_stat(const char* path, al_stat_t* st, int link) {
  return checked(link ? ::lstat(path, st) : ::stat(path, st));
}

int stream_local_chmod(const char* path, int mode) {
  return checked(::chmod(path, static_cast<mode_t>(mode)));
}

// Directories are removed by stream_local_rmdir only, as on Windows.
int stream_local_remove(const char* path) { return checked(::unlink(path)); }
int stream_local_rmdir(const char* path) { return checked(::rmdir(path)); }
int stream_local_mkdir(const char* path) { return checked(::mkdir(path, 0777)); }

int stream_local_access(const char* path, int mode) {
  int bits = ((mode & 2) ? W_OK : 0) | ((mode & 4) ? R_OK : 0);
  return checked(::access(path, bits ? bits : F_OK));
}

int stream_local_same_file(const char* a, const char* b) {
  struct stat sa, sb;
  if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0) return 0;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int stream_local_rename(const char* from, const char* to) { return checked(::rename(from, to)); }

namespace {
int g_fault_after = 0;  // the listing seam: steps before the fault
int g_fault_error = 0;  // its errno; 0: no fault

// readdir, or the seam's failure once its steps have passed.
struct dirent* next_entry(DIR* d, int step) {
  if (g_fault_error && step >= g_fault_after) {
    errno = g_fault_error;
    return nullptr;
  }
  return ::readdir(d);
}
}  // namespace

void stream_seam_fail_listing(int after, unsigned long error) {
  g_fault_after = after;
  g_fault_error = static_cast<int>(error);
}

// readdir gives NULL both at the end and on an error: errno, cleared before
// each call, tells them apart.
int stream_local_list(const char* path, StreamDirAdd add, void* context) {
  std::string dir = *path ? path : ".";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return checked(-1);
  int err = 0;
  for (int step = 0;; ++step) {
    errno = 0;
    struct dirent* e = next_entry(d, step);
    if (!e) {
      err = errno;
      break;
    }
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    std::string full = dir + "/" + name;
    if (::stat(full.c_str(), &st) != 0) continue;  // gone meanwhile, or a dangling link
    add(context, name.c_str(), S_ISDIR(st.st_mode), static_cast<long>(st.st_size),
        !(st.st_mode & S_IWUSR));
  }
  ::closedir(d);
  if (err == 0) return 0;
  stream_set_errno(err);
  return -1;
}

// Drives and volumes are a Windows matter.
int stream_local_driveinfo(const char*, int*, char*, std::size_t, unsigned long*) {
  stream_set_errno(ENOSYS);
  return -1;
}
