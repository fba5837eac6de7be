// XCS text as the server sends it, through the wide string's conversions,
// both text modes and buffers of every small size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "al_log.h"
#include "mbxlate.h"
#include "xcs.h"
#include "xcscstring.h"

namespace {
int quiet(const char*, int, const char*, int, const char*) { return 0; }
int quietXcs(int, const char*) { return 0; }
bool g_unicode = false;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool once = [] {
    log_set_mask(0);
    log_set_message_hook(quiet);
    xcs_set_error_callback(quietXcs);
    XcsSetUtftModeHandler([] { return g_unicode ? 1 : 0; });
    return true;
  }();
  (void)once;
  if (size == 0) return 0;
  g_unicode = data[0] & 1;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  XcsCString s(text.c_str());
  XcsCString::ReportXcsConversionError(text.c_str());
  char buffer[24];
  for (std::size_t room = 0; room <= sizeof buffer; room += 5) {
    s.GetXcsString(buffer, room);
    s.GetString(buffer, room);
  }
  s.GetDisplayWidth();
  s.ReportUnicodeConversionError();
  XcsCString::ResetXcsErrorReported();
  return 0;
}
