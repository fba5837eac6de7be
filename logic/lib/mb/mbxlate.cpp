// Binding of the converter library: the state, the table and the stubs.
// Loading and looking names up are the platform's (mbxlate_win32.cpp loads
// Mbxlate.dll, mbxlate_posix.cpp hands out the linked functions).
#include "mbxlate.h"

#include <cstdlib>
#include <cstring>

#include "al_log.h"
#include "al_sli.h"
#include "mbxlate_int.h"

MbxlateCells mbxlate_cells;

const MbxlateRow mbxlate_table[] = {
#define MBXLATE_ROW(ret, name, params, args) \
  {#name, [](void* address) { std::memcpy(&mbxlate_cells.name, &address, sizeof address); }},
    MBXLATE_FUNCTIONS(MBXLATE_ROW)
#undef MBXLATE_ROW
        {nullptr, nullptr},
};

static_assert(sizeof mbxlate_table / sizeof mbxlate_table[0] == kMbxlateFunctionCount + 1);
static_assert(sizeof(void*) == sizeof(void (*)()), "cells hold addresses of functions");

namespace {

// Process-wide and unguarded: the first binding happens at program start on
// one thread, before any other exists.
int g_state = MBXLATE_NOT_LOADED;
void* g_handle = nullptr;
char g_error[MBXLATE_ERROR_SIZE];

int unload_for_loader() {
  MbxlateUnload();
  return 0;
}

// Loads when no handle is held; state 1 from the attempt on. The runtime's
// loader learns how to unload the library again (sli_free_converter).
void load(int flags) {
  if (g_handle != nullptr) return;
  g_state = MBXLATE_LOADED;
  g_error[0] = '\0';
  g_handle = mbxlate_platform_load(flags, g_error, sizeof g_error);
  if (g_handle != nullptr) sli_set_free_converter_hook(unload_for_loader);
}

// Resolves every name; only a complete table makes the state 2.
void bind() {
  if (g_handle == nullptr) return;
  bool complete = true;
  for (const MbxlateRow* row = mbxlate_table; row->name != nullptr; ++row) {
    void* address = mbxlate_platform_lookup(g_handle, row->name, g_error, sizeof g_error);
    row->store(address);
    if (address == nullptr) complete = false;
  }
  if (complete) g_state = MBXLATE_BOUND;
}

int load_flags(int wide_search) { return wide_search != 0 ? 10 : 2; }

[[noreturn]] void fail() {
  log_mesg("logic/lib/mb/mbxlate", 1234, "Mbxlate", 0, "Fatal error: MbxlateInitialize failed: %s",
           g_error);
  std::exit(1);
}

// What every stub does before calling through its cell.
void ensure_bound() {
  if (g_state == MBXLATE_BOUND) return;
  load(10);
  bind();
  if (g_state != MBXLATE_BOUND) fail();
}

}  // namespace

void MbxlateInitialize(int fatal, int wide_search) {
  if (g_state == MBXLATE_BOUND) return;
  load(load_flags(wide_search));
  bind();
  if (g_state != MBXLATE_BOUND && fatal != 0) fail();
}

int MbxlateLoad(int wide_search, char* error) {
  if (g_handle != nullptr) return 0;
  load(load_flags(wide_search));
  if (error != nullptr) std::memcpy(error, g_error, sizeof g_error);
  return g_handle != nullptr ? 0 : -1;
}

// The cells are emptied as well: a direct call through them after the
// unload then fails at once instead of running into a freed library.
void MbxlateUnload(void) {
  if (g_handle != nullptr) mbxlate_platform_free(g_handle);
  g_handle = nullptr;
  g_state = MBXLATE_NOT_LOADED;
  for (const MbxlateRow* row = mbxlate_table; row->name != nullptr; ++row) row->store(nullptr);
}

int MbxlateGetState(void) { return g_state; }

#define MBXLATE_STUB(ret, name, params, args) \
  ret name params {                           \
    ensure_bound();                           \
    return mbxlate_cells.name args;           \
  }
MBXLATE_FUNCTIONS(MBXLATE_STUB)
#undef MBXLATE_STUB
