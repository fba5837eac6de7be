// The environment's directories (root, temporary, binary, remote and
// landlord), the runtime's environment-variable lookup with its sources,
// the variables file lib/qor_vars, reference expansion and opening files
// under the root by a relative name.
#pragma once

#include <cstdarg>
#include <cstddef>

struct STREAM;

// ---- Variable lookup -----------------------------------------------------------
// Where al_getenv_ex found a value.
enum : int {
  AL_ENV_SRC_REGISTRY = 1,  // the environment's registry Environment key
  AL_ENV_SRC_EMBEDDED = 2,  // a value the client program set (embedded mode)
  AL_ENV_SRC_PROCESS = 3,   // the process environment
  AL_ENV_SRC_VARLIST = 4,   // the variable list (lib/qor_vars, registry values)
};
// The value of NAME, or null. PREFER_REGISTRY looks in the registry first.
// *SOURCE (when given) gets the AL_ENV_SRC_* code of the answer.
const char* al_getenv_ex(const char* name, bool prefer_registry, int* source);
const char* al_getenv(const char* name);           // no registry preference
const char* al_getenv_registry(const char* name);  // registry first

// Client-embedded mode: DS_AS, QOR_USER, LOCALE and RightToLeft come from
// values the program sets; every other name is looked up in the registry
// first. Registry-environment mode: every name in the registry first. Both
// are switched on once and stay on; both switch on hosted mode.
void al_set_embedded_mode();
// The mode's flag alone (al_modes.cpp, on the lowest floor, where the
// reporter asks it); al_set_embedded_mode sets it with the paths' part.
void al_mark_embedded_mode();
int al_embedded_mode();
void al_set_registry_env_mode();
int al_registry_env_mode();
// The tenant module's answers to the paths, which it installs before main
// (al_saas.cpp): whether a tenant's record is being read, whether the
// process runs as a tenant, and that tenant's landlord ("" for none).
struct AlTenantLookup {
  bool (*loading)();
  bool (*is_tenant)();
  const char* (*landlord)();
};
void al_envpath_set_tenant_lookup(const AlTenantLookup* lookup);
// Sets the internal value of one of the four embedded-mode names; false for
// another name.
bool al_set_embedded_value(const char* name, const char* value);

// Tenant mode: the root's lib/tenant_resource names a tenant and its
// landlord (al_saas.h), read on first need.
bool al_tenant_mode();

// ---- Directories ------------------------------------------------------------------
enum : int { QOR_ROOT_UNCACHED = 2 };
// The root without a trailing separator; empty when unknown. With
// QOR_ROOT_UNCACHED the registry root as it is now.
const char* get_qor_root(int flags);
void set_qor_root(const char* path);
// "${QOR}" in tenant mode, else the root.
const char* get_qor_root_ref();
// The landlord's root in tenant mode, else the root.
const char* get_qor_landlord();
// The temporary directory (QOR_TMP, <root>\tmp, the system's), reporting
// each fallback; null when none is usable.
const char* get_qor_tmp_dir();
const char* get_qor_tmp_ref();
void set_qor_tmp(const char* path);
// QOR_BIN, else <root>\bin; null without a root.
const char* get_qor_bin();
void set_qor_bin(const char* path);
// The remote root: set by the program, else QOR_REM; null when neither.
const char* get_qor_rem();
void set_qor_rem(const char* path);
// <DIR>\proc (DIR null: the root) into BUFFER (1024 bytes).
char* get_qor_proc_dir(const char* dir, char* buffer);
// <DIR>\appdata (DIR null: "${QOR}" with KEEP_REF in tenant mode, else the
// root) into BUFFER (SIZE bytes).
char* get_qor_appdata_dir(const char* dir, bool keep_ref, char* buffer, std::size_t size);

// QOR_HOSTNAME, else the resource hostname, else the system's host name.
const char* al_get_hostname();
// The tools release: "6.1" or "6.2".
const char* get_release();
// True when <bin>\<NAME>6.2 exists.
bool qor_bin_file_exists(const char* name);

// ---- Files under the root ---------------------------------------------------------
enum : int {
  QOR_FILE_LOCAL = 1,     // <root>/<name>
  QOR_FILE_REMOTE = 2,    // ${QOR_REM}!${QOR}/<name> when a remote root is set
  QOR_FILE_TENANT = 4,    // in tenant mode: own root, no remote alternative
  QOR_FILE_NOERRMSG = 8,  // handed to the stream opener
};
// Sets the default flags (3 at start); returns the previous ones.
int set_qor_file_flags(int flags);
// Opens the file(s) named by FORMAT (";" separates alternatives) under the
// root with MODE. Null when none opens (errno from the stream layer).
STREAM* v_open_qor_file(const char* mode, const char* format, int flags, va_list args);
STREAM* open_qor_file(const char* format, ...) __attribute__((format(printf, 1, 2)));
STREAM* open_qor_file_mode(const char* format, const char* mode, int flags, ...)
    __attribute__((format(printf, 1, 4)));
// The ";"-separated list v_open_qor_file opens for NAME and FLAGS into OUT
// (SIZE bytes); the length, or -1 when it does not fit.
int qor_file_list(const char* name, int flags, char* out, std::size_t size);

// ---- References and variables ------------------------------------------------------
// Copies LENGTH bytes of TEXT into OUT (OUT_SIZE bytes), replacing ${QOR},
// ${QOR_LL} and ${QOR_TMP}. Returns the bytes written.
int expand_qor_refs(char* out, std::size_t out_size, const char* text, std::size_t length);
// Replaces ${NAME} and %NAME% (names of two characters or more) by
// al_getenv_ex(NAME) into OUT (SIZE bytes): an unresolved ${NAME} is removed,
// an unresolved %NAME% stays. Returns the length, or -1 when it does not fit.
int al_expand_vars(const char* text, char* out, std::size_t size);

// Reads <root>\lib\qor_vars into the variable list (once, again with
// FORCE); export_qor_vars also puts the list into the process environment.
// 0, or -1 when the file cannot be read or an entry failed.
int load_qor_vars(const char* root, bool force);
int export_qor_vars(const char* root, bool force);
// <root>\lib\qor_vars into BUFFER (1024 bytes).
char* qor_vars_path(const char* root, char* buffer);
// Adds one variable (expanded) to the list unless the name is QOR or
// QOR_NAME or already known (with FORCE a process-environment value may be
// overridden). 0 or -1.
int add_var_callback(const char* name, const char* value, bool force);
// The list's value of NAME, or null.
const char* qor_var_find(const char* name);
void qor_var_clear();
// Sets NAME=VALUE in the process environment; without FORCE an existing
// value is kept. 0 or -1.
int al_setenv(const char* name, const char* value, bool force);

// Writes the lines NEXT_LINE returns (until null) to the new text file FILE.
int write_lines(const char* file, const char* (*next_line)(void* user), void* user);
