// A remote start against the fake shell's boot role (tests/peers/bootpeer.py)
// on loopback: the login service is stood in for by a plain connection to
// the peer, the boot handshake is the real one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_log.h"
#include "al_stream.h"
#include "ipc_login.h"
#include "nw_sock.h"
#include "peer_process.h"
#include "qortest.h"
#include "tolm_crypt.h"

namespace fs = std::filesystem;

namespace {

// The boot peer, started with ARGS.
struct BootPeer : PeerProcess {
  explicit BootPeer(const std::string& args) : PeerProcess("bootpeer.py", args) {}
  // The record is read only after the base class's finish has returned, and it is handed over
  // whatever the exit status was.
  int finish(std::string* recorded) {
    int status = PeerProcess::finish();
    *recorded = record;
    return status;
  }
};

// The seam's function gets no context, so tests talk to it through globals: g_port must be set
// before ipc_open_server, while g_command and g_protocol are read after it.
int g_port = 0;
std::string g_command;
int g_protocol = -1;
// Takes the place of the login service: it records what it was asked for and connects to the local
// peer, whatever host the login names.
std::intptr_t login_to_peer(int protocol, const IpcRemoteLogin* login) {
  g_command = login->command;
  g_protocol = protocol;
  // The password arrives decoded, so this also checks the way from the host file or connection
  // string to here. BootCommands makes use of the refusal to end the open once the command has
  // been recorded.
  if (std::string(login->password) != "pw") return -1;
  char host[64] = "127.0.0.1";
  return SockTcpConnect(host, sizeof host, g_port, 0);
}

std::string encode(const char* plain) {
  char text[128];
  int n = tolm_encrypt(plain, text, sizeof text, 1, 0);
  return std::string(text, static_cast<std::size_t>(n));
}

class RemoteStart : public testing::Test {
 protected:
  qortest::TempDir root;
  void SetUp() override {
    set_qor_root(root.path().string().c_str());
    ipc_seam_set_login_name("tester");
    ipc_seam_set_remote_login(login_to_peer);
    fs::create_directories(root.path() / "lib/user/r");
    // The file is named after the login name set above, "r" plus "tester". The stream is a
    // temporary and closes at the end of the statement, so the text is on disk before a test opens
    // a server.
    std::ofstream(root.path() / "lib/user/r/rtester")
        << "peerhost TOLM!/q/env " << encode("pw") << "\n";
  }
  void TearDown() override {
    ipc_seam_set_remote_login(nullptr);
    ipc_seam_set_login_name(nullptr);
    // The hop path outlives a single open. Left as it is, it could make the next test's open of
    // the same server look like a loop.
    ipc_set_hop_path("");
  }
};

TEST_F(RemoteStart, HandshakeAgainstTheBootRole) {
  BootPeer peer("--echo");
  ASSERT_GT(peer.port, 0);
  g_port = peer.port;
  STREAM* channel[2] = {};
  const char* extra[] = {"x1", "x2"};
  std::uint32_t flags = 0;
  ASSERT_EQ(ipc_open_server("peerhost!srv", channel, 0, 2, extra, &flags), 0) << ipc_get_message();
  EXPECT_EQ(flags, IPC_CLIENT | IPC_REMOTE | IPC_SOCKET);
  // Five bytes: the text and its NUL, which ends the string for the reader. Channel 1 is written
  // and channel 0 is read.
  ASSERT_GE(swrite("ping", 5, channel[1]), 0);
  sflush(channel[1]);
  char text[64];
  ASSERT_EQ(sgetstr(channel[0], text), 0);
  EXPECT_STREQ(text, "echo:ping");
  // Tells the peer to end before the channels are closed, so that finish can expect status 0.
  swrite("quit", 5, channel[1]);
  sflush(channel[1]);
  sclose(channel[1]);
  sclose(channel[0]);
  std::string record;
  EXPECT_EQ(peer.finish(&record), 0);
  // The count, then the arguments from the last to the first; the option
  // flags of a remote host file line; the hop path.
  EXPECT_NE(record.find("\"count\": 11"), std::string::npos) << record;
  EXPECT_NE(record.find("\"args\": [\"x2\", \"x1\", \"tester@"), std::string::npos) << record;
  EXPECT_NE(record.find("/SOCKET"), std::string::npos) << record;
  // The order is the two option flags, the user logged in as, the local user, the directory and
  // the channel flags as a decimal number. Both users are "tester" here because the host file line
  // names no other.
  EXPECT_NE(record.find("\"0\", \"0\", \"tester\", \"tester\", \"/q/env\", \"" +
                        std::to_string(IPC_CLIENT | IPC_REMOTE | IPC_SOCKET) + "\""),
            std::string::npos)
      << record;
  EXPECT_NE(record.find("\"arguments\": [\"srv\""), std::string::npos) << record;
  EXPECT_NE(record.find("\"hop\": \"peerhost!srv\""), std::string::npos) << record;
}

TEST_F(RemoteStart, ConnectionStringSendsItsOptionFlags) {
  BootPeer peer("");
  ASSERT_GT(peer.port, 0);
  g_port = peer.port;
  STREAM* channel[2] = {};
  // The host also has a line in the file, but user, password and directory must come from the
  // string. Port 7150 has no effect on this connection, since login_to_peer uses g_port.
  std::string name = ":ann:" + encode("pw") + ":/q/other@1:7150:peerhost!srv";
  ASSERT_EQ(ipc_open_server(name.c_str(), channel, 0, 0, nullptr, nullptr), 0) << ipc_get_message();
  sclose(channel[1]);
  sclose(channel[0]);
  std::string record;
  EXPECT_EQ(peer.finish(&record), 0);
  EXPECT_NE(record.find("\"1\", \"0\", \"ann\", \"tester\", \"/q/other\""), std::string::npos)
      << record;
  // Where the login user differs from the local one, both are sent, with the login user in
  // brackets.
  EXPECT_NE(record.find("tester[ann]@"), std::string::npos) << record;
}

TEST_F(RemoteStart, WrongAnnouncementIsClassFour) {
  BootPeer peer("--boot-reply 'no boot here'");
  ASSERT_GT(peer.port, 0);
  g_port = peer.port;
  STREAM* channel[2] = {};
  EXPECT_EQ(ipc_open_server("peerhost!srv", channel, 0, 0, nullptr, nullptr), -1);
  EXPECT_EQ(ipc_get_message_class(), IPC_MSG_START);
  EXPECT_STREQ(ipc_get_message(), "received from ipc_boot: 'no boot here'");
  // A failed handshake must not leave a half-opened channel in the list of client channels.
  EXPECT_EQ(ipc_client_channels(), nullptr);
  std::string record;
  // The status is not checked, because the client leaves in the middle of the handshake.
  peer.finish(&record);
}

TEST_F(RemoteStart, LoopIsRefused) {
  // The path already holds the server about to be opened, as if this process had been started by
  // way of it.
  ipc_set_hop_path("a!x,peerhost!srv");
  BootPeer peer("");
  g_port = peer.port;
  STREAM* channel[2] = {};
  EXPECT_EQ(ipc_open_server("peerhost!srv", channel, 0, 0, nullptr, nullptr), -1);
  EXPECT_EQ(ipc_get_message_class(), IPC_MSG_CONFIG);
  EXPECT_NE(std::string(ipc_get_message()).find("Loop detected at path 'a!x,peerhost!srv'"),
            std::string::npos);
  std::string record;
  peer.finish(&record);
  // Open flag 0x8 skips the check.
  BootPeer second("");
  g_port = second.port;
  ASSERT_EQ(ipc_open_server("peerhost!srv", channel, IPC_OPEN_NO_LOOP, 0, nullptr, nullptr), 0)
      << ipc_get_message();
  sclose(channel[1]);
  sclose(channel[0]);
  second.finish(&record);
}

// Runs in a process of its own because the dropped connection ends the client. The fixture's SetUp
// does not apply here, so the seams are set again; root and port come as arguments, and the host
// file is the one the parent wrote.
QORTEST_CHILD(nw_drop_after_boot) {
  set_qor_root(args.at(0).c_str());
  ipc_seam_set_login_name("tester");
  ipc_seam_set_remote_login(login_to_peer);
  g_port = std::stoi(args.at(1));
  STREAM* channel[2] = {};
  ipc_open_server("peerhost!srv", channel, 0, 0, nullptr, nullptr);
  return 5;  // not reached: the connection dropped after "ipc_boot oke"
}

TEST_F(RemoteStart, DropAfterBootEndsTheClient) {
  BootPeer peer("--drop-after-boot");
  ASSERT_GT(peer.port, 0);
  // Status 1 comes from the client ending itself. Had ipc_open_server returned, the child would
  // give 5.
  EXPECT_EQ(
      qortest::run_child("nw_drop_after_boot", {root.path().string(), std::to_string(peer.port)}),
      1);
  std::string record;
  EXPECT_EQ(peer.finish(&record), 0);
}

TEST_F(RemoteStart, DebugFirstAndTheBootCommand) {
  qortest::set_env("IPC_BOOT_DEBUG", "1");
  qortest::set_env("USE_LOGFILE", "1");
  BootPeer peer("");
  ASSERT_GT(peer.port, 0);
  g_port = peer.port;
  STREAM* channel[2] = {};
  ASSERT_EQ(ipc_open_server("peerhost!srv", channel, 0, 0, nullptr, nullptr), 0)
      << ipc_get_message();
  qortest::unset_env("IPC_BOOT_DEBUG");
  qortest::unset_env("USE_LOGFILE");
  sclose(channel[1]);
  sclose(channel[0]);
  std::string record;
  EXPECT_EQ(peer.finish(&record), 0);
  EXPECT_NE(record.find("\"debug\": true"), std::string::npos) << record;
  EXPECT_EQ(g_protocol, IPC_LOGIN_TOLM);
  // USE_LOGFILE adds "-r" and puts the program path in quotes.
  EXPECT_EQ(g_command, "\"/q/env/bin/ipc_boot\" -r");
}

TEST_F(RemoteStart, BootCommands) {
  struct Case {
    const char* line;
    const char* use_logfile;
    int protocol;
    const char* command;
  };
  // Only the EXEC protocol appends "6.2" to the program name, and a line without a protocol word
  // is treated as EXEC. An empty use_logfile gives the plain command without quotes or "-r". The
  // first two cases write the same line, so between them it does not matter whether the file is
  // read again.
  const Case cases[] = {
      {"peerhost EXEC!/q/e", "", IPC_LOGIN_EXEC, "/q/e/bin/ipc_boot6.2"},
      {"peerhost EXEC!/q/e", "1", IPC_LOGIN_EXEC, "\"/q/e/bin/ipc_boot6.2\" -r"},
      {"peerhost SSPI!/q/s", "", IPC_LOGIN_SSPI, "/q/s/bin/ipc_boot"},
      {"peerhost /q/t", "", IPC_LOGIN_EXEC, "/q/t/bin/ipc_boot6.2"},
  };
  for (const Case& c : cases) {
    // The password "bad", or none for SSPI, makes login_to_peer refuse after recording, so no peer
    // is needed.
    std::ofstream(root.path() / "lib/user/r/rtester")
        << c.line << (c.protocol == IPC_LOGIN_SSPI ? "" : " " + encode("bad")) << "\n";
    // A file of the same size within the same second would not be read
    // again: the lines differ in length.
    qortest::set_env("USE_LOGFILE", c.use_logfile);
    // Cleared so that a case in which the login is not reached cannot pass with the command of the
    // one before.
    g_command.clear();
    STREAM* channel[2] = {};
    EXPECT_EQ(ipc_open_server("peerhost!srv", channel, 0, 0, nullptr, nullptr), -1);
    EXPECT_EQ(g_protocol, c.protocol) << c.line;
    EXPECT_EQ(g_command, c.command) << c.line;
  }
  qortest::unset_env("USE_LOGFILE");
}

TEST_F(RemoteStart, LoginFailureWithoutTheLoginService) {
  // Without the seam the open goes to the built-in login, which cannot succeed here. The message
  // has to name the login service and the host.
  ipc_seam_set_remote_login(nullptr);
  STREAM* channel[2] = {};
  EXPECT_EQ(ipc_open_server("peerhost!srv", channel, 0, 0, nullptr, nullptr), -1);
  EXPECT_NE(std::string(ipc_get_message()).find("tolmlogin failed on host 'peerhost'"),
            std::string::npos)
      << ipc_get_message();
}

}  // namespace
