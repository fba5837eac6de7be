// GIF decoding: the blocks in front of the first image, its colour tables
// and its LZW data, every read bounded by the data's length and every
// write by the image and the caller's buffers.
#include <cstring>

#include "al_alloc.h"
#include "ds_gif.h"

namespace {

// Bounded reads from the caller's data.
struct Reader {
  const unsigned char* data;
  long length;
  long pos = 0;

  bool byte(unsigned* v) {
    if (pos >= length) return false;
    *v = data[pos++];
    return true;
  }
  bool u16(unsigned* v) {
    unsigned lo, hi;
    if (!byte(&lo) || !byte(&hi)) return false;
    *v = lo | hi << 8;
    return true;
  }
  bool skip(long n) {
    if (n > length - pos) return false;
    pos += n;
    return true;
  }
};

// The entries of a colour table of SIZE_FIELD (entries 2^(field+1)).
int table_entries(unsigned flags) { return 1 << ((flags & 7) + 1); }

bool read_colour_table(Reader* r, int entries, uint32_t* colours, int capacity) {
  if (entries > capacity) return false;
  for (int i = 0; i < entries; ++i) {
    unsigned red, green, blue;
    if (!r->byte(&red) || !r->byte(&green) || !r->byte(&blue)) return false;
    if (colours) colours[i] = red << 16 | green << 8 | blue;
  }
  return true;
}

bool skip_sub_blocks(Reader* r) {
  for (;;) {
    unsigned size;
    if (!r->byte(&size)) return false;
    if (size == 0) return true;
    if (!r->skip(size)) return false;
  }
}

// Signature and logical screen; *GLOBAL_ENTRIES is the size of the global
// colour table (0 without one), which follows.
bool read_screen(Reader* r, int* global_entries) {
  if (r->length < 13) return false;
  if (std::memcmp(r->data, "GIF87a", 6) != 0 && std::memcmp(r->data, "GIF89a", 6) != 0)
    return false;
  r->pos = 10;
  unsigned flags;
  if (!r->byte(&flags) || !r->skip(2)) return false;
  *global_entries = (flags & 0x80) ? table_entries(flags) : 0;
  return true;
}

// Walks the blocks in front of the first image descriptor and reads the
// descriptor itself. A graphic control extension with its transparency bit
// set gives *TRANSPARENT.
struct Descriptor {
  unsigned width = 0, height = 0, flags = 0;
};

bool read_to_image(Reader* r, Descriptor* d, int* transparent) {
  for (;;) {
    unsigned b;
    if (!r->byte(&b)) return false;
    if (b == 0) continue;
    if (b == 0x2C) {
      return r->skip(4) && r->u16(&d->width) && r->u16(&d->height) && r->byte(&d->flags);
    }
    if (b != 0x21) return false;
    unsigned label;
    if (!r->byte(&label)) return false;
    if (label == 0x01) {
      if (!r->skip(13)) return false;
    } else if (label == 0xFF) {
      if (!r->skip(12)) return false;
    } else if (label == 0xF9) {
      unsigned size, flags, index;
      if (!r->byte(&size)) return false;
      if (size == 0) continue;  // an empty extension: its terminator was the size
      if (size < 4 || !r->byte(&flags) || !r->skip(2) || !r->byte(&index) || !r->skip(size - 4))
        return false;
      if ((flags & 1) && transparent) *transparent = static_cast<int>(index);
    }
    if (!skip_sub_blocks(r)) return false;
  }
}

// LZW codes, least significant bit first, across the image's data
// sub-blocks. read() gives -1 when the data ends before a code is whole.
class CodeReader {
 public:
  explicit CodeReader(Reader* r) : r_(r) {}
  int read(int width) {
    while (bits_ < width) {
      if (left_ == 0) {
        unsigned size;
        if (ended_ || !r_->byte(&size) || size == 0) {
          ended_ = true;
          return -1;
        }
        left_ = size;
      }
      unsigned b;
      if (!r_->byte(&b)) {
        ended_ = true;
        return -1;
      }
      --left_;
      buffer_ |= b << bits_;
      bits_ += 8;
    }
    int code = static_cast<int>(buffer_ & ((1u << width) - 1));
    buffer_ >>= width;
    bits_ -= width;
    return code;
  }

 private:
  Reader* r_;
  uint32_t buffer_ = 0;
  int bits_ = 0;
  unsigned left_ = 0;
  bool ended_ = false;
};

// Where decoded colour indexes go: in sequence, or row by row in the four
// passes of an interlaced image. put() fails for a byte past the image or
// the buffer; done() says the image is complete.
class PixelSink {
 public:
  PixelSink(unsigned char* pixels, long length, unsigned width, unsigned height, bool interlaced)
      : pixels_(pixels), length_(length), width_(width), height_(height), interlaced_(interlaced) {
    // Up to 65535 x 65535 pixels: more than a 32-bit long holds, so the
    // product is taken in 64 bits before it meets the buffer's length.
    const int64_t total = static_cast<int64_t>(width) * height;
    limit_ = interlaced || total < length ? total : length;
    if (total == 0) done_ = true;
  }
  bool done() const { return done_; }

  bool put(const unsigned char* s, long n) {
    if (done_) return n == 0;
    if (!interlaced_) {
      if (n > limit_ - pos_) return false;
      std::memcpy(pixels_ + pos_, s, static_cast<size_t>(n));
      pos_ += n;
      done_ = pos_ == limit_;
      return true;
    }
    for (long i = 0; i < n; ++i) {
      if (done_) return false;
      const int64_t at = static_cast<int64_t>(row_) * width_ + x_;
      if (at >= length_) return false;
      pixels_[at] = s[i];
      if (++x_ == width_) {
        x_ = 0;
        row_ += kStep[pass_];
        while (row_ >= height_) {
          if (++pass_ == 4) {
            done_ = true;
            break;
          }
          row_ = kStart[pass_];
        }
      }
    }
    return true;
  }

 private:
  static constexpr unsigned kStart[4] = {0, 4, 2, 1};
  static constexpr unsigned kStep[4] = {8, 8, 4, 2};
  unsigned char* pixels_;
  long length_;
  int64_t limit_ = 0, pos_ = 0;
  unsigned width_, height_;
  bool interlaced_;
  bool done_ = false;
  unsigned x_ = 0, row_ = 0;
  int pass_ = 0;
};

constexpr int kMaxCodes = 4096;
constexpr size_t kPoolStep = 20000;

// The strings of the code table, each kept whole in one byte pool that
// grows in steps of 20000 bytes, in the caller's memory id.
class StringTable {
 public:
  StringTable(int clear, long owner) : clear_(clear) {
    pool_ = static_cast<unsigned char*>(mal_malloc(
        static_cast<long>(kPoolStep), "ui/lib/ds_1/ds_gif@pool", kFlags, owner, nullptr));
    if (!pool_) return;
    size_ = kPoolStep;
    for (int i = 0; i < clear; ++i) {
      pool_[i] = static_cast<unsigned char>(i);
      offset_[i] = static_cast<uint32_t>(i);
      length_[i] = 1;
    }
    reset();
  }
  ~StringTable() { mal_free(pool_, "ui/lib/ds_1/ds_gif@release"); }
  StringTable(const StringTable&) = delete;
  StringTable& operator=(const StringTable&) = delete;

  bool ok() const { return pool_ != nullptr; }
  void reset() {
    next_ = clear_ + 2;
    used_ = static_cast<size_t>(clear_);
  }
  int next() const { return next_; }
  const unsigned char* string(int code) const { return pool_ + offset_[code]; }
  long length(int code) const { return length_[code]; }
  // A new entry: the string of PREV followed by FIRST. A full table takes
  // no more entries until the next clear code. False when the pool cannot
  // grow.
  bool add(int prev, unsigned char first) {
    if (next_ >= kMaxCodes) return true;
    size_t n = length_[prev] + 1;
    if (used_ + n > size_) {
      auto* grown = static_cast<unsigned char*>(
          mal_realloc(pool_, static_cast<long>(size_ + kPoolStep), "ui/lib/ds_1/ds_gif@grow"));
      if (!grown) return false;
      pool_ = grown;
      size_ += kPoolStep;
    }
    std::memcpy(pool_ + used_, pool_ + offset_[prev], n - 1);
    pool_[used_ + n - 1] = first;
    offset_[next_] = static_cast<uint32_t>(used_);
    length_[next_] = static_cast<uint32_t>(n);
    used_ += n;
    ++next_;
    return true;
  }

 private:
  static constexpr int kFlags = MAL_BY_ID | MAL_FREEABLE;
  int clear_;
  int next_ = 0;
  size_t used_ = 0, size_ = 0;
  unsigned char* pool_ = nullptr;
  uint32_t offset_[kMaxCodes];
  uint32_t length_[kMaxCodes];
};

bool decode_lzw(Reader* r, PixelSink* sink, long owner) {
  unsigned min_size;
  // 2 to 8: a size of 1 would start with the table already at its first
  // power of two, so the width would never grow; above 8 the literals do
  // not fit the one-byte pixels.
  if (!r->byte(&min_size) || min_size < 2 || min_size > 8) return false;
  if (sink->done()) return true;
  const int clear = 1 << min_size, end = clear + 1;
  StringTable table(clear, owner);
  if (!table.ok()) return false;
  CodeReader codes(r);
  int width = static_cast<int>(min_size) + 1;
  int prev = -1;
  while (!sink->done()) {
    int code = codes.read(width);
    if (code < 0) return false;  // the data ended inside the image
    if (code == clear) {
      table.reset();
      width = static_cast<int>(min_size) + 1;
      prev = -1;
      continue;
    }
    if (code == end) break;
    if (prev < 0) {
      if (code >= clear) return false;
    } else {
      if (code > table.next()) return false;
      // The new entry ends with the first byte of this code's string; for
      // the code being defined right now that is the previous string's.
      unsigned char first = code < table.next() ? table.string(code)[0] : table.string(prev)[0];
      if (!table.add(prev, first)) return false;
      if (table.next() == (1 << width) && width < 12) ++width;
    }
    if (code >= table.next()) return false;  // a full table cannot define it
    if (!sink->put(table.string(code), table.length(code))) return false;
    prev = code;
  }
  return true;
}

}  // namespace

int DsGifInfo(const unsigned char* data, long length, int* colour_count, int* width, int* height) {
  if (!data || length <= 0) return 0;
  Reader r{data, length};
  int global = 0;
  if (!read_screen(&r, &global) || !r.skip(3L * global)) return 0;
  Descriptor d;
  if (!read_to_image(&r, &d, nullptr)) return 0;
  if (colour_count) *colour_count = (d.flags & 0x80) ? table_entries(d.flags) : global;
  if (width) *width = static_cast<int>(d.width);
  if (height) *height = static_cast<int>(d.height);
  return 1;
}

int DsDecodeGif(const unsigned char* data, long length, int owner, uint32_t* colours,
                int colour_capacity, unsigned char* pixels, long pixel_length, int* transparent) {
  if (transparent) *transparent = -1;
  if (!data || length <= 0 || !pixels || pixel_length < 0) return 0;
  Reader r{data, length};
  int global = 0;
  if (!read_screen(&r, &global) || !read_colour_table(&r, global, colours, colour_capacity))
    return 0;
  Descriptor d;
  if (!read_to_image(&r, &d, transparent)) return 0;
  if ((d.flags & 0x80) && !read_colour_table(&r, table_entries(d.flags), colours, colour_capacity))
    return 0;
  PixelSink sink(pixels, pixel_length, d.width, d.height, (d.flags & 0x40) != 0);
  return decode_lzw(&r, &sink, owner) ? 1 : 0;
}
