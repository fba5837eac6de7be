// Text routines of the library: the exported ones for the host, the
// internal trims and splits of the other steps, and the reversible text
// scrambler.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_alloc.h"
#include "qap_int.h"
#include "qap_sys.h"

#define QAP_STR2(x) #x
// The extra level makes the preprocessor expand __LINE__ before it is quoted; QAP_STR2(__LINE__)
// alone would give the text "__LINE__".
#define QAP_STR(x) QAP_STR2(x)
#define QAP_TAG __FILE__ "@" QAP_STR(__LINE__)

namespace qap {
namespace {

// The built-in scrambler key: 20 ASCII letters, the same on both sides.
constexpr char kBuiltinKey[] = "QorInstallScrambleKy";
static_assert(sizeof kBuiltinKey == 21);

// Returns a terminated copy that the caller owns and releases with mal_free, or null when the
// allocation fails. Empty text gives an allocated empty string, not null.
char* alloc_text(std::string_view s) {
  char* p = static_cast<char*>(
      mal_malloc(static_cast<long>(s.size() + 1), QAP_TAG, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  if (!p) return nullptr;
  if (!s.empty()) std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}

// Folds key bytes 128 to 255 down to 1 to 128, so 200 becomes 73. Both directions must use the
// same folding or the text does not come back.
int key_value(unsigned char k) { return k >= 128 ? k - 127 : k; }

// The key to use: the caller's, or the default copied into the caller's
// buffer (21 bytes) when it is empty.
std::string take_key(char* key) {
  // A key given by the caller is used whole, whatever its length. With a null key the default is
  // used without being handed back.
  if (key && *key) return key;
  std::string k = default_scramble_key();
  if (key) copy_to(key, 21, k);
  return k;
}

}  // namespace

std::string default_scramble_key() {
  std::string v;
  // An override counts only with 1 to 20 ASCII letters, since take_key copies the result into a
  // buffer of 21 bytes; otherwise the built-in key is used.
  if (get_env("QAP_SCRAMBLE_KEY", &v) && !v.empty() && v.size() <= 20) {
    bool letters = true;
    for (char c : v)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) letters = false;
    if (letters) return v;
  }
  return kBuiltinKey;
}

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Only ASCII letters are folded, independent of the locale; other bytes must match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool parse_decimal(std::string_view text, bool plus, int32_t* value) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || (plus && text.front() == '+'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // At most ten digits, leading zeros included, keep the sum far inside long long. The range is
  // tested after the sign is applied, so -2147483648 passes and 2147483648 fails. A failure leaves
  // VALUE untouched.
  if (text.empty() || text.size() > 10) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

void trim_trailing_char(char* text, char c) {
  if (!text) return;
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == c) text[--n] = '\0';
}

void trim_trailing_blanks(char* text) { trim_trailing_char(text, ' '); }

void trim_blanks(char* text) {
  if (!text) return;
  trim_trailing_blanks(text);
  std::size_t lead = 0;
  while (text[lead] == ' ') ++lead;
  // The regions overlap, hence memmove; the added 1 moves the terminator along.
  if (lead) std::memmove(text, text + lead, std::strlen(text + lead) + 1);
}

void cut_at_newline(char* text) {
  if (char* p = text ? std::strchr(text, '\n') : nullptr) *p = '\0';
}

// OUT needs 13 bytes. "ab c" becomes "ab_c________"; longer text is cut at 12 characters, and null
// gives 12 underscores.
void pad_with_underscores(const char* text, char* out) {
  std::size_t i = 0;
  for (; text && text[i] && i < 12; ++i) out[i] = text[i] == ' ' ? '_' : text[i];
  for (; i < 12; ++i) out[i] = '_';
  out[12] = '\0';
}

// "a_b c_d" gives "a", "b" and "c", and the rest is dropped. A missing part becomes an allocated
// empty string. A null output pointer skips its part but still consumes it. The caller frees the
// results.
void split_underscore_parts(const char* text, char** p1, char** p2, char** p3) {
  std::string_view rest(text ? text : "");
  char** outs[] = {p1, p2, p3};
  for (char** out : outs) {
    std::size_t p = rest.find_first_of("_ ");
    std::string_view part = rest.substr(0, p);
    if (out) *out = alloc_text(part);
    rest = p == std::string_view::npos ? std::string_view() : rest.substr(p + 1);
  }
}

int split_comma_list(const char* text, char*** parts) {
  *parts = nullptr;
  if (!text || !*text) return 2;
  std::string_view t(text);
  int count = 1;
  for (char c : t)
    if (c == ',') ++count;
  // A comma at the very end opens no further part: "a,b," counts 3 and is lowered to 2, while
  // "a,,b" keeps its empty middle part.
  if (t.back() == ',') --count;
  char** arr = static_cast<char**>(mal_malloc(static_cast<long>(count * sizeof(char*)), QAP_TAG,
                                              MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!arr) return 0;
  for (int i = 0; i < count; ++i) {
    std::size_t p = t.find(',');
    arr[i] = alloc_text(t.substr(0, p));
    t = p == std::string_view::npos ? std::string_view() : t.substr(p + 1);
  }
  *parts = arr;
  return count;
}

// COUNT must be the one split_comma_list returned with this array; the strings go first because
// the array holds their pointers.
void free_parts(char** parts, int count) {
  if (!parts) return;
  for (int i = 0; i < count; ++i) mal_free(parts[i], QAP_TAG);
  mal_free(parts, QAP_TAG);
}

// PATH itself is rewritten to the target's separator. LAST keeps its leading separator:
// "/inst/bin\n" with REMOTE gives "/inst" and "/bin", and returns 4. DIR and LAST are each filled
// up to a limit of 500. Without a separator both are empty and the result is 0.
int split_path_last(char* path, bool remote, char* dir, char* last) {
  char from = remote ? '\\' : '/', to = remote ? '/' : '\\';
  for (char* p = path; *p; ++p)
    if (*p == from) *p = to;
  dir[0] = last[0] = '\0';
  const char* sep = std::strrchr(path, to);
  if (!sep) return 0;
  copy_to(dir, 500, std::string_view(path, static_cast<std::size_t>(sep - path)));
  copy_to(last, 500, sep);
  std::size_t n = std::strlen(last);
  while (n > 0 && (last[n - 1] == '\n' || last[n - 1] == '\r' || last[n - 1] == to))
    last[--n] = '\0';
  return static_cast<int>(n);
}

}  // namespace qap

using namespace qap;

QAP_API void ReplaceString(char* text, const char* pattern, const char* replacement) {
  if (!text || !pattern || !*pattern) return;
  char* at = std::strstr(text, pattern);
  if (!at) return;
  std::size_t plen = std::strlen(pattern), rlen = replacement ? std::strlen(replacement) : 0;
  // Only the first match is replaced. The tail moves first, or a longer replacement would
  // overwrite it; the caller's buffer must have room for that growth.
  std::memmove(at + rlen, at + plen, std::strlen(at + plen) + 1);
  if (rlen) std::memcpy(at, replacement, rlen);
}

QAP_API char* QapMBstrcpy(char* destination, const char* source, int size) {
  if (!destination || size <= 0) return destination;
  int i = 0;
  while (source && source[i] && i < size - 1) {
    if (sys::is_lead_byte(static_cast<unsigned char>(source[i]))) {
      // A two-byte character needs room for both bytes and the terminator: with SIZE 4 and two
      // bytes already copied, it is left out.
      if (!source[i + 1] || i + 2 > size - 1) break;  // never half a character
      destination[i] = source[i];
      destination[i + 1] = source[i + 1];
      i += 2;
    } else {
      destination[i] = source[i];
      ++i;
    }
  }
  destination[i] = '\0';
  return destination;
}

// Null equals nothing, so two null pointers also give 0.
QAP_API int QapStrEq(const char* a, const char* b) {
  return a && b && std::strcmp(a, b) == 0 ? 1 : 0;
}

QAP_API int QapRemoveBetween(const char* source, char* destination, char open, char close) {
  if (!source || !destination) return 0;
  bool inside = false;
  char* out = destination;
  for (const char* p = source; *p; ++p) {
    // Testing the closing character first lets OPEN and CLOSE be the same, as with quotes. Pairs
    // do not nest: "a(b(c)d)e" gives "ad)e". An unclosed OPEN drops the rest.
    if (inside) {
      if (*p == close) inside = false;
    } else if (*p == open) {
      inside = true;
    } else {
      *out++ = *p;
    }
  }
  *out = '\0';
  return static_cast<int>(std::strlen(source));
}

// CODE needs three bytes for each byte of PLAIN plus a terminator. It is written only on success,
// though an empty KEY buffer may already have been filled.
QAP_API int QapEncrypt(const char* plain, char* key, char* code) {
  if (!plain || !*plain || !code) return 0;
  std::string k = take_key(key);
  std::string out;
  unsigned c = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(plain); *p; ++p) {
    int b = *p;
    // Bytes up to 13 pass unchanged and use no key letter. Scrambled ones get at least 14 added,
    // so the decoder can tell the two apart. With the key letter "Q" (81), a first "A" (65) gives
    // 16, plus 20 is 36, written as " 36".
    if (b > 13) {
      int r = (b ^ key_value(static_cast<unsigned char>(k[c % k.size()]))) & 0xFF;
      r += c % 2 == 0 ? 20 : 14;
      // The decoder accepts no group above 255, so such a sum fails the whole call.
      if (r > 255) return 0;
      b = r;
      ++c;
    }
    char group[8];
    std::snprintf(group, sizeof group, "%3d", b);
    out += group;
  }
  // The host scrambles passwords: neither form may reach a log line.
  add_secret(plain);
  add_secret(out);
  std::memcpy(code, out.c_str(), out.size() + 1);
  return 1;
}

QAP_API int QapDecrypt(const char* code, char* key, char* plain) {
  if (!code || !*code || !plain) return 0;
  // Seven characters make two complete groups and a third of one character.
  std::size_t len = std::strlen(code), complete = len / 3, groups = (len + 2) / 3;
  // Every group is blanks then decimal digits of at most 255, as the
  // scrambler writes them; anything else is no code of it and fails
  // before the output is touched.
  std::string bytes;
  for (std::size_t g = 0; g < groups; ++g) {
    std::size_t n = g < complete ? 3 : len - g * 3;
    const char* p = code + g * 3;
    std::size_t i = 0;
    while (i < n && p[i] == ' ') ++i;
    if (i == n) return 0;
    int v = 0;
    for (; i < n; ++i) {
      if (p[i] < '0' || p[i] > '9') return 0;
      v = v * 10 + (p[i] - '0');
    }
    if (v > 255) return 0;
    bytes += static_cast<char>(v);
  }
  // Taken only after the check, so a malformed code leaves the caller's KEY buffer alone as well.
  std::string k = take_key(key);
  unsigned c = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    int b = static_cast<unsigned char>(bytes[g]);
    // The counter must advance for the same bytes as in QapEncrypt, or key letters and offsets
    // drift apart. " 36" gives 36 - 20 = 16, and with "Q" 65 again. A short last group is stored
    // as its plain value.
    if (g < complete && b > 13) {
      b -= c % 2 == 0 ? 20 : 14;
      b = (b ^ key_value(static_cast<unsigned char>(k[c % k.size()]))) & 0xFF;
      ++c;
    }
    plain[g] = static_cast<char>(b);
  }
  plain[groups] = '\0';
  add_secret(code);
  // The explicit length keeps the whole text even when a group decodes to a zero byte.
  add_secret(std::string_view(plain, groups));
  return 1;
}
