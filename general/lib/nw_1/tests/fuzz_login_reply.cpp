// The login readers on hostile bytes: the first byte picks the reader and
// the buffer size (the daemon's reply block, the rexec status and error
// text, the SSPI reply, the daemon side's request block); the rest is what
// the peer sent.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "al_log.h"
#include "nw_login.h"
#include "nw_sspi.h"

namespace {

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

long read_input(LoginConnection* c, void* buffer, long count) {
  auto* in = static_cast<Input*>(c->user_data);
  std::size_t n = in->size - in->at;
  if (static_cast<std::size_t>(count) < n) n = static_cast<std::size_t>(count);
  std::memcpy(buffer, in->data + in->at, n);
  in->at += n;
  return static_cast<long>(n);
}

int quiet(const char*, int, const char*, int, const char*) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  log_set_message_hook(quiet);
  Input in{data + 1, size - 1};
  LoginConnection c;
  c.recv = read_input;
  c.user_data = &in;
  // Buffers of exactly the chosen size, so that the sanitizer sees any
  // write past them.
  std::size_t buffer_size = 1 + (data[0] >> 2) * 33;
  std::vector<char> buffer(buffer_size);
  switch (data[0] % 4) {
    case 0: {
      int code = 0;
      RecvReplyBlock(&c, &code, buffer.data(), buffer.size());
      break;
    }
    case 1: {
      char text[256];
      rexec_read_status(&c, text);
      break;
    }
    case 2: {
      int code = 0;
      unsigned long n = 0;
      RecvSSPIReply(&c, &code, buffer.data(), buffer.size(), &n);
      break;
    }
    case 3: {
      int version = 0, option = 0;
      std::vector<char> user(buffer_size), password(buffer_size);
      char command[64];
      RecvRequestBlock(&c, &version, user.data(), user.size(), password.data(), password.size(),
                       &option, nullptr, 0, command, sizeof command);
      break;
    }
  }
  return 0;
}
