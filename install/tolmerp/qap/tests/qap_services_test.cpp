// The environment and its services under Wine through the real
// registration, cluster and login service libraries: Wine's service
// manager with the scripted test service under the table's program names,
// the test prefix's registry in both views and the cluster layer driven
// by a scenario file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qap.h"
#include "qap_int.h"
#include "qap_svc.h"
#include "qortest.h"
#include "rlaunchcfg_api.h"

namespace {

using qortest::read_file;
using qortest::write_file;

// Set once by SetUpTestSuite and then read by the helpers below, so service_name() and the tests
// work only after the suite's set-up has run. The roots and the environment name carry the process
// id, which keeps their folders, keys and service names apart from those of another run that is
// active at the same time.
std::string g_here, g_root, g_root64, g_env, g_user, g_local;

// The tests name a registry view by a number: 2 is the 64-bit view, and a different number, in
// these tests 4, is the 32-bit one. Do not mix this up with the InstallType values: an environment
// found in view 4 has InstallType "2" below, and one in view 2 has "4".
REGSAM access_of(int view) { return view == 2 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

// Failures come back as text, so a test can compare them directly: "<nokey>" when the key cannot
// be opened, "<missing>" when the value cannot be read, which includes one longer than 2047 bytes.
// TolmValue relies on both starting with '<'.
std::string reg_get(const std::string& key, const char* value, int view) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | access_of(view), &k))
    return "<nokey>";
  // The buffer starts out zeroed and one byte is held back from the size, because the registry may
  // hold a string without its terminating NUL. The text therefore ends inside the buffer whatever
  // was stored.
  char text[2048] = "";
  DWORD size = sizeof text - 1, type = 0;
  const LSTATUS rc =
      RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(k);
  return rc ? "<missing>" : text;
}
void reg_put(const std::string& key, const char* value, const std::string& text, int view) {
  HKEY k;
  // Creates missing parent keys as well. An ASSERT in a void helper returns from the helper alone,
  // so the calling test carries on after a failed create and shows the damage in its later checks.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS | access_of(view), nullptr, &k, nullptr),
            0);
  // The size counts the terminating NUL, as REG_SZ data should.
  RegSetValueExA(k, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(k);
}
// A missing key or value is accepted silently, so clean-up code can call this without knowing how
// far the test came.
void reg_unset(const std::string& key, const char* value, int view) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | access_of(view), &k))
    return;
  RegDeleteValueA(k, value);
  RegCloseKey(k);
}
void delete_key(const std::string& key, int view) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | access_of(view), &k) ==
      0) {
    // With a null subkey this empties the opened key but leaves the key itself. RegDeleteKeyExA
    // below refuses a key that still has subkeys, so the tree has to go first and the handle has
    // to be closed before the last step.
    RegDeleteTreeA(k, nullptr);
    RegCloseKey(k);
  }
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), access_of(view), 0);
}
bool key_exists(const std::string& key, int view) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | access_of(view), &k))
    return false;
  RegCloseKey(k);
  return true;
}
std::string env_key(const std::string& env) { return "SOFTWARE\\Tolm\\" + env; }

// A value under SOFTWARE\Tolm in one view while a test runs.
class TolmValue {
 public:
  // Keeps the pointer to the name, not a copy, so the name must outlive the object; the tests pass
  // string literals. The old value is read here, before set() can change it.
  TolmValue(const char* name, int view) : name_(name), view_(view) {
    before_ = reg_get("SOFTWARE\\Tolm", name, view);
  }
  void set(const std::string& text) { reg_put("SOFTWARE\\Tolm", name_, text, view_); }
  // Puts the old state back even when an ASSERT leaves the test early. A '<' at the front is one
  // of reg_get's markers, so the value was not there before and is deleted again. An old value
  // that was empty has NUL at index 0 and is written back as an empty string.
  ~TolmValue() {
    if (before_[0] == '<')
      reg_unset("SOFTWARE\\Tolm", name_, view_);
    else
      reg_put("SOFTWARE\\Tolm", name_, before_, view_);
  }

 private:
  const char* name_;
  int view_;
  std::string before_;
};

// Asks the library for the name, so the tests follow its own naming of ids 1, 3 and 4 instead of
// repeating it. The name stays empty if the library writes none.
std::string service_name(int id) {
  char name[260] = "";
  QapGetTolmERPServiceName(id, g_env.c_str(), name, sizeof name, nullptr, 0, nullptr);
  return name;
}
std::string binary_path(const std::string& name) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE s = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_CONFIG);
  std::string path;
  if (s) {
    DWORD needed = 0;
    // The first call has no buffer and is meant to fail; it reports the number of bytes needed.
    // The second call then fills a buffer of that size. The path pointer in the result points into
    // this buffer, so the text is copied to the string while the buffer still lives.
    QueryServiceConfigA(s, nullptr, 0, &needed);
    std::vector<char> buffer(needed + 1);
    auto* q = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
    if (QueryServiceConfigA(s, q, needed, &needed) && q->lpBinaryPathName)
      path = q->lpBinaryPathName;
    CloseServiceHandle(s);
  }
  CloseServiceHandle(manager);
  return path;
}
// Brings a service down and removes it whatever state a test left it in; a service that does not
// exist is skipped.
void remove_service(const std::string& name) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE s = OpenServiceA(manager, name.c_str(), SERVICE_ALL_ACCESS);
  if (s) {
    SERVICE_STATUS st;
    ControlService(s, SERVICE_CONTROL_STOP, &st);
    // Waits until the state is 1, SERVICE_STOPPED, for at most 100 times 100 ms, about 10 seconds.
    // Windows only marks a service for deletion while it still runs, so deleting it too early
    // would leave its name occupied.
    for (int i = 0; i < 100 && QapIsServiceRunning(name.c_str(), nullptr) != 1; ++i) Sleep(100);
    DeleteService(s);
    CloseServiceHandle(s);
  }
  CloseServiceHandle(manager);
}
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search goes on one character after each hit, so overlapping hits count too: "aa" is found
  // twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Folders, environment name and services belong to the whole suite, while the context and the
// temporary directory with its log are new for each test. Registry keys and services can outlive a
// test, so a test that needs the environment registers it itself instead of relying on the one
// before.
class Services : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    g_here = path;
    g_here = g_here.substr(0, g_here.find_last_of('\\'));
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string pid = std::to_string(GetCurrentProcessId());
    g_root = std::string(temp) + "qapsvc_" + pid;
    g_root64 = g_root + "x64";
    // Both roots get the same tree, so a test can point the 32-bit and 64-bit directory values at
    // different folders and tell from a service's program path which one the library read.
    for (const std::string& root : {g_root, g_root64}) {
      CreateDirectoryA(root.c_str(), nullptr);
      CreateDirectoryA((root + "\\bin").c_str(), nullptr);
      CreateDirectoryA((root + "\\lib").c_str(), nullptr);
      CreateDirectoryA((root + "\\lib\\user").c_str(), nullptr);
      // One scripted service program stands under each of the three names, so what the service
      // manager starts is under the tests' control. The tests below script memhub for service 4
      // and loginhost for service 1.
      for (const char* program : {"memhub.exe", "taskrun.exe", "loginhost.exe"})
        CopyFileA((g_here + "\\svc_testservice.exe").c_str(),
                  (root + "\\bin\\" + program).c_str(), FALSE);
      // The libraries go next to the copied programs, because the loader looks in a program's own
      // folder.
      for (const char* dll : {"svckit.dll", "Tolmmsg.dll"})
        CopyFileA((g_here + "\\" + dll).c_str(), (root + "\\bin\\" + dll).c_str(), FALSE);
    }
    g_env = "qapsvc" + pid;
    char user[256];
    DWORD size = sizeof user;
    GetUserNameA(user, &size);
    g_user = user;
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD n = sizeof name;
    GetComputerNameA(name, &n);
    g_local = name;
    // No cluster unless a test names a scenario.
    SetEnvironmentVariableA("QCLUSTER_SCENARIO", nullptr);
    // The normal limit for the suite. Tests that lower it to "1" to cut a wait short set it back
    // to "20" themselves.
    SetEnvironmentVariableA("SVCKIT_WAIT_LIMIT", "20");
  }
  // Removes what a failed test may have left: the services first, then the environment's key in
  // both views, as the tests register in either. The root folders stay on disk, so a later run
  // that gets the same process id finds them again.
  static void TearDownTestSuite() {
    for (int id : {3, 4, 1}) remove_service(service_name(id));
    delete_key(env_key(g_env), 4);
    delete_key(env_key(g_env), 2);
  }
  void SetUp() override {
    // The context is zeroed before the two init calls, so that their defaults stand and fields
    // they do not touch are 0. The log is opened last, because it is written in TmpDir, which has
    // to be filled in by then.
    std::memset(ctx_.get(), 0, sizeof *ctx_);
    QapInitQapData(c());
    QapInitInstInfo(c());
    qap::copy_to(c()->ProductName, "Qor");
    qap::copy_to(c()->Clan, "EN");
    qap::copy_to(c()->TmpDir, dir_.path().string());
    qap::copy_to(c()->Environment, g_env);
    qap::copy_to(c()->QorPath, g_root);
    qap::copy_to(c()->User, g_user);
    qap::copy_to(c()->Hostname, g_local);
    c()->OSType = 1;
    c()->SetupType = 0;
    SetEnvironmentVariableA("QAP_DEBUG", "2200");
    ASSERT_EQ(QapLogfileOpen(c()), 0);
    // Shortens the library's pause between attempts from the 3000 ms that TearDown puts back.
    // Twenty pauses then take about 0.4 seconds instead of a minute.
    qap::svc::set_wait_ms(20);
  }
  void TearDown() override {
    QapLogfileClose(0, c());
    QapFreeQapData(c());
    SetEnvironmentVariableA("QAP_DEBUG", nullptr);
    qap::svc::set_wait_ms(3000);
  }
  QapData* c() { return ctx_.get(); }
  // Returns the whole log of this test so far, including lines of earlier steps. A check on one
  // step alone has to compare counts, or cut the text at a length noted before the step.
  std::string log() { return read_file(dir_.path().string() + "\\QorClient.log"); }
  int status(int id) { return StatusOf(id, c()); }
  // These codes differ from the Windows states of QapIsServiceRunning. Here 1 is running and 2 is
  // not installed; there 1 is stopped, 4 is running and 0 is an unknown service.
  static int StatusOf(int id, QapData* ctx) {
    return QapIsTolmERPServiceRunning(id, g_env.c_str(), ctx);
  }
  // The test service's script for PROGRAM (without ".exe"): its record
  // file, emptied.
  std::string script(const char* program, const std::string& extra = "") {
    const std::string record = g_root + "\\" + program + ".record";
    // Deletes the record of earlier starts so that a test reads its own. The script is written
    // under g_root and not under g_root64, and it has to be in place before the service is
    // started. A later call replaces the whole script, which also drops extra lines such as
    // "ignore=6000".
    DeleteFileA(record.c_str());
    write_file(g_root + "\\bin\\" + program + ".script", "record=" + record + "\n" + extra);
    return record;
  }
  bool reaches(int id, int want) {
    // Polls 200 times with 100 ms between, so it gives up after about 20 seconds. The wanted value
    // is a Windows service state, 1 for stopped or 4 for running.
    for (int i = 0; i < 200; ++i) {
      if (QapIsServiceRunning(service_name(id).c_str(), nullptr) == want) return true;
      Sleep(100);
    }
    return false;
  }

  std::unique_ptr<QapData> ctx_ = std::make_unique<QapData>();
  qortest::TempDir dir_;
};

TEST_F(Services, EnvironmentRegisteredAgainAfterCleanup) {
  // The second argument chooses the view: 0 registers in the 32-bit view and 1 in the 64-bit one.
  // SetupType does not, as the registrations near the end still have SetupType 2 and land in view
  // 4.
  ASSERT_EQ(QapRegisterTolmERPEnvironment(0, 0, c()), 0) << log();
  EXPECT_EQ(reg_get(env_key(g_env), "QOR", 4), g_root);
  EXPECT_EQ(reg_get(env_key(g_env), "InstallType", 4), "2");
  char root[260];
  std::string upper = g_env;
  // The lookup has to find the name whatever its case. The cast to unsigned char is needed because
  // toupper is undefined for negative values.
  for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(QapGetTolmERPEnvPathname(upper.c_str(), root, c()), 0);
  EXPECT_EQ(std::string(root), g_root);
  // Registered already: unregistered first, then registered in the other
  // view with the new values.
  c()->SetupType = 2;
  ASSERT_EQ(QapRegisterTolmERPEnvironment(0, 1, c()), 0) << log();
  EXPECT_NE(log().find("Cleanup environment"), std::string::npos);
  EXPECT_FALSE(key_exists(env_key(g_env), 4));
  EXPECT_EQ(reg_get(env_key(g_env), "InstallType", 2), "4");
  // The walk by index reaches it and ends with 2.
  char name[260];
  int type = -1, found = -1, i = 0;
  // The limit of 100000 keeps a walk that never ends from hanging the test. After the loop i is
  // the first index without an environment, which the check below asks for once more to see the
  // result 2.
  for (; i < 100000 && QapGetTolmERPEnvironment(i, name, root, &type, c()) == 0; ++i)
    if (g_env == name) found = type;
  EXPECT_EQ(found, 4);
  EXPECT_EQ(QapGetTolmERPEnvironment(i, name, root, &type, c()), 2);
  // An unknown name gives 2 and also clears the output, which still held a root from the walk.
  EXPECT_EQ(QapGetTolmERPEnvPathname("nosuchenvironment", root, c()), 2);
  EXPECT_STREQ(root, "");
  EXPECT_NE(log().find("environment not found"), std::string::npos);
  // Names and roots at their limits; a root the walk cannot hand out makes
  // the environment unknown to it, and registering it again fails plainly.
  const std::string name49 = g_env + std::string(49 - g_env.size(), 'n');
  const std::string root499(499, 'r');
  qap::copy_to(c()->Environment, name49);
  qap::copy_to(c()->QorPath, root499);
  ASSERT_EQ(QapRegisterTolmERPEnvironment(0, 0, c()), 0) << log();
  EXPECT_EQ(reg_get(env_key(name49), "QOR", 4), root499);
  // The call finds the environment by the walk before it unregisters it. The walk does not give
  // out the 499-character root, so nothing is unregistered, the key is then found in place and the
  // call ends with -1700.
  EXPECT_EQ(QapRegisterTolmERPEnvironment(0, 0, c()), -1);
  EXPECT_EQ(int{c()->ErrorNr}, -1700);
  EXPECT_NE(log().find(name49 + " already exists"), std::string::npos) << log();
  // The suite's clean-up knows g_env alone, so this key has to be removed here.
  delete_key(env_key(name49), 4);
  qap::copy_to(c()->Environment, g_env);
  qap::copy_to(c()->QorPath, g_root);
  // g_env is still registered in the 64-bit view from above. This call unregisters it there and
  // registers it in the 32-bit view.
  ASSERT_EQ(QapRegisterTolmERPEnvironment(0, 0, c()), 0);
  EXPECT_EQ(reg_get(env_key(g_env), "QOR", 4), g_root);
}

TEST_F(Services, LogicServiceWithItsLoginParameters) {
  TolmValue global(("GenericServiceDirectory"), 4), global64("GenericServiceDirectory", 2);
  global.set(g_root);
  global64.set(g_root64);
  script("loginhost");
  const std::string logic = service_name(1);
  // A service left from before would make the enable call below do nothing, so the test starts
  // without one.
  remove_service(logic);
  // The parameters before: rexec off, another port. What the prefix held
  // is put back at the end.
  TolmLoginParameters p{}, held{};
  TolmLoginGetParametersEx("TolmLogicService", &held, 4);
  // The changed values are chosen to differ from what the library should write. When rexec 1 and
  // port 512 are read back later, they must come from QapEnableSystemServices and cannot be left
  // over.
  p = held;
  p.RexecEnabled = 0;
  p.ListeningPort = 4711;
  // This library reports success with 1, unlike the Qap functions, which return 0.
  ASSERT_EQ(TolmLoginSetParametersEx("TolmLogicService", &p, 4), 1);

  // Makes the library take the service directory from the 64-bit view, which names g_root64. The
  // program path checked below shows that it did.
  c()->InstallableUnitIs64Bit = 1;
  ASSERT_EQ(QapEnableSystemServices(c(), 0), 0) << log();
  EXPECT_NE(log().find("Start QapEnableSystemServices"), std::string::npos);
  EXPECT_NE(log().find("End QapEnableSystemServices"), std::string::npos);
  EXPECT_EQ(QapIsServiceRunning(logic.c_str(), nullptr), 1);
  // The 64-bit view's program.
  EXPECT_NE(binary_path(logic).find(g_root64 + "\\bin\\loginhost.exe"), std::string::npos)
      << binary_path(logic);
  c()->InstallableUnitIs64Bit = 0;
  // Rexec, login and single sign-on on, the rexec port, read back through
  // the login service library.
  int rexec = -1, login = -1, sspi = -1, port = -1;
  ASSERT_EQ(QapTolmLoginGetParameters(&rexec, &login, &sspi, &port, c()), 0);
  EXPECT_EQ(std::vector<int>({rexec, login, sspi, port}), std::vector<int>({1, 1, 1, 512}));
  // In maintenance nothing is changed.
  c()->Maintenance = 1;
  // Returns 0 although it writes nothing, so a caller cannot tell from the result that maintenance
  // held the change back. The next read also shows that null is accepted for values that are not
  // wanted.
  EXPECT_EQ(QapTolmLoginSetParameters(0, 0, 0, 99, c()), 0);
  EXPECT_EQ(QapTolmLoginGetParameters(&rexec, nullptr, nullptr, &port, c()), 0);
  EXPECT_EQ(rexec, 1);
  EXPECT_EQ(port, 512);
  c()->Maintenance = 0;
  // Registered already: nothing is done.
  EXPECT_EQ(QapEnableSystemServices(c(), 0), 0);
  ASSERT_EQ(QapDisableSystemServices(c()), 0) << log();
  EXPECT_EQ(QapIsServiceRunning(logic.c_str(), nullptr), 0);

  // With the installation's account: the service logs on as it.
  qap::copy_to(c()->LogicServiceAccount, ".\\" + g_user);
  qap::copy_to(c()->LogicServicePasswd, "svc-secret");
  const int rc = QapEnableSystemServices(c(), 1);
  // The log is read after the attempt and checked before the result is looked at, so the password
  // must be absent from it whether the registration worked or not.
  const std::string text = log();
  EXPECT_EQ(text.find("svc-secret"), std::string::npos);
  if (rc == 0) {
    EXPECT_EQ(QapIsServiceRunning(logic.c_str(), nullptr), 1);
    EXPECT_EQ(QapDisableSystemServices(c()), 0);
  } else {
    // Wine keeps no account rights: the registration fails with the
    // library's text.
    EXPECT_EQ(int{c()->ErrorNr}, -1700);
    ADD_FAILURE() << "logic service with an account: " << text;
  }
  TolmLoginSetParametersEx("TolmLogicService", &held, 4);
}

TEST_F(Services, StartSkipsStopWaitsRemovalInOrder) {
  TolmValue global("GenericServiceDirectory", 4);
  global.set(g_root);
  // The order matters: the directory value and the environment have to be registered, and the
  // scripts written, before the service is installed and started.
  ASSERT_EQ(QapRegisterTolmERPEnvironment(0, 0, c()), 0) << log();
  const std::string record = script("memhub");
  script("taskrun");
  const std::string user_file = g_root + "\\lib\\user\\u" + g_user;
  DeleteFileA(user_file.c_str());
  DeleteFileA((g_root + "\\lib\\user\\r" + g_user).c_str());

  // Not installed: no start request.
  EXPECT_EQ(status(4), 2);
  // A start that is skipped is not an error: the result is 0 and the status stays 2.
  EXPECT_EQ(QapStartTolmERPService(4, g_env.c_str(), c()), 0);
  EXPECT_EQ(status(4), 2);
  ASSERT_EQ(QapInstallTolmERPServices(c(), 1), 0) << log();
  EXPECT_EQ(QapIsServiceRunning(service_name(4).c_str(), nullptr), 1);
  // No user file of the installing user: no start request.
  EXPECT_EQ(QapStartTolmERPService(4, g_env.c_str(), c()), 0);
  // Gives a start request that should not have been made time to show up in the state and in the
  // service's record.
  Sleep(300);
  EXPECT_EQ(QapIsServiceRunning(service_name(4).c_str(), nullptr), 1);
  EXPECT_EQ(read_file(record), "");
  // With the user's file, either of the two: started.
  for (const char* file : {"u", "r"}) {
    write_file(g_root + "\\lib\\user\\" + file + g_user, "");
    ASSERT_EQ(QapStartTolmERPService(4, g_env.c_str(), c()), 0) << log();
    ASSERT_TRUE(reaches(4, SERVICE_RUNNING));
    EXPECT_EQ(status(4), 1);
    EXPECT_EQ(QapStartTolmERPService(4, g_env.c_str(), c()), 0);  // running: left alone
    ASSERT_EQ(QapStopTolmERPService(4, g_env.c_str(), c()), 0) << log();
    // No polling is needed here, because the stop call returns 0 after the service has stopped.
    EXPECT_EQ(QapIsServiceRunning(service_name(4).c_str(), nullptr), 1);
    DeleteFileA((g_root + "\\lib\\user\\" + file + g_user).c_str());
  }
  // The record is not emptied inside the loop, so two lines stand for two real starts. The extra
  // start call on the running service added none.
  EXPECT_EQ(count_of(read_file(record), "init root="), 2u) << read_file(record);

  // An installed service whose environment is no longer registered:
  // nothing started, and the log says so.
  write_file(user_file, "");
  delete_key(env_key(g_env), 4);
  EXPECT_EQ(QapStartTolmERPService(4, g_env.c_str(), c()), 0);
  EXPECT_NE(log().find("not started: the environment's root is not registered"),
            std::string::npos)
      << log();
  Sleep(300);
  EXPECT_EQ(QapIsServiceRunning(service_name(4).c_str(), nullptr), 1);
  ASSERT_EQ(QapRegisterTolmERPEnvironment(0, 0, c()), 0) << log();

  // Stuck in starting (the start's own wait ends first): 20 waits, then
  // the stop.
  write_file(user_file, "");
  script("memhub", "inithang=5000\n");
  // Ends the start's own wait early, while the service is still starting. The result of that start
  // is ignored, since running out of time is what the step wants.
  SetEnvironmentVariableA("SVCKIT_WAIT_LIMIT", "1");
  QapStartTolmERPService(4, g_env.c_str(), c());
  SetEnvironmentVariableA("SVCKIT_WAIT_LIMIT", "20");
  const std::size_t before = count_of(log(), "QapStatusTolmERPService returns 4");
  const int stopped = QapStopTolmERPService(4, g_env.c_str(), c());
  // The status 4 counted here means starting, not the running state 4 of Windows. Twenty waits
  // with a status query before the first and after each make at least 21 lines, and the count
  // taken before the stop keeps lines of the start out.
  EXPECT_GE(count_of(log(), "QapStatusTolmERPService returns 4") - before, 21u) << log();
  if (stopped != 0) {
    EXPECT_EQ(int{c()->ErrorNr}, -1703);
  }
  // Depending on when the stop request reaches the service, it ends up running or stopped. Both
  // are accepted, and the second stop brings it to a known state for the next step.
  ASSERT_TRUE(reaches(4, SERVICE_RUNNING) || reaches(4, SERVICE_STOPPED));
  QapStopTolmERPService(4, g_env.c_str(), c());
  ASSERT_TRUE(reaches(4, SERVICE_STOPPED));

  // A service that goes on after the stop request: still not stopped
  // after the attempts is a failure.
  script("memhub", "ignore=6000\n");
  SetEnvironmentVariableA("SVCKIT_WAIT_LIMIT", "1");
  ASSERT_EQ(QapStartTolmERPService(4, g_env.c_str(), c()), 0) << log();
  ASSERT_TRUE(reaches(4, SERVICE_RUNNING));
  c()->ErrorNr = 0;
  EXPECT_EQ(QapStopTolmERPService(4, g_env.c_str(), c()), -1) << read_file(g_root + "\\memhub.record");
  EXPECT_EQ(int{c()->ErrorNr}, -1703);
  SetEnvironmentVariableA("SVCKIT_WAIT_LIMIT", "20");
  // The service does stop in the end. The test waits for that, so that the next start does not
  // meet the old process.
  ASSERT_TRUE(reaches(4, SERVICE_STOPPED));
  script("memhub");

  // Unknown ids.
  for (int id : {0, 2, 5, 6, -1}) {
    c()->ErrorNr = 0;
    EXPECT_EQ(QapStartTolmERPService(id, g_env.c_str(), c()), -1) << id;
    EXPECT_EQ(int{c()->ErrorNr}, -1700);
    EXPECT_EQ(QapStopTolmERPService(id, g_env.c_str(), c()), -1) << id;
    // An unknown id gives 0 here, while a known service that is not installed gives 2.
    EXPECT_EQ(QapIsTolmERPServiceRunning(id, g_env.c_str(), c()), 0);
  }

  // Closing the environment on this computer stops the job daemon (not
  // installed here) and then the shared memory service, the result that
  // of the second.
  ASSERT_EQ(QapStartTolmERPService(4, g_env.c_str(), c()), 0);
  ASSERT_TRUE(reaches(4, SERVICE_RUNNING));
  c()->InstallStatus = 0;
  EXPECT_EQ(QapCloseTolmERP(c()), 0) << log();
  EXPECT_TRUE(reaches(4, SERVICE_STOPPED));
  // On this computer closing stops services and leaves InstallStatus as it was.
  EXPECT_EQ(int{c()->InstallStatus}, 0);

  // Removal: the job daemon, the shared memory service, the environment.
  ASSERT_EQ(QapStartTolmERPService(4, g_env.c_str(), c()), 0);
  ASSERT_TRUE(reaches(4, SERVICE_RUNNING));
  // Earlier steps logged stops of service 4 too. Cutting the log at this length leaves the lines
  // of the removal alone, so that the order of the positions means something.
  const std::size_t mark = log().size();
  ASSERT_EQ(QapRemoveTolmERPServices(c()), 0) << log();
  const std::string removal = log().substr(mark);
  const std::size_t jd = removal.find("QapUnRegisterTolmERPService 3 for " + g_env),
                    shm_stop = removal.find("QapStopTolmERPService 4 for " + g_env),
                    shm = removal.find("QapUnRegisterTolmERPService 4 for " + g_env);
  ASSERT_NE(jd, std::string::npos) << removal;
  ASSERT_NE(shm, std::string::npos) << removal;
  EXPECT_LT(jd, shm_stop);
  // Also covers a missing stop line: npos is the largest value, so the comparison would fail.
  EXPECT_LT(shm_stop, shm);
  EXPECT_EQ(status(4), 2);
  EXPECT_FALSE(key_exists(env_key(g_env), 4));
  EXPECT_EQ(QapRemoveTolmERPServices(c()), 0);  // not registered: nothing to do
  DeleteFileA(user_file.c_str());
}

TEST_F(Services, ThousandEnvironmentsFoundByName) {
  // Half in each view; the one looked for comes last in the walk.
  const std::string stem = "qapk" + std::to_string(GetCurrentProcessId()) + "_";
  char number[8];
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(number, sizeof number, "%04d", i);
    reg_put(env_key(stem + number), "QOR", std::string("C:\\k") + number, i < 500 ? 2 : 4);
  }
  char root[260];
  // The checks are EXPECTs on purpose of the loop below: the test goes on after a failure and
  // still deletes its 1000 keys, which the suite's clean-up does not know.
  EXPECT_EQ(QapGetTolmERPEnvPathname((stem + "0999").c_str(), root, c()), 0);
  EXPECT_STREQ(root, "C:\\k0999");
  // The name one past the last is not found, so the walk has to pass through both views before it
  // gives 2.
  EXPECT_EQ(QapGetTolmERPEnvPathname((stem + "1000").c_str(), root, c()), 2);
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(number, sizeof number, "%04d", i);
    delete_key(env_key(stem + number), i < 500 ? 2 : 4);
  }
}

TEST_F(Services, ClusterTakesTheEnvironmentOnAndOffLine) {
  TolmValue global("GenericServiceDirectory", 4);
  global.set(g_root);
  ASSERT_EQ(QapRegisterTolmERPEnvironment(0, 0, c()), 0) << log();
  const std::string record = script("memhub");
  ASSERT_EQ(QapInstallTolmERPServices(c(), 1), 0) << log();
  const std::string scenario = g_root + "\\scenario.txt", journal = g_root + "\\calls.txt";
  const std::string r = "Tarvex Halvane Environment (" + g_env + ")";
  const std::string cluster = "cluster\tQC1\nnode\t" + g_local + "\t0\ngroup\tG1\t0\t" + g_local +
                              "\nresource\t" + r + "\tTarvex Halvane Environment\tG1\t3\t" +
                              g_local + "\nprop\t" + r + "\tEnvironment\t" + g_env + "\n";
  write_file(scenario, cluster);
  write_file(journal, "");
  // The scenario is named after the service has been registered and installed, so those steps ran
  // without a cluster.
  SetEnvironmentVariableA("QCLUSTER_SCENARIO", scenario.c_str());
  SetEnvironmentVariableA("QCLUSTER_JOURNAL", journal.c_str());
  EXPECT_EQ(QapStartTolmERPService(4, g_env.c_str(), c()), 0) << log();
  EXPECT_NE(read_file(journal).find("OnlineResource\t" + r + "\t= 0"), std::string::npos)
      << read_file(journal);
  Sleep(300);
  EXPECT_EQ(read_file(record), "");  // the cluster starts it, not this library
  // On-line refused: -1702 with the cluster library's text.
  write_file(scenario, cluster + "answer\tOnlineResource\t*\t5\t0\n");
  EXPECT_EQ(QapStartTolmERPService(4, g_env.c_str(), c()), -1);
  EXPECT_EQ(int{c()->ErrorNr}, -1702);

  // Running: taken off-line, then stopped.
  SetEnvironmentVariableA("QCLUSTER_SCENARIO", nullptr);
  write_file(g_root + "\\lib\\user\\u" + g_user, "");
  ASSERT_EQ(QapStartTolmERPService(4, g_env.c_str(), c()), 0) << log();
  ASSERT_TRUE(reaches(4, SERVICE_RUNNING));
  write_file(scenario, cluster);
  // Emptied so that the OfflineResource line looked for below can come from this stop alone.
  write_file(journal, "");
  SetEnvironmentVariableA("QCLUSTER_SCENARIO", scenario.c_str());
  EXPECT_EQ(QapStopTolmERPService(4, g_env.c_str(), c()), 0) << log();
  EXPECT_NE(read_file(journal).find("OfflineResource\t" + r), std::string::npos)
      << read_file(journal);
  EXPECT_TRUE(reaches(4, SERVICE_STOPPED));
  SetEnvironmentVariableA("QCLUSTER_SCENARIO", nullptr);
  SetEnvironmentVariableA("QCLUSTER_JOURNAL", nullptr);
  DeleteFileA((g_root + "\\lib\\user\\u" + g_user).c_str());
  EXPECT_EQ(QapRemoveTolmERPServices(c()), 0) << log();
}

TEST_F(Services, RegistryTreesBetweenTheViews) {
  const std::string key = env_key(g_env);
  // Earlier tests may have left the environment registered, and an existing target would change
  // the result of the first copies.
  for (int view : {2, 4}) delete_key(key, view);
  // Nothing to copy is no error.
  EXPECT_EQ(QapCopyQorRegistry(c(), 0, 0), 0);
  EXPECT_FALSE(key_exists(key, 4));
  reg_put(key, "QOR", "C:\\from64", 2);
  reg_put(key + "\\Environment", "A", "1", 2);
  reg_put(key + "\\SharedMemory", "StartAddress", "0x40000000", 2);
  reg_put(key + "\\SharedMemory", "LoadAsUser", "0", 2);
  // From the 64-bit view into the 32-bit one, without the address.
  ASSERT_EQ(QapCopyQorRegistry(c(), 0, 0), 0) << log();
  // The first number lets the copy go into an existing target, the second deletes the source
  // afterwards. With both 0 this is a plain copy into a new key.
  EXPECT_EQ(reg_get(key, "QOR", 4), "C:\\from64");
  EXPECT_EQ(reg_get(key + "\\Environment", "A", 4), "1");
  EXPECT_EQ(reg_get(key + "\\SharedMemory", "LoadAsUser", 4), "0");
  EXPECT_EQ(reg_get(key + "\\SharedMemory", "StartAddress", 4), "<missing>");
  EXPECT_EQ(reg_get(key + "\\SharedMemory", "StartAddress", 2), "0x40000000");
  // An existing target: refused without the option, merged with it; the
  // move empties the source.
  EXPECT_EQ(QapCopyQorRegistry(c(), 0, 0), -1);
  // Added to the source after the first copy, so that its arrival in the other view shows that the
  // merge wrote into the existing key.
  reg_put(key + "\\Environment", "B", "2", 2);
  ASSERT_EQ(QapCopyQorRegistry(c(), 1, 1), 0) << log();
  EXPECT_EQ(reg_get(key + "\\Environment", "B", 4), "2");
  EXPECT_EQ(reg_get(key, "QOR", 2), "<nokey>");  // the key itself goes too
  EXPECT_EQ(reg_get(key + "\\Environment", "A", 2), "<nokey>");
  // The other way for a 64-bit installable unit.
  c()->InstallableUnitIs64Bit = 1;
  // The 64-bit unit turns the direction round, now from the 32-bit view to the 64-bit one. The
  // move above removed the 64-bit key, so the copy needs no merge option.
  ASSERT_EQ(QapCopyQorRegistry(c(), 0, 1), 0);
  EXPECT_EQ(reg_get(key + "\\Environment", "B", 2), "2");
  c()->InstallableUnitIs64Bit = 0;
  // Names that would reach other keys copy nothing.
  for (const char* bad : {"", "a\\b", "..\\x"}) {
    qap::copy_to(c()->Environment, bad);
    // An empty name would make the path the parent key of all environments. Both options are on
    // here, so a name let through would move that whole tree.
    EXPECT_EQ(QapCopyQorRegistry(c(), 1, 1), -1) << bad;
  }
  qap::copy_to(c()->Environment, g_env);
  for (int view : {2, 4}) delete_key(key, view);

  // The printing tree.
  const std::string print = "SOFTWARE\\Tolm\\QvPrint";
  const std::string before64 = reg_get(print, "QapTest", 2);
  reg_put(print, "QapTest", "p", 2);
  ASSERT_EQ(QapCopyQvPrintRegistry(c(), 0, 1), 0);
  EXPECT_EQ(reg_get(print, "QapTest", 4), "p");
  // The printing key is shared and not the test's own, so the test value is removed and the key is
  // left. reg_unset accepts a value that the move has already taken away.
  reg_unset(print, "QapTest", 4);
  reg_unset(print, "QapTest", 2);
}

TEST_F(Services, GlobalDirectoriesInBothViews) {
  // Four guards, one for each value and view the test overwrites, put the prefix's own directories
  // back at the end.
  TolmValue w32("GlobalTolmWindowsDirectory", 4), w64("GlobalTolmWindowsDirectory", 2),
      g32("GenericServiceDirectory", 4), g64("GenericServiceDirectory", 2);
  // Kind 1 selects the Windows directory value; 0 and 7 both lead to the service directory value,
  // so an unfamiliar kind falls back to it. A view64 of 1 goes with view 2 of the helpers.
  const struct {
    int kind, view64;
    const char* value;
    const char* path;
    int view;
  } cases[] = {{1, 0, "GlobalTolmWindowsDirectory", "C:\\gw32", 4},
               {1, 1, "GlobalTolmWindowsDirectory", "C:\\gw64", 2},
               {0, 0, "GenericServiceDirectory", "C:\\gs32", 4},
               {7, 1, "GenericServiceDirectory", "C:\\gs64", 2}};
  for (const auto& k : cases) {
    ASSERT_EQ(QapSetGlobalTolmDirectoryEx(k.kind, k.path, 0, 0, k.view64), 0);
    EXPECT_EQ(reg_get("SOFTWARE\\Tolm", k.value, k.view), k.path);
  }
  // Reading is a loop of its own, after the four writes. With four different paths, a write that
  // went to the wrong value or view would show up here.
  for (const auto& k : cases) {
    char dir[MAX_PATH] = "", error[256] = "";
    ASSERT_EQ(QapGetGlobalTolmDirectoryEx(k.kind, dir, sizeof dir, error, sizeof error, k.view64),
              0);
    EXPECT_STREQ(dir, k.path);
  }
  char dir[MAX_PATH] = "", error[256] = "";
  ASSERT_EQ(QapGetGlobalTolmDirectory(dir, sizeof dir, error, sizeof error), 0);
  // The functions without a kind act like kind 0 in the 32-bit view, so they see the path written
  // by the third case.
  EXPECT_STREQ(dir, "C:\\gs32");
  ASSERT_EQ(QapSetGlobalTolmDirectory("C:\\gs32b"), 0);
  EXPECT_EQ(reg_get("SOFTWARE\\Tolm", "GenericServiceDirectory", 4), "C:\\gs32b");
  EXPECT_EQ(QapGetGlobalTolmDirectory(dir, 0, error, sizeof error), -1);
  EXPECT_EQ(QapSetGlobalTolmDirectory(nullptr), -1);
}

TEST_F(Services, ServiceManagerProgramLocally) {
  const std::string asm_root = g_root + "\\asm";
  CreateDirectoryA(asm_root.c_str(), nullptr);
  CreateDirectoryA((asm_root + "\\bin").c_str(), nullptr);
  // Process ids come again under Wine: what an earlier run left goes.
  for (const char* f : {"Appmgr.exe", "Appmgr.record", "Appmgr.exit"})
    DeleteFileA((asm_root + "\\bin\\" + f).c_str());
  QapLogin& a = c()->ASMLogin;
  qap::copy_to(a.Hostname, g_local);
  qap::copy_to(a.QorPath, asm_root);
  // The values of this login differ from those of the context itself, so that same() would notice
  // if a call left them behind in the context.
  qap::copy_to(a.User, "asmuser");
  qap::copy_to(a.Passwd, "asm-secret");
  a.SecureFtpRexec = 1;
  c()->SecureFtpRexec = 0;
  qap::copy_to(c()->Passwd, "mine");
  const QapData before = *c();
  // Compares whole arrays and not just the text, so a change behind the terminating NUL counts as
  // well.
  auto same = [&] {
    return std::memcmp(c()->QorPath, before.QorPath, sizeof before.QorPath) == 0 &&
           std::memcmp(c()->Hostname, before.Hostname, sizeof before.Hostname) == 0 &&
           c()->SecureFtpRexec == before.SecureFtpRexec &&
           std::memcmp(c()->User, before.User, sizeof before.User) == 0 &&
           std::memcmp(c()->Passwd, before.Passwd, sizeof before.Passwd) == 0;
  };
  // Appmgr.exe is not in the folder yet, so the answer is 0. Copying the program in is what turns
  // it to 1 below.
  EXPECT_EQ(QapAsmServerPresent(c()), 0);
  EXPECT_TRUE(same());
  ASSERT_TRUE(CopyFileA((g_here + "\\qap_appmgr.exe").c_str(),
                        (asm_root + "\\bin\\Appmgr.exe").c_str(), FALSE));
  EXPECT_EQ(QapAsmServerPresent(c()), 1);
  EXPECT_TRUE(same());
  EXPECT_EQ(QapStartAsm(c()), 0) << log();
  EXPECT_EQ(QapStopAsm(c()), 0) << log();
  // One line for each run with its argument, so this also shows that the program was started once
  // for each call.
  EXPECT_EQ(read_file(asm_root + "\\bin\\Appmgr.record"), "-start\n-stop\n");
  EXPECT_NE(log().find("QapStartStopLocalService"), std::string::npos);
  // A program that fails.
  write_file(asm_root + "\\bin\\Appmgr.exit", "3");
  // The program's failure has to come back as -1, and the login's password must not reach the log
  // on this path either.
  EXPECT_EQ(QapStartAsm(c()), -1);
  EXPECT_EQ(log().find("asm-secret"), std::string::npos);
  EXPECT_TRUE(same());
}

TEST_F(Services, WindowsServiceStatesOfUnknownServices) {
  // 0 cannot be confused with a real state, since the Windows service states start at 1.
  EXPECT_EQ(QapIsServiceRunning("qap_no_such_service", nullptr), 0);
  EXPECT_EQ(QapIsServiceRunning(nullptr, nullptr), 0);
}

}  // namespace
