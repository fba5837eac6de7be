/*
 * Reads the archive format from a stream that only moves forward and holds the path rules used
 * around it. A caller reads the header once, then takes turns between read_entry and, for a file,
 * copy_data. They share pos_, the count of bytes consumed: remaining() comes from it and bounds
 * the entry count, each file size and each copy. The functions after the reader work on strings
 * alone and treat "/" and "\" alike as separators.
 */
#include "qpk_format.h"

#include <cstring>

int QpkReader::read_line(char* buffer, int room, bool strip_blanks) {
  int n = 0;
  for (;;) {
    int c = sgetc(s_);
    if (c < 0) {
      if (n == 0) return QPK_READ_SHORT;
      break;  // a last line without its line feed
    }
    // Counted before the tests below, so a line feed or a refused character is in pos_ too and it
    // stays equal to the stream's place.
    ++pos_;
    if (c == '\n') break;
    // One place is kept for the NUL: a room of 260 takes 259 characters, and one more fails the
    // line instead of cutting it.
    if (n + 1 >= room) return QPK_READ_FORMAT;
    buffer[n++] = static_cast<char>(c);
  }
  while (strip_blanks && n > 0 &&
         (buffer[n - 1] == ' ' || buffer[n - 1] == '\t' || buffer[n - 1] == '\n'))
    --n;
  buffer[n] = '\0';
  return QPK_READ_OK;
}

bool qpk_parse_unsigned(const char* text, std::uint64_t* out) {
  std::size_t n = std::strlen(text);
  // Nineteen digits reach at most 9999999999999999999, below the 64-bit limit of
  // 18446744073709551615, so the sum below cannot overflow.
  if (n == 0 || n > 19) return false;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  *out = v;
  return true;
}

int QpkReader::read_header(int* version, std::uint64_t* total, std::uint64_t* count) {
  char line[QPK_HEADER_LINE];
  std::uint64_t v = 0;
  for (int k = 0; k < 3; ++k) {
    int r = read_line(line, sizeof line, false);
    if (r != QPK_READ_OK) return r;
    if (!qpk_parse_unsigned(line, &v)) return QPK_READ_FORMAT;
    if (k == 0) {
      if (v != 1 && v != 2) return QPK_READ_FORMAT;
      *version = static_cast<int>(v);
    } else if (k == 1) {
      *total = v;
    } else {
      // Every entry takes at least six bytes ("a\n0\n1\n").
      if (v == 0 || v > remaining() / 6) return QPK_READ_FORMAT;
      *count = v;
    }
  }
  return QPK_READ_OK;
}

int QpkReader::read_entry(QpkEntry* entry) {
  char line[QPK_PATH_MAX + 1];
  int r = read_line(line, sizeof line, true);
  if (r != QPK_READ_OK) return r;
  entry->path = line;
  char number[QPK_HEADER_LINE];
  std::uint64_t v = 0;
  if ((r = read_line(number, sizeof number, false)) != QPK_READ_OK) return r;
  if (!qpk_parse_unsigned(number, &v)) return QPK_READ_FORMAT;
  entry->size = v;
  if ((r = read_line(number, sizeof number, false)) != QPK_READ_OK) return r;
  std::uint64_t type = 0;
  if (!qpk_parse_unsigned(number, &type) || type < 1 || type > 3) return QPK_READ_FORMAT;
  entry->type = static_cast<int>(type);
  entry->target.clear();
  if (entry->type == QPK_LINK) {
    if ((r = read_line(line, sizeof line, true)) != QPK_READ_OK) return r;
    entry->target = line;
  }
  if (entry->type == QPK_FILE && entry->size > remaining()) return QPK_READ_SHORT;
  return QPK_READ_OK;
}

int QpkReader::copy_data(std::uint64_t n, STREAM* sink) {
  if (n > remaining()) return QPK_READ_SHORT;
  if (!sink) {
    // Skipped by seeking, in steps a 32-bit offset holds; a stream that
    // cannot seek there (memory streams refuse their very end) is read.
    while (n > 0) {
      long step = n > (1u << 30) ? (1L << 30) : static_cast<long>(n);
      if (sseek(s_, step, SEEK_CUR) < 0) break;
      n -= static_cast<std::uint64_t>(step);
      pos_ += static_cast<std::uint64_t>(step);
    }
  }
  // One buffer shared by all readers, so two copies must not run at the same time.
  static unsigned char block[QPK_COPY_BLOCK];
  while (n > 0) {
    long want =
        n > static_cast<std::uint64_t>(QPK_COPY_BLOCK) ? QPK_COPY_BLOCK : static_cast<long>(n);
    long got = sread(block, want, s_);
    if (got != want) return QPK_READ_SHORT;
    pos_ += static_cast<std::uint64_t>(got);
    if (sink && swrite(block, got, sink) != got) return 1;
    n -= static_cast<std::uint64_t>(got);
  }
  return QPK_READ_OK;
}

namespace {
bool is_sep(char c) { return c == '/' || c == '\\'; }
}  // namespace

bool qpk_safe_path(const std::string& path) {
  if (path.empty() || is_sep(path[0])) return false;
  if (path.size() >= 2 && path[1] == ':') return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_sep(path[end])) ++end;
    // Each part is compared whole: "a..b" passes, while "a/.." fails at its last part.
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

bool qpk_matches(const std::string& pattern_in, const std::string& path_in,
                 std::string* shortened) {
  std::string pattern = pattern_in, path = path_in;
  for (char& c : pattern)
    if (c == '/') c = '\\';
  for (char& c : path)
    if (c == '/') c = '\\';
  if (!pattern.empty() && pattern[0] == '.') {
    std::size_t k = 1;
    while (k < pattern.size() && pattern[k] == '\\') ++k;
    pattern.erase(0, k);
  }
  while (!pattern.empty() && pattern.back() == '\\') pattern.pop_back();
  // The path loses its dot and at most one separator, the pattern all separators after its dot.
  // The dot goes even with no separator behind it: ".../x" becomes "..\x", so the shortened name
  // needs its own qpk_safe_path check.
  if (!path.empty() && path[0] == '.') {
    std::size_t k = 1;
    if (k < path.size() && path[k] == '\\') ++k;
    path.erase(0, k);
  }
  *shortened = path;
  if (pattern.empty()) return true;
  // The match must end at a separator or at the path's end: "lib" selects "lib\x.dll" but not
  // "library".
  return path.compare(0, pattern.size(), pattern) == 0 &&
         (path.size() == pattern.size() || path[pattern.size()] == '\\');
}

std::vector<std::string> qpk_leading_dirs(const std::string& input) {
  std::vector<std::string> dirs;
  std::size_t k = 0;
  if (input.compare(0, 2, "..") == 0 && input.size() > 2 && is_sep(input[2]))
    k = 3;
  else if (input.size() > 1 && input[0] == '.' && is_sep(input[1]))
    k = 2;
  // Starting after the prefix keeps "." and ".." themselves out of the list; the test for k > 0
  // keeps out the empty name before a leading separator.
  for (; k < input.size(); ++k)
    if (is_sep(input[k]) && k > 0) dirs.push_back(input.substr(0, k));
  return dirs;
}
