// Reading, writing and positioning of buffered and unbuffered streams.
#include <cerrno>
#include <cstring>

#include "al_stream_int.h"

namespace {

long min_long(long a, long b) { return a < b ? a : b; }

// Bytes the last fill put into the buffer.
long filled(const STREAM* s) { return static_cast<long>(s->ptr - s->base) + s->rcnt; }

// Before writing into a buffer that holds read data, the underlying file
// goes to the logical position, so the write lands after the last byte read.
int leave_read_state(STREAM* s) {
  if (!(s->flags & SF_RDATA)) return 0;
  if (s->rcnt > 0) {
    long target = s->pos - s->rcnt;
    long r = s->seek ? s->seek(s->handle, target, 0) : -1;
    if (r < 0) {
      s->flags |= SF_ERR;
      return -1;
    }
    s->pos = r;
  }
  s->rcnt = 0;
  s->flags &= ~SF_RDATA;
  if (s->base) s->ptr = s->base;
  return 0;
}

void begin_write_state(STREAM* s) {
  sgetbuf(s);
  if (!(s->flags & SF_WDATA)) {
    s->ptr = s->base;
    s->wcnt = s->bufsize;
    s->flags |= SF_WDATA;
  }
}

bool check_write(STREAM* s, long length) {
  if (!(s->flags & SF_WRITE)) return false;
  return !s->write_check || s->write_check(length, 0) != 0;
}

// Reads from the source into OUT (ROOM bytes) until at least WANT bytes
// came, ROOM is full or the source ends (the end flag) or fails (the error
// flag). The bytes read.
long read_source(STREAM* s, unsigned char* out, long want, long room) {
  long got = 0;
  while (got < want && got < room) {
    long n = s->read(s->handle, out + got, room - got);
    if (n < 0) {
      s->flags |= SF_ERR;
      break;
    }
    if (n == 0) {
      s->flags |= SF_EOF;
      break;
    }
    got += n;
    s->pos += n;
  }
  return got;
}

// Reads into the buffer until it holds at least WANT bytes, the buffer is
// full or the source ends. The bytes now buffered.
long fill(STREAM* s, long want) {
  sgetbuf(s);
  s->ptr = s->base;
  s->wcnt = 0;
  s->flags |= SF_RDATA;
  s->rcnt = read_source(s, s->base, want, s->bufsize);
  return s->rcnt;
}

// Unwritten data goes out before reading. In append mode the file, not the
// stream, decides where it went, so the position is asked afterwards.
int flush_before_read(STREAM* s) {
  if (!(s->flags & SF_WDATA)) return 0;
  if (sflush(s) != 0) return -1;
  stream_sync_pos(s);
  return 0;
}

}  // namespace

long sread(void* buffer, long length, STREAM* s) {
  if (!(s->flags & SF_READ)) return stream_refuse(s);
  // A length taken from the data itself may be negative: no byte moves.
  if (length < 0) {
    stream_set_errno(EINVAL);
    return -1;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  long got = 0;
  if (s->bufsize == 0) return read_source(s, out, length, length);
  if (flush_before_read(s) != 0) return -1;
  s->wcnt = 0;
  if ((s->flags & SF_RDATA) && s->rcnt > 0) {
    long n = min_long(s->rcnt, length);
    std::memcpy(out, s->ptr, static_cast<std::size_t>(n));
    s->ptr += n;
    s->rcnt -= n;
    got = n;
  }
  if (got == length) return got;
  // Whole buffers go straight into the caller's memory; the buffer then no
  // longer holds the bytes before the underlying position.
  long direct = (length - got) / s->bufsize * s->bufsize;
  if (direct > 0) {
    s->flags &= ~SF_RDATA;
    s->rcnt = 0;
    if (s->base) s->ptr = s->base;
  }
  if (direct > 0) {
    long n = read_source(s, out + got, direct, direct);
    got += n;
    if (n < direct) return got;  // the source ended or failed
  }
  long rest = length - got;
  if (rest == 0) return got;
  long have = fill(s, rest);
  long n = min_long(have, rest);
  std::memcpy(out + got, s->ptr, static_cast<std::size_t>(n));
  s->ptr += n;
  s->rcnt -= n;
  return got + n;
}

long swrite(const void* buffer, long length, STREAM* s) {
  if (!check_write(s, length)) return stream_refuse(s);
  if (length < 0) {
    stream_set_errno(EINVAL);
    return -1;
  }
  auto* in = static_cast<const unsigned char*>(buffer);
  if (s->bufsize == 0) {
    long n = s->write(s->handle, in, length);
    if (n != length) {
      s->flags |= SF_ERR;
      return -1;
    }
    s->pos += n;
    return length;
  }
  if (leave_read_state(s) != 0) return -1;
  begin_write_state(s);
  if (length <= s->wcnt) {
    std::memcpy(s->ptr, in, static_cast<std::size_t>(length));
    s->ptr += length;
    s->wcnt -= length;
    return length;
  }
  long done = s->wcnt;
  std::memcpy(s->ptr, in, static_cast<std::size_t>(done));
  s->ptr += done;
  s->wcnt = 0;
  // The flush writes everything or fails, so the buffered bytes reach the
  // sink before the new ones, in order.
  if (sflush(s) != 0) return -1;
  long direct = (length - done) / s->bufsize * s->bufsize;
  if (direct > 0) {
    long n = s->write(s->handle, in + done, direct);
    if (n != direct) {
      s->flags |= SF_ERR;
      return -1;
    }
    s->pos += n;
    done += n;
  }
  begin_write_state(s);
  long rest = length - done;
  std::memcpy(s->ptr, in + done, static_cast<std::size_t>(rest));
  s->ptr += rest;
  s->wcnt -= rest;
  return length;
}

int sfilbuf(STREAM* s) {
  if (!(s->flags & SF_READ)) return static_cast<int>(stream_refuse(s));
  if (flush_before_read(s) != 0) return -1;
  if (s->bufsize == 0) {
    unsigned char c;
    long n = s->read(s->handle, &c, 1);
    if (n == 1) {
      s->pos += 1;
      return c;
    }
    s->flags |= n == 0 ? SF_EOF : (SF_EOF | SF_ERR);
    return -1;
  }
  sgetbuf(s);
  s->ptr = s->base;
  s->rcnt = 0;
  s->wcnt = 0;
  long n = s->read(s->handle, s->base, s->bufsize);
  if (n <= 0) {
    s->flags |= n == 0 ? SF_EOF : (SF_EOF | SF_ERR);
    s->flags &= ~SF_RDATA;
    return -1;
  }
  s->flags |= SF_RDATA;
  s->pos += n;
  s->rcnt = n - 1;
  return *s->ptr++;
}

int sflsbuf(int c, STREAM* s) {
  if (!(s->flags & SF_WRITE)) return static_cast<int>(stream_refuse(s));
  unsigned char byte = static_cast<unsigned char>(c);
  if (s->bufsize == 0) {
    if (s->write(s->handle, &byte, 1) != 1) {
      s->flags |= SF_ERR;
      return -1;
    }
    s->pos += 1;
    return byte;
  }
  if (leave_read_state(s) != 0) return -1;
  if ((s->flags & SF_WDATA) && s->wcnt <= 0 && sflush(s) != 0) return -1;
  begin_write_state(s);
  *s->ptr++ = byte;
  --s->wcnt;
  return byte;
}

int sputc(int c, STREAM* s) {
  if (s->write_check && s->write_check(1, 0) == 0) return static_cast<int>(stream_refuse(s));
  int r;
  if (s->wcnt > 0) {
    *s->ptr++ = static_cast<unsigned char>(c);
    --s->wcnt;
    r = c & 0xFF;
  } else {
    r = sflsbuf(c, s);
    if (r < 0) return -1;
  }
  if ((s->flags & SF_UNBUF_PUT) || ((c & 0xFF) == '\n' && (s->flags & SF_LINE)))
    if (sflush(s) != 0) return -1;
  return r;
}

int sungetc(int c, STREAM* s) {
  if (s->bufsize == 0) return -1;
  if (c == -1 || !(s->flags & SF_RDATA)) return c;
  if (s->rcnt >= s->bufsize || s->ptr <= s->base) return -1;
  *--s->ptr = static_cast<unsigned char>(c);
  ++s->rcnt;
  return c;
}

long stell(STREAM* s) {
  if (s->flags & SF_CHANNEL) return -1;
  if (s->bufsize == 0) return s->seek ? s->seek(s->handle, 0, 1) : -1;
  if ((s->flags & SF_RDATA) || !(s->flags & SF_WRITE)) return s->pos - s->rcnt;
  long under = s->pos;
  if (s->seek) {
    under = s->seek(s->handle, 0, 1);
    if (under < 0) return -1;
  }
  return under + ((s->flags & SF_WDATA) && s->base ? static_cast<long>(s->ptr - s->base) : 0);
}

long sseek(STREAM* s, long offset, int whence) {
  if (s->flags & SF_CHANNEL) return -1;
  if (whence < 0 || whence > 2 || !s->seek) {
    s->flags |= SF_ERR;
    return -1;
  }
  if (s->bufsize == 0) {
    long r = s->seek(s->handle, offset, whence);
    if (r < 0) {
      s->flags |= SF_ERR;
      return -1;
    }
    s->flags &= ~(SF_EOF | SF_ERR);
    s->rcnt = s->wcnt = 0;
    s->pos = r;
    return r;
  }
  long logical = whence == 1 ? stell(s) : 0;
  if (whence == 1 && logical < 0) {
    s->flags |= SF_ERR;
    return -1;
  }
  if ((s->flags & SF_WDATA) && sflush(s) != 0) return -1;
  if ((s->flags & SF_RDATA) && s->base) {
    long start = s->pos - filled(s);
    long target = -1;
    if (whence == 0) target = offset;
    if (whence == 1) target = logical + offset;
    // A fill that stopped short of a full buffer ended at the end of data.
    // One that found nothing may have stood past the end: the callback says.
    if (whence == 2 && offset == 0 && filled(s) > 0 && filled(s) < s->bufsize) target = s->pos;
    if (target >= start && target <= s->pos) {
      s->ptr = s->base + (target - start);
      s->rcnt = s->pos - target;
      s->flags &= ~(SF_EOF | SF_ERR);
      return target;
    }
  }
  long r = whence == 2 ? s->seek(s->handle, offset, 2)
                       : s->seek(s->handle, whence == 1 ? logical + offset : offset, 0);
  if (r < 0) {
    s->flags |= SF_ERR;
    return -1;
  }
  s->flags &= ~(SF_RDATA | SF_EOF | SF_ERR | SF_WDATA);
  s->rcnt = s->wcnt = 0;
  s->ptr = s->base;
  s->pos = r;
  return r;
}

int sskip(STREAM* s, long count) {
  if (!(s->flags & SF_READ)) return static_cast<int>(stream_refuse(s));
  if (count <= 0) return 0;
  bool seekable = s->seek && !(s->flags & SF_CHANNEL);
  if (s->bufsize == 0) {
    if (seekable) {
      long r = s->seek(s->handle, count, 1);
      if (r < 0) {
        s->flags |= SF_ERR;
        return -1;
      }
      s->pos = r;
      return 0;
    }
    unsigned char scratch[512];
    while (count > 0) {
      long n = sread(scratch, min_long(count, sizeof scratch), s);
      if (n <= 0) break;
      count -= n;
    }
    return 0;
  }
  if (flush_before_read(s) != 0) return -1;
  if ((s->flags & SF_RDATA) && s->rcnt > 0) {
    long n = min_long(s->rcnt, count);
    s->ptr += n;
    s->rcnt -= n;
    count -= n;
  }
  if (count == 0) return 0;
  long whole = count / s->bufsize * s->bufsize;
  if (whole > 0 && seekable) {
    long r = s->seek(s->handle, s->pos + whole, 0);
    if (r < 0) {
      s->flags |= SF_ERR;
      return -1;
    }
    s->pos = r;
    s->flags &= ~SF_RDATA;
    count -= whole;
  }
  while (count > 0) {
    long have = fill(s, min_long(count, s->bufsize));
    if (have == 0) break;
    long n = min_long(have, count);
    s->ptr += n;
    s->rcnt -= n;
    count -= n;
  }
  return 0;
}
