// The environment a program belongs to (its name and root directory) and
// the portable logic of the registry layer: registry view flags, product
// key paths, value texts, the reference expander and the child environment
// block. The registry access itself is in al_reg.h (Windows only); on other
// systems the name and root come from the process environment alone.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Registry view flags ---------------------------------------------------
enum : int {
  AL_REG_USER_FIRST = 1,  // reads: user hive first; writes: user hive
  AL_REG_VIEW64 = 2,      // 64-bit registry view
  AL_REG_VIEW32 = 4,      // 32-bit registry view (the default)
  AL_REG_MACHINE = 8,     // writes: machine hive
};

// Sizes of the process-wide texts, NUL included.
constexpr int AL_ENV_NAME_MAX = 260;
constexpr int AL_ENV_ROOT_MAX = 1024;
// Room for a product key path, NUL included; longer paths are refused.
constexpr int AL_REG_PATH_MAX = 512;
// The product's base key.
constexpr const char* AL_REG_BASE_KEY = "SOFTWARE\\Tolm";
// Name of the environment when none is set, found or given.
constexpr const char* AL_ENV_DEFAULT_NAME = "Qor";

// ---- Environment identity ---------------------------------------------------
// Sets the environment name used for all registry lookups (cut at 259
// characters) and resets the process view setting to 0.
void al_set_env_name(const char* name);
// The environment name; never empty ("Qor" when nothing names one).
const char* al_get_env_name();
// The environment root directory; empty when none is known.
const char* get_root_from_module();
// Offers PATH as the root: a registered environment with that root gives
// its own root and its name; otherwise PATH itself becomes the root.
void set_root_candidate(const char* path);

// The effective view: the process view setting (0 at start and after
// al_set_env_name), or 4 when it is 0.
int al_reg_view();
// "64-bit" for 2, "32-bit" for 4, "32-bit (default)" otherwise.
const char* al_reg_view_name(int view);

// ---- Key paths and values ----------------------------------------------------
// Writes "SOFTWARE\Tolm", then "\KEY" and "\SUBKEY" when given (non-empty),
// into OUT (SIZE bytes). Returns the length, or -1 (OUT empty) when the path
// does not fit: a cut path would name a different key.
int al_reg_key_path(char* out, std::size_t size, const char* key, const char* subkey);

// Registry value types, as the registry numbers them.
enum : unsigned long {
  AL_REG_TYPE_SZ = 1,
  AL_REG_TYPE_EXPAND_SZ = 2,
  AL_REG_TYPE_BINARY = 3,
  AL_REG_TYPE_DWORD = 4,
  AL_REG_TYPE_MULTI_SZ = 7,
  AL_REG_TYPE_QWORD = 11,
};
// Turns the LENGTH bytes of a value of TYPE in DATA (CAPACITY bytes) into a
// text in place: a DWORD (4 bytes) becomes decimal text (CAPACITY must be at
// least 12); any other value is terminated after its LENGTH bytes so that
// nothing reads past them (CAPACITY must exceed LENGTH). Returns DATA, or
// null when it does not fit.
char* al_reg_value_text(unsigned long type, char* data, std::size_t length, std::size_t capacity);

// Packs COUNT strings into BUFFER (SIZE bytes) as a multi-string: each with
// its NUL, an empty string at the end. Returns the bytes used, or -1 when
// they do not fit.
long al_reg_pack_multi(int count, const char* const* strings, char* buffer, std::size_t size);
// Points at most *COUNT entries of POINTERS at the strings of the LENGTH-byte
// multi-string in BUFFER (terminated in place when its end mark is missing;
// BUFFER holds LENGTH + 2 bytes). Sets *COUNT to the number of strings;
// false when there are more strings than pointers.
bool al_reg_unpack_multi(char* buffer, std::size_t length, int* count, const char** pointers);

// ---- Environment roots and global directories ---------------------------------
// Normalises a root for comparison into OUT (SIZE bytes): every "/" becomes
// "\", one trailing "\" is dropped. Returns the length, or -1 when it does
// not fit.
int al_env_root_normalise(const char* root, char* out, std::size_t size);
// 1 when the roots A and B are the same once normalised (without case).
int al_env_same_root(const char* a, const char* b);
// Adapts a directory read in the other registry view to VIEW: a value that
// ends in the other view's suffix ("x86" or "x64", without case) gets the
// asked view's suffix in its place, any other value gets it appended.
// Returns the length written to OUT (SIZE bytes), or -1 when it does not fit.
int al_reg_adapt_view_suffix(const char* value, int view, char* out, std::size_t size);

// ---- Reference expander ---------------------------------------------------------
// Resolves a %NAME% reference: the value, or null when unknown.
using AlEnvLookup = const char* (*)(void* user, const char* name);
// Receives one variable; non-zero stops the delivery.
using AlEnvPut = int (*)(void* user, const char* name, const char* value);

struct AlEnvExpandContext {
  const char* env;     // the environment name for QOR_NAME (with expand)
  const char* root;    // the root for QOR (with expand)
  int expand;          // QOR_NAME and QOR resolve to env and root
  AlEnvLookup lookup;  // other names; null: "%" copied, result incomplete
  void* user;
};
// Replaces the %NAME% references of TEXT into OUT (SIZE bytes). "%%" gives
// one "%"; a reference that cannot be resolved stays as written; without a
// lookup each "%" is copied and *INCOMPLETE (when given) is set to 1.
// Returns the length, or -1 when the result does not fit.
int al_env_expand(const char* text, char* out, std::size_t size, const AlEnvExpandContext* context,
                  int* incomplete);

// ---- Environment block -------------------------------------------------------------
// A block is "name=value" strings, each with its NUL, and an empty string at
// the end. Blocks made here are freeable blocks of the allocator's base
// group 0; mal_free them.

// The bytes of BLOCK, the final empty string included.
std::size_t al_env_block_size(const char* block);
// A copy of BLOCK (null gives an empty block), or null without memory.
char* al_env_block_copy(const char* block);
// The value of NAME in BLOCK (names compared without case), or null.
const char* al_env_block_lookup(const char* block, const char* name);
// A new block: BLOCK with NAME=VALUE inserted in order of names compared
// without case on at most 63 characters; an entry of the same name is
// replaced. BLOCK (made here) is freed. Null without memory, BLOCK then
// kept.
char* al_env_block_insert(char* block, const char* name, const char* value);

// ---- Small helpers --------------------------------------------------------------------
// Puts double quotes around TEXT into OUT unless it begins with one (then a
// copy). False when SIZE < length + 3.
bool al_quote(char* out, const char* text, std::size_t size);
// Replaces every FROM in TEXT with TO, in place; returns TEXT.
char* al_strrepl_char(char from, char to, char* text);
// Turns "\" into "/" (al_to_slashes) or "/" into "\" (al_to_backslashes) in
// place; returns TEXT.
char* al_to_slashes(char* text);
char* al_to_backslashes(char* text);
// strchr and strrchr; null for a null TEXT.
const char* al_strchr(const char* text, int c);
const char* al_strrchr(const char* text, int c);
// The program's base name for the affinity lookup: directory and extension
// removed, at most 1023 characters, into OUT (SIZE bytes). Returns OUT.
char* al_affinity_program_name(const char* program, char* out, std::size_t size);
