// The socket layer on loopback: option bits, connect refusals with their
// retries, listening, the accept time-out, transfers with time-outs, and
// socket channels: the lost-connection texts and exit codes, the started
// server's attach of a remote start.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "al_log.h"
#include "al_stream.h"
#include "nw_addr.h"
#include "nw_sock.h"
#include "nw_sockapi.h"
#include "qortest.h"

namespace {

// The message texts caught by collect, in order of arrival. SetUp empties the list before each
// test, and a test empties it again where it has to count the messages of a single step.
std::vector<std::string> g_reports;
int collect(const char*, int, const char*, int, const char* text) {
  g_reports.push_back(text);
  return 1;
}

// TEXT may stand anywhere inside one message. Texts are not joined, so a text spread over two
// messages is not found.
bool reported(const std::string& text) {
  for (const std::string& r : g_reports)
    if (r.find(text) != std::string::npos) return true;
  return false;
}

// Winsock refuses every socket call until WSAStartup has run in the process. The child program
// further down does not pass through SetUp and so calls this itself.
void start_sockets() {
#ifdef _WIN32
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
#endif
}

int int_option(std::intptr_t s, int level, int name) {
  int value = 0;
  // getsockopt reads the room in the buffer from len, so it must be set before the call. If the
  // call fails, value stays 0 and the option looks switched off.
  socklen_t len = sizeof value;
  getsockopt(static_cast<SOCKET>(s), level, name, reinterpret_cast<char*>(&value), &len);
  return value;
}

// A port on which nothing listens (bound once, then closed).
int closed_port() {
  int port = 0;
  // Port 0 lets the system choose, and the number chosen comes back in port. After the close a
  // connect to it is refused, as long as no other program takes the port in the meantime.
  std::intptr_t s = SockListen(nullptr, &port, SOCK_OPT_LOOPBACK, 1, nullptr);
  SockClose(s);
  return port;
}

// A connected pair over a loopback listener of the layer.
struct Pair {
  std::intptr_t client = -1, server = -1;
  // One thread can do both ends: the system completes the connect while the connection still waits
  // in the listener's queue, and the accept picks it up afterwards. If the connect fails, the
  // accept gives up after 5 seconds instead of hanging.
  Pair() {
    int port = 0;
    std::intptr_t l = SockListen(nullptr, &port, 0, 1, nullptr);
    char host[64] = "127.0.0.1";
    client = SockTcpConnect(host, sizeof host, port, 0);
    server = SockAcceptTimeout(l, SOCK_OPT_TIMEOUT, 5);
    SockClose(l);
  }
  // A test that hands one end to another owner sets that field to -1 first. Otherwise the same
  // socket would be closed twice, and the second close could hit a newer socket with the same
  // number.
  ~Pair() {
    SockClose(client);
    SockClose(server);
  }
};

class Sockets : public testing::Test {
 protected:
  void SetUp() override {
    start_sockets();
    g_reports.clear();
    log_set_message_hook(collect);
  }
  void TearDown() override {
    log_set_message_hook(nullptr);
    // The environment belongs to the whole process. Unsetting it here, and not in the tests, also
    // covers a test that an ASSERT ended early.
    qortest::unset_env("NW_LOGMODE_LEVEL");
  }
};

TEST_F(Sockets, OptionBits) {
  Pair p;
  ASSERT_NE(p.client, -1);
  ASSERT_EQ(
      SockSetOptions(p.client, SOCK_OPT_NODELAY | SOCK_OPT_KEEPALIVE | SOCK_OPT_REUSEADDR, nullptr),
      0);
  EXPECT_NE(int_option(p.client, IPPROTO_TCP, TCP_NODELAY), 0);
  EXPECT_NE(int_option(p.client, SOL_SOCKET, SO_KEEPALIVE), 0);
  EXPECT_NE(int_option(p.client, SOL_SOCKET, SO_REUSEADDR), 0);
  struct Case {
    int bits;
    int onoff;
    int seconds;
  };
  // The linger bit alone gives 5 seconds. With the hard-close bit added the time is 0, so hard
  // close wins; the second case runs on the same socket and so also replaces the 5 left by the
  // first. Linger with 0 seconds makes a close reset the connection.
  for (const Case& c :
       {Case{SOCK_OPT_LINGER5, 1, 5}, Case{SOCK_OPT_HARDCLOSE | SOCK_OPT_LINGER5, 1, 0}}) {
    ASSERT_EQ(SockSetOptions(p.server, c.bits, nullptr), 0);
    linger l{};
    socklen_t len = sizeof l;
    getsockopt(static_cast<SOCKET>(p.server), SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&l),
               &len);
    EXPECT_EQ(l.l_onoff != 0, c.onoff != 0) << c.bits;
    EXPECT_EQ(l.l_linger, c.seconds) << c.bits;
  }
  // The first failing option stops, with the socket error.
  int error = 0;
  EXPECT_EQ(SockSetOptions(-1, SOCK_OPT_NODELAY, &error), -1);
  EXPECT_NE(error, 0);
  EXPECT_TRUE(reported("setsockopt TCP_NODELAY: error "));
}

// Counted by count_pause, which is installed as the pause between retries, so the test can check
// how often the layer would have paused.
int g_pauses = 0;
void count_pause() { ++g_pauses; }

TEST_F(Sockets, RefusalsAndRetries) {
  sock_seam_set_retry_pause(count_pause);
  int port = closed_port();
  char host[64] = "127.0.0.1";
  g_pauses = 0;
  EXPECT_EQ(SockTcpConnect(host, sizeof host, port, 0), -1);
  EXPECT_EQ(g_pauses, 0);
  // With the retry bit: five passes over the list, four pauses between.
  EXPECT_EQ(SockTcpConnect(host, sizeof host, -port, SOCK_OPT_RETRY), -1);
  EXPECT_EQ(g_pauses, 4);
  // The logging variable is not set yet, so the refusals of both calls, one pass and then five,
  // leave no message.
  EXPECT_TRUE(g_reports.empty());
  // With connection logging every refusal is a warning.
  qortest::set_env("NW_LOGMODE_LEVEL", "1");
  g_reports.clear();
  EXPECT_EQ(SockTcpConnect(host, sizeof host, port, 0), -1);
  // One numeric address tried in one pass gives exactly one message. The checks below leave out
  // the canonical name and the error number, which differ between machines and platforms.
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_NE(g_reports[0].find("Connect to host \"127.0.0.1\", canonical name: \""),
            std::string::npos)
      << g_reports[0];
  EXPECT_NE(g_reports[0].find("IP-address \"127.0.0.1\", service \"<NULL>\", port " +
                              std::to_string(port) + " failed: error "),
            std::string::npos)
      << g_reports[0];
  g_reports.clear();
  EXPECT_EQ(SockTcpConnect(host, sizeof host, 0, 0), -1);
  EXPECT_TRUE(reported("Unknown service \"<NULL>\" and port not specified"));
  sock_seam_set_retry_pause(nullptr);
}

TEST_F(Sockets, ConnectsAndLogs) {
  int port = 0;
  std::intptr_t l = SockListen(nullptr, &port, 0, 1, nullptr);
  ASSERT_NE(l, -1);
  EXPECT_GT(port, 0);
  qortest::set_env("NW_LOGMODE_LEVEL", "1");
  char host[64] = "127.0.0.1";
  std::intptr_t c = SockTcpConnect(host, sizeof host, port, SOCK_OPT_NODELAY);
  ASSERT_NE(c, -1);
  EXPECT_NE(int_option(c, IPPROTO_TCP, TCP_NODELAY), 0);
  EXPECT_TRUE(reported("port " + std::to_string(port) + " succeeded"));
  // This accept has no time limit, but it cannot hang here: the connect above has succeeded, so a
  // connection is already queued.
  std::intptr_t a = SockAccept(l, 0);
  ASSERT_NE(a, -1);
  char peer[64];
  EXPECT_GT(SockPeerAddress(peer, a, sizeof peer), 0);
  EXPECT_TRUE(ipc_is_own_address(peer)) << peer;
  EXPECT_EQ(SockSend("abc", c, 3, 5, nullptr), 3);
  // Only the three letters are sent, without a NUL. The zeroed buffer supplies the end that the
  // string comparison needs.
  char buffer[8] = {};
  // Starts at -1 so that the 0 expected after the first receive proves that the call wrote it.
  int timed_out = -1;
  EXPECT_EQ(SockRecv(a, buffer, sizeof buffer, 5, &timed_out), 3);
  EXPECT_EQ(timed_out, 0);
  EXPECT_STREQ(buffer, "abc");
  // Nothing more within a second: timed out.
  EXPECT_EQ(SockRecv(a, buffer, sizeof buffer, 1, &timed_out), -1);
  // The return value is -1 for a failure as well as for a time-out; this flag tells the two apart.
  EXPECT_EQ(timed_out, 1);
  SockClose(c);
  SockDrainClose(a);
  SockClose(l);
}

TEST_F(Sockets, AcceptTimeOut) {
  int port = 0;
  std::intptr_t l = ListenUnique(&port);
  ASSERT_NE(l, -1);
  EXPECT_EQ(SockAcceptTimeout(l, SOCK_OPT_TIMEOUT, 1), -1);
  EXPECT_TRUE(reported("accept() failed after timeout of 1 seconds"));
  SockClose(l);
}

TEST_F(Sockets, OwnAddresses) {
  EXPECT_TRUE(ipc_is_own_address("127.0.0.1"));
  EXPECT_TRUE(ipc_is_own_address("::1"));
  EXPECT_TRUE(ipc_is_own_address("::ffff:127.0.0.1"));
  // This is a loopback address too, yet it does not count as the host's own. The local start test
  // uses it to play a foreign peer.
  EXPECT_FALSE(ipc_is_own_address("127.0.0.2"));
  EXPECT_FALSE(ipc_is_own_address("192.0.2.1"));  // documentation range
  EXPECT_FALSE(ipc_is_own_address(""));
  EXPECT_FALSE(ipc_is_own_address("not an address"));
}

TEST_F(Sockets, HopPathLoops) {
  // Hops are separated by commas, and each is a pair joined by an exclamation mark. Both parts
  // must match in full: "b" with "y" is found as the second hop, while "bb" or "yy" is not.
  const char* path = "a!x,b!y";
  EXPECT_TRUE(ipc_hop_is_loop(path, "b", "y"));
  EXPECT_TRUE(ipc_hop_is_loop(path, "a", "x"));
  EXPECT_FALSE(ipc_hop_is_loop(path, "bb", "y"));
  EXPECT_FALSE(ipc_hop_is_loop(path, "b", "yy"));
  EXPECT_FALSE(ipc_hop_is_loop("", "b", "y"));
}

// ---- Socket channels --------------------------------------------------------------------------

TEST_F(Sockets, ChannelOverASocket) {
  Pair p;
  IpcChannel* c = ipc_socket_channel(IPC_CLIENT | IPC_SOCKET, p.client);
  ASSERT_NE(c, nullptr);
  p.client = -1;  // the channel owns it now
  ASSERT_GE(swrite("hello", 6, c->out), 0);
  // The stream may hold the bytes back until it is flushed, and the receive below would then run
  // into its time-out.
  ASSERT_EQ(sflush(c->out), 0);
  char buffer[16] = {};
  EXPECT_EQ(SockRecv(p.server, buffer, sizeof buffer, 5, nullptr), 6);
  EXPECT_STREQ(buffer, "hello");
  ASSERT_EQ(SockSend("back", p.server, 5, 5, nullptr), 5);
  char text[16];
  // sgetstr reads up to a NUL, which is why "back" was sent as 5 bytes. It is given no buffer
  // size, so the text must be known to fit into the 16 bytes.
  ASSERT_EQ(sgetstr(c->in, text), 0);
  EXPECT_STREQ(text, "back");
  sclose(c->out);
  // c->in is read from the channel after its output stream has been closed, so the channel must
  // outlive that first close.
  sclose(c->in);
  // The close shut the sending side down: the peer sees the end.
  EXPECT_EQ(SockRecv(p.server, buffer, sizeof buffer, 5, nullptr), -1);
}

void note(const char*, int, const char*, int, const char* text) {
  // The child runs in its own process and cannot fill the parent's g_reports, so its messages go
  // through a file. The stream is opened and closed for each message, so the text is written out
  // even if the process exits right afterwards.
  const char* file = std::getenv("NW_TEST_REPORTS");
  if (file) std::ofstream(file, std::ios::app) << text << "\n";
}
int note_hook(const char* f, int l, const char* fn, int k, const char* t) {
  note(f, l, fn, k, t);
  return 1;
}

// The arguments are the channel flags, "end" or "reset", and the mode. Exit codes 0 and 1 come
// from the loss handling ending the process; 6, 7 and 90 are returned here and mean that it did
// not.
QORTEST_CHILD(nw_fdio_lost) {
  start_sockets();
  log_set_message_hook(note_hook);
  // The overlapped reader of the handle-waiting mode takes a reset as the
  // end of the data; a plain receive (select mode) fails.
  if (args.at(2) == "select") EnableSelect();
  Pair p;
  std::uint32_t flags = static_cast<std::uint32_t>(std::stoul(args.at(0)));
  IpcChannel* c = ipc_socket_channel(flags, p.client);
  if (!c) return 90;
  p.client = -1;
  // The option must be set before the close: it turns the orderly end of the connection into a
  // reset.
  if (args.at(1) == "reset") SockSetOptions(p.server, SOCK_OPT_HARDCLOSE, nullptr);
  SockClose(p.server);
  p.server = -1;
  // Unwritten output: the close of a server-side loss flushes it into the
  // broken connection, which must not start the loss handling again.
  swrite("pending", 7, c->out);
  char buffer[8];
  // For an unmuted channel this read is expected not to return, because the loss handling exits
  // from inside it. With IPC_MUTED it returns 0, which becomes exit code 6.
  long n = sread(buffer, sizeof buffer, c->in);
  return n == 0 ? 6 : 7;  // the loss only returned
}

TEST(SocketChannel, LostConnection) {
  qortest::TempDir dir;
  struct Case {
    std::uint32_t flags;
    const char* how;
    const char* mode;
    int exit_code;
    bool text;
  };
  // The text reports a failed fd_read, so an orderly end never produces it. Among these cases only
  // the client's reset in select mode does; the server with the same reset stays silent and exits
  // with 0.
  const Case cases[] = {
      {IPC_CLIENT | IPC_SOCKET, "end", "handles", 1, false},
      {IPC_SERVER | IPC_SOCKET, "end", "handles", 0, false},
      {IPC_CLIENT | IPC_SOCKET | IPC_MUTED, "end", "handles", 6, false},
      {IPC_CLIENT | IPC_SOCKET, "reset", "handles", 1, false},
      {IPC_CLIENT | IPC_SOCKET, "reset", "select", 1, true},
      {IPC_SERVER | IPC_SOCKET, "reset", "select", 0, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // note appends, so each case gets its own file; in a shared one, the text of an earlier case
    // would be found again.
    std::string file = (dir.path() / ("reports" + std::to_string(n++))).string();
    qortest::set_env("NW_TEST_REPORTS", file);
    EXPECT_EQ(qortest::run_child("nw_fdio_lost", {std::to_string(c.flags), c.how, c.mode}),
              c.exit_code)
        << std::hex << c.flags << " " << c.how << " " << c.mode;
    // A child that logged nothing leaves no file. The open then fails and text stays empty, which
    // is the right answer for that case.
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool text_expected = c.text;
#ifdef _WIN32
    // Wine's receive gives the end of the data, not a failure, after the
    // peer's reset: the loss is handled (exit code above) without the text.
    text_expected = false;
    if (c.text) continue;
#endif
    EXPECT_EQ(text.find("Connection to server lost: fd_read ") != std::string::npos, text_expected)
        << text;
  }
  qortest::unset_env("NW_TEST_REPORTS");
}

TEST_F(Sockets, ServerSideOfARemoteStart) {
  Pair p;
  // The boot program hands the started server its connection's handles.
  std::string handle = std::to_string(p.server);
  std::string flags = std::to_string(IPC_CLIENT | IPC_REMOTE | IPC_SOCKET);
  // The arguments after the program name are the client's process id, its flags and two handles,
  // here the same socket for both directions. The closing null pointer is not part of the count of
  // 5 passed below.
  std::vector<const char*> argv = {"srv",          "4711",         flags.c_str(),
                                   handle.c_str(), handle.c_str(), nullptr};
  // The hop path goes out before the attach, which reads it from the connection in this same
  // thread. Sent afterwards, it would come too late. The 8 bytes include the NUL.
  ASSERT_EQ(SockSend("a!x,b!y", p.client, 8, 5, nullptr), 8);
  STREAM* channel[2] = {};
  ASSERT_EQ(ipc_server_attach(5, argv.data(), channel), 0);
  p.server = -1;
  char buffer[16] = {};
  // "server oke" has 10 letters and its NUL makes 11.
  ASSERT_EQ(SockRecv(p.client, buffer, sizeof buffer, 5, nullptr), 11);
  EXPECT_STREQ(buffer, "server oke");
  EXPECT_STREQ(ipc_hop_path(), "a!x,b!y");
  IpcChannel* c = ipc_stream_channel(channel[0]);
  ASSERT_NE(c, nullptr);
  // The client's flags went in, and the channel must carry the server's side of them: IPC_CLIENT
  // is replaced by IPC_SERVER, and the other two bits stay.
  EXPECT_EQ(c->flags, static_cast<std::uint32_t>(IPC_SERVER | IPC_REMOTE | IPC_SOCKET));
  EXPECT_EQ(c->peer_pid, 4711);
  sclose(channel[0]);
  sclose(channel[1]);
  // The hop path is kept for the process, so it is cleared for the tests that follow.
  ipc_set_hop_path("");
}

}  // namespace

namespace {

// What the two callbacks hand back to the test. They get it as user_data, so it must live as long
// as the listener and the connection are watched.
struct Watched {
  SockListener* listener = nullptr;
  std::intptr_t accepted = -1;
  int reads = 0;
  std::string data;
};

void on_accept(SockListener* listener, void* user_data) {
  auto* w = static_cast<Watched*>(user_data);
  w->accepted = IpcSockAccept(0, listener, 5);
}

void on_read(SockConnection* connection, void* user_data) {
  auto* w = static_cast<Watched*>(user_data);
  ++w->reads;
  char buffer[64];
  long n = SockRecv(connection->socket, buffer, sizeof buffer, 1, nullptr);
  // Appending lets a text that arrives in pieces add up; an end, failure or time-out leaves the
  // data as it is.
  if (n > 0) w->data.append(buffer, static_cast<std::size_t>(n));
}

// The listener and a connection served by the IO table's wait.
TEST_F(Sockets, ListenerAndConnectionInTheWait) {
  // The table is shared by the process. It is cleared here so that no older entry is served, and
  // again at the end so that none is left pointing at the local w.
  IpcClearTable();
  int port = 0;
  SockListener* listener = SockServerCreate(&port, nullptr, 0, nullptr);
  ASSERT_NE(listener, nullptr);
  Watched w;
  ASSERT_EQ(SockListenerWatch(listener, on_accept, &w), 0);
  char host[64] = "127.0.0.1";
  std::intptr_t client = SockTcpConnect(host, sizeof host, port, 0);
  ASSERT_NE(client, -1);
  // The callback runs inside IpcWait, and one wait may pass without it, hence the loop. The limit
  // of 50 rounds turns a missing event into a failed test instead of an endless one.
  for (int i = 0; i < 50 && w.accepted == -1; ++i) IpcWait(100000);
  ASSERT_NE(w.accepted, -1);
  IpcSockAcceptStop(listener);

  SockConnection* c = SockConnectionNew(w.accepted);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(SockConnectionWatch(SOCK_WATCH_READ, c, on_read, nullptr, &w), 0);
  ASSERT_EQ(SockSend("watched", client, 7, 5, nullptr), 7);
  // TCP may split the 7 bytes over several reads, so the loop waits for the amount of data, and
  // the read count below is only checked to be at least 1.
  for (int i = 0; i < 50 && w.data.size() < 7; ++i) IpcWait(100000);
  EXPECT_EQ(w.data, "watched");
  EXPECT_GE(w.reads, 1);
  SockConnectionClose(c, true);
  SockClose(client);
  SockListenerFree(listener);
  IpcClearTable();
}

}  // namespace

namespace {

TEST_F(Sockets, ConnectWithATimeOut) {
  int port = 0;
  std::intptr_t l = SockListen(nullptr, &port, 0, 1, nullptr);
  ASSERT_NE(l, -1);
  sockaddr_storage a;
  ASSERT_EQ(ipc_text_to_addr("127.0.0.1", &a), 0);
  // The address text carries no port, so it is filled in here in network byte order: 258 (0x0102)
  // is stored as the bytes 1, 2 on any machine.
  reinterpret_cast<sockaddr_in*>(&a)->sin_port = htons(static_cast<unsigned short>(port));
  std::intptr_t s = static_cast<std::intptr_t>(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  int refused = -1, timed_out = -1;
  EXPECT_EQ(SockConnect(s, reinterpret_cast<sockaddr*>(&a), sizeof(sockaddr_in), 0, 2, &refused,
                        &timed_out),
            0);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(timed_out, 0);
  // Blocking again afterwards: a receive waits (here: for the time-out).
  char c;
  EXPECT_EQ(SockRecv(s, &c, 1, 1, &timed_out), -1);
  EXPECT_EQ(timed_out, 1);
  SockClose(s);
  SockClose(l);

  reinterpret_cast<sockaddr_in*>(&a)->sin_port = htons(static_cast<unsigned short>(closed_port()));
  s = static_cast<std::intptr_t>(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  EXPECT_EQ(SockConnect(s, reinterpret_cast<sockaddr*>(&a), sizeof(sockaddr_in), 0, 2, &refused,
                        &timed_out),
            -1);
  // Loopback answers a closed port at once, so the refusal comes well before the 2 seconds and
  // must not be reported as a time-out.
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(timed_out, 0);
  SockClose(s);

  // The client's form names the outcome as a state: 2 refused.
  s = static_cast<std::intptr_t>(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  int state = -1;
  // The address still holds the closed port from the step before, but the socket is a new one
  // because the refused one has been closed.
  EXPECT_EQ(sock_connect_timeout(s, reinterpret_cast<sockaddr*>(&a), sizeof(sockaddr_in), 0, 2,
                                 &state),
            -1);
  EXPECT_EQ(state, 2);
  SockClose(s);
}

}  // namespace
