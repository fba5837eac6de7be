// The client's wide string and its conversions.
#include "xcscstring.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "al_log.h"
#include "mbxlate.h"
#include "xcs.h"
#include "xcscstring_int.h"

namespace {

// Converts the wide text to and from multibyte text through the converter library and measures it
// in columns. Each conversion fills a control block with options(), calls the converter through an
// argument-swapping wrapper, then reads the result code and the capacity field, which comes back
// as the amount produced. A result of -3 leads to a report, for which the XCS reporters convert
// the text again character by character. g_xcs_error_reported is shared by all objects and limits
// the report from SetXcsString to one per process.
constexpr const char kSource[] = "xcscstring";
bool g_xcs_error_reported = false;

MbxlateControl options(int input_length, std::size_t size) {
  MbxlateControl c{};
  c.input_length = input_length;
  c.char_limit = -1;
  // The field is an int, so a size above 0x7FFFFFFF is clamped instead of turning negative.
  c.capacity = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
  c.flags = MBXLATE_STOP_AT_NUL;
  return c;
}

// The buffer rules shared by both outward conversions; true on -3.
bool finishBuffer(int result, const MbxlateControl& c, char* buffer, std::size_t size) {
  // Without room even for a NUL nothing is written; size - 1 below would wrap around.
  if (size == 0) return result == -3;
  if (result == -1) {
    buffer[0] = '\0';
  } else if (result == -2 || static_cast<std::size_t>(result) >= size ||
             static_cast<std::size_t>(c.capacity) >= size) {
    // A full buffer gives up its last byte: with size 8 and result 8, buffer[7] becomes the NUL.
    buffer[size - 1] = '\0';
  } else if (c.capacity >= 0) {
    buffer[c.capacity] = '\0';
  }
  return result == -3;
}

}  // namespace

int XcsUtf16ToNative(MbxlateControl* o, char* destination, const char16_t* source) {
  return MbxlateUtf16ToNative(source, destination, o);
}
int XcsUtf16ToXcs(MbxlateControl* o, char* destination, const char16_t* source) {
  return MbxlateUtf16ToXcs(source, destination, o);
}
int XcsXcsToUtf16(MbxlateControl* o, char16_t* destination, const char* source) {
  return MbxlateXcsToUtf16(source, destination, o);
}

bool XcsCString::XcsErrorReported() { return g_xcs_error_reported; }
void XcsCString::ResetXcsErrorReported() { g_xcs_error_reported = false; }

int XcsCString::GetString(char* buffer, std::size_t size) {
  failed_ = false;
  MbxlateControl c = options(-1, size);
  int result = XcsUtf16ToNative(&c, buffer, text_.c_str());
  if (finishBuffer(result, c, buffer, size)) {
    failed_ = true;
    log_mesg(kSource, 330, log_get_progname(), 0,
             "%s: error in conversion of string, characters are not available in the current "
             "locale",
             "GetString(char *, size_t)");
  }
  return result;
}

int XcsCString::GetXcsString(char* buffer, std::size_t size) {
  failed_ = false;
  MbxlateControl c = options(-1, size);
  int result = XcsUtf16ToXcs(&c, buffer, text_.c_str());
  if (finishBuffer(result, c, buffer, size)) {
    failed_ = true;
    ReportUnicodeConversionError();
    return c.capacity;
  }
  return result;
}

char* XcsCString::newMultiByte() {
  // size() counts UTF-16 units, so three units reserve 13 bytes and a surrogate pair has 8 to
  // itself.
  std::size_t size = text_.size() * 4 + 1;
  char* buffer = new char[size];
  buffer[0] = '\0';
  GetXcsString(buffer, size);
  return buffer;
}

void XcsCString::SetXcsString(const char* text) {
  if (!text || !*text) return;
  std::size_t n = std::strlen(text);
  std::vector<char16_t> wide(n + 1);
  MbxlateControl c = options(static_cast<int>(n), n + 1);
  int result = XcsXcsToUtf16(&c, wide.data(), text);
  // An outright failure drops the old text as well, whereas -3 below keeps what was converted.
  if (result == -1) {
    text_.clear();
    return;
  }
  // The count is forced into 0 to n + 1, so the scan for the NUL cannot leave the vector.
  std::size_t units = c.capacity < 0 ? 0 : static_cast<std::size_t>(c.capacity);
  if (units > n + 1) units = n + 1;
  // The text ends at the first NUL of what was converted.
  std::size_t end = 0;
  while (end < units && wide[end]) ++end;
  text_.assign(wide.data(), end);
  if (result == -3) {
    failed_ = true;
    if (!g_xcs_error_reported) ReportXcsConversionError(text);
  }
}

void XcsCString::ReportXcsConversionError(const char* text) {
  // Set before the search, so a direct call also uses up the one report of SetXcsString, whatever
  // is found.
  g_xcs_error_reported = true;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    int length = 1;
    // A byte of 155 opens a four-byte character; other bytes stand alone. The tests run in order,
    // so a text cut short is noticed at its NUL before anything beyond is read.
    if (*p == 155) {
      if (!p[1] || !p[2] || !p[3]) {
        xcs_error("XCSmbs2wc", 2, 40);
        return;
      }
      length = 4;
    }
    char16_t unit[4];
    MbxlateControl c = options(length, 4);
    if (XcsXcsToUtf16(&c, unit, reinterpret_cast<const char*>(p)) == -3) {
      char hex[16];
      if (length == 4)
        std::snprintf(hex, sizeof hex, "0x%02X%02X%02X%02X", p[0], p[1], p[2], p[3]);
      else
        std::snprintf(hex, sizeof hex, "0x%02X", p[0]);
      log_mesg(kSource, 389, log_get_progname(), 0,
               "Error in conversion of XCS string. First failing XCS character: %s", hex);
      return;
    }
    p += length;
  }
}

void XcsCString::ReportUnicodeConversionError() const {
  for (std::size_t i = 0; i < text_.size(); ++i) {
    // A surrogate pair is one character: converted together, reported by
    // its first unit.
    char16_t unit = text_[i];
    int units = (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text_.size() &&
                 text_[i + 1] >= 0xDC00 && text_[i + 1] < 0xE000)
                    ? 2
                    : 1;
    char out[16];
    MbxlateControl c = options(units, sizeof out);
    int result = XcsUtf16ToXcs(&c, out, text_.c_str() + i);
    // Steps over the second half of a pair before the loop's own increment: for D83D DE00 at index
    // 5, i becomes 6, then 7, while unit still holds D83D for the report.
    i += static_cast<std::size_t>(units - 1);
    if (result == -3) {
      log_mesg(kSource, 432, log_get_progname(), 0,
               "Error in conversion to XCS string. First failing Unicode character: 0x%04X",
               static_cast<unsigned>(unit));
      return;
    }
  }
}

bool XcsCString::IsDoubleWidthXcsCharacter(char16_t c) {
  char out[8];
  // One unit is passed by length because c has no NUL after it; a negative result simply compares
  // unequal to 2.
  MbxlateControl o = options(1, sizeof out);
  return XcsUtf16ToNative(&o, out, &c) == 2;
}

int XcsCString::GetDisplayWidth() const {
  int ambiguous = XcsGetWidthOfAmbiguousEastAsianWidth();
  int width = 0;
  for (char16_t c : text_) {
    if (c < 0x80) {
      width += (c >= 0x20 && c != 0x7F) ? 1 : 0;
      continue;
    }
    unsigned type = 0;
    if (!xcs_char_type3(c, &type)) continue;
    // Half width is tested first because half-width katakana carries the katakana bit too: 0xFF71
    // counts 1, 0x30A2 counts 2.
    if (type & kXcsC3HalfWidth) {
      width += 1;
    } else if (type & (kXcsC3Katakana | kXcsC3Hiragana | kXcsC3Ideograph)) {
      width += 2;
    } else if ((type & kXcsC3NonSpacing) && !(type & kXcsC3Alpha)) {
      // a combining mark takes no column of its own
    } else if (c == 0x200E || c == 0x200F) {
      // the direction marks take none either
    } else {
      // What is left counts 1 outright when the ambiguous width is 1; otherwise its size in the
      // locale's multibyte form decides.
      width += (ambiguous != 1 && IsDoubleWidthXcsCharacter(c)) ? 2 : 1;
    }
  }
  return width;
}
