// Fuzz target: the picture conversion, the formatter and the value-text
// reader. The input is a value text, a NUL, then a picture as UTF-16 units.
// A picture without a percent sign must give a format whose every form the
// formatter knows (no percent sign left in the text), and the text stays
// within a few characters per picture character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qv_griddate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t nul = 0;
  while (nul < size && data[nul] != 0) ++nul;
  std::string value(reinterpret_cast<const char*>(data), nul);
  std::u16string picture;
  for (std::size_t i = nul + 1; i + 1 < size; i += 2)
    picture.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

  QvTimeNames names;  // empty names: only digits and designators count
  std::u16string text = qvGridDateDisplayText(value, picture, names);
  TsDateTime t;
  bool valid = parseDateTimeValue(value, &t);
  if (valid && !value.empty() && picture.find(u'%') == std::u16string::npos) {
    if (text.find(u'%') != std::u16string::npos) std::abort();
    if (text.size() > 5 * picture.size()) std::abort();
  }
  if (!value.empty() && !valid && text != kQvInvalidDateTime) std::abort();
  return 0;
}
