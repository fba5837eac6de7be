// Double-byte code pages through the C library's iconv.
#include <iconv.h>

#include <cstdio>

#include "mbx_internal.h"

namespace mbxlate {

uint32_t platform_dbcs_decode(unsigned codepage, const uint8_t* bytes, int length) {
  // One descriptor per code page, kept for the process; the tables are
  // built once per code page, so the descriptor is used from one thread.
  struct Cache {
    unsigned codepage = 0;
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
  };
  static thread_local Cache cache;
  if (cache.codepage != codepage) {
    if (cache.cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cache.cd);
    char name[16];
    std::snprintf(name, sizeof name, "CP%u", codepage);
    cache.cd = iconv_open("UTF-32LE", name);
    cache.codepage = codepage;
  }
  if (cache.cd == reinterpret_cast<iconv_t>(-1)) return kNoChar;
  char in[2] = {static_cast<char>(bytes[0]), length > 1 ? static_cast<char>(bytes[1]) : '\0'};
  char* ip = in;
  size_t il = static_cast<size_t>(length);
  uint32_t out[2] = {0, 0};
  char* op = reinterpret_cast<char*>(out);
  size_t ol = sizeof out;
  iconv(cache.cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cache.cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 ||
      ol != sizeof out - sizeof out[0])
    return kNoChar;
  return out[0];
}

}  // namespace mbxlate
