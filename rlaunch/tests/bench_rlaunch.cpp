// 50 MB of a command's standard output read through
// RexecSecureSsh2PasswdRead from the loopback sshd, against Debian's ssh
// client running the same command over the same server, in one run; the
// ratio is printed at the end. tests/peers/withtargets.py starts the sshd
// around this program. The ssh client gets the password through an askpass
// script that reads it from this process's environment, so it is written to
// no file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench_ratio.h"
#include "rlaunch.h"
#include "rlaunch_int.h"

namespace {

constexpr long kBytes = 50L * 1024 * 1024;
// Built from kBytes so that the command and the expected count agree: 50 * 1024 * 1024 = 52428800
// bytes.
const std::string kCommand = "head -c " + std::to_string(kBytes) + " /dev/zero";

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void BM_RlaunchSsh2Read(benchmark::State& state) {
  // Points the library's "ssh" lookup at the test server's port, since the start takes no port
  // argument.
  rlaunch_seam_set_port("ssh", std::atoi(env("QOR_SSH_PORT").c_str()));
  std::vector<char> buffer(65536);
  for (auto _ : state) {
    std::intptr_t socket = -1;
    _LIBSSH2_SESSION* session = nullptr;
    _LIBSSH2_CHANNEL* channel = nullptr;
    char fingerprint[60], error[512];
    if (RexecSecureSsh2PasswdStart("127.0.0.1", "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                                   kCommand.c_str(), &socket, &session, &channel, fingerprint,
                                   sizeof fingerprint, error, sizeof error) != 1) {
      state.SkipWithError(error);
      return;
    }
    long got = 0;
    int out = 0, err = 0;
    // Each stream is read until it answers below 0. Standard error is drained although its bytes
    // are not counted, because both streams must end for the loop to finish.
    while (out == 0 || err == 0) {
      bool any = false;
      if (out == 0) {
        int n = RexecSecureSsh2PasswdRead(session, channel, 1, buffer.data(),
                                          static_cast<int>(buffer.size()));
        if (n > 0) got += n;
        if (n < 0) out = n;
        any = any || n != 0;
      }
      if (err == 0) {
        int n = RexecSecureSsh2PasswdRead(session, channel, 2, buffer.data(),
                                          static_cast<int>(buffer.size()));
        if (n < 0) err = n;
        any = any || n != 0;
      }
      // Sleeps just when neither stream moved, so the loop neither spins on an idle connection nor
      // delays a busy one.
      if (!any) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    RexecSecureSsh2PasswdClose(socket, session, channel);
    // An end of -2 is an error even when the count fits, so the normal -1 is required too.
    if (got != kBytes || out != -1) {
      state.SkipWithError("the output did not arrive whole");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_SshClientRead(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("qor-bench-ssh-" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    // The inner block closes the file before ssh has to execute it.
    std::ofstream askpass(dir / "askpass");
    askpass << "#!/bin/sh\nprintf '%s\\n' \"$QOR_TEST_PASSWORD\"\n";
  }
  fs::permissions(dir / "askpass", fs::perms::owner_all);
  {
    // The key file's first two fields are the key type and the encoded key. The bracketed host
    // with a port is the known_hosts form for a port other than 22, and strict checking fails
    // without a matching entry.
    std::ifstream key(env("QOR_SSH_HOSTKEY"));
    std::string type, blob;
    key >> type >> blob;
    std::ofstream(dir / "known_hosts") << "[127.0.0.1]:" << env("QOR_SSH_PORT") << " " << type
                                       << " " << blob << "\n";
  }
  // setsid -w detaches ssh from the terminal and still waits for it, so pclose gets its status. -F
  // /dev/null keeps the user's own ssh settings out of the measurement.
  std::string line = "SSH_ASKPASS='" + (dir / "askpass").string() +
                     "' SSH_ASKPASS_REQUIRE=force setsid -w ssh -F /dev/null -T -p " +
                     env("QOR_SSH_PORT") + " -o UserKnownHostsFile='" +
                     (dir / "known_hosts").string() +
                     "' -o StrictHostKeyChecking=yes -o PreferredAuthentications=password"
                     " -o LogLevel=ERROR qorssh@127.0.0.1 '" + kCommand + "' </dev/null";
  std::vector<char> buffer(65536);
  for (auto _ : state) {
    std::FILE* pipe = popen(line.c_str(), "r");
    long got = 0;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) got += static_cast<long>(n);
    int status = pclose(pipe);
    if (got != kBytes || status != 0) {
      state.SkipWithError("the ssh client did not deliver the output");
      // Leaves the loop instead of returning, so the temporary directory is still removed.
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
  fs::remove_all(dir);
}

// The fixed count becomes part of the reported name, as "/iterations:2"; main looks the results up
// by these names, so both must change together.
BENCHMARK(BM_RlaunchSsh2Read)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SshClientRead)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qortest::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Goal: within 2 times the ssh client's time.
  reporter.print("rlaunch SSH2 read of 50 MB against the ssh client", "BM_RlaunchSsh2Read/iterations:2",
                 "BM_SshClientRead/iterations:2");
  benchmark::Shutdown();
  return 0;
}
