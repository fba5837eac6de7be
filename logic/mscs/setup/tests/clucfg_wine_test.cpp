// clucfg under Wine over the cluster layer: each test writes a scenario
// file, calls the library and reads back the scenario the layer wrote,
// its journal of calls, the registry and Tolmmsg's journal.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "al_reg.h"
#include "clucfg_api.h"
#include "qortest.h"
#include "svckit_api.h"

namespace {

using qortest::read_file;
using qortest::write_file;

// Set once in SetUpTestSuite and read by the helpers and hooks below, which therefore can't be
// used before it has run.
std::string g_root, g_scenario, g_journal, g_msgs, g_env_a, g_env_b, g_local;

// Empties the folder depth first, because RemoveDirectoryA refuses one that still has contents.
// Failures are ignored, so a missing folder does no harm.
void remove_tree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = fd.cFileName;
      // Without this the recursion would enter the folder itself and its parent.
      if (name == "." || name == "..") continue;
      const std::string path = dir + "\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        remove_tree(path);
      else
        DeleteFileA(path.c_str());
    } while (FindNextFileA(h, &fd));
    // Closed before the folder is removed, since an open search handle can keep it in use.
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Works in the 32-bit registry view, as reg_get and delete_key do; mixing views would read another
// key on 64-bit Windows. A failed ASSERT leaves this helper alone, and the calling test goes on.
void reg_set(const std::string& key, const char* value, const std::string& text) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &k, nullptr),
            0);
  RegSetValueExA(k, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(k);
}
// Gives every value as text, a DWORD 1 as "1". A missing key or value comes back as a marker
// starting with '<', which TearDownTestSuite relies on.
std::string reg_get(const std::string& key, const char* value) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &k))
    return "<nokey>";
  BYTE data[1024] = {};
  // One byte less than the zeroed buffer, so a value stored without its NUL still ends in one.
  DWORD size = sizeof data - 1, type = 0;
  const LSTATUS rc = RegQueryValueExA(k, value, nullptr, &type, data, &size);
  RegCloseKey(k);
  if (rc) return "<missing>";
  if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(data));
  return reinterpret_cast<char*>(data);
}
void delete_key(HKEY root, const std::string& key) {
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &k) == 0) {
    // With a null subkey this clears what is below the key but leaves the key itself, which
    // RegDeleteKeyExA then removes; that call fails on a key that still has subkeys.
    RegDeleteTreeA(k, nullptr);
    RegCloseKey(k);
  }
  RegDeleteKeyExA(root, key.c_str(), KEY_WOW64_32KEY, 0);
}

// The standard scenario: this computer and NODE2; disk E: free, F: and G:
// on one disk in the cluster's own group on NODE2, H: not yet a resource.
std::string base_scenario() {
  // Fields are separated by tabs. The number on a node line is what GetStateOfClusterNode returns,
  // and a resource line ends in group, state (2 is on-line) and node. Tests append lines to this
  // text, so it must end in a newline.
  const std::string& n = g_local;
  return "cluster\tQC1\n"
         "node\t" + n + "\t0\nnode\tNODE2\t1\n"
         "group\tCluster Group\t0\tNODE2\n"
         "group\tAvailable Storage\t0\t" + n + "\n"
         "resource\tCluster Disk 1\tPhysical Disk\tAvailable Storage\t2\t" + n + "\n"
         "partition\tCluster Disk 1\tE:\n"
         "resource\tCluster Disk 2\tPhysical Disk\tCluster Group\t3\tNODE2\n"
         "partition\tCluster Disk 2\tF:\npartition\tCluster Disk 2\tG:\n"
         "available\t0x77\tH:\n";
}

// Standard error of this process into a file while it lives.
class Stderr {
 public:
  // Keeps a duplicate of descriptor 2 and puts the file in its place. The flush comes first so
  // that earlier text goes to the old target. Every instance truncates the same file, so two must
  // not live at once.
  Stderr() : path_(g_root + "\\stderr.txt") {
    std::fflush(stderr);
    saved_ = _dup(2);
    const int fd = _open(path_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
    _dup2(fd, 2);
    // Descriptor 2 has its own reference to the file by now, so this one can go.
    _close(fd);
  }
  // The lines as the library wrote them (text mode adds carriage returns).
  std::string text() {
    // The redirection is still in force, so buffered text has to reach the file before it is read.
    std::fflush(stderr);
    std::string t = read_file(path_);
    std::string out;
    for (char c : t)
      if (c != '\r') out += c;
    return out;
  }
  // Flushes while descriptor 2 is still the file, then puts the old target back and closes the
  // duplicate.
  ~Stderr() {
    std::fflush(stderr);
    _dup2(saved_, 2);
    _close(saved_);
  }

 private:
  std::string path_;
  int saved_;
};

// These two spell out the names the library must give, the same ones the portable tests expect
// from clu_name: "E1" gives "Tarvex Halvane (E1)".
std::string group_of(const std::string& env) { return "Tarvex Halvane (" + env + ")"; }
std::string res_of(const std::string& env) { return "Tarvex Halvane Environment (" + env + ")"; }

// A node registry that lives under the user hive, for the node NODE2.
const char kNode2Hive[] = "Software\\QorCluTest\\NODE2";
// Stands in for connecting to another computer's registry. NODE2 gets the user hive key, created
// when absent, so that connecting works before a test has put anything there. No name, or this
// computer's, gives the real machine hive, and any other name fails like an unreachable computer.
LONG connect_node(const char* computer, HKEY* key) {
  if (computer && lstrcmpiA(computer, "NODE2") == 0)
    return RegCreateKeyExA(HKEY_CURRENT_USER, kNode2Hive, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           key, nullptr);
  if (!computer || !*computer || lstrcmpiA(computer, g_local.c_str()) == 0)
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, key);
  return ERROR_BAD_NETPATH;
}

// Sends NODE2's admin share to a folder under g_root: \\NODE2\C$\tolmglobal becomes
// g_root\node2c\tolmglobal. Any other path leaves *local untouched.
void admin_path(const char* unc, std::string* local) {
  const std::string prefix = "\\\\NODE2\\C$";
  const std::string u = unc;
  if (u.compare(0, prefix.size(), prefix) == 0) *local = g_root + "\\node2c" + u.substr(prefix.size());
}

// The suite set-up makes what lasts for the whole run: the folder, two environments in the
// registry, the journals' variables and the hooks. SetUp then gives each test a fresh scenario,
// empty journals and no Cluster keys for the two environments.
class Clucfg : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const DWORD pid = GetCurrentProcessId();
    g_root = std::string(temp) + "clucfg_" + std::to_string(pid);
    remove_tree(g_root);  // process ids come again under Wine
    CreateDirectoryA(g_root.c_str(), nullptr);
    g_scenario = g_root + "\\scenario.txt";
    g_journal = g_root + "\\calls.txt";
    g_msgs = g_root + "\\tolmmsg.txt";
    SetEnvironmentVariableA("QCLUSTER_JOURNAL", g_journal.c_str());
    SetEnvironmentVariableA("TOLMMSG_JOURNAL", g_msgs.c_str());
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    // Holds the buffer size on entry, with room for the NUL, and the name's length afterwards.
    DWORD n = sizeof name;
    GetComputerNameA(name, &n);
    g_local = name;
    g_env_a = "clua" + std::to_string(pid);
    g_env_b = "club" + std::to_string(pid);
    // The roots choose the disks: E: is on Cluster Disk 1 and free, F: on Cluster Disk 2 in the
    // cluster's own group. The small "f:" also makes the library match drives without regard to
    // case.
    reg_set("SOFTWARE\\Tolm\\" + g_env_a, "QOR", "E:\\qor\\a");
    reg_set("SOFTWARE\\Tolm\\" + g_env_a, "InstallType", "2");
    reg_set("SOFTWARE\\Tolm\\" + g_env_b, "QOR", "f:\\qor\\b");
    // Must be read before the next line overwrites it, so that the teardown can put the old value
    // back.
    global_before_ = reg_get("SOFTWARE\\Tolm", "GenericServiceDirectory");
    reg_set("SOFTWARE\\Tolm", "GenericServiceDirectory", g_root);
    // Polls every 20 ms, to keep the tests that wait for a pending change short.
    clucfg_set_poll_ms(20);
    al_reg_set_connect_hook(connect_node);
    clucfg_set_admin_path_hook(admin_path);
  }
  static void TearDownTestSuite() {
    delete_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm\\" + g_env_a);
    delete_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm\\" + g_env_b);
    delete_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm\\Services\\Cluster");
    delete_key(HKEY_CURRENT_USER, "Software\\QorCluTest");
    remove_tree(g_root);
    // A '<' in front is reg_get's marker for "not there". The value is then deleted, as writing
    // the marker back would leave a false directory in the registry.
    if (global_before_[0] == '<') {
      HKEY k;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                        &k) == 0) {
        RegDeleteValueA(k, "GenericServiceDirectory");
        RegCloseKey(k);
      }
    } else {
      reg_set("SOFTWARE\\Tolm", "GenericServiceDirectory", global_before_);
    }
  }
  void SetUp() override {
    // Set again for each test because NoClusterHere removes it; the wait limit is cleared for the
    // same reason.
    SetEnvironmentVariableA("QCLUSTER_SCENARIO", g_scenario.c_str());
    SetEnvironmentVariableA("CLUCFG_WAIT_LIMIT", nullptr);
    write_file(g_scenario, base_scenario());
    write_file(g_journal, "");
    write_file(g_msgs, "");
    // Otherwise the "Enabled" left by an earlier test could pass for the result of this one. The
    // global Services\Cluster key stays until the suite ends.
    for (const auto& env : {g_env_a, g_env_b})
      delete_key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm\\" + env + "\\Cluster");
  }
  static std::string scenario() { return read_file(g_scenario); }
  static std::string calls() { return read_file(g_journal); }
  static std::string global_before_;
};
std::string Clucfg::global_before_;

TEST_F(Clucfg, NoClusterHere) {
  SetEnvironmentVariableA("QCLUSTER_SCENARIO", nullptr);
  EXPECT_EQ(RegisterQorOnCluster(g_env_a.c_str()), -1);
  EXPECT_EQ(UnregisterQorOnCluster(g_env_a.c_str()), -1);
  EXPECT_EQ(TakeQorOnLine(g_env_a.c_str()), -1);
  EXPECT_EQ(TakeQorGroupOffLine(g_env_a.c_str()), -1);
  // Starts at 5 to show that the call itself sets it to 0. Unlike the others, this function
  // reports failure as 0, not -1.
  int count = 5;
  char** nodes = nullptr;
  EXPECT_EQ(GetClusterNodes(&count, &nodes), 0);
  EXPECT_EQ(count, 0);
  DriveLetterList list = {};
  EXPECT_EQ(GetClusterDriveLetters(&list, 2), -1);
  EXPECT_EQ(list.count, -1);
  ResourceTypeList types = {};
  EXPECT_EQ(GetTolmClusterGroupResourceTypes(&types), -1);
  EXPECT_NE(read_file(g_msgs).find("OpenTolmCluster: could not open a handle to the cluster"),
            std::string::npos);
  // A scenario file without a cluster line is no cluster either.
  SetEnvironmentVariableA("QCLUSTER_SCENARIO", g_scenario.c_str());
  // Has a node but no cluster, so the file's presence alone isn't enough.
  write_file(g_scenario, "node\tN\t0\n");
  EXPECT_EQ(RegisterQorOnCluster(g_env_a.c_str()), -1);
}

TEST_F(Clucfg, TextsAndUnregisteredNames) {
  EXPECT_STREQ(TolmReturnValueToString(-32), "Unhandled/unknown error\n");
  EXPECT_STREQ(TolmReturnValueToString(-15),
               "Physical disk for the QOR not found in the cluster resources list");
  // The cluster is there in this test, so the codes come from the name. Unknown, empty, null and
  // overlong names all give -8 for registration, while the on-line calls answer an unknown or
  // overlong name with -12.
  EXPECT_EQ(RegisterQorOnCluster("nosuchenv"), -8);
  EXPECT_EQ(RegisterQorOnCluster(""), -8);
  EXPECT_EQ(RegisterQorOnCluster(nullptr), -8);
  EXPECT_EQ(RegisterQorOnCluster(std::string(300, 'x').c_str()), -8);
  EXPECT_EQ(UnregisterQorOnCluster("nosuchenv"), -8);
  EXPECT_EQ(TakeQorOnLine("nosuchenv"), -12);
  EXPECT_EQ(TakeQorGroupOnLine(std::string(300, 'x').c_str()), -12);
}

TEST_F(Clucfg, RootOnADriveNoClusterDiskHas) {
  write_file(g_scenario, "cluster\tQC1\nnode\t" + g_local + "\t0\n"
                         "resource\tDisk X\tPhysical Disk\tAvailable Storage\t2\t" + g_local +
                             "\npartition\tDisk X\tK:\n");
  // The environment's root is on E:, and the one disk in this scenario has K:.
  EXPECT_EQ(RegisterQorOnCluster(g_env_a.c_str()), -15);
  EXPECT_NE(read_file(g_msgs).find("RegisterQorOnClusterEx: No physical disk resource found for QOR " +
                                   g_env_a + " (E:\\qor\\a). Check whether the required cluster "
                                   "disk is online."),
            std::string::npos);
  // An error report: category 92, severity 1.
  EXPECT_EQ(read_file(g_msgs).find("92 1 "), 0u);
}

TEST_F(Clucfg, TheServiceUtilitiesAskTheLayerWhetherThisIsANode) {
  // svckit.dll keeps its first answer for the process; nothing before
  // this test asks it.
  EXPECT_EQ(IsCluster(), 1);
  // A journal line is the call, its arguments and "= result", separated by tabs. OpenCluster has
  // no argument here, hence the two tabs in a row.
  EXPECT_NE(calls().find("OpenCluster\t\t= 0"), std::string::npos) << calls();
}

TEST_F(Clucfg, FirstRegistrationMakesEverythingInOrder) {
  Stderr err;
  ASSERT_EQ(RegisterQorOnCluster(g_env_a.c_str()), 0) << read_file(g_msgs);
  const std::string c = calls();
  const std::string g = group_of(g_env_a), r = res_of(g_env_a);
  // The disk is off-line while it moves and is in the new group before the resource is made to
  // depend on it, since a cluster dependency needs both in one group. The property is set and the
  // dependency added before the resource goes on-line.
  const std::vector<std::string> order = {
      "CreateGroup\t" + g + "\tcreated\t= 0",
      "OfflineResource\tCluster Disk 1\t= 0",
      "MoveResource\tCluster Disk 1\t" + g + "\t= 0",
      "OnlineResource\tCluster Disk 1\t= 0",
      "CreateResourceType\tTarvex Halvane Environment\tTarvex Halvane Environment\t" + g_root +
          "\\bin\\grpwatch.dll\t5000\t60000\t= 0",
      "CreateResource\t" + r + "\tTarvex Halvane Environment\t0\t= 0",
      "ResourceControl3\t" + r + "\tEnvironment=" + g_env_a + ";\t= 0",
      "AddDependency\t" + r + "\tCluster Disk 1\t= 0",
      "OnlineResource\t" + r + "\t= 0",
  };
  std::size_t at = 0;
  for (const auto& line : order) {
    // Each search starts at the previous hit, so the lines must appear in this order, though
    // others may stand between them.
    const std::size_t found = c.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n---\n" << c;
    at = found;
  }
  // Registration sets two marks, one for this environment and one for the whole machine.
  EXPECT_EQ(reg_get("SOFTWARE\\Tolm\\" + g_env_a + "\\Cluster", "Enabled"), "1");
  EXPECT_EQ(reg_get("SOFTWARE\\Tolm\\Services\\Cluster", "Enabled"), "1");
  const std::string s = scenario();
  EXPECT_NE(s.find("resource\tCluster Disk 1\tPhysical Disk\t" + g + "\t2"), std::string::npos) << s;
  EXPECT_NE(s.find("resource\t" + r + "\tTarvex Halvane Environment\t" + g + "\t2"),
            std::string::npos);
  EXPECT_NE(s.find("dependency\t" + r + "\tCluster Disk 1"), std::string::npos);
  const std::string lines = err.text();
  // Compared with 0, so the progress lines must open the output; text after them is allowed.
  EXPECT_EQ(lines.find("Open cluster group for QOR (" + g_env_a + ")\n"
                       "Creating cluster group for QOR (" + g_env_a + ")\n"
                       "Move disk resource \"Cluster Disk 1\" from group \"Available Storage\" to "
                       "group \"" + g + "\"\n"
                       "Open or create QOR cluster resource type 'Tarvex Halvane Environment'\n"
                       "Open QOR resource\n"
                       "Create QOR resource for QOR '" + g_env_a + "'\n"
                       "Add dependency to cluster disk resource\n"),
            0u)
      << lines;

  // A second run adopts what is there and makes nothing.
  write_file(g_journal, "");
  EXPECT_EQ(RegisterQorOnCluster(g_env_a.c_str()), 0);
  const std::string again = calls();
  // "created" stands in the CreateGroup line of the first run, so its absence means that the
  // existing group was opened.
  EXPECT_EQ(again.find("created"), std::string::npos) << again;
  EXPECT_EQ(again.find("MoveResource"), std::string::npos);
  // The tab keeps this from matching CreateResourceType, which is called again and answers 183,
  // already exists.
  EXPECT_EQ(again.find("CreateResource\t"), std::string::npos);
  EXPECT_NE(again.find("CreateResourceType\tTarvex Halvane Environment"), std::string::npos);
  EXPECT_NE(again.find("\t= 183"), std::string::npos);
  // An existing dependency is answered with 5003 and must still count as success, as the 0 above
  // shows.
  EXPECT_NE(again.find("AddDependency\t" + r + "\tCluster Disk 1\t= 5003"), std::string::npos);
  // One line each: the second run has made no duplicates.
  EXPECT_EQ(count_of(scenario(), "resource\t" + r), 1u);
  EXPECT_EQ(count_of(scenario(), "group\t" + g), 1u);
}

// A group and resource under the older names are found and renamed, not made a second time beside
// the new ones.
TEST_F(Clucfg, OlderNamesGetTheCurrentOnes) {
  const std::string old_g = "Pelmora (" + g_env_a + ")", old_r = "Tolm Environment (" + g_env_a + ")";
  write_file(g_scenario, base_scenario() + "type\tTolm Environment\tTolm Environment\tx.dll\t1\t1\n"
                             "group\t" + old_g + "\t0\t" + g_local + "\n"
                             "resource\t" + old_r + "\tTolm Environment\t" + old_g + "\t2\t\n"
                             "prop\t" + old_r + "\tEnvironment\t" + g_env_a + "\n");
  ASSERT_EQ(RegisterQorOnCluster(g_env_a.c_str()), 0) << read_file(g_msgs);
  const std::string c = calls();
  EXPECT_NE(c.find("RenameGroup\t" + old_g + "\t" + group_of(g_env_a) + "\t= 0"), std::string::npos) << c;
  EXPECT_NE(c.find("RenameResource\t" + old_r + "\t" + res_of(g_env_a) + "\t= 0"), std::string::npos);
  // The off-line call carries the new name, so it is made after the rename.
  EXPECT_NE(c.find("OfflineResource\t" + res_of(g_env_a)), std::string::npos);
  const std::string s = scenario();
  EXPECT_EQ(s.find("Pelmora"), std::string::npos);
  // Only the name changes; the resource keeps its older type.
  EXPECT_NE(s.find("resource\t" + res_of(g_env_a) + "\tTolm Environment\t" + group_of(g_env_a)),
            std::string::npos);
}

TEST_F(Clucfg, PendingAnswersAreWaitedForWithinTheBound) {
  write_file(g_scenario, base_scenario() + "pending\tCluster Disk 1\t3\tok\n");
  ASSERT_EQ(RegisterQorOnCluster(g_env_a.c_str()), 0) << read_file(g_msgs);
  // 997 is the "still pending" answer: the change has begun and the library has to wait for its
  // end. The 0 above shows that it did.
  EXPECT_NE(calls().find("OfflineResource\tCluster Disk 1\t= 997"), std::string::npos);

  // The rows build on each other and on the registration above: off, on, an on-line that ends in
  // failure, and an off-line that never ends (-1) and runs into the wait limit. The last two give
  // the same codes as a refusal, -19 and -20.
  const struct { const char* pending; int (*call)(const char*); int want; } cases[] = {
      {"2\tok", TakeQorOffLine, 0},      {"2\tok", TakeQorOnLine, 0},
      {"2\tfailed", TakeQorOnLine, -19}, {"-1\tok", TakeQorOffLine, -20},
  };
  SetEnvironmentVariableA("CLUCFG_WAIT_LIMIT", "1");
  for (const auto& c : cases) {
    // Adds to the scenario the layer wrote back, not to the base one, which would lose the
    // registered resource.
    std::string s = scenario();
    s += "pending\t" + res_of(g_env_a) + "\t" + c.pending + "\n";
    write_file(g_scenario, s);
    // The unsigned difference stays right when the tick count wraps. 20 seconds is a loose bound,
    // there to catch a wait without end.
    const DWORD start = GetTickCount();
    EXPECT_EQ(c.call(g_env_a.c_str()), c.want) << c.pending;
    EXPECT_LT(GetTickCount() - start, 20000u);
    // A pending line may still be there after the call, above all the endless one. It is cut out
    // up to and including its newline, so that the next row meets only its own.
    std::string cleaned = scenario();
    const std::size_t at = cleaned.find("pending\t" + res_of(g_env_a));
    if (at != std::string::npos) cleaned.erase(at, cleaned.find('\n', at) - at + 1);
    write_file(g_scenario, cleaned);
  }
  // The group waits like the resource.
  write_file(g_scenario, scenario() + "answer\tOfflineGroup\t" + group_of(g_env_a) + "\t997\t1\n");
  EXPECT_EQ(TakeQorGroupOffLine(g_env_a.c_str()), 0);
  // The final 1 is the group's off-line state; the base scenario writes its groups with 0.
  EXPECT_NE(scenario().find("group\t" + group_of(g_env_a) + "\t1"), std::string::npos);
  EXPECT_EQ(TakeQorGroupOnLine(g_env_a.c_str()), 0);
  // An answer line names the call, the object ("*" for any), the code to give and how often: 1 for
  // once, 0 for every time.
  write_file(g_scenario, scenario() + "answer\tOnlineGroup\t*\t5023\t1\n");
  EXPECT_EQ(TakeQorGroupOnLine(g_env_a.c_str()), -25);
}

// Waits inside registration and removal that run past their bound: each
// step either gives its failure code or goes on, as the step decides, and
// none of them hangs.
TEST_F(Clucfg, WaitsPastTheBoundInRegistrationAndRemoval) {
  const std::string r = res_of(g_env_a), g = group_of(g_env_a);
  // The count of -1 makes a change that never finishes, so the wait limit alone ends the wait.
  const std::string forever_disk = "pending\tCluster Disk 1\t-1\tok\n",
                    forever_res = "pending\t" + r + "\t-1\tok\n";
  // in_calls and not_in_calls are searched for one by one in the journal, so their order here says
  // nothing about the order of the calls. message is looked for in Tolmmsg's journal.
  const struct {
    const char* what;
    bool registered_first;
    std::string extra;  // scenario lines added before the call
    bool removal;
    int want;
    std::vector<std::string> in_calls, not_in_calls;
    std::string message;  // a report it must leave, "" for none asked
  } cases[] = {
      {"disk never off-line", false, forever_disk, false, -28,
       {"OfflineResource\tCluster Disk 1\t= 997", "MoveResource\tCluster Disk 1"},
       {"CreateResource\t", "OnlineResource\tCluster Disk 1"},
       "could not take disk resource Cluster Disk 1 offline: The error number is 997"},
      // The disk is taken off-line at once but never comes back: the
      // registration goes on, the resource depending on it.
      {"disk never back on-line", false,
       "answer\tOfflineResource\tCluster Disk 1\t0\t1\n" + forever_disk, false, 0,
       {"OnlineResource\tCluster Disk 1\t= 997", "CreateResource\t" + r,
        "AddDependency\t" + r + "\tCluster Disk 1\t= 0"},
       {},
       ""},
      {"resource never on-line", false, forever_res, false, 0,
       {"CreateResource\t" + r, "OnlineResource\t" + r + "\t= 997"},
       {},
       "the cluster resource for QOR " + g_env_a + " did not come online: The error number is 997"},
      {"existing resource never off-line", true, forever_res, false, -13,
       {"OfflineResource\t" + r + "\t= 997"},
       {"ResourceControl3\t", "AddDependency\t"},
       "unable to open/create tolm environment resource for QOR " + g_env_a +
           ": The error number is 997"},
      // Removal takes what it can: a resource still going off-line is
      // deleted, a disk still going on-line is left in its group.
      {"removal, resource never off-line", true, forever_res, true, 0,
       {"OfflineResource\t" + r + "\t= 997", "DeleteResource\t" + r + "\t= 0",
        "DeleteGroup\t" + g + "\t= 0", "DeleteResourceType\tTarvex Halvane Environment\t= 0"},
       {},
       ""},
      {"removal, disk never off-line nor on-line", true, forever_disk, true, 0,
       {"OfflineResource\tCluster Disk 1\t= 997",
        "MoveResource\tCluster Disk 1\tAvailable Storage\t= 0",
        "OnlineResource\tCluster Disk 1\t= 997", "DeleteGroup\t" + g + "\t= 0"},
       {},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Lifted for the preparing registration, which should run under the default bound; the limit
    // of 1 is set just before the call under test.
    SetEnvironmentVariableA("CLUCFG_WAIT_LIMIT", nullptr);
    // Each row starts from the base scenario, so no resource or pending line carries over from the
    // row before.
    write_file(g_scenario, base_scenario());
    if (c.registered_first) {
      ASSERT_EQ(RegisterQorOnCluster(g_env_a.c_str()), 0) << read_file(g_msgs);
    }
    // Added after the preparing registration, which would otherwise run into the endless change
    // itself.
    write_file(g_scenario, scenario() + c.extra);
    // Emptied now, so that the searches see the tested call alone and not the registration before
    // it.
    write_file(g_journal, "");
    write_file(g_msgs, "");
    SetEnvironmentVariableA("CLUCFG_WAIT_LIMIT", "1");
    EXPECT_EQ(c.removal ? UnregisterQorOnCluster(g_env_a.c_str())
                        : RegisterQorOnCluster(g_env_a.c_str()),
              c.want);
    const std::string journal = calls(), msgs = read_file(g_msgs);
    for (const auto& line : c.in_calls)
      EXPECT_NE(journal.find(line), std::string::npos) << line << "\n---\n" << journal;
    for (const auto& line : c.not_in_calls)
      EXPECT_EQ(journal.find(line), std::string::npos) << line << "\n---\n" << journal;
    if (!c.message.empty()) {
      EXPECT_NE(msgs.find(c.message), std::string::npos) << msgs;
    }
  }
  SetEnvironmentVariableA("CLUCFG_WAIT_LIMIT", nullptr);
}

TEST_F(Clucfg, AResourceThatStaysOfflineIsReportedAndTheRegistrationStands) {
  // Refuses every attempt to bring the resource on-line. The registration still returns 0, and the
  // message is the only sign of it.
  write_file(g_scenario, base_scenario() + "answer\tOnlineResource\t" + res_of(g_env_a) + "\t5023\t0\n");
  EXPECT_EQ(RegisterQorOnCluster(g_env_a.c_str()), 0);
  EXPECT_NE(read_file(g_msgs).find("did not come online: The error number is 5023"),
            std::string::npos)
      << read_file(g_msgs);
}

TEST_F(Clucfg, DiskThatWillNotGoOfflineSkipsTheResourceSteps) {
  // Here the disk refuses at once instead of staying pending, with the same outcome: -28, the move
  // still tried and no resource made.
  write_file(g_scenario, base_scenario() + "answer\tOfflineResource\tCluster Disk 1\t5023\t0\n");
  EXPECT_EQ(RegisterQorOnCluster(g_env_a.c_str()), -28);
  const std::string c = calls();
  EXPECT_NE(c.find("MoveResource\tCluster Disk 1"), std::string::npos);
  EXPECT_EQ(c.find("CreateResource\t"), std::string::npos);
  // Reported as a warning (severity 2) in category 92.
  EXPECT_NE(read_file(g_msgs).find("92 2 "), std::string::npos) << read_file(g_msgs);
}

// The two environments share one resource type. Removing the first deletes its own resource and
// group but returns -6, because the type is still used by the second.
TEST_F(Clucfg, RemovalWhileAnotherEnvironmentRemainsAndTheLast) {
  ASSERT_EQ(RegisterQorOnCluster(g_env_a.c_str()), 0) << read_file(g_msgs);
  ASSERT_EQ(RegisterQorOnCluster(g_env_b.c_str()), 0) << read_file(g_msgs);
  write_file(g_journal, "");
  Stderr err;
  EXPECT_EQ(UnregisterQorOnCluster(g_env_a.c_str()), -6);
  std::string c = calls();
  EXPECT_NE(c.find("MoveResource\tCluster Disk 1\tAvailable Storage\t= 0"), std::string::npos) << c;
  EXPECT_NE(c.find("DeleteResource\t" + res_of(g_env_a) + "\t= 0"), std::string::npos);
  EXPECT_NE(c.find("DeleteGroup\t" + group_of(g_env_a) + "\t= 0"), std::string::npos);
  // The type isn't even tried while another environment's resource uses it.
  EXPECT_EQ(c.find("DeleteResourceType"), std::string::npos);
  EXPECT_EQ(reg_get("SOFTWARE\\Tolm\\" + g_env_a + "\\Cluster", "Enabled"), "0");
  EXPECT_NE(read_file(g_msgs).find("resource " + res_of(g_env_b) + " still in use."),
            std::string::npos);
  const std::string lines = err.text();
  EXPECT_NE(lines.find("Removing QOR cluster group: " + group_of(g_env_a) + "\n"), std::string::npos)
      << lines;
  // The two items are the disk and the environment resource. The disk is moved back to "Available
  // Storage", not deleted.
  EXPECT_NE(lines.find("Removed 2 (out of 2) items in Tolm cluster group " + group_of(g_env_a)),
            std::string::npos);

  EXPECT_EQ(UnregisterQorOnCluster(g_env_b.c_str()), 0) << read_file(g_msgs);
  // The journal still holds the first removal too. Since that one had no DeleteResourceType line,
  // those found now come from the second.
  c = calls();
  EXPECT_NE(c.find("DeleteResourceType\tTarvex Halvane Environment\t= 0"), std::string::npos) << c;
  // The older type isn't in this scenario. Its deletion fails with 5078, and the removal still
  // returns 0.
  EXPECT_NE(c.find("DeleteResourceType\tTolm Environment\t= 5078"), std::string::npos);
  EXPECT_EQ(reg_get("SOFTWARE\\Tolm\\Services\\Cluster", "Enabled"), "0");
  EXPECT_EQ(scenario().find("Tarvex Halvane"), std::string::npos) << scenario();
  // Only the global steps without a name.
  EXPECT_EQ(UnregisterQorOnCluster(nullptr), 0);
}

TEST_F(Clucfg, TheAnswersThatCountAsSuccess) {
  // Properties stored for later (the resource on-line), a removal whose
  // off-line finds the resource not on-line or in no state to change.
  write_file(g_scenario, base_scenario() + "answer\tResourceControl3\t*\t5024\t1\n");
  ASSERT_EQ(RegisterQorOnCluster(g_env_a.c_str()), 0) << read_file(g_msgs);
  for (const char* code : {"5038", "5023"}) {
    // Taken off-line before the prepared answer is written, so that this call doesn't use up the
    // single answer meant for the removal.
    ASSERT_EQ(TakeQorOffLine(g_env_a.c_str()), 0);
    write_file(g_scenario, scenario() + "answer\tOfflineResource\t" + res_of(g_env_a) + "\t" +
                               code + "\t1\n");
    write_file(g_journal, "");
    EXPECT_EQ(UnregisterQorOnCluster(g_env_a.c_str()), 0) << code << read_file(g_msgs);
    EXPECT_NE(calls().find("DeleteResource\t" + res_of(g_env_a) + "\t= 0"), std::string::npos);
    // Registers again for the next code; after the loop this also leaves the resource that the
    // last part needs.
    ASSERT_EQ(RegisterQorOnCluster(g_env_a.c_str()), 0);
  }
  // Any other off-line answer keeps the resource: -29 for it, -22 for
  // the group that still holds it.
  write_file(g_scenario, scenario() + "answer\tOfflineResource\t" + res_of(g_env_a) + "\t5\t1\n");
  EXPECT_EQ(UnregisterQorOnCluster(g_env_a.c_str()), -22);
  EXPECT_NE(read_file(g_msgs).find("RemoveTolmResource: could not delete resource " + res_of(g_env_a)),
            std::string::npos);
  // The refused resource must still be in the cluster.
  EXPECT_NE(scenario().find("resource\t" + res_of(g_env_a)), std::string::npos);
}

TEST_F(Clucfg, NodesDrivesGroupResourcesAndTypes) {
  int count = 0;
  char** nodes = nullptr;
  ASSERT_EQ(GetClusterNodes(&count, &nodes), 1);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(nodes[1], "NODE2");
  // The caller owns the array and gives it back together with the count it received.
  FreeClusterNodes(count, nodes);
  EXPECT_EQ(GetStateOfClusterNode("NODE2"), 1);
  EXPECT_EQ(GetStateOfClusterNode(g_local.c_str()), 0);
  EXPECT_EQ(GetStateOfClusterNode("NODE9"), -1);

  // 1 asks for disks that are no resource yet and 2 for those that are; the other bits filter or
  // sort. Without an environment, 16 is left with "Available Storage" and 32 leaves nothing out.
  const struct { int flags; const char* drives; } cases[] = {
      {1, "H:"},
      {2, "E:,F:,G:"},
      {1 | 2 | 64, "E:,F:,G:,H:"},
      {2 | 4, "E:"},
      {2 | 8, "E:"},
      {2 | 16, "E:"},
      {2 | 32, "E:,F:,G:"},
      {2 | 128, "E:,F:,G:"},
  };
  for (const auto& c : cases) {
    char buf[64];
    // The expected count comes from the text: a drive takes two characters and a comma, with no
    // comma after the last. "E:,F:,G:" has 8 characters, and (8 + 1) / 3 is 3.
    EXPECT_EQ(GetClusterDriveLettersWithFixedBuffer(nullptr, buf, c.flags, sizeof buf),
              static_cast<int>((std::strlen(c.drives) + 1) / 3))
        << c.flags;
    EXPECT_STREQ(buf, c.drives) << c.flags;
  }
  char three[3];
  // Three bytes hold "E:" and its NUL. The call fails for want of room, yet the first drive stays
  // readable.
  EXPECT_EQ(GetClusterDriveLettersWithFixedBuffer(nullptr, three, 2, 3), -1);
  EXPECT_STREQ(three, "E:");

  DriveLetterList list = {};
  ASSERT_EQ(GetClusterDriveLetters(&list, 1 | 2 | 128), 4);
  EXPECT_EQ(list.ok, 1);
  EXPECT_EQ(list.capacity, 10);
  // next points just past the last entry in use, and capacity counts the room allocated. Sorted by
  // name, "<unused/unknown>" comes first because '<' is below the letters.
  EXPECT_EQ(list.next, list.entries + 4);
  EXPECT_STREQ(list.entries[0].resource, L"<unused/unknown>");
  EXPECT_STREQ(list.entries[0].device, L"H:");
  EXPECT_STREQ(list.entries[3].resource, L"Cluster Disk 2");
  FreeClusterDriveLetters(&list);
  EXPECT_EQ(list.entries, nullptr);

  // Registration moves Cluster Disk 1 into the environment's group, which is what makes flags 16
  // and 32 differ in the calls below.
  ASSERT_EQ(RegisterQorOnCluster(g_env_a.c_str()), 0) << read_file(g_msgs);
  // The environment's group in the filters: 16 keeps it, 32 leaves it out.
  std::wstring wenv(g_env_a.begin(), g_env_a.end());
  DriveLetterList mine = {};
  // The list points into wenv, so wenv has to outlive the calls that use the list.
  mine.env = &wenv[0];
  EXPECT_EQ(GetClusterDriveLetters(&mine, 2 | 32), 2);
  EXPECT_STREQ(mine.entries[0].device, L"F:");
  // Filling the same list again replaces the earlier entries instead of adding to them.
  EXPECT_EQ(GetClusterDriveLetters(&mine, 2 | 16), 1);
  EXPECT_STREQ(mine.entries[0].device, L"E:");
  FreeClusterDriveLetters(&mine);

  char group[128];
  char** names = nullptr;
  // An empty type name takes every resource in the group, here the disk and the environment
  // resource. The array has a null after the last name, so it can be freed without a count.
  EXPECT_EQ(GetTolmClusterGroupResources(g_env_a.c_str(), "", group, sizeof group, &names), 2);
  EXPECT_EQ(std::string(group), group_of(g_env_a));
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names[2], nullptr);
  FreeTolmClusterGroupResources(names);
  // The group name is optional: a null buffer of size 0 leaves it out.
  EXPECT_EQ(GetTolmClusterGroupResources(g_env_a.c_str(), "Physical Disk", nullptr, 0, &names), 1);
  EXPECT_STREQ(names[0], "Cluster Disk 1");
  FreeTolmClusterGroupResources(names);
  char tiny[5];
  // A group name that doesn't fit fails the whole call, and so does the environment without a
  // group in the next line.
  EXPECT_EQ(GetTolmClusterGroupResources(g_env_a.c_str(), nullptr, tiny, sizeof tiny, nullptr), -1);
  EXPECT_EQ(GetTolmClusterGroupResources(g_env_b.c_str(), nullptr, nullptr, 0, nullptr), -1);

  ResourceTypeList types = {};
  ASSERT_EQ(GetTolmClusterGroupResourceTypes(&types), 1);
  ASSERT_EQ(types.count, 1);
  EXPECT_STREQ(types.entries[0].type, L"Tarvex Halvane Environment");
  // The result has two levels: an entry for each resource type, and in it the pairs of environment
  // and resource.
  EXPECT_EQ(std::wstring(types.entries[0].pairs[0].env), wenv);
  FreeTolmClusterGroupResourceTypes(&types);
  std::wstring other = L"other";
  // An environment set beforehand limits the result, and one with no resource gives 0, not an
  // error.
  types.env = &other[0];
  EXPECT_EQ(GetTolmClusterGroupResourceTypes(&types), 0);
  FreeTolmClusterGroupResourceTypes(&types);
}

// The answer is 1 only with a resource on the cluster. The install type is separate: it comes from
// a node's registry and is filled in even when the answer is 0.
TEST_F(Clucfg, InstalledOnTheClusterThroughTheNodesRegistries) {
  int type = -1;
  // Registered locally only: this computer is a node.
  EXPECT_EQ(IsQorInstalledOnCluster(g_env_a.c_str(), 0, &type), 0);
  EXPECT_EQ(type, 2);
  ASSERT_EQ(RegisterQorOnCluster(g_env_a.c_str()), 0);
  EXPECT_EQ(IsQorInstalledOnCluster(g_env_a.c_str(), 0, &type), 1);
  // Known only to NODE2's registry, with a resource on the cluster.
  const std::string only2 = "cluc" + std::to_string(GetCurrentProcessId());
  HKEY k;
  // This is the place connect_node opens for NODE2, so the library finds the environment there and
  // not in the local registry.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                            (std::string(kNode2Hive) + "\\SOFTWARE\\Tolm\\" + only2).c_str(), 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            0);
  // The sizes include the NUL: 4 characters and 1 make 5, and "3" makes 2.
  RegSetValueExA(k, "QOR", 0, REG_SZ, reinterpret_cast<const BYTE*>("F:\\q"), 5);
  RegSetValueExA(k, "InstallType", 0, REG_SZ, reinterpret_cast<const BYTE*>("3"), 2);
  RegCloseKey(k);
  EXPECT_EQ(IsQorInstalledOnCluster(only2.c_str(), 0, &type), 0);
  EXPECT_EQ(type, 3);
  const std::string r = "Tarvex Halvane Environment (" + only2 + ")";
  write_file(g_scenario, scenario() + "resource\t" + r + "\tTarvex Halvane Environment\tCluster Group\t3\t\n"
                             "prop\t" + r + "\tEnvironment\t" + only2 + "\n");
  EXPECT_EQ(IsQorInstalledOnCluster(only2.c_str(), 0, &type), 1);
  // A name that no node knows sets the type back to 0, so the 3 from the call before doesn't
  // remain.
  EXPECT_EQ(IsQorInstalledOnCluster("nowhere", 0, &type), 0);
  EXPECT_EQ(type, 0);
  // A backslash separates registry keys, so such a name would reach into a subkey; it is answered
  // with 0. The type pointer may be null.
  EXPECT_EQ(IsQorInstalledOnCluster("a\\b", 0, nullptr), 0);
}

TEST_F(Clucfg, GlobalBinOfANodeThroughItsAdminShare) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kNode2Hive) + "\\SOFTWARE\\Tolm").c_str(),
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            0);
  RegSetValueExA(k, "GenericServiceDirectory", 0, REG_SZ,
                 reinterpret_cast<const BYTE*>("C:\\tolmglobal"), 14);
  RegCloseKey(k);
  CreateDirectoryA((g_root + "\\node2c").c_str(), nullptr);
  // The bin folder below it is left out on purpose: the first call must report it missing, the
  // second must create it.
  CreateDirectoryA((g_root + "\\node2c\\tolmglobal").c_str(), nullptr);
  char path[MAX_PATH];
  // The last argument says whether to create the folder. With 0 the path is still filled in,
  // though the answer is 0.
  EXPECT_EQ(TolmSysDirOnNode("NODE2", path, sizeof path, 0), 0);
  EXPECT_STREQ(path, "\\\\NODE2\\C$\\tolmglobal\\bin");
  EXPECT_NE(read_file(g_msgs).find("GetTolmSysDirOnNode: directory \\\\NODE2\\C$\\tolmglobal\\bin "
                                   "not existent"),
            std::string::npos);
  EXPECT_EQ(TolmSysDirOnNode("NODE2", path, sizeof path, 1), 1);
  // Looks at the real folder behind the hook, to prove that the creation reached it.
  EXPECT_NE(GetFileAttributesA((g_root + "\\node2c\\tolmglobal\\bin").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(TolmSysDirOnNode("NODE2", path, sizeof path, 0), 1);
  // A path that does not fit is refused, not cut and created.
  char small[12];
  // The whole path needs 26 bytes with its NUL, and small has 12.
  EXPECT_EQ(TolmSysDirOnNode("NODE2", small, sizeof small, 1), 0);
  // connect_node answers an unknown node with an error, so there is no directory to build a path
  // from.
  EXPECT_EQ(TolmSysDirOnNode("NODE9", path, sizeof path, 1), 0);
}

TEST_F(Clucfg, HostileAnswersFromTheLayer) {
  // A property list that runs past its buffer, a resource of 1,000
  // characters and storage data cut in the middle.
  const std::string long_name(1000, 'r');
  write_file(g_scenario,
             base_scenario() +
                 "type\tTarvex Halvane Environment\tx\tx.dll\t1\t1\n"
                 "resource\t" + long_name + "\tTarvex Halvane Environment\tCluster Group\t3\t\n"
                 "prop\t" + long_name + "\tEnvironment\t" + g_env_a + "\n"
                 "resource\tBad props\tTarvex Halvane Environment\tCluster Group\t3\t\n"
                 "raw\t2\tBad props\t01000000030004007f000000\n");
  char group[64];
  // The group holds the second disk, the long-named and the unreadable one.
  EXPECT_EQ(GetTolmClusterGroupResources(g_env_a.c_str(), nullptr, group, sizeof group, nullptr), 3);
  EXPECT_STREQ(group, "Cluster Group");
  ResourceTypeList types = {};
  EXPECT_EQ(GetTolmClusterGroupResourceTypes(&types), 1);
  // All 1000 characters must arrive, so a name buffer of fixed size that cuts them would fail
  // here.
  EXPECT_EQ(std::wstring(types.entries[0].pairs[0].resource).size(), 1000u);
  FreeTolmClusterGroupResourceTypes(&types);
  // One unreadable disk fails the whole query. Returning E: alone would pass off a partial list as
  // complete.
  write_file(g_scenario, base_scenario() + "raw\t4\tCluster Disk 2\t020005000400\n");
  char buf[32];
  EXPECT_EQ(GetClusterDriveLettersWithFixedBuffer(nullptr, buf, 2, sizeof buf), -1);
  DriveLetterList list = {};
  EXPECT_EQ(GetClusterDriveLetters(&list, 2), -1);
  EXPECT_EQ(list.count, -1);
  // Nothing is left for the caller to free after a failure.
  EXPECT_EQ(list.entries, nullptr);
}

TEST_F(Clucfg, NamesThatGrowBetweenTheSizeQueryAndTheRead) {
  // Once: the list is read again with the larger buffer and comes whole.
  write_file(g_scenario, base_scenario() + "answer\tEnumItem\tNODE2\t234\t1\n");
  int count = 0;
  char** nodes = nullptr;
  ASSERT_EQ(GetClusterNodes(&count, &nodes), 1);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(nodes[1], "NODE2");
  FreeClusterNodes(count, nodes);
  // Every time: the list fails, nothing is cut or left allocated.
  write_file(g_scenario, base_scenario() + "answer\tEnumItem\tNODE2\t234\t0\n");
  // Fails as a whole although the other node can be read. nodes still holds the freed pointer from
  // the first call, so the call has to set it to null itself.
  EXPECT_EQ(GetClusterNodes(&count, &nodes), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(nodes, nullptr);
  write_file(g_scenario, base_scenario() + "answer\tEnumItem\tCluster Disk 2\t234\t0\n");
  char buf[32];
  EXPECT_EQ(GetClusterDriveLettersWithFixedBuffer(nullptr, buf, 2, sizeof buf), -1);
}

TEST_F(Clucfg, ManyResources) {
  std::string s = base_scenario() + "type\tTarvex Halvane Environment\tx\tx.dll\t1\t1\n";
  for (int i = 0; i < 10000; ++i) {
    const std::string r = "Env resource " + std::to_string(i);
    s += "resource\t" + r + "\tTarvex Halvane Environment\tCluster Group\t3\t\nprop\t" + r +
         "\tEnvironment\te" + std::to_string(i) + "\n";
  }
  write_file(g_scenario, s);
  ResourceTypeList types = {};
  // The return value counts the pairs, not the types: 10,000 pairs under the single entry.
  EXPECT_EQ(GetTolmClusterGroupResourceTypes(&types), 10000);
  EXPECT_EQ(types.entries[0].count, 10000);
  // Room is added in steps of ten, as the capacity of 10 for four drives showed in the drive list.
  EXPECT_EQ(types.entries[0].capacity % 10, 0);
  FreeTolmClusterGroupResourceTypes(&types);
}

}  // namespace
