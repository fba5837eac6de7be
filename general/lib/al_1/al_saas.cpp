// Tenants and landlords: the tenant resource and the tenant properties,
// the process record, state files of tenants and hosts, process files,
// the listings, quotas and the extensibility settings.
#include "al_saas.h"

#include <strings.h>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "al_alloc.h"
#include "al_envpath.h"
#include "al_envpath_int.h"
#include "al_init_int.h"
#include "al_log.h"
#include "al_path.h"
#include "al_resource.h"
#include "al_saas_int.h"
#include "al_str.h"
#include "al_stream.h"
#include "hal_fileio.h"

namespace {

// ---- names and small helpers ----

bool is_lower_name_char(char c) {
  // Narrower than is_alnum: capitals and dots fail here. saas_next_tenant relies on this to pass
  // over state files, whose names hold a dot, such as acme.online.
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Compares ASCII ranges instead of calling isalnum, so the answer does not depend on the locale
// and no byte above 0x7f counts as a letter. The checks of names that become file names build on
// it.
bool is_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One separator throughout, the system's own.
char* system_separators(char* path) {
  for (char* c = path; *c; ++c)
    if (*c == '/' || *c == '\\') *c = AL_DIR_SEP;
  return path;
}

bool exists(const std::string& path) {
  return HAL_access_ex(path.c_str(), HAL_ACCESS_EXISTS, HAL_COMPAT_CRT) == 0;
}

bool readable(const std::string& path) {
  return HAL_access_ex(path.c_str(), HAL_ACCESS_READ, HAL_COMPAT_CRT) == 0;
}

// Puts exactly one separator between the parts and does not look at the end of DIR: a directory
// that already ends in a separator gets a second one.
std::string join(const std::string& dir, const char* name) { return dir + AL_DIR_SEP + name; }

std::string lib_path(const char* root, const char* name) { return join(join(root, "lib"), name); }

void set_text(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void set_text(char* buffer, std::size_t size, const char* format, ...) {
  // A null or empty buffer is passed over, so callers can hand on their optional error buffers
  // unchecked. Text that does not fit is cut but still ends in a NUL, which is good enough for
  // messages; paths go through put instead.
  if (!buffer || !size) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, size, format, args);
  va_end(args);
}

// Copies TEXT into a buffer of SIZE bytes: false (BUFFER empty) when it
// does not fit, so that no cut path or name is ever used.
bool put(char* buffer, std::size_t size, const std::string& text) {
  // The test is >= because the NUL needs a place too: a buffer of 8 bytes takes 7 characters. With
  // SIZE 0 it holds for every text, so nothing is written.
  if (text.size() >= size) {
    if (size) buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// ---- files of named settings ----
// The settings are read as a resource file into rows built over the
// caller's record. Every value is checked by the row's conversion: a value
// longer than its field, one holding a control character (a line of its
// own in every listing), or a number that is none fails the whole read.

struct Field {
  const char* name;
  std::size_t offset;
  std::size_t size;  // 0: a number (long)
};

// The member's own name is turned into the keyword looked up in the file, so renaming a member of
// one of these records also changes the file format.
#define SAAS_TEXT(type, field) \
  { #field, offsetof(type, field), sizeof(type::field) }
#define SAAS_NUMBER(type, field) \
  { #field, offsetof(type, field), 0 }

// read_fields stores through these rows and print_properties lists in their order. The read mark
// of SaasProperties has no row, so a line in the file cannot set it; saas_read_tenant_config does
// that itself.
constexpr Field kPropertyFields[] = {
    SAAS_TEXT(SaasProperties, package_combination),
    SAAS_TEXT(SaasProperties, qor_subdir),
    SAAS_TEXT(SaasProperties, tenant_admins),
    SAAS_TEXT(SaasProperties, provider_roles),
    SAAS_TEXT(SaasProperties, db_connection_parameters),
    SAAS_TEXT(SaasProperties, db_owner_name),
    SAAS_TEXT(SaasProperties, db_owner_pwd),
    SAAS_TEXT(SaasProperties, os_user_name),
    SAAS_TEXT(SaasProperties, os_user_pwd),
    SAAS_TEXT(SaasProperties, is_landlord),
    SAAS_TEXT(SaasProperties, user_writable_dirs),
    SAAS_TEXT(SaasProperties, not_trusted_object_accessible_dirs),
    SAAS_TEXT(SaasProperties, forbidden_filename_extensions),
    SAAS_NUMBER(SaasProperties, governor_elapsed_time_quotum),
    SAAS_NUMBER(SaasProperties, governor_file_write_quotum),
};

// Landing place for the two settings of the tenant resource. load_resource copies them by the
// sizes of the SaasTenant members, so these arrays must not be smaller than those.
struct ResourceFields {
  char tenant_id[SAAS_TENANT_MAX];
  char qor_landlord[SAAS_LANDLORD_MAX];
};
constexpr Field kResourceFields[] = {
    SAAS_TEXT(ResourceFields, tenant_id),
    SAAS_TEXT(ResourceFields, qor_landlord),
};

constexpr Field kExtensibilityFields[] = {
    SAAS_TEXT(SaasExtensibility, extensibility_package),
    SAAS_TEXT(SaasExtensibility, trust_customer_expressions),
    SAAS_TEXT(SaasExtensibility, trusted_object_dirs),
    SAAS_TEXT(SaasExtensibility, user_writable_dirs),
    SAAS_TEXT(SaasExtensibility, not_trusted_object_accessible_dirs),
    SAAS_TEXT(SaasExtensibility, forbidden_filename_extensions),
    SAAS_NUMBER(SaasExtensibility, governor_elapsed_time_quotum),
    SAAS_NUMBER(SaasExtensibility, governor_file_write_quotum),
};

// Takes the value TEXT (as written, escapes undecoded) of FIELD into
// RECORD; false with the reason in WHY.
bool take_value(const Field& field, const char* text, char* record, std::string* why) {
  if (!field.size) {
    long value = 0;
    // An empty value counts as 0 and is not an error.
    if (*text) {
      char* end = nullptr;
      errno = 0;
      value = std::strtol(text, &end, 10);
      // strtol alone would accept leading blanks and a sign, so the first character must be a
      // digit: "+5" and "-5" are refused. "12x" fails because *end is not the NUL, and a number
      // too large for a long fails through errno, which is why errno is cleared before the call.
      if (errno || *end || value < 0 || *text < '0' || *text > '9') {
        *why = "is no number";
        return false;
      }
    }
    *reinterpret_cast<long*>(record + field.offset) = value;
    return true;
  }
  // The buffer has the length of the written text plus a NUL, which relies on decoding never
  // making a text longer. The checks below run on the decoded characters, so an escape cannot
  // bring in a control character unnoticed.
  std::string decoded(std::strlen(text) + 1, '\0');
  int n = str_unescape(text, decoded.data(), 0);
  if (n < 0) n = 0;
  for (int i = 0; i < n; ++i)
    if (static_cast<unsigned char>(decoded[i]) < 0x20 || decoded[i] == 0x7f) {
      *why = "holds a control character";
      return false;
    }
  // Measured after decoding, with one byte kept for the NUL: a field of 8 bytes takes a text of 7
  // characters and refuses one of 8. A refused value leaves the record's field as it was.
  if (static_cast<std::size_t>(n) >= field.size) {
    *why = "is longer than " + std::to_string(field.size - 1) + " characters";
    return false;
  }
  std::memcpy(record + field.offset, decoded.data(), n);
  record[field.offset + n] = '\0';
  return true;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Reads the settings file PATH (a plain path, in the grammar of resource
// files) into RECORD by FIELDS: true when it was read and none of its lines
// or values was refused. RECORD is cleared first; on failure it stays
// clear. Names the fields lack are passed over: the file sets nothing else
// of the process.
template <std::size_t N>
bool read_fields(const std::string& path, void* record, std::size_t record_size,
                 const Field (&fields)[N]) {
  // Cleared before the first possible return, so that each way out with false leaves an empty
  // record behind.
  std::memset(record, 0, record_size);
  // Only a plain file: a folder, a device or a pipe in its place (endless
  // bytes, or an open that waits for a writer) is refused.
  al_stat_t st;
  // A file whose status cannot be had is not refused here; the attempt to open it in
  // saas_read_lines decides.
  if (hal_is_dir(path.c_str()) == 1 ||
      (stream_stat(path.c_str(), &st, 0) == 0 && (st.st_mode & S_IFMT) != S_IFREG))
    return false;
  char* base = static_cast<char*>(record);
  const std::string cls = res_program_class();
  bool refused = false;
  // Called once for each line; true asks for the next line and false ends the reading. Stopping
  // does not make saas_read_lines fail, so a refusal is also noted in refused.
  auto line_fn = [&](int number, const char* line) {
    if (!line) {
      // A line left out could hide a setting that narrows what is allowed.
      saas_report("saas",
                  "%s: line %d is longer than %d characters or holds a NUL byte; the file is "
                  "not used",
                  path.c_str(), number, RES_LINE_MAX);
      refused = true;
      return false;
    }
    const char* p = line;
    while (blank(*p)) ++p;
    if (!*p || *p == '!' || *p == '#') return true;
    // One leading "*" or "." is dropped, so "*tenant_id: acme" and "tenant_id: acme" set the same
    // field whatever the program's class.
    if (*p == '*' || *p == '.') ++p;
    const char* colon = std::strchr(p, ':');
    if (!colon) return true;
    std::string name(p, colon);
    // What stands before the first "*" or "." is the class a line is meant for, compared without
    // regard to case. For a program of class "prog", "Prog*tenant_id: acme" is split into "prog"
    // and "tenant_id" and taken; with another class in front the line is skipped.
    std::size_t sep = name.find_first_of("*.");
    if (sep != std::string::npos) {
      std::string prefix = name.substr(0, sep);
      for (char& c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (prefix != cls) return true;  // another program's line
      name = name.substr(sep + 1);
    }
    std::string value = colon + 1;
    // Blanks around the value are cut off, as is the carriage return of a CR LF line end. A value
    // of blanks alone has no first character to find and becomes the empty text.
    std::size_t a = value.find_first_not_of(" \t\r");
    value = a == std::string::npos ? "" : value.substr(a, value.find_last_not_of(" \t\r") - a + 1);
    // A name that appears twice is stored twice, so the later line wins. A refused value ends the
    // whole read even if another line for the same name would have been good.
    for (const Field& f : fields) {
      if (name != f.name) continue;
      std::string why;
      if (take_value(f, value.c_str(), base, &why)) return true;
      saas_report("saas", "%s: the value of %s %s; the file is not used", path.c_str(), f.name,
                  why.c_str());
      refused = true;
      return false;
    }
    return true;
  };
  // Lines before a refused one have already filled fields, so the record is cleared again: callers
  // get the whole file or nothing.
  if (!saas_read_lines(path.c_str(), RES_LINE_MAX, line_fn) || refused) {
    std::memset(record, 0, record_size);
    return false;
  }
  return true;
}

// ---- the process record ----

struct Process {
  SaasTenant record{};
  std::string root;      // the root the record belongs to
  bool loaded = false;   // the tenant resource of ROOT was looked at
  bool loading = false;  // inside the loading (lookups see no tenant)
  bool initialised = false;
  // The answer of saas_init and its message are kept, so that repeated calls of saas_init_process
  // report the same outcome without reading the files again. They count only while initialised is
  // set.
  int init_result = 0;
  std::string init_error;
  // Extensibility, computed once.
  bool ext_known = false;
  bool ext_enabled = false;
  SaasExtensibility ext{};
};
// Made on first use: other modules ask for the landlord early.
Process& state() {
  // The object is never deleted, so it stays usable for code that runs while the program exits.
  // saas_reset_process assigns to it in place, which keeps its address the same.
  static Process* process = new Process();
  return *process;
}
// Installed while programs start: constant-initialised.
SaasHostLookup g_host_lookup = nullptr;

// Marks the process record as being loaded for as long as the object lives. The earlier value is
// put back, not false, so that nested use does not end the outer loading too soon, and an early
// return cannot leave the mark set.
struct Loading {
  Loading() : before(state().loading) { state().loading = true; }
  ~Loading() { state().loading = before; }
  bool before;
};

// kMissing means no root or no file, which is a normal environment without a tenant. kIncomplete
// covers a refused file as well as one that lacks either setting; kRead means both settings are
// there, not yet that they are valid.
enum class TenantResource { kMissing, kIncomplete, kRead };

// Fills tenant_id and landlord and leaves the record's properties alone. After kIncomplete one of
// the two texts can still be set, which saas_init uses to choose its message.
TenantResource load_resource(SaasTenant* record, const char* root, std::string* path_out) {
  // Set even when no file is found: it says that the resource was looked for, so
  // saas_get_landlord_qor does not look again. Whether there is a tenant is told by enabled.
  record->read = 1;
  record->enabled = 0;
  record->tenant_id[0] = record->landlord[0] = '\0';
  if (!root || !*root) return TenantResource::kMissing;
  std::string path = lib_path(root, "tenant_resource");
  // Handed out before the file is looked for, so the caller can name the path in its message when
  // reading fails.
  if (path_out) *path_out = path;
  if (!exists(path)) return TenantResource::kMissing;
  ResourceFields fields;
  if (!read_fields(path, &fields, sizeof fields, kResourceFields))
    return TenantResource::kIncomplete;
  std::memcpy(record->tenant_id, fields.tenant_id, sizeof record->tenant_id);
  std::memcpy(record->landlord, fields.qor_landlord, sizeof record->landlord);
  return record->tenant_id[0] && record->landlord[0] ? TenantResource::kRead
                                                     : TenantResource::kIncomplete;
}

// Brings the process record in line with the current root and runs at the start of the functions
// that give out the record. Expanding the landlord path can ask for the tenant again through
// kTenantLookup; the loading mark makes such a call return at once with the record as it stands,
// where it would otherwise recurse.
void ensure_loaded() {
  if (state().loading) return;
  const char* root = get_qor_root(0);
  // The record belongs to one root. When the root changes, record and kept result are dropped and
  // built anew, so a pointer from saas_tenant_record then shows the new root's data.
  if (state().loaded && state().root == root) return;
  Loading loading;
  std::memset(&state().record, 0, sizeof state().record);
  // Root and mark are set before the reading starts, so a failed load is not tried again on each
  // call, only after a change of root or a reset.
  state().root = root;
  state().loaded = true;
  state().initialised = false;
  state().init_error.clear();
  // No tenant_resource: an environment of its own, nothing to report.
  if (load_resource(&state().record, root, nullptr) == TenantResource::kMissing) return;
  char error[1200];
  if (!saas_get_landlord_qor(&state().record, root, error, sizeof error))
    state().record.enabled = 0;
}

// The failure of the landlord root, with SAAS_DEBUG also on standard error.
bool landlord_failed(char* error, std::size_t size, const std::string& text) {
  // The result is always false, so callers can report and return in one statement.
  set_text(error, size, "%s", text.c_str());
  if (saas_debug())
    std::fprintf(stderr, "SaaS initialzation failed. The error is: %s\n", text.c_str());
  return false;
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Builds the message in a fixed buffer; what goes beyond 2599 characters is cut.
std::string format(const char* pattern, ...) {
  char text[2600];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

void print_properties(const SaasProperties* p, const char* tenant, const char* landlord) {
  std::fprintf(stderr, "Tenant '%s' properties in landlord QOR %s\n", tenant, landlord);
  const char* base = reinterpret_cast<const char*>(p);
  for (const Field& f : kPropertyFields) {
    if (!f.size) {
      std::fprintf(stderr, "  %s: %ld\n", f.name, *reinterpret_cast<const long*>(base + f.offset));
      continue;
    }
    // The two passwords are never shown, not even how long they are; nor
    // the connection string, which can hold a password of its own.
    bool secret = !std::strcmp(f.name, "db_owner_pwd") || !std::strcmp(f.name, "os_user_pwd") ||
                  !std::strcmp(f.name, "db_connection_parameters");
    const char* value = base + f.offset;
    std::fprintf(stderr, "  %s: %s\n", f.name, secret ? (*value ? "********" : "") : value);
  }
}

// Indexed by state + 1, since the error state is -1: state -1 gives "error", 0 "unknown" and 1
// "online". The words are also the suffixes of the state files, so changing one makes existing
// files of that state go unseen.
const char* kWords[] = {"error",        "unknown", "online",     "offline",
                        "take_offline", "blocked", "admin_mode", "take_in_admin_mode"};

// The order is a priority: if several state files of one host exist, the first found in this list
// is the state. A host has no admin mode, so those two states are missing here.
constexpr int kHostOrder[] = {SAAS_STATE_ONLINE, SAAS_STATE_BLOCKED, SAAS_STATE_TAKE_OFFLINE,
                              SAAS_STATE_OFFLINE};
constexpr int kTenantOrder[] = {SAAS_STATE_ONLINE,
                                SAAS_STATE_BLOCKED,
                                SAAS_STATE_TAKE_OFFLINE,
                                SAAS_STATE_OFFLINE,
                                SAAS_STATE_TAKE_IN_ADMIN_MODE,
                                SAAS_STATE_ADMIN_MODE};

// A state is kept as the name of a file: host h1 in state 1 is "h1.online" in DIR. STATE must be
// one that saas_state_word knows, because its null answer cannot be appended to a string.
std::string state_path(const std::string& dir, const char* name, int state) {
  return join(dir, name) + "." + saas_state_word(state);
}

template <std::size_t N>
int first_state(const std::string& dir, const char* name, const int (&order)[N]) {
  // Only the existence of the files counts, not what they hold. No state file at all means
  // unknown, which is not an error.
  for (int state : order)
    if (exists(state_path(dir, name, state))) return state;
  return SAAS_STATE_UNKNOWN;
}

// Creates PATH empty (or empties it): true when done.
bool create_empty(const std::string& path) {
  STREAM* s = sopen(path.c_str(), "w", 0);
  return s && sclose(s) == 0;
}

// Moves the state file FROM to TO (replacing TO); nothing to do when they
// are the same state.
bool move_state(const std::string& from, const std::string& to) {
  // Equal paths count as done without a call, so setting a state again succeeds.
  return from == to || smove(from.c_str(), to.c_str()) == 0;
}

// The old state may be 0, unknown, but the new one must be at least 1, so neither unknown nor
// error can be set. Hosts stop at the blocked state. The range check also ensures that state_path
// gets a state that has a word.
bool settable(int old_state, int new_state, bool host) {
  int highest = host ? SAAS_STATE_BLOCKED : SAAS_STATE_TAKE_IN_ADMIN_MODE;
  return old_state >= 0 && old_state <= highest && new_state >= 1 && new_state <= highest;
}

// A section name stands on a line of its own between brackets.
bool valid_section(const char* section) {
  if (!section) return true;
  std::size_t n = std::strlen(section);
  // A line break or "]" inside the name would end the header early and the section would not be
  // found again by saas_tenant_state, which compares whole lines. At most 255 characters pass; no
  // section at all is allowed.
  return n < 256 && !std::strpbrk(section, "\r\n]");
}

// A positive decimal id, nothing else on the line but blanks.
bool parse_id(const char* line, long* id) {
  while (*line == ' ' || *line == '\t') ++line;
  // The digit test refuses signs, which strtol would take. " 42 " gives 42, while "42x", "0" and a
  // number too large for a long are refused.
  if (*line < '0' || *line > '9') return false;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(line, &end, 10);
  while (*end == ' ' || *end == '\t') ++end;
  if (errno || *end || value <= 0) return false;
  *id = value;
  return true;
}

// The package becomes the suffix of a file name, config.<package>, so dots and separators are
// refused along with the empty name.
bool valid_package(const char* pacc) {
  if (!pacc || !*pacc) return false;
  for (const char* c = pacc; *c; ++c)
    if (!is_alnum(*c) && *c != '_' && *c != '-') return false;
  return true;
}

}  // namespace

// ---- shared helpers --------------------------------------------------------------

bool saas_loading_tenant() { return state().loading; }

// The variable can only switch the output on: "0" or a word such as "yes", which strtol reads as
// 0, leaves the decision to the debug level of the resources.
bool saas_debug() {
  const char* value = std::getenv("SAAS_DEBUG");
  if (value && std::strtol(value, nullptr, 10) != 0) return true;
  return g_res.debug_level != 0;
}

// The message is built first and then passed on through "%s", so a percent sign in a path or value
// is not read as a format. Text beyond 2047 characters is cut.
void saas_report(const char* function, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log_mesg(__FILE__, __LINE__, function,
           LOG_KW_LOG | LOG_KW_WARNING | (saas_debug() ? LOG_KW_STDERR : 0), "%s", text);
}

// True means that the file could be opened, even if FN stopped early; a caller that needs to know
// why it stopped keeps its own flag, as read_fields does. Lines are numbered from 1, a line not
// fit for use arrives as null with its number, and an empty file makes no call.
bool saas_read_lines_impl(const char* path, std::size_t limit,
                          bool (*fn)(void* user, int number, const char* line), void* user) {
  STREAM* s = sopen(path, "r", QOR_FILE_NOERRMSG);
  if (!s) return false;
  std::string line;
  int number = 0;
  for (int c = sgetc(s); c >= 0; c = sgetc(s)) {
    ++number;
    line.clear();
    bool bad = false;
    // The whole line is read whatever it holds, so that no part of it is
    // taken for a line of its own.
    for (; c >= 0 && c != '\n'; c = sgetc(s)) {
      // A NUL would end the text early for FN, hiding what follows it, so the line is given out as
      // null instead.
      if (c == 0) bad = true;
      // At most LIMIT + 1 characters are stored while the rest is read and dropped, so a line
      // without end does not fill the memory.
      if (line.size() <= limit) line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > limit) bad = true;
    if (!fn(user, number, bad ? nullptr : line.c_str())) break;
    // The last line may lack its newline. It has been given out by now, and leaving here avoids
    // reading again after the end of the input.
    if (c < 0) break;
  }
  sclose(s);
  return true;
}

// ---- names ------------------------------------------------------------------------

const char* saas_state_word(int state) {
  // Returns null outside -1 to the last state, so a caller with a number from elsewhere must check
  // the answer.
  return state >= -1 && state <= SAAS_STATE_TAKE_IN_ADMIN_MODE ? kWords[state + 1] : nullptr;
}

bool saas_valid_tenant_name(const char* name) {
  // The length limit makes the name fit tenant_id with its NUL. As the name becomes a file name
  // below tenant_config, the loop lets no dot or separator through.
  if (!name || !*name || std::strlen(name) >= SAAS_TENANT_MAX) return false;
  for (const char* c = name; *c; ++c)
    if (!is_alnum(*c) && *c != '_') return false;
  return true;
}

// The name becomes a directory below proc and the stem of state files. Dots inside it are allowed,
// as full host names need them, but a leading dot, ".." and separators are not, so the path stays
// below proc.
bool saas_valid_host_name(const char* name) {
  if (!name || !*name || *name == '.' || std::strlen(name) >= 256 || std::strstr(name, ".."))
    return false;
  for (const char* c = name; *c; ++c)
    if (!is_alnum(*c) && *c != '-' && *c != '_' && *c != '.') return false;
  return true;
}

// ---- tenant files ------------------------------------------------------------------

bool saas_load_tenant_resource(SaasTenant* record, const char* root) {
  // Stricter than load_resource: both settings must be there and the tenant name must be valid.
  // The record is filled as far as possible even when the answer is false.
  return record && load_resource(record, root, nullptr) == TenantResource::kRead &&
         saas_valid_tenant_name(record->tenant_id);
}

// Checks the tenant name, then replaces the landlord path in RECORD by its expanded, absolute
// form. Callers that go on to use record->landlord therefore need this call first. enabled is set
// at the end, so a record that failed any check is not marked as a tenant here.
bool saas_get_landlord_qor(SaasTenant* record, const char* root, char* error, std::size_t size) {
  set_text(error, size, "%s", "");
  if (!record) return false;
  // A record that was read before is used as it is. The result is not looked at, because the
  // checks below find out what is missing and word the message for it.
  if (!record->read) saas_load_tenant_resource(record, root);
  if (!record->tenant_id[0] || !saas_valid_tenant_name(record->tenant_id))
    return landlord_failed(
        error, size,
        format("The tenant_resource file of '%s' names no valid tenant_id", root ? root : ""));
  if (!record->landlord[0])
    return landlord_failed(
        error, size,
        format("The tenant_resource file for tenant '%s' does not contain a qor_landlord entry",
               record->tenant_id));
  char expanded[SAAS_LANDLORD_MAX];
  char absolute[PATH_TEXT_MAX];
  if (al_expand_vars(record->landlord, expanded, sizeof expanded) < 0 || !expanded[0] ||
      path_make_absolute(expanded, absolute) < 0)
    return landlord_failed(
        error, size, format("Failed to expand landlord QOR path name '%s'", record->landlord));
  system_separators(absolute);
  put(record->landlord, sizeof record->landlord, absolute);
  record->enabled = 1;
  return true;
}

// Returns 1 for a tenant whose settings are in PROPERTIES, 0 for an environment without a tenant
// resource, and -1 with a message in BUFFER. The order matters: the resource names tenant and
// landlord, the landlord path leads to the configuration, and that must in turn name ROOT.
int saas_init(SaasTenant* record, SaasProperties* properties, const char* root, char* buffer,
              std::size_t length) {
  set_text(buffer, length, "%s", "");
  if (!record || !properties) return -1;
  Loading loading;
  std::memset(properties, 0, sizeof *properties);
  std::string path;
  switch (load_resource(record, root, &path)) {
    case TenantResource::kMissing:
      return 0;
    case TenantResource::kIncomplete:
      // With both texts empty there is nothing to go on. If one of them is set, the work
      // continues, so that saas_get_landlord_qor can say which of the two is lacking.
      if (!record->tenant_id[0] && !record->landlord[0]) {
        set_text(buffer, length, "The tenant_resource file '%s' could not be read", path.c_str());
        return -1;
      }
      break;
    case TenantResource::kRead:
      break;
  }
  if (!saas_get_landlord_qor(record, root, buffer, length)) return -1;
  if (!saas_read_tenant_config(record->landlord, properties, record->tenant_id)) {
    set_text(buffer, length,
             "Failed to read tenant configuration file for tenant '%s' in landlord QOR '%s'",
             record->tenant_id, record->landlord);
    return -1;
  }
  // The tenant_resource is the tenant's own file: the process is that
  // tenant only when the landlord's configuration names this environment
  // as the tenant's directory. Otherwise a tree could claim another
  // tenant's configuration and its passwords.
  char own[SAAS_PATH_MAX];
  std::string own_normal, root_normal;
  bool ours = saas_tenant_file_path(properties, record->landlord, record->tenant_id, own) &&
              saas_normal_path(own, &own_normal) && root && saas_normal_path(root, &root_normal);
  if (ours) {
    while (own_normal.size() > 1 && own_normal.back() == '\\') own_normal.pop_back();
    while (root_normal.size() > 1 && root_normal.back() == '\\') root_normal.pop_back();
    ours = strcasecmp(own_normal.c_str(), root_normal.c_str()) == 0;
  }
  if (!ours) {
    set_text(buffer, length,
             "The configuration of tenant '%s' in landlord QOR '%s' does not name '%s' as the "
             "tenant's directory",
             record->tenant_id, record->landlord, root ? root : "");
    // The configuration has already been read, passwords included, so it is wiped before the
    // failure is returned.
    std::memset(properties, 0, sizeof *properties);
    return -1;
  }
  return 1;
}

// Does the work of saas_init once per root and answers from the kept result afterwards.
// ensure_loaded has to run first, as it withdraws that result when the root has changed.
int saas_init_process(char* buffer, std::size_t length) {
  ensure_loaded();
  if (!state().initialised) {
    char text[2600];
    state().init_result = saas_init(&state().record, &state().record.properties,
                                    state().root.c_str(), text, sizeof text);
    state().init_error = text;
    state().initialised = true;
  }
  set_text(buffer, length, "%s", state().init_error.c_str());
  return state().init_result;
}

bool saas_read_tenant_config(const char* landlord, SaasProperties* properties, const char* tenant) {
  if (!properties) return false;
  std::memset(properties, 0, sizeof *properties);
  char path[SAAS_PATH_MAX];
  // With a null tenant the path is the tenant_config directory itself, which read_fields refuses
  // as a folder.
  if (!landlord || !saas_tenant_dir(landlord, tenant, 0, path)) return false;
  if (!read_fields(path, properties, sizeof *properties, kPropertyFields)) return false;
  // Set after the reading, because read_fields clears the whole record first.
  // saas_tenant_file_path relies on this mark to decide whether the configuration still has to be
  // read.
  properties->read = 1;
  if (saas_debug()) print_properties(properties, tenant, landlord);
  return true;
}

// BUFFER must hold SAAS_PATH_MAX bytes. With "/" as separator, root /q and tenant acme give
// /q/lib/tenant_config/acme; a null tenant gives the directory, and AT_SIGN puts an "@" before the
// path. An invalid tenant name or a path that does not fit returns null.
char* saas_tenant_dir(const char* root, const char* tenant, int at_sign, char* buffer) {
  if (!root || !buffer) return nullptr;
  if (tenant && !saas_valid_tenant_name(tenant)) return nullptr;
  std::string path = std::string(at_sign ? "@" : "") + lib_path(root, "tenant_config");
  if (tenant) path = join(path, tenant);
  return put(buffer, SAAS_PATH_MAX, path) ? buffer : nullptr;
}

// Gives the tenant's own directory: landlord /q with qor_subdir t1 leads to /q/t1, while an entry
// whose is_landlord is exactly "true" stands for /q itself. An empty qor_subdir fails in both
// cases. PROPERTIES that are not read yet are filled from the configuration on the way.
char* saas_tenant_file_path(SaasProperties* properties, const char* landlord, const char* tenant,
                            char* buffer) {
  if (!properties || !landlord || !buffer) return nullptr;
  if (!properties->read && !saas_read_tenant_config(landlord, properties, tenant)) return nullptr;
  if (!properties->qor_subdir[0]) return nullptr;
  std::string path = landlord;
  if (std::strcmp(properties->is_landlord, "true") != 0) path = join(path, properties->qor_subdir);
  if (path.size() >= SAAS_PATH_MAX || al_optimize_path(path.c_str(), buffer, SAAS_PATH_MAX) < 0)
    return nullptr;
  return system_separators(buffer);
}

char* saas_proc_dir(const char* root, char* buffer) {
  if (!root || !buffer) return nullptr;
  return put(buffer, SAAS_PATH_MAX, join(root, "proc")) ? buffer : nullptr;
}

// Builds proc/<host>/<name>.<pid> below ROOT, for example proc/h1/server.123. saas_parse_proc_file
// takes the last part apart again, so the two must keep the same form.
char* saas_proc_file(const char* root, const char* host, const char* name, long pid, char* buffer) {
  if (!root || !buffer || !saas_valid_host_name(host) || !saas_valid_host_name(name) || pid <= 0)
    return nullptr;
  std::string path = join(join(join(root, "proc"), host), name) + "." + std::to_string(pid);
  return put(buffer, SAAS_PATH_MAX, path) ? buffer : nullptr;
}

// Splits at the last dot, so a name may hold dots: "a.b.7" gives "a.b" and 7, and
// "server.123.kill" gives "server", 123 and the kill mark. Each output may be null. pid and kill
// are written only on success; a name that does not fit its buffer makes the file count as no
// match.
bool saas_parse_proc_file(const char* file, char* name, std::size_t size, long* pid, bool* kill) {
  if (!file) return false;
  std::string text = file;
  bool killed = text.size() > 5 && text.compare(text.size() - 5, 5, ".kill") == 0;
  if (killed) text.resize(text.size() - 5);
  std::size_t dot = text.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) return false;
  long value = 0;
  for (std::size_t i = dot + 1; i < text.size(); ++i) {
    // The bound is tested before the next digit is added: from 99999999 one more digit gives at
    // most 999999999, which still fits a 32-bit long.
    if (text[i] < '0' || text[i] > '9' || value > 99999999) return false;
    value = value * 10 + (text[i] - '0');
  }
  if (value <= 0) return false;
  if (name && !put(name, size, text.substr(0, dot))) return false;
  if (pid) *pid = value;
  if (kill) *kill = killed;
  return true;
}

// ---- the process record ----------------------------------------------------------------

bool saas_is_tenant() {
  ensure_loaded();
  return state().record.read && state().record.enabled && state().record.tenant_id[0];
}

bool saas_tenant_read() {
  ensure_loaded();
  return state().record.read != 0;
}

SaasTenant* saas_tenant_record() {
  ensure_loaded();
  return &state().record;
}

// Hands a copy to the caller, who frees it with saas_free_tenant_record, and empties the process's
// own. From then on saas_is_tenant is false and saas_init_process answers 0, until the root
// changes or the process is reset. Null means no memory; the record is emptied even then.
SaasTenant* saas_take_tenant_record() {
  ensure_loaded();
  SaasTenant* taken = new (std::nothrow) SaasTenant(state().record);
  std::memset(&state().record, 0, sizeof state().record);
  state().record.read = 1;  // the empty record stays: nothing is read again
  state().initialised = true;
  state().init_result = 0;
  state().init_error.clear();
  return taken;
}

void saas_free_tenant_record(SaasTenant* record) { delete record; }

// The next question loads everything afresh, extensibility included. Pointers from
// saas_tenant_record and saas_extensibility stay valid but show cleared records.
void saas_reset_process() {
  state() = Process();
  saas_reset_trust();
}

bool saas_config_exists(const char* tenant) {
  char path[SAAS_PATH_MAX];
  return saas_tenant_dir(get_qor_landlord(), tenant, 0, path) && readable(path);
}

// A tenant_config directory is what makes a root count as a landlord: setting states requires it
// and extensibility is off where it exists.
bool saas_has_tenant_config_dir(const char* root) {
  return root && *root && hal_is_dir(lib_path(root, "tenant_config").c_str()) == 1;
}

bool saas_extensibility_enabled() {
  // The answer is computed once and kept until saas_reset_process, so a configuration file changed
  // meanwhile is not noticed.
  if (state().ext_known) return state().ext_enabled;
  const char* root = get_qor_root(0);
  if (!*root) return false;  // asked again once a root is known
  state().ext_known = true;
  std::memset(&state().ext, 0, sizeof state().ext);
  if (!valid_package(g_res.pacc)) return state().ext_enabled = false;
  std::string path = join(lib_path(root, "extensibility"), "config.") + g_res.pacc;
  bool read =
      exists(path) && read_fields(path, &state().ext, sizeof state().ext, kExtensibilityFields);
  // Applies only to an environment that stands alone: the package's file was read, and the root is
  // neither a landlord nor a tenant.
  state().ext_enabled = read && !saas_has_tenant_config_dir(root) && !saas_is_tenant();
  return state().ext_enabled;
}

// The record can be filled while extensibility is off, for instance in a tenant whose file was
// read, so ask saas_extensibility_enabled before using the values.
const SaasExtensibility* saas_extensibility() {
  saas_extensibility_enabled();
  return &state().ext;
}

void saas_set_hostname_lookup(SaasHostLookup lookup) { g_host_lookup = lookup; }

// Uses the installed lookup if there is one. An empty or null host means this machine in the
// runtime's own lookup. Returns BUFFER with the name in lower case, so that spellings differing in
// case lead to one name, or null with BUFFER emptied.
char* saas_get_hostname(const char* host, char* buffer, std::size_t length, char* error,
                        std::size_t size) {
  set_text(error, size, "%s", "");
  if (!buffer || !length) return nullptr;
  buffer[0] = '\0';
  bool found;
  if (g_host_lookup) {
    found = g_host_lookup(host ? host : "", buffer, length, error, size) == 1 && buffer[0];
  } else {
    // Without the channel layer: the runtime's own name lookup.
    const char* name = host && *host ? host : al_get_hostname();
    found = al_canonical_host(name, 1, buffer, length);
    if (!found) set_text(error, size, "no canonical name for host '%s'", name);
  }
  if (found) res_lower_text(buffer);
  if (saas_debug())
    std::fprintf(stderr, "saas_get_hostname(%s) returns: %s (error: %s)\n",
                 host && *host ? host : "<empty>", found ? buffer : "<empty>",
                 error && *error ? error : "<no details>");
  if (!found) buffer[0] = '\0';
  return found ? buffer : nullptr;
}

// ---- states -------------------------------------------------------------------------------

int saas_host_state(const char* root, const char* host) {
  char dir[SAAS_PATH_MAX];
  if (!saas_valid_host_name(host) || !saas_proc_dir(root, dir)) return SAAS_STATE_ERROR;
  return first_state(dir, host, kHostOrder);
}

// Returns 1 when the state is set, 0 when an argument or the root is refused, and -1 when the file
// operation failed. An unknown old state is looked up first; only a host without any state file
// gets a new one, otherwise the existing file is renamed, so no second state file is left beside
// it.
int saas_set_host_state(const char* host, const char* root, int old_state, int new_state) {
  char dir[SAAS_PATH_MAX];
  if (!saas_has_tenant_config_dir(root) || !settable(old_state, new_state, true) ||
      !saas_valid_host_name(host) || !saas_proc_dir(root, dir))
    return 0;
  if (old_state == SAAS_STATE_UNKNOWN) old_state = first_state(dir, host, kHostOrder);
  std::string target = state_path(dir, host, new_state);
  bool done = old_state == SAAS_STATE_UNKNOWN
                  ? create_empty(target)
                  : move_state(state_path(dir, host, old_state), target);
  if (done) return 1;
  if (saas_debug())
    std::fprintf(stderr, "Setting host status failed with error: %lu\n",
                 static_cast<unsigned long>(errno));
  return -1;
}

// Finds the state from the file name and, if IDS, COUNT and SECTION are all given, collects the
// ids listed under [SECTION] in that file. The caller owns the list and frees it with mal_free; it
// is null with a count of 0 when there are none.
int saas_tenant_state(const char* tenant, const char* landlord, const char* section, long** ids,
                      int* count) {
  if (ids) *ids = nullptr;
  if (count) *count = 0;
  char dir[SAAS_PATH_MAX];
  if (!saas_tenant_dir(landlord, nullptr, 0, dir) || !saas_valid_tenant_name(tenant))
    return SAAS_STATE_ERROR;
  int state = first_state(dir, tenant, kTenantOrder);
  if (state == SAAS_STATE_UNKNOWN || !ids || !count || !section) return state;
  const std::string header = std::string("[") + section + "]";
  bool inside = false, failed = false;
  int used = 0, room = 0;
  long* list = nullptr;
  // Lines that are no id (a line cut short by a process that stopped while
  // writing it, say) are passed over.
  saas_read_lines(state_path(dir, tenant, state).c_str(), SAAS_LINE_MAX,
                  [&](int, const char* line) {
                    if (!line) return true;
                    if (line[0] == '[') {
                      // Each header line switches the collecting on or off by comparing the whole
                      // line, so ids of other sections are skipped and a section that occurs twice
                      // adds to the same list.
                      inside = header == line;
                      return true;
                    }
                    long id;
                    if (!inside || !parse_id(line, &id)) return true;
                    // Starts with no list and grows by ten: the 1st and the 11th id each cause an
                    // allocation. The old pointer is kept until the new one is known to be good,
                    // so a failure can still free it.
                    if (used == room) {
                      void* grown = mal_realloc(list, static_cast<long>((room + 10) * sizeof(long)),
                                                "general/lib/al_1/al_saas@ids");
                      if (!grown) {
                        failed = true;
                        return false;
                      }
                      list = static_cast<long*>(grown);
                      room += 10;
                    }
                    list[used++] = id;
                    return true;
                  });
  if (failed) {
    std::fprintf(stderr, "Realloc on pid buffer failed. The error is: %d\n", errno);
    mal_free(list, "general/lib/al_1/al_saas@ids");
    return SAAS_STATE_ERROR;
  }
  *ids = list;
  *count = used;
  return state;
}

// Returns 1, 0 or -1 as saas_set_host_state does, but takes the caller's old state as given. With
// an unknown old state it makes an empty file, and SECTION and IDS are not written.
int saas_set_tenant_state(const char* tenant, const char* landlord, int old_state, int new_state,
                          const char* section, const long* ids, int count) {
  char dir[SAAS_PATH_MAX];
  if (!saas_has_tenant_config_dir(landlord) || !settable(old_state, new_state, false) ||
      !saas_valid_tenant_name(tenant) || !valid_section(section) || count < 0 ||
      !saas_tenant_dir(landlord, nullptr, 0, dir))
    return 0;
  std::string target = state_path(dir, tenant, new_state);
  bool done;
  if (old_state == SAAS_STATE_UNKNOWN) {
    done = create_empty(target);
  } else {
    std::string old_path = state_path(dir, tenant, old_state);
    // The list is written under the old name and the file renamed afterwards, so the new state
    // appears only together with its complete list. Closing comes before the rename, and a failed
    // close keeps the old state.
    STREAM* s = sopen(old_path.c_str(), "w", 0);
    done = s != nullptr;
    if (s) {
      if (section) sprintf_stream(s, "[%s]\n", section);
      // Zeros are left out, so a caller can strike an id from its array without moving the others.
      for (int i = 0; ids && i < count; ++i)
        if (ids[i] != 0) sprintf_stream(s, "%ld\n", ids[i]);
      done = sclose(s) == 0 && move_state(old_path, target);
    }
  }
  if (done) return 1;
  if (saas_debug())
    std::fprintf(stderr, "Setting tenant status failed with error: %lu\n",
                 static_cast<unsigned long>(errno));
  return -1;
}

// ---- listings ---------------------------------------------------------------------------------

bool saas_tenant_iterator(const char* landlord, SaasTenantIterator* iterator, int tenants_only) {
  if (!iterator) return false;
  std::memset(iterator, 0, sizeof *iterator);
  char dir[SAAS_PATH_MAX];
  // The test order matters: saas_tenant_dir refuses a null landlord, so put is not reached with
  // one.
  if (!saas_tenant_dir(landlord, nullptr, 0, dir) ||
      !put(iterator->landlord, sizeof iterator->landlord, landlord))
    return false;
  iterator->tenants_only = tenants_only;
  iterator->dir = sopendir(dir);
  return iterator->dir != nullptr;
}

// Returns the next tenant and leaves its settings in PROPERTIES. The name lies in the iterator and
// holds until the next call. Entries whose configuration is refused are passed over. At the end
// the directory is closed and further calls return null; a caller that stops sooner calls
// saas_end_tenant_iterator.
const char* saas_next_tenant(SaasTenantIterator* iterator, SaasProperties* properties) {
  if (!iterator || !iterator->dir || !properties) return nullptr;
  while (const char* name = sreaddir(iterator->dir, SDIR_TYPE_FILE, nullptr, nullptr, nullptr)) {
    bool plain = *name && std::strlen(name) < SAAS_TENANT_MAX;
    for (const char* c = name; plain && *c; ++c) plain = is_lower_name_char(*c);
    if (!plain) continue;  // state files, the trust lists
    std::snprintf(iterator->name, sizeof iterator->name, "%s", name);
    if (!saas_read_tenant_config(iterator->landlord, properties, iterator->name)) continue;
    // Leaves out landlord entries and tenants whose directory does not exist, so a configuration
    // prepared ahead of its tree is not listed.
    if (iterator->tenants_only) {
      if (!std::strcmp(properties->is_landlord, "true")) continue;
      char own[SAAS_PATH_MAX];
      if (!saas_tenant_file_path(properties, iterator->landlord, iterator->name, own) ||
          hal_is_dir(own) != 1)
        continue;
    }
    return iterator->name;
  }
  saas_end_tenant_iterator(iterator);
  return nullptr;
}

// Clearing the pointer makes a second call harmless, so it may also follow a listing that ran to
// its end.
void saas_end_tenant_iterator(SaasTenantIterator* iterator) {
  if (iterator && iterator->dir) sclosedir(iterator->dir);
  if (iterator) iterator->dir = nullptr;
}

bool saas_proc_iterator(const char* root, const char* host, SaasProcIterator* iterator) {
  if (!iterator) return false;
  // Set before the checks, so that after a failed start both saas_next_proc and
  // saas_end_proc_iterator find nothing to do.
  iterator->dir = nullptr;
  char dir[SAAS_PATH_MAX];
  if (!saas_valid_host_name(host) || !saas_proc_dir(root, dir)) return false;
  std::string path = join(dir, host);
  iterator->dir = sopendir(path.c_str());
  return iterator->dir != nullptr;
}

// Returns the file name as the directory gives it, with its parts in the outputs. Files of another
// form are skipped, as is one whose name part does not fit NAME. The directory is closed at the
// end of the listing.
const char* saas_next_proc(SaasProcIterator* iterator, char* name, std::size_t size, long* pid,
                           bool* kill) {
  if (!iterator || !iterator->dir) return nullptr;
  while (const char* file = sreaddir(iterator->dir, SDIR_TYPE_FILE, nullptr, nullptr, nullptr))
    if (saas_parse_proc_file(file, name, size, pid, kill)) return file;
  saas_end_proc_iterator(iterator);
  return nullptr;
}

void saas_end_proc_iterator(SaasProcIterator* iterator) {
  if (iterator && iterator->dir) sclosedir(iterator->dir);
  if (iterator) iterator->dir = nullptr;
}

// ---- users and quotas ---------------------------------------------------------------------

bool saas_is_tenant_admin(const SaasProperties* properties, const char* user) {
  if (!properties || !user || !*user) return false;
  std::string name;
  // The loop also runs on the closing NUL, so the last name is compared before the answer is
  // false. Blanks are dropped and case is ignored: "adm1; adm2" matches the user "ADM2". Empty
  // entries between separators match nobody.
  for (const char* c = properties->tenant_admins;; ++c) {
    if (!*c || *c == ':' || *c == ';' || *c == ',') {
      if (!name.empty() && strcasecmp(name.c_str(), user) == 0) return true;
      name.clear();
      if (!*c) return false;
    } else if (*c != ' ' && *c != '\t') {
      name += *c;
    }
  }
}

// A tenant's quotas come from the landlord's configuration, those of other environments from
// extensibility. False means that neither applies, and the outputs are then left untouched.
bool saas_get_quota(long* elapsed, long* write) {
  if (saas_is_tenant()) {
    // ensure_loaded reads only the tenant resource; the properties with the quotas are filled by
    // this step, once per root.
    saas_init_process(nullptr, 0);
    if (elapsed) *elapsed = state().record.properties.governor_elapsed_time_quotum;
    if (write) *write = state().record.properties.governor_file_write_quotum;
    return true;
  }
  if (saas_extensibility_enabled()) {
    if (elapsed) *elapsed = state().ext.governor_elapsed_time_quotum;
    if (write) *write = state().ext.governor_file_write_quotum;
    return true;
  }
  return false;
}

// The environment paths ask the tenant mode and the landlord through this
// lookup, installed before main; the runtime's link keeps this file in
// every program (al_keep_tenant_lookup), as the paths' direct calls did.
namespace {
const char* tenant_landlord() { return saas_tenant_record()->landlord; }
const AlTenantLookup kTenantLookup = {saas_loading_tenant, saas_is_tenant, tenant_landlord};
// The initialiser calls the installer through the comma operator and takes true as its value,
// which makes the call happen during static initialisation. The table has static storage, so its
// address stays good for the whole run.
[[maybe_unused]] const bool g_tenant_lookup_installed =
    (al_envpath_set_tenant_lookup(&kTenantLookup), true);
}  // namespace
// Empty on purpose: a linker takes an object out of a library only when one of its symbols is
// needed. A reference to this name brings in the initialiser above, which nothing else refers to.
extern "C" void al_keep_tenant_lookup() {}
