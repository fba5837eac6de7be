// Bounded search, replace and trim of texts, and two-part formatting.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "al_str.h"

namespace {

// Text helpers that work in buffers the caller owns and allocate nothing themselves. Searches
// answer with a position or a pointer into the given text, and trims either shorten in place or
// report a length. They differ in what they trim: blanks and tabs through this test, whatever
// isspace accepts in str_rtrim, and spaces alone in str_rtrim_blanks.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

size_t str_replace_all(const char* text, char* out, size_t size, const char* old_part,
                       const char* new_part) {
  if (size == 0) return 0;
  const size_t old_len = std::strlen(old_part);
  const size_t new_len = std::strlen(new_part);
  size_t n = 0;
  auto put = [&](const char* p, size_t len) {
    // n never passes size - 1, so this cannot wrap, and one byte is left for the NUL.
    size_t room = size - 1 - n;
    if (len > room) len = room;
    std::memcpy(out + n, p, len);
    n += len;
  };
  const char* p = text;
  while (*p && n < size - 1) {
    // An empty old part would match without moving p, so it counts as no match and the text is
    // copied as it is.
    if (old_len != 0 && std::strncmp(p, old_part, old_len) == 0) {
      put(new_part, new_len);
      p += old_len;
    } else {
      put(p, 1);
      ++p;
    }
  }
  out[n] = 0;
  return n;
}

int str_index(const char* text, const char* part) {
  if (*part == 0) return 0;
  const char* hit = std::strstr(text, part);
  // Positions count from 1, leaving 0 for no match: "b" in "abc" gives 2.
  return hit ? static_cast<int>(hit - text) + 1 : 0;
}

const char* str_nfind(const char* text, const char* part, size_t limit) {
  const size_t part_len = std::strlen(part);
  if (part_len == 0) return text;
  const size_t len = strnlen(text, limit);
  // Adding on the left avoids an unsigned wrap when the part is longer than the text.
  for (size_t i = 0; i + part_len <= len; ++i) {
    if (std::memcmp(text + i, part, part_len) == 0) return text + i;
  }
  return nullptr;
}

size_t str_trimmed_len(const char* text, size_t limit) {
  size_t len = strnlen(text, limit);
  while (len > 0 && is_blank(text[len - 1])) --len;
  return len;
}

char* str_rtrim(char* text) {
  size_t len = std::strlen(text);
  while (len > 0 && std::isspace(static_cast<unsigned char>(text[len - 1]))) --len;
  text[len] = 0;
  return text;
}

char* str_rtrim_blanks(char* text) {
  size_t len = std::strlen(text);
  while (len > 0 && text[len - 1] == ' ') --len;
  text[len] = 0;
  return text;
}

const char* str_trim_to_slashes(const char* text, char* buffer) {
  size_t len = std::strlen(text);
  bool trailing_blank = len > 0 && is_blank(text[len - 1]);
  // With nothing to change, the caller's own pointer comes back and the buffer stays unwritten, so
  // use the returned pointer.
  if (!trailing_blank && std::strchr(text, '\\') == nullptr) return text;
  len = str_trimmed_len(text, len);
  // The buffer must hold 1024 bytes.
  if (len > 1023) len = 1023;
  for (size_t i = 0; i < len; ++i) buffer[i] = text[i] == '\\' ? '/' : text[i];
  buffer[len] = 0;
  return buffer;
}

char* str_unbackslash_pairs(char* text) {
  char* w = text;
  for (const char* r = text; *r; ++r) {
    *w++ = *r;
    // Skipping the second of a pair turns three backslashes into two.
    if (r[0] == '\\' && r[1] == '\\') ++r;
  }
  *w = 0;
  return text;
}

int fmt2(char* buffer, size_t size, const char* format1, va_list args1, const char* format2,
         va_list args2) {
  int first = std::vsnprintf(buffer, size, format1, args1);
  if (first < 0) {
    if (size > 0) buffer[0] = 0;
    return first;
  }
  // When the first text fills the buffer, the second is not formatted and its length is not
  // counted.
  if (static_cast<size_t>(first) + 1 >= size) return first;
  int second = std::vsnprintf(buffer + first, size - static_cast<size_t>(first), format2, args2);
  if (second < 0) {
    buffer[first] = 0;
    return second;
  }
  return first + second;
}
