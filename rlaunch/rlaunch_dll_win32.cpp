// The entry point of rlaunch.dll.
#include <windows.h>

#include "al_reg.h"

// The runtime finds its environment from this library's own location.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) al_set_module_instance(instance);
  return TRUE;
}
