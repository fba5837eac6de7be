// GIF87a encoding of 8-bit images: a 256-entry global colour table and
// LZW with an open-addressing hash of 5003 entries, codes of 9 to 12 bits,
// a clear code whenever the table is full, packed into sub-blocks of at
// most 254 bytes. Every byte is checked against the output's length.
#include <climits>
#include <cstring>

#include "ds_gif.h"

namespace {

constexpr int kHashSize = 5003;
constexpr int kHashShift = 4;
constexpr int kMaxBits = 12;
constexpr int kMaxMaxCode = 1 << kMaxBits;
constexpr int kInitBits = 9;
constexpr int kClear = 256;
constexpr int kEnd = 257;
constexpr int kBlockMax = 254;

// Once a byte does not fit, ok_ stays false and later writes are dropped, so a caller may write on
// and test ok() afterwards.
class Writer {
 public:
  Writer(unsigned char* out, long capacity) : out_(out), capacity_(capacity) {}
  bool ok() const { return ok_; }
  long written() const { return pos_; }
  void byte(unsigned v) {
    if (!ok_ || pos_ >= capacity_) {
      ok_ = false;
      return;
    }
    out_[pos_++] = static_cast<unsigned char>(v);
  }
  void u16(unsigned v) {
    byte(v & 0xFF);
    byte(v >> 8 & 0xFF);
  }
  void bytes(const unsigned char* p, long n) {
    for (long i = 0; i < n; ++i) byte(p[i]);
  }

 private:
  unsigned char* out_;
  long capacity_;
  long pos_ = 0;
  bool ok_ = true;
};

// Codes packed least significant bit first into sub-blocks.
class CodePacker {
 public:
  explicit CodePacker(Writer* w) : w_(w) {}
  // Fewer than 8 bits wait between calls, so a 12-bit code needs at most 19 bits of acc_. From
  // empty, code 256 in 9 bits emits 0x00 and leaves one 1 bit; 257 behind it emits 0x03 and leaves
  // binary 10, which finish() writes as 0x02.
  void put(int code, int bits) {
    acc_ |= static_cast<uint32_t>(code) << nbits_;
    nbits_ += bits;
    while (nbits_ >= 8) {
      block(acc_ & 0xFF);
      acc_ >>= 8;
      nbits_ -= 8;
    }
  }
  void finish() {
    if (nbits_ > 0) block(acc_ & 0xFF);
    acc_ = 0;
    nbits_ = 0;
    flush();
  }

 private:
  void block(unsigned b) {
    buf_[count_++] = static_cast<unsigned char>(b);
    if (count_ == kBlockMax) flush();
  }
  void flush() {
    // An empty block would be a zero length byte, which ends the image data; DsEncodeGif8 writes
    // that terminator itself.
    if (count_ == 0) return;
    w_->byte(static_cast<unsigned>(count_));
    w_->bytes(buf_, count_);
    count_ = 0;
  }
  Writer* w_;
  uint32_t acc_ = 0;
  int nbits_ = 0;
  unsigned char buf_[kBlockMax];
  int count_ = 0;
};

void compress(const unsigned char* pixels, long n, CodePacker* out) {
  int32_t htab[kHashSize];
  uint16_t codetab[kHashSize];
  std::memset(htab, 0xFF, sizeof htab);  // -1: empty
  int n_bits = kInitBits;
  int maxcode = (1 << n_bits) - 1;
  int free_ent = kClear + 2;

  out->put(kClear, n_bits);
  if (n == 0) {
    out->put(kEnd, n_bits);
    return;
  }
  int ent = pixels[0];
  for (long k = 1; k < n; ++k) {
    int c = pixels[k];
    // ent stays below 4096, so each pair of c and ent has its own fcode: c = 5 and ent = 3 give
    // 20483 and slot 80 ^ 3 = 83. The slot is at most 4095, inside the table.
    int32_t fcode = (static_cast<int32_t>(c) << kMaxBits) + ent;
    int i = (c << kHashShift) ^ ent;
    if (htab[i] == fcode) {
      ent = codetab[i];
      continue;
    }
    bool found = false;
    if (htab[i] >= 0) {
      // From slot 83 the step back is 4920, which wraps to slot 166. 5003 is prime, so the steps
      // can reach every slot, and at most 3838 entries leave free ones to stop the loop. It then
      // leaves i at the slot for the new string.
      int disp = i == 0 ? 1 : kHashSize - i;
      do {
        i -= disp;
        if (i < 0) i += kHashSize;
        if (htab[i] == fcode) {
          ent = codetab[i];
          found = true;
          break;
        }
      } while (htab[i] >= 0);
    }
    if (found) continue;
    out->put(ent, n_bits);
    ent = c;
    if (free_ent < kMaxMaxCode) {
      codetab[i] = static_cast<uint16_t>(free_ent++);
      htab[i] = fcode;
      // The decoder adds an entry one code later than this loop, so the width goes to 10 only when
      // code 512 has been assigned and free_ent is 513.
      if (free_ent > maxcode + 1 && n_bits < kMaxBits) {
        ++n_bits;
        maxcode = (1 << n_bits) - 1;
      }
    } else {
      // The table is full: start again.
      std::memset(htab, 0xFF, sizeof htab);
      // The clear code goes out before n_bits is reset, because the decoder still reads at the old
      // width. ent already holds c, so no pixel is lost.
      out->put(kClear, n_bits);
      free_ent = kClear + 2;
      n_bits = kInitBits;
      maxcode = (1 << n_bits) - 1;
    }
  }
  out->put(ent, n_bits);
  out->put(kEnd, n_bits);
}

}  // namespace

int DsEncodeGif8(const unsigned char* pixels, int colour_count, const uint32_t* colours, int width,
                 int height, unsigned char* out, long* out_length) {
  if (!out || !out_length || !colours || colour_count < 1 || width < 0 || height < 0 ||
      width > 0xFFFF || height > 0xFFFF)
    return 0;
  // 65535 x 65535 pixels overflow a 32-bit long; no buffer that large can
  // exist where a long is 32 bits, so such a size is refused.
  const long long pixel_count = static_cast<long long>(width) * height;
  if (pixel_count > LONG_MAX) return 0;
  const long n = static_cast<long>(pixel_count);
  if (n > 0 && !pixels) return 0;
  Writer w(out, *out_length);
  w.bytes(reinterpret_cast<const unsigned char*>("GIF87a"), 6);
  w.u16(static_cast<unsigned>(width));
  w.u16(static_cast<unsigned>(height));
  // Bit 7 announces a global colour table, and the low three bits, 7, give it 2^(7+1) = 256
  // entries.
  w.byte(0xE7);
  w.byte(0);
  w.byte(0);
  for (int i = 0; i < 256; ++i) {
    uint32_t c = colours[i % colour_count];
    w.byte(c >> 16 & 0xFF);
    w.byte(c >> 8 & 0xFF);
    w.byte(c & 0xFF);
  }
  w.byte(0x2C);
  w.u16(0);
  w.u16(0);
  w.u16(static_cast<unsigned>(width));
  w.u16(static_cast<unsigned>(height));
  w.byte(0);
  // A minimum code size of 8 implies clear code 256, end code 257 and 9-bit first codes, so it
  // must agree with kClear, kEnd and kInitBits.
  w.byte(8);
  if (!w.ok()) return 0;
  CodePacker packer(&w);
  compress(pixels, n, &packer);
  packer.finish();
  w.byte(0);
  w.byte(0x3B);
  if (!w.ok()) return 0;
  *out_length = w.written();
  return 1;
}
