// Adaptive LZW of the ".Z" format. The rules that decide which codes are
// written (and so which bytes) are those of the format: codes 0-255 are
// bytes, 256 is the clear code, new strings start at 257 in block mode and
// 256 without; the width grows once the code 2^width has been given out,
// at the maximum width the table is full at 2^maximum; width changes and
// clear codes pad to the end of the group of eight codes of the old width;
// in block mode a full table is checked every 10000 input bytes and
// cleared when the ratio drops.
#include "lzw.h"

#include <cstring>

#include "al_alloc.h"

namespace {

constexpr int kClear = 256;
constexpr long kCheckGap = 10000;
constexpr int kHashBits = 17;
constexpr std::uint32_t kHashSize = 1u << kHashBits;
constexpr std::uint32_t kHashMask = kHashSize - 1;
constexpr int kTableSize = 1 << LZW_MAX_BITS;

void* lzw_alloc(long size, const char* tag) {
  return mal_malloc(size, tag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr);
}
void lzw_free(void* p, const char* tag) { mal_free(p, tag); }

// Owns one block of the allocator for the length of a call.
class Block {
 public:
  Block(long size, const char* tag) : tag_(tag), p_(lzw_alloc(size, tag)) {}
  ~Block() {
    if (p_) lzw_free(p_, tag_);
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  template <class T>
  T* as() const {
    return static_cast<T*>(p_);
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  const char* tag_;
  void* p_;
};

// ---- compression ----

struct Encoder {
  // The dictionary: key (prefix code << 8 | byte) + 1 (0 marks a free slot)
  // and the code of that string, side by side: a hit costs one memory
  // access.
  struct Slot {
    std::uint32_t key;
    std::uint32_t code;
  } slots[kHashSize];
  unsigned char in[LZW_BLOCK + 1];
  unsigned char out[LZW_BLOCK + 64];
};

class BitWriter {
 public:
  BitWriter(const LzwIo* io, unsigned char* buffer) : io_(io), buf_(buffer) {}

  // Appends the low N bits (at most 16) of CODE. The bits gather in a
  // word that goes to the buffer four bytes at a time.
  bool put(std::uint32_t code, int n) {
    acc_ |= static_cast<std::uint64_t>(code) << nacc_;
    nacc_ += n;
    if (nacc_ < 32) return true;
    unsigned char* p = buf_ + pos_;
    p[0] = static_cast<unsigned char>(acc_);
    p[1] = static_cast<unsigned char>(acc_ >> 8);
    p[2] = static_cast<unsigned char>(acc_ >> 16);
    p[3] = static_cast<unsigned char>(acc_ >> 24);
    pos_ += 4;
    acc_ >>= 32;
    nacc_ -= 32;
    return pos_ < LZW_BLOCK || flush_block();
  }
  // N zero bits.
  bool pad(std::uint64_t n) {
    while (n > 0) {
      int step = n > 16 ? 16 : static_cast<int>(n);
      if (!put(0, step)) return false;
      n -= static_cast<std::uint64_t>(step);
    }
    return true;
  }
  // Everything written so far, the last partial byte padded with zeros.
  bool finish() {
    while (nacc_ > 0) {
      buf_[pos_++] = static_cast<unsigned char>(acc_);
      acc_ >>= 8;
      nacc_ = nacc_ > 8 ? nacc_ - 8 : 0;
    }
    long n = pos_;
    pos_ = 0;
    return write(n);
  }
  // Whole bytes written so far, those still in the buffer included.
  std::uint64_t bytes() const {
    return written_ + static_cast<std::uint64_t>(pos_) + static_cast<std::uint64_t>(nacc_ >> 3);
  }
  std::uint64_t written() const { return written_; }

 private:
  bool flush_block() {
    if (!write(LZW_BLOCK)) return false;
    std::memmove(buf_, buf_ + LZW_BLOCK, static_cast<std::size_t>(pos_ - LZW_BLOCK));
    pos_ -= LZW_BLOCK;
    return true;
  }
  bool write(long n) {
    if (n == 0) return true;
    if (io_->write(io_->user, buf_, n) != n) return false;
    written_ += static_cast<std::uint64_t>(n);
    return true;
  }

  const LzwIo* io_;
  unsigned char* buf_;
  long pos_ = 0;
  std::uint64_t acc_ = 0;
  int nacc_ = 0;
  std::uint64_t written_ = 0;
};

}  // namespace

int lzw_clamp_bits(int bits) {
  if (bits < LZW_MIN_BITS) return LZW_MIN_BITS;
  if (bits > LZW_MAX_BITS) return LZW_MAX_BITS;
  return bits;
}

int lzw_compress(const LzwIo* io, int maxbits, bool block_mode, LzwStats* stats) {
  maxbits = lzw_clamp_bits(maxbits);
  Block block(static_cast<long>(sizeof(Encoder)), "general/misc/lzw@compress");
  if (!block) return LZW_NO_MEMORY;
  Encoder* e = block.as<Encoder>();
  std::memset(e->slots, 0, sizeof e->slots);

  BitWriter w(io, e->out);
  w.put(LZW_MAGIC_1, 8);
  w.put(LZW_MAGIC_2, 8);
  w.put(static_cast<std::uint32_t>(maxbits | (block_mode ? LZW_BLOCK_MODE : 0)), 8);

  const std::uint32_t first_free = block_mode ? 257 : 256;
  int n_bits = LZW_MIN_BITS;
  // The table widens (or, at the maximum width, is full) once the next
  // free code reaches EXTCODE.
  auto extcode_of = [maxbits](int bits) -> std::uint32_t {
    return bits < maxbits ? (1u << bits) + 1 : (1u << bits);
  };
  std::uint32_t extcode = extcode_of(n_bits);
  std::uint32_t free_ent = first_free;
  bool table_open = true;
  std::uint32_t codes_at_width = 0;  // codes written since the width began
  std::int64_t ratio = 0;
  std::uint64_t checkpoint = kCheckGap;
  std::uint64_t bytes_in = 0;
  std::uint32_t ent = 0;
  bool have_ent = false;
  // Set when a code was just written, so the string in hand is one byte:
  // the width change and the ratio check are due before the next byte.
  bool check_due = false;
  int result = LZW_OK;

  auto pad_group = [&]() __attribute__((always_inline)) {
    std::uint32_t rest = (8 - codes_at_width % 8) % 8;
    codes_at_width = 0;
    return w.pad(static_cast<std::uint64_t>(rest) * static_cast<std::uint64_t>(n_bits));
  };

  // The width grows (or the table is full) once the next free code has
  // reached EXTCODE.
  auto widen = [&]() __attribute__((always_inline))->bool {
    if (table_open && free_ent >= extcode) {
      if (n_bits < maxbits) {
        if (!pad_group()) return false;
        ++n_bits;
        extcode = extcode_of(n_bits);
      } else {
        table_open = false;
      }
    }
    return true;
  };
  // The checks that run between strings; CONSUMED counts the bytes read.
  auto between_strings = [&](std::uint64_t consumed) __attribute__((always_inline))->bool {
    if (!widen()) return false;
    if (!table_open && block_mode && consumed >= checkpoint) {
      checkpoint = consumed + kCheckGap;
      std::uint64_t out_bytes = w.bytes();
      std::int64_t rat;
      if (consumed > 0x7FFFFF) {
        std::uint64_t divisor = out_bytes >> 8;
        rat = divisor == 0 ? 0x7FFFFFFF : static_cast<std::int64_t>(consumed / divisor);
      } else {
        rat = static_cast<std::int64_t>((consumed << 8) / out_bytes);
      }
      if (rat >= ratio) {
        ratio = rat;
      } else {
        ratio = 0;
        std::memset(e->slots, 0, sizeof e->slots);
        if (!w.put(kClear, n_bits)) return false;
        ++codes_at_width;
        if (!pad_group()) return false;
        n_bits = LZW_MIN_BITS;
        extcode = extcode_of(n_bits);
        free_ent = first_free;
        table_open = true;
      }
    }
    return true;
  };

  for (;;) {
    long n = io->read(io->user, e->in, LZW_BLOCK);
    if (n < 0) {
      result = LZW_READ_ERROR;
      break;
    }
    if (n == 0) break;
    long i = 0;
    if (!have_ent) {
      ent = e->in[0];
      have_ent = true;
      i = 1;
    }
    const std::uint64_t base = bytes_in;
    // Checks due from the block before run before its next byte.
    if (check_due) {
      check_due = false;
      if (!between_strings(base + static_cast<std::uint64_t>(i))) {
        result = LZW_WRITE_ERROR;
        break;
      }
    }
    for (; i < n; ++i) {
      std::uint32_t c = e->in[i];
      std::uint32_t key = (ent << 8 | c) + 1;
      std::uint32_t h = (c << (kHashBits - 8)) ^ ent;
      // Should this string end here, the next one starts with C: its slot
      // is fetched while this lookup waits for memory. (The byte after the
      // block is a spare one.)
      __builtin_prefetch(
          &e->slots[(static_cast<std::uint32_t>(e->in[i + 1]) << (kHashBits - 8)) ^ c]);
      std::uint32_t k;
      if ((k = e->slots[h].key) != key && k != 0) {
        // A second hash for the step keeps colliding strings apart.
        std::uint32_t step = (kHashSize - h) | 1;
        do h = (h - step) & kHashMask;
        while ((k = e->slots[h].key) != key && k != 0);
      }
      if (k == key) {
        ent = e->slots[h].code;
        continue;
      }
      if (!w.put(ent, n_bits)) {
        result = LZW_WRITE_ERROR;
        break;
      }
      ++codes_at_width;
      if (table_open) {
        e->slots[h].key = key;
        e->slots[h].code = free_ent++;
      }
      ent = c;
      // The string in hand is one byte now: the width change or the ratio
      // check runs if one is due, before the next byte (at the end of the
      // block: before the next block's first byte, if one comes).
      const std::uint64_t consumed = base + static_cast<std::uint64_t>(i) + 1;
      if (table_open ? free_ent >= extcode : (block_mode && consumed >= checkpoint)) {
        if (i + 1 == n) {
          check_due = true;
        } else if (!between_strings(consumed)) {
          result = LZW_WRITE_ERROR;
          break;
        }
      }
    }
    bytes_in += static_cast<std::uint64_t>(n);
    if (result != LZW_OK) break;
  }
  // The last code: the expander widens by the same rule before it reads
  // it, so a width change still due happens first. A ratio check still due
  // is pointless at the end and is left out.
  if (result == LZW_OK && check_due && !widen()) result = LZW_WRITE_ERROR;
  if (result == LZW_OK && have_ent && !w.put(ent, n_bits)) result = LZW_WRITE_ERROR;
  if (result == LZW_OK && !w.finish()) result = LZW_WRITE_ERROR;
  if (stats) {
    stats->bytes_in = bytes_in;
    stats->bytes_out = w.written();
    stats->header_bits = maxbits;
  }
  return result;
}

// ---- expansion ----

namespace {

struct Decoder {
  // Each string: its prefix code << 8 | its last byte, read together.
  std::uint32_t link[kTableSize];
  std::uint32_t length[kTableSize];
  unsigned char in[LZW_BLOCK];
  unsigned char out[LZW_BLOCK];
  unsigned char stack[kTableSize + 2];  // a string too long for the output buffer
};

class BitReader {
 public:
  BitReader(const LzwIo* io, unsigned char* buffer) : io_(io), buf_(buffer) {}

  // Makes N bits available; false when the input ends first (or fails).
  bool need(int n) {
    if (nacc_ >= n) return true;
    if (pos_ + 4 <= len_ && nacc_ <= 32) {
      // Four bytes at once where the block has them.
      const unsigned char* p = buf_ + pos_;
      acc_ |= (static_cast<std::uint64_t>(p[0]) | static_cast<std::uint64_t>(p[1]) << 8 |
               static_cast<std::uint64_t>(p[2]) << 16 | static_cast<std::uint64_t>(p[3]) << 24)
              << nacc_;
      pos_ += 4;
      nacc_ += 32;
      return true;
    }
    while (nacc_ < n) {
      if (pos_ == len_ && !refill()) return false;
      acc_ |= static_cast<std::uint64_t>(buf_[pos_++]) << nacc_;
      nacc_ += 8;
    }
    return true;
  }
  std::uint32_t take(int n) {
    std::uint32_t v = static_cast<std::uint32_t>(acc_) & ((1u << n) - 1);
    acc_ >>= n;
    nacc_ -= n;
    return v;
  }
  // Drops N bits, or what is left of the input.
  void skip(std::uint64_t n) {
    while (n > 0) {
      if (nacc_ == 0 && !need(8)) return;
      int step = n < static_cast<std::uint64_t>(nacc_) ? static_cast<int>(n) : nacc_;
      acc_ >>= step;
      nacc_ -= step;
      n -= static_cast<std::uint64_t>(step);
    }
  }
  // At the end: what is left is less than a byte of zero bits, as the
  // compressor pads the last byte. More, or set bits, mean a cut input.
  bool clean_end() const { return nacc_ < 8 && (acc_ & ((1u << nacc_) - 1)) == 0; }
  bool failed() const { return failed_; }
  std::uint64_t bytes_read() const { return read_; }
  // Where the code of N bits just taken began, within the current block.
  void describe(int n, LzwCorruptDetail* d) const {
    long bit = pos_ * 8L - nacc_ - n;
    d->insize = len_;
    d->posbits = static_cast<int>(bit);
    long first = (bit >> 3) - 1;
    for (int k = 0; k < 5; ++k) {
      long at = first + k;
      d->bytes[k] = at >= 0 && at < len_ ? buf_[at] : 0;
    }
  }

 private:
  bool refill() {
    if (eof_) return false;
    long n = io_->read(io_->user, buf_, LZW_BLOCK);
    if (n <= 0) {
      eof_ = true;
      failed_ = n < 0;
      len_ = pos_ = 0;
      return false;
    }
    read_ += static_cast<std::uint64_t>(n);
    len_ = n;
    pos_ = 0;
    return true;
  }

  const LzwIo* io_;
  unsigned char* buf_;
  long len_ = 0;
  long pos_ = 0;
  std::uint64_t acc_ = 0;
  int nacc_ = 0;
  bool eof_ = false;
  bool failed_ = false;
  std::uint64_t read_ = 0;
};

}  // namespace

int lzw_expand(const LzwIo* io, LzwStats* stats, LzwCorruptDetail* detail) {
  Block block(static_cast<long>(sizeof(Decoder)), "general/misc/lzw@expand");
  if (!block) return LZW_NO_MEMORY;
  Decoder* d = block.as<Decoder>();
  BitReader r(io, d->in);
  long outpos = 0;
  std::uint64_t written = 0;
  int header_bits = 0;

  auto flush = [&]() {
    if (outpos == 0) return true;
    if (io->write(io->user, d->out, outpos) != outpos) return false;
    written += static_cast<std::uint64_t>(outpos);
    outpos = 0;
    return true;
  };
  // What was expanded before a failure is still given to the sink.
  auto finish = [&](int code) {
    if (!flush() && code == LZW_OK) code = LZW_WRITE_ERROR;
    if (code == LZW_OK && r.failed()) code = LZW_READ_ERROR;
    if (stats) {
      stats->bytes_in = r.bytes_read();
      stats->bytes_out = written;
      stats->header_bits = header_bits;
    }
    return code;
  };

  std::uint32_t header[3];
  for (auto& h : header) {
    if (!r.need(8)) return finish(r.failed() ? LZW_READ_ERROR : LZW_NOT_COMPRESSED);
    h = r.take(8);
  }
  if (header[0] != LZW_MAGIC_1 || header[1] != LZW_MAGIC_2) return finish(LZW_NOT_COMPRESSED);
  const int maxbits = static_cast<int>(header[2] & 0x1F);
  const bool block_mode = (header[2] & LZW_BLOCK_MODE) != 0;
  header_bits = maxbits;
  if (maxbits > LZW_MAX_BITS) return finish(LZW_TOO_MANY_BITS);

  for (int c = 0; c < 256; ++c) {
    d->link[c] = static_cast<std::uint32_t>(c);
    d->length[c] = 1;
  }
  // Entries are made while the next free code is below LIMIT; a header
  // that asks for fewer than 9 bits gets no entries at all.
  const std::uint32_t limit = 1u << maxbits;
  int n_bits = LZW_MIN_BITS;
  std::uint32_t free_ent = block_mode ? 257 : 256;
  std::uint32_t codes_at_width = 0;
  std::int32_t oldcode = -1;
  unsigned char finchar = 0;

  for (;;) {
    if (n_bits < maxbits && free_ent > (1u << n_bits) - 1) {
      r.skip(static_cast<std::uint64_t>((8 - codes_at_width % 8) % 8) *
             static_cast<std::uint64_t>(n_bits));
      codes_at_width = 0;
      ++n_bits;
    }
    if (!r.need(n_bits)) {
      if (!r.failed() && !r.clean_end()) return finish(LZW_TRUNCATED);
      break;
    }
    std::uint32_t code = r.take(n_bits);
    ++codes_at_width;

    if (oldcode < 0) {
      if (code >= 256) return finish(LZW_CORRUPT_FIRST);
      finchar = static_cast<unsigned char>(code);
      oldcode = static_cast<std::int32_t>(code);
      if (outpos == LZW_BLOCK && !flush()) return finish(LZW_WRITE_ERROR);
      d->out[outpos++] = finchar;
      continue;
    }
    if (code == kClear && block_mode) {
      // The entry made after the next code lands on 256 and is never used:
      // the string codes begin again at 257.
      free_ent = 256;
      r.skip(static_cast<std::uint64_t>((8 - codes_at_width % 8) % 8) *
             static_cast<std::uint64_t>(n_bits));
      codes_at_width = 0;
      n_bits = LZW_MIN_BITS;
      continue;
    }
    if (code > free_ent) {
      if (detail) r.describe(n_bits, detail);
      return finish(LZW_CORRUPT_CODE);
    }
    const std::uint32_t incode = code;
    // A code equal to the next free code is the previous string followed by
    // its own first byte.
    const bool kwk = code == free_ent;
    if (kwk) code = static_cast<std::uint32_t>(oldcode);
    std::uint32_t len = d->length[code];
    std::uint32_t total = len + (kwk ? 1 : 0);
    if (total > sizeof d->stack) return finish(LZW_CORRUPT_CODE);
    unsigned char* dst;
    bool direct = total <= static_cast<std::uint32_t>(LZW_BLOCK);
    if (direct) {
      if (outpos + static_cast<long>(total) > LZW_BLOCK && !flush()) return finish(LZW_WRITE_ERROR);
      dst = d->out + outpos;
    } else {
      if (!flush()) return finish(LZW_WRITE_ERROR);
      dst = d->stack;
    }
    if (kwk) dst[len] = finchar;
    std::uint32_t c = code;
    for (std::uint32_t k = len; k-- > 1;) {
      std::uint32_t l = d->link[c];
      dst[k] = static_cast<unsigned char>(l);
      c = l >> 8;
    }
    dst[0] = static_cast<unsigned char>(d->link[c]);
    finchar = dst[0];
    if (direct) {
      outpos += static_cast<long>(total);
    } else if (io->write(io->user, dst, static_cast<long>(total)) != static_cast<long>(total)) {
      return finish(LZW_WRITE_ERROR);
    } else {
      written += total;
    }
    if (free_ent < limit) {
      d->link[free_ent] = static_cast<std::uint32_t>(oldcode) << 8 | finchar;
      d->length[free_ent] = d->length[oldcode] + 1;
      ++free_ent;
    }
    oldcode = static_cast<std::int32_t>(incode);
  }
  return finish(LZW_OK);
}
