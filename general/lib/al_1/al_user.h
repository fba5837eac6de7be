// The user environment: who the user is (the operating-system user, the
// runtime user of at most 8 characters and the file user), the user's own
// resource file with its company, date, time, language and access
// settings, the file-creation mask and working directory, the data
// languages of the environment, and the date and currency formats of
// lib/datecurr with the date codec.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- set-up ---------------------------------------------------------------------------
// Results of the set-up.
enum : int {
  AL_USER_OK = 0,
  AL_USER_CONFIG_ERROR = 1,
  AL_USER_TERMINAL = 2,  // terminal not authorised
  AL_USER_HOURS = 3,     // outside working hours
  AL_USER_INVALID = 4,   // no valid user
};
// Flags: 1 inserts undefined resources, exports USER and skips the mask and
// working-directory set-up; 2 skips the OS-user list check and reports an
// invalid user; 4 reads and checks the data languages.
enum : int { AL_USER_INSERT = 1, AL_USER_NO_OSCHECK = 2, AL_USER_DATALANGS = 4 };
// Once per process (except in embedded mode): 0..4 as above.
int initUserEnvironment(int flags);
int al_user_init_program();  // flags 6
int al_user_init_shell();    // flags 5
int al_user_init_tool();     // flags 2
// The feature question the set-up asks to switch utc40 on (feature 0);
// the feature switches install it when a program links them.
void al_user_set_feature_check(int (*enabled)(int id));
// Whether the set-up succeeded (the user's type, language, locale and
// package combination are known).
bool al_user_env_ready();

bool initOSUserName(bool report);
bool initTolmUserName(bool report);
// Both names, then the file user.
bool al_init_users(bool report);
int load_user_file(int insert_undefined);
// The mask and the working directory; false with ERROR_TEXT (at least 1100
// bytes) filled when the change of directory failed.
bool al_set_umask_and_cwd(bool tenant_mode, char* error_text);

// The names ("" while unknown).
const char* al_os_user();
const char* al_tolm_user();
const char* al_file_user();
constexpr int AL_TOLM_USER_MAX = 8;
// The terminal name the program fills (AL_TERMINAL_NAME_SIZE bytes); the
// terminal authorisation compares against it.
constexpr int AL_TERMINAL_NAME_SIZE = 64;
char* al_terminal_name();

// ---- derived values ---------------------------------------------------------------
bool al_super_user();  // usertype "S"
int al_exec_perms();   // bits 1/2, 4 and 8
int al_termauth();     // 1 when the terminal may be used
bool al_company_allowed(int company);
int al_max_company();  // 999, or 9999 with the extended range
const char* al_max_company_text();
int al_extended_company_range();
bool al_package_comb_from_env();
// The date patterns from dateformat and datesep: 0 compact with a
// four-digit year ("YYYYMMDD"), 1 two-digit year with separators
// ("YY/MM/DD"), 2 four-digit year with separators ("YYYY/MM/DD").
const char* al_date_pattern(int kind);
// The version paths from n_vrc_path and vrc_path.
int al_vrc_path_capacity();
int al_vrc_path_count();
const char* al_vrc_path(int i);
// Hour times 100 plus minute, now.
int al_current_hhmm();
// The clock seam: the current time in seconds since 1970 (null: the
// system's clock).
void al_user_set_clock(int64_t (*now)());

// ---- the date codec ---------------------------------------------------------------
int al_date_width();  // 4, or 5 with utc40
// Stores VALUE in WIDTH bytes (4, 5 or 8; anything else counts as 4).
void al_encode_date(unsigned char* out, int width, int64_t value);
int64_t al_decode_date(const unsigned char* in, int width);
int64_t al_max_date();

// ---- protected and user variables ---------------------------------------------------
bool al_env_is_protected_var(const char* assignment, bool include_root_vars);
void al_clear_protected_vars();
void al_clear_user_vars();
void al_export_user_vars();
bool al_sso_context_login();
void al_set_sso_context_login();
// Puts NAME=VALUE into the process environment from a pool that is never
// freed (the environment may keep pointing into it). 0 or -1.
int al_user_putenv(const char* name, const char* value);

// ---- data languages (lib/data_langs) ------------------------------------------------
constexpr int AL_DATALANG_UND = 63;  // "und  ", the undetermined language
constexpr int AL_DATALANG_MAX = 63;
// Reads lib/data_langs (counts stay -1 without it); errors end the process.
void al_read_data_langs();
// The parser over TEXT (tests and fuzzing): 0, or the message of the first
// error that ends the process (FATAL true) or skips the line.
struct AlDataLangError {
  bool fatal;
  char text[2048];
};
int al_parse_data_langs(const char* text, size_t length, AlDataLangError* error);
void al_data_langs_reset();
// CODE normalised into OUT (6 bytes): letters before "_" in lower case,
// after it in upper case, padded with blanks to 5.
void al_datalang_normalise(const char* code, char* out);
int data_lang_next(int* index, char* code_out, char* status_out);
int data_lang_count();
int data_lang_total();
int data_lang_current();
const char* data_lang_current_code();
const char* data_lang_base_code();
const char* data_lang_code(int index);
const char* data_lang_display_code(int index);
void data_lang_set_replacement(int index, const char* code);
int data_lang_index(const char* code);
int data_lang_select(const char* code);
void data_lang_set_current(int index);

// ---- date and currency formats (lib/datecurr) -----------------------------------------
enum : int {
  UDF_COMPANY_DEF = 1,
  UDF_CURRENCY = 3,
  UDF_DATE = 5,
  UDF_TIME = 7,
  UDF_UTC_TIME = 9,
};
const char* udf_type_name(int type);
// Loads the table (shared through shared memory when linked): 0, or -1
// when the file cannot be read.
int al_datecurr_load();
// A table from TEXT, private to the process (tests and fuzzing).
int al_datecurr_set_text(const char* text, size_t length);
void al_datecurr_reset();
// Whether the table in use is the shared one.
bool al_datecurr_shared();
// How long a process waits for another that is loading the shared table,
// in milliseconds (environment DATECURR_WAIT_MS, default 5000).
long al_datecurr_wait_ms();
// Field ENTRY of the line KEY of TYPE into OUT (AL_FORMAT_FIELD_MAX bytes): 0,
// or 1 when it is empty or missing.
constexpr int AL_FORMAT_FIELD_MAX = 256;
int get_format_entry(int type, int entry, const char* key, char* out);
int get_company_format_entry(char* out, int company);
int get_company_date_entry(char* out, int company);
int get_company_time_entry(char* out, int company);
int get_company_utc_entry(char* out, int company);
int get_currency_format(int company, int field, const char* currency, char* code_out,
                        char* format_out);
int get_date_format(int company, int field, const char* key, char* out, char* out2);
int get_time_format(int company, int field, const char* key, char* out, char* out2);
int get_utc_time_format(int company, int field, const char* key, char* out, char* out2);
// The rewrite of force_point_as_currency_decimal_point, in place.
void al_force_point(char* format);

// ---- the user tables ---------------------------------------------------------------
struct ResUser {
  char tolmuser[21];
  int32_t high_ascii_tolerance;
  int32_t high_ascii_tolerance_strict_mode;
  int32_t undo_fix_484756_iso88591;
};
extern ResUser g_res_user;
struct Resource;
extern Resource g_user_resources[];
// The strict-mode check of the default resources.
void al_check_high_ascii_strict_mode();
