// The file server's wire codec (see al_rf.h).
#include <cerrno>
#include <cstring>

#include "al_rf.h"
#include "al_stream_int.h"

namespace {

int put_text(const char* text, STREAM* out) {
  const char* t = text ? text : "";
  long n = static_cast<long>(std::strlen(t)) + 1;
  return swrite(t, n, out) == n ? 0 : -1;
}

int finish(STREAM* out) { return sflush(out) == 0 ? 0 : -1; }

// A reply that ended early: the peer's data is gone, not an answer.
int truncated() {
  stream_set_errno(EIO);
  return -1;
}

int get_u16(STREAM* in, int* value) {
  short v;
  if (sgetshort(in, &v) != 0) return -1;
  *value = static_cast<std::uint16_t>(v);
  return 0;
}

// The leading error code: 0, or -1 with errno set from it (EIO when the
// reply ended before it).
int get_error(STREAM* in) {
  int err;
  if (get_u16(in, &err) != 0) return truncated();
  if (err != 0) {
    stream_set_errno(err);
    return -1;
  }
  return 0;
}

// How far past the caller's buffer an overlong text is read on in search
// of its NUL; a server that sends more is not answering.
constexpr std::size_t kDrainMax = 65536;

// A reply that cannot be read in step any more (a count out of range, a
// text without end): the input is marked failed, so that its session takes
// no further requests.
int out_of_step(STREAM* in) {
  in->flags |= SF_ERR;
  stream_set_errno(EPROTO);
  return -1;
}

// Reads a text up to its NUL into BUFFER. A longer text is read on to its
// NUL (so the session stays in step) and refused with ENAMETOOLONG; one
// that runs on for more than kDrainMax bytes past the buffer fails with
// EPROTO.
int get_text(STREAM* in, char* buffer, std::size_t size) {
  std::size_t n = 0;
  std::size_t drained = 0;
  bool overlong = false;
  for (;;) {
    if (drained > kDrainMax) {
      if (size > 0) buffer[0] = '\0';
      return out_of_step(in);
    }
    int c = sgetc(in);
    if (c < 0) {
      if (size > 0) buffer[0] = '\0';
      return truncated();
    }
    if (c == 0) break;
    if (n + 1 < size)
      buffer[n++] = static_cast<char>(c);
    else {
      overlong = true;
      ++drained;
    }
  }
  if (size > 0) buffer[overlong ? 0 : n] = '\0';
  if (overlong || size == 0) {
    stream_set_errno(ENAMETOOLONG);
    return -1;
  }
  return 0;
}

}  // namespace

int rf_put_open(STREAM* out, const char* path, int open_flags) {
  if (sputshort(RF_OPEN, out) || put_text(path, out) || sputshort(open_flags, out)) return -1;
  if ((open_flags & RF_OPEN_CREATE) && sputshort(RF_OPEN_MODE, out)) return -1;
  return finish(out);
}

int rf_put_handle(STREAM* out, int code, int handle) {
  if (sputshort(code, out) || sputshort(handle, out)) return -1;
  return finish(out);
}

int rf_put_read(STREAM* out, int handle, std::int32_t length) {
  if (sputshort(RF_READ, out) || sputshort(handle, out) || sputlong(length, out)) return -1;
  return finish(out);
}

int rf_put_write(STREAM* out, int handle, const void* data, std::int32_t length) {
  if (length < 0) {
    stream_set_errno(EINVAL);
    return -1;
  }
  if (sputshort(RF_WRITE, out) || sputshort(handle, out) || sputlong(length, out)) return -1;
  if (length > 0 && swrite(data, length, out) != length) return -1;
  return finish(out);
}

int rf_put_seek(STREAM* out, int handle, std::int32_t offset, int whence) {
  if (sputshort(RF_SEEK, out) || sputshort(handle, out) || sputlong(offset, out) ||
      sputshort(whence, out))
    return -1;
  return finish(out);
}

int rf_put_path(STREAM* out, int code, const char* path) {
  if (sputshort(code, out) || put_text(path, out)) return -1;
  return finish(out);
}

int rf_put_path_short(STREAM* out, int code, const char* path, int value) {
  if (sputshort(code, out) || put_text(path, out) || sputshort(value, out)) return -1;
  return finish(out);
}

int rf_put_path_long(STREAM* out, int code, const char* path, std::int32_t value) {
  if (sputshort(code, out) || put_text(path, out) || sputlong(value, out)) return -1;
  return finish(out);
}

int rf_put_two_paths(STREAM* out, int code, const char* source, const char* destination) {
  if (sputshort(code, out) || put_text(source, out) || put_text(destination, out)) return -1;
  return finish(out);
}

int rf_put_two_texts(STREAM* out, const char* path, const char* text1, const char* text2,
                     int value) {
  return rf_put_path_texts(out, RF_TWO_TEXTS, path, text1, text2, value);
}

int rf_put_path_texts(STREAM* out, int code, const char* path, const char* text1, const char* text2,
                      int value) {
  if (sputshort(code, out) || put_text(path, out) || put_text(text1, out) || put_text(text2, out) ||
      sputshort(value, out))
    return -1;
  return finish(out);
}

int rf_put_two_numbers(STREAM* out, const char* path, std::int32_t first, std::int32_t second) {
  if (sputshort(RF_TWO_NUMBERS, out) || put_text(path, out) || sputlong(first, out) ||
      sputlong(second, out))
    return -1;
  return finish(out);
}

int rf_put_lock(STREAM* out, int code, int handle, int command, std::int32_t offset,
                std::int32_t length) {
  if (sputshort(code, out) || sputshort(handle, out) || sputshort(command, out) ||
      sputlong(offset, out) || sputlong(length, out))
    return -1;
  return finish(out);
}

int rf_put_readdir(STREAM* out, int handle, int type_mask) {
  int mask = type_mask ? (type_mask & 5) : 5;
  if (sputshort(RF_READDIR, out) || sputshort(handle, out) || sputshort(mask, out)) return -1;
  return finish(out);
}

int rf_put_utime(STREAM* out, const char* path, std::int64_t access, std::int64_t modification) {
  if (sputshort(RF_UTIME, out) || put_text(path, out) || sput64(access, out) ||
      sput64(modification, out))
    return -1;
  return finish(out);
}

int rf_put_end(STREAM* out) {
  if (sputshort(RF_END, out)) return -1;
  return finish(out);
}

int rf_get_status(STREAM* in) { return get_error(in); }

int rf_get_open(STREAM* in, char* path, std::size_t size, int* handle) {
  // The resolved path comes first; the error code and handle follow it
  // even when the path was refused, so they are read to keep in step.
  int text = get_text(in, path, size);
  if (text != 0 && errno != ENAMETOOLONG) return -1;  // ended or out of step
  int saved = errno;
  if (get_error(in) != 0) return -1;
  int h;
  if (get_u16(in, &h) != 0) return truncated();
  *handle = h;  // the server opened the file: the caller closes it again
  if (text != 0) {
    stream_set_errno(saved);
    return -1;
  }
  return 0;
}

int rf_get_read(STREAM* in, void* buffer, std::int32_t asked, std::int32_t* count) {
  if (get_error(in) != 0) return -1;
  std::int32_t n;
  if (sgetlong(in, &n) != 0) return truncated();
  if (n < 0 || n > asked) return out_of_step(in);
  if (n > 0 && sread(buffer, n, in) != n) return truncated();
  *count = n;
  return 0;
}

int rf_get_write(STREAM* in, std::int32_t asked, std::int32_t* count) {
  if (get_error(in) != 0) return -1;
  std::int32_t n;
  if (sgetlong(in, &n) != 0) return truncated();
  if (n < 0 || n > asked) return out_of_step(in);
  *count = n;
  return 0;
}

int rf_get_seek(STREAM* in, std::int32_t* position) {
  if (get_error(in) != 0) return -1;
  if (sgetlong(in, position) != 0) return truncated();
  return 0;
}

int rf_get_stat(STREAM* in, al_stat_t* st) {
  if (get_error(in) != 0) return -1;
  unsigned char b[RF_STAT_BYTES];
  if (sread(b, RF_STAT_BYTES, in) != RF_STAT_BYTES) return truncated();
  auto u16 = [&](int at) { return static_cast<std::uint32_t>((b[at] << 8) | b[at + 1]); };
  auto u32 = [&](int at) { return (u16(at) << 16) | u16(at + 2); };
  std::memset(st, 0, sizeof *st);
  // The record's fields in order: mode, inode, device, an unused word, link
  // count, user, group, size, then the three times in seconds.
  st->st_mode = static_cast<decltype(st->st_mode)>(u16(0));
  st->st_ino = static_cast<decltype(st->st_ino)>(u32(2));
  st->st_dev = static_cast<decltype(st->st_dev)>(u32(6));
  st->st_nlink = static_cast<decltype(st->st_nlink)>(u16(14));
  st->st_uid = static_cast<decltype(st->st_uid)>(u32(16));
  st->st_gid = static_cast<decltype(st->st_gid)>(u32(20));
  st->st_size = static_cast<decltype(st->st_size)>(u32(24));
  st->st_atime = static_cast<decltype(st->st_atime)>(u32(28));
  st->st_mtime = static_cast<decltype(st->st_mtime)>(u32(32));
  st->st_ctime = static_cast<decltype(st->st_ctime)>(u32(36));
  return 0;
}

int rf_get_short(STREAM* in, int* value) {
  if (get_error(in) != 0) return -1;
  if (get_u16(in, value) != 0) return truncated();
  return 0;
}

int rf_get_readdir(STREAM* in, char* name, std::size_t size, int* type, std::int32_t* size_field,
                   std::int32_t* mode) {
  int text = get_text(in, name, size);
  if (text != 0 && errno != ENAMETOOLONG) return -1;  // ended or out of step
  if (text == 0 && name[0] == '\0') return 0;
  // The numbers follow any non-empty name, an overlong one too.
  int saved = errno;
  int t;
  std::int32_t a, m;
  if (get_u16(in, &t) != 0 || sgetlong(in, &a) != 0 || sgetlong(in, &m) != 0) return truncated();
  if (text != 0) {
    stream_set_errno(saved);
    return -1;
  }
  *type = t;
  *size_field = a;
  *mode = m;
  return 1;
}

int rf_get_driveinfo(STREAM* in, char* volume, std::size_t size, int* type, std::uint32_t* serial) {
  if (get_error(in) != 0) return -1;
  int text = get_text(in, volume, size);
  if (text != 0 && errno != ENAMETOOLONG) return -1;  // ended or out of step
  int saved = errno;
  int t;
  std::int32_t s;
  if (get_u16(in, &t) != 0 || sgetlong(in, &s) != 0) return truncated();
  if (text != 0) {
    stream_set_errno(saved);
    return -1;
  }
  *type = t;
  *serial = static_cast<std::uint32_t>(s);
  return 0;
}
