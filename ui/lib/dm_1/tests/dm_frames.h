// The test's own decoder of what the client sends: replies, reply errors
// and the fatal-error notice, with their attributes by the vocabulary's
// data types.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dm_harness.h"
#include "ds_vocab.h"

namespace dmtest {

// ---- The test's own reply decoder ----

struct Value {
  // Only the member matching the attribute's data type is filled and the others keep their
  // defaults, so equality can compare all three.
  std::int64_t number = 0;
  std::string text;
  std::vector<std::int32_t> longs;
  bool operator==(const Value&) const = default;
};
struct Frame {
  int kind = 0, type = 0;
  std::uint32_t process = 0, object = 0;
  // Kept in wire order, repeated ids included.
  std::vector<std::pair<int, Value>> attributes;
  // Returns the first match, or null if the id is absent; the pointer leads into this frame and
  // must not outlive it.
  const Value* find(int id) const {
    for (const auto& a : attributes)
      if (a.first == id) return &a.second;
    return nullptr;
  }
  std::vector<int> ids() const {
    std::vector<int> v;
    for (const auto& a : attributes) v.push_back(a.first);
    return v;
  }
};

// Starts at offset AT, so a caller can pass the wire size it saw last and get only newer frames.
// Decoding ends at the first position without the 0x9A 0xEA marker.
inline std::vector<Frame> decode(const Bytes& b, std::size_t at) {
  std::vector<Frame> out;
  // High byte first: 0x01 0x02 gives 0x0102.
  auto u16 = [&](std::size_t i) { return static_cast<std::uint32_t>(b[i] << 8 | b[i + 1]); };
  auto u32 = [&](std::size_t i) { return u16(i) << 16 | u16(i + 2); };
  while (at + 4 <= b.size() && b[at] == 0x9A && b[at + 1] == 0xEA) {
    Frame f;
    f.kind = static_cast<int>(u16(at + 2));
    at += 4;
    if (f.kind == 5) {  // reply error: type, process, object, a word
      f.type = static_cast<int>(u16(at));
      f.process = u32(at + 2);
      f.object = u32(at + 6);
      // Two bytes of type and three 4-byte words, the last one skipped.
      at += 14;
      out.push_back(f);
      continue;
    }
    if (f.kind == 8) {  // the fatal-error notice: process, object
      f.process = u32(at);
      at += 8;
      out.push_back(f);
      continue;
    }
    f.type = static_cast<int>(u16(at));
    f.process = u32(at + 2);
    f.object = u32(at + 6);
    const std::uint32_t count = u32(at + 10);
    at += 14;
    for (std::uint32_t k = 0; k < count && at + 2 <= b.size(); ++k) {
      const int id = static_cast<int>(u16(at));
      at += 2;
      Value v;
      switch (DsDataTypeOfAttribute(id)) {
        case DS_STRING: {
          std::size_t end = at;
          while (end < b.size() && b[end]) ++end;
          v.text.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(end));
          at = end + 1;
          break;
        }
        case DS_DATA: {
          // A byte count leads the data, so NULs inside are kept; n = 3 advances 7 bytes.
          const std::uint32_t n = u32(at);
          v.text.assign(b.begin() + static_cast<long>(at + 4),
                        b.begin() + static_cast<long>(at + 4 + n));
          at += 4 + n;
          break;
        }
        case DS_LONGARRAY:
        case DS_POINTARRAY: {
          // Counts single 32-bit values, not pairs: three points arrive as n = 6.
          const std::uint32_t n = u32(at);
          at += 4;
          for (std::uint32_t i = 0; i < n; ++i, at += 4)
            v.longs.push_back(static_cast<std::int32_t>(u32(at)));
          break;
        }
        default:
          // The signed cast comes before widening, so 0xFFFFFFD3 reads as -45 and not 4294967251.
          v.number = static_cast<std::int32_t>(u32(at));
          at += 4;
          break;
      }
      f.attributes.emplace_back(id, v);
    }
    out.push_back(f);
  }
  return out;
}

}  // namespace dmtest
