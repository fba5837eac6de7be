// Loading any resource file, and running any update commands, stays within
// its buffers; every text row stays terminated within its size, and a line
// too long to read, or one with a NUL byte, sets nothing.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "al_log.h"
#include "al_resource.h"

namespace {

struct Values {
  char c;
  int16_t s;
  int32_t i, oct, hex;
  int8_t b;
  uint32_t u;
  int64_t ll;
  float f;
  char buf[6];
  char* str;
  char* passwd;
} v;

Resource g_table[] = {
    {"c", &v.c, RES_CHAR | RES_CHANGEABLE, 0, nullptr, nullptr, nullptr, nullptr},
    {"s", &v.s, RES_SHORT | RES_CHANGEABLE, 0, "1", nullptr, nullptr, nullptr},
    {"i", &v.i, RES_INT | RES_CHANGEABLE | RES_ENV, 0, "2", nullptr, nullptr, nullptr},
    {"oct", &v.oct, RES_INT | RES_OCT | RES_CHANGEABLE, 0, "017", nullptr, nullptr, nullptr},
    {"hex", &v.hex, RES_INT | RES_HEX | RES_CHANGEABLE, 0, "ff", nullptr, nullptr, nullptr},
    {"b", &v.b, RES_BYTE | RES_CHANGEABLE, 0, nullptr, nullptr, nullptr, nullptr},
    {"u", &v.u, RES_UINT | RES_CHANGEABLE, 0, nullptr, nullptr, nullptr, nullptr},
    {"ll", &v.ll, RES_INT64 | RES_CHANGEABLE, 0, nullptr, nullptr, nullptr, nullptr},
    {"f", &v.f, RES_FLOAT | RES_CHANGEABLE, 0, nullptr, nullptr, nullptr, nullptr},
    {"buf", &v.buf, RES_BUF | RES_CHANGEABLE | RES_EMPTY_OK, sizeof v.buf, "x", nullptr, nullptr,
     nullptr},
    {"str", &v.str, RES_STR | RES_CHANGEABLE, 0, nullptr, nullptr, nullptr, nullptr},
    {"passwd", &v.passwd, RES_STR | RES_HIDDEN, 0, nullptr, nullptr, nullptr, nullptr},
    {"", nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    log_set_mask(0);  // the reports of bad lines go nowhere
    res_set_program_name("fuzz");
    return (std::filesystem::temp_directory_path() /
            ("fuzz_res_file_" + std::to_string(getpid()) + ".txt"))
        .string();
  }();
  if (size == 0) return 0;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);

  res_reset_registry();
  v = Values{};
  for (Resource* r = g_table; r->name[0]; ++r) r->flags &= ~RES_SET;
  if (res_register_table(g_table) != 0) std::abort();
  // Undefined resources are kept for the process: only some inputs make them.
  int set = res_load_file(("@" + path).c_str(), nullptr, 0, data[0] & 1);
  if (set < 0 || set > static_cast<int>(size)) std::abort();
  if (strnlen(v.buf, sizeof v.buf) == sizeof v.buf) std::abort();

  std::string commands(reinterpret_cast<const char*>(data + 1), size - 1);
  res_update(commands.c_str(), nullptr);
  if (strnlen(v.buf, sizeof v.buf) == sizeof v.buf) std::abort();
  char text[64];
  for (const char* name : {"s", "i", "oct", "hex", "b", "u", "ll", "buf"})
    if (res_get_string(name, text, sizeof text) != 1) std::abort();
  return 0;
}
