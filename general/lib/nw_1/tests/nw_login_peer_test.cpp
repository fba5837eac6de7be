// The remote logins against the fake shell's login roles
// (tests/peers/loginpeer.py) on loopback: the login daemon, rexec and the
// SSPI framing, each followed by the real boot handshake on the same
// connection. The SSPI steps use the scripted provider of sspi_script.h,
// since no system provider can finish a login here.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_stream.h"
#include "ipc_login.h"
#include "nw_login.h"
#include "nw_sock.h"
#include "nw_sockapi.h"
#include "peer_process.h"
#include "qortest.h"
#include "sspi_script.h"
#include "tolm_crypt.h"

namespace fs = std::filesystem;
using namespace sspitest;

namespace {

// The login peer in ROLE with ARGS.
struct LoginPeer : PeerProcess {
  LoginPeer(const char* role, const std::string& args)
      : PeerProcess("loginpeer.py", std::string("--role ") + role + " " + args) {}
};

std::string encode(const char* plain) {
  char text[128];
  int n = tolm_encrypt(plain, text, sizeof text, 1, 0);
  return std::string(text, static_cast<std::size_t>(n));
}

std::string decode(const std::string& encoded) {
  char plain[256];
  int n = tolm_decrypt(encoded.c_str(), plain, sizeof plain, 1);
  return n < 0 ? "<bad>" : std::string(plain, static_cast<std::size_t>(n));
}

// A connection string for the peer: protocol digit PROTOCOL, its port.
std::string server(int protocol, int port) {
  return ":tester:" + encode("pw") + ":/q/env@" + std::to_string(protocol) + ":" +
         std::to_string(port) + ":127.0.0.1!srv";
}

// rexec's service port is fixed by the services file (512 here, below
// 1024): the stand-in runs the real rexec client on the peer's port.
int g_rexec_port = 0;
std::intptr_t rexec_to_peer(int, const IpcRemoteLogin* login) {
  return TolmRexec(login->host, htons(static_cast<unsigned short>(g_rexec_port)), login->user,
                   login->password, login->command);
}

class Logins : public testing::Test {
 protected:
  qortest::TempDir root;
  void SetUp() override {
    set_qor_root(root.path().string().c_str());
    ipc_seam_set_login_name("tester");
    sock_seam_set_retry_pause([] {});
    g_script = Script{};
    sspi_seam_set_provider(&kScripted);
  }
  void TearDown() override {
    sspi_seam_set_provider(nullptr);
    sock_seam_set_retry_pause(nullptr);
    ipc_seam_set_remote_login(nullptr);
    ipc_seam_set_login_name(nullptr);
    ipc_set_hop_path("");
  }
  // Opens the server, exchanges one text each way, closes.
  void open_and_echo(const std::string& name) {
    STREAM* channel[2] = {};
    ASSERT_EQ(ipc_open_server(name.c_str(), channel, 0, 0, nullptr, nullptr), 0)
        << ipc_get_message();
    ASSERT_GE(swrite("ping", 5, channel[1]), 0);
    sflush(channel[1]);
    char text[64];
    ASSERT_EQ(sgetstr(channel[0], text), 0);
    EXPECT_STREQ(text, "echo:ping");
    swrite("quit", 5, channel[1]);
    sflush(channel[1]);
    sclose(channel[1]);
    sclose(channel[0]);
  }
  // Expects the open to fail with CLASS and a message holding PART.
  void open_fails(const std::string& name, int message_class, const std::string& part) {
    STREAM* channel[2] = {};
    EXPECT_EQ(ipc_open_server(name.c_str(), channel, 0, 0, nullptr, nullptr), -1);
    EXPECT_EQ(ipc_get_message_class(), message_class) << ipc_get_message();
    EXPECT_NE(std::string(ipc_get_message()).find(part), std::string::npos) << ipc_get_message();
  }
};

TEST_F(Logins, DaemonRequestThenBoot) {
  LoginPeer peer("tolm", "--echo");
  ASSERT_GT(peer.port, 0);
  open_and_echo(server(1, peer.port));
  ASSERT_EQ(peer.finish(), 0) << peer.record;
  EXPECT_EQ(peer.value("magic"), std::string("TolMLogin\\u0000")) << peer.record;
  EXPECT_TRUE(peer.has("\"version\": 1, \"length\": ")) << peer.record;
  EXPECT_TRUE(peer.has("\"method\": 3")) << peer.record;
  EXPECT_TRUE(peer.has("\"option\": 1")) << peer.record;
  EXPECT_EQ(peer.value("command"), "/q/env/bin/ipc_boot");
  EXPECT_EQ(peer.value("release"), "6.2");
  EXPECT_EQ(decode(peer.value("user")), "tester");
  EXPECT_EQ(decode(peer.value("password")), "pw");
  std::size_t length = peer.value("user").size() + peer.value("password").size() +
                       std::string("/q/env/bin/ipc_boot").size() + 11;
  EXPECT_TRUE(peer.has("\"length\": " + std::to_string(length))) << peer.record;
  // The boot handshake ran behind the login, on the same connection.
  EXPECT_TRUE(peer.has("\"arguments\": [\"srv\"")) << peer.record;
  EXPECT_TRUE(peer.has("\"/q/env\", \"tester\", \"tester\", \"0\", \"1\"")) << peer.record;
  EXPECT_EQ(peer.value("hop"), "127.0.0.1!srv");
}

TEST_F(Logins, DaemonLoginWithoutKeepingTheConnection) {
  LoginPeer peer("tolm", "--no-boot");
  ASSERT_GT(peer.port, 0);
  int code = -1;
  char text[64] = "x";
  EXPECT_EQ(TolmLogin("127.0.0.1", peer.port, "ann", "pw", 0, "true", &code, text, sizeof text), 0);
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(text, "");
  ASSERT_EQ(peer.finish(), 0) << peer.record;
  EXPECT_TRUE(peer.has("\"option\": 0")) << peer.record;
  EXPECT_EQ(peer.value("command"), "true");
}

TEST_F(Logins, DaemonReplyTextLongerThanTheBuffer) {
  // The daemon's success text runs past the 2048-byte buffer; the rest is
  // skipped and the boot handshake reads its own texts.
  LoginPeer peer("tolm", "--text welcome --text-length 3000 --echo");
  ASSERT_GT(peer.port, 0);
  open_and_echo(server(1, peer.port));
  EXPECT_EQ(peer.finish(), 0) << peer.record;
}

TEST_F(Logins, DaemonFailures) {
  struct Case {
    const char* args;
    int message_class;
    const char* part;
  };
  const Case cases[] = {
      {"--code 3 --text 'bad password'", IPC_MSG_LOGIN,
       "Error 3 (bad password): tolmlogin failed on host '127.0.0.1' username 'tester'. Failure "
       "executing ipc_boot binary in '/q/env'."},
      {"--code 4 --text locked", IPC_MSG_LOGIN, "Error 4 (locked)"},
      {"--code -2 --text broken", IPC_MSG_COMM, "Error -2 (broken)"},
      {"--reply-version 2", IPC_MSG_COMM, "Error 7 (Could not recv response block)"},
      {"--drop-before-reply", IPC_MSG_COMM, "Error 7 (Could not recv response block)"},
  };
  for (const Case& c : cases) {
    LoginPeer peer("tolm", c.args);
    ASSERT_GT(peer.port, 0) << c.args;
    open_fails(server(1, peer.port), c.message_class, c.part);
    EXPECT_EQ(peer.finish(), 0) << c.args;
    EXPECT_TRUE(peer.has("\"boot\": null")) << c.args;
    if (std::string(c.args).find("drop") == std::string::npos) {
      // A refused client closes without sending more.
      EXPECT_TRUE(peer.has("\"closed_after_login\": true")) << c.args << peer.record;
    }
  }
}

TEST_F(Logins, NoDaemonListening) {
  int port = 0;
  std::intptr_t listener = ListenUnique(&port);
  ASSERT_NE(listener, -1);
  SockClose(listener);
  open_fails(server(1, port), IPC_MSG_COMM,
             "Error 7 (Could not setup socket connection to port: " + std::to_string(port) + ")");
}

// A port that is no port number is refused by name; the daemon's default
// port is never tried in its place.
TEST_F(Logins, PortsThatAreNoPortNumbersAreRefused) {
  for (const char* port : {"99999", "-1", "80x", "0", " 80"}) {
    SCOPED_TRACE(port);
    const std::string name = ":tester:" + encode("pw") + ":/q/env@1:" + port + ":127.0.0.1!srv";
    open_fails(name, IPC_MSG_CONFIG,
               std::string("The port '") + port +
                   "' for host '127.0.0.1' is not a port number (1 to 65535).");
  }
}

TEST_F(Logins, WrongAnnouncementAfterTheLogin) {
  LoginPeer peer("tolm", "--boot-reply 'not me'");
  ASSERT_GT(peer.port, 0);
  open_fails(server(1, peer.port), IPC_MSG_START, "received from ipc_boot: 'not me'");
  EXPECT_EQ(peer.finish(), 0) << peer.record;
}

TEST_F(Logins, LoopAfterTheLogin) {
  ipc_set_hop_path("h!x,127.0.0.1!srv");
  LoginPeer peer("tolm", "");
  ASSERT_GT(peer.port, 0);
  open_fails(server(1, peer.port), IPC_MSG_CONFIG, "Loop detected at path 'h!x,127.0.0.1!srv'");
  // The connection is closed before the boot program hears a word.
  EXPECT_EQ(peer.finish(), 1);
  EXPECT_TRUE(peer.has("\"boot\": null")) << peer.record;
}

QORTEST_CHILD(nw_login_drop_after_boot) {
  set_qor_root(args.at(0).c_str());
  ipc_seam_set_login_name("tester");
  STREAM* channel[2] = {};
  ipc_open_server(server(1, std::stoi(args.at(1))).c_str(), channel, 0, 0, nullptr, nullptr);
  return 5;  // not reached: the connection dropped after "ipc_boot oke"
}

TEST_F(Logins, DropAfterBootEndsTheClient) {
  LoginPeer peer("tolm", "--drop-after-boot");
  ASSERT_GT(peer.port, 0);
  EXPECT_EQ(qortest::run_child("nw_login_drop_after_boot",
                               {root.path().string(), std::to_string(peer.port)}),
            1);
  EXPECT_EQ(peer.finish(), 0) << peer.record;
}

TEST_F(Logins, RexecThenBoot) {
  LoginPeer peer("rexec", "--echo");
  ASSERT_GT(peer.port, 0);
  g_rexec_port = peer.port;
  ipc_seam_set_remote_login(rexec_to_peer);
  open_and_echo(server(0, 0));
  ASSERT_EQ(peer.finish(), 0) << peer.record;
  // The protocol's own layout: no error port, user, password in the
  // clear, command.
  EXPECT_TRUE(peer.has("\"port\": \"\", \"user\": \"tester\", \"password\": \"pw\""))
      << peer.record;
  EXPECT_EQ(peer.value("command"), "/q/env/bin/ipc_boot6.2");
  EXPECT_EQ(peer.value("hop"), "127.0.0.1!srv");
}

TEST_F(Logins, RexecRefused) {
  struct Case {
    const char* args;
    int message_class;
    const char* part;
  };
  const Case cases[] = {
      {"--status 1 --error-text 'Permission denied.\n'", IPC_MSG_LOGIN, "login error"},
      {"--drop-before-reply", IPC_MSG_COMM, "recv() failed"},
  };
  for (const Case& c : cases) {
    LoginPeer peer("rexec", c.args);
    ASSERT_GT(peer.port, 0);
    g_rexec_port = peer.port;
    ipc_seam_set_remote_login(rexec_to_peer);
    open_fails(server(0, 0), c.message_class, c.part);
    EXPECT_EQ(peer.finish(), 0) << peer.record;
  }
}

TEST_F(Logins, RexecPortFromTheServices) {
  // Without a "TolmRexec" entry the "exec" service's port, else 512; the
  // failure report names it.
  ipc_seam_set_remote_login(nullptr);
  STREAM* channel[2] = {};
  EXPECT_EQ(
      ipc_open_server(":tester:x:/q@0:1:no-such-host.invalid!srv", channel, 0, 0, nullptr, nullptr),
      -1);
  EXPECT_STREQ(ipc_get_message(), "invalid sockfd");
}

TEST_F(Logins, SspiPackageSwitchThenBoot) {
  // The scripted provider knows kerberos and ntlm: the client starts with
  // kerberos, the daemon asks for ntlm, one token each way, the command.
  g_script.statuses = {SSPI_CONTINUE, SSPI_CONTINUE, SSPI_OK};
  LoginPeer peer("sspi",
                 "--step request --step reply:1:ntlm --step request --step reply:2:srv1 "
                 "--step request --step command --step reply:0: --echo");
  ASSERT_GT(peer.port, 0);
  open_and_echo(server(2, peer.port));
  ASSERT_EQ(peer.finish(), 0) << peer.record;
  EXPECT_EQ(peer.value("magic"), std::string("TolMSSPI\\u0000"));
  // tok1 by kerberos, then tok2 and tok3 by ntlm, in hex.
  EXPECT_TRUE(
      peer.has("[{\"package\": \"kerberos\", \"token\": \"746f6b31\"}, "
               "{\"package\": \"ntlm\", \"token\": \"746f6b32\"}, "
               "{\"package\": \"ntlm\", \"token\": \"746f6b33\"}]"))
      << peer.record;
  EXPECT_EQ(peer.value("command"), "/q/env/bin/ipc_boot");
  EXPECT_EQ(g_script.inputs.back(), "srv1");
  EXPECT_EQ(g_script.credentials, 0);
  EXPECT_EQ(g_script.contexts, 0);
  EXPECT_EQ(peer.value("hop"), "127.0.0.1!srv");
}

TEST_F(Logins, SspiFailures) {
  struct Case {
    const char* steps;
    int message_class;
    const char* part;
  };
  const Case cases[] = {
      // A token larger than the token buffer (64 bytes here).
      {"--step request --step replysize:2:65", IPC_MSG_COMM, "Error 7 (Server does not respond)"},
      {"--step request --step reply:0:denied", IPC_MSG_COMM,
       "Error 2 (denied): sspilogin failed on host '127.0.0.1'"},
      {"--step request --step reply:9:", IPC_MSG_COMM, "Error 7 (Unknown reply from server)"},
      {"--step request --step drop", IPC_MSG_COMM, "Error 7 (Server does not respond)"},
      {"--step request --step reply:2:srv1 --step request --step command --step reply:0:nope",
       IPC_MSG_COMM, "Error 7 (nope)"},
      {"--step request --step reply:2:srv1 --step request --step command --step drop", IPC_MSG_COMM,
       "Error 2 (Server did not confirm proper initialization)"},
      {"--step request --step reply:1:negotiate", IPC_MSG_COMM,
       "Error 7 (Could not process other security package)"},
  };
  for (const Case& c : cases) {
    g_script = Script{};
    g_script.statuses = {SSPI_CONTINUE, SSPI_OK};
    LoginPeer peer("sspi", c.steps);
    ASSERT_GT(peer.port, 0);
    open_fails(server(2, peer.port), c.message_class, c.part);
    EXPECT_EQ(peer.finish(), 0) << c.steps << peer.record;
    EXPECT_EQ(g_script.credentials, 0) << c.steps;
    EXPECT_EQ(g_script.contexts, 0) << c.steps;
  }
}

TEST_F(Logins, SspiWithoutAnyPackage) {
  g_script.known.clear();
  open_fails(server(2, 1), IPC_MSG_COMM, "Error 2 (Could not initialize SSPI)");
}

}  // namespace
