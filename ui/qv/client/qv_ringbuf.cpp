// The transport's ring buffers.
#include "qv_ringbuf.h"

#include <algorithm>
#include <cstring>
#include <new>

// Bytes enter a ring through fill, which grows the storage first and then pulls from a writer, and
// leave through drain, which offers them to a reader. Either transfer is split in two where it
// meets the end of storage. Positions and length move only after the transfer, so a fill that
// comes short leaves the held bytes as they were. The memory-block reader and writer return -1
// once their block is used up.
int StreamReader::take(const char* bytes, int count) {
  if (left_ <= 0) return -1;
  const int n = std::min(count, left_);
  if (n <= 0) return 0;
  std::memcpy(at_, bytes, static_cast<std::size_t>(n));
  at_ += n;
  left_ -= n;
  return n;
}

int StreamWriter::put(char* buffer, int count) {
  if (left_ <= 0) return -1;
  const int n = std::min(count, left_);
  if (n <= 0) return 0;
  std::memcpy(buffer, at_, static_cast<std::size_t>(n));
  at_ += n;
  left_ -= n;
  return n;
}

QvRingBuffer::QvRingBuffer(int capacity) {
  capacity_ = std::clamp(capacity, 1, kMaxCapacity);
  start_ = new char[static_cast<std::size_t>(capacity_)];
  end_ = start_ + capacity_;
  write_ = read_ = start_;
}

QvRingBuffer::~QvRingBuffer() { delete[] start_; }

std::int64_t QvRingBuffer::roundUp(std::int64_t value, std::int64_t power) {
  return (value + power - 1) & ~(power - 1);
}

bool QvRingBuffer::growTo(std::int64_t needed) {
  // Must come before the loop: at the ceiling grow returns non-null without growing, so a larger
  // need would never end it.
  if (needed > kMaxCapacity) return false;
  while (capacity_ < needed)
    if (!grow()) return false;
  return true;
}

char* QvRingBuffer::grow() {
  if (capacity_ >= kMaxCapacity) return write_;
  const int capacity = capacity_ * 2;
  // Out of memory is a refusal like the ceiling, not an exception through
  // the transport's window procedure.
  char* storage = new (std::nothrow) char[static_cast<std::size_t>(capacity)];
  if (!storage) return nullptr;
  // The held bytes in order: from the read position to the end of storage,
  // then the wrapped rest from its start.
  const int first = std::min(length_, static_cast<int>(end_ - read_));
  std::memcpy(storage, read_, static_cast<std::size_t>(first));
  std::memcpy(storage + first, start_, static_cast<std::size_t>(length_ - first));
  delete[] start_;
  start_ = storage;
  end_ = storage + capacity;
  capacity_ = capacity;
  read_ = start_;
  write_ = start_ + length_;
  return write_;
}

int QvRingBuffer::fill(BufferWriter& writer) {
  int n = writer.amount();
  if (n < 0) n = capacity_ - length_;
  if (n == 0) return 0;
  if (!growTo(static_cast<std::int64_t>(length_) + n)) return -1;
  // Worked out after growTo, which may replace the storage and move write_ and end_.
  const int first = std::min(n, static_cast<int>(end_ - write_));
  if (writer.put(write_, first) != first) return -1;
  if (first < n && writer.put(start_, n - first) != n - first) return -1;
  // With capacity 8, write offset 6 and n 5, 2 bytes went to the end and 3 to the start; the
  // offset becomes 11 - 8 = 3.
  std::int64_t at = (write_ - start_) + n;
  if (at >= capacity_) at -= capacity_;
  write_ = start_ + at;
  length_ += n;
  return n;
}

int QvRingBuffer::drain(BufferReader& reader) {
  int n = reader.amount();
  if (n < 0 || n > length_) n = length_;
  if (n == 0) return 0;
  int taken = 0;
  const int first = std::min(n, static_cast<int>(end_ - read_));
  int got = reader.take(read_, first);
  if (got > 0) taken = got;
  // The wrapped rest is offered only when the first piece was taken whole; otherwise bytes would
  // leave out of order.
  if (got == first && first < n) {
    got = reader.take(start_, n - first);
    if (got > 0) taken += got;
  }
  std::int64_t at = (read_ - start_) + taken;
  if (at >= capacity_) at -= capacity_;
  read_ = start_ + at;
  length_ -= taken;
  return taken;
}
