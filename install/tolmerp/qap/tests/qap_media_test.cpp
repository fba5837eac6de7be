// The media tree the installation tests run on: built with the real packing
// tools, the same bytes on every build, and read back with the library's
// own readers the way each installation step reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "qap_action.h"
#include "qap_fixture.h"
#include "qap_import.h"
#include "qap_instinfo.h"
#include "qap_media_tree.h"
#include "qap_platform.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
#define QAP_HOST_PATH(p) "Z:" p
#else
#define QAP_HOST_PATH(p) p
#endif

qaptest::MediaTools tools() {
  return {QAP_HOST_PATH(QAP_COMPRESS), QAP_HOST_PATH(QAP_QPACK),
          QAP_HOST_PATH(QAP_UNIX_SHELL), QAP_HOST_PATH(QAP_FAKE_SHELL)};
}

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Every file and directory below ROOT with its contents, sorted.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out[fs::relative(e.path(), root).generic_string()] =
        e.is_regular_file() ? slurp(e.path()) : std::string("<dir>");
  return out;
}

class MediaTree : public qaptest::ContextTest {
 protected:
  fs::path root() { return dir_.path() / "cd"; }
  fs::path work() { return dir_.path() / "work"; }
  void SetUp() override {
    ContextTest::SetUp();
    std::string err = qaptest::build_media_tree(root(), work(), tools(), c());
    ASSERT_EQ(err, "");
    qap::copy_to(c()->CdDir, root().string());
  }
  std::string media(const std::string& rel) { return slurp(root() / rel); }
};

TEST_F(MediaTree, SameBytesEveryRunSmallAndWithoutPasswords) {
  fs::path again = dir_.path() / "cd2";
  ASSERT_EQ(qaptest::build_media_tree(again, dir_.path() / "work2", tools(), c()), "");
  auto first = tree_of(root()), second = tree_of(again);
  EXPECT_TRUE(first == second);
  std::uintmax_t total = 0;
  for (const auto& [name, bytes] : first) {
    // The local shell is a program of this build, its size the build's.
    if (bytes != "<dir>" && name != "vm/Windows_NT/ntqorshell.exe") total += bytes.size();
    std::string lower = bytes;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    EXPECT_EQ(lower.find("passw"), std::string::npos) << name;
    EXPECT_EQ(name.find("passw"), std::string::npos) << name;
  }
  RecordProperty("media_bytes", std::to_string(total));
  EXPECT_GT(total, 150u * 1024) << total;
  EXPECT_LT(total, 1024u * 1024) << total;
  // The scratch folders are gone, nothing but the tree is left in WORK.
  EXPECT_TRUE(fs::is_empty(work()));
}

// disk.info as platform detection and the unpacking steps read it, and
// each archive unpacked by the real tools to its source listing.
TEST_F(MediaTree, DiskInfoAndArchivesUnpackWithTheTools) {
  std::string disk = media("disk.info");
  EXPECT_EQ(qap::platform::switch_type(disk, "Linux_x86_64"), "LINUX");
  std::string name;
  ASSERT_TRUE(qap::action::global_archive_name(disk, &name));
  EXPECT_EQ(name, "Global.qpk");
  std::vector<std::string> ps = qap::action::portingset_entries(disk);
  ASSERT_EQ(ps, (std::vector<std::string>{"ps_linux.qpk=/bin", "Global.qpk=/"}));
  ASSERT_EQ(qap::action::applfiles_entries(disk), std::vector<std::string>{"appl.qpk=/lib/appl"});
  char item[128] = {};
  EXPECT_EQ(QapGetPlatform(2, "linux", item, c()), 1);
  EXPECT_STREQ(item, "Linux_x86_64");

  const auto& archives = qaptest::media_archives();
  for (std::size_t i = 0; i < archives.size(); ++i) {
    SCOPED_TRACE(archives[i].name);
    std::string archive, target;
    qap::action::split_entry(i < 2 ? ps[i] : std::string("appl.qpk=/lib/appl"), &archive, &target);
    EXPECT_EQ(archive, archives[i].name);
    fs::path out = dir_.path() / ("unpack" + std::to_string(i));
    fs::create_directories(out / "x");
    fs::copy_file(root() / archives[i].dir / (archive + ".Z"), out / (archive + ".Z"));
    fs::copy_file(tools().compress, out / "compress.exe");
    fs::copy_file(tools().qpack, out / "qpack.exe");
    ASSERT_EQ(qaptest::media_run(out, "compress.exe -d -f " + archive + ".Z", c()), 0);
    ASSERT_EQ(qaptest::media_run(out, "qpack.exe -u -i " + archive + " -o x", c()), 0);
    std::map<std::string, std::string> want;
    for (const auto& [rel, bytes] : qaptest::media_archive_files(i)) {
      want[rel] = bytes;
      for (fs::path p = fs::path(rel).parent_path(); !p.empty(); p = p.parent_path())
        want[p.generic_string()] = "<dir>";
    }
    EXPECT_TRUE(tree_of(out / "x") == want);
  }
}

// The unpacking step itself on the tree's global archive, with the tools
// in the support directory where the installation puts them.
TEST_F(MediaTree, GlobalArchiveUnpackedByTheStep) {
  fs::path support = dir_.path() / "support";
  fs::create_directories(support);
  fs::copy_file(tools().compress, support / "compress.exe");
  fs::copy_file(tools().qpack, support / "qpack.exe");
  qap::copy_to(c()->SupportDir, support.string() + qap::sys::kSep);
  fs::path out = dir_.path() / "global";
  ASSERT_EQ(QapUnpackGlobalFiles(out.string().c_str(), c()), 0);
  std::map<std::string, std::string> got;
  for (const auto& [rel, bytes] : tree_of(out))
    if (bytes != "<dir>") got[rel] = bytes;
  auto files = qaptest::media_archive_files(1);
  std::map<std::string, std::string> want(files.begin(), files.end());
  EXPECT_TRUE(got == want);
}

// install.info through the reader of the description file: the tools VRC,
// the package lines, the demo data and the tools-objects line.
TEST_F(MediaTree, InstallInfoReadsAsTheStepsExpect) {
  qap::instinfo::Media m = qap::instinfo::disk_media(c());
  struct Case {
    int n;
    const char* key;
    const char* want;
  } cases[] = {
      // The reader gives underscores as blanks, trailing ones dropped.
      {1, "*toolsvrc", "T70 a/rest"}, {1, "line.", "LINE A"}, {2, "line.", "LINE B"},
      {1, "*demotbls", "DEMO TABLES    demo/tables1"}, {1, "*demmodel", "XXX/demo/model1"},
      {2, "*pacc____", "PC B    Package comb B                  1"}, {1, "*img_locale", "en US"},
  };
  for (const Case& k : cases) {
    std::string v, v2;
    EXPECT_EQ(qap::instinfo::read_value(m, k.n, k.key, 1024, &v, 0, &v2, c()), 0) << k.key;
    EXPECT_EQ(v, k.want) << k.key << " " << k.n;
  }
  std::string vrc, none;
  ASSERT_EQ(qap::instinfo::read_value(m, 1, "*toolsvrc", 13, &vrc, 0, &none, c()), 0);
  EXPECT_EQ(qap::imp::tools_version(vrc), qaptest::kMediaVrc);
  qap::instinfo::Lines lines;
  ASSERT_EQ(qap::instinfo::load(m, false, false, &lines, c()), 0);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("line.0000", 0) == 0; }));
  // Each package line's key names its directory below dictionary, and the
  // two decide "UnpackPatches" differently.
  EXPECT_TRUE(fs::is_regular_file(root() / "dictionary/line.0000/components"));
  EXPECT_FALSE(fs::exists(root() / "dictionary/line.0000/patch01"));
  EXPECT_TRUE(fs::is_directory(root() / "dictionary/line.0001/patch01"));
  EXPECT_TRUE(fs::is_regular_file(root() / "dictionary/line.0000/data/tables/deep/er/t2.dat"));
  // The demo tables (columns 25 on) and the demo model (column 13 once
  // "XXX" holds a number below 1000) name trees of the media.
  EXPECT_TRUE(fs::is_directory(root() / "commfunc/demo/tables1"));
  EXPECT_TRUE(fs::is_directory(root() / "demo/model1"));
}

// The tools objects, language texts, help files and user files.
TEST_F(MediaTree, ToolsObjectsTextsHelpAndUserFiles) {
  for (const std::string& o : qap::imp::tools_objects()) {
    EXPECT_TRUE(fs::is_regular_file(root() / "dictionary" / o)) << o;
    EXPECT_EQ(fs::exists(root() / "dictionary" / qap::imp::tools_companion(o)),
              o != "odllfilehand")
        << o;
  }
  struct Lts {
    const char* file;
    const char* lang;
    const char* vrc;
  } lts[] = {{"EN_T70_a.xml", "EN", "T70_a"}, {"DE_T70_a_.xml", "DE", "T70_a"},
             {"FR_X99_z.xml", "FR", "X99_z"}, {"EN.xml", "EN", ""}};
  std::size_t seen = 0;
  for (const auto& e : fs::directory_iterator(root() / "lts")) {
    ++seen;
    std::string n = e.path().filename().string();
    const Lts* k = std::find_if(std::begin(lts), std::end(lts),
                                [&](const Lts& l) { return n == l.file; });
    ASSERT_NE(k, std::end(lts)) << n;
    qap::imp::LtsName s = qap::imp::split_lts_name(n);
    EXPECT_EQ(s.lang, k->lang) << n;
    EXPECT_EQ(s.vrc, k->vrc) << n;
  }
  EXPECT_EQ(seen, std::size(lts));
  EXPECT_TRUE(fs::is_regular_file(root() / "dictionary/htmlhelp/EN/T70_a.chm"));
  EXPECT_TRUE(fs::is_regular_file(root() / "dictionary/htmlhelp/EN/X99_z.chm"));

  std::string pacc;
  ASSERT_TRUE(qap::imp::user_pacc(media("vm/utolm"), &pacc));
  EXPECT_EQ(pacc, "PC_A");
  EXPECT_EQ(qap::imp::set_unix_user(media("vm/utolm"), "tolm"),
            "pacc:PC_A\nunixuser:tolm\nlocale:en_US\n");
  EXPECT_NE(media("dictionary/utolm").find("\nlocale:"), std::string::npos);
}

// The runtime tree's sources: the porting set directory of both target
// kinds with its shell, the nine library files, and InstallableUnit.Info.
TEST_F(MediaTree, VmDirectoryAndInstallableUnit) {
  char dir[500] = {};
  c()->OSType = 3;
  qap::copy_to(c()->PlatformType, "LINUX");
  ASSERT_EQ(QapGetCdVmPortDir(dir, c()), 0);
  EXPECT_EQ(fs::path(dir), root() / "vm" / "LINUX");
  EXPECT_EQ(slurp(fs::path(dir) / "qorshell6.2"), slurp(tools().unix_shell));
  EXPECT_TRUE(fs::is_directory(fs::path(dir) / "shlib"));
  c()->OSType = 1;
  ASSERT_EQ(QapGetCdVmPortDir(dir, c()), 0);
  EXPECT_EQ(fs::path(dir), root() / "vm" / "Windows_NT");
  EXPECT_EQ(slurp(fs::path(dir) / "ntqorshell.exe"), slurp(tools().local_shell));
  for (const std::string& n : qaptest::media_vm_lib_names())
    EXPECT_TRUE(fs::is_regular_file(root() / "vm" / n)) << n;

  QapInstallableUnit iu{};
  std::string r = root().string();
  ASSERT_EQ(QapReadInstallableUnitInfo(r.data(), c(), &iu), 0);
  EXPECT_STREQ(iu.key, "QORTEST");
  EXPECT_STREQ(iu.version, "7.1");
  EXPECT_STREQ(iu.pmc_version, "2");
  qap::imp::Release rel = qap::imp::release_of_version(iu.version);
  EXPECT_EQ(rel.qor_rel, "6.2");
  EXPECT_EQ(rel.tolm_version, 2);
}

}  // namespace
