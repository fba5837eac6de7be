// The login service's library on Windows: loaded by path with the altered
// search path, so that its own dependencies come from its folder.
#include <windows.h>

#include "ipc_login_sys.h"

int login_sys_library_port(const char* path, int* port) {
  HMODULE library = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) return LOGIN_LIBRARY_NOT_LOADED;
  using PortFn = int (*)();
  auto fn = reinterpret_cast<PortFn>(
      reinterpret_cast<void*>(GetProcAddress(library, "GetDaemonPortFromRegistry")));
  int result = LOGIN_LIBRARY_NO_SYMBOL;
  if (fn) {
    *port = fn();
    result = 0;
  }
  FreeLibrary(library);
  return result;
}
