// File identity keys from the volume serial number and the file index.
#include <windows.h>

#include "al_system.h"

namespace {

bool file_identity(const char* file_name, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE h =
      CreateFileA(file_name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BOOL ok = GetFileInformationByHandle(h, info);
  CloseHandle(h);
  return ok != FALSE;
}

}  // namespace

int32_t file_key32(const char* file_name) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!file_identity(file_name, &info)) return -1;
  uint32_t serial = info.dwVolumeSerialNumber & 0xFF;
  uint32_t index = (info.nFileIndexLow ^ info.nFileIndexHigh) & 0xFFFF;
  return static_cast<int32_t>(((serial + 256) << 16) | index);
}

int64_t file_key64(const char* file_name, int version) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!file_identity(file_name, &info)) return -1;
  uint64_t high = (info.nFileIndexHigh ^ info.dwVolumeSerialNumber) & 0xFFFFFF;
  uint64_t key = (static_cast<uint64_t>(version & 0xFF) << 56) | (high << 32) | info.nFileIndexLow;
  return static_cast<int64_t>(key);
}
