// The select registry: sets, limits and the wait on a connected pair of
// local sockets (loopback TCP on Windows).
#ifdef _WIN32
#include <winsock2.h>

#include <windows.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "al_log.h"
#include "al_selct.h"

namespace {

std::string g_reported;
// Installed with log_set_message_hook. Each report overwrites the last one, so g_reported holds
// the most recent message as "function: text"; tests clear it before the call they check.
int capture_report(const char*, int, const char* function, int, const char* text) {
  g_reported = std::string(function) + ": " + text;
  return 0;
}

// Copies the first count entries in stored order, so a comparison with a vector checks order as
// well as membership.
std::vector<std::uintptr_t> registered_reads() {
  const AlSocketSet& s = sel_registry()->read_registered;
  return {s.sockets, s.sockets + s.count};
}

// The rows run against one registry without a reset between them, so each row expects the state
// the row before it left behind.
TEST(SelectRegistry, AddRemoveAndLimits) {
  sel_init();
  struct Step {
    bool add;
    std::uintptr_t socket;
    std::vector<std::uintptr_t> sockets;
    // The highest registered socket plus one, or 0 for an empty set. Adding 3 after 5 leaves it at
    // 6; removing 9 from {5, 9, 7} brings it down to 7 + 1 = 8.
    int limit;
  };
  const Step steps[] = {
      {true, 5, {5}, 6},           {true, 3, {5, 3}, 6},
      {true, 9, {5, 3, 9}, 10},    {true, 9, {5, 3, 9}, 10},   // once only
      {true, 7, {5, 3, 9, 7}, 10}, {false, 3, {5, 9, 7}, 10},  // order kept
      {false, 9, {5, 7}, 8},                                   // the highest went: recomputed
      {false, 4, {5, 7}, 8},                                   // not registered
      {false, 5, {7}, 8},          {false, 7, {}, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.add ? "add " : "remove ") << s.socket);
    if (s.add)
      sel_add_read_fd(s.socket);
    else
      sel_remove_read_fd(s.socket);
    EXPECT_EQ(registered_reads(), s.sockets);
    EXPECT_EQ(sel_registry()->read_limit, s.limit);
  }
}

TEST(SelectRegistry, EachSetHasItsOwnLimit) {
  sel_init();
  sel_add_write_fd(12);
  sel_add_except_fd(20);
  sel_add_read_fd(4);
  EXPECT_EQ(sel_registry()->read_limit, 5);
  EXPECT_EQ(sel_registry()->write_limit, 13);
  EXPECT_EQ(sel_registry()->except_limit, 21);
  sel_remove_write_fd(12);
  sel_remove_except_fd(20);
  EXPECT_EQ(sel_registry()->write_limit, 0);
  EXPECT_EQ(sel_registry()->except_limit, 0);
  EXPECT_EQ(sel_registry()->read_limit, 5);
}

TEST(SelectRegistry, SixtyFifthSocketIsIgnored) {
  sel_init();
  // Sockets 100 to 163 fill both sets to their 64 entries, so the write limit is 163 + 1 = 164.
  // Had 500 been taken in, the limit would have become 501.
  for (std::uintptr_t s = 100; s < 164; ++s) {
    sel_add_write_fd(s);
    sel_set_read_result(s);
  }
  sel_add_write_fd(500);
  sel_set_read_result(500);
  EXPECT_EQ(sel_registry()->write_registered.count, 64u);
  EXPECT_EQ(sel_registry()->write_limit, 164);
  EXPECT_EQ(sel_registry()->read_result.count, 64u);
  EXPECT_FALSE(sel_is_readable(500));
  sel_remove_write_fd(500);  // never registered: nothing changes
  EXPECT_EQ(sel_registry()->write_registered.count, 64u);
}

TEST(SelectRegistry, ResultSetsByHand) {
  sel_init();
  sel_set_read_result(8);
  // Setting the same socket twice must leave one entry, which the count below checks.
  sel_set_read_result(8);
  sel_set_write_result(9);
  sel_set_except_result(10);
  EXPECT_EQ(sel_registry()->read_result.count, 1u);
  EXPECT_TRUE(sel_is_readable(8));
  EXPECT_TRUE(sel_is_writable(9));
  EXPECT_TRUE(sel_is_except(10));
  EXPECT_EQ(sel_registry()->read_limit, 0);  // limits untouched
  sel_clear_read_result(8);
  sel_clear_write_result(9);
  EXPECT_FALSE(sel_is_readable(8));
  EXPECT_FALSE(sel_is_writable(9));
  // Empties the whole set, where the clear calls above take out one named socket.
  sel_zero_except_result();
  EXPECT_FALSE(sel_is_except(10));
}

// A connected pair of sockets.
struct SocketPair : ::testing::Test {
  // Held as uintptr_t, the type the registry functions take, so the tests read the same for
  // Windows and POSIX sockets.
  std::uintptr_t a = 0, b = 0;
#ifdef _WIN32
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener, INVALID_SOCKET);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays 0 from the initialiser, so the system picks a free one. getsockname then
    // writes the chosen port back into addr, which connect uses below.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // One thread is enough here: the listener's backlog completes the connection before accept is
    // called.
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    SOCKET server = accept(listener, nullptr, nullptr);
    ASSERT_NE(server, INVALID_SOCKET);
    closesocket(listener);
    a = client;
    b = server;
    // Drops whatever an earlier test left registered, so each test starts with empty sets.
    sel_init();
  }
  void TearDown() override {
    closesocket(a);
    closesocket(b);
    WSACleanup();
  }
  static void send_byte(std::uintptr_t s) { ::send(s, "x", 1, 0); }
#else
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    a = fds[0];
    b = fds[1];
    sel_init();
  }
  void TearDown() override {
    close(static_cast<int>(a));
    close(static_cast<int>(b));
  }
  static void send_byte(std::uintptr_t s) { ASSERT_EQ(::send(static_cast<int>(s), "x", 1, 0), 1); }
#endif
};

TEST_F(SocketPair, PollReturnsAtOnce) {
  sel_add_read_fd(b);
  EXPECT_EQ(al_select(0), 0);
  EXPECT_FALSE(sel_is_readable(b));
  // The byte is never read, so b stays readable and each later call in this test reports it again.
  send_byte(a);
  // The byte may take a moment on loopback; a bounded wait sees it.
  EXPECT_EQ(al_select(5000000), 1);
  EXPECT_TRUE(sel_is_readable(b));
  EXPECT_EQ(al_select(0), 1);  // still unread
  // The longest wait the timers can ask for still sees the ready socket.
  EXPECT_EQ(al_select(INT32_MAX), 1);
}

TEST_F(SocketPair, TimedWaitEndsWithZero) {
  sel_add_read_fd(b);
  EXPECT_EQ(al_select(50000), 0);
  EXPECT_FALSE(sel_is_readable(b));
}

TEST_F(SocketPair, UnlimitedWaitBlocksUntilReadable) {
  sel_add_read_fd(b);
  // A local copy lets the thread capture the value and not the fixture; send_byte is static and
  // needs no object.
  std::uintptr_t writer = a;
  std::thread later([writer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    send_byte(writer);
  });
  // The result does not depend on timing: a byte sent before the wait starts is found just the
  // same.
  EXPECT_EQ(al_select(-1), 1);
  EXPECT_TRUE(sel_is_readable(b));
  // Must come before the thread object goes out of scope, since destroying a joinable thread ends
  // the process.
  later.join();
}

TEST_F(SocketPair, WriteSetPassedOnlyWhileRegistered) {
  sel_add_read_fd(b);
  // Nothing is sent to b, so the count of 1 below comes from a alone, and it falls to 0 once a is
  // removed.
  sel_add_write_fd(a);
  EXPECT_EQ(al_select(0), 1);  // a connected socket is writable
  EXPECT_TRUE(sel_is_writable(a));
  sel_remove_write_fd(a);
  EXPECT_EQ(sel_registry()->write_limit, 0);
  EXPECT_EQ(al_select(0), 0);
}

TEST_F(SocketPair, NothingRegisteredIsATimedSleep) {
  sel_init();
  g_reported.clear();
  log_set_message_hook(capture_report);
  EXPECT_EQ(al_select(2000), 0);
  EXPECT_EQ(g_reported, "");
  // Without limit it could never end: refused and reported.
  EXPECT_EQ(al_select(-1), -1);
  // The hook is taken out before the check, so later reports no longer reach g_reported.
  log_set_message_hook(nullptr);
  EXPECT_NE(g_reported, "");
}

TEST(SelectRegistry, WaitOnANonSocketIsReported) {
  sel_init();
  sel_add_read_fd(0x7FF0);  // no socket of this process
  g_reported.clear();
  log_set_message_hook(capture_report);
  EXPECT_EQ(al_select(0), -1);
  log_set_message_hook(nullptr);
  EXPECT_FALSE(sel_is_readable(0x7FF0));  // the failed wait found nothing ready
  // A match at position 0 means the text starts with this prefix. The error number after it
  // differs between systems and is not compared.
  EXPECT_EQ(g_reported.rfind(
                "al_select: The select() call returned with error. The error number is: ", 0),
            0u)
      << g_reported;
  // Takes the bad socket out again, so that a later wait does not fail on it.
  sel_init();
}

}  // namespace
