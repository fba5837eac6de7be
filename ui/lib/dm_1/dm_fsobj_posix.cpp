// The user's number separators from the C library's current locale.
#include <clocale>

#include "dm_fsobj_sys.h"

void dm_user_separators(char out[3]) {
  const std::lconv* l = std::localeconv();
  out[0] = l && l->decimal_point && l->decimal_point[0] ? l->decimal_point[0] : '.';
  out[1] = l && l->thousands_sep ? l->thousands_sep[0] : 0;
  out[2] = 0;
}
