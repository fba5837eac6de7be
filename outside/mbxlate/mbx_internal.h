// Inside the converter library: the converters, their code tables and the
// process-wide settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mbxlate_api.h"

namespace mbxlate {

// A code point that the source has but the target cannot get: the
// character is replaced.
constexpr uint32_t kNoChar = 0xFFFFFFFFu;
constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kHighestXcs = 0x9BBFFFF8u;  // the highest character
constexpr uint32_t kHighestCode = 0xFFF8;      // its code point

enum class Kind : uint8_t { Sbcs, Dbcs, Utf8 };

// Native-mode XCS sets (see mbxlate_api.h).
enum : uint8_t {
  kSetUpperControls = 0x20,
  kSetJis0208 = 0x21,
  kSetCp932Other = 0x22,
  kSetKatakana = 0x23,
  kSetEuc = 0x25,
  kSetEucOther = 0x26,
  kSetBig5 = 0x27,
  kSetBig5Other = 0x28,
  kSetHebrew = 0x30,
};

struct DbcsTables;

struct Converter {
  const char* name;
  const char* description;
  Kind kind;
  unsigned codepage;
  int language_group;
  int sbcs;  // index of the single-byte table, -1 for the others
  // Lead byte ranges of a double-byte code page (two ranges, empty: 0, 0).
  uint8_t lead_from[2], lead_to[2];
};

// The converters, in index order.
const Converter* converters();
int converter_count();
const Converter* converter_at(int index);  // nullptr for a bad index

// The single-byte tables (code points of bytes 0x80..0xFF, 0xFFFF none).
extern const uint16_t kSbcsTables[][128];
int sbcs_table_count();

// Native codes: a single byte is 0x00..0xFF, a double byte lead << 8 | trail.
// Code point of a native code; kNoChar when undefined.
uint32_t native_decode(const Converter& c, uint32_t code);
// Native code of a code point; kNoChar when the converter lacks it.
uint32_t native_encode(const Converter& c, uint32_t cp);
// A lead byte of a double-byte converter.
bool is_lead_byte(const Converter& c, uint8_t b);
// A byte that is the trail byte of some code of a double-byte converter.
bool is_trail_byte(const Converter& c, uint8_t b);

// Code point of one character of a double-byte code page (1 or 2 bytes),
// by the platform's converters; kNoChar when undefined. Used once per code
// to build the tables.
uint32_t platform_dbcs_decode(unsigned codepage, const uint8_t* bytes, int length);

// The process-wide settings.
struct Settings {
  int current = 0;  // current converter
  int xcs = 0;      // XCS converter while not following
  int follow = 1;   // the XCS converter follows the current one
  int normalization = 0;
  XcsConversionErrorHandler error_handler = nullptr;
  XcsUtftModeHandler utft_handler = nullptr;
  XcsMetaMaxHandler sb_to_native = nullptr, mb_to_native = nullptr;
  XcsMetaMaxHandler sb_to_xcs = nullptr, mb_to_xcs = nullptr;
};
Settings& settings();
uint32_t* collating_points();  // one per converter

const Converter& current_converter();
const Converter& xcs_converter();
bool unicode_mode();

// Columns of a code point on a character terminal (ambiguous: 1 or 2).
int wc_width(uint32_t cp, int ambiguous);

}  // namespace mbxlate
