// The login daemon's protocol: the request and reply blocks on both sides,
// the password methods of the login, the client login and the choice of
// the daemon port.
#include <cstdio>
#include <cstring>
#include <string>

#include "al_envpath.h"
#include "al_log.h"
#include "ipc_login_sys.h"
#include "ipc_report.h"
#include "nw_addr.h"
#include "nw_ipc.h"
#include "nw_login.h"
#include "nw_sock.h"
#include "tolm_crypt.h"

namespace {

// Carries one login over a connection: the client sends a request block with the encoded user and
// password, an option and a command, and reads back a reply block with a code and a text.
// RecvRequestBlock and SendReplyBlock are the daemon's mirror of this, so the order of the fields
// and the length sums must change on both sides together. TolmLogin connects, sends and receives
// in that order and owns the socket until it returns it. login_port takes the port from the
// caller, the library, the service table or a built-in default, in that order.
constexpr const char* kSource = "general/lib/nw_1/bl_glob";
constexpr const char* kMagic = "TolMLogin";  // 10 bytes with its NUL
// The length travels in 16 bits and RecvRequestBlock refuses one with bit 0x8000 set, so 32767 is
// the most a block can announce.
constexpr int kMaxBlock = 0x7FFF;
constexpr int kCryptSize = 2048;

int encode_legacy(const char* plain, char* out, int size) {
  return tolm_encrypt(plain, out, size, 0, 0);
}
int decode_legacy(const char* text, char* out, int size) {
  return tolm_decrypt(text, out, size, 0);
}
// The "$1S$" method without its tag (the daemon decodes an untagged text
// by that method); tolm_encrypt falls back to the legacy form when the
// method is not there.
int encode_block(const char* plain, char* out, int size) {
  return tolm_encrypt(plain, out, size, 1, 1);
}
int decode_block(const char* text, char* out, int size) { return tolm_decrypt(text, out, size, 1); }

// Ids 3 and 4 share one pair of functions, so a request under either is decoded alike.
constexpr LoginCryptMethod kMethods[] = {
    {1, encode_legacy, decode_legacy},
    {3, encode_block, decode_block},
    {4, encode_block, decode_block},
};

// Wipes a text that held a password or its encoding.
void wipe(char* text, std::size_t size) {
  // Written through volatile, because a compiler may drop plain stores to a buffer that is not
  // read again.
  volatile char* p = text;
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

void set_text(char* text, std::size_t size, const char* value) {
  if (!text || size == 0) return;
  std::snprintf(text, size, "%s", value);
}

// The socket of a login connection is the client's to close on failure:
// shut down and drained, so that the daemon sees an orderly end.
void drop(std::intptr_t s) {
  SockShutdown(s, 1);
  SockDrainClose(s);
}

// The tests' library path, copied: callers may hand a temporary.
std::string g_port_library;
bool g_port_library_set = false;

}  // namespace

// An unknown id is reported here, so callers need only test for null.
const LoginCryptMethod* GetCryptMethod(int id) {
  for (const LoginCryptMethod& m : kMethods)
    if (m.id == id) return &m;
  ipc_report(kSource, __LINE__, "GetCryptMethod", 0, "Unknown crypt-method %d", id);
  return nullptr;
}

// ---- Client side ---------------------------------------------------------------------------

int SendRequestBlock(LoginConnection* connection, const char* user, const char* password,
                     int option, const char* command) {
  // Both texts are encoded before anything is sent, so an encoding failure leaves the connection
  // untouched.
  const LoginCryptMethod* method = GetCryptMethod(LOGIN_CRYPT_METHOD);
  char eu[kCryptSize], ep[kCryptSize];
  int result = -1;
  if (!method || method->encode(user, eu, sizeof eu) < 0 ||
      method->encode(password, ep, sizeof ep) < 0) {
    ipc_report(kSource, __LINE__, "SendRequestBlock", 0, "Encryption failure");
  } else {
    // Counts what follows the length field: the 8 stands for two shorts (method and option, 4
    // bytes) and the NULs of the four texts (4 bytes). Texts of 63 characters in all announce 71.
    // The magic, the version and the length itself are not counted.
    std::size_t length =
        std::strlen(eu) + std::strlen(ep) + std::strlen(command) + std::strlen(LOGIN_RELEASE) + 8;
    // Checked before the first byte goes out; after that the chain stops at the first send that
    // fails, and the block stays incomplete.
    if (length > static_cast<std::size_t>(kMaxBlock)) {
      ipc_report(kSource, __LINE__, "SendRequestBlock", 0, "Data block size exceeds maximum");
    } else if (SendBytes(10, connection, kMagic) == 0 &&
               SendShort(connection, LOGIN_PROTOCOL_VERSION) == 0 &&
               SendShort(connection, static_cast<int>(length)) == 0 &&
               SendShort(connection, LOGIN_CRYPT_METHOD) == 0 && SendString(connection, eu) == 0 &&
               SendString(connection, ep) == 0 && SendShort(connection, option) == 0 &&
               SendString(connection, command) == 0 && SendString(connection, LOGIN_RELEASE) == 0) {
      result = 0;
    }
  }
  // Reached on failure as well, because the buffers may already hold an encoding by then.
  wipe(eu, sizeof eu);
  wipe(ep, sizeof ep);
  return result;
}

int RecvReplyBlock(LoginConnection* connection, int* code, char* text, std::size_t size) {
  int version = 0, length = 0, value = 0;
  // Gives the caller a valid empty string on the returns that come before the text is read.
  if (size > 0) text[0] = '\0';
  if (RecvShort(connection, &version) != 0 || RecvShort(connection, &length) != 0) return -1;
  if (version != LOGIN_PROTOCOL_VERSION) {
    ipc_report_message(kSource, __LINE__, "RecvReplyBlock", IPC_MSG_COMM,
                       "Protocol mismatch (client expects: %d, daemon sends %d)",
                       LOGIN_PROTOCOL_VERSION, version);
    // The announced body is read away before the failure is returned, so that the connection
    // stands at the end of the block.
    SkipBytes(connection, length);
    return -1;
  }
  // The code and at least the text's NUL.
  if (length < 3) {
    ipc_report_message(kSource, __LINE__, "RecvReplyBlock", IPC_MSG_COMM,
                       "Expected %hd bytes, but received %ld bytes", static_cast<short>(3),
                       static_cast<long>(length));
    SkipBytes(connection, length);
    return -1;
  }
  // RecvShort yields 0 to 65535; the cast to short at the end brings back a negative code, so that
  // 0xFFFF becomes -1.
  if (RecvShort(connection, &value) != 0) return -1;
  // The text is framed by the announced length: what does not fit the
  // buffer is read and discarded, so the next reader starts on fresh bytes.
  long rest = length - 2;
  // A length of 302 with a buffer of 256 gives rest 300 and keep 256, and 44 bytes are skipped.
  // The last kept byte then gives way to the NUL, which leaves 255 characters.
  long keep = size > 0 ? (rest < static_cast<long>(size) ? rest : static_cast<long>(size)) : 0;
  if (keep > 0) {
    if (RecvBytes(connection, text, keep) != 0) return -1;
    text[keep - 1] = '\0';
  }
  if (SkipBytes(connection, rest - keep) != 0) return -1;
  *code = static_cast<short>(value);
  return 0;
}

// With keep set, success returns the connected socket, which is then the caller's to close;
// without it the connection is closed and 0 returned. A failure returns -1 with code and text
// filled in.
std::intptr_t TolmLogin(const char* host, int port, const char* user, const char* password,
                        int keep, const char* command, int* code, char* text, std::size_t size) {
  port = login_port(LOGIN_TYPE_DAEMON, port);
  char name[1025];
  // The connect call gets a writable buffer with its size, so the caller's host is not touched; a
  // name over 1024 characters is cut.
  std::snprintf(name, sizeof name, "%s", host);
  std::intptr_t s = SockTcpConnect(name, sizeof name, port, SOCK_OPT_RETRY);
  if (s == -1) {
    *code = LOGIN_CODE_COMM;
    std::snprintf(text, size, "Could not setup socket connection to port: %d", port);
    return -1;
  }
  LoginConnection c;
  c.socket = s;
  if (SendRequestBlock(&c, user, password, keep ? 1 : 0, command) != 0) {
    *code = LOGIN_CODE_COMM;
    set_text(text, size, "Could not send request block");
    drop(s);
    return -1;
  }
  int reply = 0;
  if (RecvReplyBlock(&c, &reply, text, size) != 0) {
    *code = LOGIN_CODE_COMM;
    // Replaces any part of the daemon's text that had already arrived.
    set_text(text, size, "Could not recv response block");
    drop(s);
    return -1;
  }
  *code = reply;
  // The daemon's own code and text are already in place for the caller; only the socket is left to
  // close.
  if (reply != 0) {
    drop(s);
    return -1;
  }
  if (keep) return s;
  drop(s);
  return 0;
}

// No size is passed for text, so the caller must provide LOGIN_TEXT_SIZE bytes.
std::intptr_t TolmLoginRun(const char* host, int port, const char* user, const char* password,
                           const char* command, int* code, char* text) {
  return TolmLogin(host, port, user, password, 1, command, code, text, LOGIN_TEXT_SIZE);
}

// ---- Daemon side ---------------------------------------------------------------------------

int RecvRequestBlock(LoginConnection* connection, int* version, char* user, std::size_t user_size,
                     char* password, std::size_t password_size, int* option, char* peer_host,
                     std::size_t peer_host_size, char* command, std::size_t command_size) {
  // Reading starts at the version, so the magic that the client sends first must already have been
  // taken off the connection.
  int length = 0, method_id = 0;
  if (RecvShort(connection, version) != 0) return -1;
  if (RecvShort(connection, &length) != 0) return -1;
  if (*version != LOGIN_PROTOCOL_VERSION) {
    ipc_report(kSource, __LINE__, "RecvRequestBlock", 0,
               "Unknown protocol version (client version: %d)", *version);
    SkipBytes(connection, length & 0x7FFF);
    return -1;
  }
  if (length & 0x8000) return -1;
  if (command_size == 0 || RecvShort(connection, &method_id) != 0) return -1;
  char eu[kCryptSize], ep[kCryptSize], release[8];
  int result = -1;
  // The same order as in SendRequestBlock. Each text is bounded by its own buffer; the announced
  // length is compared only afterwards.
  if (RecvString(connection, eu, sizeof eu) == 0 && RecvString(connection, ep, sizeof ep) == 0 &&
      RecvShort(connection, option) == 0 &&
      RecvString(connection, command, static_cast<long>(command_size)) == 0 &&
      RecvString(connection, release, sizeof release) == 0) {
    long counted = 4 + static_cast<long>(std::strlen(eu) + std::strlen(ep) + std::strlen(command) +
                                         std::strlen(release) + 4);
    const LoginCryptMethod* method = nullptr;
    // The announced length may equal the count or be 4 less. Texts of 63 characters count as 71,
    // so both 71 and 67 are accepted.
    if (counted != length && counted != length + 4) {
      ipc_report(kSource, __LINE__, "RecvRequestBlock", 0,
                 "Expected %hd bytes, but received %ld bytes", static_cast<short>(length), counted);
    } else if ((method = GetCryptMethod(method_id)) != nullptr &&
               method->decode(eu, user, static_cast<int>(user_size)) >= 0 &&
               method->decode(ep, password, static_cast<int>(password_size)) >= 0) {
      result = 0;
      // The peer's name is looked up only when the caller gives a buffer for it. A failed lookup
      // then fails the whole request, although user and password were decoded.
      if (peer_host && peer_host_size > 0) {
        char address[64], error[256];
        peer_host[0] = '\0';
        if (connection->socket == -1 ||
            SockPeerAddress(address, connection->socket, sizeof address) <= 0 ||
            ipc_addr_to_hostname(address, peer_host, peer_host_size, error, sizeof error) != 1)
          result = -1;
      }
    }
  }
  wipe(eu, sizeof eu);
  wipe(ep, sizeof ep);
  return result;
}

int SendReplyBlock(LoginConnection* connection, int code, const char* text) {
  // The code travels as 16 bits and is read back as a signed short, so only -32768 to 32767 arrive
  // unchanged.
  if (code < -0x8000 || code > 0x7FFF) {
    ipc_report(kSource, __LINE__, "SendReplyBlock", 0,
               "Invalid return code (%d) provided. Return code exceeds limits.", code);
    return -1;
  }
  // Two bytes of code and the text's NUL: an empty text gives 3, the least that RecvReplyBlock
  // accepts.
  std::size_t length = std::strlen(text) + 3;
  if (length > static_cast<std::size_t>(kMaxBlock)) {
    ipc_report(kSource, __LINE__, "SendReplyBlock", 0, "Data block size exceeds maximum");
    return -1;
  }
  if (SendShort(connection, LOGIN_PROTOCOL_VERSION) != 0 ||
      SendShort(connection, static_cast<int>(length)) != 0 ||
      SendShort(connection, code & 0xFFFF) != 0 || SendString(connection, text) != 0)
    return -1;
  return 0;
}

// ---- Ports ---------------------------------------------------------------------------------

int login_default_port(int type) {
  if (type == LOGIN_TYPE_DAEMON || type == LOGIN_TYPE_SSPI) return 7150;
  if (type == LOGIN_TYPE_ASM) return 7250;
  return 512;
}

const char* login_service_name(int type) {
  return type == LOGIN_TYPE_ASM ? "TolmASM" : "TolmLogin";
}

void login_seam_set_port_library(const char* path) {
  // The flag is kept apart from the path, so an empty path still counts as set: login_port then
  // asks no library and does not try get_qor_bin.
  g_port_library_set = path != nullptr;
  g_port_library = path ? path : "";
}

int login_port(int type, int port) {
  // A port of 0 or below means none was given and starts the search.
  if (port > 0) return port;
  if (!al_embedded_mode()) {
    std::string path;
    if (g_port_library_set) {
      path = g_port_library;
    } else if (const char* bin = get_qor_bin()) {
      path = std::string(bin) + "/rlaunchcfg.dll";
    }
    if (!path.empty()) {
      // A library that loads but answers 0 or less is passed over without a warning, and the
      // service table is tried next.
      int answer = 0;
      int r = login_sys_library_port(path.c_str(), &answer);
      if (r == LOGIN_LIBRARY_NOT_LOADED)
        ipc_report(kSource, __LINE__, "TolmLogin", LOG_KW_WARNING,
                   "Failed to load %s. Falling back to default logic to dermine the daemon port",
                   path.c_str());
      else if (r == LOGIN_LIBRARY_NO_SYMBOL)
        ipc_report(kSource, __LINE__, "TolmLogin", LOG_KW_WARNING,
                   "Failed to retrieve required symbol from %s. Falling back to default logic "
                   "to dermine the daemon port",
                   path.c_str());
      else if (answer > 0)
        return answer;
    }
  }
  if (const servent* entry = sock_get_service(login_service_name(type)))
    return sock_service_port(entry);
  return login_default_port(type);
}
