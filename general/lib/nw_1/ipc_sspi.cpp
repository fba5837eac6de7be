// The SSPI login and its security contexts. The package calls go through
// the provider of nw_sspi.h; everything here is the same on every build.
#include <cstdio>
#include <cstring>
#include <new>

#include "al_alloc.h"
#include "ipc_report.h"
#include "nw_ipc.h"
#include "nw_sock.h"
#include "nw_sspi.h"

namespace {

constexpr const char* kSource = "general/lib/nw_1/sspisecurity";
constexpr const char* kWireSource = "general/lib/nw_1/bl_glob";
constexpr const char* kTag = "general/lib/nw_1/ipc_sspi";
constexpr const char* kMagic = "TolMSSPI";  // 9 bytes with its NUL
// In order of preference: the client takes the first one that yields a token, the server proposes
// the first one its provider knows.
constexpr const char* kPackages[] = {"negotiate", "kerberos", "ntlm"};
// The sum of 0x1, 0x2, 0x800 and 0x4000. Client and server requests number their flags separately,
// which is why extended error is 0x4000 here and 0x8000 below.
constexpr unsigned long kClientFlags = 0x4803;  // delegate, mutual, connection, extended error
constexpr unsigned long kServerFlags = 0x8000;  // extended error
// The kinds of reply in the login. A text ends the token exchange as a refusal, but after the
// command an empty text is the confirmation. A package asks the client to start over with the
// named one, and a token goes into the next step.
enum : int { REPLY_TEXT = 0, REPLY_PACKAGE = 1, REPLY_TOKEN = 2 };

// Filled on first use by sspi_provider(). The helpers below use it directly, so a public function
// must call sspi_provider() before it reaches them with a fresh context.
const SspiProvider* g_provider = nullptr;

// One row of the table that sspi_status_text searches from the top. Codes are kept as unsigned
// 32-bit patterns; those from 0x80000000 up are the failures, which are negative as a signed
// status.
struct StatusText {
  unsigned long status;
  const char* text;
};
constexpr StatusText kStatusTexts[] = {
    {0x0,
     "The security context was successfully initialized. There is no need for another "
     "InitializeSecurityContext call. If the function returns an output token, that is, if the "
     "SECBUFFER_TOKEN in pOutput is of non-zero length, that token must be sent to the server."},
    {0x90312,
     "The client must send the output token to the server, and wait for a return token. The "
     "returned token is then passed in another call to InitializeSecurityContext."},
    {0x90313,
     "The client must finish building the message, then call the CompleteAuthToken function."},
    {0x90314,
     "The client must call CompleteAuthToken, then pass the output to the server. The client then "
     "waits for a returned token and passes it in another call to InitializeSecurityContext."},
    {0x90315,
     "The logon was completed, but no network authority was available. The logon was made using "
     "locally known information"},
    {0x90320,
     "The credentials supplied were not complete, and could not be verified. Additional "
     "information can be returned from the context."},
    {0x90321, "The context data must be renegotiated with the peer."},
    {0x90323, "There is no LSA mode context associated with this context."},
    {0x80090300,
     "One or more of the SecBufferDesc structures passed as an OUT parameter has a buffer that is "
     "too small."},
    {0x80090301, "The handle passed to the function is invalid."},
    {0x80090302, "The function requested is not supported"},
    {0x80090303, "The target was not recognized."},
    {0x80090304, "The Local Security Authority cannot be contacted."},
    {0x80090305, "The requested security package does not exist"},
    {0x80090316, "The requested security package does not exist"},
    {0x80090306, "The caller is not the owner of the desired credentials"},
    {0x80090307, "The security package failed to initialize, and cannot be installed"},
    {0x80090308, "The token supplied to the function is invalid"},
    {0x80090309,
     "The security package is not able to marshall the logon buffer, so the logon attempt has "
     "failed"},
    {0x8009030A, "The per-message Quality of Protection is not supported by the security package"},
    {0x8009030B, "The security context does not allow impersonation of the client"},
    {0x8009030C, "The logon failed."},
    {0x8009030D, "The credentials supplied to the package were not recognized"},
    {0x8009030E, "No credentials are available in the security package."},
    {0x8009030F, "The message or signature supplied for verification has been altered"},
    {0x80090310, "The message supplied for verification is out of sequence"},
    {0x80090311,
     "No authority could be contacted for authentication. The domain name of the authenticating "
     "party could be wrong, the domain could be unreachable, or there might have been a trust "
     "relationship failure."},
    {0x80090317, "The context has expired and can no longer be used."},
    {0x80090318, "The supplied message is incomplete. The signature was not verified."},
    {0x80090320,
     "The credentials supplied were not complete, and could not be verified. The context could "
     "not be initialized."},
    {0x80090321, "Buffer too small"},
    {0x80090322, "The target principal name is incorrect."},
    {0x80090324, "The clocks on the client and server machines are skewed."},
    {0x80090325, "The certificate chain was issued by an untrusted authority."},
    {0x80090326, "The message received was unexpected or badly formatted."},
    {0x80090327, "An unknown error occurred while processing the certificate."},
    {0x80090328, "The received certificate has expired."},
    {0x80090329, "The specified data could not be encrypted."},
    {0x80090330, "The specified data could not be decrypted."},
    {0x80090331,
     "The client and server cannot communicate, because they do not possess a common algorithm."},
    {0x80090332,
     "The security context could not be established due to a failure in the requested quality of "
     "service (e.g. mutual authentication or delegation)."},
};

// A null text becomes an empty copy. The copy carries kTag, and sspi_free_context frees it with
// the same tag.
char* copy_text(const char* text) {
  return mal_strdup(text ? text : "", MAL_FREEABLE | MAL_BASE1, 0, kTag);
}

// Cuts the value to the buffer and terminates it. A null or zero-sized buffer is allowed, so
// callers may leave out the text.
void set_text(char* text, std::size_t size, const char* value) {
  if (text && size > 0) std::snprintf(text, size, "%s", value);
}

// The flag makes a second call harmless: a failed step releases the credentials at once, and
// sspi_free_context later comes through here again.
void release_credentials(SspiContext* c) {
  if (c->credentials_acquired) g_provider->free_credentials(&c->credentials);
  c->credentials_acquired = false;
}

void release_context(SspiContext* c) {
  if (c->context_exists) g_provider->delete_context(&c->context);
  c->context_exists = false;
}

// Gives up the socket for good; the caller must not use the number afterwards.
void drop(std::intptr_t s) {
  SockShutdown(s, 1);
  SockDrainClose(s);
}

}  // namespace

const SspiProvider* sspi_platform_provider();  // ipc_sspi_win32.cpp, ipc_sspi_posix.cpp

const SspiProvider* sspi_provider() {
  if (!g_provider) g_provider = sspi_platform_provider();
  return g_provider;
}

// Null brings back the platform's provider. Handles in existing contexts belong to the provider
// that made them and would be released through the new one, so switch only while no context is
// alive.
void sspi_seam_set_provider(const SspiProvider* provider) {
  g_provider = provider ? provider : sspi_platform_provider();
}

const char* sspi_status_text(SspiStatus status) {
  // The cast to 32 bits comes first because a negative status widened straight to a 64-bit
  // unsigned long would carry leading ones: 0x80090308 would become 0xFFFFFFFF80090308 and match
  // no row.
  unsigned long s = static_cast<std::uint32_t>(status);
  for (const StatusText& t : kStatusTexts)
    if (t.status == s) return t.text;
  // An unlisted status gives an empty text, not null, so the result can go straight into a %s.
  return "";
}

// ---- Contexts ------------------------------------------------------------------------------

int sspi_new_context(SspiContext** out, int role, const char* package) {
  *out = nullptr;
  // Called for its effect: g_provider is used directly below.
  sspi_provider();
  unsigned long max_token = 0;
  // A maximum token size of 0 is refused as well, because the token and reply buffers of the login
  // are allocated with that size.
  if (!package || g_provider->query_package(package, &max_token) != SSPI_OK || max_token == 0)
    return -1;
  void* memory =
      mal_malloc(sizeof(SspiContext), kTag, MAL_FREEABLE | MAL_BASE1 | MAL_ZERO, 0, nullptr);
  if (!memory) return -1;
  // Placement new runs the constructor in memory from mal_malloc; sspi_free_context therefore
  // calls the destructor by hand before mal_free.
  SspiContext* c = new (memory) SspiContext;
  // Role 0 is the client and 1 the server; it selects initialize or accept in
  // ProcessSecurityContext.
  c->role = role;
  c->package = copy_text(package);
  c->target = copy_text("");
  c->max_token = max_token;
  *out = c;
  return 0;
}

// Accepts null and a context in any stage, since the two flags tell which handles exist. The
// security context goes before the credentials it was made with.
void sspi_free_context(SspiContext* c) {
  if (!c) return;
  release_context(c);
  release_credentials(c);
  if (c->package) mal_free(c->package, kTag);
  if (c->target) mal_free(c->target, kTag);
  c->~SspiContext();
  mal_free(c, kTag);
}

void sspi_free_token(unsigned char* token) {
  if (token) mal_free(token, kTag);
}

// Runs one step of the handshake for either role and returns 1 on success, 0 on failure. On entry
// out_size holds the capacity of out, on return the length of the token to send. done becomes 1
// when no further token is expected from the peer, and it is left untouched on failure. text
// receives the status with the role in front and may be null.
int ProcessSecurityContext(SspiContext* c, const void* in, unsigned long in_size,
                           unsigned char* out, unsigned long* out_size, int* done, char* text,
                           std::size_t text_size) {
  sspi_provider();
  bool first = c->first_step;
  if (first) {
    // Credentials are acquired in the first step and kept for the following ones. If this fails,
    // first_step stays set.
    if (g_provider->acquire_credentials(c->package, c->role, &c->credentials) != SSPI_OK) {
      set_text(text, text_size, "Could not acquire credentials");
      return 0;
    }
    c->credentials_acquired = true;
  }
  // The provider writes the new handle to a local copy, so c->context changes only when the step
  // has not failed. The first step passes no current context at all.
  SspiHandle next = c->context;
  SspiHandle* current = c->context_exists ? &c->context : nullptr;
  SspiStatus status;
  if (c->role == 0) {
    // For ntlm no target name is passed; the comparison is exact, so it depends on the lower-case
    // spelling used in kPackages.
    const char* target = std::strcmp(c->package, "ntlm") == 0 ? nullptr : c->target;
    // A first client step has no token from the server yet, so its input is dropped whatever the
    // caller passed.
    status = g_provider->initialize(&c->credentials, current, &next, target, kClientFlags,
                                    first ? nullptr : in, first ? 0 : in_size, out, out_size,
                                    &c->attributes);
  } else {
    status = g_provider->accept(&c->credentials, current, &next, kServerFlags, in, in_size, out,
                                out_size, &c->attributes);
  }
  if (text && text_size > 0)
    std::snprintf(text, text_size, "%s: %s", c->role == 0 ? "client" : "server",
                  sspi_status_text(status));
  if (status >= 0) {
    // A context the step made is the context's to delete, also when the
    // step counts as failed.
    c->context = next;
    c->context_exists = true;
  }
  // A plain OK in the very first step also counts as a failure: at least one more step is
  // demanded. In that case the context was stored above and is deleted by sspi_free_context, while
  // the credentials go right away.
  if (status < 0 || (status == SSPI_OK && first)) {
    release_credentials(c);
    ipc_report(kSource, __LINE__, "ProcessSecurityContext", 0, "%s", text ? text : "");
    return 0;
  }
  if (status == SSPI_COMPLETE_NEEDED || status == SSPI_COMPLETE_AND_CONTINUE) {
    // Some packages need the token finished before it may be sent. *out_size is by now the length
    // the step wrote, not the capacity.
    if (g_provider->complete_token(&c->context, out, *out_size) != SSPI_OK) {
      release_credentials(c);
      release_context(c);
      set_text(text, text_size, "Complete of authentication token failed");
      ipc_report(kSource, __LINE__, "ProcessSecurityContext", 0, "%s",
                 "Complete of authentication token failed");
      return 0;
    }
  }
  c->first_step = false;
  *done = (status == SSPI_CONTINUE || status == SSPI_COMPLETE_AND_CONTINUE) ? 0 : 1;
  return 1;
}

namespace {

// A context for PACKAGE and its first token into a fresh buffer.
int first_token(SspiContext** context, const char* package, long memory_id, unsigned char** token,
                unsigned long* token_size, int* done, char* text, std::size_t text_size) {
  // No context exists after this failure and *token is still null from the caller, so there is
  // nothing to undo.
  if (sspi_new_context(context, 0, package) != 0) {
    if (text && text_size > 0)
      std::snprintf(text, text_size, "client: %s", sspi_status_text(SSPI_PACKAGE_UNKNOWN));
    return -1;
  }
  SspiContext* c = *context;
  // A nonzero memory_id places the token in the memory with that id, otherwise it comes from the
  // base memory.
  int flags = MAL_FREEABLE | (memory_id ? MAL_BY_ID : MAL_BASE1);
  *token = static_cast<unsigned char*>(
      mal_malloc(static_cast<long>(c->max_token), kTag, flags, memory_id, nullptr));
  *token_size = c->max_token;
  if (*token && ProcessSecurityContext(c, nullptr, 0, *token, token_size, done, text, text_size))
    return 0;
  // Both outputs end as null, so the loop in SspiInitClientContext can try the next package with
  // the same variables.
  sspi_free_token(*token);
  *token = nullptr;
  sspi_free_context(c);
  *context = nullptr;
  return -1;
}

}  // namespace

// Makes a client context together with its first token; on success the caller owns both. Whatever
// the two pointers held before is overwritten without being freed.
int SspiInitClientContext(SspiContext** context, const char* package, long memory_id,
                          unsigned char** token, unsigned long* token_size, int* done, char* text,
                          std::size_t text_size) {
  *context = nullptr;
  *token = nullptr;
  // A named package is tried alone, with no fallback. Without a name the list is walked: if
  // negotiate gives no token but kerberos does, the context is a kerberos one and text describes
  // that last attempt.
  if (package)
    return first_token(context, package, memory_id, token, token_size, done, text, text_size);
  for (const char* p : kPackages)
    if (first_token(context, p, memory_id, token, token_size, done, text, text_size) == 0) return 0;
  return -1;
}

// Returns 0 with a new server context, or -1 with a package in propose that the client could use
// instead. No token is made here, as the server's first step needs the client's. propose stays
// empty if the provider knows none of the list.
int SspiInitServerContext(SspiContext** context, const char* package, char* propose,
                          std::size_t propose_size, char* text, std::size_t text_size) {
  if (propose && propose_size > 0) propose[0] = '\0';
  if (sspi_new_context(context, 1, package) == 0) return 0;
  set_text(text, text_size, sspi_status_text(SSPI_PACKAGE_UNKNOWN));
  // The first package of the list that this side knows.
  for (const char* p : kPackages) {
    unsigned long max_token = 0;
    if (sspi_provider()->query_package(p, &max_token) == SSPI_OK) {
      set_text(propose, propose_size, p);
      break;
    }
  }
  return -1;
}

// Possible only on the server side and after a step has made a context; a null context simply
// gives false. SspiRevert has the same conditions.
bool SspiImpersonate(SspiContext* c) {
  return c && c->role == 1 && c->context_exists &&
         sspi_provider()->impersonate(&c->context) == SSPI_OK;
}

bool SspiRevert(SspiContext* c) {
  return c && c->role == 1 && c->context_exists && sspi_provider()->revert(&c->context) == SSPI_OK;
}

// ---- Framing -------------------------------------------------------------------------------

int SendSSPIRequest(LoginConnection* connection, const char* package, const void* token,
                    unsigned long size) {
  // The length travels as a short, so a larger token has to be refused before the first byte goes
  // out.
  if (size > SSPI_TOKEN_LIMIT) {
    ipc_report_message(kWireSource, __LINE__, "SendSSPIRequest", IPC_MSG_COMM,
                       "Token size (%lu) exceeds limit (%hd).", size,
                       static_cast<short>(SSPI_TOKEN_LIMIT));
    return -1;
  }
  // The frame is the package name, the length and then the bytes. A token of size 0 still sends
  // name and length, which keeps the peer in step.
  if (SendString(connection, package) != 0 || SendShort(connection, static_cast<int>(size)) != 0)
    return -1;
  return size > 0 ? SendBytes(static_cast<long>(size), connection, token) : 0;
}

// Reads a code, a length and that many bytes. *size is 0 after a failure, and *code is written
// only on success. After an oversized reply its data is still unread, so the connection can't be
// used for further frames.
int RecvSSPIReply(LoginConnection* connection, int* code, void* data, unsigned long capacity,
                  unsigned long* size) {
  int c = 0, n = 0;
  *size = 0;
  if (RecvShort(connection, &c) != 0 || RecvShort(connection, &n) != 0) return -1;
  // The conversion to unsigned also catches a negative length: -1 becomes the largest unsigned
  // long and exceeds the capacity.
  if (static_cast<unsigned long>(n) > capacity) {
    ipc_report_message(kWireSource, __LINE__, "RecvSSPIReply", IPC_MSG_COMM,
                       "Reply size (%d) exceeds the buffer (%lu).", n, capacity);
    return -1;
  }
  if (n > 0 && RecvBytes(connection, data, n) != 0) return -1;
  *code = c;
  *size = static_cast<unsigned long>(n);
  return 0;
}

int SspiSendString(LoginConnection* connection, const char* text) {
  return SendString(connection, text);
}

// ---- The login -----------------------------------------------------------------------------

namespace {

// A reply's data as a text (cut at its first NUL and at SIZE).
void reply_text(char* text, std::size_t size, const unsigned char* data, unsigned long n) {
  if (!text || size == 0) return;
  // Leaves room for the NUL: 100 bytes of data into a text of 64 copy 63.
  std::size_t k = n < size - 1 ? n : size - 1;
  std::memcpy(text, data, k);
  text[k] = '\0';
}

// Owns what the login allocates, so that every early return frees it. Token and reply are separate
// buffers because a step reads the reply while it writes the next token.
struct Exchange {
  SspiContext* context = nullptr;
  unsigned char* token = nullptr;
  unsigned long token_size = 0;
  unsigned char* reply = nullptr;  // the daemon's data, as large as a token
  unsigned long reply_capacity = 0;
  ~Exchange() { clear(); }
  // The pointers are reset, so the destructor may run after an explicit clear without freeing
  // twice.
  void clear() {
    sspi_free_token(token);
    sspi_free_token(reply);
    sspi_free_context(context);
    token = reply = nullptr;
    context = nullptr;
  }
  // Needs a context. It is called again after a change of package, since another package may have
  // a different maximum token size.
  bool fit_reply() {
    sspi_free_token(reply);
    reply_capacity = context->max_token;
    reply = static_cast<unsigned char*>(
        mal_malloc(static_cast<long>(reply_capacity), kTag, MAL_FREEABLE | MAL_BASE1, 0, nullptr));
    return reply != nullptr;
  }
};

}  // namespace

// Connects, exchanges tokens until the client's context is complete, then sends the command and
// waits for the confirmation. Returns the connected socket, which the caller then owns, or -1 with
// *code and text set. On success *code is not written.
std::intptr_t SspiLogin(int port, const char* host, const char* command, int* code, char* text,
                        std::size_t size) {
  if (size > LOGIN_TEXT_SIZE) size = LOGIN_TEXT_SIZE;
  port = login_port(LOGIN_TYPE_SSPI, port);
  Exchange x;
  int done = 0;
  char step[LOGIN_TEXT_SIZE] = "";
  // The first token is made before connecting, so a machine without a working package fails
  // without touching the network.
  if (SspiInitClientContext(&x.context, nullptr, 0, &x.token, &x.token_size, &done, step,
                            sizeof step) != 0 ||
      !x.fit_reply()) {
    *code = LOGIN_CODE_SSPI;
    set_text(text, size, "Could not initialize SSPI");
    return -1;
  }
  char name[1025];
  std::snprintf(name, sizeof name, "%s", host);
  std::intptr_t s = SockTcpConnect(name, sizeof name, port, SOCK_OPT_RETRY);
  LoginConnection c;
  c.socket = s;
  // The order is the protocol's: the magic with its NUL, then the first request. The chain stops
  // at the first failure, and the socket is dropped only if the connect had succeeded.
  if (s == -1 || SendBytes(9, &c, kMagic) != 0 ||
      SendSSPIRequest(&c, x.context->package, x.token, x.token_size) != 0) {
    *code = LOGIN_CODE_COMM;
    set_text(text, size, "Initial communication failed");
    if (s != -1) drop(s);
    return -1;
  }
  // The common way out once the socket is open: sets the code, copies the reason and gives up the
  // connection.
  auto fail = [&](int failure, const char* why) {
    *code = failure;
    set_text(text, size, why);
    drop(s);
    return static_cast<std::intptr_t>(-1);
  };
  while (!done) {
    int reply = 0;
    unsigned long n = 0;
    if (RecvSSPIReply(&c, &reply, x.reply, x.reply_capacity, &n) != 0)
      return fail(LOGIN_CODE_COMM, "Server does not respond");
    if (reply == REPLY_TEXT) {
      *code = LOGIN_CODE_SSPI;
      // The server refused; its own words become the caller's text.
      reply_text(text, size, x.reply, n);
      drop(s);
      return -1;
    }
    if (reply == REPLY_PACKAGE) {
      // The name is copied out of x.reply first, because fit_reply frees that buffer further down.
      char package[64];
      reply_text(package, sizeof package, x.reply, n);
      // The old token and context must be freed here, as SspiInitClientContext nulls both pointers
      // on entry and they would be lost. The loop then goes on with the first token of the new
      // package already sent.
      sspi_free_token(x.token);
      x.token = nullptr;
      sspi_free_context(x.context);
      x.context = nullptr;
      if (SspiInitClientContext(&x.context, package, 0, &x.token, &x.token_size, &done, step,
                                sizeof step) != 0 ||
          !x.fit_reply() || SendSSPIRequest(&c, x.context->package, x.token, x.token_size) != 0)
        return fail(LOGIN_CODE_COMM, "Could not process other security package");
      continue;
    }
    if (reply != REPLY_TOKEN) return fail(LOGIN_CODE_COMM, "Unknown reply from server");
    // The token buffer was allocated with max_token bytes, so its full capacity is offered again
    // in each round; x.token_size holds only the length of the last token.
    unsigned long out = x.context->max_token;
    if (!ProcessSecurityContext(x.context, x.reply, n, x.token, &out, &done, step, sizeof step))
      return fail(LOGIN_CODE_SSPI, step);
    x.token_size = out;
    // A last step may still produce a token that the server needs, so it is sent even when done is
    // set. While not done, an empty token is sent too, because the server is waiting for a frame.
    // Only done with no output sends nothing.
    if ((!done || out > 0) && SendSSPIRequest(&c, x.context->package, x.token, out) != 0)
      return fail(LOGIN_CODE_COMM, "Could not send processed security context");
  }
  // The context and its credentials aren't needed after the handshake and are freed before the
  // command goes out. The reply buffer is taken out of x first so that clear() leaves it alone,
  // and hold frees it on each return below.
  unsigned long capacity = x.reply_capacity;
  unsigned char* reply_data = x.reply;
  x.reply = nullptr;
  x.clear();
  struct Hold {
    unsigned char* p;
    ~Hold() { sspi_free_token(p); }
  } hold{reply_data};
  if (SspiSendString(&c, command) != 0) return fail(LOGIN_CODE_COMM, "Command  could not be sent");
  int reply = 0;
  unsigned long n = 0;
  if (RecvSSPIReply(&c, &reply, reply_data, capacity, &n) != 0)
    return fail(LOGIN_CODE_SSPI, "Server did not confirm proper initialization");
  // An empty text confirms the login, and the open socket passes to the caller. Another reply is a
  // failure, with its data as the message.
  if (reply == REPLY_TEXT && (n == 0 || reply_data[0] == '\0')) return s;
  *code = LOGIN_CODE_COMM;
  reply_text(text, size, reply_data, n);
  drop(s);
  return -1;
}
