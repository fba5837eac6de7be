// Font sizes between the configuration file and the standard font object.
//
// The file keeps a font's height as a logical font's height in pixels at
// the screen's resolution (negative for a character height); the font
// object keeps points times 10000. 9 points at 96 pixels per inch is -12.
#pragma once

#include <cstdint>
#include <string_view>

// What the system's multiply-divide gives: A * B / C rounded half away
// from zero, or -1 when C is 0 or the result does not fit 32 bits.
int qvc_mul_div(int a, int b, int c);

// The font object's size for a stored HEIGHT: (HEIGHT * -720000) / PPI in
// 32-bit arithmetic. 0 when the result does not fit or PPI is not positive.
int64_t qvc_size_from_height(int height, int ppi);

// The size for the height text of a file. Only a size above 0 is ever
// given to a font object: a negative height converts as above; a positive
// one (a cell height, such as the reader's default "11") converts by its
// magnitude; a height of 0, a text that is no number and a height beyond
// 16384 pixels give FALLBACK.
int64_t qvc_size_from_height_text(std::string_view text, int ppi, int64_t fallback);

// The height the file gets for SIZE: -(SIZE * PPI / 720000), rounded as
// the multiply-divide rounds; -12 for a size that is 0 or below or does not
// convert.
int qvc_height_from_size(int64_t size, int ppi);

// The leading decimal number of TEXT as the C library's atoi reads it
// (blanks, a sign, digits), saturated to 32 bits; false when there are no
// digits.
bool qvc_parse_int(std::string_view text, int64_t* out);
