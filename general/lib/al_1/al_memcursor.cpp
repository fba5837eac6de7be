// A cursor over a memory range with the operations of a byte source/sink.
#include <cstring>

#include "al_misc.h"

namespace {

// Reads, writes and seeks within a fixed memory range through a table of functions.
// mem_cursor_init must come first; after that each operation keeps pos between start and start +
// size, so that this remainder never goes below zero.
size_t left(const MemCursor* c) { return c->size - static_cast<size_t>(c->pos - c->start); }

size_t mc_read(MemCursor* c, void* out, size_t len) {
  // With 3 bytes left, a request for 5 moves 3 and returns 3.
  size_t n = len < left(c) ? len : left(c);
  if (n) std::memcpy(out, c->pos, n);
  c->pos += n;
  return n;
}

size_t mc_write(MemCursor* c, const void* data, size_t len) {
  size_t n = len < left(c) ? len : left(c);
  if (n) std::memcpy(c->pos, data, n);
  c->pos += n;
  return n;
}

size_t mc_tell(MemCursor* c) { return static_cast<size_t>(c->pos - c->start); }

size_t mc_seek(MemCursor* c, size_t offset) {
  if (offset > c->size) offset = c->size;
  c->pos = c->start + offset;
  return offset;
}

bool mc_ready(MemCursor*) { return true; }

}  // namespace

const MemCursorOps mem_cursor_ops = {mc_read, mc_write, mc_tell, mc_seek, mc_ready};

void mem_cursor_init(MemCursor* cursor, void* data, size_t size) {
  cursor->start = static_cast<unsigned char*>(data);
  cursor->pos = cursor->start;
  // A null range gets size 0, so reads and writes move nothing.
  cursor->size = data ? size : 0;
}
