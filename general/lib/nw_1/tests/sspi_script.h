// A scripted security provider for the SSPI tests.
//
// The system's provider cannot complete a login here (under Wine the third
// leg of NTLM fails without a domain and Negotiate fails at once), so the
// SSPI login and its contexts are tested through this provider: it knows
// the packages of KNOWN (maximum token 64 bytes), answers each step with
// the next status of STATUSES and the token "tok<step>", and counts the
// credentials and contexts still held.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "nw_sspi.h"

namespace sspitest {

struct Script {
  std::vector<std::string> known = {"kerberos", "ntlm"};
  std::vector<SspiStatus> statuses;  // one per step
  std::size_t step = 0;
  std::vector<std::string> packages_asked;
  std::vector<std::string> inputs;
  int credentials = 0, contexts = 0;
  SspiStatus complete = 0;
};
inline Script g_script;

inline SspiStatus s_query(const char* package, unsigned long* max) {
  g_script.packages_asked.push_back(package);
  for (const std::string& k : g_script.known)
    if (k == package) {
      *max = 64;
      return 0;
    }
  return SSPI_PACKAGE_UNKNOWN;
}
inline SspiStatus s_acquire(const char*, int, SspiHandle* h) {
  ++g_script.credentials;
  h->lower = 1;
  return 0;
}
inline SspiStatus s_step(const void* in, unsigned long in_size, SspiHandle* next, void* out,
                         unsigned long* out_size) {
  g_script.inputs.push_back(in ? std::string(static_cast<const char*>(in), in_size) : "<none>");
  SspiStatus status =
      g_script.step < g_script.statuses.size() ? g_script.statuses[g_script.step] : -1;
  std::string token = "tok" + std::to_string(++g_script.step);
  if (status >= 0) {
    std::memcpy(out, token.data(), token.size());
    *out_size = static_cast<unsigned long>(token.size());
    if (next->lower == 0) ++g_script.contexts;
    next->lower = 7;
  }
  return status;
}
inline SspiStatus s_init(SspiHandle*, SspiHandle*, SspiHandle* next, const char*, unsigned long,
                         const void* in, unsigned long in_size, void* out, unsigned long* out_size,
                         unsigned long*) {
  return s_step(in, in_size, next, out, out_size);
}
inline SspiStatus s_accept(SspiHandle*, SspiHandle*, SspiHandle* next, unsigned long,
                           const void* in, unsigned long in_size, void* out,
                           unsigned long* out_size, unsigned long*) {
  return s_step(in, in_size, next, out, out_size);
}
inline SspiStatus s_complete(SspiHandle*, void*, unsigned long) { return g_script.complete; }
inline void s_free_credentials(SspiHandle*) { --g_script.credentials; }
inline void s_delete(SspiHandle*) { --g_script.contexts; }
inline SspiStatus s_ok(SspiHandle*) { return 0; }
inline constexpr SspiProvider kScripted = {
    s_query, s_acquire, s_init, s_accept, s_complete, s_free_credentials, s_delete, s_ok, s_ok};

}  // namespace sspitest
