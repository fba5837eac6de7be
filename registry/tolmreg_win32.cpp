// tolmreg.dll: environment registration in the machine's registry and the
// environment's services through svckit.dll (see tolmreg_api.h).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "al_errtext.h"
#include "al_reg.h"
#include "svckit_api.h"
#include "tolmreg_api.h"
#include "tolmreg_core.h"

namespace {

const char kSoftware[] = "SOFTWARE";
const char kTolm[] = "Tolm";

REGSAM view_access(int view) {
  if (view == 2) return KEY_WOW64_64KEY;
  if (view == 4) return KEY_WOW64_32KEY;
  return 0;
}

// "%lu (%s)": the error number and the system's text for it.
std::string error_number(DWORD error) {
  char text[1024];
  al_syserr_text(error, text, sizeof text);
  char out[1100];
  std::snprintf(out, sizeof out, "%lu (%s)", static_cast<unsigned long>(error), text);
  return out;
}

// True when ENV's QOR value can be read as a text in the machine hive's
// view ACCESS.
bool registered_in(const char* env, REGSAM access) {
  if (!treg_env_name_ok(env)) return false;
  const std::string path = std::string(kSoftware) + "\\" + kTolm + "\\" + env;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | access, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExA(key, "QOR", nullptr, &type, nullptr, &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
}

// Keys opened by one export, closed when it returns.
struct Keys {
  std::vector<HKEY> open;
  ~Keys() {
    for (auto it = open.rbegin(); it != open.rend(); ++it) RegCloseKey(*it);
  }
  HKEY add(HKEY key) {
    open.push_back(key);
    return key;
  }
};

bool set_text(HKEY key, const char* name, const char* text) {
  if (!text) text = "";
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

// The query every service export starts with: the state preset to 0, so
// that a name that could not be formed shows as no state.
DWORD query(int svc_id, const char* env, DWORD* state) {
  *state = 0;
  return TolmSvcCmd(svc_id, env, 4, nullptr, 0, 0, nullptr, nullptr, 0, state);
}

// Maps ID for the export NAME; 0 with the text set for an unknown id.
int mapped(int id, const char* name) {
  const int svc = treg_svckit_id(id);
  if (!svc) treg_set_error("Unknown service id (%d) in %s", id, name);
  return svc;
}

bool unexpected(DWORD state, int id) {
  if (treg_state_known(state)) return false;
  treg_set_error("Unexpected state %lu for service id %d", static_cast<unsigned long>(state), id);
  return true;
}

}  // namespace

TOLMREG_API int RegisterTolmERPEnv(const char* env, const char* root, int install_type,
                                   const char* load_as_user, int view) {
  treg_clear_error();
  if (registered_in(env, KEY_WOW64_32KEY) || registered_in(env, KEY_WOW64_64KEY)) {
    treg_set_error("QOR with name %s already exists!", env);
    return -1;
  }
  const REGSAM access = KEY_ALL_ACCESS | view_access(view);
  Keys keys;
  HKEY software, tolm, envkey, sub, shared;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSoftware, 0, access, &software) != ERROR_SUCCESS) {
    treg_set_error("Could not open Windows registry");
    return -1;
  }
  keys.add(software);
  if (RegCreateKeyExA(software, kTolm, 0, nullptr, 0, access, nullptr, &tolm, nullptr) !=
      ERROR_SUCCESS) {
    treg_set_error("Could not create Tolm key in registry");
    return -1;
  }
  keys.add(tolm);
  if (!treg_env_name_ok(env) ||
      RegCreateKeyExA(tolm, env, 0, nullptr, 0, access, nullptr, &envkey, nullptr) !=
          ERROR_SUCCESS) {
    treg_set_error("Could not create the QOR name registry key for QOR %s", env ? env : "");
    return -1;
  }
  keys.add(envkey);
  if (!set_text(envkey, "QOR", root)) {
    treg_set_error("Could not set the QOR path into the registry for QOR %s", env);
    return -1;
  }
  const std::string type = std::to_string(install_type);
  if (!set_text(envkey, "InstallType", type.c_str())) {
    treg_set_error("Could not set the InstallType into the registry for QOR %s", env);
    return -1;
  }
  if (RegCreateKeyExA(envkey, "Environment", 0, nullptr, 0, access, nullptr, &sub, nullptr) !=
      ERROR_SUCCESS) {
    treg_set_error("Could not create environment key into the registry for QOR %s", env);
    return -1;
  }
  keys.add(sub);
  if (RegCreateKeyExA(envkey, "SharedMemory", 0, nullptr, 0, access, nullptr, &shared, nullptr) !=
      ERROR_SUCCESS) {
    treg_set_error("Could not create shared memory key into the registry for QOR %s", env);
    return -1;
  }
  keys.add(shared);
  if (!set_text(shared, "LoadAsUser", load_as_user)) {
    treg_set_error("Could not set environment option LoadAsUser for QOR %s", env);
    return -1;
  }
  return 0;
}

TOLMREG_API int AddRegisterEnvVar(const char* env, int view, const char* name, const char* value) {
  const REGSAM access = KEY_ALL_ACCESS | view_access(view);
  Keys keys;
  HKEY software, tolm, envkey, sub;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSoftware, 0, access, &software) != ERROR_SUCCESS) {
    treg_set_error("Could not open Windows registry");
    return -1;
  }
  keys.add(software);
  if (RegOpenKeyExA(software, kTolm, 0, access, &tolm) != ERROR_SUCCESS) {
    treg_set_error("Could not open Tolm key in registry");
    return -1;
  }
  keys.add(tolm);
  if (!treg_env_name_ok(env) || RegOpenKeyExA(tolm, env, 0, access, &envkey) != ERROR_SUCCESS) {
    treg_set_error("Could not open the QOR name registry key for QOR %s", env ? env : "");
    return -1;
  }
  keys.add(envkey);
  if (RegOpenKeyExA(envkey, "Environment", 0, access, &sub) != ERROR_SUCCESS) {
    treg_set_error("Could open environment key into the registry for QOR %s", env);
    return -1;
  }
  keys.add(sub);
  if (!name || !set_text(sub, name, value)) {
    treg_set_error("Could not set environment variabele %s for QOR %s", name ? name : "", env);
    return -1;
  }
  return 0;
}

TOLMREG_API int UnRegisterTolmERPEnvEx(const char* env, int view) {
  const REGSAM access = KEY_ALL_ACCESS | view_access(view);
  HKEY tolm;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm", 0, access, &tolm) != ERROR_SUCCESS) {
    treg_set_error("Unable to open the root QOR registry key");
    return -1;
  }
  RegCloseKey(tolm);
  // An empty name or one with a backslash would delete the key of all
  // environments or part of another one.
  const std::string path = std::string("SOFTWARE\\Tolm\\") + (env ? env : "");
  if (!treg_env_name_ok(env) || !al_reg_delete_tree(HKEY_LOCAL_MACHINE, path.c_str(), view)) {
    treg_set_error("Deletion of environment in the Windows registry failed");
    return -1;
  }
  return 0;
}

TOLMREG_API int UnRegisterTolmERPEnv(const char* env) {
  treg_clear_error();
  if (registered_in(env, KEY_WOW64_64KEY)) return UnRegisterTolmERPEnvEx(env, 2);
  if (registered_in(env, KEY_WOW64_32KEY)) return UnRegisterTolmERPEnvEx(env, 4);
  treg_set_error("Specified QOR %s does not exist!", env ? env : "");
  return -1;
}

namespace {

struct EnvEntry {
  std::string name, root;
  int install_type;
};

// The registered environments as the last walk found them. A walk costs a
// few registry reads per environment, and callers read entry after entry,
// so walking again for each index grows with the square of the count. The
// list is kept while nothing under SOFTWARE\Tolm changed in either view:
// both keys are watched with their whole subtree, and any change, or a
// watch that could not be set, means the next call walks again.
struct EnvSnapshot {
  SRWLOCK lock = SRWLOCK_INIT;
  // Set by a watch; also when the watches end, as they do on some systems
  // when the thread that set them ends, which only costs one more walk.
  HANDLE changed = nullptr;
  HKEY watched[4] = {};
  bool kept = false;          // the list stands for the registry
  std::vector<EnvEntry> entries;

  void unwatch() {
    for (HKEY& key : watched)
      if (key) {
        RegCloseKey(key);
        key = nullptr;
      }
    kept = false;
  }
  ~EnvSnapshot() {
    unwatch();
    if (changed) CloseHandle(changed);
  }

  // Sets a watch on KEY in VIEW; false when it could not be set. A key
  // that does not exist is not watched but counts as set.
  bool watch_one(int slot, const char* key, REGSAM view, BOOL subtree, DWORD filter,
                 bool must_exist) {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_NOTIFY | view, &watched[slot]) !=
        ERROR_SUCCESS) {
      watched[slot] = nullptr;
      return !must_exist;
    }
    return RegNotifyChangeKeyValue(watched[slot], subtree, filter, changed, TRUE) == ERROR_SUCCESS;
  }

  // True when every change that could alter the walk is watched from now
  // on: in both views, SOFTWARE\Tolm with its subtree, and SOFTWARE's own
  // subkeys for the creation or deletion of SOFTWARE\Tolm itself.
  bool watch() {
    unwatch();
    if (!changed) changed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!changed) return false;
    ResetEvent(changed);
    const REGSAM views[2] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
    for (int i = 0; i < 2; ++i) {
      if (!watch_one(2 * i, "SOFTWARE", views[i], FALSE, REG_NOTIFY_CHANGE_NAME, true) ||
          !watch_one(2 * i + 1, "SOFTWARE\\Tolm", views[i], TRUE,
                     REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, false)) {
        unwatch();
        return false;
      }
    }
    return true;
  }

  bool current() const { return kept && WaitForSingleObject(changed, 0) == WAIT_TIMEOUT; }

  // Walks the registry again: the 64-bit view first, entries whose name or
  // root would not fit 260 bytes left out, as a single walk leaves them.
  void refresh() {
    // The watches are set before the walk, so that a change made while it
    // runs is seen by the next call.
    const bool watching = watch();
    entries.clear();
    AlRegEnumState state;
    if (al_reg_enum_init(&state, true, true)) {
      char n[260], r[260];
      long type = 0;
      int view = 0;
      while (al_reg_enum_environments(n, &state, sizeof n, r, sizeof r, &type, &view))
        entries.push_back({n, r, type < 0 ? 0 : static_cast<int>(type)});
    }
    kept = watching;
  }
};

EnvSnapshot g_envs;

}  // namespace

TOLMREG_API int GetRegisterTolmERPEnv(char* name, char* root, int* install_type, int index) {
  if (index >= 0 && name && root) {
    AcquireSRWLockExclusive(&g_envs.lock);
    if (!g_envs.current()) g_envs.refresh();
    const bool found = static_cast<std::size_t>(index) < g_envs.entries.size();
    if (found) {
      const EnvEntry& e = g_envs.entries[static_cast<std::size_t>(index)];
      std::memcpy(name, e.name.c_str(), e.name.size() + 1);
      std::memcpy(root, e.root.c_str(), e.root.size() + 1);
      if (install_type) *install_type = e.install_type;
    }
    ReleaseSRWLockExclusive(&g_envs.lock);
    if (found) {
      treg_clear_error();
      return 0;
    }
  }
  treg_set_error("Could not find a QOR setting with index %d", index);
  return -1;
}

TOLMREG_API int RegisterTolmERPService(int id, const char* env, int start_request,
                                       const char* account, const char* password, int view) {
  const int svc = mapped(id, "RegisterTolmERPService");
  if (!svc) return -1;
  DWORD state;
  if (query(svc, env, &state) == 0) {
    if (unexpected(state, id)) return -1;
    treg_set_error("Service with id %d is already installed!", id);
    return 0;
  }
  DWORD ignored = 0;
  const DWORD rc =
      TolmSvcCmd(svc, env, 0, nullptr, start_request, 1, account, password, view, &ignored);
  if (rc) {
    treg_set_error("Unable to install service with id %d. The error number is %s", id,
                   error_number(rc).c_str());
    return -1;
  }
  treg_clear_error();
  return 0;
}

TOLMREG_API int ChangeTolmERPServiceBinPath(int id, const char* env, int view) {
  const int svc = mapped(id, "ChangeTolmERPServiceBinPath");
  if (!svc) return -1;
  DWORD ignored = 0;
  const DWORD rc = TolmSvcCmd(svc, env, 5, nullptr, 3, 0, nullptr, nullptr, view, &ignored);
  if (rc) {
    treg_set_error("Failed to change service with id %d. The error number is %s", id,
                   error_number(rc).c_str());
    return -1;
  }
  return 0;
}

namespace {

// The query of the service exports other than registration: -1 with the
// text on failure, else 0 with *STATE one of the table's.
int query_known(int svc, int id, const char* env, DWORD* state) {
  const DWORD rc = query(svc, env, state);
  if (rc) {
    treg_set_error("Error while querying state for service id %d. The error number is %s", id,
                   error_number(rc).c_str());
    return -1;
  }
  return unexpected(*state, id) ? -1 : 0;
}

// Command COMMAND (1 start, 2 stop, 3 delete) without waiting.
int command(int svc, int id, const char* env, int cmd, const char* failure) {
  DWORD ignored = 0;
  const DWORD rc = TolmSvcCmd(svc, env, cmd, nullptr, 0, 0, nullptr, nullptr, 0, &ignored);
  if (rc) {
    treg_set_error("%s %d. The error number is %s", failure, id, error_number(rc).c_str());
    return -1;
  }
  return 0;
}

}  // namespace

TOLMREG_API int UnRegisterTolmERPService(int id, const char* env) {
  const int svc = mapped(id, "UnRegisterTolmERPService");
  DWORD state;
  if (!svc || query_known(svc, id, env, &state)) return -1;
  if (!treg_state_down(state)) {
    treg_set_error("Service with id %d is active", id);
    return -1;
  }
  return command(svc, id, env, 3, "Unable to remove service with id");
}

TOLMREG_API int StartTolmERPService(int id, const char* env) {
  const int svc = mapped(id, "StartTolmERPService");
  DWORD state;
  if (!svc || query_known(svc, id, env, &state)) return -1;
  if (!treg_state_down(state)) return 0;
  return command(svc, id, env, 1, "Unable to start service with id");
}

TOLMREG_API int StopTolmERPService(int id, const char* env) {
  const int svc = mapped(id, "StopTolmERPService");
  DWORD state;
  if (!svc || query_known(svc, id, env, &state)) return -1;
  if (treg_state_down(state)) return 0;
  return command(svc, id, env, 2, "Unable to stop service with id");
}

TOLMREG_API int StatusTolmERPService(int id, const char* env) {
  treg_clear_error();
  const int svc = mapped(id, "StatusTolmERPService");
  if (!svc) return -1;
  DWORD state;
  const DWORD rc = query(svc, env, &state);
  TregStatusKind kind;
  const int code = treg_status_code(rc, state, &kind);
  switch (kind) {
    case TREG_STATUS_ERROR:
      treg_set_error("Error while querying state for service id %d. The error number is %s", id,
                     error_number(rc).c_str());
      break;
    case TREG_STATUS_UNFORMED: unexpected(state, id); break;
    case TREG_STATUS_UNHANDLED:
      treg_set_error("Unhandled state %lu for service id %d", static_cast<unsigned long>(state),
                     id);
      break;
    default: break;
  }
  return code;
}

TOLMREG_API int GetTolmERPServiceName(int id, const char* env, char* name, unsigned long size,
                                      char* display, unsigned long display_size) {
  const int svc = treg_svckit_id(id);
  if (!svc) return 0;
  return TolmSvcNameGetEx(svc, env, name, size, display, display_size) ? 1 : 0;
}

TOLMREG_API int TolmErpServiceRequiresQorName(int id, int* required) {
  if (id != 1 && id != 3 && id != 4) {
    treg_set_error("Unknown service id (%d) in TolmErpServiceRequiresQorName", id);
    return 0;
  }
  int env_required = 0;
  TolmSvcGetInfo(id, nullptr, nullptr, nullptr, &env_required);
  if (required) *required = env_required;
  return 1;
}

TOLMREG_API char* GetTolmRegErrorDesc(char* buffer, unsigned long size) {
  return treg_copy_error(buffer, size);
}
