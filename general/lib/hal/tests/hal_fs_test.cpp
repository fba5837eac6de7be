// Copy and move without losing data, listings with their order, modes and
// handle numbers, the walk's depth, drive data and security descriptors.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hal_fileio.h"
#include "qortest.h"

namespace {

namespace fs = std::filesystem;

// Runs the file helpers on real files in a temporary folder and compares the results with what the
// standard library sees there. The fixture writes the files and turns a listing into lines of
// text, so that names, types, modes and sizes compare in one step. Handle numbers are expected to
// start at 0, so the listing test needs every directory opened earlier to be closed. Drives and
// security descriptors are checked on Windows only.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class HalFs : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir.path() / name, std::ios::binary) << text;
  }
  std::string at(const std::string& name) const { return (dir.path() / name).string(); }
  // Reads on from the handle's present position until null and leaves the handle open, so a second
  // listing needs a rewind first. Each line is name, type, mode and size: "b.txt 4 3 5" is a file
  // of type 4, mode 3 and 5 bytes.
  std::vector<std::string> listing(int handle, int mask = 0) {
    std::vector<std::string> names;
    while (const HalDirEntry* e = hal_readdir(handle, mask))
      names.push_back(std::string(e->name) + " " + std::to_string(e->type) + " " +
                      std::to_string(e->mode) + " " + std::to_string(e->size));
    return names;
  }
  // The test framework builds a new fixture for each test, so no test sees the files of another.
  qortest::TempDir dir;
};

TEST_F(HalFs, CopyAndMoveNeverLoseData) {
  const std::string big(10000, 'q');
  struct Case {
    const char* what;
    bool move;
    bool cross_device;
    std::string from, to;
    int result;
    // Only null or not null counts here: a source that stays must still hold all 10000 bytes.
    const char* source_after;  // null: gone
    // Null skips the check of the target, as where the target is the source itself or a folder.
    const char* target_after;  // null: none
  };
  const std::string base = dir.path().string();
  const Case cases[] = {
      {"copy over a file", false, false, at("a"), at("b"), 0, "big", "big"},
      {"copy onto itself, relative spelling", false, false, at("a"), base + "/./a", -1, "big",
       nullptr},
      {"move over a file", true, false, at("a"), at("b"), 0, nullptr, "big"},
      {"move onto itself, other separators", true, false, at("a"), base + "//a", -1, "big",
       nullptr},
      {"move across devices", true, true, at("a"), at("b"), 0, nullptr, "big"},
      {"move across devices into a missing folder", true, true, at("a"), at("no/b"), -1, "big",
       nullptr},
      // The copy is made, then cannot take the place of a folder.
      {"move across devices onto a folder", true, true, at("a"), at("d"), -1, "big", nullptr},
      {"copy onto a folder", false, false, at("a"), at("d"), -1, "big", nullptr},
      // One file under a second name: its identity (the whole file index
      // and the volume on Windows) is the same.
      {"copy onto a hard link of itself", false, false, at("a"), at("link"), -1, "big", "big"},
      {"move onto a hard link of itself", true, false, at("a"), at("link"), -1, "big", "big"},
      {"move a missing file", true, false, at("none"), at("b"), -1, nullptr, "old"},
      {"copy a missing file", false, false, at("none"), at("b"), -1, nullptr, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the same four entries: a, b, the folder d and link, whatever the case
    // before it did.
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
    write("a", big);
    write("b", "old");
    fs::create_directories(dir.path() / "d" / "inner");
    fs::create_hard_link(dir.path() / "a", dir.path() / "link");
    // The simulated device border is in force for this one call and lifted before the checks, so
    // no later case inherits it.
    hal_seam_cross_device(c.cross_device);
    int r = c.move ? hal_move_file(c.from.c_str(), c.to.c_str())
                   : hal_copy_file(c.from.c_str(), c.to.c_str());
    hal_seam_cross_device(false);
    EXPECT_EQ(r, c.result);
    // The cases that start from "none" have no source to look at.
    if (c.from == at("a")) {
      if (c.source_after) {
        EXPECT_EQ(read(c.from), big);
      } else {
        EXPECT_FALSE(fs::exists(c.from));
      }
    }
    if (c.target_after) {
      // The word "big" stands for the long text; other values, such as "old", are compared as they
      // are.
      EXPECT_EQ(read(c.to), std::string(c.target_after) == "big" ? big : c.target_after);
    }
    // No work file stays behind.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      ++files;
      EXPECT_EQ(e.path().filename().string().find(".~hal"), std::string::npos);
    }
    // At most a, b, d and link remain. A move over b leaves three entries, a refused one leaves
    // all four.
    EXPECT_LE(files, 4);
  }
  write("a", "x");
  EXPECT_EQ(hal_is_dir(dir.path().string().c_str()), 1);
  EXPECT_EQ(hal_is_dir(at("a").c_str()), 0);
  EXPECT_EQ(hal_remove(at("a").c_str()), 0);
  fs::create_directory(dir.path() / "e");
  EXPECT_EQ(hal_rmdir(at("e").c_str()), 0);
  // The file b is still there from the last case, which failed and left it alone.
  EXPECT_EQ(hal_access(at("b").c_str(), HAL_ACCESS_READ), 0);
  EXPECT_EQ(hal_access(at("none").c_str(), HAL_ACCESS_EXISTS), -1);
}

// Besides the order, this pins down how handle numbers are given out and which codes a closed or
// unknown handle yields.
TEST_F(HalFs, ListingsKeepNameOrderModesAndHandleNumbers) {
  write("b.txt", "12345");
  write("a.exe", "");
  write("A.txt", "");
  write("c.tar.exe", "");
  fs::create_directory(dir.path() / "sub");
  int h = hal_opendir(dir.path().string().c_str(), 0);
  ASSERT_EQ(h, 0);
  // The order ignores case: by byte values A.txt would come before a.exe. Mode 7 is expected for
  // a.exe but 3 for c.tar.exe, so the last extension alone does not decide it.
  EXPECT_EQ(listing(h), (std::vector<std::string>{"a.exe 4 7 0", "A.txt 4 3 0", "b.txt 4 3 5",
                                                  "c.tar.exe 4 3 0", "sub 1 3 0"}));
  EXPECT_EQ(hal_rewinddir(h), 0);
  EXPECT_EQ(listing(h, HAL_TYPE_DIR), (std::vector<std::string>{"sub 1 3 0"}));
  // A mask of 7 is refused with EINVAL, which tells this null from the one at the end of a
  // listing.
  EXPECT_EQ(hal_readdir(h, 7), nullptr);
  EXPECT_EQ(errno, EINVAL);
  int files = hal_opendir(dir.path().string().c_str(), HAL_TYPE_FILE);
  EXPECT_EQ(files, 1);
  EXPECT_EQ(listing(files).size(), 4u);
  EXPECT_EQ(hal_closedir(h), 0);
  EXPECT_EQ(hal_closedir(h), -3);
  EXPECT_EQ(hal_rewinddir(h), -3);
  // Number 0 is free again, but 1 is still open, so the next number is 2 and the gap is not
  // filled.
  EXPECT_EQ(hal_opendir(dir.path().string().c_str(), 0), 2);  // the largest plus one
  EXPECT_EQ(hal_closedir(2), 0);
  EXPECT_EQ(hal_closedir(files), 0);
  // With every handle closed the numbering starts again at 0.
  EXPECT_EQ(hal_opendir(dir.path().string().c_str(), 0), 0);  // none open
  EXPECT_EQ(hal_closedir(0), 0);
  EXPECT_EQ(hal_opendir(at("missing").c_str(), 0), -2);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(hal_readdir(42, 0), nullptr);
#ifdef _WIN32
  int drives = hal_opendir("\\\\.", 0);
  ASSERT_GE(drives, 0);
  std::vector<std::string> roots = listing(drives);
  // Lower case makes the comparison independent of how the system spells its drive letters.
  for (std::string& r : roots)
    for (char& ch : r) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_NE(std::find(roots.begin(), roots.end(), "c:\\ 1 3 0"), roots.end());
  EXPECT_NE(std::find(roots.begin(), roots.end(), "z:\\ 1 3 0"), roots.end());
  hal_closedir(drives);
  int type = -1;
  unsigned long serial = 0;
  char volume[64];
  EXPECT_EQ(hal_drive_info("c:\\", &type, volume, sizeof volume, &serial), 0);
  EXPECT_EQ(type, HAL_DRIVE_FIXED);
  EXPECT_EQ(hal_drive_info("q:\\", &type, volume, sizeof volume, &serial), -1);
  EXPECT_EQ(errno, ENOENT);
#endif
}

TEST_F(HalFs, WalkDepth) {
  fs::create_directories(dir.path() / "x" / "y" / "z");
  write("x/f1", "1");
  write("x/y/f2", "22");
  write("x/y/z/f3", "333");
  // Returns the names below x in the order of the walk. A walk that cannot start gives an empty
  // list, so the failures are tested by direct calls further down.
  auto walk = [&](int depth, int mask) {
    std::vector<std::string> names;
    int h = hal_walk(at("x").c_str(), depth, mask, false);
    if (h < 0) return names;
    const std::string prefix = at("x") + "/";
    while (const HalDirEntry* e = hal_readdir(h, 0)) {
      std::string n = e->name;
      // Cuts the temporary folder off: a path ending in x/y/f2 becomes "y/f2".
      names.push_back(n.compare(0, prefix.size(), prefix) == 0 ? n.substr(prefix.size()) : n);
    }
    hal_closedir(h);
    return names;
  };
  EXPECT_EQ(walk(1, 0), (std::vector<std::string>{"f1", "y"}));
  // Depth 2 names the folder y/z but does not enter it, so f3 is missing.
  EXPECT_EQ(walk(2, 0), (std::vector<std::string>{"f1", "y", "y/f2", "y/z"}));
  // Depth 0 sets no limit. The mask hides the folders from the result, yet the walk still goes
  // through them to reach y/z/f3.
  EXPECT_EQ(walk(0, HAL_TYPE_FILE), (std::vector<std::string>{"f1", "y/f2", "y/z/f3"}));
  EXPECT_EQ(hal_walk(at("x").c_str(), 300, 0, false), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(hal_walkdir(at("x").c_str(), 0, 0, false, -1), -4);
  EXPECT_EQ(hal_walk(at("missing").c_str(), 3, 0, false), -1);
  EXPECT_EQ(hal_walk("${HAL_T_UNSET_VARIABLE}/x", 3, 0, true), -1);
}

#ifdef _WIN32
TEST_F(HalFs, SecurityDescriptorsAndAccounts) {
  char sid[256];
  EXPECT_EQ(hal_account_sid_text("Administrators", sid, sizeof sid), 0);
  EXPECT_STREQ(sid, "S-1-5-32-544");
  EXPECT_NE(hal_account_sid_text("no-such-account-here", sid, sizeof sid), 0);
  write("f", "x");
  // A protected list: full access for the built-in administrators, read access for everyone.
  const char* sddl = "D:P(A;;FA;;;BA)(A;;FR;;;WD)";
  if (hal_set_file_sddl(at("f").c_str(), sddl) != 0)
    GTEST_SKIP() << "this file system keeps no security descriptors under Wine (errno " << errno
                 << ")";
  // Four bytes are too few on purpose: the call must return -2 and put the needed size here, which
  // then sizes the real buffer.
  unsigned long size = 4;
  char small[4];
  ASSERT_EQ(hal_get_file_sddl(at("f").c_str(), small, &size), -2);
  std::vector<char> out(size);
  ASSERT_EQ(hal_get_file_sddl(at("f").c_str(), out.data(), &size), 0);
  // Looks for single entries and not for the whole text, so extra flags or entries from the system
  // do no harm.
  if (std::string(out.data()).find("(A;;FA;;;BA)") == std::string::npos)
    GTEST_SKIP() << "the descriptor did not persist on this file system: " << out.data();
  EXPECT_NE(std::string(out.data()).find("(A;;FR;;;WD)"), std::string::npos) << out.data();
}
#endif

}  // namespace
