// The login service's library natively: a shared object at the same path
// (tests build their fixture under the Windows name).
#include <dlfcn.h>

#include "ipc_login_sys.h"

int login_sys_library_port(const char* path, int* port) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) return LOGIN_LIBRARY_NOT_LOADED;
  using PortFn = int (*)();
  auto fn = reinterpret_cast<PortFn>(dlsym(library, "GetDaemonPortFromRegistry"));
  int result = LOGIN_LIBRARY_NO_SYMBOL;
  if (fn) {
    *port = fn();
    result = 0;
  }
  dlclose(library);
  return result;
}
