// The text mode (Native or Unicode) with its level from the mode file, the
// character-set and converter names and the cached converter codes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_envpath.h"
#include "al_log.h"
#include "al_stream.h"
#include "al_trace.h"
#include "xcs_int.h"

namespace {

// Keeps the process's text mode, level, character-set name and converter name in file-level
// variables that are filled on first use. The first getter to find the mode unknown reads one line
// of the mode file, and the getters of this state all go through XcsGetMode so that they see its
// result. Two converter codes are looked up on demand and cached; code that changes the name
// behind a cache also puts its "not looked up" value back. xcs_mode_reset returns to the unread
// state, so the next getter reads the file again.
constexpr const char* kModeFile = "lib/xcs_mbstore6.2";
constexpr const char* kDefaultCharset = "ISO-8859-1";
constexpr int kNameMax = 256;

int g_mode = XCS_MODE_UNKNOWN;
int g_level = 0;
char g_charset[kNameMax] = "ISO-8859-1";
char g_converter[kNameMax] = "ISO-8859-1";
char g_previous_charset[kNameMax];
int g_converter_code = XCS_NO_CONVERTER;  // of the character-set name's locale
int g_converter_name_code = -1;           // of the converter name

// OUT must have kNameMax bytes; a longer text is cut to 255 characters and still terminated.
void copy_name(char* out, const char* text) { std::snprintf(out, kNameMax, "%s", text); }

int clamp_level(long level) {
  return level < 0 ? 0 : level > XCS_LEVEL_MAX ? XCS_LEVEL_MAX : static_cast<int>(level);
}

void report_unsupported(const char* name) {
  log_mesg(__FILE__, __LINE__, "XcsGetConverter", LOG_KW_WARNING,
           "Unsupported locale defined (%s), default converter selected", name);
}

// Applies the first line of the mode file; the character-set name it
// gives goes to CHARSET (empty when none).
void apply_mode_line(const char* line, char* charset) {
  charset[0] = '\0';
  // "UTF-T:3:ABC" gives Unicode mode, level 3 (if XCS_LEVEL_MAX allows it) and the name ABC. The
  // name is taken only when the second colon follows a one-character level, and testing colon[1]
  // first keeps the read of colon[2] inside the string.
  if (std::strncmp(line, "UTF-T", 5) == 0) {
    g_mode = XCS_MODE_UNICODE;
    al_debug_trace(XCS_TRACE_BIT, ", found UTF_T setup");
    const char* colon = line + 5;
    if (*colon == ':') {
      g_level = clamp_level(std::strtol(colon + 1, nullptr, 10));
      if (colon[1] && colon[2] == ':') {
        copy_name(charset, colon + 3);
        // The name ends at the first blank (a line end included).
        charset[std::strcspn(charset, " \t\r\n")] = '\0';
      }
    }
  } else if (std::strncmp(line, "*:", 2) == 0) {
    // This form sets the level only; the mode stays Native as init_mode left it.
    g_level = clamp_level(std::strtol(line + 2, nullptr, 10));
  }
}

void init_mode() {
  al_debug_trace(XCS_TRACE_BIT, "XCS mode initialization (XcsMode=%d)", g_mode);
  // Set before the file is opened: a missing file or an unknown line then leaves Native, and an
  // XcsGetMode call made during the set-up returns at once instead of starting it again.
  g_mode = XCS_MODE_NATIVE;
  char charset[kNameMax] = "";
  if (STREAM* s = xcs_open_root_file(kModeFile)) {
    char line[256];
    if (sgets(line, sizeof line, s, 1)) apply_mode_line(line, charset);
    sclose(s);
  }
  al_debug_trace(XCS_TRACE_BIT, ", XcsMode set to %d from xcs_mbstore\n", g_mode);
  if (charset[0] && std::strcmp(charset, g_charset) != 0) {
    g_converter_code = XCS_NO_CONVERTER;
    g_converter_name_code = -1;
    copy_name(g_charset, charset);
  }
  XCSstrip_win32_suffix();
  al_debug_trace(XCS_TRACE_BIT, "XcsGetMode: mode %s\n", XcsModeName(g_mode));
}

}  // namespace

STREAM* xcs_open_root_file(const char* name) { return open_qor_file("%s", name); }

const char* XcsModeName(int mode) {
  switch (mode) {
    case XCS_MODE_UNKNOWN:
      return "Unknown";
    case XCS_MODE_NATIVE:
      return "Native";
    case XCS_MODE_UNICODE:
      return "Unicode";
    default:
      return "Illegal Value";
  }
}

int XcsGetMode() {
  if (g_mode == XCS_MODE_UNKNOWN) init_mode();
  return g_mode;
}

// Reading the current mode first also loads the level, and keeps a later first use from
// overwriting the mode set here. An illegal value changes nothing.
int XcsSetMode(int mode) {
  int previous = XcsGetMode();
  if (mode != XCS_MODE_NATIVE && mode != XCS_MODE_UNICODE) return previous;
  g_mode = mode;
  al_debug_trace(XCS_TRACE_BIT, "XcsSetMode: mode %s\n", XcsModeName(mode));
  int ifactor, efactor;
  if (xcs_locale_factors(&ifactor, &efactor)) {
    // Unicode replaces both factors of the locale by one derived from the level: level 0 gives 4,
    // level 2 gives 12. For Native the locale's own factors, just fetched, are put back.
    if (mode == XCS_MODE_UNICODE) ifactor = efactor = g_level * 4 + 4;
    if (xcs_set_effective_factors(ifactor, efactor))
      al_debug_trace(XCS_TRACE_BIT, "XcsSetMode: effective MB factor changed.\n");
  }
  return previous;
}

int XcsGetLevel() {
  XcsGetMode();
  return g_level;
}

const char* XcsGetCharsetName() {
  XcsGetMode();
  return g_charset;
}

// A null name only queries. The result points to one static buffer that the next call overwrites,
// so a caller that needs the old name for longer must copy it.
const char* XcsSetCharsetName(const char* name) {
  XcsGetMode();
  copy_name(g_previous_charset, g_charset);
  if (name && std::strcmp(name, g_charset) != 0) {
    copy_name(g_charset, name);
    g_converter_code = XCS_NO_CONVERTER;
  }
  return g_previous_charset;
}

const char* XcsGetConverterName() {
  XcsGetMode();
  return g_converter;
}

int XcsGetConverterForLocale(const char* name) {
  if (const XcsLocale* locale = name ? xcs_known_locale(name) : nullptr) return locale->converter;
  report_unsupported(name ? name : "");
  return 0;
}

int XcsGetConverter() {
  XcsGetMode();
  if (g_converter_code == XCS_NO_CONVERTER) {
    const XcsLocale* locale = xcs_known_locale(g_charset);
    if (locale) {
      g_converter_code = locale->converter;
    } else {
      report_unsupported(g_charset);
      // The fallback is cached too, so an unsupported name is reported once and not at each call.
      g_converter_code = 0;
    }
  }
  return g_converter_code;
}

int XcsGetConverterNameCode() {
  XcsGetMode();
  if (g_converter_name_code == -1) {
    int code = XcsConverterCode(g_converter);
    if (code < 0) {
      report_unsupported(g_converter);
      code = 0;
    }
    g_converter_name_code = code;
  }
  return g_converter_name_code;
}

// Derives the converter name from the character-set name, which itself keeps its suffix.
// "ISO-8859-1_WIN32" has 16 characters, so the cut at 10 leaves "ISO-8859-1"; if that is a known
// locale, its character set is used instead.
void XCSstrip_win32_suffix() {
  char result[kNameMax];
  copy_name(result, g_charset);
  std::size_t n = std::strlen(result);
  constexpr std::size_t kSuffix = 6;  // "_WIN32"
  if (n >= kSuffix && std::strcmp(result + n - kSuffix, "_WIN32") == 0) {
    result[n - kSuffix] = '\0';
    if (const XcsLocale* locale = xcs_known_locale(result)) copy_name(result, locale->charset);
  }
  if (std::strcmp(result, g_converter) != 0) {
    copy_name(g_converter, result);
    g_converter_name_code = -1;
  }
}

void xcs_mode_reset() {
  g_mode = XCS_MODE_UNKNOWN;
  g_level = 0;
  copy_name(g_charset, kDefaultCharset);
  copy_name(g_converter, kDefaultCharset);
  g_converter_code = XCS_NO_CONVERTER;
  g_converter_name_code = -1;
}
