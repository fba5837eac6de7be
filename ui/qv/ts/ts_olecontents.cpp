// The "CONTENTS" stream's codec (ts_olecontents.h).
#include "ts_olecontents.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kBlock = 1 << 20;

}  // namespace

TsContentsResult tsReadContents(TsContentsSource& source, std::vector<unsigned char>* data) {
  data->clear();
  unsigned char header[kTsContentsHeader];
  std::size_t got = 0;
  while (got < sizeof header) {
    const std::size_t n = source.read(header + got, sizeof header - got);
    if (n == 0) return TsContentsResult::kReadFault;
    got += n;
  }
  const std::uint32_t length = std::uint32_t(header[0]) | (std::uint32_t(header[1]) << 8) |
                               (std::uint32_t(header[2]) << 16) | (std::uint32_t(header[3]) << 24);
  const std::uint64_t size = source.size();
  if (size != kTsContentsSizeUnknown && std::uint64_t(length) + kTsContentsHeader > size)
    return TsContentsResult::kReadFault;
  try {
    // Grown block by block as bytes really arrive.
    std::size_t have = 0;
    while (have < length) {
      const std::size_t want = std::min<std::size_t>(kBlock, length - have);
      data->resize(have + want);
      std::size_t filled = 0;
      while (filled < want) {
        const std::size_t n = source.read(data->data() + have + filled, want - filled);
        if (n == 0) {
          data->clear();
          data->shrink_to_fit();
          return TsContentsResult::kReadFault;
        }
        filled += n;
      }
      have += want;
    }
  } catch (const std::bad_alloc&) {
    data->clear();
    data->shrink_to_fit();
    return TsContentsResult::kReadFault;
  }
  return TsContentsResult::kOk;
}

bool tsWriteContents(TsContentsSink& sink, const void* data, std::size_t length) {
  if (!data) length = 0;
  if (length > 0xFFFFFFFFu) return false;
  const auto n = static_cast<std::uint32_t>(length);
  const unsigned char header[kTsContentsHeader] = {
      static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
      static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
  if (!sink.write(header, sizeof header)) return false;
  return length == 0 || sink.write(data, length);
}

std::string tsContentsBytes(const void* data, std::uint32_t length) {
  std::string out(kTsContentsHeader, '\0');
  for (std::size_t i = 0; i < kTsContentsHeader; ++i)
    out[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  if (data && length) out.append(static_cast<const char*>(data), length);
  return out;
}

std::size_t TsMemoryContents::read(void* buffer, std::size_t n) {
  const std::size_t take = std::min(n, bytes_.size() - at_);
  if (take) std::memcpy(buffer, bytes_.data() + at_, take);
  at_ += take;
  return take;
}
