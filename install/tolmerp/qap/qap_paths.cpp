// Local path and text-line routines of the library.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qap.h"
#include "qap_int.h"

namespace {
constexpr std::size_t kOneLineMax = 10240;  // the caller's buffer
}

// Works in place on backslash paths: the path is split into parts, each ".." removes the part
// before it, and the rest is joined again. "C:\a\b\..\c" becomes "C:\a\c". Empty parts are
// dropped, so doubled backslashes inside the path shrink to one.
QAP_API void QapRemoveUpDir(char* path) {
  if (!path) return;
  std::string p = path;
  std::string prefix;
  std::size_t pos = 0;
  // Tested before the single backslash, which a UNC path would match as well.
  if (p.compare(0, 2, "\\\\") == 0) {
    prefix = "\\\\";
    pos = 2;
  } else if (!p.empty() && p[0] == '\\') {
    prefix = "\\";
    pos = 1;
  }
  bool trailing = !p.empty() && p.back() == '\\';
  std::vector<std::string> parts;
  while (pos <= p.size()) {
    std::size_t e = p.find('\\', pos);
    if (e == std::string::npos) e = p.size();
    if (e > pos) parts.push_back(p.substr(pos, e - pos));
    pos = e + 1;
  }
  // A drive ("C:"), a UNC server or a leading "\" is the root: ".." never
  // climbs above it, so the result never becomes a relative path.
  bool rooted = !prefix.empty() || (!parts.empty() && parts[0].size() == 2 && parts[0][1] == ':');
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& c = parts[i];
    if (c == ".." && i > 0) {
      // The first part is protected when it is a drive or server. After a single leading "\" it is
      // an ordinary directory and may go: "\a\.." becomes "\", while "C:\.." becomes "C:".
      if (!kept.empty() && kept.back() != ".." && !(rooted && kept.size() == 1 && prefix.size() != 1)) {
        kept.pop_back();
        continue;
      }
      if (rooted) continue;
    }
    kept.push_back(c);
  }
  std::string out = prefix;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '\\';
    out += kept[i];
  }
  if (trailing && (out.empty() || out.back() != '\\')) out += '\\';
  std::memcpy(path, out.c_str(), out.size() + 1);  // never longer than PATH
}

// Lines count from 1. The buffer is emptied first, so the failures after that leave an empty
// string.
QAP_API int QapReadOneLine(char* buffer, const char* path, int number) {
  if (!buffer) return -1;
  buffer[0] = '\0';
  if (!path || number < 1) return -1;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return -1;
  int line = 1;
  std::string text;
  bool found = false;
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    if (line == number) {
      found = true;
      if (c == '\n') break;
      // Characters beyond the buffer size are read and dropped.
      if (text.size() < kOneLineMax - 1) text += static_cast<char>(c);
    } else if (c == '\n') {
      ++line;
    }
  }
  std::fclose(f);
  if (!found) return -1;
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  qap::copy_to(buffer, kOneLineMax, text);
  return 0;
}
