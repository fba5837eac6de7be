// The framing of the login protocols: exact byte counts, big-endian
// integers and NUL-terminated texts over one connection, with an optional
// time-out per transfer.
#include <cstring>

#include "ipc_report.h"
#include "ipc_sock_sys.h"
#include "nw_ipc.h"
#include "nw_login.h"
#include "nw_sock.h"

namespace {

// Moves exact byte counts over a LoginConnection. send_some and recv_some make one transfer,
// through the connection's own function if it has one and otherwise through its socket; SendBytes
// and RecvBytes repeat that until the count is reached, and texts and integers are built on these
// two. The exported functions return 0 or -1, and after -1 part of a value may already have been
// transferred.
constexpr const char* kSource = "general/lib/nw_1/bl_glob";

long send_some(LoginConnection* c, const char* data, long count, int* timed_out, int* error) {
  *timed_out = 0;
  *error = 0;
  // The connection's own function passes back neither a time-out nor an error number, so its
  // failure is reported as "no timeout" with 0.
  if (c->send) return c->send(c, data, count);
  long n = SockSend(data, c->socket, count, c->timeout, timed_out);
  if (n < 0) *error = sock_sys_error();
  return n;
}

long recv_some(LoginConnection* c, char* data, long count, int* timed_out, int* error) {
  *timed_out = 0;
  *error = 0;
  if (c->recv) return c->recv(c, data, count);
  long n = SockRecv(c->socket, data, count, c->timeout, timed_out);
  if (n < 0) *error = sock_sys_error();
  return n;
}

}  // namespace

int SendBytes(long count, LoginConnection* connection, const void* data) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    int timed_out = 0, error = 0;
    long n = send_some(connection, p, count, &timed_out, &error);
    // Fewer bytes than asked is normal and the loop sends the rest: 10 bytes may go as 4 and then
    // 6. A result of 0 is a failure, since repeating it might never end.
    if (n <= 0) {
      ipc_report_message(kSource, __LINE__, "SendBytes", IPC_MSG_COMM, "send() failed, %s (%d)",
                         timed_out ? "operation timed out" : "no timeout", error);
      return -1;
    }
    p += n;
    count -= n;
  }
  return 0;
}

int RecvBytes(LoginConnection* connection, void* data, long count) {
  char* p = static_cast<char*>(data);
  while (count > 0) {
    int timed_out = 0, error = 0;
    long n = recv_some(connection, p, count, &timed_out, &error);
    if (n <= 0) {
      ipc_report_message(kSource, __LINE__, "RecvBytes", IPC_MSG_COMM,
                         "Failed to receive data, %s (error=%d)",
                         timed_out ? "operation timed out" : "no timeout", error);
      return -1;
    }
    p += n;
    count -= n;
  }
  return 0;
}

int SkipBytes(LoginConnection* connection, long count) {
  char piece[1024];
  while (count > 0) {
    // Goes by pieces of the local buffer: 2500 bytes are read as 1024, 1024 and 452.
    long n = count < static_cast<long>(sizeof piece) ? count : static_cast<long>(sizeof piece);
    if (RecvBytes(connection, piece, n) != 0) return -1;
    count -= n;
  }
  return 0;
}

int SendString(LoginConnection* connection, const char* text) {
  return SendBytes(static_cast<long>(std::strlen(text)) + 1, connection, text);
}

int RecvString(LoginConnection* connection, char* buffer, long limit) {
  if (limit <= 0) return -1;
  // Read byte by byte, because the length is not known beforehand and a larger read could swallow
  // the start of the next field.
  for (long i = 0; i < limit; ++i) {
    if (RecvBytes(connection, buffer + i, 1) != 0) return -1;
    if (buffer[i] == '\0') return 0;
  }
  // No NUL came within the limit: the last byte gives way to one and the cut text counts as
  // success. A limit of 8 leaves 7 characters.
  buffer[limit - 1] = '\0';
  return 0;
}

int SendShort(LoginConnection* connection, int value) {
  // Only the low 16 bits travel, so -1 goes out as FF FF and RecvShort returns it as 65535.
  unsigned char b[2] = {static_cast<unsigned char>((value >> 8) & 0xFF),
                        static_cast<unsigned char>(value & 0xFF)};
  return SendBytes(2, connection, b);
}

int RecvShort(LoginConnection* connection, int* value) {
  unsigned char b[2];
  if (RecvBytes(connection, b, 2) != 0) return -1;
  *value = (b[0] << 8) | b[1];
  return 0;
}

int SendLong(LoginConnection* connection, long value) {
  unsigned long v = static_cast<unsigned long>(value);
  unsigned char b[4] = {
      static_cast<unsigned char>((v >> 24) & 0xFF), static_cast<unsigned char>((v >> 16) & 0xFF),
      static_cast<unsigned char>((v >> 8) & 0xFF), static_cast<unsigned char>(v & 0xFF)};
  return SendBytes(4, connection, b);
}

int RecvLong(LoginConnection* connection, long* value) {
  unsigned char b[4];
  if (RecvBytes(connection, b, 4) != 0) return -1;
  // Each high byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would
  // not fit a 32-bit int.
  unsigned long v = (static_cast<unsigned long>(b[0]) << 24) |
                    (static_cast<unsigned long>(b[1]) << 16) |
                    (static_cast<unsigned long>(b[2]) << 8) | b[3];
  *value = static_cast<long>(v);
  return 0;
}
