// Resources: named, typed settings held in variables the code reads
// directly. Rows live in static tables; their values come from the row's
// default text, the resource files under the environment root
// (lib/defaults/all, then lib/defaults/<program>), an environment variable
// named after the resource, and run-time update commands, in rising
// strength.
#pragma once

#include <cstddef>
#include <cstdint>

struct Resource;
using ResConvert = int (*)(Resource* row, const char* text);
using ResOnChange = int (*)(Resource* row);

// One table row; a table ends with a row whose name is empty (or null).
struct Resource {
  const char* name;          // lower case
  void* value;               // the variable that holds the value
  uint32_t flags;            // a type code and behaviour bits
  uint32_t size;             // buffer size of RES_BUF
  const char* default_text;  // the default as text; may be null
  ResConvert convert;        // called instead of storing (RES_CONV)
  const char* env_name;      // overriding variable (RES_ENV); null: the name in upper case
  ResOnChange on_change;     // after a run-time update; negative fails it
};

// Type codes (exactly one of RES_TYPE_MASK) and behaviour bits.
enum : uint32_t {
  RES_CHAR = 0x1,         // one character
  RES_SHORT = 0x2,        // int16_t
  RES_INT = 0x4,          // int32_t
  RES_LONG = 0x8,         // int32_t, printed as a long
  RES_FLOAT = 0x10,       // float
  RES_DOUBLE = 0x20,      // double
  RES_BUF = 0x40,         // text in a buffer of `size` bytes
  RES_STR = 0x80,         // char*: an allocated copy
  RES_BYTE = 0x200,       // int8_t
  RES_ULONG = 0x100000,   // uint32_t, printed as an unsigned long
  RES_INT64 = 0x200000,   // int64_t
  RES_UINT = 0x400000,    // uint32_t
  RES_TYPE_MASK = 0x7002FF,
  // Behaviour bits.
  RES_CONV = 0x100,        // has a conversion function
  RES_OCT = 0x400,         // numbers are octal
  RES_HEX = 0x800,         // numbers are hexadecimal
  RES_RAW = 0x1000,        // no escape decoding
  RES_ENV = 0x2000,        // may be overridden by an environment variable
  RES_SET = 0x4000,        // set: no longer the default
  RES_CHANGEABLE = 0x8000, // may be changed at run time
  RES_RESERVED = 0x10000,  // free row for res_add
  RES_HIDDEN = 0x20000,    // left out of the listing
  RES_EMPTY_OK = 0x800000, // an empty value in a file is accepted
  RES_WHOLE = 0x1000000,   // text: one longer than the buffer is refused, not cut
};

constexpr int RES_MAX_TABLES = 5;
constexpr int RES_LINE_MAX = 1024;
constexpr int RES_ENV_NAME_MAX = 128;  // res_env_name's buffer, NUL included
constexpr int RES_UNDEF_STEP = 32;
// Trace bit of debug_level.
constexpr int32_t RES_DEBUG_TRACE = 0x800;

// Registers TABLE (once) and sets every row that has a default and is not
// yet set from it. 0, or -1 when RES_MAX_TABLES are registered.
int res_register_table(Resource* table);
// Loads a resource file: "@path" names the file directly, anything else is
// relative to the environment root. The number of resources set, or -1
// when the file cannot be opened.
int res_load_file(const char* path, Resource* table, int open_flags, int insert_undefined);
// Once per process: registers the runtime's table and loads lib/defaults/all
// and lib/defaults/<program>, then runs the check installed below.
void load_default_resources(int insert_undefined);
// The check that load_default_resources runs once the files are loaded
// (null: none); the user module installs its own.
void res_set_defaults_check(void (*check)());
// Sets the conversion function of the row NAME of TABLE: modules above the
// resource files register the conversions of their rows this way. False
// when TABLE has no such row.
bool res_set_convert(Resource* table, const char* name, ResConvert convert);

// The row named NAME (or, with BY_ENV_NAME, whose environment variable name
// is NAME) in TABLE, or in every registered table when TABLE is null; with
// INCLUDE_UNDEFINED the undefined resources too.
Resource* res_find(const char* name, int by_env_name, Resource* table, int include_undefined);
int res_set(Resource* row, const char* text, int run_convert, int ignore_env);
int res_set_by_name(const char* name, Resource* table, const char* text, int run_convert,
                    int insert_undefined, int ignore_env);
// The value of NAME as text: 1, or -1 when unknown or it does not fit.
int res_get_string(const char* name, char* buffer, size_t size);
// The overriding variable's name in BUFFER (RES_ENV_NAME_MAX bytes): its
// length, or 0 when the row has no override.
int res_env_name(const Resource* row, char* buffer);
// That variable's value, or null.
const char* res_getenv(const Resource* row);

int res_add(const Resource* row, Resource* table);
int res_make_changeable(const char* name, ResOnChange on_change, Resource* table);
// Run-time update commands ("NAME=value NAME+value ..."): 0, or -1 when a
// command failed.
int res_update(const char* commands, Resource* table);

// The character set's lower-case mapping of a text in place, installed by
// the character-set layer when it starts (al_1 cannot link the layer above
// it); until then the keyword test lowers ASCII letters only.
using ResLowerMapping = char* (*)(char* text);
void res_set_lower_mapping(ResLowerMapping mapping);
// TEXT lowered in place through that mapping (ASCII until it is installed).
char* res_lower_text(char* text);

// Listings on standard error.
void res_print_table(const Resource* table, const char* class_name);
void res_print_defaults();

// The program class: the program name in lower case without '.' and '*'.
const char* res_program_class();
// The program name the resource files are read for; until the program
// start-up names it, the reporter's program name ("UNKNOWN" counts as none).
void res_set_program_name(const char* name);
const char* res_program_name();

// The runtime's own values (a selection; the table has one row per name).
struct ResRuntime {
  int16_t compnr;
  char company[31];
  char language;
  char datalang[6];
  char dateformat[7];
  char datesep, timesep, thousep, radixchar;
  int16_t starttime, endtime;
  int8_t exec_perms;
  int16_t lockdelay;
  char first_dow;
  char pacc[9];
  char locale[15];
  int32_t debug_level;
  char* appl_server;
  char std_program[17];
  char* system_shell;
  char timeam[16], timepm[16];
  char timezone[51];
  char hostname[30];
  int32_t log_size, log_rotation_count, log_lock_retry_count;
  int32_t enable_all_logs;
  int32_t unicode_l2d;
  int32_t hide_format_errors;
  int32_t no_ipc_messaging;
  int32_t ipc_accept_timeout;
  int32_t socket_ipv6_mode;
  int8_t utc40;
  int32_t use_extra_logging;
  int32_t timer, max_main, print_delay;
  char* text[48];  // the remaining rows, as texts
};
extern ResRuntime g_res;
extern Resource g_runtime_resources[];

// The floating-point trap mask (fpe_strict_enable: octal, default 017, bit
// 1 zero divide, 2 underflow, 4 overflow, 8 invalid operation). The first
// call registers its one-row table and reads lib/defaults/all for it.
extern int32_t g_fpe_strict_enable;
extern Resource g_fpe_resources[];
int32_t al_fpe_strict_mask();

// Test support: forgets every registered table and undefined resource.
void res_reset_registry();
