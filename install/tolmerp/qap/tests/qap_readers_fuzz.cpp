// The language map, message file and locale file readers over any bytes:
// the first byte picks a key length, the rest is a file's contents.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qap_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t key_len = static_cast<unsigned char>(all[0]) % 24;
  std::string_view rest = all.substr(1);
  std::string_view key = rest.substr(0, key_len < rest.size() ? key_len : rest.size());

  std::string text;
  if (qap::find_message(rest, key, &text) && text.size() > qap::kLineMax) __builtin_trap();
  qap::for_each_line(rest, 1023, [](std::string_view line) {
    if (line.size() > 1023) __builtin_trap();
    qap::LangEntry e;
    if (qap::parse_map_line(line, &e) && e.field5.size() > line.size()) __builtin_trap();
    std::string name;
    int factor = 0;
    if (qap::parse_locale_line(line, &name, &factor) && (factor < 1 || factor > 4))
      __builtin_trap();
    return true;
  });
  return 0;
}
