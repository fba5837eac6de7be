// The restricted security attributes of named kernel objects.
#include "al_secattr.h"

#include <cstring>

#include "al_log.h"

namespace {

// Builds two kinds of security attributes for kernel objects, one with an explicit access list and
// one with a null list. The restricted form collects the SIDs, fills the list from them, then
// attaches the list to the descriptor and the descriptor to the attributes; each step needs the
// one before. A failing step is logged and returns 0, leaving the output incomplete.
bool well_known(WELL_KNOWN_SID_TYPE type, unsigned char* sid) {
  DWORD size = SECURITY_MAX_SID_SIZE;
  return CreateWellKnownSid(type, nullptr, sid, &size) != 0;
}

}  // namespace

bool al_token_user_sid(unsigned char* sid) {
  HANDLE token = nullptr;
  // An impersonating thread has its own token, which is preferred; otherwise the process token is
  // used. TRUE makes the access check for opening the thread token use the process's identity, not
  // the impersonated one.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return false;
  // TOKEN_USER holds a pointer to a SID in the same buffer, so there is room for both, and the SID
  // is copied out before the buffer goes.
  alignas(DWORD) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD got = 0;
  bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &got) != 0;
  CloseHandle(token);
  if (!ok) return false;
  PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
  return CopySid(SECURITY_MAX_SID_SIZE, sid, user) != 0;
}

int init_restricted_security_attributes(AlSecurityAttributes* out) {
  std::memset(out, 0, sizeof *out);
  // AddAccessAllowedAce copies each SID into the list, so these arrays need not outlive the call.
  alignas(DWORD) unsigned char system[SECURITY_MAX_SID_SIZE], admins[SECURITY_MAX_SID_SIZE],
      users[SECURITY_MAX_SID_SIZE];
  auto* acl = reinterpret_cast<PACL>(out->acl);
  bool ok = well_known(WinLocalSystemSid, system) &&
            well_known(WinBuiltinAdministratorsSid, admins) &&
            well_known(WinAuthenticatedUserSid, users) && al_token_user_sid(out->creator_sid);
  if (!ok) {
    log_mesg(__FILE__, __LINE__, "ipc", 0, "Building the security identifiers failed: error %lu",
             GetLastError());
    return 0;
  }
  if (!InitializeAcl(acl, sizeof out->acl, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, kAlSecFullAccess, system) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, kAlSecFullAccess, admins) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, kAlSecFullAccess, out->creator_sid) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, kAlSecUserAccess, users)) {
    log_mesg(__FILE__, __LINE__, "ipc", 0, "Building the access list failed: error %lu",
             GetLastError());
    return 0;
  }
  if (!InitializeSecurityDescriptor(&out->sd, SECURITY_DESCRIPTOR_REVISION)) {
    log_mesg(__FILE__, __LINE__, "ipc", 0, "InitializeSecurityDescriptor failed: error %d",
             static_cast<int>(GetLastError()));
    return 0;
  }
  if (!SetSecurityDescriptorDacl(&out->sd, TRUE, acl, FALSE)) {
    log_mesg(__FILE__, __LINE__, "ipc", 0, "SetSecurityDescriptorDacl failed: error %d",
             static_cast<int>(GetLastError()));
    return 0;
  }
  out->sa.nLength = sizeof out->sa;
  // The attributes point into OUT itself, to the descriptor and through it to the list, so a
  // bytewise copy would still refer to the original.
  out->sa.lpSecurityDescriptor = &out->sd;
  out->sa.bInheritHandle = FALSE;
  return 1;
}

int init_open_security_attributes(SECURITY_ATTRIBUTES* attributes,
                                  SECURITY_DESCRIPTOR* descriptor) {
  if (!InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION)) {
    log_mesg(__FILE__, __LINE__, "ipc", 0, "InitializeSecurityDescriptor failed: error %d",
             static_cast<int>(GetLastError()));
    return 0;
  }
  // TRUE with a null list grants all access; a list that is present but empty would refuse
  // everyone.
  if (!SetSecurityDescriptorDacl(descriptor, TRUE, nullptr, FALSE)) {
    log_mesg(__FILE__, __LINE__, "ipc", 0, "SetSecurityDescriptorDacl failed: error %d",
             static_cast<int>(GetLastError()));
    return 0;
  }
  attributes->nLength = sizeof *attributes;
  attributes->lpSecurityDescriptor = descriptor;
  attributes->bInheritHandle = FALSE;
  return 1;
}
