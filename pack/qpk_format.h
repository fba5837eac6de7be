// The ".qpk" archive: decimal text lines ended by one line feed, raw file
// data between them.
//
//   header: format version (2 written; 1 and 2 read), total size of the
//           file contents, number of entries (version 1: file entries only)
//   entry:  path, size (0 for a directory), type (1 directory, 2 file,
//           3 symbolic link), the link target (type 3), "size" raw bytes (type 2)
//
// Reading is bounded: every line has a fixed room, every number is checked,
// and sizes are checked against what the archive still holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "al_stream.h"

enum QpkType : int { QPK_DIR = 1, QPK_FILE = 2, QPK_LINK = 3 };

constexpr int QPK_VERSION = 2;
constexpr int QPK_HEADER_LINE = 128;  // room of a header line, NUL included
constexpr int QPK_PATH_MAX = 259;     // characters of a path, link target or option value
constexpr long QPK_COPY_BLOCK = 65536;

enum QpkRead : int {
  QPK_READ_OK = 0,
  QPK_READ_FORMAT,  // a line that is not what the format allows there
  QPK_READ_SHORT,   // the archive ends (or fails) before the line or data
};

struct QpkEntry {
  std::string path;
  std::uint64_t size = 0;
  int type = 0;
  std::string target;  // type 3
};

// Sequential reader over an open archive stream of SIZE bytes.
class QpkReader {
 public:
  QpkReader(STREAM* stream, std::uint64_t size) : s_(stream), size_(size) {}
  // The three header lines.
  int read_header(int* version, std::uint64_t* total, std::uint64_t* count);
  // The lines of one entry; a file's data follows and must be copied or
  // skipped before the next entry. A file size beyond the archive's end is
  // a short archive.
  int read_entry(QpkEntry* entry);
  // Moves N data bytes to SINK (null: skips them), in blocks of 64 KiB.
  // 1: SINK failed; QPK_READ_SHORT: the archive did.
  int copy_data(std::uint64_t n, STREAM* sink);
  std::uint64_t remaining() const { return size_ - pos_; }

 private:
  int read_line(char* buffer, int room, bool strip_blanks);
  STREAM* s_;
  std::uint64_t size_;
  std::uint64_t pos_ = 0;
};

// Strict unsigned decimal (digits only, at most 19); false otherwise.
bool qpk_parse_unsigned(const char* text, std::uint64_t* out);

// True for a path that names a place inside the output directory: not
// empty, relative (no leading separator, no drive letter, no UNC name), and
// without a ".." part.
bool qpk_safe_path(const std::string& path);

// The selection of -m and -s: true when PATH matches PATTERN; *SHORTENED
// gets the path as it is joined to the output directory then ("\"
// separators, a leading "." and one "\" after it removed).
bool qpk_matches(const std::string& pattern, const std::string& path, std::string* shortened);

// The directory entries that come before INPUT: its text up to each
// separator after an optional leading "." or ".." and one separator.
std::vector<std::string> qpk_leading_dirs(const std::string& input);
