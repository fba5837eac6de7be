// The platform's character classification that XcsCString's width rule uses.
#pragma once

// Character-type-3 bits (the platform's values).
enum : unsigned {
  kXcsC3NonSpacing = 0x0001,
  kXcsC3Katakana = 0x0010,
  kXcsC3Hiragana = 0x0020,
  kXcsC3HalfWidth = 0x0040,
  kXcsC3FullWidth = 0x0080,
  kXcsC3Ideograph = 0x0100,
  kXcsC3Alpha = 0x8000,
};

// The type-3 bits of C in the system's default locale; false when they
// cannot be read.
bool xcs_char_type3(char16_t c, unsigned* type);
