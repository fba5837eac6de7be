// The portable logic of the service utilities: the table of the
// environment's four Windows services, names and ids, load-order groups
// and dependencies, account rights, the start-type rule, cluster flag keys,
// program and network paths, and the command-line scan, usage text and
// install command line of the service-program framework. Nothing here
// touches the service manager or the registry (svc_control_win32.cpp,
// svc_registry_win32.cpp and svc_main_win32.cpp do).
#pragma once

#include <cstddef>
#include <string>

// ---- Service table ------------------------------------------------------------
enum : int { SVC_ID_LOGIC = 1, SVC_ID_SHARED_MEMORY = 3, SVC_ID_JOB_DAEMON = 4, SVC_ID_ASM = 6 };

struct SvcRow {
  int id;
  const char* name;      // service name
  const char* display;   // display name
  const char* program;   // program file in <dir>\bin
  bool env_required;     // installed only for an environment
};
// The row of ID, or null for an id outside the table.
const SvcRow* svc_row(int id);
// The id of the first row (in the order 1, 3, 4, 6) whose service name is a
// prefix of NAME; -1 for any other name (also null).
int svc_map_name(const char* name);

// Forms the instance name of ID for ENV into NAME (SIZE bytes) and, when
// DISPLAY is given, the display name (DISPLAY_SIZE bytes): the table's names
// with " ENV" appended when an environment is given. 0 (outputs unusable)
// for an unknown id, a row that needs an environment and has none, or a
// buffer too small; else 1.
int svc_form_name(int id, const char* env, char* name, std::size_t size, char* display,
                  std::size_t display_size);

// True when ENV can name an environment's key: not empty and one key
// name, without a backslash (a name from outside must not reach another
// key, nor the key of all environments).
bool svc_env_name_ok(const char* env);

// The environment part of a service name: the text after its first blank,
// empty when there is none.
std::string svc_name_env(const char* service_name);

// ---- Groups, dependencies, rights ------------------------------------------------
// The load-order group of SERVICE_NAME into *GROUP (empty: none) and its
// dependencies into *DEPS as NUL-terminated texts followed by one more NUL
// (empty: none; a group is marked by a leading "+"). 0 on success; 1066
// with the report text in *ERROR for an unknown name or a missing
// environment name.
int svc_group_and_deps(const char* service_name, std::string* group, std::string* deps,
                       std::string* error);
// The account rights a service account of ID gets, in the order they are
// added; *COUNT receives their number.
const char* const* svc_rights(int id, int* count);

// ---- Start type and cluster flags --------------------------------------------------
enum : int { SVC_START_AUTO = 2, SVC_START_DEMAND = 3 };
// The start type for REQUEST: 0 demand; 2 the cluster rule; 3 INSTALLED (the
// installed service's start type) or, when that is negative (not
// installed), the cluster rule; anything else automatic. The cluster rule
// gives demand start when CLUSTER_ENABLED, else automatic. *NOT_MANAGED
// (when given) is 1 except under the cluster rule, where it is 0 for a
// cluster-enabled service.
int svc_start_type(int request, int installed, bool cluster_enabled, unsigned char* not_managed);
// True when the cluster flag of ID in ENV is the one of the services
// outside an environment (the logic service without an environment name).
bool svc_uses_nonqor_cluster_flag(int id, const char* env);
// The key of a cluster flag into OUT: SOFTWARE\Tolm\Services\Cluster for
// NONQOR, else SOFTWARE\Tolm\<ENV>\Cluster (SOFTWARE\Tolm\Cluster without
// ENV). The length, or -1 when it does not fit or ENV is no environment
// name (svc_env_name_ok).
int svc_cluster_key(bool nonqor, const char* env, char* out, std::size_t size);

// ---- Paths ------------------------------------------------------------------------------
// "DIR\bin\PROGRAM" into OUT, cut to SIZE bytes. Returns OUT.
char* svc_program_path(const char* dir, const char* program, char* out, std::size_t size);
// Asks for the network connection of DRIVE ("X:"): true with its remote name.
using SvcDriveLookup = bool (*)(void* user, const char* drive, std::string* remote);
// Turns PATH on a mapped drive into "<remote>\<rest>": 0 converted, 1 not a
// mapped-drive path, 122 OUT (SIZE bytes) too small. A leading quote is
// copied and skipped.
int svc_network_path(const char* path, char* out, std::size_t size, SvcDriveLookup lookup,
                     void* user);
// The command line of a service as it is created: COMMAND as it stands when
// it begins with a double quote, else in double quotes. 0, or 206 when the
// result would not fit into SIZE bytes (the line is never created
// unquoted).
int svc_quote_command_line(const char* command, char* out, std::size_t size);
// The program's directory less a last component "bin" (after "/" or "\",
// any case): the root a program file belongs to.
std::string svc_program_root(const char* program_file);

// A service that depends on another one.
struct SvcDependent {
  std::string name;
  std::string display;
};
// Copies the names of LIST, each with its NUL, into NAMES while they fit
// into *NAMES_SIZE bytes, and their display names likewise into DISPLAYS
// (*DISPLAYS_SIZE bytes); either buffer may be null. The sizes become the
// totals all names need. The number of services, or -1 when anything did
// not fit.
int svc_pack_dependents(const SvcDependent* list, std::size_t count, char* names,
                        std::size_t* names_size, char* displays, std::size_t* displays_size);

// ---- Service-program command line ---------------------------------------------------
enum : int {
  SVC_FLAG_START = 1,    // allows -start and -stop
  SVC_FLAG_STOP = 2,     // only adds the -stop line to the usage text
  SVC_FLAG_REMOVE = 4,   // allows -remove
  SVC_FLAG_INSTALL = 8,  // allows -install
};
enum SvcAction : int {
  SVC_ACTION_SERVICE,  // run as a service
  SVC_ACTION_HELP,
  SVC_ACTION_VERSION,
  SVC_ACTION_INSTALL,
  SVC_ACTION_REMOVE,
  SVC_ACTION_START,
  SVC_ACTION_STOP,
};
// The action of a command line (ARGC, ARGV with the program first) under
// the command FLAGS.
SvcAction svc_action(int argc, const char* const* argv, int flags);
// "Installing", "Removing", "Starting", "Stopping" (empty for the others).
const char* svc_action_word(SvcAction action);
// The part of the usage text that goes to standard error (the line
// "Usage:\n" goes to standard output); empty when none of the bits 1, 2,
// 4, 8 is set.
std::string svc_usage_text(const char* program, int type, int flags);

// -qorname and -qor of an action (the arguments from FIRST on), each only
// when a value follows; the name is kept up to 259, the directory up to 1023
// characters. 0, or -1 with *FORBIDDEN set to the option for type 4.
struct SvcEnvOptions {
  std::string name;
  std::string dir;
  bool has_name = false;
  bool has_dir = false;
};
int svc_scan_env_options(int type, int argc, const char* const* argv, int first,
                         SvcEnvOptions* out, std::string* forbidden);

// The install command line: PROGRAM_FILE quoted, then every argument from
// FIRST on that is not one of "-host", "-user", "-passwd" (each with its
// value), "-manual", "-qorname" or "-qor" (dropped with their value) as a
// blank and the argument quoted by the Windows rules. An option takes its
// value only when one follows. False when the line does not fit into SIZE
// bytes.
struct SvcInstallOptions {
  std::string host;
  std::string user;
  std::string password;
  bool manual = false;
};
bool svc_install_command(const char* program_file, int argc, const char* const* argv, int first,
                         char* out, std::size_t size, SvcInstallOptions* options);
// Appends ARG quoted by the Windows argument rules (so that the program
// reads it back as it stands) to *OUT.
void svc_append_quoted(std::string* out, const char* arg);

// Takes every argument that is exactly "-uselogfile" out of ARGV (*ARGC
// entries, compacted in place); returns how many were taken.
int svc_take_uselogfile(int* argc, const char** argv);
