// svckit under Wine: the service manager with the scripted test service
// copied under the table's program names into a test environment, the
// registry in both views, the Tolmmsg journal. What Wine offers only for
// this computer or stubs (another computer's registry, drive connections,
// account rights) goes through the library's seams, named in each test.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "al_reg.h"
#include "svc_seams.h"
#include "svckit_api.h"
#include "tolmmsg_api.h"
#include "qortest.h"

namespace {

using qortest::read_file;
using qortest::write_file;

// Set once by SetUpTestSuite and read by the helpers and tests below. g_root is the directory of
// the test environment, g_env its name, g_bin the "bin" directory under g_root, g_journal the
// journal file and g_here the directory of the test program. They are empty before the suite is
// set up, so a name or path built from them at static initialization would be wrong.
std::string g_root, g_env, g_bin, g_journal, g_here;

// Cuts the path of the running program at its last backslash: "C:\t\x.exe" gives "C:\t". The
// result has no backslash at its end, so callers add one.
std::string here_dir() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  return p.substr(0, p.find_last_of('\\'));
}

// The name of a service inside the test environment: the base name, one blank and the
// environment's name, such as "TolmJobDaemon svct123". The library splits names at this blank, so
// the form must match the one it builds itself.
std::string service(const char* base) { return std::string(base) + " " + g_env; }

// Runs a program of the test environment; its exit code, standard output
// and standard error.
DWORD run(const std::string& command, std::string* out, std::string* err) {
  // Files rather than pipes take the output, so a program that writes a lot cannot block on a full
  // pipe while this function waits for its end. Both files are created anew by the next run, which
  // is why their contents are handed back as strings.
  std::string out_path = g_root + "\\out.txt", err_path = g_root + "\\err.txt";
  // The handles must be inheritable, and CreateProcessA must be told to inherit handles, or the
  // child could not write to the two files.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE o = CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                         0, nullptr);
  HANDLE e = CreateFileA(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                         0, nullptr);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = o;
  si.hStdError = e;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi = {};
  // CreateProcessA takes a writable command line, so the text is copied into a buffer and ended by
  // hand.
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  // 9999 is what the caller sees when the program could not be started. A program still running
  // after the 120 seconds gives STILL_ACTIVE (259). The exit codes the tests expect are 0, 1 and
  // 0xFFFFFFFF, so neither value passes for one of them.
  DWORD code = 9999;
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, 120000);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  // Closed before the files are read: a handle open for writing would keep out a reader that does
  // not share write access.
  CloseHandle(o);
  CloseHandle(e);
  // The program's streams are in text mode: its line ends come as CR LF.
  auto lines = [](std::string text) {
    // Removes the CR and keeps the LF, then searches again from the start until no pair is left.
    // "a\r\nb" becomes "a\nb"; a CR without an LF after it stays.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
  };
  *out = lines(read_file(out_path));
  *err = lines(read_file(err_path));
  return code;
}

// Asks the service manager directly and not through the library, so the tests have a second source
// for what the library reports. A service that cannot be opened gives a status of zeros; as the
// service states start at 1, that matches no state a test waits for.
SERVICE_STATUS status_of(const std::string& name) {
  SERVICE_STATUS status = {};
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE s = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_STATUS);
  if (s) {
    QueryServiceStatus(s, &status);
    CloseServiceHandle(s);
  }
  CloseServiceHandle(manager);
  return status;
}

// Waits (bounded) until the service is in STATE.
bool reaches(const std::string& name, DWORD state, DWORD ms = 30000) {
  // Counts the sleeps and not the clock: 30000 ms means 300 queries with 100 ms between them, and
  // the time of the queries comes on top. The state is queried before the first sleep, so a
  // service already there costs no wait.
  for (DWORD spent = 0; spent < ms; spent += 100) {
    if (status_of(name).dwCurrentState == state) return true;
    Sleep(100);
  }
  return false;
}

// True when the service can be opened for a status query. The handle is compared after it was
// closed, which is fine because its value is compared with null and not used as a handle.
bool installed(const std::string& name) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE s = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_STATUS);
  if (s) CloseServiceHandle(s);
  CloseServiceHandle(manager);
  return s != nullptr;
}

// Stops and deletes NAME if it is there, whatever state it is in.
void get_rid_of(const std::string& name) {
  if (!installed(name)) return;
  // The results are ignored on purpose: for a service that is not running the stop gives
  // ERROR_SERVICE_NOT_ACTIVE, and the removal must follow all the same.
  StopServiceByName(name.c_str(), 1);
  RemoveServiceByName(name.c_str(), 0);
}

// The multi-string VALUE of Wine's service manager's key of service NAME,
// each text followed by ";" and prefixed with PREFIX.
std::string service_multi(const std::string& name, const char* value, const char* prefix) {
  HKEY k;
  const std::string key = "SYSTEM\\CurrentControlSet\\Services\\" + name;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k)) return "";
  // The buffer starts as zeros and the query may fill all but its last two bytes. A value stored
  // without its closing zeros therefore still ends the walk below inside the buffer.
  std::vector<char> text(4096, '\0');
  DWORD size = static_cast<DWORD>(text.size() - 2), type = 0;
  LSTATUS rc = RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                                &size);
  RegCloseKey(k);
  std::string out;
  // A missing value, one of another type and one longer than 4094 bytes all give an empty text,
  // the same as a missing key.
  if (rc || type != REG_MULTI_SZ) return out;
  // Steps from text to text by length plus terminator until it meets an empty one. With the prefix
  // "+", the stored "a", "b" becomes "+a;+b;".
  for (const char* d = text.data(); *d; d += std::strlen(d) + 1) out += prefix + std::string(d) + ";";
  return out;
}

// Groups come first and carry the "+" with which the service manager's interface marks a group
// among dependencies. The tests compare the whole text, so this order is part of what they expect.
std::string stored_dependencies(const std::string& name) {
  return service_multi(name, "DependOnGroup", "+") + service_multi(name, "DependOnService", "");
}

// Wine answers EnumDependentServices with no services at all: the seam
// lists the services whose stored dependencies name SERVICE.
std::string g_dependents_of;
// Stands in for the library's query of dependents. It uses neither the service handle nor the
// state filter it is given: the service is the one named in g_dependents_of, which a test must set
// before the call, and dependents are listed in whatever state they are. False is returned when
// the services key cannot be opened.
bool stored_dependents(SC_HANDLE, DWORD, std::vector<SvcDependent>* out) {
  HKEY services;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services", 0, KEY_READ,
                    &services))
    return false;
  char sub[256];
  for (DWORD i = 0;; ++i) {
    // RegEnumKeyExA replaces the size with the length of the name it found, so the full size must
    // be set again for the next key.
    DWORD size = sizeof sub;
    if (RegEnumKeyExA(services, i, sub, &size, nullptr, nullptr, nullptr, nullptr)) break;
    // The semicolon in front lets a search for ";name;" match whole names. In ";A;BC;" the search
    // for ";BC;" succeeds and the one for ";C;" does not, so a service whose name merely ends like
    // the wanted one is not taken for it.
    std::string deps = ";" + service_multi(sub, "DependOnService", "");
    if (deps.find(";" + g_dependents_of + ";") == std::string::npos) continue;
    char display[256] = "";
    DWORD display_size = sizeof display - 1;
    // The result is not checked: a service without a display name is still listed, with an empty
    // one.
    RegGetValueA(services, sub, "DisplayName", RRF_RT_REG_SZ, nullptr, display, &display_size);
    out->push_back({sub, display});
  }
  RegCloseKey(services);
  return true;
}

// What the tests compare of a service's configuration. The dependencies are joined into one text
// with a ";" after each, groups marked by "+". A service that is not installed leaves the start
// type 0 and the texts empty.
struct Config {
  DWORD start_type = 0;
  std::string path, group, deps, start_name;
};

Config config_of(const std::string& name) {
  Config c;
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE s = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_CONFIG);
  DWORD needed = 0;
  // This first call has no buffer and is meant to fail: it supplies the size. The extra byte below
  // keeps the buffer from being empty when there is no service and the size stays 0.
  QueryServiceConfigA(s, nullptr, 0, &needed);
  std::vector<char> buffer(needed + 1);
  auto* q = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  if (s && QueryServiceConfigA(s, q, needed, &needed)) {
    c.start_type = q->dwStartType;
    // The texts are copied because the pointers lead into the local buffer, which is gone when the
    // function returns. Null pointers become empty texts.
    c.path = q->lpBinaryPathName ? q->lpBinaryPathName : "";
    c.group = q->lpLoadOrderGroup ? q->lpLoadOrderGroup : "";
    // The dependencies are texts one after the other, closed by an empty one; a null pointer means
    // there are none.
    for (const char* d = q->lpDependencies; d && *d; d += std::strlen(d) + 1)
      c.deps += std::string(d) + ";";
    c.start_name = q->lpServiceStartName ? q->lpServiceStartName : "";
  }
  if (s) CloseServiceHandle(s);
  CloseServiceHandle(manager);
  // Wine's service manager keeps the dependencies it was given but leaves
  // them out of its configuration answer: read them from where it keeps
  // them.
  if (c.deps.empty()) c.deps = stored_dependencies(name);
  return c;
}

// Writes the instructions for one copy of the test service. The name is cut at its first dot, so
// "memhub.exe" gives "memhub.script" beside the program. The copies share one binary, and the
// script under each name is what makes them behave differently. It has to be written before the
// program is started.
void script(const char* program, const std::string& text) {
  std::string name = program;
  name = name.substr(0, name.find('.'));
  write_file(g_bin + "\\" + name + ".script", text);
}

// Builds a path and creates nothing: the file appears when a script names it in a "record=" line
// and the service runs. Unlike script(), it takes the name as it is and cuts off no extension.
std::string record_path(const char* program) {
  return g_root + "\\" + std::string(program) + ".record";
}

// Writes a text value and creates the keys on the way to it if they are missing. The 32-bit view
// is the default; callers that work under the user's hive pass 0, and the cluster test reads the
// 64-bit view explicitly.
LSTATUS reg_set(HKEY root, const std::string& key, const char* value, const std::string& text,
                REGSAM view = KEY_WOW64_32KEY) {
  HKEY k;
  LSTATUS rc = RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr,
                               &k, nullptr);
  if (rc) return rc;
  // The size includes the terminating zero, as REG_SZ data is expected to.
  rc = RegSetValueExA(k, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      static_cast<DWORD>(text.size() + 1));
  RegCloseKey(k);
  return rc;
}

// Returns "<missing>" for a key or a value that cannot be read, so a test can tell an absent value
// from an empty one and knows later whether to delete or to write back.
std::string reg_get(HKEY root, const std::string& key, const char* value,
                    REGSAM view = KEY_WOW64_32KEY) {
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | view, &k)) return "<missing>";
  char text[1024] = "";
  // One byte of the zeroed buffer is held back, so a text stored without a terminator still ends.
  DWORD size = sizeof text - 1, type = 0;
  LSTATUS rc = RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(k);
  if (rc) return "<missing>";
  // Numbers come back as decimal text, so a flag stored as a DWORD compares with "1" just as a
  // stored text would.
  if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(text));
  return text;
}

// Deletes a key of the machine hive with everything below it. RegDeleteKeyExA refuses a key that
// has subkeys, so the tree is emptied first and the key itself goes last, in the same view. A key
// that does not exist is no error here.
void delete_key(const std::string& key, REGSAM view = KEY_WOW64_32KEY) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | view, &k) == 0) {
    RegDeleteTreeA(k, nullptr);
    RegCloseKey(k);
  }
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), view, 0);
}

// Used as a pair: a test takes the size before the action and afterwards reads what was added.
// Reports of earlier tests in the shared journal then cannot satisfy a later check.
std::size_t journal_size() { return read_file(g_journal).size(); }
std::string journal_since(std::size_t at) { return read_file(g_journal).substr(at); }

// The environment is built once for the suite and shared by its tests, so a test has to remove the
// services, keys and seams it leaves behind. The seams are settings of the whole process: one that
// stays set would change the tests that follow.
class SvcKit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_here = here_dir();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The process id in the directory and environment names keeps two runs on one machine apart.
    // It does not separate services installed without an environment name, such as TolmASMService,
    // because these are named alike in both runs.
    const DWORD pid = GetCurrentProcessId();
    // GetTempPathA returns a path that ends with a backslash, so none is added.
    g_root = std::string(temp) + "svckit_" + std::to_string(pid);
    g_bin = g_root + "\\bin";
    CreateDirectoryA(g_root.c_str(), nullptr);
    CreateDirectoryA(g_bin.c_str(), nullptr);
    // One binary under four names. The library finds a service's program by its file name, as the
    // tests show: loginhost.exe for id 1, memhub.exe for 3, taskrun.exe for 4 and appmgr.exe for
    // 6.
    for (const char* program : {"memhub.exe", "taskrun.exe", "loginhost.exe", "appmgr.exe"})
      CopyFileA((g_here + "\\svc_testservice.exe").c_str(), (g_bin + "\\" + program).c_str(), FALSE);
    // The libraries must lie beside the copies: the loader looks in the program's own directory,
    // which is no longer the one of the test.
    for (const char* dll : {"svckit.dll", "Tolmmsg.dll"})
      CopyFileA((g_here + "\\" + dll).c_str(), (g_bin + "\\" + dll).c_str(), FALSE);
    g_env = "svct" + std::to_string(pid);
    // This value ties the environment's name to its directory. With it the library can turn id 3
    // and g_env into g_root\bin\memhub.exe.
    reg_set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm\\" + g_env, "QOR", g_root);
    // A marker for InstallQueryStartStopDelete, which looks for "marker=fromreg" in the service's
    // record to see that variables stored here reach it.
    reg_set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm\\" + g_env + "\\Environment", "SVCTEST_MARKER",
            "fromreg");
    g_journal = g_root + "\\journal.txt";
    // Applies to this process and to the programs run() starts. A service is started by the
    // service manager and does not inherit it, which is why the scripts repeat the path in a
    // "journal=" line.
    SetEnvironmentVariableA("TOLMMSG_JOURNAL", g_journal.c_str());
    // Polls at least every 200 ms, so the tests do not sleep for whole wait
    // hints (the hint rule itself is the library's; the child programs of
    // the command-line tests keep it).
    svc_seams()->max_poll_ms = 200;
  }
  static void TearDownTestSuite() {
    // Catches what a test left installed when an ASSERT ended it early. Services that are not
    // there are skipped by get_rid_of. The names without g_env belong to the tests of services
    // outside an environment.
    for (const char* base : {"TolmJobDaemon", "TolmSharedMemory"}) get_rid_of(service(base));
    get_rid_of("TolmSharedMemory");
    get_rid_of("TolmLogicService");
    get_rid_of("TolmASMService");
    delete_key("SOFTWARE\\Tolm\\" + g_env);
  }
};

// Checks the lookups that need no service manager. Ids with a table entry return 1 and fill the
// outputs, while ids 2 and 7 are turned down with 0.
TEST_F(SvcKit, TableThroughTheExports) {
  const char *name, *display, *program;
  int required = -1;
  ASSERT_EQ(TolmSvcGetInfo(4, &name, &display, &program, &required), 1);
  EXPECT_STREQ(name, "TolmJobDaemon");
  EXPECT_STREQ(display, "Tarvex Halvane Job Daemon");
  EXPECT_STREQ(program, "taskrun.exe");
  EXPECT_EQ(required, 1);
  EXPECT_EQ(TolmSvcGetInfo(2, &name, &display, &program, &required), 0);
  // The text after the blank plays no part in the mapping: "TolmJobDaemon e1" has the id of
  // "TolmJobDaemon".
  EXPECT_EQ(MapServiceNameToServiceId("TolmJobDaemon e1"), 4);
  char text[260], shown[260];
  // Id 3 cannot be named without an environment, so a null name gives 0. The same rule returns in
  // the install and command tests below.
  EXPECT_EQ(TolmSvcNameGetEx(3, nullptr, text, sizeof text, shown, sizeof shown), 0);
  EXPECT_EQ(TolmSvcNameGet(1, "prod", text), 1);
  EXPECT_STREQ(text, "TolmLogicService prod");
  char path[1024];
  ASSERT_EQ(TolmSvcPathGet(3, g_env.c_str(), path, sizeof path), 1);
  EXPECT_EQ(std::string(path), g_bin + "\\memhub.exe");
  EXPECT_EQ(TolmSvcPathGet(7, g_env.c_str(), path, sizeof path), 0);
  // Filled beforehand so that the empty text afterwards shows the call cleared the buffer although
  // it returned 0.
  std::strcpy(text, "x");
  EXPECT_EQ(GetServiceUserName(1, "prod", text), 0);
  EXPECT_STREQ(text, "");
}

// Takes two services through their whole life, checking the library's answers against the service
// manager. The job daemon depends on the shared memory service, so it is removed first and the
// other is then started, stopped and removed alone.
TEST_F(SvcKit, InstallQueryStartStopDelete) {
  const std::string shm = service("TolmSharedMemory"), job = service("TolmJobDaemon");
  script("memhub.exe", "record=" + record_path("memhub") + "\n");
  DWORD state = 12345;
  // The third argument selects the command. This test uses 0 to install, 2 to stop, 3 to remove, 4
  // to query the state and 5 to change; 9 is unknown. The fifth sets the start type: 1 here leads
  // to automatic start, 0 in the next call to demand start. Empty texts for computer and account
  // work like the null pointers there.
  ASSERT_EQ(TolmSvcCmd(3, g_env.c_str(), 0, "", 1, 0, "", "", 4, &state), 0u);
  ASSERT_EQ(TolmSvcCmd(4, g_env.c_str(), 0, nullptr, 0, 0, nullptr, nullptr, 4, &state), 0u);
  Config c = config_of(shm);
  EXPECT_EQ(c.path, "\"" + g_bin + "\\memhub.exe\"");
  EXPECT_EQ(c.group, "TolmServices " + g_env);
  EXPECT_EQ(c.deps, "");
  EXPECT_EQ(c.start_type, static_cast<DWORD>(SERVICE_AUTO_START));
  c = config_of(job);
  EXPECT_EQ(c.path, "\"" + g_bin + "\\taskrun.exe\"");
  EXPECT_EQ(c.group, "");
  // One group and one service: the daemon waits for the group of its environment and, by name, for
  // the shared memory service. Both carry g_env, so environments on one machine do not depend on
  // each other.
  EXPECT_EQ(c.deps, "+TolmServices " + g_env + ";TolmSharedMemory " + g_env + ";");
  EXPECT_EQ(c.start_type, static_cast<DWORD>(SERVICE_DEMAND_START));
  // Changed to demand start (and back to its own account): the program path
  // stays quoted, group and dependencies as they were.
  ASSERT_EQ(TolmSvcCmd(3, g_env.c_str(), 5, nullptr, 0, 1, nullptr, nullptr, 4, &state), 0u);
  c = config_of(shm);
  EXPECT_EQ(c.start_type, static_cast<DWORD>(SERVICE_DEMAND_START));
  EXPECT_EQ(c.path, "\"" + g_bin + "\\memhub.exe\"");
  EXPECT_EQ(c.group, "TolmServices " + g_env);
  // Null for the account and password changes the start type and leaves the rest alone, which the
  // following checks of path and dependencies confirm.
  EXPECT_EQ(ChangeService(job.c_str(), ("Tarvex Halvane Job Daemon " + g_env).c_str(), nullptr,
                          SERVICE_AUTO_START, nullptr, nullptr),
            0u);
  c = config_of(job);
  EXPECT_EQ(c.start_type, static_cast<DWORD>(SERVICE_AUTO_START));
  EXPECT_EQ(c.path, "\"" + g_bin + "\\taskrun.exe\"");
  EXPECT_EQ(c.deps, "+TolmServices " + g_env + ";TolmSharedMemory " + g_env + ";");
  EXPECT_EQ(ChangeService("TolmJob", "x", nullptr, SERVICE_AUTO_START, nullptr, nullptr),
            static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
  char bin[1024];
  // The stored path is quoted; this export hands it back without the quotes, so it can be used as
  // a file name.
  ASSERT_EQ(GetServiceBinPath(4, g_env.c_str(), bin, sizeof bin), 1);
  EXPECT_EQ(std::string(bin), g_bin + "\\taskrun.exe");
  ASSERT_EQ(GetServiceStartName(shm.c_str(), bin, sizeof bin), 1);
  EXPECT_STREQ(bin, ".\\LocalSystem");

  // The job daemon depends on the shared memory service.
  char names[256], displays[256];
  // The sizes go in as capacity and come back as bytes used or needed, so they have to be set
  // again before another call.
  DWORD names_size = sizeof names, displays_size = sizeof displays;
  int count = GetDependentServices(shm.c_str(), SERVICE_STATE_ALL, names, &names_size, displays,
                                   &displays_size);
  if (count == 0) {
    GTEST_LOG_(INFO) << "Wine lists no dependent services: the seam lists them";
    // The seam and g_dependents_of belong together: the replacement reads the service's name from
    // the global and not from its arguments.
    svc_seams()->dependents = stored_dependents;
    g_dependents_of = shm;
    names_size = sizeof names;
    displays_size = sizeof displays;
    count = GetDependentServices(shm.c_str(), SERVICE_STATE_ALL, names, &names_size, displays,
                                 &displays_size);
  }
  {
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(names, job.c_str());
    // The terminator counts. For "TolmJobDaemon svct123" with its 21 characters the size is 22,
    // and the next call offers 21 to be one byte short.
    EXPECT_EQ(names_size, job.size() + 1);
    EXPECT_STREQ(displays, ("Tarvex Halvane Job Daemon " + g_env).c_str());
    // One byte short: nothing fits, the sizes say what would.
    names_size = static_cast<DWORD>(job.size());
    displays_size = sizeof displays;
    EXPECT_EQ(GetDependentServices(shm.c_str(), SERVICE_STATE_ALL, names, &names_size, displays,
                                   &displays_size),
              -1);
    EXPECT_EQ(names_size, job.size() + 1);
    // Taken out again at once, so that the next call and later tests use the library's own query.
    svc_seams()->dependents = nullptr;
  }
  // A service that cannot be opened: no sizes.
  names_size = displays_size = 99;
  EXPECT_EQ(GetDependentServices("TolmNoSuchService", SERVICE_STATE_ALL, names, &names_size,
                                 displays, &displays_size),
            -1);
  // Both sizes went in as 99, so a sum of 0 shows that both were written.
  EXPECT_EQ(names_size + displays_size, 0u);

  ASSERT_EQ(TolmSvcCmd(4, g_env.c_str(), 4, nullptr, 0, 0, nullptr, nullptr, 4, &state), 0u);
  EXPECT_EQ(state, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(TolmSvcCmd(4, g_env.c_str(), 3, nullptr, 0, 0, nullptr, nullptr, 4, &state), 0u);
  EXPECT_FALSE(installed(job));

  // The second argument, 1, makes the call wait, which is why the state can be compared right
  // after it without polling. The same holds for the stop below.
  ASSERT_EQ(StartServiceByName(shm.c_str(), 1, 0, nullptr), 0u);
  EXPECT_EQ(GetServiceState(shm.c_str(), &state), 0u);
  EXPECT_EQ(state, static_cast<DWORD>(SERVICE_RUNNING));
  // A running service accepts stop and shutdown.
  EXPECT_EQ(status_of(shm).dwControlsAccepted,
            static_cast<DWORD>(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN));
  EXPECT_EQ(StopServiceByName(shm.c_str(), 1), 0u);
  SERVICE_STATUS s = status_of(shm);
  EXPECT_EQ(s.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(s.dwWin32ExitCode, 0u);
  EXPECT_EQ(StopServiceByName(shm.c_str(), 1), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
  // Command 2 on a stopped service gives the same error as StopServiceByName.
  EXPECT_EQ(TolmSvcCmd(3, g_env.c_str(), 2, nullptr, 0, 0, nullptr, nullptr, 4, &state),
            static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
  // Read after the stop, as the line "stop seen" is written when the service ends. The record also
  // shows that initialization and run routine work under the thread names "svcinit" and "svcrun".
  std::string record = read_file(record_path("memhub"));
  EXPECT_NE(record.find("init root=" + g_root + " argc=1 args=" + shm), std::string::npos) << record;
  EXPECT_NE(record.find("thread=svcinit"), std::string::npos) << record;
  // The environment's variables reach the service.
  EXPECT_NE(record.find("marker=fromreg"), std::string::npos) << record;
  EXPECT_NE(record.find("run thread=svcrun\nstop seen\n"), std::string::npos) << record;
  EXPECT_EQ(RemoveServiceByName(shm.c_str(), 0), 0u);
  EXPECT_FALSE(installed(shm));
  // A name that cannot be formed does nothing and leaves the state alone.
  state = 777;
  EXPECT_EQ(TolmSvcCmd(3, nullptr, 4, nullptr, 0, 0, nullptr, nullptr, 4, &state), 0u);
  EXPECT_EQ(state, 777u);
  // An unknown command returns 1, while the unformed name above returned 0.
  EXPECT_EQ(TolmSvcCmd(3, g_env.c_str(), 9, nullptr, 0, 0, nullptr, nullptr, 4, &state), 1u);
}

// Runs one installed service through different scripts and compares three views of the outcome:
// the result of the waiting start, the exit codes kept by the service manager, and the journal.
TEST_F(SvcKit, StartOutcomes) {
  const std::string shm = service("TolmSharedMemory");
  const std::string rec = record_path("memhub_outcomes");
  struct Case {
    const char* script;
    std::vector<const char*> args;
    DWORD start;  // the start's wait result
    // The first is expected in dwWin32ExitCode, the second in dwServiceSpecificExitCode. The
    // second has a meaning when the first is ERROR_SERVICE_SPECIFIC_ERROR.
    DWORD exit_code, specific;
    const char* journal;  // a report of the service, or empty
  };
  // An initialization that returns 5 makes the start itself fail, with code 5 and a report. A run
  // routine that returns 7 ends a service that had started, so the start may succeed and no report
  // is expected. The last case gives "-uselogfile" twice: of the service name and three arguments
  // two remain, hence "argc=2" with the name and "-x", and USE_LOGFILE=1 is set.
  const Case cases[] = {
      {"init=5\n", {}, ERROR_SERVICE_SPECIFIC_ERROR, ERROR_SERVICE_SPECIFIC_ERROR, 5,
       "Initialization of service TolmSharedMemory %s failed. The return value is: 5"},
      {"run=7\n", {}, 0, ERROR_SERVICE_SPECIFIC_ERROR, 7, ""},
      {"", {"-uselogfile", "-x", "-uselogfile"}, 0, 0, 0, ""},
  };
  ASSERT_EQ(InstallService(shm.c_str(), "shm", (g_bin + "\\memhub.exe").c_str(), nullptr,
                           SERVICE_DEMAND_START, nullptr, nullptr),
            0u);
  for (const Case& c : cases) {
    // The old record goes first, or the lines of an earlier case could satisfy the check of this
    // one.
    DeleteFileA(rec.c_str());
    std::size_t at = journal_size();
    script("memhub.exe", std::string(c.script) + "record=" + rec + "\njournal=" + g_journal + "\n");
    // The copy gives a writable array of pointers, which the start call takes; that of the
    // constant case would be read-only. Without arguments the count is 0 and the pointer is not
    // used.
    std::vector<const char*> args = c.args;
    DWORD rc = StartServiceByName(shm.c_str(), 1, static_cast<int>(args.size()), args.data());
    if (c.start == 0) {
      // A run routine that ends at once may stop the service before the
      // wait sees it running.
      EXPECT_TRUE(rc == 0 || rc == c.exit_code) << c.script << rc;
      // Needed for the last case, whose run routine goes on until it is stopped.
      if (status_of(shm).dwCurrentState == SERVICE_RUNNING) StopServiceByName(shm.c_str(), 1);
    } else {
      EXPECT_EQ(rc, c.start) << c.script;
    }
    // The exit codes are final once the service is stopped, and a service that ends by itself may
    // still be on its way there.
    ASSERT_TRUE(reaches(shm, SERVICE_STOPPED)) << c.script;
    SERVICE_STATUS_PROCESS s = {};
    SC_HANDLE m = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE h = OpenServiceA(m, shm.c_str(), SERVICE_QUERY_STATUS);
    DWORD n = 0;
    QueryServiceStatusEx(h, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&s), sizeof s, &n);
    CloseServiceHandle(h);
    CloseServiceHandle(m);
    EXPECT_EQ(s.dwWin32ExitCode, c.exit_code) << c.script;
    EXPECT_EQ(s.dwServiceSpecificExitCode, c.specific) << c.script;
    if (*c.journal) {
      char text[512];
      // The table's text is the format here and takes the environment name for its "%s".
      std::snprintf(text, sizeof text, c.journal, g_env.c_str());
      std::string j = journal_since(at);
      EXPECT_NE(j.find(text), std::string::npos) << j;
      // rfind from position 0 tests for a beginning: the report must be the first entry since the
      // start. "70 1" opens the entry's heading, which LocatedReportsInTheJournal shows in full.
      EXPECT_EQ(j.rfind("70 1 ", 0), 0u) << j;
    }
    if (!args.empty()) {
      std::string record = read_file(rec);
      EXPECT_NE(record.find("argc=2 args=" + shm + "|-x USE_LOGFILE=1"), std::string::npos)
          << record;
    }
  }
  EXPECT_EQ(RemoveServiceByName(shm.c_str(), 0), 0u);
}

// Covers the rule that id 3 needs an environment name from two sides: the service refuses to run
// without it, and the library refuses to install it.
TEST_F(SvcKit, SharedMemoryWithoutEnvironmentNameStopsAtOnce) {
  // Installed by hand: the library refuses to install it without a name.
  SC_HANDLE m = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  std::string line = "\"" + g_bin + "\\memhub.exe\"";
  SC_HANDLE h = CreateServiceA(m, "TolmSharedMemory", "shm", SERVICE_ALL_ACCESS,
                               SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                               line.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  CloseServiceHandle(h);
  CloseServiceHandle(m);
  script("memhub.exe", "journal=" + g_journal + "\n");
  std::size_t at = journal_size();
  EXPECT_EQ(StartServiceByName("TolmSharedMemory", 1, 0, nullptr),
            static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
  ASSERT_TRUE(reaches("TolmSharedMemory", SERVICE_STOPPED));
  SERVICE_STATUS s = status_of("TolmSharedMemory");
  EXPECT_EQ(s.dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
  // Here the service-specific code is 1, set by the service's own check of its name and not by the
  // script, which holds nothing but the journal's path.
  EXPECT_EQ(s.dwServiceSpecificExitCode, 1u);
  EXPECT_NE(journal_since(at).find(
                "Environment-specific service without environment name is not supported."),
            std::string::npos);
  // The library refuses the name with its report.
  at = journal_size();
  // Removal by name works although installing the same name is refused, so a service installed by
  // other means can still be cleared away.
  EXPECT_EQ(RemoveServiceByName("TolmSharedMemory", 0), 0u);
  EXPECT_EQ(InstallService("TolmSharedMemory", "shm", line.c_str(), nullptr, SERVICE_DEMAND_START,
                           nullptr, nullptr),
            static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
  // An unknown name gives the same error code as the missing environment name. The reports in the
  // journal are what tells the two apart.
  EXPECT_EQ(InstallService("TolmJob", "x", line.c_str(), nullptr, SERVICE_DEMAND_START, nullptr,
                           nullptr),
            static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
  std::string j = journal_since(at);
  EXPECT_NE(j.find("A QOR name is required, but not found in service name 'TolmSharedMemory' (id: 3)."),
            std::string::npos)
      << j;
  EXPECT_NE(j.find("70 1 "), std::string::npos) << j;
  EXPECT_NE(j.find("svckit.dll ("), std::string::npos) << j;
  EXPECT_NE(j.find("Cannot handle unknown service name 'TolmJob'."), std::string::npos) << j;
  EXPECT_FALSE(installed("TolmSharedMemory"));
  EXPECT_FALSE(installed("TolmJob"));
}

TEST_F(SvcKit, CommandLineThatCannotBeQuotedIsRefused) {
  std::string name = service("TolmSharedMemory");
  // The path is 1105 characters long wherever the test directory lies: g_bin and the filler make
  // 1100, the backslash and ".exe" add 5. That holds as long as g_bin is shorter than 1100.
  std::string over = g_bin + "\\" + std::string(1100 - g_bin.size(), 'a') + ".exe";
  EXPECT_EQ(InstallService(name.c_str(), "shm", over.c_str(), nullptr, SERVICE_DEMAND_START,
                           nullptr, nullptr),
            static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  // The refusal has to come before the service manager is called, so no service with a shortened
  // path may exist.
  EXPECT_FALSE(installed(name));
}

TEST_F(SvcKit, WaitHasAnOverallBound) {
  const std::string shm = service("TolmSharedMemory");
  // Initialization takes 6000 ms, and after a stop request the service goes on for 2500 ms. Both
  // outlast the wait limit set below, so start and stop each run into it.
  script("memhub.exe", "inithang=6000\nignore=2500\n");
  ASSERT_EQ(InstallService(shm.c_str(), "shm", (g_bin + "\\memhub.exe").c_str(), nullptr,
                           SERVICE_DEMAND_START, nullptr, nullptr),
            0u);
  // Set in this process, where the library does the waiting.
  SetEnvironmentVariableA("SVCKIT_WAIT_LIMIT", "1");
  ULONGLONG begin = GetTickCount64();
  EXPECT_EQ(StartServiceByName(shm.c_str(), 1, 0, nullptr),
            static_cast<DWORD>(ERROR_SERVICE_REQUEST_TIMEOUT));
  ULONGLONG spent = GetTickCount64() - begin;
  // 5900 lies just under the 6000 ms of the initialization. A wait that had simply lasted until
  // the service was up would fail here.
  EXPECT_LT(spent, 5900u) << "the wait ended before the service did";
  // While it starts, the service reports start-pending and accepts nothing.
  SERVICE_STATUS s = status_of(shm);
  EXPECT_EQ(s.dwCurrentState, static_cast<DWORD>(SERVICE_START_PENDING));
  EXPECT_EQ(s.dwControlsAccepted, 0u);
  EXPECT_EQ(s.dwWaitHint, 10000u);
  // The next report comes within the wait hint the last one gave.
  const DWORD checkpoint = s.dwCheckPoint;
  const ULONGLONG seen = GetTickCount64();
  // Ends when the check point moves or the service leaves start-pending; either counts as the next
  // report. The bound of 12000 ms lies above the 10000 ms tested below, so a silent service fails
  // the check and does not hang the test.
  while (status_of(shm).dwCheckPoint == checkpoint &&
         status_of(shm).dwCurrentState == SERVICE_START_PENDING && GetTickCount64() - seen < 12000)
    Sleep(100);
  EXPECT_LT(GetTickCount64() - seen, 10000u) << "no start-pending report within its wait hint";
  // The library gave up waiting, but the service itself was not disturbed and still comes up.
  ASSERT_TRUE(reaches(shm, SERVICE_RUNNING));

  // A service that goes on for a while after the stop: stop-pending with
  // its hint, and the bound again.
  EXPECT_EQ(StopServiceByName(shm.c_str(), 1), static_cast<DWORD>(ERROR_SERVICE_REQUEST_TIMEOUT));
  // Removed as soon as both bounded waits are done, so that later waits are not cut short.
  SetEnvironmentVariableA("SVCKIT_WAIT_LIMIT", nullptr);
  s = status_of(shm);
  EXPECT_EQ(s.dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING));
  EXPECT_EQ(s.dwWaitHint, 3000u);
  EXPECT_EQ(s.dwControlsAccepted, static_cast<DWORD>(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN));
  EXPECT_GE(s.dwCheckPoint, 1u);
  // A second stop while it is stopping is not taken.
  EXPECT_EQ(StopServiceByName(shm.c_str(), 1),
            static_cast<DWORD>(ERROR_SERVICE_CANNOT_ACCEPT_CTRL));
  // Waits with the test's own polling, since the library's wait has already ended with the
  // timeout.
  ASSERT_TRUE(reaches(shm, SERVICE_STOPPED));
  s = status_of(shm);
  EXPECT_EQ(s.dwWin32ExitCode, 0u);
  EXPECT_EQ(s.dwControlsAccepted, static_cast<DWORD>(SERVICE_ACCEPT_SHUTDOWN));
  EXPECT_EQ(RemoveServiceByName(shm.c_str(), 0), 0u);
}

// Runs the service program as an administrator would, checking exit code, output and error output.
// Exit code 0 is success, 1 a failed action and 0xFFFFFFFF (-1) a command line or type that is
// refused. As these are child processes, the seams set in this one do not reach them.
TEST_F(SvcKit, ServiceProgramCommandLine) {
  const std::string memhub = "\"" + g_bin + "\\memhub.exe\"";
  const std::string shown = "Tarvex Halvane Shared Memory " + g_env;
  script("memhub.exe", "journal=" + g_journal + "\n");
  std::string out, err;
  // Usage by the word in capitals after a slash.
  EXPECT_EQ(run(memhub + " /HELP", &out, &err), 0u);
  // The word "Usage:" goes to standard output and the list of options to standard error, so the
  // two streams are checked separately.
  EXPECT_EQ(out, "Usage:\n");
  EXPECT_NE(err.find(" -install to install the service\n"), std::string::npos) << err;
  EXPECT_NE(err.find(" -qorname <qorname> to override the QOR name (do not use with -qor flag!)\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(run(memhub + " -v", &out, &err), 0u);
  EXPECT_FALSE(out.empty());

  // The shell-free command line reads -install -manual "a b" "say \"hi\"" -host. The two options
  // are used up by the program; the other three are stored, quoted, behind the program path.
  EXPECT_EQ(run(memhub + " -install -manual \"a b\" \"say \\\"hi\\\"\" -host", &out, &err), 0u) << err;
  // Blanks and quotes inside values reach the service's command line as
  // they stand; "-host" without a value is an argument.
  EXPECT_EQ(config_of(service("TolmSharedMemory")).path,
            memhub + " \"a b\" \"say \\\"hi\\\"\" \"-host\"");
  EXPECT_EQ(out, "Installing service '" + shown + "' for QOR '" + g_root + "'\n\nInstalled '" +
                     shown + "'.\n");
  EXPECT_EQ(config_of(service("TolmSharedMemory")).start_type,
            static_cast<DWORD>(SERVICE_DEMAND_START));
  EXPECT_EQ(run(memhub + " -start", &out, &err), 0u) << err;
  EXPECT_EQ(out.rfind("Starting service '" + shown + "' for QOR '" + g_root + "'\n", 0), 0u) << out;
  // Just the beginning and the end of the output are fixed. What stands between depends on how
  // long the start took.
  EXPECT_NE(out.find(".\nStarted '" + shown + "'.\n"), std::string::npos) << out;
  EXPECT_EQ(run(memhub + " -stop", &out, &err), 0u) << err;
  EXPECT_NE(out.find("\nStopped '" + shown + "'.\n"), std::string::npos) << out;
  EXPECT_EQ(run(memhub + " -remove", &out, &err), 0u) << err;
  // Not running: no stop line.
  EXPECT_EQ(out, "Removing service '" + shown + "' for QOR '" + g_root + "'\n\nRemoved '" + shown +
                     "'.\n");
  EXPECT_FALSE(installed(service("TolmSharedMemory")));
  EXPECT_EQ(run(memhub + " -stop", &out, &err), 1u);
  EXPECT_NE(err.find("\nStopping service failed - "), std::string::npos) << err;

  // The password goes to the service manager only: never to the output or
  // the journal, also when the install fails.
  std::size_t before = journal_size();
  // The account does not exist, so the install fails after the password was read. That is the path
  // on which an error text could repeat the command line.
  EXPECT_EQ(run(memhub + " -install -user no-such-account-here -passwd S3cr3tPw", &out, &err), 1u);
  EXPECT_NE(err.find("Installing service failed - "), std::string::npos) << err;
  for (const std::string& text : {out, err, journal_since(before)})
    EXPECT_EQ(text.find("S3cr3tPw"), std::string::npos) << text;
  get_rid_of(service("TolmSharedMemory"));
  // An install line over its 2,048 bytes.
  std::string many;
  // The 300 arguments take 1,990 characters as typed, from " arg0" to " arg299". Quoted one by
  // one, as "-host" was above, they take 2,590, which is over the limit even before the program
  // path.
  for (int i = 0; i < 300; ++i) many += " arg" + std::to_string(i);
  EXPECT_EQ(run(memhub + " -install" + many, &out, &err), 1u);
  EXPECT_EQ(err, "\nInternal error. buffer too small to hold command.\n");
  EXPECT_FALSE(installed(service("TolmSharedMemory")));

  // A name and a directory that are no environment; a long name is kept up
  // to 259 characters.
  EXPECT_EQ(run(memhub + " -install -qorname " + std::string(300, 'n'), &out, &err), 0xFFFFFFFFu);
  // 300 characters go in and 259 come back in the message.
  EXPECT_EQ(err, "QOR name '" + std::string(259, 'n') + "' is not a valid environment.\n");
  EXPECT_EQ(run(memhub + " -install -qorname nosuchenv", &out, &err), 0xFFFFFFFFu);
  EXPECT_EQ(err, "QOR name 'nosuchenv' is not a valid environment.\n");
  EXPECT_EQ(run(memhub + " -install -qor C:\\nowhere", &out, &err), 0xFFFFFFFFu);
  EXPECT_EQ(err, "QOR path 'C:\\nowhere' is not a valid environment.\n");

  // Started outside the service manager.
  std::size_t at = journal_size();
  // Without options the program tries to reach the service control dispatcher. Error 1063 is the
  // system's answer to a process that the service manager did not start; it ends up in the journal
  // and not on standard error.
  EXPECT_EQ(run(memhub, &out, &err), 1u);
  EXPECT_NE(journal_since(at).find("The service control dispatcher returned with error 1063 "),
            std::string::npos)
      << journal_since(at);

  // Type 4 forbids both options; flags 8|4|1 accept -stop without its usage
  // line.
  script("memhub.exe", "type=4\nflags=13\n");
  // The option is refused before its value is looked at: "C:\x" is no environment either, but the
  // message names the forbidden option.
  EXPECT_EQ(run(memhub + " -install -qor C:\\x", &out, &err), 0xFFFFFFFFu);
  EXPECT_EQ(err, "Service forbids to use argument '-qor'.\n");
  EXPECT_EQ(run(memhub + " -?", &out, &err), 0u);
  EXPECT_EQ(err.find("-stop"), std::string::npos) << err;
  EXPECT_EQ(err.find("-qor"), std::string::npos) << err;
  // Exit code 1 comes from the stop of a service that is not installed. The announcement in the
  // output shows that the option itself was accepted although the usage text omits it.
  EXPECT_EQ(run(memhub + " -stop", &out, &err), 1u);
  EXPECT_NE(out.find("Stopping service '" + shown + "'"), std::string::npos) << out;
  // Type 3 without an environment goes on as a system-wide service.
  script("memhub.exe", "type=3\n");
  // The same "-qorname nosuchenv" ended the program with 0xFFFFFFFF when the type was the default
  // one.
  EXPECT_EQ(run(memhub + " -stop -qorname nosuchenv", &out, &err), 1u);
  EXPECT_EQ(out.rfind("Stopping system-wide service 'Tarvex Halvane Shared Memory' (", 0), 0u) << out;
  script("memhub.exe", "type=7\n");
  EXPECT_EQ(run(memhub + " -install", &out, &err), 0xFFFFFFFFu);
  EXPECT_EQ(err, "Invalid service type (7) specified\n");
}

// Works on the machine-wide directory value, outside the test environment. Its checks are EXPECTs
// and not ASSERTs, so a failed one does not leave the test before restore() has run.
TEST_F(SvcKit, SystemWideLogicService) {
  // The logic service as a system-wide service (type 0): installing it
  // makes its directory the global service directory unless another one
  // exists; as a service it runs in the environment "Services" there.
  const std::string key = "SOFTWARE\\Tolm";
  const std::string before = reg_get(HKEY_LOCAL_MACHINE, key, "GenericServiceDirectory");
  // Puts the value back as it was found: deleted if there was none, otherwise written again. An
  // empty old value counts as present and is written back.
  auto restore = [&] {
    if (before == "<missing>") {
      HKEY k;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &k) == 0) {
        RegDeleteValueA(k, "GenericServiceDirectory");
        RegCloseKey(k);
      }
    } else {
      reg_set(HKEY_LOCAL_MACHINE, key, "GenericServiceDirectory", before);
    }
  };
  get_rid_of("TolmLogicService");
  const std::string loginhost = "\"" + g_bin + "\\loginhost.exe\"";
  const std::string shown = "Tarvex Halvane Logic Service";
  const std::string rec = record_path("loginhost");
  script("loginhost.exe", "record=" + rec + "\njournal=" + g_journal + "\n");
  std::string out, err;
  // Another global service directory that exists: refused.
  const std::string other = g_root + "\\otherglobal";
  CreateDirectoryA(other.c_str(), nullptr);
  // The directory has to exist for the refusal, so it is created before the value points to it.
  reg_set(HKEY_LOCAL_MACHINE, key, "GenericServiceDirectory", other);
  EXPECT_EQ(run(loginhost + " -install -manual", &out, &err), 1u);
  EXPECT_EQ(err, "\nInstalling service 'TolmLogicService' is not possible, because directory '" +
                     other + "' already exists.\n");
  EXPECT_FALSE(installed("TolmLogicService"));
  // One that does not exist: the program's root becomes it.
  reg_set(HKEY_LOCAL_MACHINE, key, "GenericServiceDirectory", g_root + "\\noglobal");
  EXPECT_EQ(run(loginhost + " -install -manual", &out, &err), 0u) << err;
  // The announcement still shows the old value, "noglobal"; the registry check after it shows that
  // the install then replaced it by g_root.
  EXPECT_EQ(out, "Installing system-wide service '" + shown + "' (" + g_root +
                     "\\noglobal)\n\nInstalled '" + shown + "'.\n");
  EXPECT_EQ(reg_get(HKEY_LOCAL_MACHINE, key, "GenericServiceDirectory"), g_root);
  Config c = config_of("TolmLogicService");
  EXPECT_EQ(c.group, "TolmServices");
  EXPECT_EQ(c.start_type, static_cast<DWORD>(SERVICE_DEMAND_START));
  // Another text than the "fromreg" of the test environment, so the record tells which environment
  // the service ran in.
  reg_set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm\\Services\\Environment", "SVCTEST_MARKER", "services");
  DeleteFileA(rec.c_str());
  EXPECT_EQ(StartServiceByName("TolmLogicService", 1, 0, nullptr), 0u);
  EXPECT_EQ(StopServiceByName("TolmLogicService", 1), 0u);
  std::string record = read_file(rec);
  EXPECT_NE(record.find("init root=" + g_root + " argc=1 args=TolmLogicService "), std::string::npos)
      << record;
  EXPECT_NE(record.find("marker=services"), std::string::npos) << record;
  EXPECT_EQ(run(loginhost + " -remove", &out, &err), 0u) << err;
  EXPECT_FALSE(installed("TolmLogicService"));
  // Deletes the Environment key that the marker was written to and leaves the Services key above
  // it alone.
  delete_key("SOFTWARE\\Tolm\\Services\\Environment");
  RemoveDirectoryA(other.c_str());
  restore();
}

// Reads the program back from command lines in several quotings. The services are created through
// the service manager itself, so the lines are stored exactly as written; they are not started,
// and the paths need not exist.
TEST_F(SvcKit, InstalledProgramOfConfiguredPaths) {
  // Configured by hand, as another installer may have left them.
  struct Case {
    std::string configured;
    DWORD size;
    std::string program;
  };
  const std::string longer(1100, 'a');
  // The last two cases show the cut. With 1024 bytes, "C:\" and 1020 letters make 1023 characters
  // and leave one byte for the terminator. With 8 bytes, the 7 characters "C:\ab\a" remain. A cut
  // path still counts as success.
  const Case cases[] = {
      {"\"C:\\a b\\appmgr.exe\" -x \"y z\"", 1024, "C:\\a b\\appmgr.exe"},
      {"C:\\ab\\appmgr.exe -x", 1024, "C:\\ab\\appmgr.exe"},
      {"\tC:\\ab\\appmgr.exe\t-x", 1024, "C:\\ab\\appmgr.exe"},
      {"'C:\\a b\\appmgr.exe' -x", 1024, "C:\\a b\\appmgr.exe"},
      // One quote: the rest of the line is the program.
      {"\"C:\\a b\\appmgr.exe -x", 1024, "C:\\a b\\appmgr.exe -x"},
      // Cut to the buffer.
      {"C:\\" + longer + ".exe", 1024, "C:\\" + longer.substr(0, 1020)},
      {"C:\\ab\\appmgr.exe", 8, "C:\\ab\\a"},
  };
  for (const Case& c : cases) {
    // The cases share one service name, so the service of the case before has to go first.
    get_rid_of("TolmASMService");
    SC_HANDLE m = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE h = CreateServiceA(m, "TolmASMService", "asm", SERVICE_ALL_ACCESS,
                                 SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                 SERVICE_ERROR_NORMAL, c.configured.c_str(), nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr) << c.configured;
    CloseServiceHandle(h);
    CloseServiceHandle(m);
    // The buffer has exactly the size the library is told and holds no zero byte, so the
    // terminator found afterwards was written by the call.
    std::vector<char> out(c.size, 'x');
    ASSERT_EQ(GetServiceBinPath(6, nullptr, out.data(), c.size), 1) << c.configured;
    EXPECT_EQ(std::string(out.data()), c.program) << c.configured;
  }
  get_rid_of("TolmASMService");
  char out[64];
  // No service to read from gives 0; the next line gets 0 because id 3 has no name without an
  // environment.
  EXPECT_EQ(GetServiceBinPath(6, nullptr, out, sizeof out), 0);
  EXPECT_EQ(GetServiceBinPath(3, nullptr, out, sizeof out), 0);
}

TEST_F(SvcKit, RegistryViewOfAProgram) {
  // The Application Service Manager installed over a 32-bit and a 64-bit
  // program file.
  struct Case {
    std::string program;
    // The library's number for a registry view: 4 is the 32-bit and 2 the 64-bit one, 0 means that
    // none could be told.
    int view;
  };
  const Case cases[] = {{g_bin + "\\appmgr.exe", 4}, {g_here + "\\probe64.exe", 2}};
  for (const Case& c : cases) {
    get_rid_of("TolmASMService");
    // Installing starts nothing, so a 64-bit file can be registered whether or not it could run as
    // a service.
    ASSERT_EQ(InstallService("TolmASMService", "asm", c.program.c_str(), nullptr,
                             SERVICE_DEMAND_START, nullptr, nullptr),
              0u);
    EXPECT_EQ(TolmSvcGetQorRegPart(6), c.view) << c.program;
  }
  get_rid_of("TolmASMService");
  EXPECT_EQ(TolmSvcGetQorRegPart(9), 0);

  // Not installed: the view whose program path exists, 64-bit first.
  std::string paths[2];
  // The first path is the one of the 64-bit view, the second that of the 32-bit view. The cases
  // below rely on this order.
  for (int i = 0; i < 2; ++i) {
    char path[1024];
    ASSERT_EQ(TolmSvcPathGetEx(6, nullptr, path, sizeof path, nullptr, i == 0 ? 2 : 4), 1);
    paths[i] = path;
  }
  // With one path for both views the cases below could not tell the views apart.
  ASSERT_NE(paths[0], paths[1]);
  // A file already there must stop the test: place() would write over it and the loop would delete
  // it.
  for (const std::string& p : paths) ASSERT_EQ(GetFileAttributesA(p.c_str()), INVALID_FILE_ATTRIBUTES) << p;
  std::vector<std::string> made;  // directories made here, deepest last
  auto place = [&made](const std::string& file) {
    // The search starts behind "C:\" and creates the directories from the top down: "C:\a\b\f.exe"
    // gives "C:\a" and then "C:\a\b". A directory that existed before is not noted, so the
    // clean-up leaves it alone.
    for (std::size_t at = file.find('\\', 3); at != std::string::npos; at = file.find('\\', at + 1))
      if (CreateDirectoryA(file.substr(0, at).c_str(), nullptr)) made.push_back(file.substr(0, at));
    write_file(file, "x");
  };
  struct Uninstalled {
    bool x64, x86;
    int view;
  };
  const Uninstalled uninstalled[] = {
      {false, false, 0}, {false, true, 4}, {true, false, 2}, {true, true, 2}};
  for (const Uninstalled& c : uninstalled) {
    if (c.x64) place(paths[0]);
    if (c.x86) place(paths[1]);
    EXPECT_EQ(TolmSvcGetQorRegPart(6), c.view) << c.x64 << c.x86;
    // Both files go after each case, so the next one starts from none. The directories stay until
    // the end; a second place() finds them and does not note them again.
    for (const std::string& p : paths) DeleteFileA(p.c_str());
  }
  // Backwards, the deepest first, because RemoveDirectoryA removes empty directories and nothing
  // else.
  for (auto d = made.rbegin(); d != made.rend(); ++d) RemoveDirectoryA(d->c_str());
}

// Shows that the flag is kept per registry view, and how it changes the start type of services.
// Start type 2 is SERVICE_AUTO_START and 3 SERVICE_DEMAND_START.
TEST_F(SvcKit, ClusterFlagsInBothViews) {
  const std::string key = "SOFTWARE\\Tolm\\" + g_env + "\\Cluster";
  // The 7 is stored as "1": a value other than zero becomes 1.
  ASSERT_EQ(SetQorClusterEnabled(g_env.c_str(), 7, 2), 1);
  EXPECT_EQ(reg_get(HKEY_LOCAL_MACHINE, key, "Enabled", KEY_WOW64_64KEY), "1");
  EXPECT_EQ(reg_get(HKEY_LOCAL_MACHINE, key, "Enabled", KEY_WOW64_32KEY), "<missing>");
  EXPECT_EQ(GetQorClusterEnabled(g_env.c_str(), 2), 1);
  EXPECT_EQ(GetQorClusterEnabled(g_env.c_str(), 4), 0);
  BYTE not_managed = 9;
  // With the flag on, the result is demand start and not_managed is cleared. The same question for
  // view 4, where the flag is off, gives automatic start and sets it. The 9 above shows that the 0
  // was written.
  EXPECT_EQ(GetServiceStartType(3, g_env.c_str(), 2, 2, &not_managed), 3u);
  EXPECT_EQ(not_managed, 0);
  EXPECT_EQ(GetServiceStartType(3, g_env.c_str(), 2, 4, &not_managed), 2u);
  EXPECT_EQ(not_managed, 1);
  // Switching off writes "0" and keeps the value, so it can be told from a flag that was not set
  // at all.
  ASSERT_EQ(SetQorClusterEnabled(g_env.c_str(), 0, 2), 1);
  EXPECT_EQ(reg_get(HKEY_LOCAL_MACHINE, key, "Enabled", KEY_WOW64_64KEY), "0");
  EXPECT_EQ(GetQorClusterEnabled(g_env.c_str(), 2), 0);
  delete_key(key, KEY_WOW64_64KEY);
  // The suite's own key lies in the 32-bit view and stays. This one came into being in the 64-bit
  // view when the flag was set there.
  delete_key("SOFTWARE\\Tolm\\" + g_env, KEY_WOW64_64KEY);
  // The flag of the services outside an environment, 32-bit view; the
  // logic service without an environment name follows it.
  const std::string services = "SOFTWARE\\Tolm\\Services\\Cluster";
  // This flag belongs to the whole machine, so its old state is kept for the end of the test.
  std::string before = reg_get(HKEY_LOCAL_MACHINE, services, "Enabled");
  ASSERT_EQ(SetNonQorServicesClusterEnabled(1, 4), 1);
  EXPECT_EQ(GetNonQorServicesClusterEnabled(4), 1);
  EXPECT_EQ(GetServiceStartType(1, nullptr, 3, 4, &not_managed), 3u);
  EXPECT_EQ(not_managed, 0);
  EXPECT_EQ(GetServiceStartType(1, nullptr, 0, 4, &not_managed), 3u);
  // With 5 as the third argument the answer is automatic start although the flag is on; 3 and 0
  // followed it.
  EXPECT_EQ(GetServiceStartType(1, nullptr, 5, 4, &not_managed), 2u);
  EXPECT_EQ(not_managed, 1);
  // A flag that was not there before goes together with its key; an old one is written back
  // through the library.
  if (before == "<missing>")
    delete_key(services);
  else
    SetNonQorServicesClusterEnabled(before == "1", 4);
  EXPECT_EQ(IsCluster(), 0);
}

// Tries the refusals first and checks after them that the old key is whole. The rename that
// succeeds comes last, followed by one back to the old name. Both names start with g_env, so they
// do not meet a real environment.
TEST_F(SvcKit, RenamingAnEnvironmentKey) {
  const std::string from = g_env + "ren", to = g_env + "new";
  const std::string base = "SOFTWARE\\Tolm\\";
  ASSERT_EQ(reg_set(HKEY_LOCAL_MACHINE, base + from, "QOR", "C:\\renamed"), 0);
  ASSERT_EQ(reg_set(HKEY_LOCAL_MACHINE, base + from + "\\Environment", "A", "1"), 0);
  // Names that differ only in case: nothing changes.
  std::string upper = from;
  // std::toupper is defined for values of unsigned char, so a char that may be negative is
  // converted first.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(RenameEnvRegEx(from.c_str(), upper.c_str(), 4), 0);
  EXPECT_EQ(reg_get(HKEY_LOCAL_MACHINE, base + from, "QOR"), "C:\\renamed");
  // A new name that no key may have: the copy fails, the old key stays.
  std::string bad = std::string(300, 'k');
  // 300 characters are more than the 255 a registry key name may have, so the new key cannot be
  // created. The subkey is checked as well, to show that nothing was deleted before the copy had
  // succeeded.
  EXPECT_EQ(RenameEnvRegEx(from.c_str(), bad.c_str(), 4), 0);
  EXPECT_EQ(reg_get(HKEY_LOCAL_MACHINE, base + from, "QOR"), "C:\\renamed");
  EXPECT_EQ(reg_get(HKEY_LOCAL_MACHINE, base + from + "\\Environment", "A"), "1");
  // Names that are no single key: nothing moves, nothing goes.
  for (const char* name : {"\\", "x\\y"}) {
    // Each name is tried as the new and as the old one, since a backslash could lead to another
    // key on either side.
    EXPECT_EQ(RenameEnvRegEx(from.c_str(), name, 4), 0) << name;
    EXPECT_EQ(RenameEnvRegEx(name, to.c_str(), 4), 0) << name;
  }
  EXPECT_EQ(reg_get(HKEY_LOCAL_MACHINE, base + from, "QOR"), "C:\\renamed");
  // A backslash as the old name could be taken for the key above, which holds the test environment
  // too. Its value must have survived.
  EXPECT_EQ(reg_get(HKEY_LOCAL_MACHINE, base + g_env, "QOR"), g_root);
  // A taken new name.
  ASSERT_EQ(reg_set(HKEY_LOCAL_MACHINE, base + to, "QOR", "C:\\other"), 0);
  // A name in use is refused, even though its key holds a different directory. The key is then
  // deleted so that the same call can succeed.
  EXPECT_EQ(RenameEnvRegEx(from.c_str(), to.c_str(), 4), 0);
  delete_key(base + to);
  EXPECT_EQ(RenameEnvRegEx(from.c_str(), to.c_str(), 4), 1);
  EXPECT_EQ(reg_get(HKEY_LOCAL_MACHINE, base + to, "QOR"), "C:\\renamed");
  EXPECT_EQ(reg_get(HKEY_LOCAL_MACHINE, base + to + "\\Environment", "A"), "1");
  EXPECT_EQ(reg_get(HKEY_LOCAL_MACHINE, base + from, "QOR"), "<missing>");
  // The old name is free again: renaming back works.
  EXPECT_EQ(RenameEnvRegEx(to.c_str(), from.c_str(), 4), 1);
  EXPECT_EQ(reg_get(HKEY_LOCAL_MACHINE, base + from + "\\Environment", "A"), "1");
  delete_key(base + to);
  delete_key(base + from);
}

// The rights the library asked for, in the order of the calls. Tests clear it before the action
// they look at.
std::vector<std::string> g_rights;
// Reports success (0) for a right without granting it, so the library goes on to the next one.
NTSTATUS record_right(LSA_HANDLE, PSID, const char* right) {
  g_rights.push_back(right);
  return 0;
}
NTSTATUS no_policy(ACCESS_MASK, LSA_HANDLE* policy) {
  *policy = nullptr;
  return static_cast<NTSTATUS>(0xC0000022L);  // access denied
}

// The policy is still opened and the account still looked up by the system; the replacement takes
// over the granting alone. Id 1 gets five rights and id 4 the logon right, and the order is
// compared too.
TEST_F(SvcKit, AccountRightsThroughTheSeam) {
  // Wine's policy store keeps no account rights: the seam records them.
  char user[256];
  DWORD size = sizeof user;
  ASSERT_TRUE(GetUserNameA(user, &size));
  svc_seams()->add_right = record_right;
  g_rights.clear();
  // The account is accepted both as ".\name" and as the bare name, as the second call shows.
  EXPECT_EQ(AssignServicePrivileges(1, (std::string(".\\") + user).c_str()), 0u);
  EXPECT_EQ(g_rights, (std::vector<std::string>{"SeServiceLogonRight", "SeTcbPrivilege",
                                                "SeAssignPrimaryTokenPrivilege",
                                                "SeImpersonatePrivilege",
                                                "SeCreateGlobalPrivilege"}));
  g_rights.clear();
  EXPECT_EQ(AssignServicePrivileges(4, user), 0u);
  EXPECT_EQ(g_rights, std::vector<std::string>{"SeServiceLogonRight"});
  // Installing with an account gives the rights first.
  g_rights.clear();
  const std::string logic = service("TolmLogicService");
  // The five rights recorded afterwards are those of id 1, so the install derived the service from
  // its name.
  EXPECT_EQ(InstallService(logic.c_str(), "logic", (g_bin + "\\loginhost.exe").c_str(), nullptr,
                           SERVICE_DEMAND_START, user, "pw"),
            0u);
  EXPECT_EQ(g_rights.size(), 5u);
  get_rid_of(logic);
  EXPECT_NE(AssignServicePrivileges(1, "no-such-account-here"), 0u);
  // Without a policy handle nothing was granted: that is an error.
  svc_seams()->open_policy = no_policy;
  // The status given by no_policy has to come out as the matching Windows error code.
  EXPECT_EQ(AssignServicePrivileges(1, user), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  svc_seams()->open_policy = nullptr;
  svc_seams()->add_right = nullptr;
}

// Answers for "D:" in exactly this form, a capital letter and a colon without a backslash; other
// drives count as not connected.
bool mapped_d(const char* drive, std::string* remote) {
  if (std::strcmp(drive, "D:") != 0) return false;
  *remote = "\\\\files\\share";
  return true;
}

// The results are 0 for a path that was translated, 1 for one that is not on a connected drive,
// which includes a path already in network form, and 122 (ERROR_INSUFFICIENT_BUFFER) when it does
// not fit.
TEST_F(SvcKit, NetworkPaths) {
  char out[64];
  // The real call: drive C: of the prefix is no network connection.
  EXPECT_EQ(GetNetWorkPath("C:\\windows\\x.exe", out, sizeof out), 1);
  EXPECT_EQ(GetNetWorkPath("\\\\srv\\share\\x.exe", out, sizeof out), 1);
  // Wine maps no network drives: the seam plays drive D: mapped to a share.
  svc_seams()->drive_connection = mapped_d;
  // The share replaces "D:" and the rest of the path follows unchanged. The result has 28
  // characters and needs 29 bytes, so the 20 offered next are too few.
  EXPECT_EQ(GetNetWorkPath("D:\\envs\\bin\\x.exe", out, sizeof out), 0);
  EXPECT_STREQ(out, "\\\\files\\share\\envs\\bin\\x.exe");
  EXPECT_EQ(GetNetWorkPath("D:\\envs\\bin\\x.exe", out, 20), 122);
  svc_seams()->drive_connection = nullptr;
}

// Knows the one computer "node2" and hands out a key the caller has to close. For others it
// returns ERROR_BAD_NETPATH, which is the 53 in the report checked below.
LONG fake_remote(const char* computer, HKEY* key) {
  if (std::strcmp(computer, "node2") != 0) return ERROR_BAD_NETPATH;
  return RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\QorSvcTest\\node2", 0, nullptr, 0, KEY_ALL_ACCESS,
                         nullptr, key, nullptr);
}

TEST_F(SvcKit, GlobalServiceDirectoryOfAnotherComputer) {
  // Wine offers no remote registry: the seam plays node2's machine hive as
  // a key of this user.
  svc_seams()->connect_registry = fake_remote;
  const std::string node = "Software\\QorSvcTest\\node2";
  // Without a configured directory the default is built from the drive of the remote SystemRoot:
  // "Q:" here appears again in the expected path. The view is 0 because the key lies in the user's
  // hive.
  reg_set(HKEY_CURRENT_USER, node + "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot",
          "Q:\\WINNT", 0);
  char dir[1024];
  ASSERT_EQ(GetTolmServiceDirEx("node2", dir, sizeof dir, 4), 1);
  EXPECT_STREQ(dir, "Q:\\Tarvex\\Dorvik\\commonx86");
  // A configured directory takes precedence over the default, and the program path below is then
  // built from it.
  reg_set(HKEY_CURRENT_USER, node + "\\SOFTWARE\\Tolm", "GenericServiceDirectory", "Q:\\svc", 0);
  ASSERT_EQ(GetTolmServiceDirEx("node2", dir, sizeof dir, 4), 1);
  EXPECT_STREQ(dir, "Q:\\svc");
  char path[1024];
  ASSERT_EQ(TolmSvcPathGetEx(6, nullptr, path, sizeof path, "node2", 4), 1);
  EXPECT_STREQ(path, "Q:\\svc\\bin\\appmgr.exe");
  std::size_t at = journal_size();
  // Two things are expected of an unknown computer: the result 0 and a report that names the call,
  // the computer and the error.
  EXPECT_EQ(GetTolmServiceDirEx("node3", dir, sizeof dir, 4), 0);
  EXPECT_NE(journal_since(at).find("Failed to get generic tolm directory. The error is: "
                                   "GetDefaultGlobalTolmDirectory: RegConnectRegistry ('node3') "
                                   "failed (last error= 53)"),
            std::string::npos)
      << journal_since(at);
  // The program path goes on with an empty directory.
  ASSERT_EQ(TolmSvcPathGetEx(1, nullptr, path, sizeof path, "node3", 4), 1);
  EXPECT_STREQ(path, "\\bin\\loginhost.exe");
  HKEY k;
  // Removes the played hive from the user's registry: first what is below the key, then the key
  // itself.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\QorSvcTest", 0, KEY_ALL_ACCESS, &k) == 0) {
    RegDeleteTreeA(k, nullptr);
    RegCloseKey(k);
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QorSvcTest");
  svc_seams()->connect_registry = nullptr;
  // Cleared besides the seam, so that no later registry access in this process is led to the
  // deleted key.
  al_reg_set_connect_hook(nullptr);
}

// Fixes the form of an entry. The heading has the two numbers of the call and the length of the
// text, which follows on the next line: "svckit.dll (s.cpp:7): a", a line feed and "b" are 25
// characters. The environment in brackets adds 10 and makes it 35. The line feed after the text is
// not counted.
TEST_F(SvcKit, LocatedReportsInTheJournal) {
  struct Case {
    bool with_env;
    const char* entry;
  };
  const Case cases[] = {
      {false, "70 1 25\nsvckit.dll (s.cpp:7): a\nb\n"},
      {true, "70 1 35\nsvckit.dll [e1 C:\\q] (s.cpp:7): a\nb\n"},
  };
  for (const Case& c : cases) {
    std::size_t at = journal_size();
    int taken = c.with_env
                    ? TolmMsgReportEventExtraWithEnv("e1", "C:\\q", "svckit.dll", "s.cpp", 7, 70, 1, "a\nb")
                    : TolmMsgReportEventExtra("svckit.dll", "s.cpp", 7, 70, 1, "a\nb");
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(journal_since(at), c.entry);
  }
  // Null texts count as empty.
  std::size_t at = journal_size();
  // The fixed signs remain: a blank, "(:0):" and another blank make the 7 characters of the
  // heading.
  TolmMsgReportEventExtra(nullptr, nullptr, 0, 70, 1, nullptr);
  EXPECT_EQ(journal_since(at), "70 1 7\n (:0): \n");
}

std::vector<std::string> g_managers;
// Notes the computer asked for and opens the local manager. A null pointer is noted as "(this)",
// to tell it from an empty name that was passed on as it stood.
SC_HANDLE local_for_remote(const char* computer, DWORD access) {
  g_managers.push_back(computer ? computer : "(this)");
  return OpenSCManagerA(nullptr, nullptr, access);
}

TEST_F(SvcKit, AnotherComputersServiceManagerThroughTheSeam) {
  // Wine reaches no other computer's service manager: the seam answers
  // with this one's and records whose was asked for.
  svc_seams()->open_manager = local_for_remote;
  g_managers.clear();
  const std::string shm = service("TolmSharedMemory");
  DWORD state = 0;
  // The computer is the fourth argument here and the third of ChangeService.
  ASSERT_EQ(TolmSvcCmd(3, g_env.c_str(), 0, "node2", 0, 0, nullptr, nullptr, 4, &state), 0u);
  EXPECT_EQ(config_of(shm).start_type, static_cast<DWORD>(SERVICE_DEMAND_START));
  EXPECT_EQ(ChangeService(shm.c_str(), "shm", "node2", SERVICE_AUTO_START, nullptr, nullptr), 0u);
  EXPECT_EQ(config_of(shm).start_type, static_cast<DWORD>(SERVICE_AUTO_START));
  // An empty computer name is this computer.
  ASSERT_EQ(TolmSvcCmd(3, g_env.c_str(), 3, "", 0, 0, nullptr, nullptr, 4, &state), 0u);
  // One entry for each library call. config_of and installed open the manager themselves and leave
  // no trace here.
  EXPECT_EQ(g_managers, (std::vector<std::string>{"node2", "node2", "(this)"}));
  svc_seams()->open_manager = nullptr;
  EXPECT_FALSE(installed(shm));
}

const char* g_probe_seen = nullptr;
// Notes the name its thread has during the call and returns its argument as a number, so the test
// can see that both argument and result are passed through.
DWORD WINAPI probe_routine(void* arg) {
  g_probe_seen = GetThreadName();
  return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(arg));
}

// Needs no test environment and so does not use the fixture. The calls give the thread a name for
// the time of the routine and put the former one back: first none, then "main".
TEST(SvcThreadNames, NamedCalls) {
  EXPECT_STREQ(GetThreadName(), "unknown thread");
  auto routine = probe_routine;
  const char*& seen = g_probe_seen;
  EXPECT_EQ(CallNamedThreadStartRoutine("worker", routine, reinterpret_cast<void*>(42)), 42u);
  EXPECT_STREQ(seen, "worker");
  EXPECT_STREQ(GetThreadName(), "unknown thread");
  // Returns the name that was set before, which is null as long as there is none, although
  // GetThreadName shows "unknown thread" for it.
  EXPECT_EQ(SetThreadName("main"), nullptr);
  EXPECT_EQ(CallNamedSvcRunFun("run", routine, nullptr), 0u);
  EXPECT_STREQ(GetThreadName(), "main");
  // Null takes the name away again, so the test leaves its thread as it found it.
  EXPECT_STREQ(SetThreadName(nullptr), "main");
}

}  // namespace
