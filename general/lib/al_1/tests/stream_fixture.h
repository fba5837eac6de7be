// A callback stream over an in-memory file that records every call, so a
// test can see what reached the callbacks and in what pieces.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "al_stream.h"

namespace streamtest {

struct Source {
  std::string data;
  long at = 0;
  std::vector<long> reads;   // length asked of each read call
  std::vector<long> writes;  // bytes taken by each write call
  std::vector<long> seeks;   // absolute target of each seek call
  long write_limit = -1;     // most bytes one write call takes (-1: all)
  long write_quota = -1;     // total bytes the sink takes before it stalls (-1: no end)
  bool write_fails = false;  // write returns -1
  int closes = 0;

  static Source* of(std::intptr_t h) { return reinterpret_cast<Source*>(h); }

  static long read(std::intptr_t h, void* buf, long len) {
    Source* s = of(h);
    s->reads.push_back(len);
    long n = static_cast<long>(s->data.size()) - s->at;
    if (n > len) n = len;
    if (n <= 0) return 0;
    std::memcpy(buf, s->data.data() + s->at, static_cast<size_t>(n));
    s->at += n;
    return n;
  }
  static long write(std::intptr_t h, const void* buf, long len) {
    Source* s = of(h);
    if (s->write_fails) return -1;
    long n = len;
    if (s->write_limit >= 0 && n > s->write_limit) n = s->write_limit;
    if (s->write_quota >= 0) {
      if (n > s->write_quota) n = s->write_quota;
      s->write_quota -= n;
    }
    if (static_cast<long>(s->data.size()) < s->at + n)
      s->data.resize(static_cast<size_t>(s->at + n));
    std::memcpy(&s->data[static_cast<size_t>(s->at)], buf, static_cast<size_t>(n));
    s->at += n;
    s->writes.push_back(n);
    return n;
  }
  static long seek(std::intptr_t h, long off, int whence) {
    Source* s = of(h);
    long target = whence == 0   ? off
                  : whence == 1 ? s->at + off
                                : static_cast<long>(s->data.size()) + off;
    if (target < 0) return -1;
    if (whence != 1 || off != 0) s->seeks.push_back(target);
    s->at = target;
    return target;
  }
  static int close(std::intptr_t h) {
    ++of(h)->closes;
    return 0;
  }

  STREAM* open(const char* mode, long bufsize = -1) {
    return screate(reinterpret_cast<std::intptr_t>(this), mode, 0, bufsize, read, write, seek,
                   close, nullptr);
  }
};

// N bytes whose value at offset i is (i * 7 + 3) mod 251.
inline std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) % 251);
  return s;
}

}  // namespace streamtest
