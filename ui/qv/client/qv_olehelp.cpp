// The arithmetic of the HIMETRIC helpers and the object descriptor's layout.
#include "qv_olehelp.h"

#include <limits>

namespace {

// Converts sizes between pixels and HIMETRIC units and lays out an object descriptor as plain
// bytes, without any Windows call. Both conversions go through qvMulDiv and so share its rounding
// and its -1 for failure. The descriptor is written strictly in order by the two put helpers, and
// its offsets are computed beforehand from the name lengths.
constexpr std::int32_t kHimetricPerInch = 2540;
constexpr std::uint32_t kHeaderSize = 52;

// Writes the lowest byte first whatever the host's byte order: 52 becomes 34 00 00 00 in
// hexadecimal.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putText(std::vector<std::uint8_t>& out, const std::u16string& text) {
  for (char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

}  // namespace

std::int32_t qvMulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  // The product of two 32-bit values fits 64 bits, so only the quotient needs a range check.
  std::int64_t product = static_cast<std::int64_t>(a) * b;
  std::int64_t divisor = c;
  // Moving the sign to the product leaves a positive divisor, which the rounding below relies on.
  if (divisor < 0) {
    divisor = -divisor;
    product = -product;
  }
  // Halves away from zero.
  const std::int64_t q = product >= 0 ? (product + divisor / 2) / divisor
                                      : -((-product + divisor / 2) / divisor);
  // The limit is the same on both sides, so the lowest 32-bit value also gives -1.
  if (q > std::numeric_limits<std::int32_t>::max() || q < -std::numeric_limits<std::int32_t>::max())
    return -1;
  return static_cast<std::int32_t>(q);
}

QvOleSize qvPixelsToHimetricAt(QvOleSize pixels, std::int32_t dpiX, std::int32_t dpiY) {
  return {qvMulDiv(pixels.cx, kHimetricPerInch, dpiX), qvMulDiv(pixels.cy, kHimetricPerInch, dpiY)};
}

QvOleSize qvHimetricToPixelsAt(QvOleSize himetric, std::int32_t dpiX, std::int32_t dpiY) {
  return {qvMulDiv(dpiX, himetric.cx, kHimetricPerInch),
          qvMulDiv(dpiY, himetric.cy, kHimetricPerInch)};
}

std::vector<std::uint8_t> qvObjectDescriptorBytes(const std::uint8_t classId[16], std::int32_t cx,
                                                  std::int32_t cy, std::int32_t x, std::int32_t y,
                                                  const std::u16string* typeName,
                                                  const std::u16string* source) {
  // This must come before the offsets are written: with both names null, source stays null and its
  // offset is 0.
  if (!source) source = typeName;
  static const std::u16string kEmpty;
  const std::u16string& type = typeName ? *typeName : kEmpty;
  const std::u16string& from = source ? *source : kEmpty;
  // Names too long for the 32-bit sizes and offsets give no descriptor.
  constexpr std::size_t kMaxName = (0xFFFFFFFFu - kHeaderSize) / 4 - 1;
  // Each name may fill at most about half of the room after the header, so the sums below cannot
  // wrap.
  if (type.size() > kMaxName || from.size() > kMaxName) return {};
  const std::uint32_t typeBytes = 2 * (static_cast<std::uint32_t>(type.size()) + 1);
  const std::uint32_t total = kHeaderSize + typeBytes + 2 * (static_cast<std::uint32_t>(from.size()) + 1);
  std::vector<std::uint8_t> out;
  out.reserve(total);
  put32(out, total);
  out.insert(out.end(), classId, classId + 16);
  put32(out, 1);  // the content aspect
  put32(out, static_cast<std::uint32_t>(cx));
  put32(out, static_cast<std::uint32_t>(cy));
  put32(out, static_cast<std::uint32_t>(x));
  put32(out, static_cast<std::uint32_t>(y));
  put32(out, 1);  // status
  put32(out, typeName ? kHeaderSize : 0);
  // The source follows the type name and its terminator: a type of 3 characters takes 8 bytes and
  // puts the source at 60.
  put32(out, source ? kHeaderSize + typeBytes : 0);
  putText(out, type);
  putText(out, from);
  return out;
}
