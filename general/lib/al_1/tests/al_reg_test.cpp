// The registry layer against Wine's real registry, in the build's 64-bit
// prefix so that both views exist. Every test writes under keys named with
// the process id (SOFTWARE\Tolm\RegTest<pid>...) and removes them again;
// the global directory tests set and remove the values of SOFTWARE\Tolm.
// Name and root resolution run in child processes, as both are kept for
// the life of a process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "al_alloc.h"
#include "al_env.h"
#include "al_reg.h"
#include "qortest.h"

namespace {

// The process id keeps runs side by side from sharing keys. A child has another id and would build
// another name, so children get the expected name as an argument.
const std::string& env_name() {
  static const std::string name = "RegTest" + std::to_string(GetCurrentProcessId());
  return name;
}

// Without a subkey the path is that of the environment key itself, where values such as QOR are
// stored.
std::string env_path(const std::string& env, const char* subkey = nullptr) {
  std::string path = std::string("SOFTWARE\\Tolm\\") + env;
  if (subkey) path += std::string("\\") + subkey;
  return path;
}

// Writes a raw value with the plain registry calls, so that the layer is
// read against data it did not write itself.
void put_raw(HKEY root, const std::string& path, const char* name, DWORD type, const void* data,
             DWORD size, REGSAM view) {
  HKEY key;
  ASSERT_EQ(
      RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  // A failed assertion leaves only this helper; the calling test goes on.
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void put_text(HKEY root, const std::string& path, const char* name, const std::string& text,
              REGSAM view = KEY_WOW64_32KEY, DWORD type = REG_SZ) {
  // The stored size includes the NUL, as the registry expects for strings; put_raw is used
  // directly where a test wants it absent. The default is the 32-bit view, so tests that need the
  // other one must name it.
  put_raw(root, path, name, type, text.c_str(), static_cast<DWORD>(text.size() + 1), view);
}

// Removes every key this process made, in both hives and both views.
void remove_test_keys() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      HKEY base;
      if (RegOpenKeyExA(root, "SOFTWARE\\Tolm", 0, KEY_ALL_ACCESS | view, &base) != ERROR_SUCCESS)
        continue;
      // The names are gathered first and deleted afterwards, because deleting a key during the
      // enumeration would shift the indexes and skip its neighbours.
      std::vector<std::string> mine;
      char name[300];
      for (DWORD i = 0;; ++i) {
        // The call overwrites this with the length of the name it returns, so it must be set to
        // the buffer size again on each round.
        DWORD n = sizeof name;
        if (RegEnumKeyExA(base, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
          break;
        // A prefix match, so that keys made by adding to the name, such as those ending in "Copy"
        // or "a", are found as well.
        if (std::string(name).rfind(env_name(), 0) == 0) mine.push_back(name);
      }
      for (const auto& m : mine) {
        // The results are not checked, as a key that is gone already is the wanted state.
        RegDeleteTreeA(base, m.c_str());
        RegDeleteKeyExA(base, m.c_str(), view, 0);
      }
      // These two values belong to the shared key and not to a test key, so they are removed by
      // name. The key itself stays.
      RegDeleteValueA(base, "GlobalTolmWindowsDirectory");
      RegDeleteValueA(base, "GenericServiceDirectory");
      RegCloseKey(base);
    }
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before the test too, so that keys left behind under the same process id cannot change
    // its outcome.
    remove_test_keys();
    // Calls that are given a null environment, or take none, work on this name.
    al_set_env_name(env_name().c_str());
  }
  void TearDown() override { remove_test_keys(); }
};

// ---- name and root, in children -------------------------------------------------

// Sets (or with a null value removes) a variable of this process, and so of
// the children it starts, for one scope.
class ScopedVar {
 public:
  ScopedVar(const char* name, const char* value) : name_(name) {
    SetEnvironmentVariableA(name, value);
  }
  // Removes the variable and does not bring back a value it had before. The name is kept as a
  // pointer, so it must outlive the object.
  ~ScopedVar() { SetEnvironmentVariableA(name_, nullptr); }

 private:
  const char* name_;
};

// ARGS: the expected name, the expected root ("<none>" for none), then "hosted" to switch
// hosted mode on first. Exit 0 when both match, 1 name, 2 root.
QORTEST_CHILD(env_identity) {
  // Has to come before the two lookups below, as their first answer is kept for the life of the
  // process.
  if (args.size() > 2 && args[2] == "hosted") al_set_hosted();
  const std::string root = args[1] == "<none>" ? "" : args[1];
  if (root != get_root_from_module()) return 2;
  if (args[0] != al_get_env_name()) return 1;
  return 0;
}

TEST_F(Registry, EnvironmentNameAndRootResolution) {
  const std::string pid = std::to_string(GetCurrentProcessId());
  const std::string root = "C:\\envs\\e" + pid;
  put_text(HKEY_LOCAL_MACHINE, env_path(env_name()), "QOR", root);
  // A name of 300 characters is treated like an unset one, and "Qor" is used.
  const std::string long_name(300, 'n');
  struct Case {
    const char* qor_name;  // null: not set
    std::string qor;       // empty: not set
    std::string name, expect_root;
  } cases[] = {
      {nullptr, "", "Qor", "<none>"},
      {"Alpha", "", "Alpha", "<none>"},
      {"", "", "Qor", "<none>"},
      {long_name.c_str(), "", "Qor", "<none>"},
      // A root spelt with slashes, another case and a trailing separator is
      // the registered one: its own spelling and its name are taken.
      {nullptr, "c:/ENVS/e" + pid + "/", env_name(), root},
      {nullptr, "C:\\elsewhere" + pid, "Qor", "C:\\elsewhere" + pid},
  };
  for (const Case& c : cases) {
    // Both variables are removed at the end of each round, so no case sees those of the one
    // before, and the hosted runs after the loop see neither.
    ScopedVar name("QOR_NAME", c.qor_name);
    ScopedVar qor("QOR", c.qor.empty() ? nullptr : c.qor.c_str());
    EXPECT_EQ(qortest::run_child("env_identity", {c.name, c.expect_root}), 0)
        << "QOR_NAME=" << (c.qor_name ? c.qor_name : "(unset)") << " QOR=" << c.qor;
  }
  // Hosted in a program outside a "bin" directory: the generic service
  // directory is the root candidate, and its environment gives the name.
  put_text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm", "GenericServiceDirectory", root + "\\");
  // The directory value ends in a backslash but the expected root does not, because the registered
  // spelling is the one returned.
  EXPECT_EQ(qortest::run_child("env_identity", {env_name(), root, "hosted"}), 0);
  // Without a registered root, hosted mode falls back to "Qor".
  put_text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm", "GenericServiceDirectory", "C:\\none" + pid);
  EXPECT_EQ(qortest::run_child("env_identity", {"Qor", "C:\\none" + pid, "hosted"}), 0);
}

// Hosted in a library inside <root>\bin (here the test program itself, run
// from a copy in such a directory): the root comes from the module's place
// and is spelt as the registered environment has it.
TEST_F(Registry, HostedModuleInBinDirectoryGivesTheRoot) {
  qortest::TempDir dir;
  const std::string root = dir.path().string();
  // Written in capitals, so the directory name has to be matched without regard to case.
  const std::filesystem::path bin = dir.path() / "BIN";
  std::filesystem::create_directory(bin);
  // The root is judged by where the running module lies, so the program has to be started from a
  // copy inside the directory.
  char self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  const std::string copy = (bin / "hosted.exe").string();
  ASSERT_TRUE(CopyFileA(self, copy.c_str(), FALSE));
  // Slashes and a trailing separator make this differ from the real path, so the child can only
  // return it by finding the registered environment.
  std::string registered = root + "\\";
  for (char& c : registered)
    if (c == '\\') c = '/';
  put_text(HKEY_LOCAL_MACHINE, env_path(env_name()), "QOR", registered);
  // The root ends in a slash here; a backslash right before the closing quote would escape the
  // quote and spoil the argument split.
  std::string command = "\"" + copy + "\" --qortest-child env_identity \"" + env_name() + "\" \"" +
                        registered + "\" hosted";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(copy.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &si, &pi));
  // If the child is still running after 60 seconds, the exit code read below is that of an active
  // process and not 0, so the test fails. The starting value 99 covers a failed query.
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 0u);
  DeleteFileA(copy.c_str());
}

TEST_F(Registry, RootLookupAndSetByRoot) {
  const std::string root = "C:\\envs\\r" + std::to_string(GetCurrentProcessId());
  put_text(HKEY_LOCAL_MACHINE, env_path(env_name()), "QOR", root);
  char name[AL_ENV_NAME_MAX], out[AL_ENV_ROOT_MAX];
  // A trailing slash on the searched root does not prevent the match.
  ASSERT_NE(reg_find_env_for_root(name, (root + "/").c_str(), AL_REG_VIEW32), nullptr);
  EXPECT_EQ(std::string(name), env_name());
  EXPECT_EQ(reg_find_env_for_root(name, root.c_str(), AL_REG_VIEW64), nullptr)
      << "registered in the 32-bit view only";
  ASSERT_NE(al_reg_get_env_root(env_name().c_str(), out), nullptr);
  EXPECT_EQ(std::string(out), root);
  // A different name is set first, so that a later return to the test's own name can only come
  // from the lookup by root.
  al_set_env_name("Other");
  // A root that is not registered gives 0 and leaves the current name as it was.
  EXPECT_EQ(al_set_env_by_root((root + "\\x").c_str()), 0);
  EXPECT_STREQ(al_get_env_name(), "Other");
  EXPECT_EQ(al_set_env_by_root(root.c_str()), 1);
  EXPECT_EQ(std::string(al_get_env_name()), env_name());
  // An unknown environment returns null and also empties the buffer, which still held the root
  // found above.
  EXPECT_EQ(al_reg_get_env_root("NoSuchEnv", out), nullptr);
  EXPECT_STREQ(out, "");
}

// ---- views and hives -------------------------------------------------------------

TEST_F(Registry, BothViewsAndTheUserHiveFirst) {
  const char* env = env_name().c_str();
  // The same value name is written with a different text in each view, so a read shows which view
  // it used: 4 is the 32-bit view and 2 the 64-bit one.
  ASSERT_TRUE(al_reg_set_product_string(env, "Sub", "v", "thirty-two", AL_REG_MACHINE | 4));
  ASSERT_TRUE(al_reg_set_product_string(env, "Sub", "v", "sixty-four", AL_REG_MACHINE | 2));
  char text[64];
  struct Case {
    int view;
    const char* expect;
  } reads[] = {{4, "thirty-two"}, {2, "sixty-four"}, {0, "thirty-two"}, {5, "thirty-two"}};
  // View 0 names neither view and gets the 32-bit text; 5 adds the user-first bit to 4 and falls
  // through to the machine hive, as no user value exists yet.
  for (const Case& c : reads) {
    ASSERT_TRUE(al_reg_get_product_string(env, "Sub", "v", text, sizeof text, c.view)) << c.view;
    EXPECT_STREQ(text, c.expect) << c.view;
  }
  // A user-hive value wins for reads with bit 1, only for them.
  ASSERT_TRUE(al_reg_set_product_string(env, "Sub", "v", "user", AL_REG_USER_FIRST | 4));
  EXPECT_TRUE(al_reg_get_product_string(env, "Sub", "v", text, sizeof text, 5));
  EXPECT_STREQ(text, "user");
  EXPECT_TRUE(al_reg_get_product_string(env, "Sub", "v", text, sizeof text, 4));
  EXPECT_STREQ(text, "thirty-two");
  // Deleting with the user bit removes only the user value, so the machine value beneath it shows
  // again.
  ASSERT_TRUE(al_reg_delete_value(env, "Sub", "v", AL_REG_USER_FIRST | 4));
  EXPECT_TRUE(al_reg_get_product_string(env, "Sub", "v", text, sizeof text, 5));
  EXPECT_STREQ(text, "thirty-two");
  // Missing values leave the buffer empty.
  std::strcpy(text, "stale");
  EXPECT_FALSE(al_reg_get_product_string(env, "Sub", "absent", text, sizeof text, 5));
  EXPECT_STREQ(text, "");
}

TEST_F(Registry, StringReadsExpandAndDwordsBecomeText) {
  const std::string path = env_path(env_name(), "Values");
  // Larger than a signed 32-bit number can hold; converted as signed it would read -294967296.
  DWORD number = 4000000000u;
  put_raw(HKEY_LOCAL_MACHINE, path, "n", REG_DWORD, &number, 4, KEY_WOW64_32KEY);
  // The expansion reads the environment of this process, so the variable has to exist until the
  // loop has run.
  SetEnvironmentVariableA("REGTEST_DIR", "C:\\d");
  put_text(HKEY_LOCAL_MACHINE, path, "e", "%REGTEST_DIR%\\x", KEY_WOW64_32KEY, REG_EXPAND_SZ);
  // Forty characters do not fit the 32-byte buffer. The read fails with an empty text instead of
  // returning a cut one.
  put_text(HKEY_LOCAL_MACHINE, path, "long", std::string(40, 'l'));
  const std::string bytes = "bin";
  // Three bytes without a NUL. The string read refuses the binary type, while al_reg_query_value
  // below returns the bytes as they are.
  put_raw(HKEY_LOCAL_MACHINE, path, "b", REG_BINARY, bytes.data(), 3, KEY_WOW64_32KEY);
  char text[32];
  struct Case {
    const char* value;
    bool ok;
    const char* expect;
  } cases[] = {
      {"n", true, "4000000000"}, {"e", true, "C:\\d\\x"}, {"long", false, ""}, {"b", false, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(al_reg_query_string(c.value, text, sizeof text, 4, path.c_str()), c.ok) << c.value;
    EXPECT_STREQ(text, c.expect) << c.value;
  }
  SetEnvironmentVariableA("REGTEST_DIR", nullptr);
  // Left uninitialised on purpose of the check below: the text can end after "bin" only if the
  // call clears the remaining five bytes.
  unsigned char raw[8];
  ASSERT_TRUE(al_reg_query_value("b", raw, sizeof raw, 4, path.c_str()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw)), "bin")
      << "the rest of the buffer is cleared";
}

TEST_F(Registry, NumbersAndMultiStrings) {
  // The last argument is the size of the number in bytes. Sizes 4 and 8 are stored, and 2 is
  // refused.
  EXPECT_TRUE(al_reg_set_env_number("Numbers", "d", 0x12345678u, 4));
  // Needs more than 32 bits, so a value cut to four bytes would not compare equal.
  EXPECT_TRUE(al_reg_set_env_number("Numbers", "q", 0x123456789ABCull, 8));
  EXPECT_FALSE(al_reg_set_env_number("Numbers", "x", 1, 2));
  DWORD d = 0;
  std::uint64_t q = 0;
  EXPECT_TRUE(al_reg_get_env_number("Numbers", "d", &d, 4));
  EXPECT_EQ(d, 0x12345678u);
  EXPECT_TRUE(al_reg_get_env_number("Numbers", "q", &q, 8));
  EXPECT_EQ(q, 0x123456789ABCull);

  const char* three[] = {"alpha", "beta", "gamma"};
  ASSERT_TRUE(al_reg_set_env_multi_string("Multi", "m", 3, three));
  char buffer[256];
  const char* pointers[4];
  // Carries the room in the pointer array in and the number of strings out, so it has to be set
  // again before each read.
  int count = 4;
  ASSERT_TRUE(
      al_reg_get_multi_string(nullptr, "Multi", "m", &count, pointers, buffer, sizeof buffer));
  ASSERT_EQ(count, 3);
  // The pointers lead to the separate strings, which is why the buffer is passed along with them
  // and must stay in place while they are used.
  EXPECT_STREQ(pointers[2], "gamma");
  count = 2;
  EXPECT_FALSE(
      al_reg_get_multi_string(nullptr, "Multi", "m", &count, pointers, buffer, sizeof buffer))
      << "more strings than pointers";
  // A set that does not fit 2048 bytes is not written.
  const std::string big(1500, 'b');
  const char* two_big[] = {big.c_str(), big.c_str()};
  EXPECT_FALSE(al_reg_set_env_multi_string("Multi", "m", 2, two_big));
  count = 4;
  ASSERT_TRUE(
      al_reg_get_multi_string(nullptr, "Multi", "m", &count, pointers, buffer, sizeof buffer));
  // The three strings stored earlier are still there, so the refused set did not touch the old
  // value.
  EXPECT_EQ(count, 3);
}

// ---- over-long key paths ---------------------------------------------------------

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

TEST_F(Registry, OverLongKeyPathsAreRefusedNotCut) {
  // A key whose path has exactly 511 characters. Wine's ANSI registry calls
  // take paths of at most 260 characters, so the key is made and checked
  // with the wide calls.
  std::string deep = env_path(env_name());
  while (deep.size() + 101 <= 511) deep += "\\" + std::string(100, 'd');
  // Fills up what the loop left. With a prefix of 25 characters, four rounds of 101 give 429, and
  // a separator with 81 letters makes 511.
  deep += "\\" + std::string(511 - deep.size() - 1, 'e');
  ASSERT_EQ(deep.size(), 511u);
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(deep).c_str(), 0, nullptr, 0,
                            KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // Opens the key with the wide call and closes it again, so no handle is left to get in the way
  // of a later delete.
  auto deep_present = [&] {
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(deep).c_str(), 0, KEY_READ | KEY_WOW64_32KEY,
                      &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  };
  ASSERT_TRUE(deep_present());
  const std::string longer = deep + "\\child";  // cut at 511 it would be DEEP itself
  // The part after the environment key and its separator. The product forms put that prefix back
  // themselves and so arrive at the same over-long path.
  const std::string sub = deep.substr(env_path(env_name()).size() + 1) + "\\child";
  char text[8];
  // The calls run while the array is being filled, in the order written, so both the deletes and
  // the sets are over before the first result is checked.
  struct Case {
    const char* what;
    bool result;
  } cases[] = {
      {"tree delete", al_reg_delete_tree(HKEY_LOCAL_MACHINE, longer.c_str(), AL_REG_VIEW32)},
      {"key delete", al_reg_set_value(nullptr, longer.c_str(), nullptr, nullptr, 0, 0,
                                      AL_REG_MACHINE | AL_REG_VIEW32)},
      {"value set", al_reg_set_value(nullptr, longer.c_str(), "v", "x", 2, REG_SZ,
                                     AL_REG_MACHINE | AL_REG_VIEW32)},
      {"exists", al_reg_key_exists(HKEY_LOCAL_MACHINE, longer.c_str(), AL_REG_VIEW32)},
      {"copy onto", al_reg_copy_tree(HKEY_LOCAL_MACHINE, env_path(env_name()).c_str(),
                                     HKEY_LOCAL_MACHINE, longer.c_str(), 4, 4, true)},
      // The product forms refuse a key and subkey that together do not fit.
      {"product set", al_reg_set_product_string(nullptr, sub.c_str(), "v", "x", 8 | 4)},
      {"product get", al_reg_get_product_string(nullptr, sub.c_str(), "v", text, sizeof text, 4)},
      {"value delete", al_reg_delete_value(nullptr, sub.c_str(), "v", 8 | 4)},
      {"env key delete", al_reg_delete_env_key(sub.c_str())},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.result) << c.what;
  // A path cut at 511 characters would have named this key, and a delete would have removed it.
  EXPECT_TRUE(deep_present()) << "the shorter key stays";
}

// ---- keys: delete, copy ------------------------------------------------------------

TEST_F(Registry, KeyDeleteCopyAndExists) {
  const std::string source = env_path(env_name(), "Source");
  // Values are put at two levels, so that the copy has to go down into a subkey and not just take
  // the top key.
  put_text(HKEY_LOCAL_MACHINE, source, "top", "1");
  put_text(HKEY_LOCAL_MACHINE, source + "\\Child", "inner", "2");
  const std::string target = env_path(env_name() + "Copy");
  // The two numbers are the views of the source and the target: read from the 32-bit view, written
  // to the 64-bit one. The last argument allows merging into a target that exists.
  ASSERT_TRUE(al_reg_copy_tree(HKEY_LOCAL_MACHINE, source.c_str(), HKEY_LOCAL_MACHINE,
                               target.c_str(), 4, 2, false));
  char text[8];
  EXPECT_TRUE(al_reg_query_string("inner", text, sizeof text, 2, (target + "\\Child").c_str()));
  EXPECT_STREQ(text, "2");
  EXPECT_FALSE(al_reg_key_exists(HKEY_LOCAL_MACHINE, target.c_str(), 4)) << "written in view 2";
  EXPECT_FALSE(al_reg_copy_tree(HKEY_LOCAL_MACHINE, source.c_str(), HKEY_LOCAL_MACHINE,
                                target.c_str(), 4, 2, false))
      << "an existing target without merge";
  EXPECT_TRUE(al_reg_copy_tree(HKEY_LOCAL_MACHINE, source.c_str(), HKEY_LOCAL_MACHINE,
                               target.c_str(), 4, 2, true));
  // Without a value name the last component of the path is deleted.
  EXPECT_FALSE(al_reg_set_value(nullptr, target.c_str(), nullptr, nullptr, 0, 0, 8 | 2))
      << "a key with subkeys stays";
  // The child has no subkeys, so the same form of call that just failed on its parent succeeds
  // here.
  EXPECT_TRUE(
      al_reg_set_value(nullptr, (target + "\\Child").c_str(), nullptr, nullptr, 0, 0, 8 | 2));
  EXPECT_FALSE(al_reg_key_exists(HKEY_LOCAL_MACHINE, (target + "\\Child").c_str(), 2));
  // Unlike the delete by path above, the tree delete takes a key together with what lies below it.
  EXPECT_TRUE(al_reg_delete_tree(HKEY_LOCAL_MACHINE, target.c_str(), 2));
  EXPECT_FALSE(al_reg_key_exists(HKEY_LOCAL_MACHINE, target.c_str(), 2));

  // The subkey is made in both hives, because a single call is expected to remove it from each.
  put_text(HKEY_CURRENT_USER, env_path(env_name(), "Gone"), "u", "1");
  put_text(HKEY_LOCAL_MACHINE, env_path(env_name(), "Gone"), "m", "1");
  EXPECT_TRUE(al_reg_delete_env_key("Gone"));
  EXPECT_FALSE(al_reg_key_exists(HKEY_CURRENT_USER, env_path(env_name(), "Gone").c_str(), 4));
  EXPECT_FALSE(al_reg_key_exists(HKEY_LOCAL_MACHINE, env_path(env_name(), "Gone").c_str(), 4));
  EXPECT_FALSE(al_reg_delete_env_key("")) << "the environment itself is not a subkey";
  // The empty subkey named the environment key itself; a sibling still being there shows that the
  // refusal deleted nothing.
  EXPECT_TRUE(al_reg_key_exists(HKEY_LOCAL_MACHINE, source.c_str(), 4));
}

// ---- global directories ----------------------------------------------------------

TEST_F(Registry, GlobalDirectoryFromEitherViewOrTheDefault) {
  char dir[MAX_PATH], error[256];
  char windows[MAX_PATH];
  GetSystemWindowsDirectoryA(windows, sizeof windows);
  // The first two characters, such as "C:", so the expected defaults follow the drive Windows is
  // installed on.
  const std::string drive(windows, 2);
  // Nothing registered, no tolm directory: the common directory of the view.
  struct Default {
    int view;
    std::string expect;
  } defaults[] = {{4, drive + "\\Tarvex\\Dorvik\\commonx86"},
                  {0, drive + "\\Tarvex\\Dorvik\\commonx86"},
                  {2, drive + "\\Tarvex\\Dorvik\\commonx64"}};
  // View 0 gives the same default as the 32-bit view.
  for (const Default& d : defaults) {
    ASSERT_EQ(GetGlobalTolmDirectory(1, dir, sizeof dir, error, sizeof error, d.view), 1);
    EXPECT_EQ(std::string(dir), d.expect) << d.view;
  }
  // The size in the message includes the NUL: on drive C: the default has 26 characters, so 27 are
  // wanted and 10 are there. The call returns 0 instead of a cut path.
  EXPECT_EQ(GetDefaultGlobalTolmDirectory(dir, 10, error, sizeof error, 4), 0);
  EXPECT_EQ(std::string(error), "GetDefaultGlobalTolmDirectory: Buffer aBuffer too small (wanted " +
                                    std::to_string(defaults[0].expect.size() + 1) +
                                    ", have 10 bytes)");
  // A tolm directory under the Windows directory is taken when it exists.
  const std::string tolm = std::string(windows) + "\\tolm";
  // A directory that exists already serves as well, since only its presence matters.
  ASSERT_TRUE(CreateDirectoryA(tolm.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  EXPECT_EQ(GetDefaultGlobalTolmDirectory(dir, sizeof dir, error, sizeof error, 4), 1);
  EXPECT_EQ(std::string(dir), tolm);
  EXPECT_EQ(GetDefaultGlobalTolmDirectory(dir, sizeof dir, error, sizeof error, 2), 1);
  EXPECT_EQ(std::string(dir), drive + "\\Tarvex\\Dorvik\\commonx64") << "no tolmx64 there";
  // Taken away before the registered values are tested, so the directory does not stay behind.
  RemoveDirectoryA(tolm.c_str());

  // A value in one view only serves the other with its suffix adapted.
  ASSERT_EQ(SetGlobalTolmDirectoryEx(1, "D:\\g\\commonx86", 4), 1);
  // The two kinds are stored in opposite views, so each has one view that is read directly and one
  // that has to be served from the other.
  ASSERT_EQ(SetGlobalTolmDirectoryEx(0, "D:\\svc", 2), 1);
  struct Case {
    int kind, view;
    const char* expect;
  } cases[] = {{1, 4, "D:\\g\\commonx86"},
               {1, 2, "D:\\g\\commonx64"},
               {0, 2, "D:\\svc"},
               {0, 4, "D:\\svcx86"}};
  // An ending of x86 becomes x64 for the 64-bit view. A name without such an ending, "D:\svc",
  // gets x86 added for the 32-bit view.
  for (const Case& c : cases) {
    ASSERT_NE(GetGlobalTolmDirectory(c.kind, dir, sizeof dir, error, sizeof error, c.view), 0);
    EXPECT_STREQ(dir, c.expect) << c.kind << " " << c.view;
  }
  // Takes no view and returns the 32-bit form, the same text as kind 0 with view 4.
  EXPECT_NE(get_generic_service_directory(dir, sizeof dir), 0);
  EXPECT_STREQ(dir, "D:\\svcx86");
}

// ---- environment walk ------------------------------------------------------------

TEST_F(Registry, EnvironmentsWalkedSixtyFourBitViewFirst) {
  const std::string a = env_name() + "a", b = env_name() + "b", c = env_name() + "c";
  put_text(HKEY_LOCAL_MACHINE, env_path(a), "QOR", "C:\\a", KEY_WOW64_64KEY);
  put_text(HKEY_LOCAL_MACHINE, env_path(b), "QOR", "C:\\b", KEY_WOW64_32KEY);
  put_text(HKEY_LOCAL_MACHINE, env_path(b), "InstallType", "3", KEY_WOW64_32KEY);
  put_text(HKEY_LOCAL_MACHINE, env_path(c), "NotQor", "x", KEY_WOW64_32KEY);  // skipped
  BOOL wow = FALSE;
  // Being a 32-bit process on a 64-bit system is a precondition: without two separate views, the
  // keys written above would not be told apart.
  ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow) && wow) << "the prefix is not 64-bit";

  auto walk = [&](bool want64, bool want32) {
    std::vector<std::string> seen;
    // The state carries the position from call to call, so it must be set up by al_reg_enum_init
    // before the walk and not be replaced during it.
    AlRegEnumState state;
    if (!al_reg_enum_init(&state, want64, want32)) return seen;
    char name[AL_ENV_NAME_MAX], root[AL_ENV_ROOT_MAX];
    long type = 0;
    int view = 0;
    // Other environments may be registered as well, so only names with the test's prefix are kept.
    // Each entry reads name, root, type and view, and the type is -1 where InstallType is absent,
    // as for a.
    while (al_reg_enum_environments(name, &state, sizeof name, root, sizeof root, &type, &view))
      if (std::string(name).rfind(env_name(), 0) == 0)
        seen.push_back(std::string(name) + "|" + root + "|" + std::to_string(type) + "|" +
                       std::to_string(view));
    return seen;
  };
  // The entry from the 64-bit view comes first, and each entry carries the view it was found in.
  EXPECT_EQ(walk(true, true), (std::vector<std::string>{a + "|C:\\a|-1|2", b + "|C:\\b|3|4"}));
  EXPECT_EQ(walk(false, true), (std::vector<std::string>{b + "|C:\\b|3|4"}));
  EXPECT_EQ(walk(true, false), (std::vector<std::string>{a + "|C:\\a|-1|2"}));
  AlRegEnumState state;
  // With neither view wanted there is nothing to walk, and the setup itself fails.
  EXPECT_FALSE(al_reg_enum_init(&state, false, false));
}

// ---- environment variables and the block ---------------------------------------------

struct Delivered {
  std::vector<std::pair<std::string, std::string>> values;
  std::size_t stop_after = 0;  // 0: never stop
};
// Keeps the pair before deciding, so the one that ends the delivery is recorded too: with
// stop_after 1 exactly one pair is kept. A nonzero return asks the loader to stop.
int collect(void* user, const char* name, const char* value) {
  auto* d = static_cast<Delivered*>(user);
  d->values.emplace_back(name, value);
  return d->stop_after && d->values.size() >= d->stop_after;
}
// Knows no variable, so a reference can be resolved only by the loader itself; %UNKNOWN% therefore
// stays in the text as written.
const char* no_value(void*, const char*) { return nullptr; }

TEST_F(Registry, EnvironmentVariablesDeliveredWithTheirResults) {
  const std::string path = env_path(env_name(), "Environment");
  const std::string root = "C:\\envs\\v";
  Delivered d;
  // The Environment key does not exist yet, which gives 2 and no calls to collect. Below, 0 means
  // that delivery ran to its end and 1 that the callback stopped it.
  EXPECT_EQ(reg_load_env_vars(env_name().c_str(), root.c_str(), 4, 0, collect, nullptr, &d), 2);
  EXPECT_TRUE(d.values.empty());

  put_text(HKEY_LOCAL_MACHINE, path, "BinDir", "%QOR%\\bin", KEY_WOW64_32KEY, REG_EXPAND_SZ);
  put_text(HKEY_LOCAL_MACHINE, path, "Odd", "%UNKNOWN%;%QOR_NAME%");
  DWORD number = 17;
  put_raw(HKEY_LOCAL_MACHINE, path, "Count", REG_DWORD, &number, 4, KEY_WOW64_32KEY);
  // Values without a terminator: binary data and a string stored without
  // its NUL. The longest value is longer, so stale bytes follow them in the
  // delivery buffer unless each is terminated.
  put_text(HKEY_LOCAL_MACHINE, path, "Longest", std::string(64, 'L'));
  put_raw(HKEY_LOCAL_MACHINE, path, "Raw", REG_BINARY, "xyz", 3, KEY_WOW64_32KEY);
  // Two bytes stored as a string with no NUL; the registry keeps them as given.
  put_raw(HKEY_LOCAL_MACHINE, path, "Bare", REG_SZ, "ab", 2, KEY_WOW64_32KEY);

  // The values in the registry's own index order, with what each becomes.
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> table = {
      {"BinDir", {root + "\\bin", "%QOR%\\bin"}},
      {"Odd", {"%UNKNOWN%;" + env_name(), "%UNKNOWN%;%QOR_NAME%"}},
      {"Count", {"17", "17"}},
      {"Longest", {std::string(64, 'L'), std::string(64, 'L')}},
      {"Raw", {"xyz", "xyz"}},
      {"Bare", {"ab", "ab"}},
  };
  // The order in which the registry lists values need not be the order of writing, so both
  // expected lists are built by enumerating the key.
  std::vector<std::pair<std::string, std::string>> expanded, stored;
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key),
            ERROR_SUCCESS);
  char name[64];
  for (DWORD i = 0;; ++i) {
    // Set again on each round, because the call replaces it with the length of the name.
    DWORD n = sizeof name;
    if (RegEnumValueA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    for (const auto& t : table)
      if (t.first == name) {
        expanded.emplace_back(t.first, t.second.first);
        stored.emplace_back(t.first, t.second.second);
      }
  }
  RegCloseKey(key);
  // A value missed by the enumeration would otherwise just shorten the expected lists.
  ASSERT_EQ(stored.size(), table.size());
  // With expansion on, QOR_NAME and QOR are delivered ahead of the stored values; without it they
  // are not delivered.
  std::vector<std::pair<std::string, std::string>> all_expanded = {{"QOR_NAME", env_name()},
                                                                   {"QOR", root}};
  all_expanded.insert(all_expanded.end(), expanded.begin(), expanded.end());

  struct Case {
    int expand;
    AlEnvLookup lookup;
    std::size_t stop_after;
    int result;
    std::vector<std::pair<std::string, std::string>> expect;
  } cases[] = {
      {1, no_value, 0, 0, all_expanded},
      // Without a lookup the strings are passed as stored.
      {0, nullptr, 0, 0, stored},
      {1, no_value, 1, 1, {all_expanded[0]}},
      {0, nullptr, 2, 1, {stored[0], stored[1]}},
  };
  for (const Case& c : cases) {
    // A fresh collector for each case, as left-over pairs would trigger the stop too early and
    // spoil the comparison.
    Delivered got;
    got.stop_after = c.stop_after;
    EXPECT_EQ(
        reg_load_env_vars(env_name().c_str(), root.c_str(), 4, c.expand, collect, c.lookup, &got),
        c.result);
    EXPECT_EQ(got.values, c.expect);
  }
}

std::vector<std::string> block_entries(const char* block) {
  std::vector<std::string> out;
  // The block is a run of strings that each end in a NUL, closed by an empty one. For "a=1", "b=2"
  // the pointer moves by 4 twice and then stands on the closing NUL.
  for (const char* p = block; *p; p += std::strlen(p) + 1) out.push_back(p);
  return out;
}

TEST_F(Registry, ChildEnvironmentBlockSortedWithNamesReplaced) {
  const std::string path = env_path(env_name(), "Environment");
  const std::string root = "C:\\envs\\blk";
  char saved_path[4096];
  DWORD saved = GetEnvironmentVariableA("PATH", saved_path, sizeof saved_path);
  // A fixed value makes the expanded Path predictable; the real one is put back right after the
  // block is built.
  SetEnvironmentVariableA("PATH", "C:\\windows\\system32");
  put_text(HKEY_LOCAL_MACHINE, path, "Path", "%QOR%\\bin;%PATH%");
  put_text(HKEY_LOCAL_MACHINE, path, "AAA_FIRST", "a");
  put_text(HKEY_LOCAL_MACHINE, path, "zzz_last", "%AAA_FIRST%-z");  // uses an earlier one
  char* block = al_build_env_block(env_name().c_str(), root.c_str(), 4);
  // Comes before the assertion, so a failed build does not leave the fixed PATH in the process.
  SetEnvironmentVariableA("PATH", saved > 0 && saved < sizeof saved_path ? saved_path : nullptr);
  ASSERT_NE(block, nullptr);
  // Copies the entries, so the block can be released at once.
  const std::vector<std::string> entries = block_entries(block);
  mal_free(block, "al_reg_test@1");

  // Collected without regard to case. There must be just one entry: the stored "Path" replaces the
  // process's PATH, yet its %PATH% was expanded to the old value first.
  std::vector<std::string> paths;
  for (const auto& e : entries)
    if (_strnicmp(e.c_str(), "PATH=", 5) == 0) paths.push_back(e);
  EXPECT_EQ(paths, std::vector<std::string>{"Path=C:\\envs\\blk\\bin;C:\\windows\\system32"});
  auto has = [&](const std::string& entry) {
    for (const auto& e : entries)
      if (e == entry) return true;
    return false;
  };
  EXPECT_TRUE(has("QOR=" + root));
  EXPECT_TRUE(has("QOR_NAME=" + env_name()));
  EXPECT_TRUE(has("AAA_FIRST=a"));
  EXPECT_TRUE(has("zzz_last=a-z"));
  // The process block under Wine is not sorted itself; the inserted
  // entries are, among themselves (the full order is a native test).
  std::vector<std::string> inserted;
  for (const auto& e : entries) {
    // The search for the equals sign starts at the second character, because Windows has entries
    // such as "=C:=C:\dir" whose name begins with one.
    std::string name = e.substr(0, e.find('=', 1));
    for (const char* n : {"AAA_FIRST", "Path", "QOR", "QOR_NAME", "zzz_last"})
      if (name == n) inserted.push_back(name);
  }
  EXPECT_EQ(inserted,
            (std::vector<std::string>{"AAA_FIRST", "Path", "QOR", "QOR_NAME", "zzz_last"}));
  // An environment without an Environment key still gets QOR_NAME and QOR.
  block = al_build_env_block((env_name() + "none").c_str(), root.c_str(), 4);
  ASSERT_NE(block, nullptr);
  // Compared before the block is released, as the lookup result may point into it.
  EXPECT_STREQ(al_env_block_lookup(block, "QOR"), root.c_str());
  mal_free(block, "al_reg_test@2");
}

// ---- processor affinity ----------------------------------------------------------

TEST_F(Registry, AffinityByProgramThenDefaultWithinTheSystemMask) {
  DWORD_PTR mask = 0, process_mask = 0, system_mask = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask));
  // Only the file name without directory and extension counts, so this path, "C:/other/QV.EXE" and
  // "qv" all lead to the same value.
  const char* program = "C:\\envs\\e1\\bin\\qv.exe";
  // With neither a value for the program nor a default there is no mask, and applying it fails as
  // well.
  EXPECT_FALSE(al_get_process_affinity(nullptr, program, &mask));
  EXPECT_FALSE(al_apply_process_affinity(nullptr, program));

  // The masks 0x6 and 0x3 differ, so the result shows whether the default or the program's own
  // value was used.
  ASSERT_TRUE(al_set_process_affinity("default", 0x6));
  ASSERT_TRUE(al_get_process_affinity(nullptr, program, &mask));
  EXPECT_EQ(mask, 0x6u) << "the default serves every program";
  ASSERT_TRUE(al_set_process_affinity("C:/other/QV.EXE", 0x3));
  ASSERT_TRUE(al_get_process_affinity(env_name().c_str(), program, &mask));
  EXPECT_EQ(mask, 0x3u) << "the program's own value first (names without case)";
  ASSERT_TRUE(al_set_process_affinity("qv", 0));
  ASSERT_TRUE(al_get_process_affinity(nullptr, program, &mask));
  EXPECT_EQ(mask, 0x6u) << "a zero mask deletes the program's value";

  // Applied within the system mask; a mask outside it changes nothing.
  const DWORD_PTR lowest = system_mask & (~system_mask + 1);
  // The line above isolates the lowest set bit: a system mask of 0xC gives 0x4. This mask is zero
  // when the system uses each bit, in which case the refusal cannot be tried.
  const DWORD_PTR outside = ~system_mask;
  if (outside) {
    ASSERT_TRUE(al_set_process_affinity("qv", outside));
    EXPECT_FALSE(al_apply_process_affinity(nullptr, program));
  }
  // Mixes one permitted bit with those outside, so only the lowest one may remain after the cut to
  // the system mask.
  ASSERT_TRUE(al_set_process_affinity("qv", lowest | outside));
  EXPECT_TRUE(al_apply_process_affinity(nullptr, program));
  DWORD_PTR now = 0, system_now = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &now, &system_now));
  EXPECT_EQ(now, lowest);
  // The affinity belongs to the whole process, so the mask read at the start is put back for the
  // tests that follow.
  SetProcessAffinityMask(GetCurrentProcess(), process_mask);
}

}  // namespace
