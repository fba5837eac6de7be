// The default converters: text to Boolean, Dimension, Color and FontSet.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ts_error.h"
#include "ts_resource.h"

namespace {

const TsrmDisplayHooks* g_hooks = nullptr;

constexpr const char kParams[] =
    "(void * , const TsrmValue * , const Cardinal * , const TsrmValue * , TsrmValue * , "
    "TsPointer *\t\t)";

// The method text of converter NAME: its name and its parameter list.
struct MethodText {
  char text[160];
  explicit MethodText(const char* name) {
    std::size_t n = std::strlen(name);
    std::memcpy(text, name, n);
    std::memcpy(text + n, kParams, sizeof kParams);
  }
};

void report(const char* converter, const char* first, const char* text, const char* last) {
  MethodText method(converter);
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(0, "TsrmTypeBase", method.text, "rmtype", __LINE__);
  e << first << text << last;
  e.flush();
}

const char* textOf(const TsrmValue* from) {
  return from && from->addr ? static_cast<const char*>(from->addr) : "";
}

void lowerCopy(char* out, const char* text, std::size_t most) {
  std::size_t i = 0;
  for (; i < most && text[i]; ++i)
    out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  out[i] = '\0';
}

// Whether TO is a field of exactly WIDTH bytes. A converter writes the
// width of its type and nothing else: a field of another width would take
// bytes past its end or keep stale ones.
bool isField(const TsrmValue* to, Cardinal width) { return to && to->addr && to->size == width; }

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void TsrmSetDisplayHooks(const TsrmDisplayHooks* hooks) { g_hooks = hooks; }

Boolean TsStringToBoolean(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                          TsrmValue* to, TsPointer*) {
  const char* text = textOf(from);
  char head[6];
  lowerCopy(head, text, 5);
  int value = std::strcmp(head, "false") == 0 ? 0 : std::strcmp(head, "true") == 0 ? 1 : -1;
  if (value < 0 || !isField(to, 1)) {
    report("StringToBoolean", "Cannot convert ", text, " from String to Boolean");
    return false;
  }
  tsStoreValue(to->addr, 1, value);
  return true;
}

Boolean TsStringToDimension(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                            TsrmValue* to, TsPointer*) {
  // A signed decimal: leading blanks and a sign, digits up to the first
  // non-digit; a value beyond 32 bits is held at the 32-bit limit.
  const char* text = textOf(from);
  const char* p = text;
  while (isBlank(*p)) ++p;
  // One resource keeps its Dimension in two bytes: it takes a value that
  // two bytes hold, signed or not, and refuses any other.
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  bool ok = isDigit(*digits) && (isField(to, 4) || isField(to, 2));
  long long v = 0;
  if (ok) {
    errno = 0;
    v = std::strtoll(p, nullptr, 10);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    if (to->size == 2 && (v < INT16_MIN || v > UINT16_MAX)) ok = false;
  }
  if (!ok) {
    report("StringToDimension", "Cannot convert ", text, " from String to Dimension");
    return false;
  }
  tsStoreValue(to->addr, to->size, static_cast<TsArgVal>(static_cast<std::int32_t>(v)));
  return true;
}

Boolean TsStringToColor(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                        TsrmValue* to, TsPointer*) {
  const char* text = textOf(from);
  TsPixel pixel = 0;
  if (!isField(to, sizeof pixel)) {
    report("StringToColor", "Cannot convert ", text, " from String to TsPixel");
    return false;
  }
  if (text[0] == '#') {
    // "#" and exactly six characters, read as hexadecimal up to the first
    // character that is not a hexadecimal digit.
    if (std::strlen(text) != 7 || !std::isxdigit(static_cast<unsigned char>(text[1]))) {
      report("StringToColor", "Cannot convert ", text, " from String to TsPixel");
      return false;
    }
    std::uint32_t rgb = 0;
    for (const char* p = text + 1; *p && std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
      int c = std::tolower(static_cast<unsigned char>(*p));
      rgb = rgb * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (!g_hooks || !g_hooks->allocRgb) {
      report("StringToColor", "Display information has not been initialized yet", "", "");
      return false;
    }
    if (!g_hooks->allocRgb(rgb, &pixel)) {
      report("StringToColor", "Cannot convert ", text, " from String to TsPixel");
      return false;
    }
  } else {
    if (!g_hooks || !g_hooks->colorsReady || !g_hooks->colorsReady() || !g_hooks->namedPixel) {
      report("StringToColor", "Display information has not been initialized yet", "", "");
      return false;
    }
    char name[32];
    lowerCopy(name, text, 31);
    int index = 0;
    while (index < kTsColorNameCount && std::strcmp(name, kTsColorNames[index]) != 0) ++index;
    if (index == kTsColorNameCount) {
      report("StringToColor", "Cannot convert ", text, " from String to TsPixel");
      return false;
    }
    pixel = g_hooks->namedPixel(index);
  }
  tsStoreValue(to->addr, 4, static_cast<TsArgVal>(pixel));
  return true;
}

Boolean TsStringToFontSet(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                          TsrmValue* to, TsPointer*) {
  const char* text = textOf(from);
  bool variable = std::strcmp(text, "TsDefaultFontSet") == 0;
  bool fixed = std::strcmp(text, "TsDefaultFontSetFixed") == 0;
  TsFontSetRec* set = nullptr;
  if ((variable || fixed) && isField(to, sizeof set) && g_hooks && g_hooks->defaultFontSet)
    set = g_hooks->defaultFontSet(fixed);
  if (!set) {
    report("StringToFontSet", "Cannot convert ", text, " from String to FontSet");
    return false;
  }
  std::memcpy(to->addr, &set, sizeof set);
  return true;
}
