// rlaunchcfg.dll over the machine's registry (see rlaunchcfg_api.h).
#include <windows.h>

#include "al_reg.h"
#include "rlaunchcfg_api.h"
#include "svckit_api.h"

namespace {

// Connects the exported calls to the parameter rules by supplying a registry reader and writer for
// one key under HKEY_LOCAL_MACHINE. An exported call first resolves the service name to an id and
// a registry view, then passes the view's access flags by pointer through the rules to the reader
// or writer. The key is opened and closed again for each value, so no handle outlives a callback.
const char kProtocols[] = "SOFTWARE\\Tolm\\Services\\Protocols";

// Bit 2 is tested first, so a view with both bits set means 64-bit; with neither, the process's
// default view applies.
REGSAM view_access(int view) {
  if (view & 2) return KEY_WOW64_64KEY;
  if (view & 4) return KEY_WOW64_32KEY;
  return 0;
}

// Only a stored 32-bit number counts: a text, an 8-byte number or a value
// of another size is taken as missing.
bool read_number(void* user, const char* name, std::int32_t* value) {
  const REGSAM access = *static_cast<REGSAM*>(user);
  // The size goes in as the buffer's capacity and comes back as the stored length, which lets a
  // 2-byte value be told from a 4-byte one.
  DWORD data = 0, size = sizeof data, type = 0;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProtocols, 0, KEY_QUERY_VALUE | access, &key) !=
      ERROR_SUCCESS)
    return false;
  const LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) return false;
  *value = static_cast<std::int32_t>(data);
  return true;
}

bool write_number(void* user, const char* name, std::int32_t value) {
  const REGSAM access = *static_cast<REGSAM*>(user);
  HKEY key;
  // Creates the key when it is absent, so a first write needs no setup.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProtocols, 0, nullptr, 0, KEY_SET_VALUE | access,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const DWORD data = static_cast<DWORD>(value);
  const LONG rc =
      RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// The service's id and the view its values are in: its program's view,
// else the caller's; always the machine's registry.
int service_and_view(const char* service, int view, REGSAM* access) {
  const int id = MapServiceNameToServiceId(service);
  // Only a positive id is looked up; 0 from either path leaves the choice to the caller's view.
  const int program_view = id > 0 ? TolmSvcGetQorRegPart(id) : 0;
  *access = view_access((program_view ? program_view : view) | 8);
  return id;
}

const char kLogicService[] = "TolmLogicService";

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) al_set_module_instance(instance);
  return TRUE;
}

RLAUNCHCFG_API void TolmLoginGetParametersEx(const char* service, TolmLoginParameters* out,
                                             int view) {
  if (!out) return;
  REGSAM access;
  const int id = service_and_view(service, view, &access);
  // The address of a local is enough here, since the reader runs only during this call.
  rlc_get(id, read_number, &access, out);
}

RLAUNCHCFG_API void TolmLoginGetParameters(TolmLoginParameters* out) {
  TolmLoginGetParametersEx(kLogicService, out, 0);
}

RLAUNCHCFG_API int TolmLoginSetParametersEx(const char* service, const TolmLoginParameters* in,
                                            int view) {
  // A null record gives the same 0 as a failed write, with the registry untouched.
  if (!in) return 0;
  REGSAM access;
  const int id = service_and_view(service, view, &access);
  return rlc_set(id, *in, write_number, &access);
}

RLAUNCHCFG_API int TolmLoginSetParameters(const TolmLoginParameters* in) {
  return TolmLoginSetParametersEx(kLogicService, in, 0);
}

RLAUNCHCFG_API int GetDaemonPortFromRegistry() {
  TolmLoginParameters p;
  TolmLoginGetParametersEx(kLogicService, &p, 0);
  return p.ListeningPort;
}
