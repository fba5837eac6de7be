// The argument-vector tokenizer: one pass to count and measure, one to cut.
#include "al_argls.h"

#include <cstddef>
#include <cstring>

#include "al_alloc.h"

namespace {

// Cuts a text into tokens with one scanner run twice: the first pass only counts, so that the
// array can be sized or checked, and the second stores the token pointers and writes the NULs.
// Both passes need the same separators, trim characters and flags, or the count would not fit the
// cut. The entry points differ in where the result lives: a block of its own, the caller's array
// and buffer, or the text itself.
constexpr const char* kBlanks = " \t";

// A null SET matches nothing. C is tested because strchr also finds the terminating NUL.
bool is_in(const char* set, char c) { return set && c && std::strchr(set, c); }

// Scans TEXT; for each token calls EMIT(start, end) with the offsets after
// trimming. Returns the number of tokens.
template <typename Emit>
int scan(const char* text, const char* seps, const char* trim, int flags, Emit emit) {
  int count = 0;
  // A token made up of trim characters shrinks to an empty one but still counts, even with
  // ARGLS_SKIP_EMPTY: "a, ,b" on "," with blanks trimmed gives "a", "", "b".
  auto finish = [&](size_t start, size_t end) {
    while (start < end && is_in(trim, text[start])) ++start;
    while (end > start && is_in(trim, text[end - 1])) --end;
    emit(start, end);
    ++count;
  };
  bool in_token = false;
  char quote = 0;
  size_t start = 0;
  size_t i = 0;
  for (; text[i]; ++i) {
    char c = text[i];
    if (quote) {
      // Only the same kind of quote closes the group; an unclosed one runs to the end of the text.
      if (c == quote) quote = 0;
      continue;
    }
    if (is_in(seps, c)) {
      if (in_token) {
        finish(start, i);
        in_token = false;
      } else if (!(flags & ARGLS_SKIP_EMPTY)) {
        // A separator that ends a token makes no empty one, so on "," the text ",a" gives "" and
        // "a", but "a," gives just "a".
        finish(i, i);
      }
      continue;
    }
    if (!in_token) {
      in_token = true;
      start = i;
    }
    // A quote may also open inside a token: a"b c"d stays whole.
    if ((flags & ARGLS_QUOTES) && (c == '"' || c == '\'')) quote = c;
  }
  if (in_token) finish(start, i);
  return count;
}

// Cuts TEXT in place into ARRAY, which has room for every token and NULL.
// A token's NUL goes at or before the scan position (its separator, or a
// trimmed character already passed), so cutting during the scan is safe.
int cut(char* text, const char* seps, const char* trim, int flags, char** array) {
  int n = 0;
  scan(text, seps, trim, flags, [&](size_t s, size_t e) {
    array[n++] = text + s;
    text[e] = 0;
  });
  array[n] = nullptr;
  return n;
}

int count_tokens(const char* text, const char* seps, const char* trim, int flags) {
  return scan(text, seps, trim, flags, [](size_t, size_t) {});
}

}  // namespace

ArgVector argls_create(const char* text, const char* separators, long mem_id, const char* trim,
                       int flags) {
  if (!text) return nullptr;
  int n = count_tokens(text, separators, trim, flags);
  size_t len = std::strlen(text);
  // The pointers come first, which keeps them aligned; "a b" takes three pointers and four
  // characters.
  size_t size = sizeof(char*) * (static_cast<size_t>(n) + 1) + len + 1;
  auto** v =
      static_cast<char**>(mal_malloc(static_cast<long>(size), "general/lib/al_1/al_argls@100",
                                     MAL_FREEABLE | MAL_BY_ID, mem_id, nullptr));
  if (!v) return nullptr;
  char* copy = reinterpret_cast<char*>(v + n + 1);
  std::memcpy(copy, text, len + 1);
  cut(copy, separators, trim, flags, v);
  return v;
}

ArgVector argls_create_default(const char* text, long mem_id) {
  return argls_create(text, kBlanks, mem_id, kBlanks, ARGLS_SKIP_EMPTY | ARGLS_QUOTES);
}

void argls_free(ArgVector vector) { mal_free(vector, "general/lib/al_1/al_argls@121"); }

char** argls_split_inplace(char** array, int array_size, char* text, const char* separators,
                           const char* trim, int flags, int* count) {
  if (!array || !text) return nullptr;
  int n = count_tokens(text, separators, trim, flags);
  // Checked before the cut, since cutting overwrites TEXT; the extra entry is for the NULL.
  if (n + 1 > array_size) return nullptr;
  cut(text, separators, trim, flags, array);
  if (count) *count = n;
  return array;
}

char** argls_split(char** array, int array_size, char* buffer, int buffer_size, const char* text,
                   const char* separators, const char* trim, int flags, int* count) {
  if (!array || !buffer || !text) return nullptr;
  size_t len = std::strlen(text);
  // The sign is tested first because the cast would turn a negative size into a huge one.
  if (buffer_size < 0 || len + 1 > static_cast<size_t>(buffer_size)) return nullptr;
  int n = count_tokens(text, separators, trim, flags);
  if (n + 1 > array_size) return nullptr;
  std::memcpy(buffer, text, len + 1);
  cut(buffer, separators, trim, flags, array);
  if (count) *count = n;
  return array;
}

char** argls_split_ws(char** array, int array_size, char* buffer, int buffer_size, const char* text,
                      const char* separators, int* count) {
  return argls_split(array, array_size, buffer, buffer_size, text, separators, kBlanks, 0, count);
}

char** argls_split32(char** array, char* text, int* count) {
  return argls_split_inplace(array, 32, text, kBlanks, kBlanks, ARGLS_SKIP_EMPTY, count);
}
