// Small helpers beside the containers: 64-bit decimal text, CRC-32, UTF-16
// surrogate tests, program objects and a cursor over a memory range.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- 64-bit decimal text -------------------------------------------------

// Room for the longest text of al_lltoa, NUL included.
constexpr int AL_LLTOA_SIZE = 21;
// Writes VALUE in decimal (a leading "-" when negative) into BUFFER, which
// holds AL_LLTOA_SIZE bytes; returns BUFFER.
char* al_lltoa(char* buffer, long long value);
// Skips white space, takes an optional sign and decimal digits. On overflow
// errno is ERANGE and the result the largest value, or for a negative
// number the smallest. 0 when there are no digits.
long long al_atoll(const char* text);

// ---- CRC-32 ----------------------------------------------------------------

// The CRC-32 of IEEE 802.3 (reflected, initial value all ones, final
// complement) of LEN bytes.
uint32_t al_crc32(const void* data, size_t len);

// ---- UTF-16 ----------------------------------------------------------------

// One UTF-16 code unit.
struct Utf16Unit {
  char16_t value;
};
// True for any surrogate (D800 to DFFF), or a low surrogate (DC00 to DFFF).
// False for a NULL unit.
bool utf16_is_surrogate(const Utf16Unit* unit);
bool utf16_is_low_surrogate(const Utf16Unit* unit);

// ---- Program objects -------------------------------------------------------

// Copies into BUFFER (SIZE bytes) the path of the first candidate of the
// logical name "F_OBJ:NAME" that opens for reading: 1, or 0 with an empty
// BUFFER (also when the path does not fit: ENAMETOOLONG).
int find_object(const char* name, char* buffer, size_t size);

// ---- Memory cursor ---------------------------------------------------------

// A cursor over the bytes [start, start + size).
struct MemCursor {
  unsigned char* start;
  unsigned char* pos;
  size_t size;
};

// The operations of a memory cursor, for callers that take a table.
struct MemCursorOps {
  // Copy at most the bytes left between the cursor and the end of the range
  // and advance the cursor: the number of bytes copied.
  size_t (*read)(MemCursor* cursor, void* out, size_t len);
  size_t (*write)(MemCursor* cursor, const void* data, size_t len);
  // The offset from the start.
  size_t (*tell)(MemCursor* cursor);
  // Moves to OFFSET, limited to the range size; the new offset.
  size_t (*seek)(MemCursor* cursor, size_t offset);
  // Always true: a memory range has nothing to wait for.
  bool (*ready)(MemCursor* cursor);
};

extern const MemCursorOps mem_cursor_ops;

// Places CURSOR at the start of the SIZE bytes at DATA.
void mem_cursor_init(MemCursor* cursor, void* data, size_t size);
