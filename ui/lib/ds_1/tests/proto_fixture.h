// Test fixture of the protocol reader and senders: the server input is a
// memory stream over the bytes a test builds, the server output a buffered
// stream whose sink records what was flushed, and the reports and traces
// are captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "al_stream.h"
#include "ds_error.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_trace.h"
#include "ds_vocab.h"

namespace prototest {

using Bytes = std::vector<uint8_t>;

// Builds frames byte by byte, big-endian, from the wire layout alone.
struct Frame {
  Bytes b;
  Frame& u8(unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Frame& u16(uint32_t v) { return u8(v >> 8).u8(v); }
  Frame& u32(uint32_t v) { return u16(v >> 16).u16(v); }
  Frame& raw(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  Frame& text(const std::string& s) {  // the bytes and a NUL
    b.insert(b.end(), s.begin(), s.end());
    return u8(0);
  }
  Frame& marker() { return u8(0x9A).u8(0xEA); }
  // Marker, kind, header (type, process, object, count).
  Frame& request(int kind, int type, uint32_t process, uint32_t object, uint32_t count) {
    return marker().u16(kind).u16(type).u32(process).u32(object).u32(count);
  }
  // Attributes by wire form.
  Frame& int_attr(int id, uint32_t v) { return u16(id).u32(v); }
  Frame& str_attr(int id, const std::string& s) { return u16(id).text(s); }
  Frame& data_attr(int id, const std::string& s) {
    u16(id).u32(static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Frame& shorts_attr(int id, std::initializer_list<int> v) {
    u16(id).u32(static_cast<uint32_t>(v.size()));
    for (int x : v) u16(static_cast<uint32_t>(x));
    return *this;
  }
  Frame& longs_attr(int id, std::initializer_list<int32_t> v) {
    u16(id).u32(static_cast<uint32_t>(v.size()));
    for (int32_t x : v) u32(static_cast<uint32_t>(x));
    return *this;
  }
};

inline std::string hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", b[i]);
    if (i) s += ' ';
    s += buf;
  }
  return s;
}

// One row as "id:value", a '+' after values the table owns.
std::string show_row(const DsAttributeEntry& r);

struct Report {
  int severity;
  std::string keyword, function, message;
};

class ProtoTest : public testing::Test {
 public:
  static std::vector<Report>* reports_;
  static std::string* traces_;

 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes BYTES the server input (replacing the former input).
  void feed(const Bytes& bytes);
  // Everything written so far, flushed or not; flushed() only what reached
  // the sink.
  Bytes written();
  const Bytes& flushed() const { return wire_; }
  void clear_output();
  // Keywords of the reports so far, in order.
  std::vector<std::string> keywords() const;
  bool reported(const std::string& keyword, int severity) const;
  // Reads requests until the input is used up: one line a call that gave a
  // request ("type process object count: rows"), "-" for a call that gave
  // none. Reports are collected as "KEYWORD/severity@function", without the
  // end-of-input report that ends the loop. A call that neither reads nor
  // reports anything (a frame waiting for the rest of its bytes) ends it too.
  std::string read_all(std::vector<std::string>* reports);

  Bytes input_;
  Bytes wire_;
  STREAM* in_ = nullptr;
  STREAM* out_ = nullptr;
  std::vector<Report> my_reports_;
  std::string my_traces_;
  DsErrorSink old_sink_ = nullptr;
  DsErrorHook old_hook_ = nullptr;
  DsOutputSink old_output_ = nullptr;
};

// A fixed clock for time stamps: 2026/12/21 13:45:10.250, one day and
// 02:03:04.005 since start.
void fixed_clock(DsLocalTime* now, unsigned long long* uptime_ms);
constexpr const char* kFixedStamp = "2026/12/21 13:45:10.250 (U+1d+02:03:04.005)";

}  // namespace prototest
