// The ".Z" format: adaptive LZW with the 3-byte header (1F 9D, flags),
// codes of 9 to 16 bits packed from the least significant bit upwards,
// block mode with the clear code 256 and the ratio check.
//
// Both directions move data through caller callbacks, so the same code
// serves files, standard input and output, memory (tests, fuzzing) and the
// benchmarks. Every code read is checked against the table before it is
// used; a damaged input gives a result, never a read outside the tables.
#pragma once

#include <cstdint>

// Data source and sink. read answers the bytes read (0 at the end, -1 on
// an error); write answers LENGTH, or anything else on an error.
struct LzwIo {
  void* user;
  long (*read)(void* user, unsigned char* buffer, long length);
  long (*write)(void* user, const unsigned char* buffer, long length);
};

enum LzwResult : int {
  LZW_OK = 0,
  LZW_READ_ERROR,      // the source failed
  LZW_WRITE_ERROR,     // the sink took less than it was given
  LZW_NOT_COMPRESSED,  // shorter than the header, or no 1F 9D
  LZW_TOO_MANY_BITS,   // the header asks for more than 16 bits
  LZW_CORRUPT_FIRST,   // the first code (or the first after a clear) is not a byte
  LZW_CORRUPT_CODE,    // a code above the next free code
  LZW_TRUNCATED,       // the input ends inside a code
  LZW_NO_MEMORY,
};

constexpr int LZW_MAGIC_1 = 0x1F;
constexpr int LZW_MAGIC_2 = 0x9D;
constexpr int LZW_BLOCK_MODE = 0x80;
constexpr int LZW_MIN_BITS = 9;
constexpr int LZW_MAX_BITS = 16;
constexpr long LZW_BLOCK = 8192;  // input and output move in blocks of this size

struct LzwStats {
  std::uint64_t bytes_in;   // bytes read from the source (the header included when expanding)
  std::uint64_t bytes_out;  // bytes given to the sink
  int header_bits;          // expanding: the maximum width the header asked for
};

// Where a code above the next free code was found: the input block held
// INSIZE bytes, the code began at bit POSBITS of it; BYTES are the bytes
// from one before the code's first byte (0 where the block has none).
struct LzwCorruptDetail {
  long insize;
  int posbits;
  unsigned char bytes[5];
};

// Clamps a requested maximum width to 9..16.
int lzw_clamp_bits(int bits);

// Compresses everything IO reads into IO's sink with codes of at most
// MAXBITS (clamped) bits, in block mode when BLOCK_MODE is set.
int lzw_compress(const LzwIo* io, int maxbits, bool block_mode, LzwStats* stats);

// Expands a ".Z" stream. DETAIL (when given) is filled for LZW_CORRUPT_CODE.
int lzw_expand(const LzwIo* io, LzwStats* stats, LzwCorruptDetail* detail);
