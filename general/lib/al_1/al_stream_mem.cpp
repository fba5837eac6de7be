// Memory streams: unbuffered streams whose handle is a memory record over
// a caller buffer or an owned, growing one.
#include <cerrno>
#include <climits>
#include <cstring>

#include "al_alloc.h"
#include "al_stream_int.h"

namespace {

enum : int { MEM_READ = 1, MEM_WRITE = 2, MEM_OWNED = 4 };

// Offsets from start keep positions past the limit well defined.
struct MemRecord {
  char* start;
  long current;
  long end;    // end of data
  long limit;  // end of the buffer
  int mode;
  long initial;
  long step;
};

MemRecord* rec_of(std::intptr_t handle) { return reinterpret_cast<MemRecord*>(handle); }

// The largest owned buffer: far below what stops the allocator, so that a
// seek or write far out fails instead of ending the process.
constexpr long long kMaxBuffer = 0x7FFF0000;

long long round_past(long long n, long long step) { return (n / step + 1) * step; }

// Grows an owned buffer to hold at least N bytes; false when it cannot.
bool grow(MemRecord* m, long n) {
  if (!(m->mode & MEM_OWNED) || n < 0 || n > kMaxBuffer) return false;
  long long size;
  if (!m->start) {
    size = m->initial;
    if (size < n) size = round_past(n, m->step > 0 ? m->step : 4096);
  } else if (m->step > 0) {
    size = round_past(n, m->step);
  } else {
    size = static_cast<long long>(m->limit) * 2;
    if (size < n) size = n / 4096 * 4096 + 4096;
  }
  if (size > kMaxBuffer) size = kMaxBuffer;
  auto bytes = static_cast<long>(size);
  void* p = m->start ? mal_realloc(m->start, bytes, "general/lib/al_1/al_strm@4455")
                     : mal_malloc(bytes, "general/lib/al_1/al_strm@4455", MAL_BASE1 | MAL_FREEABLE,
                                  0, nullptr);
  if (!p) return false;
  m->start = static_cast<char*>(p);
  m->limit = bytes;
  return true;
}

long mem_read(std::intptr_t handle, void* buffer, long length) {
  MemRecord* m = rec_of(handle);
  if (!(m->mode & MEM_READ)) return -1;
  long n = m->end - m->current;
  if (n <= 0 || length <= 0) return 0;
  if (n > length) n = length;
  std::memcpy(buffer, m->start + m->current, static_cast<std::size_t>(n));
  m->current += n;
  return n;
}

long mem_write(std::intptr_t handle, const void* buffer, long length) {
  MemRecord* m = rec_of(handle);
  if (!(m->mode & MEM_WRITE) || length < 0) return -1;
  if (!m->start && !grow(m, length > 0 ? length : 1)) return -1;
  long n = length;
  // current + length, where that does not overflow; grow refuses it then.
  long want = m->current > LONG_MAX - length ? -1 : m->current + length;
  if (length > m->limit - m->current && !grow(m, want)) {
    // A caller buffer takes what fits before its data end.
    n = m->end - m->current;
    if (n <= 0) return -1;
    if (n > length) n = length;
  }
  // A write after a seek past the data end: the bytes between read as
  // zeros, not as whatever the buffer held before.
  if (m->current > m->end)
    std::memset(m->start + m->end, 0, static_cast<std::size_t>(m->current - m->end));
  std::memcpy(m->start + m->current, buffer, static_cast<std::size_t>(n));
  m->current += n;
  if (m->end < m->current) m->end = m->current;
  return n;
}

long mem_seek(std::intptr_t handle, long offset, int whence) {
  MemRecord* m = rec_of(handle);
  if (!m->start && offset == 0) return 0;
  long base;
  switch (whence) {
    case 0:
      base = 0;
      break;
    case 1:
      base = m->current;
      break;
    case 2:
      base = m->end;
      break;
    default:
      return -1;
  }
  if (offset > 0 && base > LONG_MAX - offset) return -1;
  long target = base + offset;
  if (target < 0) return -1;
  if (!(m->mode & MEM_WRITE)) {
    // A stream that cannot be written may stand at its end, not past it.
    if (target > m->limit) return -1;
  } else if (target >= m->limit && (m->mode & MEM_OWNED) && !grow(m, target)) {
    return -1;
  }
  m->current = target;
  return target;
}

int mem_close(std::intptr_t handle) {
  MemRecord* m = rec_of(handle);
  if ((m->mode & MEM_OWNED) && m->start) mal_free(m->start, "general/lib/al_1/al_strm@4473");
  mal_free(m, "general/lib/al_1/al_strm@4477");
  return 0;
}

MemRecord* mem_record(STREAM* s) {
  if (!s || !(s->flags & SF_MEMORY) || s->read != mem_read || !s->handle) return nullptr;
  return rec_of(s->handle);
}

STREAM* mem_stream(const char* mode, char* buffer, long length, int owned, long initial,
                   long step) {
  int oflags = 0;
  unsigned long sflags = 0;
  if (stream_map_mode(mode, &oflags, &sflags) != 0) return nullptr;
  if (length < 0 || initial < 0 || step < 0) {
    stream_set_errno(EINVAL);
    return nullptr;
  }
  auto* m = static_cast<MemRecord*>(mal_malloc(sizeof(MemRecord), "general/lib/al_1/al_strm@4440",
                                               MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!m) return nullptr;
  m->start = buffer;
  m->end = m->limit = buffer ? length : 0;
  m->mode = ((sflags & SF_READ) ? MEM_READ : 0) | ((sflags & SF_WRITE) ? MEM_WRITE : 0) | owned;
  m->initial = initial > 0 ? initial : 4096;
  m->step = step;
  STREAM* s = stream_new(reinterpret_cast<std::intptr_t>(m), sflags | SF_MEMORY, 0, mem_read,
                         mem_write, mem_seek, mem_close);
  if (!s) mem_close(reinterpret_cast<std::intptr_t>(m));
  return s;
}

}  // namespace

STREAM* smemopen(void* buffer, long length, const char* mode) {
  return mem_stream(mode, static_cast<char*>(buffer), buffer ? length : 0, 0, 0, 0);
}

STREAM* smemcreate(const char* mode, long initial, long step) {
  return mem_stream(mode, nullptr, 0, MEM_OWNED, initial, step);
}

int smem_buffer(STREAM* s, char** start, long* length) {
  MemRecord* m = mem_record(s);
  if (!m) return -1;
  if (start) *start = m->start;
  if (length) *length = m->end;
  return 0;
}

bool smem_is_fixed(STREAM* s) {
  MemRecord* m = mem_record(s);
  return m && !(m->mode & MEM_OWNED);
}

int smem_set_step(STREAM* s, long step) {
  MemRecord* m = mem_record(s);
  if (!m || !(m->mode & MEM_OWNED) || step < 0) return -1;
  m->step = step;
  return 0;
}

long stream_mem_capacity(STREAM* s) {
  MemRecord* m = mem_record(s);
  return m ? m->limit : -1;
}
