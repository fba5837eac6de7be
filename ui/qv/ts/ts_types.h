// The toolkit's basic types: names, counts, argument lists.
#pragma once

#include <cstddef>
#include <cstdint>

// An interned name, compared by address (ts_quark.h).
using TsQuark = const char*;
using ConstString = const char*;
using Cardinal = unsigned int;
using Boolean = unsigned char;
using TsPointer = void*;
// A colour as the display needs it.
using TsPixel = std::uint32_t;

// The value word of an argument: the value itself for fields of 1, 2 or 4
// bytes (and, natively, of pointer width), else the address of the bytes.
// It is pointer-sized so that pointers travel in it unchanged.
using TsArgVal = std::intptr_t;
#if defined(_WIN32) && !defined(_WIN64)
// The 32-bit target keeps the word, and pointer-typed fields, at 4 bytes.
static_assert(sizeof(TsArgVal) == 4 && sizeof(void*) == 4);
#endif

// The wider resource values: a counted block (a 32-bit count, then a
// pointer to the data or strings), a counted array of 32-bit values or of
// pointers, and a cell range of four 32-bit values.
struct TsCountedData {
  std::uint32_t count;
  void* data;
};
struct TsLongArray {
  std::uint32_t count;
  std::int32_t* values;
};
// An owned copy of A (empty unless both count and values are set), for a
// widget that keeps the server's array past the call that gave it; freed
// with tsFreeLongArray, which leaves A empty.
inline TsLongArray tsCopyLongArray(const TsLongArray& a) {
  if (!a.values || a.count == 0) return {0, nullptr};
  auto* copy = new std::int32_t[a.count];
  for (std::uint32_t i = 0; i < a.count; ++i) copy[i] = a.values[i];
  return {a.count, copy};
}
inline void tsFreeLongArray(TsLongArray& a) {
  delete[] a.values;
  a = {0, nullptr};
}
struct TsPointerArray {
  std::uint32_t count;
  void** pointers;
};
struct TsRange {
  std::uint32_t v[4];
};
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(TsCountedData) == 8 && sizeof(TsLongArray) == 8 &&
              sizeof(TsPointerArray) == 8 && sizeof(TsRange) == 16);
#endif

struct TsArg {
  const char* name;  // a C string or a quark
  TsArgVal value;
};
using ArgList = TsArg*;

// Whether a field of SIZE bytes travels inside the value word (otherwise the
// word holds the address of its bytes). On the 32-bit target these are the
// sizes 1, 2 and 4; natively pointer-typed fields (8 bytes) also do.
constexpr bool tsSizeInWord(std::size_t size) {
  return size == 1 || size == 2 || size == 4 || size == sizeof(TsArgVal);
}

// Stores VALUE into the field at FIELD of SIZE bytes: the low bytes of the
// word when the size travels in it, else SIZE bytes copied from the address
// in the word, or zeros when that address is null.
void tsStoreValue(void* field, std::size_t size, TsArgVal value);
// Reads a field of SIZE bytes into *OUT: the field's bytes are written to
// the address OUT (exactly SIZE bytes).
void tsFetchValue(const void* field, std::size_t size, void* out);
