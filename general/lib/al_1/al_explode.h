// The file-name explode: a name (options, ";" alternatives, "${VAR}"
// references, logical names such as "F_OBJ:<module>") becomes a sequence of
// candidate real paths, found through the environment's definition files.
// The same module keeps the dynamic path elements (DYN_PATH_ELEMS) and
// creates directory paths.
#pragma once

#include <cstddef>

// Logical kinds: a logical name is "<kind>:<name>".
enum : int {
  FN_KIND_OBJ = 0x01,
  FN_KIND_FORM = 0x02,
  FN_KIND_MENU = 0x04,
  FN_KIND_BRDD = 0x08,
  FN_KIND_SRC = 0x10,
  FN_KIND_AUD = 0x20,
  FN_KIND_ADDF = 0x80,
};

// Option bits of the explode state.
enum : int {
  EXPLODE_INIT = 0x01,
  EXPLODE_NOLOG = 0x02,        // {nolog}: no report at all
  EXPLODE_NOFDLOG = 0x04,      // {nofdlog}: no "No definition" report
  EXPLODE_NOSYSLOG = 0x08,     // {nosyslog}: no "Error during" report
  EXPLODE_KEEP_TENANT = 0x10,  // set by the caller: keep ${QOR}, ${QOR_TMP} in tenant mode
};

struct FnDefTable;

// The explode's state: owned by the caller and zero-filled before the
// first call.
struct ExplodeState {
  int started;             // the first call has been made
  int counter;             // candidates of the current logical alternative
  int pending;             // a candidate of the current alternative is pending
  int kind_matched;        // some alternative was a logical name
  int options;             // EXPLODE_* bits
  int kind;                // FN_KIND_* of the current alternative, 0 for a plain one
  std::size_t list_pos;    // offset of the next alternative in the name
  std::size_t list_start;  // offset of the alternatives (after the options)
  char last[1024];         // the last candidate
  FnDefTable* table;       // the definition table in use
  int company;             // {cnum=}, -1 the current company
  int expand_flags;        // result bits of the last expansion
  char package[32];        // {package=}
  char alternative[1024];  // the current alternative (host and kind split off)
  char host[64];           // "host!" of the current alternative, without the "!"
  int entry;               // the entry found for it, -1 none
  std::size_t element;     // the next element of the entry's path
};

// The next candidate of NAME into OUT (SIZE bytes): 1, or 0 when there is
// none (reported as the rules say, CONTEXT being the function name of the
// report). NEXT is 0 on the first call, 1 on the later ones. NAME is text,
// never a format.
int _explode_fname(ExplodeState* state, const char* name, const char* context, char* out,
                   std::size_t size, int next);
// The last candidate of "{cnum=COMPANY}F_AUD:NAME" into OUT: 1, else 0.
int explode_audit(int company, const char* name, char* out, std::size_t size);

// Result bits of expand_path_vars.
enum : int {
  EXPAND_DONE = 1,
  EXPAND_DYN_KEPT = 2,     // "${DYN_PATH_ELEMS}" kept
  EXPAND_TENANT_KEPT = 4,  // a tenant reference kept
};
// Flags of expand_path_vars.
enum : int {
  EXPAND_UNRESOLVED_EMPTY = 1,  // an unresolved name becomes empty
  EXPAND_KEEP_TENANT = 2,       // keep ${QOR} and ${QOR_TMP} in tenant mode
};
// Expands "$$" and "${NAME}" of TEXT into OUT (SIZE bytes): 0 on failure
// (OUT empty), else EXPAND_* bits. PAIRS (null-terminated "NAME=VALUE"
// texts, or null) is the only source of names when given.
int expand_path_vars(char* out, const char* text, std::size_t size, int flags,
                     const char* const* pairs);

// The dynamic path elements for the package of KEY (a definition key,
// maybe with a "{user}" prefix) into OUT: true with a ":"-separated list,
// false when there are none.
bool get_dynamic_path_elements(const char* key, char* out, std::size_t size);
// A function asked for the DYN_PATH_ELEMS value instead of the environment.
using DynPathFn = const char* (*)();
void set_dyn_path_callback(DynPathFn fn);
DynPathFn get_dyn_path_callback();
// PATH (a ":"-separated list) with every element holding
// "${DYN_PATH_ELEMS}" repeated once per element of ELEMENTS into OUT; false
// when it does not fit.
bool expand_dynamic_path(const char* path, const char* elements, char* out, std::size_t size);

// Creates PATH with its missing levels: 0 it existed, 1 created, -1 failed
// (errno set).
int al_mkdirs(const char* path);
// The file user whose entries the definition files' user keys match (the
// user module installs al_file_user before main; null answers none).
void al_explode_set_file_user(const char* (*file_user)());
// al_mkdirs, then the mode (12 bits); a directory whose mode cannot be set
// is removed again. 0 or -1.
int al_mkdir_mode(const char* path, int mode);
// Copies TEXT (LENGTH bytes at most) into OUT with a terminator; returns
// the position after the terminator.
char* al_strlcpy_next(char* out, const char* text, std::size_t length);
// A letter, ":" and "/" or "\".
bool al_is_drive_path(const char* text);

// Forgets the loaded definition tables (the next explode reads them again;
// for tests: states of other threads that used them must not go on).
void explode_reset_tables();
// The explode as the streams ask it: candidate INDEX of NAME.
bool explode_candidate(const char* name, const char* context, int index, char* out,
                       std::size_t size);
