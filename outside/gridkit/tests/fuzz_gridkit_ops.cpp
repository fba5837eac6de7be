// The grid kit's model under a stream of operations from the fuzzer's
// bytes, checked against the small reference model after every step.
#include <cstdio>
#include <cstdlib>

#include "gridkit_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GkGridCore kit;
  gkops::Reference ref;
  gkops::Reader in{data, size};
  while (in.more()) {
    std::string mismatch = gkops::step(in, kit, ref);
    if (!mismatch.empty()) {
      std::fprintf(stderr, "mismatch: %s\n", mismatch.c_str());
      std::abort();
    }
  }
  return 0;
}
