// Putting a directory into the system library path (PATH).
#include "al_syslib.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_envpath.h"
#include "al_log.h"

namespace {
// True when the ";"-separated PATH holds DIRECTORY as a whole element.
bool holds_element(const char* path, const char* directory) {
  std::size_t length = std::strlen(directory);
  for (const char* entry = path; *entry;) {
    const char* end = std::strchr(entry, ';');
    std::size_t n = end ? static_cast<std::size_t>(end - entry) : std::strlen(entry);
    // Comparing lengths first keeps "C:\lib" from matching the start of "C:\library".
    if (n == length && strncasecmp(entry, directory, length) == 0) return true;
    if (!end) break;
    entry = end + 1;
  }
  return false;
}

void to_backslashes(std::string& text) {
  for (char& c : text)
    if (c == '/') c = '\\';
}
}  // namespace

int al_syslib_path_value(const char* old_path, const char* directory, int flags, char* out,
                         std::size_t size) {
  // Every return of 0 below thus leaves OUT empty.
  if (size) out[0] = '\0';
  if (!directory || !*directory) return 0;
  std::string dir = directory;
  to_backslashes(dir);
  std::string value;
  if (!old_path || !*old_path || (flags & SYSLIB_PATH_REPLACE)) {
    value = dir;
  } else {
    std::string old = old_path;
    // Both sides need the same separators for the comparison, so "C:/lib" is found as "C:\lib". A
    // new value therefore carries the old elements with backslashes too.
    to_backslashes(old);
    // A directory already present keeps its place, even with SYSLIB_PATH_PREPEND.
    if (holds_element(old.c_str(), dir.c_str())) return 0;
    value = (flags & SYSLIB_PATH_PREPEND) ? dir + ";" + old : old + ";" + dir;
  }
  std::snprintf(out, size, "%s", value.c_str());
  return 1;
}

void setSystemLibPath(const char* directory, int flags) {
  const char* current = std::getenv("PATH");
  std::string old = current ? current : "";  // the next setenv invalidates CURRENT
  // Larger than SYSLIB_PATH_MAX, so that an overlong value arrives long enough for the check below
  // to notice it. Being static, it is shared by all calls, which must not overlap.
  static char value[64 * 1024];
  if (!al_syslib_path_value(current ? old.c_str() : nullptr, directory, flags, value, sizeof value))
    return;
  if (std::strlen(value) > static_cast<std::size_t>(SYSLIB_PATH_MAX)) {
    // The cut counts characters and takes no notice of ";", so the last element may be shortened.
    value[SYSLIB_PATH_MAX] = '\0';
    al_setenv("PATH", value, true);
    log_mesg(__FILE__, __LINE__, "setSystemLibPath", LOG_KW_LOG | LOG_KW_WARNING,
             "Value of environment variable %s exceeds maximum of %d characters, and is "
             "truncated to '%s'.",
             "PATH", SYSLIB_PATH_MAX, value);
    return;
  }
  al_setenv("PATH", value, true);
}
