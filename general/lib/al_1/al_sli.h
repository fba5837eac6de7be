// The shared-library loader: turns a library name into a file found on an
// ordered search path (the extra search path, the shlib directories, the
// directories of the runtime's module and of the program, PATH), checks the
// file's machine type before loading it, and looks up functions, symbols and
// version functions. Failures are reported through the caller's error buffer
// only; traces go to the trace sink when bit 0x400 of the debug mask is set.
//
// Loading is Windows only; ExtendPath, sli_version_base and sli_machine_name
// are portable.
#pragma once

#include <cstddef>

// ---- Flags of sli_load -----------------------------------------------------
enum : int {
  SLI_LOAD_AS_IS = 0x1,  // a name with "/" or "\" is loaded without search
  SLI_SEARCH_DLL = 0x2,  // a name without separator is searched as NAME.dll
  SLI_FORMAT_DLL = 0x4,  // the file name is formed as "%s.%s" with "dll"
  SLI_SET_PATH = 0x8,    // PATH becomes the search path before loading
};

// Room for a search path, NUL included.
constexpr int SLI_PATH_SIZE = 8192;
// Room for the system error text, NUL included.
constexpr int SLI_SYSERR_SIZE = 512;
// The trace bit of the debug mask for the loader.
constexpr unsigned long SLI_TRACE_MASK = 0x400;
// PE machine types the loader compares.
constexpr int SLI_MACHINE_I386 = 0x14C;
constexpr int SLI_MACHINE_AMD64 = 0x8664;

// A loaded library; null when none. The Windows module handle.
using SliHandle = void*;
// Any function of a library, cast by the caller to its real type.
using SliFunction = void (*)();

// ---- Loading ---------------------------------------------------------------
// Loads the library NAME. When VARIABLE names an environment variable whose
// value is not empty, that value names the library instead. FLAGS are the
// SLI_* bits above. On failure the reason goes into ERROR_TEXT (SIZE bytes)
// when given. Returns the handle or null.
SliHandle sli_load(const char* name, const char* variable, int flags, char* error_text,
                   std::size_t size);
// sli_load with SLI_SET_PATH | SLI_SEARCH_DLL; a failure text goes to
// BUFFER (1024 bytes) when given.
SliHandle sli_load_default(const char* name, char* buffer);
// Searches FILE_NAME along the search path and loads the first candidate of
// the required machine type (or, when none is found, the plain name, which
// leaves the search to the system). MEMBER is only traced. *HANDLE gets the
// module or null. Returns -1 when a candidate was found but could not be
// loaded, else 0.
int SearchAndLoad(const char* file_name, const char* member, SliHandle* handle, int flags,
                  char* error_text, std::size_t size);
// Replaces the extra search path (";"-separated, searched first) with a copy
// of TEXT; null or empty clears it.
void sli_set_search_path(const char* text);
// Puts TEXT in front of the process variable PATH (";" between).
void sli_prepend_path(const char* text);

// ---- Lookups -----------------------------------------------------------------
// The address of the function NAME in HANDLE, or null with the reason in
// ERROR_TEXT (SIZE bytes) when given.
SliFunction sli_get_function(SliHandle handle, const char* name, char* error_text,
                             std::size_t size);
// The address of the data symbol NAME in HANDLE, the same way.
void* sli_get_symbol(SliHandle handle, const char* name, char* error_text, std::size_t size);
// The version function of a database driver library in the library that
// the IPC layer loaded: "get_<base>_version" with the base of LIBRARY_NAME
// (sli_version_base), else "get_version"; null when neither exists.
SliFunction sli_get_version_function(const char* library_name);
// Registers the database driver library whose version function
// sli_get_version_function looks up (the IPC layer calls it after loading).
void sli_set_driver_library(SliHandle handle);

// ---- Converter library --------------------------------------------------------
// The character-set converter binding registers how its library is unloaded;
// sli_free_converter calls that hook when one is set. Returns the hook's
// result, or 0 without a hook.
using SliFreeHook = int (*)();
void sli_set_free_converter_hook(SliFreeHook hook);
int sli_free_converter();

// ---- Portable helpers -----------------------------------------------------------
// Appends to PATH (a ";"-separated text in SLI_PATH_SIZE bytes) every element
// of the ";"-separated ELEMENTS that PATH does not already hold (compared
// without case). 0 when nothing was added, 1 when the last change added an
// element, -1 when the last change failed for lack of room.
int ExtendPath(const char* elements, char* path);
// The version base of LIBRARY_NAME into OUT (1024 bytes): the name after "!"
// and after the last separator, a trailing ".dll" and "6.1"/"6.2" cut, every
// "." turned into "_". Returns 0, or the length plus one when the name has
// 1024 characters or more.
int sli_version_base(const char* library_name, char* out);
// The symbolic name of a PE machine type, "BAD_IMAGE_FILE_MACHINE" for an
// unknown one.
const char* sli_machine_name(int machine);
// The machine type a library must have to be loaded: the I386 type.
int sli_required_machine();
