// Loading shared libraries on Windows: the search path, the machine-type
// check of each candidate, loading and the lookups.
#include <windows.h>

#include <io.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_envpath.h"
#include "al_errtext.h"
#include "al_image.h"
#include "al_path.h"
#include "al_sli.h"
#include "al_sli_int.h"
#include "al_syslib.h"

namespace {
// Turns a library name, or an environment variable that overrides it, into a loaded module and
// looks up functions and symbols in it. sli_load splits off the member and sends bare names
// through search_dll to SearchAndLoad, which builds a search path, loads the first readable
// candidate of the required machine type and otherwise leaves the search to Windows. Failures come
// back as a null handle or address, with text in the caller's buffer. The system's part of that
// text passes through one process-wide buffer, so it has to be used before the next failure
// overwrites it.
char g_syserr[SLI_SYSERR_SIZE];

// The system text of the last error in the process-wide buffer.
const char* last_error_text() { return al_syserr_text(GetLastError(), g_syserr, sizeof g_syserr); }

bool has_separator(const char* name) { return std::strpbrk(name, "/\\") != nullptr; }

// The result is cut to fit and ends in a NUL as long as SIZE is not 0; a null TEXT gives an empty
// string.
void copy_cut(char* out, std::size_t size, const char* text) {
  std::snprintf(out, size, "%s", text ? text : "");
}

// The value of the environment variable NAME into OUT when it is set and
// not empty.
bool env_value(const char* name, char* out, std::size_t size) {
  const char* value = al_getenv(name);
  if (!value || !*value) return false;
  copy_cut(out, size, value);
  return true;
}

bool is_directory(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  // INVALID_FILE_ATTRIBUTES has all its bits set, so without the first test a missing path would
  // pass for a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Adds DIRECTORY, when it exists, and then its parent's shlib directory,
// when that exists, to the search path. False once an addition failed for
// lack of room.
bool add_directory_and_shlib(const char* directory, char* search) {
  // A missing directory counts as success, because false is kept for a full search path.
  if (!is_directory(directory)) return true;
  if (ExtendPath(directory, search) < 0) return false;
  // The 8 extra bytes hold the backslash, the five letters of shlib and the NUL.
  char shlib[PATH_TEXT_MAX + 8];
  std::snprintf(shlib, sizeof shlib, "%s%c%s", path_dirname(directory, nullptr), '\\', "shlib");
  if (is_directory(shlib) && ExtendPath(shlib, search) < 0) return false;
  return true;
}

// Builds the search path in the order the loader searches; stops adding
// once an addition failed for lack of room.
void build_search_path(const char* file_name, char* search) {
  search[0] = '\0';
  const char* extra = sli_search_path();
  if (extra && ExtendPath(extra, search) < 0) return;

  char value[SLI_PATH_SIZE];
  // QOR_SHLIB takes the place of the shlib directory beside the bin directory, which is looked at
  // only when the variable is unset or empty.
  if (env_value("QOR_SHLIB", value, sizeof value)) {
    if (ExtendPath(value, search) < 0) return;
  } else if (const char* bin = get_qor_bin()) {
    char shlib[PATH_TEXT_MAX + 8];
    char parent[PATH_TEXT_MAX];
    path_dirname(bin, parent);
    std::snprintf(shlib, sizeof shlib, "%s%c%s", parent, '\\', "shlib");
    if (is_directory(shlib) && ExtendPath(shlib, search) < 0) return;
  }

  // The module that holds the runtime (the program itself when the runtime
  // is linked into it), then the program.
  char module[PATH_TEXT_MAX];
  HMODULE self = nullptr;
  // The address of a function in this code finds the module that contains it, whatever its file is
  // called. The reference count stays as it was, so there is nothing to release afterwards.
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&build_search_path), &self)) {
    DWORD n = GetModuleFileNameA(self, module, sizeof module);
    // A path that does not fit is reported with the full buffer size as its length, so the upper
    // bound drops cut paths.
    if (n > 0 && n < sizeof module) {
      char directory[PATH_TEXT_MAX];
      path_dirname(module, directory);
      if (!add_directory_and_shlib(directory, search)) return;
    }
  }

  char program[PATH_TEXT_MAX];
  DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
  if (n > 0 && n < sizeof program) {
    sli_trace("SearchAndLoad(%s), try program path: %s\n", file_name, program);
    if (_access(program, 0) == 0) {
      char directory[PATH_TEXT_MAX];
      path_dirname(program, directory);
      if (!is_absolute_path(directory)) {
        char absolute[PATH_TEXT_MAX];
        // When the conversion fails, the relative directory is used as it stands.
        if (path_make_absolute(directory, absolute) >= 0) {
          sli_trace("Converted %s to absolute path %s\n", directory, absolute);
          copy_cut(directory, sizeof directory, absolute);
        }
      }
      if (is_directory(directory)) {
        if (ExtendPath(directory, search) < 0) return;
        char shlib[PATH_TEXT_MAX + 8];
        std::snprintf(shlib, sizeof shlib, "%s%c%s", path_dirname(directory, nullptr), '\\',
                      "shlib");
        sli_trace("SearchAndLoad(%s), try path: %s\n", file_name, shlib);
        if (is_directory(shlib) && ExtendPath(shlib, search) < 0) return;
      }
    }
  }

  // PATH comes last, so a library in one of the directories above wins over its namesake here.
  // Nothing is added afterwards, so the result is not needed.
  if (env_value("PATH", value, sizeof value)) ExtendPath(value, search);
}

// The first candidate of the required machine type along SEARCH into OUT.
bool find_candidate(const char* search, const char* file_name, char* out, std::size_t size) {
  const char* element = search;
  while (*element) {
    // With "C:\a;;C:\b" the first element has length 4, the empty one is skipped, and the last has
    // no semicolon, which ends the loop after it.
    const char* end = std::strchr(element, ';');
    int length = end ? static_cast<int>(end - element) : static_cast<int>(std::strlen(element));
    if (length > 0) {
      int n = std::snprintf(out, size, "%.*s%c%s", length, element, '\\', file_name);
      // A name that did not fit is passed over rather than tried in its cut form; mode 4 asks for
      // read access.
      if (n > 0 && static_cast<std::size_t>(n) < size && _access(out, 4) == 0) {
        int machine = get_image_machine(out);
        // An image of another machine type does not end the search: a matching one further along
        // the path is still found.
        if (machine == sli_required_machine()) return true;
        sli_trace(
            "Skipped loading '%s', because its type (%s) differs from the required type "
            "(%s)\n",
            out, sli_machine_name(machine), sli_machine_name(sli_required_machine()));
      }
    }
    if (!end) break;
    element = end + 1;
  }
  // OUT may now hold a rejected candidate, so the caller must not use it after false.
  return false;
}

// Splits NAME at "!" into FILE and MEMBER.
void split_member(const char* name, char* file, std::size_t file_size, char* member,
                  std::size_t member_size) {
  // "mylib!part" gives the file "mylib" and the member "part"; without a "!" the member is empty.
  const char* bang = std::strchr(name, '!');
  if (!bang) {
    copy_cut(file, file_size, name);
    member[0] = '\0';
    return;
  }
  std::snprintf(file, file_size, "%.*s", static_cast<int>(bang - name), name);
  copy_cut(member, member_size, bang + 1);
}

// Takes a name without its extension: "mylib" is searched as "mylib.dll". The result code is
// dropped, so a null handle is the only sign of failure besides the error text.
SliHandle search_dll(const char* file, const char* member, int flags, char* error_text,
                     std::size_t size) {
  char dll[PATH_TEXT_MAX];
  if (flags & SLI_FORMAT_DLL)
    std::snprintf(dll, sizeof dll, "%s.%s", file, "dll");
  else
    std::snprintf(dll, sizeof dll, "%s.dll", file);
  SliHandle handle = nullptr;
  SearchAndLoad(dll, member[0] ? member : nullptr, &handle, flags, error_text, size);
  return handle;
}
}  // namespace

// Returns -1 only when a candidate was found and did not load. When none was found and the
// system's own search fails too, the result is 0, so callers have to look at the handle.
int SearchAndLoad(const char* file_name, const char* member, SliHandle* handle, int flags,
                  char* error_text, std::size_t size) {
  if (error_text && size) error_text[0] = '\0';
  *handle = nullptr;
  char search[SLI_PATH_SIZE];
  build_search_path(file_name, search);

  // This comes before the load because Windows also looks along PATH for the DLLs the library
  // itself depends on.
  if ((flags & SLI_SET_PATH) && search[0]) {
    setSystemLibPath(search, SYSLIB_PATH_REPLACE);
    char now[SLI_PATH_SIZE];
    env_value("PATH", now, sizeof now);
    sli_trace("SearchAndLoad(%s), %s replaced with: %s\n", file_name, "PATH", now);
  }
  sli_trace("SearchAndLoad(%s), searching with path: %s\n", file_name, search);
  if (member) sli_trace("\tmember name '%s' specified\n", member);

  char candidate[SLI_PATH_SIZE + PATH_TEXT_MAX];
  bool found = find_candidate(search, file_name, candidate, sizeof candidate);
  // Without a candidate the plain name goes to LoadLibraryA, which applies the system's own search
  // order.
  if (!found) copy_cut(candidate, sizeof candidate, file_name);

  HMODULE module = LoadLibraryA(candidate);
  int result = 0;
  const char* text = "";
  if (!module) {
    // The error is fetched at once, since later calls may change the thread's last error.
    text = last_error_text();
    if (error_text && size)
      std::snprintf(error_text, size, "Load of shared library '%s' failed. %s", candidate, text);
    if (found) result = -1;
  }
  sli_trace("SearchAndLoad(%s) %s (return: %d)\n%s", candidate, module ? "OK" : "FAILED", result,
            text);
  *handle = module;
  return result;
}

SliHandle sli_load(const char* name, const char* variable, int flags, char* error_text,
                   std::size_t size) {
  char file[PATH_TEXT_MAX];
  char member[PATH_TEXT_MAX];
  char value[PATH_TEXT_MAX];
  // A variable that is set and not empty wins over NAME, which may then be null.
  if (variable && env_value(variable, value, sizeof value)) {
    // A value with a separator is neither split at "!" nor given an extension. An absolute one
    // such as "C:\lib\x.dll" matches no candidate when joined to a directory and reaches
    // LoadLibraryA unchanged.
    if (has_separator(value)) {
      SliHandle handle = nullptr;
      SearchAndLoad(value, nullptr, &handle, flags, error_text, size);
      return handle;
    }
    split_member(value, file, sizeof file, member, sizeof member);
    return search_dll(file, member, flags, error_text, size);
  }
  if (!name) return nullptr;
  split_member(name, file, sizeof file, member, sizeof member);
  // This path skips the search and the machine-type check.
  if ((flags & SLI_LOAD_AS_IS) && has_separator(file)) {
    HMODULE module = LoadLibraryA(file);
    const char* text = module ? "" : last_error_text();
    if (!module && error_text && size)
      std::snprintf(error_text, size, "Load of shared library failed '%s'. %s", name, text);
    sli_trace("sli_load(%s) %s\n%s", name, module ? "OK" : "FAILED", text);
    return module;
  }
  if ((flags & SLI_SEARCH_DLL) && !has_separator(file))
    return search_dll(file, member, flags, error_text, size);
  // A name with a separator needs SLI_LOAD_AS_IS and a bare one SLI_SEARCH_DLL; otherwise nothing
  // is tried and the error buffer is left alone.
  return nullptr;
}

// BUFFER must be null or have room for 1024 bytes.
SliHandle sli_load_default(const char* name, char* buffer) {
  return sli_load(name, nullptr, SLI_SET_PATH | SLI_SEARCH_DLL, buffer, buffer ? 1024 : 0);
}

void sli_prepend_path(const char* text) {
  char old[SLI_PATH_SIZE];
  char entry[2 * SLI_PATH_SIZE + 8];
  // With PATH at "C:\b", the text "C:\a" gives "PATH=C:\a;C:\b"; with no PATH the separator is
  // left out.
  if (env_value("PATH", old, sizeof old))
    std::snprintf(entry, sizeof entry, "%s=%s%c%s", "PATH", text, ';', old);
  else
    std::snprintf(entry, sizeof entry, "%s=%s", "PATH", text);
  _putenv(entry);
}

SliFunction sli_get_function(SliHandle handle, const char* name, char* error_text,
                             std::size_t size) {
  FARPROC address = handle && name ? GetProcAddress(static_cast<HMODULE>(handle), name) : nullptr;
  if (!address && error_text && size) {
    // GetProcAddress was not called in this case, so the last error would otherwise stem from some
    // earlier call.
    if (!handle || !name) SetLastError(ERROR_INVALID_PARAMETER);
    std::snprintf(error_text, size, "Load of function symbol failed '%s'. %s", name ? name : "NULL",
                  last_error_text());
  }
  return reinterpret_cast<SliFunction>(address);
}

void* sli_get_symbol(SliHandle handle, const char* name, char* error_text, std::size_t size) {
  FARPROC address = handle && name ? GetProcAddress(static_cast<HMODULE>(handle), name) : nullptr;
  if (!address && error_text && size) {
    // As in sli_get_function, the error is set by hand because no lookup took place.
    if (!handle || !name) SetLastError(ERROR_INVALID_PARAMETER);
    std::snprintf(error_text, size, "Load of symbol failed '%s'. %s", name ? name : "NULL",
                  last_error_text());
  }
  return reinterpret_cast<void*>(address);
}

// The lookup goes to the registered driver library, not to LIBRARY_NAME, which only supplies the
// base: "abc" asks for "get_abc_version" first and for "get_version" when that is absent.
SliFunction sli_get_version_function(const char* library_name) {
  SliHandle driver = sli_driver_library();
  if (!driver) return nullptr;
  char base[SLI_VERSION_BASE_SIZE];
  if (sli_version_base(library_name, base) != 0) return nullptr;
  // A name cut at 256 bytes would name another function: then only the
  // generic one is looked for.
  char function[256];
  int n = std::snprintf(function, sizeof function, "get_%s_version", base);
  if (n > 0 && n < static_cast<int>(sizeof function))
    if (FARPROC address = GetProcAddress(static_cast<HMODULE>(driver), function))
      return reinterpret_cast<SliFunction>(address);
  return reinterpret_cast<SliFunction>(GetProcAddress(static_cast<HMODULE>(driver), "get_version"));
}
