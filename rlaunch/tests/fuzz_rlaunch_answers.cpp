// What rlaunch makes of server answers, on hostile bytes. The first byte
// picks: 0 the method list (a NUL-ended text of any length), 1 the
// keyboard-interactive prompts (the rest split into prompts at each 0xFF,
// given with their lengths and no terminator) through the answer routine,
// 2 and 3 the rexec exchange (without and with an error socket) over a
// scripted service whose connect-back events and answer come from the rest.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "al_log.h"
#include "nw_login.h"
#include "rlaunch_ssh2_int.h"
#include "rlaunch_text.h"

namespace {

int quiet(const char*, int, const char*, int, const char*) { return 1; }

struct Script {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::intptr_t next = 10;
  int byte() { return at < size ? data[at++] : -1; }
};

long script_recv(LoginConnection* c, void* buffer, long count) {
  auto* s = static_cast<Script*>(c->user_data);
  std::size_t n = s->size - s->at;
  if (static_cast<std::size_t>(count) < n) n = static_cast<std::size_t>(count);
  std::memcpy(buffer, s->data + s->at, n);
  s->at += n;
  return static_cast<long>(n);
}

long script_send(LoginConnection* c, const void*, long count) {
  auto* s = static_cast<Script*>(c->user_data);
  int b = s->byte();
  return b == 0xFF ? -1 : b == 0xFE ? count / 2 : count;
}

void fuzz_exchange(Script& script, bool error_socket) {
  LoginConnection c;
  c.socket = 3;
  c.user_data = &script;
  c.recv = script_recv;
  c.send = script_send;
  RexecBackOps back{};
  back.user_data = &script;
  back.listen = [](void* u, int* port) -> std::intptr_t {
    *port = 1234;
    return static_cast<Script*>(u)->byte() == 0 ? -1 : 4;
  };
  back.wait = [](void* u, std::intptr_t, std::intptr_t, int) {
    int b = static_cast<Script*>(u)->byte();
    return b < 0 ? 0 : b % 4 - 1;  // failed, timed out, command, listener
  };
  back.accept = [](void* u, std::intptr_t, char* peer, std::size_t size) -> std::intptr_t {
    auto* s = static_cast<Script*>(u);
    int b = s->byte();
    if (b < 0 || b == 0) return -1;
    std::snprintf(peer, size, "%s", b & 1 ? "127.0.0.1" : "::ffff:10.0.0.9");
    return s->next++;
  };
  back.peer = [](void*, std::intptr_t, char* peer, std::size_t size) {
    std::snprintf(peer, size, "127.0.0.1");
    return 9;
  };
  back.close = [](void*, std::intptr_t) {};
  std::intptr_t second = -1;
  rexec_exchange(&c, &back, "user", "password", "command", error_socket ? &second : nullptr, 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  log_set_message_hook(quiet);
  const std::uint8_t* rest = data + 1;
  std::size_t n = size - 1;
  switch (data[0] % 4) {
    case 0: {
      std::string list(reinterpret_cast<const char*>(rest), n);
      rlaunch_offers(list.c_str(), "password");
      rlaunch_offers(list.c_str(), "keyboard-interactive");
      break;
    }
    case 1: {
      // Each prompt in a block of its own size, so that the sanitizer sees
      // any read past its length.
      std::vector<std::vector<char>> texts(1);
      for (std::size_t i = 0; i < n; ++i) {
        if (rest[i] == 0xFF)
          texts.emplace_back();
        else
          texts.back().push_back(static_cast<char>(rest[i]));
      }
      std::vector<LIBSSH2_USERAUTH_KBDINT_PROMPT> prompts(texts.size());
      for (std::size_t i = 0; i < texts.size(); ++i) {
        prompts[i].text = reinterpret_cast<decltype(prompts[i].text)>(
            texts[i].empty() ? nullptr : texts[i].data());
        prompts[i].length = static_cast<unsigned int>(texts[i].size());
        prompts[i].echo = 0;
      }
      std::vector<LIBSSH2_USERAUTH_KBDINT_RESPONSE> responses(texts.size());
      RlaunchLogin login{"someone", "secret"};
      void* abstract = &login;
      rlaunch_kbd_answers("", 0, "", 0, static_cast<int>(prompts.size()), prompts.data(),
                          responses.data(), &abstract);
      for (auto& r : responses) std::free(r.text);
      break;
    }
    default: {
      Script script{rest, n};
      fuzz_exchange(script, data[0] % 4 == 3);
      break;
    }
  }
  return 0;
}
