// What the XCS layer asks of the converter library, in one place: lookup,
// native-to-XCS conversion, the current converter and the handlers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_resource.h"
#include "mbxlate.h"
#include "xcs_int.h"

namespace {

// Replacements of the library come back here: error 21 names the function.
void conversion_error(const char* function, const char* message) {
  char text[XCS_ERROR_TEXT_MAX + 1];
  std::snprintf(text, sizeof text, "%s:\n%s", function ? function : "", message ? message : "");
  xcs_error(nullptr, XCS_WARNING, XCS_E_IN_FILE, text);
}

int utft_mode() { return XcsGetMode() == XCS_MODE_UNICODE; }

// The highest character becomes the locale's native database maximum (the
// single-byte one, else 0xFF; the multibyte one when the locale names it).
// Native text is never read as the highest character: a native 0xFF is a
// character of its own.
uint32_t single_byte_max_to_native(uint32_t) {
  const XcsLocale* l = XCScurrent_locale();
  uint32_t code = l ? l->ext_ultim[XCS_LOC_SB_DB_MAX] : 0;
  return code ? code : 0xFF;
}
uint32_t max_to_native(uint32_t) {
  const XcsLocale* l = XCScurrent_locale();
  return l ? l->ext_ultim[XCS_LOC_MB_DB_MAX] : 0;
}
uint32_t max_to_xcs(uint32_t) { return 0; }

// The maximally collating points of the ISO 8859 converters from the
// resources "MaximallyCollatingIso8859<part>Point".
void set_max_collating_points() {
  int saved = XcsGetCurrentConverterIndex();
  int count = XcsGetConverterCount();
  for (int i = 0; i < count; ++i) {
    const char* name = XcsGetConverterName(i);
    if (!name || std::strncmp(name, "ISO8859", 7) != 0) continue;
    char resource[128];
    std::snprintf(resource, sizeof resource, "MaximallyCollatingIso8859%sPoint", name + 7);
    // Resource names are kept in lower case.
    for (char* c = resource; *c; ++c)
      if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    char value[64];
    if (res_get_string(resource, value, sizeof value) < 0 || !value[0]) continue;
    char* end = nullptr;
    unsigned long point = std::strtoul(value, &end, 0);
    if (end == value || point == 0 || point > 0xFFFFFFFFul) continue;
    XcsSetCurrentConverterIndex(i);
    XcsSetMaximallyCollatingSingleByteXcsPoint(static_cast<uint32_t>(point));
  }
  if (saved >= 0) XcsSetCurrentConverterIndex(saved);
}

// The code page of the converter library's current converter ("CP%u"), 0
// when its name is not of that form (no row has 0: the defaults follow).
unsigned current_code_page() {
  const char* name = XcsGetCurrentConverterName();
  unsigned code_page = 0;
  char rest;
  if (!name || std::sscanf(name, "CP%u%c", &code_page, &rest) != 1) return 0;
  return code_page;
}

}  // namespace

int xcs_conv_find(const char* name) { return name ? XcsFindConverter(name) : -1; }

XcsWChar xcs_conv_native_to_xcs(unsigned code, int index) {
  if (code == 0) return 0;
  char in[3] = {};
  if (code < 256) {
    in[0] = static_cast<char>(code);
  } else {
    in[0] = static_cast<char>(code >> 8);
    in[1] = static_cast<char>(code);
  }
  int saved = XcsGetCurrentConverterIndex();
  if (index != saved) XcsSetCurrentConverterIndex(index);
  XcsConversionErrorHandler handler = XcsSetConversionErrorHandler(nullptr);
  char out[16] = {};
  MbxlateControl control{static_cast<int>(std::strlen(in)), 1, sizeof out - 1, 0, 0, 0};
  int result = MbxlateNativeToXcs(in, out, &control);
  XcsSetConversionErrorHandler(handler);
  if (index != saved && saved >= 0) XcsSetCurrentConverterIndex(saved);
  if (result < 0 || control.converted != 1) return 0;
  int length;
  XcsWChar value = xcs_decode(reinterpret_cast<const unsigned char*>(out), &length);
  return length == control.capacity ? value : 0;
}

void xcs_conv_set_current(int index) {
  if (index >= 0) XcsSetCurrentConverterIndex(index);
}

XcsWChar xcs_conv_max_collating() {
  uint32_t point = XcsGetMaximallyCollatingSingleByteXcsPoint();
  if (point == 0 || point >= 256) return point;
  return xcs_conv_native_to_xcs(point, XcsGetCurrentConverterIndex());
}

bool xcs_conv_high_ascii_compatible() {
  return XcsIsHighAsciiCompatible(XcsGetCurrentConverterIndex()) != 0;
}

void xcs_conv_setup() {
  set_max_collating_points();
  XcsSetConversionErrorHandler(conversion_error);
  XcsSetUtftModeHandler(utft_mode);
  XcsSetSingleByteMetaMaxToNativeHandler(single_byte_max_to_native);
  XcsSetMetaMaxToNativeHandler(max_to_native);
  XcsSetSingleByteMetaMaxToXcsHandler(max_to_xcs);
  XcsSetMetaMaxToXcsHandler(max_to_xcs);
  XcsSetNormalizationIsEnabled(XcsGetMode() == XCS_MODE_UNICODE);
}

int XcsConverterCode(const char* name) { return xcs_conv_find(name); }

bool XcsConverterInfo(int index, const char** name, const char** description) {
  if (index < 0 || index >= XcsGetConverterCount()) return false;
  if (name) *name = XcsGetConverterName(index);
  if (description) *description = XcsGetConverterDescription(index);
  return true;
}

int XcsFindXcs(const char* text) { return XcsFindXcs(text, XcsGetCurrentConverterIndex()); }

// The table's own one-row cache keeps the answer for the last code page.
int CurrentCodePageCharset() { return CodePageCharset(current_code_page()); }
int CurrentCodePageLanguage() { return CodePageLanguage(current_code_page()); }
