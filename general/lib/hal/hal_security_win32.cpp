// Security descriptors of files in SDDL form, account identifiers as text,
// and the system's directory search.
#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "al_errtext.h"
#include "hal_fileio.h"

// Converts between Windows security data and text: an account name to SID text, a file's DACL to
// SDDL and SDDL back to a DACL, and steps a directory search. Text that the system allocates is
// copied into the caller's buffer and released with LocalFree. The account function reports
// through an HRESULT; the two SDDL functions return small codes and set errno when a system call
// fails.
long hal_account_sid_text(const char* account, char* out, unsigned long size) {
  if (!account || !out || !size)
    return static_cast<long>(HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
  out[0] = '\0';
  std::vector<BYTE> sid(64);
  std::vector<char> domain(64);
  for (int tries = 0; tries < 8; ++tries) {
    DWORD sid_size = static_cast<DWORD>(sid.size());
    DWORD domain_size = static_cast<DWORD>(domain.size());
    SID_NAME_USE use;
    if (LookupAccountNameA(nullptr, account, sid.data(), &sid_size, domain.data(), &domain_size,
                           &use))
      break;
    DWORD err = GetLastError();
    if (err != ERROR_INSUFFICIENT_BUFFER) return static_cast<long>(HRESULT_FROM_WIN32(err));
    // The larger of the reported size and twice the old one wins: from 64 bytes, a need of 70
    // gives 128 and a need of 300 gives 300.
    sid.resize(std::max<std::size_t>(sid_size, sid.size() * 2));
    domain.resize(std::max<std::size_t>(domain_size, domain.size() * 2));
  }
  if (!IsValidSid(sid.data())) return static_cast<long>(0x80070523);
  char* text = nullptr;
  if (!ConvertSidToStringSidA(sid.data(), &text))
    return static_cast<long>(HRESULT_FROM_WIN32(GetLastError()));
  // The length leaves out the terminator, so a text of 12 characters needs a size of at least 13.
  std::size_t n = std::strlen(text);
  long result = 0;
  if (n >= size)
    result = static_cast<long>(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  else
    std::memcpy(out, text, n + 1);
  LocalFree(text);
  return result;
}

int hal_set_file_sddl(const char* file, const char* sddl) {
  if (!file || !sddl) return 1;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr)) {
    errno = al_errno_of_syserr(GetLastError());
    return 1;
  }
  BOOL ok = SetFileSecurityA(file, DACL_SECURITY_INFORMATION, sd);
  // Read before LocalFree, which may change the last error.
  DWORD err = GetLastError();
  LocalFree(sd);
  if (!ok) {
    errno = al_errno_of_syserr(err);
    SetLastError(err);
    return 1;
  }
  return 0;
}

int hal_get_file_sddl(const char* file, char* out, unsigned long* size) {
  if (!file || !size) return -1;
  DWORD needed = 0;
  // With no buffer this call only reports the size needed; a size still 0 means a real failure.
  GetFileSecurityA(file, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) {
    errno = al_errno_of_syserr(GetLastError());
    return -1;
  }
  std::vector<BYTE> sd(needed);
  if (!GetFileSecurityA(file, DACL_SECURITY_INFORMATION, sd.data(), needed, &needed)) {
    errno = al_errno_of_syserr(GetLastError());
    return -1;
  }
  char* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
          sd.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    errno = al_errno_of_syserr(GetLastError());
    return -1;
  }
  // Counts the terminator. On -2 this count goes back through size, so the caller can allocate and
  // call again.
  unsigned long n = static_cast<unsigned long>(std::strlen(text)) + 1;
  int result = 0;
  if (!out || *size < n) {
    *size = n;
    result = -2;
  } else {
    std::memcpy(out, text, n);
  }
  LocalFree(text);
  return result;
}

// The name lies inside the caller's data, so the next call overwrites it.
const char* hal_findnext_name(void* find_handle, void* data) {
  auto* d = static_cast<WIN32_FIND_DATAA*>(data);
  if (!d || !FindNextFileA(static_cast<HANDLE>(find_handle), d)) return nullptr;
  return d->cFileName;
}

int hal_findclose(void* find_handle) {
  return FindClose(static_cast<HANDLE>(find_handle)) ? 0 : -1;
}
