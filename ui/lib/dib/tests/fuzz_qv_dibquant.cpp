// The quantiser and the header reading over hostile blocks: the first bytes
// choose the header's fields (size, width, height, depth), the rest are
// pixels, and the block may be cut anywhere. The sanitizers catch any read
// past the block; every call must give back all it allocated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "al_alloc.h"
#include "qv_dib.h"

namespace {
long blocksInUse() {
  MalIdUsage u{};
  mal_id_usage(1, &u);
  return u.blocks;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  // Small pictures mostly, with lying fields now and then.
  std::vector<unsigned char> block(size - 8 + 40, 0);
  const std::uint32_t sizes[] = {40, 12, 39, 124, 0xFFFFFFFF, 41, 0, 108};
  const std::uint32_t header = sizes[data[0] & 7];
  std::int32_t width = static_cast<std::int8_t>(data[1]);
  std::int32_t height = static_cast<std::int8_t>(data[2]);
  // Sizes whose products overflow, wrapping as the field would.
  if (data[3] & 0x80)
    width = static_cast<std::int32_t>(static_cast<std::uint32_t>(width) * 0x1000001u);
  if (data[3] & 0x40)
    height = static_cast<std::int32_t>(static_cast<std::uint32_t>(height) * 0x10001u);
  const int bits = (data[3] & 0x30) == 0 ? 8 : (data[3] & 0x30) == 0x10 ? 32 : 24;
  std::uint32_t used;
  std::memcpy(&used, data + 4, 4);
  std::memcpy(block.data(), &header, 4);
  std::memcpy(block.data() + 4, &width, 4);
  std::memcpy(block.data() + 8, &height, 4);
  block[12] = 1;
  block[14] = static_cast<unsigned char>(bits);
  std::memcpy(block.data() + 32, &used, 4);
  std::memcpy(block.data() + 40, data + 8, size - 8);
  // The block on the heap at its exact length, so a read past it is seen.
  const std::size_t length = block.size() - (data[3] & 0x0F);
  auto* exact = static_cast<unsigned char*>(std::malloc(length ? length : 1));
  std::memcpy(exact, block.data(), length);

  const long before = blocksInUse();
  QvDibInfo info;
  qvDibReadHeader(exact, length, &info);
  if (void* out = DibQuantize(exact, length)) {
    // The result is a readable 8-bit picture of the same size.
    QvDibInfo result;
    if (!qvDibReadHeader(out, 1064, &result) || result.bitCount != 8 || result.width != width)
      std::abort();
    mal_free(out, "fuzz_qv_dibquant");
  }
  if (blocksInUse() != before) std::abort();
  std::free(exact);
  return 0;
}
