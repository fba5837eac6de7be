// Number masks over any value and mask (split at the first NUL byte; the
// last byte picks the settings): the output stays inside its buffer, and a
// result is exactly as long as the mask (after the C expansion) without
// its leading '*' and its V.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_maskchars.h"
#include "dateconv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string all(reinterpret_cast<const char*>(data), size - 1);
  uint8_t settings = data[size - 1];
  company_four_digits = settings & 1;
  number_mask_characters = {settings & 2 ? ',' : '\0', settings & 4 ? '.' : '\0',
                            settings & 8 ? '#' : '\0'};
  size_t nul = all.find('\0');
  std::string value = all.substr(0, nul);
  std::string mask = nul == std::string::npos ? std::string() : all.substr(nul + 1);
  mask = mask.substr(0, mask.find('\0'));
  size_t out_size = settings >> 4 ? (settings >> 4) * 4u : 1024u;
  char* out = static_cast<char*>(std::malloc(out_size));
  const char* r = number_format_by_mask(value.c_str(), mask.c_str(), out, out_size,
                                        settings & 0x10 ? ',' : '\0', 0);
  if (std::strlen(out) >= out_size) std::abort();
  if (r) {
    size_t star = !mask.empty() && mask[0] == '*' ? 1 : 0;
    size_t vs = 0;
    for (char c : mask) vs += c == 'V';
    size_t expanded = static_cast<size_t>(number_mask_width(mask.c_str())) + (vs ? 1 : 0);
    if (std::strlen(out) != expanded - star - vs) std::abort();
  }
  int in, dec;
  number_mask_digits(mask.c_str(), &in, &dec);
  amount_mask_digits(mask.c_str(), &in, &dec, 0);
  std::free(out);
  return 0;
}
