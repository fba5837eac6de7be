// Any byte string read as a TZif image is refused or gives a zone whose
// local times and their inverse stay inside the image's tables; the same
// bytes read as a rule string.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_tz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TzState state;
  if (size > kTzMaxFileSize) return 0;
  if (tz_parse_tzif(data, size, &state)) {
    if (state.typecnt < 1 || state.timecnt > kTzMaxTimes) std::abort();
    for (int64_t t :
         {INT64_MIN / 2, int64_t{-1} << 40, int64_t{0}, int64_t{1} << 31, int64_t{1} << 40}) {
      std::tm tm{};
      TzInfo info{};
      if (tz_state_localtime(&state, t, &tm, &info)) tz_state_mktime(&state, &tm);
    }
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  if (tz_parse_rule(text.c_str(), &state, nullptr)) {
    std::tm tm{};
    for (int64_t t : {int64_t{0}, int64_t{1700000000}, int64_t{-3000000000LL}})
      if (tz_state_localtime(&state, t, &tm, nullptr)) tz_state_mktime(&state, &tm);
  }
  return 0;
}
