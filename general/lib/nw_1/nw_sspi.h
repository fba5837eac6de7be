// The SSPI login: the client's Windows user is authenticated to the login
// daemon by a security package ("negotiate", "kerberos", "ntlm") instead of
// a password, then the daemon runs the command on the kept connection.
//
// On the wire (integers big-endian): the client sends "TolMSSPI" with its
// NUL, then requests (package name and NUL, u16 token size below 0x8000,
// the token); the daemon answers replies (u16 code, u16 size, the data):
// code 0 a message text (empty: success after the command), 1 another
// package named in the data, 2 the daemon's next token. After the exchange
// the client sends the command as a text.
//
// The package calls go through one provider: the system's security
// support provider in the product, a scripted one in tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nw_login.h"

// A handle pair of the provider (credentials or context).
struct SspiHandle {
  std::uintptr_t lower = 0;
  std::uintptr_t upper = 0;
};

// Statuses the login tells apart.
// Statuses are 32-bit values, negative for failures.
using SspiStatus = std::int32_t;
constexpr SspiStatus SSPI_OK = 0;
constexpr SspiStatus SSPI_CONTINUE = 0x90312;
constexpr SspiStatus SSPI_COMPLETE_NEEDED = 0x90313;
constexpr SspiStatus SSPI_COMPLETE_AND_CONTINUE = 0x90314;
constexpr SspiStatus SSPI_PACKAGE_UNKNOWN = static_cast<SspiStatus>(0x80090305u);

struct SspiProvider {
  // The package's maximum token size; a status.
  SspiStatus (*query_package)(const char* package, unsigned long* max_token);
  // Credentials for the package (role 0 outbound, 1 inbound).
  SspiStatus (*acquire_credentials)(const char* package, int role, SspiHandle* credentials);
  // One client step. CONTEXT is null on the first step and NEW_CONTEXT
  // receives the context; OUT (OUT_SIZE in/out) receives the token.
  SspiStatus (*initialize)(SspiHandle* credentials, SspiHandle* context, SspiHandle* new_context,
                           const char* target, unsigned long flags, const void* in,
                           unsigned long in_size, void* out, unsigned long* out_size,
                           unsigned long* attributes);
  // One server step, as above.
  SspiStatus (*accept)(SspiHandle* credentials, SspiHandle* context, SspiHandle* new_context,
                       unsigned long flags, const void* in, unsigned long in_size, void* out,
                       unsigned long* out_size, unsigned long* attributes);
  SspiStatus (*complete_token)(SspiHandle* context, void* token, unsigned long size);
  void (*free_credentials)(SspiHandle* credentials);
  void (*delete_context)(SspiHandle* context);
  SspiStatus (*impersonate)(SspiHandle* context);
  SspiStatus (*revert)(SspiHandle* context);
};

// The provider in use: the platform's (none natively: every package is
// unknown), or the one a test set (null: back to the platform's).
const SspiProvider* sspi_provider();
void sspi_seam_set_provider(const SspiProvider* provider);

struct SspiContext {
  bool first_step = true;  // credentials still to be acquired
  int role = 0;            // 0 client, 1 server
  char* package = nullptr;
  char* target = nullptr;
  SspiHandle credentials;
  SspiHandle context;
  bool context_exists = false;
  bool credentials_acquired = false;
  unsigned long max_token = 0;
  unsigned long attributes = 0;
};

constexpr unsigned long SSPI_TOKEN_LIMIT = 0x7FFF;

// A context for PACKAGE in ROLE: 0, or -1 for an unknown package.
int sspi_new_context(SspiContext** context, int role, const char* package);
void sspi_free_context(SspiContext* context);
void sspi_free_token(unsigned char* token);

// A client context and its first token (TOKEN allocated with the package's
// maximum token size; free with sspi_free_token). Without PACKAGE the
// packages "negotiate", "kerberos" and "ntlm" are tried in turn. 0, or -1
// with TEXT set.
int SspiInitClientContext(SspiContext** context, const char* package, long memory_id,
                          unsigned char** token, unsigned long* token_size, int* done, char* text,
                          std::size_t text_size);
// Daemon side: a server context for the package the client named; 0, or
// -1 with PROPOSE (when given, PROPOSE_SIZE bytes) naming a package to
// propose instead.
int SspiInitServerContext(SspiContext** context, const char* package, char* propose,
                          std::size_t propose_size, char* text, std::size_t text_size);
// One step with the peer's token: 1, or 0 on failure (TEXT set).
int ProcessSecurityContext(SspiContext* context, const void* in, unsigned long in_size,
                           unsigned char* out, unsigned long* out_size, int* done, char* text,
                           std::size_t text_size);
bool SspiImpersonate(SspiContext* context);
bool SspiRevert(SspiContext* context);
// The text of a status ("" for one without).
const char* sspi_status_text(SspiStatus status);

// Framing.
int SendSSPIRequest(LoginConnection* connection, const char* package, const void* token,
                    unsigned long size);
// A reply: *CODE, the data into DATA (CAPACITY bytes) and *SIZE. Data
// larger than CAPACITY is refused.
int RecvSSPIReply(LoginConnection* connection, int* code, void* data, unsigned long capacity,
                  unsigned long* size);
int SspiSendString(LoginConnection* connection, const char* text);

// Logs in to the daemon of HOST on PORT (0: login_port) and has it run
// COMMAND: the connected socket, or -1 with *CODE (2 or 7) and TEXT (SIZE
// bytes, at most 2048) set.
std::intptr_t SspiLogin(int port, const char* host, const char* command, int* code, char* text,
                        std::size_t size);
