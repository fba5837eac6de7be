// Stream records, the open-stream list, buffer lending, flushing and
// closing, and the mode table.
#include <cerrno>
#include <cstring>

#include "al_alloc.h"
#include "al_errtext.h"
#include "al_log.h"
#include "al_mt.h"
#include "al_stream_int.h"

namespace {

// Linked through STREAM::next and changed only under the runtime lock. sgetbuf walks it to find a
// buffer to borrow, so a stream's buffer can be taken over for as long as the stream is listed.
STREAM* g_streams = nullptr;  // the open-stream list, newest first

struct ModeRow {
  const char* mode;
  int open_flags;
  unsigned long stream_flags;
};

// open_flags combine SO_ bits and stream_flags SF_ bits: "a+" has 0x50A = SO_BINARY + SO_CREAT +
// SO_APPEND + SO_RDWR, and 0x003 = SF_READ + SF_WRITE. A mode without "t" is binary.
constexpr ModeRow kModes[] = {
    {"r", 0x404, 0x001},   {"rt", 0x804, 0x101},  {"w", 0x701, 0x002},   {"wt", 0xB01, 0x102},
    {"x", 0x711, 0x002},   {"xt", 0xB11, 0x102},  {"a", 0x509, 0x002},   {"at", 0x909, 0x102},
    {"r+", 0x402, 0x003},  {"rt+", 0x802, 0x103}, {"w+", 0x702, 0x003},  {"wt+", 0xB02, 0x103},
    {"x+", 0x712, 0x003},  {"xt+", 0xB12, 0x103}, {"a+", 0x50A, 0x003},  {"at+", 0x90A, 0x103},
    {"rb", 0x404, 0x001},  {"wb", 0x701, 0x002},  {"xb", 0x711, 0x002},  {"ab", 0x509, 0x002},
    {"rb+", 0x402, 0x003}, {"wb+", 0x702, 0x003}, {"xb+", 0x712, 0x003}, {"ab+", 0x50A, 0x003},
};

// Whether BUF's buffer could be taken over now: nothing pending in it.
bool buffer_idle(const STREAM* s) {
  if ((s->flags & SF_WDATA) && s->ptr > s->base) return false;
  if ((s->flags & SF_RDATA) && s->rcnt > 0) return false;
  return true;
}

}  // namespace

void stream_set_errno(int err) {
  errno = err;
  al_set_last_error(static_cast<unsigned long>(err));
}

long stream_refuse(STREAM* stream) {
  stream_set_errno(EBADF);
  if (stream) stream->flags |= SF_ERR;
  return -1;
}

// Either output may be null, and on failure neither is written.
int stream_map_mode(const char* mode, int* open_flags, unsigned long* stream_flags) {
  if (mode)
    for (const ModeRow& row : kModes)
      if (std::strcmp(row.mode, mode) == 0) {
        if (open_flags) *open_flags = row.open_flags;
        if (stream_flags) *stream_flags = row.stream_flags;
        return 0;
      }
  al_debug_trace(1024, "Map failed of unrecognized stream open type (%s)\n",
                 mode ? mode : "(null)");
  stream_set_errno(EINVAL);
  return -1;
}

// Descriptor 0 is a valid descriptor, so plain streams use -1 for "none"; the kinds in SF_KINDS
// use 0.
bool stream_no_handle(const STREAM* s) {
  if (s->flags & SF_KINDS) return s->handle == 0;
  return s->handle == -1;
}

void stream_sync_pos(STREAM* s) {
  if (!s->seek || (s->flags & SF_CHANNEL)) return;
  AlErrorKeeper keep;
  // Offset 0 from the current position asks where the handle stands without moving it; a negative
  // answer leaves pos as it was.
  long r = s->seek(s->handle, 0, 1);
  if (r >= 0) s->pos = r;
}

STREAM* stream_new(std::intptr_t handle, unsigned long flags, long bufsize, StreamReadFn read,
                   StreamWriteFn write, StreamSeekFn seek, StreamCloseFn close) {
  // The fields not assigned below rely on the zeroing requested here: a stray non-null base would
  // make sgetbuf return without attaching a buffer.
  auto* s = static_cast<STREAM*>(mal_malloc(sizeof(STREAM), "general/lib/al_1/al_strm@734",
                                            MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!s) return nullptr;
  s->handle = handle;
  s->flags = flags;
  s->bufsize = bufsize;
  s->read = read;
  s->write = write;
  s->seek = seek;
  s->close = close;
  mt_lock_get();
  s->next = g_streams;
  g_streams = s;
  mt_lock_release();
  return s;
}

STREAM* screate(std::intptr_t handle, const char* mode, unsigned long extra_flags, long bufsize,
                StreamReadFn read, StreamWriteFn write, StreamSeekFn seek, StreamCloseFn close,
                int* open_flags) {
  int oflags = 0;
  unsigned long sflags = 0;
  if (stream_map_mode(mode, &oflags, &sflags) != 0) return nullptr;
  if (bufsize == -1) bufsize = STREAM_BUFSIZE;
  // Size 0 passes and means unbuffered. The check comes before the record exists, so nothing has
  // to be undone; on failure the handle is not closed and stays with the caller.
  if (bufsize < 0) {
    stream_set_errno(EINVAL);
    return nullptr;
  }
  STREAM* s = stream_new(handle, sflags | extra_flags, bufsize, read, write, seek, close);
  if (!s) return nullptr;
  // The handle may stand anywhere in its file: a seek inside the buffer and
  // stell count from there.
  stream_sync_pos(s);
  if (open_flags) *open_flags = oflags;
  return s;
}

void sset_write_check(STREAM* stream, StreamWriteCheckFn check) {
  if (stream) stream->write_check = check;
}

void sgetbuf(STREAM* s) {
  if (s->base || s->bufsize <= 0) return;
  mt_lock_get();
  for (STREAM* t = g_streams; t; t = t->next) {
    // Only an equal bufsize will do, because the size is kept in the stream and not with the
    // buffer.
    if (t == s || !t->base || t->bufsize != s->bufsize || !buffer_idle(t)) continue;
    s->base = t->base;
    // The lender must lose its pointers and counts together: with rcnt 0 its next sgetc goes to
    // sfilbuf instead of reading through the null ptr.
    t->base = t->ptr = nullptr;
    t->rcnt = t->wcnt = 0;
    t->flags &= ~(SF_RDATA | SF_WDATA);
    break;
  }
  mt_lock_release();
  // No idle buffer was found. A failed allocation shows only as a null base.
  if (!s->base)
    s->base = static_cast<unsigned char*>(mal_malloc(s->bufsize, "general/lib/al_1/al_strm@4055",
                                                     MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  s->ptr = s->base;
  s->rcnt = s->wcnt = 0;
}

void sfreebuf(STREAM* s) {
  if (!s->base) return;
  mal_free(s->base, "general/lib/al_1/al_strm@4068");
  s->base = s->ptr = nullptr;
  s->rcnt = s->wcnt = 0;
  s->flags &= ~(SF_RDATA | SF_WDATA);
}

// Writes out everything unwritten. A sink that takes nothing twice in a
// row counts as failed; what it did not take stays at the buffer's start so
// that no byte is lost silently.
int sflush(STREAM* s) {
  if (!(s->flags & SF_WRITE)) return static_cast<int>(stream_refuse(s));
  // Read-ahead is dropped; the file goes back to the logical position first,
  // so that the next write lands after the last byte read.
  if ((s->flags & SF_RDATA) && s->rcnt > 0 && s->seek && !(s->flags & SF_CHANNEL)) {
    // pos belongs to the end of the read-ahead: with pos 4096 and 1000 bytes unread, the seek goes
    // to 3096.
    long r = s->seek(s->handle, s->pos - s->rcnt, 0);
    if (r < 0) {
      s->flags |= SF_ERR;
      return -1;
    }
    s->pos = r;
  }
  s->rcnt = 0;
  if (!(s->flags & SF_WDATA) || !s->base || s->ptr <= s->base) {
    s->wcnt = 0;
    s->flags &= ~(SF_RDATA | SF_WDATA);
    if (s->base) s->ptr = s->base;
    return 0;
  }
  unsigned char* p = s->base;
  long left = static_cast<long>(s->ptr - s->base);
  int idle_writes = 0;
  while (left > 0) {
    long n = s->write(s->handle, p, left);
    // A count above what was offered is as invalid as a negative one. This path discards the
    // unwritten rest, while the idle sink below keeps it.
    if (n < 0 || n > left) {
      // Saved first, since logging may change errno.
      int err = errno;
      log_mesg(__FILE__, __LINE__, "strm", LOG_KW_LOG, "sflush(): write error\n");
      stream_set_errno(err ? err : EIO);
      s->flags |= SF_ERR;
      s->flags &= ~SF_WDATA;
      s->ptr = s->base;
      s->wcnt = 0;
      return -1;
    }
    if (n == 0) {
      // The first empty write is retried. If a sink takes 60 of 100 bytes and then nothing twice,
      // the remaining 40 move to base and wcnt becomes bufsize - 40.
      if (++idle_writes < 2) continue;
      std::memmove(s->base, p, static_cast<std::size_t>(left));
      s->ptr = s->base + left;
      s->wcnt = s->bufsize - left;
      s->flags |= SF_ERR;
      stream_set_errno(EIO);
      return -1;
    }
    idle_writes = 0;
    p += n;
    left -= n;
    s->pos += n;
  }
  s->ptr = s->base;
  s->wcnt = 0;
  s->flags &= ~(SF_RDATA | SF_WDATA);
  return 0;
}

int sclose(STREAM* s) {
  mt_lock_get();
  // Compares addresses only, so a stream that is already closed is refused without being read.
  STREAM** link = &g_streams;
  while (*link && *link != s) link = &(*link)->next;
  if (!s || !*link) {
    mt_lock_release();
    stream_set_errno(EBADF);
    return -1;
  }
  *link = s->next;
  mt_lock_release();
  int rc = 0;
  // Runs after unlinking, when no other stream can borrow the buffer, and before the close
  // callback, because writing needs the handle. A failed flush only sets the result; the buffer,
  // handle and record are still released.
  if ((s->flags & SF_WDATA) && s->base && s->ptr > s->base && sflush(s) != 0) rc = -1;
  sfreebuf(s);
  if (!stream_no_handle(s) && s->close && s->close(s->handle) != 0) rc = -1;
  mt_lock_get();
  mal_free(s, "general/lib/al_1/al_strm@792");
  mt_lock_release();
  return rc;
}
