// The runtime's access to the Windows registry, and the environment
// identity, global directories, environment enumeration, child environment
// block and processor affinity that are built on it. Windows only; the
// portable logic and the view flags are in al_env.h.
//
// Every operation takes view flags (al_env.h): 1 user hive first (reads) or
// user hive (writes), 2 the 64-bit view, 4 the 32-bit view, 8 machine hive
// for writes. A write without 1 or 8 goes to the machine hive when the
// process is an administrator, else to the user hive. Operations report
// nothing: they return false (or a negative code) and leave the output
// empty. Key paths of AL_REG_PATH_MAX bytes or more are refused.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "al_env.h"

// ---- Environment identity ---------------------------------------------------
// Hosted mode: the runtime sits in a library loaded by a host program.
// al_set_module_instance records the library's instance and switches hosted
// mode on; al_set_hosted switches it on without one (the program file).
void al_set_module_instance(HINSTANCE instance);
void al_set_hosted();
// The file name of that module into BUFFER (1024 bytes); null on failure.
char* al_module_path(char* buffer);
// 1 when a registered environment has ROOT (its name becomes the
// environment name), else 0.
int al_set_env_by_root(const char* root);
// The registered environment (machine hive, VIEW) whose QOR value is ROOT,
// compared normalised and without case, into NAME_OUT (260 bytes); null when
// none.
char* reg_find_env_for_root(char* name_out, const char* root, int view);
// The QOR value of SOFTWARE\Tolm\ENV, user hive first, into OUT (1024 bytes,
// or SIZE in the long form, in VIEW); null when missing.
char* al_reg_get_env_root(const char* env, char* out);
char* al_reg_get_env_root_ex(const char* env, char* out, std::size_t size, int view);
// KEY_WOW64_64KEY for view bit 2, KEY_WOW64_32KEY for bit 4, else 0.
REGSAM al_reg_view_access(int view);

// ---- Global directories ------------------------------------------------------
// Kind 1: GlobalTolmWindowsDirectory; kind 0: GenericServiceDirectory.
// <windows>\tolm (view 2: \tolmx64) when it exists with read and write
// access, else <drive>\Tarvex\Dorvik\commonx86 (x64). 1, or 0 with the
// reason in ERROR_TEXT.
int GetDefaultGlobalTolmDirectory(char* buffer, std::size_t size, char* error_text,
                                  std::size_t error_size, int view);
// The directory of KIND from SOFTWARE\Tolm in VIEW, else from the other view
// with its suffix adapted, else the default. Non-zero on success.
int GetGlobalTolmDirectory(int kind, char* buffer, std::size_t size, char* error_text,
                           std::size_t error_size, int view);
// Kind 0 in the process view.
int get_generic_service_directory(char* buffer, std::size_t size);
// The 4-byte value "MessageWindowSize" of the environment's Configuration
// key under SOFTWARE\Tolm, in the process view, user hive first. False when
// missing.
bool al_get_message_window_size(int* out);
// Writes the directory of KIND under SOFTWARE\Tolm in the machine hive.
int SetGlobalTolmDirectory(int kind, const char* value);
int SetGlobalTolmDirectoryEx(int kind, const char* value, int view);

// ---- Another computer's registry ----------------------------------------------
// COMPUTER null or empty means this one. Its machine hive is connected for
// each call through the hook when one is set, else RegConnectRegistry.
using AlRegConnect = LONG (*)(const char* computer, HKEY* key);
void al_reg_set_connect_hook(AlRegConnect hook);
// The machine hive of COMPUTER into *KEY (RegCloseKey it); an error code.
LONG al_reg_connect(const char* computer, HKEY* key);
// al_reg_query_string in COMPUTER's machine hive (references expand with
// this process's environment, as the local read does).
bool al_reg_query_string_on(const char* computer, const char* value_name, char* buffer,
                            std::size_t size, int view, const char* key_path);
// The default global directory of COMPUTER: its SystemRoot (read from its
// registry) with the local existence test of the candidate.
int GetDefaultGlobalTolmDirectoryOn(const char* computer, char* buffer, std::size_t size,
                                    char* error_text, std::size_t error_size, int view);
// GenericServiceDirectory of COMPUTER in VIEW, else from its other view with
// the suffix adapted, else its default.
int GetGlobalTolmDirectoryOn(const char* computer, char* buffer, std::size_t size,
                             char* error_text, std::size_t error_size, int view);

// ---- Environments ----------------------------------------------------------------
struct AlRegEnumState {
  int views_left;  // views still to walk
  DWORD index;     // subkey index in the current view
  int want32;      // the 32-bit view is to be walked
  int want64;      // the 64-bit view is to be walked (only under WOW64)
  int valid;
};
// Prepares a walk: the 64-bit view first (when asked and under WOW64), then
// the 32-bit view (when asked). True when at least one view is to be walked.
bool al_reg_enum_init(AlRegEnumState* state, bool want64, bool want32);
// The next subkey of SOFTWARE\Tolm that has a QOR value: its name, root,
// InstallType as a number (-1 when absent; INSTALL_TYPE_OUT may be null) and
// view (2 or 4). False at the end of the walk.
bool al_reg_enum_environments(char* name_out, AlRegEnumState* state, std::size_t name_size,
                              char* root_out, std::size_t root_size, long* install_type_out,
                              int* view_out);
// Delivers the variables of SOFTWARE\Tolm\ENV\Environment to PUT in index
// order (with EXPAND first QOR_NAME=ENV and QOR=ROOT); strings are expanded
// through LOOKUP when given, DWORDs become decimal text, other values are
// passed terminated. 0 all delivered, 1 stopped by PUT, 2 key missing,
// 3 error.
int reg_load_env_vars(const char* env, const char* root, int view, int expand, AlEnvPut put,
                      AlEnvLookup lookup, void* user);

// ---- Values under SOFTWARE\Tolm\KEY\SUBKEY ---------------------------------------
// A null KEY means the current environment name. The env forms use the
// process view (reads with bit 1 added).
bool al_reg_get_product_string(const char* key, const char* subkey, const char* value_name,
                               char* buffer, std::size_t size, int view);
// A string (expanded when it holds "%") or DWORD (as decimal text) value of
// any key path.
bool al_reg_query_string(const char* value_name, char* buffer, std::size_t size, int view,
                         const char* key_path);
// Raw bytes (BUFFER cleared first).
bool al_reg_get_product_value(const char* key, const char* subkey, const char* value_name,
                              void* buffer, std::size_t size, int view);
bool al_reg_query_value(const char* value_name, void* buffer, std::size_t size, int view,
                        const char* key_path);
// Numbers of WIDTH 4 (DWORD) or 8 (QWORD).
bool al_reg_get_env_number(const char* subkey, const char* value_name, void* out, int width);
bool al_reg_set_env_number(const char* subkey, const char* value_name, std::uint64_t value,
                           int width);
bool al_reg_set_product_number(const char* key, const char* subkey, const char* value_name,
                               const void* data, int width, int view);
bool al_reg_set_number(const char* key_path, const char* value_name, const void* data, int width,
                       int view);
bool al_reg_set_env_string(const char* subkey, const char* value_name, const char* text);
bool al_reg_set_product_string(const char* key, const char* subkey, const char* value_name,
                               const char* text, int view);
// On MACHINE (null or empty: this one): no VALUE_NAME deletes the key named
// by the last component of KEY_PATH; no DATA deletes the value; otherwise
// the key is created when missing and the value set.
bool al_reg_set_value(const char* machine, const char* key_path, const char* value_name,
                      const void* data, DWORD size, DWORD type, int view);
// Multi-strings are packed into 2048 bytes; a set that does not fit is not
// written.
bool al_reg_set_env_multi_string(const char* subkey, const char* value_name, int count,
                                 const char* const* strings);
// Reads the multi-string (user hive first) into BUFFER, points at most
// *COUNT entries of POINTERS at its strings and sets *COUNT to their number.
// False when missing or when it holds more strings than POINTERS.
bool al_reg_get_multi_string(const char* key, const char* subkey, const char* value_name,
                             int* count, const char** pointers, char* buffer, std::size_t size);
bool al_reg_delete_value(const char* key, const char* subkey, const char* value_name, int view);
// Deletes SOFTWARE\Tolm\<env>\SUBKEY from the user and the machine hive.
bool al_reg_delete_env_key(const char* subkey);
bool al_reg_delete_tree(HKEY root, const char* key_path, int view);
bool al_reg_key_exists(HKEY root, const char* key_path, int view);
// Copies a key with its subkeys and values; without MERGE an existing target
// makes the copy fail.
bool al_reg_copy_tree(HKEY source_root, const char* source_path, HKEY target_root,
                      const char* target_path, int source_view, int target_view, bool merge);

// ---- Environment block and affinity ------------------------------------------------
// The process environment with the variables of ENV's Environment key
// inserted (sorted, same names replaced); mal_free it. Null on failure.
char* al_build_env_block(const char* env, const char* root, int view);
// The mask of PROGRAM's base name, else of "default", under
// SOFTWARE\Tolm\ENV\ProcessAffinity.
bool al_get_process_affinity(const char* env, const char* program, DWORD_PTR* mask_out);
// Writes the mask for PROGRAM (0 deletes it) in the current environment.
bool al_set_process_affinity(const char* program, DWORD_PTR mask);
// Applies PROGRAM's mask ANDed with the system mask, when non-zero.
bool al_apply_process_affinity(const char* env, const char* program);
