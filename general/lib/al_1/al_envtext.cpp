// Portable logic of the registry layer: the view setting and names, product
// key paths, value texts, multi-strings, root comparison, the view suffix of
// global directories and a few text helpers.
#include <strings.h>
#include <cstdio>
#include <cstring>

#include "al_env.h"
#include "al_env_int.h"
#include "al_path.h"

namespace {
int g_view_setting = 0;

// TAIL is compared with the last bytes of TEXT. The length test comes first, so a text shorter
// than TAIL is refused before the pointer can move in front of its start.
bool ends_with_nocase(const char* text, std::size_t length, const char* tail) {
  std::size_t n = std::strlen(tail);
  return length >= n && strncasecmp(text + length - n, tail, n) == 0;
}
}  // namespace

void al_reg_view_reset() { g_view_setting = 0; }
// Zero stands for "nothing chosen" and is answered with the 32-bit view, so callers get a usable
// view in either case.
int al_reg_view() { return g_view_setting ? g_view_setting : AL_REG_VIEW32; }

const char* al_reg_view_name(int view) {
  if (view == AL_REG_VIEW64) return "64-bit";
  if (view == AL_REG_VIEW32) return "32-bit";
  return "32-bit (default)";
}

// A separator is written only in front of a part that is present, so a null or empty KEY or SUBKEY
// leaves no doubled or trailing backslash.
int al_reg_key_path(char* out, std::size_t size, const char* key, const char* subkey) {
  if (!out || size == 0) return -1;
  int n = std::snprintf(out, size, "%s%s%s%s%s", AL_REG_BASE_KEY, key && *key ? "\\" : "",
                        key && *key ? key : "", subkey && *subkey ? "\\" : "",
                        subkey && *subkey ? subkey : "");
  // A cut path would name a different key, so a path that does not fit is emptied and reported as
  // -1.
  if (n < 0 || static_cast<std::size_t>(n) >= size) {
    out[0] = '\0';
    return -1;
  }
  return n;
}

// Converts in place and returns DATA itself. A four-byte number is replaced by its decimal text;
// other data only gets a terminator, which needs one byte of CAPACITY beyond LENGTH.
char* al_reg_value_text(unsigned long type, char* data, std::size_t length, std::size_t capacity) {
  if (!data) return nullptr;
  if (type == AL_REG_TYPE_DWORD && length == 4) {
    // The largest value, 4294967295, takes ten digits and a NUL.
    if (capacity < 12) return nullptr;
    // The bytes are copied out first because the text is printed over them. They are joined lowest
    // byte first: 01 02 00 00 gives 513.
    unsigned char b[4];
    std::memcpy(b, data, 4);
    unsigned long value = b[0] | (b[1] << 8) | (static_cast<unsigned long>(b[2]) << 16) |
                          (static_cast<unsigned long>(b[3]) << 24);
    std::snprintf(data, capacity, "%lu", value);
    return data;
  }
  if (capacity <= length) return nullptr;
  data[length] = '\0';
  return data;
}

long al_reg_pack_multi(int count, const char* const* strings, char* buffer, std::size_t size) {
  std::size_t used = 0;
  for (int i = 0; i < count; ++i) {
    const char* s = strings[i] ? strings[i] : "";
    std::size_t n = std::strlen(s) + 1;
    // The extra 1 keeps room for the closing terminator. "a" and "bc" take 2 + 3 + 1 = 6 bytes.
    if (used + n + 1 > size) return -1;
    std::memcpy(buffer + used, s, n);
    used += n;
  }
  if (used + 1 > size) return -1;
  buffer[used++] = '\0';
  return static_cast<long>(used);
}

// BUFFER must have two bytes beyond LENGTH. COUNT holds the room in POINTERS on entry and the
// number stored on return; false means there were more strings than room. The pointers refer into
// BUFFER.
bool al_reg_unpack_multi(char* buffer, std::size_t length, int* count, const char** pointers) {
  // Two terminators after the data so that a value without its end mark
  // still ends.
  buffer[length] = '\0';
  buffer[length + 1] = '\0';
  int room = *count, found = 0;
  std::size_t at = 0;
  while (at < length && buffer[at]) {
    if (found < room) pointers[found] = buffer + at;
    ++found;
    at += std::strlen(buffer + at) + 1;
  }
  *count = found < room ? found : room;
  return found <= room;
}

int al_env_root_normalise(const char* root, char* out, std::size_t size) {
  std::size_t n = std::strlen(root);
  if (n >= size) return -1;
  for (std::size_t i = 0; i < n; ++i) out[i] = root[i] == '/' ? '\\' : root[i];
  // One trailing separator is dropped, so "C:/" and "c:" compare equal in al_env_same_root.
  if (n > 0 && out[n - 1] == '\\') --n;
  out[n] = '\0';
  return static_cast<int>(n);
}

int al_env_same_root(const char* a, const char* b) {
  char na[AL_ENV_ROOT_MAX], nb[AL_ENV_ROOT_MAX];
  if (!a || !b || al_env_root_normalise(a, na, sizeof na) < 0 ||
      al_env_root_normalise(b, nb, sizeof nb) < 0)
    return 0;
  return strcasecmp(na, nb) == 0;
}

int al_reg_adapt_view_suffix(const char* value, int view, char* out, std::size_t size) {
  const bool want64 = (view & AL_REG_VIEW64) != 0;
  const char* asked = want64 ? "x64" : "x86";
  const char* other = want64 ? "x86" : "x64";
  std::size_t n = std::strlen(value);
  if (ends_with_nocase(value, n, other)) n -= 3;
  if (n + 4 > size) return -1;
  // The length was measured before this point and memmove allows overlap, so OUT may be VALUE
  // itself. For the 64-bit view "lib\x86" is cut to 4 characters and becomes "lib\x64", returning
  // 7.
  std::memmove(out, value, n);
  std::memcpy(out + n, asked, 4);
  return static_cast<int>(n + 3);
}

bool al_quote(char* out, const char* text, std::size_t size) {
  std::size_t n = std::strlen(text);
  if (size < n + 3) return false;
  if (text[0] == '"') {
    std::memmove(out, text, n + 1);
    return true;
  }
  // The text moves before the first quote is written, since OUT and TEXT may be the same buffer
  // and the quote would overwrite the first character.
  std::memmove(out + 1, text, n);
  out[0] = '"';
  out[n + 1] = '"';
  out[n + 2] = '\0';
  return true;
}

char* al_strrepl_char(char from, char to, char* text) {
  for (char* p = text; p && *p; ++p)
    if (*p == from) *p = to;
  return text;
}

char* al_to_slashes(char* text) { return al_strrepl_char('\\', '/', text); }
char* al_to_backslashes(char* text) { return al_strrepl_char('/', '\\', text); }

const char* al_strchr(const char* text, int c) { return text ? std::strchr(text, c) : nullptr; }
const char* al_strrchr(const char* text, int c) { return text ? std::strrchr(text, c) : nullptr; }

char* al_affinity_program_name(const char* program, char* out, std::size_t size) {
  if (!out || size == 0) return out;
  const char* base = path_basename(program ? program : "");
  std::size_t n = std::strlen(base);
  const char* dot = std::strrchr(base, '.');
  // The last extension is dropped, but a leading dot belongs to the name: "a.b.exe" gives "a.b"
  // and ".rc" stays ".rc".
  if (dot && dot != base) n = static_cast<std::size_t>(dot - base);
  std::size_t limit = size - 1 < 1023 ? size - 1 : 1023;
  if (n > limit) n = limit;
  std::memcpy(out, base, n);
  out[n] = '\0';
  return out;
}
