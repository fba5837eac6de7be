// Character type 3 from the Unicode blocks: what the width rule asks of the
// system, for the build that has no such system call.
#include "xcscstring_int.h"

namespace {

// Finds a UTF-16 unit's type bits by walking a table of inclusive ranges. The walk stops at the
// first range that starts beyond the unit, so the entries must stay ascending and apart. A unit in
// a gap is answered as a letter, and every call here succeeds.
struct Range {
  char16_t first, last;
  unsigned type;
};

// Ranges in ascending order; a unit outside every range is a letter.
constexpr Range kRanges[] = {
    {0x0300, 0x036F, kXcsC3NonSpacing},
    {0x0483, 0x0489, kXcsC3NonSpacing},
    {0x0591, 0x05BD, kXcsC3NonSpacing},
    {0x05BF, 0x05C7, kXcsC3NonSpacing},
    {0x0610, 0x061A, kXcsC3NonSpacing},
    {0x064B, 0x065F, kXcsC3NonSpacing},
    {0x0670, 0x0670, kXcsC3NonSpacing},
    {0x06D6, 0x06ED, kXcsC3NonSpacing},
    {0x0E31, 0x0E31, kXcsC3NonSpacing},
    {0x0E34, 0x0E3A, kXcsC3NonSpacing},
    {0x0E47, 0x0E4E, kXcsC3NonSpacing},
    {0x1AB0, 0x1AFF, kXcsC3NonSpacing},
    {0x1DC0, 0x1DFF, kXcsC3NonSpacing},
    {0x200B, 0x200F, 0},
    {0x20D0, 0x20FF, kXcsC3NonSpacing},
    {0x3005, 0x3007, kXcsC3Ideograph},
    {0x3021, 0x3029, kXcsC3Ideograph},
    {0x3038, 0x303B, kXcsC3Ideograph},
    {0x3041, 0x3096, kXcsC3Hiragana | kXcsC3FullWidth},
    {0x3099, 0x309A, kXcsC3NonSpacing},
    {0x309D, 0x309F, kXcsC3Hiragana | kXcsC3FullWidth},
    {0x30A1, 0x30FA, kXcsC3Katakana | kXcsC3FullWidth},
    {0x30FD, 0x30FF, kXcsC3Katakana | kXcsC3FullWidth},
    {0x31F0, 0x31FF, kXcsC3Katakana | kXcsC3FullWidth},
    {0x3400, 0x4DBF, kXcsC3Ideograph | kXcsC3FullWidth},
    {0x4E00, 0x9FFF, kXcsC3Ideograph | kXcsC3FullWidth},
    {0xAC00, 0xD7A3, kXcsC3Alpha | kXcsC3FullWidth},
    {0xF900, 0xFAFF, kXcsC3Ideograph | kXcsC3FullWidth},
    {0xFE20, 0xFE2F, kXcsC3NonSpacing},
    {0xFF01, 0xFF60, kXcsC3FullWidth | kXcsC3Alpha},
    {0xFF61, 0xFF65, kXcsC3HalfWidth},
    {0xFF66, 0xFF9D, kXcsC3Katakana | kXcsC3HalfWidth | kXcsC3Alpha},
    {0xFF9E, 0xFFDC, kXcsC3HalfWidth | kXcsC3Alpha},
    {0xFFE0, 0xFFE6, kXcsC3FullWidth},
    {0xFFE8, 0xFFEE, kXcsC3HalfWidth},
};

}  // namespace

bool xcs_char_type3(char16_t c, unsigned* type) {
  for (const Range& r : kRanges) {
    // For 0x3042 the walk passes the earlier ranges and ends in 0x3041 to 0x3096 with hiragana and
    // full width; 0x0041 stops at once, below 0x0300, and becomes a letter.
    if (c < r.first) break;
    if (c <= r.last) {
      *type = r.type;
      // A hit may carry no bits: 0x200B to 0x200F answer 0, which keeps them from counting as
      // letters.
      return true;
    }
  }
  *type = kXcsC3Alpha;
  return true;
}
