// The logins of a remote start and their wire framing.
//
// rexec: the host's rexec service takes a NUL byte, user, password and
// command as texts and answers one status byte (0: the command runs on the
// connection; else an error text up to a newline). The password travels in
// the clear because the protocol has no other form; it is never logged.
//
// The login daemon: a request block ("TolMLogin", version, length, crypt
// method, encoded user and password, option, command, release) and a reply
// block (version, length, signed code, text). All integers on the wire are
// big-endian, texts carry their NUL. On success the connection stays open
// and the started command talks over it.
//
// The framing functions return 0 or -1 (reported, last channel message
// class 3). The client logins return a code (0 success, the daemon's code,
// 2 a refused or failed SSPI step, 7 a communication failure) and a text of
// at most 2047 characters.
#pragma once

#include <cstddef>
#include <cstdint>

// One login connection: the socket and the time-out of each transfer in
// seconds (0 or less: plain blocking calls). RECV and SEND stand in for the
// socket when set (in-memory connections of tests and the fuzzer): they
// move at most COUNT bytes and return the number moved, 0 at the end, -1 on
// failure.
struct LoginConnection {
  std::intptr_t socket = -1;
  int timeout = 0;
  long (*recv)(LoginConnection* connection, void* buffer, long count) = nullptr;
  long (*send)(LoginConnection* connection, const void* data, long count) = nullptr;
  void* user_data = nullptr;
};

constexpr std::size_t LOGIN_TEXT_SIZE = 2048;
constexpr int LOGIN_PROTOCOL_VERSION = 1;
constexpr int LOGIN_CRYPT_METHOD = 3;
constexpr const char* LOGIN_RELEASE = "6.2";
enum : int { LOGIN_CODE_OK = 0, LOGIN_CODE_SSPI = 2, LOGIN_CODE_COMM = 7 };
enum : int { LOGIN_TYPE_DAEMON = 2, LOGIN_TYPE_SSPI = 4, LOGIN_TYPE_ASM = 5 };

// ---- Framing -------------------------------------------------------------------------------
int SendBytes(long count, LoginConnection* connection, const void* data);
int RecvBytes(LoginConnection* connection, void* data, long count);
// Reads and discards COUNT bytes in pieces of at most 1024.
int SkipBytes(LoginConnection* connection, long count);
int SendString(LoginConnection* connection, const char* text);
// Reads up to and with the NUL, at most LIMIT bytes; when the limit is
// reached the last byte becomes the NUL.
int RecvString(LoginConnection* connection, char* buffer, long limit);
int SendShort(LoginConnection* connection, int value);
int RecvShort(LoginConnection* connection, int* value);  // unsigned 16 bits
int SendLong(LoginConnection* connection, long value);
int RecvLong(LoginConnection* connection, long* value);  // unsigned 32 bits

// ---- Password methods of the login ---------------------------------------------------------
struct LoginCryptMethod {
  int id;
  int (*encode)(const char* plain, char* out, int out_size);
  int (*decode)(const char* text, char* out, int out_size);
};
// The row of ID (1, 3 or 4); null (reported) for another.
const LoginCryptMethod* GetCryptMethod(int id);

// ---- Login daemon: client side -------------------------------------------------------------
// The request block with USER and PASSWORD encoded by the login's method;
// -1 when encoding fails ("Encryption failure") or the block would exceed
// 0x7FFF bytes ("Data block size exceeds maximum").
int SendRequestBlock(LoginConnection* connection, const char* user, const char* password,
                     int option, const char* command);
// The reply's code and its text into TEXT (SIZE bytes; a longer text is cut
// and terminated there, the rest of it read and discarded). A version other
// than 1 is refused after its announced length has been read.
int RecvReplyBlock(LoginConnection* connection, int* code, char* text, std::size_t size);

// Logs in to the daemon of HOST on PORT (0: login_port) and has it run
// COMMAND: the socket when KEEP is 1, 0 when KEEP is 0, -1 on failure with
// *CODE and TEXT (SIZE bytes) set.
std::intptr_t TolmLogin(const char* host, int port, const char* user, const char* password,
                        int keep, const char* command, int* code, char* text, std::size_t size);
std::intptr_t TolmLoginRun(const char* host, int port, const char* user, const char* password,
                           const char* command, int* code, char* text);  // TEXT: 2048 bytes

// ---- Login daemon: daemon side -------------------------------------------------------------
// Reads one request block; user and password come back decoded. PEER_HOST
// (when given) receives the peer's name. -1 on a broken block.
int RecvRequestBlock(LoginConnection* connection, int* version, char* user, std::size_t user_size,
                     char* password, std::size_t password_size, int* option, char* peer_host,
                     std::size_t peer_host_size, char* command, std::size_t command_size);
int SendReplyBlock(LoginConnection* connection, int code, const char* text);

// ---- Ports ---------------------------------------------------------------------------------
// The daemon port for TYPE: PORT when above 0, else the answer of the login
// service's library, else the service entry, else login_default_port.
int login_port(int type, int port);
int login_default_port(int type);  // 7150 for 2 and 4, 7250 for 5, else 512
const char* login_service_name(int type);
// Tests: the library's path (null: bin/rlaunchcfg.dll of the environment).
void login_seam_set_port_library(const char* path);

// ---- rexec ---------------------------------------------------------------------------------
// Runs COMMAND as USER on HOST through its rexec service on PORT (network
// byte order): the connected socket, or -1 with the last channel message
// set. With ERROR_SOCKET the service connects back to a listener of ours
// for the command's standard error (only from the command socket's peer
// address) and *ERROR_SOCKET receives that socket (-1 after a failure);
// without it the error output shares the command socket. Every wait of
// the exchange (the connect-back, the status byte) is bounded by
// rexec_timeout_seconds(). The password travels in clear, as the protocol
// has it; it goes to the socket and nowhere else.
std::intptr_t TolmRexec(const char* host, unsigned short port, const char* user,
                        const char* password, const char* command,
                        std::intptr_t* error_socket = nullptr);

// The bound of the exchange's waits: the variable REXEC_TIMEOUT in seconds
// (1 to 86400), else 60.
constexpr const char* REXEC_TIMEOUT_VARIABLE = "REXEC_TIMEOUT";
constexpr int REXEC_TIMEOUT_DEFAULT = 60;
int rexec_timeout_seconds();

// The connect-back's socket calls, replaceable so that the exchange runs
// over a scripted peer (tests, the fuzzer). wait answers one of the
// REXEC_WAIT_ values; accept writes the new connection's peer address.
enum : int {
  REXEC_WAIT_FAILED = -1,
  REXEC_WAIT_TIMED_OUT = 0,
  REXEC_WAIT_COMMAND = 1,   // the command connection became readable
  REXEC_WAIT_LISTENER = 2,  // a connection waits on the listener
};
struct RexecBackOps {
  void* user_data;
  std::intptr_t (*listen)(void* user_data, int* port);
  int (*wait)(void* user_data, std::intptr_t command, std::intptr_t listener, int seconds);
  std::intptr_t (*accept)(void* user_data, std::intptr_t listener, char* peer, std::size_t size);
  int (*peer)(void* user_data, std::intptr_t command, char* peer, std::size_t size);
  void (*close)(void* user_data, std::intptr_t socket);
};
// The exchange on the connected CONNECTION (its recv and send hooks, when
// set, stand for the socket): the port text or the single NUL, user,
// password, command, the status byte. BACK null: the sockets' own calls.
// 0, or -1 with the reason reported and in the last channel message; the
// command connection stays open either way.
int rexec_exchange(LoginConnection* connection, const RexecBackOps* back, const char* user,
                   const char* password, const char* command, std::intptr_t* error_socket,
                   int seconds);
// The clock of the connect-back's bound in seconds; tests replace it (null:
// the system's).
long ipc_rexec_now();
void rexec_seam_set_clock(long (*clock)());

// The reader of the rexec status and error text (shared with the fuzzer):
// 0 for status 0, else -1 with the text (at most 255 bytes, up to a
// newline) in TEXT (256 bytes). SECONDS names the connection's time-out in
// the report of a status that did not come.
int rexec_read_status(LoginConnection* connection, char* text, int seconds = 0);
