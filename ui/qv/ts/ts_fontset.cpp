// The locale step, the one-character conversion, font requests and
// the default font sets; the Windows fonts themselves are made in the
// platform's file.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_envpath.h"
#include "ts_error.h"
#include "ts_fontset.h"
#include "xcs.h"
#include "xcscstring.h"

namespace {
// One row of the table below: a setting's spelling and the code-page name it becomes.
struct Alias {
  const char* name;
  const char* target;
};
// Names the LOCALE setting may give; the code-page names stand for
// themselves.
constexpr Alias kAliases[] = {
    {"CP874", "CP874"},       {"CP932", "CP932"},       {"CP936", "CP936"},
    {"CP949", "CP949"},       {"CP950", "CP950"},       {"CP1250", "CP1250"},
    {"CP1251", "CP1251"},     {"CP1252", "CP1252"},     {"CP1253", "CP1253"},
    {"CP1254", "CP1254"},     {"CP1255", "CP1255"},     {"CP1256", "CP1256"},
    {"CP1257", "CP1257"},     {"CP1258", "CP1258"},     {"CP1361", "CP1361"},
    {"ISO", "CP1252"},        {"ISO88591", "CP1252"},   {"ISO88592", "CP1250"},
    {"ISO88595", "CP1251"},   {"ISO88596", "CP1256"},   {"ISO88597", "CP1253"},
    {"ISO88598", "CP1255"},   {"ISO88599", "CP1254"},   {"ISO8859B", "CP874"},
    {"ISO8859D", "CP1257"},   {"ARABIC", "CP1256"},     {"BALTIC", "CP1257"},
    {"BIG5", "CP950"},        {"EASTEUROPE", "CP1250"}, {"GREEK", "CP1253"},
    {"GB", "CP936"},          {"GB2312", "CP936"},      {"HEBREW", "CP1255"},
    {"JOHAB", "CP1361"},      {"KANJIEUC", "CP932"},    {"SHIFTJIS", "CP932"},
    {"SJIS", "CP932"},        {"KSC", "CP949"},         {"WANSUNG", "CP949"},
    {"RUSSIAN", "CP1251"},    {"THAI", "CP874"},        {"TURKISH", "CP1254"},
    {"VIETNAMESE", "CP1258"},
};
// Pins the row count; adding or removing an alias means changing this number too.
static_assert(sizeof kAliases / sizeof kAliases[0] == 43);

constexpr TsCodePageRow kCodePages[] = {
    {"CP874", 12},  {"CP932", 1},   {"CP936", 4},   {"CP949", 2},   {"CP950", 5},
    {"CP1250", 13}, {"CP1251", 11}, {"CP1252", 0},  {"CP1253", 6},  {"CP1254", 7},
    {"CP1255", 8},  {"CP1256", 9},  {"CP1257", 10}, {"CP1258", 14}, {"CP1361", 3},
};
static_assert(sizeof kCodePages / sizeof kCodePages[0] == 15);

// Points into kCodePages, which lasts as long as the program, so it needs no release.
const TsCodePageRow* g_codePage = nullptr;
TsXcs::SetLocaleFunction g_setLocale = nullptr;
int (*g_raise)() = nullptr;

// The first five texts describe the fixed font, the last five the variable one. The empty variable
// face sends TsFontSetRec to the Windows menu font.
const TsApplicationFontSettings kBuiltinSettings = {"Fixedsys", "0", "-12", "NO", "normal",
                                                    "",         "",  "",    "",   ""};
const TsApplicationFontSettings* g_settings = nullptr;

const char* orEmpty(const char* text) { return text ? text : ""; }

// Reads a decimal number as the C library does, held to 32 bits.
std::int32_t decimal(const char* text) {
  // Reading stops at the first character that is not part of the number: "-12" gives -12, "12pt"
  // gives 12, and a text without digits gives 0. A value such as "5000000000" is then held to
  // 2147483647.
  long long v = std::strtoll(orEmpty(text), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

bool g_defaultsCreated = false;
TsFontSetRec* g_defaultVariable = nullptr;
TsFontSetRec* g_defaultFixed = nullptr;
}  // namespace

const char* tsLocaleAlias(const char* name) {
  // Case counts: "SJIS" gives "CP932", but "sjis" comes back unchanged. In that case the result is
  // the caller's own pointer and lives no longer than its text.
  for (const Alias& a : kAliases)
    if (std::strcmp(a.name, name) == 0) return a.target;
  return name;
}

const TsCodePageRow* tsFindCodePage(const char* name) {
  // Aliases are not known here; "SJIS" finds nothing unless tsLocaleAlias() has turned it into
  // "CP932" first.
  for (const TsCodePageRow& row : kCodePages)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

void TsXcs::setLocaleFunction(SetLocaleFunction function) { g_setLocale = function; }
void TsXcs::setRaiseMessageWindow(int (*raise)()) { g_raise = raise; }
const TsCodePageRow* TsXcs::codePage() { return g_codePage; }

bool TsXcs::initialize() {
  const char* locale = al_getenv_ex("LOCALE", false, nullptr);
  if (!locale || !*locale) locale = "ISO";
  // The value may change under the look-up's buffer; keep a copy.
  std::string name = tsLocaleAlias(locale);
  SetLocaleFunction set = g_setLocale ? g_setLocale : XCSsetlocale;
  // The layer answers 0 when it accepts the name. The look-up below goes ahead either way.
  bool taken = set(name.c_str(), &TsXcs::error_handler) == 0;
  // Only the time category changes, so the C library's number and character handling keep their
  // locale.
  std::setlocale(LC_TIME, "");
  // A name without a row leaves the earlier code page in place, so a repeated call may still
  // succeed with the old row.
  if (const TsCodePageRow* row = tsFindCodePage(name.c_str())) g_codePage = row;
  return taken && g_codePage != nullptr;
}

int TsXcs::error_handler(int type, const char* str) {
  const char* what = type == 1 ? "FATAL ERROR" : type == 2 ? "WARNING" : "UNKNOWN MESSAGE";
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(0, "TsXcs", "error_handler(int type, char *str)", "multibyt", __LINE__);
  e << "XCS " << what << ": " << orEmpty(str);
  e.flush();
  return g_raise ? g_raise() : 0;
}

char16_t TsMbCharToWide(const char* text) {
  if (!text || !*text) return 0;
  char first[5] = {};
  // The byte 0x9B opens a four-byte XCS character; anything else counts as one byte. The cast
  // matters because a signed char would hold that byte as a negative number.
  std::size_t n = static_cast<unsigned char>(text[0]) == 0x9B ? 4 : 1;
  // Stops early at the terminator, so a cut-off character does not read past the text. The zeroed
  // fifth byte keeps the copy terminated.
  for (std::size_t i = 0; i < n && text[i]; ++i) first[i] = text[i];
  XcsCString wide(first);
  return wide.text().empty() ? 0 : wide.text()[0];
}

int tsCurrentCharset() { return CurrentCodePageCharset(); }

void tsMakeFontSpec(const char* face, const char* width, const char* height, const char* italic,
                    const char* weight, const char* kind, TsFontSpecRec* spec) {
  // Clearing the whole record also terminates the face, since at most 31 of its 32 bytes are
  // filled below.
  std::memset(spec, 0, sizeof *spec);
  // At most 31 bytes, and never half of a four-byte XCS character.
  const char* f = orEmpty(face);
  std::size_t n = 0;
  while (f[n]) {
    std::size_t step = static_cast<unsigned char>(f[n]) == 0x9B ? 4 : 1;
    std::size_t have = 0;
    while (have < step && f[n + have]) ++have;
    // Stops at a character that is incomplete or would not fit whole. Eight four-byte characters
    // need 32 bytes, so seven are kept and n is 28.
    if (have < step || n + step > 31) break;
    n += step;
  }
  std::memcpy(spec->face, f, n);
  spec->italic = std::strcmp(orEmpty(italic), "YES") == 0;
  spec->width = decimal(width);
  spec->height = decimal(height);
  const char* w = orEmpty(weight);
  spec->weight = std::strcmp(w, "bold") == 0 ? 700 : std::strcmp(w, "medium") == 0 ? 500 : 400;
  bool fixed = std::strcmp(orEmpty(kind), "fixed") == 0;
  spec->charset = -1;
  spec->pitch = fixed ? kTsPitchFixed : kTsPitchVariable;
  spec->family = fixed ? kTsFamilyNone : kTsFamilySwiss;
}

void tsSetApplicationFontSettings(const TsApplicationFontSettings* settings) {
  g_settings = settings;
}

TsFontSetRec::TsFontSetRec(const TsFontSpecRec* spec, const char* face) {
  // Settings are read while a set is being made; installing others later does not alter sets that
  // exist.
  const TsApplicationFontSettings& s = g_settings ? *g_settings : kBuiltinSettings;
  TsFontSpecRec made;
  // The two default names are requests, not faces: the rest of the spec and the face argument are
  // ignored for them.
  if (std::strcmp(spec->face, "DefaultFixed") == 0) {
    tsMakeFontSpec(s.face80, s.width80, s.height80, s.italic80, s.weight80, "fixed", &made);
    // The whole face goes along as well, because the one in made may have been shortened to fit
    // its field.
    createFromSpec(made, s.face80);
  } else if (std::strcmp(spec->face, "DefaultVariable") == 0) {
    // Three sources in order: the configured variable face, the Windows menu font, and last a
    // fixed description of "MS Sans Serif".
    if (*orEmpty(s.variableFace)) {
      tsMakeFontSpec(s.variableFace, s.variableWidth, s.variableHeight, s.variableItalic,
                     s.variableWeight, "variable", &made);
      createFromSpec(made, s.variableFace);
    } else if (!createFromMenuFont()) {
      made = TsFontSpecRec{-11, 0, 400, 0, kTsPitchVariable, kTsFamilySwiss, -1, "MS Sans Serif"};
      createFromSpec(made, nullptr);
    }
  } else {
    createFromSpec(*spec, face);
  }
}

void TsFontSetRec::createDefaultFontSets() {
  // Both sets are made in one go from the settings in force at the first call, so
  // tsSetApplicationFontSettings() has to come before it.
  if (g_defaultsCreated) return;
  g_defaultsCreated = true;
  // Only the face needs filling, as the constructor reads nothing else from a spec that names a
  // default.
  TsFontSpecRec spec{};
  std::strcpy(spec.face, "DefaultVariable");
  g_defaultVariable = new TsFontSetRec(&spec);
  std::strcpy(spec.face, "DefaultFixed");
  g_defaultFixed = new TsFontSetRec(&spec);
}

TsFontSetRec* TsFontSetRec::defaultVariable() {
  // Makes the sets on demand, so callers need not call createDefaultFontSets() first.
  createDefaultFontSets();
  return g_defaultVariable;
}

TsFontSetRec* TsFontSetRec::defaultFixed() {
  createDefaultFontSets();
  return g_defaultFixed;
}
