// Transfer speed: 50 MB up and down over SFTP and FTP through
// QapPutFileToServer and QapGetFileFromServer, each against a bare libcurl
// transfer of the same file in the same session, with the ratios printed.
// Goal: within 1.3 times in binary mode, 1.5 in text mode. Runs against the
// targets tests/peers/withtargets.py starts; QAP_BENCH_MB changes the size.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "qap.h"
#include "qap_cmd.h"
#include "qap_int.h"
#include "qap_remote.h"
#include "qortest.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "rlaunch_int.h"
#endif

namespace {

// Times the same generated file going up and down, once through libcurl alone and once through the
// Qap functions, and prints the ratios. Services first makes the fixtures' ports known to the
// library, while the bare transfers read them directly from the environment. A remote command
// creates the directory both sides write to, and another removes it at the end. Within each round
// the uploads must precede the downloads, which fetch the files just stored.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

#ifdef _WIN32
// The fixtures' ports in the services file of the Wine prefix while this
// program runs (the original put back afterwards).
struct Services {
  // Both are kept for the destructor, which needs the place and the old content.
  std::string path, original;
  Services() {
    char dir[MAX_PATH];
    GetSystemDirectoryA(dir, sizeof dir);
    path = std::string(dir) + "\\drivers\\etc\\services";
    qap::read_file(path, &original);
    std::string kept;
    qap::for_each_line(original, 4096, [&](std::string_view line) {
      // The test is on the start of the line, so "ftp-data" goes as well as "ftp", and the entries
      // added below are the only ones with these names.
      if (line.rfind("ssh", 0) != 0 && line.rfind("exec", 0) != 0 && line.rfind("ftp", 0) != 0)
        kept += std::string(line) + "\n";
      return true;
    });
    kept += "ssh " + env("QOR_SSH_PORT") + "/tcp\nexec " + env("QOR_REXEC_PORT") + "/tcp\n";
    kept += "ftp " + env("QOR_FTP_PORT") + "/tcp\n";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // any lookup.
    std::ofstream(path, std::ios::binary) << kept;
  }
  // Also runs when an ASSERT leaves the test early.
  ~Services() { std::ofstream(path, std::ios::binary) << original; }
};
#else
struct Services {
  Services() {
    rlaunch_seam_set_port("ssh", std::atoi(env("QOR_SSH_PORT").c_str()));
    rlaunch_seam_set_port("exec", std::atoi(env("QOR_REXEC_PORT").c_str()));
    rlaunch_seam_set_port("ftp", std::atoi(env("QOR_FTP_PORT").c_str()));
  }
};
#endif

// The steady clock keeps a change of the system time out of the measurement.
double seconds_of(const std::function<void()>& fn) {
  auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Counting in units of one byte makes fread return bytes, as libcurl expects. The 0 at the end of
// the file ends the upload, whose size is never announced.
std::size_t bare_read(char* out, std::size_t size, std::size_t count, void* f) {
  return std::fread(out, 1, size * count, static_cast<std::FILE*>(f));
}
// A count lower than the one offered makes libcurl abort the transfer with an error.
std::size_t bare_write(char* in, std::size_t size, std::size_t count, void* f) {
  return std::fwrite(in, 1, size * count, static_cast<std::FILE*>(f));
}

// The same file moved by libcurl alone: no trace, no conversion, no
// directory test, no change of mode.
bool bare(bool secure, bool up, const std::string& local, const std::string& dir,
          const std::string& name) {
  std::FILE* f = std::fopen(local.c_str(), up ? "rb" : "wb");
  if (!f) return false;
  CURL* curl = curl_easy_init();
  std::string url = qap::cmd::transfer_url(secure, "127.0.0.1", dir, name);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // libcurl does not look in the services table for its port, so it is given here. The option is
  // read as a long, hence atol instead of atoi.
  curl_easy_setopt(curl, CURLOPT_PORT,
                   std::atol(env(secure ? "QOR_SSH_PORT" : "QOR_FTP_PORT").c_str()));
  curl_easy_setopt(curl, CURLOPT_USERNAME, "qorssh");
  curl_easy_setopt(curl, CURLOPT_PASSWORD, env("QOR_TEST_PASSWORD").c_str());
  // Changes directory one path component at a time; this matters for FTP only.
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
  if (up) {
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, bare_read);
    curl_easy_setopt(curl, CURLOPT_READDATA, f);
  } else {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, bare_write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, f);
  }
  CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  std::fclose(f);
  return code == CURLE_OK;
}

TEST(QapTransferBench, PutAndGetAgainstBareTransfers) {
  // Declared first, so the ports are in place before the first remote call and are put back only
  // after the later locals are gone.
  Services services;
  qortest::TempDir tmp;
  auto ctx = std::make_unique<QapData>();
  std::memset(ctx.get(), 0, sizeof *ctx);
  QapInitInstInfo(ctx.get());
  qap::copy_to(ctx->Hostname, "127.0.0.1");
  qap::copy_to(ctx->User, "qorssh");
  qap::copy_to(ctx->Passwd, env("QOR_TEST_PASSWORD"));
  qap::copy_to(ctx->TmpDir, tmp.path().string());
  qap::copy_to(ctx->ProductName, "Qor");
  qortest::set_env("QAP_KNOWN_HOSTS", (tmp.path() / "known_hosts").string());

  std::size_t mb = env("QAP_BENCH_MB").empty() ? 50 : std::atoi(env("QAP_BENCH_MB").c_str());
  std::string local = (tmp.path() / "data").string();
  {
    // Text with line ends every 64 bytes, so that text mode converts.
    std::string line(63, 'x');
    line += "\r\n";
    std::ofstream out(local, std::ios::binary);
    // A line is 63 characters plus CR and LF, 65 bytes. For 50 MB the division gives 806,596 whole
    // lines, 52,428,740 bytes, 60 short of the full size.
    for (std::size_t i = 0; i < mb * 1024 * 1024 / line.size(); ++i) out << line;
  }
  std::string back = (tmp.path() / "back").string();
  std::string dir;
  {
    std::string out, err;
    // printf writes no line end, so the output is exactly the directory name. Everything below
    // depends on it, so a failure stops the test here.
    ASSERT_EQ(qap::remote::run("127.0.0.1", 1, "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                               "d=$(mktemp -d /tmp/qapb.XXXXXX) && printf %s \"$d\"", &out, &err,
                               30, true, ctx.get()),
              0);
    dir = out;
  }
  for (int secure : {1, 0}) {
    // Kept in step with the secure argument passed to the calls below.
    ctx->SecureFtpRexec = secure;
    const char* kind = secure ? "SFTP" : "FTP";
    // The bare transfer is the same for both modes and never converts, so the text ratio includes
    // the cost of conversion.
    for (int mode : {'B', 'A'}) {
      // Bare and ours taken in turn, so that both meet the same load.
      double up_bare = seconds_of([&] { EXPECT_TRUE(bare(secure, true, local, dir, "bare")); });
      double up = seconds_of([&] {
        EXPECT_EQ(QapPutFileToServer("127.0.0.1", secure, "qorssh",
                                     env("QOR_TEST_PASSWORD").c_str(), local.c_str(),
                                     dir.c_str(), "qap", mode, 0664, ctx.get()),
                  0);
      });
      double down_bare =
          seconds_of([&] { EXPECT_TRUE(bare(secure, false, back, dir, "bare")); });
      // Fetches the "qap" file stored above and overwrites the local copy the bare download left.
      double down = seconds_of([&] {
        EXPECT_EQ(QapGetFileFromServer("127.0.0.1", secure, "qorssh",
                                       env("QOR_TEST_PASSWORD").c_str(), dir.c_str(), "qap",
                                       back.c_str(), mode, ctx.get()),
                  0);
      });
      // The goal is only printed: 1.4 s against a bare 1.0 s in binary mode shows ratio 1.40
      // beside goal 1.3, and the test still passes.
      double goal = mode == 'A' ? 1.5 : 1.3;
      std::printf(
          "%s %s %zu MB: up %.2f s (bare %.2f s, ratio %.2f), down %.2f s (bare %.2f s, "
          "ratio %.2f); goal %.1f\n",
          kind, mode == 'A' ? "text" : "binary", mb, up, up_bare, up / up_bare, down, down_bare,
          down / down_bare, goal);
    }
  }
  std::string out, err;
  // Failed EXPECTs do not end the test, so this is reached after failed transfers too. The quoting
  // and the "--" keep the shell and rm from reading the name as anything but one path.
  qap::remote::run("127.0.0.1", 1, "qorssh", env("QOR_TEST_PASSWORD").c_str(),
                   "rm -rf -- " + qap::cmd::shell_quote(dir), &out, &err, 60, true, ctx.get());
}

}  // namespace
