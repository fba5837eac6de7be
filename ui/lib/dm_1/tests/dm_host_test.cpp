// The display manager as the client runs it, against the fake shell over
// loopback: the connect through the IPC layer's remote start (the boot
// handshake is the real one; the login service is stood in for by a plain
// connection to the peer), the acknowledgements, then a scripted session
// served by the server input loop on the runtime's IO table and clock.
// Natively the test starts the peer itself; under Wine tests/peers/withpeer.py
// starts it on the Linux side and names its port in QOR_PEER_PORT.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_stream.h"
#include "dm_client.h"
#include "dm_init.h"
#include "dm_server.h"
#include "ds_connect.h"
#include "ds_error.h"
#include "ds_ptimer.h"
#include "ds_wire.h"
#include "ipc_login.h"
#include "nw_iotable.h"
#include "nw_ipc.h"
#include "nw_sock.h"
#ifndef _WIN32
#include "peer_process.h"
#endif
#include "qortest.h"
#include "tolm_crypt.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

int g_port = 0;
std::intptr_t login_to_peer(int, const IpcRemoteLogin*) {
  char host[64] = "127.0.0.1";
  return SockTcpConnect(host, sizeof host, g_port, 0);
}

void set_env(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

std::string encode(const char* plain) {
  char text[128];
  int n = tolm_encrypt(plain, text, sizeof text, 1, 0);
  return std::string(text, static_cast<std::size_t>(n));
}

// The toolkit loop's part the input loop uses: work procedures at idle,
// time-outs on the steady clock.
struct HostLoop {
  struct Work {
    std::intptr_t id;
    DmWorkProc procedure;
  };
  struct TimeOut {
    std::intptr_t id;
    Clock::time_point due;
    DmTimeOutProc procedure;
  };
  static inline std::vector<Work> work;
  static inline std::vector<TimeOut> time_outs;
  static inline std::intptr_t next = 1;
  static inline bool input = false;
  static inline bool quit = false;
  static inline std::vector<std::string> reports;

  static const DmLoopOps ops;

  // Runs until the client quits or SECONDS pass; false on the bound.
  static bool run(int seconds) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    while (!quit && Clock::now() < end) {
      if (!work.empty()) {
        Work w = work.front();
        if (w.procedure(nullptr))
          work.erase(
              std::remove_if(work.begin(), work.end(), [&](const Work& x) { return x.id == w.id; }),
              work.end());
        continue;
      }
      std::int32_t wait_us = 100000;
      if (!time_outs.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                              time_outs.front().due - Clock::now())
                              .count();
        if (left <= 0) {
          TimeOut t = time_outs.front();
          time_outs.erase(time_outs.begin());
          t.procedure(nullptr, t.id);
          continue;
        }
        wait_us = static_cast<std::int32_t>(std::min<long long>(left, wait_us));
      }
      input = false;
      IpcWait(wait_us);
      if (input) DmServerInputProc();
    }
    return quit;
  }
};

const DmLoopOps HostLoop::ops{
    [](DmWorkProc p, void*) {
      work.push_back({next, p});
      return next++;
    },
    [](std::intptr_t id) {
      work.erase(
          std::remove_if(work.begin(), work.end(), [&](const Work& w) { return w.id == id; }),
          work.end());
    },
    [](unsigned long ms, DmTimeOutProc p, void*) {
      time_outs.push_back({next, Clock::now() + std::chrono::milliseconds(ms), p});
      return next++;
    },
    [](std::intptr_t id) {
      time_outs.erase(std::remove_if(time_outs.begin(), time_outs.end(),
                                     [&](const TimeOut& t) { return t.id == id; }),
                      time_outs.end());
    },
};

int attach(const char*, STREAM* channel[2], void*, void*, void*) {
  return channel[0] && channel[1] ? 0 : -1;
}

TEST(DmHost, ScriptedSessionWithTheFakeShell) {
  qortest::TempDir root;
  set_qor_root(root.path().string().c_str());
  ipc_seam_set_login_name("tester");
  ipc_seam_set_remote_login(login_to_peer);
  fs::create_directories(root.path() / "lib/user/r");
  std::ofstream(root.path() / "lib/user/r/rtester")
      << "peerhost TOLM!/q/env " << encode("pw") << "\n";
  set_env("DS_AS", "peerhost!srv");

#ifdef _WIN32
  const char* port = std::getenv("QOR_PEER_PORT");
  ASSERT_NE(port, nullptr) << "run through tests/peers/withpeer.py, which starts the peer";
  g_port = std::atoi(port);
#else
  // The script: the whole session unless the test entry names another.
  const char* script = std::getenv("QOR_DM_SCRIPT");
  PeerProcess peer("dspeer.py", std::string("--boot --port 0 --script \"") + QOR_PEER_DIR +
                                    "/scripts/" + (script ? script : "dm_session.jsonl") + "\"");
  ASSERT_GT(peer.port, 0);
  g_port = peer.port;
#endif
  ASSERT_GT(g_port, 0);

  DmClientServices client{};
  client.error_sink = [](int severity, const char* message, const char*) {
    HostLoop::reports.push_back(std::to_string(severity) + ": " + message);
  };
  client.output_sink = [](const char*) {};
  client.quit = [] { HostLoop::quit = true; };
  DmSetClientServices(&client);
  DmLoopOps ops = HostLoop::ops;
  DmSetLoopOps(&ops);
  DsSetServerInputCallback([](std::intptr_t, void*) { HostLoop::input = true; });
  DsInitTimers();
  ASSERT_EQ(DmInit(), 1);

  const char* argv[] = {"qv"};
  ASSERT_EQ(DsConnectToQorshell(1, argv, DS_APPLICATION_SERVER, attach, nullptr, nullptr, nullptr),
            1)
      << ipc_get_message();
  ASSERT_EQ(DsSendAck(), 0);
  EXPECT_TRUE(HostLoop::run(20)) << "the client did not quit";
  EXPECT_FALSE(DsIsOldServer()) << "a port set 10.1 is newer than 6.2a.02";

  // The client program's quit: its transport closes the streams.
  STREAM* in = DsServerInputStream();
  STREAM* out = DsServerOutputStream();
  IpcRemoveInputStream(in);
  DmClose();
  DsSetServerStreams(nullptr, nullptr);
  sclose(out);
  sclose(in);
#ifndef _WIN32
  EXPECT_EQ(peer.finish(), 0) << peer.record;
#endif
  EXPECT_TRUE(HostLoop::reports.empty()) << HostLoop::reports.front();

  DsSetServerInputCallback(nullptr);
  DmSetLoopOps(nullptr);
  DmSetClientServices(nullptr);
  ipc_seam_set_remote_login(nullptr);
  ipc_seam_set_login_name(nullptr);
  ipc_set_hop_path("");
  set_env("DS_AS", nullptr);
}

}  // namespace
