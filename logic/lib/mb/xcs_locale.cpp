// The locale table from lib/xcs_locale6.2, the initialisation of the layer
// over the converter library, and switching the current locale.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "al_alloc.h"
#include "al_env.h"
#include "al_envpath.h"
#include "al_hash.h"
#include "al_log.h"
#include "al_logenv.h"
#include "al_resource.h"
#include "al_stream.h"
#include "al_trace.h"
#include "xcs_bidi.h"
#include "xcs_ctype.h"
#include "xcs_ctype_int.h"
#include "xcs_int.h"

namespace {

constexpr const char* kLocaleFile = "lib/xcs_locale6.2";
constexpr int kLineMax = 255;
constexpr int kFieldMax = 50;
constexpr int kBuckets = 19;
constexpr const char* kDashes = "------------------------------------------------";

// Holds the records read from the file. The current locale can point at one of them, which is why
// xcs_drop_locales switches away before destroying the table.
HashTable* g_table = nullptr;
bool g_initialized = false;
bool g_old_bidi = false;
// Valid only while g_synthetic_made is set; XCSfind_locale hands out its address, so it must not
// be rebuilt later.
XcsLocale g_synthetic;
bool g_synthetic_made = false;
int g_high_ascii_tolerance = -1;  // -1: not read yet

bool tracing() { return (al_debug_mask() & XCS_TRACE_BIT) != 0; }

// In registry-environment mode the locale lines are taken without asking
// the converter library.
bool registry_environment_mode() { return al_registry_env_mode() != 0; }

// Refuses a text that does not fit instead of cutting it, since a shortened name could match
// another locale. A field of 20 bytes takes at most 19 characters.
bool copy_field(char* out, std::size_t size, const char* text) {
  if (std::strlen(text) >= size) return false;
  std::strcpy(out, text);
  return true;
}

// Works in place: the result points into TEXT and lives only as long as it does. A text of blanks
// gives an empty string.
char* trim(char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  char* end = text + std::strlen(text);
  while (end > text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
    --end;
  *end = '\0';
  return text;
}

// A native code of the file: decimal or "0x" hexadecimal, 0..0xFFFF; an
// empty field is 0.
bool parse_code(const char* text, std::uint16_t* code) {
  if (!*text) {
    *code = 0;
    return true;
  }
  // The base is always explicit, so a leading zero does not mean octal: "010" is 10, while "0x10"
  // is 16. A bare "0x" leaves no digits and is rejected below.
  int base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  char* end = nullptr;
  errno = 0;
  unsigned long value = std::strtoul(text, &end, base);
  if (end == text || *end || errno || value > 0xFFFF) return false;
  *code = static_cast<std::uint16_t>(value);
  return true;
}

// A factor; 0 (invalid) for anything but a number of int range.
long parse_factor(const char* text) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // The bounds keep the later casts to int exact where long is wider. Negative numbers pass
  // through, so that the error report can show the value from the file.
  if (end == text || *end || errno || value > 0x7FFFFFFFL || value < -0x7FFFFFFFL) return 0;
  return value;
}

// Reads up to kLineMax + 1 bytes of a line into BUFFER (kLineMax + 2
// bytes); true when the buffer was filled, so that the line goes on. Told by
// the last byte rather than by the text's length: a NUL byte read from the
// file must not make the rest of its line look like a line of its own.
bool read_part(STREAM* s, char* buffer, bool* filled) {
  // A mark that is still there after the read shows that the text ended before the last byte of
  // the buffer.
  buffer[kLineMax + 1] = 'x';
  if (!sgets(buffer, kLineMax + 2, s, 1)) return false;
  *filled = buffer[kLineMax + 1] == '\0';
  return true;
}

// Reads one line into LINE (kLineMax characters); a longer line is read to
// its end and *TOO_LONG set. False at the end of the file.
bool read_line(STREAM* s, char* line, bool* too_long) {
  if (!read_part(s, line, too_long)) return false;
  char rest[kLineMax + 2];
  // Drops the rest of a long line so that the next call starts on a new one. Reaching the end of
  // the file here still returns the line already read.
  for (bool more = *too_long; more;)
    if (!read_part(s, rest, &more)) break;
  return true;
}

// Only kFailed ends the reading of the file; a skipped line costs just its own locale.
enum class LineResult { kStored, kSkipped, kFailed };

// One non-comment line: "name: fields". Stores a new record in the table.
LineResult read_locale_line(char* line, const char* path, bool trace) {
  // Parsing cuts LINE apart with NUL bytes, so the reports need this untouched copy.
  char original[kLineMax + 2];
  std::snprintf(original, sizeof original, "%s", line);
  char* colon = std::strchr(line, ':');
  if (!colon) return LineResult::kSkipped;
  *colon = '\0';
  const char* name = trim(line);
  // The first definition of a name wins. Reading the file again therefore adds new names but does
  // not update the ones already in the table.
  if (hash_find(g_table, name)) {
    if (trace) al_debug_trace(0, "%s already loaded.\n", name);
    return LineResult::kSkipped;
  }

  char* fields[kFieldMax];
  int count = 0;
  // Comma, colon and semicolon all separate fields. Empty fields are kept so that positions hold:
  // "A,,1" gives "A", "" and "1". Fields beyond the fiftieth are dropped.
  for (char* p = colon + 1; count < kFieldMax;) {
    char* end = p + std::strcspn(p, ",:;");
    bool last = *end == '\0';
    *end = '\0';
    fields[count++] = trim(p);
    if (last) break;
    p = end + 1;
  }
  XcsLocale record{};
  // A character set and an NLS name are the least a line must have; all later fields are optional.
  if (count < 2 || !copy_field(record.name, sizeof record.name, name) || !*name ||
      !copy_field(record.charset, sizeof record.charset, fields[0]) ||
      !copy_field(record.nls, sizeof record.nls, fields[1])) {
    xcs_error("XCSread_locales", XCS_WARNING, XCS_E_BAD_LINE, path, original);
    return LineResult::kSkipped;
  }
  bool codes_ok = true;
  // The codes count only in full groups of four: fields 2 to 5 fill slots 0 to 3, and fields 6 to
  // 9 fill slots 4 to 7. A line with 8 fields fills just the first group and ignores the other
  // two. One bad code rejects the line.
  if (count >= 6)
    for (int i = 0; i < 4; ++i) codes_ok &= parse_code(fields[2 + i], &record.ext_ultim[i]);
  if (count >= 10)
    for (int i = 0; i < 4; ++i) codes_ok &= parse_code(fields[6 + i], &record.ext_ultim[4 + i]);
  if (!codes_ok) {
    xcs_error("XCSread_locales", XCS_WARNING, XCS_E_BAD_LINE, path, original);
    return LineResult::kSkipped;
  }
  record.bidi = count >= 11 && std::strcmp(fields[10], "1") == 0;
  record.ifactor = record.efactor = 1;
  // The factors are taken as a pair; with 12 fields both stay 1. A bad factor stops the whole
  // reading, whereas a bad code skips only its line.
  if (count >= 13) {
    long ifactor = parse_factor(fields[11]);
    long efactor = parse_factor(fields[12]);
    if (ifactor <= 0) {
      xcs_error("XCSread_locales", XCS_FATAL, XCS_E_INTERNAL_FACTOR, static_cast<int>(ifactor));
      return LineResult::kFailed;
    }
    if (efactor <= 0) {
      xcs_error("XCSread_locales", XCS_FATAL, XCS_E_EXTERNAL_FACTOR, static_cast<int>(efactor));
      return LineResult::kFailed;
    }
    record.ifactor = static_cast<int>(ifactor);
    record.efactor = static_cast<int>(efactor);
  }

  int converter = 0;
  if (!registry_environment_mode()) {
    converter = xcs_conv_find(record.charset);
    // XCS_NO_CONVERTER is kept as the mark for "none", so an index from there on is not usable.
    if (converter < 0 || converter >= XCS_NO_CONVERTER) {
      xcs_error("XCSread_locales", XCS_WARNING, XCS_E_NO_CHARSET, record.charset, record.name);
      return LineResult::kSkipped;
    }
    if (trace) al_debug_trace(0, "set %d (%s: %s) ...\n", converter, record.name, record.charset);
  }
  record.converter = static_cast<unsigned char>(converter);
  // A zero code means "not given" and takes the default for its slot without a report. A code that
  // does not convert is reported and takes the same default.
  for (int i = 0; i < 8; ++i) {
    XcsWChar value = 0;
    if (record.ext_ultim[i]) {
      value = xcs_conv_native_to_xcs(record.ext_ultim[i], converter);
      if (!value)
        xcs_error("XCSread_locales", XCS_WARNING, XCS_E_CONVERT_EXT,
                  static_cast<unsigned>(record.ext_ultim[i]));
    }
    record.xcs_ultim[i] = value ? value : XCSdefault_ultim(i);
  }

  auto* stored =
      static_cast<XcsLocale*>(mal_malloc(sizeof(XcsLocale), "logic/lib/mb/xcs_locale@183",
                                         MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!stored) return LineResult::kFailed;
  *stored = record;
  // The table now refers to this record, and lookups hand out its address, so it has to stay in
  // place until the table is dropped.
  hash_insert(g_table, stored);
  return LineResult::kStored;
}

void default_ultim(XcsWChar* out) {
  for (int i = 0; i < 8; ++i) out[i] = XCSdefault_ultim(i);
}

// The synthetic locale of embedded mode, made from the first name asked for.
const XcsLocale* synthetic_locale(const char* name) {
  // Once made, this locale answers for every name. Another name gets a warning but still receives
  // it, not null.
  if (g_synthetic_made) {
    if (std::strcmp(name, g_synthetic.name) != 0)
      xcs_error("XCSfind_locale", XCS_WARNING, XCS_E_NO_LOCALE, name, kLocaleFile);
    return &g_synthetic;
  }
  const char* charset = std::strcmp(name, "ISO") == 0 ? "ISO88591" : name;
  int converter = xcs_conv_find(charset);
  // Checked before anything is written: a refused name leaves no synthetic locale behind, and a
  // later call can try another. The length tests also make the two copies below fit.
  if (converter < 0 || converter >= XCS_NO_CONVERTER ||
      std::strlen(name) >= sizeof g_synthetic.name ||
      std::strlen(charset) >= sizeof g_synthetic.charset) {
    xcs_error("XCSfind_locale", XCS_WARNING, XCS_E_NO_CHARSET, charset, name);
    return nullptr;
  }
  g_synthetic = XcsLocale{};
  std::strcpy(g_synthetic.name, name);
  std::strcpy(g_synthetic.charset, charset);
  std::strcpy(g_synthetic.nls, "NULL");
  g_synthetic.converter = static_cast<unsigned char>(converter);
  g_synthetic.ifactor = g_synthetic.efactor = 1;
  default_ultim(g_synthetic.xcs_ultim);
  g_synthetic_made = true;
  return &g_synthetic;
}

// Sets the run-time library's locale for the record; false after error 26.
bool set_nls_locale(const XcsLocale* locale) {
  bool ok = true;
  // The word "NULL" in the record means the locale of the environment. LANG is changed only after
  // setlocale has accepted the name.
  if (std::strcmp(locale->nls, "NULL") != 0) {
    if (std::setlocale(LC_ALL, locale->nls)) {
      xcs_put_env("LANG", locale->nls);
    } else {
      xcs_error("XCSsetlocale", XCS_WARNING, XCS_E_NLS_LOCALE, locale->nls);
      ok = false;
    }
  } else if (!std::setlocale(LC_ALL, "")) {
    char names[XCS_ERROR_TEXT_MAX];
    const char* all = std::getenv("LC_ALL");
    // Copied at once, because a further getenv call may overwrite the text returned by the
    // previous one.
    char all_copy[128];
    std::snprintf(all_copy, sizeof all_copy, "%s", all ? all : "");
    const char* lang = std::getenv("LANG");
    std::snprintf(names, sizeof names, "LC_ALL=%s, LANG=%s", all_copy, lang ? lang : "");
    xcs_error("XCSsetlocale", XCS_WARNING, XCS_E_NLS_LOCALE, names);
    ok = false;
  }
  // LC_ALL has just set the numeric category too. Putting it back to "C" keeps the decimal point a
  // period in printf and strtod; this must come after the calls above and is done on failure as
  // well.
  std::setlocale(LC_NUMERIC, "C");
  return ok;
}

// The converter, the ultimate characters and the factors for the current
// locale and mode. False when the factors do not suit Unicode mode.
bool refresh_mode_values() {
  const XcsLocale* current = XCScurrent_locale();
  const bool unicode = XcsGetMode() == XCS_MODE_UNICODE;
  // The locale's converter; without a locale the one the mode names.
  int converter = current ? current->converter : xcs_conv_find(XcsGetConverterName());
  if (converter < 0) converter = xcs_conv_find("ISO-8859-1");
  // Must come before the ultimate characters are worked out, because the xcs_conv_ queries below
  // ask the current converter.
  if (converter >= 0 && converter != XCS_NO_CONVERTER) xcs_conv_set_current(converter);

  // The adjustments are made in this separate state, so the locale's record keeps its values from
  // the file.
  XcsWChar* u = xcs_ultim_state()->value;
  if (current)
    std::memcpy(u, current->xcs_ultim, sizeof current->xcs_ultim);
  else
    default_ultim(u);
  if (unicode) {
    XcsWChar single = xcs_conv_max_collating();
    if (!single) single = 90;
    // Each group has four slots in the order database min, database max, forms min, forms max.
    // Both minimums become 32 and both maximums XCS_HIGHEST; the line after the loop then lowers
    // the two single-byte maximums to SINGLE.
    for (int group : {XCS_LOC_MB_DB_MIN, XCS_LOC_SB_DB_MIN}) {
      u[group] = u[group + 2] = 32;
      u[group + 1] = u[group + 3] = XCS_HIGHEST;
    }
    u[XCS_LOC_SB_DB_MAX] = u[XCS_LOC_SB_FORMS_MAX] = single;
  } else if (xcs_current_porting_set()) {
    // Only the database limits change here, the forms limits stay. The maximum is what native code
    // 255 converts to, or 255 itself when it does not convert.
    if (!xcs_conv_high_ascii_compatible()) {
      XcsWChar top = xcs_conv_native_to_xcs(255, converter);
      u[XCS_LOC_MB_DB_MIN] = u[XCS_LOC_SB_DB_MIN] = 1;
      u[XCS_LOC_MB_DB_MAX] = u[XCS_LOC_SB_DB_MAX] = top ? top : 255;
    }
  } else if (!get_high_ascii_tolerance()) {
    u[XCS_LOC_SB_DB_MAX] = u[XCS_LOC_SB_FORMS_MAX] = 126;
  }

  int ifactor = current ? current->ifactor : 1;
  int efactor = current ? current->efactor : 1;
  // Unicode mode replaces the locale's own factors by the level: level 0 gives 4, level 1 gives 8.
  // Without a current locale both stay 1, which the check below rejects.
  if (unicode && current) ifactor = efactor = XcsGetLevel() * 4 + 4;
  // Set before the check, so the factors are in force even when the result is false.
  xcs_set_effective_factors(ifactor, efactor);
  if (unicode && (ifactor < 4 || efactor < 4)) {
    log_mesg(__FILE__, __LINE__, "XCSsetlocale", 0,
             "Wrong MB factor for Unicode mode: ifactor = %d, efactor = %d", ifactor, efactor);
    return false;
  }
  return true;
}

// Leaves the converter, ultimate characters and factors as they were; a caller that needs them to
// match runs refresh_mode_values afterwards.
void switch_to_default() {
  xcs_set_current_locale(nullptr);
  res_set_by_name("locale", nullptr, "ISO-8859-1", 0, 0, 1);
}

}  // namespace

int XCSread_locales(int into_shared_memory, int trace) {
  STREAM* s = xcs_open_root_file(kLocaleFile);
  char path[AL_ENV_ROOT_MAX + 64];
  // Built before the test for a missing file, because that report needs the path too.
  std::snprintf(path, sizeof path, "%s/%s", get_qor_root(0), kLocaleFile);
  if (!s) {
    xcs_error("XCSread_locales", XCS_FATAL, XCS_E_OPEN, path);
    return -1;
  }
  if (into_shared_memory) {
    al_debug_trace(0, "XCS: no shared memory\n");
    sclose(s);
    return -1;
  }
  // An existing table is kept and added to. Starting afresh takes xcs_drop_locales first.
  if (!g_table) {
    XcsLocale base{};
    g_table =
        hash_create(&base, &base.link, base.name, nullptr, kBuckets, HASH_KEY_INLINE, nullptr);
    if (!g_table) {
      sclose(s);
      return -1;
    }
  }
  // A failure ends the loop, but records stored before it stay in the table.
  int result = 0;
  char line[kLineMax + 2];
  bool too_long;
  while (result == 0 && read_line(s, line, &too_long)) {
    char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    // Tested before the length, so an overlong comment line draws no warning.
    if (!*p || *p == '!' || *p == '#') continue;
    if (too_long) {
      // The report shows the first kLineMax characters of the line (cut in
      // LINE itself: P is behind its leading blanks).
      line[kLineMax] = '\0';
      xcs_error("XCSread_locales", XCS_WARNING, XCS_E_BAD_LINE, path, p);
      continue;
    }
    if (read_locale_line(p, path, trace != 0) == LineResult::kFailed) result = -1;
  }
  sclose(s);
  return result;
}

const XcsLocale* xcs_known_locale(const char* name) {
  if (!name) return nullptr;
  // Once the synthetic locale exists, only its own name is known and the table is not asked.
  if (g_synthetic_made) return std::strcmp(name, g_synthetic.name) == 0 ? &g_synthetic : nullptr;
  return g_table ? static_cast<const XcsLocale*>(hash_find(g_table, name)) : nullptr;
}

const XcsLocale* XCSfind_locale(const char* name) {
  if (!name) return nullptr;
  // In embedded mode a lookup may create the locale and report errors; otherwise it is a plain
  // search that gives null for an unknown name.
  if (al_embedded_mode()) return synthetic_locale(name);
  return g_table ? static_cast<const XcsLocale*>(hash_find(g_table, name)) : nullptr;
}

// A non-zero result from FN stops the walk. FN must not remove the record it is given, because the
// step to the next one starts from it.
void XCSlocale_iterate(int (*fn)(const XcsLocale* locale, void* data), void* data) {
  if (!fn) return;
  if (g_synthetic_made && fn(&g_synthetic, data)) return;
  if (!g_table) return;
  int bucket = 0;
  for (void* e = hash_next(g_table, nullptr, &bucket); e; e = hash_next(g_table, e, &bucket))
    if (fn(static_cast<const XcsLocale*>(e), data)) return;
}

int xcs_old_bidi() { return g_old_bidi; }

void xcs_drop_locales() {
  // Done first, while the current record still exists. Since g_initialized stays set,
  // XCSinitialize will not read the file again; whoever drops the table has to call
  // XCSread_locales.
  switch_to_default();
  if (g_table) hash_destroy(g_table, nullptr);
  g_table = nullptr;
}

int XCSinitialize(XcsErrorCallback callback) {
  // Comes before the early return, so a later call can still change the callback. Null keeps the
  // one in place.
  if (callback) xcs_set_error_callback(callback);
  if (g_initialized) return 0;
  // From now on the runtime's reporter formats XCS text safely.
  xcs_set_percent_protection(XCSprotect_percent);
  // And lowers its keyword texts with the locale's case mapping.
  res_set_lower_mapping(XCSstrlower);
  // Must precede the reading of the file, which looks up each line's character set in the
  // converter library.
  xcs_conv_setup();
  al_debug_trace(XCS_TRACE_BIT,
                 "XCSinitialize: no shared memory available\n"
                 "\tCharactersets and locales will be loaded in process memory\n");
  g_old_bidi = std::getenv("OLD_BIDI") != nullptr;
  // A failed read leaves g_initialized unset, so the next call goes through all the steps again.
  if (!al_embedded_mode() && XCSread_locales(0, tracing()) != 0) return -1;
  g_initialized = true;
  return 0;
}

int XCSsetlocale(const char* name, XcsErrorCallback callback) {
  int result = XCSinitialize(callback) == 0 ? 0 : -1;
  if (result == 0) {
    if (name && *name) {
      // Set before the lookup so that errors raised while no locale is current can name the one
      // asked for.
      xcs_set_message_locale_name(name);
      if (const XcsLocale* locale = XCSfind_locale(name)) {
        xcs_set_current_locale(locale);
        XCSload_case_tables(locale->name);
        // A refused NLS locale makes the result -1, yet the XCS locale and its case tables stay
        // switched.
        if (!set_nls_locale(locale)) result = -1;
        al_debug_trace(XCS_TRACE_BIT, "Current locale = %s\n", locale->name);
      } else {
        // Switching before the report makes its prefix show the requested name, not that of the
        // locale current until now.
        switch_to_default();
        xcs_error("XCSsetlocale", XCS_WARNING, XCS_E_NO_LOCALE, name, kLocaleFile);
        result = -1;
      }
    } else {
      switch_to_default();
    }
  }
  // Runs on every path, including failures and the empty name, so the derived values always follow
  // whichever locale ended up current.
  if (!refresh_mode_values()) result = -1;
  XCSbidi_init();
  return result;
}

void XCSset_default_locale() {
  // The C library's locale and the case tables are not touched here; they stay as the last
  // XCSsetlocale left them.
  switch_to_default();
  refresh_mode_values();
}

void XCSreset_locale() { XCSset_default_locale(); }

void XCSdump_locale(const XcsLocale* r) {
  if (!r) return;
  std::printf("XCS locale         : %s\n", r->name);
  std::printf("XCS characterset   : %s\n", r->charset);
  std::printf("NLS locale         : %s\n", r->nls);
  std::printf("Internal Factor    : %d\n", r->ifactor);
  std::printf("Database Factor    : %d\n", r->efactor);
  static constexpr const char* kGroups[4] = {
      "Multi byte strings (external):\n", "Single byte strings (external):\n",
      "Multi byte strings (xcs):\n", "Single byte strings (xcs):\n"};
  static constexpr const char* kLabels[4] = {
      " Database min.     : 0x%x\n", " Database max.     : 0x%x\n", " Forms min.        : 0x%x\n",
      " Forms max.        : 0x%x\n"};
  for (int g = 0; g < 4; ++g) {
    std::fputs(kGroups[g], stdout);
    for (int i = 0; i < 4; ++i) {
      // Groups 0 and 2 show slots 0 to 3, groups 1 and 3 slots 4 to 7. For g = 3 and i = 1 this is
      // slot 5 of xcs_ultim. The values are the record's, without the adjustments of
      // refresh_mode_values.
      int index = (g % 2) * 4 + i;
      unsigned value = g < 2 ? r->ext_ultim[index] : r->xcs_ultim[index];
      std::printf(kLabels[i], value);
    }
  }
  std::printf(" BIDI              : %d\n", r->bidi);
  std::printf("%s\n", kDashes);
  std::fflush(stdout);
}

int get_high_ascii_tolerance() {
  // Read once and kept. Without a plain "0" or "1" in the resource, the mode at the time of this
  // first call decides, and a later change of mode does not alter the answer.
  if (g_high_ascii_tolerance < 0) {
    char value[32];
    if (res_get_string("high_ascii_tolerance", value, sizeof value) >= 0 &&
        (std::strcmp(value, "0") == 0 || std::strcmp(value, "1") == 0))
      g_high_ascii_tolerance = value[0] - '0';
    else
      g_high_ascii_tolerance = XcsGetMode() == XCS_MODE_UNICODE ? 0 : 1;
  }
  return g_high_ascii_tolerance;
}

int set_high_ascii_tolerance(int value) {
  // Asking first settles the old value when it has not been read yet. Setting a negative value
  // makes the next query read the resource again.
  int previous = get_high_ascii_tolerance();
  g_high_ascii_tolerance = value;
  return previous;
}

int get_high_ascii_strict() {
  // Strict mode counts only on top of the tolerance. Unlike that one it is looked up on each call,
  // and a text without a leading number gives 0.
  if (!get_high_ascii_tolerance()) return 0;
  char value[32];
  if (res_get_string("high_ascii_tolerance_strict_mode", value, sizeof value) < 0) return 0;
  return std::atoi(value);
}
