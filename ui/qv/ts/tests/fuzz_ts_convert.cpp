// Texts from the server or a settings file through the default converters.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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
  // Each type into fields of every width a resource can have, each a heap
  // block of exactly that width, so a converter that writes past its field
  // is caught.
  for (TsQuark type : types) {
    for (Cardinal width : {1u, 2u, 4u, 8u, 16u}) {
      std::unique_ptr<unsigned char[]> field(new unsigned char[width]());
      TsrmValue from{static_cast<Cardinal>(std::strlen(text.c_str())), text.data()};
      TsrmValue to{width, field.get()};
      typeBase().convert(TsN_String, type, &from, &to, nullptr);
    }
  }
  return 0;
}
