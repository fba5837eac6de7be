// Prints xcs_iso_tables.inc. Run by hand when the set of parts or the
// converter's tables change:
//   xcs_iso_gen > logic/lib/mb/xcs_iso_tables.inc
#include <cstdio>

#include "xcs_iso_gen.h"

int main() {
  std::string text = xcs_iso_tables_source();
  if (text.empty()) {
    std::fputs("xcs_iso_gen: a part or the C.UTF-8 locale is missing\n", stderr);
    return 1;
  }
  std::fputs(text.c_str(), stdout);
  return 0;
}
