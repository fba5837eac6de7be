// The protocol's wire layer, on which the request reader and the senders
// both stand: the attribute row, the frame kinds and markers, the server
// streams, the event record, the old-server switch, the presence bitmaps,
// big-endian numbers in memory, and the frame writer and reader over a
// stream. GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "al_stream.h"
#include "ds_vocab.h"

// One typed attribute of a request or of an outgoing message.
struct DsAttributeEntry {
  int32_t id;      // attribute id; 0 marks an empty row
  int32_t owned;   // 1: the value was allocated for this row and is freed with it
  int32_t length;  // int, long: 4; string: bytes without the NUL; data: bytes; arrays: elements
  intptr_t value;  // int and long: the value; every other type: the text, bytes or array
};

// The request table and the outgoing table hold this many rows each.
constexpr int kDsAttributeRows = 32;

// Frame kinds; every frame starts with the marker bytes 0x9A 0xEA.
enum DsFrameKind : int {
  DS_FRAME_REQUEST = 1,         // request header and attributes
  DS_FRAME_REQUEST_NOATTR = 2,  // request header only
  DS_FRAME_REPLY = 3,
  DS_FRAME_EVENT = 4,
  DS_FRAME_REPLY_ERROR = 5,
  DS_FRAME_SIGNAL = 6,
  DS_FRAME_SYNCHRONISE = 7,
  DS_FRAME_MUL_FATAL_ERROR = 8,
  DS_FRAME_DLL_MESSAGE = 9,
  DS_FRAME_EXT_EVENT = 10,
};
constexpr unsigned char kDsMarker0 = 0x9A;
constexpr unsigned char kDsMarker1 = 0xEA;

struct DsFrameJournal;

// The server streams, set by the connect.
void DsSetServerStreams(STREAM* input, STREAM* output);
STREAM* DsServerInputStream();
STREAM* DsServerOutputStream();

// The server input's frame that paused part-way (empty when none): the next
// read takes it up again. Dropped when the streams are set.
DsFrameJournal* ds_pending_frame();
// Set once the server input cannot be read on (a frame whose end cannot be
// known); cleared when the streams are set.
bool ds_input_broken();
void ds_set_input_broken();

// The process and object of the request being read or handled.
int32_t DsCurrentProcess();
int32_t DsCurrentObject();
void DsSetCurrentRequest(int32_t process, int32_t object);

// The event record the display manager's callbacks fill. Which fields an
// event type carries, and their width on the wire, is fixed per type;
// fields a type does not carry are ignored (keep them 0).
struct DsEvent {
  int32_t type;  // event type
  int32_t process;
  int32_t object;  // the DLL event carries its sync value here
  int32_t x, y, button, state, root_x, root_y;
  int32_t key;
  int32_t column, row, columns, rows, width, height;
  int32_t action, value, control;
  int32_t item_id, selCount, reason;
  int32_t event, size, status, subobj;        // OLE event
  int32_t returnVal;                          // help event (with row, column, reason)
  int32_t exitcode;                           // termination (with reason)
  int32_t left, top, right, bottom, selMark;  // grid event (with row .. height, reason)
};

// Set when the server's port set is older than the current layouts: menu and
// tab selections then carry a state, button selections no control.
void DsSetOldServer(int old);
int DsIsOldServer();

// The presence bitmaps (ds_request_presence, ds_message_presence): one bit
// per attribute id, least significant bit first; ids outside the map are
// never present and never marked.
inline bool ds_presence_test(const unsigned char* map, int id) {
  return id >= 0 && id / 8 < kDsPresenceBytes && (map[id / 8] >> (id % 8)) & 1;
}
inline void ds_presence_mark(unsigned char* map, int id) {
  if (id >= 0 && id / 8 < kDsPresenceBytes)
    map[id / 8] |= static_cast<unsigned char>(1u << (id % 8));
}
inline void ds_presence_clear(unsigned char* map) { std::memset(map, 0, kDsPresenceBytes); }

// Big-endian numbers at P, which holds at least 2 or 4 bytes.
inline uint32_t ds_be16(const unsigned char* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
inline uint32_t ds_be32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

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

// Writes the marker and KIND to the server output stream. A stream that
// cannot take them is reported under FUNCTION (when given) and false comes
// back; nothing of the frame is written then.
bool ds_begin_frame(DsFrameWriter& writer, STREAM* out, int kind, const char* function);
// A frame of the marker and KIND alone (the synchronise answer), flushed.
int ds_send_bare_frame(int kind, const char* function);

// The bytes of a frame read so far, kept so that a frame whose input
// pauses part-way can be read again from its start once more arrives.
// Bytes the reader only drops (a refused value, the surplus of a long
// string) are kept as a count: reading them again needs no copy of them.
struct DsFrameJournal {
  std::vector<unsigned char> bytes;
  // Dropped runs: COUNT bytes that came before bytes[AT].
  struct Drop {
    size_t at;
    long long count;
  };
  std::vector<Drop> drops;
  // The input paused behind a first marker byte: the search goes on from it.
  bool half_marker = false;
  // A frame has begun (its marker was read) and is not done with yet.
  bool begun = false;
  void clear() {
    bytes.clear();
    drops.clear();
    begun = false;
  }
  bool empty() const { return bytes.empty() && drops.empty(); }
};

// Reads a frame's bytes big-endian from a stream. The first read that finds
// no byte makes the reader fail for good: every later read gives 0 and
// leaves the stream alone, so that a number is never made up of bytes that
// arrive after a pause, and a caller tests failed() once where it must
// decide, instead of after every read. With a journal, the journal's bytes
// are read first, and whatever the stream gives is added to it.
class DsFrameReader {
 public:
  explicit DsFrameReader(STREAM* stream, DsFrameJournal* journal = nullptr)
      : stream_(stream), journal_(journal), failed_(stream == nullptr) {
    replaying_ = replayed_ = journal_ && !journal_->empty();
  }
  DsFrameReader(const DsFrameReader&) = delete;
  DsFrameReader& operator=(const DsFrameReader&) = delete;

  bool failed() const { return failed_; }
  // Whether everything read so far came from the journal: what it led to
  // was seen (and reported) when those bytes were first read.
  bool replaying() const { return replayed_ && !fresh_; }

  unsigned u8() {
    if (failed_) return 0;
    if (!replaying_ && stream_->rcnt > 0) {
      --stream_->rcnt;
      keep_byte(*stream_->ptr);
      return *stream_->ptr++;
    }
    unsigned char c = 0;
    take(&c, 1);
    return c;
  }
  uint32_t u16() {
    if (!failed_ && !replaying_ && stream_->rcnt >= 2) {
      const uint32_t v = ds_be16(stream_->ptr);
      record(stream_->ptr, 2);
      stream_->ptr += 2, stream_->rcnt -= 2;
      return v;
    }
    const uint32_t hi = u8();
    return hi << 8 | u8();
  }
  int16_t s16() { return static_cast<int16_t>(static_cast<uint16_t>(u16())); }
  int32_t s32() {
    if (!failed_ && !replaying_ && stream_->rcnt >= 4) {
      const uint32_t v = ds_be32(stream_->ptr);
      record(stream_->ptr, 4);
      stream_->ptr += 4, stream_->rcnt -= 4;
      return static_cast<int32_t>(v);
    }
    uint32_t v = u8();
    v = v << 8 | u8();
    v = v << 8 | u8();
    return static_cast<int32_t>(v << 8 | u8());
  }
  // Reads LENGTH bytes into BUFFER.
  void bytes(void* buffer, long length);
  // Reads a NUL-terminated text: the first KEEP bytes go to BUFFER (not
  // terminated), the rest up to the NUL is read and dropped. The bytes
  // kept.
  int32_t text(char* buffer, int32_t keep);
  // Reads and drops LENGTH bytes, or what arrives of them.
  void skip(long long length);

 private:
  unsigned refill();
  void record(const unsigned char* p, size_t n) {
    fresh_ = true;
    if (journal_) journal_->bytes.insert(journal_->bytes.end(), p, p + n);
  }
  void keep_byte(unsigned char c) {
    fresh_ = true;
    if (journal_) journal_->bytes.push_back(c);
  }
  void record_drop(long long n);
  // Takes N bytes into TO (null: dropped), from the journal first; false
  // when they did not all arrive.
  bool take(unsigned char* to, long long n);
  long long from_journal(unsigned char* to, long long n);

  STREAM* stream_;
  DsFrameJournal* journal_;
  bool failed_;
  bool replaying_ = false;  // journal bytes are left to read
  bool replayed_ = false;   // the journal had bytes to read again
  bool fresh_ = false;      // a byte came from the stream
  size_t replay_byte_ = 0;  // the next journal byte to read again
  size_t replay_drop_ = 0;  // the next dropped run
  long long drop_left_ = -1;  // what is left of that run; -1 before it starts
};
