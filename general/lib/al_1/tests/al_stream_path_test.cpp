// File and directory operations by name: local names on real files in a
// temporary folder, remote names refused until the file-server client
// exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "al_errtext.h"
#include "al_stream.h"
#include "al_stream_int.h"
#include "qortest.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void spit(const fs::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

// Bytes that differ from block to block, so that a lost or repeated block
// shows.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  return s;
}

// Whether a read-only file refuses writing here (an administrator may
// write it all the same).
bool read_only_refuses(const fs::path& dir) {
  fs::path probe = dir / "probe";
  spit(probe, "x");
  fs::permissions(probe, fs::perms::owner_read);
  bool refused = !std::ofstream(probe, std::ios::app);
  fs::permissions(probe, fs::perms::owner_all);
  fs::remove(probe);
  return refused;
}

class PathOps : public ::testing::Test {
 public:
  std::string at(const std::string& name) const { return (dir.path() / name).string(); }
  qortest::TempDir dir;
};

// Each row sets up the folder, runs one operation and checks its result,
// errno (with the last-error value in step) and what it left behind.
TEST_F(PathOps, LocalOperations) {
  struct Case {
    const char* what;
    std::function<void(PathOps&)> setup;
    std::function<int(PathOps&)> op;
    int result;
    int error;  // errno after a failure
    std::function<bool(PathOps&)> after;
  };
  auto none = [](PathOps&) {};
  auto fine = [](PathOps&) { return true; };
  auto file = [](const char* name) { return [name](PathOps& t) { spit(t.at(name), "data"); }; };
  auto exists = [](const char* name) {
    return [name](PathOps& t) { return fs::exists(t.at(name)); };
  };
  auto gone = [](const char* name) {
    return [name](PathOps& t) { return !fs::exists(t.at(name)); };
  };
  const Case cases[] = {
      {"remove a file", file("f"), [](PathOps& t) { return sremove(t.at("f").c_str()); }, 0, 0,
       gone("f")},
      {"remove a missing file", none, [](PathOps& t) { return sremove(t.at("f").c_str()); }, -1,
       ENOENT, gone("f")},
      {"remove leaves directories alone", [](PathOps& t) { fs::create_directory(t.at("d")); },
       [](PathOps& t) { return sremove(t.at("d").c_str()); }, -1, -1, exists("d")},
      {"remove an empty directory", [](PathOps& t) { fs::create_directory(t.at("d")); },
       [](PathOps& t) { return srmdir(t.at("d").c_str()); }, 1, 0, gone("d")},
      {"a directory with a file stays",
       [](PathOps& t) {
         fs::create_directory(t.at("d"));
         spit(t.at("d/f"), "x");
       },
       [](PathOps& t) { return srmdir(t.at("d").c_str()); }, -1, -1, exists("d/f")},
      {"make missing levels", none, [](PathOps& t) { return smkdir(t.at("a/b/c").c_str()); }, 1, 0,
       [](PathOps& t) { return fs::is_directory(t.at("a/b/c")); }},
      {"make with a trailing separator", none,
       [](PathOps& t) { return smkdir((t.at("a/b") + "/").c_str()); }, 1, 0,
       [](PathOps& t) { return fs::is_directory(t.at("a/b")); }},
      {"make an existing directory", [](PathOps& t) { fs::create_directories(t.at("a/b")); },
       [](PathOps& t) { return smkdir(t.at("a/b").c_str()); }, 0, 0,
       [](PathOps& t) { return fs::is_directory(t.at("a/b")); }},
      {"a file holds the name", file("f"), [](PathOps& t) { return smkdir(t.at("f").c_str()); }, -1,
       EEXIST, [](PathOps& t) { return slurp(t.at("f")) == "data"; }},
      {"a file on the way", file("f"), [](PathOps& t) { return smkdir(t.at("f/sub").c_str()); }, -1,
       -1, [](PathOps& t) { return slurp(t.at("f")) == "data"; }},
      {"write access to a file", file("f"),
       [](PathOps& t) { return saccess_write(t.at("f").c_str()); }, 0, 0, exists("f")},
      {"write access to a directory", none,
       [](PathOps& t) { return saccess_write(t.dir.path().string().c_str()); }, 0, 0, fine},
      {"write access to a missing file", none,
       [](PathOps& t) { return saccess_write(t.at("f").c_str()); }, -1, ENOENT, fine},
      {"status of a missing file", none,
       [](PathOps& t) {
         al_stat_t st;
         return stream_stat(t.at("f").c_str(), &st, 0);
       },
       -1, ENOENT, fine},
      {"mode of a missing file", none,
       [](PathOps& t) { return stream_chmod(t.at("f").c_str(), 0644); }, -1, ENOENT, fine},
      {"times of a missing file", none,
       [](PathOps& t) {
         struct utimbuf times = {1000000000, 1000000000};
         return stream_utime(t.at("f").c_str(), &times);
       },
       -1, ENOENT, fine},
      {"an empty name", none, [](PathOps&) { return sremove(""); }, -1, EINVAL, fine},
      {"a logical name without definitions", none,
       [](PathOps&) { return smkdir("F_OBJ:otdsls4101"); }, -1, EINVAL, fine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
    c.setup(*this);
    errno = 0;
    al_set_last_error(0);
    EXPECT_EQ(c.op(*this), c.result);
    if (c.error > 0) {
      EXPECT_EQ(errno, c.error);
    }
    if (c.error != 0) {
      EXPECT_NE(errno, 0);
      EXPECT_EQ(al_get_last_error(), static_cast<unsigned long>(errno));
    }
    EXPECT_TRUE(c.after(*this));
  }
}

TEST_F(PathOps, TimesAndModeRoundTrip) {
  spit(at("f"), "12345");
  struct utimbuf times = {1100000000, 1200000000};
  ASSERT_EQ(stream_utime(at("f").c_str(), &times), 0);
  al_stat_t st;
  ASSERT_EQ(stream_stat(at("f").c_str(), &st, 0), 0);
  EXPECT_EQ(st.st_size, 5);
  EXPECT_EQ(static_cast<long long>(st.st_mtime), 1200000000LL);
  EXPECT_EQ(static_cast<long long>(st.st_atime), 1100000000LL);

  // Read-only, then writable again; the write check follows where this
  // account is refused writing read-only files at all.
  bool check = read_only_refuses(dir.path());
  ASSERT_EQ(stream_chmod(at("f").c_str(), 0444), 0);
  ASSERT_EQ(stream_stat(at("f").c_str(), &st, 0), 0);
  EXPECT_EQ(st.st_mode & 0200, 0u);
  if (check) {
    EXPECT_EQ(saccess_write(at("f").c_str()), -1);
  }
  // Bits above 0xFFF are not the mode's.
  ASSERT_EQ(stream_chmod(at("f").c_str(), 0x10000 | 0644), 0);
  ASSERT_EQ(stream_stat(at("f").c_str(), &st, 0), 0);
  EXPECT_NE(st.st_mode & 0200, 0u);
  EXPECT_EQ(saccess_write(at("f").c_str()), 0);
}

// The status counts every name of a file, by name and through an open
// stream alike (Windows' run-time library alone always says one).
TEST_F(PathOps, StatusCountsTheNamesOfAFile) {
  spit(at("f"), "12345");
  al_stat_t st;
  ASSERT_EQ(stream_stat(at("f").c_str(), &st, 0), 0);
  EXPECT_EQ(static_cast<long long>(st.st_nlink), 1);
  fs::create_hard_link(at("f"), at("g"));
  ASSERT_EQ(stream_stat(at("f").c_str(), &st, 0), 0);
  EXPECT_EQ(static_cast<long long>(st.st_nlink), 2);
  STREAM* s = sopen(at("g").c_str(), "rb", 0);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(stream_fstat(s, &st), 0);
  EXPECT_EQ(static_cast<long long>(st.st_nlink), 2);
  sclose(s);
}

#ifndef _WIN32
TEST_F(PathOps, LinkFlagDescribesTheLinkItself) {
  spit(at("f"), "12345");
  ASSERT_EQ(::symlink(at("f").c_str(), at("l").c_str()), 0);
  al_stat_t st;
  ASSERT_EQ(stream_stat(at("l").c_str(), &st, 0), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(stream_stat(at("l").c_str(), &st, 1), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}
#endif

// Remote names whose session cannot open (no channel layer is linked
// here): every operation fails cleanly with ENOENT, and nothing local is
// touched.
TEST_F(PathOps, RemoteNamesAreRefused) {
  const char* names[] = {"hosta!/tmp/b", "{nolog}hosta!b",
                         ":user:12345678901234567890123456789012:env@hosta!b"};
  for (const char* n : names) {
    SCOPED_TRACE(n);
    al_stat_t st;
    struct utimbuf times = {0, 0};
    const std::vector<std::function<int()>> ops = {
        [&] { return stream_stat(n, &st, 0); },
        [&] { return stream_stat(n, &st, 1); },
        [&] { return stream_utime(n, &times); },
        [&] { return stream_chmod(n, 0644); },
        [&] { return sremove(n); },
        [&] { return srmdir(n); },
        [&] { return smkdir(n); },
        [&] { return saccess_write(n); },
        [&] { return sdriveinfo(n, nullptr, nullptr, 0, nullptr); },
    };
    for (std::size_t i = 0; i < ops.size(); ++i) {
      SCOPED_TRACE(i);
      errno = 0;
      EXPECT_EQ(ops[i](), -1);
      EXPECT_EQ(errno, ENOENT);
      EXPECT_EQ(al_get_last_error(), static_cast<unsigned long>(ENOENT));
    }
    errno = 0;
    EXPECT_EQ(sopendir(n), nullptr);
    EXPECT_EQ(errno, ENOENT);
  }
  // Between the two sides the copy goes through streams, whose remote
  // open fails: nothing is created or removed.
  spit(at("src"), "keep");
  EXPECT_EQ(scopy(at("src").c_str(), "hosta!b"), SCOPY_OPEN_FAILED);
  EXPECT_EQ(smove(at("src").c_str(), "hosta!b"), SCOPY_OPEN_FAILED);
  EXPECT_EQ(scopy("hosta!b", at("dst").c_str()), SCOPY_OPEN_FAILED);
  EXPECT_EQ(slurp(at("src")), "keep");
  EXPECT_FALSE(fs::exists(at("dst")));
}

TEST_F(PathOps, CopyAndMove) {
  const std::string big = pattern(10000);  // two whole blocks and a rest
  struct Case {
    const char* what;
    bool move;
    const char* from;  // relative to the folder
    const char* to;
    bool target_there;  // a target with other contents exists already
    int result;
    std::string source_after;  // "" when the source must be gone
    std::string target_after;  // "" when the target must not exist
  };
  const Case cases[] = {
      {"copy", false, "a", "b", false, 0, big, big},
      {"copy over a file", false, "a", "b", true, 0, big, big},
      {"copy onto itself by another spelling", false, "a", "./a", false, -1, big, big},
      {"copy a missing file", false, "none", "b", false, -1, "", ""},
      {"copy into a missing folder", false, "a", "no/b", false, -1, big, ""},
      {"move", true, "a", "b", false, 0, "", big},
      {"move over a file", true, "a", "b", true, 0, "", big},
      {"move onto the same name", true, "a", "a", false, -1, big, big},
      {"move a missing file", true, "none", "b", true, -1, "", "old"},
      {"move into a missing folder", true, "a", "no/b", false, -1, big, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
    spit(at("a"), big);
    if (c.target_there) spit(at("b"), "old");
    EXPECT_EQ(c.move ? smove(at(c.from).c_str(), at(c.to).c_str())
                     : scopy(at(c.from).c_str(), at(c.to).c_str()),
              c.result);
    if (c.source_after.empty())
      EXPECT_FALSE(fs::exists(at(c.from)));
    else
      EXPECT_TRUE(slurp(at(c.from)) == c.source_after) << slurp(at(c.from)).size() << " bytes";
    if (c.target_after.empty())
      EXPECT_FALSE(fs::exists(at(c.to)));
    else
      EXPECT_TRUE(slurp(at(c.to)) == c.target_after) << slurp(at(c.to)).size() << " bytes";
  }
}

// A directory is no file to copy: the refusal comes before the target is
// touched, so an existing target keeps its data.
TEST_F(PathOps, CopyOfADirectoryLeavesTheTarget) {
  fs::create_directory(at("d"));
  spit(at("b"), "old");
  errno = 0;
  EXPECT_EQ(scopy(at("d").c_str(), at("b").c_str()), -1);
  EXPECT_NE(errno, 0);
  EXPECT_EQ(slurp(at("b")), "old");
  EXPECT_TRUE(fs::is_directory(at("d")));
}

TEST_F(PathOps, ListingInNameOrderWithTypesAndModes) {
  for (const char* f : {"b.txt", "a.exe", "C.BAT", "x.tar.exe", "ro.txt"}) spit(at(f), "12345");
  spit(at("big.cmd"), pattern(70000));
  fs::create_directory(at("sub"));
  fs::permissions(at("ro.txt"), fs::perms::owner_read);

  struct Entry {
    std::string name;
    int type;
    long size;
    int mode;
    bool operator==(const Entry& o) const {
      return name == o.name && type == o.type && size == o.size && mode == o.mode;
    }
  };
  auto read_all = [](SDIR* d, int mask) {
    std::vector<Entry> out;
    int type = 0, mode = 0;
    long size = 0;
    while (const char* n = sreaddir(d, mask, &type, &size, &mode))
      out.push_back({n, type, size, mode});
    return out;
  };
  const Entry a{"a.exe", 4, 5, 7}, big{"big.cmd", 4, 70000, 7}, b{"b.txt", 4, 5, 3},
      cbat{"C.BAT", 4, 5, 7}, ro{"ro.txt", 4, 5, 1}, sub{"sub", 1, 0, 3}, tar{"x.tar.exe", 4, 5, 3};

  SDIR* d = sopendir(dir.path().string().c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(read_all(d, 0), (std::vector<Entry>{a, b, big, cbat, ro, sub, tar}));
  EXPECT_EQ(sreaddir(d, 0, nullptr, nullptr, nullptr), nullptr);  // stays at the end
  EXPECT_EQ(srewinddir(d), 0);
  EXPECT_EQ(read_all(d, 1), (std::vector<Entry>{sub}));
  EXPECT_EQ(srewinddir(d), 0);
  EXPECT_EQ(read_all(d, 4).size(), 6u);
  errno = 0;
  EXPECT_EQ(sreaddir(d, 7, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(sclosedir(d), 0);
  fs::permissions(at("ro.txt"), fs::perms::owner_all);

  EXPECT_EQ(srewinddir(nullptr), -3);
  EXPECT_EQ(sclosedir(nullptr), -3);
  errno = 0;
  EXPECT_EQ(sopendir(at("none").c_str()), nullptr);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(sopendir_limited(dir.path().string().c_str(), -1), nullptr);
  EXPECT_EQ(errno, EINVAL);
  // The empty path is the current directory.
  d = sopendir("");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(sclosedir(d), 0);
  d = sopendir_limited(at("sub").c_str(), 10);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(sreaddir(d, 0, nullptr, nullptr, nullptr), nullptr);  // empty
  EXPECT_EQ(sclosedir(d), 0);
}

// A step of the listing that fails is an error, not the end: the open
// fails with the error's errno, however far the listing got, and the next
// listing without the fault is whole again.
TEST_F(PathOps, ListingErrorIsReportedNotTakenForTheEnd) {
#ifdef _WIN32
  const unsigned long denied = ERROR_ACCESS_DENIED;
#else
  const unsigned long denied = EACCES;
#endif
  for (const char* f : {"a", "b", "c"}) spit(at(f), "x");
  const std::string path = dir.path().string();
  for (int after : {0, 1, 3, 4}) {
    SCOPED_TRACE(after);
    stream_seam_fail_listing(after, denied);
    errno = 0;
    SDIR* d = sopendir(path.c_str());
    stream_seam_fail_listing(0, 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(errno, EACCES);
    if (d) sclosedir(d);
  }
  SDIR* d = sopendir(path.c_str());
  ASSERT_NE(d, nullptr);
  int n = 0;
  while (sreaddir(d, 0, nullptr, nullptr, nullptr)) ++n;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(sclosedir(d), 0);
}

#ifndef _WIN32
// Names that differ only in case are one entry: the first one found stays.
TEST_F(PathOps, ListingDropsNamesThatDifferOnlyInCase) {
  spit(at("a.txt"), "1");
  spit(at("A.txt"), "22");
  SDIR* d = sopendir(dir.path().string().c_str());
  ASSERT_NE(d, nullptr);
  const char* n = sreaddir(d, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(std::string(n) == "a.txt" || std::string(n) == "A.txt");
  EXPECT_EQ(sreaddir(d, 0, nullptr, nullptr, nullptr), nullptr);
  sclosedir(d);
}
#endif

#ifdef _WIN32
// The name \\. lists the drive roots as directories.
TEST(Listing, DriveRoots) {
  SDIR* d = sopendir("\\\\.");
  ASSERT_NE(d, nullptr) << "errno " << errno;
  std::vector<std::string> roots;
  int type = 0, mode = 0;
  long size = -1;
  while (const char* n = sreaddir(d, 0, &type, &size, &mode)) {
    roots.push_back(n);
    EXPECT_EQ(type, SDIR_TYPE_DIR) << n;
    EXPECT_EQ(size, 0) << n;
    EXPECT_EQ(mode, SDIR_MODE_READ | SDIR_MODE_WRITE) << n;
  }
  EXPECT_EQ(sclosedir(d), 0);
  EXPECT_NE(std::find(roots.begin(), roots.end(), "C:\\"), roots.end());
}
#endif

TEST(DriveInfo, RootOfTheSystemDrive) {
  int type = -1;
  char volume[64] = "unset";
  unsigned long serial = 0;
#ifdef _WIN32
  ASSERT_EQ(sdriveinfo("C:\\", &type, volume, sizeof volume, &serial), 0);
  EXPECT_GE(type, 2);
  EXPECT_LE(type, 6);
  EXPECT_NE(std::string(volume), "unset");
#else
  errno = 0;
  EXPECT_EQ(sdriveinfo("/", &type, volume, sizeof volume, &serial), -1);
  EXPECT_EQ(errno, ENOSYS);
#endif
}

}  // namespace
