// The socket transport on loopback under Wine: partial sends queue and
// complete on FD_WRITE in order, FD_READ drains everything that arrives
// into the stream, FD_CLOSE deletes the record before the lost procedure
// (and does nothing while the application quits), a record that goes away
// inside its input callback is not touched after it, suspend queries are
// refused.
#include <gtest/gtest.h>

#include "qv_sockdata.h"
// (after winsock2.h)
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "al_stream.h"
#include "nw_ipc.h"
#include "nw_sock.h"

namespace {

bool pumpUntil(const std::function<bool()>& done, DWORD ms = 20000) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (done()) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

struct Record {
  std::string got;
  std::string events;
  bool currentGoneAtLost = false;
  int lost = 0;
  // What the input callback does once it has read: nothing; close the
  // peer's socket and wait as a modal box would until the lost procedure
  // has run; or end the session as the shell's CloseServer does (the
  // transport goes, then the streams it served).
  enum class Inside { nothing, peerCloses, endsSession, receivesMore } inside = Inside::nothing;
  // receivesMore: the socket read there, and what it gave.
  SOCKET* client = nullptr;
  std::string more;
  int moreResult = 0;
  bool moreDone = false;
  SOCKET* peer = nullptr;
  IpcChannel** channel = nullptr;
  bool running = false;
};
Record* g_rec = nullptr;
std::string g_trace;
bool g_quitting = false;

void onInput(STREAM* stream, int event, int code, void* data) {
  Record* r = static_cast<Record*>(data);
  if (event != 1 || code != 0) {
    r->events += std::to_string(event) + " ";
    return;
  }
  // As the display manager reads: what is buffered, then on through the
  // stream while the socket has bytes.
  for (;;) {
    while (stream->rcnt > 0) r->got += static_cast<char>(sgetc(stream));
    u_long waiting = 0;
    ioctlsocket(static_cast<SOCKET>(qvStreamSocket(stream)), FIONREAD, &waiting);
    if (waiting == 0) break;
    const int c = sgetc(stream);
    if (c < 0) break;
    r->got += static_cast<char>(c);
  }
  if (r->running) return;
  r->running = true;
  if (r->inside == Record::Inside::peerCloses) {
    closesocket(*r->peer);
    *r->peer = INVALID_SOCKET;
    pumpUntil([r] { return r->lost > 0; }, 10000);
  } else if (r->inside == Record::Inside::receivesMore) {
    // Reads on inside the transport's read handler (its read events off).
    char buffer[16] = {};
    r->moreResult = SocketData::recv(*r->client, buffer, sizeof buffer);
    if (r->moreResult > 0) r->more.assign(buffer, static_cast<std::size_t>(r->moreResult));
    r->moreDone = true;
  } else if (r->inside == Record::Inside::endsSession) {
    SocketData::deleteCurrent();
    sclose((*r->channel)->in);
    sclose((*r->channel)->out);
    *r->channel = nullptr;
  }
  r->inside = Record::Inside::nothing;
  r->running = false;
}

int onLost() {
  g_rec->lost++;
  g_rec->currentGoneAtLost = SocketData::current() == nullptr;
  g_rec->events += "lost ";
  return 0;
}

class Transport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(QvSocketsStartup(), 0);
    ASSERT_TRUE(qvInstallStreamHooks());
    qvSetSocketAppHooks({[] { return g_quitting; }, nullptr, [] { return true; },
                         [](const char* t) { g_trace += t; }});
  }

  void SetUp() override {
    g_rec = &rec_;
    g_trace.clear();
    g_quitting = false;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    int len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    client_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    int small = 8192;
    setsockopt(client_, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char*>(&small), sizeof small);
    ASSERT_EQ(connect(client_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    peer_ = accept(listener, nullptr, nullptr);
    ASSERT_NE(peer_, INVALID_SOCKET);
    closesocket(listener);
    channel_ = ipc_socket_channel(IPC_CLIENT | IPC_SOCKET | IPC_MUTED,
                                  static_cast<std::intptr_t>(client_));
    ASSERT_NE(channel_, nullptr);
    ASSERT_EQ(WS_AttachProcess("srv", channel_->in, onInput, &rec_, onLost), 0);
    data_ = SocketData::current();
    ASSERT_NE(data_, nullptr);
  }

  void TearDown() override {
    SocketData::deleteCurrent();
    if (peer_ != INVALID_SOCKET) closesocket(peer_);
    if (channel_) {
      sclose(channel_->in);
      sclose(channel_->out);
    }
    g_rec = nullptr;
  }

  Record rec_;
  SOCKET client_ = INVALID_SOCKET;
  SOCKET peer_ = INVALID_SOCKET;
  IpcChannel* channel_ = nullptr;
  SocketData* data_ = nullptr;
};

TEST_F(Transport, PartialSendsQueueAndCompleteInOrder) {
  const std::string big = pattern(2u << 20), tail = "the end";
  ASSERT_EQ(swrite(big.data(), static_cast<long>(big.size()), channel_->out),
            static_cast<long>(big.size()));
  ASSERT_EQ(sflush(channel_->out), 0);
  // The socket took only part; the rest waits for FD_WRITE.
  EXPECT_GT(data_->queuedOutput(), 0);
  EXPECT_TRUE(data_->eventMask() & FD_WRITE);
  // A later write joins the queue behind it.
  ASSERT_EQ(swrite(tail.data(), static_cast<long>(tail.size()), channel_->out),
            static_cast<long>(tail.size()));
  ASSERT_EQ(sflush(channel_->out), 0);

  std::string received;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char buffer[65536];
    while (received.size() < big.size() + tail.size()) {
      int n = recv(peer_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
    done = true;
  });
  const bool finished = pumpUntil([&] { return done.load(); });
  if (!finished) shutdown(peer_, SD_BOTH);
  reader.join();
  std::size_t writes = 0;
  for (std::size_t at = g_trace.find(">> WS_SELECT_EVENT - FD_WRITE"); at != std::string::npos;
       at = g_trace.find(">> WS_SELECT_EVENT - FD_WRITE", at + 1))
    ++writes;
  ASSERT_TRUE(finished) << "queued " << data_->queuedOutput() << " received " << received.size()
                        << " write events " << writes;
  EXPECT_TRUE(received == big + tail) << received.size();
  EXPECT_EQ(data_->queuedOutput(), 0);
  EXPECT_FALSE(data_->eventMask() & FD_WRITE);
}

TEST_F(Transport, OutputTheQueueCannotHoldIsNotReportedAsSent) {
  // The peer never reads: the queue grows until it refuses (at its ceiling,
  // or earlier when this process has no memory for the next doubling). The
  // write it refuses reports only what went, so the channel is lost instead
  // of the shell reading a stream with a hole in it.
  const std::string chunk(64u << 20, 'x');
  const long n = static_cast<long>(chunk.size());
  const auto socket = static_cast<std::intptr_t>(client_);
  int refused = -1;
  long answer = 0;
  for (int i = 0; i < 17 && refused < 0; ++i) {
    answer = QvStreamSend(socket, chunk.data(), n);
    if (answer != n) refused = i;
  }
  ASSERT_GE(refused, 0) << "more than the queue's ceiling was taken as sent";
  EXPECT_GE(answer, 0);
  EXPECT_LT(answer, n);
  EXPECT_LE(data_->queuedOutput(), QvRingBuffer::kMaxCapacity);
}

TEST_F(Transport, ReadEventsDrainEverythingIntoTheStream) {
  const std::string first = "hello", second = pattern(20000);
  ASSERT_EQ(send(peer_, first.data(), static_cast<int>(first.size()), 0), 5);
  ASSERT_TRUE(pumpUntil([&] { return rec_.got.size() >= first.size(); }));
  EXPECT_EQ(rec_.got, first);
  std::thread writer([&] {
    for (std::size_t at = 0; at < second.size(); at += 3000)
      send(peer_, second.data() + at,
           static_cast<int>(std::min<std::size_t>(3000, second.size() - at)), 0);
  });
  const bool all = pumpUntil([&] { return rec_.got.size() >= first.size() + second.size(); });
  writer.join();
  ASSERT_TRUE(all) << rec_.got.size();
  EXPECT_TRUE(rec_.got == first + second);
  EXPECT_TRUE(data_->eventMask() & FD_READ);
}

TEST_F(Transport, CloseDeletesTheRecordBeforeTheLostProcedure) {
  closesocket(peer_);
  peer_ = INVALID_SOCKET;
  ASSERT_TRUE(pumpUntil([&] { return rec_.lost > 0; }));
  EXPECT_EQ(rec_.lost, 1);
  EXPECT_TRUE(rec_.currentGoneAtLost);
  EXPECT_EQ(rec_.events, "2 lost ");  // the going-away event, then the procedure
  EXPECT_EQ(SocketData::current(), nullptr);
  EXPECT_NE(g_trace.find("<< WS_SELECT_EVENT - FD_CLOSE"), std::string::npos);
}

// The record can go away while the input callback runs: the peer's close
// arrives in a modal box's loop (the shell's refusal at start-up, say), or
// the callback ends the session itself. The read handler that called the
// callback touches nothing of the record afterwards.
TEST_F(Transport, RecordGoneWhileTheInputCallbackRuns) {
  const struct {
    Record::Inside inside;
    const char* events;
  } cases[] = {
      {Record::Inside::peerCloses, "2 lost "},
      {Record::Inside::endsSession, "2 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    TearDown();
    rec_ = Record{};
    SetUp();
    rec_.inside = c.inside;
    rec_.peer = &peer_;
    rec_.channel = &channel_;
    ASSERT_EQ(send(peer_, "refused", 7, 0), 7);
    ASSERT_TRUE(pumpUntil([&] { return rec_.events == c.events && !rec_.running; })) << rec_.events;
    EXPECT_EQ(rec_.got, "refused");
    EXPECT_EQ(SocketData::current(), nullptr);
  }
}

TEST_F(Transport, CloseWhileQuittingDoesNothing) {
  g_quitting = true;
  closesocket(peer_);
  peer_ = INVALID_SOCKET;
  ASSERT_TRUE(pumpUntil(
      [&] { return g_trace.find("<< WS_SELECT_EVENT - FD_CLOSE") != std::string::npos; }));
  EXPECT_EQ(rec_.lost, 0);
  EXPECT_EQ(SocketData::current(), data_);
  EXPECT_FALSE(data_->closed());
  EXPECT_EQ(rec_.events, "");
}

// A network error and an unknown event reach the input callback with their
// codes; the error also calls the lost procedure, without deleting the
// record (its owner replaces it).
TEST_F(Transport, ErrorsAndUnknownEvents) {
  SendMessageW(data_->window(), kQvSocketMessage, static_cast<WPARAM>(client_),
               WSAMAKESELECTREPLY(FD_READ, WSAECONNRESET));
  EXPECT_EQ(rec_.lost, 1);
  EXPECT_EQ(SocketData::current(), data_);
  SendMessageW(data_->window(), kQvSocketMessage, static_cast<WPARAM>(client_),
               WSAMAKESELECTREPLY(FD_OOB, 0));
  EXPECT_EQ(rec_.lost, 1);
  EXPECT_EQ(rec_.events, "lost 1 1 ");
  // A window without its record answers and does nothing.
  SetWindowLongPtrW(data_->window(), GWLP_USERDATA, 0);
  EXPECT_EQ(SendMessageW(data_->window(), kQvSocketMessage, 0, WSAMAKESELECTREPLY(FD_READ, 0)), 0);
  SetWindowLongPtrW(data_->window(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data_));
}

// A receive that waits too long asks "Server communication timeout.";
// data that arrives while the box is up ends that box (by its own handle)
// and the receive goes on. Another box titled as the program stays.
TEST_F(Transport, DataEndsTheTimeoutBoxAndNoOtherBox) {
  qvSetRetryWait([] {});
  std::atomic<HWND> decoy{nullptr};
  std::thread other([&] {
    MessageBoxW(nullptr, L"another box", L"QV", MB_OK);
  });
  ASSERT_TRUE(pumpUntil([&] { return (decoy = FindWindowW(L"#32770", L"QV")) != nullptr; }, 10000));
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    for (int i = 0; i < 1000 && !qvTimeoutBoxWindow(); ++i) Sleep(10);
    if (!qvTimeoutBoxWindow()) return;
    send(peer_, "late", 4, 0);
    sent = true;
  });
  // The box comes up inside the transport's read handler.
  rec_.inside = Record::Inside::receivesMore;
  rec_.client = &client_;
  ASSERT_EQ(send(peer_, "x", 1, 0), 1);
  const bool done = pumpUntil([&] { return rec_.moreDone; }, 20000);
  sender.join();
  ASSERT_TRUE(done);
  EXPECT_TRUE(sent);
  EXPECT_EQ(rec_.moreResult, 4);
  EXPECT_EQ(rec_.more, "late");
  EXPECT_FALSE(qvTimeoutBoxOpen());
  EXPECT_TRUE(IsWindow(decoy)) << "another box was ended";
  PostMessageW(decoy, WM_COMMAND, IDOK, 0);
  other.join();
  qvSetRetryWait(nullptr);
}

TEST_F(Transport, SuspendQueriesAreRefused) {
  // Without user interaction: refused, no box.
  EXPECT_EQ(SendMessageW(data_->window(), WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0),
            BROADCAST_QUERY_DENY);
  EXPECT_TRUE(qvWaitSuspendBox(0));
  // With it: refused at once, the box on a thread of its own; a later
  // refusal shows it again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(SendMessageW(data_->window(), WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 1),
              BROADCAST_QUERY_DENY);
    HWND box = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (box = FindWindowW(L"#32770", L"QV")) != nullptr; }, 10000));
    wchar_t text[128] = {};
    HWND label = FindWindowExW(box, nullptr, L"Static", nullptr);
    while (label && GetWindowTextW(label, text, 128) == 0)
      label = FindWindowExW(box, label, L"Static", nullptr);
    EXPECT_STREQ(text, L"Suspend cancelled by TOLM Windows User Interface");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(qvWaitSuspendBox(10000));
  }
}

}  // namespace
