// The "CONTENTS" codec on any bytes: the first byte picks whether the
// stream tells its size truly, overstates it or cannot tell it; a load
// either keeps exactly the announced bytes or nothing, and what it keeps
// saves back to the stream's first bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ts_olecontents.h"

namespace {

struct Sink : TsContentsSink {
  std::string bytes;
  bool write(const void* b, std::size_t n) override {
    bytes.append(static_cast<const char*>(b), n);
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0] % 3;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::uint64_t claimed = mode == 0   ? bytes.size()
                                : mode == 1 ? bytes.size() + 4096
                                            : kTsContentsSizeUnknown;
  TsMemoryContents source(bytes, claimed);
  std::vector<unsigned char> out = {1, 2, 3};
  const TsContentsResult r = tsReadContents(source, &out);
  if (r != TsContentsResult::kOk) {
    if (!out.empty()) std::abort();
    return 0;
  }
  if (bytes.size() < kTsContentsHeader + out.size()) std::abort();
  Sink sink;
  if (!tsWriteContents(sink, out.data(), out.size())) std::abort();
  if (sink.bytes != bytes.substr(0, sink.bytes.size()) && !out.empty()) std::abort();
  if (out.empty() && sink.bytes != std::string(4, '\0')) std::abort();
  return 0;
}
