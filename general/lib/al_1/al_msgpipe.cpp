// The message pipe's portable part: the name, the header and its checks.
#include "al_msgpipe.h"

#include <cstdio>

namespace {

// Turns the message header into wire bytes and back, tests a received header against the bytes
// that arrived, and builds the pipe name from a process id, keeping no state, so that sender and
// receiver share one layout.
void put32(unsigned char* out, uint32_t v) {
  out[0] = static_cast<unsigned char>(v >> 24);
  out[1] = static_cast<unsigned char>(v >> 16);
  out[2] = static_cast<unsigned char>(v >> 8);
  out[3] = static_cast<unsigned char>(v);
}

uint32_t get32(const unsigned char* in) {
  return static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 |
         static_cast<uint32_t>(in[2]) << 8 | static_cast<uint32_t>(in[3]);
}

}  // namespace

void msg_pipe_put_header(unsigned char* out, const MsgPipeHeader& header) {
  put32(out, header.version);
  put32(out + 4, header.type);
  put32(out + 8, header.pid);
  put32(out + 12, header.length);
}

MsgPipeHeader msg_pipe_get_header(const unsigned char* in) {
  return {get32(in), get32(in + 4), get32(in + 8), get32(in + 12)};
}

int msg_pipe_check(const MsgPipeHeader& header, std::size_t received, std::size_t size) {
  if (received < MSG_PIPE_HEADER) return 1;
  if (header.version != MSG_PIPE_VERSION) return 2;
  // The first test has ruled out fewer than 16 bytes, so the subtraction cannot wrap; 26 bytes
  // received call for a length of exactly 10.
  if (header.length != received - MSG_PIPE_HEADER) return 3;
  if (header.length > size) return 4;
  return 0;
}

char* msg_pipe_name(int pid, char* buffer, std::size_t size) {
  // With no room even for the NUL nothing is written, and BUFFER comes back as it was.
  if (!buffer || !size) return buffer;
  char name[1024];
  std::snprintf(name, sizeof name, "%s.%d", "\\\\.\\pipe\\tolmMsgPipe", pid);
  std::snprintf(buffer, size, "%s", name);
  return buffer;
}
