// Backslash-escape coding of texts and the digit readers it uses.
#include <cstdio>
#include <cstring>

#include "al_str.h"

namespace {

// Lead byte of a four-byte character of the internal character set.
constexpr unsigned char kWideLead = 0x9B;

// What one step of the decoder found.
enum class Step { End, Byte, Backslash, Numeric };

// Gives the value of one digit, or -1 when the character is no digit in BASE. The final comparison
// refuses digits that are too large, such as '8' in base 8 or 'a' in base 10.
int digit_value(unsigned char c, int base) {
  int v;
  if (c >= '0' && c <= '9') {
    v = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    v = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    v = c - 'A' + 10;
  } else {
    return -1;
  }
  return v < base ? v : -1;
}

// Reads at most MAX digits and leaves the cursor on the first character not used. Without a digit
// the result is 0 and the cursor stays put, which is how a caller can tell that from a real zero.
// The NUL is no digit, so reading stops at the end of the text.
int read_digits(const char** cursor, int max, int base) {
  // Unsigned so that a long run of digits wraps instead of overflowing.
  unsigned value = 0;
  const char* p = *cursor;
  for (int n = 0; n < max; ++n, ++p) {
    int d = digit_value(static_cast<unsigned char>(*p), base);
    if (d < 0) break;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  *cursor = p;
  return static_cast<int>(value);
}

int letter_escape(unsigned char c) {
  // Setting bit 0x20 folds capitals to small letters, so "\N" and "\n" both give 10.
  switch (c | 0x20) {
    case 'b':
      return 8;
    case 'e':
      return 27;
    case 'f':
      return 12;
    case 'n':
      return 10;
    case 'r':
      return 13;
    case 's':
      return ' ';
    case 't':
      return 9;
    case 'v':
      return 11;
    default:
      return -1;
  }
}

// Decodes the sequence at *P into *VALUE and moves *P past it. A lone
// backslash or caret at the end moves onto the NUL and gives End.
Step decode_one(const char** p, int* value) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(*p);
  unsigned char c = s[0];
  if (c == 0) return Step::End;
  // Caret notation keeps the low five bits of the next character: "^A" and "^a" both give 1.
  if (c == '^') {
    if (s[1] == 0) {
      *p += 1;
      return Step::End;
    }
    *value = s[1] & 0x1F;
    *p += 2;
    return Step::Byte;
  }
  if (c != '\\') {
    *value = c;
    *p += 1;
    return Step::Byte;
  }
  unsigned char n = s[1];
  if (n == 0) {
    *p += 1;
    return Step::End;
  }
  if (n == '\\') {
    *value = '\\';
    *p += 2;
    return Step::Backslash;
  }
  // The first digit chooses the base: "\0x1b", "\033" and "\27" all give 27. The value is reduced
  // to one byte, so "\300" is 300 - 256 = 44.
  if (n >= '0' && n <= '9') {
    const char* q = *p + 1;
    int v;
    if (n == '0' && (q[1] == 'x' || q[1] == 'X')) {
      q += 2;
      v = read_digits(&q, 2, 16);
    } else if (n == '0') {
      v = read_digits(&q, 4, 8);  // the 0 is one of the four
    } else {
      v = read_digits(&q, 3, 10);
    }
    *value = v & 0xFF;
    *p = q;
    return Step::Numeric;
  }
  int letter = letter_escape(n);
  *value = letter >= 0 ? letter : n;  // "\^" and any other character: itself
  *p += 2;
  return Step::Byte;
}

}  // namespace

int read_dec_digits(const char** cursor, int max) { return read_digits(cursor, max, 10); }
int read_hex_digits(const char** cursor, int max) { return read_digits(cursor, max, 16); }
int read_oct_digits(const char** cursor, int max) { return read_digits(cursor, max, 8); }

// Returns 0 both at the end of the text and for a sequence that decodes to zero, such as "\0".
int str_unescape_char(const char** cursor) {
  int value = 0;
  if (decode_one(cursor, &value) == Step::End) return 0;
  return value;
}

// The output is at most as long as the source, since the two-character results of KEEP come from
// at least two source characters. A DST of strlen(SRC) + 1 bytes is enough, and decoding in place
// works. Returns the length without the NUL.
int str_unescape(const char* src, char* dst, int keep) {
  int out = 0;
  const char* p = src;
  for (;;) {
    // Tested before decoding, so a backslash or caret value among the following three bytes is not
    // taken for an escape.
    if (static_cast<unsigned char>(*p) == kWideLead) {
      // Copied whole; a character cut short by the end of the text stops.
      int n = 0;
      while (n < 4 && p[n] != 0) dst[out++] = p[n++];
      p += n;
      if (n < 4) break;
      continue;
    }
    int value = 0;
    Step step = decode_one(&p, &value);
    if (step == Step::End) break;
    // With KEEP, backslashes and numeric zeros stay escaped, so a later decoding pass still sees
    // them as such and a numeric zero does not end the text early.
    if (keep && step == Step::Backslash) {
      dst[out++] = '\\';
      dst[out++] = '\\';
    } else if (keep && step == Step::Numeric && value == 0) {
      dst[out++] = '\\';
      dst[out++] = '0';
    } else {
      dst[out++] = static_cast<char>(value);
    }
  }
  dst[out] = 0;
  return out;
}

int str_unescape_to(char* dst, const char* src, int keep) { return str_unescape(src, dst, keep); }

int str_unescape_plain(char* dst, const char* src) { return str_unescape(src, dst, 0); }

// MODE combines an option in the hundreds with a number base: 108 is option 100 (spaces stay
// plain) with octal. Option 200 copies four-byte characters whole, and 300 limits numeric escapes
// to bytes 128 to 154. DST must hold STR_ESCAPE_MAX bytes.
int str_escape(const char* src, char* dst, int mode) {
  const int option = mode / 100 * 100;
  const int base = mode % 100;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  int out = 0;
  char item[8];
  for (; *s; ++s) {
    unsigned char c = *s;
    int len = 0;
    if (option == 200 && c == kWideLead) {
      int n = 0;
      while (n < 4 && s[n] != 0) ++n;
      if (out + n > STR_ESCAPE_MAX - 1) break;
      std::memcpy(dst + out, s, static_cast<size_t>(n));
      out += n;
      // One less than was copied, because the loop advances once more.
      s += n - 1;
      continue;
    }
    char letter = 0;
    switch (c) {
      case 8:
        letter = 'b';
        break;
      case 9:
        letter = 't';
        break;
      case 10:
        letter = 'n';
        break;
      case 11:
        letter = 'v';
        break;
      case 12:
        letter = 'f';
        break;
      case 13:
        letter = 'r';
        break;
      case 27:
        letter = 'e';
        break;
      case ' ':
        letter = option == 100 ? 0 : 's';
        break;
      case '\\':
        letter = '\\';
        break;
      case '^':
        letter = '^';
        break;
      default:
        break;
    }
    bool numeric = c >= 127 && (option != 300 || (c >= 128 && c <= 154));
    if (letter) {
      item[0] = '\\';
      item[1] = letter;
      len = 2;
    } else if (c < 32) {
      item[0] = '^';
      // Adding 64 reverses the decoder's mask: 1 becomes "^A".
      item[1] = static_cast<char>(c + 64);
      len = 2;
    } else if (numeric) {
      // Bytes from 127 up fill the decoder's full digit count in each base (127 is "\127", "\0177"
      // or "\0x7f"), so a digit that follows in the text is not read as part of the escape.
      const char* form = base == 10 ? "\\%d" : base == 8 ? "\\0%o" : "\\0x%x";
      len = std::snprintf(item, sizeof item, form, c);
    } else {
      item[0] = static_cast<char>(c);
      len = 1;
    }
    // Stops in front of an item that does not fit as a whole, so the output does not end in half
    // an escape.
    if (out + len > STR_ESCAPE_MAX - 1) break;
    std::memcpy(dst + out, item, static_cast<size_t>(len));
    out += len;
  }
  dst[out] = 0;
  return out;
}

// The result lives in one static buffer, which the next call overwrites.
const char* str_escape_shared(const char* text) {
  static char shared[STR_ESCAPE_MAX];
  str_escape(text, shared, 108);
  return shared;
}
