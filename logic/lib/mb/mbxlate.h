// Binding of the converter library Mbxlate.
//
// The library is loaded by name at run time ("Mbxlate" through the runtime's
// loader) and its 77 functions are bound by name into the cells of
// mbxlate_cells. Every function also has a stub of the same name and
// signature here: when the library is not bound yet, the stub loads and
// binds it (a failure ends the process), then calls through the cell. Code
// that knows the library is bound (after MbxlateInitialize at program start)
// may call through the cells directly.
//
// The native build links the library's code statically: loading always
// succeeds and binding fills the cells with the linked functions.
//
// The functions, their arguments, the XCS encoding and the conversion
// contract (control record, results -1, -2, -3) are described in
// mbxlate_api.h.
#pragma once

#include "mbxlate_api.h"

extern "C" {

// Binding states.
enum : int {
  MBXLATE_NOT_LOADED = 0,
  MBXLATE_LOADED = 1,  // loaded (or load attempted), not bound
  MBXLATE_BOUND = 2,
};

// Size of the error buffers of the binding.
enum : int { MBXLATE_ERROR_SIZE = 1024 };

// When not bound: loads the library unless a handle is held (load flags 10
// with the wide search, else 2) and binds every function. When that fails
// and FATAL is set, reports "Fatal error: MbxlateInitialize failed: %s" and
// ends the process with exit code 1; without FATAL it returns quietly and
// MbxlateGetState tells whether the library is usable.
void MbxlateInitialize(int fatal, int wide_search);
// Loads the library when no handle is held, without binding; the loader's
// error text goes to ERROR (MBXLATE_ERROR_SIZE bytes, may be NULL). 0 when a
// handle is held afterwards, else -1.
int MbxlateLoad(int wide_search, char* error);
// Frees the library: state 0, no handle, every cell empty until the next
// binding (the stubs bind again).
void MbxlateUnload(void);
int MbxlateGetState(void);

// The stubs.
#define MBXLATE_DECLARE_STUB(ret, name, params, args) ret name params;
MBXLATE_FUNCTIONS(MBXLATE_DECLARE_STUB)
#undef MBXLATE_DECLARE_STUB

}  // extern "C"

// The cells of the binding table, one per function, in table order.
struct MbxlateCells {
#define MBXLATE_CELL(ret, name, params, args) ret(*name) params;
  MBXLATE_FUNCTIONS(MBXLATE_CELL)
#undef MBXLATE_CELL
};
extern MbxlateCells mbxlate_cells;

// The binding table: the names in order, ended by an empty row.
struct MbxlateRow {
  const char* name;
  void (*store)(void* address);  // puts an address into the row's cell
};
extern const MbxlateRow mbxlate_table[];
constexpr int kMbxlateFunctionCount = 77;
