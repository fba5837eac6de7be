// Lines, NUL-terminated texts, formatted output and big-endian integers.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "al_endian.h"
#include "al_stream_int.h"

namespace {

// Text and integer calls built on the byte calls sread, swrite, sgetc and sputc. Integers of two
// bytes and more pass through put_be and get_be, so their byte order is settled there, and the
// narrower readers then widen the result with sign_extend. The width below is shared by the whole
// process and is not written to the stream, so sgetvar must run under the same width that sputvar
// had.
int g_int_width = 4;  // 5 with long numbers

int put_be(std::uint64_t value, int width, STREAM* s) {
  unsigned char bytes[8];
  al_store_be(bytes, value, width);
  // A short write counts as failure, but the bytes already written stay in the stream.
  return swrite(bytes, width, s) == width ? 0 : -1;
}

int get_be(STREAM* s, int width, std::uint64_t* value) {
  unsigned char bytes[8];
  if (sread(bytes, width, s) != width) return -1;
  *value = al_load_be(bytes, width);
  return 0;
}

std::int64_t sign_extend(std::uint64_t v, int width) {
  if (width >= 8) return static_cast<std::int64_t>(v);
  std::uint64_t sign = std::uint64_t{1} << (8 * width - 1);
  // Flipping the sign bit and subtracting it again copies it upwards: for width 2, 0xFFFE becomes
  // 0x7FFE and then -2, while 5 becomes 0x8005 and then 5 again.
  return static_cast<std::int64_t>((v ^ sign) - sign);
}

}  // namespace

char* sgets(char* buffer, int size, STREAM* s, int fold) {
  if (s->flags & (SF_EOF | SF_ERR)) return nullptr;
  if (!buffer || size <= 0) return nullptr;
  int n = 0;
  // One byte stays free for the NUL. The rest of a longer line remains in the stream for the next
  // call.
  while (n < size - 1) {
    int c = sgetc(s);
    if (c < 0 || c == '\n') break;
    // Only CR followed by LF ends the line here; a lone CR is kept as text.
    if (fold && c == '\r') {
      int next = sgetc(s);
      if (next == '\n') break;
      buffer[n++] = '\r';
      // The other byte is read again next; lost without room to push it back.
      sungetc(next, s);
      continue;
    }
    buffer[n++] = static_cast<char>(c);
  }
  // A last line without a line end is still returned. An empty line also has n at 0, but without
  // the flags it gives an empty text, not null.
  if (n == 0 && (s->flags & (SF_EOF | SF_ERR))) return nullptr;
  buffer[n] = '\0';
  return buffer;
}

char* sgets_crlf(char* buffer, int size, STREAM* s) { return sgets(buffer, size, s, 1); }
char* sgets_raw(char* buffer, int size, STREAM* s) { return sgets(buffer, size, s, 0); }

int sputs(const char* text, STREAM* s) {
  long len = static_cast<long>(std::strlen(text));
  return swrite(text, len, s) == len ? static_cast<int>(len) : -1;
}

int sprintf_stream(STREAM* s, const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  int n = al_vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return -1;
  // The formatted length can exceed the buffer, so it is held to the 4095 characters that are
  // there to write.
  if (n > 4095) n = 4095;
  return static_cast<int>(swrite(text, n, s));
}

int sgetstr_n(STREAM* s, char* buffer, std::size_t size) {
  std::size_t n = 0;
  int result = 1;
  for (;;) {
    int c = sgetc(s);
    if (c < 0) break;
    if (c == 0) {
      result = 0;
      break;
    }
    // An overlong text is cut to size - 1 bytes but still read up to its NUL, so the next read
    // starts after it. The result is 0 for a cut text too; 1 means the stream ended before a NUL.
    if (n + 1 < size) buffer[n++] = static_cast<char>(c);
  }
  if (size > 0) buffer[n] = '\0';
  return result;
}

int stream_int_width() { return g_int_width; }

int stream_set_int_width(int width) {
  // The 8-byte arrays in put_be and get_be bound the width.
  if (width != 4 && width != 5 && width != 8) return -1;
  g_int_width = width;
  return 0;
}

int sputchar8(int value, STREAM* s) { return sputc(value & 0xFF, s) < 0 ? -1 : 0; }
int sputshort(int value, STREAM* s) { return put_be(static_cast<std::uint16_t>(value), 2, s); }
int sputlong(std::int32_t value, STREAM* s) {
  return put_be(static_cast<std::uint32_t>(value), 4, s);
}
int sput64(std::int64_t value, STREAM* s) {
  auto v = static_cast<std::uint64_t>(value);
  // High half first gives the same eight bytes that sget64 reads in one piece.
  if (put_be(v >> 32, 4, s) != 0) return -1;
  return put_be(v & 0xFFFFFFFFu, 4, s);
}
int sputvar(std::int64_t value, STREAM* s) {
  return put_be(static_cast<std::uint64_t>(value), g_int_width, s);
}

int sgetchar8(STREAM* s, int* value) {
  int c = sgetc(s);
  if (c < 0) return -1;
  *value = c;
  return 0;
}
int sgetshort(STREAM* s, short* value) {
  std::uint64_t v;
  if (get_be(s, 2, &v) != 0) return -1;
  *value = static_cast<short>(sign_extend(v, 2));
  return 0;
}
int sgetlong(STREAM* s, std::int32_t* value) {
  std::uint64_t v;
  if (get_be(s, 4, &v) != 0) return -1;
  *value = static_cast<std::int32_t>(sign_extend(v, 4));
  return 0;
}
int sget64(STREAM* s, std::int64_t* value) {
  std::uint64_t v;
  if (get_be(s, 8, &v) != 0) return -1;
  *value = static_cast<std::int64_t>(v);
  return 0;
}
int sgetvar(STREAM* s, std::int64_t* value) {
  std::uint64_t v;
  if (get_be(s, g_int_width, &v) != 0) return -1;
  *value = sign_extend(v, g_int_width);
  return 0;
}
