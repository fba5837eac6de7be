// The "CONTENTS" stream of an OLE server object's storage: a 4-byte
// little-endian length, then that many bytes of native data. Portable, so
// the reading rules are tested and fuzzed in both builds; the object reads
// and writes its COM stream through the two small interfaces below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t kTsContentsHeader = 4;
constexpr std::uint64_t kTsContentsSizeUnknown = ~std::uint64_t(0);

class TsContentsSource {
 public:
  virtual ~TsContentsSource() = default;
  // Reads up to N bytes into BUFFER; answers the count read (0 at the end
  // or on failure).
  virtual std::size_t read(void* buffer, std::size_t n) = 0;
  // The stream's whole size in bytes (kTsContentsSizeUnknown when it
  // cannot be told); read from the start.
  virtual std::uint64_t size() = 0;
};

class TsContentsSink {
 public:
  virtual ~TsContentsSink() = default;
  // Writes N bytes; false when fewer were written or the write failed.
  virtual bool write(const void* bytes, std::size_t n) = 0;
};

enum class TsContentsResult {
  kOk,
  kReadFault,  // short header, a length beyond the stream, short data, no memory
};

// Reads the stream from its start into *DATA. On any fault *DATA is left
// empty: nothing is kept half. The length is checked against the stream's
// size before anything is allocated, so a length of 2^32-1 in a small
// stream costs nothing; the buffer grows only as data arrives (see
// tsReadContentsBlock).
TsContentsResult tsReadContents(TsContentsSource& source, std::vector<unsigned char>* data);
// The same into a block of malloc's (the caller frees it; null for no
// data), so that an object keeps the bytes without another copy. The block
// grows as bytes arrive, doubling from the whole length up to 64 MB when
// the source told its size (from 1 MB when not): a size the source
// overstates costs at most twice what it really holds, or those 64 MB.
TsContentsResult tsReadContentsBlock(TsContentsSource& source, void** block,
                                     std::uint32_t* length);
// Writes the length (0 without data) and the data; false on a short or
// failed write.
bool tsWriteContents(TsContentsSink& sink, const void* data, std::size_t length);
// The stream's bytes for DATA (header and data), for tests and fixtures.
std::string tsContentsBytes(const void* data, std::uint32_t length);

// A source over bytes held in memory (fixtures, the fuzz target). A
// claimed size other than the bytes' own models a stream that misreports.
class TsMemoryContents : public TsContentsSource {
 public:
  explicit TsMemoryContents(std::string bytes, std::uint64_t claimedSize = kTsContentsSizeUnknown - 1)
      : bytes_(std::move(bytes)),
        claimed_(claimedSize == kTsContentsSizeUnknown - 1 ? bytes_.size() : claimedSize) {}
  std::size_t read(void* buffer, std::size_t n) override;
  std::uint64_t size() override { return claimed_; }

 private:
  std::string bytes_;
  std::uint64_t claimed_;
  std::size_t at_ = 0;
};
