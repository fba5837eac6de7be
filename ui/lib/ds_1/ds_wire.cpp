/*
 * Writes and reads protocol frames over buffered streams and holds the state shared by both
 * directions. On output the marker goes straight to the stream, while the writer collects what
 * follows and passes it on when its buffer fills or is spilled. On input the reader takes bytes
 * from a journal first, then from the stream, and adds what is new to the journal. If input runs
 * out, that reader fails for good; a new reader over the same journal can start the frame again
 * from its first recorded byte.
 */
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
DsFrameJournal g_pending;
bool g_broken = false;

}  // namespace

void DsSetServerStreams(STREAM* input, STREAM* output) {
  g_input = input;
  g_output = output;
  g_pending.clear();
  // clear() leaves half_marker as it is, so it is reset separately; otherwise a marker search on
  // the new stream would go on from a byte of the old one.
  g_pending.half_marker = false;
  g_broken = false;
}

DsFrameJournal* ds_pending_frame() { return &g_pending; }
bool ds_input_broken() { return g_broken; }
void ds_set_input_broken() { g_broken = true; }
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

// Data that does not fit makes the collected bytes go out first, which keeps the order. With 500
// bytes collected, 20 more exceed the 12 free, so the 500 are spilled and the 20 start a fresh
// buffer. After a spill, pieces of 512 bytes or more bypass the buffer.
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
  // The buffer is emptied even after a failed write, so later calls still have room; their bytes
  // are discarded because ok_ stays false.
  used_ = 0;
  return ok_;
}

// The marker bypasses the writer's buffer, so W must be on the same stream and hold nothing yet,
// or its bytes would land behind the marker. True means the marker was accepted and KIND was
// collected; a failure to write KIND shows only at a later spill.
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
  // The spill must come before the flush: left to the destructor, KIND would reach the stream only
  // after sflush. Kind 7 goes out as 9A EA 00 07.
  return w.spill() && sflush(out) == 0 ? 1 : 0;
}

unsigned DsFrameReader::refill() {
  const int c = sfilbuf(stream_);
  if (c < 0) {
    failed_ = true;
    return 0;
  }
  keep_byte(static_cast<unsigned char>(c));
  return static_cast<unsigned>(c);
}

void DsFrameReader::record_drop(long long n) {
  if (n > 0) fresh_ = true;
  if (!journal_ || n <= 0) return;
  auto& drops = journal_->drops;
  // A run that follows another with no kept byte between them is merged into it, so skipping 1300
  // bytes in pieces of 512, 512 and 276 leaves a single entry.
  if (!drops.empty() && drops.back().at == journal_->bytes.size())
    drops.back().count += n;
  else
    drops.push_back({journal_->bytes.size(), n});
}

// Replays kept bytes and dropped runs in their first order. With 10 kept bytes and a run of 100 at
// position 6, it gives 6 bytes, 100 fillers, then the last 4. A run may be spread over several
// calls; drop_left_ holds the rest of it.
long long DsFrameReader::from_journal(unsigned char* to, long long n) {
  long long done = 0;
  const DsFrameJournal& j = *journal_;
  while (done < n && replaying_) {
    if (replay_drop_ < j.drops.size() && j.drops[replay_drop_].at == replay_byte_) {
      if (drop_left_ < 0) drop_left_ = j.drops[replay_drop_].count;
      const long long piece = n - done < drop_left_ ? n - done : drop_left_;
      // Dropped bytes held no NUL (a text's surplus) or nothing anyone
      // reads (a refused value): any other byte stands in for them.
      if (to) std::memset(to + done, 1, static_cast<size_t>(piece));
      done += piece;
      drop_left_ -= piece;
      if (drop_left_ == 0) ++replay_drop_, drop_left_ = -1;
      continue;
    }
    if (replay_byte_ < j.bytes.size()) {
      size_t end = j.bytes.size();
      if (replay_drop_ < j.drops.size() && j.drops[replay_drop_].at < end)
        end = j.drops[replay_drop_].at;
      long long piece = static_cast<long long>(end - replay_byte_);
      if (piece > n - done) piece = n - done;
      if (to) std::memcpy(to + done, j.bytes.data() + replay_byte_, static_cast<size_t>(piece));
      replay_byte_ += static_cast<size_t>(piece);
      done += piece;
      continue;
    }
    replaying_ = false;
  }
  // Ends the replay as soon as the last entry is used up, so that the next read can go directly to
  // the stream's buffer.
  if (replaying_ && replay_byte_ == j.bytes.size() && replay_drop_ == j.drops.size())
    replaying_ = false;
  return done;
}

// If 8 bytes are wanted and the journal has 5 left, 3 come from the stream. Each piece is recorded
// as it arrives, so whatever came before a pause is there for the next reader. Dropped bytes pass
// through scratch and are only counted.
bool DsFrameReader::take(unsigned char* to, long long n) {
  if (failed_) return false;
  long long done = replaying_ ? from_journal(to, n) : 0;
  unsigned char scratch[512];
  while (done < n) {
    const long long want = n - done;
    long piece;
    if (to) {
      piece = want > 0x40000000LL ? 0x40000000L : static_cast<long>(want);
      piece = sread(to + done, piece, stream_);
      if (piece > 0) record(to + done, static_cast<size_t>(piece));
    } else {
      piece = want < static_cast<long long>(sizeof scratch) ? static_cast<long>(want)
                                                           : static_cast<long>(sizeof scratch);
      piece = sread(scratch, piece, stream_);
      if (piece > 0) record_drop(piece);
    }
    if (piece <= 0) {
      failed_ = true;
      return false;
    }
    done += piece;
  }
  return true;
}

void DsFrameReader::bytes(void* buffer, long length) {
  if (failed_ || length <= 0) return;
  take(static_cast<unsigned char*>(buffer), length);
}

// BUFFER needs room for KEEP bytes. With KEEP 4, "abcdef" stores "abcd", records a dropped run of
// 2 and then the NUL, and returns 4. After a pause the result is only a partial length, so the
// caller has to test failed().
int32_t DsFrameReader::text(char* buffer, int32_t keep) {
  int32_t length = 0;
  // Again from the journal: a byte at a time, as far as it goes.
  while (!failed_ && replaying_) {
    unsigned char c = 0;
    if (from_journal(&c, 1) != 1) break;
    if (c == 0) return length;
    if (length < keep) buffer[length++] = static_cast<char>(c);
  }
  while (!failed_) {
    if (stream_->rcnt <= 0) {
      const int c = sfilbuf(stream_);
      if (c < 0) {
        failed_ = true;
        break;
      }
      // The NUL is kept even when BUFFER is full, because a replay needs it to find the end of the
      // text.
      if (c == 0 || length < keep) {
        keep_byte(static_cast<unsigned char>(c));
      } else {
        record_drop(1);
      }
      if (c == 0) break;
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
    if (kept > 0) {
      std::memcpy(buffer + length, from, static_cast<size_t>(kept));
      record(from, static_cast<size_t>(kept));
    }
    // Kept bytes, surplus and NUL are recorded in stream order, since a dropped run is placed by
    // the number of bytes kept before it.
    record_drop(piece - (kept > 0 ? kept : 0));
    if (nul) record(nul, 1);
    length += static_cast<int32_t>(kept);
    const long used = nul ? piece + 1 : piece;
    stream_->ptr += used;
    stream_->rcnt -= used;
    if (nul) break;
  }
  return length;
}

void DsFrameReader::skip(long long length) {
  if (failed_ || length <= 0) return;
  take(nullptr, length);
}
