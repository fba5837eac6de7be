// The conversions: one decoder and one encoder per text form, joined by
// one loop that keeps the control record's contract.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "mbx_internal.h"

namespace mbxlate {
namespace {

// One decoded character: its code point (kNoChar: none in Unicode), the
// value it had in the source (the XCS value or the native code) and the
// number of input units it took. used 0: malformed input.
struct Decoded {
  uint32_t cp;
  // For a multi-byte UTF-8 sequence this is just the lead byte, and for a surrogate pair just the
  // high surrogate. The native and XCS coders store the whole double byte or escape here, which
  // the hooks in run and the error texts rely on.
  uint32_t raw;
  // run advances its input by this number without checking it again, so a decoder must not return
  // more than the n units it was given.
  int used;
};

// Encoder results besides the units written.
constexpr int kNoRoom = 0;
// run answers this by encoding the target's replacement, while kNoRoom ends the conversion with
// -2. With either result an encoder has written nothing.
constexpr int kCannot = -1;

bool is_surrogate(uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// ---- UTF-8 ---------------------------------------------------------------

struct Utf8Coder {
  using Unit = unsigned char;
  static constexpr bool kAscii = true;
  // Set from MBXLATE_MODIFIED_UTF8 by utf8(). It selects two-byte NULs and six-byte surrogate
  // pairs, and turns four-byte sequences into malformed input.
  bool modified = false;

  static bool cont(uint8_t b) { return (b & 0xC0) == 0x80; }

  // Reads p[0] unconditionally, so n must be at least 1. Stray continuation bytes, 0xC1, and 0xF5
  // and above match no branch and end as malformed.
  Decoded decode(const Unit* p, size_t n) const {
    uint8_t b = p[0];
    if (b < 0x80) return {b, b, 1};
    // The range starts at 0xC2 because 0xC0 and 0xC1 could only spell values below 0x80 in two
    // bytes. C3 A9 gives 3 << 6 | 0x29 = U+00E9.
    if (b >= 0xC2 && b <= 0xDF) {
      if (n < 2 || !cont(p[1])) return {0, 0, 0};
      return {static_cast<uint32_t>((b & 0x1F) << 6 | (p[1] & 0x3F)), b, 2};
    }
    // The NUL of modified UTF-8: a character, never the end of the input.
    if (b == 0xC0 && modified && n >= 2 && p[1] == 0x80) return {0, b, 2};
    if (b >= 0xE0 && b <= 0xEF) {
      if (n < 3 || !cont(p[1]) || !cont(p[2])) return {0, 0, 0};
      uint32_t cp = (b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
      // An overlong form such as E0 80 80 passes the continuation tests, so the value itself has
      // to be checked.
      if (cp < 0x800) return {0, 0, 0};
      if (is_surrogate(cp)) {
        // Modified UTF-8 carries a supplementary character as two
        // three-byte surrogates.
        if (!modified || cp >= 0xDC00 || n < 6 || p[3] != 0xED || !cont(p[4]) || !cont(p[5]))
          return {0, 0, 0};
        // p[3] is known to be 0xED, whose low four bits supply the 0xD000. For ED A0 BD ED B8 80
        // the halves are D83D and DE00, and the result is 0x10000 + 0xF400 + 0x200 = U+1F600.
        uint32_t low = 0xD000 | (p[4] & 0x3F) << 6 | (p[5] & 0x3F);
        if (low < 0xDC00 || low > 0xDFFF) return {0, 0, 0};
        return {0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00), b, 6};
      }
      return {cp, b, 3};
    }
    if (b >= 0xF0 && b <= 0xF4 && !modified) {
      if (n < 4 || !cont(p[1]) || !cont(p[2]) || !cont(p[3])) return {0, 0, 0};
      uint32_t cp = (b & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
      // The lead byte alone does not bound the value: F0 80 80 80 is overlong, and F4 90 80 80
      // lies just past U+10FFFF.
      if (cp < 0x10000 || cp > 0x10FFFF) return {0, 0, 0};
      return {cp, b, 4};
    }
    return {0, 0, 0};
  }

  // Checks neither room nor surrogates. Callers must have made sure of three bytes, and encode
  // uses it on purpose for surrogate halves in modified mode. U+20AC becomes E2 82 AC.
  static int put3(uint32_t cp, Unit* o) {
    o[0] = static_cast<Unit>(0xE0 | cp >> 12);
    o[1] = static_cast<Unit>(0x80 | (cp >> 6 & 0x3F));
    o[2] = static_cast<Unit>(0x80 | (cp & 0x3F));
    return 3;
  }

  int encode(uint32_t cp, Unit* o, size_t room) const {
    // Must come before the ASCII branch, which would write the NUL as a zero byte and so end the
    // text early for a reader that stops at NUL.
    if (cp == 0 && modified) {
      if (room < 2) return kNoRoom;
      o[0] = 0xC0;
      o[1] = 0x80;
      return 2;
    }
    if (cp < 0x80) {
      if (room < 1) return kNoRoom;
      o[0] = static_cast<Unit>(cp);
      return 1;
    }
    if (cp < 0x800) {
      if (room < 2) return kNoRoom;
      o[0] = static_cast<Unit>(0xC0 | cp >> 6);
      o[1] = static_cast<Unit>(0x80 | (cp & 0x3F));
      return 2;
    }
    if (cp < 0x10000) {
      // Tested before the room, so a surrogate is reported as having no equivalent even when the
      // output is nearly full.
      if (is_surrogate(cp)) return kCannot;
      if (room < 3) return kNoRoom;
      return put3(cp, o);
    }
    if (cp > 0x10FFFF) return kCannot;
    // Both halves are written or neither: with fewer than six bytes left nothing is stored, so
    // output never ends in a lone half.
    if (modified) {
      if (room < 6) return kNoRoom;
      uint32_t v = cp - 0x10000;
      put3(0xD800 + (v >> 10), o);
      return 3 + put3(0xDC00 + (v & 0x3FF), o + 3);
    }
    if (room < 4) return kNoRoom;
    o[0] = static_cast<Unit>(0xF0 | cp >> 18);
    o[1] = static_cast<Unit>(0x80 | (cp >> 12 & 0x3F));
    o[2] = static_cast<Unit>(0x80 | (cp >> 6 & 0x3F));
    o[3] = static_cast<Unit>(0x80 | (cp & 0x3F));
    return 4;
  }

  // run does not look for kCannot when it encodes the replacement, so this must be a character
  // that the same coder's encode accepts.
  uint32_t replacement() const { return kReplacement; }
  const char* target_name() const { return "UTF-8"; }
};

// ---- UTF-16 in 16-bit units and as little-endian bytes --------------------

struct Utf16Coder {
  using Unit = char16_t;
  static constexpr bool kAscii = true;

  Decoded decode(const Unit* p, size_t n) const {
    uint32_t u = p[0];
    if (!is_surrogate(u)) return {u, u, 1};
    // A low surrogate without a high one before it, or a high one without a low one after it, is
    // malformed rather than replaced, so run stops there with -1.
    if (u >= 0xDC00 || n < 2 || p[1] < 0xDC00 || p[1] > 0xDFFF) return {0, 0, 0};
    return {0x10000 + ((u - 0xD800) << 10) + (p[1] - 0xDC00u), u, 2};
  }

  int encode(uint32_t cp, Unit* o, size_t room) const {
    if (cp < 0x10000) {
      if (is_surrogate(cp)) return kCannot;
      if (room < 1) return kNoRoom;
      o[0] = static_cast<Unit>(cp);
      return 1;
    }
    if (cp > 0x10FFFF) return kCannot;
    if (room < 2) return kNoRoom;
    o[0] = static_cast<Unit>(0xD800 + ((cp - 0x10000) >> 10));
    // No subtraction is needed here because 0x10000 has its low ten bits clear. U+1F600 gives D83D
    // above and 0xDC00 + 0x200 = DE00 here.
    o[1] = static_cast<Unit>(0xDC00 + (cp & 0x3FF));
    return 2;
  }

  uint32_t replacement() const { return kReplacement; }
  const char* target_name() const { return "UTF-16"; }
};

struct Utf16BytesCoder {
  using Unit = unsigned char;
  // An ASCII character takes two units in this form, so the one-to-one copy of ASCII runs in run
  // must stay off.
  static constexpr bool kAscii = false;

  static uint32_t at(const Unit* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8; }

  // Units are bytes here, so n, the used count and the control record's lengths count bytes. A
  // single byte left over at the end is malformed.
  Decoded decode(const Unit* p, size_t n) const {
    if (n < 2) return {0, 0, 0};
    uint32_t u = at(p);
    if (!is_surrogate(u)) return {u, u, 2};
    if (u >= 0xDC00 || n < 4) return {0, 0, 0};
    uint32_t low = at(p + 2);
    if (low < 0xDC00 || low > 0xDFFF) return {0, 0, 0};
    return {0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), u, 4};
  }

  // Encodes into local 16-bit units first and then splits them low byte first. Halving the room
  // ignores an odd last byte, and kNoRoom and kCannot pass through because the loop does not run
  // for them.
  int encode(uint32_t cp, Unit* o, size_t room) const {
    char16_t units[2];
    int n = Utf16Coder{}.encode(cp, units, room / 2);
    for (int i = 0; i < n; ++i) {
      o[2 * i] = static_cast<Unit>(units[i] & 0xFF);
      o[2 * i + 1] = static_cast<Unit>(units[i] >> 8);
    }
    return n > 0 ? 2 * n : n;
  }

  uint32_t replacement() const { return kReplacement; }
  const char* target_name() const { return "UTF-16"; }
};

// ---- native code pages ------------------------------------------------------

int put_native_code(uint32_t code, unsigned char* o, size_t room) {
  // The size of the code decides its length: above 0xFF it is a double byte, written lead byte
  // first, otherwise one byte.
  if (code > 0xFF) {
    if (room < 2) return kNoRoom;
    o[0] = static_cast<unsigned char>(code >> 8);
    o[1] = static_cast<unsigned char>(code & 0xFF);
    return 2;
  }
  if (room < 1) return kNoRoom;
  o[0] = static_cast<unsigned char>(code);
  return 1;
}

struct NativeCoder {
  using Unit = unsigned char;
  static constexpr bool kAscii = true;
  // Not owned. The converter must outlive the coder, which is built for the length of one
  // conversion.
  const Converter* c;

  Decoded decode(const Unit* p, size_t n) const {
    uint8_t b = p[0];
    if (b < 0x80) return {b, b, 1};
    // A single high byte can still lack a Unicode equivalent. It then has used 1, so run replaces
    // it and goes on instead of stopping.
    if (!is_lead_byte(*c, b)) return {native_decode(*c, b), b, 1};
    // A lead byte at the very end of the input is malformed, unlike a lead byte followed by a
    // wrong byte, which costs one replacement.
    if (n < 2) return {0, 0, 0};
    // A byte that is no trail byte of the page (a control, a digit, ":;<=>?",
    // for 949 also "[\\]{}"): the lead alone is lost and the byte is read
    // as itself, as the encoding standard's decoders do.
    if (p[1] < 0x30 || !is_trail_byte(*c, p[1])) return {kNoChar, b, 1};
    // Lead byte in the high half: 82 A0 becomes 0x82A0, the same layout that put_native_code takes
    // apart again.
    uint32_t code = static_cast<uint32_t>(b) << 8 | p[1];
    return {native_decode(*c, code), code, 2};
  }

  int encode(uint32_t cp, Unit* o, size_t room) const {
    uint32_t code = native_encode(*c, cp);
    if (code == kNoChar) return kCannot;
    return put_native_code(code, o, room);
  }

  uint32_t replacement() const { return '?'; }
  const char* target_name() const { return c->name; }
};

// ---- XCS ------------------------------------------------------------------

int put_xcs_value(uint32_t v, unsigned char* o, size_t room) {
  // An XCS value below 0x100 is a plain byte. Anything larger is written as a four-byte escape,
  // high byte first, so xcs_value reads back what this stored.
  if (v < 0x100) {
    if (room < 1) return kNoRoom;
    o[0] = static_cast<unsigned char>(v);
    return 1;
  }
  if (room < 4) return kNoRoom;
  o[0] = static_cast<unsigned char>(v >> 24);
  o[1] = static_cast<unsigned char>(v >> 16);
  o[2] = static_cast<unsigned char>(v >> 8);
  o[3] = static_cast<unsigned char>(v);
  return 4;
}

// Reads four bytes unconditionally; callers run escape_complete first.
uint32_t xcs_value(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint32_t unicode_escape(uint32_t cp) {
  // Splits sixteen bits into 2 + 7 + 7 and sets the high bit of the last two bytes, so no byte of
  // the escape is zero. U+20AC gives BC + 0, 80 + 41 and 80 + 2C, that is 9B BC C1 AC. A code
  // point above 0xFFFF would push the second byte past 0xBF, so the caller must exclude it.
  return 0x9B000000u | (0xBC + (cp >> 14)) << 16 | (0x80 + (cp >> 7 & 0x7F)) << 8 |
         (0x80 + (cp & 0x7F));
}

// Code point of an escape of Unicode form; kNoChar for any other escape.
uint32_t unicode_of_escape(uint32_t v) {
  uint32_t b1 = v >> 16 & 0xFF, b2 = v >> 8 & 0xFF, b3 = v & 0xFF;
  if (b1 < 0xBC || b1 > 0xBF || b2 < 0x80 || b3 < 0x80) return kNoChar;
  uint32_t cp = (b1 - 0xBC) << 14 | (b2 & 0x7F) << 7 | (b3 & 0x7F);
  // ASCII has its one-byte form, so an escape that spells it is not accepted as a second form of
  // the same character.
  if (cp < 0x80 || is_surrogate(cp)) return kNoChar;
  return cp;
}

// Decodes the escape head shared by both modes: malformed when fewer than
// three non-zero bytes follow.
bool escape_complete(const unsigned char* p, size_t n) {
  // The length test comes first so that the three bytes after the head are read only when they
  // exist.
  return n >= 4 && p[1] != 0 && p[2] != 0 && p[3] != 0;
}

// Unicode mode.
struct XcsUnicodeCoder {
  using Unit = unsigned char;
  static constexpr bool kAscii = true;

  Decoded decode(const Unit* p, size_t n) const {
    uint8_t b = p[0];
    if (b != 0x9B) return {b, b, 1};  // high bytes read as ISO 8859-1
    if (!escape_complete(p, n)) return {0, 0, 0};
    uint32_t v = xcs_value(p);
    // An escape of some other set yields kNoChar but still uses four bytes, so it is replaced as
    // one character and its tail is not read as text.
    return {unicode_of_escape(v), v, 4};
  }

  // Not the exact inverse of decode: a single byte E9 reads as U+00E9, but U+00E9 is written as
  // the escape 9B BC 81 E9. A buffer sized for the input bytes can therefore be too small.
  int encode(uint32_t cp, Unit* o, size_t room) const {
    if (cp < 0x80) return put_xcs_value(cp, o, room);
    if (cp > 0xFFFF || is_surrogate(cp)) return kCannot;
    return put_xcs_value(unicode_escape(cp), o, room);
  }

  uint32_t replacement() const { return kReplacement; }
  const char* target_name() const { return "XCS"; }
};

// Shift-JIS double byte <-> JIS X 0208 row and cell.
bool sjis_to_jis(uint32_t code, uint32_t* jis) {
  uint32_t s1 = code >> 8, s2 = code & 0xFF;
  // Leads 0xA0 to 0xDF are left out and those above 0xEF rejected, since their rows would pass
  // 0x7E. On false, *jis is left untouched, which callers must not read.
  if (!((s1 >= 0x81 && s1 <= 0x9F) || (s1 >= 0xE0 && s1 <= 0xEF))) return false;
  if (s2 < 0x40 || s2 > 0xFC || s2 == 0x7F) return false;
  // One lead byte covers two rows, so this is the odd row of the pair. For 0x82A0 it is (0x82 -
  // 0x71) * 2 + 1 = 0x23.
  uint32_t row = (s1 <= 0x9F ? s1 - 0x71 : s1 - 0xB1) * 2 + 1;
  // Trail bytes skip 0x7F, so those above it move down by one to close the gap before the split
  // into two rows.
  if (s2 > 0x7F) --s2;
  // The upper trail bytes belong to the even row. For 0x82A0 the trail is now 0x9F, giving cell
  // 0x22 in row 0x24, so *jis is 0x2422.
  if (s2 >= 0x9E) {
    s2 -= 0x7D;
    ++row;
  } else {
    s2 -= 0x1F;
  }
  *jis = row << 8 | s2;
  return true;
}

uint32_t jis_to_sjis(uint32_t row, uint32_t cell) {
  // Rows up to 0x5E end at lead 0x9F, and row 0x5F continues at 0xE0. Row 0x24 gives 0x12 + 0x70 =
  // 0x82.
  uint32_t s1 = ((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0);
  // In odd rows, cells past 0x5F are shifted one further so that the trail never becomes 0x7F:
  // cell 0x5F gives 0x7E and 0x60 gives 0x80. In even rows cell 0x22 gives 0xA0, which undoes the
  // example 0x82A0 to 0x2422.
  uint32_t s2 = cell + ((row & 1) != 0 ? (cell > 0x5F ? 0x20 : 0x1F) : 0x7E);
  return s1 << 8 | s2;
}

bool in(uint32_t v, uint32_t from, uint32_t to) { return v >= from && v <= to; }

// Native mode: the characters of the XCS converter.
struct XcsNativeCoder {
  using Unit = unsigned char;
  static constexpr bool kAscii = true;
  const Converter* c;

  // Native code of an escape in the sets of the converter; kNoChar when it
  // has no such code.
  uint32_t code_of_escape(uint32_t v) const {
    // The second byte of the escape names the set, and the last two bytes hold the code within it.
    uint32_t set = v >> 16 & 0xFF, b2 = v >> 8 & 0xFF, b3 = v & 0xFF;
    uint32_t pair = b2 << 8 | b3;
    unsigned cp = c->codepage;
    switch (set) {
      case kSetUpperControls:
        // A byte that is a lead byte on this page is no character by itself, so its escape is
        // refused here.
        if (b2 == 0x21 && in(b3, 0x80, 0x9B) && !is_lead_byte(*c, static_cast<uint8_t>(b3)))
          return b3;
        break;
      case kSetJis0208:
        if (cp == 932 && in(b2, 0x21, 0x7E) && in(b3, 0x21, 0x7E)) return jis_to_sjis(b2, b3);
        break;
      case kSetKatakana:
        if (cp == 932 && b2 == 0x21 && in(b3, 0xA1, 0xDF)) return b3;
        break;
      case kSetCp932Other:
      case kSetEucOther:
      case kSetBig5Other:
        // Recomputing the set makes each pair valid under one set alone, the one value_of_code
        // would write. These sets cover whatever the main set leaves over, so the lead byte has to
        // be checked separately.
        if (set == set_of(pair) && is_lead_byte(*c, static_cast<uint8_t>(b2))) return pair;
        break;
      case kSetEuc:
      case kSetBig5:
        if (set == set_of(pair)) return pair;
        break;
      default:
        break;
    }
    return kNoChar;
  }

  // The set of a double byte of the converter.
  uint32_t set_of(uint32_t code) const {
    // Used in both directions: value_of_code takes the set from here and code_of_escape checks
    // against it. A changed range therefore affects reading and writing together.
    uint32_t lead = code >> 8, trail = code & 0xFF;
    switch (c->codepage) {
      case 932: {
        uint32_t jis;
        // Double bytes outside the JIS rows, such as those with lead 0xF0 and above, fall into the
        // other set, which carries the native code unchanged.
        return sjis_to_jis(code, &jis) ? kSetJis0208 : kSetCp932Other;
      }
      case 936:
      case 949:
        return in(lead, 0xA1, 0xFE) && in(trail, 0xA1, 0xFE) ? kSetEuc : kSetEucOther;
      case 950:
        return in(lead, 0xA1, 0xF9) && in(trail, 0x40, 0xFE) ? kSetBig5 : kSetBig5Other;
      default:
        return kSetEucOther;
    }
  }

  Decoded decode(const Unit* p, size_t n) const {
    uint8_t b = p[0];
    if (b < 0x80) return {b, b, 1};
    if (b != 0x9B) {
      // Double bytes appear in XCS as escapes, so a bare lead byte is one lost character and the
      // byte after it is read by itself.
      uint32_t cp = is_lead_byte(*c, b) ? kNoChar : native_decode(*c, b);
      return {cp, b, 1};
    }
    if (!escape_complete(p, n)) return {0, 0, 0};
    uint32_t v = xcs_value(p);
    // Must precede the set dispatch, because this value stands for a fixed code and not for a
    // character of a set. encode maps it back the same way.
    if (v == kHighestXcs) return {kHighestCode, v, 4};
    // Handled whatever the converter is, since the letters go straight to Unicode: 0xE0 to 0xFA
    // become U+05D0 to U+05EA, so 0xE1 is U+05D1.
    if ((v >> 16 & 0xFF) == kSetHebrew) {
      uint32_t b3 = v & 0xFF;
      bool letter = (v >> 8 & 0xFF) == 0x21 && in(b3, 0xE0, 0xFA);
      return {letter ? 0x05D0 + (b3 - 0xE0) : kNoChar, v, 4};
    }
    uint32_t code = code_of_escape(v);
    return {code == kNoChar ? kNoChar : native_decode(*c, code), v, 4};
  }

  // The XCS value of a native code of the converter.
  uint32_t value_of_code(uint32_t code) const {
    if (code < 0x80) return code;
    if (code <= 0xFF) {
      // A bare 0x9B would be read as the head of an escape, so it has to be escaped itself; 0x80
      // to 0x9A are written the same way, with 0x21 as the third byte.
      if (code <= 0x9B) return 0x9B000000u | kSetUpperControls << 16 | 0x21 << 8 | code;
      if (c->codepage == 932 && in(code, 0xA1, 0xDF))
        return 0x9B000000u | kSetKatakana << 16 | 0x21 << 8 | code;
      return code;
    }
    uint32_t set = set_of(code);
    if (set == kSetJis0208) {
      // The second call cannot fail, because set_of returns this set only after the same
      // conversion succeeded. Code 0x82A0 ends as an escape with the last bytes 24 22.
      uint32_t jis = 0;
      sjis_to_jis(code, &jis);
      return 0x9B000000u | set << 16 | jis;
    }
    return 0x9B000000u | set << 16 | code;
  }

  int encode(uint32_t cp, Unit* o, size_t room) const {
    if (cp < 0x80) return put_xcs_value(cp, o, room);
    // Comes before the converter lookup so that the highest value survives a round trip even if
    // the page has no code for it.
    if (cp == kHighestCode) return put_xcs_value(kHighestXcs, o, room);
    uint32_t code = native_encode(*c, cp);
    if (code == kNoChar) return kCannot;
    return put_xcs_value(value_of_code(code), o, room);
  }

  uint32_t replacement() const { return '?'; }
  const char* target_name() const { return "XCS"; }
};

// ---- the loop -------------------------------------------------------------

enum class Hook { None, XcsToNative, NativeToXcs };

void report_replacement(const char* function, const char* target, const Decoded& d, bool xcs) {
  // Without a handler the replacement goes unreported here, but run still returns -3.
  XcsConversionErrorHandler h = settings().error_handler;
  if (h == nullptr) return;
  // The message lives on this stack frame, so a handler that wants to keep it must copy it.
  // snprintf cuts a message that is too long.
  char text[128];
  // A whole escape is shown by its XCS value. Otherwise the code point is preferred, because raw
  // may be just a lead byte, and raw is the last resort when there is no code point.
  if (xcs && d.raw > 0xFF)
    std::snprintf(text, sizeof text, "XCS character 0x%08X has no equivalent in %s",
                  static_cast<unsigned>(d.raw), target);
  else if (d.cp != kNoChar)
    std::snprintf(text, sizeof text, "Character U+%04X has no equivalent in %s",
                  static_cast<unsigned>(d.cp), target);
  else
    std::snprintf(text, sizeof text, "Character 0x%X has no equivalent in %s",
                  static_cast<unsigned>(d.raw), target);
  h(function, text);
}

template <class Unit>
size_t length_to_nul(const Unit* p) {
  // Used when the control record gives a negative input length, so the input must then really end
  // in a zero unit.
  size_t n = 0;
  while (p[n] != 0) ++n;
  return n;
}

// The UTF-16 bytes form ends at a NUL unit.
size_t length_to_nul_pairs(const unsigned char* p) {
  // Steps by whole units, so a zero high byte does not end the text: 41 00 42 00 00 00 has length
  // 4.
  size_t n = 0;
  while (p[n] != 0 || p[n + 1] != 0) n += 2;
  return n;
}

// Bulk loops for the busiest pair, UTF-8 and Unicode-mode XCS: they take
// the common characters (ASCII without NUL, two- and three-byte UTF-8 of
// the basic plane) with as few tests as possible and stop at anything else,
// which the general loop then handles one character at a time.
template <class Src, class Dst>
void bulk(const unsigned char*, size_t, unsigned char*, size_t, size_t, size_t&, size_t&, size_t&) {
}

// Counters move only after a whole character has been stored, so every return leaves a state from
// which the general loop can go on. Modified input needs no case of its own, because the sequences
// in which it differs all stop this loop.
template <>
void bulk<Utf8Coder, XcsUnicodeCoder>(const unsigned char* in, size_t n, unsigned char* out,
                                      size_t cap, size_t limit, size_t& i, size_t& o,
                                      size_t& chars) {
  while (i < n && chars < limit) {
    uint32_t b = in[i];
    // Unsigned arithmetic makes this one test for 1 to 0x7F: zero wraps to a huge value and is
    // left to the general loop, which knows the stop-at-NUL flag.
    if (b - 1 < 0x7F) {
      if (o >= cap) return;
      out[o++] = static_cast<unsigned char>(b);
      ++i;
    } else if ((b & 0xF0) == 0xE0) {
      if (n - i < 3) return;
      uint32_t b1 = in[i + 1], b2 = in[i + 2];
      // Each half is zero only for a byte of the form 10xxxxxx, so one branch checks both
      // continuation bytes.
      if (((b1 & 0xC0) ^ 0x80) | ((b2 & 0xC0) ^ 0x80)) return;
      uint32_t cp = (b & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
      // Whether this is malformed input or a full output is not decided here; the general loop
      // decodes the character again and sets the result.
      if (cp < 0x800 || is_surrogate(cp) || cap - o < 4) return;
      out[o] = 0x9B;
      out[o + 1] = static_cast<unsigned char>(0xBC + (cp >> 14));
      out[o + 2] = static_cast<unsigned char>(0x80 + (cp >> 7 & 0x7F));
      out[o + 3] = static_cast<unsigned char>(0x80 + (cp & 0x7F));
      o += 4;
      i += 3;
    } else if (b >= 0xC2 && b <= 0xDF) {
      if (n - i < 2 || (in[i + 1] & 0xC0) != 0x80 || cap - o < 4) return;
      uint32_t cp = (b & 0x1F) << 6 | (in[i + 1] & 0x3F);
      out[o] = 0x9B;
      // Two-byte sequences reach at most U+07FF, so the top two bits are zero and this byte is
      // constant.
      out[o + 1] = 0xBC;
      out[o + 2] = static_cast<unsigned char>(0x80 + (cp >> 7));
      out[o + 3] = static_cast<unsigned char>(0x80 + (cp & 0x7F));
      o += 4;
      i += 2;
    } else {
      return;
    }
    ++chars;
  }
}

template <>
void bulk<XcsUnicodeCoder, Utf8Coder>(const unsigned char* in, size_t n, unsigned char* out,
                                      size_t cap, size_t limit, size_t& i, size_t& o,
                                      size_t& chars) {
  while (i < n && chars < limit) {
    uint32_t b = in[i];
    if (b - 1 < 0x7F) {
      if (o >= cap) return;
      out[o++] = static_cast<unsigned char>(b);
      ++i;
    } else if (b == 0x9B) {
      if (n - i < 4) return;
      uint32_t b1 = in[i + 1], b2 = in[i + 2], b3 = in[i + 3];
      // A second byte below 0xBC wraps to a large value, so the first test checks both ends of the
      // range. ANDing the last two bytes tests both high bits at once, which also rules out zero
      // bytes.
      if (b1 - 0xBC > 3 || (b2 & b3 & 0x80) == 0) return;
      uint32_t cp = (b1 - 0xBC) << 14 | (b2 & 0x7F) << 7 | (b3 & 0x7F);
      if (cp >= 0x800) {
        if (is_surrogate(cp) || cap - o < 3) return;
        Utf8Coder::put3(cp, out + o);
        o += 3;
      } else {
        // An escape that spells an ASCII value is left to the general loop, which replaces and
        // reports it.
        if (cp < 0x80 || cap - o < 2) return;
        out[o] = static_cast<unsigned char>(0xC0 | cp >> 6);
        out[o + 1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        o += 2;
      }
      i += 4;
    } else {
      return;
    }
    ++chars;
  }
}

template <class Src, class Dst, Hook kHook = Hook::None, bool kSrcXcs = false>
int run(const char* function, const Src& src, const void* input, const Dst& dst, void* output,
        MbxlateControl* ctl) {
  using In = typename Src::Unit;
  using Out = typename Dst::Unit;
  if (ctl == nullptr) return -1;
  // A null output is allowed with capacity 0. The three fields are cleared on failure so that a
  // caller does not take its old values for results.
  if (input == nullptr || ctl->capacity < 0 || (output == nullptr && ctl->capacity > 0)) {
    ctl->capacity = 0;
    ctl->consumed = 0;
    ctl->converted = 0;
    return -1;
  }
  const In* in = static_cast<const In*>(input);
  Out* out = static_cast<Out*>(output);
  size_t n;
  // The length counts input units: bytes for the byte forms, 16-bit units for UTF-16.
  if (ctl->input_length >= 0)
    n = static_cast<size_t>(ctl->input_length);
  else if constexpr (std::is_same_v<Src, Utf16BytesCoder>)
    n = length_to_nul_pairs(in);
  else
    n = length_to_nul(in);
  const bool stop_at_nul = (ctl->flags & MBXLATE_STOP_AT_NUL) != 0;
  const size_t cap = static_cast<size_t>(ctl->capacity);
  // A negative limit means none. A limit of 0 converts nothing and returns 0.
  const size_t limit = ctl->char_limit < 0 ? SIZE_MAX : static_cast<size_t>(ctl->char_limit);
  size_t i = 0, o = 0, chars = 0;
  int result = 0;
  bool replaced = false;

  while (i < n && chars < limit) {
    // The bulk loops know nothing of the hooks, so hooked conversions skip them. For pairs without
    // a specialization the call does nothing.
    if constexpr (kHook == Hook::None) {
      bulk<Src, Dst>(reinterpret_cast<const unsigned char*>(in), n,
                     reinterpret_cast<unsigned char*>(out), cap, limit, i, o, chars);
      // The bulk loop may have finished the job, and the decoders below read in[i] without a
      // check.
      if (i >= n || chars >= limit) break;
    }
    if constexpr (Src::kAscii && Dst::kAscii) {
      // Runs of ASCII are the same units on both sides.
      size_t run_end = i + std::min(n - i, std::min(cap - o, limit - chars));
      size_t start = i;
      // NUL wraps around and ends the run, so the stop flag is still honoured. The run also ends
      // when the output is full; a remaining character then goes through decode and encode, which
      // finds the missing room.
      while (i < run_end && static_cast<uint32_t>(in[i]) - 1u < 0x7Fu)
        out[o++] = static_cast<Out>(in[i++]);
      chars += i - start;
      if (i >= n || chars >= limit) break;
    }
    Decoded d = src.decode(in + i, n - i);
    // Nothing of the bad sequence is consumed, so consumed points at its first unit.
    if (d.used == 0) {
      result = -1;
      break;
    }
    // Testing raw as well lets the two-byte NUL of modified UTF-8 pass, whose raw is 0xC0. The
    // terminating NUL is neither consumed nor counted; without the flag it is converted like other
    // characters.
    if (d.cp == 0 && d.raw == 0 && stop_at_nul) break;
    int wrote;
    if constexpr (kHook == Hook::XcsToNative) {
      wrote = kCannot;
      if (d.raw == kHighestXcs) {
        const Settings& s = settings();
        XcsMetaMaxHandler h = dst.c->kind == Kind::Sbcs ? s.sb_to_native : s.mb_to_native;
        uint32_t code = h != nullptr ? h(d.raw) : 0;
        // A handler result of 0 means no answer and falls through to the normal encoding. If its
        // code does not fit, wrote is kNoRoom, which the next test leaves alone so that the
        // conversion stops.
        if (code != 0) wrote = put_native_code(code, out + o, cap - o);
      }
      if (wrote == kCannot) wrote = d.cp == kNoChar ? kCannot : dst.encode(d.cp, out + o, cap - o);
    } else if constexpr (kHook == Hook::NativeToXcs) {
      wrote = kCannot;
      // The single byte 0xFF goes to the handler even if the page has no character for it, since
      // only raw is looked at.
      if (d.raw == 0xFF && d.used == 1) {
        const Settings& s = settings();
        XcsMetaMaxHandler h = src.c->kind == Kind::Sbcs ? s.sb_to_xcs : s.mb_to_xcs;
        uint32_t v = h != nullptr ? h(d.raw) : 0;
        if (v != 0) wrote = put_xcs_value(v, out + o, cap - o);
      }
      if (wrote == kCannot) wrote = d.cp == kNoChar ? kCannot : dst.encode(d.cp, out + o, cap - o);
    } else {
      wrote = d.cp == kNoChar ? kCannot : dst.encode(d.cp, out + o, cap - o);
    }
    if (wrote == kCannot) {
      wrote = dst.encode(dst.replacement(), out + o, cap - o);
      if (wrote == kNoRoom) {
        result = -2;
        break;
      }
      replaced = true;
      // Reported only once the replacement has been stored. If it did not fit, the character stays
      // unconsumed, and a caller that resumes there gets one report and not two.
      report_replacement(function, dst.target_name(), d, kSrcXcs);
    } else if (wrote == kNoRoom) {
      result = -2;
      break;
    }
    o += static_cast<size_t>(wrote);
    i += static_cast<size_t>(d.used);
    ++chars;
  }
  // The terminator is written only if a unit is left over and is not counted, so an output filled
  // exactly has none. With capacity 0 a null output is not touched.
  if (o < cap) out[o] = 0;
  // Capacity is overwritten with the units written, so a caller must set it again before the next
  // call. U+0041 U+20AC to UTF-8 with capacity 3 stores 1 byte, lacks room for the next 3, and
  // returns -2 with capacity, consumed and converted all 1.
  ctl->capacity = static_cast<int>(o);
  ctl->consumed = static_cast<int>(i);
  ctl->converted = static_cast<int>(chars);
  // An error outranks -3, so after -1 or -2 the result does not tell whether characters were
  // replaced before it.
  if (result < 0) return result;
  return replaced ? -3 : static_cast<int>(o);
}

// Calls F with the coder of XCS text in the current mode.
template <class F>
auto with_xcs(F f) {
  const Converter& x = xcs_converter();
  // Both branches must give the same return type, although f is instantiated with a different
  // coder in each.
  if (x.kind == Kind::Utf8 || unicode_mode()) return f(XcsUnicodeCoder{});
  return f(XcsNativeCoder{&x});
}

// Looks up the mode at each call, so an iterator follows a mode change from the next character it
// loads.
Decoded decode_xcs(const unsigned char* p, size_t n) {
  return with_xcs([&](const auto& x) { return x.decode(p, n); });
}

Utf8Coder utf8(const MbxlateControl* c) {
  // A null control is tolerated here because the coder is built before run gets to reject it.
  return Utf8Coder{c != nullptr && (c->flags & MBXLATE_MODIFIED_UTF8) != 0};
}

// The native side: the current converter (UTF-8 when that is current).
template <class F>
int with_native(const MbxlateControl* c, F f) {
  const Converter& n = current_converter();
  // f is instantiated for both coder types, so code that needs the converter pointer must branch
  // on the type at compile time.
  if (n.kind == Kind::Utf8) return f(utf8(c));
  return f(NativeCoder{&n});
}

}  // namespace

int MbxlateUtf8ToUtf16(const char* in, char16_t* out, MbxlateControl* c) {
  return run("MbxlateUtf8ToUtf16", utf8(c), in, Utf16Coder{}, out, c);
}
int MbxlateUtf8ToUtf16Bytes(const char* in, char* out, MbxlateControl* c) {
  return run("MbxlateUtf8ToUtf16Bytes", utf8(c), in, Utf16BytesCoder{}, out, c);
}
int MbxlateUtf8ToNative(const char* in, char* out, MbxlateControl* c) {
  // When the current converter is UTF-8, both sides get the same modified flag, so the text is
  // checked and copied rather than changed between the two forms.
  return with_native(
      c, [&](const auto& d) { return run("MbxlateUtf8ToNative", utf8(c), in, d, out, c); });
}
int MbxlateUtf8ToXcs(const char* in, char* out, MbxlateControl* c) {
  return with_xcs([&](const auto& d) { return run("MbxlateUtf8ToXcs", utf8(c), in, d, out, c); });
}
int MbxlateUtf16ToUtf8(const char16_t* in, char* out, MbxlateControl* c) {
  return run("MbxlateUtf16ToUtf8", Utf16Coder{}, in, utf8(c), out, c);
}
int MbxlateUtf16BytesToUtf8(const char* in, char* out, MbxlateControl* c) {
  return run("MbxlateUtf16BytesToUtf8", Utf16BytesCoder{}, in, utf8(c), out, c);
}
int MbxlateUtf16ToNative(const char16_t* in, char* out, MbxlateControl* c) {
  return with_native(
      c, [&](const auto& d) { return run("MbxlateUtf16ToNative", Utf16Coder{}, in, d, out, c); });
}
int MbxlateUtf16BytesToNative(const char* in, char* out, MbxlateControl* c) {
  return with_native(c, [&](const auto& d) {
    return run("MbxlateUtf16BytesToNative", Utf16BytesCoder{}, in, d, out, c);
  });
}
int MbxlateUtf16ToXcs(const char16_t* in, char* out, MbxlateControl* c) {
  return with_xcs(
      [&](const auto& d) { return run("MbxlateUtf16ToXcs", Utf16Coder{}, in, d, out, c); });
}
int MbxlateUtf16BytesToXcs(const char* in, char* out, MbxlateControl* c) {
  return with_xcs([&](const auto& d) {
    return run("MbxlateUtf16BytesToXcs", Utf16BytesCoder{}, in, d, out, c);
  });
}
int MbxlateNativeToUtf8(const char* in, char* out, MbxlateControl* c) {
  return with_native(
      c, [&](const auto& s) { return run("MbxlateNativeToUtf8", s, in, utf8(c), out, c); });
}
int MbxlateNativeToUtf16(const char* in, char16_t* out, MbxlateControl* c) {
  return with_native(
      c, [&](const auto& s) { return run("MbxlateNativeToUtf16", s, in, Utf16Coder{}, out, c); });
}
int MbxlateNativeToUtf16Bytes(const char* in, char* out, MbxlateControl* c) {
  return with_native(c, [&](const auto& s) {
    return run("MbxlateNativeToUtf16Bytes", s, in, Utf16BytesCoder{}, out, c);
  });
}
int MbxlateNativeToXcs(const char* in, char* out, MbxlateControl* c) {
  return with_native(c, [&](const auto& s) {
    return with_xcs([&](const auto& d) {
      // The hook reads src.c, which Utf8Coder lacks, so the choice has to be made at compile time;
      // with UTF-8 as the native side the plain conversion runs.
      if constexpr (std::is_same_v<std::decay_t<decltype(s)>, NativeCoder>)
        return run<NativeCoder, std::decay_t<decltype(d)>, Hook::NativeToXcs>("MbxlateNativeToXcs",
                                                                              s, in, d, out, c);
      else
        return run("MbxlateNativeToXcs", s, in, d, out, c);
    });
  });
}
int MbxlateXcsToUtf8(const char* in, char* out, MbxlateControl* c) {
  return with_xcs([&](const auto& s) {
    // The last template argument marks the source as XCS, so that error texts show the whole
    // escape.
    return run<std::decay_t<decltype(s)>, Utf8Coder, Hook::None, true>("MbxlateXcsToUtf8", s, in,
                                                                       utf8(c), out, c);
  });
}
int MbxlateXcsToUtf16(const char* in, char16_t* out, MbxlateControl* c) {
  return with_xcs([&](const auto& s) {
    return run<std::decay_t<decltype(s)>, Utf16Coder, Hook::None, true>("MbxlateXcsToUtf16", s, in,
                                                                        Utf16Coder{}, out, c);
  });
}
int MbxlateXcsToUtf16Bytes(const char* in, char* out, MbxlateControl* c) {
  return with_xcs([&](const auto& s) {
    return run<std::decay_t<decltype(s)>, Utf16BytesCoder, Hook::None, true>(
        "MbxlateXcsToUtf16Bytes", s, in, Utf16BytesCoder{}, out, c);
  });
}
int MbxlateXcsToNative(const char* in, char* out, MbxlateControl* c) {
  return with_xcs([&](const auto& s) {
    return with_native(c, [&](const auto& d) {
      // As in the other direction, the hook needs the converter of the native side, and UTF-8
      // output goes without it.
      if constexpr (std::is_same_v<std::decay_t<decltype(d)>, NativeCoder>)
        return run<std::decay_t<decltype(s)>, NativeCoder, Hook::XcsToNative, true>(
            "MbxlateXcsToNative", s, in, d, out, c);
      else
        return run<std::decay_t<decltype(s)>, Utf8Coder, Hook::None, true>("MbxlateXcsToNative", s,
                                                                           in, d, out, c);
    });
  });
}

// Overwrites in place and keeps the length, blanking what the current converter cannot decode.
// Returns the number of places blanked, not the number of bytes.
int XcsCleanNative(char* text, int length) {
  if (text == nullptr) return -1;
  size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  unsigned char* p = reinterpret_cast<unsigned char*>(text);
  int cleaned = 0;
  const Converter& c = current_converter();
  size_t i = 0;
  while (i < n) {
    Decoded d = c.kind == Kind::Utf8 ? Utf8Coder{}.decode(p + i, n - i)
                                     : NativeCoder{&c}.decode(p + i, n - i);
    if (d.used == 0 || d.cp == kNoChar) {
      // Malformed input loses one byte and decoding is tried again at the next, so valid text
      // after it survives. In UTF-8, E2 82 41 becomes two spaces and the A, and counts 2.
      size_t used = d.used == 0 ? 1 : static_cast<size_t>(d.used);
      std::memset(p + i, ' ', used);
      ++cleaned;
      i += used;
    } else {
      i += static_cast<size_t>(d.used);
    }
  }
  return cleaned;
}

// ---- iterators --------------------------------------------------------------

namespace {

// Decodes the character at the iterator's position into its units.
void load(XcsIterator* it) {
  it->unit_count = 0;
  it->unit_index = 0;
  it->input_unit = 0;
  it->next_position = it->position;
  // Leaving unit_count at 0 is how the end is signalled to has_next and has_next_input. A NUL ends
  // the text even when the given length goes on.
  if (it->position >= it->length || it->text[it->position] == 0) return;
  const unsigned char* p = it->text + it->position;
  size_t n = static_cast<size_t>(it->length - it->position);
  Decoded d = decode_xcs(p, n);
  uint32_t cp = d.cp;
  if (d.used == 0) {  // a truncated escape: the rest of the text is one lost character
    d.used = static_cast<int>(n);
    d.raw = p[0];
    cp = kNoChar;
  }
  if (cp == kNoChar) {
    cp = kReplacement;
    // Counted when a character is loaded, so the total includes the current character before the
    // caller has fetched it.
    ++it->replaced;
  }
  it->input_unit = d.raw;
  it->next_position = it->position + d.used;
  if (it->utf32 != 0 || cp < 0x10000) {
    it->units[0] = cp;
    it->unit_count = 1;
  } else {
    // The character is held as two units at one position: U+1F600 is handed out as D83D and then
    // DE00.
    it->units[0] = 0xD800 + ((cp - 0x10000) >> 10);
    it->units[1] = 0xDC00 + (cp & 0x3FF);
    it->unit_count = 2;
  }
}

int init(XcsIterator* it, const char* text, int length, int utf32) {
  if (it == nullptr || text == nullptr) return -1;
  // The text is not copied and must stay valid while the iterator is used.
  it->text = reinterpret_cast<const unsigned char*>(text);
  it->length = length < 0 ? static_cast<int>(std::strlen(text)) : length;
  it->position = 0;
  it->replaced = 0;
  it->utf32 = utf32;
  // Loads the first character at once, so utf32 and the positions must be set before this.
  load(it);
  return 0;
}

int has_next(XcsIterator* it) { return it != nullptr && it->unit_index < it->unit_count; }

int skip(XcsIterator* it) {
  if (!has_next(it)) return 0;
  // The position moves only after the last unit, so between the halves of a surrogate pair it
  // still points at the character.
  if (++it->unit_index == it->unit_count) {
    it->position = it->next_position;
    load(it);
  }
  return 1;
}

// Returns 0 at the end, without moving.
uint32_t current(XcsIterator* it) { return has_next(it) ? it->units[it->unit_index] : 0; }

uint32_t next(XcsIterator* it) {
  // Read before skipping, because load overwrites the units.
  uint32_t v = current(it);
  skip(it);
  return v;
}

// Looks at the count and not the index, so it stays true halfway through a surrogate pair.
int has_next_input(XcsIterator* it) { return it != nullptr && it->unit_count > 0; }

int skip_input(XcsIterator* it) {
  if (!has_next_input(it)) return 0;
  // Leaves the whole input character, including a second surrogate that has not been fetched yet.
  it->position = it->next_position;
  load(it);
  return 1;
}

uint32_t current_input(XcsIterator* it) { return has_next_input(it) ? it->input_unit : 0; }

uint32_t next_input(XcsIterator* it) {
  uint32_t v = current_input(it);
  skip_input(it);
  return v;
}

int reset(XcsIterator* it) {
  // Length and output form are kept from init, so an iterator must have been initialised before it
  // can be reset.
  if (it == nullptr || it->text == nullptr) return -1;
  it->position = 0;
  it->replaced = 0;
  load(it);
  return 0;
}

int finalize(XcsIterator* it, int* consumed) {
  if (it == nullptr) return -1;
  // This is the start of the current character, so a pair of which one half was fetched does not
  // count as consumed. Nothing is released, and the iterator remains usable.
  if (consumed != nullptr) *consumed = it->position;
  return it->replaced;
}

}  // namespace

// Defines one public family of functions for a name prefix. The families differ just in the flag
// passed to init; the other functions share their code and read the form from the iterator.
#define MBX_ITERATOR(P, utf32)                                                   \
  int P##Initialize(XcsIterator* it, const char* text, int length) {             \
    return init(it, text, length, utf32);                                        \
  }                                                                              \
  int P##HasNext(XcsIterator* it) { return has_next(it); }                       \
  int P##SkipCurrent(XcsIterator* it) { return skip(it); }                       \
  uint32_t P##GetCurrent(XcsIterator* it) { return current(it); }                \
  uint32_t P##GetNext(XcsIterator* it) { return next(it); }                      \
  int P##HasNextInputUnit(XcsIterator* it) { return has_next_input(it); }        \
  int P##SkipCurrentInputUnit(XcsIterator* it) { return skip_input(it); }        \
  uint32_t P##GetCurrentInputUnit(XcsIterator* it) { return current_input(it); } \
  uint32_t P##GetNextInputUnit(XcsIterator* it) { return next_input(it); }       \
  int P##Reset(XcsIterator* it) { return reset(it); }                            \
  int P##Finalize(XcsIterator* it, int* consumed) { return finalize(it, consumed); }

MBX_ITERATOR(XcsIteratorXcsToUtf16_, 0)
MBX_ITERATOR(XcsIteratorXcsToUtf32_, 1)
#undef MBX_ITERATOR

}  // namespace mbxlate
