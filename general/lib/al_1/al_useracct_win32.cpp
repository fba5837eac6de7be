// Windows user accounts: account and local-group lookups, the
// administrator check of the calling thread and the password change.
#include <windows.h>
// After windows.h: the network management interfaces.
#include <lm.h>

#include <cstdlib>
#include <cstring>

#include "al_alloc.h"
#include "al_log.h"
#include "al_useracct.h"

namespace {

// Answers yes-or-no questions about Windows accounts, groups and administrator rights, and changes
// the calling user's password. The lookups ask the system on each call and return 0 on failure
// too, so a failed query reads the same as a plain no. A password change first passes the decision
// kept in g_sso, then converts both passwords to UTF-16, and only then calls g_change or the
// system. The system's error number is folded into a few negative results.
HalChangePasswordFn g_change = nullptr;
int g_sso = -1;  // decided on the first change: 1 refuses every change

uint32_t system_change(const wchar_t* old_password, const wchar_t* new_password) {
  // Null for domain and user means the caller's own logon domain and logon name.
  return NetUserChangePassword(nullptr, nullptr, old_password, new_password);
}

// NAME in UTF-16 into OUT (MAX characters and a NUL): false when it does
// not convert or is longer.
bool to_utf16(const char* name, wchar_t* out, int max) {
  if (!name) name = "";
  // The count includes the NUL, so n - 1 is the length: with MAX 65, a name of 65 characters gives
  // n = 66 and passes, 66 give n = 67 and fail.
  int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (n <= 0 || n - 1 > max) return false;
  return MultiByteToWideChar(CP_ACP, 0, name, -1, out, max + 1) > 0;
}

bool token_is_admin(HANDLE token) {
  DWORD size = 0;
  // This call has no buffer and is there only to fill in the size; a size still 0 means the token
  // cannot be queried.
  GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
  if (size == 0) return false;
  auto* groups = static_cast<TOKEN_GROUPS*>(std::malloc(size));
  if (!groups) return false;
  bool admin = false;
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sid_size = sizeof sid;
  if (GetTokenInformation(token, TokenGroups, groups, size, &size) &&
      CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &sid_size)) {
    for (DWORD i = 0; i < groups->GroupCount && !admin; ++i)
      admin = EqualSid(groups->Groups[i].Sid, sid) != 0;
  }
  std::free(groups);
  return admin;
}

}  // namespace

int hal_user_exists(const char* name) {
  if (!name || !*name) return 0;
  DWORD sid_size = 0, domain_size = 0;
  SID_NAME_USE use;
  // Without buffers the call only reports the sizes needed; a name that does not resolve leaves
  // sid_size at 0.
  LookupAccountNameA(nullptr, name, nullptr, &sid_size, nullptr, &domain_size, &use);
  if (sid_size == 0) return 0;
  void* sid = mal_malloc(static_cast<long>(sid_size), "general/lib/hal/user@61",
                         MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr);
  auto* domain =
      static_cast<char*>(mal_malloc(static_cast<long>(domain_size) + 1, "general/lib/hal/user@62",
                                    MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  int found = 0;
  if (sid && domain)
    found = LookupAccountNameA(nullptr, name, sid, &sid_size, domain, &domain_size, &use) ? 1 : 0;
  mal_free(sid, "general/lib/hal/user@70");
  mal_free(domain, "general/lib/hal/user@72");
  return found;
}

int hal_group_exists(const char* name) {
  if (!name || !*name) return 0;
  wchar_t wide[321];
  int n = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 321);
  if (n <= 0) return 0;
  LPBYTE info = nullptr;
  // The system allocates the level 0 record, so it must go back through NetApiBufferFree; only the
  // status matters here.
  NET_API_STATUS status = NetLocalGroupGetInfo(nullptr, wide, 0, &info);
  if (info) NetApiBufferFree(info);
  return status == NERR_Success ? 1 : 0;
}

int hal_is_super_user() {
  HANDLE token = nullptr;
  // TRUE checks access as the process, not as the user the thread impersonates. A thread that does
  // not impersonate has no token of its own, so the process token is used.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return 0;
  int admin = token_is_admin(token) ? 1 : 0;
  CloseHandle(token);
  return admin;
}

int change_password(const char* old_password, const char* new_password, int* out1, int* out2) {
  if (g_sso < 0) {
    const char* sso = std::getenv("QOR_USER_SSO_CONTEXT_LOGIN");
    g_sso = sso && *sso ? 1 : 0;
  }
  // The password of a single sign-on context login belongs to its
  // provider.
  if (g_sso == 1) return -4;
  if (out1) *out1 = -1;
  if (out2) *out2 = 0;
  wchar_t old_wide[HAL_PASSWORD_MAX + 1] = {};
  wchar_t new_wide[HAL_PASSWORD_MAX + 1] = {};
  int result;
  // A password cut to fit would be another password than the one given.
  if (!to_utf16(old_password, old_wide, HAL_PASSWORD_MAX) ||
      !to_utf16(new_password, new_wide, HAL_PASSWORD_MAX)) {
    log_mesg(__FILE__, __LINE__, "change_password", 0,
             "A password longer than %d characters cannot be set", HAL_PASSWORD_MAX);
    // The system is never called on this path, so the old password stays in force.
    result = -3;
  } else {
    uint32_t error = (g_change ? g_change : system_change)(old_wide, new_wide);
    switch (error) {
      case 0:
        result = 0;
        break;
      case ERROR_ACCESS_DENIED:
      case NERR_NotPrimary:
        result = -2;
        break;
      case ERROR_INVALID_PASSWORD:
        result = -3;
        break;
      case NERR_PasswordTooShort:
        result = -4;
        break;
      default:
        result = -999;
        break;
    }
    // Several errors share one result, so the log keeps the exact number.
    if (error)
      log_mesg(__FILE__, __LINE__, "change_password", 0, "error %d changing password",
               static_cast<int>(error));
  }
  // Both paths come through here; unlike a plain memset, this clearing is not dropped by the
  // optimiser.
  SecureZeroMemory(old_wide, sizeof old_wide);
  SecureZeroMemory(new_wide, sizeof new_wide);
  return result;
}

int hal_user_entry_a() { return 0; }
int hal_user_entry_b() { return 0; }
int hal_user_entry_c() { return 1; }

void hal_set_change_password_fn(HalChangePasswordFn fn) { g_change = fn; }
void hal_reset_sso_decision() { g_sso = -1; }
