// The SSH2 transport over libssh2: a blocking handshake and login, then a
// non-blocking session in which the command starts and its streams are
// read without waiting.
#include <libssh2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nw_ipc.h"
#include "nw_login.h"
#include "nw_sock.h"
#include "rlaunch.h"
#include "rlaunch_int.h"
#include "rlaunch_ssh2_int.h"
#include "rlaunch_text.h"

namespace {

constexpr int kSshPort = 22;
// The exec loop waits this long on the socket per "would block".
constexpr int kExecWaitSeconds = 10;
// Closing a non-blocking session may need the peer; a dead peer must not
// hold the caller, so these waits are bounded in number as well.
constexpr int kReleaseWaitSeconds = 1;
constexpr int kReleaseRounds = 20;
bool g_ssh2_announced = false;

// With the last argument 0 libssh2 keeps ownership of the text: it must not be freed, and it has
// to be used before the session is released or records another error.
const char* last_error(LIBSSH2_SESSION* session, int* code) {
  char* text = nullptr;
  *code = libssh2_session_last_error(session, &text, nullptr, 0);
  return text ? text : "";
}

// Asks libssh2 which direction stopped the last call, because even a read can be held up by an
// outgoing packet. The wait's result is ignored: the caller repeats its step and finds out there.
void wait_directions(std::intptr_t socket, LIBSSH2_SESSION* session, int seconds) {
  int directions = libssh2_session_block_directions(session);
  rlaunch_sys_wait(socket, (directions & LIBSSH2_SESSION_BLOCK_INBOUND) != 0,
                   (directions & LIBSSH2_SESSION_BLOCK_OUTBOUND) != 0, seconds);
}

// Repeats STEP while it reports "would block", a bounded number of times.
template <typename Step>
void repeat_while_blocked(std::intptr_t socket, LIBSSH2_SESSION* session, Step step) {
  // The step runs before the count is checked: with 20 rounds it is called up to 21 times with 20
  // waits of at most 1 second between them, so about 20 seconds per step.
  for (int round = 0; step() == LIBSSH2_ERROR_EAGAIN && round < kReleaseRounds; ++round)
    wait_directions(socket, session, kReleaseWaitSeconds);
}

void release(std::intptr_t socket, LIBSSH2_SESSION* session) {
  repeat_while_blocked(socket, session, [&] { return libssh2_session_free(session); });
}

void copy_answer(const char* text, LIBSSH2_USERAUTH_KBDINT_RESPONSE* response) {
  std::size_t n = std::strlen(text);
  // libssh2's default allocator of the session frees the answer.
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!copy) return;
  std::memcpy(copy, text, n + 1);
  response->text = reinterpret_cast<decltype(response->text)>(copy);
  response->length = static_cast<decltype(response->length)>(n);
}

}  // namespace

void rlaunch_kbd_answers(const char*, int, const char*, int, int count,
                         const LIBSSH2_USERAUTH_KBDINT_PROMPT* prompts,
                         LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses, void** abstract) {
  // libssh2 passes the address of the session's user pointer, which libssh2_session_init_ex set to
  // the start's login record.
  const RlaunchLogin* login = static_cast<const RlaunchLogin*>(*abstract);
  for (int i = 0; i < count; ++i) {
    switch (rlaunch_prompt_answer(reinterpret_cast<const char*>(prompts[i].text),
                                  prompts[i].length)) {
      case RLAUNCH_ANSWER_PASSWORD:
        copy_answer(login->password, &responses[i]);
        break;
      case RLAUNCH_ANSWER_USER:
        copy_answer(login->user, &responses[i]);
        break;
      case RLAUNCH_ANSWER_NONE:
        break;
    }
  }
}

// Connects, shakes hands, logs in, opens a channel and starts the command, in that order. A
// failing step first writes its text and then returns through fail, because the text may live in
// the session that fail releases.
RLAUNCH_API int RexecSecureSsh2PasswdStart(const char* host, const char* user,
                                           const char* password, const char* command,
                                           std::intptr_t* socket_out,
                                           LIBSSH2_SESSION** session_out,
                                           LIBSSH2_CHANNEL** channel_out, char* fingerprint,
                                           int fingerprint_size, char* error_text,
                                           int error_size) {
  rlaunch_announce(&g_ssh2_announced);
  // Whatever happens, the caller's texts are terminated.
  rlaunch_set_text(fingerprint, fingerprint_size, "%s", "");
  rlaunch_set_text(error_text, error_size, "%s", "");
  RlaunchLogin login{user, password};
  std::intptr_t s = -1;
  LIBSSH2_SESSION* session = nullptr;
  LIBSSH2_CHANNEL* channel = nullptr;
  // A failed start hands out no handles: what it made is released here.
  auto hand_out = [&] {
    // The variables are captured by reference, so each call hands out their current values; any of
    // the three places may be null.
    if (socket_out) *socket_out = s;
    if (session_out) *session_out = session;
    if (channel_out) *channel_out = channel;
  };
  auto fail = [&] {
    // The session goes before the socket, since freeing it may still exchange packets over the
    // connection.
    if (session) release(s, session);
    if (s != -1) sock_close_graceful(s);
    s = -1;
    session = nullptr;
    channel = nullptr;
    hand_out();
    return 0;
  };
  const int seconds = rexec_timeout_seconds();
  // The failure's text, and where libssh2 gave up waiting, the bound it met.
  auto say = [&](const char* who, const char* what, int code) {
    char bound[96] = "";
    if (code == LIBSSH2_ERROR_TIMEOUT)
      std::snprintf(bound, sizeof bound, "; no answer within %d seconds (%s)", seconds,
                    REXEC_TIMEOUT_VARIABLE);
    if (who)
      rlaunch_set_text(error_text, error_size, "user %s, %s (libssh2 errno %d)%s", who, what,
                       code, bound);
    else
      rlaunch_set_text(error_text, error_size, "%s (libssh2 errno %d)%s", what, code, bound);
  };
  int code = 0;
  hand_out();
  if (!host || !user || !password || !command) {
    rlaunch_set_text(error_text, error_size, "no host, user, password or command given");
    return fail();
  }

  char name[1025];
  std::snprintf(name, sizeof name, "%s", host);
  s = SockTcpConnect(name, sizeof name, rlaunch_service_port("ssh", kSshPort), SOCK_OPT_RETRY);
  if (s == -1) {
    rlaunch_set_text(error_text, error_size, "SockTcpConnect fails, see eventviewer for cause");
    return fail();
  }
  // The null allocators select malloc and free, on which copy_answer relies.
  session = libssh2_session_init_ex(nullptr, nullptr, nullptr, &login);
  if (!session) {
    rlaunch_set_text(error_text, error_size,
                     "Ssh2 function libssh2_session_init_ex returns NULL");
    return fail();
  }
  // The blocking steps (handshake, login, channel) wait no longer than this.
  libssh2_session_set_timeout(session, static_cast<long>(seconds) * 1000);
  if (libssh2_session_handshake(session, static_cast<libssh2_socket_t>(s)) != 0) {
    const char* text = last_error(session, &code);
    say(nullptr, text, code);
    return fail();
  }
  // A null hash leaves the fingerprint empty. A missing or unsized buffer becomes size 0, for
  // which rlaunch_fingerprint writes nothing.
  if (const char* hash = libssh2_hostkey_hash(session, LIBSSH2_HOSTKEY_HASH_SHA1))
    rlaunch_fingerprint(reinterpret_cast<const unsigned char*>(hash), fingerprint,
                        fingerprint && fingerprint_size > 0
                            ? static_cast<std::size_t>(fingerprint_size)
                            : 0);

  const auto user_length = static_cast<unsigned int>(std::strlen(user));
  // libssh2 returns null both on an error and when the server accepts the user without
  // credentials, so a null list alone proves no failure.
  const char* methods = libssh2_userauth_list(session, user, user_length);
  int login_result = 0;
  bool tried = true;
  if (rlaunch_offers(methods, "password")) {
    login_result = libssh2_userauth_password_ex(
        session, user, user_length, password, static_cast<unsigned int>(std::strlen(password)),
        nullptr);
  } else if (rlaunch_offers(methods, "keyboard-interactive")) {
    login_result =
        libssh2_userauth_keyboard_interactive_ex(session, user, user_length, rlaunch_kbd_answers);
  } else {
    // The start goes on: if the server does want a login, opening the channel fails and ends it
    // there.
    tried = false;
    ipc_set_message(IPC_MSG_COMM,
                    "Host does not support ssh2 password or keyboard interactive authentication");
  }
  if (tried && login_result != 0) {
    const char* text = last_error(session, &code);
    say(user, text, code);
    return fail();
  }

  channel = libssh2_channel_open_session(session);
  if (!channel) {
    const char* text = last_error(session, &code);
    say(user, text, code);
    return fail();
  }
  // libssh2 keeps the blocking mode per session, so from here on calls on the session can report
  // "would block", the release steps included.
  libssh2_channel_set_blocking(channel, 0);
  int rc;
  // The command's start gets a fresh budget of the full seconds, not what the login left over.
  long deadline = ipc_rexec_now() + seconds;
  // Each wait at most 10 seconds, all of them within the start's bound.
  for (;;) {
    rc = libssh2_channel_exec(channel, command);
    // Taken after the attempt, so a start that succeeds at the last moment still counts. With 60
    // seconds left the wait is at most 10, with 4 left at most 4, and at 0 the loop ends.
    long left = deadline - ipc_rexec_now();
    if (rc != LIBSSH2_ERROR_EAGAIN || left <= 0) break;
    wait_directions(s, session, left < kExecWaitSeconds ? static_cast<int>(left) : kExecWaitSeconds);
  }
  if (rc != 0) {
    const char* text = last_error(session, &code);
    // Here the time ran out, and libssh2's own text would only tell of a blocked call. The timeout
    // code makes say add the bound, as in "user u, the command did not start (libssh2 errno -9);
    // no answer within 60 seconds".
    if (rc == LIBSSH2_ERROR_EAGAIN) {
      text = "the command did not start";
      code = LIBSSH2_ERROR_TIMEOUT;
    }
    say(user, text, code);
    repeat_while_blocked(s, session, [&] { return libssh2_channel_free(channel); });
    repeat_while_blocked(s, session, [&] { return libssh2_session_disconnect(session, ""); });
    channel = nullptr;
    return fail();
  }
  hand_out();
  return 1;
}

RLAUNCH_API int RexecSecureSsh2PasswdRead(LIBSSH2_SESSION* session, LIBSSH2_CHANNEL* channel,
                                          int stream, char* buffer, int size) {
  if (!session || !channel || !buffer || size <= 0) {
    // A read of nothing would look like a stream without data.
    ipc_set_message(IPC_MSG_CONFIG, "RexecSecureSsh2PasswdRead: no channel or no buffer");
    return -2;
  }
  // In SSH2 standard output is stream 0 and standard error is extended data of type 1.
  int stream_id = stream == 1 ? 0 : SSH_EXTENDED_DATA_STDERR;
  ssize_t n = libssh2_channel_read_ex(channel, stream_id, buffer, static_cast<std::size_t>(size));
  if (n > 0) return static_cast<int>(n);
  if (n == 0 || n == LIBSSH2_ERROR_EAGAIN) {
    // Having read nothing does not tell an idle stream from an ended one. libssh2 reports the end
    // per channel, and not while data of either stream is still queued, so a caller must drain
    // both to get -1.
    int eof = libssh2_channel_eof(channel);
    if (eof == 1) return -1;
    if (eof == 0) return 0;
  }
  int code = 0;
  const char* text = last_error(session, &code);
  ipc_set_message(IPC_MSG_COMM, "%s (libssh2 errno %d)", text, code);
  return -2;
}

RLAUNCH_API int RexecSecureSsh2PasswdClose(std::intptr_t socket, LIBSSH2_SESSION* session,
                                           LIBSSH2_CHANNEL* channel) {
  // A null session or channel and a socket of -1 are skipped. The order is channel, disconnect,
  // session, socket, because the earlier steps still use what the later ones release. Failures on
  // the way do not change the answer.
  if (session) {
    if (channel) repeat_while_blocked(socket, session, [&] { return libssh2_channel_free(channel); });
    repeat_while_blocked(socket, session, [&] { return libssh2_session_disconnect(session, ""); });
    release(socket, session);
  }
  if (socket != -1) sock_close_graceful(socket);
  libssh2_exit();
  return 1;
}
