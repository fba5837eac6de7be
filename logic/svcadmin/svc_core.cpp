// The service table, names, lists, rules and command-line logic of the
// service utilities (see svc_core.h).
#include "svc_core.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "al_argquote.h"

namespace {

// No name in the table is a prefix of another, so the prefix match in svc_map_name can hit at most
// one row. A new row has to keep that true, or the order of the rows would decide which id wins.
constexpr SvcRow kRows[] = {
    {SVC_ID_LOGIC, "TolmLogicService", "Tarvex Halvane Logic Service", "loginhost.exe", false},
    {SVC_ID_SHARED_MEMORY, "TolmSharedMemory", "Tarvex Halvane Shared Memory", "memhub.exe", true},
    {SVC_ID_JOB_DAEMON, "TolmJobDaemon", "Tarvex Halvane Job Daemon", "taskrun.exe", true},
    {SVC_ID_ASM, "TolmASMService", "Tarvex Application Service Manager", "appmgr.exe", false},
};

// svc_rights hands out this array itself with a count taken from std::size, so a right added here
// reaches callers without a second number to keep in step.
constexpr const char* kLogicRights[] = {
    "SeServiceLogonRight",    "SeTcbPrivilege",          "SeAssignPrimaryTokenPrivilege",
    "SeImpersonatePrivilege", "SeCreateGlobalPrivilege",
};
constexpr const char* kOtherRights[] = {"SeServiceLogonRight"};

// The bare group name. The "+" that marks a group is added only where the name goes into a
// dependency list, not where it is used as the service's own load-order group.
constexpr const char* kGroup = "TolmServices";

// Compares without regard to case, one byte at a time. The cast to unsigned char is needed because
// std::tower functions such as std::tolower are undefined for negative char values.
bool same_text(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  // The loop ends when either text ends, so the texts are equal only if both stand at their NUL
  // here. "bin" against "bind" compares NUL with 'd' and gives false.
  return *a == *b;
}

// Copies TEXT into OUT when it fits with its NUL.
bool put(char* out, std::size_t size, const char* text) {
  std::size_t n = std::strlen(text);
  // N leaves out the NUL, so a text of exactly SIZE characters is refused. Nothing is written on
  // failure.
  if (n >= size) return false;
  std::memcpy(out, text, n + 1);
  return true;
}

// Appends " ENV" to the text in OUT when it fits with its NUL.
bool append_env(char* out, std::size_t size, const char* env) {
  std::size_t used = std::strlen(out);
  std::size_t n = std::strlen(env);
  // The 2 stands for the blank and the NUL. "TolmJobDaemon" (13) with "PRD" (3) needs 18 bytes: a
  // buffer of 18 passes and one of 17 fails. On failure OUT keeps the text it had.
  if (used + n + 2 > size) return false;
  out[used] = ' ';
  std::memcpy(out + used + 1, env, n + 1);
  return true;
}

// A null pointer and an empty text both count as no environment, so callers may pass either.
bool has_env(const char* env) { return env && *env; }

}  // namespace

// The pointer refers to the static table, so it stays valid for the whole run and must not be
// freed.
const SvcRow* svc_row(int id) {
  for (const SvcRow& row : kRows)
    if (row.id == id) return &row;
  return nullptr;
}

// Comparing only the length of the table's name lets an instance name such as "TolmJobDaemon PRD"
// map to the id of "TolmJobDaemon". The comparison is case-sensitive.
int svc_map_name(const char* name) {
  if (!name) return -1;
  for (const SvcRow& row : kRows)
    if (std::strncmp(name, row.name, std::strlen(row.name)) == 0) return row.id;
  return -1;
}

int svc_form_name(int id, const char* env, char* name, std::size_t size, char* display,
                  std::size_t display_size) {
  const SvcRow* row = svc_row(id);
  if (!row || !name) return 0;
  // The plain names are written first and the environment is appended afterwards, so a later
  // failure can leave a name without its environment in the buffers. Callers have to go by the
  // return value, not by the contents.
  if (!put(name, size, row->name)) return 0;
  if (display && !put(display, display_size, row->display)) return 0;
  // Without an environment the plain table name is already the complete result, which is valid
  // only for a row that does not require one.
  if (!has_env(env)) return row->env_required ? 0 : 1;
  if (!append_env(name, size, env)) return 0;
  if (display && !append_env(display, display_size, env)) return 0;
  return 1;
}

bool svc_env_name_ok(const char* env) { return env && *env && !std::strchr(env, '\\'); }

// Splits at the first blank only, so "TolmJobDaemon PRD" gives "PRD" and a second blank would stay
// part of the environment. Null gives an empty text.
std::string svc_name_env(const char* service_name) {
  if (!service_name) return {};
  const char* blank = std::strchr(service_name, ' ');
  return blank ? std::string(blank + 1) : std::string();
}

// Both outputs are cleared first, so after an error or for an id without a group or dependencies
// they are empty rather than left from an earlier call. ERROR is written only on failure.
int svc_group_and_deps(const char* service_name, std::string* group, std::string* deps,
                       std::string* error) {
  group->clear();
  deps->clear();
  int id = svc_map_name(service_name);
  char text[600];
  if (id < 0) {
    std::snprintf(text, sizeof text, "Cannot handle unknown service name '%s'.",
                  service_name ? service_name : "");
    *error = text;
    return 1066;
  }
  std::string env = svc_name_env(service_name);
  // svc_row cannot return null here, because the id has just come from the same table through
  // svc_map_name.
  if (svc_row(id)->env_required && env.empty()) {
    std::snprintf(text, sizeof text,
                  "A QOR name is required, but not found in service name '%s' (id: %d).",
                  service_name, id);
    *error = text;
    return 1066;
  }
  // The environment is part of the group name, so the services of one environment form their own
  // group: "TolmServices PRD" for "PRD", plain "TolmServices" without one.
  std::string with_env = kGroup;
  if (!env.empty()) with_env += " " + env;
  switch (id) {
    case SVC_ID_LOGIC:
    case SVC_ID_SHARED_MEMORY:
      *group = with_env;
      break;
    // For "TolmJobDaemon PRD" the list becomes "+TolmServices PRD", NUL, "TolmSharedMemory PRD",
    // NUL, NUL. It depends on the group and on the shared memory service of the same environment.
    case SVC_ID_JOB_DAEMON:
      *deps = "+" + with_env;
      // The NULs are pushed one by one because appending a C string stops before its terminator.
      // The text therefore holds embedded NULs, and its length must come from size(), not strlen.
      deps->push_back('\0');
      *deps += "TolmSharedMemory";
      if (!env.empty()) *deps += " " + env;
      deps->push_back('\0');
      // This second NUL ends the list as a whole; the one before it only ends the last name.
      deps->push_back('\0');
      break;
    default:
      break;
  }
  return 0;
}

const char* const* svc_rights(int id, int* count) {
  if (id == SVC_ID_LOGIC) {
    *count = static_cast<int>(std::size(kLogicRights));
    return kLogicRights;
  }
  *count = static_cast<int>(std::size(kOtherRights));
  return kOtherRights;
}

// NOT_MANAGED is preset to 1 and changed only under the cluster rule. Request 3 with INSTALLED -1
// and clustering enabled gives demand start and 0; the same request with INSTALLED 2 returns 2 and
// leaves 1.
int svc_start_type(int request, int installed, bool cluster_enabled, unsigned char* not_managed) {
  if (not_managed) *not_managed = 1;
  bool rule = request == 2 || (request == 3 && installed < 0);
  if (rule) {
    if (not_managed) *not_managed = cluster_enabled ? 0 : 1;
    return cluster_enabled ? SVC_START_DEMAND : SVC_START_AUTO;
  }
  if (request == 0) return SVC_START_DEMAND;
  if (request == 3) return installed;
  return SVC_START_AUTO;
}

bool svc_uses_nonqor_cluster_flag(int id, const char* env) {
  return id == SVC_ID_LOGIC && !has_env(env);
}

// A given environment name is checked before it is formatted, since a backslash in it would make
// the result point to a deeper or different key. NONQOR is tested first, so ENV is ignored in that
// case.
int svc_cluster_key(bool nonqor, const char* env, char* out, std::size_t size) {
  int n;
  if (nonqor)
    n = std::snprintf(out, size, "SOFTWARE\\Tolm\\Services\\Cluster");
  else if (has_env(env) && !svc_env_name_ok(env))
    n = -1;
  else if (has_env(env))
    n = std::snprintf(out, size, "SOFTWARE\\Tolm\\%s\\Cluster", env);
  else
    n = std::snprintf(out, size, "SOFTWARE\\Tolm\\Cluster");
  // snprintf returns the length the full text would have had, so a value of SIZE or more means it
  // was cut. The output is emptied then, so that a shortened path cannot be taken for a real key.
  if (n < 0 || static_cast<std::size_t>(n) >= size) {
    if (size) out[0] = '\0';
    return -1;
  }
  return n;
}

// With a SIZE of 0 nothing is written, not even a NUL. A path that is too long is cut without any
// sign in the return value.
char* svc_program_path(const char* dir, const char* program, char* out, std::size_t size) {
  if (size) std::snprintf(out, size, "%s\\bin\\%s", dir ? dir : "", program ? program : "");
  return out;
}

int svc_network_path(const char* path, char* out, std::size_t size, SvcDriveLookup lookup,
                     void* user) {
  if (!path || !out || size == 0) return 1;
  std::string result;
  // Only the opening quote is handled apart; a closing one simply travels along with the rest of
  // the path.
  if (*path == '"' || *path == '\'') result.push_back(*path++);
  // The tests run from left to right and stop at the first mismatch, so a short text such as "X"
  // is never read beyond its NUL.
  if (!std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
      (path[2] != '\\' && path[2] != '/'))
    return 1;
  char drive[3] = {path[0], ':', '\0'};
  std::string remote;
  if (!lookup || !lookup(user, drive, &remote)) return 1;
  result += remote;
  result += '\\';
  // Skips the drive, the colon and the separator. With "X:" connected to "\\srv\share",
  // "X:\dir\a.exe" becomes "\\srv\share\dir\a.exe".
  result += path + 3;
  if (result.size() >= size) return 122;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return 0;
}

int svc_quote_command_line(const char* command, char* out, std::size_t size) {
  std::size_t n = std::strlen(command);
  if (command[0] == '"') {
    if (n >= size) return 206;
    std::memcpy(out, command, n + 1);
    return 0;
  }
  // Two quotes and the NUL make up the 3: a command of 10 characters needs 13 bytes. The test
  // comes before the first write, so OUT is untouched on failure.
  if (n + 3 > size) return 206;
  out[0] = '"';
  std::memcpy(out + 1, command, n);
  out[n + 1] = '"';
  out[n + 2] = '\0';
  return 0;
}

// The sizes are read as room on entry and overwritten with the need on return, so a caller can
// call once with null buffers, allocate, and call again. A null buffer counts as not fitting and
// gives -1 unless the list is empty.
int svc_pack_dependents(const SvcDependent* list, std::size_t count, char* names,
                        std::size_t* names_size, char* displays, std::size_t* displays_size) {
  const std::size_t names_room = *names_size, displays_room = *displays_size;
  std::size_t names_total = 0, displays_total = 0;
  bool fits = true;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& n = list[i].name;
    const std::string& d = list[i].display;
    if (names && names_total + n.size() + 1 <= names_room)
      std::memcpy(names + names_total, n.c_str(), n.size() + 1);
    else
      fits = false;
    if (displays && displays_total + d.size() + 1 <= displays_room)
      std::memcpy(displays + displays_total, d.c_str(), d.size() + 1);
    else
      fits = false;
    // The totals grow even when a name was not copied. They therefore reach the full need, and no
    // later, shorter name can slip in behind a gap.
    names_total += n.size() + 1;
    displays_total += d.size() + 1;
  }
  *names_size = names_total;
  *displays_size = displays_total;
  return fits && count <= 0x7fffffff ? static_cast<int>(count) : -1;
}

// "C:\tolm\bin\loginhost.exe" is cut to "C:\tolm\bin" and then to "C:\tolm". A path without any
// separator gives an empty text.
std::string svc_program_root(const char* program_file) {
  std::string dir = program_file ? program_file : "";
  std::size_t cut = dir.find_last_of("/\\");
  dir = cut == std::string::npos ? std::string() : dir.substr(0, cut);
  cut = dir.find_last_of("/\\");
  std::string last = cut == std::string::npos ? dir : dir.substr(cut + 1);
  // The "bin" is removed only when something stands before it, so "bin\a.exe" gives "bin" and not
  // an empty root.
  if (cut != std::string::npos && same_text(last.c_str(), "bin")) dir.resize(cut);
  return dir;
}

// One leading "-" or "/" is skipped, and the bare word works as well. A word that is unknown, or
// whose flag is not set, falls through to running as a service.
SvcAction svc_action(int argc, const char* const* argv, int flags) {
  if (argc < 2 || !argv[1]) return SVC_ACTION_SERVICE;
  const char* word = argv[1];
  if (*word == '-' || *word == '/') ++word;
  if (same_text(word, "?") || same_text(word, "help")) return SVC_ACTION_HELP;
  if (same_text(word, "V")) return SVC_ACTION_VERSION;
  if ((flags & SVC_FLAG_INSTALL) && same_text(word, "install")) return SVC_ACTION_INSTALL;
  if ((flags & SVC_FLAG_REMOVE) && same_text(word, "remove")) return SVC_ACTION_REMOVE;
  if ((flags & SVC_FLAG_START) && same_text(word, "start")) return SVC_ACTION_START;
  if ((flags & SVC_FLAG_START) && same_text(word, "stop")) return SVC_ACTION_STOP;
  return SVC_ACTION_SERVICE;
}

const char* svc_action_word(SvcAction action) {
  switch (action) {
    case SVC_ACTION_INSTALL: return "Installing";
    case SVC_ACTION_REMOVE: return "Removing";
    case SVC_ACTION_START: return "Starting";
    case SVC_ACTION_STOP: return "Stopping";
    default: return "";
  }
}

// Returns nothing when no command flag is set, so a program that offers no commands prints no
// usage, not even the common options.
std::string svc_usage_text(const char* program, int type, int flags) {
  if (!(flags & (SVC_FLAG_START | SVC_FLAG_STOP | SVC_FLAG_REMOVE | SVC_FLAG_INSTALL))) return {};
  std::string p = program ? program : "";
  std::string text;
  auto line = [&](const char* rest) { text += p + rest; };
  if (flags & SVC_FLAG_INSTALL) line(" -install to install the service\n");
  if (flags & SVC_FLAG_START) line(" -start to start the service\n");
  if (flags & SVC_FLAG_STOP) line(" -stop to stop the service\n");
  if (flags & SVC_FLAG_REMOVE) line(" -remove to remove the service\n");
  if (type == 1 || type == 3) {
    line(" -qor <qordir> to override the QOR directory (do not use with -qorname flag!)\n");
    line(" -qorname <qorname> to override the QOR name (do not use with -qor flag!)\n");
  }
  line(" -user <osuser> to set the account under which the service runs\n");
  line(" -passwd <passwd> to set the password for the account under which the service runs\n");
  line(" -manual to set startup type of service to manual\n");
  return text;
}

// The loop stops one short of the end, so argv[i + 1] exists for each option examined. An option
// given twice keeps its last value.
int svc_scan_env_options(int type, int argc, const char* const* argv, int first,
                         SvcEnvOptions* out, std::string* forbidden) {
  for (int i = first; i + 1 < argc; ++i) {
    bool name = same_text(argv[i], "-qorname");
    bool dir = same_text(argv[i], "-qor");
    if (!name && !dir) continue;
    if (type == 4) {
      *forbidden = argv[i];
      return -1;
    }
    std::string value = argv[i + 1];
    if (name) {
      out->name = value.substr(0, 259);
      out->has_name = true;
    } else {
      out->dir = value.substr(0, 1023);
      out->has_dir = true;
    }
    // Steps over the value, so that a value which looks like an option is not read as one.
    ++i;
  }
  return 0;
}

void svc_append_quoted(std::string* out, const char* arg) {
  arg_quote_append(out, arg, ARG_QUOTE_ALWAYS);
}

// With FIRST 2, the arguments "-user u -qor C:\x foo" leave only the quoted program and "foo" in
// the line, while "u" goes to OPTIONS. Account data thus stays out of the stored command line.
bool svc_install_command(const char* program_file, int argc, const char* const* argv, int first,
                         char* out, std::size_t size, SvcInstallOptions* options) {
  std::string line = "\"";
  line += program_file ? program_file : "";
  line += '"';
  for (int i = first; i < argc; ++i) {
    const char* arg = argv[i];
    // An option at the very end has no value. It then matches none of the value branches and is
    // passed on to the service like an ordinary argument.
    bool value = i + 1 < argc;
    if (value && same_text(arg, "-host")) {
      options->host = argv[++i];
    } else if (value && same_text(arg, "-user")) {
      options->user = argv[++i];
    } else if (value && same_text(arg, "-passwd")) {
      options->password = argv[++i];
    } else if (same_text(arg, "-manual")) {
      options->manual = true;
    } else if (value && (same_text(arg, "-qorname") || same_text(arg, "-qor"))) {
      ++i;
    } else {
      line += ' ';
      svc_append_quoted(&line, arg);
    }
  }
  // OUT is written only after the whole line is known to fit, but OPTIONS may already be filled
  // when false is returned.
  if (line.size() >= size) return false;
  std::memcpy(out, line.c_str(), line.size() + 1);
  return true;
}

// Kept entries move down over taken ones: "p", "-uselogfile", "a" becomes "p", "a", null with a
// count of 2 and a result of 1. The comparison is exact, including case.
int svc_take_uselogfile(int* argc, const char** argv) {
  int taken = 0, kept = 0;
  for (int i = 0; i < *argc; ++i) {
    if (argv[i] && std::strcmp(argv[i], "-uselogfile") == 0) {
      ++taken;
      continue;
    }
    argv[kept++] = argv[i];
  }
  // Clears the freed tail so that no moved pointer is left standing twice in the array.
  for (int i = kept; i < *argc; ++i) argv[i] = nullptr;
  *argc = kept;
  return taken;
}
