// Binding of the converter library in the native build: the library's code
// is linked in, so "loading" always succeeds and the names resolve to the
// linked functions.
#include <cstdio>
#include <cstring>

#include "mbxlate_api.h"
#include "mbxlate_int.h"

namespace {

struct Linked {
  const char* name;
  void* address;
};

template <class F>
void* address_of(F* f) {
  void* address;
  std::memcpy(&address, &f, sizeof address);
  return address;
}

char g_linked;  // stands for the library's handle

}  // namespace

void* mbxlate_platform_load(int, char*, std::size_t) { return &g_linked; }

void* mbxlate_platform_lookup(void*, const char* name, char* error, std::size_t size) {
  static const Linked linked[] = {
#define MBXLATE_LINKED(ret, fn, params, args) {#fn, address_of(&mbxlate::fn)},
      MBXLATE_FUNCTIONS(MBXLATE_LINKED)
#undef MBXLATE_LINKED
  };
  for (const Linked& l : linked)
    if (name != nullptr && std::strcmp(l.name, name) == 0) return l.address;
  std::snprintf(error, size, "Load of function symbol failed '%s'. %s", name ? name : "NULL",
                "no such function");
  return nullptr;
}

void mbxlate_platform_free(void*) {}
