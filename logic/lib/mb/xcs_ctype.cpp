// The single-byte character classes: case tables, space and digit sets, the
// validity table, the case conversions and the comparisons.
#include "xcs_ctype.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "mbxlate.h"
#include "xcs_ctype_int.h"
#include "xcs_int.h"
#include "xcs_iso_tables.h"

// Answers case, space, digit and validity questions through 256-entry tables indexed by byte
// value. Two sets of case tables exist: one that the setters change, and an ISO pair; a switch
// decides which of them the conversions, letter tests and folding comparisons read. Space and
// digit tests ignore that switch. A zero entry in a case table means the byte has no counterpart
// and maps to itself. String walks step over four-byte escaped characters, whose bytes must not be
// taken for letters. This array stands above the table objects because their initialisers read it.
const XcsIsoPart kXcsIsoParts[] = {
#include "xcs_iso_tables.inc"
};
const int kXcsIsoPartCount = sizeof kXcsIsoParts / sizeof kXcsIsoParts[0];

namespace {

// The locale's tables, set up for ISO-8859-1 until a locale is loaded.
XcsCaseTables g_tables = [] {
  XcsCaseTables t{};
  XCSinit_iso_tables(t.lower, t.upper, nullptr);
  for (const char* c = " \t\r\n\v\f"; *c; ++c) t.space[static_cast<unsigned char>(*c)] = true;
  for (int c = '0'; c <= '9'; ++c) t.digit[c] = true;
  return t;
}();

// The second pair: ISO-8859-1 unless XCSload_iso_pair chose another part.
XcsCaseTables g_iso = [] {
  XcsCaseTables t{};
  XCSinit_iso_tables(t.lower, t.upper, nullptr);
  return t;
}();
bool g_iso_pair_loaded = false;
// Strict Unicode mode: the current functions and letter tests use the
// second pair.
bool g_use_iso = false;

bool g_valid[256];
char g_valid_for[XCS_LOCALE_NAME_MAX];
bool g_valid_built = false;

// Values outside 0..255, such as -1, come back unchanged. A nonzero byte never maps to 0, so
// converting a string in place cannot shorten it.
int map(const unsigned char* table, int c) {
  if (c < 0 || c > 255) return c;
  return table[c] ? table[c] : c;
}

bool differs(const unsigned char* table, int c) {
  return c >= 0 && c <= 255 && table[c] && table[c] != c;
}

const XcsCaseTables& current() { return g_use_iso ? g_iso : g_tables; }

int lower_of(int c) { return map(current().lower, c); }
int upper_of(int c) { return map(current().upper, c); }

// Walks S (at most N bytes) mapping its single-byte characters through FN;
// escaped characters keep their bytes.
char* map_string(char* s, int n, int (*fn)(int)) {
  if (!s) return s;
  auto* p = reinterpret_cast<unsigned char*>(s);
  // N is tested only at the start of a character, so an escaped character that begins before the
  // limit is skipped whole.
  for (int i = 0; i < n && p[i];) {
    int escape = xcs_escape_length(p + i);
    if (escape) {
      i += escape;
      continue;
    }
    p[i] = static_cast<unsigned char>(fn(p[i]));
    ++i;
  }
  return s;
}

// The bytes of a text seen one at a time, with the lower function applied
// to single-byte characters only when FOLD is set.
class ByteCursor {
 public:
  ByteCursor(const char* s, int limit, bool fold)
      : p_(reinterpret_cast<const unsigned char*>(s)), limit_(limit), fold_(fold) {}
  // The byte at the cursor (0 at the end or the limit), then one on.
  int next() {
    // The position stays put at the end, so further calls keep returning 0; the comparisons rely
    // on this when one text is shorter.
    if (i_ >= limit_ || !p_[i_]) return 0;
    // Set to 4 at an escape byte and counted down once per byte, so the three bytes after it are
    // neither folded nor tested as a new escape.
    if (escape_left_ == 0) escape_left_ = xcs_escape_length(p_ + i_);
    int c = p_[i_++];
    if (escape_left_ > 0) {
      --escape_left_;
      return c;
    }
    return fold_ ? lower_of(c) : c;
  }
  // Whether the rest (to the end or the limit) holds blanks only; else the
  // first other byte goes to *C.
  bool blanks_only(int first, int* c) {
    for (int b = first; b; b = next())
      if (b != ' ') {
        *c = b;
        return false;
      }
    return true;
  }

 private:
  const unsigned char* p_;
  int limit_;
  bool fold_;
  int i_ = 0;
  int escape_left_ = 0;
};

int compare(const char* a, int n, const char* b, int m, bool fold) {
  // Two null pointers are equal, and a null sorts before any text, even an empty one.
  if (!a || !b) return a == b ? 0 : a ? 1 : -1;
  ByteCursor x(a, n, fold), y(b, m, fold);
  for (;;) {
    int ca = x.next(), cb = y.next();
    // Bytes compare as unsigned values, and the loop ends at the first difference or when both
    // texts end together.
    if (ca != cb || !ca) return ca - cb;
  }
}

int compare_blank(const char* a, const char* b, int n, bool fold) {
  if (!a || !b) return a == b ? 0 : a ? 1 : -1;
  ByteCursor x(a, n, fold), y(b, n, fold);
  for (;;) {
    int ca = x.next(), cb = y.next();
    if (ca == cb) {
      if (!ca) return 0;
      continue;
    }
    int other = 0;
    // The longer text's first non-blank byte is weighed against a blank. "ab" against "ab  " gives
    // 0, while "ab" against "ab x" gives 32 - 120 = -88.
    if (!ca) return y.blanks_only(cb, &other) ? 0 : ' ' - other;
    if (!cb) return x.blanks_only(ca, &other) ? 0 : other - ' ';
    return ca - cb;
  }
}

}  // namespace

int xcs_escape_length(const unsigned char* p) {
  // The tests run left to right and stop at a NUL, so nothing past the terminator is read. An
  // escape byte with fewer than three nonzero bytes after it counts as a single-byte character.
  return p[0] == XCS_ESCAPE && p[1] && p[2] && p[3] ? 4 : 0;
}

XcsCaseTables* xcs_case_tables() { return &g_tables; }
void xcs_use_iso_functions(bool on) { g_use_iso = on; }

const XcsIsoPart* xcs_iso_part(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < kXcsIsoPartCount; ++i)
    if (std::strcmp(kXcsIsoParts[i].name, name) == 0) return &kXcsIsoParts[i];
  return nullptr;
}

// Drops whatever XCSadd_space and XCSadd_digit added; the case tables keep their contents.
void XCSinit_ctype_sets() {
  std::memset(g_tables.space, 0, sizeof g_tables.space);
  std::memset(g_tables.digit, 0, sizeof g_tables.digit);
  for (const char* c = " \t\r\n\v\f"; *c; ++c)
    g_tables.space[static_cast<unsigned char>(*c)] = true;
  for (int c = '0'; c <= '9'; ++c) g_tables.digit[c] = true;
}

void XCSinit_iso_tables(unsigned char* lower, unsigned char* upper, const char* part) {
  if (!lower || !upper) return;
  std::memset(lower, 0, 256);
  std::memset(upper, 0, 256);
  for (int c = 'A'; c <= 'Z'; ++c) {
    lower[c] = static_cast<unsigned char>(c - 'A' + 'a');
    upper[c - 'A' + 'a'] = static_cast<unsigned char>(c);
  }
  // The parts with case pairs of their own; ISO88596, ISO88598 and
  // ISO8859B have none.
  static constexpr const char* kCased[] = {"ISO88591", "ISO88592", "ISO88595",
                                           "ISO88597", "ISO88599", "ISO8859D"};
  if (!part || !*part) part = "ISO88591";
  bool cased = false;
  for (const char* name : kCased) cased |= std::strcmp(name, part) == 0;
  const XcsIsoPart* p = cased ? xcs_iso_part(part) : nullptr;
  // A part without case pairs, or an unknown name, leaves just the A-Z pairs set above.
  if (!p) return;
  for (int i = 0; i < 128; ++i) {
    // Part tables cover the upper half only: index 0x40 there is byte 0xC0 here.
    if (p->lower[i]) lower[0x80 + i] = p->lower[i];
    if (p->upper[i]) upper[0x80 + i] = p->upper[i];
  }
}

void XCSinit_validity(const char* part) {
  // NUL is invalid in every set; other bytes are valid unless one of the sparse parts lists them
  // as unassigned.
  for (int c = 0; c < 256; ++c) g_valid[c] = c != 0;
  static constexpr const char* kSparse[] = {"ISO88596", "ISO88597", "ISO88598", "ISO8859B"};
  bool sparse = false;
  for (const char* name : kSparse) sparse |= part && std::strcmp(name, part) == 0;
  if (const XcsIsoPart* p = sparse ? xcs_iso_part(part) : nullptr)
    for (const char* u = p->unassigned; *u; ++u) g_valid[static_cast<unsigned char>(*u)] = false;
  std::snprintf(g_valid_for, sizeof g_valid_for, "%s", part ? part : "");
  g_valid_built = true;
}

bool XCSvalid_bytes(const char* text, int length) {
  const char* name = XcsGetCurrentConverterName();
  if (!name) name = "";
  // The table belongs to one converter name, so it is rebuilt when the current converter has
  // changed since the last call.
  if (!g_valid_built || std::strcmp(name, g_valid_for) != 0) XCSinit_validity(name);
  if (!text) return length <= 0;
  // Exactly LENGTH bytes are checked, so a NUL among them makes the text invalid.
  for (int i = 0; i < length; ++i)
    if (!g_valid[static_cast<unsigned char>(text[i])]) return false;
  return true;
}

int XCStolower(int c) { return lower_of(c); }
int XCStoupper(int c) { return upper_of(c); }
// A character is lower case when the upper table changes it: 'a' maps to 'A' and passes, while a
// digit or a letter without a counterpart is neither case.
bool XCSislower(int c) { return differs(current().upper, c); }
bool XCSisupper(int c) { return differs(current().lower, c); }
bool XCSisspace(int c) { return c >= 0 && c <= 255 && g_tables.space[c]; }
bool XCSisdigit(int c) { return c >= 0 && c <= 255 && g_tables.digit[c]; }

// Changes the first table set only, so XCStolower does not show it while the ISO pair is switched
// on.
void XCSset_lower(int c, int l) {
  if (c >= 0 && c <= 255 && l >= 0 && l <= 255) g_tables.lower[c] = static_cast<unsigned char>(l);
}
void XCSset_upper(int c, int u) {
  if (c >= 0 && c <= 255 && u >= 0 && u <= 255) g_tables.upper[c] = static_cast<unsigned char>(u);
}
void XCSadd_space(int c) {
  if (c >= 0 && c <= 255) g_tables.space[c] = true;
}
void XCSadd_digit(int c) {
  if (c >= 0 && c <= 255) g_tables.digit[c] = true;
}

int XCSiso_tolower(int c) { return map(g_iso.lower, c); }
int XCSiso_toupper(int c) { return map(g_iso.upper, c); }
bool XCSiso_islower(int c) { return differs(g_iso.upper, c); }
bool XCSiso_isupper(int c) { return differs(g_iso.lower, c); }

void XCSload_iso_pair(const char* part) {
  // Only the first call takes effect; later calls with another part change nothing.
  if (g_iso_pair_loaded) return;
  g_iso_pair_loaded = true;
  XCSinit_iso_tables(g_iso.lower, g_iso.upper, part);
}

char* XCSstrlower(char* s) { return map_string(s, INT_MAX, lower_of); }
char* XCSstrupper(char* s) { return map_string(s, INT_MAX, upper_of); }
char* XCSstrnlower(char* s, int n) { return map_string(s, n, lower_of); }
char* XCSstrnupper(char* s, int n) { return map_string(s, n, upper_of); }

bool XCSis_ascii(const char* text, int n) {
  if (!text) return true;
  // Reads N bytes without stopping at a NUL, so N must not exceed the buffer.
  for (int i = 0; i < n; ++i)
    if (static_cast<unsigned char>(text[i]) & 0x80) return false;
  return true;
}

int XCSstrcmp(const char* a, const char* b) { return compare(a, INT_MAX, b, INT_MAX, false); }
int XCSstrcasecmp(const char* a, const char* b) { return compare(a, INT_MAX, b, INT_MAX, true); }
int XCSstrncmp(const char* a, const char* b, int n) { return compare(a, n, b, n, false); }
int XCSstrcmp_blank(const char* a, const char* b, int n) { return compare_blank(a, b, n, false); }
int XCSstrcasecmp_blank(const char* a, const char* b) { return compare_blank(a, b, INT_MAX, true); }
// Each text has its own limit: "abc" with 2 and "ab" with 5 compare equal.
int XCSstrncmp_nm(const char* a, const char* b, int n, int m) { return compare(a, n, b, m, false); }
int XCSstrncasecmp_nm(const char* a, const char* b, int n, int m) {
  return compare(a, n, b, m, true);
}
