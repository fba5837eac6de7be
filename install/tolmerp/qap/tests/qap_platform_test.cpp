// Platform detection: the "uname -a" table and its rule language, the
// porting set section of disk.info (the switch and the platform list), the
// Windows version names through the seam, and the porting set directory
// of a small media tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "qap_fixture.h"
#include "qap_platform.h"

namespace {

namespace fs = std::filesystem;

TEST(Uname, SystemsAndRules) {
  struct {
    std::string output;
    int result;
    const char* system;
    const char* type;
  } cases[] = {
      {"Linux host 3.10.0-957.el7.x86_64 #1 SMP x86_64 GNU/Linux\n", 0, "Linux", "Linux3.1"},
      {"AIX host 1 7 00F84C0C4C00\n", 0, "AIX", "AIX7.1"},
      {"HP-UX host B.11.31 U ia64 1234 unlimited-user license\n", 0, "HP-UX", "HP-UX11.31"},
      {"OS/390 host 26.00 03 2094\n", 0, "OS390", "OS390"},
      {"OS400 host 4 7 0\n", 0, "OS400", "OS4007.4"},
      {"SunOS host 5.11 11.4 sun4v\n", 0, "SunOS", "SunOS5.11"},
      {"DYNIXptx host 4.0 V4.6.1 i386\n", 0, "DYNIXptx", "DYNIXptxV4.6.1"},
      {"Windows host x", 0, "Windows", "WindowsWindows"},
      {"/L/i/n/u/x/ h 2.6.32 x", 0, "Linux", "Linux2.6"},
      // Too few words for the rule: 0 with an empty type.
      {"AIX host 1", 0, "AIX", ""},
      {"Linux ", 0, "Linux", ""},
      // A start beyond the word's end gives an empty piece.
      {"HP-UX h B", 0, "HP-UX", "HP-UX"},
      // Double blanks make empty words.
      {"Linux  h 3.10.0", 0, "Linux", "Linuxh"},
      // Unknown, no blank, empty, only "/", a NUL before the blank.
      {"Darwin host 19.6.0\n", -200, "", ""},
      {"Linux", -200, "", ""},
      {"", -200, "", ""},
      {"/", -200, "", ""},
      {std::string("Linux\0 h 3.10", 13), -200, "", ""},
      {"linux host 3.10.0", -200, "", ""},
  };
  for (auto& c : cases) {
    std::string system, type = "old";
    EXPECT_EQ(qap::platform::parse_uname(c.output, &system, &type), c.result) << c.output;
    if (c.result == 0) {
      EXPECT_EQ(system, c.system) << c.output;
    }
    EXPECT_EQ(type, c.type) << c.output;
  }
  // 10,000 words; a long word cut to 127 bytes of type.
  std::string many = "SunOS h";
  for (int i = 0; i < 10000; ++i) many += " w" + std::to_string(i);
  std::string system, type;
  EXPECT_EQ(qap::platform::parse_uname(many, &system, &type), 0);
  EXPECT_EQ(type, "SunOSw0");
  EXPECT_EQ(qap::platform::parse_uname("SunOS h " + std::string(500, 'r'), &system, &type), 0);
  EXPECT_EQ(type.size(), 127u);
  EXPECT_EQ(qap::platform::uname_text("a b\nc"), "a b");
  EXPECT_EQ(qap::platform::uname_text(std::string(300, 'x')).size(), 159u);
}

TEST(Uname, RuleLanguage) {
  struct {
    const char* rule;
    bool ok;
    const char* pieces;
  } cases[] = {
      {"2,1", true, "bb"},       {"2,2;1", true, "b"},   {"1,1:.:3,1", true, "a.ccc"},
      {"3,9", true, ""},         {"0,1", true, ""},      {"1,0", true, ""},
      {"4,1", false, ""},        {"2,1;0", true, ""},    {"x,1", true, ""},
      {"", true, ""},            {":::", true, ""},      {"99999999999,1", true, ""},
      {"2,1;99999999999", true, ""}, {"1,1;999999999", true, "a"},
  };
  for (auto& c : cases) {
    std::string pieces;
    EXPECT_EQ(qap::platform::apply_rule("a bb ccc", c.rule, &pieces), c.ok) << c.rule;
    if (c.ok) {
      EXPECT_EQ(pieces, c.pieces) << c.rule;
    }
  }
}

const char kDisk[] =
    "[GENERAL]\n"
    "aix61,aix7.1\n"
    "x [PortingSet] y\r\n"
    "aix61,AIX6.1,AIX7.1:ignored,AIX9\n"
    "linux,Linux3.1,,Linux2.6\n"
    "Linux3.1,LINUX\n"
    "\n"
    "[OTHER]\n"
    "win,Windows_NT\n";

TEST(DiskInfo, SwitchAndPlatforms) {
  struct {
    const char* type;
    const char* want;
  } switches[] = {
      {"aix7.1", "aix61"}, {"AIX6.1", "aix61"}, {"aix61", "aix61"}, {"AIX9", "AIX9"},
      // Later lines see the new value: Linux2.6 becomes linux, which the
      // next line turns into Linux3.1.
      {"LINUX", "Linux3.1"}, {"Linux2.6", "Linux3.1"}, {"Windows_NT", "Windows_NT"}, {"", ""},
  };
  for (auto& s : switches) EXPECT_EQ(qap::platform::switch_type(kDisk, s.type), s.want) << s.type;

  struct {
    int n;
    const char* prefix;
    bool found;
    const char* item;
  } lists[] = {
      {1, "AIX", true, "aix61"}, {2, "AIX", true, "AIX6.1"}, {3, "aix", true, "AIX7.1"},
      {4, "AIX", false, ""},     {1, "", true, "aix61"},     {4, "linux", true, "Linux3.1"},
      {0, "AIX", false, ""},     {-1, "", false, ""},        {1, "win", false, ""},
  };
  for (auto& l : lists) {
    std::string item;
    EXPECT_EQ(qap::platform::nth_platform(kDisk, l.n, l.prefix, &item), l.found) << l.n << l.prefix;
    if (l.found) {
      EXPECT_EQ(item, l.item);
    }
  }
  // No section, no ":", 1,000 aliases, lines of 10 KB.
  EXPECT_TRUE(qap::platform::portingset_items("aix61,AIX6.1\n").empty());
  EXPECT_EQ(qap::platform::switch_type("[PORTINGSET]\nset,a,b", "B"), "set");
  std::string big = "[PORTINGSET]\nset";
  for (int i = 0; i < 1000; ++i) big += ",a" + std::to_string(i);
  big += "\n" + std::string(10240, 'z') + ",zz\n";
  auto items = qap::platform::portingset_items(big);
  ASSERT_EQ(items.size(), 2u);
  // Both lines are cut at 1,023 bytes: the aliases up to a225 stay, the
  // long line's ",zz" goes.
  EXPECT_EQ(items[0].size(), 227u);
  EXPECT_EQ(items[0].back(), "a225");
  EXPECT_EQ(items[1].size(), 1u);
  EXPECT_EQ(qap::platform::switch_type(big, "A225"), "set");
  EXPECT_EQ(qap::platform::switch_type(big, "A226"), "A226");
}

TEST(WindowsVersion, NamesByVersionAndKind) {
  struct {
    int highest;  // the highest minor version the test passes, -1 none
    bool workstation;
    const char* name;
  } cases[] = {
      {3, true, "Windows8.1"},     {3, false, "Windows2012R2"}, {2, true, "Windows8"},
      {2, false, "Windows2012"},   {1, true, "Windows7"},       {1, false, "Windows2008R2"},
      {0, true, "WindowsVista"},   {0, false, "Windows2008"},   {-1, true, "Unsupported Windows version"},
      {-1, false, "Unsupported Windows version"}, {9, true, "Windows8.1"},
  };
  for (auto& c : cases) {
    auto at_least = [&](int minor) { return minor <= c.highest; };
    EXPECT_EQ(qap::platform::windows_version_name(at_least, c.workstation), c.name);
    qap::platform::set_version_seam(at_least, c.workstation);
    EXPECT_EQ(qap::platform::running_windows_version_name(), c.name);
  }
  qap::platform::set_version_seam(nullptr, true);
}

// The media tree's vm folder and the platform list without disk.info.
class PortDir : public qaptest::ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    qap::copy_to(c()->CdDir, dir_.path().string());
    qap::copy_to(c()->TmpDir, dir_.path().string());
  }
  fs::path vm() { return dir_.path() / "vm"; }
  void mark(const fs::path& d, const char* program) {
    fs::create_directories(d);
    qortest::write_file((d / program).string(), "x");
  }
  std::string found() {
    char d[500] = "";
    return QapGetCdVmPortDir(d, c()) == 0 ? std::string(d) : std::string("none");
  }
};

TEST_F(PortDir, ThreeStepsInOrder) {
  c()->OSType = 3;
  qap::copy_to(c()->PlatformType, "Linux3.1");
  // No vm folder at all: -707 with the pattern.
  EXPECT_EQ(found(), "none");
  EXPECT_EQ(+c()->ErrorNr, -707);
  // The third step: the first subdirectory holding the program.
  fs::create_directories(vm() / "empty");
  mark(vm() / "other", "qorshell6.2");
  c()->ErrorNr = 0;
  EXPECT_EQ(fs::path(found()), vm() / "other");
  // The second: vm itself.
  mark(vm(), "qorshell6.2");
  EXPECT_EQ(fs::path(found()), vm());
  // The first: vm\<PlatformType> holding it; a folder of that name without
  // the program does not count.
  fs::create_directories(vm() / "Linux3.1");
  EXPECT_EQ(fs::path(found()), vm());
  mark(vm() / "Linux3.1", "qorshell6.2");
  EXPECT_EQ(fs::path(found()), vm() / "Linux3.1");
  // A platform type that climbs out is never a directory name.
  qap::copy_to(c()->PlatformType, "..");
  mark(dir_.path(), "qorshell6.2");
  EXPECT_EQ(fs::path(found()), vm());
  // The Windows target looks for its own program under Windows_NT.
  c()->OSType = 1;
  EXPECT_EQ(found(), "none");
  EXPECT_EQ(+c()->ErrorNr, 0);
  mark(vm() / "Windows_NT", "ntqorshell.exe");
  EXPECT_EQ(fs::path(found()), vm() / "Windows_NT");
  // The database programs of that directory.
  qortest::write_file((vm() / "Windows_NT" / "ora_adm.exe").string(), "x");
  EXPECT_EQ(QapDbmsFileExist("ora", c()), 0);
  EXPECT_EQ(QapDbmsFileExist("db2", c()), -1);
  EXPECT_EQ(QapDbmsFileExist("../ora", c()), -1);
  c()->OSType = 3;
  qap::copy_to(c()->PlatformType, "Linux3.1");
  EXPECT_EQ(QapDbmsFileExist("ora", c()), -1);
  qortest::write_file((vm() / "Linux3.1" / "ora_adm6.2").string(), "x");
  EXPECT_EQ(QapDbmsFileExist("ora", c()), 0);
}

TEST_F(PortDir, HundredsOfEntries) {
  c()->OSType = 3;
  for (int i = 0; i < 300; ++i) fs::create_directories(vm() / ("set" + std::to_string(i)));
  EXPECT_EQ(found(), "none");
  mark(vm() / "set177", "qorshell6.2");
  EXPECT_EQ(fs::path(found()), vm() / "set177");
}

TEST_F(PortDir, PlatformsWithAndWithoutDiskInfo) {
  char name[128] = "";
  // Neither disk.info nor a readable PortingSetDir.
  EXPECT_EQ(QapGetPlatform(1, "", name, c()), 0);
  qap::copy_to(c()->PortingSetDir, path("none"));
  EXPECT_EQ(QapGetPlatform(1, "", name, c()), 0);
  // The folders of PortingSetDir: subdirectories only, none starting with ".".
  fs::path sets = dir_.path() / "sets";
  for (const char* d : {"AIX6.1", ".AIXhidden", "aix7.1", "Linux"}) fs::create_directories(sets / d);
  qortest::write_file((sets / "AIXfile").string(), "x");
  qap::copy_to(c()->PortingSetDir, sets.string());
  std::set<std::string> seen;
  for (int n = 1; QapGetPlatform(n, "aix", name, c()) == 1; ++n) seen.insert(name);
  EXPECT_EQ(seen, (std::set<std::string>{"AIX6.1", "aix7.1"}));
  // With disk.info its items count, the folders not.
  qortest::write_file(path("disk.info"), kDisk);
  EXPECT_EQ(QapGetPlatform(2, "AIX", name, c()), 1);
  EXPECT_STREQ(name, "AIX6.1");
  EXPECT_EQ(QapGetPlatform(9, "AIX", name, c()), 0);
}

TEST_F(PortDir, LocalDetectionThroughTheSeam) {
  qap::platform::set_version_seam([](int minor) { return minor <= 1; }, false);
  std::string host;
  unsigned long error = 0;
  ASSERT_TRUE(qap::sys::computer_name(&host, &error));
  qap::copy_to(c()->Hostname, host);
  char text[160] = "";
  c()->Maintenance = 0;
  EXPECT_EQ(QapDetectPlatformType(0, text, c()), 0);
  EXPECT_STREQ(text, "Windows2008R2");
  EXPECT_STREQ(c()->PlatformType, "Windows_NT");
  EXPECT_STREQ(c()->PlatformTypeDetected, "Windows_NT");
  EXPECT_STREQ(c()->PlatformDetected, "Windows");
  EXPECT_EQ(+c()->OSType, 1);
  // The switch: without disk.info -700; with it the porting set's name.
  EXPECT_EQ(QapDetectPlatformType(1, text, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -700);
  qortest::write_file(path("disk.info"), "[PORTINGSET]\nwin,windows_nt\n");
  EXPECT_EQ(QapDetectPlatformType(1, text, c()), 0);
  EXPECT_STREQ(c()->PlatformType, "win");
  // Maintenance 3 does not switch.
  c()->Maintenance = 3;
  EXPECT_EQ(QapDetectPlatformType(1, text, c()), 0);
  EXPECT_STREQ(c()->PlatformType, "Windows_NT");
  qap::platform::set_version_seam(nullptr, true);
}

}  // namespace
