// Reading language text files, and the runtime's own message texts.
#include "al_textinf.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_log.h"
#include "al_str.h"
#include "al_stream.h"

namespace {
constexpr int kGenericLineMax = 255;
constexpr int kRuntimeLineMax = 511;
constexpr int kDumpTextMax = 110;
// Printable escapes, blanks as they are, other bytes from 127 up in decimal.
constexpr int kDumpEscapeMode = 110;

// How one kind of file is read and its errors reported.
struct Reader {
  const char* source;    // the reporter's source name
  const char* function;  // the reporter's function name
  int line_max;          // longer lines are cut
  const char* no_quote;  // format of the missing-quote report
};
const Reader kGeneric = {"general/lib/al_1/al_txtfl", "hashtext", kGenericLineMax,
                         "Unexpected char at %d of %s, \" expected.\n"};
const Reader kRuntime = {"general/lib/al_1/al_nwtxt", "altext_load", kRuntimeLineMax,
                         "Unexpected char at %d of %s\n"};

// Reads one line without its line end into LINE (cut at MAX characters, the
// rest of the line skipped). False at the end of the stream.
bool read_line(STREAM* stream, std::string& line, int max) {
  line.clear();
  int c = sgetc(stream);
  if (c < 0) return false;
  for (; c >= 0 && c != '\n'; c = sgetc(stream))
    if (static_cast<int>(line.size()) < max) line.push_back(static_cast<char>(c));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

enum class Parsed { Skip, Entry, NoQuote, Eof };

// Splits an entry line into KEY and the raw TEXT between the quotes. A
// backslash takes the next byte with it, so an escaped quote stays in the
// text; a four-byte character (0x9B and three bytes) is taken whole, so a
// quote byte inside it does not end the text.
Parsed parse_line(const std::string& line, std::string& key, std::string& text) {
  std::size_t i = 0, n = line.size();
  while (i < n && is_blank(line[i])) ++i;
  if (i == n || line[i] == '#') return Parsed::Skip;
  std::size_t key_start = i;
  while (i < n && !is_blank(line[i])) ++i;
  key.assign(line, key_start, i - key_start);
  while (i < n && is_blank(line[i])) ++i;
  if (i == n) return Parsed::Eof;
  if (line[i] != '"') return Parsed::NoQuote;
  text.clear();
  for (++i; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '"') return Parsed::Entry;
    if (c == 0x9B) {
      if (n - i < 4) return Parsed::Eof;
      text.append(line, i, 4);
      i += 3;
    } else if (c == '\\' && i + 1 < n) {
      text.append(line, i, 2);
      ++i;
    } else {
      text.push_back(static_cast<char>(c));
    }
  }
  return Parsed::Eof;
}

std::string decoded(const std::string& raw) {
  std::string out(raw.size() + 1, '\0');
  int n = str_unescape(raw.c_str(), out.data(), 0);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Reads the file NAME (under the root) entry by entry. The callback's
// non-zero answer, 0 at the end or after a format error, -1 when the file
// does not open.
template <typename OnEntry>
int read_file(const Reader& reader, const std::string& name, OnEntry on_entry) {
  STREAM* stream = open_qor_file_mode("%s", "rb", 0, name.c_str());
  if (!stream) return -1;
  std::string path = sopen_last_path_text();
  std::string line, key, text;
  int result = 0;
  for (int number = 1; read_line(stream, line, reader.line_max); ++number) {
    Parsed parsed = parse_line(line, key, text);
    if (parsed == Parsed::Skip) continue;
    if (parsed == Parsed::NoQuote || parsed == Parsed::Eof) {
      log_mesg(reader.source, __LINE__, reader.function, 0,
               parsed == Parsed::NoQuote ? reader.no_quote : "Unexpected eof at %d of %s\n", number,
               path.c_str());
      break;
    }
    if ((result = on_entry(key, text, number, path)) != 0) break;
  }
  sclose(stream);
  return result;
}

std::string file_name(const char* base, int language) {
  char name[1024];
  std::snprintf(name, sizeof name, "lib/textinf/%s0%c", base, language);
  return name;
}

void print_entry(const char* name, const char* value) {
  // The escaped text, at most kDumpTextMax characters of it.
  char escaped[STR_ESCAPE_MAX];
  str_escape(value, escaped, kDumpEscapeMode);
  std::printf("%-15s \"%.*s\"\n", name, kDumpTextMax, escaped);
}

// ---- The runtime's table ----
// Texts stay for the process: the variables point into them.
std::deque<std::string>& pool() {
  static std::deque<std::string> texts;
  return texts;
}
const char* pooled(const std::string& text) {
  pool().push_back(text);
  return pool().back().c_str();
}

// Under the legacy compatibility, the client's own keys keep their texts
// unmarked; that compatibility is off until porting sets are supported.
bool legacy_compatibility() { return false; }
bool unmarked_key(const char* key) {
  return legacy_compatibility() &&
         (std::strncmp(key, "CU_", 3) == 0 || std::strcmp(key, "MR_CHOICETX") == 0);
}

// A replacement text may give a field its own width or precision up to
// this; a larger one (say %999999999d) would make the formatter overflow or
// crawl, so only the default's own value is accepted beyond it.
constexpr long kFieldMax = 64;

// One conversion of a printf format: the argument the width or precision
// takes ("*"), the length modifier and the conversion as a shape, and the
// width and precision written as numbers (-1 when none).
struct Conversion {
  std::string shape;
  long width = -1, precision = -1;
};

// Digits at P as a number, saturated well above any sound field.
long digits(const char*& p) {
  long n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) n = n > 100000000 ? n : n * 10 + (*p - '0');
  return n;
}

// The conversions of a printf format, in order.
std::vector<Conversion> conversions(const char* format) {
  std::vector<Conversion> out;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    Conversion item;
    const char* start = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '$')
      item.shape.append(start, static_cast<std::size_t>(++p - start));  // a positional argument
    else
      p = start;
    while (*p && std::strchr("-+ #0'", *p)) ++p;
    if (*p == '*') item.shape += '*', ++p;
    if (*p >= '0' && *p <= '9') item.width = digits(p);
    if (*p == '.') {
      ++p;
      if (*p == '*') item.shape += '*', ++p;
      item.precision = digits(p);
    }
    while (*p && std::strchr("hlLqjztI0123456789", *p)) item.shape += *p++;
    if (!*p) {
      item.shape += '?';  // an unfinished directive
      out.push_back(item);
      break;
    }
    item.shape += *p;
    out.push_back(item);
  }
  return out;
}

// A field of the text is sound when it is the format's own or small.
bool same_field(long format_value, long text_value) {
  return text_value == format_value || text_value <= kFieldMax;
}

#define ALTEXT(key, text) \
  { #key, &key, text }
const AltextEntry kTable[] = {
    ALTEXT(AL_CANTOPEN, "Can't open %s: error %d\n"),
    ALTEXT(AL_UNEXEOL, "Unexpected end of line at line %d in file %s\n"),
    ALTEXT(AL_BADSETNO, "Bad character set number at line %d of %s\n"),
    ALTEXT(AL_DISCARD, "%s sequences: \"%s\" discarded\n"),
    ALTEXT(AL_IDENTICAL, "Identical key: '%s'"),
    ALTEXT(AL_OVERLAP, "Overlapping key: '%s'"),
    ALTEXT(AL_UNEXPEOF, "Unexpected end of file at line %d in file %s"),
    ALTEXT(AL_EMPTYSTR, "Empty string at line %d in file %s"),
    ALTEXT(AL_UNKENT, "Unknown entry at line %d in file %s (%s)"),
    ALTEXT(AL_RESNOTFND, "Resource '%s' not found\n"),
    ALTEXT(AL_BADRESTYPE, "Bad resource type for '%s'\n"),
    ALTEXT(AL_VRCN, "resource n_vrc_path should be defined before vrc_path\n"),
    ALTEXT(AL_MAXVRC, "Too many or changed vrc_path entries, maximum %d according to n_vrc_path\n"),
    ALTEXT(AL_MAXRES, "Can't add more resources. Limit is %d arrays\n"),
};
#undef ALTEXT
}  // namespace

const char* AL_CANTOPEN = "Can't open %s: error %d\n";
const char* AL_UNEXEOL = "Unexpected end of line at line %d in file %s\n";
const char* AL_BADSETNO = "Bad character set number at line %d of %s\n";
const char* AL_DISCARD = "%s sequences: \"%s\" discarded\n";
const char* AL_IDENTICAL = "Identical key: '%s'";
const char* AL_OVERLAP = "Overlapping key: '%s'";
const char* AL_UNEXPEOF = "Unexpected end of file at line %d in file %s";
const char* AL_EMPTYSTR = "Empty string at line %d in file %s";
const char* AL_UNKENT = "Unknown entry at line %d in file %s (%s)";
const char* AL_RESNOTFND = "Resource '%s' not found\n";
const char* AL_BADRESTYPE = "Bad resource type for '%s'\n";
const char* AL_VRCN = "resource n_vrc_path should be defined before vrc_path\n";
const char* AL_MAXVRC =
    "Too many or changed vrc_path entries, maximum %d according to n_vrc_path\n";
const char* AL_MAXRES = "Can't add more resources. Limit is %d arrays\n";

int hashtext(const char* base, int language, TextinfCallback callback, void* user) {
  if (!callback || !base) return -1;
  return read_file(kGeneric, file_name(base, language),
                   [&](const std::string& key, const std::string& text, int, const std::string&) {
                     return callback(key.c_str(), decoded(text).c_str(), user);
                   });
}

void textfile_dump(const char* base, int language) {
  std::printf("Contents of textfile %s0%c\n\n", base, language);
  hashtext(
      base, language,
      [](const char* key, const char* text, void*) {
        print_entry(key, text);
        return 0;
      },
      nullptr);
  std::fflush(stdout);
}

void print_name_values(const TextinfNameValue* table) {
  for (; table && table->name; ++table) print_entry(table->name, table->value ? table->value : "");
  std::fflush(stdout);
}

const AltextEntry* altext_find(const char* key) {
  if (!key) return nullptr;
  for (const AltextEntry& entry : kTable)
    if (std::strcmp(entry.key, key) == 0) return &entry;
  return nullptr;
}

void altext_init() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const AltextEntry& entry : kTable) *entry.text = pooled(decoded(entry.default_text));
}

void altext_restore_defaults() {
  altext_init();
  std::size_t i = 0;
  for (const AltextEntry& entry : kTable) *entry.text = pool()[i++].c_str();
  pool().resize(i);
}

int altext_load(int language) {
  altext_init();
  const char* chosen = al_getenv("AL_TEXT_LANG");
  if (chosen && *chosen) language = static_cast<unsigned char>(*chosen);
  char base[16];
  std::snprintf(base, sizeof base, "%2.2stext", "al");
  int result = read_file(
      kRuntime, file_name(base, language),
      [](const std::string& key, const std::string& text, int number, const std::string& path) {
        const AltextEntry* entry = altext_find(key.c_str());
        if (!entry) return 0;
        std::string replacement = decoded(text);
        if (!unmarked_key(entry->key)) replacement = "[" + key + "] " + replacement;
        if (replacement == *entry->text) return 0;
        if (!textinf_same_conversions(entry->default_text, replacement.c_str())) {
          log_mesg(__FILE__, __LINE__, "altext_load", LOG_KW_LOG | LOG_KW_WARNING,
                   "Text of %s at line %d of %s has other conversions than its default text; "
                   "the default is kept",
                   entry->key, number, path.c_str());
          return 0;
        }
        *entry->text = pooled(replacement);
        return 0;
      });
  return result < 0 ? -1 : 0;
}

int textinf_same_conversions(const char* format, const char* text) {
  std::vector<Conversion> want = conversions(format), got = conversions(text);
  if (want.size() != got.size()) return 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i].shape != got[i].shape || !same_field(want[i].width, got[i].width) ||
        !same_field(want[i].precision, got[i].precision))
      return 0;
  }
  return 1;
}
