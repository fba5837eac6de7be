// The table registry, typed parsing and printing of values, the
// environment override and the undefined resources.
#include "al_resource.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "al_alloc.h"
#include "al_log.h"
#include "al_number.h"
#include "al_resource_int.h"
#include "al_str.h"

namespace {

// Keeps the registered resource tables and turns text into typed values in the variables their
// rows point at. A lookup takes the tables in the order of registration and then the undefined
// rows, so the first match hides later ones. Text from defaults, files and callers meets in
// res_set, which lets the environment replace it, checks it, and then calls the row's conversion
// function or stores it by type. Names that no table knows can be added as text rows. The program
// name kept here also gives the class that selects lines in the resource files.
Resource* g_tables[RES_MAX_TABLES];
int g_table_count = 0;

// The undefined resources: a growing table of text rows whose values live
// in blocks of RES_UNDEF_STEP text pointers.
Resource* g_undef = nullptr;
// Counts the named rows only; the end row after them needs room of its own.
int g_undef_count = 0;
int g_undef_room = 0;
// The undefined rows by name, so that loading many of them takes linear
// time rather than a search of all the others for each.
std::unordered_map<std::string, int>& undef_index() {
  // Built on the first call, so it also works for a caller that runs before this file's globals
  // are initialized.
  static std::unordered_map<std::string, int> index;
  return index;
}
// Rows point into these blocks, which are not moved when the row table grows. The address of a
// value therefore outlasts the address of its row.
char** g_undef_block = nullptr;
// Starts as if a block were full, so that the first insert allocates one.
int g_undef_block_used = RES_UNDEF_STEP;

char g_progname[256];
// Tells a name set to "" from one never set: the first means no program name, the second falls
// back to the reporter's.
bool g_progname_set = false;
char g_class[256];

bool is_text_type(uint32_t type) { return type == RES_BUF || type == RES_STR; }

int base_of(uint32_t flags) {
  if (flags & RES_OCT) return 8;
  if (flags & RES_HEX) return 16;
  return 10;
}

ResLowerMapping g_lower_mapping = nullptr;

// The character set's lowering; plain ASCII lowering until it is installed.
void lower_ascii(char* text) {
  if (g_lower_mapping) {
    g_lower_mapping(text);
    return;
  }
  for (; *text; ++text) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

// TEXT, or "1"/"0" for the keywords yes/true and no/false.
const char* keyword_value(const char* text) {
  // The longest keyword has five letters, so a text of eight or more characters cannot be one and
  // is returned unread. "TRUE" becomes "1".
  char low[8];
  if (std::strlen(text) >= sizeof low) return text;
  std::strcpy(low, text);
  lower_ascii(low);
  if (!std::strcmp(low, "yes") || !std::strcmp(low, "true")) return "1";
  if (!std::strcmp(low, "no") || !std::strcmp(low, "false")) return "0";
  return text;
}

// TEXT with escapes decoded unless the row is raw; an allocated copy.
char* decoded(const Resource* row, const char* text) {
  size_t n = std::strlen(text) + 1;
  // The copy has only the length of TEXT, which relies on decoding not making a text longer. The
  // caller frees it.
  char* out = static_cast<char*>(std::malloc(n));
  if (!out) return nullptr;
  if (row->flags & RES_RAW)
    std::memcpy(out, text, n);
  else
    str_unescape(text, out, 0);
  return out;
}

bool row_end(const Resource* row) { return !row->name || !row->name[0]; }

Resource* find_in(Resource* table, const char* name, int by_env_name) {
  for (Resource* r = table; r && !row_end(r); ++r) {
    if (r->flags & RES_RESERVED) continue;
    if (by_env_name) {
      // The name is compared even if the row lacks RES_ENV: log_size is found as LOG_SIZE,
      // although the environment cannot set it.
      char env[RES_ENV_NAME_MAX];
      res_variable_name(r, env);
      if (!std::strcmp(env, name)) return r;
    } else if (!std::strcmp(r->name, name)) {
      return r;
    }
  }
  return nullptr;
}

}  // namespace

void res_set_lower_mapping(ResLowerMapping mapping) { g_lower_mapping = mapping; }

char* res_lower_text(char* text) {
  if (text) lower_ascii(text);
  return text;
}

// An explicit env_name is used as written; otherwise the row's name is put in upper case. BUFFER
// must have RES_ENV_NAME_MAX bytes, and a longer name is cut to fit.
void res_variable_name(const Resource* row, char* buffer) {
  const char* src = row->env_name ? row->env_name : row->name;
  int i = 0;
  for (; src[i] && i < RES_ENV_NAME_MAX - 1; ++i)
    buffer[i] = row->env_name ? src[i]
                              : static_cast<char>(std::toupper(static_cast<unsigned char>(src[i])));
  buffer[i] = '\0';
}

// The level is a resource itself, so nothing is traced before debug_level has been set.
bool res_tracing() { return (g_res.debug_level & RES_DEBUG_TRACE) != 0; }

bool res_is_secret_name(const char* name) {
  if (!name) return false;
  // Tries every position and ignores case: "db_PASSWD" is secret, "compass" is not.
  for (const char* p = name; *p; ++p)
    if (strncasecmp(p, "passw", 5) == 0) return true;
  return false;
}

bool res_is_secret(const Resource* row) {
  return (row->flags & RES_HIDDEN) || res_is_secret_name(row->name);
}

const char* res_shown(const Resource* row, const char* name, const char* text) {
  // NAME decides only when there is no row; a row brings its own name and its RES_HIDDEN flag.
  bool secret = row ? res_is_secret(row) : res_is_secret_name(name);
  return secret ? RES_MASK : text;
}

// A type added here also needs a case in res_integer_value, res_store_integer and
// res_parse_integer, or its values are read as 0, not stored or refused.
bool res_is_integer(uint32_t type) {
  switch (type) {
    case RES_SHORT: case RES_INT: case RES_LONG: case RES_BYTE:
    case RES_ULONG: case RES_INT64: case RES_UINT:
      return true;
    default:
      return false;
  }
}

// Signed types are sign-extended and unsigned ones are not: a RES_BYTE with all bits set reads as
// -1, a RES_UINT as 4294967295. RES_LONG is 32 bits here, whatever the platform's long is.
int64_t res_integer_value(const Resource* row) {
  switch (row->flags & RES_TYPE_MASK) {
    case RES_SHORT: return *static_cast<int16_t*>(row->value);
    case RES_INT: case RES_LONG: return *static_cast<int32_t*>(row->value);
    case RES_BYTE: return *static_cast<int8_t*>(row->value);
    case RES_ULONG: case RES_UINT: return *static_cast<uint32_t*>(row->value);
    case RES_INT64: return *static_cast<int64_t*>(row->value);
    default: return 0;
  }
}

// Narrows without a check, so the range must have been tested before, as res_parse_integer does.
void res_store_integer(Resource* row, int64_t v) {
  switch (row->flags & RES_TYPE_MASK) {
    case RES_SHORT: *static_cast<int16_t*>(row->value) = static_cast<int16_t>(v); break;
    case RES_INT: case RES_LONG: *static_cast<int32_t*>(row->value) = static_cast<int32_t>(v); break;
    case RES_BYTE: *static_cast<int8_t*>(row->value) = static_cast<int8_t>(v); break;
    case RES_ULONG: case RES_UINT: *static_cast<uint32_t*>(row->value) = static_cast<uint32_t>(v); break;
    case RES_INT64: *static_cast<int64_t*>(row->value) = v; break;
    default: break;
  }
}

// Whether TEXT is a number as the float rows read it (blanks, a sign,
// digits with "." or "," and an exponent), or blank: anything after the
// number would make it read as 0.
static bool float_text(const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  if (!*p) return true;
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  for (; *p >= '0' && *p <= '9'; ++p) digits = true;
  if (*p == '.' || *p == ',')
    for (++p; *p >= '0' && *p <= '9'; ++p) digits = true;
  // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
  if (!digits) return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    // An exponent sign needs digits after it, so "1e" and "1e+" are refused.
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
  }
  while (*p == ' ') ++p;
  return *p == '\0';
}

bool res_parse_integer(const Resource* row, const char* text, int64_t* value) {
  // The range of the row's variable. Octal and hexadecimal rows hold bit
  // masks: their values may use every bit of a signed variable.
  int64_t low, high;
  uint32_t type = row->flags & RES_TYPE_MASK;
  // An octal byte row takes "377", which is 255, and stores it as -1 with all bits set; a decimal
  // byte row stops at 127.
  bool bits = base_of(row->flags) != 10;
  switch (type) {
    case RES_BYTE:
      low = INT8_MIN, high = bits ? UINT8_MAX : INT8_MAX;
      break;
    case RES_SHORT:
      low = INT16_MIN, high = bits ? UINT16_MAX : INT16_MAX;
      break;
    case RES_INT:
    case RES_LONG:
      low = INT32_MIN, high = bits ? UINT32_MAX : INT32_MAX;
      break;
    case RES_UINT:
    case RES_ULONG:
      low = 0, high = UINT32_MAX;
      break;
    case RES_INT64:
      low = INT64_MIN, high = INT64_MAX;
      break;
    default:
      return false;
  }
  if (!text) return false;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '-' && low == 0) return false;  // a negative count would wrap
  char* end = nullptr;
  int saved = errno;
  // strtoll sets errno on overflow but does not clear it on success, so it is cleared first. The
  // caller's value is put back afterwards.
  errno = 0;
  long long v = std::strtoll(p, &end, base_of(row->flags));
  bool overflow = errno == ERANGE;
  errno = saved;
  // END still at P means that no digits were read, as with an empty text or a word.
  if (end == p || overflow) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  // Text left after the number, as in "60s", refuses the whole value. VALUE is written only on
  // success.
  if (*end || v < low || v > high) return false;
  *value = v;
  return true;
}

int res_register_table(Resource* table) {
  // Registering the same table twice is harmless and does not store its defaults again.
  for (int i = 0; i < g_table_count; ++i)
    if (g_tables[i] == table) return 0;
  if (g_table_count >= RES_MAX_TABLES) {
    std::fprintf(stderr, RES_MSG_MAXRES, RES_MAX_TABLES);
    log_mesg(__FILE__, __LINE__, "resource", LOG_KW_LOG, RES_MSG_MAXRES, RES_MAX_TABLES);
    return -1;
  }
  g_tables[g_table_count++] = table;
  // The environment is not ignored here, so a variable overrides the default at once. Rows already
  // marked RES_SET keep their value. Conversion functions must be in place by now, or the default
  // is stored by plain type. A default that is refused does not fail the registration.
  for (Resource* r = table; !row_end(r); ++r)
    if (r->default_text && !(r->flags & (RES_SET | RES_RESERVED))) res_set(r, r->default_text, 1, 0);
  return 0;
}

Resource* res_find(const char* name, int by_env_name, Resource* table, int include_undefined) {
  if (!name) return nullptr;
  Resource* r = nullptr;
  // A given TABLE replaces the search of the registry, but the undefined rows are still tried if
  // INCLUDE_UNDEFINED asks for it.
  if (table) {
    r = find_in(table, name, by_env_name);
  } else {
    for (int i = 0; i < g_table_count && !r; ++i) r = find_in(g_tables[i], name, by_env_name);
  }
  if (!r && include_undefined && g_undef) {
    if (by_env_name) {
      r = find_in(g_undef, name, by_env_name);
    } else if (auto it = undef_index().find(name); it != undef_index().end()) {
      // This address lies in a table that moves when it grows, so it must not be kept across an
      // insert of another undefined row.
      r = &g_undef[it->second];
    }
  }
  return r;
}

// The result is the length of the name; 0 means that the environment cannot set this row.
int res_env_name(const Resource* row, char* buffer) {
  buffer[0] = '\0';
  if (!(row->flags & RES_ENV)) return 0;
  res_variable_name(row, buffer);
  return static_cast<int>(std::strlen(buffer));
}

const char* res_getenv(const Resource* row) {
  char name[RES_ENV_NAME_MAX];
  if (!res_env_name(row, name)) return nullptr;
  return std::getenv(name);
}

// The row itself is changed, so this works before the table is registered. It returns false if the
// table has no such row or only a reserved one.
bool res_set_convert(Resource* table, const char* name, ResConvert convert) {
  Resource* row = table && name ? find_in(table, name, 0) : nullptr;
  if (!row) return false;
  row->convert = convert;
  return true;
}

int res_set(Resource* row, const char* text, int run_convert, int ignore_env) {
  if (!row || !text) return -1;
  if (!ignore_env) {
    const char* env = res_getenv(row);
    // An empty variable counts as unset. Any other replaces TEXT, so it also wins over a value
    // from a resource file.
    if (env && *env) text = env;
  }
  uint32_t type = row->flags & RES_TYPE_MASK;
  // Only rows that are not text translate the keywords: "yes" becomes 1 in a RES_INT row and stays
  // "yes" in a RES_STR row.
  if (!is_text_type(type)) text = keyword_value(text);
  bool convert = run_convert && (row->flags & RES_CONV) && row->convert;
  int64_t number = 0;
  // The check comes before any change, so a refused text leaves both the value and RES_SET as they
  // were. A conversion function gets the text unchecked and has to judge it itself.
  if (!convert && ((res_is_integer(type) && !res_parse_integer(row, text, &number)) ||
                   ((type == RES_FLOAT || type == RES_DOUBLE) && !float_text(text)))) {
    // A number cut to fit, or read up to a unit, would be another value
    // than the one written: the row keeps the value it has.
    log_mesg(__FILE__, __LINE__, "resource", LOG_KW_STDERR, RES_MSG_BADNUMBER,
             res_shown(row, nullptr, text), row->name);
    return -1;
  }
  if (!convert && type == RES_BUF && (row->flags & RES_WHOLE)) {
    // A cut value would be another one (a zone name cut to another zone):
    // the row keeps the value it has.
    char* d = decoded(row, text);
    // The decoded length counts, not the written one, and it must leave a byte for the NUL: a size
    // of 8 takes 7 characters.
    const bool fits = d && std::strlen(d) < row->size;
    std::free(d);
    if (!fits) {
      log_mesg(__FILE__, __LINE__, "resource", LOG_KW_STDERR, RES_MSG_TOOLONG, row->name,
               row->size ? row->size - 1 : 0);
      return -1;
    }
  }
  // The texts are compared, not the values: with a default of "1", "yes" has already become "1"
  // and does not count as set, while "01" does. A later return to the default does not clear the
  // flag.
  if (!row->default_text || std::strcmp(text, row->default_text)) row->flags |= RES_SET;
  if (convert) {
    row->convert(row, text);
    return 0;
  }
  switch (type) {
    // Keeps the first byte after decoding; an empty text stores a NUL.
    case RES_CHAR: {
      char* d = decoded(row, text);
      if (!d) return -1;
      *static_cast<char*>(row->value) = d[0];
      std::free(d);
      return 0;
    }
    case RES_FLOAT: *static_cast<float*>(row->value) = static_cast<float>(str_to_double(text)); return 0;
    case RES_DOUBLE: *static_cast<double*>(row->value) = str_to_double(text); return 0;
    case RES_BUF: {
      char* d = decoded(row, text);
      if (!d || row->size == 0) { std::free(d); return -1; }
      char* dst = static_cast<char*>(row->value);
      // Without RES_WHOLE a long text is cut here without a message.
      std::strncpy(dst, d, row->size - 1);
      dst[row->size - 1] = '\0';
      std::free(d);
      return 0;
    }
    case RES_STR: {
      char* d = decoded(row, text);
      if (!d) return -1;
      // The old copy stays: readers may still hold it.
      *static_cast<char**>(row->value) = mal_strdup_base(d);
      std::free(d);
      return 0;
    }
    default:
      if (res_is_integer(type)) {
        // The number was parsed and checked against the row's range above.
        res_store_integer(row, number);
        return 0;
      }
      log_mesg(__FILE__, __LINE__, "resource", LOG_KW_STDERR, RES_MSG_BADRESTYPE, row->name);
      return -1;
  }
}

Resource* res_insert_undefined(const char* name) {
  // An empty name would read as the end row of the table.
  if (!name || !*name) return nullptr;
  // One place stays free for the end row: a room of 8 holds 7 named rows.
  if (g_undef_count + 1 >= g_undef_room) {
    // The room doubles: growing by a fixed step copies the table again for
    // every few rows.
    int room = g_undef_room < RES_UNDEF_STEP ? RES_UNDEF_STEP : g_undef_room * 2;
    // The new table is allocated before the old one is released, so on failure the existing rows
    // stay usable.
    auto* rows = static_cast<Resource*>(
        mal_malloc(static_cast<long>(sizeof(Resource)) * room, "resource", MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
    if (!rows) return nullptr;
    if (g_undef) {
      std::memcpy(rows, g_undef, sizeof(Resource) * g_undef_count);
      mal_free(g_undef, "resource");
    }
    if (res_tracing())
      std::fprintf(stderr,
                   g_undef_room ? "Created space for %d extra undefined resources\n"
                                : "Created space for %d undefined resources\n",
                   room - g_undef_room);
    g_undef = rows;
    g_undef_room = room;
  }
  if (g_undef_block_used == RES_UNDEF_STEP) {
    g_undef_block = static_cast<char**>(
        mal_malloc(static_cast<long>(sizeof(char*)) * RES_UNDEF_STEP, "resource", MAL_BASE1 | MAL_ZERO, 0, nullptr));
    if (!g_undef_block) return nullptr;
    g_undef_block_used = 0;
  }
  Resource* r = &g_undef[g_undef_count++];
  std::memset(r, 0, sizeof *r);
  // The name needs a copy of its own, because the caller's may lie in a buffer that is used again,
  // as the line buffer of res_load_file is.
  r->name = mal_strdup_base(name);
  if (!r->name) {
    // Gives the place back; its cleared row then serves as the end row.
    --g_undef_count;
    return nullptr;
  }
  r->value = &g_undef_block[g_undef_block_used++];
  r->flags = RES_STR;
  std::memset(&g_undef[g_undef_count], 0, sizeof(Resource));  // the end row
  // The index keeps a position and not a pointer, so it stays right when the table moves.
  // Duplicates are not tested here; res_set_by_name looks the name up first.
  undef_index().emplace(r->name, g_undef_count - 1);
  if (res_tracing()) std::fprintf(stderr, "Inserted undefined resource '%s'\n", name);
  return r;
}

int res_set_by_name(const char* name, Resource* table, const char* text, int run_convert,
                    int insert_undefined, int ignore_env) {
  // With INSERT_UNDEFINED off, an unknown name just gives -1. The floating-point trap setting uses
  // this to read its one row from a file that holds many others.
  Resource* r = res_find(name, 0, table, 1);
  if (!r && insert_undefined) r = res_insert_undefined(name);
  if (!r) return -1;
  if (res_tracing()) std::fprintf(stderr, "Setting %s: %s\n", name, res_shown(r, name, text));
  return res_set(r, text, run_convert, ignore_env);
}

// Gives the plain value, even of a secret row, so a caller that shows it has to mask it with
// res_shown.
int res_format_value(const Resource* row, char* buffer, size_t size) {
  int n;
  switch (row->flags & RES_TYPE_MASK) {
    case RES_CHAR: n = std::snprintf(buffer, size, "%c", *static_cast<char*>(row->value)); break;
    case RES_SHORT: case RES_INT: case RES_BYTE:
      n = std::snprintf(buffer, size, "%d", static_cast<int>(res_integer_value(row))); break;
    case RES_LONG: n = std::snprintf(buffer, size, "%ld", static_cast<long>(res_integer_value(row))); break;
    case RES_ULONG:
      n = std::snprintf(buffer, size, "%lu", static_cast<unsigned long>(res_integer_value(row))); break;
    case RES_UINT: n = std::snprintf(buffer, size, "%u", static_cast<unsigned>(res_integer_value(row))); break;
    case RES_INT64: n = std::snprintf(buffer, size, "%lld", static_cast<long long>(res_integer_value(row))); break;
    case RES_FLOAT: n = std::snprintf(buffer, size, "%f", static_cast<double>(*static_cast<float*>(row->value))); break;
    case RES_DOUBLE: n = std::snprintf(buffer, size, "%f", *static_cast<double*>(row->value)); break;
    case RES_BUF: n = std::snprintf(buffer, size, "%s", static_cast<char*>(row->value)); break;
    case RES_STR: {
      const char* t = *static_cast<char**>(row->value);
      n = std::snprintf(buffer, size, "%s", t ? t : "");
      break;
    }
    default: return -1;
  }
  // Returns 1 only if the whole text fitted with its NUL. When it is cut, the result is -1
  // although BUFFER holds the first part.
  return n < 0 || static_cast<size_t>(n) >= size ? -1 : 1;
}

int res_get_string(const char* name, char* buffer, size_t size) {
  const Resource* r = res_find(name, 0, nullptr, 1);
  if (!r || !buffer || size == 0) return -1;
  return res_format_value(r, buffer, size);
}

int res_table_count() { return g_table_count; }
Resource* res_table(int i) { return i >= 0 && i < g_table_count ? g_tables[i] : nullptr; }

void res_set_program_name(const char* name) {
  std::snprintf(g_progname, sizeof g_progname, "%s", name ? name : "");
  // A null name undoes the setting, and the reporter's name counts again.
  g_progname_set = name != nullptr;
}

const char* res_program_name() {
  if (g_progname_set) return g_progname[0] ? g_progname : nullptr;
  const char* p = log_get_progname();
  // "UNKNOWN" from the reporter is treated as no name at all.
  return p && *p && std::strcmp(p, "UNKNOWN") ? p : nullptr;
}

const char* res_program_class() {
  const char* p = res_program_name();
  size_t j = 0;
  // Leaves out "." and "*", since they separate class and name in a resource file: "My.Prog" gives
  // "myprog". The buffer is shared and rebuilt on each call, so an earlier result changes with the
  // program name.
  for (; p && *p && j + 1 < sizeof g_class; ++p)
    if (*p != '.' && *p != '*') g_class[j++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  g_class[j] = '\0';
  return g_class;
}

// Forgets the tables but leaves their variables and RES_SET flags alone. A table registered again
// therefore gets its defaults only in rows that were not set before. The program name stays too.
void res_reset_registry() {
  g_table_count = 0;
  g_undef = nullptr;  // undefined rows are never freed
  g_undef_count = g_undef_room = 0;
  undef_index().clear();
  g_undef_block = nullptr;
  g_undef_block_used = RES_UNDEF_STEP;
}
