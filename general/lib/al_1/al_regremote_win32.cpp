// The computer-name forms of the registry text read and of the global
// service directory lookup: another computer's registry is reached through
// its machine hive, connected for each call (a hook may stand in for the
// connection where no remote registry is offered).
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "al_env.h"
#include "al_reg.h"
#include "al_reg_int.h"

namespace {

// Null selects RegConnectRegistry; passing null to al_reg_set_connect_hook goes back to it.
AlRegConnect g_connect = nullptr;

bool is_local(const char* computer) { return !computer || !*computer; }

// The error buffer is optional, and text that is too long is cut but still terminated.
void put_error(char* error_text, std::size_t error_size, const char* text) {
  if (error_text && error_size) std::snprintf(error_text, error_size, "%s", text);
}

}  // namespace

void al_reg_set_connect_hook(AlRegConnect hook) { g_connect = hook; }

LONG al_reg_connect(const char* computer, HKEY* key) {
  *key = nullptr;
  // A hook replaces the system call completely, so it must return a Windows error code and a key
  // that can be closed with RegCloseKey, as callers here do.
  if (g_connect) return g_connect(computer, key);
  return RegConnectRegistryA(computer, HKEY_LOCAL_MACHINE, key);
}

bool al_reg_query_string_on(const char* computer, const char* value_name, char* buffer,
                            std::size_t size, int view, const char* key_path) {
  if (is_local(computer)) return al_reg_query_string(value_name, buffer, size, view, key_path);
  // Cleared before connecting, so a computer that cannot be reached also leaves the output empty.
  if (buffer && size) buffer[0] = '\0';
  HKEY machine;
  if (al_reg_connect(computer, &machine) != ERROR_SUCCESS) return false;
  // Just the connected machine hive is read, so the user-first bit in VIEW has no effect for
  // another computer.
  bool ok = reg_read_text(machine, key_path, value_name, buffer, size, view);
  RegCloseKey(machine);
  return ok;
}

int GetDefaultGlobalTolmDirectoryOn(const char* computer, char* buffer, std::size_t size,
                                    char* error_text, std::size_t error_size, int view) {
  if (is_local(computer))
    return GetDefaultGlobalTolmDirectory(buffer, size, error_text, error_size, view);
  char message[512];
  HKEY machine;
  LONG rc = al_reg_connect(computer, &machine);
  if (rc != ERROR_SUCCESS) {
    std::snprintf(message, sizeof message,
                  "GetDefaultGlobalTolmDirectory: RegConnectRegistry ('%s') failed (last error= %d)",
                  computer, static_cast<int>(rc));
    put_error(error_text, error_size, message);
    return 0;
  }
  // An installation path longer than this array makes the read fail and is reported as unreadable,
  // not shortened.
  char windows[MAX_PATH];
  bool ok = reg_read_text(machine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot",
                          windows, sizeof windows, view);
  // The connection is closed before the result is examined, which covers both outcomes.
  RegCloseKey(machine);
  if (!ok || !windows[0]) {
    std::snprintf(message, sizeof message,
                  "GetDefaultGlobalTolmDirectory: SystemRoot of '%s' could not be read", computer);
    put_error(error_text, error_size, message);
    return 0;
  }
  // The candidate is tested on the local file system, as the local lookup
  // does.
  return reg_default_dir_beside(windows, buffer, size, error_text, error_size, view);
}

int GetGlobalTolmDirectoryOn(const char* computer, char* buffer, std::size_t size,
                             char* error_text, std::size_t error_size, int view) {
  if (is_local(computer))
    return GetGlobalTolmDirectory(0, buffer, size, error_text, error_size, view);
  if (!buffer || size == 0) return 0;
  const char* name = "GenericServiceDirectory";
  // Each lookup below connects anew, so a full fallback makes up to three connections: this view,
  // the other view, then SystemRoot.
  if (al_reg_query_string_on(computer, name, buffer, size, view, AL_REG_BASE_KEY)) return 1;
  // Swaps the view bits and keeps the rest: view 2 becomes 4, view 5 (1 and 4) becomes 3, and view
  // 0 becomes 2.
  const int other = (view & AL_REG_VIEW64) ? (view & ~AL_REG_VIEW64) | AL_REG_VIEW32
                                           : (view & ~AL_REG_VIEW32) | AL_REG_VIEW64;
  char value[AL_ENV_ROOT_MAX];
  // The directory found belongs to the other view, so its suffix is adapted to VIEW before it is
  // returned. A negative result, such as for a failed adaptation, moves on to the default.
  if (al_reg_query_string_on(computer, name, value, sizeof value, other, AL_REG_BASE_KEY) &&
      al_reg_adapt_view_suffix(value, view, buffer, size) >= 0)
    return 1;
  // The adaptation may have written to the buffer before failing, so it is emptied ahead of the
  // last attempt.
  buffer[0] = '\0';
  return GetDefaultGlobalTolmDirectoryOn(computer, buffer, size, error_text, error_size, view);
}
