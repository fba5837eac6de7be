// The shift-table reader on arbitrary file contents: no crash, no read or
// write outside the tables, and the tables stay usable.
#include <cstddef>
#include <cstdint>
#include <string>

#include "al_stream.h"
#include "xcs.h"
#include "xcs_ctype.h"
#include "xcs_ctype_int.h"

namespace {
int quiet(int, const char*) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    xcs_set_error_callback(quiet);
    return true;
  }();
  (void)ready;
  std::string text(reinterpret_cast<const char*>(data), size);
  STREAM* s = smemopen(text.data(), static_cast<long>(text.size()), "r");
  if (!s) return 0;
  xcs_read_shift_stream(s, "fuzz", "lib/nlsinf/fuzz", size & 1);
  sclose(s);
  // The debug trace goes to standard output: off again for the next input.
  char off[] = "(debug off)\n";
  s = smemopen(off, sizeof off - 1, "r");
  xcs_read_shift_stream(s, "fuzz", "lib/nlsinf/fuzz", false);
  sclose(s);
  char probe[] = "Probe \xC9\xE9";
  XCSstrlower(probe);
  XCSstrupper(probe);
  (void)XCSstrcasecmp(probe, "PROBE");
  unsigned char lower[256], upper[256];
  XCSinit_iso_tables(lower, upper, "ISO88591");
  for (int c = 0; c < 256; ++c) {
    XCSset_lower(c, lower[c]);
    XCSset_upper(c, upper[c]);
  }
  XCSinit_ctype_sets();
  return 0;
}
