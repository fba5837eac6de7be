// The solution transfer, the environment queries, the application import
// and the runtime installation tree against the loopback sshd target with
// the fake server shell (tests/peers/fakeshell/qorshell.sh installed as
// qorshell6.2 in the environment and in its installation runtime tree),
// over a small media tree each test makes; and the steps on this computer
// as a Windows target. tests/peers/withtargets.py starts the targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qap.h"
#include "qap_action.h"
#include "qap_cmd.h"
#include "qap_int.h"
#include "qap_progress.h"
#include "qap_remote.h"
#include "qap_svc.h"
#include "qap_sys.h"
#include "qap_targets.h"
#include "qortest.h"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;
using qap::cmd::shell_quote;

// An unset variable gives "", so callers need not handle null. The remote tests need
// QOR_TEST_PASSWORD to be set.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
// A file that cannot be opened gives "" just like an empty one, so tests that care about the
// difference ask fs::exists as well. Reading in binary keeps CR LF and NUL bytes as they are.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Creates the folders on the way and replaces an existing file. The stream is a temporary, so the
// file is closed and complete when the function returns.
void spit(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
// Takes two digits at a time, so "4f4b" becomes "OK"; a single digit left at the end is dropped.
// Text that is not hexadecimal makes stoi throw.
std::string unhex(const std::string& h) {
  std::string o;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    o += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return o;
}
// The arguments of each call the fake shell recorded.
std::vector<Words> parse_record(const std::string& text) {
  std::vector<Words> out;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) {
    // A "call" line opens a new list and each "arg " line adds to the latest one, so "call", "arg
    // 2d61" gives one call with the argument "-a". The arguments are in hexadecimal, which lets
    // line feeds and NUL bytes pass through a record read by lines. An argument before the first
    // call is ignored.
    if (line == "call") out.emplace_back();
    if (line.rfind("arg ", 0) == 0 && !out.empty()) out.back().push_back(unhex(line.substr(4)));
  }
  return out;
}
std::string shell_source() {
#ifdef _WIN32
  // Wine shows the Unix root as drive Z:, so the absolute path from the build works once the drive
  // is put before it.
  return std::string("Z:") + QAP_FAKE_SHELL;
#else
  return QAP_FAKE_SHELL;
#endif
}
// Expected argument texts are built with the library's own joining function. The tests therefore
// check which arguments go in and in what order, and do not depend on the separator.
std::string sep_join(const std::vector<std::string>& parts) { return qap::action::join_args(parts); }

// Registered while the program loads, before the tests run. GoogleTest owns the object and runs
// its set-up and tear-down; the pointer exists to give the registration a place.
[[maybe_unused]] auto* const g_services = ::testing::AddGlobalTestEnvironment(new qaptest::Services);

std::vector<int> g_positions;
std::vector<std::string> g_texts;
// Receives the progress reports through the seam that the fixtures set, and keeps them in globals
// because a plain function has no state of its own. A negative position carries text alone and a
// null text carries a position alone, so the two lists need not have the same length.
void seen(int position, const char* text) {
  if (position >= 0) g_positions.push_back(position);
  if (text) g_texts.push_back(text);
}

// The media the import reads, made small: the install description file of
// the tests' media fixture, the tools objects (one with its companion),
// two package lines (one with "components" and no "patch01"), a demo
// model, the user template, language texts, help files and the language
// map that names the help files' language.
void make_media(const fs::path& cd) {
  fs::create_directories(cd);
  fs::copy_file(fs::path(QAP_TEST_DATA) / "media" / "install.info", cd / "install.info",
                fs::copy_options::overwrite_existing);
  for (const char* o : {"oiex1287", "ostpmess", "odllvrchandl", "odllinstall", "odlltable", "odllfilehand",
                        "piex12870"})
    spit(cd / "dictionary" / o, std::string(o) + "\n");
  spit(cd / "dictionary" / "line.0000" / "a.dat", "a\n");
  // The length 4 is given because the text holds a NUL byte, where a plain literal would end. With
  // the CR LF after it, the file shows whether a transfer changes bytes.
  spit(cd / "dictionary" / "line.0000" / "sub" / "b.dat", std::string("b\x00\r\n", 4));
  spit(cd / "dictionary" / "line.0000" / "components", "c\n");
  spit(cd / "dictionary" / "line.0002" / "c.dat", "c\n");
  spit(cd / "demo" / "model1" / "m.dat", "m\n");
  spit(cd / "dictionary" / "utolm", "name:x\nlocale:en_US\n");
  // This is the one language text the import tests expect on the target: DE fits the chosen
  // language, and TFT_BASE_70 is the listed "TFT BASE 70" with underscores for blanks. The next
  // two files must stay behind.
  spit(cd / "lts" / "DE_TFT_BASE_70.xml", "<de/>\n");
  spit(cd / "lts" / "EN_OTHER.xml", "<en/>\n");
  spit(cd / "lts" / "nounderscore.xml", "<x/>\n");
  // The literal is split because a hexadecimal escape takes in all hexadecimal digits that follow.
  // Written in one piece, "\x02DE" would be read as a single number and not as the byte 2 followed
  // by "DE".
  spit(cd / "lang" / "xcswin32.map", "07=Deutsch\x02" "DE\x02" "3\x02\x02\x02" "2\n");
  spit(cd / "lang" / "Qor_EN.qlf", "ttqap.000101:remote command: %s %s\n");
  spit(cd / "dictionary" / "htmlhelp" / "DE" / "TFT_BASE_70.chm", "help\n");
  spit(cd / "dictionary" / "htmlhelp" / "DE" / "OTHER.chm", "other\n");
}
// The server's VRC list: a blank inside a VRC, a line of 1 KB.
const char kPvrcList[] = "TFT BASE 70\nXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXOTHER\n";

// The context of the media fixture's install description file.
void import_context(QapData* c) {
  qap::copy_to(c->PaccSel, "TFT");
  qap::copy_to(c->DbType, "oracle");
  // Replaces the en_US of the media's user template, as the check of utolm_template shows.
  qap::copy_to(c->Locale, "de_DE");
  qap::copy_to(c->Lts, "3");
  c->NProc = 2;
  c->InstallMode = 2;
  // Tests that use this context call QapFreeMvxComps when they are done with the company entry.
  // The name is the same one they pass to QapBeforeImport, and 1234 is the company number.
  QapSetMvxComp(0, "Model one", 1234, c);
}

// Progress positions only grow until the end sets 0, and reach 100.
void expect_progress() {
  // The checks below look at the last two entries, so there must be at least two. A good run looks
  // like 5, 40, 100, 0: the final 0 is left out of the sorted part, and equal neighbours are
  // allowed.
  ASSERT_GE(g_positions.size(), 2u);
  EXPECT_EQ(g_positions.back(), 0);
  EXPECT_TRUE(std::is_sorted(g_positions.begin(), g_positions.end() - 1));
  EXPECT_EQ(g_positions[g_positions.size() - 2], 100);
}

// A Unix environment at <target dir>/env on the loopback sshd, the fake
// shell its server shell for both action bases, a media tree and the
// client's folders in a local temporary directory.
class Remote : public ::testing::Test {
 protected:
  void SetUp() override {
    qortest::unset_env("QAP_DEBUG");
    // The answer to the tenant question is kept for the whole process, so one test's answer would
    // otherwise hold for the next.
    qap::svc::reset_tenant_answer();
    ctx_ = std::make_unique<QapData>();
    std::memset(ctx_.get(), 0, sizeof *ctx_);
    QapInitInstInfo(ctx_.get());
    QapData* c = ctx_.get();
    qap::copy_to(c->Hostname, "127.0.0.1");
    qap::copy_to(c->User, "qorssh");
    qap::copy_to(c->Passwd, env("QOR_TEST_PASSWORD"));
    c->SecureFtpRexec = 1;
    c->OSType = 3;
    c->TolmVersion = 3;
    qap::copy_to(c->QorRel, "6.2");
    qap::copy_to(c->ProductName, "Qor");
    qap::copy_to(c->Clan, "EN");
    fs::create_directories(local_ / "tmp");
    fs::create_directories(local_ / "support");
    fs::create_directories(media_);
    qap::copy_to(c->TmpDir, (local_ / "tmp").string());
    qap::copy_to(c->SupportDir, (local_ / "support").string());
    qap::copy_to(c->CdDir, media_.string());
    spit(media_ / "lang" / "Qor_EN.qlf", "ttqap.000101:remote command: %s %s\n");
    // Host keys accepted during the test go to a file in the test's own directory.
    qortest::set_env("QAP_KNOWN_HOSTS", (local_ / "known_hosts").string());
    // The context has to be complete by now: the log goes to TmpDir, and run_ok and put_file below
    // pass the context on to the library.
    ASSERT_EQ(QapLogfileOpen(c), 0);
    // Makes a directory of its own on the target and prints its path without a line feed, so that
    // the output can be used as it is. The canary file lets TearDown see that no test removed more
    // than it should.
    base_ = run_ok("d=$(mktemp -d /tmp/qaps.XXXXXX) && echo canary > \"$d/canary\" && printf %s \"$d\"");
    qor_ = base_ + "/env";
    vm_ = qor_ + "/lib/install/vm";
    qap::copy_to(c->QorPath, qor_);
    run_ok("mkdir -p " + q(qor_ + "/bin") + " " + q(qor_ + "/tmp/dictionary") + " " + q(qor_ + "/log") +
           " " + q(qor_ + "/lib/user") + " " + q(vm_ + "/bin") + " " + q(vm_ + "/tmp"));
    // The same fake shell goes to both action bases, each of which keeps its own record. That is
    // how tests tell a call to the environment's shell from one to the runtime tree's shell.
    ASSERT_EQ(put_file(shell_source(), qor_ + "/bin", "qorshell6.2", 0775), 0) << log();
    ASSERT_EQ(put_file(shell_source(), vm_ + "/bin", "qorshell6.2", 0775), 0) << log();
    // The seam is set after the uploads of the set-up, and the lists are cleared, so a test sees
    // the progress of its own steps.
    qap::progress::set_seam(seen);
    g_positions.clear();
    g_texts.clear();
  }
  void TearDown() override {
    qap::progress::set_seam(nullptr);
    // The log is closed first, so that the search for the password below reads it complete.
    QapLogfileClose(0, ctx_.get());
    QapFreeQapData(ctx_.get());
    // No password in a file of either side (the shell's record aside).
    const std::string secret = env("QOR_TEST_PASSWORD");
    for (const auto& e : fs::recursive_directory_iterator(tmp_.path()))
      if (e.is_regular_file()) {
        EXPECT_EQ(slurp(e.path()).find(secret), std::string::npos) << e.path();
      }
    // base_ is still empty when the set-up failed before making the directory. The commands below
    // must not run then, since they would act on an empty path.
    if (!base_.empty()) {
      // grep returns 1 when it finds nothing, which is the good case here; the added "true" keeps
      // run_ok from reporting it as a failure.
      EXPECT_EQ(run_ok("grep -rlF --exclude=record -e " + q(secret) + " " + q(base_) + "; true"), "");
      EXPECT_EQ(run_ok("cat " + q(base_ + "/canary")), "canary\n");
      // Write permission is given back first, because files and folders that a test left read-only
      // could stop the removal.
      run_ok("chmod -R u+w " + q(base_) + "; rm -rf " + q(base_));
    }
  }

  static std::string q(const std::string& s) { return shell_quote(s); }
  // Runs a command through the library's own remote layer. A failure is an EXPECT, so the caller
  // still gets the output and the test goes on to its clean-up.
  std::string run_ok(const std::string& command) {
    std::string out, err;
    int r = qap::remote::run("127.0.0.1", 1, "qorssh", env("QOR_TEST_PASSWORD").c_str(), command, &out,
                             &err, 30, true, ctx_.get());
    EXPECT_EQ(r, 0) << command << " -> " << err;
    return out;
  }
  int put_file(const std::string& local, const std::string& dir, const char* name, int mode) {
    return QapPutFileToServer("127.0.0.1", 1, "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                              local.c_str(), dir.c_str(), name, 'B', mode, ctx_.get());
  }
  // DIR/NAME on the target holding TEXT exactly.
  void put_text(const std::string& dir, const char* name, const std::string& text) {
    fs::path src = local_ / "upload.src";
    // The upload takes a local file, so the text is written to one first and removed again, which
    // keeps it out of the client folder that tests look at.
    spit(src, text);
    ASSERT_EQ(put_file(src.string(), dir, name, 0664), 0) << log();
    fs::remove(src);
  }
  void media(const std::string& rel, const std::string& text) { spit(media_ / rel, text); }
  std::string cat(const std::string& path) { return run_ok("cat " + q(path)); }
  // The files below DIR on the target, "./"-relative, sorted.
  std::string files(const std::string& dir) {
    // LC_ALL=C sorts by bytes, so the listing does not depend on the target's language settings.
    // The folder has to exist: a failing cd is reported by run_ok.
    return run_ok("cd " + q(dir) + " && find . -type f | LC_ALL=C sort");
  }
  // A base whose shell was never called has no record file. The command hides that error and the
  // result is an empty list.
  std::vector<Words> calls(const std::string& base) { return parse_record(run_ok("cat " + q(base + "/fakeshell/record") + " 2>/dev/null; true")); }
  // The argument text of the recorded call of ACTION (the args slot).
  std::vector<std::string> args_of(const std::string& base, const std::string& action) {
    // The action is the fourth word from the end and its arguments the third, so options at the
    // front of the command do not matter. In a call of five words the action is at index 1 and the
    // arguments at index 2.
    std::vector<std::string> out;
    for (const Words& w : calls(base))
      if (w.size() >= 4 && w[w.size() - 4] == action) out.push_back(w[w.size() - 3]);
    return out;
  }
  std::string log() {
    // Searches the whole temporary tree, so the log is found wherever TmpDir pointed when it was
    // opened.
    std::string text;
    for (const auto& e : fs::recursive_directory_iterator(tmp_.path()))
      if (e.path().filename().string() == "QorClient.log") text += slurp(e.path());
    return text;
  }
  QapData* c() { return ctx_.get(); }

  // Has to stay before the paths below, which are built from it: members are initialised in the
  // order they are declared.
  qortest::TempDir tmp_;
  fs::path local_ = tmp_.path() / "client", media_ = tmp_.path() / "media";
  std::unique_ptr<QapData> ctx_;
  std::string base_, qor_, vm_;
};

// ---- solution transfer and environment queries

TEST_F(Remote, SolutionFilesListedByTheScanAreSent) {
  media("SOL_AB_C/a.dat", "first\n");
  media("SOL_AB_C/sub/b.dat", std::string("\x00\x01\r\n", 4));
  spit(local_ / "scan.in", "scan input\n");
  // The fake shell records the scan without doing it, so its result is put in place beforehand.
  // The backslash in the second name has to arrive as a folder separator.
  put_text(qor_ + "/tmp", "PMCsOut.Info", "a.dat\nsub\\b.dat\n");
  ASSERT_EQ(QapTransferPMCs("SOL_AB_C", (local_ / "scan.in").string().c_str(), c()), 0) << log();
  const std::string dest = qor_ + "/tmp/dictionary/pmc/SOL_AB_C";
  EXPECT_EQ(files(dest), "./a.dat\n./sub/b.dat\n");
  EXPECT_EQ(cat(dest + "/sub/b.dat"), std::string("\x00\x01\r\n", 4));
  EXPECT_EQ(run_ok("stat -c %a " + q(dest + "/a.dat") + " " + q(qor_ + "/tmp/PMCsIn.Info")), "660\n660\n");
  EXPECT_EQ(cat(qor_ + "/tmp/PMCsIn.Info"), "scan input\n");
  // The solution name is split at its underscores into three arguments. Comparing with a list of
  // one element also shows that the scan was asked for once.
  EXPECT_EQ(args_of(qor_, "GetScanList"),
            Words{sep_join({"SOL", "AB", "C", qor_ + "/tmp/PMCsIn.Info", qor_ + "/tmp/PMCsOut.Info"})});
  // The fetched answer is a working copy and must not stay on the client.
  EXPECT_FALSE(fs::exists(local_ / "tmp" / "PMCsOut.Info"));
  // A query's answer file fetched from the target.
  put_text(qor_ + "/tmp", "PMCVersion.info", "12\n");
  int number = -5;
  ASSERT_EQ(QapGetPMCVersion(&number, c()), 0) << log();
  EXPECT_EQ(number, 12);
  ASSERT_FALSE(g_positions.empty());
  // This query ends its progress at 100; it does not send the closing 0 that the import does.
  EXPECT_EQ(g_positions.back(), 100);
}

// A scan list naming a file outside the solution: nothing is sent.
TEST_F(Remote, SolutionFileOutsideTheSolutionIsRefused) {
  media("SOL/a.dat", "a\n");
  // The file that "../secret" would lead to really exists. The refusal therefore comes from the
  // name and not from a missing file.
  media("secret", "local secret\n");
  spit(local_ / "scan.in", "x\n");
  put_text(qor_ + "/tmp", "PMCsOut.Info", "a.dat\n../secret\n");
  EXPECT_EQ(QapTransferPMCs("SOL", (local_ / "scan.in").string().c_str(), c()), -1);
  EXPECT_EQ(int(c()->ErrorNr), -1606);
  // The first name in the list was good and still was not sent, so the whole list has to be
  // checked before the first upload.
  EXPECT_EQ(files(qor_ + "/tmp/dictionary/pmc"), "");
}

TEST_F(Remote, ServerShellRenamedBothWays) {
  const std::string bin = qor_ + "/bin";
  auto names = [&] { return run_ok("ls " + q(bin)); };
  put_text(bin, "qorshell_inst6.2", "older\n");
  // 0 moves the shell out of the way under its "_inst" name and 1 brings it back. An older file
  // under the new name must not stop the move.
  ASSERT_EQ(QapRenameTheQorshell(c(), 0), 0) << log();
  EXPECT_EQ(names(), "qorshell_inst6.2\n");
  EXPECT_NE(cat(bin + "/qorshell_inst6.2"), "older\n");  // the one there before was replaced
  EXPECT_EQ(QapRenameTheQorshell(c(), 0), 0);  // no source: nothing changes
  EXPECT_EQ(names(), "qorshell_inst6.2\n");
  ASSERT_EQ(QapRenameTheQorshell(c(), 1), 0) << log();
  EXPECT_EQ(names(), "qorshell6.2\n");
  // A tenant environment keeps both names.
  qap::svc::reset_tenant_answer();
  c()->ApplSetInstalled = 1;
  // With an application set installed the library asks the server shell whether this is a tenant
  // environment, and the fake shell answers from this file. The rename then returns 0 without
  // doing anything.
  put_text(qor_ + "/fakeshell", "IsTenantEnvironment.out", "true\n");
  EXPECT_EQ(QapRenameTheQorshell(c(), 0), 0);
  EXPECT_EQ(names(), "qorshell6.2\n");
  qap::svc::reset_tenant_answer();
  // No target named: nothing is asked.
  c()->Hostname[0] = '\0';
  // The helpers that clean up name the loopback address themselves, so clearing the host in the
  // context does not affect them.
  EXPECT_EQ(QapRenameTheQorshell(c(), 0), 0);
}

TEST_F(Remote, ObjectConfigurationFilesByKind) {
  fs::path setup = local_ / "setup";
  for (const char* f : {"vm/Tolm4/oiexqap", "vm/Tolm4/odllinstall", "vm/Tolm4/opmcdllinst",
                        "vm/oiexqap", "vm/odllinstall", "vm/opmcdllinst"})
    spit(setup / f, std::string(f) + "\n");
  // The directory is kept for the whole process and not in the context, so the test sets it back
  // to "" at its end.
  QapSetSetupDir(setup.string().c_str());
  struct Case {
    const char* rel;
    int prereger, tolm;
    const char* listing;
    const char* source;
  };
  const std::vector<Case> cases = {
      {"6.2", 0, 3, "./ottdll/odllinstall\n./ottiex/oiexqap\n./ottpmc/opmcdllinst\n", "vm/oiexqap\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.rel) + " " + std::to_string(k.tolm));
    std::string d = qor_ + "/objects";
    // Starts each case without the folder, so that the listing shows the files of this case alone.
    run_ok("rm -rf " + q(d));
    qap::copy_to(c()->QorRel, k.rel);
    c()->PreRegerPortingSet = k.prereger;
    c()->TolmVersion = k.tolm;
    ASSERT_EQ(QapInstallTolmObjectConfigFiles(c(), d.c_str()), 0) << log();
    EXPECT_EQ(files(d), k.listing);
    // Each source file holds its own relative path, so the content tells which of the two folders
    // it was taken from.
    EXPECT_EQ(cat(d + "/ottiex/oiexqap"), k.source);
  }
  // Kind 2's directory is missing: the upload fails.
  EXPECT_EQ(QapDoInstallTolmObjectConfigFiles(2, c(), (qor_ + "/o2").c_str()), -1);
  EXPECT_EQ(QapDoInstallTolmObjectConfigFiles(4, c(), (qor_ + "/o4").c_str()), -1);
  QapSetSetupDir("");
}

TEST_F(Remote, CloseAndRemoveTheEnvironment) {
  qap::copy_to(c()->HostnameMAS, "mas host");
  qap::copy_to(c()->GroupID, "g1");
  EXPECT_EQ(QapCloseTolmERP(c()), 0) << log();
  EXPECT_EQ(int(c()->InstallStatus), 5100);
  // The action goes to the shell of the installation runtime tree, not to the one in the
  // environment's root. The blank in the host name must reach it unchanged.
  EXPECT_EQ(args_of(vm_, "CloseEnvironment"), Words{sep_join({qor_, "mas host", "g1"})});

  // A root the shell would split or expand is removed exactly.
  const std::string odd = base_ + "/my env $HOME 'x";
  // The folder "my" is what a root split at its blank would hit. It is still listed after the
  // removal, which shows that the path was passed as one word.
  run_ok("mkdir -p " + q(odd + "/lib") + " && touch " + q(odd + "/lib/f") + " && mkdir " + q(base_ + "/my"));
  qap::copy_to(c()->QorPath, odd);
  c()->SetRunningServer = 1;
  ASSERT_EQ(QapRemoveTolmERP(c()), 0) << log();
  EXPECT_EQ(run_ok("ls " + q(base_)), "canary\nenv\nmy\n");
  EXPECT_EQ(int(c()->Maintenance), 3);
  EXPECT_EQ(int(c()->InstallStatus), 5300);
  EXPECT_EQ(int(c()->SetRunningServer), 0);

  // A root that names too much is refused before anything changes.
  for (const char* bad : {"", "/", "x", "//", "/./", ".", "/tmp/..", "/tmp/../"}) {
    SCOPED_TRACE(bad);
    // Among these roots are ones that lead to the top directory by a detour, such as "/tmp/..".
    // Maintenance and SetRunningServer are set before each call, so a refusal that came too late
    // would have changed them.
    qap::copy_to(c()->QorPath, bad);
    c()->Maintenance = 0;
    c()->SetRunningServer = 1;
    EXPECT_EQ(QapRemoveTolmERP(c()), -1);
    EXPECT_EQ(int(c()->Maintenance), 0);
    EXPECT_EQ(int(c()->SetRunningServer), 1);
  }
  qap::copy_to(c()->QorPath, qor_);
  // The refused removals left the real environment with its folders.
  EXPECT_EQ(run_ok("ls " + q(qor_)), "bin\nlib\nlog\ntmp\n");

  // The client's working directory goes whole.
  const std::string tmp = qap::text_of(c()->TmpDir);
  spit(local_ / "work" / "sub" / "f", "x");
  // A separate folder is used because the call deletes TmpDir with everything in it, and the
  // test's real one holds the open log. The old path is put back afterwards.
  qap::copy_to(c()->TmpDir, (local_ / "work").string());
  EXPECT_EQ(QapCleanUpTemp(c()), 0);
  EXPECT_FALSE(fs::exists(local_ / "work"));
  qap::copy_to(c()->TmpDir, tmp);
}

// ---- this computer as a Windows target

// The environment in a local folder, the fake shell (the console program
// under Wine, the POSIX script natively) as ntqorshell.exe for both
// action bases.
class Local : public ::testing::Test {
 protected:
  void SetUp() override {
    qortest::unset_env("QAP_DEBUG");
    qap::svc::reset_tenant_answer();
    ctx_ = std::make_unique<QapData>();
    std::memset(ctx_.get(), 0, sizeof *ctx_);
    QapInitInstInfo(ctx_.get());
    QapData* c = ctx_.get();
    std::string name;
    unsigned long error = 0;
    // The host in the context has to be this computer's name, so that the library treats the
    // target as local and works on the folders directly.
    ASSERT_TRUE(qap::sys::computer_name(&name, &error));
    qap::copy_to(c->Hostname, name);
    qap::copy_to(c->User, "qorinstall");
    c->OSType = 1;
    c->TolmVersion = 3;
    qap::copy_to(c->QorRel, "6.2");
    qap::copy_to(c->ProductName, "Qor");
    qap::copy_to(c->Clan, "EN");
    fs::create_directories(local_ / "tmp");
    fs::create_directories(local_ / "support");
    fs::create_directories(media_);
    qap::copy_to(c->TmpDir, (local_ / "tmp").string());
    qap::copy_to(c->SupportDir, (local_ / "support").string());
    qap::copy_to(c->CdDir, media_.string());
    qap::copy_to(c->QorPath, qor_.string());
    for (const fs::path& d : {qor_ / "bin", qor_ / "tmp" / "dictionary", qor_ / "log", qor_ / "lib" / "user",
                              vm_ / "bin", vm_ / "tmp"})
      fs::create_directories(d);
    for (const fs::path& b : {qor_, vm_}) {
      // Both action bases get a shell of their own, so args_of can tell them apart as in the
      // remote fixture.
      fs::copy_file(exe(), b / "bin" / "ntqorshell.exe");
      // Run natively the shell is a script and needs the right to execute; the copy should also
      // stay writable for renames and removal.
      fs::permissions(b / "bin" / "ntqorshell.exe", fs::perms::owner_all);
    }
    ASSERT_EQ(QapLogfileOpen(c), 0);
    qap::progress::set_seam(seen);
    g_positions.clear();
    g_texts.clear();
  }
  void TearDown() override {
    qap::progress::set_seam(nullptr);
    QapLogfileClose(0, ctx_.get());
    QapFreeQapData(ctx_.get());
  }
  static std::string exe() {
#ifdef _WIN32
    return std::string("Z:") + QAP_FAKE_SHELL_EXE;
#else
    return QAP_FAKE_SHELL_EXE;
#endif
  }
  void media(const std::string& rel, const std::string& text) { spit(media_ / rel, text); }
  std::string files(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code a missing folder gives an empty listing instead of an exception, so a
    // test can check a folder that was never made. Names use "/" on both systems and are sorted
    // afterwards, since the iterator promises no order.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         ++it)
      if (it->is_regular_file()) names.push_back(fs::relative(it->path(), dir).generic_string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += n + "\n";
    return out;
  }
  std::vector<std::string> args_of(const fs::path& base, const std::string& action) {
    std::vector<std::string> out;
    for (const Words& w : parse_record(slurp(base / "fakeshell" / "record")))
      if (w.size() >= 4 && w[w.size() - 4] == action) out.push_back(w[w.size() - 3]);
    return out;
  }
  std::string log() {
    std::string text;
    for (const auto& e : fs::recursive_directory_iterator(tmp_.path()))
      if (e.path().filename().string() == "QorClient.log") text += slurp(e.path());
    return text;
  }
  // QorPath joined as the steps join it.
  std::string at(const std::string& rel) { return qap::text_of(ctx_->QorPath) + "/" + rel; }
  QapData* c() { return ctx_.get(); }

  qortest::TempDir tmp_;
  // Each path builds on the one before it, so the order of these members has to stay: tmp_, then
  // qor_, then vm_.
  fs::path local_ = tmp_.path() / "client", media_ = tmp_.path() / "media",
           qor_ = tmp_.path() / "env", vm_ = qor_ / "lib" / "install" / "vm";
  std::unique_ptr<QapData> ctx_;
};

// A scan list from a broken or hostile server: a name that leaves the
// solution's directory, or one too long to be a line of the list, is
// refused with an ERROR line and nothing at all is sent.
TEST_F(Local, SolutionFilesOutsideTheSolutionAreRefused) {
  media("SOL/a.dat", "a\n");
  media("SOL/sub/b.dat", "b\n");
  media("secret", "local secret\n");
  spit(local_ / "scan.in", "x\n");
  std::string many;
  // 9999 good lines before a bad one at the end show that a long list is read to its end before
  // anything is sent.
  for (int i = 0; i < 9999; ++i) many += "a.dat\n";
  struct Case {
    const char* name;
    std::string list;
  };
  const std::vector<Case> cases = {
      {"parent", "a.dat\n../secret\n"},
      {"inner parent", "sub/../../secret\n"},
      {"dots and blanks", "sub\\.. \\..\\secret\n"},
      {"absolute", "/etc/passwd\n"},
      {"drive", "C:\\secret\n"},
      {"drive relative", "C:secret\n"},
      {"unc", "\\\\host\\share\\secret\n"},
      {"51 characters", std::string(51, 'n') + "\n"},
      {"10,000 lines, the last one bad", many + "..\\secret\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    spit(qor_ / "tmp" / "PMCsOut.Info", k.list);
    // Cleared for each case, so that -1606 cannot be left over from the case before.
    c()->ErrorNr = 0;
    EXPECT_EQ(QapTransferPMCs("SOL", (local_ / "scan.in").string().c_str(), c()), -1);
    EXPECT_EQ(int(c()->ErrorNr), -1606);
    EXPECT_EQ(files(qor_ / "tmp" / "dictionary" / "pmc"), "");
  }
  EXPECT_NE(log().find("ERROR"), std::string::npos);
  // A list of 50-character names inside the solution is sent whole.
  std::string fifty = "sub/" + std::string(46, 'f');
  // "sub/" and 46 letters make 50 characters, the longest name that is accepted; the case with 51
  // was refused above.
  media("SOL/" + fifty, "f\n");
  // Mixes CR LF, LF, a backslash and an empty last line. The listing shows that line ends are cut
  // off and the empty line is skipped.
  spit(qor_ / "tmp" / "PMCsOut.Info", "a.dat\r\n" + fifty + "\nsub\\b.dat\n\n");
  ASSERT_EQ(QapTransferPMCs("SOL", (local_ / "scan.in").string().c_str(), c()), 0) << log();
  EXPECT_EQ(files(qor_ / "tmp" / "dictionary" / "pmc" / "SOL"), "a.dat\nsub/b.dat\n" + fifty + "\n");
}

TEST_F(Local, AnswerFilesFromTheServer) {
  struct Case {
    const char* name;
    std::string contents;
    int number, installed;
  };
  // The number is read from at most three characters, so "12345" gives 123 and the file full of
  // nines gives 999. Text that does not start with a digit gives 0. In these cases "installed" is
  // 1 exactly where the answer starts with "1", which is why 999 does not count.
  const std::vector<Case> cases = {
      {"twelve", "12\n", 12, 1},
      {"three characters at most", "12345\n", 123, 1},
      {"empty", "", 0, 0},
      {"binary", std::string("\x00\x31\x32", 3), 0, 0},
      {"huge", std::string(1 << 20, '9'), 999, 0},
      {"odd first line", "v12\n7\n", 0, 0},
      {"one", "1\r\n", 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    spit(qor_ / "tmp" / "PMCVersion.info", k.contents);
    // A value no case expects, so a call that returns 0 without setting the number is noticed.
    int number = -5;
    ASSERT_EQ(QapGetPMCVersion(&number, c()), 0) << log();
    EXPECT_EQ(number, k.number);
    EXPECT_FALSE(fs::exists(local_ / "tmp" / "PMCVersion.info"));
    spit(qor_ / "fakeshell" / "IsPMCSolutionInstalledForBaseVRC.out", k.contents);
    EXPECT_EQ(QapIsPMCSolutionInstalledForVRC("F", "S", c()), k.installed);
    EXPECT_FALSE(fs::exists(local_ / "support" / "PMCsInstalled.info"));
  }
  // A missing answer file is an error, -1, while an empty one counted as the number 0 above.
  fs::remove(qor_ / "tmp" / "PMCVersion.info");
  int number = 0;
  EXPECT_EQ(QapGetPMCVersion(&number, c()), -1);
}

TEST_F(Local, VersionAndUpdateVrcQueries) {
  // The porting set version: an action of the runtime tree, its answer
  // file removed afterwards.
  spit(qor_ / "tmp" / "PortingsetVersion.info", "Portingset version 7.1.0 build 4711 of today\n");
  // Room for 25 characters and the NUL. The first 25 characters of the answer end with the blank
  // after 7.1.0, and the text expected is the 24 before it.
  char text[26] = "x";
  ASSERT_EQ(QapGetPortingsetVersion(text, c()), 0) << log();
  EXPECT_EQ(std::string(text), "Portingset version 7.1.0");
  EXPECT_FALSE(fs::exists(qor_ / "tmp" / "PortingsetVersion.info"));
  EXPECT_EQ(args_of(vm_, "GetPortingsetVersion"), Words{at("tmp/PortingsetVersion.info")});
  // The first call removed the answer file on the server, so this one has nothing to read. It
  // fails and also clears the old text.
  EXPECT_EQ(QapGetPortingsetVersion(text, c()), -1);  // no answer file
  EXPECT_EQ(std::string(text), "");
  QapIsPMCSolutionInstalledForVRC("FIRST", "SECOND", c());
  // The two names are joined in reverse order, the second one first.
  EXPECT_EQ(args_of(qor_, "IsPMCSolutionInstalledForBaseVRC"), Words{"SECOND_FIRST"});

  // A product without solution headers: an empty input file goes up, and
  // a failing action then gives 2.
  spit(qor_ / "fakeshell" / "GetPMCData.err", "-1500\nno data\nQAP_OK\n");
  EXPECT_EQ(QapGetUpdateVRCsForBaseVRC("PMC_Core_Tools", c()), 2) << log();
  EXPECT_EQ(slurp(qor_ / "tmp" / "PMC_Core_Tools_in.info"), "");
  // The last of the three arguments is "0" for PMC_Core_Tools; for PMC_X below it is "1". back()
  // picks the latest call, as the record grows through the test.
  EXPECT_EQ(args_of(qor_, "GetPMCData").back(),
            sep_join({at("tmp/PMC_Core_Tools_in.info"), at("tmp/PMC_Core_Tools_out.info"), "0"}));
  // The action answering: both answer files come back, still 2.
  fs::remove(qor_ / "fakeshell" / "GetPMCData.err");
  spit(qor_ / "tmp" / "PMC_X_out.info", "V1\n");
  spit(qor_ / "tmp" / "AllUpdateVRCs.info", "V2\n");
  EXPECT_EQ(QapGetUpdateVRCsForBaseVRC("PMC_X", c()), 2) << log();
  EXPECT_EQ(args_of(qor_, "GetPMCData").back().back(), '1');
  EXPECT_TRUE(fs::exists(local_ / "tmp" / "PMC_X_out.info"));
  EXPECT_TRUE(fs::exists(local_ / "tmp" / "AllUpdateVRCs.info"));
  fs::remove(qor_ / "tmp" / "AllUpdateVRCs.info");
  // One of the two answer files is missing now. That is -1, unlike the failed action for
  // PMC_Core_Tools, which gave 2.
  EXPECT_EQ(QapGetUpdateVRCsForBaseVRC("PMC_X", c()), -1);

  spit(qor_ / "tmp" / "VRC1.info", "U\n");
  EXPECT_EQ(QapGetUpdateVRCsForBaseVRCOldStyle("VRC1", "A1", c()), 0) << log();
  // The call names the VRC first, but the action gets the second name first and then the path of
  // the answer file.
  EXPECT_EQ(args_of(qor_, "GetUpdateVRCs").back(), sep_join({"A1", at("tmp/VRC1.info")}));
  EXPECT_TRUE(fs::exists(local_ / "tmp" / "VRC1.info"));
  spit(qor_ / "tmp" / "AllUpdateVRCs.info", "V2\n");
  EXPECT_EQ(QapGetAllUpdateVRCs(c()), 0) << log();
  EXPECT_EQ(args_of(qor_, "GetAllUpdateVRCs").back(), at("tmp/AllUpdateVRCs.info"));
  EXPECT_EQ(QapGetUpdateVRCsForBaseVRCOldStyle("MISSING", "", c()), -1);
}

TEST_F(Local, ServerShellRenamedBothWays) {
  const fs::path bin = qor_ / "bin";
  auto names = [&] { return files(bin); };
  // On a Windows target the two names are ntqorshell.exe and qorshell_inst.exe, without the
  // release number the Unix names carry. The older file under the new name has to be replaced here
  // too.
  spit(bin / "qorshell_inst.exe", "older");
  ASSERT_EQ(QapRenameTheQorshell(c(), 0), 0) << log();
  EXPECT_EQ(names(), "qorshell_inst.exe\n");
  EXPECT_NE(slurp(bin / "qorshell_inst.exe"), "older");
  EXPECT_EQ(QapRenameTheQorshell(c(), 0), 0);  // no ntqorshell.exe: nothing changes
  EXPECT_EQ(names(), "qorshell_inst.exe\n");
  ASSERT_EQ(QapRenameTheQorshell(c(), 1), 0) << log();
  EXPECT_EQ(names(), "ntqorshell.exe\n");
}

TEST_F(Local, ObjectConfigurationFilesByKind) {
  fs::path setup = local_ / "support";
  for (const char* f : {"vm/Tolm4/oiexqap", "vm/Tolm4/odllinstall", "vm/Tolm4/opmcdllinst",
                        "vm/Tolm5/oiexqap", "vm/Tolm5/odllinstall", "vm/oiexqap", "vm/odllinstall",
                        "vm/opmcdllinst"})
    spit(setup / f, std::string(f) + "\n");
  QapSetSetupDir((local_ / "no such folder").string().c_str());  // SupportDir serves
  struct Case {
    const char* rel;
    int prereger, tolm;
    const char* listing;
    const char* source;
  };
  // Release 6.1 takes the files of Tolm4. Release 6.2 takes those of Tolm5 when PreRegerPortingSet
  // is 1 or TolmVersion is 2, and otherwise those directly in vm. The third file is installed in
  // the last group alone, although Tolm4 holds one as well.
  const std::vector<Case> cases = {
      {"6.1", 0, 3, "ottdll/odllinstall\nottiex/oiexqap\n", "vm/Tolm4/oiexqap\n"},
      {"6.2", 1, 3, "ottdll/odllinstall\nottiex/oiexqap\n", "vm/Tolm5/oiexqap\n"},
      {"6.2", 0, 2, "ottdll/odllinstall\nottiex/oiexqap\n", "vm/Tolm5/oiexqap\n"},
      {"6.2", 0, 3, "ottdll/odllinstall\nottiex/oiexqap\nottpmc/opmcdllinst\n", "vm/oiexqap\n"},
      {"6.2", 0, -1, "ottdll/odllinstall\nottiex/oiexqap\nottpmc/opmcdllinst\n", "vm/oiexqap\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.rel) + " " + std::to_string(k.prereger) + " " + std::to_string(k.tolm));
    fs::remove_all(qor_ / "objects");
    qap::copy_to(c()->QorRel, k.rel);
    c()->PreRegerPortingSet = k.prereger;
    c()->TolmVersion = k.tolm;
    ASSERT_EQ(QapInstallTolmObjectConfigFiles(c(), at("objects").c_str()), 0) << log();
    EXPECT_EQ(files(qor_ / "objects"), k.listing);
    // The file's content is its own path below the setup folder, so this shows which folder was
    // chosen.
    EXPECT_EQ(slurp(qor_ / "objects" / "ottiex" / "oiexqap"), k.source);
  }
  QapSetSetupDir("");
}

TEST_F(Local, RemoveTheEnvironment) {
  spit(qor_ / "lib" / "f", "x");
  // A neighbour of the environment's folder, checked afterwards to see that the removal stayed
  // inside it.
  spit(tmp_.path() / "beside", "kept");
  qap::copy_to(c()->Environment, "QAPSTEPSNONE");
  c()->SetRunningServer = 1;
  ASSERT_EQ(QapRemoveTolmERP(c()), 0) << log();
  EXPECT_FALSE(fs::exists(qor_));
  EXPECT_EQ(slurp(tmp_.path() / "beside"), "kept");
  EXPECT_EQ(int(c()->InstallStatus), 5300);
  EXPECT_EQ(int(c()->SetRunningServer), 0);
  // Windows drops blanks and dots at the end of a name, so forms such as ".. " have to be refused
  // like "..". Maintenance staying 0 shows that the refusal comes before the first change.
  for (const char* bad : {"", "/", "\\", "C", ".", "C:\\qor\\..", "C:\\qor\\.. \\", "C:/qor/./x", "C:\\qor\\..."}) {
    SCOPED_TRACE(bad);
    qap::copy_to(c()->QorPath, bad);
    c()->Maintenance = 0;
    EXPECT_EQ(QapRemoveTolmERP(c()), -1);
    EXPECT_EQ(int(c()->Maintenance), 0);
  }
}

// ---- the application import

TEST_F(Remote, BeforeImportSendsTheMediaAndStartsTheImport) {
  make_media(media_);
  import_context(c());
  c()->TolmVersion = 1;
  put_text(qor_ + "/lib", "ipc_info", "qorshell   s   ${QOR}/bin/qorshell6.2");  // no line feed
  put_text(qor_ + "/fakeshell", "GetPVRC.out", kPvrcList);
  // The leading 1 asks for the application files; the local test below passes 0 and gets the
  // language texts and help files without them.
  ASSERT_EQ(QapBeforeImport(1, 0, 0, 0, "Model one", c()), 0) << log();
  EXPECT_EQ(files(qor_ + "/tools"),
            "./ttT70_a/ottdll/odllfilehand\n./ttT70_a/ottdll/odllinstall\n./ttT70_a/ottdll/odlltable\n"
            "./ttT70_a/ottdll/odllvrchandl\n./ttT70_a/ottiex/oiex1287\n./ttT70_a/ottstp/ostpmess\n"
            "./ttT70_a/pttiex/piex12870\n");
  EXPECT_EQ(files(qor_ + "/tmp"),
            "./dictionary/demo/model1/m.dat\n./dictionary/iex1288.ready\n./dictionary/install.info\n"
            "./dictionary/line.0000/a.dat\n./dictionary/line.0000/components\n"
            "./dictionary/line.0000/sub/b.dat\n./dictionary/line.0002/c.dat\n./lts/DE_TFT_BASE_70.xml\n");
  EXPECT_EQ(cat(qor_ + "/tmp/dictionary/line.0000/sub/b.dat"), std::string("b\x00\r\n", 4));
  // With TolmVersion 1 the marker is iex1288.ready and starts as "notready", until the import
  // changes it.
  EXPECT_EQ(cat(qor_ + "/tmp/dictionary/iex1288.ready"), "notready\n");
  EXPECT_EQ(files(qor_ + "/help"), "./DE/TFT_BASE_70.chm\n");
  EXPECT_EQ(cat(qor_ + "/lib/user/utolm_template"), "name:x\nlocale:de_DE\n");
  // The file had no line feed at its end, so one has to be added before the new entry or both
  // would run into one line.
  EXPECT_EQ(cat(qor_ + "/lib/ipc_info"),
            "qorshell   s   ${QOR}/bin/qorshell6.2\nqorshell.inst     s       ${QOR}/bin/qorshell_inst6.2\n");
  // Patches of the line without "components" only; then the import.
  EXPECT_EQ(args_of(vm_, "UnpackPatches"), Words{sep_join({qor_ + "/tmp/dictionary/line.0002/", "LINE C"})});
  EXPECT_EQ(args_of(vm_, "BeforeImport"), Words{qor_});
  // The language texts and the help files both depend on this list, and still one request is
  // enough.
  EXPECT_EQ(args_of(qor_, "GetPVRC").size(), 1u);  // the list is fetched once
  expect_progress();
  QapFreeMvxComps(c());
}

TEST_F(Local, BeforeImportVariants) {
  make_media(media_);
  import_context(c());
  spit(qor_ / "fakeshell" / "GetPVRC.out", kPvrcList);
  spit(qor_ / "lib" / "ipc_info", "qorshell.inst     s       ${QOR}\\bin\\qorshell_inst.exe\n");
  // Makes a rewrite of the file fail, so a needless upload of a list that already has the entry
  // would show as an error.
  fs::permissions(qor_ / "lib" / "ipc_info", fs::perms::owner_read);  // an upload would fail
  // Transfer flag 0: language texts and help files still go, the
  // application files not; the shell already listed is not added.
  ASSERT_EQ(QapBeforeImport(0, 0, 0, 0, "Model one", c()), 0) << log();
  EXPECT_FALSE(fs::exists(qor_ / "tools"));
  EXPECT_EQ(files(qor_ / "tmp"), "dictionary/install.info\nlts/DE_TFT_BASE_70.xml\n");
  // Checked before the content, because slurp gives "" for a missing file as well. With this
  // TolmVersion the marker is iex1287.ready and starts out empty.
  ASSERT_TRUE(fs::exists(qor_ / "lib" / "install" / "iex1287.ready"));
  EXPECT_EQ(slurp(qor_ / "lib" / "install" / "iex1287.ready"), "");
  EXPECT_EQ(files(qor_ / "help"), "DE/TFT_BASE_70.chm\n");
  expect_progress();
  fs::permissions(qor_ / "lib" / "ipc_info", fs::perms::owner_all);

  // The update flag: no tools objects; the package lines from the update
  // images; "patch01" beside "components" makes that line unpacked too.
  fs::remove_all(qor_ / "tmp" / "dictionary");
  // The record of the first run is removed, so the counts of UnpackPatches and BeforeImport below
  // belong to the second.
  fs::remove_all(qor_ / "fakeshell" / "record");
  fs::create_directories(qor_ / "tmp" / "dictionary");
  fs::create_directories(media_ / "dictionary" / "line.0000" / "patch01");
  spit(media_ / "update" / "line.0000" / "u.dat", "u\n");
  spit(media_ / "update" / "line.0002" / "v.dat", "v\n");
  spit(media_ / "update" / "line.0001" / "w.dat", "w\n");
  // A deep tree with a long name arrives with its relative path.
  const std::string deep = "d1/d2/d3/d4/d5/d6/d7/d8/d9/" + std::string(60, 'n') + ".dat";
  // Nine folders and a long file name make a relative path of 91 characters, which must arrive in
  // full.
  spit(media_ / "update" / "line.0001" / deep, "deep\n");
  for (const char* f : {"install.info", "install.001"})
    fs::copy_file(media_ / "install.info", media_ / "update" / f);
  spit(qor_ / "lib" / "ipc_info", "other  s  x\r\n");
  c()->PreRegerPortingSet = 1;  // the import is left to the host
  c()->TolmVersion = 2;
  ASSERT_EQ(QapBeforeImport(1, 1, 0, 1, "", c()), 0) << log();
  EXPECT_FALSE(fs::exists(qor_ / "tools"));
  EXPECT_EQ(files(qor_ / "tmp" / "dictionary"),
            "demo/model1/m.dat\nline.0000/u.dat\nline.0001/" + deep + "\nline.0001/w.dat\nline.0002/v.dat\n");
  EXPECT_TRUE(fs::exists(qor_ / "lib" / "install" / "install.info"));
  // One call for each package line: 0000 because of "patch01", and 0001 and 0002 because they have
  // no "components".
  EXPECT_EQ(args_of(vm_, "UnpackPatches").size(), 3u);
  EXPECT_EQ(args_of(vm_, "BeforeImport").size(), 0u);
  std::string ipc = slurp(qor_ / "lib" / "ipc_info");
  // The line feed at the front of the text looked for shows that the entry begins a line of its
  // own after the old CR LF line.
  EXPECT_NE(ipc.find("\nqorshell.inst     s       ${QOR}\\bin\\qorshell_inst.exe"), std::string::npos) << ipc;

  // A demo company number below 1000 takes the model's path from column
  // 13 of the server copy's line.
  // (The media's line "*demmodel:XXX/demo/model1" becomes
  // "*demmodel:012/demo/model1", with 1234 "*demmodel:1234/demo/model1".)
  QapFreeMvxComps(c());
  // The number 12 is written with three digits. "*demmodel:" has 10 characters, so after "012" the
  // path starts at offset 13, the same as after the media's "XXX"; after "1234" it starts at 14.
  // Both forms have to lead to demo/model1.
  QapSetMvxComp(0, "Model one", 12, c());
  fs::remove_all(qor_ / "tmp" / "dictionary" / "demo");
  c()->PreRegerPortingSet = 0;
  ASSERT_EQ(QapBeforeImport(1, 0, 0, 0, "Model one", c()), 0) << log();
  EXPECT_EQ(files(qor_ / "tmp" / "dictionary" / "demo"), "model1/m.dat\n");
  QapFreeMvxComps(c());
}

TEST_F(Local, MarkersAfterTheImport) {
  struct Case {
    const char* name;
    std::string contents;
    int result;
    bool left_empty;
  };
  // For this TolmVersion the start of the text decides: "ready" gives 0 and "restart" gives 3, and
  // whatever else is tested gives -1. After a restart the file is emptied, so the same request is
  // not seen twice. A size of 4 MB does not change the answer.
  const std::vector<Case> gen3 = {
      {"ready", "ready\n", 0, false},
      {"ready with more", "readyX\r\n", 0, false},
      {"restart", "restart 2\n", 3, true},
      {"done", "done\n", -1, false},
      {"empty", "", -1, false},
      {"blank first", " ready\n", -1, false},
      {"binary", std::string("\x00ready", 6), -1, false},
      {"huge", "ready" + std::string(4 << 20, 'x'), 0, false},
  };
  const fs::path install = qor_ / "lib" / "install";
  for (const Case& k : gen3) {
    SCOPED_TRACE(k.name);
    spit(install / "iex1287.ready", k.contents);
    // A value the library would not set. It must still be there afterwards, since the check
    // reports through its result and leaves ErrorNr alone.
    c()->ErrorNr = 7;
    EXPECT_EQ(QapAfterImportCheckIex1287(c()), k.result);
    EXPECT_EQ(int(c()->ErrorNr), 7);
    if (k.left_empty) {
      EXPECT_EQ(slurp(install / "iex1287.ready"), "");
    }
    EXPECT_FALSE(fs::exists(local_ / "support" / "iex1287.ready"));
  }
  fs::remove(install / "iex1287.ready");
  EXPECT_EQ(QapAfterImportCheckIex1287(c()), -1);
  // With TolmVersion 1 the other marker is read, and the rule is turned round: "notready" gives
  // -1, while an empty file or one full of NUL bytes gives 0.
  c()->TolmVersion = 1;
  for (const auto& [text, result] : std::vector<std::pair<std::string, int>>{
           {"notready\n", -1}, {"ready\n", 0}, {"", 0}, {std::string(2 << 20, '\0'), 0}}) {
    spit(install / "iex1288.ready", text);
    EXPECT_EQ(QapAfterImportCheckIex1287(c()), result) << text.substr(0, 10);
  }

  // The import's error text; "AfterImport" with the tools version of the
  // environment's tools directory.
  c()->TolmVersion = 3;
  spit(qor_ / "log" / "log.error", "the import failed\nmore\n");
  // The marker says neither ready nor restart, so the step fails with -1602 and copies the text of
  // log.error into the client's log.
  spit(install / "iex1287.ready", "done\n");
  EXPECT_EQ(QapAfterImport(c()), -1);
  EXPECT_EQ(int(c()->ErrorNr), -1602);
  EXPECT_NE(log().find("the import failed"), std::string::npos);
  c()->TolmVersion = 2;
  spit(install / "iex1288.ready", "ready\n");
  spit(qor_ / "lib" / "user" / "uqorinstall", "name:x\npacc:TFT  \n");
  // The version passed to "AfterImport" is found in steps: the user file names the package TFT,
  // its trailing blanks cut off; fd6.2.TFT has the ott line; SCM_A is skipped, and the folder
  // tt7.1_a gives "7.1_a". The backslash at the end must not get in the way.
  spit(qor_ / "lib" / "fd6.2.TFT", "ott:SCM_A:${QOR}\\tools\\tt7.1_a\\\n");
  EXPECT_EQ(QapAfterImport(c()), 0) << log();
  EXPECT_EQ(args_of(qor_, "AfterImport"), Words{sep_join({"7.1_a", qor_.string()})});
  fs::remove(qor_ / "log" / "log.error");
  // Without log.error the step fails even though the marker says ready.
  EXPECT_EQ(QapAfterImport(c()), -1);

  // The restart counter.
  const fs::path dict = qor_ / "tmp" / "dictionary";
  int status = -9;
  EXPECT_EQ(QapGetImportStatus(&status, c()), -1);
  // The number at the start counts: " 17 restarts" gives 17, and an empty file or one starting
  // with NUL gives 0. The literal with the NUL is split so that the "5" does not become part of
  // the escape.
  for (const auto& [text, want] : std::vector<std::pair<std::string, int>>{
           {"2\n", 2}, {" 17 restarts\n", 17}, {"", 0}, {std::string("\x00" "5", 2), 0}}) {
    spit(dict / "restart.1287", text);
    ASSERT_EQ(QapGetImportStatus(&status, c()), 0) << text;
    EXPECT_EQ(status, want);
  }
  spit(dict / "restart.1287", "99999999999\n");
  // The number does not fit into an int, and this has to be an error instead of a wrong count.
  EXPECT_EQ(QapGetImportStatus(&status, c()), -1);
  EXPECT_FALSE(fs::exists(local_ / "support" / "restart.1287"));

  // A solution's description file and the marker of its import.
  spit(local_ / "sol.info", "line.0000:X\n");
  ASSERT_EQ(QapPMCBeforeImport((local_ / "sol.info").string().c_str(), c()), 0);
  std::string up = slurp(dict / "install.info");
  // The upload may turn line ends into CR LF, so the CR characters are taken out before comparing.
  // The marker below is compared by its first eight characters for the same reason.
  up.erase(std::remove(up.begin(), up.end(), '\r'), up.end());
  EXPECT_EQ(up, "line.0000:X\n");
  EXPECT_EQ(slurp(install / "iex1288.ready").substr(0, 8), "notready");
}

// ---- the runtime installation tree

TEST_F(Remote, InstallVmForAUnixTarget) {
  qap::copy_to(c()->PlatformType, "Linux3.1");
  c()->TolmVersion = 2;
  // The folder is named after PlatformType. Its files go to bin, while the files beside it in vm
  // go to lib and its subfolders.
  const fs::path port = media_ / "vm" / "Linux3.1";
  spit(port / "qorshell6.2", "#!/bin/sh\n");
  spit(port / "qorprog", "prog\n");
  // The same name exists in vm with another content. The checks below expect that one in lib and
  // no copy in bin.
  spit(port / "xcs_c6.2", "a library file in the wrong place\n");
  spit(port / "shlib" / "libqor.so", "so\n");
  for (const char* f : {"xcs_c6.2", "xcs_locale6.2", "ipc_info.nt", "ipc_info.unix", "fd6.2.Install",
                        "ISO-8859-1", "ISO88591.N2U"})
    spit(media_ / "vm" / f, std::string(f) + "\n");
  // A long line naming the user is replaced whole; another long line stays.
  const std::string other = "comment:" + std::string(300, 'c') + "\n";
  spit(media_ / "vm" / "utolm", "pacc:TFT\n" + std::string(150, 'y') + " unixuser: old\n" + other);
  put_text(vm_ + "/bin", "qorprog", "older\n");
  // An empty table definition of the older release, already on the target. After the installation
  // the listing has tabledef6.2 in its place.
  run_ok("mkdir -p " + q(vm_ + "/lib") + " && touch " + q(vm_ + "/lib/tabledef6.1"));
  ASSERT_EQ(QapInstallVm(c()), 0) << log();
  EXPECT_EQ(files(vm_),
            "./bin/qorprog\n./bin/qorshell6.2\n./lib/fd6.1.Install\n./lib/fd6.2.Install\n"
            "./lib/ipc_info\n./lib/locale/ISO-8859-1\n./lib/tabledef6.2\n./lib/unicode/ISO88591.N2U\n"
            "./lib/user/uqorssh\n./lib/xcs_c6.2\n./lib/xcs_locale6.2\n./shlib/libqor.so\n");
  // log and tmp are empty, so the listing of files cannot show them and they are asked for by
  // name. Programs get mode 775 and library files 664.
  EXPECT_EQ(run_ok("cd " + q(vm_) + " && ls -d log tmp && stat -c %a bin/qorprog lib/xcs_c6.2"),
            "log\ntmp\n775\n664\n");
  EXPECT_EQ(cat(vm_ + "/bin/qorprog"), "prog\n");
  EXPECT_EQ(cat(vm_ + "/lib/ipc_info"), "ipc_info.unix\n");
  EXPECT_EQ(cat(vm_ + "/lib/xcs_c6.2"), "xcs_c6.2\n");
  EXPECT_EQ(cat(vm_ + "/lib/tabledef6.2"), "");
  // The replaced line loses its 150 characters before "unixuser:" too, while the line of over 300
  // characters after it comes through uncut.
  EXPECT_EQ(cat(vm_ + "/lib/user/uqorssh"), "pacc:TFT\nunixuser:qorssh\n" + other);
}

// The tree is built from the media alone and then serves the actions of
// the installation runtime: the fake server shell of the porting set
// arrives executable and answers an action run from the tree. A file
// name of 150 characters is sent; a deep subdirectory of the porting set
// is not a file and stays behind.
TEST_F(Remote, InstallVmTreeServesTheRuntimeActions) {
  // Takes away the tree that the fixture prepared, so what works below was put there by
  // QapInstallVm.
  run_ok("rm -rf " + q(vm_));
  qap::copy_to(c()->PlatformType, "Linux3.1");
  const fs::path port = media_ / "vm" / "Linux3.1";
  fs::create_directories(port);
  fs::copy_file(fs::path(shell_source()), port / "qorshell6.2");
  const std::string long_name(150, 'n');
  spit(port / long_name, "long\n");
  fs::path deep = port / "deep";
  // Four folders of 30 letters each, made from 'a' to 'd'. They are below the porting set and must
  // not be taken for files to send.
  for (int i = 0; i < 4; ++i) deep /= std::string(30, char('a' + i));
  spit(deep / "x.dat", "x\n");
  spit(port / "shlib" / "libqor.so", "so\n");
  ASSERT_EQ(QapInstallVm(c()), 0) << log();
  EXPECT_EQ(files(vm_ + "/bin"), "./" + long_name + "\n./qorshell6.2\n");
  EXPECT_EQ(run_ok("cd " + q(vm_) + " && ls -d log tmp shlib/libqor.so && stat -c %a bin/qorshell6.2"),
            "log\nshlib/libqor.so\ntmp\n775\n");

  // The porting set version is asked of the tree's shell, not the root's.
  run_ok("rm -f " + q(qor_ + "/fakeshell/record"));
  put_text(qor_ + "/tmp", "PortingsetVersion.info", "Portingset 7.1.0\n");
  char text[26] = "x";
  ASSERT_EQ(QapGetPortingsetVersion(text, c()), 0) << log();
  EXPECT_EQ(std::string(text), "Portingset 7.1.0");
  EXPECT_EQ(args_of(vm_, "GetPortingsetVersion").size(), 1u);
  // The record in the root was deleted before the query, so an empty list shows that the root's
  // shell was not asked.
  EXPECT_TRUE(calls(qor_).empty());
}

TEST_F(Local, InstallVmForAWindowsTarget) {
  c()->TolmVersion = 1;
  qap::copy_to(c()->User, "qorinstall");  // 10 characters
  const fs::path port = media_ / "vm" / "Windows_NT";
  spit(port / "ntqorshell.exe", "exe\n");
  for (const char* f : {"ipc_info.nt", "ipc_info.unix", "fd6.2.Install", "ISO88591.U2N"})
    spit(media_ / "vm" / f, std::string(f) + "\n");
  // This template has CR LF line ends. The replaced unixuser line comes out with a plain line
  // feed, while the untouched one keeps its CR LF.
  spit(media_ / "vm" / "utolm", "unixuser:old\r\npacc:TFT\r\n");
  spit(vm_ / "lib" / "tabledef6.2", "");
  ASSERT_EQ(QapInstallVm(c()), 0) << log();
  // With TolmVersion 1 the table definition of 6.1 is added and the one of 6.2 stays. The user
  // file is there twice, under the full name and under the short one.
  EXPECT_EQ(files(vm_ / "lib"),
            "fd6.1.Install\nfd6.2.Install\nipc_info\ntabledef6.1\nunicode/ISO88591.U2N\n"
            "user/c/cqorinstall\nuser/uqorinstall\nuser/uqorinst~\n");
  EXPECT_EQ(slurp(vm_ / "lib" / "ipc_info"), "ipc_info.nt\n");
  // The user name of 10 characters is shortened to 8, its first seven and a "~", so "qorinstall"
  // becomes "qorinst~".
  EXPECT_EQ(slurp(vm_ / "lib" / "user" / "c" / "cqorinstall"), "tolmuser: qorinst~");
  EXPECT_EQ(slurp(vm_ / "lib" / "user" / "uqorinstall"), "unixuser:qorinstall\npacc:TFT\r\n");
  EXPECT_EQ(files(vm_ / "bin"), "ntqorshell.exe\n");
  // Without a porting set directory on the media nothing more is sent.
  fs::remove_all(port);
  EXPECT_EQ(QapInstallVm(c()), -1);
}

TEST_F(Local, ToolsDirectoryOfTheEnvironment) {
  const fs::path user = qor_ / "lib" / "user";
  struct Case {
    const char* name;
    std::string user_file, pacc_file, pacc_file_61;
    int result, error;
    std::string dir;
  };
  const std::string q = qor_.string();
  // The lookup goes from the pacc line of the user file to lib/fd6.2.<pacc>, or fd6.1 if that is
  // missing, and takes the first usable element of its ott lines. Elements with SCM are skipped,
  // and ${QOR} and ${QOR_LL} become the root. In "D:\tools\tt7.1_b:x" the first colon belongs to
  // the drive and the second ends the element.
  const std::vector<Case> cases = {
      {"SCM skipped", "pacc:TFT\n", "ott:/scm/SCM_x:${QOR}/tools/tt7.1_a\n", "", 0, 0, q + "/tools/tt7.1_a"},
      {"drive letter kept", "pacc:TFT\n", "ott:D:\\tools\\tt7.1_b:x\n", "", 0, 0, "D:\\tools\\tt7.1_b"},
      {"QOR_LL", "pacc:TFT\n", "ott:DYN_PATH_ELEMS:${QOR_LL}/t\n", "", 0, 0, q + "/t"},
      {"second ott line", "pacc:TFT\n", "ott:SCM\nott:\nott:" + std::string(10240, 'o') + "\n", "", 0, 0,
       std::string(10240, 'o')},
      {"fd6.1", "pacc:TFT\n", "", "ott:/old\n", 0, 0, "/old"},
      {"no element", "pacc:TFT\n", "ott:SCM:\nott:\n", "", -1, -907, ""},
      {"no pacc line", "name:x\n", "ott:/x\n", "", -1, -906, ""},
      {"empty user file", "", "ott:/x\n", "", -1, -906, ""},
      {"pacc leaving lib", "pacc:../../x\n", "ott:/x\n", "", -1, -906, ""},
      {"no pacc file", "pacc:NONE\n", "", "", -1, 0, ""},
      {"pacc of 10 KB", "pacc:" + std::string(10240, 'p') + "\n", "ott:/x\n", "", -1, 0, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fs::remove_all(qor_ / "lib");
    spit(user / "uqorinstall", k.user_file);
    // An empty text in the table means that the file does not exist, so the cases can test a
    // missing file and the older name.
    if (!k.pacc_file.empty()) spit(qor_ / "lib" / "fd6.2.TFT", k.pacc_file);
    if (!k.pacc_file_61.empty()) spit(qor_ / "lib" / "fd6.1.TFT", k.pacc_file_61);
    c()->ErrorNr = 0;
    char dir[500] = "";
    EXPECT_EQ(QapGetToolsDirectory(dir, c()), k.result) << log();
    EXPECT_EQ(int(c()->ErrorNr), k.error);
    if (k.result == 0) {
      // The buffer holds 500 bytes, so the answer of 10240 characters is cut to 499 and the NUL.
      EXPECT_EQ(std::string(dir), k.dir.substr(0, 499));
    }
    EXPECT_EQ(files(local_ / "support"), "");
  }
  // The user file of the directory "u" when the first is not there.
  fs::remove_all(qor_ / "lib");
  spit(user / "u" / "uqorinstall", "pacc:TFT\n");
  spit(qor_ / "lib" / "fd6.2.TFT", "ott:/from/u\n");
  char dir[500] = "";
  ASSERT_EQ(QapGetToolsDirectory(dir, c()), 0) << log();
  EXPECT_EQ(std::string(dir), "/from/u");
}

TEST_F(Local, ReleaseOfTheEnvironmentAndItsToolsVrc) {
  // No server shell: 2, nothing changed.
  fs::remove(qor_ / "bin" / "ntqorshell.exe");
  // Values that a successful call would not leave like this, so the checks below show that a call
  // ending with 2 wrote none of the three fields.
  c()->TolmVersion = -1;
  c()->PreRegerPortingSet = 5;
  qap::copy_to(c()->QorRel, "");
  EXPECT_EQ(QapSetPreRegerValue(c()), 2);
  EXPECT_EQ(int(c()->TolmVersion), -1);
  EXPECT_EQ(int(c()->PreRegerPortingSet), 5);
  EXPECT_EQ(qap::text_of(c()->QorRel), "");
  fs::copy_file(Local::exe(), qor_ / "bin" / "ntqorshell.exe");
  fs::permissions(qor_ / "bin" / "ntqorshell.exe", fs::perms::owner_all);
  struct Case {
    const char* name;
    std::string version_file, probe;
    const char* rel;
    int prereger, tolm;
  };
  // The version file is used first, and the shell is asked when there is none. 7.1 gives release
  // 6.2 with TolmVersion 2, and 6.1 gives release 6.1 with TolmVersion 1. Other answers give 6.2
  // with both flags unset. In "shell 7.1" the porting set line counts, not the product line before
  // it.
  const std::vector<Case> cases = {
      {"porting set 7.1", "Portingset 7.1\n", "", "6.2", 1, 2},
      {"porting set 6.1", "6.1.3\n", "", "6.1", 1, 1},
      {"porting set other", "8.0\n", "", "6.2", 0, -1},
      {"shell 7.1", "", "Product version 6.1\nPorting set 7.1.2\n", "6.2", 1, 2},
      {"shell without a version", "", "something\n", "6.2", 0, -1},
      {"shell answer empty", "", "", "6.2", 0, -1},
      {"shell answer of 1 MB, then a CR LF line", "",
       std::string(1 << 20, 'P') + "\nProduct ver 6.1\r\n", "6.1", 1, 1},
      {"shell binary", "", std::string("\x00Product version 6.1", 20), "6.2", 0, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c()->TolmVersion = -1;
    // Reading the version file also removes it from the server, so the cases without one really
    // reach the question to the shell.
    if (!k.version_file.empty()) spit(qor_ / "tmp" / "PortingsetVersion.info", k.version_file);
    spit(qor_ / "fakeshell" / "version", k.probe);
    ASSERT_EQ(QapSetPreRegerValue(c()), 0) << log();
    EXPECT_EQ(qap::text_of(c()->QorRel), k.rel);
    EXPECT_EQ(int(c()->PreRegerPortingSet), k.prereger);
    EXPECT_EQ(int(c()->TolmVersion), k.tolm);
    EXPECT_FALSE(fs::exists(local_ / "tmp" / "version.info"));
  }
  // The shell's last answer had no usable version. The tools folder alone now leads to TolmVersion
  // 2.
  fs::create_directories(qor_ / "tools" / "tt7.1_a");
  c()->TolmVersion = -1;
  ASSERT_EQ(QapSetPreRegerValue(c()), 0);
  EXPECT_EQ(int(c()->TolmVersion), 2);

  // The answer is the first line without its trailing blanks. It also ends at a NUL byte, and at
  // 499 characters, since the buffer holds 500.
  for (const auto& [answer, vrc] : std::vector<std::pair<std::string, std::string>>{
           {"T70_a  \r\nmore\n", "T70_a"},
           {"", ""},
           {std::string("T7\x00" "0", 4), "T7"},
           {std::string(1 << 20, 'v'), std::string(499, 'v')}}) {
    char text[500] = "x";
    spit(qor_ / "fakeshell" / "GetToolsVRC.out", answer);
    ASSERT_EQ(QapGetToolsVRC(text, c()), 0) << log();
    EXPECT_EQ(std::string(text), vrc);
    EXPECT_FALSE(fs::exists(local_ / "support" / "ToolsVRC.dat"));
  }
  char text[500] = "x";
  // Makes the fake shell report a failure. The caller gets -208 and not the -1500 that the shell
  // gave.
  spit(qor_ / "fakeshell" / "GetToolsVRC.err", "-1500\nno vrc\nQAP_OK\n");
  c()->ErrorNr = 0;
  EXPECT_EQ(QapGetToolsVRC(text, c()), -1);
  EXPECT_EQ(int(c()->ErrorNr), -208);
}

TEST_F(Remote, ReleaseThroughTheShellsVersionAnswer) {
  // The probe's command quotes every path: a root with a blank and a quote.
  const std::string odd = base_ + "/e v'x";
  run_ok("mkdir -p " + q(odd + "/bin") + " " + q(odd + "/tmp"));
  // The only shell here has the "_inst" name of release 6.1, so the probe has to try more than the
  // normal name.
  ASSERT_EQ(put_file(shell_source(), odd + "/bin", "qorshell_inst6.1", 0775), 0);
  put_text(odd + "/fakeshell", "version", "Product version 7.1.0\n");
  qap::copy_to(c()->QorPath, odd);
  c()->TolmVersion = -1;
  ASSERT_EQ(QapSetPreRegerValue(c()), 0) << log();
  EXPECT_EQ(qap::text_of(c()->QorRel), "6.2");
  EXPECT_EQ(int(c()->TolmVersion), 2);
  EXPECT_EQ(int(c()->PreRegerPortingSet), 1);
  // The shell's answer goes to this file on the target before it is read, so its path has to be
  // quoted as well.
  EXPECT_EQ(cat(odd + "/tmp/version.info"), "Product version 7.1.0\n");
  // No shell: 2, nothing changed.
  run_ok("rm " + q(odd + "/bin/qorshell_inst6.1"));
  // Set to a value other than the one just found, so that the check after the missing shell shows
  // it was not written again.
  c()->TolmVersion = 3;
  EXPECT_EQ(QapSetPreRegerValue(c()), 2);
  EXPECT_EQ(int(c()->TolmVersion), 3);
}

}  // namespace
