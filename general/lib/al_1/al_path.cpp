// Path helpers: separators, base and directory names, normalisation and
// absolute paths. Both "/" and "\" separate, whichever platform runs.
#include <cctype>
#include <cstring>

#ifdef _WIN32
#include <direct.h>
#else
#include <unistd.h>
#endif

#include "al_alloc.h"
#include "al_path.h"

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

bool has_drive(const char* s) {
  return std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

bool current_directory(char* buffer, int size) {
#ifdef _WIN32
  return _getcwd(buffer, size) != nullptr;
#else
  return getcwd(buffer, static_cast<size_t>(size)) != nullptr;
#endif
}

int lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

}  // namespace

const char* path_first_sep(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (is_sep(*p)) return p;
  }
  return nullptr;
}

const char* path_last_sep_of(const char* text) { return path_last_sep(text, -1); }

const char* path_last_sep(const char* text, int length) {
  size_t n = length < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length));
  while (n > 0) {
    if (is_sep(text[--n])) return text + n;
  }
  return nullptr;
}

int is_absolute_path(const char* text) {
  if (is_sep(text[0])) return 1;
  return has_drive(text) && is_sep(text[2]) ? 1 : 0;
}

const char* path_basename(const char* text) {
  const char* bang = std::strrchr(text, '!');
  const char* name = bang ? bang + 1 : text;
  const char* sep = path_last_sep_of(name);
  return sep ? sep + 1 : name;
}

char* path_dirname(const char* path, char* out) {
  static char shared[PATH_TEXT_MAX];
  const size_t drive = has_drive(path) ? 2 : 0;
  size_t end = std::strlen(path);
  while (end > drive && is_sep(path[end - 1])) --end;
  size_t sep = end;
  while (sep > drive && !is_sep(path[sep - 1])) --sep;

  // The result is a prefix of PATH of LEN characters, or a root of our own.
  const char* root = nullptr;
  size_t len = 0;
  char drive_root[4] = {path[0], ':', '\\', 0};
  if (sep == drive) {  // no separator before the last name
    if (drive) {
      root = drive_root;
    } else {
      root = is_sep(path[0]) ? "/" : ".";
    }
  } else {
    len = sep - 1;
    while (len > drive && is_sep(path[len - 1])) --len;
    if (len == drive) root = drive ? drive_root : "/";
  }

  char* target = out == nullptr ? shared : out;
  if (root) {
    std::memmove(target, root, std::strlen(root) + 1);
    return target;
  }
  if (target != path && len > PATH_TEXT_MAX - 1) len = PATH_TEXT_MAX - 1;
  std::memmove(target, path, len);
  target[len] = 0;
  return target;
}

int al_optimize_path(const char* source, char* out, size_t size) {
  struct Part {
    const char* text;
    size_t len;
    char sep;  // the separator before it in the source
  };
  // The limit bounds this table; a longer path fails before it overflows.
  Part parts[PATH_MAX_COMPONENTS];
  int kept = 0;
  int count = 0;

  const char* p = source;
  size_t head = 0;  // drive and root, copied as they are
  if (has_drive(p)) head = 2;
  if (head == 0 && is_sep(p[0]) && is_sep(p[1])) {
    head = 2;  // a network name keeps its double separator
  } else if (is_sep(p[head])) {
    ++head;
  }
  p += head;

  char sep = 0;
  while (*p) {
    if (is_sep(*p)) {
      if (!sep) sep = *p;
      ++p;
      continue;
    }
    const char* start = p;
    while (*p && !is_sep(*p)) ++p;
    size_t len = static_cast<size_t>(p - start);
    if (++count > PATH_MAX_COMPONENTS) return -1;
    bool dot = len == 1 && start[0] == '.';
    bool dotdot = len == 2 && start[0] == '.' && start[1] == '.';
    if (dotdot && kept > 0 &&
        !(parts[kept - 1].len == 2 && std::memcmp(parts[kept - 1].text, "..", 2) == 0)) {
      --kept;
    } else if (!dot) {
      parts[kept++] = {start, len, sep ? sep : '\\'};
    }
    sep = 0;
  }

  // A name such as "K:x" that dropped components brought to the front
  // must not read as a drive: it keeps a "." before it.
  const bool guard = head == 0 && kept > 0 && has_drive(parts[0].text);
  size_t total = guard ? 2 : head;
  for (int i = 0; i < kept; ++i) total += (i > 0) + parts[i].len;
  if (total == 0) {
    if (size < 2) return -1;
    std::memcpy(out, ".", 2);
    return 1;
  }
  if (total + 1 > size) return -1;

  // Written left to right: every piece lands at or before where it stood
  // in SOURCE, so OUT may be SOURCE. (A guarded name had at least two
  // characters of dropped components before it.)
  size_t n = 0;
  if (guard) {
    out[n++] = '.';
    out[n++] = parts[0].sep;
  } else {
    std::memmove(out, source, head);
    n = head;
  }
  for (int i = 0; i < kept; ++i) {
    if (i > 0) out[n++] = parts[i].sep;
    std::memmove(out + n, parts[i].text, parts[i].len);
    n += parts[i].len;
  }
  out[n] = 0;
  return static_cast<int>(n);
}

int path_make_absolute(const char* path, char* out) {
  char joined[PATH_TEXT_MAX];
  size_t path_len = std::strlen(path);
  if (is_absolute_path(path)) {
    if (path_len >= PATH_TEXT_MAX) return -1;
    std::memcpy(joined, path, path_len + 1);
  } else {
    char cwd[PATH_TEXT_MAX];
    if (!current_directory(cwd, PATH_TEXT_MAX)) return -1;
    size_t cwd_len = std::strlen(cwd);
    if (cwd_len + 1 + path_len >= PATH_TEXT_MAX) return -1;
    std::memcpy(joined, cwd, cwd_len);
    joined[cwd_len] = '\\';
    std::memcpy(joined + cwd_len + 1, path, path_len + 1);
  }
  return al_optimize_path(joined, out, PATH_TEXT_MAX);
}

int path_same(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return -1;
  // Normalising never adds more than the "." of an empty path.
  size_t size_a = std::strlen(a) + 2;
  size_t size_b = std::strlen(b) + 2;
  constexpr int kFlags = MAL_BASE1 | MAL_FREEABLE;
  char* na = static_cast<char*>(
      mal_malloc(static_cast<long>(size_a), "general/lib/al_1/al_path@197", kFlags, 0, nullptr));
  char* nb = static_cast<char*>(
      mal_malloc(static_cast<long>(size_b), "general/lib/al_1/al_path@198", kFlags, 0, nullptr));
  int result = -1;
  if (na && nb && al_optimize_path(a, na, size_a) >= 0 && al_optimize_path(b, nb, size_b) >= 0) {
    size_t i = 0;
    while (na[i] && lower(na[i]) == lower(nb[i])) ++i;
    result = lower(na[i]) == lower(nb[i]) ? 1 : 0;
  }
  mal_free(na, "general/lib/al_1/al_path@205");
  mal_free(nb, "general/lib/al_1/al_path@206");
  return result;
}
