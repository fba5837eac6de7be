// The library start's Windows steps: error mode, Winsock, the process
// token, the processor affinity, the host name, the clock and sleeps.
// The socket headers come before <windows.h>.
#include <winsock2.h>

#include <windows.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "al_env.h"
#include "al_envpath.h"
#include "al_init.h"
#include "al_init_int.h"
#include "al_log.h"
#include "al_reg.h"

namespace {

// Winsock for the host-name lookups of an identity asked for before the
// library start; the start itself reports a failure.
bool winsock_started() {
  static int started = -1;
  if (started < 0) {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  return started == 1;
}

}  // namespace

bool al_disable_virtualization() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_DEFAULT | TOKEN_QUERY, &token))
    return false;
  DWORD off = 0;
  bool done = SetTokenInformation(token, TokenVirtualizationEnabled, &off, sizeof off) != 0;
  CloseHandle(token);
  return done;
}

namespace {

// The environment whose affinity settings hold for this process.
const char* affinity_env() {
  static char name[AL_ENV_NAME_MAX];
  if (al_tenant_mode() && reg_find_env_for_root(name, get_qor_landlord(), al_reg_view()))
    return name;
  return al_get_env_name();
}

}  // namespace

void al_sys_start(int flags) {
  SetErrorMode(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
  WSADATA data;
  int result = WSAStartup(MAKEWORD(2, 2), &data);
  if (result != 0) {
    Fatal(__FILE__, __LINE__, "WSAStartup( 2, 2 ) failed, errno %d", result);
    std::exit(-1);
  }
  al_disable_virtualization();
  if (flags & 1) {
    // The affinity registered for this program in the current environment;
    // a tenant takes the one of the environment registered for its
    // landlord's root.
    char file[MAX_PATH * 2];
    DWORD n = GetModuleFileNameA(nullptr, file, sizeof file);
    if (n > 0 && n < sizeof file) al_apply_process_affinity(affinity_env(), file);
  }
}

int al_sys_install_crash_handling() { return al_install_crash_handling(); }

const char* al_sys_host_name(char* buffer, std::size_t size) {
  if (size == 0) return buffer;
  if (!winsock_started() || gethostname(buffer, static_cast<int>(size)) != 0 || !buffer[0])
    std::snprintf(buffer, size, "unknown_host");
  return buffer;
}

bool al_sys_canonical_lookup(const char* host, int family, char* out, std::size_t size) {
  if (!winsock_started()) return false;
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
  bool ok = found->ai_canonname && found->ai_canonname[0];
  if (ok) std::snprintf(out, size, "%s", found->ai_canonname);
  freeaddrinfo(found);
  return ok;
}

// The wait is a select without descriptors, as elsewhere; Winsock refuses
// an empty select at once instead of waiting, so the rest of the time is
// slept.
void al_sys_sleep_us(long long microseconds) {
  timeval tv;
  tv.tv_sec = static_cast<long>(microseconds / 1000000);
  tv.tv_usec = static_cast<long>(microseconds % 1000000);
  if (winsock_started() && select(0, nullptr, nullptr, nullptr, &tv) == 0) return;
  Sleep(static_cast<DWORD>((microseconds + 999) / 1000));
}
