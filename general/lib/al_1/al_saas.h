// Shared environments: tenants of a landlord environment and the
// customer extensions of a single one.
//
// A tenant environment names its landlord in lib/tenant_resource
// (tenant_id, qor_landlord); the landlord keeps one properties file per
// tenant in lib/tenant_config, beside the tenants' state files
// ("<tenant>.<state>") and the trust lists. Hosts keep their state files
// and a folder of process files each in <root>/proc. A single environment
// may instead run with extensions, configured in
// lib/extensibility/config.<package combination>.
//
// The trust lists fail open: without a list everything it would govern is
// trusted, and a function that a list does not name stays trusted. The
// access check and the trust of files apply only to a tenant or in
// extensibility mode.
#pragma once

#include <cstddef>

// Sizes of the texts, NUL included.
constexpr int SAAS_TENANT_MAX = 65;
constexpr int SAAS_LANDLORD_MAX = 1024;
constexpr int SAAS_PATH_MAX = 1024;

// The properties of one tenant, as its file in the landlord's
// lib/tenant_config gives them.
struct SaasProperties {
  char package_combination[9];
  char qor_subdir[1024];
  char tenant_admins[91];  // user names separated by ":", ";" or ","
  char provider_roles[65];
  char db_connection_parameters[1024];
  char db_owner_name[321];
  char db_owner_pwd[257];
  char os_user_name[321];
  char os_user_pwd[257];
  char is_landlord[7];                            // "true" for the landlord itself
  char user_writable_dirs[1024];                  // comma-separated
  char not_trusted_object_accessible_dirs[1024];  // comma-separated
  char forbidden_filename_extensions[1024];       // comma-separated; "xy*" is a prefix
  long governor_elapsed_time_quotum;
  long governor_file_write_quotum;
  int read;  // the file was read successfully
};

// The tenant record of a process; empty when the process is no tenant.
struct SaasTenant {
  char tenant_id[SAAS_TENANT_MAX];
  char landlord[SAAS_LANDLORD_MAX];  // expanded, absolute and normalised
  int read;                          // the files were read (also after a failure)
  int enabled;                       // the tenant resource named both entries
  SaasProperties properties;
};

// State values and their words ("unknown", "online", ...).
enum : int {
  SAAS_STATE_ERROR = -1,
  SAAS_STATE_UNKNOWN = 0,
  SAAS_STATE_ONLINE = 1,
  SAAS_STATE_OFFLINE = 2,
  SAAS_STATE_TAKE_OFFLINE = 3,
  SAAS_STATE_BLOCKED = 4,
  SAAS_STATE_ADMIN_MODE = 5,          // tenants only
  SAAS_STATE_TAKE_IN_ADMIN_MODE = 6,  // tenants only
};
// The word of STATE, or null for a value without one.
const char* saas_state_word(int state);

// Names: a tenant name is 1 to 64 letters, digits and "_"; a host or
// process name is letters, digits, "-", "_" and "." without a leading dot
// or "..". Names from callers and files are checked before they become a
// part of a path.
bool saas_valid_tenant_name(const char* name);
bool saas_valid_host_name(const char* name);

// ---- Tenant files ----------------------------------------------------------------
// Reads <ROOT>/lib/tenant_resource into RECORD (tenant_id, qor_landlord as
// written) and marks it read: true when both entries are set.
bool saas_load_tenant_resource(SaasTenant* record, const char* root);
// Reads the tenant resource when RECORD is not read yet, then makes its
// landlord root expanded, absolute and normalised in place. False with
// the reason in ERROR (SIZE bytes).
bool saas_get_landlord_qor(SaasTenant* record, const char* root, char* error, std::size_t size);
// Clears PROPERTIES, loads the tenant resource of ROOT, expands the
// landlord root and reads the tenant's properties: 1 a tenant, 0 no
// tenant (no tenant_resource file), -1 failure with the text in BUFFER
// (LENGTH bytes). The properties are the tenant's only when the
// directory they name (the landlord root and qor_subdir) is ROOT;
// otherwise -1 and PROPERTIES stays clear.
int saas_init(SaasTenant* record, SaasProperties* properties, const char* root, char* buffer,
              std::size_t length);
// saas_init for the process record and the environment root; the record
// is read once per root.
int saas_init_process(char* buffer, std::size_t length);
// Reads TENANT's file in LANDLORD's lib/tenant_config into PROPERTIES
// (cleared first): true when it was read. A line too long, a value longer
// than its property or holding a control character, and an invalid number
// fail the read, so no property is half taken.
bool saas_read_tenant_config(const char* landlord, SaasProperties* properties, const char* tenant);
// "<root>/lib/tenant_config/<tenant>" (without TENANT the directory; with
// AT_SIGN an "@" first) into BUFFER (SAAS_PATH_MAX bytes); null when it
// does not fit or TENANT is no valid name.
char* saas_tenant_dir(const char* root, const char* tenant, int at_sign, char* buffer);
// The tenant's own root: "<landlord>\<qor_subdir>", or the landlord root
// for the landlord itself, normalised, into BUFFER (SAAS_PATH_MAX bytes).
// Reads PROPERTIES when they are not read yet; null when qor_subdir is
// empty or the path does not fit.
char* saas_tenant_file_path(SaasProperties* properties, const char* landlord, const char* tenant,
                            char* buffer);
// "<root>/proc" and "<root>/proc/<host>/<name>.<pid>" into BUFFER
// (SAAS_PATH_MAX bytes); null when it does not fit or a name is invalid.
char* saas_proc_dir(const char* root, char* buffer);
char* saas_proc_file(const char* root, const char* host, const char* name, long pid, char* buffer);
// Splits a process file name "<name>.<pid>" or "<name>.<pid>.kill": false
// for a name without dot or with a pid that is not a positive number.
bool saas_parse_proc_file(const char* file, char* name, std::size_t size, long* pid, bool* kill);

// ---- The process record ----------------------------------------------------------
// The process record is loaded on first need for the current root (only
// the tenant resource and the landlord root; saas_init_process adds the
// properties).
bool saas_is_tenant();    // tenant mode: the record is enabled and names a tenant
bool saas_tenant_read();  // the record's files were read
SaasTenant* saas_tenant_record();
// Hands the process record to the caller (free it with
// saas_free_tenant_record) and leaves the process with an empty one.
SaasTenant* saas_take_tenant_record();
void saas_free_tenant_record(SaasTenant* record);
// Test support: forgets the process record, the extensibility answer and
// the trust lists.
void saas_reset_process();
// TENANT's file in the landlord's lib/tenant_config is readable.
bool saas_config_exists(const char* tenant);
// ROOT has the directory lib/tenant_config.
bool saas_has_tenant_config_dir(const char* root);
// Extensibility mode: lib/extensibility/config.<pacc> could be read, the
// root has no lib/tenant_config and the process is no tenant. Computed once.
bool saas_extensibility_enabled();

// The canonical name of HOST, lower-cased, into BUFFER (LENGTH bytes); null
// with the reason in ERROR (SIZE bytes). The lookup is the channels'
// canonical host name, which that layer installs.
using SaasHostLookup = int (*)(const char* host, char* buffer, std::size_t size, char* error,
                               std::size_t error_size);
void saas_set_hostname_lookup(SaasHostLookup lookup);
char* saas_get_hostname(const char* host, char* buffer, std::size_t length, char* error,
                        std::size_t size);

// ---- States ------------------------------------------------------------------------
// The state of HOST by its files in <ROOT>/proc: the first of online,
// blocked, take_offline and offline that exists, else 0.
int saas_host_state(const char* root, const char* host);
// Moves the state file of OLD (0: whichever exists; none: the new file is
// created empty) to NEW's name. 1 done, 0 refused (no lib/tenant_config in
// ROOT, a state of -1, NEW 0 or a host-only rule broken), -1 failed.
int saas_set_host_state(const char* host, const char* root, int old_state, int new_state);
// The state of TENANT by its files in LANDLORD's lib/tenant_config: the
// first of online, blocked, take_offline, offline, take_in_admin_mode and
// admin_mode that exists, else 0. With IDS and COUNT also the ids listed
// under the line "[SECTION]" of that file (*IDS allocated, mal_free it; null
// when none); -1 when that memory cannot be had.
int saas_tenant_state(const char* tenant, const char* landlord, const char* section, long** ids,
                      int* count);
// Like saas_set_host_state; OLD 0 creates NEW's file empty. With an OLD
// state its file is first rewritten with "[SECTION]" and the non-zero IDS,
// then moved to NEW's name.
int saas_set_tenant_state(const char* tenant, const char* landlord, int old_state, int new_state,
                          const char* section, const long* ids, int count);

// ---- Iterators ---------------------------------------------------------------------
struct SDIR;
struct SaasTenantIterator {
  SDIR* dir;
  char landlord[SAAS_LANDLORD_MAX];
  int tenants_only;  // skip the landlord itself and tenants without their directory
  char name[SAAS_TENANT_MAX];
};
// Starts listing LANDLORD's lib/tenant_config; false when it cannot be read.
bool saas_tenant_iterator(const char* landlord, SaasTenantIterator* iterator, int tenants_only);
// The next tenant (a name of lower-case letters, digits and "_": state
// files and lists are skipped) with its PROPERTIES loaded; null at the end
// (the listing is then closed).
const char* saas_next_tenant(SaasTenantIterator* iterator, SaasProperties* properties);
void saas_end_tenant_iterator(SaasTenantIterator* iterator);

struct SaasProcIterator {
  SDIR* dir;
};
// Starts listing the process files of HOST in <ROOT>/proc/<HOST>.
bool saas_proc_iterator(const char* root, const char* host, SaasProcIterator* iterator);
// The next process file with its NAME (SIZE bytes), PID and kill mark; null
// at the end (the listing is then closed). Other files are skipped.
const char* saas_next_proc(SaasProcIterator* iterator, char* name, std::size_t size, long* pid,
                           bool* kill);
void saas_end_proc_iterator(SaasProcIterator* iterator);

// ---- Users and quotas ---------------------------------------------------------------
// USER is one of the tenant_admins (without case).
bool saas_is_tenant_admin(const SaasProperties* properties, const char* user);
// The two quotas of the tenant or, in extensibility mode, of the extension
// settings; false when neither applies.
bool saas_get_quota(long* elapsed, long* write);

// ---- Trust ------------------------------------------------------------------------------
// Tenant only: reads trusted.object.dirs of the landlord's tenant_config
// (one directory a line) into the process's comma-separated list. False
// with the reason in ERROR (SIZE bytes).
bool saas_determine_trusted_object_dirs(char* error, std::size_t size);
// Whether PATH may be run as trusted code: always without tenant and
// extensibility; never for a host path ("!"); else when it lies in a
// trusted directory, or (extensibility, trust_customer_expressions) below
// the root outside the extension package's object folders.
bool saas_is_trusted_file(const char* path);
// The first file the path search finds for NAME, asked of saas_is_trusted_file.
bool saas_trust_first_file_to_execute(const char* name);

// A function table of the shell: entries end with a null name.
struct SaasFunction {
  const char* name;
  int trusted;
};
// Marks TABLE's entries from trusted.qorshell.functions ("+name" trusted,
// "-name" not). With BY_PATH, FILE names the list; else it lies in the
// landlord's tenant_config (tenant) or lib/extensibility (extensibility).
// The number of entries marked, -1 when there is no list.
int patch_qorshell_function_trust(const char* file, SaasFunction* table, int by_path);
// The mark of NAME in TABLE; a name the table lacks is trusted.
bool saas_function_trusted(const SaasFunction* table, const char* name);
// Reads trusted.dll.functions: 1 read, 0 no list (everything trusted), -1 a
// bad line (reported; the list read so far stays).
int saas_init_dll_function_trust();
// With BY_PATH the list is FILE.
int saas_load_dll_function_trust(const char* file);
// True when no list was loaded, or LIBRARY (its base name without
// extension, without case) or LIBRARY with FUNCTION is listed.
bool saas_dll_function_trusted(const char* library, const char* function);

// ---- Access check -------------------------------------------------------------------
// Reason codes of the access check.
enum : int {
  SAAS_ACCESS_OK = 0,
  SAAS_ACCESS_HOST_PATH = 1,     // a path with "!"
  SAAS_ACCESS_BAD_PATH = 2,      // cannot be expanded or made absolute
  SAAS_ACCESS_OUTSIDE_ROOT = 3,  // not below the environment root
  SAAS_ACCESS_EXTENSION = 5,     // a forbidden file name extension
  SAAS_ACCESS_NOT_WRITABLE = 6,  // not in a user-writable directory (or in the root)
  SAAS_ACCESS_OBJECT_DIR = 7,    // not a directory untrusted code may use
};
// Whether the user USER of type USER_TYPE ('S' an administrator) may have
// ACCESS (1 to 6) to PATH; OBJECT_FLAG 1 for trusted code, 2 for untrusted
// code. 0 or a reason code.
int saas_has_access_to_file_with_reason_ext(const char* path, int access, const char* user,
                                            char user_type, int object_flag);
// The same for the process's user.
int saas_has_access_to_file_with_reason(const char* path, int access, int object_flag);
// The check for the first, or for every, file the path search finds for
// NAME: 0 or the first reason met; 2 when the search finds nothing.
int saas_has_access_to_first_file(const char* name, int access, int object_flag);
int saas_has_access_to_all_files(const char* name, int access, int object_flag);
// NAME joined to DIR when it is relative, then checked.
int saas_has_access_relative(const char* dir, const char* name, int access, int object_flag);
// Whether DIR is equal to or below one of the comma-separated LIST's
// directories (a relative entry counts from the environment root), both
// normalised and compared without case at a separator: C:\qor2\x is not
// below C:\qor.
bool saas_dir_in_list(const char* dir, const char* list);
