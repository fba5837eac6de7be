// Remote commands and files on real targets: the loopback sshd and the rexec
// fixture that tests/peers/withtargets.py starts around this program. Each
// test gets a fresh directory on the target with a canary file beside it.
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
#include "qap_remote.h"
#include "qap_sys.h"
#include "qap_transfer.h"
#ifdef _WIN32
#include "qap_ui.h"
#endif
#include "qap_targets.h"
#include "qortest.h"

#ifdef _WIN32
#include <winsock2.h>
// (windows.h only after winsock2.h)
#include <windows.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "rlaunch_int.h"
#endif

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

[[maybe_unused]] auto* const g_services = ::testing::AddGlobalTestEnvironment(new qaptest::Services);

// A password as hostile as the shell's quoting can meet.
const char kHostile[] = "p\"a\\s$s `w` o'r d\\";

// A context for the target over SSH2 (SECURE) or rexec, its logs in a
// fresh directory, the known-hosts store there too.
class Target : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ctx_ = std::make_unique<QapData>();
    std::memset(ctx_.get(), 0, sizeof *ctx_);
    QapInitInstInfo(ctx_.get());
    qap::copy_to(ctx_->Hostname, "127.0.0.1");
    qap::copy_to(ctx_->User, "qorssh");
    qap::copy_to(ctx_->Passwd, env("QOR_TEST_PASSWORD"));
    ctx_->SecureFtpRexec = GetParam();
    std::string dir = tmp_.path().string();
    qap::copy_to(ctx_->TmpDir, dir);
    qap::copy_to(ctx_->CdDir, dir);
    qap::copy_to(ctx_->ProductName, "Qor");
    qap::copy_to(ctx_->Clan, "EN");
    std::filesystem::create_directories(tmp_.path() / "lang");
    std::ofstream(tmp_.path() / "lang" / "Qor_EN.qlf", std::ios::binary)
        << "ttqap.000101:remote command: %s %s\n";
    store_ = (tmp_.path() / "known_hosts").string();
    qortest::set_env("QAP_KNOWN_HOSTS", store_);
    qortest::unset_env("QAP_KNOWN_HOSTS_STRICT");
    ASSERT_EQ(QapLogfileOpen(ctx_.get()), 0);
    // A fresh directory on the target, a canary beside it.
    std::string out = run_ok("d=$(mktemp -d /tmp/qapt.XXXXXX) && mkdir \"$d/t\" && "
                             "echo canary > \"$d/canary\" && printf %s \"$d\"");
    base_ = out;
    dir_ = base_ + "/t";
  }
  void TearDown() override {
    QapLogfileClose(0, ctx_.get());
    // No password reached a file of the client's side (the logs among
    // them) or of the target's directory; the fake shell's record of the
    // arguments it was given is the one place they may be.
    for (const std::string& secret : {env("QOR_TEST_PASSWORD"), std::string(kHostile)}) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(tmp_.path()))
        if (e.is_regular_file()) {
          EXPECT_EQ(slurp(e.path()).find(secret), std::string::npos) << e.path();
        }
      if (!base_.empty()) {
        EXPECT_EQ(run_ok("grep -rlF --exclude=record -e " + qap::cmd::shell_quote(secret) + " " +
                         qap::cmd::shell_quote(base_) + "; true"),
                  "");
      }
    }
    if (!base_.empty()) {
      EXPECT_EQ(run_ok("cat " + qap::cmd::shell_quote(base_ + "/canary")), "canary\n");
      run_ok("rm -rf " + qap::cmd::shell_quote(base_));
    }
  }

  std::string run_ok(const std::string& command) {
    std::string out, err;
    int r = qap::remote::run("127.0.0.1", GetParam(), "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                             command, &out, &err, 30, true, ctx_.get());
    EXPECT_EQ(r, 0) << command << " -> " << err;
    return out;
  }
  std::string client_log() {
    std::string text;
    for (const auto& e : std::filesystem::recursive_directory_iterator(tmp_.path()))
      if (e.path().filename().string() == "QorClient.log") text += slurp(e.path());
    return text;
  }

  qortest::TempDir tmp_;
  std::unique_ptr<QapData> ctx_;
  std::string store_, base_, dir_;
};

// Names an installation could meet; each one must name exactly one file.
const char* const kNames[] = {"a b", "$HOME", "a`id`b", "it's", "say \"hi\"", "-rf", "x;y"};

TEST_P(Target, FileOperationsActOnExactlyTheNamedFiles) {
  QapData* c = ctx_.get();
  // "ls -d" of what is missing says nothing on standard output.
  EXPECT_EQ(qap::remote::present(c, dir_, "missing"), 0);
  EXPECT_EQ(qap::remote::present(c, dir_ + "/missing", ""), 0);
  EXPECT_EQ(qap::remote::present(c, dir_, ""), 1);
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    std::string sub = dir_ + "/" + name;
    ASSERT_EQ(qap::remote::make_dir(c, sub, 0750), 0);
    EXPECT_EQ(run_ok("stat -c %a -- " + qap::cmd::shell_quote(sub)), "750\n");
    EXPECT_EQ(qap::remote::present(c, dir_, name), 1);
    // A file with the name inside, renamed, then deleted.
    run_ok("printf 'line\\n' > " + qap::cmd::shell_quote(sub + "/" + name));
    ASSERT_EQ(qap::remote::rename(c, sub, name, std::string(name) + ".2"), 0);
    EXPECT_EQ(qap::remote::present(c, sub, name), 0);
    EXPECT_EQ(run_ok("cat -- " + qap::cmd::shell_quote(sub + "/" + name + ".2")), "line\n");
    ASSERT_EQ(qap::remote::remove_file(c, sub, std::string(name) + ".2"), 0);
    EXPECT_EQ(run_ok("ls -A -- " + qap::cmd::shell_quote(sub)), "");
    // The tree goes, and comes back.
    run_ok("mkdir -p -- " + qap::cmd::shell_quote(sub + "/deep/er"));
    ASSERT_EQ(qap::remote::remove_tree(c, sub), 0);
    EXPECT_EQ(qap::remote::present(c, dir_, name), 0);
    EXPECT_EQ(qap::remote::remove_tree(c, sub), 0);  // absent: nothing to do
    ASSERT_EQ(qap::remote::make_dir(c, sub, 0775), 0);
    EXPECT_EQ(run_ok("ls -A -- " + qap::cmd::shell_quote(dir_)), std::string(name) + "\n");
    ASSERT_EQ(qap::remote::remove_tree(c, sub), 0);
  }
  EXPECT_EQ(run_ok("ls -A -- " + qap::cmd::shell_quote(dir_)), "");
  // rm refuses the root and one-character paths without running anything.
  EXPECT_EQ(qap::remote::remove_tree(c, "/"), -1);
  EXPECT_EQ(qap::remote::remove_file(c, "", "/"), -1);
  EXPECT_EQ(int(c->ErrorNr), -101);
}

TEST_P(Target, StandardErrorFailsOnlyWhenReported) {
  std::string out, err;
  const char* cmd = "echo out; echo err1 >&2; echo err2 >&2";
  EXPECT_EQ(qap::remote::run("127.0.0.1", GetParam(), "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                             cmd, &out, &err, 30, false, ctx_.get()),
            0);
  EXPECT_EQ(out, "out\n");
  EXPECT_EQ(err, "err1\nerr2\n");
  ctx_->ErrorNr = 0;
  EXPECT_EQ(qap::remote::run("127.0.0.1", GetParam(), "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                             cmd, &out, &err, 30, true, ctx_.get()),
            -1);
  EXPECT_EQ(int(ctx_->ErrorNr), 0);
  std::string log = client_log();
  for (const char* line : {"While issuing command:", "following error(s) occurred:", "err1", "err2"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

bool g_cancel_now = false;
bool cancel_seam() { return g_cancel_now; }

TEST_P(Target, TimeOutsAndCancelsFailAndKeepTheOutput) {
  struct Case {
    int retries;
    bool cancel;
    const char* text;
  } cases[] = {{1, false, "timed out"}, {30, true, "cancelled"}};
  for (const Case& k : cases) {
    std::string out, err;
    ctx_->ErrorNr = 0;
    g_cancel_now = k.cancel;
    qap::remote::set_cancel_seam(cancel_seam);
    int r = qap::remote::run("127.0.0.1", GetParam(), "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                             "echo begun; exec sleep 30", &out, &err, k.retries, false, ctx_.get());
    qap::remote::set_cancel_seam(nullptr);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(int(ctx_->ErrorNr), -101);
    EXPECT_NE(client_log().find(k.text), std::string::npos) << k.text;
    if (!k.cancel) {
      EXPECT_EQ(out, "begun\n");  // read before the budget ran out
    }
  }
}

#ifdef _WIN32
// Cancel pressed in the real abort dialog while a command sleeps: the pump
// of the polling loop sees it, the handles are closed and the output read
// so far is kept. (Run as its own test, holding the display.)
DWORD WINAPI click_later(LPVOID button) {
  Sleep(2000);
  PostMessageA(static_cast<HWND>(button), BM_CLICK, 0, 0);
  return 0;
}

TEST_P(Target, AbortDialogCancelStopsTheCommand) {
  HWND host = CreateWindowExA(0, "STATIC", "Installer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                              400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_EQ(QapCreateAbort(host, "qap.dll", ctx_.get()), 0);
  HWND dialog = static_cast<HWND>(qap::abort_window());
  ASSERT_TRUE(IsWindow(dialog));
  // A click on Cancel, as the user gives it, once the command has begun.
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  HANDLE clicker = CreateThread(nullptr, 0, click_later, cancel, 0, nullptr);
  std::string out, err;
  ctx_->ErrorNr = 0;
  int r = qap::remote::run("127.0.0.1", GetParam(), "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                           "echo begun; exec sleep 30", &out, &err, 120, false, ctx_.get());
  WaitForSingleObject(clicker, INFINITE);
  CloseHandle(clicker);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(int(ctx_->ErrorNr), -101);
  EXPECT_EQ(out, "begun\n");
  EXPECT_TRUE(qap::abort_requested());
  EXPECT_NE(client_log().find("cancelled"), std::string::npos);
  QapDestroyAbort();
  DestroyWindow(host);
}
#endif

TEST_P(Target, HostileOutputIsBounded) {
  std::string out, err;
  // Lines of 1 MB without a line feed, NULs and lone CRs come back whole.
  int r = qap::remote::run("127.0.0.1", GetParam(), "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                           "head -c 1048576 /dev/zero | tr '\\0' x; printf 'a\\0b\\rc'", &out,
                           &err, 30, false, ctx_.get());
  EXPECT_EQ(r, 0);
  EXPECT_EQ(out.size(), 1048576u + 5);
  EXPECT_EQ(out.substr(1048576), std::string("a\0b\rc", 5));
  // Output that never ends stops at the bound and fails.
  ctx_->ErrorNr = 0;
  r = qap::remote::run("127.0.0.1", GetParam(), "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                       "exec cat /dev/zero", &out, &err, 30, false, ctx_.get());
  EXPECT_EQ(r, -1);
  EXPECT_EQ(int(ctx_->ErrorNr), -101);
  EXPECT_LE(out.size(), qap::remote::kOutputMax);
}

TEST_P(Target, HostKeysAreRecordedFirstAndCheckedAfter) {
  if (!GetParam()) GTEST_SKIP() << "rexec has no host key";
  // SetUp's first command met the host: one line, one WARNING with it.
  std::string store = slurp(store_);
  std::string key = "127.0.0.1:" + env("QOR_SSH_PORT") + " ";
  ASSERT_EQ(store.rfind(key, 0), 0u) << store;
  std::string fp = store.substr(key.size(), store.find('\n') - key.size());
  EXPECT_EQ(fp.size(), 59u);
  std::string log = client_log();
  EXPECT_NE(log.find("host key recorded in " + store_ + ": " + fp), std::string::npos) << log;
  // Later runs pass quietly and record nothing more.
  run_ok("true");
  EXPECT_EQ(slurp(store_), store);
  EXPECT_EQ(client_log().find("recorded", log.find("recorded") + 1), std::string::npos);

  std::string other = "00" + fp.substr(2);
  struct Case {
    std::string seeded;
    const char* strict;
    std::string error;
  } cases[] = {
      {key + other + "\n", "0", "recorded " + other + ", offered " + fp},
      {"", "1", "is not in " + store_ + ": " + fp},
      {"otherhost:22 " + fp + "\n", "1", "is not in"},
  };
  for (const Case& c : cases) {
    std::ofstream(store_, std::ios::binary) << c.seeded;
    qortest::set_env("QAP_KNOWN_HOSTS_STRICT", c.strict);
    ctx_->ErrorNr = 0;
    std::string out, err;
    EXPECT_EQ(qap::remote::run("127.0.0.1", 1, "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                               "echo ran", &out, &err, 30, true, ctx_.get()),
              -1);
    EXPECT_EQ(int(ctx_->ErrorNr), -101);
    EXPECT_EQ(out, "");  // nothing read from a host that was not trusted
    EXPECT_NE(client_log().find(c.error), std::string::npos) << c.error;
    EXPECT_EQ(slurp(store_), c.seeded);  // never rewritten
  }
  // The strict store that knows the host lets it in.
  std::ofstream(store_, std::ios::binary) << store;
  run_ok("true");
  qortest::unset_env("QAP_KNOWN_HOSTS_STRICT");
}

// ---- Transfers: SFTP with SSH2 commands, FTP with rexec commands.

std::string lf_only(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

std::string with_cr(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// Line ends of every kind, binary bytes, and enough of them that pairs
// fall across the engine's reads.
std::string sample() {
  std::string text("one\r\ntwo\nthree\rfour\r\r\nbin\0\xff end\r", 30);
  for (int i = 0; i < 40000; ++i) text += (i % 7 == 0) ? "ab\r\n" : (i % 5 == 0) ? "\r" : "xy\n";
  return text + "\r";
}

class Transfer : public Target {
 protected:
  std::string write_local(const std::string& name, const std::string& bytes) {
    std::filesystem::path p = tmp_.path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  int put(const std::string& local, const std::string& name, int mode, int file_mode,
          const char* password = nullptr) {
    return QapPutFileToServer("127.0.0.1", GetParam(), "qorssh",
                              password ? password : env("QOR_TEST_PASSWORD").c_str(), local.c_str(),
                              dir_.c_str(), name.c_str(), mode, file_mode, ctx_.get());
  }
  int get(const std::string& name, const std::string& local, int mode) {
    return QapGetFileFromServer("127.0.0.1", GetParam(), "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                                dir_.c_str(), name.c_str(), local.c_str(), mode, ctx_.get());
  }
  std::string remote_bytes(const std::string& name) {
    return run_ok("cat -- " + qap::cmd::shell_quote(dir_ + "/" + name));
  }
  std::string remote_mode(const std::string& name) {
    return run_ok("stat -c %a -- " + qap::cmd::shell_quote(dir_ + "/" + name));
  }
  // Every file of the client's side and of the target's directory.
  std::string everything() {
    std::string text;
    for (const auto& e : std::filesystem::recursive_directory_iterator(tmp_.path()))
      if (e.is_regular_file()) text += slurp(e.path());
    return text + run_ok("cat -- " + qap::cmd::shell_quote(base_) + "/* 2>/dev/null; true");
  }
};

TEST_P(Transfer, BothWaysAndModesByteForByte) {
  const std::string bytes = sample();
  std::string local = write_local("sample", bytes);
  struct Case {
    const char* name;
    int mode;
    int file_mode;
    std::string on_target;
    std::string back;  // what a download in the same mode gives
  } cases[] = {
      {"a b%#?.bin", 'B', 0640, bytes, bytes},
      {"-it's \"text\".txt", 'A', 0664, lf_only(bytes), with_cr(lf_only(bytes))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx_->ErrorNr = 0;
    ASSERT_EQ(put(local, c.name, c.mode, c.file_mode), 0) << int(ctx_->ErrorNr) << client_log();
    EXPECT_EQ(remote_bytes(c.name), c.on_target);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o\n", c.file_mode);
    EXPECT_EQ(remote_mode(c.name), mode);
    std::string back = (tmp_.path() / "back").string();
    ASSERT_EQ(get(c.name, back, c.mode), 0) << client_log();
    EXPECT_EQ(slurp(back), c.back);
  }
  // Only those two files, with exactly those names.
  EXPECT_EQ(run_ok("ls -A -- " + qap::cmd::shell_quote(dir_)), "-it's \"text\".txt\na b%#?.bin\n");
  // No trace is left behind.
  EXPECT_FALSE(std::filesystem::exists(tmp_.path() / "curl_verbose.out"));
}

TEST_P(Transfer, UploadMakesTheDirectoryAndMissingFilesFail) {
  std::string local = write_local("small", "x\n");
  std::string nested = dir_ + "/new dir/deeper";
  ASSERT_EQ(QapPutFileToServer("127.0.0.1", GetParam(), "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                               local.c_str(), nested.c_str(), "f", 'B', 0664, ctx_.get()),
            0)
      << client_log();
  EXPECT_EQ(run_ok("cat -- " + qap::cmd::shell_quote(nested + "/f")), "x\n");
  // A missing local file and a missing remote file both fail.
  ctx_->ErrorNr = 0;
  EXPECT_EQ(put((tmp_.path() / "none").string(), "g", 'B', 0664), -1);
  EXPECT_EQ(int(ctx_->ErrorNr), -700);
  ctx_->ErrorNr = 0;
  EXPECT_EQ(get("none", (tmp_.path() / "got").string(), 'B'), -1);
  EXPECT_EQ(int(ctx_->ErrorNr), -100);
  EXPECT_NE(qap::find_error(-100), nullptr);
  EXPECT_NE(std::string(qap::find_error(-100)).find("User qorssh: "), std::string::npos);
}

TEST_P(Transfer, LoginChecksAndSecrets) {
  EXPECT_EQ(QapFtpCheckPasswd("127.0.0.1", GetParam(), "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                              ctx_.get()),
            0)
      << client_log();
  // Other modes check nothing, not even a wrong password.
  for (const char* mode : {"ftp", "Ftp", "SMB", ""})
    EXPECT_EQ(QapFtpCheckPasswdEx(mode, "127.0.0.1", GetParam(), "qorssh", "wrong", "", ctx_.get()),
              0)
        << mode;
  const char* wrong = "Wrong-Secret-417";
  ctx_->ErrorNr = 0;
  EXPECT_EQ(QapFtpCheckPasswd("127.0.0.1", GetParam(), "qorssh", wrong, ctx_.get()), -1);
  EXPECT_EQ(int(ctx_->ErrorNr), -100);
  std::string log = client_log();
  if (!GetParam()) {
    EXPECT_NE(log.find("PASS ***********"), std::string::npos) << log;
  }
  std::string local = write_local("small", "x\n");
  EXPECT_EQ(put(local, "f", 'B', 0664, wrong), -1);
  // The trace went to the log as ERROR lines; the password is nowhere.
  EXPECT_NE(client_log().find("ERROR"), std::string::npos);
  EXPECT_EQ(everything().find(wrong), std::string::npos);
  EXPECT_EQ(everything().find(env("QOR_TEST_PASSWORD")), std::string::npos);
}

TEST_P(Transfer, WriteAndReadBackCheck) {
  QapData* c = ctx_.get();
  qap::copy_to(c->QorPath, dir_);
  EXPECT_EQ(QapFtpCheck(c), 0) << client_log();
  EXPECT_EQ(run_ok("ls -A -- " + qap::cmd::shell_quote(dir_)), "");
  // A target directory without write access: failure 2.
  run_ok("chmod 555 -- " + qap::cmd::shell_quote(dir_));
  qortest::set_env("QAP_DEBUG", "400");
  EXPECT_EQ(QapFtpCheck(c), -1);
  qortest::unset_env("QAP_DEBUG");
  run_ok("chmod 755 -- " + qap::cmd::shell_quote(dir_));
  std::string log = client_log();
  EXPECT_NE(log.find("(nothing, file could not be written?)"), std::string::npos) << log;
  EXPECT_NE(log.find("Ended QapFtpCheck: not ok (2)"), std::string::npos) << log;
}

TEST_P(Transfer, ServerMarkerLogAndFactor) {
  QapData* c = ctx_.get();
  qap::copy_to(c->QorPath, base_ + "/qor");
  EXPECT_EQ(QapCheckSetRunningServer(c), 0) << client_log();
  EXPECT_EQ(run_ok("ls -A -- " + qap::cmd::shell_quote(base_ + "/qor/lib/install")),
            "QorServer.run\n");
  EXPECT_EQ(QapCheckSetRunningServer(c), -1006);
  c->SetRunningServer = 1;
  EXPECT_EQ(QapRemoveRunningServer(c), 0);
  EXPECT_EQ(run_ok("ls -A -- " + qap::cmd::shell_quote(base_ + "/qor/lib/install")), "");
  // The factor comes from the target's file.
  run_ok("printf '3\\n' > " + qap::cmd::shell_quote(base_ + "/qor/lib/install/mbfact"));
  EXPECT_EQ(QapRetrieveMultibyteFactorFromEnv(c), 3);
  run_ok("rm -- " + qap::cmd::shell_quote(base_ + "/qor/lib/install/mbfact"));
  // The server log goes up at close, stamped, mode 0664; not in maintenance 3.
  for (int maintenance : {3, 0}) {
    SCOPED_TRACE(maintenance);
    c->Maintenance = maintenance;
    QapLogfileWrite(QAP_INFO, 0, c, "a line for the server", static_cast<const char*>(nullptr));
    ASSERT_EQ(QapLogfileClose(1, c), 0);
    std::string listing =
        run_ok("cd " + qap::cmd::shell_quote(base_ + "/qor/lib/install") +
               " && for f in *; do [ -e \"$f\" ] && stat -c '%a %n' \"$f\"; done; true");
    if (maintenance == 3) {
      EXPECT_EQ(listing, "");
    } else {
      EXPECT_EQ(listing.rfind("664 QorServer_", 0), 0u) << listing;
      EXPECT_NE(run_ok("cat " + qap::cmd::shell_quote(base_ + "/qor/lib/install") + "/*")
                    .find("a line for the server"),
                std::string::npos);
    }
    ASSERT_EQ(QapLogfileOpen(c), 0);
  }
}

TEST_P(Transfer, SftpHostKeyIsChecked) {
  if (!GetParam()) GTEST_SKIP() << "plain FTP has no host key";
  std::string store = slurp(store_);
  std::string key = "127.0.0.1:" + env("QOR_SSH_PORT") + " ";
  std::string fp = store.substr(key.size(), store.find('\n') - key.size());
  std::string local = write_local("small", "x\n");
  // The key the commands recorded lets the transfer pass quietly.
  ASSERT_EQ(put(local, "ok", 'B', 0664), 0) << client_log();
  EXPECT_EQ(slurp(store_), store);
  std::string other = "00" + fp.substr(2);
  std::ofstream(store_, std::ios::binary) << key << other << "\n";
  ctx_->ErrorNr = 0;
  EXPECT_EQ(qap::transfer::run(qap::transfer::kPut, "127.0.0.1", 1, "qorssh",
                               env("QOR_TEST_PASSWORD").c_str(), local, dir_, "refused", 'B', 0664,
                               ctx_.get()),
            -1);
  EXPECT_EQ(int(ctx_->ErrorNr), -101);
  EXPECT_NE(client_log().find("recorded " + other + ", offered " + fp), std::string::npos);
  std::ofstream(store_, std::ios::binary) << store;
  EXPECT_EQ(run_ok("ls -A -- " + qap::cmd::shell_quote(dir_)), "ok\n");
}

// One request to the targets' control port; its answer line.
std::string control(const std::string& request) {
  return qaptest::control_request("QOR_TARGETS_CONTROL", request);
}

TEST_P(Transfer, ARestartedServerWithAnotherKeyIsRefused) {
  if (!GetParam()) GTEST_SKIP() << "plain FTP and rexec have no host key";
  std::string store = slurp(store_);
  std::string local = write_local("small", "x\n");
  ASSERT_EQ(control("rekey other"), "ok");
  struct Back {
    ~Back() { EXPECT_EQ(control("rekey own"), "ok"); }
  } back;
  std::string out, err;
  ctx_->ErrorNr = 0;
  EXPECT_EQ(qap::remote::run("127.0.0.1", 1, "qorssh", env("QOR_TEST_PASSWORD").c_str(), "echo ran",
                             &out, &err, 30, true, ctx_.get()),
            -1);
  EXPECT_EQ(int(ctx_->ErrorNr), -101);
  EXPECT_EQ(out, "");
  // The transfer itself (QapPutFileToServer's directory test would
  // already fail on the command).
  ctx_->ErrorNr = 0;
  EXPECT_EQ(qap::transfer::run(qap::transfer::kPut, "127.0.0.1", 1, "qorssh",
                               env("QOR_TEST_PASSWORD").c_str(), local, dir_, "refused", 'B', 0664,
                               ctx_.get()),
            -1);
  EXPECT_EQ(int(ctx_->ErrorNr), -101);
  std::string log = client_log();
  std::size_t first = log.find("changed: recorded ");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("changed: recorded ", first + 1), std::string::npos) << log;
  EXPECT_EQ(slurp(store_), store);  // the store keeps the key it had
}


// The environment's tree, the server copy of the info file and the list
// of installed units on a remote target.
TEST_P(Target, InstallDirectoriesAndTheServerCopy) {
  QapData* c = ctx_.get();
  qap::copy_to(c->QorPath, dir_ + "/env");
  c->SetupType = 2;
  ASSERT_EQ(QapCreateInstallDirectories(c), 0) << client_log();
  EXPECT_EQ(run_ok("cd " + qap::cmd::shell_quote(dir_ + "/env") +
                   " && ls -d lib/install lib/defaults lib/user log tmp proc audit bin && "
                   "ls lib && stat -c %a bin"),
            "audit\nbin\nlib/defaults\nlib/install\nlib/user\nlog\nproc\ntmp\ndefaults\ninstall\nuser\n"
            "775\n");

  c->InstallStatus = 2000;
  c->NProc = 4;
  qap::copy_to(c->DbType, "pg");
  ASSERT_EQ(QapSaveInstInfo(1, c), 0) << client_log();
  std::string copy = run_ok("cat " + qap::cmd::shell_quote(dir_ + "/env/lib/install/QorServer.info"));
  EXPECT_NE(copy.find("\nInstallStatus=2000\n"), std::string::npos);
  EXPECT_EQ(copy.find(env("QOR_TEST_PASSWORD")), std::string::npos);
  EXPECT_EQ(copy.find('\r'), std::string::npos);  // a Unix target's text

  auto later = std::make_unique<QapData>();
  std::memset(later.get(), 0, sizeof *later);
  QapInitInstInfo(later.get());
  std::memcpy(later->Hostname, c->Hostname, sizeof c->Hostname);
  std::memcpy(later->User, c->User, sizeof c->User);
  std::memcpy(later->Passwd, c->Passwd, sizeof c->Passwd);
  std::memcpy(later->TmpDir, c->TmpDir, sizeof c->TmpDir);
  std::memcpy(later->QorPath, c->QorPath, sizeof c->QorPath);
  std::memcpy(later->ProductName, c->ProductName, sizeof c->ProductName);
  later->SecureFtpRexec = c->SecureFtpRexec;
  char user[321] = "";
  EXPECT_EQ(QapGetInstInfoFromServer(user, later.get()), 30) << client_log();
  EXPECT_EQ(int(later->NProc), 4);
  EXPECT_EQ(qap::text_of(later->DbType), "pg");

  std::ofstream(tmp_.path() / "ExistingIUs.info", std::ios::binary) << "iu1\niu2\n";
  ASSERT_EQ(QapPutExistingIUs(c), 0);
  EXPECT_EQ(run_ok("cat " + qap::cmd::shell_quote(dir_ + "/env/lib/install/ExistingIUs.info")),
            "iu1\niu2\n");
  std::filesystem::remove(tmp_.path() / "ExistingIUs.info");
  ASSERT_EQ(QapGetExistingIUs(c), 0);
  std::string back = slurp(tmp_.path() / "ExistingIUs.info");
  back.erase(std::remove(back.begin(), back.end(), '\r'), back.end());
  EXPECT_EQ(back, "iu1\niu2\n");
}

// The prepared install description file on the target: the media
// fixture's file, filtered and completed, uploaded by the rule into
// tmp/dictionary (a Unix target) as the golden file; a failed upload
// leaves no server copy.
TEST_P(Target, PreparedInstallInfoUploaded) {
  QapData* c = ctx_.get();
  std::filesystem::copy_file(std::filesystem::path(QAP_TEST_DATA) / "media" / "install.info",
                             tmp_.path() / "install.info");
  std::filesystem::create_directories(tmp_.path() / "support");
  qap::copy_to(c->SupportDir, (tmp_.path() / "support").string());
  qap::copy_to(c->QorPath, dir_ + "/env");
  run_ok("mkdir -p " + qap::cmd::shell_quote(dir_ + "/env/tmp/dictionary"));
  qap::copy_to(c->PaccSel, "TFT");
  qap::copy_to(c->DbType, "oracle");
  c->OSType = 3;
  c->TolmVersion = 1;
  c->NProc = 2;
  c->InstallMode = 2;
  QapSetMvxComp(0, "Model one", 1234, c);
  int tools = -1;
  ASSERT_EQ(QapPrepareInstallInfo(&tools, 0, 0, 0, "Model one", c), 0) << client_log();
  EXPECT_EQ(tools, 1);
  EXPECT_EQ(run_ok("cat " + qap::cmd::shell_quote(dir_ + "/env/tmp/dictionary/install.info")),
            slurp(std::filesystem::path(QAP_TEST_DATA) / "install.info.remote.golden"));
  EXPECT_EQ(
      run_ok("stat -c %a " + qap::cmd::shell_quote(dir_ + "/env/tmp/dictionary/install.info")),
      "664\n");

  run_ok("rm -r " + qap::cmd::shell_quote(dir_ + "/env/tmp") + " && : > " +
         qap::cmd::shell_quote(dir_ + "/env/tmp"));
  c->ErrorNr = 0;
  EXPECT_EQ(QapPrepareInstallInfo(&tools, 0, 0, 0, "Model one", c), -1);
  EXPECT_EQ(int(c->ErrorNr), -901);
  EXPECT_EQ(run_ok("ls " + qap::cmd::shell_quote(dir_ + "/env")), "tmp\n");
  QapFreeMvxComps(c);
}

// The environment's tree is made in the Part's order: a plain file where
// one of its directories belongs stops it there, with the directories
// before it made and none after it.
TEST_P(Target, InstallDirectoriesMadeInOrder) {
  QapData* c = ctx_.get();
  const std::vector<std::string> order = {"lib/install", "lib/defaults", "lib/labels",
                                          "lib/user",    "log",          "tmp",
                                          "proc",        "audit",        "bin"};
  std::string list;
  for (const std::string& d : order) list += " " + d;
  for (std::size_t blocked : {std::size_t{0}, std::size_t{2}, std::size_t{6}, std::size_t{8}}) {
    SCOPED_TRACE(order[blocked]);
    std::string root = dir_ + "/env" + std::to_string(blocked);
    std::string block = root + "/" + order[blocked];
    run_ok("mkdir -p " + qap::cmd::shell_quote(block.substr(0, block.rfind('/'))) + " && : > " +
           qap::cmd::shell_quote(block));
    qap::copy_to(c->QorPath, root);
    c->SetupType = 0;
    c->ErrorNr = 0;
    EXPECT_EQ(QapCreateInstallDirectories(c), -1);
    EXPECT_EQ(int(c->ErrorNr), -303);
    std::string want;
    for (std::size_t i = 0; i < blocked; ++i) want += order[i] + "\n";
    EXPECT_EQ(run_ok("cd " + qap::cmd::shell_quote(root) + " && for d in" + list +
                     "; do [ -d \"$d\" ] && echo \"$d\"; done; true"),
              want);
  }
}

// The manual actions: the program <QorPath>/tmp/manual_action runs on the
// target, its log comes back and leaves the target, and only the line of
// success makes the result 0. The base path holds a blank and a quote.
TEST_P(Target, ManualActionsRunAndTheirLogDecides) {
  QapData* c = ctx_.get();
  std::string qor = dir_ + "/q env's";
  qap::copy_to(c->QorPath, qor);
  qap::copy_to(c->SupportDir, tmp_.path().string() + qap::sys::kSep);
  std::string vm_tmp = qor + "/lib/install/vm/tmp";
  run_ok("mkdir -p " + qap::cmd::shell_quote(vm_tmp) + " " + qap::cmd::shell_quote(qor + "/tmp"));
  auto script = [&](const std::string& last_line) {
    run_ok(
        "printf '%s\\n' '#!/bin/sh' 'd=$(cd \"$(dirname \"$0\")/..\" && pwd)' "
        "'echo step >> \"$d/lib/install/vm/tmp/manual_action.log\"' "
        "'echo " +
        last_line + " >> \"$d/lib/install/vm/tmp/manual_action.log\"' > " +
        qap::cmd::shell_quote(qor + "/tmp/manual_action") + " && chmod 755 " +
        qap::cmd::shell_quote(qor + "/tmp/manual_action"));
  };
  struct Case {
    const char* name;
    int run;
    const char* last_line;  // of the program; null: no program run
    const char* left_log;   // a log already on the target; null: none
    int result;
  } cases[] = {
      {"ran and succeeded", 1, "Manual Actions Executed Successfully", nullptr, 0},
      {"ran and failed", 1, "Manual Actions Failed", nullptr, -1},
      {"not run, no log", 0, nullptr, nullptr, -1},
      {"not run, a log of success", 0, nullptr, "x\r\nManual Actions Executed Successfully\r\n", 0},
      {"not run, success only inside a line", 0, nullptr,
       "not Manual Actions Executed Successfully\n", -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.last_line) script(k.last_line);
    if (k.left_log)
      run_ok("printf %s " + qap::cmd::shell_quote(k.left_log) + " > " +
             qap::cmd::shell_quote(vm_tmp + "/manual_action.log"));
    EXPECT_EQ(QapExecuteManualActions(k.run, c), k.result) << client_log();
    EXPECT_EQ(run_ok("ls -A " + qap::cmd::shell_quote(vm_tmp)), "");  // the log left the target
    EXPECT_FALSE(std::filesystem::exists(tmp_.path() / "manual_action.log"));
  }
}

// A server action on the target: the fake server shell installed as
// qorshell6.2 gets the exact arguments with qor_vars' prefix in effect,
// and the result files come back and leave the target.
TEST_P(Target, ServerActionThroughTheFakeShell) {
  QapData* c = ctx_.get();
  qap::copy_to(c->QorPath, dir_);
  qap::copy_to(c->SupportDir, tmp_.path().string() + qap::sys::kSep);
  run_ok("mkdir -p " + qap::cmd::shell_quote(dir_ + "/bin") + " " +
         qap::cmd::shell_quote(dir_ + "/tmp") + " " + qap::cmd::shell_quote(dir_ + "/lib") + " " +
         qap::cmd::shell_quote(dir_ + "/fakeshell"));
#ifdef _WIN32
  std::string script = std::string("Z:") + QAP_FAKE_SHELL;
#else
  std::string script = QAP_FAKE_SHELL;
#endif
  auto put_to = [&](const std::string& local, const std::string& d, const char* name, int mode,
                    int file_mode) {
    return QapPutFileToServer("127.0.0.1", GetParam(), "qorssh",
                              env("QOR_TEST_PASSWORD").c_str(), local.c_str(), d.c_str(), name,
                              mode, file_mode, c);
  };
  ASSERT_EQ(put_to(script, dir_ + "/bin", "qorshell6.2", 'B', 0775), 0) << client_log();
  std::string vars = (tmp_.path() / "qor_vars.src").string();
  std::ofstream(vars, std::ios::binary)
      << "# the environment\nFAKE_VAR=${QOR}/x\nLD_LIBRARY_PATH=/x/lib\nTOLM_WIN_TITLE=t\n";
  ASSERT_EQ(put_to(vars, dir_ + "/lib", "qor_vars", 'A', 0664), 0);
  std::string answer = (tmp_.path() / "answer.src").string();
  std::ofstream(answer, std::ios::binary) << "http ok\n";
  ASSERT_EQ(put_to(answer, dir_ + "/fakeshell", "GetHTTPConnection.out", 'A', 0664), 0);

  const std::string hostile = kHostile;
  std::string args = qap::action::join_args({"web", "u", hostile, "x"});
  std::string out = (tmp_.path() / "http.out").string();
  ASSERT_EQ(QapRexecDLLEx2("GetHTTPConnection", args.c_str(), 1, 1, 0, 1, out.c_str(), "PC1", c), 0)
      << client_log();
  std::string got = slurp(out);
  got.erase(std::remove(got.begin(), got.end(), '\r'), got.end());
  EXPECT_EQ(got, "http ok\n");
  // Both result files left the target.
  EXPECT_EQ(run_ok("ls -A " + qap::cmd::shell_quote(dir_ + "/tmp")), "");

  // The record, one "arg <hex>" line per argument.
  auto unhex = [](const std::string& h) {
    std::string o;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
      o += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return o;
  };
  std::vector<std::string> argv, envs;
  std::istringstream record(run_ok("cat " + qap::cmd::shell_quote(dir_ + "/fakeshell/record")));
  for (std::string line; std::getline(record, line);) {
    if (line.rfind("arg ", 0) == 0) argv.push_back(unhex(line.substr(4)));
    if (line.rfind("env ", 0) == 0) {
      std::size_t sp = line.find(' ', 4);
      envs.push_back(line.substr(4, sp - 4) + "=" + unhex(line.substr(sp + 1)));
    }
  }
  EXPECT_EQ(argv, (std::vector<std::string>{"-qor", dir_, "-install", "-server", "-set",
                                            "PACKAGE_COMB=PC1", "ottiexqap", "GetHTTPConnection",
                                            args, dir_ + "/tmp/Rexec.out",
                                            dir_ + "/tmp/Rexec.err"}));
  EXPECT_NE(std::find(envs.begin(), envs.end(), "FAKE_VAR=" + dir_ + "/x"), envs.end());
  bool lib_path = false;
  for (const std::string& e : envs)
    if (e.rfind("LD_LIBRARY_PATH=", 0) == 0 && e.size() >= 7 &&
        e.compare(e.size() - 7, 7, ":/x/lib") == 0)
      lib_path = true;
  EXPECT_TRUE(lib_path) << ::testing::PrintToString(envs);

  // The action's failure comes back as its number.
  std::string err = (tmp_.path() / "err.src").string();
  std::ofstream(err, std::ios::binary) << "-1500\ncannot connect\nQAP_OK\n";
  ASSERT_EQ(put_to(err, dir_ + "/fakeshell", "GetHTTPConnection.err", 'A', 0664), 0);
  EXPECT_EQ(QapHttpConnectionOK("web", "u", hostile.c_str(), "x", c), -1);
  EXPECT_EQ(int(c->ErrorNr), -1500);
  EXPECT_EQ(client_log().find(hostile), std::string::npos);
}

#ifdef _WIN32
// The service manager's program on its own host: "<QorPath>/bin/Appmgr"
// with the option, the path quoted for the target's shell; the test for
// its program leaves the context's own target as it was.
TEST_P(Target, ServiceManagerProgramOnItsHost) {
  QapData* c = ctx_.get();
  QapLogin& a = c->ASMLogin;
  const std::string qor = dir_ + "/asm $x 'y";
  qap::copy_to(a.Hostname, "127.0.0.1");
  a.SecureFtpRexec = GetParam();
  qap::copy_to(a.User, "qorssh");
  qap::copy_to(a.Passwd, env("QOR_TEST_PASSWORD"));
  qap::copy_to(a.QorPath, qor);
  qap::copy_to(c->Hostname, "elsewhere");
  qap::copy_to(c->QorPath, "/mine");
  const QapData before = *c;
  const std::string bin = qap::cmd::shell_quote(qor + "/bin");
  run_ok("mkdir -p " + bin + " && printf '#!/bin/sh\\necho \"$1\" >> \"$(dirname \"$0\")/record\"\\n' > " +
         bin + "/Appmgr && chmod 755 " + bin + "/Appmgr");
  EXPECT_EQ(QapAsmServerPresent(c), 0);
  run_ok("touch " + bin + "/Appmgr.exe");
  EXPECT_EQ(QapAsmServerPresent(c), 1);
  EXPECT_EQ(std::memcmp(&before, c, sizeof before), 0);
  qortest::set_env("QAP_DEBUG", "2000");
  EXPECT_EQ(QapStartAsm(c), 0) << client_log();
  EXPECT_EQ(QapStopAsm(c), 0) << client_log();
  EXPECT_EQ(run_ok("cat " + bin + "/record"), "-start\n-stop\n");
  qortest::unset_env("QAP_DEBUG");
  EXPECT_NE(client_log().find("start QapStartStopRemoteService"), std::string::npos);
  // A program that is not there: the remote command reports it.
  run_ok("rm " + bin + "/Appmgr");
  EXPECT_EQ(QapStartAsm(c), -1);
}
#endif

INSTANTIATE_TEST_SUITE_P(Transports, Transfer, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param ? "Sftp" : "Ftp"; });

INSTANTIATE_TEST_SUITE_P(Transports, Target, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param ? "Ssh2" : "Rexec"; });

}  // namespace
