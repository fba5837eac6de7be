// Local programs and the server actions on the local target: the fake
// server shell (tests/peers/fakeshell) installed as the shell program gets
// the exact arguments and QOR, answers from its scenario files, and its
// answers come back; QapCreateProcess's exit codes and output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
#include "qap_int.h"
#include "qap_progress.h"
#include "qap_remote.h"
#include "qap_svc.h"
#include "qap_sys.h"
#include "qortest.h"
#include "tolm_crypt.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

// A path that cannot be opened gives an empty string, not an error: calls() relies on this to
// report no calls when no record was written. Binary mode keeps "\r\n" and NUL bytes, so contents
// can be compared byte for byte.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// An existing file is replaced. The parent directory must exist already, which is why scen()
// creates its own. The stream closes on return, so the program under test then sees the whole
// text.
void spit(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Two hex digits make one byte: "4142" gives "AB". The bound i + 1 < size leaves out an odd last
// digit instead of reading past the end.
std::string unhex(const std::string& h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// One call of the fake shell as it recorded it.
struct Call {
  Words args;
  std::vector<std::pair<std::string, std::string>> env;
};
// Parses the record line by line: "call" opens an entry, and "arg" and "env" lines belong to the
// entry opened last, so a record has to begin with "call". The values are in hex, which keeps an
// argument with blanks, quotes or the byte 1 on one line. The shell appends to its record, so
// tests that call it repeatedly count all calls since the record was last removed.
std::vector<Call> calls(const fs::path& record) {
  std::vector<Call> out;
  std::stringstream s(slurp(record));
  std::string line;
  while (std::getline(s, line)) {
    if (line == "call") out.emplace_back();
    else if (line.rfind("arg ", 0) == 0) out.back().args.push_back(unhex(line.substr(4)));
    else if (line.rfind("env ", 0) == 0) {
      std::string rest = line.substr(4);
      // The variable's name is in plain text and its value in hex after the first blank. Without a
      // blank the whole rest is the name and the value is empty.
      std::size_t sp = rest.find(' ');
      out.back().env.emplace_back(rest.substr(0, sp),
                                  sp == std::string::npos ? "" : unhex(rest.substr(sp + 1)));
    }
  }
  return out;
}

// Blanks, both kinds of quotes, "$", a backtick and backslashes are the characters that shells and
// command-line quoting treat specially. The one at the end matters too: inside double quotes a
// last backslash would escape the closing quote.
const char kPassword[] = "p\"a\\s$s `w` o'r d\\";

std::string shell_source() {
#ifdef _WIN32
  return std::string("Z:") + QAP_FAKE_SHELL;
#else
  return QAP_FAKE_SHELL;
#endif
}
// A path on the local target: the separator of this computer.
std::string on_target(const std::string& dir, const std::string& rel) {
  // DIR is taken as it is; the joining slash and those in REL become the native separator. With
  // '\\' as separator "tmp/Rexec.out" is appended as "\\tmp\\Rexec.out" in C notation.
  std::string p = dir;
  for (char ch : "/" + rel) p += ch == '/' ? qap::sys::kSep : ch;
  return p;
}

// Gives a test its own directory tree, a QapData whose target is this computer, an open log and
// two fake shells. After the test body the tree is searched for secrets, so a test that passes a
// password anywhere is also a test that it leaked into no file.
class Actions : public ::testing::Test {
 public:
  void SetUp() override {
    // Both variables change the arguments the shell is given, so a value from the surrounding
    // environment would break the exact comparisons.
    qortest::unset_env("QAP_DEBUG");
    qortest::unset_env("QAP_QORSHELLPARAMS");
    ctx_ = std::make_unique<QapData>();
    // Clearing the bytes is valid only while QapData stays a plain C structure; a member with a
    // constructor would be overwritten here.
    std::memset(ctx_.get(), 0, sizeof *ctx_);
    QapInitQapData(ctx_.get());
    QapInitInstInfo(ctx_.get());
    QapData* c = ctx_.get();
    std::string name;
    unsigned long error = 0;
    // The target's host name is this computer's own, which makes it the local target.
    ASSERT_TRUE(qap::sys::computer_name(&name, &error));
    qap::copy_to(c->Hostname, name);
    c->OSType = 1;
    qap::copy_to(c->ProductName, "Qor");
    qap::copy_to(c->Clan, "DE");
    qap::copy_to(c->TmpDir, dir());
    qap::copy_to(c->CdDir, dir());
    // Unlike TmpDir and CdDir, this one is set with a slash at the end.
    qap::copy_to(c->SupportDir, dir() + "/");
    // The target's Qor directory lies inside the test's tree, so sweep() covers the files on the
    // target as well.
    qap::copy_to(c->QorPath, env().string());
    // This value and the next are also in secrets_; a change here without one there would leave
    // the sweep looking for the wrong text.
    qap::copy_to(c->Passwd, kPassword);
    qap::copy_to(c->PasswdMAS, "mas-secret");
    // The log assertions depend on these short message texts. Error -1500 with the text "cannot
    // connect", put through "fails %s", becomes "fails cannot connect" in the log, and a program's
    // output line "first" comes out as "cmd first". The file name's ending is the clan set above.
    fs::create_directories(tmp_.path() / "lang");
    spit(tmp_.path() / "lang" / "Qor_DE.qlf",
         "ttqap.001500:fails %s\nttqap.000104:cmd %s %s\nttqap.001913:was %s\n"
         "ttqap.000112:none %s\nttqap.000042:told %s\n");
    // Some actions run with the Qor directory as base and others with lib/install/vm below it. A
    // shell in both, with separate fakeshell directories, lets a test tell from the record which
    // base was used.
    for (const fs::path& base : {env(), env() / "lib" / "install" / "vm"}) {
      // The tmp directory is where the shell is told to write its result files.
      fs::create_directories(base / "bin");
      fs::create_directories(base / "tmp");
      fs::copy_file(shell_source(), base / "bin" / "ntqorshell.exe");
      fs::permissions(base / "bin" / "ntqorshell.exe", fs::perms::owner_all);
    }
    ASSERT_EQ(QapLogfileOpen(c), 0);
  }
  void TearDown() override {
    // The order counts: closing the log still needs the context, and the sweep comes last so that
    // it reads the logs after the final line was written.
    QapLogfileClose(0, ctx_.get());
    QapFreeQapData(ctx_.get());
    sweep();
  }
  // No file of the test's tree, the local target's and both logs among
  // them, holds a password or an encoded one: the fake shell's record of
  // the arguments it was given is the only place they may reach.
  void sweep() {
    for (const auto& e : fs::recursive_directory_iterator(tmp_.path())) {
      // Skipped by name, so the records of both bases are left out. Scenario files are not: a test
      // must not write one of the secrets into them.
      if (!e.is_regular_file() || e.path().filename() == "record") continue;
      std::string text = slurp(e.path());
      for (const std::string& secret : secrets_)
        EXPECT_EQ(text.find(secret), std::string::npos) << e.path() << " holds " << secret;
    }
  }
  std::string dir() const { return tmp_.path().string(); }
  fs::path env() const { return tmp_.path() / "env"; }
  // FILE is the action's name with an ending that chooses what is imitated: ".out" for the output,
  // ".err" for the result file, ".exit" for the exit code. The directory is created on the way, so
  // the path can be written to at once; removing a file that is not there does no harm.
  fs::path scen(const fs::path& base, const std::string& file) {
    fs::create_directories(base / "fakeshell");
    return base / "fakeshell" / file;
  }
  // Reads the whole client log from its start. A test interested in new lines takes the size
  // beforehand and looks at the text from there on.
  std::string log() { return slurp(tmp_.path() / "QorClient.log"); }

  qortest::TempDir tmp_;
  std::unique_ptr<QapData> ctx_;
  // The forms looked for in TearDown. A test that produces another form of a password, such as an
  // encoded one, appends it during its run.
  std::vector<std::string> secrets_{kPassword, "mas-secret", "http-secret"};
};

TEST_F(Actions, TheShellGetsTheExactArgumentsAndQor) {
  QapData* c = ctx_.get();
  // The parts travel as a single argument of the shell, joined by the byte 1, so the blanks and
  // quotes inside them do not split them.
  std::string args = qap::action::join_args({"host", kPassword, "x y"});
  // The value itself is not handed on: the expected arguments hold "-set QAP_DEBUG=1" and
  // "-keeplog", not 1000.
  qortest::set_env("QAP_DEBUG", "1000");
  ASSERT_EQ(QapRexecDLLEx2("InitAsm", args.c_str(), 1, 1, 0, 1, "", "PC \"7\"", c), 0);
  qortest::unset_env("QAP_DEBUG");
  auto got = calls(env() / "fakeshell" / "record");
  ASSERT_EQ(got.size(), 1u);
  std::string base = env().string();
  // The basic list has nine arguments: four leading ones, "ottiexqap", the action, its joined
  // arguments and the two result files. Hence args[5] is the action and args[6] its arguments in
  // the tests below. Debugging and a package combination put their options before "ottiexqap" and
  // move these positions.
  EXPECT_EQ(got[0].args, (Words{"-qor", base, "-install", "-server", "-set", "QAP_DEBUG=1",
                                "-keeplog", "-set", "PACKAGE_COMB=PC \"7\"", "ottiexqap",
                                "InitAsm", args, on_target(base, "tmp/Rexec.out"),
                                on_target(base, "tmp/Rexec.err")}));
  ASSERT_FALSE(got[0].env.empty());
  EXPECT_EQ(got[0].env[0], std::make_pair(std::string("QOR"), base));
  // The result files leave the target.
  EXPECT_FALSE(fs::exists(env() / "tmp" / "Rexec.err"));
  EXPECT_FALSE(fs::exists(env() / "tmp" / "Rexec.out"));
  // The client's own copy of the result file in TmpDir is gone too.
  EXPECT_FALSE(fs::exists(tmp_.path() / "Rexec.err"));

  // The vm base, and the operator's own parameters.
  qortest::set_env("QAP_QORSHELLPARAMS", "-x1 -x2");
  // This action runs with the vm base, so its call is found in the other record.
  ASSERT_EQ(QapInitializeEnv(c), 0);
  qortest::unset_env("QAP_QORSHELLPARAMS");
  got = calls(env() / "lib" / "install" / "vm" / "fakeshell" / "record");
  ASSERT_EQ(got.size(), 1u);
  std::string vm = (env() / "lib" / "install" / "vm").string();
  // The nine basic arguments and the operator's two, which stand at positions 4 and 5 and move the
  // action to 7 and its arguments to 8.
  ASSERT_EQ(got[0].args.size(), 11u);
  EXPECT_EQ(got[0].args[1], vm);
  EXPECT_EQ(Words(got[0].args.begin() + 4, got[0].args.begin() + 8),
            (Words{"-x1", "-x2", "ottiexqap", "InitEnvironment"}));
  EXPECT_EQ(got[0].args[8], qap::action::init_environment_args(*c));
  // The password does travel in this call, which is what gives the log checks below their meaning.
  EXPECT_NE(got[0].args[8].find("mas-secret"), std::string::npos);

  // No password in a log line, the record of the shell aside.
  for (const char* f : {"QorClient.log", "QorServer.log"}) {
    std::string text = slurp(tmp_.path() / f);
    EXPECT_EQ(text.find(kPassword), std::string::npos) << f;
    EXPECT_EQ(text.find("mas-secret"), std::string::npos) << f;
  }
}

TEST_F(Actions, AnswersComeBack) {
  QapData* c = ctx_.get();
  // One result file of the shell and what the caller makes of it. A negative number becomes
  // ErrorNr with the result -1, a positive one is the result itself, and text without a number
  // still means 0. An empty file is an error of its own, -112, logged through message 000112.
  struct Case {
    const char* name;
    const char* err;  // null: no scenario (the shell writes QAP_OK)
    int result;
    int error_nr;
    const char* in_log;
  } cases[] = {
      {"marker", nullptr, 0, 0, nullptr},
      {"the Part's case", "-1500\ncannot connect\nQAP_OK\n", -1, -1500, "fails cannot connect"},
      {"positive number", "42\nQAP_OK\n", 42, 0, nullptr},
      {"empty", "", -1, -112, "none "},
      {"replaced text", "first\nsecond\nQAP_OK\n", 0, 0, "was first"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Removes the previous case's answer, since a case with a null text depends on there being no
    // scenario.
    fs::remove(scen(env(), "GetHTTPConnection.err"));
    if (k.err) spit(scen(env(), "GetHTTPConnection.err"), k.err);
    // The case before may have left an error number: -1500 from the second would otherwise spoil
    // the 0 expected in the third.
    c->ErrorNr = 0;
    int r = QapRexecDLLEx2("GetHTTPConnection", "h", 1, 1, 0, 1, "", "", c);
    EXPECT_EQ(r, k.result);
    // The unary plus hands over a copy of the value; EXPECT_EQ takes its operands by reference and
    // so would bind to the structure's member itself.
    EXPECT_EQ(+c->ErrorNr, k.error_nr);
    if (k.in_log) {
      EXPECT_NE(log().find(k.in_log), std::string::npos) << log();
    }
  }
  // The shell's failure: its exit code is not 0.
  spit(scen(env(), "GetHTTPConnection.exit"), "3");
  // The result file is still that of the last case, which gave 0 by itself, so the -1 here comes
  // from the exit code 3.
  EXPECT_EQ(QapHttpConnectionOK("web", "u", "http-secret", "x", c), -1);
  fs::remove(scen(env(), "GetHTTPConnection.exit"));
  fs::remove(scen(env(), "GetHTTPConnection.err"));
  EXPECT_EQ(QapHttpConnectionOK("web", "u", "http-secret", "x", c), 0);
  // back() is the call just made, and position 6 holds the joined arguments in a call without
  // extra options.
  EXPECT_EQ(calls(env() / "fakeshell" / "record").back().args[6],
            qap::action::join_args({"web", "u", "http-secret", "x"}));
  EXPECT_EQ(log().find("http-secret"), std::string::npos);
  // The login check's HTTP mode is the same action.
  EXPECT_EQ(QapFtpCheckPasswdEx("HTTP", "web", 1, "u", "http-secret", "x", c), 0);
}

TEST_F(Actions, PackageCombinationListsAndTheLibraryPath) {
  QapData* c = ctx_.get();
  spit(scen(env(), "GetPacc.out"),
       "STD      Standard\nFULL     Everything there is, and more than that\nX\n");
  // Eight characters of name and thirty of description, with room for the closing NUL. In the list
  // above the name column is nine wide, and a description begins after it.
  char comb[9], desc[31];
  // Has to come before any fetch: with 0 as second argument the list must already be on this
  // computer, and none is there yet.
  EXPECT_EQ(QapGetPacc(1, 0, comb, desc, c), -1);  // missing, no fetch
  // Entries count from 1, and the second argument 1 fetches the list. The calls after it pass 0
  // and read the copy left behind.
  EXPECT_EQ(QapGetPacc(2, 1, comb, desc, c), 0);
  EXPECT_STREQ(comb, "FULL");
  // The 30 characters that fit would end in the blank after "more"; the result has 29, without
  // that blank.
  EXPECT_STREQ(desc, "Everything there is, and more");
  EXPECT_EQ(QapGetPacc(3, 0, comb, desc, c), 0);
  EXPECT_STREQ(comb, "X");
  EXPECT_STREQ(desc, "");
  // Past the last entry the result is 1, which a caller can tell from the -1 of an error.
  EXPECT_EQ(QapGetPacc(4, 0, comb, desc, c), 1);

  spit(scen(env(), "GetCompPacc.out"), "100:STD\n200:FULL  \n");
  char company[QAP_LIST_TEXT_MAX], cc[QAP_LIST_TEXT_MAX];
  EXPECT_EQ(QapGetCompPacc(2, company, cc, c), 0);
  // The line is split at the colon, and the blanks after "FULL" are gone.
  EXPECT_EQ(std::string(company) + ":" + cc, "200:FULL");
  EXPECT_EQ(QapGetCompPacc(3, company, cc, c), 1);
  // This list leaves no local copy, unlike the package combinations' list.
  EXPECT_FALSE(fs::exists(tmp_.path() / "comppacclist"));

  spit(scen(env() / "lib" / "install" / "vm", "GetSyslibPathEnvVar.out"), "LD_LIBRARY_PATH  \nx\n");
  // Starts with a value, so that both the replacement and the later emptying can be seen.
  char text[1024] = "old";
  EXPECT_EQ(QapGetSyslibPathEnvVar(text, c), 0);
  // The first line alone counts, without its trailing blanks; the "x" below it is ignored.
  EXPECT_STREQ(text, "LD_LIBRARY_PATH");
  EXPECT_FALSE(fs::exists(tmp_.path() / "GetSyslibPathEnvVar.dat"));
  spit(scen(env() / "lib" / "install" / "vm", "GetSyslibPathEnvVar.err"), "-3\n");
  // A failing action is no failure for the caller here: the result stays 0 and the empty text
  // tells that there is no name.
  EXPECT_EQ(QapGetSyslibPathEnvVar(text, c), 0);
  EXPECT_STREQ(text, "");

  // A failed fetch: -212.
  fs::remove(tmp_.path() / "pacclist");
  spit(scen(env(), "GetPacc.err"), "-9\n");
  EXPECT_EQ(QapRetrievePaccsFromServer(c), -1);
  // The caller gets the step's own number, not the -9 the action answered.
  EXPECT_EQ(+c->ErrorNr, -212);
}

#ifndef _WIN32
// The database administration steps on the local target: the action
// writes the parameter file the lookups read, the changes go to the
// server with their action, and the two configuration files come back
// with a default copy made once, go back and are removed.
TEST_F(Actions, DatabaseParametersAndConfigurationFiles) {
  QapData* c = ctx_.get();
  // The database type shows up three times below: as the first field of the action's argument, as
  // the first field of a record and as the directory lib/ora.
  qap::copy_to(c->DbType, "ora");
  qap::copy_to(c->Environment, "ENV1");
  // The default copies looked for further down carry this number at the end of their names, as in
  // qor_vars.default.2.
  c->DbOptionSet = 2;
  fs::path vm = env() / "lib" / "install" / "vm";
  const std::string S(1, '\x01');
  // Builds one line of the parameter file, with the byte 1 between fields. rec("1110", "NAME",
  // "SGA") gives the fields ora, 1, 1, 1, 0, NAME and SGA; the digits are the four numbers the
  // lookups are later called with.
  auto rec = [&](const char* nums, const std::string& name, const std::string& value) {
    std::string l = "ora";
    for (const char* p = nums; *p; ++p) l += S + std::string(1, *p);
    return l + S + name + S + value + "\n";
  };
  // The action's output names this file, and the part on "storage_param" at the end depends on
  // that record.
  fs::path storage = env() / "lib" / "storage.par";
  spit(scen(vm, "DbaStartAction.out"),
       rec("0000", "STORAGE_FILE_NAME", storage.string()) + rec("1110", "NAME", "SGA") +
           rec("0000", "ERROR_CODE", "5001"));
  // Filled with other values first, so that the checks show the call really set them to 0 and
  // empty.
  int number = 9;
  char text[1024] = "x", log_record[1024] = "";
  // The ERROR_CODE record decides the outcome: 5001 arrives as ErrorNr -5001 with the result -2,
  // although the shell itself ended well.
  EXPECT_EQ(QapDbaStartAction(16, &number, text, log_record, c), -2);
  EXPECT_EQ(+c->ErrorNr, -5001);
  EXPECT_EQ(number, 0);
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(fs::is_directory(env() / "lib" / "ora"));
  auto got = calls(vm / "fakeshell" / "record");
  ASSERT_EQ(got.size(), 1u);
  const Words& a = got[0].args;
  ASSERT_GE(a.size(), 4u);
  // Counted from the end, because the PACKAGE_COMB option moves the positions from the front. The
  // last four are the action, its arguments and the two result files.
  EXPECT_EQ(a[a.size() - 4], "DbaStartAction");
  std::string qor = env().string();
  // The 16 is the first argument of the call, followed by the path of the administration file on
  // the target and the environment's name.
  EXPECT_EQ(a[a.size() - 3], "ora" + S + "16" + S + qor + "/lib/install/ora_adm.xml" + S + "ENV1");
  EXPECT_NE(std::find(a.begin(), a.end(), "PACKAGE_COMB=Install"), a.end());

  // The lookups read what the action wrote; a record added after it wins.
  char value[1024] = "";
  EXPECT_EQ(QapDbaFindValue(1, 1, 1, 0, "NAME", value, c), 0);
  EXPECT_STREQ(value, "SGA");
  // Same four numbers and name as the record the action wrote, with another value.
  ASSERT_EQ(QapDbaAddModifyValue(1, 1, 1, 0, "NAME", "PGA", 1, c), 0);
  EXPECT_EQ(QapDbaFindValue(1, 1, 1, 0, "NAME", value, c), 0);
  EXPECT_STREQ(value, "PGA");
  // Adding appends and does not overwrite: the records with SGA and PGA are both still counted,
  // while the lookup returns the later one.
  EXPECT_EQ(QapDbaCountParameter(1, 1, c), 2);

  // The changes: uploaded, the local file gone, the action told where.
  ASSERT_EQ(QapDbaPutParameters(c), 0);
  fs::path local_changes = fs::path(dir()) / "DbaPutParameters.dat";
  EXPECT_FALSE(fs::exists(local_changes));
  // The uploaded record has the numbers 1, 1, 1 and 0 before the name, in the order in which they
  // were passed to the call.
  EXPECT_NE(slurp(vm / "tmp" / "DbaPutParameters.dat").find("1" + S + "1" + S + "1" + S + "0" + S + "NAME" + S + "PGA"),
            std::string::npos);
  got = calls(vm / "fakeshell" / "record");
  ASSERT_EQ(got.size(), 2u);
  const Words& p = got[1].args;
  EXPECT_EQ(p[p.size() - 4], "DbaPutParameters");
  // The action learns where the uploaded file lies on the target and, as second field, which
  // administration file to use.
  EXPECT_EQ(p[p.size() - 3], qor + "/lib/install/vm/tmp/DbaPutParameters.dat" + S + qor +
                                 "/lib/install/ora_adm.xml");
  // An action that fails: -1300.
  spit(scen(vm, "DbaPutParameters.err"), "-5\nrefused\nQAP_OK\n");
  ASSERT_EQ(QapDbaAddModifyValue(1, 1, 2, 0, "NAME", "x", 1, c), 0);
  EXPECT_EQ(QapDbaPutParameters(c), -1);
  // The action's own -5 is replaced by the number of this step.
  EXPECT_EQ(+c->ErrorNr, -1300);

  // qor_vars: fetched, its default copy made once, put back, removed.
  // (A Windows target's path has backslashes, which only Windows reads as
  // separators; natively the local target is asked as a Unix one.)
#ifndef _WIN32
  c->OSType = 3;
#endif
  // The file in use and its default copy, both on the target.
  fs::path vars = env() / "lib" / "qor_vars", vars_default = env() / "lib" / "install" / "qor_vars.default.2";
  spit(vars, "A=1\n");
  // Receives the path of the local copy; the test then reads and changes the file through it.
  char local[500] = "";
  ASSERT_EQ(QapGetConfigFile("qor_vars", local, c), 0);
  EXPECT_EQ(fs::path(local).filename(), "qor_vars");
  EXPECT_NE(slurp(local).find("A=1"), std::string::npos);
  EXPECT_NE(slurp(vars_default).find("A=1"), std::string::npos);
  spit(vars, "A=2\n");
  // The second fetch brings the new content, but the default copy keeps A=1, the content at the
  // first fetch. Making it anew would lose the original.
  ASSERT_EQ(QapGetConfigFile("qor_vars", local, c), 0);
  EXPECT_NE(slurp(local).find("A=2"), std::string::npos);
  EXPECT_NE(slurp(vars_default).find("A=1"), std::string::npos);
  spit(local, "A=3\n");
  // No path is passed: the file sent back is the local copy made by the fetch, found by its kind.
  ASSERT_EQ(QapPutConfigFile("qor_vars", c), 0);
  EXPECT_NE(slurp(vars).find("A=3"), std::string::npos);
  ASSERT_EQ(QapRemoveQORVarsFile(c), 0);
  EXPECT_FALSE(fs::exists(vars));
  // Removing a file that is already gone counts as success, whereas fetching it is an error.
  EXPECT_EQ(QapRemoveQORVarsFile(c), 0);
  EXPECT_EQ(QapGetConfigFile("qor_vars", local, c), -1);
  EXPECT_EQ(+c->ErrorNr, -1300);

  // The storage parameter file named by the action's record.
  spit(storage, "S=1\n");
  // The name comes from the STORAGE_FILE_NAME record of DbaStartAction, so this works only after
  // that action has run.
  ASSERT_EQ(QapGetConfigFile("storage_param", local, c), 0);
  EXPECT_EQ(fs::path(local).filename(), "storage.par");
  EXPECT_TRUE(fs::exists(env() / "lib" / "install" / "storage.par.default.2"));
  spit(local, "S=2\n");
  ASSERT_EQ(QapPutConfigFile("storage_param", c), 0);
  EXPECT_NE(slurp(storage).find("S=2"), std::string::npos);
  ASSERT_EQ(QapGetConfigFileDefault("storage_param", local, c), 0);
  EXPECT_NE(slurp(local).find("S=2"), std::string::npos);
  EXPECT_NE(slurp(storage).find("S=2"), std::string::npos);
}

TEST_F(Actions, CreateProcessExitCodesAndOutput) {
  QapData* c = ctx_.get();
  std::string out = dir() + "/out.txt";
  // A value that none of the commands returns, so a code left untouched would be noticed.
  unsigned long code = 99;
  std::string one = "/bin/sh -c \"echo first; echo second; exit 1\"";
  // With -1 as the expected code, whatever exit code comes is accepted: the result is 0 and the
  // code is handed out.
  EXPECT_EQ(QapCreateProcess(one.c_str(), -1, 1, out.c_str(), &code, c), 0);
  EXPECT_EQ(code, 1ul);
  EXPECT_EQ(slurp(out), "first\nsecond\n");
  // The same command with 0 expected fails. Without an output file the output goes to
  // CreateProcess.log in the temporary directory, and after the failure its lines are repeated in
  // the client log.
  EXPECT_EQ(QapCreateProcess(one.c_str(), 0, 1, "", &code, c), -1);
  EXPECT_EQ(+c->ErrorNr, -104);
  std::string text = log();
  EXPECT_NE(text.find("cmd first"), std::string::npos) << text;
  EXPECT_NE(text.find("cmd second"), std::string::npos);
  EXPECT_NE(text.find("not as expected: got 1, expected 0"), std::string::npos);
  EXPECT_TRUE(fs::exists(tmp_.path() / "CreateProcess.log"));  // kept after a failure
  EXPECT_EQ(QapCreateProcess("/bin/sh -c \"exit 0\"", 0, 1, "", &code, c), 0);
  EXPECT_FALSE(fs::exists(tmp_.path() / "CreateProcess.log"));  // deleted after success

  // More than a pipe holds, on both streams.
  std::string big = "/bin/sh -c \"head -c 1048576 /dev/zero | tr '\\0' x; head -c 70000 /dev/zero >&2\"";
  // A Linux pipe holds 65536 bytes by default, and both amounts are larger. A caller that waited
  // for the end before reading, or that left one stream unread, would hang here with the program
  // blocked in its write.
  EXPECT_EQ(QapCreateProcess(big.c_str(), 0, 1, out.c_str(), &code, c), 0);
  // Both streams end up in the one file, 1118576 bytes together, with nothing lost.
  EXPECT_EQ(fs::file_size(out), 1048576u + 70000u);

  // A program that cannot start.
  EXPECT_EQ(QapCreateProcess("/nonexistent/prog", 0, 1, out.c_str(), &code, c), -1);
  // The same number as for an unexpected exit code; callers tell the two apart by the log, not by
  // ErrorNr.
  EXPECT_EQ(+c->ErrorNr, -104);
}
#else
TEST_F(Actions, CreateProcessExitCodesAndOutput) {
  QapData* c = ctx_.get();
  std::string out = dir() + "\\out.txt";
  unsigned long code = 99;
  std::string one = "cmd /c \"echo first& echo second& exit 1\"";
  EXPECT_EQ(QapCreateProcess(one.c_str(), -1, 1, out.c_str(), &code, c), 0);
  EXPECT_EQ(code, 1ul);
  // cmd's echo ends its lines with "\r\n", so the text is searched and not compared as a whole.
  EXPECT_NE(slurp(out).find("second"), std::string::npos);
  EXPECT_EQ(QapCreateProcess(one.c_str(), 0, 1, "", &code, c), -1);
  EXPECT_EQ(+c->ErrorNr, -104);
  std::string text = log();
  EXPECT_NE(text.find("cmd first"), std::string::npos) << text;
  EXPECT_NE(text.find("cmd second"), std::string::npos);
  EXPECT_NE(text.find("not as expected: got 1, expected 0"), std::string::npos);
  EXPECT_TRUE(fs::exists(tmp_.path() / "CreateProcess.log"));
  EXPECT_EQ(QapCreateProcess("cmd /c \"exit 0\"", 0, 1, "", &code, c), 0);
  EXPECT_FALSE(fs::exists(tmp_.path() / "CreateProcess.log"));

  // More than a pipe holds, on both streams: the fake shell's --spew.
  std::string big = "\"" + (env() / "bin" / "ntqorshell.exe").string() + "\" --spew 1048576";
  EXPECT_EQ(QapCreateProcess(big.c_str(), 0, 1, out.c_str(), &code, c), 0);
  // The amount is written to both streams, which makes 2097152 bytes in the file.
  EXPECT_EQ(fs::file_size(out), 2u * 1048576u);

  // A program that ends at once but leaves a process behind holding the
  // output pipe for a minute: its end counts, the read is given up after
  // its bound instead of waiting for the process left behind.
  std::string leave = "\"" + (env() / "bin" / "ntqorshell.exe").string() + "\" --leave 60";
  const ULONGLONG began = GetTickCount64();
  EXPECT_EQ(QapCreateProcess(leave.c_str(), 0, 1, out.c_str(), &code, c), 0);
  // Well below the 60 seconds for which the process left behind keeps the pipe open, so a read
  // that waited for the pipe's end would fail this check.
  EXPECT_LT(GetTickCount64() - began, 45000u);
  // The process left behind holds every handle it inherited, the test
  // run's own output among them: it is ended here.
  const DWORD left = static_cast<DWORD>(std::strtoul(slurp(out).c_str(), nullptr, 10));
  // The output holds the number of the process left behind. If no number can be read, strtoul
  // gives 0 and no process is opened.
  if (HANDLE h = left ? OpenProcess(PROCESS_TERMINATE, FALSE, left) : nullptr) {
    TerminateProcess(h, 0);
    CloseHandle(h);
  }

  EXPECT_EQ(QapCreateProcess("C:\\nonexistent\\prog.exe", 0, 1, out.c_str(), &code, c), -1);
  EXPECT_EQ(+c->ErrorNr, -104);
  EXPECT_NE(log().find("CreateProcess"), std::string::npos);
}
#endif

// The tree under ROOT: relative names and contents.
std::vector<std::pair<std::string, std::string>> tree_of(const fs::path& root) {
  std::vector<std::pair<std::string, std::string>> out;
  // Directories are listed with the mark "<dir>", so an empty one that went astray shows as a
  // difference too.
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.emplace_back(fs::relative(e.path(), root).generic_string(),
                     e.is_regular_file() ? slurp(e.path()) : std::string("<dir>"));
  // The iterator's order is unspecified; without sorting, two equal trees could compare as
  // different.
  std::sort(out.begin(), out.end());
  return out;
}

#ifndef _WIN32
TEST_F(Actions, GlobalArchiveUnpackedWithTheRealTools) {
  QapData* c = ctx_.get();
  fs::path t = tmp_.path();
  fs::create_directories(t / "src" / "sub");
  // Stays empty, to show that the archive brings back directories without files.
  fs::create_directories(t / "src" / "empty");
  // Mixed line ends reveal a conversion of text on the way.
  spit(t / "src" / "a.txt", "line one\r\nline two\n");
  std::string bin;
  // As 7 and 256 have no common factor, the sequence passes through all 256 byte values before it
  // repeats, here 25600 / 256 = 100 times. NUL, "\r" and the byte 26 are thus among the data.
  for (int i = 0; i < 25600; ++i) bin += static_cast<char>(i * 7 % 256);
  spit(t / "src" / "sub" / "b.bin", bin);
  std::string pack = "cd '" + t.string() + "' && '" QAP_QPACK "' -p -i src -o Global.qpk >/dev/null && '" QAP_COMPRESS "' -f Global.qpk";
  ASSERT_EQ(std::system(pack.c_str()), 0);
  fs::create_directories(t / "cd" / "portingset");
  // The archive lies on the CD with the ending ".Z", while disk.info names it without.
  fs::rename(t / "Global.qpk.Z", t / "cd" / "portingset" / "Global.qpk.Z");
  spit(t / "cd" / "disk.info", "[GENERAL]\nx=1\n[PORTINGSET]\nLINUX:ps.qpk=/lib\nLINUX:Global.qpk=/\n");
  qap::copy_to(c->CdDir, (t / "cd").string());
  // The tools are placed under their ".exe" names on this platform as well, in the directory that
  // SetUp gave as TmpDir and SupportDir.
  fs::copy_file(QAP_COMPRESS, t / "compress.exe");
  fs::copy_file(QAP_QPACK, t / "qpack.exe");

  // Neither of the two directories exists yet; the call has to create both.
  fs::path out = t / "out" / "global";
  ASSERT_EQ(QapUnpackGlobalFiles(out.string().c_str(), c), 0) << log();
  EXPECT_EQ(tree_of(out / "src"), tree_of(t / "src"));
  // The compressed file and the archive are intermediate steps and must not remain beside the
  // unpacked files.
  EXPECT_FALSE(fs::exists(out / "Global.qpk"));
  EXPECT_FALSE(fs::exists(out / "Global.qpk.Z"));

  // A damaged archive: -104 and the tool's own words as ERROR lines.
  std::string damaged = slurp(t / "cd" / "portingset" / "Global.qpk.Z");
  // Half of the compressed data keeps a valid beginning, so the tool starts its work and fails on
  // the way.
  damaged.resize(damaged.size() / 2);
  spit(t / "cd" / "portingset" / "Global.qpk.Z", damaged);
  std::size_t before = log().size();
  EXPECT_EQ(QapUnpackGlobalFiles((t / "out2").string().c_str(), c), -1);
  EXPECT_EQ(+c->ErrorNr, -104);
  // Limited to what the failing call wrote, since the successful one before it logged to the same
  // file.
  std::string tail = log().substr(before);
  EXPECT_NE(tail.find("ERROR"), std::string::npos) << tail;
  EXPECT_NE(tail.find("compress"), std::string::npos) << tail;

  // No disk.info: -700.
  fs::remove(t / "cd" / "disk.info");
  EXPECT_EQ(QapUnpackGlobalFiles(out.string().c_str(), c), -1);
  EXPECT_EQ(+c->ErrorNr, -700);
}
#endif


// Global because the seam takes a plain function pointer without any user data. A test clears it
// before it starts to record.
std::vector<std::pair<int, std::string>> g_progress;
// The text may be null; an empty string is kept in its place, as std::string cannot be built from
// a null pointer.
void progress_seen(int position, const char* text) {
  g_progress.emplace_back(position, text ? text : "");
}

TEST_F(Actions, PortingSetTransferredUnpackedAndItsMilestonesSaved) {
  QapData* c = ctx_.get();
  fs::path t = tmp_.path();
  fs::create_directories(t / "cd" / "portingset");
  spit(t / "cd" / "disk.info",
       "[PORTINGSET]\nLINUX:ps1.qpk=/lib\nLINUX:ps2=/\n\n[APPLFILES]\nappl.qpk=/appl\n");
  spit(t / "cd" / "portingset" / "ps1.qpk", std::string(1000, 'a'));
  // disk.info names this one as plain "ps2"; the file is found with its ending, and the unpacking
  // action is told "ps2.Z".
  spit(t / "cd" / "portingset" / "ps2.Z", std::string(500, 'b'));
  spit(t / "cd" / "pset.info", "desc\n");
  qap::copy_to(c->CdDir, (t / "cd").string());
  // Selects the entries that begin with "LINUX:".
  qap::copy_to(c->PlatformType, "LINUX");
  fs::create_directories(env() / "lib" / "install");
  c->SetupType = 0;
  EXPECT_EQ(QapPortingsetExists(c), 1);

  // The seam outlives the test, so it is taken out again at the end.
  qap::progress::set_seam(progress_seen);
  g_progress.clear();
  ASSERT_EQ(QapInstallPortingset(c), 0) << log();
  // 600 is the milestone of a finished porting set; the blocks below start again from 500, 600 and
  // 0 to show what is skipped.
  EXPECT_EQ(+c->InstallStatus, 600);
  for (const char* f : {"ps1.qpk", "ps2.Z", "pset.info"})
    EXPECT_TRUE(fs::exists(env() / "tmp" / f)) << f;
  auto got = calls(env() / "lib" / "install" / "vm" / "fakeshell" / "record");
  ASSERT_EQ(got.size(), 2u);
  std::string qor = env().string();
  EXPECT_EQ(got[0].args[5], "UnpackFiles");
  // The entry "=/lib" is appended to the Qor directory. For "=/" in the second call the directory
  // is passed alone, without a slash at the end.
  EXPECT_EQ(got[0].args[6],
            qap::action::join_args({qor + "/lib", qor + "/tmp", "ps1.qpk", "LINUX", qor, "1"}));
  EXPECT_EQ(got[1].args[6],
            qap::action::join_args({qor, qor + "/tmp", "ps2.Z", "LINUX", qor, "1"}));
  // The bar only rises.
  int last = 0;
  for (const auto& [pos, text] : g_progress) {
    // Negative values are not positions of the bar and would break the comparison.
    if (pos < 0) continue;
    EXPECT_GE(pos, last) << text;
    last = pos;
  }
  EXPECT_GE(last, 90);
  EXPECT_LE(last, 100);
  std::string copy = slurp(env() / "lib" / "install" / "QorServer.info");
  copy.erase(std::remove(copy.begin(), copy.end(), '\r'), copy.end());  // a Windows target's text
  // The line breaks on both sides make sure that the whole line matches, not a longer number or
  // another key's ending.
  EXPECT_NE(copy.find("\nInstallStatus=600\n"), std::string::npos);

  // 500: no transfer, only 600 set and saved.
  c->InstallStatus = 500;
  // Empties the target's tmp, so that a file transferred again would be seen.
  fs::remove_all(env() / "tmp");
  fs::create_directories(env() / "tmp");
  ASSERT_EQ(QapInstallPortingset(c), 0);
  EXPECT_EQ(+c->InstallStatus, 600);
  EXPECT_FALSE(fs::exists(env() / "tmp" / "ps1.qpk"));
  // The record still holds the two calls of the first run, so nothing was unpacked again.
  EXPECT_EQ(calls(env() / "lib" / "install" / "vm" / "fakeshell" / "record").size(), 2u);
  // 600 and more: nothing at all.
  fs::remove(env() / "lib" / "install" / "QorServer.info");
  EXPECT_EQ(QapInstallPortingset(c), 0);
  EXPECT_FALSE(fs::exists(env() / "lib" / "install" / "QorServer.info"));

  // A failing unpack is the step's failure; a missing archive fails with -700.
  c->InstallStatus = 0;
  spit(scen(env() / "lib" / "install" / "vm", "UnpackFiles.err"), "-3001\nno space\n");
  EXPECT_EQ(QapInstallPortingset(c), -1);
  // Here the action's own number is passed on, unlike in the database steps, which replace it.
  EXPECT_EQ(+c->ErrorNr, -3001);
  fs::remove(t / "cd" / "portingset" / "ps2.Z");
  // The failing UnpackFiles scenario is still in place. That the error is -700 and not -3001 shows
  // that the archives are looked up before the first one is unpacked.
  EXPECT_EQ(QapInstallPortingset(c), -1);
  EXPECT_EQ(+c->ErrorNr, -700);
  qap::progress::set_seam(nullptr);

  // No entries: a WARNING -201 and 0.
  spit(t / "cd" / "disk.info", "[APPLFILES]\nappl.qpk=/appl\n");
  EXPECT_EQ(QapPortingsetExists(c), 0);
}

TEST_F(Actions, ScriptsOptionFilesAndHelpReachTheTarget) {
  QapData* c = ctx_.get();
  fs::path t = tmp_.path();
  fs::path cd = t / "m" / "cd";
  fs::create_directories(cd / "isa");
  fs::create_directories(cd / "update" / "addon" / "lib");
  fs::create_directories(t / "Help");
  qap::copy_to(c->CdDir, cd.string());
  spit(cd / "MapWithPset.info", "[MAPPING]\nLINUXX=isa\\wrong.exe\nLINUX=isa\\install.exe\n");
  fs::copy_file(shell_source(), cd / "isa" / "install.exe");
  // The platform must match a key of the map as a whole: "LINU" is a beginning of both keys and
  // finds nothing. Likewise "LINUX" must pass over the line "LINUXX" that stands before its own.
  EXPECT_EQ(QapCopyIsaToServer("LINU", c), -1);
  ASSERT_EQ(QapCopyIsaToServer("LINUX", c), 0) << log();
  fs::path isa = env() / "tmp" / "isa_install";
  // The map's backslash path was resolved on this platform too, and the script arrived in
  // isa_install byte for byte.
  EXPECT_EQ(slurp(isa / "install.exe"), slurp(cd / "isa" / "install.exe"));

#ifdef _WIN32
  // The porting set's installation starts the script through cmd /c and
  // removes its directory.
  spit(cd / "disk.info", "[PORTINGSET]\n\n");
  fs::create_directories(env() / "lib" / "install");
  c->InstallStatus = 0;
  // With no porting set entry to transfer, the script copied above is what remains to be run.
  ASSERT_EQ(QapInstallPortingset(c), 0) << log();
  // The script is the fake shell under another name. Lying in tmp/isa_install, it leaves its
  // record one level above its own directory.
  auto ran = calls(env() / "tmp" / "fakeshell" / "record");
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_TRUE(ran[0].args.empty());
  EXPECT_FALSE(fs::exists(isa));
#endif

  // The content of each file is its own name. The third shows that the selection goes by the
  // beginning "dtopt".
  for (const char* f : {"dtopt1", "dtoptX", "other"}) spit(cd / "update" / "addon" / "lib" / f, f);
  EXPECT_EQ(QapInstallDtoptFiles(c), 0);
  EXPECT_EQ(slurp(env() / "lib" / "dtopt1"), "dtopt1");
  EXPECT_EQ(slurp(env() / "lib" / "dtoptX"), "dtoptX");
  EXPECT_FALSE(fs::exists(env() / "lib" / "other"));

  spit(t / "Help" / "a.chm", "help a");
  spit(t / "Help" / "b.chm", "help b");
  EXPECT_EQ(QapCopyHelpFilesToServer(c), 0);
  EXPECT_EQ(slurp(env() / "help" / "b.chm"), "help b");

  fs::remove(cd / "MapWithPset.info");
  EXPECT_EQ(QapCopyIsaToServer("LINUX", c), -1);
  EXPECT_EQ(+c->ErrorNr, -700);
}

#ifdef _WIN32

// The client runtime package and the global archive, made by the tools
// themselves, unpacked byte for byte.
TEST_F(Actions, RuntimeAndGlobalArchiveUnpackedByTheTools) {
  QapData* c = ctx_.get();
  fs::path t = tmp_.path();
  fs::copy_file(std::string("Z:") + QAP_COMPRESS, t / "compress.exe");
  fs::copy_file(std::string("Z:") + QAP_QPACK, t / "qpack.exe");
  fs::create_directories(t / "src" / "sub");
  spit(t / "src" / "a.txt", "line one\r\nline two\n");
  std::string bin;
  for (int i = 0; i < 25600; ++i) bin += static_cast<char>(i * 7 % 256);
  spit(t / "src" / "sub" / "b.bin", bin);
  // The tools are called by bare names and pack relative paths, so the current directory is
  // changed for the two calls.
  char old[MAX_PATH];
  GetCurrentDirectoryA(sizeof old, old);
  ASSERT_TRUE(SetCurrentDirectoryA(t.string().c_str()));
  unsigned long code = 0;
  int packed = QapCreateProcess("qpack.exe -p -i src -o pkg.qpk", 0, 1, "", &code, c);
  int squeezed = QapCreateProcess("compress.exe -f pkg.qpk", 0, 1, "", &code, c);
  // Put back before the results are asserted: a failed ASSERT leaves the test at once, and later
  // tests would then run in the wrong directory.
  SetCurrentDirectoryA(old);
  ASSERT_EQ(packed, 0) << log();
  ASSERT_EQ(squeezed, 0) << log();
  fs::create_directories(t / "Runtime");
  // Stored with a small ".z", the spelling the installation has to find.
  fs::copy_file(t / "pkg.qpk.Z", t / "Runtime" / "qv_import.qpk.z");
  ASSERT_EQ(QapInstallRuntime(c), 0) << log();
  EXPECT_EQ(tree_of(t / "qv_import" / "src"), tree_of(t / "src"));
  EXPECT_FALSE(fs::exists(t / "qv_import" / "qv_import.qpk"));
  // The older client generation first, from Runtime\Tolm4, here under the
  // name without ".z"; without its package nothing more is installed.
  c->TolmVersion = 1;
  fs::create_directories(t / "Runtime" / "Tolm4");
  fs::copy_file(t / "pkg.qpk.Z", t / "Runtime" / "Tolm4" / "qv_import.qpk");
  // Removed so that the files found afterwards come from this second installation.
  fs::remove_all(t / "qv_import");
  ASSERT_EQ(QapInstallRuntime(c), 0) << log();
  EXPECT_EQ(tree_of(t / "qv4_import" / "src"), tree_of(t / "src"));
  // One call has installed both generations, into separate directories.
  EXPECT_EQ(tree_of(t / "qv_import" / "src"), tree_of(t / "src"));
  fs::remove(t / "Runtime" / "Tolm4" / "qv_import.qpk");
  fs::remove_all(t / "qv_import");
  EXPECT_EQ(QapInstallRuntime(c), -1);
  EXPECT_EQ(+c->ErrorNr, -503);
  // The package of the current generation is still there, yet the failure of the older one stopped
  // the run before it.
  EXPECT_FALSE(fs::exists(t / "qv_import" / "src"));
  c->TolmVersion = -1;

  fs::create_directories(t / "cd" / "portingset");
  fs::copy_file(t / "pkg.qpk.Z", t / "cd" / "portingset" / "Global.qpk.Z");
  spit(t / "cd" / "disk.info", "[PORTINGSET]\nWIN:Global.qpk=/\n");
  qap::copy_to(c->CdDir, (t / "cd").string());
  ASSERT_EQ(QapUnpackGlobalFiles((t / "global").string().c_str(), c), 0) << log();
  EXPECT_EQ(tree_of(t / "global" / "src"), tree_of(t / "src"));
}
#endif

// The application files: an archive goes to <QorPath>/tmp and is unpacked
// there by the action; a directory goes file by file to
// <QorPath><target>/<name>/...; the bar ends reset.
TEST_F(Actions, ApplFilesArchivesAndDirectories) {
  QapData* c = ctx_.get();
  fs::path t = tmp_.path();
  fs::path appl = t / "cd" / "applfiles";
  fs::create_directories(appl / "tree" / "sub");
  fs::create_directories(appl / "docs");
  spit(appl / "appl.qpk", std::string(300, 'a'));
  spit(appl / "tree" / "top.txt", "top");
  // The length is given because the text begins with a NUL byte and would otherwise be taken as
  // empty.
  spit(appl / "tree" / "sub" / "deep.bin", std::string("\0\1\2\n", 4));
  spit(appl / "docs" / "read.me", "read me");
  spit(t / "cd" / "disk.info",
       "[PORTINGSET]\nLINUX:ps.qpk=/\n\n[APPLFILES]\nappl.qpk=/appl\ntree=/\ndocs=/share\\doc\n");
  qap::copy_to(c->CdDir, (t / "cd").string());
  qap::copy_to(c->PlatformType, "LINUX");
  c->SetupType = 0;
  qap::progress::set_seam(progress_seen);
  g_progress.clear();
  ASSERT_EQ(QapInstallApplFiles(c), 0) << log();
  qap::progress::set_seam(nullptr);
  EXPECT_EQ(slurp(env() / "tmp" / "appl.qpk"), std::string(300, 'a'));
  EXPECT_EQ(slurp(env() / "tree" / "top.txt"), "top");
  EXPECT_EQ(slurp(env() / "tree" / "sub" / "deep.bin"), std::string("\0\1\2\n", 4));
  // The backslash in "/share\\doc" acts as a separator on the target, and the directory's own name
  // "docs" is added below it.
  EXPECT_EQ(slurp(env() / "share" / "doc" / "docs" / "read.me"), "read me");
  auto got = calls(env() / "lib" / "install" / "vm" / "fakeshell" / "record");
  ASSERT_EQ(got.size(), 1u);  // only the archive is unpacked
  std::string qor = env().string();
  EXPECT_EQ(got[0].args[6],
            qap::action::join_args({qor + "/appl", qor + "/tmp", "appl.qpk", "LINUX", qor, "1"}));
  ASSERT_FALSE(g_progress.empty());
  // The last report puts the bar back to 0, so the highest position has to be searched for in the
  // list.
  EXPECT_EQ(g_progress.back().first, 0);
  int top = 0;
  for (const auto& [pos, text] : g_progress) top = std::max(top, pos);
  EXPECT_GT(top, 0);
  EXPECT_LE(top, 100);

  // A named directory or archive that is not there: -700, nothing sent.
  spit(t / "cd" / "disk.info", "[APPLFILES]\nappl.qpk=/appl\ngone=/\n");
  // The archive sent by the first run lies there and would hide whether this run sends it again.
  fs::remove_all(env() / "tmp");
  fs::create_directories(env() / "tmp");
  EXPECT_EQ(QapInstallApplFiles(c), -1);
  EXPECT_EQ(+c->ErrorNr, -700);
  // The archive exists and is listed before the directory that does not, yet it was not sent: the
  // entries are checked before the first transfer.
  EXPECT_FALSE(fs::exists(env() / "tmp" / "appl.qpk"));
  // No section: nothing to do.
  spit(t / "cd" / "disk.info", "[PORTINGSET]\nLINUX:ps.qpk=/\n");
  EXPECT_EQ(QapInstallApplFiles(c), 0);
  // No disk.info: -700.
  fs::remove(t / "cd" / "disk.info");
  EXPECT_EQ(QapInstallApplFiles(c), -1);
  EXPECT_EQ(+c->ErrorNr, -700);
}

// The list of deprecated files goes to the target as deprecated.info and
// the action removes them; without the list nothing happens.
TEST_F(Actions, DeprecatedFilesListSentAndActedOn) {
  QapData* c = ctx_.get();
  fs::path vm = env() / "lib" / "install" / "vm";
  std::string list = (tmp_.path() / "deprecated.lst").string();
  // Without a list the step counts as done. The two checks after it show that neither the shell
  // nor the target was touched.
  EXPECT_EQ(QapRemoveDeprecatedPSFiles(list.c_str(), c), 0);
  EXPECT_FALSE(fs::exists(vm / "fakeshell" / "record"));
  EXPECT_FALSE(fs::exists(env() / "tmp" / "deprecated.info"));

  spit(list, "lib/old1\nbin/old2\n");
  ASSERT_EQ(QapRemoveDeprecatedPSFiles(list.c_str(), c), 0) << log();
  std::string sent = slurp(env() / "tmp" / "deprecated.info");
  // Sent as text, the list may have the target's line ends; the comparison is about the lines.
  sent.erase(std::remove(sent.begin(), sent.end(), '\r'), sent.end());
  EXPECT_EQ(sent, "lib/old1\nbin/old2\n");
  auto got = calls(vm / "fakeshell" / "record");
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].args.size(), 9u);
  EXPECT_EQ(got[0].args[5], "RemoveOldPSFiles");
  EXPECT_EQ(got[0].args[6], env().string() + "/tmp/deprecated.info");

  spit(scen(vm, "RemoveOldPSFiles.err"), "-1205\nin use\n");
  EXPECT_EQ(QapRemoveDeprecatedPSFiles(list.c_str(), c), -1);
  // The action's number reaches the caller unchanged.
  EXPECT_EQ(+c->ErrorNr, -1205);
}

// The ASM action gets the password encoded, tagged "$1X$", decoding to the
// password; no log line shows it in either form. Maintenance runs and
// environments without ASM start no action.
TEST_F(Actions, AsmPasswordEncodedForItsAction) {
  QapData* c = ctx_.get();
  fs::path record = env() / "lib" / "install" / "vm" / "fakeshell" / "record";
  // One combination starts the action: no maintenance and AsmWanted exactly 1. The value 2 counts
  // as not wanted.
  struct Case {
    int maintenance, asm_wanted;
    bool runs;
  } cases[] = {{0, 1, true}, {1, 1, false}, {0, 0, false}, {0, 2, false}};
  std::size_t seen = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.maintenance) + "/" + std::to_string(k.asm_wanted));
    c->Maintenance = k.maintenance;
    c->AsmWanted = k.asm_wanted;
    ASSERT_EQ(QapInitializeEnvAsm(c), 0) << log();
    // The record comes into being with the first call. Since it grows over the cases, the number
    // seen before is compared with the number now.
    std::size_t now = fs::exists(record) ? calls(record).size() : 0;
    EXPECT_EQ(now, seen + (k.runs ? 1 : 0));
    seen = now;
  }
  auto got = calls(record);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].args.size(), 9u);
  EXPECT_EQ(got[0].args[5], "InitAsm");
  std::vector<std::string> fields;
  std::stringstream list(got[0].args[6]);
  // Splits the joined argument at the byte 1, the reverse of join_args. Host name, Qor path and
  // the encoded password are fields 0, 1 and 3.
  for (std::string f; std::getline(list, f, '\x01');) fields.push_back(f);
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0], qap::text_of(c->Hostname));
  EXPECT_EQ(fields[1], qap::text_of(c->QorPath));
  const std::string& encoded = fields[3];
  EXPECT_EQ(encoded.rfind("$1X$", 0), 0u) << encoded;
  EXPECT_LE(encoded.size(), 253u);
  char plain[128] = "";
  // Comparing the encoded text with a fixed one is avoided; what counts is that decoding gives the
  // password back.
  ASSERT_GT(tolm_decrypt(encoded.c_str(), plain, sizeof plain, 0), 0);
  EXPECT_STREQ(plain, kPassword);
  // From here on TearDown looks for the encoded form as well, in the files on the target too.
  secrets_.push_back(encoded);
  EXPECT_EQ(log().find(encoded), std::string::npos);
  EXPECT_EQ(log().find(kPassword), std::string::npos);
}

// A cancel while a program runs ends the waiting as a failure
// "WaitForSingleObject" with its output so far; the program is not
// stopped by it (the test ends it).
TEST_F(Actions, CreateProcessCancelledEndsTheWait) {
  QapData* c = ctx_.get();
  std::string out = on_target(dir(), "wait.out");
#ifdef _WIN32
  std::string command = "\"" + (env() / "bin" / "ntqorshell.exe").string() + "\" --wait 60";
#else
  // The shell prints its process number, and exec then lets sleep take over the same process.
  // Without exec the number would be that of the shell and not of the sleeping program.
  std::string command = "/bin/sh -c \"echo $$; exec sleep 60\"";
#endif
  // Reports a cancel from the first question on. The seam is process-wide, so it is removed right
  // after the call, before a check can end the test.
  qap::remote::set_cancel_seam([] { return true; });
  unsigned long code = 77;
  int r = QapCreateProcess(command.c_str(), 0, 1, out.c_str(), &code, c);
  qap::remote::set_cancel_seam(nullptr);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(code, 77ul);  // no exit code to give
  EXPECT_EQ(+c->ErrorNr, -104);
  std::string text = log();
  EXPECT_NE(text.find("WaitForSingleObject"), std::string::npos) << text;
  const std::string pid = slurp(out);
  const unsigned long id = std::strtoul(pid.c_str(), nullptr, 10);
  // Needed for more than the message: kill() with process number 0 would reach the whole process
  // group, the test included.
  ASSERT_NE(id, 0ul) << pid;
  EXPECT_NE(text.find("cmd " + std::to_string(id)), std::string::npos)
      << text;  // the output as ERROR lines
#ifdef _WIN32
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  ASSERT_TRUE(h);
  // A wait of 0 milliseconds only asks for the state, for which the handle needs SYNCHRONIZE; a
  // timeout means that the process has not ended.
  EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // still running
  TerminateProcess(h, 0);
  CloseHandle(h);
#else
  // Signal 0 sends nothing and merely checks that the process exists.
  EXPECT_EQ(kill(static_cast<pid_t>(id), 0), 0);  // still running
  kill(static_cast<pid_t>(id), SIGKILL);
#endif
}

// A 100 MB line in the result file: read in bounded lines, it is at most a
// text cut at 1023 bytes, and the lines after it still give the result.
TEST_F(Actions, HundredMegabyteResultLine) {
  QapData* c = ctx_.get();
  // In the first case a text follows the number and is the one logged. In the second nothing
  // follows, so the huge line itself is the message's text.
  struct Case {
    const char* name;
    char fill;
    const char* tail;
    int error_nr;
    const char* in_log;
  } cases[] = {
      {"number after it", 'x', "\n-1500\ncannot connect\nQAP_OK\n", -1500, "fails cannot connect"},
      {"the line is the text", 'y', "\n-1500\n", -1500, nullptr},
  };
  fs::path scenario = scen(env(), "GetHTTPConnection.err");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    {
      // The inner block closes the file before the shell reads it.
      std::ofstream f(scenario, std::ios::binary);
      const std::string chunk(1 << 20, k.fill);
      // 100 pieces of 1 MiB, 104857600 bytes without a single line break.
      for (int i = 0; i < 100; ++i) f << chunk;
      f << k.tail;
    }
    std::size_t before = log().size();
    c->ErrorNr = 0;
    EXPECT_EQ(QapRexecDLLEx2("GetHTTPConnection", "h", 1, 1, 0, 1, "", "", c), -1);
    EXPECT_EQ(+c->ErrorNr, k.error_nr);
    std::string tail = log().substr(before);
    // Bounds the growth of the log by this call, whatever the size of the answer.
    EXPECT_LT(tail.size(), 8000u);
    if (k.in_log) {
      EXPECT_NE(tail.find(k.in_log), std::string::npos) << tail;
    } else {
      // These two checks enclose the cut: at least 900 of the characters are logged in a row, but
      // never 1024, which fits a text of at most 1023 bytes.
      EXPECT_NE(tail.find(std::string(900, k.fill)), std::string::npos);
      EXPECT_EQ(tail.find(std::string(1024, k.fill)), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(tmp_.path() / "Rexec.err"));
    EXPECT_FALSE(fs::exists(env() / "tmp" / "Rexec.err"));
  }
  // Otherwise the sweep in TearDown would read the 100 MB into memory.
  fs::remove(scenario);
}

// The queries of this computer.
TEST_F(Actions, HostNamesProcessorsAndVersion) {
  std::string expect;
  unsigned long error = 0;
  ASSERT_TRUE(qap::sys::computer_name(&expect, &error));
  char buf[400];
  // In and out: the buffer's size before the call, the length of the name without its NUL after
  // it.
  unsigned long size = sizeof buf;
  ASSERT_EQ(QapGetHostname(buf, &size, ctx_.get()), 0);
  EXPECT_EQ(std::string(buf), expect);
  EXPECT_EQ(size, expect.size());
  // A buffer one byte short: empty and -1.
  size = static_cast<unsigned long>(expect.size());
  // A size equal to the name's length has no room for the closing NUL.
  EXPECT_EQ(QapGetHostname(buf, &size, ctx_.get()), -1);
  EXPECT_STREQ(buf, "");

  // Set again, because the calls before overwrote it.
  size = sizeof buf;
  ASSERT_EQ(QapGetUserName(buf, &size), 0);
  std::string user = buf;
  EXPECT_FALSE(user.empty());
  EXPECT_EQ(size, user.size());
  // The user name is given in small letters, whatever its spelling in the system.
  for (char ch : user) EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << user;
  size = sizeof buf;
  ASSERT_EQ(QapGetDomainUserName(buf, &size), 0);
  std::string domain_user = buf;
  std::size_t slash = domain_user.find('\\');
  ASSERT_NE(slash, std::string::npos) << domain_user;
  EXPECT_GT(slash, 0u);
  std::string tail = domain_user.substr(slash + 1);
  // The name after the backslash may keep its capitals, so it is lowered before it is compared
  // with the other call's answer.
  for (char& ch : tail)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  EXPECT_EQ(tail, user);
  size = static_cast<unsigned long>(user.size());
  EXPECT_EQ(QapGetUserName(buf, &size), -1);
  EXPECT_STREQ(buf, "");

  // The local host by its name without regard to case, nothing else.
  std::string upper = expect, lower = expect;
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  for (const std::string& n : {expect, upper, lower})
    EXPECT_EQ(QapIsLocalHost(n.c_str(), ctx_.get()), 1) << n;
  // Names that nearly match, the empty name and the loopback address: the comparison is by name
  // alone, without resolving addresses.
  for (const std::string& n :
       {expect + "x", std::string(), expect.substr(1), std::string("127.0.0.1")})
    EXPECT_EQ(QapIsLocalHost(n.c_str(), ctx_.get()), 0) << n;

  EXPECT_GE(QapGetAmountOfProcessors(), 1);
  EXPECT_STREQ(QapGetProductVersion(), "Tarvex Installation Wizard 15.6.3.1");
  EXPECT_EQ(QapUpdateWindowsEnvironment(), 0);
}

// The password encoder for the host: method 3 with the flag, the legacy
// form without; a buffer too small leaves the output empty.
TEST(QapHost, PasswordEncoder) {
  // The size passed to the encoder is the tested limit; the buffer itself has 256 bytes in all
  // cases, so size 8 means a call that must refuse.
  struct Case {
    int flag;
    int size;
    bool ok;
  } cases[] = {{1, 256, true}, {0, 256, true}, {1, 8, false}, {0, 8, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.flag) + "/" + std::to_string(k.size));
    char out[256] = "stale";
    int r = QapTolmEncrypt("s3cret pass", out, k.size, k.flag);
    if (!k.ok) {
      EXPECT_LT(r, 0);
      // The earlier content "stale" must be gone, so that a caller who overlooks the error does
      // not use it.
      EXPECT_STREQ(out, "");
      continue;
    }
    ASSERT_GT(r, 0);
    EXPECT_EQ(static_cast<std::size_t>(r), std::strlen(out));
    // The tag must be there with the flag and absent without it; comparing two truth values checks
    // both directions in one line.
    EXPECT_EQ(std::string(out).rfind("$2S$", 0) == 0, k.flag != 0) << out;
    char plain[64] = "";
    // The decoder recognises the form by itself, and the same call reads both.
    EXPECT_GT(tolm_decrypt(out, plain, sizeof plain, 0), 0);
    EXPECT_STREQ(plain, "s3cret pass");
  }
}


// Whether the environment serves tenants: asked once per loaded library;
// a failed query or ApplSetInstalled 0 leaves "no" for good.
TEST_F(Actions, TenantQueryIsAskedOnce) {
  QapData* c = ctx_.get();
  const fs::path record = env() / "fakeshell" / "record";
  // The last member is the number of queries the first call makes: none when ApplSetInstalled is
  // 0, otherwise one.
  const struct {
    int installed;
    const char* out;  // the answer file; null: the action fails
    int result, answer;
    std::size_t calls;
  } cases[] = {
      {0, "true\n", 0, 0, 0},        {1, "true  \r\n\n", 0, 1, 1},
      {1, "truer\n", 0, 0, 1},       {1, "false\n", 0, 0, 1},
      {1, "", 0, 0, 1},              {1, nullptr, -1, 0, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.installed) + (k.out ? k.out : "(fails)"));
    // The answer is kept for the whole process, so each case has to forget that of the case
    // before.
    qap::svc::reset_tenant_answer();
    // Makes the number of calls count from zero in each case.
    fs::remove(record);
    fs::remove(scen(env(), "IsTenantEnvironment.err"));
    spit(scen(env(), "IsTenantEnvironment.out"), k.out ? k.out : "");
    if (!k.out) spit(scen(env(), "IsTenantEnvironment.err"), "-42\nno such action\n");
    c->ApplSetInstalled = k.installed;
    c->ErrorNr = 0;
    int answer = -5;
    EXPECT_EQ(QapIsTenantEnvironment(&answer, c), k.result);
    // On failure the answer is set to 0 as well, so the -5 never survives.
    EXPECT_EQ(answer, k.result ? 0 : k.answer);
    if (k.result) {
      // The action's -42 is replaced by the number of this query. The braces make a copy of the
      // member, as the unary plus does elsewhere.
      EXPECT_EQ(int{c->ErrorNr}, -219);
    }
    EXPECT_EQ(calls(record).size(), k.calls);
    if (k.calls) {
      const Words args = calls(record)[0].args;
      EXPECT_EQ(args[args.size() - 4], "IsTenantEnvironment");
    }
    EXPECT_FALSE(fs::exists(tmp_.path() / "IsTenantEnvironment.dat"));
    // The next call asks nothing and answers the same.
    c->ApplSetInstalled = 1;
    // Everything is now arranged for a "yes": installed, the answer "true" and no error. An
    // unchanged answer therefore proves that it was remembered and not asked again.
    spit(scen(env(), "IsTenantEnvironment.out"), "true\n");
    fs::remove(scen(env(), "IsTenantEnvironment.err"));
    answer = -5;
    // Even after a failed query the repeated call succeeds, with the remembered "no".
    EXPECT_EQ(QapIsTenantEnvironment(&answer, c), 0);
    EXPECT_EQ(answer, k.result ? 0 : k.answer);
    EXPECT_EQ(calls(record).size(), k.calls);
  }
  // Leaves no remembered answer to the tests that run later in this process.
  qap::svc::reset_tenant_answer();
}

}  // namespace
