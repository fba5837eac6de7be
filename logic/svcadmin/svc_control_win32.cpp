// Service control through the service control manager: install, change,
// delete, start, stop and query, with bounded polling; groups and
// dependencies; account rights; the installed configuration.
#include <windows.h>
#include <ntsecapi.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "al_argls.h"
#include "svc_core.h"
#include "svc_seams.h"
#include "svckit_api.h"
#include "tolmmsg_api.h"

namespace {

// Wraps the Windows service control manager behind functions that take ANSI text and mostly return
// a Win32 error code, with 0 for success. Names and account rights come from helpers such as
// svc_form_name and svc_rights. Start, stop, delete and state queries go through run_command,
// which polls in wait_for when asked. Installing and changing first grant rights to a given
// account, then build the group and dependencies, then hand wide text to the manager. The hooks in
// svc_seams, where set, replace system calls. TolmSvcCmd maps command numbers onto the other entry
// points.
bool empty(const char* text) { return !text || !*text; }

// A text of the ANSI code page as UTF-16, LENGTH bytes of it (NULs inside
// kept: lists of texts pass whole).
std::wstring wide(const char* text, std::size_t length) {
  if (!text || length == 0) return {};
  // The first call only measures. With an explicit length the result holds no added terminator, so
  // a caller that wants one must count it in the length.
  int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
  std::wstring out(n > 0 ? static_cast<std::size_t>(n) : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), out.data(), n);
  return out;
}

// The wide form of a text that may be null (then null again). The service
// manager is called through its wide functions: they hand a list of
// dependencies over whole, where the ANSI ones of some systems do not.
struct Wide {
  std::wstring text;
  bool null;
  // The terminator is counted in, so an empty but non-null text becomes one NUL and get() still
  // returns a pointer. That keeps "set to empty" distinct from null, which the service manager
  // reads as "not given".
  explicit Wide(const char* t) : text(wide(t, t ? std::strlen(t) + 1 : 0)), null(!t) {}
  Wide(const char* t, std::size_t length) : text(wide(t, length)), null(!t) {}
  // The pointer lives as long as this object. A temporary inside a call's arguments is enough,
  // because it lasts until the full call expression ends.
  const wchar_t* get() const { return null ? nullptr : text.c_str(); }
};

// The hook, when set, receives the computer name unchanged. Otherwise null and empty both mean the
// local machine.
SC_HANDLE open_manager(const char* computer, DWORD access) {
  if (svc_seams()->open_manager) return svc_seams()->open_manager(computer, access);
  return OpenSCManagerA(empty(computer) ? nullptr : computer, nullptr, access);
}

// Both handles of one command, closed on every way out.
struct ServiceHandles {
  SC_HANDLE manager = nullptr;
  SC_HANDLE service = nullptr;
  // The struct owns both raw handles, so a copy would close them twice. Callers can return at any
  // point after open.
  ~ServiceHandles() {
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
  }
  // Returns 0 or the Win32 error. If the service cannot be opened, the manager handle stays in the
  // struct for the destructor to close. Call it once per object, since a second call would
  // overwrite handles still open.
  DWORD open(const char* computer, const char* name, DWORD access) {
    manager = open_manager(computer, SC_MANAGER_ALL_ACCESS);
    if (!manager) return GetLastError();
    service = OpenServiceA(manager, name, access);
    return service ? 0 : GetLastError();
  }
};

enum class Command { start, stop, remove, query };

// Polls until the service reaches TARGET, reports an exit code, a query
// fails or the overall bound passes (1053).
DWORD wait_for(SC_HANDLE service, DWORD target, int wait) {
  // The limit bounds the whole wait, not one poll. GetTickCount64 does not wrap in practice, so
  // the elapsed time can be taken by plain subtraction.
  const DWORD limit = svc_wait_limit_ms();
  const ULONGLONG begin = GetTickCount64();
  for (;;) {
    SERVICE_STATUS status;
    if (!QueryServiceStatus(service, &status)) return GetLastError();
    // The target is tested before the exit code and the timeout, so a service that arrives on the
    // last poll is not reported as late. The service's own exit code is still passed on.
    if (status.dwCurrentState == target) return status.dwWin32ExitCode;
    if (status.dwWin32ExitCode != 0) return status.dwWin32ExitCode;
    ULONGLONG spent = GetTickCount64() - begin;
    if (spent >= limit) return ERROR_SERVICE_REQUEST_TIMEOUT;
    // Sleeps for the service's wait hint but at least 500 ms, then applies the hook's cap, where 0
    // means no cap.
    DWORD pause = status.dwWaitHint > 500 ? status.dwWaitHint : 500;
    if (svc_seams()->max_poll_ms && pause > svc_seams()->max_poll_ms)
      pause = svc_seams()->max_poll_ms;
    // Trims the last sleep to the time left. With a limit of 30000 and 29700 spent, a pause of 500
    // becomes 300. The check above ensures spent is below limit, so the subtraction cannot
    // underflow.
    if (pause > limit - spent) pause = static_cast<DWORD>(limit - spent);
    Sleep(pause);
    // Bit 2 prints one dot per poll, flushed at once because no newline follows to push it out.
    if (wait & 2) {
      std::fputs(".", stdout);
      std::fflush(stdout);
    }
  }
}

// Runs one command against the local service manager. In wait, bit 1 asks to wait for the target
// state and bit 2 adds progress dots, so 3 does both and 2 alone does nothing. The error code is
// read before the destructor of h closes the handles.
DWORD run_command(const char* name, Command command, int wait, int argc, const char** argv,
                  DWORD* state) {
  ServiceHandles h;
  if (DWORD rc = h.open(nullptr, name, SERVICE_ALL_ACCESS)) return rc;
  // Stays 0 for remove and query, which have no state to wait for, so the wait bits have no effect
  // on them.
  DWORD target = 0;
  SERVICE_STATUS status;
  switch (command) {
    case Command::start:
      if (!StartServiceA(h.service, static_cast<DWORD>(argc), argv)) return GetLastError();
      target = SERVICE_RUNNING;
      break;
    case Command::stop:
      if (!ControlService(h.service, SERVICE_CONTROL_STOP, &status)) return GetLastError();
      target = SERVICE_STOPPED;
      break;
    case Command::remove:
      if (!DeleteService(h.service)) return GetLastError();
      break;
    case Command::query:
      if (!QueryServiceStatus(h.service, &status)) return GetLastError();
      if (state) *state = status.dwCurrentState;
      break;
  }
  if ((wait & 1) && target) return wait_for(h.service, target, wait);
  return 0;
}

// The installed configuration of NAME (empty when it cannot be read).
std::vector<char> query_config(const char* name) {
  ServiceHandles h;
  // Any nonzero result is an error, and the caller sees it only as an empty buffer.
  if (h.open(nullptr, name, SERVICE_QUERY_CONFIG)) return {};
  DWORD needed = 0;
  // This call is meant to fail: it only reports the size needed. If needed stays 0, the failure
  // was not about size.
  QueryServiceConfigA(h.service, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<char> buffer(needed);
  if (!QueryServiceConfigA(h.service, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data()),
                           needed, &needed))
    return {};
  // The structure's string pointers point into this same heap block. Returning or moving the
  // vector keeps the block, but a copied vector would hold pointers into the original. Callers
  // must keep the vector alive while they read the strings.
  return buffer;
}

// Cuts text to fit and terminates it. Null text gives an empty string, and size 0 writes nothing.
void copy_cut(char* out, DWORD size, const char* text) {
  if (size) std::snprintf(out, size, "%s", text ? text : "");
}

// Group and dependencies of NAME, reported when they cannot be built.
DWORD group_and_deps(const char* name, std::string* group, std::string* deps) {
  std::string error;
  DWORD rc = static_cast<DWORD>(svc_group_and_deps(name, group, deps, &error));
  if (rc) svc_report(__FILE__, __LINE__, error.c_str());
  return rc;
}

// Command 5 and ChangeService: PATH null keeps the program path.
DWORD change_config(const char* name, const char* display, const char* computer,
                    DWORD start_type, int change_account, const char* account,
                    const char* password, const char* path) {
  // Three cases: a named account first gets its rights, an empty one switches the service to
  // LocalSystem with an empty password, and with change_account 0 both stay null, which tells the
  // manager to keep the present account.
  if (change_account) {
    if (!empty(account)) {
      if (DWORD rc = AssignServicePrivileges(MapServiceNameToServiceId(name), account)) return rc;
    } else {
      account = ".\\LocalSystem";
      password = "";
    }
  } else {
    account = nullptr;
    password = nullptr;
  }
  ServiceHandles h;
  if (DWORD rc = h.open(computer, name, SERVICE_ALL_ACCESS)) return rc;
  std::string group, deps;
  if (DWORD rc = group_and_deps(name, &group, &deps)) return rc;
  // An empty group and an empty list clear what the service had.
  const std::string no_deps(2, '\0');
  // An empty list is sent as two NULs rather than null, because null would leave the old
  // dependencies in place.
  const std::string& list = deps.empty() ? no_deps : deps;
  // Kept as a named object, unlike the other arguments, so that its memory can be wiped after the
  // call.
  Wide wide_password(password);
  BOOL ok = ChangeServiceConfigW(h.service, SERVICE_WIN32_OWN_PROCESS, start_type,
                                 SERVICE_ERROR_NORMAL, Wide(path).get(), Wide(group.c_str()).get(),
                                 nullptr, Wide(list.data(), list.size()).get(),
                                 Wide(account).get(), wide_password.get(), Wide(display).get());
  DWORD rc = ok ? 0 : GetLastError();
  SecureZeroMemory(wide_password.text.data(), wide_password.text.size() * sizeof(wchar_t));
  return rc;
}

}  // namespace

SVCKIT_API DWORD InstallService(const char* name, const char* display, const char* command_line,
                                const char* computer, DWORD start_type, const char* account,
                                const char* password) {
  if (!name || !command_line) return ERROR_INVALID_PARAMETER;
  char network[1024];
  // A result of 0 means the path was converted. Both buffers are declared at function level
  // because command_line may point into either until the service is created.
  if (GetNetWorkPath(command_line, network, sizeof network) == 0) command_line = network;
  char quoted[1024];
  if (command_line[0] == '"') {
    // Already quoted (the framework quotes each part): taken as it stands.
  } else if (svc_quote_command_line(command_line, quoted, sizeof quoted) != 0) {
    SVC_REPORTF("The command line of service '%s' cannot be quoted within %u bytes.", name,
                static_cast<unsigned>(sizeof quoted));
    return ERROR_FILENAME_EXCED_RANGE;
  } else {
    command_line = quoted;
  }
  SC_HANDLE manager = open_manager(computer, SC_MANAGER_ALL_ACCESS);
  if (!manager) return GetLastError();
  if (empty(account) || empty(password)) {
    if (empty(account)) account = nullptr;
    if (empty(password)) password = nullptr;
  }
  // From here on, errors are carried in rc instead of returned early, because the raw manager
  // handle must reach CloseServiceHandle below. Each step runs only if the one before it
  // succeeded.
  DWORD rc = 0;
  std::string group, deps;
  if (account) rc = AssignServicePrivileges(MapServiceNameToServiceId(name), account);
  if (!rc) rc = group_and_deps(name, &group, &deps);
  if (!rc) {
    Wide wide_password(password);
    SC_HANDLE service = CreateServiceW(
        manager, Wide(name).get(), Wide(display ? display : name).get(), SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS, start_type, SERVICE_ERROR_NORMAL, Wide(command_line).get(),
        group.empty() ? nullptr : Wide(group.c_str()).get(), nullptr,
        deps.empty() ? nullptr : Wide(deps.data(), deps.size()).get(), Wide(account).get(),
        wide_password.get());
    if (service)
      CloseServiceHandle(service);
    else
      rc = GetLastError();
    // Overwrites the wide copy, including its terminator, before the string frees it. The caller's
    // own password buffer is left untouched.
    SecureZeroMemory(wide_password.text.data(), wide_password.text.size() * sizeof(wchar_t));
  }
  CloseServiceHandle(manager);
  return rc;
}

SVCKIT_API DWORD ChangeService(const char* name, const char* display, const char* computer,
                               DWORD start_type, const char* account, const char* password) {
  if (!name) return ERROR_INVALID_PARAMETER;
  return change_config(name, display, computer, start_type, 1, account, password, nullptr);
}

SVCKIT_API DWORD RemoveServiceByName(const char* name, int wait) {
  if (!name) return ERROR_INVALID_PARAMETER;
  return run_command(name, Command::remove, wait, 0, nullptr, nullptr);
}

SVCKIT_API DWORD StartServiceByName(const char* name, int wait, int argc, const char** argv) {
  if (!name) return ERROR_INVALID_PARAMETER;
  // Without an argument array the count is forced to 0, so the manager is never told to read from
  // a null pointer.
  return run_command(name, Command::start, wait, argv ? argc : 0, argv, nullptr);
}

SVCKIT_API DWORD StopServiceByName(const char* name, int wait) {
  if (!name) return ERROR_INVALID_PARAMETER;
  return run_command(name, Command::stop, wait, 0, nullptr, nullptr);
}

SVCKIT_API DWORD GetServiceState(const char* name, DWORD* state) {
  if (!name) return ERROR_INVALID_PARAMETER;
  return run_command(name, Command::query, 0, 0, nullptr, state);
}

SVCKIT_API DWORD GetServiceStartType(int id, const char* env, int request, int view,
                                     BYTE* not_cluster_managed) {
  bool cluster = svc_uses_nonqor_cluster_flag(id, env) ? GetNonQorServicesClusterEnabled(view) != 0
                                                       : GetQorClusterEnabled(env, view) != 0;
  // -1 stands for "not known": it stays when request is not 3, when no name can be formed or when
  // the configuration cannot be read.
  int installed = -1;
  if (request == 3) {
    char name[260];
    if (svc_form_name(id, env, name, sizeof name, nullptr, 0)) {
      std::vector<char> config = query_config(name);
      if (!config.empty())
        installed = static_cast<int>(
            reinterpret_cast<QUERY_SERVICE_CONFIGA*>(config.data())->dwStartType);
    }
  }
  unsigned char flag = 1;
  DWORD type = static_cast<DWORD>(svc_start_type(request, installed, cluster, &flag));
  if (not_cluster_managed) *not_cluster_managed = flag;
  return type;
}

SVCKIT_API DWORD TolmSvcCmd(int id, const char* env, int command, const char* computer,
                            int start_request, int change_account, const char* account,
                            const char* password, int view, DWORD* state) {
  if (empty(computer)) computer = nullptr;
  // A password without an account has no meaning, so both are dropped. For command 5 with
  // change_account set, change_config then picks LocalSystem.
  if (empty(account)) {
    account = nullptr;
    password = nullptr;
  }
  char name[260], display[260];
  // When no service name can be formed for this id and env, nothing is done and 0 is returned, the
  // same value as success.
  if (!svc_form_name(id, env, name, sizeof name, display, sizeof display)) return 0;
  char path[1024];
  switch (command) {
    case 0:
      TolmSvcPathGetEx(id, env, path, sizeof path, computer, view);
      return InstallService(name, display, path, computer,
                            GetServiceStartType(id, env, start_request, view, nullptr), account,
                            password);
    case 1: return StartServiceByName(name, 0, 0, nullptr);
    case 2: return StopServiceByName(name, 0);
    case 3: return RemoveServiceByName(name, 0);
    case 4: return GetServiceState(name, state);
    case 5: {
      DWORD type = GetServiceStartType(id, env, start_request, view, nullptr);
      TolmSvcPathGetEx(id, env, path, sizeof path, computer, view);
      // The new program path is quoted as at install, never set unquoted.
      char quoted[1024];
      if (svc_quote_command_line(path, quoted, sizeof quoted) != 0) {
        SVC_REPORTF("The command line of service '%s' cannot be quoted within %u bytes.", name,
                    static_cast<unsigned>(sizeof quoted));
        return ERROR_FILENAME_EXCED_RANGE;
      }
      return change_config(name, display, computer, type, change_account, account, password,
                           quoted);
    }
    default: return 1;
  }
}

namespace {

bool list_dependents(SC_HANDLE service, DWORD state_filter, std::vector<SvcDependent>* out) {
  if (svc_seams()->dependents) return svc_seams()->dependents(service, state_filter, out);
  DWORD needed = 0, count = 0;
  std::vector<char> buffer(1024);
  while (!EnumDependentServicesA(service, state_filter,
                                 reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data()),
                                 static_cast<DWORD>(buffer.size()), &needed, &count)) {
    // Retries only when the list did not fit and a larger size is asked for. The second test stops
    // the loop from repeating with a buffer that would not grow.
    if (GetLastError() != ERROR_MORE_DATA || needed <= buffer.size()) return false;
    buffer.resize(needed);
  }
  const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUSA*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    out->push_back({entries[i].lpServiceName ? entries[i].lpServiceName : "",
                    entries[i].lpDisplayName ? entries[i].lpDisplayName : ""});
  return true;
}

}  // namespace

SVCKIT_API int GetDependentServices(const char* name, DWORD state_filter, char* names,
                                    DWORD* names_size, char* displays, DWORD* displays_size) {
  if (!name || !names_size || !displays_size) return -1;
  ServiceHandles h;
  if (h.open(nullptr, name, SERVICE_ENUMERATE_DEPENDENTS)) {
    *names_size = 0;
    *displays_size = 0;
    return -1;
  }
  std::vector<SvcDependent> list;
  if (!list_dependents(h.service, state_filter, &list)) return -1;
  // The packing function works on size_t, which is wider than DWORD on 64-bit Windows, so the
  // sizes pass through locals instead of cast pointers.
  std::size_t names_total = *names_size, displays_total = *displays_size;
  int count = svc_pack_dependents(list.data(), list.size(), names, &names_total, displays,
                                  &displays_total);
  *names_size = static_cast<DWORD>(names_total);
  *displays_size = static_cast<DWORD>(displays_total);
  return count;
}

SVCKIT_API DWORD AssignServicePrivileges(int id, const char* account) {
  if (empty(account)) return ERROR_INVALID_PARAMETER;
  LSA_HANDLE policy = nullptr;
  LSA_OBJECT_ATTRIBUTES attributes = {};
  // Granting rights may create the account's entry in the policy database, hence
  // POLICY_CREATE_ACCOUNT besides name lookup.
  const ACCESS_MASK access = POLICY_CREATE_ACCOUNT | POLICY_LOOKUP_NAMES;
  NTSTATUS status = svc_seams()->open_policy ? svc_seams()->open_policy(access, &policy)
                                             : LsaOpenPolicy(nullptr, &attributes, access, &policy);
  // Without a policy handle no right was given: that is a failure.
  if (status != 0 || !policy) return status ? LsaNtStatusToWinError(status) : ERROR_INVALID_HANDLE;
  // Drops the local-machine prefix before the lookup: ".\\svc" is looked up as "svc".
  if (account[0] == '.' && account[1] == '\\') account += 2;
  DWORD sid_size = 0, domain_size = 0;
  SID_NAME_USE use;
  // Sizing call whose result is ignored. An unknown account leaves sid_size at 0, which is tested
  // below.
  LookupAccountNameA(nullptr, account, nullptr, &sid_size, nullptr, &domain_size, &use);
  DWORD rc = 0;
  std::vector<BYTE> sid(sid_size ? sid_size : 1);
  std::vector<char> domain(domain_size ? domain_size : 1);
  if (!sid_size ||
      !LookupAccountNameA(nullptr, account, sid.data(), &sid_size, domain.data(), &domain_size, &use))
    rc = GetLastError() ? GetLastError() : ERROR_NONE_MAPPED;
  int count = 0;
  const char* const* rights = svc_rights(id, &count);
  // Stops at the first right that fails. Rights already added stay in place, and LsaClose is still
  // reached.
  for (int i = 0; !rc && i < count; ++i) {
    if (svc_seams()->add_right) {
      status = svc_seams()->add_right(policy, sid.data(), rights[i]);
    } else {
      wchar_t wide[64];
      int n = MultiByteToWideChar(CP_ACP, 0, rights[i], -1, wide, 64);
      LSA_UNICODE_STRING right;
      right.Buffer = wide;
      // LSA lengths count bytes, and Length leaves out the terminator. A 19-character name gives n
      // = 20, so Length is 38 and MaximumLength 40.
      right.Length = static_cast<USHORT>((n - 1) * sizeof(wchar_t));
      right.MaximumLength = static_cast<USHORT>(n * sizeof(wchar_t));
      status = LsaAddAccountRights(policy, sid.data(), &right, 1);
    }
    if (status) rc = LsaNtStatusToWinError(status);
  }
  LsaClose(policy);
  return rc;
}

// Gives the first word of the installed command line, without its arguments. Returns 1 when one
// was found and 0 otherwise, leaving the buffer unwritten on 0.
SVCKIT_API int GetServiceBinPath(int id, const char* env, char* buffer, DWORD size) {
  char name[260];
  if (!buffer || !svc_form_name(id, env, name, sizeof name, nullptr, 0)) return 0;
  std::vector<char> config = query_config(name);
  if (config.empty()) return 0;
  const char* path = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(config.data())->lpBinaryPathName;
  ArgVector words = argls_create(path ? path : "", " \t", 0, " \t\"'", ARGLS_SKIP_EMPTY | ARGLS_QUOTES);
  if (!words) return 0;
  int found = words[0] ? 1 : 0;
  if (found) copy_cut(buffer, size, words[0]);
  argls_free(words);
  return found;
}

SVCKIT_API int GetServiceStartName(const char* service_name, char* buffer, DWORD size) {
  if (!service_name || !buffer) return 0;
  std::vector<char> config = query_config(service_name);
  if (config.empty()) return 0;
  // A null account name from the manager becomes an empty string, and the result is still 1
  // because the configuration was read.
  copy_cut(buffer, size, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(config.data())->lpServiceStartName);
  return 1;
}

SVCKIT_API int GetServiceUserName(int, const char*, char* buffer) {
  if (buffer) buffer[0] = '\0';
  return 0;
}
