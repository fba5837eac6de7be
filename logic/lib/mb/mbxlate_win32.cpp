// Binding of the converter library on Windows: Mbxlate.dll through the
// runtime's loader.
#include <windows.h>

#include <cstring>

#include "al_sli.h"
#include "mbxlate_int.h"

void* mbxlate_platform_load(int flags, char* error, std::size_t size) {
  return sli_load("Mbxlate", nullptr, flags, error, size);
}

void* mbxlate_platform_lookup(void* handle, const char* name, char* error, std::size_t size) {
  SliFunction f = sli_get_function(handle, name, error, size);
  void* address;
  std::memcpy(&address, &f, sizeof address);
  return address;
}

void mbxlate_platform_free(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
