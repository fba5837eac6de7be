// qap.dll as an installer host uses it, through the test host: the logs
// with their opening and closing lines, the variables a run sets and reads,
// the run markers and the journal of ERROR lines.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qortest.h"

namespace {

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string host_path() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string p = self;
  return p.substr(0, p.find_last_of('\\') + 1) + "qap_host.exe";
}

std::string computer() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD n = sizeof name;
  GetComputerNameA(name, &n);
  return name;
}

// Runs the host over SCRIPT with the variables ENV added (NAME=VALUE, or
// NAME= to remove one); its standard output.
std::string run_host(const std::string& dir, const std::string& script,
                     const std::vector<std::string>& env = {}) {
  std::string path = dir + "\\script.txt";
  qortest::write_file(path, script);
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE rd = nullptr, wr = nullptr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) return "(no pipe)";
  SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
  std::vector<std::pair<std::string, std::string>> saved;
  for (const std::string& e : env) {
    std::string name = e.substr(0, e.find('=')), value = e.substr(e.find('=') + 1);
    char old[4096];
    DWORD n = GetEnvironmentVariableA(name.c_str(), old, sizeof old);
    saved.emplace_back(name, n ? std::string(old, n) : std::string("\x01"));
    SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = wr;
  si.hStdError = wr;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::string cmd = "\"" + host_path() + "\" \"" + path + "\"";
  BOOL ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  for (auto& [name, value] : saved)
    SetEnvironmentVariableA(name.c_str(), value == "\x01" ? nullptr : value.c_str());
  CloseHandle(wr);
  if (!ok) {
    CloseHandle(rd);
    return "(not started)";
  }
  std::string out;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(rd, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
  // The host's standard output is in text mode.
  std::string lf;
  for (char c : out)
    if (c != '\r') lf += c;
  out.swap(lf);
  WaitForSingleObject(pi.hProcess, 60000);
  CloseHandle(rd);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return out;
}

bool has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

struct Fixture {
  qortest::TempDir temp;
  std::string dir = temp.path().string();
  std::string base() const {
    return "init\nset ProductName Qor\nset TmpDir \"" + dir + "\"\nset CdDir \"" + dir +
           "\"\nset Clan EN\n";
  }
};

TEST(QapHost, BothLogsOpenAndCloseAndTheRunMarksTheVariables) {
  Fixture f;
  std::string logs = f.dir + "\\dirlogs";
  CreateDirectoryA(logs.c_str(), nullptr);
  std::string journal = f.dir + "\\journal.txt";
  std::string out = run_host(
      f.dir,
      f.base() + "set Hostname " + computer() + "\nset Passwd s3cret\n" +
          // Before the open: only the directory logs, named without the product.
          "LogfileWrite -3 0 early\n"
          "spawn getenv USE_LOGFILE\n"
          "LogfileOpen\n"
          "spawn getenv USE_LOGFILE\n"
          "LogfileWrite -1 -700 \"a s3cret b\"\n"
          "LogfileWrite -3 0 info\n"
          "LogfileClose 1\n",
      {"QAP_DIRLOGFILE=" + logs, "TOLMMSG_JOURNAL=" + journal, "USE_LOGFILE=", "QAP_DEBUG="});
  EXPECT_TRUE(has(out, "LogfileOpen = 0 ErrorNr=0")) << out;
  // The variable the runtime's own reporter reads: set for programs started
  // after the open only.
  EXPECT_TRUE(has(out, "USE_LOGFILE unset\nspawn = 0\nLogfileOpen = 0")) << out;
  EXPECT_TRUE(has(out, "USE_LOGFILE=1\nspawn = 0")) << out;

  std::string early = qortest::read_file(logs + "\\Client.log");
  EXPECT_TRUE(has(early, " INFO - early \n")) << early;
  EXPECT_EQ(early, qortest::read_file(logs + "\\Server.log"));

  std::string client = qortest::read_file(f.dir + "\\QorClient.log");
  std::string opened = " logfile " + f.dir + "\\QorClient.log opened\n";
  std::string closed = " logfile " + f.dir + "\\QorClient.log closed\n\n";
  EXPECT_EQ(client.rfind("\n", 0), 0u) << client;  // the opening line starts with a blank line
  EXPECT_TRUE(has(client, opened)) << client;
  EXPECT_TRUE(has(client, ":E:")) << client;
  EXPECT_TRUE(has(client, " ERROR - ttqap.000700: a *********** b \n")) << client;
  EXPECT_TRUE(has(client, closed)) << client;
  EXPECT_FALSE(has(client, "s3cret"));
  // The server log went under its stamped name (without QorPath it has
  // nowhere to go, so it stays).
  EXPECT_FALSE(exists(f.dir + "\\QorServer.log"));
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((f.dir + "\\QorServer_*.log").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  std::string server = qortest::read_file(f.dir + "\\" + fd.cFileName);
  EXPECT_TRUE(has(server, " logfile " + f.dir + "\\QorServer.log opened\n")) << server;
  EXPECT_TRUE(has(server, " logfile " + f.dir + "\\QorServer.log closed\n\n")) << server;

  // The ERROR line went to the message library's journal as category 14,
  // type 1, masked like the files.
  std::string j = qortest::read_file(journal);
  EXPECT_EQ(j.rfind("14 1 ", 0), 0u) << j;
  EXPECT_TRUE(has(j, " ERROR - ttqap.000700: a *********** b ")) << j;
  EXPECT_FALSE(has(j, "s3cret"));
  EXPECT_FALSE(has(j, "info"));
}

TEST(QapHost, ADebugLevelIsNamedInTheOpeningLineAndAClusterRunDropsTheServerLog) {
  Fixture f;
  std::string out = run_host(f.dir,
                             f.base() + "set ClusterInstallationMode 1\nLogfileOpen\n"
                                        "LogfileClose 1\n",
                             {"QAP_DEBUG=2000", "QAP_DIRLOGFILE="});
  EXPECT_TRUE(has(out, "LogfileClose = 0")) << out;
  std::string client = qortest::read_file(f.dir + "\\QorClient.log");
  EXPECT_TRUE(has(client, "QorClient.log opened (debug level 2000)\n")) << client;
  EXPECT_FALSE(exists(f.dir + "\\QorServer.log"));
  WIN32_FIND_DATAA fd;
  EXPECT_EQ(FindFirstFileA((f.dir + "\\QorServer_*.log").c_str(), &fd), INVALID_HANDLE_VALUE);
}

TEST(QapHost, TheClientMarkerKeepsASecondRunAway) {
  Fixture f;
  std::string temp = f.dir + "\\temp";
  CreateDirectoryA(temp.c_str(), nullptr);
  std::string script = "init\nset ProductName Qor\nset Environment prod\nCheckSetRunning\n";
  std::vector<std::string> env = {"TMP=" + temp, "TEMP=" + temp};
  std::string first = run_host(f.dir, script, env);
  EXPECT_TRUE(has(first, "CheckSetRunning = 0 ErrorNr=0")) << first;
  EXPECT_TRUE(has(first, "\\Qor Setup\\prod\n")) << first;
  EXPECT_TRUE(exists(temp + "\\Qor Setup\\prod\\QorClient.run"));
  std::string second = run_host(f.dir, script, env);
  EXPECT_TRUE(has(second, "CheckSetRunning = -1006 ErrorNr=-1006")) << second;
  std::string third = run_host(f.dir, script + "RemoveRunning\n", env);
  EXPECT_TRUE(has(third, "CheckSetRunning = -1006")) << third;
  // The first run ends: its marker goes, and the next run may start.
  run_host(f.dir, "init\nset ProductName Qor\nset TmpDir \"" + temp + "\\Qor Setup\\prod\"\nRemoveRunning\n", env);
  EXPECT_TRUE(has(run_host(f.dir, script, env), "CheckSetRunning = 0")) ;
  std::string none = run_host(f.dir, script, {"TMP=", "TEMP="});
  EXPECT_TRUE(has(none, "CheckSetRunning = -1 ErrorNr=-1003")) << none;
}

// The user's language, the written marks and the double-byte copy depend
// on the locale Wine starts a program in, which a program it starts
// cannot change: they run as host scripts under each LANG (the
// qap_host_lang_* tests of CMakeLists.txt, scripts/lang.txt).

// The install description file through the host: a value of the media's
// file, and the server copy prepared and put on the local target, equal
// to the golden file (a text file here).
TEST(QapHost, InstallDescriptionFilePreparedForTheTarget) {
  qortest::TempDir tmp;
  std::string dir = tmp.path().string();
  CreateDirectoryA((dir + "\\media").c_str(), nullptr);
  CreateDirectoryA((dir + "\\support").c_str(), nullptr);
  CreateDirectoryA((dir + "\\env").c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(QAP_TEST_DATA "\\media\\install.info",
                        (dir + "\\media\\install.info").c_str(), FALSE));
  std::string out = run_host(dir,
                             "init\n"
                             "set CdDir \"" +
                                 dir +
                                 "\\media\"\n"
                                 "set SupportDir \"" +
                                 dir +
                                 "\\support\"\n"
                                 "set TmpDir \"" +
                                 dir +
                                 "\"\n"
                                 "set QorPath \"" +
                                 dir +
                                 "\\env\"\n"
                                 "set Hostname " +
                                 computer() +
                                 "\n"
                                 "set User inst\nset Clan DE\nset PaccSel TFT\n"
                                 "set IUStatus ERP_NEW\nset OSType 3\nset TolmVersion 3\n"
                                 "set NProc 2\n"
                                 "ReadInstallInfo 2 *pacc 9 31\n"
                                 "ReadInstallInfo 9 *pacc 9 0\n"
                                 "set ErrorNr 0\n"
                                 "SetMvxComp 0 \"Model one\" 7\n"
                                 "PrepareInstallInfo 0 0 0 \"Model one\"\n"
                                 "FreeQapData\n");
  EXPECT_TRUE(has(out, "ReadInstallInfo = 0 ErrorNr=0\nvalue=PC B\nvalue2=Package comb B\n"))
      << out;
  EXPECT_TRUE(has(out, "ReadInstallInfo = 1 ErrorNr=1\n")) << out;
  EXPECT_TRUE(has(out, "PrepareInstallInfo = 0 ErrorNr=0\ntools=1\n")) << out;
  std::string golden;
  for (char c : qortest::read_file(QAP_TEST_DATA "\\install.info.golden"))
    golden += c == '\n' ? "\r\n" : std::string(1, c);
  EXPECT_EQ(qortest::read_file(dir + "\\env\\tmp\\dictionary\\install.info"), golden);
}

}  // namespace
