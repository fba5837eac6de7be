// The installation the runtime runs in: the server environment's info file,
// the Development Tools version with the compatibility flags derived from
// it, the choice between the platform's local time and the zone code, the
// porting identity, the variables of event messages, the event
// configuration file, the login name and the working directory of the
// process.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- the installation info file (lib/install/TolmERPServer.info) -------------------
// The value of KEY (a line "key = value", key case-insensitive, blanks
// around "=" ignored) under ROOT (null: the environment root) into OUT, cut
// to SIZE - 1; true when found. Lines are read up to 1024 characters; a
// longer line is skipped whole, a line without "=" for the key is skipped.
bool ps_info_value(const char* key, const char* root, char* out, size_t size);
// Environment and InstallableUnitIs64Bit; true only when both were found.
bool ps_read_info(const char* root, char* environment, size_t size, int* is64);
// TolmVersion, read once: -1 when the file is missing, 0 when the key is
// missing or not a number.
int ps_product_version();
// Forgets what was read once (tests).
void ps_forget_info();

// ---- the Development Tools version -------------------------------------------------
// The version directory of the tools package, from the exploded object
// name "F_OBJ:ottiex1287"; found once. Without a package combination the
// process ends with -1.
const char* determine_tools_pVRC();
// Sets the compatibility flags from VERSION ("tt7.3_a", "Install", ...);
// true when the state is valid. Without KEEP the first call remembers the
// version text.
bool determine_DT_version(const char* version, bool keep);
// "Install" for the package combination "Install", else the tools version.
const char* ps_determine();
bool ps_reset_and_determine(const char* version);
bool ps_reset_and_determine_keep(const char* version);
int ps_flag_current_tools();
int ps_flag_71();
int ps_flag_73();
int ps_flag_76();
// 1 when the oldest tools generation is in use (switching the character-set
// layer to its legacy mode), else 0; decided once.
int legacy_tools_compat();
// Whether the compatibility state has been decided.
bool ps_determined();
// The porting-set check: 1 when the installation is held to the oldest
// tools (the legacy answer, once decided), else 0. The release without
// tabledef files and the character-set layer's tables
// (xcs_current_porting_set) both ask it, in this one meaning.
int ps_porting_set_check();
// The package combination of the process, until the user environment
// supplies it (null: none).
void ps_set_package_combination(const char* pacc);
// The character-set layer's switch to its legacy mode (installed by it).
void ps_set_legacy_mode_hooks(bool (*in_legacy)(), void (*switch_to_legacy)());

// ---- the local-time callback ------------------------------------------------------------
// 1: the platform's local time; 0: the zone code only when a zone was set
// for the user; -1: the zone code.
using PsLocaltimeFn = int (*)();
PsLocaltimeFn ps_set_localtime_callback(PsLocaltimeFn fn);
void ps_localtime_always();     // answers 1
void ps_localtime_never();      // answers -1
void ps_localtime_undecided();  // answers 0
// The deciding preset: 1 with the legacy compatibility, else -1, after
// which the constant preset replaces it.
void ps_localtime_deciding();
// The callback's answer (0 while none is installed).
int ps_localtime_answer();

// ---- the porting identity -----------------------------------------------------------------
// The value of identity string N (0 product version, 1 build, 2 porting
// number, 3 date, 4 host, 5 machine, 6 OS release, 7 build flags, 8 DBMS
// version, 9 build type): the text after its 24-character label.
const char* ps_identity(int n);

// ---- message variables -----------------------------------------------------------------
// The event being reported: its values, and the event time now.
void msgvar_set_context(const char* source, int line, int err, int level, long event,
                        const char* keyword, int keyword_code);
using MsgvarSessionFn = const char* (*)(const char* format);
void msgvar_set_session_callback(MsgvarSessionFn fn);
// The value of SPEC ("name" or "name:format") into BUFFER (SIZE bytes): a
// table variable, else a variable of the environment (empty when unset).
char* msgvar_expand(char* buffer, size_t size, const char* spec);
// msgvar_expand into the runtime's shared buffer.
const char* msgvar_expand_global(const char* spec);
// The value of table entry ID with FORMAT (null: the default); "Unknown
// varId %d" outside the table.
char* msgvar_value(char* buffer, size_t size, const char* format, int id);
// An event number as three letters and "%04d"; a category as the letters.
char* msgvar_event_code(char* buffer, size_t size, long event);
char* msgvar_category_code(char* buffer, size_t size, long category);
// The table: 44 entries of name and scope.
int msgvar_count();
const char* msgvar_name(int id);
int msgvar_scope(int id);

// ---- the event configuration file ---------------------------------------------------------
// A value of "<root>/lib/<name>.ini" (name "evconf" unless set; a final
// ".ini" in any case is dropped and added again) into OUT; empty when
// absent.
void evconf_read_setting(const char* section, const char* key, char* out, size_t size);
void evconf_set_name(const char* name);
// The file's path (tests).
const char* evconf_path(char* buffer, size_t size);

// ---- the login name -----------------------------------------------------------------------
// The user name of the process into BUFFER (321 bytes), or null.
char* al_get_login_name(char* buffer);

// ---- the working directory ----------------------------------------------------------------
// The current directory into BUFFER (SIZE bytes; "" when unknown or longer);
// BUFFER.
const char* al_current_directory(char* buffer, size_t size);
