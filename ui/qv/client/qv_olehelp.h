// The client's small OLE helpers: sizes between screen pixels and HIMETRIC
// units (hundredths of a millimetre), a compound-file storage in memory and
// the object descriptor that goes with an object offered to other
// programs. The arithmetic and the descriptor's layout are portable; the
// four helpers under their own names are Windows-only (qv_olehelp_win32.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// a x b / c rounded to the nearest integer, halves away from zero, as the
// system's multiply-divide does; -1 when C is 0 or the result does not fit
// 32 bits.
std::int32_t qvMulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

struct QvOleSize {
  std::int32_t cx = 0, cy = 0;
};
// Pixels at DPI_X x DPI_Y pixels per inch to HIMETRIC and back.
QvOleSize qvPixelsToHimetricAt(QvOleSize pixels, std::int32_t dpiX, std::int32_t dpiY);
QvOleSize qvHimetricToPixelsAt(QvOleSize himetric, std::int32_t dpiX, std::int32_t dpiY);

// The object descriptor's bytes: 52 bytes of header (total size, the 16
// bytes of CLASS_ID as they lie in memory, draw aspect 1, the extent, the
// point, status 1, the offsets of the full user type name and of the
// source of the copy), then both names as NUL-terminated UTF-16. TYPE_NAME
// null: offset 0 and an empty name; SOURCE null: the type name in its
// place. Total 52 + 2 x (type length + 1) + 2 x (source length + 1);
// empty when the names are too long for 32-bit sizes.
std::vector<std::uint8_t> qvObjectDescriptorBytes(const std::uint8_t classId[16], std::int32_t cx,
                                                  std::int32_t cy, std::int32_t x, std::int32_t y,
                                                  const std::u16string* typeName,
                                                  const std::u16string* source);
