// Loading a locale's case tables: the built-in tables of its ISO 8859 part
// and the shift-table file under lib/nlsinf that changes them.
#include <cstdio>
#include <cstring>

#include "al_envpath.h"
#include "al_porting.h"
#include "al_str.h"
#include "al_stream.h"
#include "mbxlate.h"
#include "xcs_ctype.h"
#include "xcs_ctype_int.h"
#include "xcs_int.h"

namespace {

constexpr int kLineMax = 255;
constexpr const char* kFallback[] = {"lib/nlsinf/${SH_TABLE}", "lib/nlsinf/shift.tab"};

enum class Section { kNone, kShift, kSort, kSpace, kDigit };

bool g_sets_done = false;
bool g_debug = false;

// The converter name of the locale's character set (the ISO 8859 part
// name), ISO88591 when the locale or its set is unknown.
void part_of_locale(const char* name, char* out, std::size_t size) {
  std::snprintf(out, size, "ISO88591");
  const XcsLocale* locale = name && *name ? xcs_known_locale(name) : nullptr;
  if (!locale) return;
  char charset[XCS_LOCALE_NAME_MAX];
  std::snprintf(charset, sizeof charset, "%s", locale->charset);
  std::size_t n = std::strlen(charset);
  if (n > 6 && std::strcmp(charset + n - 6, "_WIN32") == 0) charset[n - 6] = '\0';
  int index = xcs_conv_find(charset);
  const char* converter = index >= 0 ? XcsGetConverterName(index) : nullptr;
  if (converter) std::snprintf(out, size, "%s", converter);
}

// A locale name that can stand as a file name under lib/nlsinf.
bool plain_file_name(const char* name) {
  return name && *name && !std::strpbrk(name, "/\\:") && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

// Reads one line of at most kLineMax characters into LINE (kLineMax + 2
// bytes); a longer one is read to its end and *TOO_LONG set. False at the
// end of the file.
bool read_line(STREAM* s, char* line, bool* too_long) {
  line[kLineMax + 1] = 'x';
  if (!sgets(line, kLineMax + 2, s, 1)) return false;
  *too_long = line[kLineMax + 1] == '\0';
  for (bool more = *too_long; more;) {
    char rest[kLineMax + 2];
    rest[kLineMax + 1] = 'x';
    if (!sgets(rest, sizeof rest, s, 1)) break;
    more = rest[kLineMax + 1] == '\0';
  }
  return true;
}

// The byte a character entry stands for: a text with backslash
// escapes that decodes to exactly one non-zero byte; -1 otherwise.
int spec_byte(const char* token) {
  char decoded[kLineMax + 2];
  if (std::strlen(token) > kLineMax) return -1;
  int n = str_unescape(token, decoded, 0);
  return n == 1 && decoded[0] ? static_cast<unsigned char>(decoded[0]) : -1;
}

// Splits LINE at blanks and tabs into at most MAX tokens; the number found
// (MAX + 1 when there are more).
int split(char* line, char** tokens, int max) {
  int count = 0;
  for (char* p = line; *p;) {
    while (*p == ' ' || *p == '\t') *p++ = '\0';
    if (!*p) break;
    if (count == max) return max + 1;
    tokens[count++] = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  return count;
}

class ShiftReader {
 public:
  ShiftReader(const char* locale, const char* file, bool shift_preset)
      : locale_(locale), file_(file), section_(shift_preset ? Section::kShift : Section::kNone) {}

  void read(STREAM* s) {
    char line[kLineMax + 2];
    bool too_long = false;
    while (read_line(s, line, &too_long)) {
      ++line_no_;
      char* p = line;
      while (*p == ' ' || *p == '\t') ++p;
      char* end = p + std::strlen(p);
      while (end > p && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
      *end = '\0';
      if (!*p || *p == '#') continue;
      if (too_long || !keyword(p)) entry(p, too_long);
    }
  }

 private:
  void trace(const char* text) {
    if (g_debug) std::fputs(text, stdout);
  }
  void bad_line(const char* function) { xcs_error(function, 2, 34, line_no_, file_); }

  // The section and switch words; false for another line.
  bool keyword(const char* p) {
    XcsCaseTables* t = xcs_case_tables();
    if (!std::strcmp(p, "(debug on)")) {
      g_debug = true;
      std::printf("Debug set on for %s\n", locale_);
    } else if (!std::strcmp(p, "(debug off)")) {
      if (g_debug) std::printf("Debug set off for %s\n", locale_);
      g_debug = false;
    } else if (!std::strcmp(p, "(shift)")) {
      section_ = Section::kShift;
      trace("Reading shift table...\n");
    } else if (!std::strcmp(p, "(sort)")) {
      if (!xcs_current_porting_set()) bad_line("read_iso_tables: skipping unsupported sort table");
      section_ = Section::kSort;
      trace("Skipping sort table...\n");
    } else if (!std::strcmp(p, "(space)")) {
      section_ = Section::kSpace;
      trace("Reading space table...\n");
    } else if (!std::strcmp(p, "(digit)")) {
      section_ = Section::kDigit;
      trace("Reading digit table...\n");
    } else if (!std::strcmp(p, "(clear)")) {
      trace("Clearing...\n");
      if (section_ == Section::kShift) {
        std::memset(t->lower, 0, sizeof t->lower);
        std::memset(t->upper, 0, sizeof t->upper);
      } else if (section_ == Section::kSpace) {
        std::memset(t->space, 0, sizeof t->space);
      } else if (section_ == Section::kDigit) {
        std::memset(t->digit, 0, sizeof t->digit);
      }
    } else if (!std::strcmp(p, "(end)")) {
      section_ = Section::kNone;
    } else {
      return false;
    }
    return true;
  }

  // A line inside a section.
  void entry(char* p, bool too_long) {
    if (section_ == Section::kSort) return;
    char* tokens[2];
    int count = too_long ? -1 : split(p, tokens, 2);
    XcsCaseTables* t = xcs_case_tables();
    if (section_ == Section::kShift && count == 2) {
      int l = spec_byte(tokens[0]), u = spec_byte(tokens[1]);
      if (l > 0 && u > 0) {
        if (l == u) {
          t->lower[l] = t->upper[l] = 0;
          if (g_debug) std::printf("L=%3d, U=%3d (clearing entry)\n", l, u);
        } else {
          t->upper[l] = t->upper[u] = static_cast<unsigned char>(u);
          t->lower[u] = t->lower[l] = static_cast<unsigned char>(l);
          if (g_debug) std::printf("L=%3d, U=%3d\n", l, u);
        }
        return;
      }
    } else if ((section_ == Section::kSpace || section_ == Section::kDigit) && count == 1) {
      int c = spec_byte(tokens[0]);
      if (c > 0) {
        bool space = section_ == Section::kSpace;
        (space ? t->space : t->digit)[c] = true;
        if (g_debug) std::printf(space ? "S=%3d\n" : "D=%3d\n", c);
        return;
      }
    }
    bad_line("read_iso_tables");
  }

  const char* locale_;
  const char* file_;
  Section section_;
  int line_no_ = 0;
};

// The locale's own shift-table file, else the shared one with the shift
// section preset.
void read_shift_table(const char* locale) {
  char file[512];
  if (plain_file_name(locale)) {
    std::snprintf(file, sizeof file, "lib/nlsinf/%s", locale);
    if (STREAM* s = open_qor_file("%s", file)) {
      ShiftReader(locale, file, false).read(s);
      sclose(s);
      return;
    }
  }
  for (const char* name : kFallback) {
    // Without SH_TABLE its alternative would name the folder itself.
    if (std::strstr(name, "${SH_TABLE}")) {
      const char* table = al_getenv("SH_TABLE");
      if (!table || !*table) continue;
    }
    if (STREAM* s = open_qor_file("%s", name)) {
      ShiftReader(locale ? locale : "", name, true).read(s);
      sclose(s);
      return;
    }
  }
}

bool strict_unicode_mode() {
  return XcsGetMode() == XCS_MODE_UNICODE && get_high_ascii_tolerance() && get_high_ascii_strict();
}

char shown(int c) { return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' '; }

}  // namespace

bool xcs_current_porting_set() { return ps_porting_set_check() != 1; }

void xcs_read_shift_stream(STREAM* s, const char* locale, const char* file, bool shift_preset) {
  if (s) ShiftReader(locale ? locale : "", file ? file : "", shift_preset).read(s);
}

void XCSload_case_tables(const char* name) {
  if (!g_sets_done) {
    XCSinit_ctype_sets();
    g_sets_done = true;
  }
  char part[XCS_LOCALE_NAME_MAX];
  part_of_locale(name, part, sizeof part);
  XcsCaseTables* t = xcs_case_tables();
  XCSinit_iso_tables(t->lower, t->upper, part);
  xcs_use_iso_functions(strict_unicode_mode());
  if (!al_embedded_mode()) read_shift_table(name);
  if (g_debug) XCSdump_case_tables();
}

void XCSdump_case_tables() {
  static constexpr const char* kDashes = "----+---------+--------+---\n";
  std::fputs("Final result after loading the tables:\n", stdout);
  std::fputs(kDashes, stdout);
  std::fputs("CH# | LOWER   | UPPER  + SD\n", stdout);
  std::fputs(kDashes, stdout);
  for (int c = 0; c < 256; ++c) {
    int l = XCStolower(c), u = XCStoupper(c);
    std::printf("%3d | %3d (%c) | %3d (%c) | %c%c\n", c, l, shown(l), u, shown(u),
                XCSisspace(c) ? 's' : ' ', XCSisdigit(c) ? 'd' : ' ');
  }
}
