// The product's global directories on this machine: read from the
// registry in the asked view, else taken over from the other view, else
// the default beside the Windows directory.
#include <windows.h>

#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "al_env.h"
#include "al_reg.h"
#include "al_reg_int.h"

namespace {
const char* value_name_of(int kind) {
  return kind == 1 ? "GlobalTolmWindowsDirectory" : "GenericServiceDirectory";
}

void put_error(char* error_text, std::size_t error_size, const char* text) {
  if (error_text && error_size) std::snprintf(error_text, error_size, "%s", text);
}
}  // namespace

int reg_default_dir_beside(const char* windows, char* buffer, std::size_t size,
                           char* error_text, std::size_t error_size, int view) {
  char message[256];
  const bool x64 = (view & AL_REG_VIEW32) == 0 && (view & AL_REG_VIEW64) != 0;
  char result[MAX_PATH + 32];
  std::snprintf(result, sizeof result, "%s%s", windows, x64 ? "\\tolmx64" : "\\tolm");
  DWORD attributes = GetFileAttributesA(result);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      _access(result, 6) != 0)
    std::snprintf(result, sizeof result, "%.2s%s", windows,
                  x64 ? "\\Tarvex\\Dorvik\\commonx64" : "\\Tarvex\\Dorvik\\commonx86");
  std::size_t wanted = std::strlen(result) + 1;
  if (!buffer || wanted > size) {
    std::snprintf(message, sizeof message,
                  "GetDefaultGlobalTolmDirectory: Buffer aBuffer too small (wanted %lu, have %lu "
                  "bytes)",
                  static_cast<unsigned long>(wanted), static_cast<unsigned long>(size));
    put_error(error_text, error_size, message);
    return 0;
  }
  std::memcpy(buffer, result, wanted);
  return 1;
}

int GetDefaultGlobalTolmDirectory(char* buffer, std::size_t size, char* error_text,
                                  std::size_t error_size, int view) {
  char windows[MAX_PATH];
  char message[256];
  UINT n = GetSystemWindowsDirectoryA(windows, sizeof windows);
  if (n == 0 || n >= sizeof windows) {
    std::snprintf(
        message, sizeof message,
        "GetDefaultGlobalTolmDirectory: GetSystemWindowsDirectory failed (last error= %d)",
        static_cast<int>(GetLastError()));
    put_error(error_text, error_size, message);
    return 0;
  }
  return reg_default_dir_beside(windows, buffer, size, error_text, error_size, view);
}

int GetGlobalTolmDirectory(int kind, char* buffer, std::size_t size, char* error_text,
                           std::size_t error_size, int view) {
  if (!buffer || size == 0) return 0;
  const char* name = value_name_of(kind);
  if (al_reg_query_string(name, buffer, size, view, AL_REG_BASE_KEY)) return 1;
  const int other = (view & AL_REG_VIEW64) ? (view & ~AL_REG_VIEW64) | AL_REG_VIEW32
                                           : (view & ~AL_REG_VIEW32) | AL_REG_VIEW64;
  char value[AL_ENV_ROOT_MAX];
  if (al_reg_query_string(name, value, sizeof value, other, AL_REG_BASE_KEY) &&
      al_reg_adapt_view_suffix(value, view, buffer, size) >= 0)
    return 1;
  buffer[0] = '\0';
  return GetDefaultGlobalTolmDirectory(buffer, size, error_text, error_size, view);
}

int get_generic_service_directory(char* buffer, std::size_t size) {
  return GetGlobalTolmDirectory(0, buffer, size, nullptr, 0, al_reg_view());
}

int SetGlobalTolmDirectoryEx(int kind, const char* value, int view) {
  if (!value) return 0;
  return al_reg_set_value(nullptr, AL_REG_BASE_KEY, value_name_of(kind), value,
                          static_cast<DWORD>(std::strlen(value) + 1), REG_SZ,
                          (view & (AL_REG_VIEW32 | AL_REG_VIEW64)) | AL_REG_MACHINE)
             ? 1
             : 0;
}

int SetGlobalTolmDirectory(int kind, const char* value) {
  return SetGlobalTolmDirectoryEx(kind, value, al_reg_view());
}

bool al_get_message_window_size(int* out) {
  if (!out) return false;
  const int view = al_reg_view();
  std::int32_t value = 0;
  if (!al_reg_get_product_value(nullptr, "Configuration", "MessageWindowSize", &value,
                                sizeof value, (view ? view : 4) | 1))
    return false;
  *out = value;
  return true;
}
