// The user's number separators from the user's locale settings.
#include <windows.h>

#include "dm_fsobj_sys.h"

void dm_user_separators(char out[3]) {
  char decimal[8] = ".", thousands[8] = ",";
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, sizeof decimal);
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousands, sizeof thousands);
  out[0] = decimal[0] ? decimal[0] : '.';
  out[1] = thousands[0];
  out[2] = 0;
}
