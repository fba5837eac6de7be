// Natively there is no security support provider: every package is
// unknown, so the SSPI login fails at its first step.
#include "nw_sspi.h"

namespace {
SspiStatus unknown_package(const char*, unsigned long*) { return SSPI_PACKAGE_UNKNOWN; }
SspiStatus unsupported(const char*, int, SspiHandle*) { return SSPI_PACKAGE_UNKNOWN; }
SspiStatus no_init(SspiHandle*, SspiHandle*, SspiHandle*, const char*, unsigned long, const void*,
                   unsigned long, void*, unsigned long*, unsigned long*) {
  return SSPI_PACKAGE_UNKNOWN;
}
SspiStatus no_accept(SspiHandle*, SspiHandle*, SspiHandle*, unsigned long, const void*,
                     unsigned long, void*, unsigned long*, unsigned long*) {
  return SSPI_PACKAGE_UNKNOWN;
}
SspiStatus no_complete(SspiHandle*, void*, unsigned long) { return SSPI_PACKAGE_UNKNOWN; }
void no_free(SspiHandle*) {}
SspiStatus no_call(SspiHandle*) { return SSPI_PACKAGE_UNKNOWN; }
constexpr SspiProvider kNone = {unknown_package, unsupported, no_init, no_accept, no_complete,
                                no_free,         no_free,     no_call, no_call};
}  // namespace

const SspiProvider* sspi_platform_provider() { return &kNone; }
