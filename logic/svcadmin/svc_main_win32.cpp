// The service-program framework: SvcMain's command-line actions (usage,
// version, install, remove, start, stop) and the run as a service (the
// dispatcher, the control handler, the environment, the initialisation
// thread with its start-pending reports, the run routine); thread names.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <string>
#include <vector>

#include "al_env.h"
#include "al_reg.h"
#include "svc_core.h"
#include "svc_seams.h"
#include "svckit_api.h"
#include "tolmmsg_api.h"
#include "xcs.h"

namespace {

constexpr int kCategory = 70;
// The initialisation thread is waited for in rounds shorter than the wait
// hint of the start-pending report that precedes each round, so the
// reports come at least as often as they promise.
constexpr DWORD kInitHintSeconds = 10;
// Half of kInitHintSeconds, which leaves 5 seconds of slack for each report. Raising this value to
// the hint or above would let the promised time run out before the next report.
constexpr DWORD kInitRoundMs = 5000;

// SvcMain fills the fields from base to run before anything else uses them. The environment and
// root are then found either by prepare, when running as a service, or by act, for a command; the
// full names are set only by act.
struct Framework {
  std::string base;
  std::string display;
  std::string program;
  // 0 is a service on the global directory, 2 one on the module's own root, and 1 and 4 need an
  // environment. 3 takes an environment when there is one and otherwise behaves as 2; 4 also
  // refuses -qor and -qorname on the command line.
  int type = 0;
  LPTHREAD_START_ROUTINE init = nullptr;
  SvcRunRoutine run = nullptr;
  // The placeholders make reports usable that are written before the environment has been
  // resolved.
  char env[AL_ENV_NAME_MAX] = "<unknown>";
  char root[AL_ENV_ROOT_MAX] = "<unknown>";
  std::string full_name;
  std::string full_display;
  SERVICE_STATUS status = {};
  SERVICE_STATUS_HANDLE handle = nullptr;
  HANDLE stop_event = nullptr;
  // Start and stop count apart, and each counter only rises: the service manager takes a growing
  // checkpoint as the sign that a pending service is still making progress.
  DWORD start_checkpoint = 0;
  DWORD stop_checkpoint = 0;
};

// The service entry point and the control handler are plain callbacks that share this one
// instance, so the framework serves one service per process.
Framework g;

// The attribute lets the compiler check the arguments against the format: the format is parameter
// 2 and its values start at parameter 3.
void report(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void report(int line, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // A longer text is cut to 1023 characters and still ends with a NUL. It is then passed on as a
  // finished text and not used as a format again.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  TolmMsgReportEventExtraWithEnv(g.env, g.root, "svckit.dll", __FILE__, line, kCategory, 1, text);
}

// Only fills the shared status; send_status transmits it. Without a registered handle nothing
// changes, so calls made outside a running service have no effect.
void set_status(DWORD state, DWORD exit_code, DWORD specific, DWORD hint_seconds) {
  if (!g.handle) return;
  g.status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g.status.dwCurrentState = state;
  switch (state) {
    case SERVICE_START_PENDING:
      // No stop or shutdown is accepted while starting. The handler is already registered then,
      // but the stop event is created only later in prepare.
      g.status.dwControlsAccepted = 0;
      g.status.dwCheckPoint = ++g.start_checkpoint;
      break;
    case SERVICE_STOP_PENDING:
      g.status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
      g.status.dwCheckPoint = ++g.stop_checkpoint;
      break;
    case SERVICE_RUNNING:
      g.status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
      g.status.dwCheckPoint = 0;
      break;
    // Reached for SERVICE_STOPPED, the one other state used here. The checkpoint goes back to 0
    // because nothing is pending any more.
    default:
      g.status.dwControlsAccepted = SERVICE_ACCEPT_SHUTDOWN;
      g.status.dwCheckPoint = 0;
      break;
  }
  g.status.dwWin32ExitCode = exit_code;
  g.status.dwServiceSpecificExitCode = specific;
  // The status structure wants milliseconds, so a hint of 10 seconds is stored as 10000.
  g.status.dwWaitHint = hint_seconds * 1000;
}

bool send_status() {
  if (!g.handle) return false;
  if (SetServiceStatus(g.handle, &g.status)) return true;
  // GetLastError is evaluated as an argument, before the body of report runs and can change the
  // error code.
  report(__LINE__, "SetServiceStatus failed: error %d", static_cast<int>(GetLastError()));
  return false;
}

bool report_status(DWORD state, DWORD exit_code, DWORD specific, DWORD hint_seconds) {
  set_status(state, exit_code, specific, hint_seconds);
  return send_status();
}

// The variable is set both in the process environment and in the C runtime's own copy.
// std::getenv, which read_env uses, sees only the latter, while Windows calls see the former.
void put_variable(const char* name, const char* value) {
  SetEnvironmentVariableA(name, value);
  std::string assignment = std::string(name) + "=" + value;
  _putenv(assignment.c_str());
}

// Has the shape of the callback for reg_load_env_vars; the unused first parameter is its user
// pointer. A null value is treated as an empty one.
int put_env(void*, const char* name, const char* value) {
  put_variable(name, value ? value : "");
  return 0;
}

const char* read_env(void*, const char* name) { return std::getenv(name); }

// Runs on the dispatcher's thread, so it only reports and signals. The actual stopping is left to
// the run routine, which was given the stop event.
DWORD WINAPI control_handler(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      // The pending report goes out before the event is set. In the other order service_main could
      // already have reported SERVICE_STOPPED, and this report would then set the state back to
      // pending.
      SvcReportPendingStop(3);
      if (g.stop_event) SetEvent(g.stop_event);
      break;
    case SERVICE_CONTROL_INTERROGATE:
      // Sends the last status again as it stands, without raising a checkpoint.
      send_status();
      break;
    default:
      break;
  }
  return NO_ERROR;
}

// Steps 3 to 6: the environment and the stop event; false when the service
// cannot go on (reported).
bool prepare(const char* service_name) {
  // A local copy, because type 3 without an environment goes on as type 2 below while g.type keeps
  // the value the program asked for.
  int type = g.type;
  const int view = al_reg_view();
  if (type == 1 || type == 3 || type == 4) {
    std::string env;
    std::size_t n = g.base.size();
    // For base "TolmJobDaemon" the blank is expected at index 13, and "TolmJobDaemon PRD" gives
    // "PRD". The length test demands at least one character after the blank, so a trailing blank
    // alone counts as no environment.
    if (std::strlen(service_name) > n + 1 && service_name[n] == ' ') env = service_name + n + 1;
    if (env.empty()) {
      if (type != 3) {
        report(__LINE__, "Environment-specific service without environment name is not supported.");
        return false;
      }
      type = 2;
    } else {
      std::snprintf(g.env, sizeof g.env, "%s", env.c_str());
      char root[AL_ENV_ROOT_MAX];
      if (!al_reg_get_env_root_ex(g.env, root, sizeof root, view)) {
        report(__LINE__, "Unknown QOR name %s found for service %s.", g.env, service_name);
        return false;
      }
      std::snprintf(g.root, sizeof g.root, "%s", root);
      al_set_env_name(g.env);
      // Only the result 3 ends the start; other results are accepted. It comes after g.env and
      // g.root are set, since both are passed in.
      if (reg_load_env_vars(g.env, g.root, view, 1, put_env, read_env, nullptr) == 3) {
        report(__LINE__, "Enumerating QOR environment failed.");
        return false;
      }
    }
  }
  // Also reached by type 3 without an environment. Type 2 keeps the module's root, while type 0
  // replaces it with the global directory or, when there is none, empties it so that the check
  // below fails.
  if (type == 0 || type == 2) {
    std::snprintf(g.root, sizeof g.root, "%s", get_root_from_module());
    if (type == 0) {
      std::snprintf(g.env, sizeof g.env, "Services");
      char dir[AL_ENV_ROOT_MAX];
      if (GetGlobalTolmDirectory(0, dir, sizeof dir, nullptr, 0, view))
        std::snprintf(g.root, sizeof g.root, "%s", dir);
      else
        g.root[0] = '\0';
      if (reg_load_env_vars(g.env, g.root, view, 1, put_env, read_env, nullptr) == 3) {
        report(__LINE__, "Enumerating services QOR environment failed.");
        return false;
      }
    }
  }
  if (!g.root[0]) {
    report(__LINE__, "QOR could not be retrieved for service type (%d)", g.type);
    return false;
  }
  // A manual-reset event, not signalled at first. Once set it stays set, so the run routine sees
  // the stop even if it looks late or waits more than once.
  g.stop_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!g.stop_event) {
    report(__LINE__, "Failed to create event object, error=%d", static_cast<int>(GetLastError()));
    return false;
  }
  return true;
}

void WINAPI service_main(DWORD argc, char** argv) {
  // The name the service was started under carries the environment after its blank, which is why
  // prepare gets this name. The base name is used only when none was passed.
  const char* service_name = argc > 0 && argv[0] ? argv[0] : g.base.c_str();
  g.handle = RegisterServiceCtrlHandlerExA(service_name, control_handler, nullptr);
  // Without a handle no status can be sent at all, so the only thing left is to write the event
  // and return.
  if (!g.handle) {
    report(__LINE__, "Failed to register service control handler for service %s, error=%d",
           service_name, static_cast<int>(GetLastError()));
    return;
  }
  report_status(SERVICE_START_PENDING, 0, 0, 3);
  // Starts out as a failure with specific code 1, so the paths that give up in prepare or at
  // thread creation need not set anything. Only a successful initialisation clears both values.
  DWORD exit_code = ERROR_SERVICE_SPECIFIC_ERROR, specific = 1;
  // Works on a copy because svc_take_uselogfile moves entries around. The added null ends the list
  // and is not part of COUNT.
  std::vector<const char*> args(argv, argv + argc);
  args.push_back(nullptr);
  int count = static_cast<int>(argc);
  if (prepare(service_name)) {
    report_status(SERVICE_START_PENDING, 0, 0, 5);
    for (int i = svc_take_uselogfile(&count, args.data()); i > 0; --i)
      put_variable("USE_LOGFILE", "1");
    // The record lives on this stack and points into ARGS. That holds because the loop below does
    // not leave before the thread has ended, unless the wait itself fails.
    SvcInitRecord record{g.root, args.data(), count};
    HANDLE thread = CreateThread(nullptr, 0, g.init, &record, 0, nullptr);
    if (!thread) {
      report(__LINE__, "Failed to create initialization thread for service %s: error %u",
             service_name, static_cast<unsigned>(GetLastError()));
    } else {
      // The report comes first, so even a quick initialisation has one before the wait. One that
      // takes 12 seconds is reported at about 0, 5 and 10 seconds, each time with a new
      // checkpoint.
      do {
        report_status(SERVICE_START_PENDING, 0, 0, kInitHintSeconds);
      } while (WaitForSingleObject(thread, kInitRoundMs) == WAIT_TIMEOUT);
      DWORD result = 0;
      if (!GetExitCodeThread(thread, &result)) {
        exit_code = GetLastError();
        specific = 0;
        report(__LINE__, "Failed to get exit code of initialization thread of service %s.",
               service_name);
      } else if (result != 0) {
        // The thread's return value becomes the service-specific code, and exit_code still holds
        // the value that tells the service manager to look at it.
        specific = result;
        report(__LINE__, "Initialization of service %s failed. The return value is: %u",
               service_name, static_cast<unsigned>(result));
      } else {
        exit_code = 0;
        specific = 0;
        // The run routine is entered only once the running state has been accepted. Its return
        // marks the end of the service: 0 is a normal stop, anything else is reported as a
        // service-specific error.
        if (report_status(SERVICE_RUNNING, 0, 0, 0)) {
          DWORD run = g.run ? g.run(g.stop_event) : 0;
          if (run != 0) {
            exit_code = ERROR_SERVICE_SPECIFIC_ERROR;
            specific = run;
          }
        }
      }
      CloseHandle(thread);
    }
  }
  // Common end of each path that got a handle, so the service manager learns of a failure instead
  // of waiting for the next pending report.
  report_status(SERVICE_STOPPED, exit_code, specific, 0);
  if (g.stop_event) {
    CloseHandle(g.stop_event);
    // control_handler tests this field before it signals, so it must not keep the value of a
    // closed handle.
    g.stop_event = nullptr;
  }
}

// ---- Command-line actions ------------------------------------------------------------

int fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the same text, cut to 259 characters, to the event log and to standard error. It returns
// 1 so that callers can end with "return fail(...)".
int fail(const char* format, ...) {
  char text[260];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  report(__LINE__, "%s", text);
  std::fprintf(stderr, "\n%s\n", text);
  return 1;
}

// False for a path that does not exist or is a plain file. install uses it to decide whether a
// registered global directory is still in use.
bool dir_usable(const char* dir) {
  DWORD attributes = GetFileAttributesA(dir);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         _access(dir, 6) == 0;
}

bool same_text(const std::string& a, const std::string& b) {
  return _stricmp(a.c_str(), b.c_str()) == 0;
}

int install(int argc, const char** argv, const char* env) {
  char program[1024];
  DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
  // A result equal to the buffer size means the path was cut. N is not 0 then, so the message
  // names the small buffer instead of the last error.
  if (n == 0 || n >= sizeof program)
    return fail("Installing service '%s' failed: %s", g.full_name.c_str(),
                svc_error_text(n ? ERROR_INSUFFICIENT_BUFFER : GetLastError()).c_str());
  int id = svc_map_name(g.full_name.c_str());
  if (id < 0)
    return fail("Installing service '%s' failed, because the service is not recognized as a valid one.",
                g.full_name.c_str());
  const int view = al_reg_view();
  // The logic service outside type 1 is tied to the global directory. When that names another
  // usable directory the install is refused; when it names an unusable one, this program's root
  // takes its place.
  if (id == SVC_ID_LOGIC && g.type != 1) {
    char global[AL_ENV_ROOT_MAX];
    if (!GetGlobalTolmDirectory(0, global, sizeof global, nullptr, 0, view))
      return fail("Installing service '%s' failed: Could not retrieve generic tolm directory",
                  g.full_name.c_str());
    std::string own = svc_program_root(program);
    if (!same_text(global, own)) {
      if (dir_usable(global))
        return fail("Installing service '%s' is not possible, because directory '%s' already exists.",
                    g.full_name.c_str(), global);
      SetGlobalTolmDirectory(0, own.c_str());
    }
  }
  char command[2048];
  SvcInstallOptions options;
  // Starts at index 2, behind the program and the action word. The options -qor and -qorname are
  // not stored, since at start prepare takes the environment from the service name.
  if (!svc_install_command(program, argc, argv, 2, command, sizeof command, &options))
    return fail("Internal error. buffer too small to hold command.");
  DWORD start;
  // An explicit -manual settles the start type without asking for a cluster flag. Otherwise a
  // cluster-enabled service gets demand start, as in svc_start_type.
  if (options.manual)
    start = SVC_START_DEMAND;
  else {
    bool cluster = svc_uses_nonqor_cluster_flag(id, env) ? GetNonQorServicesClusterEnabled(view)
                                                         : GetQorClusterEnabled(env, view);
    start = cluster ? SVC_START_DEMAND : SVC_START_AUTO;
  }
  DWORD rc = InstallService(g.full_name.c_str(), g.full_display.c_str(), command,
                            options.host.empty() ? nullptr : options.host.c_str(), start,
                            options.user.empty() ? nullptr : options.user.c_str(),
                            options.password.empty() ? nullptr : options.password.c_str());
  // Clears the password held in OPTIONS before the result is examined, so the success path and the
  // failure path both pass through it.
  SecureZeroMemory(options.password.data(), options.password.size());
  if (rc) return fail("Installing service failed - %s", svc_error_text(rc).c_str());
  std::printf("\nInstalled '%s'.\n", g.full_display.c_str());
  return 0;
}

// Resolves the instance the command is meant for, then carries the command out. It returns 0 on
// success, 1 through fail when an operation failed, and -1 when the type, an option or the
// environment does not fit.
int act(SvcAction action, int argc, const char** argv) {
  const char* word = svc_action_word(action);
  int type = g.type;
  if (type > 4 || type < 0) {
    std::fprintf(stderr, "Invalid service type (%d) specified\n", type);
    return -1;
  }
  g.full_name = g.base;
  g.full_display = g.display;
  std::string dir, env;
  const int view = al_reg_view();
  if (type == 1 || type == 3 || type == 4) {
    SvcEnvOptions options;
    std::string forbidden;
    if (svc_scan_env_options(type, argc, argv, 2, &options, &forbidden) < 0) {
      std::fprintf(stderr, "Service forbids to use argument '%s'.\n", forbidden.c_str());
      return -1;
    }
    bool found = false;
    char buffer[AL_ENV_ROOT_MAX];
    // With only a name, the root is looked up from it. In the other cases the directory leads and
    // the name is looked up: the one given by -qor, even if -qorname is there too, or else the
    // module's own root.
    if (options.has_name && !options.has_dir) {
      if (al_reg_get_env_root_ex(options.name.c_str(), buffer, sizeof buffer, view)) {
        dir = buffer;
        env = options.name;
        found = true;
      }
    } else {
      dir = options.has_dir ? options.dir : std::string(get_root_from_module());
      char name[AL_ENV_NAME_MAX];
      if (!dir.empty() && reg_find_env_for_root(name, dir.c_str(), view)) {
        env = name;
        found = true;
      }
    }
    if (found) {
      // Builds the same "NAME ENV" form that svc_form_name produces and that prepare takes apart
      // again at start.
      g.full_name += " " + env;
      g.full_display += " " + env;
      std::printf("%s service '%s' for QOR '%s'\n", word, g.full_display.c_str(), dir.c_str());
    } else if (type == 3) {
      type = 2;
    } else {
      if (!dir.empty())
        std::fprintf(stderr, "QOR path '%s' is not a valid environment.\n", dir.c_str());
      else if (options.has_name)
        std::fprintf(stderr, "QOR name '%s' is not a valid environment.\n", options.name.c_str());
      else
        std::fprintf(stderr, "QOR name and QOR path are unknown.\n");
      return -1;
    }
  }
  if (type == 0 || type == 2) {
    // Type 0 always starts empty and so asks for the generic directory. Type 2 asks for it only
    // when the module has no root.
    dir = type == 2 ? get_root_from_module() : "";
    if (dir.empty()) {
      char global[AL_ENV_ROOT_MAX];
      if (get_generic_service_directory(global, sizeof global)) dir = global;
    }
    std::printf("%s system-wide service '%s' (%s)\n", word, g.full_display.c_str(), dir.c_str());
  }
  // From here on, events written by fail carry the resolved environment and root instead of the
  // placeholders.
  std::snprintf(g.env, sizeof g.env, "%s", env.empty() ? "<unknown>" : env.c_str());
  std::snprintf(g.root, sizeof g.root, "%s", dir.c_str());
  // Flushes the announcement so that it appears before anything fail writes to standard error.
  std::fflush(stdout);
  const char* name = g.full_name.c_str();
  const char* shown = g.full_display.c_str();
  DWORD rc;
  switch (action) {
    case SVC_ACTION_INSTALL: return install(argc, argv, env.empty() ? nullptr : env.c_str());
    case SVC_ACTION_REMOVE:
      // Removal stops the service first. A service that was not active passes silently, and
      // another stop error is only printed: the removal is still tried, and its result alone
      // decides the return value.
      rc = StopServiceByName(name, 3);
      if (rc == 0)
        std::printf("\nStopped '%s'.", shown);
      else if (rc != ERROR_SERVICE_NOT_ACTIVE)
        std::printf("\nFailed to stop '%s'.", shown);
      rc = RemoveServiceByName(name, 0);
      if (rc) return fail("Removing service failed - %s", svc_error_text(rc).c_str());
      std::printf("\nRemoved '%s'.\n", shown);
      return 0;
    case SVC_ACTION_STOP:
      rc = StopServiceByName(name, 3);
      if (rc) return fail("Stopping service failed - %s", svc_error_text(rc).c_str());
      std::printf("\nStopped '%s'.\n", shown);
      return 0;
    case SVC_ACTION_START:
      // Passes on the arguments behind the action word. ARGC is at least 2 whenever svc_action has
      // returned a command, so the count cannot be negative.
      rc = StartServiceByName(name, 3, argc - 2, argv + 2);
      if (rc) return fail("Starting service failed - %s", svc_error_text(rc).c_str());
      std::printf("\nStarted '%s'.\n", shown);
      return 0;
    default: return -1;
  }
}

// The start value means "no slot yet" and is also what a failed TlsAlloc returns, so after a
// failure the next call simply tries again.
DWORD g_tls = TLS_OUT_OF_INDEXES;

DWORD tls_slot() {
  // The slot is made on first use; the framework runs its first thread-name
  // call before it starts any thread of its own.
  if (g_tls == TLS_OUT_OF_INDEXES) g_tls = TlsAlloc();
  return g_tls;
}

// Puts the former name back afterwards, so calls can be nested: an inner name holds only while its
// routine runs. A null routine counts as success with 0.
DWORD call_named(const char* name, LPTHREAD_START_ROUTINE routine, void* arg) {
  const char* previous = SetThreadName(name);
  DWORD result = routine ? routine(arg) : 0;
  SetThreadName(previous);
  return result;
}

}  // namespace

SVCKIT_API int SvcMain(const char* name, const char* display, int type, int argc,
                       const char** argv, LPTHREAD_START_ROUTINE init, SvcRunRoutine run,
                       int flags) {
  // Callers enter through an exported function, so C++ exceptions are turned into the result 1
  // here and do not cross that boundary.
  try {
    g.base = name ? name : "";
    g.display = display ? display : g.base;
    g.program = argc > 0 && argv && argv[0] ? argv[0] : "";
    g.type = type;
    g.init = init;
    g.run = run;
    // Creates the slot while the framework has started no thread yet, so that later callers find
    // it ready.
    tls_slot();
    // The program's own root is the directory of its program file.
    al_set_hosted();
    SvcAction action = argc > 1 && argv ? svc_action(argc, argv, flags) : SVC_ACTION_SERVICE;
    switch (action) {
      case SVC_ACTION_HELP: {
        std::string usage = svc_usage_text(g.program.c_str(), type, flags);
        if (!usage.empty()) {
          std::fputs("Usage:\n", stdout);
          // Usage is split over two streams; the flush keeps the heading ahead of the text on
          // standard error.
          std::fflush(stdout);
          std::fputs(usage.c_str(), stderr);
        }
        return 0;
      }
      case SVC_ACTION_VERSION:
        print_version_info(version_ident_texts());
        return 0;
      case SVC_ACTION_SERVICE: {
        static char entry_name[AL_ENV_NAME_MAX];
        // The service table wants a writable char pointer, so the name is copied into an array
        // instead of passing c_str().
        std::snprintf(entry_name, sizeof entry_name, "%s", g.base.c_str());
        SERVICE_TABLE_ENTRYA table[2] = {{entry_name, service_main}, {nullptr, nullptr}};
        // Blocks until the service has stopped. A return of 0 therefore says that the dispatcher
        // worked, not that the service succeeded, whose own result went out with SERVICE_STOPPED.
        if (!StartServiceCtrlDispatcherA(table)) {
          report(__LINE__, "The service control dispatcher returned with error %u ",
                 static_cast<unsigned>(GetLastError()));
          return 1;
        }
        return 0;
      }
      default: {
        int rc = act(action, argc, argv);
        std::fflush(stdout);
        return rc;
      }
    }
  } catch (...) {
    return 1;
  }
}

// Each call raises the stop checkpoint, so a run routine with a long shutdown can call it
// repeatedly to show progress. Without a service handle it does nothing.
SVCKIT_API void SvcReportPendingStop(DWORD wait_hint_seconds) {
  report_status(SERVICE_STOP_PENDING, 0, 0, wait_hint_seconds);
}

// Stores the pointer and not a copy, so the text must live as long as it is the thread's name.
// Returns the former pointer, which is null for a thread not named yet or when there is no slot.
SVCKIT_API const char* SetThreadName(const char* name) {
  DWORD slot = tls_slot();
  if (slot == TLS_OUT_OF_INDEXES) return nullptr;
  auto previous = static_cast<const char*>(TlsGetValue(slot));
  TlsSetValue(slot, const_cast<char*>(name));
  return previous;
}

// Never returns null: a thread without a name, or a process without a slot, yields the fixed text.
SVCKIT_API const char* GetThreadName() {
  DWORD slot = tls_slot();
  const char* name =
      slot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<const char*>(TlsGetValue(slot));
  return name ? name : "unknown thread";
}

SVCKIT_API DWORD CallNamedSvcInitFun(const char* name, LPTHREAD_START_ROUTINE routine, void* arg) {
  return call_named(name, routine, arg);
}

SVCKIT_API DWORD CallNamedSvcRunFun(const char* name, LPTHREAD_START_ROUTINE routine, void* arg) {
  return call_named(name, routine, arg);
}

SVCKIT_API DWORD CallNamedThreadStartRoutine(const char* name, LPTHREAD_START_ROUTINE routine,
                                             void* arg) {
  return call_named(name, routine, arg);
}
