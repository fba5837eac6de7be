// Packed device-independent bitmaps (a header, a colour table, pixel rows
// padded to 4 bytes and stored bottom-up): reading either header form, and
// the quantiser that turns a 24-bit picture into an 8-bit one with a
// 256-colour palette. Portable; the clipboard object and the bitmap class
// of the native layer use it.
#pragma once

#include <cstddef>
#include <cstdint>

// What the header of a packed bitmap says. The header is an info header
// (first field 40 or more) or a core header (12).
struct QvDibInfo {
  std::uint32_t headerSize;
  bool core;
  std::int32_t width, height;
  int bitCount;
  // 1 << bits per pixel (at most 1 << 24), or the info header's used-colour
  // count when it is not 0.
  long colorCount;
  // Bytes of the colour table: the used-colour count x 4 when the info
  // header gives one, else 8, 64 or 1024 for 1, 4 or 8 bits (core header: 6,
  // 48 or 768); 0 for other depths.
  std::size_t colorTableSize;
  // Where the pixels start: the header plus the colour table, no table
  // above 8 bits per pixel.
  std::size_t pixelOffset;
};

// Reads the header of the LENGTH bytes at DIB. False for a null block, a
// block shorter than its header, a header size other than 12 or at least
// 40, or a colour table that reaches past the block.
bool qvDibReadHeader(const void* dib, std::size_t length, QvDibInfo* info);

// Receives each progress text of the quantiser.
using QvQuantizeProgress = void (*)(void* context, const char* text);

// Reduces the packed 24-bit bitmap of LENGTH bytes at DIB (an info header)
// to a new packed 8-bit bitmap of the same size with a 256-colour table,
// allocated with mal_malloc (the caller frees it with mal_free). Null for a
// null block, a header below 40 bytes or past the block, a width or height
// of 0 or less, a depth other than 24, rows that reach past the block,
// sizes whose products overflow 32 bits, or memory the allocator refuses.
void* DibQuantize(const void* dib, std::size_t length);
// The same, with the progress texts going to PROGRESS (may be null).
void* DibQuantizeWithProgress(const void* dib, std::size_t length, QvQuantizeProgress progress,
                              void* context);
