// Typed dates with a fixed today: the first byte picks the mask, the rest
// is the text. Every answer is -1, 0 or a day of the calendar, and the
// date functions over it stay inside their buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dateconv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const masks[] = {"DMY", "YMD", "MDY", "WYD", "DWY", "YWD", "DDD", "WW"};
  date_seam_set_today(739052);
  if (size == 0) return 0;
  const char* mask = masks[data[0] % 8];
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  int n = date_parse_input(text.c_str(), mask);
  if (n < -1 || n > DATE_LAST_DAY) std::abort();
  if (n > 0) {
    int y, m, d;
    if (date_from_day_number(n, &y, &m, &d) != 0 || date_to_day_number(y, m, d) != n) std::abort();
    char out[9];
    int w = date_format_by_mask(mask, n, out, sizeof out, 8, 0);
    if (w < 0 || static_cast<size_t>(w) >= sizeof out || std::strlen(out) != static_cast<size_t>(w))
      std::abort();
  }
  int weekday, doy, week;
  char six[7];
  date_week_from_input(six, sizeof six, text.c_str(), &weekday, &doy, &week);
  if (date_parse_by_order(text.c_str(), mask) < -1) std::abort();
  return 0;
}
