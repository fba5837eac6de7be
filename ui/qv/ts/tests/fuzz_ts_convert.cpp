// Texts from the server or a settings file through the default converters.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "al_log.h"
#include "ts_resource.h"

namespace {
const TsrmDisplayHooks kHooks = {
    [] { return true; },
    [](std::uint32_t rgb, TsPixel* pixel) {
      *pixel = rgb;
      return true;
    },
    [](int index) { return static_cast<TsPixel>(index); },
    [](bool) { return static_cast<TsFontSetRec*>(nullptr); },
};
int quiet(const char*, int, const char*, int, const char*) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool once = [] {
    log_set_mask(0);
    log_set_message_hook(quiet);
    TsrmSetDisplayHooks(&kHooks);
    return true;
  }();
  (void)once;
  std::string text(reinterpret_cast<const char*>(data), size);
  const TsQuark types[] = {TsN_Boolean, TsN_Dimension, TsN_Color, TsN_FontSet};
  for (TsQuark type : types) {
    std::uint64_t field = 0;
    TsrmValue from{static_cast<Cardinal>(std::strlen(text.c_str())), text.data()};
    Cardinal width = static_cast<Cardinal>(type == TsN_Boolean   ? 1
                                           : type == TsN_FontSet ? sizeof(void*)
                                                                 : 4);
    TsrmValue to{width, &field};
    typeBase().convert(TsN_String, type, &from, &to, nullptr);
  }
  return 0;
}
