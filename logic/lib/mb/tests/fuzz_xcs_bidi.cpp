// Reordering arbitrary XCS text (the default table holds left-to-right and
// right-to-left characters, digits, separators and neutrals): the
// output keeps every byte and, in well-formed text, every character
// (brackets counted with their partners), the
// plain and the older reversal keep every byte, and none of them reads or
// writes past the text (the buffers are exactly sized for the sanitizers).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "xcs.h"
#include "xcs_bidi.h"

namespace {

int quiet(int, const char*) { return 0; }

// TEXT with every bracket replaced by the first of its pair.
std::string folded(std::string text) {
  static const char* pairs = "()<>[]{}";
  for (char& c : text)
    if (const char* at = c ? std::strchr(pairs, c) : nullptr) c = pairs[(at - pairs) & ~1];
  return text;
}

// The characters of TEXT (escaped ones whole, brackets by pair).
std::map<std::string, int> characters(const char* text, int length) {
  std::map<std::string, int> counts;
  for (int i = 0; i < length;) {
    auto* p = reinterpret_cast<const unsigned char*>(text + i);
    int n = p[0] == 0x9B && length - i >= 4 && p[1] && p[2] && p[3] ? 4 : 1;
    ++counts[folded(std::string(text + i, static_cast<std::size_t>(n)))];
    i += n;
  }
  return counts;
}

// Whether every 0x9B of TEXT starts a whole escaped character.
bool well_formed(const char* text, int length) {
  for (int i = 0; i < length; ++i)
    if (static_cast<unsigned char>(text[i]) == 0x9B) {
      if (length - i < 4 || !text[i + 1] || !text[i + 2] || !text[i + 3]) return false;
      i += 3;
    }
  return true;
}

std::string sorted(const char* text, int length, bool fold = false) {
  std::string s(text, static_cast<std::size_t>(length));
  if (fold) s = folded(s);
  std::sort(s.begin(), s.end());
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    xcs_set_error_callback(quiet);
    return true;
  }();
  (void)ready;
  if (size > 20000) return 0;
  // The text, cut at a NUL.
  std::unique_ptr<char[]> in(new char[size + 1]);
  std::memcpy(in.get(), data, size);
  in[size] = '\0';
  const int length = static_cast<int>(std::strlen(in.get()));
  std::unique_ptr<char[]> out(new char[static_cast<std::size_t>(length) + 1]);

  int n = XCSbidi_reverse_xcsmbs(out.get(), in.get(), 1, length);
  if (length <= XCS_BIDI_MAX_CHARS) {
    // The bytes stay (brackets by pair); in well-formed text so do the
    // characters. A stray 0x9B may meet other bytes in a new order.
    if (n != length || sorted(out.get(), n, true) != sorted(in.get(), length, true)) std::abort();
    if (well_formed(in.get(), length) && characters(out.get(), n) != characters(in.get(), length))
      std::abort();
  } else if (n < 0 || n > length) {
    std::abort();
  }
  n = XCSreverse_xcsmbs(out.get(), in.get(), length);
  // Too many control functions leave the text as it is.
  if (n == -1 && std::strcmp(out.get(), in.get()) == 0) n = length;
  if (n != length || sorted(out.get(), n) != sorted(in.get(), length)) std::abort();
  n = XCSreverse_old(out.get(), in.get(), length);
  if (length <= XCS_BIDI_MAX_CHARS &&
      (n != length || sorted(out.get(), n) != sorted(in.get(), length)))
    std::abort();
  (void)XCShas_rtl(in.get(), length);
  return 0;
}
