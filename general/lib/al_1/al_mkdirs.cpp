// Creating directory paths with every missing level.
#include <cctype>
#include <cerrno>
#include <cstring>

#include "al_amt.h"
#include "al_explode.h"
#include "al_stream_int.h"

namespace {

constexpr std::size_t kPathMax = 1024;

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_absolute(const char* p) {
  return is_separator(p[0]) || (std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':');
}

// Creates PATH with every missing level: 1 created, 0 an existing
// directory, -1 failed. The longest prefix that exists and may be read and
// written is kept; every level after it is made.
int local_mkdirs(const char* path) {
  char p[kPathMax + 2];
  int n = al_snprintf(p, sizeof p, "%s%s", is_absolute(path) ? "" : "./", path);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof p) {
    stream_set_errno(ENAMETOOLONG);
    return -1;
  }
  std::size_t len = static_cast<std::size_t>(n);
  while (len > 1 && is_separator(p[len - 1])) p[--len] = '\0';
  al_stat_t st;
  if (stream_local_stat(p, &st, 0) == 0) {
    if (st.st_mode & S_IFDIR) return 0;
    stream_set_errno(EEXIST);  // a file holds the name
    return -1;
  }
  // Back from the end to the first level that is there.
  std::size_t start = len;
  while (start > 0) {
    std::size_t cut = start;
    while (cut > 0 && !is_separator(p[cut - 1])) --cut;
    if (cut == 0) break;
    char keep = p[cut - 1];
    p[cut - 1] = '\0';
    bool there =
        cut - 1 == 0 || (p[cut - 2] == ':' && cut - 1 == 2) || stream_local_access(p, 6) == 0;
    p[cut - 1] = keep;
    start = cut - 1;
    if (there) break;
  }
  // Forward again, one level at a time.
  for (std::size_t i = start + 1; i <= len; ++i) {
    if (i < len && !is_separator(p[i])) continue;
    char keep = p[i];
    p[i] = '\0';
    int r = stream_local_mkdir(p);
    int err = errno;
    p[i] = keep;
    if (r != 0 && err != EEXIST) return -1;
  }
  return 1;
}

}  // namespace

int al_mkdirs(const char* path) {
  if (!path || !*path) {
    stream_set_errno(EINVAL);
    return -1;
  }
  // A name on another host: the file service of that host makes it.
  if (std::strchr(path, '!')) return smkdir(path);
  return local_mkdirs(path);
}

int al_mkdir_mode(const char* path, int mode) {
  int r = al_mkdirs(path);
  if (r < 0) return -1;
  if (std::strchr(path, '!')) return 0;
  if (stream_local_chmod(path, mode & 07777) != 0) {
    int err = errno;
    if (r == 1) stream_local_rmdir(path);
    stream_set_errno(err);
    return -1;
  }
  return 0;
}

// The allocation trace and smkdir make directories with al_mkdirs,
// installed before main; the runtime's link keeps this file in every
// program (al_keep_mkdirs), as their direct calls did.
namespace {
bool install_mkdirs() {
  amt_set_mkdirs(al_mkdirs);
  stream_install_mkdirs(al_mkdirs);
  return true;
}
[[maybe_unused]] const bool g_mkdirs_installed = install_mkdirs();
}  // namespace
extern "C" void al_keep_mkdirs() {}
