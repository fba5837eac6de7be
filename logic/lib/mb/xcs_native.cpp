// Single characters and strings between XCS and the locale's native code
// through the converter library, and the layer's process-wide switches.
#include <cstdio>
#include <cstring>

#include "mbxlate.h"
#include "xcs_ctype.h"
#include "xcs_ctype_int.h"
#include "xcs_int.h"

namespace {

// Converts characters and strings between XCS and native bytes by calls to the converter library.
// XCSto_native walks a string and hands each four-byte character to XCSwc2native, which like
// XCSnative_check mutes the library's error handler while it tries one character. The rest is
// process-wide state, the external converter and the locale file flag, whose setters return the
// former value so that a caller can restore it.
XcsExternalConverter g_external = nullptr;
int g_locale_file_flag = 0;

// The converter's error handler stays quiet while a single character is
// tried: a character that does not convert is the caller's answer, not a
// report.
class QuietConversion {
 public:
  QuietConversion() : saved_(XcsSetConversionErrorHandler(nullptr)) {}
  ~QuietConversion() { XcsSetConversionErrorHandler(saved_); }
  // A copy would put the handler back when it is destroyed, perhaps while the first object's scope
  // still has to be quiet.
  QuietConversion(const QuietConversion&) = delete;
  QuietConversion& operator=(const QuietConversion&) = delete;

 private:
  XcsConversionErrorHandler saved_;
};

}  // namespace

// Returns 0 when there is no native form. Two bytes are packed with the first one high: 0x82 0xA0
// becomes 0x82A0.
unsigned XCSwc2native(XcsWChar value) {
  if (!XCSvalid_wchar(value)) return 0;
  // XCSwctomb writes no terminator, so the zeroed buffer is what lets strlen find the length, 1 or
  // 4.
  char in[8] = {};
  XCSwctomb(in, value);
  char out[8] = {};
  QuietConversion quiet;
  MbxlateControl c{static_cast<int>(std::strlen(in)), 1, 4, 0, 0, 0};
  int n = MbxlateXcsToNative(in, out, &c);
  if (n <= 0 || n > 2 || c.converted != 1) return 0;
  auto* u = reinterpret_cast<unsigned char*>(out);
  return n == 1 ? u[0] : (static_cast<unsigned>(u[0]) << 8) | u[1];
}

XcsWChar XCSnative2wc(unsigned code) {
  return code > 0xFFFF ? 0 : xcs_conv_native_to_xcs(code, XcsGetCurrentConverterIndex());
}

// OUT needs at most strlen(s) + 1 bytes, since four input bytes become one or two. On failure it
// holds the terminated part converted so far and the result is -1.
int XCSto_native(char* out, const char* s, int replace_highest) {
  if (!out || !s) return -1;
  auto* p = reinterpret_cast<const unsigned char*>(s);
  int o = 0;
  while (*p) {
    if (*p != XCS_ESCAPE) {
      out[o++] = static_cast<char>(*p++);
      continue;
    }
    int length = 0;
    XcsWChar value = xcs_decode(p, &length);
    if (length != 4) {
      out[o] = '\0';
      return -1;
    }
    p += 4;
    if (replace_highest && value == XCS_HIGHEST) {
      XcsWChar max = XcsUltimChar(XCS_ULT_SB_DB_MAX);
      // The substitute must be a single byte; a blank stands in when the locale's maximum is 0 or
      // wider.
      out[o++] = max && max < 256 ? static_cast<char>(max) : ' ';
      continue;
    }
    unsigned code = XCSwc2native(value);
    if (!code) {
      out[o] = '\0';
      return -1;
    }
    if (code > 0xFF) out[o++] = static_cast<char>(code >> 8);
    out[o++] = static_cast<char>(code);
  }
  out[o] = '\0';
  return o;
}

int XCSfrom_utf8(char* out, const char* text, int size) {
  if (!out || size <= 0) return -1;
  // Clearing comes before the test of TEXT so that OUT is an empty string even on that failure;
  // the limit of size - 1 below leaves the last byte as terminator.
  std::memset(out, 0, static_cast<std::size_t>(size));
  if (!text) return -1;
  MbxlateControl c{-1, -1, size - 1, 0, 0, 0};
  return MbxlateUtf8ToXcs(text, out, &c);
}

// Overwrites each character that does not convert with blanks and returns the position of the
// first, counted from 1, or 0 if there is none. A first failure at text[2] returns 3.
int XCSnative_check(char* text, int length) {
  if (!text) return 0;
  int first = 0;
  QuietConversion quiet;
  for (int i = 0; i < length;) {
    if (!(static_cast<unsigned char>(text[i]) & 0x80)) {
      ++i;
      continue;
    }
    char out[16];
    MbxlateControl c{length - i, 1, sizeof out - 1, 0, 0, 0};
    int result = MbxlateNativeToXcs(text + i, out, &c);
    // A count of zero or beyond the text is taken as 1, so the loop always advances and the blanks
    // stay within LENGTH.
    int used = c.consumed > 0 && c.consumed <= length - i ? c.consumed : 1;
    if (result < 0 || c.converted != 1) {
      std::memset(text + i, ' ', static_cast<std::size_t>(used));
      if (!first) first = i + 1;
    }
    i += used;
  }
  return first;
}

XcsExternalConverter xcs_set_external_converter(XcsExternalConverter converter) {
  XcsExternalConverter previous = g_external;
  g_external = converter;
  return previous;
}

int xcs_external_convert(char* text, int length, int size, int* needed) {
  return g_external ? g_external(text, length, size, needed) : length;
}

int xcs_set_locale_file_flag(int flag) {
  int previous = g_locale_file_flag;
  g_locale_file_flag = flag;
  return previous;
}
int xcs_locale_file_flag() { return g_locale_file_flag; }

int XCSreload_locales(int trace) {
  xcs_drop_locales();
  int result = XCSread_locales(0, trace);
  // Done even when the reading failed; the caller still gets the result of the reading.
  XCSset_default_locale();
  return result;
}

char* XCSlocale_file_name(char* buffer) {
  // The caller's buffer must have 32 bytes; the name takes 18 with its terminator.
  if (buffer) std::snprintf(buffer, 32, "lib/xcs_locale%s", "6.2");
  return buffer;
}
