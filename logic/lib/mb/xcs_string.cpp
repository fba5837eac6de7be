// The XCS encoding primitives: measuring, converting to and from XcsWChar,
// searching and filling. None of them needs a locale.
#include <cstdio>
#include <cstring>

#include "al_endian.h"
#include "al_trace.h"
#include "xcs_int.h"

namespace {

using Byte = unsigned char;

// Works on text in which XCS_ESCAPE starts a four-byte character and any other non-zero byte is a
// character of its own. The wide value of a four-byte character is its bytes read as one
// big-endian number. xcs_decode and XCSwctomb define the two directions, and most of the other
// functions step through a string with xcs_decode. It gives length 0 both at the end and at a
// cut-off character, so loops stop there, and functions that report the cut-off case tell the two
// apart by the byte itself.
const Byte* bytes(const char* s) { return reinterpret_cast<const Byte*>(s); }

// Writes VALUE's four bytes, high byte first.
void put4(char* out, XcsWChar value) {
  out[0] = static_cast<char>(value >> 24);
  out[1] = static_cast<char>(value >> 16);
  out[2] = static_cast<char>(value >> 8);
  out[3] = static_cast<char>(value);
}

// Must agree with XCSwctomb, because wide_to_mbs checks the room with this size before it writes.
int wide_bytes(XcsWChar value) { return value < 256 ? 1 : 4; }

// Converts wide W into BUFFER: at most LIMIT bytes and CHARS characters.
int wide_to_mbs(char* buffer, const XcsWChar* w, int limit, int chars) {
  if (limit <= 0) return 0;
  int length = 0;
  for (int count = 0; *w && count < chars; ++w, ++count) {
    int n = wide_bytes(*w);
    // A character that does not fit whole ends the conversion. With a limit of 4, "A" and a
    // four-byte character give 1 byte and a terminator; with a limit of 5 both fit, and no
    // terminator is written.
    if (length + n > limit) break;
    length += XCSwctomb(buffer + length, *w);
  }
  if (length < limit) buffer[length] = '\0';
  return length;
}

// XCSmbsize with or without the trailing blanks.
int mbsize(const char* s, int limit, int chars, int* chars_out, bool trim) {
  const Byte* p = bytes(s);
  int used = 0, count = 0, kept_bytes = 0, kept_chars = 0;
  while (count < chars && p[used]) {
    int n = 1;
    if (p[used] == XCS_ESCAPE) {
      if (used + 4 > limit) break;
      xcs_decode(p + used, &n);
      if (n == 0) break;
    } else if (used + 1 > limit) {
      break;
    }
    bool blank = n == 1 && p[used] == ' ';
    used += n;
    ++count;
    // When trimming, the kept counts move only at a non-blank, so inner blanks count and trailing
    // ones do not: "a b" followed by two blanks gives 3.
    if (!trim || !blank) {
      kept_bytes = used;
      kept_chars = count;
    }
  }
  if (chars_out) *chars_out = kept_chars;
  return kept_bytes;
}

}  // namespace

XcsWChar xcs_decode(const unsigned char* s, int* length) {
  int n = 0;
  XcsWChar value = 0;
  if (s[0] != XCS_ESCAPE) {
    value = s[0];
    n = value ? 1 : 0;
  } else if (s[1] && s[2] && s[3]) {
    value = al_load_be32(s);
    n = 4;
  }
  if (length) *length = n;
  return value;
}

XcsWChar XCSmbs2wc(const char* s) {
  int n;
  XcsWChar value = xcs_decode(bytes(s), &n);
  // Length 0 is also what an empty string gives; only a leading escape byte makes it an error.
  if (n == 0 && bytes(s)[0] == XCS_ESCAPE) xcs_error("XCSmbs2wc", XCS_WARNING, XCS_E_INCOMPLETE_MB);
  return value;
}

int XCSmbstowcs(XcsWChar* out, const char* s) {
  return XCSmbstowcs_nm(out, s, 0x7FFFFFFF, 0x7FFFFFFF);
}

int XCSmbstowcs_n(const char* s, XcsWChar* out, int count) {
  return XCSmbstowcs_nm(out, s, 0x7FFFFFFF, count);
}

// COUNT includes the terminator, so at most count - 1 characters are stored and OUT is always
// terminated, unless COUNT is below 1, when nothing is written. LIMIT counts bytes of S.
int XCSmbstowcs_nm(XcsWChar* out, const char* s, int limit, int count) {
  if (count < 1) return 0;
  const Byte* p = bytes(s);
  int used = 0, converted = 0;
  while (converted < count - 1 && used < limit && p[used]) {
    int n = 1;
    XcsWChar value = p[used];
    if (value == XCS_ESCAPE) {
      // A character cut by LIMIT ends the conversion silently, while one cut by the end of the
      // string is reported below.
      if (used + 4 > limit) break;
      value = xcs_decode(p + used, &n);
      if (n == 0) {
        xcs_error("XCSmbs2wc", XCS_WARNING, XCS_E_INCOMPLETE_MB);
        break;
      }
    }
    out[converted++] = value;
    used += n;
  }
  out[converted] = 0;
  return converted;
}

// Writes no terminator, and the buffer must have room for four bytes when the value is 256 or
// more.
int XCSwctomb(char* buffer, XcsWChar value) {
  if (value < 256) {
    buffer[0] = static_cast<char>(value);
    return 1;
  }
  put4(buffer, value);
  return 4;
}

// The buffer's size is not checked: it must hold XCSwcsmblen(w) + 1 bytes.
int XCSwcstombs(char* buffer, const XcsWChar* w) {
  return wide_to_mbs(buffer, w, 0x7FFFFFFF, 0x7FFFFFFF);
}

int XCSwcstombs_n(char* buffer, const XcsWChar* w, int limit) {
  return wide_to_mbs(buffer, w, limit, 0x7FFFFFFF);
}

int XCSwcstombs_nc(char* buffer, const XcsWChar* w, int limit, int chars) {
  return wide_to_mbs(buffer, w, limit, chars);
}

const char* XCSnext(const char* s) {
  if (!*s) return nullptr;
  int n;
  xcs_decode(bytes(s), &n);
  if (n == 0) {
    xcs_error("XCSnext", XCS_WARNING, XCS_E_INCOMPLETE_MB);
    return nullptr;
  }
  return s + n;
}

// Counts the whole characters before a cut-off one, which is reported, and starts no character at
// or beyond byte 32767.
int XCSmblen_n(const char* s) {
  constexpr int kLimit = 32767;
  const Byte* p = bytes(s);
  int used = 0, count = 0;
  while (used < kLimit && p[used]) {
    int n;
    xcs_decode(p + used, &n);
    if (n == 0) {
      xcs_error("XCSmblen_n", XCS_WARNING, XCS_E_PARTIAL_MB_END);
      break;
    }
    used += n;
    ++count;
  }
  return count;
}

int XCSmbsize(const char* s, int limit, int chars, int* chars_out) {
  return mbsize(s, limit, chars, chars_out, false);
}

int XCSmbsize_trim(const char* s, int limit, int chars, int* chars_out) {
  return mbsize(s, limit, chars, chars_out, true);
}

// Bytes that the first N characters take in a field of AVAILABLE bytes, -1 when the field is too
// short. For "a" plus a four-byte character in 6 bytes, n = 3 gives 1 + 4 + 1 = 6, and n = 4 gives
// -1.
int XCSbytes_for_chars(int available, const char* s, int n) {
  const Byte* p = bytes(s);
  int used = 0, count = 0;
  bool at_end = false;
  while (count < n) {
    if (used >= available) return -1;
    if (at_end || !*p) {
      at_end = true;  // each missing character counts as one byte
      ++used;
      ++count;
    } else if (*p != XCS_ESCAPE) {
      ++p;
      ++used;
      ++count;
    } else {
      int length = 0;
      if (used + 4 <= available) xcs_decode(p, &length);
      if (length == 0) {
        // COUNT is left alone, so the loop runs once more and returns -1.
        used = available;  // does not fit or is truncated: the rest is gone
      } else {
        p += 4;
        used += 4;
        ++count;
      }
    }
  }
  return used;
}

int XCSwcslen(const XcsWChar* w) {
  int n = 0;
  while (w[n]) ++n;
  return n;
}

const XcsWChar* XCSwcschr(const XcsWChar* w, XcsWChar value) {
  for (; *w; ++w)
    if (*w == value) return w;
  return nullptr;
}

XcsWChar* XCSwcscpy(XcsWChar* dst, const XcsWChar* src) {
  int i = 0;
  do dst[i] = src[i];
  while (src[i++]);
  return dst;
}

int XCSwcsmblen(const XcsWChar* w) {
  int n = 0;
  for (; *w; ++w) n += wide_bytes(*w);
  return n;
}

// Compares whole characters, so a byte inside a four-byte character cannot match. The end test
// comes first, hence a search for 0 finds nothing.
const char* XCSstrwchr(const char* s, XcsWChar value) {
  const Byte* p = bytes(s);
  for (;;) {
    int n;
    XcsWChar c = xcs_decode(p, &n);
    if (n == 0) return nullptr;
    if (c == value) return reinterpret_cast<const char*>(p);
    p += n;
  }
}

// Only the first character of C is searched for; an empty or cut-off C gives null.
const char* XCSstrchr(const char* s, const char* c) {
  int n;
  XcsWChar value = xcs_decode(bytes(c), &n);
  return n ? XCSstrwchr(s, value) : nullptr;
}

// The escape byte alone is no character, and a four-byte value may hold no zero byte, as that
// would end the string: 0x9BBC0041 is refused.
int XCSvalid_wchar(XcsWChar value) {
  if (value >= 1 && value <= 255) return value != XCS_ESCAPE;
  return (value >> 24) == XCS_ESCAPE && (value & 0xFF0000) && (value & 0xFF00) && (value & 0xFF);
}

void XCSfill(char* buffer, int length, XcsWChar value) {
  if (length <= 0) return;
  if (value < 256) {
    std::memset(buffer, static_cast<int>(value), static_cast<std::size_t>(length));
    return;
  }
  int i = 0;
  for (; i + 4 <= length; i += 4) put4(buffer + i, value);
  // The remainder is too short for another character. A length of 10 gives two four-byte
  // characters and two blanks; no terminator is added.
  for (; i < length; ++i) buffer[i] = ' ';
}

XcsWChar XcsUltimChar(int kind) {
  // KIND numbers the characters in another order than the state array does, and this table maps
  // one to the other.
  static constexpr int kIndex[8] = {
      XCS_LOC_MB_DB_MAX, XCS_LOC_MB_FORMS_MAX, XCS_LOC_SB_DB_MAX, XCS_LOC_SB_FORMS_MAX,
      XCS_LOC_MB_DB_MIN, XCS_LOC_MB_FORMS_MIN, XCS_LOC_SB_DB_MIN, XCS_LOC_SB_FORMS_MIN};
  return kind >= 0 && kind < 8 ? xcs_current_ultim(kIndex[kind]) : 0;
}

void XcsStringSetUltim(char* buffer, int length, int kind) {
  if (kind < 0 || kind > 7) {
    al_debug_trace(0, "Unknown flag\n");
    if (length > 0) std::memset(buffer, 0, static_cast<std::size_t>(length));
    return;
  }
  XCSfill(buffer, length, XcsUltimChar(kind));
}

int XCSreplace_highest(char* s, XcsWChar value) {
  // The text is changed in place, so only a valid four-byte value is accepted; otherwise it stays
  // untouched and the result is 0.
  if (value < 256 || !XCSvalid_wchar(value)) return 0;
  Byte* p = reinterpret_cast<Byte*>(s);
  int replaced = 0;
  for (;;) {
    int n;
    XcsWChar c = xcs_decode(p, &n);
    if (n == 0) return replaced;
    if (c == XCS_HIGHEST) {
      put4(reinterpret_cast<char*>(p), value);
      ++replaced;
    }
    p += n;
  }
}

// Swaps '%' bytes inside four-byte characters for 0x01, or back when DIRECTION is 0, and returns
// the number swapped. A '%' that is a character of its own stays.
int XCSprotect_percent(char* out, const char* s, int size, int direction) {
  if (size <= 0) return 0;
  const char from = direction ? '%' : '\x01';
  const char to = direction ? '\x01' : '%';
  int changed = 0, inside = 0, i = 0;
  for (; i < size - 1 && s[i]; ++i) {
    char c = s[i];
    if (inside > 0) {
      --inside;
      if (c == from) {
        c = to;
        ++changed;
      }
    } else if (static_cast<Byte>(c) == XCS_ESCAPE) {
      // The three bytes that follow belong to this character, whatever their values.
      inside = 3;
    }
    out[i] = c;
  }
  out[i] = '\0';
  return changed;
}
