#include "ds_wire.h"

#include <cstring>

#include "ds_error.h"
#include "ds_vocab.h"

namespace {

// Frames that cannot be written are reported under the senders' name.
constexpr const char* kSource = "ui/lib/ds_1/ds_sreq";

STREAM* g_input = nullptr;
STREAM* g_output = nullptr;
int32_t g_process = 0;
int32_t g_object = 0;
int g_old_server = 0;

}  // namespace

void DsSetServerStreams(STREAM* input, STREAM* output) {
  g_input = input;
  g_output = output;
}
STREAM* DsServerInputStream() { return g_input; }
STREAM* DsServerOutputStream() { return g_output; }

int32_t DsCurrentProcess() { return g_process; }
int32_t DsCurrentObject() { return g_object; }
void DsSetCurrentRequest(int32_t process, int32_t object) {
  g_process = process;
  g_object = object;
}

void DsSetOldServer(int old) { g_old_server = old; }
int DsIsOldServer() { return g_old_server; }

void DsFrameWriter::bytes(const void* data, size_t length) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (length > sizeof buffer_ - used_) {
    spill();
    if (length >= sizeof buffer_) {
      if (ok_ && swrite(p, static_cast<long>(length), stream_) != static_cast<long>(length))
        ok_ = false;
      return;
    }
  }
  std::memcpy(buffer_ + used_, p, length);
  used_ += length;
}

bool DsFrameWriter::spill() {
  if (used_ && ok_ &&
      swrite(buffer_, static_cast<long>(used_), stream_) != static_cast<long>(used_))
    ok_ = false;
  used_ = 0;
  return ok_;
}

bool ds_begin_frame(DsFrameWriter& w, STREAM* out, int kind, const char* function) {
  static const unsigned char marker[2] = {kDsMarker0, kDsMarker1};
  if (!out || !(out->flags & SF_WRITE) || swrite(marker, 2, out) != 2) {
    if (function) ds_report(kSource, __LINE__, function, DS_SEVERITY_ERROR, DS_NOWRITEMESS);
    return false;
  }
  w.u16(kind);
  return true;
}

int ds_send_bare_frame(int kind, const char* function) {
  STREAM* out = g_output;
  DsFrameWriter w(out);
  if (!ds_begin_frame(w, out, kind, function)) return 0;
  return w.spill() && sflush(out) == 0 ? 1 : 0;
}

unsigned DsFrameReader::refill() {
  const int c = sfilbuf(stream_);
  if (c < 0) {
    failed_ = true;
    return 0;
  }
  return static_cast<unsigned>(c);
}

void DsFrameReader::bytes(void* buffer, long length) {
  if (failed_ || length <= 0) return;
  if (sread(buffer, length, stream_) != length) failed_ = true;
}

int32_t DsFrameReader::text(char* buffer, int32_t keep) {
  int32_t length = 0;
  while (!failed_) {
    if (stream_->rcnt <= 0) {
      const unsigned c = refill();
      if (failed_ || c == 0) break;
      if (length < keep) buffer[length++] = static_cast<char>(c);
      continue;
    }
    // The buffered bytes up to the NUL, or all of them, in one piece.
    const unsigned char* from = stream_->ptr;
    const auto* nul =
        static_cast<const unsigned char*>(std::memchr(from, 0, static_cast<size_t>(stream_->rcnt)));
    const long piece = nul ? static_cast<long>(nul - from) : stream_->rcnt;
    const long room = keep - length;
    const long kept = piece < room ? piece : room;
    if (kept > 0) std::memcpy(buffer + length, from, static_cast<size_t>(kept));
    length += static_cast<int32_t>(kept);
    const long used = nul ? piece + 1 : piece;
    stream_->ptr += used;
    stream_->rcnt -= used;
    if (nul) break;
  }
  return length;
}

void DsFrameReader::skip(long long length) {
  unsigned char scratch[512];
  while (!failed_ && length > 0) {
    const long piece = length < static_cast<long long>(sizeof scratch)
                           ? static_cast<long>(length)
                           : static_cast<long>(sizeof scratch);
    bytes(scratch, piece);
    length -= piece;
  }
}
