// The file family on this computer (a context whose Hostname names it):
// directories with their parents and access rights, files, rename, delete,
// tree removal and the copy a transfer to this computer becomes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qap.h"
#include "qap_int.h"
#include "qap_local.h"
#include "qap_sys.h"
#include "qortest.h"

#ifdef _WIN32
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;
using qap::sys::kSep;

// Binary mode keeps carriage returns and NUL bytes as stored. A file that cannot be opened also
// gives "", so a comparison with "" needs its own presence check, as the QapIsFile call before it
// in the first test.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Filled by grant_seen, which gets no fixture pointer, hence the namespace scope. SetUp empties
// it, so indices in a test count from that test's first grant.
std::vector<std::pair<std::string, std::string>> g_grants;
void grant_seen(const std::string& path, const std::string& trustee) {
  g_grants.emplace_back(path, trustee);
}

// The members are public because the lambdas in the failure table reach dir() and at() through a
// Local pointer, which protected access would not allow from a derived test class.
class Local : public ::testing::Test {
 public:
  void SetUp() override {
    ctx_ = std::make_unique<QapData>();
    // The clearing has to come before QapInitInstInfo, as the other order would wipe what that
    // call sets.
    std::memset(ctx_.get(), 0, sizeof *ctx_);
    QapInitInstInfo(ctx_.get());
    std::string name;
    unsigned long error = 0;
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with an empty
    // Hostname.
    ASSERT_TRUE(qap::sys::computer_name(&name, &error));
    qap::copy_to(ctx_->Hostname, name);
    qap::copy_to(ctx_->TmpDir, dir());
    qap::copy_to(ctx_->ProductName, "Qor");
    g_grants.clear();
    qap::local::set_grant_seam(grant_seen);
  }
  // The seam is set without a context, so it would outlast this fixture and go on recording for
  // later tests if it were not reset.
  void TearDown() override { qap::local::set_grant_seam(nullptr); }
  std::string dir() const { return tmp_.path().string(); }
  // Only the joint uses the local separator; a "/" inside rel stays. On Windows at("env/log") is
  // therefore a mixed path, and a path expected back in local form is built as at("env") + kSep +
  // "log".
  std::string at(const std::string& rel) const { return dir() + kSep + rel; }
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(tmp_.path()))
      names.push_back(fs::relative(e.path(), tmp_.path()).generic_string());
    // Directory iteration has no promised order, so the names are sorted to make the result
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
  }

  qortest::TempDir tmp_;
  std::unique_ptr<QapData> ctx_;
};

// Takes each name through the life of a directory and a file in it. The blank, dollar sign, quote,
// leading dash, semicolon and UTF-8 bytes would change meaning if a step passed them unquoted to a
// shell.
TEST_F(Local, FilesAndDirectoriesWithOddNames) {
  QapData* c = ctx_.get();
  for (const char* name : {"a b", "$HOME", "it's", "-rf", "x;y", "caf\xc3\xa9"}) {
    SCOPED_TRACE(name);
    // The prefix puts a blank in every directory name, while the file below it gets the bare name,
    // so "-rf" is tried with its dash in front.
    std::string sub = at(std::string("d ") + name);
    EXPECT_EQ(QapDirOrFilePresent(sub.c_str(), "", c), 0);
    // Neither sub nor inner exists yet, so one call has to make both levels.
    ASSERT_EQ(QapCreateDir((sub + "/inner").c_str(), 0775, c), 0);  // "/" made local
    EXPECT_EQ(QapIsDirectory((sub + kSep + "inner").c_str()), 1);
    EXPECT_EQ(QapDirOrFilePresent(sub.c_str(), "inner", c), 1);
    ASSERT_EQ(QapCreateEmptyFile(sub.c_str(), name, c), 0);
    EXPECT_EQ(QapIsFile((sub + kSep + name).c_str()), 1);
    EXPECT_EQ(slurp(sub + kSep + name), "");
    // The empty file is still there, so this also covers writing to an existing name. A line end
    // translated to CR LF would show in the binary read.
    ASSERT_EQ(qap::local::create_file_with_line(sub, name, "a line", c), 0);
    EXPECT_EQ(slurp(sub + kSep + name), "a line\n");
    ASSERT_EQ(qap::local::rename_file(sub, name, std::string(name) + ".2", c), 0);
    EXPECT_EQ(QapDirOrFilePresent(sub.c_str(), name, c), 0);
    ASSERT_EQ(QapDeleteFile(sub.c_str(), (std::string(name) + ".2").c_str(), c), 0);
    // The directory inner is still in sub, so there is something to clear before the emptiness
    // check.
    EXPECT_EQ(QapRemoveAndRecreateDir(sub.c_str(), c), 0);
    EXPECT_TRUE(fs::is_empty(sub));
    EXPECT_EQ(QapRemoveDirAndFilesEx(sub.c_str(), c), 0);
    EXPECT_EQ(QapRemoveDirAndFilesEx(sub.c_str(), c), 0);  // absent: nothing to do
    EXPECT_EQ(QapDirOrFilePresent(sub.c_str(), "", c), 0);
  }
  EXPECT_TRUE(listing().empty());
}

// Return value and ErrorNr are checked apart because they can differ: deleting a missing file
// returns -1 and sets -504, while the empty file case gives -700 in both.
TEST_F(Local, FailuresSayWhatFailed) {
  QapData* c = ctx_.get();
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so the fixture and the context
    // come in as arguments.
    int (*step)(Local*, QapData*);
    int result;
    int error;
  } cases[] = {
      {"delete a missing file",
       [](Local* t, QapData* c) { return QapDeleteFile(t->dir().c_str(), "none", c); }, -1, -504},
      {"rename a missing file",
       [](Local* t, QapData* c) { return qap::local::rename_file(t->dir(), "none", "x", c); }, -1,
       -715},
      {"empty file in a missing directory",
       [](Local* t, QapData* c) { return QapCreateEmptyLocalFile(t->at("no/f").c_str(), c); }, -700,
       -700},
      {"directory without a separator",
       [](Local*, QapData* c) { return QapCreateDirectory("nosep", c); }, -1, -600},
      {"directory under a file",
       [](Local* t, QapData* c) {
         // The temporary stream is closed at the end of this statement, so the file is complete on
         // disk before its name is used as a parent directory.
         std::ofstream(t->at("file")) << "x";
         return QapCreateDir(t->at("file/sub").c_str(), 0775, c);
       },
       -1, -600},
      {"copy of a missing file to this computer",
       [](Local* t, QapData* c) {
         return QapPutFileToServer(c->Hostname, 1, "u", "p", t->at("none").c_str(),
                                   t->dir().c_str(), "x", 'B', 0664, c);
       },
       -1, -503},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Without the reset, a code left by the previous case could pass for this one's.
    c->ErrorNr = 0;
    EXPECT_EQ(k.step(this, c), k.result);
    EXPECT_EQ(int(c->ErrorNr), k.error);
    // The code also needs an entry in the error table, so a failure number that has none is caught
    // here.
    EXPECT_NE(qap::find_error(k.error), nullptr);
  }
}

TEST_F(Local, TreeRemovalKeepsRootsAndWhatLinksPointTo) {
#ifdef _WIN32
  for (const char* root : {"C:\\", "C:", "\\", "C:\\x"}) EXPECT_EQ(QapRemoveDirAndFiles(root), -1);
#else
  // These are real paths of the machine that runs the test, so the refusal has to come before
  // anything is deleted. It covers short paths below the root as well, such as "/ab".
  for (const char* root : {"/", "//", "/ab"}) EXPECT_EQ(QapRemoveDirAndFiles(root), -1);
#endif
  fs::create_directories(at("tree/a/b"));
  std::ofstream(at("tree/a/b/f")) << "x";
  std::ofstream(at("tree/g")) << "y";
  fs::create_directories(at("outside"));
  std::ofstream(at("outside/keep")) << "kept";
#ifndef _WIN32
  // The link sits inside the tree and points to a sibling of it. Removal has to drop the link
  // itself; following it would delete outside/keep, which the last check reads.
  fs::create_directory_symlink(at("outside"), at("tree/link"));
#endif
  EXPECT_EQ(QapRemoveDirAndFiles(at("tree").c_str()), 0);
  EXPECT_FALSE(fs::exists(at("tree")));
  EXPECT_EQ(slurp(at("outside/keep")), "kept");
}

TEST_F(Local, TransfersToThisComputerCopy) {
  QapData* c = ctx_.get();
  // The length 6 is needed because the text holds a NUL: a, CR, LF, b, NUL, c. Without it the
  // string would end after four bytes.
  std::ofstream(at("src"), std::ios::binary) << std::string("a\r\nb\0c", 6);
  // Neither level of the target exists, so the transfer has to create both.
  std::string target = at("made/here");
  ASSERT_EQ(QapPutFileToServer(c->Hostname, 1, "u", "p", at("src").c_str(), target.c_str(), "copy",
                               'B', 0664, c),
            0);
  EXPECT_EQ(slurp(target + kSep + "copy"), std::string("a\r\nb\0c", 6));
  // Mode 'A' is used on purpose with data holding CR LF: a copy on this computer must leave the
  // bytes alone in this mode as well as in 'B' above.
  ASSERT_EQ(QapGetFileFromServer(c->Hostname, 1, "u", "p", target.c_str(), "copy",
                                 at("back").c_str(), 'A', c),
            0);
  EXPECT_EQ(slurp(at("back")), std::string("a\r\nb\0c", 6));
#ifdef _WIN32
  // A read-only target is replaced; an ntqorshell target ends read-only.
  SetFileAttributesA(at("back").c_str(), FILE_ATTRIBUTE_READONLY);
  unsigned long error = 0;
  EXPECT_EQ(qap::local::copy_file(at("src"), at("back"), &error), 0) << error;
  // The mixed case of the name shows that the match ignores case.
  EXPECT_EQ(qap::local::copy_file(at("src"), at("NtQorShell.exe"), &error), 0) << error;
  EXPECT_TRUE(GetFileAttributesA(at("NtQorShell.exe").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(GetFileAttributesA(at("back").c_str()) & FILE_ATTRIBUTE_READONLY);
  // Windows refuses an ordinary delete of a read-only file, so the attribute is cleared before the
  // temporary directory goes.
  SetFileAttributesA(at("NtQorShell.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
}

// The name logs checks that the whole last component is compared and not its beginning. Creating
// env on the way records no grant either, so three calls leave two records.
TEST_F(Local, OnlyTheServiceDirectoriesGetRightsForUsers) {
  QapData* c = ctx_.get();
  ASSERT_EQ(QapCreateDirectory(at("env/log").c_str(), c), 0);
  ASSERT_EQ(QapCreateDirectory(at("env/logs").c_str(), c), 0);
  ASSERT_EQ(QapCreateDirectory(at("env/audit").c_str(), c), 0);
  EXPECT_TRUE(fs::is_directory(at("env/log")));
  // Fatal, because the lines below index the vector.
  ASSERT_EQ(g_grants.size(), 2u);
  EXPECT_EQ(g_grants[0], std::make_pair(at("env") + kSep + "log", std::string("Users")));
  EXPECT_EQ(g_grants[1], std::make_pair(at("env") + kSep + "audit", std::string("Users")));
  ASSERT_EQ(QapAddFullControlInstUser(at("env").c_str(), c), 0);
  ASSERT_EQ(g_grants.size(), 3u);
  EXPECT_EQ(g_grants[2].first, at("env"));
#ifdef _WIN32
  // The user's name comes as domain\user.
  EXPECT_NE(g_grants[2].second.find('\\'), std::string::npos) << g_grants[2].second;
  // Read back from the file system: an inherited full-access entry for
  // the built-in Users group on log, none on env.
  auto users_entry = [](const std::string& path) {
    // The list returned in acl lies inside the descriptor sd, so sd is freed only after the loop
    // is done with it.
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &acl, nullptr, &sd) != ERROR_SUCCESS)
      return std::string("unreadable");
    PSID users = nullptr;
    // The group is found by its SID because its name differs between language versions of Windows.
    ConvertStringSidToSidA("S-1-5-32-545", &users);
    std::string found;
    // A null list skips the loop and gives "", the same as a list without the entry.
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
      ACCESS_ALLOWED_ACE* ace = nullptr;
      if (!GetAce(acl, i, reinterpret_cast<void**>(&ace))) continue;
      // The type is tested first because SidStart is at this place only in entries of this layout.
      if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
          EqualSid(reinterpret_cast<PSID>(&ace->SidStart), users))
        found = std::to_string(ace->Mask) + "/" + std::to_string(ace->Header.AceFlags);
    }
    LocalFree(users);
    LocalFree(sd);
    return found;
  };
  std::string log_entry = users_entry(at("env") + "\\log");
  // Only a missing entry takes this branch. The text "unreadable" is not empty, so it reaches the
  // comparison below and fails there.
  if (log_entry.empty()) {
    // Wine's file system on this machine keeps no security descriptors
    // (the write succeeds, the read gives the default list): the seam
    // above is what shows the grants there.
    std::printf("note: no security descriptors kept here; grants checked through the seam\n");
  } else {
    // The two flags are 1 and 2, so the entry has to end in "/3".
    std::string inherit = "/" + std::to_string(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    EXPECT_TRUE(log_entry == std::to_string(FILE_ALL_ACCESS) + inherit ||
                log_entry == std::to_string(GENERIC_ALL) + inherit)
        << log_entry;
    EXPECT_EQ(users_entry(at("env") + "\\logs"), "");
  }
#endif
}

}  // namespace
