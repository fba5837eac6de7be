// The growable circular byte buffers of the socket transport, and the
// sources and sinks that move bytes into and out of them.
//
// A QvRingBuffer holds LENGTH bytes from its read position onward, wrapping
// at the end of its storage. fill() takes bytes from a BufferWriter, growing
// the storage (doubling, byte order kept) until they fit; drain() hands held
// bytes to a BufferReader, which may take fewer than offered. Capacity and
// length are 32-bit; a fill that would pass 1 GB is refused (-1), so the
// doubling never overflows.
#pragma once

#include <cstddef>
#include <cstdint>

// A sink that takes bytes out of a ring buffer.
class BufferReader {
 public:
  virtual ~BufferReader() = default;
  // How many bytes it wants; -1: any number.
  virtual int amount() = 0;
  // Takes up to COUNT bytes; how many it took (-1 or less: none).
  virtual int take(const char* bytes, int count) = 0;
};

// A source that puts bytes into a ring buffer.
class BufferWriter {
 public:
  virtual ~BufferWriter() = default;
  // How many bytes it offers; -1: unknown.
  virtual int amount() = 0;
  // Delivers COUNT bytes into BUFFER; how many it delivered.
  virtual int put(char* buffer, int count) = 0;
};

// A memory block as sink: copies what fits and advances.
class StreamReader : public BufferReader {
 public:
  StreamReader(char* block, int size) : at_(block), left_(size > 0 ? size : 0) {}
  int amount() override { return left_; }
  int take(const char* bytes, int count) override;
  int left() const { return left_; }

 private:
  char* at_;
  int left_;
};

// A memory block as source: hands out its bytes and advances.
class StreamWriter : public BufferWriter {
 public:
  StreamWriter(const char* block, int size) : at_(block), left_(size > 0 ? size : 0) {}
  int amount() override { return left_; }
  int put(char* buffer, int count) override;
  int left() const { return left_; }

 private:
  const char* at_;
  int left_;
};

class QvRingBuffer {
 public:
  static constexpr int kInitialCapacity = 4096;
  static constexpr int kMaxCapacity = 1 << 30;

  explicit QvRingBuffer(int capacity = kInitialCapacity);
  ~QvRingBuffer();
  QvRingBuffer(const QvRingBuffer&) = delete;
  QvRingBuffer& operator=(const QvRingBuffer&) = delete;

  // Takes the writer's amount (the free space when it says -1), growing as
  // needed. N, or -1 when a piece came short (the buffer then holds what it
  // held before), the size would pass kMaxCapacity or there is no memory.
  int fill(BufferWriter& writer);
  // Hands up to the reader's amount (all when -1 or more than held) to it;
  // the number taken.
  int drain(BufferReader& reader);
  // Doubles the storage, keeping the bytes in order; the new write position,
  // or null (nothing changed) when the memory for it could not be had.
  char* grow();
  // VALUE rounded up to a multiple of POWER (a power of two).
  static std::int64_t roundUp(std::int64_t value, std::int64_t power);

  int capacity() const { return capacity_; }
  int length() const { return length_; }
  bool empty() const { return length_ == 0; }
  // Offsets of the positions in the storage (for tests).
  int readOffset() const { return static_cast<int>(read_ - start_); }
  int writeOffset() const { return static_cast<int>(write_ - start_); }

 private:
  bool growTo(std::int64_t needed);

  char* start_;
  char* end_;
  int capacity_;
  int length_ = 0;
  char* write_;
  char* read_;
};
