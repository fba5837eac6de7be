// tolmreg.dll under Wine: the test prefix's registry in both views and
// Wine's service manager with the scripted test service copied under the
// table's program names into a test environment.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tolmreg_api.h"
#include "qortest.h"

namespace {

using qortest::read_file;
using qortest::write_file;

// Filled once by SetUpTestSuite: the root directory of the test environment, its "bin" directory,
// the environment's registered name and the directory this test program runs from.
std::string g_root, g_bin, g_env, g_here;

// The library's text for the last failure. Ask for it straight after the call under test, because
// a later library call can replace it.
std::string last_error() {
  char text[1024];
  return GetTolmRegErrorDesc(text, sizeof text);
}

// Views are passed as the library takes them: 2 is the 64-bit registry view, and any other value,
// 4 in these tests, gives the 32-bit one.
REGSAM access_of(int view) { return view == 2 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

// Reads a text value under HKEY_LOCAL_MACHINE. Failures come back as marker texts, so a comparison
// shows what went wrong: "<nokey>" when the key does not open, "<missing>" when the value cannot
// be read. A null VALUE only asks whether the key is there.
std::string reg_get(const std::string& key, const char* value, int view) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | access_of(view), &k))
    return "<nokey>";
  char text[4096] = "";
  // One byte of the zeroed buffer is held back, so the text ends in a NUL even if the stored value
  // has none.
  DWORD size = sizeof text - 1, type = 0;
  LSTATUS rc = RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(k);
  if (!value) return "<key>";
  return rc ? "<missing>" : text;
}

bool key_exists(const std::string& key, int view) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | access_of(view), &k))
    return false;
  RegCloseKey(k);
  return true;
}

// Creates the key with any missing parents, or opens it if it exists, and then sets the value, so
// it serves for adding and for overwriting. SIZE is in bytes and for a text includes the NUL. A
// failed assertion here leaves only this helper, not the calling test.
void reg_put(const std::string& key, const char* value, DWORD type, const void* data, DWORD size,
             int view) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS | access_of(view), nullptr, &k, nullptr),
            0);
  RegSetValueExA(k, value, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(k);
}

// Removes a key with all that is under it and ignores failures, so it may be called for a key that
// is already gone.
void delete_key(const std::string& key, int view) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | access_of(view), &k) ==
      0) {
    // RegDeleteKeyExA refuses a key that still has subkeys, so the tree is emptied first; the null
    // name means the opened key's own contents.
    RegDeleteTreeA(k, nullptr);
    RegCloseKey(k);
  }
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), access_of(view), 0);
}

std::string env_key(const std::string& env) { return "SOFTWARE\\Tolm\\" + env; }

// The names GetRegisterTolmERPEnv walks through, in order.
std::vector<std::string> walk() {
  std::vector<std::string> names;
  char name[260], root[260];
  int type = 0;
  // The walk ends at the first index that is refused. The limit of 100000 only stops the test from
  // hanging if the call never fails.
  for (int i = 0; GetRegisterTolmERPEnv(name, root, &type, i) == 0 && i < 100000; ++i)
    names.push_back(name);
  return names;
}

int position(const std::vector<std::string>& names, const std::string& name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

// The service's current status, or an all-zero one when it cannot be opened. State 0 is no real
// service state, so a missing service never equals a state a test waits for.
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

// Polls every 100 ms for up to 30 seconds, since the service manager changes states after the
// requesting call has returned.
bool reaches(const std::string& name, DWORD state) {
  for (int spent = 0; spent < 30000; spent += 100) {
    if (status_of(name).dwCurrentState == state) return true;
    Sleep(100);
  }
  return false;
}

std::string binary_path(const std::string& name) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE s = OpenServiceA(manager, name.c_str(), SERVICE_QUERY_CONFIG);
  std::string path;
  if (s) {
    DWORD needed = 0;
    // The first call has no buffer and fails on purpose; it only reports the size needed for the
    // second.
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

// Takes a service away whatever state a test left it in; one that is not installed is passed over.
void remove_service(const std::string& name) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE s = OpenServiceA(manager, name.c_str(), SERVICE_ALL_ACCESS);
  if (s) {
    SERVICE_STATUS st;
    ControlService(s, SERVICE_CONTROL_STOP, &st);
    // Deleting a service that still runs only marks it, and it stays until it has stopped, so the
    // stop is awaited first.
    reaches(name, SERVICE_STOPPED);
    DeleteService(s);
    CloseServiceHandle(s);
  }
  CloseServiceHandle(manager);
}

// Sets up one environment directory for the whole suite and cleans up after it. Only the files are
// made here; the test that runs services registers g_env itself, the others register names of
// their own from unique().
class TolmReg : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    g_here = path;
    // Cuts the program's file name and leaves its directory, where the test service and the DLLs
    // are expected.
    g_here = g_here.substr(0, g_here.find_last_of('\\'));
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The process id goes into each name, so runs at the same time do not share directories, keys
    // or services.
    const std::string pid = std::to_string(GetCurrentProcessId());
    g_root = std::string(temp) + "tolmreg_" + pid;
    g_bin = g_root + "\\bin";
    CreateDirectoryA(g_root.c_str(), nullptr);
    CreateDirectoryA(g_bin.c_str(), nullptr);
    // The same test service stands in for all three programs. Only its file name differs, which
    // lets a test see which program an id started.
    for (const char* program : {"memhub.exe", "taskrun.exe", "loginhost.exe"})
      CopyFileA((g_here + "\\svc_testservice.exe").c_str(), (g_bin + "\\" + program).c_str(), FALSE);
    // A program's own directory is searched for its DLLs, so these are placed beside the copies.
    for (const char* dll : {"svckit.dll", "Tolmmsg.dll"})
      CopyFileA((g_here + "\\" + dll).c_str(), (g_bin + "\\" + dll).c_str(), FALSE);
    g_env = "tregsvc" + pid;
  }
  static void TearDownTestSuite() {
    char name[260];
    // Runs even when a test stopped early, and takes away services it left installed. The name
    // call answers nonzero on success, unlike most of the library's calls, which answer 0.
    for (int id : {3, 1, 4})
      if (GetTolmERPServiceName(id, g_env.c_str(), name, sizeof name, nullptr, 0))
        remove_service(name);
    // Comes after the services, and in view 4, the one g_env is registered in.
    delete_key(env_key(g_env), 4);
  }
  std::string unique(const char* stem) {
    return std::string(stem) + std::to_string(GetCurrentProcessId());
  }
};

TEST_F(TolmReg, RegistrationLayoutAndViews) {
  const std::string env = unique("tregv");
  // Only in the 64-bit view: a 32-bit registration is refused all the same.
  ASSERT_EQ(RegisterTolmERPEnv(env.c_str(), "C:\\q64", 7, "1", 2), 0) << last_error();
  // A successful call leaves the error text empty.
  EXPECT_EQ(last_error(), "");
  EXPECT_EQ(reg_get(env_key(env), "QOR", 2), "C:\\q64");
  EXPECT_EQ(reg_get(env_key(env), "InstallType", 2), "7");
  EXPECT_EQ(reg_get(env_key(env) + "\\SharedMemory", "LoadAsUser", 2), "1");
  EXPECT_TRUE(key_exists(env_key(env) + "\\Environment", 2));
  EXPECT_FALSE(key_exists(env_key(env), 4));
  // The name is taken in the other view, and that is enough to refuse it; the check after the
  // message shows that nothing was written to view 4.
  EXPECT_EQ(RegisterTolmERPEnv(env.c_str(), "C:\\q32", 1, "0", 4), -1);
  EXPECT_EQ(last_error(), "QOR with name " + env + " already exists!");
  EXPECT_FALSE(key_exists(env_key(env), 4));

  EXPECT_EQ(AddRegisterEnvVar(env.c_str(), 2, "QOR_TEST_VAR", "v1"), 0) << last_error();
  EXPECT_EQ(reg_get(env_key(env) + "\\Environment", "QOR_TEST_VAR", 2), "v1");
  // Adding a variable uses just the view it is given and does not look for the environment in the
  // other one, unlike the removal below.
  EXPECT_EQ(AddRegisterEnvVar(env.c_str(), 4, "QOR_TEST_VAR", "v1"), -1);
  const std::string text = last_error();
  // Which key is missing in the 32-bit view depends on what the prefix
  // holds already.
  EXPECT_TRUE(text == "Could not open the QOR name registry key for QOR " + env ||
              text == "Could not open Tolm key in registry")
      << text;

  // Removal finds the view the environment lives in.
  EXPECT_EQ(UnRegisterTolmERPEnv(env.c_str()), 0) << last_error();
  EXPECT_FALSE(key_exists(env_key(env), 2));
  ASSERT_EQ(RegisterTolmERPEnv(env.c_str(), "C:\\q32", 1, "0", 4), 0) << last_error();
  // Registered with view 4, the environment must appear there alone; the next call then has to
  // find it without being told the view.
  EXPECT_FALSE(key_exists(env_key(env), 2));
  EXPECT_EQ(UnRegisterTolmERPEnv(env.c_str()), 0) << last_error();
  EXPECT_FALSE(key_exists(env_key(env), 4));
  EXPECT_EQ(UnRegisterTolmERPEnv(env.c_str()), -1);
  EXPECT_EQ(last_error(), "Specified QOR " + env + " does not exist!");
  // A key without a QOR value does not count as registered.
  reg_put(env_key(env), "InstallType", REG_SZ, "1", 2, 4);
  // The key exists but has no QOR value, so removal treats it as not registered. For the same
  // reason the registration after it succeeds on top of the leftover key.
  EXPECT_EQ(UnRegisterTolmERPEnv(env.c_str()), -1);
  EXPECT_EQ(RegisterTolmERPEnv(env.c_str(), "C:\\again", 1, "0", 4), 0) << last_error();
  EXPECT_EQ(UnRegisterTolmERPEnvEx(env.c_str(), 4), 0);
}

TEST_F(TolmReg, NamesThatWouldReachOtherKeysAreRefused) {
  // A properly registered environment whose keys must outlast every refused call below.
  const std::string victim = unique("tregvictim");
  ASSERT_EQ(RegisterTolmERPEnv(victim.c_str(), "C:\\victim", 1, "0", 4), 0) << last_error();
  const struct {
    std::string name;
  } cases[] = {{""}, {victim + "\\Environment"}, {victim + "\\SharedMemory"}, {std::string(259, 'n')},
               {std::string(300, 'n')}, {"\\" + victim}};
  // Each name goes through all four calls. A backslash would lead into the victim's subkeys, the
  // empty name would mean the parent key of all environments, and the long ones are beyond the 255
  // characters a key name may have.
  for (const auto& c : cases) {
    EXPECT_EQ(RegisterTolmERPEnv(c.name.c_str(), "C:\\x", 1, "0", 4), -1) << c.name;
    EXPECT_EQ(UnRegisterTolmERPEnvEx(c.name.c_str(), 4), -1) << c.name;
    EXPECT_EQ(last_error(), "Deletion of environment in the Windows registry failed");
    EXPECT_EQ(UnRegisterTolmERPEnv(c.name.c_str()), -1) << c.name;
    EXPECT_EQ(AddRegisterEnvVar(c.name.c_str(), 4, "V", "x"), -1) << c.name;
  }
  // The key of all environments and the victim's keys are all still there.
  EXPECT_EQ(reg_get(env_key(victim), "QOR", 4), "C:\\victim");
  // The subkeys are checked one by one because two of the names above point straight at them.
  EXPECT_TRUE(key_exists(env_key(victim) + "\\Environment", 4));
  EXPECT_TRUE(key_exists(env_key(victim) + "\\SharedMemory", 4));
  EXPECT_EQ(UnRegisterTolmERPEnvEx(victim.c_str(), 4), 0);
}

TEST_F(TolmReg, EnumerationGoesThe64BitViewFirst) {
  const std::string a = unique("trega"), b = unique("tregb"), longroot = unique("tregl"),
                    numtype = unique("tregn");
  // The 32-bit environment is registered first, so the other one leading the walk cannot come from
  // the order of creation.
  ASSERT_EQ(RegisterTolmERPEnv(b.c_str(), "C:\\b", 2, "0", 4), 0) << last_error();
  ASSERT_EQ(RegisterTolmERPEnv(a.c_str(), "C:\\a", 9, "0", 2), 0) << last_error();
  // A root of 2,000 characters does not fit the caller's 260 bytes: the
  // entry is skipped, never cut. An InstallType that is a number, not a
  // text, and one missing read as their values and 0.
  const std::string huge(2000, 'r');
  // The sizes count the NUL: 2000 characters take 2001 bytes, and "C:\n" in the next line, four
  // characters, takes 5.
  reg_put(env_key(longroot), "QOR", REG_SZ, huge.c_str(), 2001, 4);
  reg_put(env_key(numtype), "QOR", REG_SZ, "C:\\n", 5, 4);
  const std::vector<std::string> names = walk();
  EXPECT_GE(position(names, a), 0);
  // Together with the line above this also proves that the second name was found, because an
  // absent one has position -1.
  EXPECT_LT(position(names, a), position(names, b));
  EXPECT_EQ(position(names, longroot), -1);
  char name[260], root[260];
  // Starts at a value no environment here has, so a call that leaves it unset would show.
  int type = -5;
  ASSERT_EQ(GetRegisterTolmERPEnv(name, root, &type, position(names, a)), 0);
  EXPECT_STREQ(root, "C:\\a");
  EXPECT_EQ(type, 9);
  ASSERT_EQ(GetRegisterTolmERPEnv(name, root, &type, position(names, numtype)), 0);
  // The type was 9 from the call before, so 0 shows that a missing InstallType is written as 0 and
  // does not keep the old value.
  EXPECT_EQ(type, 0);
  // The two nearest indexes outside the list: one before the first and one past the last.
  for (int index : {-1, static_cast<int>(names.size())}) {
    EXPECT_EQ(GetRegisterTolmERPEnv(name, root, &type, index), -1);
    EXPECT_EQ(last_error(), "Could not find a QOR setting with index " + std::to_string(index));
  }
  EXPECT_EQ(UnRegisterTolmERPEnv(a.c_str()), 0);
  EXPECT_EQ(UnRegisterTolmERPEnv(b.c_str()), 0);
  delete_key(env_key(longroot), 4);
  delete_key(env_key(numtype), 4);
}

// Keys a test adds under SOFTWARE\Tolm, removed when it ends however it
// ends.
class AddedKeys {
 public:
  ~AddedKeys() {
    // Keys the test has already deleted are tried again here, which delete_key allows.
    for (const auto& k : keys_) delete_key(env_key(k.first), k.second);
  }
  void add(const std::string& env, const std::string& root, int view) {
    // Noted before anything is written, so a key that was only half set up is removed as well.
    keys_.emplace_back(env, view);
    reg_put(env_key(env), "QOR", REG_SZ, root.c_str(), static_cast<DWORD>(root.size() + 1), view);
    // Numbers the keys from 1 in the order they are added, which gives each environment a type of
    // its own to check.
    const std::string type = std::to_string(keys_.size());
    reg_put(env_key(env), "InstallType", REG_SZ, type.c_str(),
            static_cast<DWORD>(type.size() + 1), view);
  }

 private:
  std::vector<std::pair<std::string, int>> keys_;
};

TEST_F(TolmReg, AThousandEnvironmentsAreReadOneByOne) {
  const std::string stem = unique("tregk") + "_";
  // The prefix may hold other environments, so later totals are compared with this count and not
  // with fixed numbers.
  const std::vector<std::string> before = walk();
  AddedKeys added;
  // Half in each view, the 32-bit half added first; numbered so that the
  // registry's own order is the order they were added in.
  char number[8];
  for (int i = 0; i < 1000; ++i) {
    // Padded to four digits, so the order of the texts is the order of the numbers: "0002" comes
    // before "0010".
    std::snprintf(number, sizeof number, "%04d", i);
    added.add(stem + number, std::string("C:\\k") + number, i < 500 ? 4 : 2);
  }
  std::vector<std::string> ours, roots;
  std::vector<int> types;
  char name[260], root[260];
  int type = 0;
  // Walks by hand instead of with walk(), because the root and type of each environment are
  // compared too.
  for (int i = 0; GetRegisterTolmERPEnv(name, root, &type, i) == 0 && i < 100000; ++i) {
    // Passes over environments that this test did not add.
    if (std::string(name).rfind(stem, 0) != 0) continue;
    ours.push_back(name);
    roots.push_back(root);
    types.push_back(type);
  }
  // Stops the test on a wrong count, since the loop below indexes all 1000 elements.
  ASSERT_EQ(ours.size(), 1000u);
  for (int i = 0; i < 1000; ++i) {
    // The 64-bit view's 500 come first.
    const int n = i < 500 ? 500 + i : i - 500;
    // Position 0 holds number 500, the first one added to the 64-bit view; position 500 holds
    // number 0, the first of the 32-bit view.
    std::snprintf(number, sizeof number, "%04d", n);
    ASSERT_EQ(ours[i], stem + number) << i;
    EXPECT_EQ(roots[i], std::string("C:\\k") + number);
    // Number n was the (n + 1)th key added, and add() counts from 1.
    EXPECT_EQ(types[i], n + 1);
  }

  // Changes made between two reads are seen by the next one: a root that
  // no longer fits is skipped, a removed environment is gone, a new one is
  // there.
  const std::string second = stem + "0501", removed = stem + "0002", late = stem + "late";
  const std::string huge(300, 'r');
  // Number 501 was added to the 64-bit view, so the change goes to view 2. Its 300 characters are
  // more than the caller's 260 bytes can hold.
  reg_put(env_key(second), "QOR", REG_SZ, huge.c_str(), 301, 2);
  std::vector<std::string> names = walk();
  EXPECT_EQ(position(names, second), -1);
  // One of the thousand is skipped; its key is still there, only its root no longer fits.
  EXPECT_EQ(names.size(), before.size() + 999);
  delete_key(env_key(removed), 4);
  names = walk();
  EXPECT_EQ(position(names, removed), -1);
  // Two fewer than the thousand now: one skipped and one deleted. The late one added next brings
  // it back to 999.
  EXPECT_EQ(names.size(), before.size() + 998);
  added.add(late, "C:\\late", 4);
  names = walk();
  ASSERT_GE(position(names, late), 0);
  EXPECT_EQ(names.size(), before.size() + 999);
  // The value, not only the key, is what counts: without its QOR value an
  // environment is no longer listed.
  HKEY k;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, env_key(late).c_str(), 0,
                          KEY_ALL_ACCESS | KEY_WOW64_32KEY, &k),
            0);
  RegDeleteValueA(k, "QOR");
  RegCloseKey(k);
  EXPECT_EQ(position(walk(), late), -1);
}

// The global service directory while a test runs: the logic service is a
// system-wide service and finds its program there.
class GlobalDir {
 public:
  // The old value is read in the initializer, before the body overwrites it, so the destructor can
  // put it back.
  explicit GlobalDir(const std::string& dir)
      : before_(reg_get("SOFTWARE\\Tolm", "GenericServiceDirectory", 4)) {
    reg_put("SOFTWARE\\Tolm", "GenericServiceDirectory", REG_SZ, dir.c_str(),
            static_cast<DWORD>(dir.size() + 1), 4);
  }
  ~GlobalDir() {
    // These marker texts from reg_get mean there was no value before, so it is deleted again;
    // writing the marker back would leave it as a directory name.
    if (before_ == "<missing>" || before_ == "<nokey>") {
      HKEY k;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                        &k) == 0) {
        RegDeleteValueA(k, "GenericServiceDirectory");
        RegCloseKey(k);
      }
    } else {
      reg_put("SOFTWARE\\Tolm", "GenericServiceDirectory", REG_SZ, before_.c_str(),
              static_cast<DWORD>(before_.size() + 1), 4);
    }
  }

 private:
  std::string before_;
};

TEST_F(TolmReg, ServicesStartTheProgramsTheIdsName) {
  // Declared first so that it lasts for the whole test and restores the old directory even when an
  // assertion ends it early.
  GlobalDir global(g_root);
  ASSERT_EQ(RegisterTolmERPEnv(g_env.c_str(), g_root.c_str(), 1, "0", 4), 0) << last_error();
  const struct {
    int id;
    const char* program;
  } cases[] = {{4, "memhub"}, {3, "taskrun"}, {1, "loginhost"}};
  // Takes each id through its whole life: not installed, installed, running. The services are left
  // running, because the record files are read only after all three have been through.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    char name[260], display[260];
    ASSERT_EQ(GetTolmERPServiceName(c.id, g_env.c_str(), name, sizeof name, display, sizeof display),
              1);
    const std::string record = g_root + "\\" + c.program + ".record";
    // Wine hands out the same process ids again: a record of an earlier
    // run may still be there.
    DeleteFileA(record.c_str());
    // Written before the start, so that the service finds its instructions and knows which file to
    // record into.
    write_file(g_bin + "\\" + c.program + ".script", "record=" + record + "\n");
    // Status 5 is a service that is not installed; starting it fails and does not install it.
    EXPECT_EQ(StatusTolmERPService(c.id, g_env.c_str()), 5);
    EXPECT_EQ(StartTolmERPService(c.id, g_env.c_str()), -1);
    ASSERT_EQ(RegisterTolmERPService(c.id, g_env.c_str(), 0, nullptr, nullptr, 4), 0)
        << last_error();
    // Shows that the id led to the right program: the registered path has to name the copy made
    // under that file name.
    EXPECT_NE(binary_path(name).find("\\bin\\" + std::string(c.program) + ".exe"),
              std::string::npos)
        << binary_path(name);
    // Status 1 is stopped. A stop request in this state counts as success, as the next line shows.
    EXPECT_EQ(StatusTolmERPService(c.id, g_env.c_str()), 1);
    EXPECT_EQ(StopTolmERPService(c.id, g_env.c_str()), 0);
    EXPECT_EQ(StartTolmERPService(c.id, g_env.c_str()), 0) << last_error();
    // Start may return while the service is still coming up, so the test waits before it expects
    // status 3, running.
    ASSERT_TRUE(reaches(name, SERVICE_RUNNING));
    EXPECT_EQ(StatusTolmERPService(c.id, g_env.c_str()), 3);
    // Running: registration and start leave it alone.
    EXPECT_EQ(RegisterTolmERPService(c.id, g_env.c_str(), 0, nullptr, nullptr, 4), 0);
    // The call answers 0 although it installed nothing; only the text tells that the service was
    // already there.
    EXPECT_EQ(last_error(), "Service with id " + std::to_string(c.id) + " is already installed!");
    EXPECT_EQ(StartTolmERPService(c.id, g_env.c_str()), 0);
    // An active service is not removed. Its program path, however, may be changed while it runs,
    // as the last call of the loop shows.
    EXPECT_EQ(UnRegisterTolmERPService(c.id, g_env.c_str()), -1);
    EXPECT_EQ(last_error(), "Service with id " + std::to_string(c.id) + " is active");
    EXPECT_EQ(ChangeTolmERPServiceBinPath(c.id, g_env.c_str(), 4), 0) << last_error();
  }
  // The programs each started once, the start request of a running
  // service never sent.
  for (const auto& c : cases) {
    const std::string record = read_file(g_root + "\\" + c.program + ".record");
    std::size_t inits = 0;
    // Each start of the program leaves one such entry; moving on by one character after each match
    // keeps find from returning the same one again.
    for (std::size_t at = 0; (at = record.find("init root=", at)) != std::string::npos; ++at)
      ++inits;
    EXPECT_EQ(inits, 1u) << c.program << "\n" << record;
  }
  for (int id : {1, 3, 4}) {
    char name[260];
    ASSERT_EQ(GetTolmERPServiceName(id, g_env.c_str(), name, sizeof name, nullptr, 0), 1);
    EXPECT_EQ(StopTolmERPService(id, g_env.c_str()), 0) << last_error();
    // Awaited because unregistering refuses an active service, and the stop call may return before
    // the service is down.
    EXPECT_TRUE(reaches(name, SERVICE_STOPPED));
    EXPECT_EQ(UnRegisterTolmERPService(id, g_env.c_str()), 0) << last_error();
    // Status 5 again: the service is gone, and the round ends where it began.
    EXPECT_EQ(StatusTolmERPService(id, g_env.c_str()), 5);
  }
}

TEST_F(TolmReg, UnknownIdsAndUnformedNames) {
  const struct {
    // The library's calls take different arguments. Lambdas without captures convert to this one
    // pointer type, so a single loop can test them all.
    int (*call)(int);
    const char* name;
  } calls[] = {
      {[](int id) { return StartTolmERPService(id, "e1"); }, "StartTolmERPService"},
      {[](int id) { return StopTolmERPService(id, "e1"); }, "StopTolmERPService"},
      {[](int id) { return StatusTolmERPService(id, "e1"); }, "StatusTolmERPService"},
      {[](int id) { return UnRegisterTolmERPService(id, "e1"); }, "UnRegisterTolmERPService"},
      {[](int id) { return ChangeTolmERPServiceBinPath(id, "e1", 4); },
       "ChangeTolmERPServiceBinPath"},
      {[](int id) { return RegisterTolmERPService(id, "e1", 0, nullptr, nullptr, 4); },
       "RegisterTolmERPService"},
  };
  for (const auto& c : calls) {
    EXPECT_EQ(c.call(6), -1) << c.name;
    // The text names the function that was called, so each one must report its own name.
    EXPECT_EQ(last_error(), std::string("Unknown service id (6) in ") + c.name);
  }
  int required = -1;
  // Here 0 means failure and 1 success; the answer itself comes through the pointer.
  EXPECT_EQ(TolmErpServiceRequiresQorName(2, &required), 0);
  EXPECT_EQ(last_error(), "Unknown service id (2) in TolmErpServiceRequiresQorName");
  EXPECT_EQ(TolmErpServiceRequiresQorName(3, &required), 1);
  // Id 3 needs an environment's name and id 1 does not, which fits the test above, where the
  // service of id 1 finds its program through the global directory.
  EXPECT_EQ(required, 1);
  EXPECT_EQ(TolmErpServiceRequiresQorName(1, &required), 1);
  EXPECT_EQ(required, 0);
  char name[260];
  EXPECT_EQ(GetTolmERPServiceName(2, "e1", name, sizeof name, nullptr, 0), 0);
  // The job daemon without an environment: no name can be formed, which
  // is never taken for a state.
  EXPECT_EQ(StartTolmERPService(3, nullptr), -1);
  // State 0 is what is left when no query took place; it is reported as unexpected and not read as
  // stopped.
  EXPECT_EQ(last_error(), "Unexpected state 0 for service id 3");
  // The answer is -1 and not 5: a name that cannot be formed must not look like a service that is
  // simply not installed.
  EXPECT_EQ(StatusTolmERPService(3, nullptr), -1);
  EXPECT_EQ(RegisterTolmERPService(3, nullptr, 0, nullptr, nullptr, 4), -1);
}

}  // namespace
