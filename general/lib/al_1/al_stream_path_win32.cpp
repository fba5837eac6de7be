// Local file operations on Windows.
#include <windows.h>

#include <direct.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "al_errtext.h"
#include "al_stream_int.h"

namespace {

int checked(int r) {
  if (r != 0) stream_set_errno(errno);
  return r == 0 ? 0 : -1;
}

int failed() {
  stream_set_errno(al_errno_of_syserr(GetLastError()));
  return -1;
}

// A handle for PATH, a file or a directory, with ACCESS.
HANDLE open_existing(const char* path, DWORD access) {
  return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

// Windows has no symbolic links in the sense of the link flag.
int stream_local_stat(const char* path, al_stat_t* st, int /*link*/) {
  return system_stat(path, st);
}

int stream_local_chmod(const char* path, int mode) { return checked(::_chmod(path, mode)); }
int stream_local_remove(const char* path) { return checked(::remove(path)); }
int stream_local_rmdir(const char* path) { return checked(::_rmdir(path)); }
int stream_local_mkdir(const char* path) { return checked(::_mkdir(path)); }

// Opening the object for the access asked checks the access rights too,
// which the attribute test of the run-time library does not.
int stream_local_access(const char* path, int mode) {
  DWORD access = ((mode & 2) ? GENERIC_WRITE : 0) | ((mode & 4) ? GENERIC_READ : 0);
  HANDLE h = open_existing(path, access);
  if (h == INVALID_HANDLE_VALUE) return failed();
  CloseHandle(h);
  return 0;
}

int stream_local_same_file(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  HANDLE ha = open_existing(a, FILE_READ_ATTRIBUTES);
  if (ha == INVALID_HANDLE_VALUE) return 0;
  BOOL oka = GetFileInformationByHandle(ha, &ia);
  CloseHandle(ha);
  HANDLE hb = open_existing(b, FILE_READ_ATTRIBUTES);
  if (hb == INVALID_HANDLE_VALUE) return 0;
  BOOL okb = GetFileInformationByHandle(hb, &ib);
  CloseHandle(hb);
  return oka && okb && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

int stream_local_rename(const char* from, const char* to) {
  if (!MoveFileExA(from, to,
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
    return failed();
  return 0;
}

namespace {
int g_fault_after = 0;    // the listing seam: steps before the fault
DWORD g_fault_error = 0;  // its Windows error; 0: no fault

// FindNextFileA, or the seam's failure once its steps have passed.
BOOL next_entry(HANDLE h, WIN32_FIND_DATAA* data, int step) {
  if (g_fault_error && step >= g_fault_after) {
    SetLastError(g_fault_error);
    return FALSE;
  }
  return FindNextFileA(h, data);
}
}  // namespace

void stream_seam_fail_listing(int after, unsigned long error) {
  g_fault_after = after;
  g_fault_error = error;
}

int stream_local_list(const char* path, StreamDirAdd add, void* context) {
  // The name \\. lists the drives: each root (C:\) as a directory.
  if (std::strcmp(path, "\\\\.") == 0) {
    char roots[128];
    DWORD n = GetLogicalDriveStringsA(sizeof roots, roots);
    if (n == 0) return failed();
    if (n >= sizeof roots) {  // more roots than the list holds
      stream_set_errno(ENOMEM);
      return -1;
    }
    for (const char* root = roots; *root; root += std::strlen(root) + 1)
      add(context, root, true, 0, false);
    return 0;
  }
  std::string pattern = path;
  if (!pattern.empty() && pattern.back() != '/' && pattern.back() != '\\') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    int e = al_errno_of_syserr(err);
    stream_set_errno(e == ENOENT || e == ENOMEM ? e : EINVAL);
    return -1;
  }
  int step = 0;
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    bool is_dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    add(context, data.cFileName, is_dir, static_cast<long>(data.nFileSizeLow),
        (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0);
  } while (next_entry(h, &data, ++step));
  // The listing ends with ERROR_NO_MORE_FILES; any other error is one.
  DWORD err = GetLastError();
  FindClose(h);
  if (err == ERROR_NO_MORE_FILES) return 0;
  stream_set_errno(al_errno_of_syserr(err));
  return -1;
}

int stream_local_driveinfo(const char* root, int* type, char* volume, std::size_t size,
                           unsigned long* serial) {
  UINT t = GetDriveTypeA(root);
  if (t == DRIVE_UNKNOWN || t == DRIVE_NO_ROOT_DIR) {
    stream_set_errno(ENOENT);
    return -1;
  }
  if (type) *type = static_cast<int>(t);
  char name[MAX_PATH + 1] = "";
  DWORD number = 0;
  if (!GetVolumeInformationA(root, name, sizeof name, &number, nullptr, nullptr, nullptr, 0))
    return failed();
  if (volume && size) std::snprintf(volume, size, "%s", name);
  if (serial) *serial = number;
  return 0;
}
