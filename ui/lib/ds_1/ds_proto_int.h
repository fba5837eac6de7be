// Shared by the request reader, the senders and the protocol traces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "al_stream.h"
#include "ds_request.h"

// Reports catalog text INDEX, formatted with the arguments, under FUNCTION
// with the row's keyword.
void ds_report(const char* source, int line, const char* function, int severity, int index, ...);

// Collects a frame's bytes big-endian and hands them to the stream in
// pieces. Once a write fails nothing more of the frame is written.
class DsFrameWriter {
 public:
  explicit DsFrameWriter(STREAM* stream) : stream_(stream) {}
  DsFrameWriter(const DsFrameWriter&) = delete;
  DsFrameWriter& operator=(const DsFrameWriter&) = delete;
  ~DsFrameWriter() { spill(); }

  void u8(unsigned v) {
    if (used_ == sizeof buffer_) spill();
    buffer_[used_++] = static_cast<unsigned char>(v);
  }
  void u16(int32_t v) {
    if (used_ + 2 > sizeof buffer_) spill();
    buffer_[used_++] = static_cast<unsigned char>(v >> 8);
    buffer_[used_++] = static_cast<unsigned char>(v);
  }
  void u32(int32_t v) {
    if (used_ + 4 > sizeof buffer_) spill();
    const auto u = static_cast<uint32_t>(v);
    buffer_[used_++] = static_cast<unsigned char>(u >> 24);
    buffer_[used_++] = static_cast<unsigned char>(u >> 16);
    buffer_[used_++] = static_cast<unsigned char>(u >> 8);
    buffer_[used_++] = static_cast<unsigned char>(u);
  }
  void bytes(const void* data, size_t length);
  // Hands what is collected to the stream; false once a write failed.
  bool spill();

 private:
  STREAM* stream_;
  unsigned char buffer_[512];
  size_t used_ = 0;
  bool ok_ = true;
};

// Whether the trace of a message about PROCESS and OBJECT must hide its
// text values.
int ds_secret_object(int32_t process, int32_t object);
// Dumps ROW ("  attribute %20s : " and the value by its data type); SECRET
// hides the contents of strings and data, keeping their length.
void ds_trace_attribute(const DsAttributeEntry* row, int secret);
