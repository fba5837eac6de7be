// The process IO table under Wine: registration rules, the handle-waiting
// mode (buffered input first, overlapped reads that complete at once, the
// 64-handle limit, timers inside the wait) and, in child processes because
// the mode is chosen once per process, the select mode and the overflow.
#include <winsock2.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "al_log.h"
#include "al_stream.h"
#include "al_timer.h"
#include "nw_iotable.h"
#include "nw_ipc.h"
#include "nw_sock.h"
#include "qortest.h"

namespace {

std::vector<std::string> g_reports;
int collect(const char*, int, const char*, int, const char* text) {
  g_reports.push_back(text);
  return 1;
}

// A connected pair of loopback sockets.
struct SocketPair {
  SOCKET a = INVALID_SOCKET, b = INVALID_SOCKET;
  SocketPair() {
    SOCKET l = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    bind(l, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(l, 1);
    getsockname(l, reinterpret_cast<sockaddr*>(&addr), &len);
    a = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    connect(a, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    b = accept(l, nullptr, nullptr);
    closesocket(l);
  }
  ~SocketPair() {
    if (a != INVALID_SOCKET) closesocket(a);
    if (b != INVALID_SOCKET) closesocket(b);
  }
};

long read_proc(IpcChannel* c, void* buffer, long size) {
  return IpcSelectEnabled() ? recv(static_cast<SOCKET>(c->in_handle), static_cast<char*>(buffer),
                                   static_cast<int>(size), 0)
                            : ipc_overlapped_read(c, buffer, size);
}
long write_proc(IpcChannel* c, const void* data, long size) {
  return send(static_cast<SOCKET>(c->out_handle), static_cast<const char*>(data),
              static_cast<int>(size), 0);
}
int close_proc(IpcChannel*) { return 0; }

// A client channel over socket S (which the pair still owns).
IpcChannel* channel_over(SOCKET s) {
  IpcChannel* c = ipc_new_channel(IPC_CLIENT | IPC_SOCKET, read_proc, write_proc, close_proc);
  if (c) c->in_handle = c->out_handle = static_cast<std::intptr_t>(s);
  return c;
}

void close_channel(IpcChannel* c) {
  sclose(c->in);
  sclose(c->out);
}

// What a callback saw.
struct Seen {
  int calls = 0;
  std::string data;
};

void read_all(std::intptr_t object, void* user_data) {
  auto* seen = static_cast<Seen*>(user_data);
  ++seen->calls;
  STREAM* s = reinterpret_cast<STREAM*>(object);
  while (IpcStreamReady(s)) {
    int ch = sgetc(s);
    if (ch < 0) break;
    seen->data += static_cast<char>(ch);
  }
}

void count_call(std::intptr_t, void* user_data) { ++static_cast<Seen*>(user_data)->calls; }

class IoTable : public testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    IpcClearTable();
    g_reports.clear();
    log_set_message_hook(collect);
  }
  void TearDown() override {
    IpcClearTable();
    log_set_message_hook(nullptr);
  }
  bool reported(const std::string& text) const {
    for (const std::string& r : g_reports)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(IoTable, RegistrationRules) {
  SocketPair pair;
  IpcChannel* c = channel_over(pair.a);
  ASSERT_NE(c, nullptr);
  Seen first, second;
  ASSERT_EQ(IpcAddInputStream(count_call, c->in, &first), 0);
  ASSERT_EQ(IpcAddInputStream(read_all, c->in, &second), 0);
  EXPECT_EQ(IpcTableCount(), 1);
  HANDLE e1 = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE e2 = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_EQ(IpcAddObject(reinterpret_cast<std::intptr_t>(e1), nullptr, count_call, &first), 0);
  EXPECT_EQ(IpcAddObject(-1, nullptr, count_call, &first), 0);  // ignored
  EXPECT_EQ(IpcTableCount(), 2);
  // A freed entry is used again before the table grows.
  IpcRemoveInputStream(c->in);
  EXPECT_EQ(IpcTableCount(), 1);
  ASSERT_EQ(IpcAddObject(reinterpret_cast<std::intptr_t>(e2), nullptr, count_call, &first), 0);
  EXPECT_EQ(IpcTableCount(), 2);
  // Handle-waiting mode refuses the socket entries, with their texts.
  EXPECT_EQ(IpcAddInputFd(static_cast<std::intptr_t>(pair.b), count_call, nullptr), -1);
  EXPECT_TRUE(reported("Invalid to use IpcAddInputFd() without calling EnableSelect()"));
  EXPECT_EQ(IpcAddOutputFd(static_cast<std::intptr_t>(pair.b), nullptr), -1);
  EXPECT_TRUE(reported("Invalid to use IpcAddOutputFd() without calling EnableSelect()"));
  EXPECT_EQ(IpcTableCount(), 2);
  // Second registration of the stream: the new callback is the one called.
  ASSERT_EQ(IpcAddInputStream(count_call, c->in, &first), 0);
  ASSERT_EQ(IpcAddInputStream(read_all, c->in, &second), 0);
  ASSERT_EQ(send(pair.b, "x", 1, 0), 1);
  first.calls = 0;
  EXPECT_GE(IpcWait(2000000), 1);
  EXPECT_EQ(second.data, "x");
  EXPECT_EQ(first.calls, 0);
  close_channel(c);
  EXPECT_EQ(IpcTableCount(), 2);  // the closed stream left the table
  CloseHandle(e1);
  CloseHandle(e2);
}

TEST_F(IoTable, BufferedInputFirst) {
  SocketPair pair;
  IpcChannel* c = channel_over(pair.a);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(send(pair.b, "abc", 3, 0), 3);
  // One byte read: the rest waits in the stream's buffer.
  ASSERT_EQ(sgetc(c->in), 'a');
  ASSERT_GT(c->in->rcnt, 0);
  Seen seen;
  ASSERT_EQ(IpcAddInputStream(read_all, c->in, &seen), 0);
  // An object that never fires: only the buffered bytes can end the wait.
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Seen object_seen;
  ASSERT_EQ(IpcAddObject(reinterpret_cast<std::intptr_t>(never), nullptr, count_call, &object_seen),
            0);
  EXPECT_EQ(IpcWait(-1), 1);
  EXPECT_EQ(seen.data.substr(0, 2), "bc");
  close_channel(c);
  CloseHandle(never);
}

TEST_F(IoTable, ReadCompletingAtOnceIsServedWithoutWaiting) {
  SocketPair pair;
  IpcChannel* c = channel_over(pair.a);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(send(pair.b, "hello", 5, 0), 5);
  Sleep(50);  // let the bytes arrive before the read starts
  Seen seen;
  ASSERT_EQ(IpcAddInputStream(read_all, c->in, &seen), 0);
  EXPECT_GE(IpcWait(5000000), 1);
  EXPECT_EQ(seen.data, "hello");
  // Nothing more: a short wait times out.
  EXPECT_EQ(IpcWait(20000), 0);
  // Data arriving during the wait signals the pending read.
  ASSERT_EQ(send(pair.b, "more", 4, 0), 4);
  EXPECT_GE(IpcWait(5000000), 1);
  EXPECT_EQ(seen.data, "hellomore");
  close_channel(c);
}

TEST_F(IoTable, SixtyFourHandlesAtMost) {
  std::vector<HANDLE> events;
  for (int i = 0; i < 65; ++i) events.push_back(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  Seen seen;
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(IpcAddObject(reinterpret_cast<std::intptr_t>(events[i]), nullptr, count_call, &seen),
              0);
  SetEvent(events[63]);
  EXPECT_EQ(IpcWait(1000000), 64);  // the index plus 1
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(IpcWait(1000), 0);
  ASSERT_EQ(IpcAddObject(reinterpret_cast<std::intptr_t>(events[64]), nullptr, count_call, &seen),
            0);
  EXPECT_EQ(IpcWait(1000), -1);
  EXPECT_TRUE(reported(
      "Wait4MultipleObjects() can only handle 64 objects (MAXIMUM_WAIT_OBJECTS as defined at OS "
      "level).\nCurrently 65 objects have been registered. Abort."));
  for (HANDLE h : events) CloseHandle(h);
}

bool always_ready(std::intptr_t, void*) { return true; }

TEST_F(IoTable, PreparationAndEvents) {
  std::intptr_t event = IpcCreateEvent();
  ASSERT_NE(event, -1);
  Seen seen;
  ASSERT_EQ(IpcAddObject(event, nullptr, count_call, &seen), 0);
  IpcSignal(event);
  EXPECT_EQ(IpcWait(1000000), 1);
  EXPECT_EQ(IpcWait(1000), 0);  // auto-reset
  IpcRemoveObject(event);
  IpcCloseEvent(event);
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_EQ(IpcAddObject(reinterpret_cast<std::intptr_t>(never), always_ready, count_call, &seen),
            0);
  seen.calls = 0;
  EXPECT_EQ(IpcWait(-1), 1);
  EXPECT_EQ(seen.calls, 1);
  CloseHandle(never);
}

int g_fired = 0;
void fire(AlTimer*) { ++g_fired; }

TEST_F(IoTable, TimersInsideTheWait) {
  timer_init();
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Seen seen;
  ASSERT_EQ(IpcAddObject(reinterpret_cast<std::intptr_t>(never), nullptr, count_call, &seen), 0);
  g_fired = 0;
  ASSERT_GT(timer_create(1, 30, AL_TIMER_ALARM, 0, fire), 0);
  // Without a limit of its own the wait ends when the timer is due.
  EXPECT_EQ(IpcWait(-1), 0);
  EXPECT_EQ(g_fired, 1);
  EXPECT_GE(ipc_last_wait_us(), 0);
  EXPECT_LE(ipc_last_wait_us(), 30000);
  // A timer far ahead clamps the wait to the longest positive one, never a
  // negative (endless or failing) count.
  int later = timer_create(1, 3 * 3600 * 1000, AL_TIMER_ALARM, 0, fire);
  ASSERT_GT(later, 0);
  SetEvent(never);
  EXPECT_EQ(IpcWait(-1), 1);
  EXPECT_EQ(ipc_last_wait_us(), INT_MAX);
  timer_kill(later);
  CloseHandle(never);
  timer_exit();
}

// ---- Child processes ------------------------------------------------------------------

QORTEST_CHILD(nw_overflow) {
  for (int i = 1; i <= IPC_TABLE_MAX; ++i)
    if (IpcAddObject(i * 4, nullptr, nullptr, nullptr) != 0) return 90;
  IpcAddObject(9999 * 4, nullptr, nullptr, nullptr);
  return 0;  // not reached: the 513th entry ends the process
}

TEST(IoTableExit, OverflowExitsWithOne) { EXPECT_EQ(qortest::run_child("nw_overflow"), 1); }

// A reader that takes the end of the data as a lost connection, as the
// socket channels' readers do.
void read_or_lose(std::intptr_t object, void*) {
  STREAM* s = reinterpret_cast<STREAM*>(object);
  char buffer[64];
  if (sread(buffer, 1, s) <= 0) ipc_channel_lost(ipc_stream_channel(s));
}

// A connection reset under a pending overlapped read: the client side
// ends the process with exit code 1.
QORTEST_CHILD(nw_lost_read) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SocketPair pair;
  IpcChannel* c = channel_over(pair.a);
  if (!c) return 90;
  IpcAddInputStream(read_or_lose, c->in, nullptr);
  IpcWait(10000);  // the read is pending now
  linger hard{1, 0};
  setsockopt(pair.b, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
  closesocket(pair.b);
  pair.b = INVALID_SOCKET;
  for (int i = 0; i < 20; ++i) IpcWait(100000);
  return 5;
}

TEST(IoTableExit, LostConnectionInTheWait) { EXPECT_EQ(qortest::run_child("nw_lost_read"), 1); }

std::intptr_t g_output_seen = 0;
void on_output(SockConnection* connection) {
  g_output_seen = reinterpret_cast<std::intptr_t>(connection);
}

QORTEST_CHILD(nw_select_mode) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  EnableSelect();
  if (!IpcSelectEnabled()) return 10;
  log_set_message_hook(collect);
  // Objects and events belong to the other mode.
  if (IpcAddObject(1234, nullptr, nullptr, nullptr) != -1) return 11;
  bool refused = false;
  for (const std::string& r : g_reports)
    refused |= r == "Invalid to use IpcAddObject() after calling EnableSelect()";
  if (!refused || IpcTableCount() != 0) return 12;
  if (IpcCreateEvent() != -1) return 13;

  SocketPair sockets, channel_pair;
  Seen fd_seen, stream_seen;
  if (IpcAddInputFd(static_cast<std::intptr_t>(sockets.a), count_call, &fd_seen) != 0) return 14;
  IpcChannel* c = channel_over(channel_pair.a);
  if (!c || IpcAddInputStream(read_all, c->in, &stream_seen) != 0) return 15;
  if (IpcWait(20000) != 0) return 16;  // nothing ready
  send(sockets.b, "1", 1, 0);
  send(channel_pair.b, "xyz", 3, 0);
  int served = 0;
  for (int i = 0; i < 50 && (fd_seen.calls == 0 || stream_seen.data.size() < 3); ++i)
    served += IpcWait(100000) > 0;
  if (fd_seen.calls == 0) return 17;
  if (stream_seen.data != "xyz") return 18;
  IpcRemoveInputFd(static_cast<std::intptr_t>(sockets.a));
  close_channel(c);
  // An output entry reports its connection record when writable.
  ipc_set_output_dispatch(on_output);
  auto* record = reinterpret_cast<SockConnection*>(0x1234);
  if (IpcAddOutputFd(static_cast<std::intptr_t>(sockets.b), record) != 0) return 19;
  if (IpcWait(1000000) != 1 || g_output_seen != 0x1234) return 20;
  return 0;
}

TEST(IoTableExit, SelectMode) { EXPECT_EQ(qortest::run_child("nw_select_mode"), 0); }

// A channel's streams have the channel's socket as their descriptor, so
// the stream layer's adaptors put it into the table and take it out.
QORTEST_CHILD(nw_channel_descriptor) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  EnableSelect();
  SocketPair pair;
  IpcChannel* c =
      ipc_socket_channel(IPC_CLIENT | IPC_SOCKET | IPC_MUTED, static_cast<std::intptr_t>(pair.a));
  if (!c) return 10;
  const int fd = static_cast<int>(pair.a);
  if (sfileno(c->in) != fd || sfileno(c->out) != fd) return 11;
  if (stream_descriptor(c->in) != fd) return 12;
  const int before = IpcTableCount();
  if (ipc_add_object_cb(c->in) != 0 || IpcTableCount() != before + 1) return 13;
  if (ipc_remove_object_cb(c->in) != 0 || IpcTableCount() != before) return 14;
  // A stream that is no channel's (a memory stream) has none.
  char area[4] = {};
  STREAM* memory = smemopen(area, sizeof area, "r");
  if (sfileno(memory) != -1 || stream_descriptor(memory) != 0) return 15;
  sclose(memory);
  close_channel(c);
  return 0;
}

TEST(IoTableExit, ChannelStreamsHaveTheirDescriptor) {
  EXPECT_EQ(qortest::run_child("nw_channel_descriptor"), 0);
}

}  // namespace
