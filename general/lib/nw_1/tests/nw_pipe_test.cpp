// The named-pipe channel under Wine: a server program (nw_pipe_server,
// built from our own ipc_server_attach) started with the pipe's number
// connects; its command line is pinned; a server that ends first, a pipe
// name already taken and another process that connects first.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "al_envpath.h"
#include "al_init.h"
#include "al_log.h"
#include "al_stream.h"
#include "ipc_pipe.h"
#include "nw_ipc.h"
#include "qortest.h"

namespace fs = std::filesystem;

namespace {

// The server program is looked up beside the running test executable, so the result does not
// depend on the current directory.
fs::path program_dir() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  return fs::path(path).parent_path();
}

std::vector<std::string> g_reports;
int collect(const char*, int, const char*, int, const char* text) {
  g_reports.push_back(text);
  return 1;
}

// Matches a substring of a single report, so text split over two reports is not found.
bool reported(const std::string& part) {
  for (const std::string& r : g_reports)
    if (r.find(part) != std::string::npos) return true;
  return false;
}

// The suite shares one root directory, whose lib/ipc_info maps the names "pipe" and "pipem" to the
// server program. The login name and message hook are set anew for each test and reset after it,
// so reports never carry over.
class Pipe : public testing::Test {
 protected:
  static qortest::TempDir* root;
  static void SetUpTestSuite() {
    root = new qortest::TempDir;
    fs::create_directories(root->path() / "lib");
    std::string server = (program_dir() / QOR_PIPE_SERVER).string();
    std::ofstream(root->path() / "lib/ipc_info") << "pipe p " << server << "\n"
                                                 << "pipem m " << server << "\n";
  }
  void SetUp() override {
    set_qor_root(root->path().string().c_str());
    // A fixed login name makes the "pipe+(tester:" prefix of the started command line predictable.
    ipc_seam_set_login_name("tester");
    g_reports.clear();
    log_set_message_hook(collect);
  }
  void TearDown() override {
    log_set_message_hook(nullptr);
    ipc_seam_set_login_name(nullptr);
  }

  // Sends on channel[1] and reads on channel[0]. The terminating NUL is sent too, because the
  // server reads up to it, and the flush pushes the text out before this side waits for the reply.
  static std::string ask(STREAM* channel[2], const char* text) {
    EXPECT_GE(swrite(text, static_cast<long>(std::strlen(text) + 1), channel[1]), 0);
    EXPECT_EQ(sflush(channel[1]), 0);
    char reply[2048];
    if (sgetstr(channel[0], reply) != 0) return "<no reply>";
    return reply;
  }
  static void finish(STREAM* channel[2]) {
    EXPECT_EQ(ask(channel, "hello"), "echo:hello");
    // Five bytes are the four letters and the NUL that ends the server's read.
    swrite("quit", 5, channel[1]);
    sflush(channel[1]);
    sclose(channel[1]);
    sclose(channel[0]);
  }
};
qortest::TempDir* Pipe::root = nullptr;

// The SID of the user running this process.
std::vector<unsigned char> own_sid() {
  HANDLE token;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  unsigned char buffer[256];
  DWORD length = 0;
  GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length);
  CloseHandle(token);
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
  auto* p = static_cast<unsigned char*>(sid);
  // The SID lies inside the local buffer, so its bytes are copied out before the function returns.
  return std::vector<unsigned char>(p, p + GetLengthSid(sid));
}

TEST_F(Pipe, RoundTripWithItsCommandLine) {
  // Asking for the counter uses one up, so the next open gets the value after it: if 7 is
  // returned, the command line must carry 8. No other pipe may be opened in between.
  int counter = ipc_pipe_next_counter() + 1;
  STREAM* channel[2] = {};
  std::uint32_t flags = 0;
  const char* extra[] = {"plain"};
  ASSERT_EQ(ipc_open_server("pipe", channel, 0, 1, extra, &flags), 0) << ipc_get_message();
  EXPECT_EQ(flags, IPC_CLIENT | IPC_LOCAL | IPC_PIPE);
  EXPECT_EQ(IpcGetChannelFlags(channel[0]), static_cast<long>(flags));
  std::string pid = std::to_string(GetCurrentProcessId());
  std::string ident = *al_identity() ? std::string("<") + al_identity() + ">" : "";
  // With process id 1234, counter 8 and no identity this is "pipe+(tester:1234/PIPE) 1234 <flags>
  // 8 0 plain", which puts the extra argument in the server's argv[5].
  EXPECT_EQ(ask(channel, "cmdline"), "pipe+(tester:" + pid + "/PIPE" + ident + ") " + pid + " " +
                                         std::to_string(flags) + " " + std::to_string(counter) +
                                         " 0 plain");

  // The pipe's DACL names this user only.
  IpcChannel* c = ipc_stream_channel(channel[0]);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->peer_pid, 0);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(GetSecurityInfo(reinterpret_cast<HANDLE>(c->in_handle), SE_KERNEL_OBJECT,
                            DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd),
            static_cast<DWORD>(ERROR_SUCCESS));
  // A null DACL would grant everyone access, so it must be ruled out before the entries are
  // counted.
  ASSERT_NE(dacl, nullptr);
  ASSERT_EQ(dacl->AceCount, 1);
  ACCESS_ALLOWED_ACE* ace = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, reinterpret_cast<void**>(&ace)));
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  std::vector<unsigned char> sid = own_sid();
  // SidStart is the first part of the SID stored within the entry, so its address serves as the
  // SID's.
  EXPECT_TRUE(EqualSid(&ace->SidStart, sid.data()));
  // Both dacl and ace point into this descriptor, so it is freed only after their last use.
  LocalFree(sd);
  finish(channel);
}

TEST_F(Pipe, ProtocolMIsThePipeToo) {
  STREAM* channel[2] = {};
  std::uint32_t flags = 0;
  ASSERT_EQ(ipc_open_server("pipem", channel, 0, 0, nullptr, &flags), 0) << ipc_get_message();
  EXPECT_EQ(flags & IPC_PIPE, static_cast<std::uint32_t>(IPC_PIPE));
  finish(channel);
}

TEST_F(Pipe, ServerEndingFirstIsReported) {
  STREAM* channel[2] = {};
  // The server returns before it attaches, so the open can only end by noticing that the process
  // is gone.
  const char* extra[] = {"exit-first"};
  EXPECT_EQ(ipc_open_server("pipe", channel, 0, 1, extra, nullptr), -1);
  EXPECT_EQ(ipc_get_message_class(), IPC_MSG_CONFIG);
  std::string message = ipc_get_message();
  EXPECT_NE(message.find("Started process (pipe+(tester:"), std::string::npos) << message;
  EXPECT_NE(message.find(" exit-first) stopped without connecting to Named Pipe"),
            std::string::npos)
      << message;
  EXPECT_EQ(ipc_client_channels(), nullptr);
}

TEST_F(Pipe, NameTakenByAnotherIsRefused) {
  int counter = ipc_pipe_next_counter() + 1;
  std::string name = ipc_pipe_name(GetCurrentProcessId(), counter);
  // One instance is the maximum here, so a second pipe of this name cannot be created while the
  // handle stays open. It is therefore closed only after the open has failed.
  HANDLE squatter =
      CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(squatter, INVALID_HANDLE_VALUE);
  STREAM* channel[2] = {};
  EXPECT_EQ(ipc_open_server("pipe", channel, 0, 0, nullptr, nullptr), -1);
  EXPECT_NE(std::string(ipc_get_message()).find(": cannot create a WIN32 pipe connection"),
            std::string::npos)
      << ipc_get_message();
  EXPECT_EQ(ipc_client_channels(), nullptr);
  CloseHandle(squatter);
}

TEST_F(Pipe, ProcessConnectingFirstIsRefused) {
  int counter = ipc_pipe_next_counter() + 1;
  std::string name = ipc_pipe_name(GetCurrentProcessId(), counter);
  std::string go_name = "Local\\qor_np_go_" + std::to_string(GetCurrentProcessId());
  // Created before the server starts, so that the server can find it by name. Manual reset keeps
  // it signalled even if the server begins to wait after it was set.
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, go_name.c_str());
  ASSERT_NE(go, nullptr);
  std::atomic<bool> connected{false}, dropped{false};
  std::thread intruder([&] {
    // The pipe does not exist until the open below creates it, so the connection is retried, up to
    // 2000 times with 5 ms pauses.
    for (int i = 0; i < 2000 && !connected; ++i) {
      HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        Sleep(5);
        continue;
      }
      connected = true;
      for (int k = 0; k < 2000; ++k) {
        DWORD available = 0;
        // Peeking neither blocks nor consumes data, and it fails once the other end has
        // disconnected this client, which is how the refusal is seen.
        if (!PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) {
          dropped = true;
          break;
        }
        Sleep(5);
      }
      CloseHandle(h);
    }
    // Set even when no connection succeeded, so the server need not sit out its 20 seconds.
    SetEvent(go);
  });
  STREAM* channel[2] = {};
  const char* extra[] = {"wait-go"};
  int r = ipc_open_server("pipe", channel, 0, 1, extra, nullptr);
  // Joined before the assertion below, which may return early: destroying a running thread object
  // would end the program. The thread also uses the event handle, so that is closed afterwards.
  intruder.join();
  CloseHandle(go);
  ASSERT_EQ(r, 0) << ipc_get_message();
  EXPECT_TRUE(connected);
  EXPECT_TRUE(dropped);
  EXPECT_TRUE(reported("refused: not the started process"));
  finish(channel);
}

TEST_F(Pipe, ServerSideWithBadArguments) {
  STREAM* channel[2] = {};
  // The list ends after the flags, so the counter is absent.
  const char* missing[] = {"srv", "1", "577", nullptr};
  EXPECT_EQ(ipc_pipe_server_attach(missing, IPC_PIPE | IPC_SERVER, channel), -1);
  EXPECT_TRUE(reported("srv: the pipe's arguments are missing"));
  // A counter out of range and a parent without pipes name no pipe.
  const char* hostile[] = {"srv", "1", "577", "99999999999999999999", "0", nullptr};
  EXPECT_EQ(ipc_pipe_server_attach(hostile, IPC_PIPE | IPC_SERVER, channel), -1);
  // The twenty-digit counter yields the suffix 000, and error 2 is Windows' file-not-found code.
  EXPECT_TRUE(reported("srv: CreateFile( \"\\\\.\\pipe\\TolmX1.000\" ) failed (error 2)"));
  EXPECT_EQ(ipc_server_channels(), nullptr);
}

}  // namespace
