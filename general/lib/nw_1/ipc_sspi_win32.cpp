// The system's security support provider behind the SSPI login.
#define SECURITY_WIN32
#include <windows.h>
// after windows.h, whose types it uses
#include <security.h>

#include "nw_sspi.h"

namespace {

// Copies the system's two handle words into the SspiHandle that callers keep between calls;
// from_handle is the reverse.
void to_handle(const SecHandle& h, SspiHandle* out) {
  out->lower = h.dwLower;
  out->upper = h.dwUpper;
}

// Returns a copy, so whatever a system call changes in it reaches the caller only through
// to_handle.
SecHandle from_handle(const SspiHandle* h) {
  SecHandle s;
  s.dwLower = h->lower;
  s.dwUpper = h->upper;
  return s;
}

// The package allocates the info block, so the token size is read before FreeContextBuffer
// releases it. On failure *max_token stays as it was.
SspiStatus query_package(const char* package, unsigned long* max_token) {
  PSecPkgInfoA info = nullptr;
  SECURITY_STATUS status = QuerySecurityPackageInfoA(const_cast<char*>(package), &info);
  if (status != SEC_E_OK) return status;
  *max_token = info->cbMaxToken;
  FreeContextBuffer(info);
  return SEC_E_OK;
}

SspiStatus acquire_credentials(const char* package, int role, SspiHandle* credentials) {
  CredHandle handle;
  TimeStamp expiry;
  // Role 0 asks for client (outbound) credentials, any other value for server (inbound) ones. The
  // null authentication data selects the logon the process already runs under.
  SECURITY_STATUS status = AcquireCredentialsHandleA(
      nullptr, const_cast<char*>(package), role == 0 ? SECPKG_CRED_OUTBOUND : SECPKG_CRED_INBOUND,
      nullptr, nullptr, nullptr, nullptr, &handle, &expiry);
  if (status == SEC_E_OK) to_handle(handle, credentials);
  return status;
}

// One token buffer each way for a handshake step. The descriptors point at this object's own
// members, so a copied or moved Buffers would still refer to the old one.
struct Buffers {
  SecBuffer in_buffer{}, out_buffer{};
  SecBufferDesc in_desc{}, out_desc{};
  Buffers(const void* in, unsigned long in_size, void* out, unsigned long out_size) {
    in_buffer = {in_size, SECBUFFER_TOKEN, const_cast<void*>(in)};
    in_desc = {SECBUFFER_VERSION, 1, &in_buffer};
    out_buffer = {out_size, SECBUFFER_TOKEN, out};
    out_desc = {SECBUFFER_VERSION, 1, &out_buffer};
  }
};

// One client step of the handshake. A null context marks the first step, and a null in means there
// is no server token yet. *out_size holds the capacity of out on entry and the token's length on
// success.
SspiStatus initialize(SspiHandle* credentials, SspiHandle* context, SspiHandle* new_context,
                      const char* target, unsigned long flags, const void* in,
                      unsigned long in_size, void* out, unsigned long* out_size,
                      unsigned long* attributes) {
  CredHandle cred = from_handle(credentials);
  CtxtHandle current = context ? from_handle(context) : CtxtHandle{};
  CtxtHandle next = from_handle(new_context);
  Buffers b(in, in_size, out, *out_size);
  ULONG attrs = 0;
  TimeStamp expiry;
  SECURITY_STATUS status = InitializeSecurityContextA(
      &cred, context ? &current : nullptr, const_cast<char*>(target), flags, 0,
      SECURITY_NATIVE_DREP, in ? &b.in_desc : nullptr, 0, &next, &b.out_desc, &attrs, &expiry);
  // Errors are negative, while success codes such as SEC_I_CONTINUE_NEEDED are positive. Testing
  // for SEC_E_OK alone would lose the context and token of an unfinished handshake. After an error
  // new_context and *out_size keep their entry values.
  if (status >= 0) {
    to_handle(next, new_context);
    *out_size = b.out_buffer.cbBuffer;
  }
  *attributes = attrs;
  return status;
}

// The server's counterpart of initialize, with the same use of context and *out_size. The input
// descriptor is passed on every step, because the server always answers a client token.
SspiStatus accept(SspiHandle* credentials, SspiHandle* context, SspiHandle* new_context,
                  unsigned long flags, const void* in, unsigned long in_size, void* out,
                  unsigned long* out_size, unsigned long* attributes) {
  CredHandle cred = from_handle(credentials);
  CtxtHandle current = context ? from_handle(context) : CtxtHandle{};
  CtxtHandle next = from_handle(new_context);
  Buffers b(in, in_size, out, *out_size);
  ULONG attrs = 0;
  TimeStamp expiry;
  SECURITY_STATUS status =
      AcceptSecurityContext(&cred, context ? &current : nullptr, &b.in_desc, flags,
                            SECURITY_NATIVE_DREP, &next, &b.out_desc, &attrs, &expiry);
  if (status >= 0) {
    to_handle(next, new_context);
    *out_size = b.out_buffer.cbBuffer;
  }
  *attributes = attrs;
  return status;
}

SspiStatus complete_token(SspiHandle* context, void* token, unsigned long size) {
  CtxtHandle h = from_handle(context);
  SecBuffer buffer = {size, SECBUFFER_TOKEN, token};
  SecBufferDesc desc = {SECBUFFER_VERSION, 1, &buffer};
  return CompleteAuthToken(&h, &desc);
}

// The caller's SspiHandle keeps its old words afterwards, so it must not be used or freed again.
void free_credentials(SspiHandle* credentials) {
  CredHandle h = from_handle(credentials);
  FreeCredentialsHandle(&h);
}

void delete_context(SspiHandle* context) {
  CtxtHandle h = from_handle(context);
  DeleteSecurityContext(&h);
}

// The calling thread runs as the client from here until revert is called with the same context.
SspiStatus impersonate(SspiHandle* context) {
  CtxtHandle h = from_handle(context);
  return ImpersonateSecurityContext(&h);
}

SspiStatus revert(SspiHandle* context) {
  CtxtHandle h = from_handle(context);
  return RevertSecurityContext(&h);
}

// Filled by position: the two freeing functions share one signature, as do impersonate and revert,
// so swapping either pair would still compile.
constexpr SspiProvider kSystem = {query_package,  acquire_credentials, initialize,
                                  accept,         complete_token,      free_credentials,
                                  delete_context, impersonate,         revert};

}  // namespace

const SspiProvider* sspi_platform_provider() { return &kSystem; }
