// The byte queue of the in-process driver channel: chunks of 4096 bytes
// behind a pointer array that grows by 256 entries, a read and a write
// position, and the announced pending bytes with their reader.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ipc_dir.h"
#include "ipc_report.h"

namespace {

// Keeps bytes in memory between ipc_dir_put, which appends them, and dir_fd_write, which copies
// them out into the caller's buffer. All state sits in g_queue and nothing here locks, so callers
// have to serialise their calls. Bytes announced through ipc_dir_announce_pending stay with their
// reader until one of those two functions fetches them; they rank after what is already queued and
// before anything put later. Memory, limit and reader failures raise a flag that stays up until
// ipc_dir_clear_error or ipc_dir_queue_free.
constexpr const char* kSource = "general/lib/nw_1/ipc_dir";

struct Queue {
  char** chunks = nullptr;
  long count = 0;     // chunks allocated
  long capacity = 0;  // entries of the pointer array
  long read_chunk = 0, read_offset = 0;
  long write_chunk = 0, write_offset = 0;
  // Bytes written but not yet read, which is the distance from the read to the write position.
  long long queued = 0;
  long long pending = 0;
  long long position = 0;
  DirPendingReader reader = nullptr;
  bool error = false;
};

Queue g_queue;

// Only the positions go back to zero; the chunks stay allocated for the next round and the pending
// announcement is untouched.
void empty_queue() {
  g_queue.read_chunk = g_queue.read_offset = 0;
  g_queue.write_chunk = g_queue.write_offset = 0;
  g_queue.queued = 0;
}

// Makes sure the chunks up to index LAST exist. False when memory is short
// (the chunks allocated so far stay).
bool reserve_chunks(long last) {
  Queue& q = g_queue;
  while (q.count <= last) {
    if (q.count == q.capacity) {
      // The result goes into its own pointer because a failed realloc leaves the old array valid
      // and still owned by q.chunks.
      void* grown = std::realloc(q.chunks, sizeof(char*) * (q.capacity + kDirChunkGrowth));
      if (!grown) return false;
      q.chunks = static_cast<char**>(grown);
      q.capacity += kDirChunkGrowth;
    }
    char* chunk = static_cast<char*>(std::malloc(kDirChunkSize));
    if (!chunk) return false;
    q.chunks[q.count++] = chunk;
  }
  return true;
}

}  // namespace

long ipc_dir_append(const void* data, long size) {
  if (size < 0) return -1;
  if (size == 0) return 0;
  Queue& q = g_queue;
  // Space is reserved before any byte is copied, so a failed append leaves the queue as it was. At
  // chunk 0, offset 4000, 200 bytes give end 4200 and last 1: 96 bytes fill chunk 0 and 104 go to
  // chunk 1.
  long long end = static_cast<long long>(q.write_chunk) * kDirChunkSize + q.write_offset + size;
  long long last = (end - 1) / kDirChunkSize;
  if (last >= static_cast<long long>(LONG_MAX / kDirChunkSize) ||
      !reserve_chunks(static_cast<long>(last))) {
    q.error = true;
    return -1;
  }
  const char* from = static_cast<const char*>(data);
  long left = size;
  while (left > 0) {
    if (q.write_offset == kDirChunkSize) {
      ++q.write_chunk;
      q.write_offset = 0;
    }
    long piece = std::min(left, kDirChunkSize - q.write_offset);
    std::memcpy(q.chunks[q.write_chunk] + q.write_offset, from, static_cast<std::size_t>(piece));
    q.write_offset += piece;
    from += piece;
    left -= piece;
  }
  q.queued += size;
  return size;
}

long ipc_dir_put(const void* data, long size) {
  if (size < 0) return -1;
  Queue& q = g_queue;
  char piece[kDirPendingPiece];
  // Pending bytes were announced before DATA, so they are pulled into the queue first to keep the
  // order. A reader that returns 0 ends the pull early without an error.
  while (q.reader && q.position < q.pending) {
    long want = static_cast<long>(std::min<long long>(kDirPendingPiece, q.pending - q.position));
    long n = q.reader(q.position, piece, want);
    if (n <= 0 || n > want) {
      if (n != 0) {
        q.error = true;
        return -1;
      }
      break;
    }
    if (ipc_dir_append(piece, n) < 0) return -1;
    q.position += n;
  }
  q.pending = q.position = 0;
  q.reader = nullptr;
  return ipc_dir_append(data, size);
}

long dir_fd_write(void* buffer, long size) {
  Queue& q = g_queue;
  long long pending = q.reader ? q.pending - q.position : 0;
  // Taken before anything is copied, since both the limit and the final reset compare against the
  // full amount.
  long long total = q.queued + pending;
  if (total > kDirMaxInput) {
    ipc_report(kSource, __LINE__, "dir_fd_write", 0,
               "Input size %llu exceeds max allowed input size of %lld bytes.",
               static_cast<unsigned long long>(total), kDirMaxInput);
    q.error = true;
    return -1;
  }
  if (size <= 0) return 0;
  char* to = static_cast<char*>(buffer);
  long handed = 0;
  while (handed < size && q.queued > 0) {
    // The step to the next chunk waits until more bytes are wanted, so a read ending exactly at a
    // boundary never touches a chunk that may not exist.
    if (q.read_offset == kDirChunkSize) {
      ++q.read_chunk;
      q.read_offset = 0;
    }
    long piece = static_cast<long>(
        std::min<long long>({static_cast<long long>(size - handed), q.queued,
                             static_cast<long long>(kDirChunkSize - q.read_offset)}));
    std::memcpy(to + handed, q.chunks[q.read_chunk] + q.read_offset,
                static_cast<std::size_t>(piece));
    q.read_offset += piece;
    q.queued -= piece;
    handed += piece;
  }
  if (q.queued == 0) empty_queue();
  while (handed < size && q.reader && q.position < q.pending) {
    long want = static_cast<long>(std::min<long long>(size - handed, q.pending - q.position));
    long n = q.reader(q.position, to + handed, want);
    if (n <= 0 || n > want) {
      if (n != 0) q.error = true;
      break;
    }
    q.position += n;
    handed += n;
  }
  // A buffer with room for the whole total ends the round and drops the announcement, even if the
  // reader delivered less.
  if (size >= total) {
    empty_queue();
    q.pending = q.position = 0;
    q.reader = nullptr;
  }
  return handed;
}

void ipc_dir_clear_error() { g_queue.error = false; }
bool ipc_dir_error() { return g_queue.error; }

void ipc_dir_announce_pending(long long count, long long position, DirPendingReader reader) {
  Queue& q = g_queue;
  q.pending = count > 0 ? count : 0;
  // A position past the end leaves nothing to fetch: count 100 with position 150 is stored as 100
  // of 100.
  q.position = std::clamp<long long>(position, 0, q.pending);
  q.reader = reader;
}

DirQueueState ipc_dir_queue_state() {
  const Queue& q = g_queue;
  return {q.count,        q.capacity, q.read_chunk, q.read_offset, q.write_chunk,
          q.write_offset, q.queued,   q.pending,    q.position};
}

void ipc_dir_queue_free() {
  Queue& q = g_queue;
  for (long i = 0; i < q.count; ++i) std::free(q.chunks[i]);
  std::free(q.chunks);
  q = Queue{};
}
