// Exact file times on Windows: the times of the file's own handle, as UTC
// seconds, replace those of the run-time library's status.
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "al_errtext.h"
#include "al_stream_int.h"

namespace {

std::uint64_t as_u64(const FILETIME& ft) {
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

bool correct_stat_timestamps(HANDLE h, al_stat_t* st) {
  FILETIME created, accessed, written;
  if (!GetFileTime(h, &created, &accessed, &written)) {
    al_debug_trace(0x80000,
                   "correct_stat_timestamps(): timestamps not corrected, no correct timestamps "
                   "retreived, handle '%p', error %lu\n",
                   static_cast<void*>(h), GetLastError());
    return false;
  }
  // The run-time library leaves the inode 0 and the link count 1 on
  // Windows; the file index stands in for the inode (its low 16 bits, the
  // width of the field), so that files can be told apart by identity, and
  // the file system's count of names gives the links.
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(h, &info)) {
    st->st_ino = static_cast<_ino_t>(info.nFileIndexLow);
    // The field is a short; a count beyond it (a directory with very many
    // subdirectories) stays at the field's largest value.
    if (info.nNumberOfLinks > 0)
      st->st_nlink =
          static_cast<short>(info.nNumberOfLinks > 0x7FFF ? 0x7FFF : info.nNumberOfLinks);
  }
  st->st_atime = al_filetime_to_unix(as_u64(accessed));
  st->st_mtime = al_filetime_to_unix(as_u64(written));
  st->st_ctime = al_filetime_to_unix(as_u64(created));
  return true;
}

}  // namespace

int stream_correct_path_times(const char* path, al_stat_t* st) {
  DWORD attributes = (st->st_mode & _S_IFDIR) ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL;
  HANDLE h = CreateFileA(path, FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    al_debug_trace(0x80000,
                   "system_stat(): timestamps not corrected, since file could not be opened: %s, "
                   "error %lu\n",
                   path, err);
    if (err == ERROR_ACCESS_DENIED) return 0;
    stream_set_errno(err == ERROR_FILE_NOT_FOUND ? ENOENT : EBADF);
    return -1;
  }
  int rc = 0;
  if (!correct_stat_timestamps(h, st)) {
    al_debug_trace(0x80000, "system_stat(): timestamps not corrected for file: %s\n", path);
    rc = -1;
  }
  if (!CloseHandle(h)) {
    al_debug_trace(0x80000,
                   "system_stat(): file could not be closed after retrieving filestamps: %s, error "
                   "%lu\n",
                   path, GetLastError());
    rc = -1;
  }
  if (rc != 0) stream_set_errno(EBADF);
  return rc;
}

int stream_correct_fd_times(int fd, al_stat_t* st) {
  intptr_t osf = _get_osfhandle(fd);
  if (osf == -1 || osf == 0) {
    al_debug_trace(0x80000,
                   "stream_fstat(): timestamps not corrected, no proper handle available (descr "
                   "'%d'), error %d\n",
                   fd, static_cast<int>(GetLastError()));
    return 0;
  }
  if (!correct_stat_timestamps(reinterpret_cast<HANDLE>(osf), st)) {
    al_debug_trace(0x80000, "stream_fstat(): timestamps not corrected for stream (handle '%d')\n",
                   fd);
    stream_set_errno(EBADF);
    return -1;
  }
  return 0;
}
