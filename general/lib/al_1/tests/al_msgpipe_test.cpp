// The message pipe: the header, its checks and the name; under Wine a round
// trip with a client in a child process, refused messages and the
// reconnect after each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "al_log.h"
#include "al_msgpipe.h"
#include "qortest.h"

#ifdef _WIN32
#include <windows.h>
// Security declarations after windows.h.
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#endif

using ::testing::HasSubstr;

namespace {

TEST(MsgPipe, HeaderIsBigEndian) {
  unsigned char bytes[16];
  msg_pipe_put_header(bytes, {1, 7, 0x01020304u, 0xA0B0C0D0u});
  const unsigned char expected[16] = {0, 0, 0, 1, 0, 0, 0, 7, 1, 2, 3, 4, 0xA0, 0xB0, 0xC0, 0xD0};
  EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
  MsgPipeHeader back = msg_pipe_get_header(bytes);
  EXPECT_EQ(back.version, 1u);
  EXPECT_EQ(back.type, 7u);
  EXPECT_EQ(back.pid, 0x01020304u);
  EXPECT_EQ(back.length, 0xA0B0C0D0u);
}

TEST(MsgPipe, ReceivedLengthIsCheckedBeforeCopying) {
  const struct {
    MsgPipeHeader header;
    std::size_t received, size;
    int result;
  } cases[] = {
      {{1, 0, 1, 5}, 21, 64, 0},           {{1, 0, 1, 0}, 16, 0, 0},
      {{1, 0, 1, 5}, 10, 64, 1},            // shorter than the header
      {{2, 0, 1, 5}, 21, 64, 2},            // version 2
      {{1, 0, 1, 100}, 20, 64, 3},          // claims more than arrived
      {{1, 0, 1, 0xFFFFFFFFu}, 20, 64, 3},  // a huge length
      {{1, 0, 1, 2}, 20, 64, 3},            // claims less than arrived
      {{1, 0, 1, 50}, 66, 40, 4},           // more than the caller's buffer
  };
  for (const auto& c : cases)
    EXPECT_EQ(msg_pipe_check(c.header, c.received, c.size), c.result)
        << c.header.version << " " << c.header.length << " " << c.received;
}

TEST(MsgPipe, NameCarriesThePid) {
  char name[64];
  EXPECT_STREQ(msg_pipe_name(1234, name, sizeof name), "\\\\.\\pipe\\tolmMsgPipe.1234");
  char small[8];
  EXPECT_STREQ(msg_pipe_name(1234, small, sizeof small), "\\\\.\\pip");
}

#ifdef _WIN32
// ---- Under Wine --------------------------------------------------------------------------

CRITICAL_SECTION g_lock;
HANDLE g_arrived = nullptr;
struct Received {
  int result;
  int type;
  std::string data;
};
std::vector<Received> g_received;
std::vector<std::string> g_reports;

int note_report(const char*, int, const char*, int, const char* text) {
  EnterCriticalSection(&g_lock);
  g_reports.push_back(text);
  LeaveCriticalSection(&g_lock);
  return 0;
}

void on_client(TolmMsgPipe* pipe) {
  char buffer[64];
  int type = -1;
  int r = RcvTolmMsgFromPipe(pipe, &type, buffer, sizeof buffer);
  EnterCriticalSection(&g_lock);
  g_received.push_back({r, type, r == 0 ? std::string(buffer, tolm_msg_pipe_received(pipe)) : ""});
  LeaveCriticalSection(&g_lock);
  SetEvent(g_arrived);
}

// Writes one raw message to the pipe of PID and waits until the server has
// dealt with it and dropped the connection.
bool send_raw(int pid, const MsgPipeHeader& header, const std::string& data) {
  char name[64];
  msg_pipe_name(pid, name, sizeof name);
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    WaitNamedPipeA(name, 200);
    h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(h, &mode, nullptr, nullptr);
  std::string message(16, '\0');
  msg_pipe_put_header(reinterpret_cast<unsigned char*>(&message[0]), header);
  message += data;
  DWORD n = 0;
  bool ok = WriteFile(h, message.data(), static_cast<DWORD>(message.size()), &n, nullptr) != 0;
  // The server never answers: the read ends when it disconnects us.
  char byte;
  ReadFile(h, &byte, 1, &n, nullptr);
  CloseHandle(h);
  return ok;
}

QORTEST_CHILD(pipe_client) {
  int server = std::stoi(args.at(0));
  uint32_t self = GetCurrentProcessId();
  if (!send_raw(server, {1, 5, self + 1, 3}, "abc")) return 2;              // someone else's pid
  if (!send_raw(server, {2, 5, self, 3}, "abc")) return 3;                  // version 2
  if (!send_raw(server, {1, 5, self, 100}, "abc")) return 4;                // a length that lies
  if (!send_raw(server, {1, 5, self, 70}, std::string(70, 'x'))) return 5;  // too large
  TolmMsgPipe* pipe = nullptr;
  for (int attempt = 0; attempt < 100 && !pipe; ++attempt) {
    char name[64];
    WaitNamedPipeA(msg_pipe_name(server, name, sizeof name), 200);
    pipe = OpenTolmMsgPipe(server);
  }
  if (!pipe) return 6;
  if (SendTolmMsgToPipe(pipe, 42, "hello", 5) != 0) return 7;
  if (close_msg_pipe(pipe)) return 8;
  return 0;
}

TEST(MsgPipeWine, RoundTripRefusalsAndReconnect) {
  InitializeCriticalSection(&g_lock);
  g_arrived = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  log_set_message_hook(note_report);
  ASSERT_TRUE(CreateTolmMsgPipe(true, on_client));
  ASSERT_NE(tolm_msg_pipe_server(), nullptr);
  qortest::ChildProcess child =
      qortest::start_child("pipe_client", {std::to_string(GetCurrentProcessId())});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.wait(), 0);
  for (int i = 0; i < 100; ++i) {
    EnterCriticalSection(&g_lock);
    std::size_t n = g_received.size();
    LeaveCriticalSection(&g_lock);
    if (n >= 5) break;
    WaitForSingleObject(g_arrived, 100);
  }
  EXPECT_FALSE(close_msg_pipe(tolm_msg_pipe_server()));
  log_set_message_hook(nullptr);
  ASSERT_EQ(g_received.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_received[static_cast<std::size_t>(i)].result, -1) << i;
  EXPECT_EQ(g_received[4].result, 0);
  EXPECT_EQ(g_received[4].type, 42);
  EXPECT_EQ(g_received[4].data, "hello");
  std::string reports;
  for (const std::string& r : g_reports) reports += r + "|";
  EXPECT_THAT(reports, HasSubstr("claims process"));
  EXPECT_THAT(reports,
              HasSubstr("Wrong version used for IPC messaging. Expected version 1, but got 2|"));
  EXPECT_THAT(reports, HasSubstr("gives 100 data bytes, but 3 arrived"));
  EXPECT_THAT(reports, HasSubstr("larger than the 64 bytes expected"));
  g_reports.clear();
  g_received.clear();
  CloseHandle(g_arrived);
  DeleteCriticalSection(&g_lock);
}

// A pipe of this process's name that someone else made first: the server
// end is refused instead of sharing the name with the squatter.
TEST(MsgPipeWine, ANameTakenFirstIsRefused) {
  char name[64];
  msg_pipe_name(static_cast<int>(GetCurrentProcessId()), name, sizeof name);
  HANDLE squatter = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 4, 4096, 4096, 0,
                                     nullptr);
  ASSERT_NE(squatter, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(CreateTolmMsgPipe(true, on_client));
  EXPECT_EQ(tolm_msg_pipe_server(), nullptr);
  CloseHandle(squatter);
}

// The client end lets the server identify the sender, never act as it.
QORTEST_CHILD(pipe_identify) {
  int server = std::stoi(args.at(0));
  TolmMsgPipe* pipe = nullptr;
  for (int attempt = 0; attempt < 100 && !pipe; ++attempt) {
    char name[64];
    WaitNamedPipeA(msg_pipe_name(server, name, sizeof name), 200);
    pipe = OpenTolmMsgPipe(server);
  }
  if (!pipe) return 2;
  if (SendTolmMsgToPipe(pipe, 7, "id", 2) != 0) return 3;
  // Until the server has looked at who sent it.
  HANDLE done = OpenEventA(SYNCHRONIZE, FALSE, args.at(1).c_str());
  if (done) WaitForSingleObject(done, 10000);
  if (done) CloseHandle(done);
  close_msg_pipe(pipe);
  return 0;
}

TEST(MsgPipeWine, TheClientEndIsForIdentificationOnly) {
  char name[64];
  msg_pipe_name(static_cast<int>(GetCurrentProcessId()) + 1000000, name, sizeof name);
  HANDLE server = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_WAIT, 1,
                                   4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const std::string done_name = "Local\\qor_msgpipe_identified_" + std::to_string(GetCurrentProcessId());
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, done_name.c_str());
  ASSERT_NE(done, nullptr);
  qortest::ChildProcess child = qortest::start_child(
      "pipe_identify", {std::to_string(GetCurrentProcessId() + 1000000), done_name});
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED);
  char message[64];
  DWORD got = 0;
  ReadFile(server, message, sizeof message, &got, nullptr);
  const bool impersonated = ImpersonateNamedPipeClient(server) != 0;
  HANDLE token = nullptr;
  const bool opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
  SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
  DWORD size = 0;
  if (opened) GetTokenInformation(token, TokenImpersonationLevel, &level, sizeof level, &size);
  if (impersonated) RevertToSelf();
  if (token) CloseHandle(token);
  SetEvent(done);
  EXPECT_EQ(child.wait(), 0);
  CloseHandle(done);
  DisconnectNamedPipe(server);
  CloseHandle(server);
  ASSERT_TRUE(impersonated);
  ASSERT_TRUE(opened);
  // Wine gives a pipe's server the impersonation level whatever quality of
  // service the client asked for; Windows gives what was asked.
  if (level == SecurityImpersonation && GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version"))
    GTEST_SKIP() << "Wine does not keep the client's impersonation level on named pipes";
  EXPECT_EQ(level, SecurityIdentification);
}

TEST(MsgPipeWine, APidWithoutAPipe) {
  InitializeCriticalSection(&g_lock);
  log_set_message_hook(note_report);
  // Process ids are multiples of 4: this one is never a process.
  // (The reporter drops one trailing newline of a text.)
  EXPECT_EQ(OpenTolmMsgPipe(999999), nullptr);
  log_set_message_hook(nullptr);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0],
            "No instances of pipename \\\\.\\pipe\\tolmMsgPipe.999999 exist. Messaging to pid "
            "999999 not possible.");
  g_reports.clear();
  DeleteCriticalSection(&g_lock);
}

QORTEST_CHILD(pipe_disabled) {
  qortest::set_env("NO_IPC_MESSAGING", "1");
  InitializeCriticalSection(&g_lock);
  log_set_message_hook(note_report);
  if (CreateTolmMsgPipe(false, on_client)) return 2;
  if (OpenTolmMsgPipe(static_cast<int>(GetCurrentProcessId())) != nullptr) return 3;
  if (g_reports.size() != 1 ||
      g_reports[0] != "IPC messaging is disabled by resource 'no_ipc_messaging'")
    return 4;
  // Forced, the pipe is made all the same.
  if (!CreateTolmMsgPipe(true, on_client)) return 5;
  return close_msg_pipe(tolm_msg_pipe_server()) ? 6 : 0;
}

HANDLE g_release = nullptr;
void hold_client(TolmMsgPipe*) { WaitForSingleObject(g_release, 10000); }

// Writes the SIDs of the pipe's access list, one a line, to the file of
// the first argument; the second argument is TOLM_MSG_PIPE_ACCOUNTS.
QORTEST_CHILD(pipe_dacl) {
  qortest::set_env("TOLM_MSG_PIPE_ACCOUNTS", args.at(1));
  g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!CreateTolmMsgPipe(true, hold_client)) return 2;
  char name[64];
  msg_pipe_name(static_cast<int>(GetCurrentProcessId()), name, sizeof name);
  HANDLE h = CreateFileA(name, READ_CONTROL | GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 3;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(h, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                      nullptr, &sd) != ERROR_SUCCESS ||
      !dacl)
    return 4;
  std::FILE* out = std::fopen(args.at(0).c_str(), "wb");
  for (WORD i = 0; out && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    GetAce(dacl, i, &ace);
    char* sid = nullptr;
    ConvertSidToStringSidA(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &sid);
    std::fprintf(out, "%s %08lx\n", sid ? sid : "?",
                 static_cast<unsigned long>(static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask));
    LocalFree(sid);
  }
  if (out) std::fclose(out);
  LocalFree(sd);
  CloseHandle(h);
  SetEvent(g_release);
  return close_msg_pipe(tolm_msg_pipe_server()) ? 5 : 0;
}

TEST(MsgPipeWine, AccessListNamesTheEnvironmentsAccounts) {
  qortest::TempDir dir;
  std::string notes = (dir.path() / "acl").string();
  // Without the setting: Authenticated Users may read and write.
  ASSERT_EQ(qortest::run_child("pipe_dacl", {notes, ""}), 0);
  std::ifstream in(notes);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(text, HasSubstr("S-1-5-18 "));
  EXPECT_THAT(text, HasSubstr("S-1-5-32-544 "));
  EXPECT_THAT(text, HasSubstr("S-1-5-11 "));
  EXPECT_EQ(text.find("S-1-1-0 "), std::string::npos);  // never Everyone
  // With it: the named accounts instead.
  ASSERT_EQ(qortest::run_child("pipe_dacl", {notes, "Users"}), 0);
  std::ifstream again(notes);
  text.assign((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_THAT(text, HasSubstr("S-1-5-32-545 "));
  EXPECT_EQ(text.find("S-1-5-11 "), std::string::npos) << text;
  EXPECT_EQ(text.find("S-1-1-0 "), std::string::npos);
}

TEST(MsgPipeWine, SwitchedOffByTheResource) { EXPECT_EQ(qortest::run_child("pipe_disabled"), 0); }
#endif

}  // namespace
