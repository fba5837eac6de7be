// End to end under Wine: a server entry of the login daemon's kind is
// opened with ipc_open_server against the fake shell's login role, which
// tests/peers/withpeer.py starts on the Linux side and names in
// QOR_PEER_PORT. The login, the boot handshake and one text each way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "al_envpath.h"
#include "al_stream.h"
#include "nw_ipc.h"
#include "qortest.h"
#include "tolm_crypt.h"

namespace {

TEST(LoginEndToEnd, DaemonLoginBootAndEcho) {
  const char* port = std::getenv("QOR_PEER_PORT");
  ASSERT_NE(port, nullptr) << "run through tests/peers/withpeer.py, which starts the peer";
  qortest::TempDir root;
  set_qor_root(root.path().string().c_str());
  ipc_seam_set_login_name("tester");
  char password[128];
  ASSERT_GT(tolm_encrypt("pw", password, sizeof password, 1, 0), 0);
  std::string name = std::string(":tester:") + password + ":/q/env@1:" + port + ":127.0.0.1!srv";
  STREAM* channel[2] = {};
  std::uint32_t flags = 0;
  ASSERT_EQ(ipc_open_server(name.c_str(), channel, 0, 0, nullptr, &flags), 0) << ipc_get_message();
  EXPECT_EQ(flags, IPC_CLIENT | IPC_REMOTE | IPC_SOCKET);
  for (const char* text : {"ping", "pong"}) {
    ASSERT_GE(swrite(text, static_cast<long>(std::strlen(text)) + 1, channel[1]), 0);
    sflush(channel[1]);
    char answer[64];
    ASSERT_EQ(sgetstr(channel[0], answer), 0);
    EXPECT_EQ(std::string(answer), std::string("echo:") + text);
  }
  swrite("quit", 5, channel[1]);
  sflush(channel[1]);
  sclose(channel[1]);
  sclose(channel[0]);
  ipc_seam_set_login_name(nullptr);
}

}  // namespace
