// The converters of the library, their code tables and the functions that
// answer about them.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "mbx_internal.h"
#include "mbx_sbcs_names.h"

namespace mbxlate {

// One row per single-byte converter, covering bytes 0x80 to 0xFF: byte b is found at column b -
// 0x80, and 0xFFFF marks a byte without a character. Bytes below 0x80 have no column because they
// stand for themselves. A row's number is the last argument of its SB entry in kConverters, so
// rows cannot be moved without changing those entries.
const uint16_t kSbcsTables[][128] = {
#include "mbx_sbcs_tables.inc"
};

int sbcs_table_count() { return static_cast<int>(sizeof kSbcsTables / sizeof kSbcsTables[0]); }

// sbcs_reverse is sized from the name list but indexed by table number, so a row without a name
// would index past its end.
static_assert(sizeof kSbcsTables / sizeof kSbcsTables[0] ==
              sizeof kSbcsIconvNames / sizeof kSbcsIconvNames[0]);

namespace {

// Windows language groups.
enum : int {
  // These values go out to callers through XcsGetLanguageGroup, so renumbering them changes the
  // interface. 0 is left free for UTF-8 and for an invalid index.
  kWestern = 1,
  kCentral = 2,
  kBaltic = 3,
  kGreek = 4,
  kCyrillic = 5,
  kTurkic = 6,
  kJapanese = 7,
  kKorean = 8,
  kTraditionalChinese = 9,
  kSimplifiedChinese = 10,
  kThai = 11,
  kHebrew = 12,
  kArabic = 13,
  kVietnamese = 14,
};

// The lead ranges are zero because a single-byte page has no lead bytes; table is the row in
// kSbcsTables.
#define SB(name, desc, cp, group, table)                       \
  {                                                            \
    name, desc, Kind::Sbcs, cp, group, table, {0, 0}, { 0, 0 } \
  }
// f1 to t1 and f2 to t2 are inclusive lead byte ranges, and a range starting at 0 is unused. The
// table number is -1 because the mapping is built at run time by dbcs_of.
#define DB(name, desc, cp, group, f1, t1, f2, t2)               \
  {                                                             \
    name, desc, Kind::Dbcs, cp, group, -1, {f1, f2}, { t1, t2 } \
  }

// The position of an entry is the converter index that callers hold, and it also selects the slot
// in dbcs_tables and collating_points. Names must be spelled the way normalise() leaves them,
// upper case without separators and with a hexadecimal part digit, or XcsFindConverter cannot
// match them.
const Converter kConverters[] = {
    SB("ISO88591", "ISO 8859-1 Latin 1 (Western European)", 28591, kWestern, 0),
    SB("ISO88592", "ISO 8859-2 Latin 2 (Central European)", 28592, kCentral, 1),
    SB("ISO88593", "ISO 8859-3 Latin 3 (South European)", 28593, kTurkic, 2),
    SB("ISO88594", "ISO 8859-4 Latin 4 (North European)", 28594, kBaltic, 3),
    SB("ISO88595", "ISO 8859-5 Cyrillic", 28595, kCyrillic, 4),
    SB("ISO88596", "ISO 8859-6 Arabic", 28596, kArabic, 5),
    SB("ISO88597", "ISO 8859-7 Greek", 28597, kGreek, 6),
    SB("ISO88598", "ISO 8859-8 Hebrew", 28598, kHebrew, 7),
    SB("ISO88599", "ISO 8859-9 Latin 5 (Turkish)", 28599, kTurkic, 8),
    SB("ISO8859A", "ISO 8859-10 Latin 6 (Nordic)", 28600, kWestern, 9),
    SB("ISO8859B", "ISO 8859-11 Thai", 28601, kThai, 10),
    SB("ISO8859D", "ISO 8859-13 Latin 7 (Baltic Rim)", 28603, kBaltic, 11),
    SB("ISO8859E", "ISO 8859-14 Latin 8 (Celtic)", 28604, kWestern, 12),
    SB("ISO8859F", "ISO 8859-15 Latin 9 (Western European with euro)", 28605, kWestern, 13),
    SB("CP437", "Code page 437 (OEM United States)", 437, kWestern, 14),
    SB("CP850", "Code page 850 (OEM Multilingual Latin 1)", 850, kWestern, 15),
    SB("CP874", "Code page 874 (Thai)", 874, kThai, 16),
    SB("CP1250", "Code page 1250 (Central European)", 1250, kCentral, 17),
    SB("CP1251", "Code page 1251 (Cyrillic)", 1251, kCyrillic, 18),
    SB("CP1252", "Code page 1252 (Western European)", 1252, kWestern, 19),
    SB("CP1253", "Code page 1253 (Greek)", 1253, kGreek, 20),
    SB("CP1254", "Code page 1254 (Turkish)", 1254, kTurkic, 21),
    SB("CP1255", "Code page 1255 (Hebrew)", 1255, kHebrew, 22),
    SB("CP1256", "Code page 1256 (Arabic)", 1256, kArabic, 23),
    SB("CP1257", "Code page 1257 (Baltic)", 1257, kBaltic, 24),
    SB("CP1258", "Code page 1258 (Vietnamese)", 1258, kVietnamese, 25),
    DB("CP932", "Code page 932 (Japanese Shift-JIS)", 932, kJapanese, 0x81, 0x9F, 0xE0, 0xFC),
    DB("CP936", "Code page 936 (Simplified Chinese GBK)", 936, kSimplifiedChinese, 0x81, 0xFE, 0,
       0),
    DB("CP949", "Code page 949 (Korean Unified Hangul Code)", 949, kKorean, 0x81, 0xFE, 0, 0),
    DB("CP950", "Code page 950 (Traditional Chinese Big5)", 950, kTraditionalChinese, 0x81, 0xFE, 0,
       0),
    DB("CP1361", "Code page 1361 (Korean Johab)", 1361, kKorean, 0x84, 0xD3, 0xD8, 0xF9),
    {"UTF8", "UTF-8", Kind::Utf8, 65001, 0, -1, {0, 0}, {0, 0}},
};
#undef SB
#undef DB

constexpr int kCount = static_cast<int>(sizeof kConverters / sizeof kConverters[0]);

// Reverse map of a single-byte table: code point -> byte (0: none).
struct SbcsReverse {
  std::once_flag once;
  std::unique_ptr<uint8_t[]> bytes;  // 65536 entries
};
SbcsReverse sbcs_reverse[sizeof kSbcsIconvNames / sizeof kSbcsIconvNames[0]];

// Builds the map on first use and returns null if the allocation failed. The once flag is set even
// then, so the allocation is not tried again.
const uint8_t* sbcs_reverse_of(int table) {
  SbcsReverse& r = sbcs_reverse[table];
  std::call_once(r.once, [&] {
    // Without memory the converter has no characters above ASCII; nothing
    // here throws, as the library's callers are plain C.
    r.bytes.reset(new (std::nothrow) uint8_t[65536]());
    if (!r.bytes) return;
    for (int b = 0xFF; b >= 0x80; --b) {  // the lowest byte wins
      uint16_t cp = kSbcsTables[table][b - 0x80];
      // Points below 0x80 are left out because native_encode answers them before it looks here.
      // Stored bytes are at least 0x80, which leaves 0 free to mean "none". If 0xA0 and 0xB0
      // shared a point, 0xB0 would be written first and then replaced by 0xA0.
      if (cp != 0xFFFF && cp >= 0x80) r.bytes[cp] = static_cast<uint8_t>(b);
    }
  });
  return r.bytes.get();
}

}  // namespace

// The tables of a double-byte code page, built on first use from the
// platform's converter: code -> code point and code point -> code.
struct DbcsTables {
  std::once_flag once;
  std::unique_ptr<uint16_t[]> decode;  // 65536 entries, 0: undefined
  std::unique_ptr<uint16_t[]> encode;  // 65536 entries, 0: none
  // Set only for second bytes that gave a character with at least one lead while the tables were
  // built.
  bool trail[256] = {};                // a byte that is the trail of some code
};

namespace {

DbcsTables dbcs_tables[kCount];

// The slot comes from pointer subtraction, so c must be an element of kConverters itself and not a
// copy.
const DbcsTables& dbcs_of(const Converter& c) {
  DbcsTables& t = dbcs_tables[&c - kConverters];
  std::call_once(t.once, [&] {
    t.decode.reset(new (std::nothrow) uint16_t[65536]());
    t.encode.reset(new (std::nothrow) uint16_t[65536]());
    // Keep both tables or neither, so that a caller need only test the one it reads.
    if (!t.decode || !t.encode) {
      t.decode.reset();
      t.encode.reset();
      return;
    }
    uint8_t bytes[2];
    // A double-byte code is stored at lead << 8 | trail, so 0x81 followed by 0x40 lands at 0x8140.
    // Single bytes are stored at their own value, and the two cannot collide because every lead is
    // at least 0x81. A lead byte on its own keeps the entry 0, undefined.
    for (int b = 0x80; b < 0x100; ++b) {
      bytes[0] = static_cast<uint8_t>(b);
      if (is_lead_byte(c, bytes[0])) {
        for (int trail = 0x30; trail < 0xFF; ++trail) {
          bytes[1] = static_cast<uint8_t>(trail);
          uint32_t cp = platform_dbcs_decode(c.codepage, bytes, 2);
          // 0 is the mark for an undefined code and the entries are 16 bits wide, so U+0000 and
          // points above U+FFFF are not stored.
          if (cp != kNoChar && cp != 0 && cp < 0x10000) {
            t.decode[b << 8 | trail] = static_cast<uint16_t>(cp);
            t.trail[trail] = true;
          }
        }
      } else {
        uint32_t cp = platform_dbcs_decode(c.codepage, bytes, 1);
        if (cp != kNoChar && cp != 0 && cp < 0x10000) t.decode[b] = static_cast<uint16_t>(cp);
      }
    }
    // The lowest code wins where several codes give one character, except
    // that the NEC-selected rows of CP932 (leads 0xED, 0xEE) are written
    // only for characters that no other code has.
    auto second_choice = [&](int code) {
      return c.codepage == 932 && (code >> 8 == 0xED || code >> 8 == 0xEE);
    };
    // Pass 0 writes only the second-choice codes and pass 1 all others, so a later write replaces
    // a less wanted one; counting down leaves the lowest code last within a pass. If 0xED40 and
    // 0xFA5C decode to one character, pass 0 stores 0xED40 and pass 1 replaces it with 0xFA5C. For
    // pages other than 932, pass 0 writes nothing.
    for (int pass = 0; pass < 2; ++pass)
      for (int code = 0xFFFF; code >= 0x80; --code)
        if (uint16_t cp = t.decode[code]; cp >= 0x80 && second_choice(code) == (pass == 0))
          t.encode[cp] = static_cast<uint16_t>(code);
  });
  return t;
}

}  // namespace

// Works from the ranges in the converter alone. It must not call dbcs_of, which calls it from
// inside call_once for the same converter and would wait on itself.
bool is_lead_byte(const Converter& c, uint8_t b) {
  if (c.kind != Kind::Dbcs) return false;
  // For CP932, 0xE0 is a lead through the second range, while 0xA5 falls between the two and is
  // not. Without the test for 0, an unused range of 0 to 0 would accept byte 0.
  for (int i = 0; i < 2; ++i)
    if (c.lead_from[i] != 0 && b >= c.lead_from[i] && b <= c.lead_to[i]) return true;
  return false;
}

// Tells whether the byte can follow some lead of the page, not whether it fits a particular one.
// The first call for a converter builds its tables.
bool is_trail_byte(const Converter& c, uint8_t b) {
  if (c.kind != Kind::Dbcs) return false;
  const DbcsTables& t = dbcs_of(c);
  return t.decode && t.trail[b];
}

// Codes below 0x80 decode to themselves for every kind, so a UTF-8 converter answers only for
// ASCII here. The upper limits checked per kind keep the index inside the tables.
uint32_t native_decode(const Converter& c, uint32_t code) {
  if (code < 0x80) return code;
  switch (c.kind) {
    case Kind::Sbcs:
      if (code > 0xFF) return kNoChar;
      if (uint16_t cp = kSbcsTables[c.sbcs][code - 0x80]; cp != 0xFFFF) return cp;
      return kNoChar;
    case Kind::Dbcs:
      if (code > 0xFFFF) return kNoChar;
      if (const DbcsTables& t = dbcs_of(c); t.decode && t.decode[code] != 0) return t.decode[code];
      return kNoChar;
    case Kind::Utf8:
      return kNoChar;
  }
  return kNoChar;
}

// The inverse of native_decode, with the same treatment of ASCII and UTF-8. The limit of 0xFFFF
// keeps cp inside the 65536-entry maps. Where several codes decode to one point, the result may
// differ from the code first decoded.
uint32_t native_encode(const Converter& c, uint32_t cp) {
  if (cp < 0x80) return cp;
  if (cp > 0xFFFF) return kNoChar;
  switch (c.kind) {
    case Kind::Sbcs:
      if (const uint8_t* reverse = sbcs_reverse_of(c.sbcs); reverse != nullptr && reverse[cp] != 0)
        return reverse[cp];
      return kNoChar;
    case Kind::Dbcs:
      if (const DbcsTables& t = dbcs_of(c); t.encode && t.encode[cp] != 0) return t.encode[cp];
      return kNoChar;
    case Kind::Utf8:
      return kNoChar;
  }
  return kNoChar;
}

const Converter* converters() { return kConverters; }
int converter_count() { return kCount; }
// Returns null for an index out of range; the setters below use this as their range check.
const Converter* converter_at(int index) {
  return index >= 0 && index < kCount ? &kConverters[index] : nullptr;
}

Settings& settings() {
  static Settings s;
  return s;
}

// One slot per converter, each 0 until it is set.
uint32_t* collating_points() {
  static uint32_t points[kCount];
  return points;
}

// Indexes without a check and relies on XcsSetCurrentConverterIndex refusing bad indexes.
const Converter& current_converter() { return kConverters[settings().current]; }
// While follow is set, the stored xcs index is ignored and the current converter serves both
// roles.
const Converter& xcs_converter() {
  const Settings& s = settings();
  return kConverters[s.follow ? s.current : s.xcs];
}
// The handler is asked on every call, so its answer may change between calls. Without a handler
// the mode is off.
bool unicode_mode() {
  XcsUtftModeHandler h = settings().utft_handler;
  return h != nullptr && h() != 0;
}

namespace {

// A name for comparing: upper case, without '-', '_' and blanks; "ISO8859"
// with a decimal part number above 9 takes the part's hexadecimal digit.
void normalise(const char* name, char* out, size_t size) {
  size_t n = 0;
  // Stops one short of size to leave room for the terminator; a longer name is cut.
  for (const char* p = name; *p != '\0' && n + 1 < size; ++p) {
    if (*p == '-' || *p == '_' || *p == ' ') continue;
    out[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  out[n] = '\0';
  // "iso-8859-15" has become "ISO885915", nine characters long; the final '5' gives 'A' + 5, so
  // the result is "ISO8859F". Parts 1 to 9 have only eight characters and stay as they are.
  if (n == 9 && std::strncmp(out, "ISO8859", 7) == 0 && out[7] == '1' && out[8] >= '0' &&
      out[8] <= '5') {
    out[7] = static_cast<char>('A' + (out[8] - '0'));
    out[8] = '\0';
  }
}

}  // namespace

int XcsGetConverterCount(void) { return kCount; }

int XcsFindConverter(const char* name) {
  if (name == nullptr) return -1;
  char want[64];
  normalise(name, want, sizeof want);
  for (int i = 0; i < kCount; ++i)
    if (std::strcmp(want, kConverters[i].name) == 0) return i;
  return -1;
}

// Returns the previous index, or -1 with nothing changed if the index is out of range. While
// follow is set, this switches the Xcs converter too.
int XcsSetCurrentConverterIndex(int index) {
  if (converter_at(index) == nullptr) return -1;
  int previous = settings().current;
  settings().current = index;
  return previous;
}

int XcsGetCurrentConverterIndex(void) { return settings().current; }

int XcsGetCurrentXcsConverterIndex(void) {
  return static_cast<int>(&xcs_converter() - kConverters);
}

// The index is stored even while follow is set, but takes effect only once follow is cleared. The
// return value is the converter in effect, not the stored one: with follow set, current 5 and xcs
// 2, setting 7 returns 5 and 5 stays in effect.
int XcsSetCurrentXcsConverterIndex(int index) {
  if (converter_at(index) == nullptr) return -1;
  int previous = XcsGetCurrentXcsConverterIndex();
  settings().xcs = index;
  return previous;
}

int XcsGetFollowCurrentConverter(void) { return settings().follow; }

int XcsSetFollowCurrentConverter(int follow) {
  int previous = settings().follow;
  settings().follow = follow != 0;
  return previous;
}

const char* XcsGetConverterName(int index) {
  const Converter* c = converter_at(index);
  return c != nullptr ? c->name : nullptr;
}

const char* XcsGetConverterDescription(int index) {
  const Converter* c = converter_at(index);
  return c != nullptr ? c->description : nullptr;
}

const char* XcsGetCurrentConverterName(void) { return current_converter().name; }
const char* XcsGetCurrentConverterDescription(void) { return current_converter().description; }

// UTF-8 has language group 0 and so falls to the narrow width.
int XcsGetWidthOfAmbiguousEastAsianWidth(void) {
  switch (current_converter().language_group) {
    case kJapanese:
    case kKorean:
    case kTraditionalChinese:
    case kSimplifiedChinese:
      return 2;
    default:
      return 1;
  }
}

int XcsGetEbcdicCCSID(void) { return 0; }

// UTF-8 counts as multibyte along with the double-byte pages.
int XcsIsMultibyte(void) { return current_converter().kind != Kind::Sbcs; }

int XcsIsMultibyteSetno(int set) {
  switch (set) {
    case kSetJis0208:
    case kSetCp932Other:
    case kSetEuc:
    case kSetEucOther:
    case kSetBig5:
    case kSetBig5Other:
      return 1;
    default:
      return 0;
  }
}

// 0 is returned both for an index out of range and for UTF-8, so it does not tell the two apart.
int XcsGetLanguageGroup(int index) {
  const Converter* c = converter_at(index);
  return c != nullptr ? c->language_group : 0;
}

int XcsIsHighAsciiCompatible(int index) {
  const Converter* c = converter_at(index);
  return c != nullptr && c->kind == Kind::Sbcs;
}

// The value belongs to the current converter, not to the Xcs one: after a switch of converter the
// getter reads another slot, and switching back finds the old value again.
uint32_t XcsSetMaximallyCollatingSingleByteXcsPoint(uint32_t point) {
  uint32_t& slot = collating_points()[settings().current];
  uint32_t previous = slot;
  slot = point;
  return previous;
}

uint32_t XcsGetMaximallyCollatingSingleByteXcsPoint(void) {
  return collating_points()[settings().current];
}

// Defines a setter and getter pair for one handler field. The setter hands back the previous
// handler so that a caller can restore it later.
#define MBX_HANDLER(Name, Type, field) \
  Type XcsSet##Name(Type h) {          \
    Type previous = settings().field;  \
    settings().field = h;              \
    return previous;                   \
  }                                    \
  Type XcsGet##Name(void) { return settings().field; }

MBX_HANDLER(SingleByteMetaMaxToNativeHandler, XcsMetaMaxHandler, sb_to_native)
MBX_HANDLER(MetaMaxToNativeHandler, XcsMetaMaxHandler, mb_to_native)
MBX_HANDLER(SingleByteMetaMaxToXcsHandler, XcsMetaMaxHandler, sb_to_xcs)
MBX_HANDLER(MetaMaxToXcsHandler, XcsMetaMaxHandler, mb_to_xcs)
MBX_HANDLER(ConversionErrorHandler, XcsConversionErrorHandler, error_handler)
MBX_HANDLER(UtftModeHandler, XcsUtftModeHandler, utft_handler)
#undef MBX_HANDLER

int XcsSetNormalizationIsEnabled(int enabled) {
  int previous = settings().normalization;
  settings().normalization = enabled != 0;
  return previous;
}

int XcsGetNormalizationIsEnabled(void) { return settings().normalization; }

// A known name wins over the index. The index is used when the name is null, empty or unknown, so
// an unknown name with index 3 gives 3; -1 means that neither was usable.
int XcsFindXcs(const char* name, int index) {
  if (name != nullptr && *name != '\0') {
    int found = XcsFindConverter(name);
    if (found >= 0) return found;
  }
  return converter_at(index) != nullptr ? index : -1;
}

// The width of ambiguous characters depends on the current converter, so the same c can give
// another result after a switch.
int XcsWcLegacyWidth(uint32_t c) { return wc_width(c, XcsGetWidthOfAmbiguousEastAsianWidth()); }

}  // namespace mbxlate
