// The local start: a server program (nw_echo_server, built from our own
// ipc_server_attach) started on this machine connects back to the client's
// ephemeral port; data flows both ways; a connection from an address that
// is not this host's (127.0.0.2, made by the server program itself before
// its real one) is refused and the wait goes on.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "al_envpath.h"
#include "al_log.h"
#include "al_stream.h"
#include "nw_ipc.h"
#include "nw_sock.h"
#include "qortest.h"

namespace fs = std::filesystem;

namespace {

// The server program is looked up beside the running test program, so the working directory does
// not matter.
fs::path program_dir() {
#ifdef _WIN32
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  return fs::path(path).parent_path();
#else
  return fs::canonical("/proc/self/exe").parent_path();
#endif
}

std::vector<std::string> g_reports;
int collect(const char*, int, const char*, int, const char* text) {
  g_reports.push_back(text);
  return 1;
}

class LocalStart : public testing::Test {
 protected:
  // One root directory serves the whole suite. It is static because SetUpTestSuite runs before any
  // test object exists.
  static qortest::TempDir* root;
  static void SetUpTestSuite() {
#ifdef _WIN32
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
#endif
    root = new qortest::TempDir;
    fs::create_directories(root->path() / "lib");
    // Each line gives a server name, the letter s and the program's path. The path for "nothing"
    // is never created. The unnamed stream closes at the end of the statement, so the file is
    // complete before the first test reads it.
    std::ofstream(root->path() / "lib/ipc_info")
        << "echo s " << (program_dir() / QOR_ECHO_SERVER).string() << "\n"
        << "nothing s " << (root->path() / "missing.exe").string() << "\n";
  }
  void SetUp() override {
    set_qor_root(root->path().string().c_str());
    g_reports.clear();
    log_set_message_hook(collect);
  }
  void TearDown() override { log_set_message_hook(nullptr); }

  // Texts go out on channel[1] and replies come in on channel[0]. The NUL is sent too, so "hello"
  // is 6 bytes and comes back as "echo:hello"; the second text shows that both sides are still in
  // step. An ASSERT in here leaves only this helper, not the calling test.
  static void round_trip(STREAM* channel[2]) {
    for (const char* text : {"hello", "second text"}) {
      ASSERT_GE(swrite(text, static_cast<long>(std::strlen(text) + 1), channel[1]), 0);
      ASSERT_EQ(sflush(channel[1]), 0);
      char reply[64];
      ASSERT_EQ(sgetstr(channel[0], reply), 0);
      EXPECT_EQ(std::string(reply), std::string("echo:") + text);
    }
    swrite("quit", 5, channel[1]);
    sflush(channel[1]);
    sclose(channel[1]);
    sclose(channel[0]);
  }
};
qortest::TempDir* LocalStart::root = nullptr;

TEST_F(LocalStart, ServerConnectsBack) {
  STREAM* channel[2] = {};
  std::uint32_t flags = 0;
  ASSERT_EQ(ipc_open_server("echo", channel, 0, 0, nullptr, &flags), 0) << ipc_get_message();
  EXPECT_EQ(flags, IPC_CLIENT | IPC_LOCAL | IPC_SOCKET);
  // The flags stored with the stream must agree with those returned through the parameter.
  EXPECT_EQ(IpcGetChannelFlags(channel[0]), static_cast<long>(flags));
  round_trip(channel);
}

TEST_F(LocalStart, ForeignPeerIsRefused) {
  STREAM* channel[2] = {};
  const char* extra[] = {"foreign-first"};
  ASSERT_EQ(ipc_open_server("echo", channel, 0, 1, extra, nullptr), 0) << ipc_get_message();
  bool refused = false;
  for (const std::string& r : g_reports)
    refused |= r.find("Connection for 'echo' from '") != std::string::npos &&
               r.find("127.0.0.2' refused: not an address of this host") != std::string::npos;
  EXPECT_TRUE(refused);
  round_trip(channel);
}

TEST_F(LocalStart, ServerThatNeverConnects) {
  // Shortens the wait for a server that never connects; it must be set before the start and is
  // removed right after it.
  qortest::set_env("IPC_ACCEPT_TIMEOUT", "1");
  STREAM* channel[2] = {};
  const char* extra[] = {"exit-first"};
  EXPECT_EQ(ipc_open_server("echo", channel, 0, 1, extra, nullptr), -1);
  qortest::unset_env("IPC_ACCEPT_TIMEOUT");
  EXPECT_EQ(ipc_get_message_class(), IPC_MSG_CONFIG);
  EXPECT_NE(std::string(ipc_get_message()).find("SockAccept for 'echo' failed (error "),
            std::string::npos)
      << ipc_get_message();
  // A failed start must not leave a channel behind in the client's list.
  EXPECT_EQ(ipc_client_channels(), nullptr);
}

TEST_F(LocalStart, MissingProgram) {
  STREAM* channel[2] = {};
  EXPECT_EQ(ipc_open_server("nothing", channel, 0, 0, nullptr, nullptr), -1);
  EXPECT_EQ(ipc_get_message_class(), IPC_MSG_CONFIG);
  // "nothing" is the server's name from ipc_info here, not a word of the message.
  EXPECT_NE(std::string(ipc_get_message()).find("nothing path '"), std::string::npos);
}

}  // namespace
