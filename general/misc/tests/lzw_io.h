// Memory sources and sinks for the codec in tests, fuzzing and benchmarks.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "lzw.h"

struct MemSource {
  const unsigned char* data;
  size_t size;
  size_t pos = 0;
  // Tested before a read, not within it: with 50000 and reads of 8192 bytes, the seventh read
  // still succeeds and ends at 57344; the eighth fails.
  long fail_after = -1;  // bytes served before the source fails (-1: never)
  long chunk = 1 << 30;  // largest read served
};

struct MemSink {
  std::vector<unsigned char> out;
  size_t limit = static_cast<size_t>(-1);  // the sink refuses more than this
};

// The codec hands one user pointer to both callbacks, so this joins the two states. It owns
// neither; both must outlive the codec call.
struct MemPair {
  MemSource* in;
  MemSink* out;
};

inline long mem_read(void* user, unsigned char* buffer, long length) {
  MemSource* s = static_cast<MemPair*>(user)->in;
  if (s->fail_after >= 0 && s->pos >= static_cast<size_t>(s->fail_after)) return -1;
  size_t n = s->size - s->pos;
  if (n > static_cast<size_t>(length)) n = static_cast<size_t>(length);
  if (n > static_cast<size_t>(s->chunk)) n = static_cast<size_t>(s->chunk);
  // An empty vector's data() may be null, which memcpy does not allow even for a length of 0.
  if (n) std::memcpy(buffer, s->data + s->pos, n);
  s->pos += n;
  return static_cast<long>(n);
}

inline long mem_write(void* user, const unsigned char* buffer, long length) {
  MemSink* s = static_cast<MemPair*>(user)->out;
  // A block that would pass the limit is refused whole, so out keeps just the blocks accepted
  // before it.
  if (s->out.size() + static_cast<size_t>(length) > s->limit) return -1;
  s->out.insert(s->out.end(), buffer, buffer + length);
  return length;
}

inline int mem_compress(const std::vector<unsigned char>& in, int bits, bool block,
                        std::vector<unsigned char>* out) {
  MemSource src{in.data(), in.size()};
  MemSink sink;
  MemPair pair{&src, &sink};
  LzwIo io{&pair, mem_read, mem_write};
  int r = lzw_compress(&io, bits, block, nullptr);
  *out = std::move(sink.out);
  return r;
}

inline int mem_expand(const std::vector<unsigned char>& in, std::vector<unsigned char>* out,
                      LzwCorruptDetail* detail = nullptr, size_t limit = static_cast<size_t>(-1)) {
  MemSource src{in.data(), in.size()};
  MemSink sink;
  sink.limit = limit;
  MemPair pair{&src, &sink};
  LzwIo io{&pair, mem_read, mem_write};
  // The sink's bytes are handed over whatever the result, so a caller can look at what came out
  // before an error.
  int r = lzw_expand(&io, nullptr, detail);
  *out = std::move(sink.out);
  return r;
}
