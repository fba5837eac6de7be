// The "CONTENTS" stream's codec (ts_olecontents.h).
#include "ts_olecontents.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// This is the first buffer when the source cannot tell its size; it keeps small a stream whose
// header announces far more than arrives.
constexpr std::size_t kBlock = 1 << 20;
// The first buffer of a stream whose size was told: the whole length up to
// this much at once (no copies while it fills), doubling beyond it.
constexpr std::size_t kFirstTold = std::size_t(64) << 20;

}  // namespace

TsContentsResult tsReadContentsBlock(TsContentsSource& source, void** block,
                                     std::uint32_t* length) {
  *block = nullptr;
  *length = 0;
  unsigned char header[kTsContentsHeader];
  std::size_t got = 0;
  // A read may answer fewer bytes than asked, so the header is gathered piece by piece; a 0 before
  // the fourth byte is a fault.
  while (got < sizeof header) {
    const std::size_t n = source.read(header + got, sizeof header - got);
    if (n == 0) return TsContentsResult::kReadFault;
    got += n;
  }
  // Built by shifts, the length does not depend on the machine's byte order: 05 01 00 00 gives 5 +
  // 256 = 261.
  const std::uint32_t announced = std::uint32_t(header[0]) | (std::uint32_t(header[1]) << 8) |
                                  (std::uint32_t(header[2]) << 16) |
                                  (std::uint32_t(header[3]) << 24);
  const std::uint64_t size = source.size();
  // The sum is made in 64 bits: in 32 bits an announced 0xFFFFFFFF plus 4 would wrap to 3 and
  // pass. A stream of 10 bytes may announce at most 6; bytes left over behind the data are no
  // fault.
  if (size != kTsContentsSizeUnknown && std::uint64_t(announced) + kTsContentsHeader > size)
    return TsContentsResult::kReadFault;
  // The buffer grows as bytes really arrive, doubling from its first
  // size, so a size the source overstates costs at most twice what it
  // holds, or the first size.
  const std::size_t first = size == kTsContentsSizeUnknown ? kBlock : kFirstTold;
  unsigned char* buffer = nullptr;
  std::size_t capacity = 0, have = 0;
  // An announced length of 0 skips the loop, so the caller gets kOk with a null block.
  while (have < announced) {
    if (have == capacity) {
      // The announced length caps each step, so the last buffer fits exactly and no read goes
      // beyond the data. With an unknown size and 2.5 MB announced, the capacities are 1 MB, 2 MB
      // and 2.5 MB.
      const std::size_t next = std::min<std::size_t>(announced, capacity ? capacity * 2 : first);
      auto* grown = static_cast<unsigned char*>(std::realloc(buffer, next));
      // A failed realloc leaves the old block allocated, so it is freed here; the caller still
      // sees the null and 0 set at the start.
      if (!grown) {
        std::free(buffer);
        return TsContentsResult::kReadFault;
      }
      buffer = grown;
      capacity = next;
    }
    const std::size_t n = source.read(buffer + have, capacity - have);
    if (n == 0) {
      std::free(buffer);
      return TsContentsResult::kReadFault;
    }
    have += n;
  }
  *block = buffer;
  *length = announced;
  return TsContentsResult::kOk;
}

TsContentsResult tsReadContents(TsContentsSource& source, std::vector<unsigned char>* data) {
  data->clear();
  void* block = nullptr;
  std::uint32_t length = 0;
  const TsContentsResult r = tsReadContentsBlock(source, &block, &length);
  if (r != TsContentsResult::kOk) return r;
  try {
    data->assign(static_cast<unsigned char*>(block), static_cast<unsigned char*>(block) + length);
  } catch (const std::bad_alloc&) {
    data->clear();
    std::free(block);
    return TsContentsResult::kReadFault;
  }
  std::free(block);
  return TsContentsResult::kOk;
}

bool tsWriteContents(TsContentsSink& sink, const void* data, std::size_t length) {
  if (!data) length = 0;
  // The header has room for 32 bits of length. The refusal comes before the first write, so the
  // sink stays untouched.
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
  // AT_ moves by no more than what is left, so it cannot pass the end and the subtraction cannot
  // wrap. The claimed size plays no part here: it changes what size() answers, not what can be
  // read.
  const std::size_t take = std::min(n, bytes_.size() - at_);
  if (take) std::memcpy(buffer, bytes_.data() + at_, take);
  at_ += take;
  return take;
}
