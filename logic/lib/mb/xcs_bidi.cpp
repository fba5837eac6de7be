// Bidirectional reordering: the range tables, the reduced algorithm, the
// plain and the older reversal, the right-to-left tests and the escape
// sequence recogniser.
#include "xcs_bidi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_envpath.h"
#include "al_log.h"
#include "al_stream.h"
#include "al_trace.h"
#include "mbxlate.h"
#include "xcs_ctype_int.h"
#include "xcs_int.h"

namespace {

// Both bounds are inclusive. XCSbidi_category searches a table by halving it, so its rows must
// stay in ascending order and must not overlap. Escaped characters, whose top byte is 0x9B,
// compare greater than every single byte and therefore come last. A value that falls between two
// rows is ON.
struct Range {
  XcsWChar first, last;
  int category;
};

// These values also index kNames, so the order of the names there has to follow the numbering.
constexpr int L = XCS_BIDI_L, R = XCS_BIDI_R, EN = XCS_BIDI_EN, ES = XCS_BIDI_ES, ET = XCS_BIDI_ET,
              AN = XCS_BIDI_AN, CS = XCS_BIDI_CS, B = XCS_BIDI_B, SS = XCS_BIDI_SS,
              WS = XCS_BIDI_WS, ON = XCS_BIDI_ON;
// Negative, so it equals no category. It must not be stored in Work::cat, which is unsigned;
// resolve_neutrals tests for it before it writes.
constexpr int kNone = -1;  // a neighbour that gives no direction

// The rows below 0xC0, which the three tables share. Each table puts its own rows for 0xC0 to 0xFF
// between these and the escaped ones, which keeps the whole in ascending order.
#define XCS_BIDI_COMMON_LOW                                                                     \
  {0x09, 0x09, SS}, {0x20, 0x20, WS}, {0x23, 0x25, ET}, {0x26, 0x26, L}, {0x2B, 0x2B, ET},      \
      {0x2C, 0x2C, CS}, {0x2D, 0x2D, ET}, {0x2E, 0x2F, ES}, {0x30, 0x39, EN}, {0x3A, 0x3A, CS}, \
      {0x40, 0x5A, L}, {0x61, 0x7A, L}, {0x80, 0x9F, SS}, {0xA0, 0xA0, WS}, {0xA2, 0xA5, ET},   \
      {0xB0, 0xB1, EN}, {                                                                       \
    0xB9, 0xB9, EN                                                                              \
  }
// The bounds are compared as whole 32-bit numbers, not byte by byte: 0x9B2130FF lies in the first
// row although its last byte is above 0x7E.
#define XCS_BIDI_COMMON_HIGH                                                             \
  {0x9B212121, 0x9B217E7E, L}, {0x9B2321A1, 0x9B2321DF, L}, {0x9B25A1A1, 0x9B25FEFE, L}, \
      {0x9B27A140, 0x9B27F9D5, L}, {                                                     \
    0x9B3021E0, 0x9B3021FA, R                                                            \
  }

// 0xD7 and 0xF7 are left out of the rows on purpose of the search: they match nothing and come out
// as ON.
constexpr Range kDefault[] = {
    XCS_BIDI_COMMON_LOW, {0xC0, 0xD6, L}, {0xD8, 0xF6, L}, {0xF8, 0xFF, L}, XCS_BIDI_COMMON_HIGH};
constexpr Range kHebrew[] = {XCS_BIDI_COMMON_LOW, {0xC0, 0xD6, L}, {0xD8, 0xDF, L},
                             {0xE0, 0xFA, R},     {0xFB, 0xFF, L}, XCS_BIDI_COMMON_HIGH};
constexpr Range kArabic[] = {XCS_BIDI_COMMON_LOW, {0xC0, 0xC0, L},     {0xC1, 0xDA, R},
                             {0xDB, 0xDF, L},     {0xE0, 0xEA, R},     {0xEB, 0xF2, R},
                             {0xF3, 0xFF, L},     XCS_BIDI_COMMON_HIGH};
#undef XCS_BIDI_COMMON_LOW
#undef XCS_BIDI_COMMON_HIGH
// 17 shared low rows and 5 shared high rows, plus the table's own: 3 here, 4 for Hebrew and 6 for
// Arabic. Adding or dropping a row means changing the number too.
static_assert(sizeof kDefault / sizeof kDefault[0] == 25);
static_assert(sizeof kHebrew / sizeof kHebrew[0] == 26);
static_assert(sizeof kArabic / sizeof kArabic[0] == 28);

// The table in use and its row count, process-wide. They must change together, as XCSbidi_init
// does, or the search would run past the end of a shorter table.
const Range* g_table = kDefault;
int g_table_size = sizeof kDefault / sizeof kDefault[0];

// Two-character pairs separated by ':', the form in which XCSmirror reads the list.
constexpr const char* kDefaultMirror = "():{}:[]:<>";
// Used by XCSmirror alone; the reordering swaps brackets through mirrored(), whose pairs are
// fixed, so XCSset_mirror_pairs has no effect on it.
std::string g_mirror = kDefaultMirror;

// Each name is padded to two characters so that the columns of trace_phase line up.
constexpr const char* kNames[] = {"L ", "R ", "EN", "ES", "ET", "AN", "CS", "B ", "SS", "WS", "ON"};

bool tracing() { return (al_debug_mask() & XCS_TRACE_BIT) != 0; }

// A word matches anywhere inside the name, so "ISO88598" also accepts "ISO88598_WIN32". A null
// name matches nothing.
bool contains_any(const char* name, std::initializer_list<const char*> words) {
  if (!name) return false;
  for (const char* w : words)
    if (std::strstr(name, w)) return true;
  return false;
}

// Either source is enough: the character-set name of the text mode or the character set of the
// current locale. Without a current locale only the first is looked at.
bool charset_is(std::initializer_list<const char*> words) {
  const XcsLocale* locale = XCScurrent_locale();
  return contains_any(XcsGetCharsetName(), words) ||
         (locale && contains_any(locale->charset, words));
}

// Which right-to-left rule applies, decided once per text.
enum class Rtl { kOld, kHebrew, kArabic, kNone };
// The old setting wins over the character set, and Hebrew is tested before Arabic.
Rtl rtl_rule() {
  if (xcs_old_bidi()) return Rtl::kOld;
  if (XCSis_hebrew_set()) return Rtl::kHebrew;
  if (XCSis_arabic_set()) return Rtl::kArabic;
  return Rtl::kNone;
}
// Every rule ends at 0xFF or below, so an escaped character never counts as right-to-left here,
// although the category tables give one escaped range the category R.
bool is_rtl(XcsWChar v, Rtl rule) {
  if (rule == Rtl::kOld) return v >= 0xE0 && v <= 0xFA;
  if (v < 155) return false;
  if (rule == Rtl::kHebrew) return v >= 0xE0 && v <= 0xFA;
  if (rule == Rtl::kArabic) return (v >= 0xA5 && v <= 0xFF) || (v >= 0x80 && v <= 0xA3);
  return false;
}

bool control_function(XcsWChar v) { return v >= 139 && v <= 154; }
bool line_drawing(XcsWChar v) { return v >= 128 && v <= 138; }

// A negative length means the whole string. Otherwise the text ends at the first NUL or after
// LENGTH bytes, whichever comes first, so S needs no NUL when a length is given. A null S counts
// as empty, which lets the callers skip their own test.
int input_length(const char* s, int length) {
  if (!s) return 0;
  if (length < 0) return static_cast<int>(std::strlen(s));
  return static_cast<int>(strnlen(s, static_cast<std::size_t>(length)));
}

// The character at P of a text with LEFT bytes left: its value and its
// bytes. An escape that does not fit or is broken counts as single bytes,
// so that every byte of the text stays in the output.
XcsWChar next_value(const unsigned char* p, int left, int* bytes) {
  // The test of the bytes left comes before xcs_escape_length, so an escape cut off by the end of
  // the text is not examined beyond it.
  if (p[0] == XCS_ESCAPE && left >= 4 && xcs_escape_length(p)) {
    *bytes = 4;
    // The casts come before the shifts because 0x9B shifted left by 24 does not fit in a signed
    // int. The bytes 9B 23 21 A1 give 0x9B2321A1.
    return static_cast<XcsWChar>(p[0]) << 24 | static_cast<XcsWChar>(p[1]) << 16 |
           static_cast<XcsWChar>(p[2]) << 8 | p[3];
  }
  *bytes = 1;
  // A stray 0x9B comes back as the value 155, which put_value writes as one byte again.
  return p[0];
}

// The inverse of next_value: it writes as many bytes as that function consumed, without a NUL. The
// caller provides the room, up to 4 bytes.
int put_value(char* out, XcsWChar v) {
  if (v < 256) {
    out[0] = static_cast<char>(v);
    return 1;
  }
  out[0] = static_cast<char>(v >> 24);
  out[1] = static_cast<char>(v >> 16);
  out[2] = static_cast<char>(v >> 8);
  out[3] = static_cast<char>(v);
  return 4;
}

// Applying it twice gives the character back, which reorder_resolved_levels relies on when a
// bracket is swapped in two passes.
XcsWChar mirrored(XcsWChar v) {
  switch (v) {
    case '(':
      return ')';
    case ')':
      return '(';
    case '<':
      return '>';
    case '>':
      return '<';
    case '[':
      return ']';
    case ']':
      return '[';
    case '{':
      return '}';
    case '}':
      return '{';
    default:
      return v;
  }
}

// The working record of one reordering.
struct Work {
  // The three arrays run in parallel, one entry per character, and lie in a single block that
  // XCSbidi_reverse_xcsmbs allocates and frees.
  XcsWChar* value;
  unsigned char* cat;
  // The embedding level: odd is right-to-left, even left-to-right, and 0 keeps a character out of
  // every reversal.
  unsigned char* level;
  int n;
};

// Prints three rows: characters ('.' for anything but printable ASCII), category names and levels.
// Every category must be a valid index of kNames.
void trace_phase(const Work& w, const char* label) {
  std::fprintf(stderr, "%s\n", label);
  for (int i = 0; i < w.n; ++i)
    std::fprintf(stderr, "%c  ", w.value[i] >= 0x20 && w.value[i] < 0x7F ? char(w.value[i]) : '.');
  std::fputc('\n', stderr);
  for (int i = 0; i < w.n; ++i) std::fprintf(stderr, "%2.2s ", kNames[w.cat[i]]);
  std::fputc('\n', stderr);
  for (int i = 0; i < w.n; ++i) std::fprintf(stderr, "%d ", w.level[i]);
  std::fputc('\n', stderr);
}

// Gives each character its starting level. Escape sequences and control functions get level 0; as
// their category is SS, no later phase raises it, so they keep their places and split the runs
// around them.
void resolve_explicit_levels(Work& w) {
  struct Entry {
    unsigned char level;
    bool override;
  } stack[XCS_BIDI_STACK_MAX];
  int top = 0;
  // The text starts at level 1, right-to-left. Left-to-right characters are lifted to 2 later, so
  // they are reversed twice and read forwards again.
  stack[0] = {1, false};
  int state = 0, count = 0;
  for (int i = 0; i < w.n; ++i) {
    // This test has to come first in the chain: the recogniser carries its state from value to
    // value and must see each one in order.
    if (XCSesc_state(w.value[i], &state, &count)) {
      w.level[i] = 0;
      w.cat[i] = SS;
    } else if (control_function(w.value[i])) {
      w.level[i] = 0;
    } else if (w.cat[i] == B) {
      // A new paragraph takes its level from its first strong character.
      unsigned char base = 0;
      for (int j = i + 1; j < w.n; ++j)
        if (w.cat[j] == L || w.cat[j] == R) {
          base = w.cat[j] == R;
          break;
        }
      w.level[i] = base;
      top = 0;
      stack[0] = {base, false};
      stack[++top] = {static_cast<unsigned char>(base + 1), false};
    } else {
      w.level[i] = stack[top].level;
      if (stack[top].override) w.cat[i] = (stack[top].level & 1) ? R : L;
    }
  }
}

// Settles numbers and the punctuation around them by looking at neighbours. The steps build on
// each other: separators inside numbers must have become EN before the terminators look at what
// stands beside them. Whatever is left turns into ON, since resolve_neutrals handles WS and ON
// only.
void resolve_weak_types(Work& w, bool trace) {
  unsigned char* c = w.cat;
  const int n = w.n;
  // In "3.5" the '.' (ES) stands between two EN and becomes EN, so the number stays in one piece.
  // In "1..2" neither dot has digits on both sides and both stay ES. The bounds leave out the
  // first and last character, which lack a neighbour.
  for (int i = 1; i + 1 < n; ++i)
    if (c[i] == ES && c[i - 1] == EN && c[i + 1] == EN) c[i] = EN;
  if (trace) trace_phase(w, "resolve_weak_type: after change_euro_numbers");
  // The same for CS, as in "12:30" or "1,000", except that both neighbours must be of the same
  // kind of number.
  for (int i = 1; i + 1 < n; ++i)
    if (c[i] == CS && c[i - 1] == c[i + 1] && (c[i - 1] == EN || c[i - 1] == AN)) c[i] = c[i - 1];
  if (trace) trace_phase(w, "resolve_weak_type: after change_seperators");
  // Terminators are taken as whole runs, judged by the category before and after the run. In
  // "5%-5" the run "%-" has EN on both sides and becomes EN. In "5% a" the '%' has EN and WS
  // beside it and becomes ON. A run that reaches the end of the text has no right neighbour and
  // stays ET until the last loop.
  for (int i = 1; i < n;) {
    if (c[i] != ET) {
      ++i;
      continue;
    }
    int j = i;
    while (j < n && c[j] == ET) ++j;
    if (j < n) {
      int left = c[i - 1], right = c[j];
      int to = ET;
      if (left == EN && right == EN) {
        to = EN;
      } else if (left == EN || right == EN) {
        // One side is a number, so the category on the other side decides.
        int other = left == EN ? right : left;
        if (other == AN || other == B || other == SS)
          to = EN;
        else if (other == L || other == R || other == ES || other == CS || other == WS ||
                 other == ON)
          to = ON;
      }
      for (int k = i; k < j; ++k) c[k] = static_cast<unsigned char>(to);
    }
    i = j;
  }
  if (trace) trace_phase(w, "resolve_weak_type: after change_terminators");
  for (int i = 0; i < n; ++i)
    if (c[i] == ES || c[i] == ET || c[i] == CS) c[i] = ON;
}

// Gives each run of WS and ON the direction of its surroundings: that of both sides when they
// agree, else that of the run's own level. At level 1 a blank between two Latin letters becomes L
// and stays with them, while one between a Latin and a Hebrew letter becomes R. With no direction
// on either side the run stays as it is.
void resolve_neutrals(Work& w) {
  unsigned char* c = w.cat;
  const int n = w.n;
  int last_strong = kNone;
  for (int i = 0; i < n;) {
    if (c[i] != WS && c[i] != ON) {
      if (c[i] == L || c[i] == R) last_strong = c[i];
      ++i;
      continue;
    }
    int j = i;
    while (j < n && (c[j] == WS || c[j] == ON)) ++j;
    // The level of the first character stands for the whole run. It also serves as the neighbour
    // at the start and the end of the text.
    const int own = (w.level[i] & 1) ? R : L;
    auto gives = [&](int category) {
      switch (category) {
        case L:
          return L;
        case R:
        case AN:
          return R;
        case EN:
          // A number has no direction of its own: it takes that of the last L or R before it, or
          // the run's own when there was none.
          return last_strong != kNone ? last_strong : own;
        default:
          return kNone;
      }
    };
    int left = i == 0 ? own : gives(c[i - 1]);
    int right = j == n ? own : gives(c[j]);
    int to = left == right ? left : own;
    if (to != kNone)
      for (int k = i; k < j; ++k) c[k] = static_cast<unsigned char>(to);
    i = j;
  }
}

// Lifts characters whose direction differs from that of their level. At the odd level 1, L and
// numbers go to 2 while R stays at 1. At an even level R goes up by one and numbers by two, so
// that numbers end on an even level and keep their digit order.
void resolve_implicit_levels(Work& w) {
  unsigned char* c = w.cat;
  unsigned char* lv = w.level;
  const int n = w.n;
  auto raise = [](unsigned char& level, int by, int cap) {
    // Stops at the cap without ever lowering a level: with a cap of C, C - 1 raised by 2 gives C,
    // and a level already above C is kept.
    level = static_cast<unsigned char>(level + by > cap ? (level > cap ? level : cap) : level + by);
  };
  for (int i = 0; i < n;) {
    if (lv[i] & 1) {
      if (c[i] == L || c[i] == EN || c[i] == AN) raise(lv[i], 1, XCS_BIDI_MAX_LEVEL);
      ++i;
    } else if (c[i] == R) {
      raise(lv[i++], 1, XCS_BIDI_MAX_LEVEL);
    } else if (c[i] == AN) {
      raise(lv[i++], 2, XCS_BIDI_MAX_LEVEL - 1);
    } else if (c[i] == EN) {
      int j = i;
      while (j < n && c[j] == EN && !(lv[j] & 1)) ++j;
      // Digits that directly follow an L belong to the left-to-right text and keep its level, as
      // does a run that ends the text.
      if ((i == 0 || c[i - 1] != L) && j < n)
        for (int k = i; k < j; ++k) raise(lv[k], 2, XCS_BIDI_MAX_LEVEL - 1);
      i = j;
    } else {
      ++i;
    }
  }
}

// Reverses every run at or above a level, from the highest level down to the lowest odd one. With
// X and Y right-to-left, "abXY" has the levels 2 2 1 1: pass 2 gives "baXY", pass 1 gives "YXab".
void reorder_resolved_levels(Work& w) {
  if (w.n == 0) return;
  int high = 0, low = XCS_BIDI_MAX_LEVEL;
  for (int i = 0; i < w.n; ++i) {
    if (w.level[i] > high) high = w.level[i];
    if (w.level[i] < low) low = w.level[i];
  }
  // Passes below the lowest odd level would only turn left-to-right text round: levels 0 to 2 need
  // the passes 2 and 1, while a text wholly at level 2 needs none.
  const int lowest_odd = (low & 1) ? low : low + 1;
  for (int h = high; h >= lowest_odd; --h) {
    for (int i = 0; i < w.n;) {
      if (w.level[i] < h) {
        ++i;
        continue;
      }
      // The decrement merges the run into the next lower level for the next pass. In pass H no
      // level exceeds H, so all levels in a run are equal and need not be moved along with the
      // values.
      int j = i;
      while (j < w.n && w.level[j] >= h) --w.level[j++];
      for (int a = i, b = j - 1; a < b; ++a, --b) {
        XcsWChar t = w.value[a];
        // Brackets change shape as they change sides, so that they still enclose the same text. A
        // second swap restores the shape for left-to-right runs.
        w.value[a] = mirrored(w.value[b]);
        w.value[b] = mirrored(t);
      }
      i = j;
    }
  }
}

// memmove, as OUT may overlap S. OUT needs N + 1 bytes.
void copy_text(char* out, const char* s, int n) {
  if (n > 0) std::memmove(out, s, static_cast<std::size_t>(n));
  out[n] = '\0';
}

}  // namespace

const char* XCSbidi_category_name(int category) {
  return category >= 0 && category <= ON ? kNames[category] : "??";
}

// Chooses the table from the current locale, so it has to run again after a change of locale. In
// embedded mode and in registry-environment mode the table is left as it is.
void XCSbidi_init() {
  if (al_embedded_mode() || al_registry_env_mode()) return;
  auto print = [](const char* title, const Range* t, int size) {
    std::fprintf(stderr, "Bidicategory for %s\n", title);
    for (int i = 0; i < size; ++i)
      std::fprintf(stderr, "From: %08x to: %08x cat=%2.2s\n", static_cast<unsigned>(t[i].first),
                   static_cast<unsigned>(t[i].last), kNames[t[i].category]);
  };
  // Back to the default first, so that no Hebrew or Arabic table survives a switch to a locale
  // without one.
  g_table = kDefault;
  g_table_size = sizeof kDefault / sizeof kDefault[0];
  if (tracing()) print("Default", g_table, g_table_size);
  // Only a locale with the BIDI field set and an internal factor other than 4 gets a table of its
  // own.
  if (!XCSlocale_has_bidi() || XCSget_ifactor() == 4) return;
  if (XCSis_arabic_set()) {
    g_table = kArabic;
    g_table_size = sizeof kArabic / sizeof kArabic[0];
  } else if (XCSis_hebrew_set()) {
    g_table = kHebrew;
    g_table_size = sizeof kHebrew / sizeof kHebrew[0];
  } else {
    return;
  }
  if (tracing()) print("Constructed table for BIDI", g_table, g_table_size);
}

// A binary search. For '5' (0x35) in the default table of 25 rows it looks at row 12 (0x80), row 5
// (0x2C) and row 8 (0x30 to 0x39) and returns EN. '!' lies between two rows and gives ON.
int XCSbidi_category(XcsWChar value) {
  int lo = 0, hi = g_table_size - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (value < g_table[mid].first)
      hi = mid - 1;
    else if (value > g_table[mid].last)
      lo = mid + 1;
    else
      return g_table[mid].category;
  }
  return ON;
}

// Returns the bytes written without the NUL, or -1 for a null OUT or when no memory is available;
// in the latter case OUT gets the text unchanged. OUT needs the text's length plus one. The text
// is read completely before OUT is written. At most XCS_BIDI_MAX_CHARS characters are taken over.
int XCSbidi_reverse_xcsmbs(char* out, const char* s, long memory_id, int length) {
  if (!out) return -1;
  const int bytes = input_length(s, length);
  const bool trace = tracing();
  if (trace) std::fputs("\nbefore XCSbidi_reverse_xcsmbs\n", stderr);
  // One character per byte at most, and no more than the record holds.
  const int room = bytes < XCS_BIDI_MAX_CHARS ? bytes : XCS_BIDI_MAX_CHARS;
  // Each character takes 4 bytes of value, 1 of category and 1 of level: 10 characters need 61
  // bytes. The extra byte keeps the size above zero for an empty text.
  const long size = static_cast<long>(room) * (sizeof(XcsWChar) + 2) + 1;
  const int flags = MAL_FREEABLE | (memory_id == 0   ? MAL_BASE0
                                    : memory_id == 1 ? MAL_BASE1
                                                     : MAL_BY_ID);
  void* block = mal_malloc(size, "logic/lib/mb/xcs_bidi@reorder", flags, memory_id, nullptr);
  if (!block) {
    copy_text(out, s ? s : "", bytes);
    return -1;
  }
  Work w{static_cast<XcsWChar*>(block), nullptr, nullptr, 0};
  // The values come first in the block because they need alignment; the byte arrays behind them do
  // not.
  w.cat = reinterpret_cast<unsigned char*>(w.value + room);
  w.level = w.cat + room;

  auto* p = reinterpret_cast<const unsigned char*>(s);
  for (int i = 0; i < bytes && w.n < room;) {
    int used;
    XcsWChar v = next_value(p + i, bytes - i, &used);
    w.value[w.n] = v;
    w.cat[w.n] = static_cast<unsigned char>(XCSbidi_category(v));
    w.level[w.n++] = 0;
    i += used;
  }
  // The order of the phases is fixed. The neutrals need the starting levels and the separators
  // already turned into ON, the implicit levels need the neutrals settled as L or R, and the
  // reordering uses up the levels.
  resolve_explicit_levels(w);
  if (trace) trace_phase(w, "after resolve_explicit_levels");
  resolve_weak_types(w, trace);
  if (trace) trace_phase(w, "after resolve_weak_type");
  resolve_neutrals(w);
  if (trace) trace_phase(w, "after resolve_neutrals");
  resolve_implicit_levels(w);
  if (trace) trace_phase(w, "after resolve_implicit_levels");
  reorder_resolved_levels(w);
  if (trace) trace_phase(w, "after reorder_resolved_levels");

  // A character takes as many bytes in the output as in the input, so the
  // output never outgrows the text.
  int o = 0;
  for (int i = 0; i < w.n; ++i) o += put_value(out + o, w.value[i]);
  out[o] = '\0';
  mal_free(block, "logic/lib/mb/xcs_bidi@reorder");
  if (trace) {
    // Built from the byte count because S need not end with a NUL at LENGTH.
    std::string input(s ? s : "", static_cast<std::size_t>(bytes));
    std::fprintf(stderr, "Input : %s\n", input.c_str());
    std::fprintf(stderr, "Output: %s\n", out);
    std::fputs("after XCSbidi_reverse_xcsmbs\n", stderr);
  }
  return o;
}

// Reverses the text without regard to direction, keeping multibyte characters and escape sequences
// whole. With F a control function, "abFc" becomes "cbFa": F keeps its slot and the others fill
// the rest backwards. Returns the bytes written, or -1 for a null OUT or too many control
// functions.
int XCSreverse_xcsmbs(char* out, const char* s, int length) {
  if (!out) return -1;
  const int bytes = input_length(s, length);
  if (!bytes) {
    out[0] = '\0';
    return 0;
  }
  // The units of the text as byte ranges: characters, whole escape
  // sequences and control functions.
  struct Unit {
    int start, size;
    bool control;
  };
  // A copy, so that OUT may be the same buffer as S: the output is written while the units are
  // still being read.
  std::string copy(s, static_cast<std::size_t>(bytes));
  auto* p = reinterpret_cast<const unsigned char*>(copy.data());
  std::vector<Unit> units(static_cast<std::size_t>(bytes));
  int n = 0, controls = 0;
  bool special = false;
  int state = 0, count = 0;
  for (int i = 0; i < bytes;) {
    int used;
    XcsWChar v = next_value(p + i, bytes - i, &used);
    int esc = XCSesc_state(v, &state, &count);
    // The sequence's ESC has already opened a unit, so the rest of it is added there and the
    // sequence moves as one block.
    if (esc == 2 && n > 0) {
      units[n - 1].size += used;  // inside a sequence: part of its unit
    } else {
      bool control = !esc && control_function(v);
      units[n++] = {i, used, control};
      controls += control;
      // Stays false for text without escape sequences and control functions, which spares the loop
      // below its tests.
      special |= esc || control;
    }
    i += used;
  }
  // Reported as a warning; OUT still receives the text in its original order.
  if (controls > XCS_REVERSE_MAX_CF) {
    xcs_error("XCSreverse_xcsmbs", 2, 45, XCS_REVERSE_MAX_CF);
    copy_text(out, copy.data(), bytes);
    return -1;
  }
  // The other units in reverse order fill the places that are not control
  // functions; the control functions stay where they stood.
  int o = 0;
  for (int slot = 0, from = n - 1; slot < n; ++slot) {
    const Unit* u = &units[slot];
    if (!special || !u->control) {
      while (special && units[from].control) --from;
      u = &units[from--];
    }
    std::memcpy(out + o, p + u->start, static_cast<std::size_t>(u->size));
    o += u->size;
  }
  out[o] = '\0';
  return o;
}

// Works the other way round from the level-based reordering: right-to-left characters stay as they
// are and the runs between them are reversed. With X and Y right-to-left, "ab cd XY" becomes "dc
// ba XY". Blanks at either end of the text keep their places. A null OUT gives -1.
int XCSreverse_old(char* out, const char* s, int length) {
  if (!out) return -1;
  const int bytes = input_length(s, length);
  const int room = bytes < XCS_BIDI_MAX_CHARS ? bytes : XCS_BIDI_MAX_CHARS;
  std::vector<XcsWChar> value(static_cast<std::size_t>(room));
  std::vector<bool> fixed(static_cast<std::size_t>(room));
  const Rtl rule = rtl_rule();
  auto* p = reinterpret_cast<const unsigned char*>(s);
  int n = 0, state = 0, count = 0;
  for (int i = 0; i < bytes && n < room;) {
    int used;
    XcsWChar v = next_value(p + i, bytes - i, &used);
    int esc = XCSesc_state(v, &state, &count);
    value[n] = v;
    // Fixed characters are copied in place and end a run. Values inside an escape sequence are
    // among them, since reversing them would destroy the sequence.
    fixed[n++] = esc || is_rtl(v, rule) || control_function(v) || line_drawing(v);
    i += used;
  }
  // A text of blanks only gives LEAD equal to N, and the first loop below writes all of it.
  int lead = 0, end = n;
  while (lead < n && value[lead] == ' ') ++lead;
  while (end > lead && value[end - 1] == ' ') --end;
  int o = 0;
  for (int i = 0; i < lead; ++i) o += put_value(out + o, value[i]);
  for (int i = lead; i < end;) {
    if (fixed[i] || value[i] == ' ') {
      o += put_value(out + o, value[i++]);
      continue;
    }
    int j = i;
    while (j < end && !fixed[j]) ++j;
    // Blanks at the end of a run are written after the reversed part, so the gap before the next
    // fixed character stays where it was. The run starts with a non-blank, so K stays above I.
    int k = j;
    while (k > i && value[k - 1] == ' ') --k;
    for (int m = k - 1; m >= i; --m) o += put_value(out + o, value[m]);
    for (int m = k; m < j; ++m) o += put_value(out + o, value[m]);
    i = j;
  }
  for (int i = end; i < n; ++i) o += put_value(out + o, value[i]);
  out[o] = '\0';
  return o;
}

// Fed one value at a time; the caller keeps STATE and COUNT, both 0 at the start. Returns 1 for
// the ESC, 2 for a later value of a sequence and 0 for ordinary text. State 1 follows the ESC,
// state 2 counts down the remaining values, and states 3 to 5 read two values and then a length.
int XCSesc_state(XcsWChar value, int* state, int* count) {
  if (!state || !count) return 0;
  switch (*state) {
    case 0:
      if (value != 27) return 0;
      *state = 1;
      return 1;
    case 1:
      // The value after the ESC sets the length: 19, 21 and 100 take one more value, 20 takes two,
      // 22 to 25 lead to a counted sequence, and 48 to 55 end it at once. Anything else is
      // ordinary text, although the ESC before it was already reported as 1.
      if (value == 19 || value == 21 || value == 100) {
        *state = 2;
        *count = 1;
      } else if (value == 20) {
        *state = 2;
        *count = 2;
      } else if (value >= 22 && value <= 25) {
        *state = 3;
      } else if (value >= 48 && value <= 55) {
        *state = 0;
      } else {
        *state = 0;
        return 0;
      }
      return 2;
    case 3:
    // The two values between the introducer and the length are passed over unread.
    case 4:
      ++*state;
      return 2;
    case 5: {
      // The value less 32 counts the values that follow; a count that is
      // not positive ends the sequence here.
      long long more = static_cast<long long>(value) - 32;
      // Calculated in long long and capped, because an escaped character here would be a number
      // too large for an int. As an example, 35 announces three more values.
      if (more > XCS_BIDI_MAX_CHARS * 4LL) more = XCS_BIDI_MAX_CHARS * 4LL;
      *count = more > 0 ? static_cast<int>(more) : 0;
      *state = *count > 0 ? 2 : 0;
      return 2;
    }
    case 2:
      if (--*count <= 0) {
        *count = 0;
        *state = 0;
      }
      return 2;
    // A state that this function never sets is cleared, so that the next value starts afresh.
    default:
      *state = 0;
      *count = 0;
      return 0;
  }
}

// Null restores the default pairs and the word "empty" turns mirroring off. The text is copied, so
// the caller need not keep it.
void XCSset_mirror_pairs(const char* text) {
  if (!text)
    g_mirror = kDefaultMirror;
  else if (!std::strcmp(text, "empty"))
    g_mirror.clear();
  else
    g_mirror = text;
}

// Swaps paired characters in place, without reordering; stops at LENGTH bytes or at the NUL.
void XCSmirror(char* s, int length) {
  if (!s || g_mirror.empty()) return;
  auto* p = reinterpret_cast<unsigned char*>(s);
  for (int i = 0; i < length && p[i];) {
    // Skipped as a whole: a later byte of an escaped character may have the value of a bracket and
    // must not change.
    if (int escape = xcs_escape_length(p + i)) {
      i += escape;
      continue;
    }
    // The pairs are the two-character parts of the list between its ':'.
    for (std::size_t at = 0; at < g_mirror.size();) {
      std::size_t colon = g_mirror.find(':', at);
      std::size_t end = colon == std::string::npos ? g_mirror.size() : colon;
      // Parts of any other length are ignored.
      if (end - at == 2) {
        auto a = static_cast<unsigned char>(g_mirror[at]);
        auto b = static_cast<unsigned char>(g_mirror[at + 1]);
        if (p[i] == a || p[i] == b) {
          p[i] = p[i] == a ? b : a;
          // The first pair that matches settles it; going on could swap the character back through
          // a later pair.
          break;
        }
      }
      at = end + 1;
    }
    ++i;
  }
}

bool XCSis_hebrew_set() { return charset_is({"ISO_BIN8", "ISO88598", "ISO88598_WIN32"}); }
bool XCSis_arabic_set() { return charset_is({"ISO_BIN6", "ISO88596", "ISO88596_WIN32"}); }

bool XCSlocale_has_bidi() {
  const XcsLocale* locale = XCScurrent_locale();
  return locale && locale->bidi;
}

// Works out the rule at each call; the functions for whole texts do so once and then test each
// character.
bool XCSis_rtl_char(XcsWChar value) { return is_rtl(value, rtl_rule()); }
// Independent of locale and character set, unlike XCSis_rtl_char.
bool XCSis_hebrew_letter(XcsWChar value) { return value >= 0xE0 && value <= 0xFA; }

bool XCShas_rtl(const char* s, int length) {
  const int bytes = input_length(s, length);
  const Rtl rule = rtl_rule();
  auto* p = reinterpret_cast<const unsigned char*>(s);
  for (int i = 0; i < bytes;) {
    int used;
    if (is_rtl(next_value(p + i, bytes - i, &used), rule)) return true;
    i += used;
  }
  return false;
}

// Ends at COUNT values or at a 0, whichever comes first.
bool XCShas_rtl_wide(const XcsWChar* w, int count) {
  if (!w) return false;
  const Rtl rule = rtl_rule();
  for (int i = 0; i < count && w[i]; ++i)
    if (is_rtl(w[i], rule)) return true;
  return false;
}

// Applies the 0xE0 to 0xFA test whatever the locale and the old-bidi setting say.
bool XCShas_rtl_old(const char* s, int length) {
  const int bytes = input_length(s, length);
  auto* p = reinterpret_cast<const unsigned char*>(s);
  for (int i = 0; i < bytes;) {
    int used;
    if (is_rtl(next_value(p + i, bytes - i, &used), Rtl::kOld)) return true;
    i += used;
  }
  return false;
}

// Writes a formatted text to standard error: mode 1 converts it to the native character set, mode
// 2 spells out special characters, and any other mode writes the XCS bytes as they are. Each stage
// is cut at 1023 bytes.
void XCSdebug_print(int mode, const char* format, ...) {
  if (!format) return;
  constexpr int kSize = 1024;
  char protected_format[kSize], formatted[kSize], text[kSize];
  // A byte of an escaped character can be '%' (0x25), as in 0x9B25A1A1, and vsnprintf would take
  // it for a conversion. It is hidden before formatting and restored afterwards.
  XCSprotect_percent(protected_format, format, kSize, 1);
  va_list args;
  va_start(args, format);
  std::vsnprintf(formatted, kSize, protected_format, args);
  va_end(args);
  XCSprotect_percent(text, formatted, kSize, 0);
  if (mode == 1) {
    char native[kSize];
    MbxlateControl c{-1, -1, kSize - 1, 0, 0, 0};
    int result = MbxlateXcsToNative(text, native, &c);
    // The capacity field is read back as the number of bytes produced and held within the buffer
    // for the NUL; a failed conversion prints nothing.
    int n = result == -1 || c.capacity < 0 ? 0 : c.capacity < kSize ? c.capacity : kSize - 1;
    native[n] = '\0';
    std::fputs(native, stderr);
    return;
  }
  if (mode != 2) {
    std::fputs(text, stderr);
    return;
  }
  std::string readable;
  char item[32];
  auto add = [&](XcsWChar v) {
    if (v == '\n') {
      readable += '\n';
      return;
    }
    // The order of the tests matters, as the last two catch what the earlier ones leave. 1 prints
    // as "^A", 0xE0 as "<e0>", 139 as "CF(139)", and 127, which has no test of its own, as
    // "<7f?>".
    if (v <= 30)
      std::snprintf(item, sizeof item, "^%c", static_cast<char>(v + 64));
    else if (v >= 32 && v <= 126)
      std::snprintf(item, sizeof item, "%c", static_cast<char>(v));
    else if (v >= 160 && v <= 255)
      std::snprintf(item, sizeof item, "<%02x>", static_cast<unsigned>(v));
    else if (control_function(v))
      std::snprintf(item, sizeof item, "CF(%d)", static_cast<int>(v));
    else if (line_drawing(v))
      std::snprintf(item, sizeof item, "LDC(%d)", static_cast<int>(v));
    else if (v >= XCS_KEY_FIRST && v <= XCS_KEY_LAST)
      std::snprintf(item, sizeof item, "[KEY:%d]", static_cast<int>(v));
    else if ((v >> 24) == XCS_ESCAPE)
      std::snprintf(item, sizeof item, "[%4x]", static_cast<unsigned>(v));
    else if (v > 254)
      std::snprintf(item, sizeof item, "<%4x?>", static_cast<unsigned>(v));
    else
      std::snprintf(item, sizeof item, "<%02x?>", static_cast<unsigned>(v));
    readable += item;
  };
  auto* p = reinterpret_cast<const unsigned char*>(text);
  const int bytes = static_cast<int>(std::strlen(text));
  int state = 0, count = 0;
  bool in_sequence = false;
  for (int i = 0; i < bytes;) {
    int used;
    XcsWChar v = next_value(p + i, bytes - i, &used);
    i += used;
    int esc = XCSesc_state(v, &state, &count);
    // The ESC was followed by a value that starts no known sequence, so the bracket is closed
    // before that value is printed as ordinary text.
    if (in_sequence && esc != 2) {
      readable += ']';
      in_sequence = false;
    }
    if (esc == 1) {
      readable += "[ESC:";
      in_sequence = true;
      continue;
    }
    add(v);
    // State 0 after a value of the sequence means that it was the last one: ESC, 19, 'x' prints as
    // "[ESC:^Sx]".
    if (in_sequence && state == 0) {
      readable += ']';
      in_sequence = false;
    }
  }
  // The text ended in the middle of a sequence.
  if (in_sequence) readable += ']';
  std::fputs(readable.c_str(), stderr);
}
