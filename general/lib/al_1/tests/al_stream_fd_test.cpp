// Descriptor streams on real files, exact file times and the socket close.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>

#include <fcntl.h>
#include <windows.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "al_errtext.h"
#include "al_sock.h"
#include "al_stream.h"
#include "al_stream_int.h"
#include "al_trace.h"
#include "qortest.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void spit(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

TEST(FdStream, WriteReadAppendAndReopen) {
  qortest::TempDir dir;
  std::string path = (dir.path() / "data.txt").string();
  STREAM* w = sopen(path.c_str(), "w", 0);
  ASSERT_NE(w, nullptr) << errno;
  std::string resolved = sopen_last_path_text();
  EXPECT_EQ(resolved.find('\\'), std::string::npos);
  std::string big(10000, 'b');
  EXPECT_EQ(sputs("first line\n", w), 11);
  EXPECT_EQ(swrite(big.data(), 10000, w), 10000);
  EXPECT_GE(sfileno(w), 0);
  EXPECT_EQ(stell(w), 10011);
  EXPECT_EQ(sclose(w), 0);
  EXPECT_EQ(slurp(path), "first line\n" + big);

  STREAM* a = sopen(path.c_str(), "a", 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(sputs("tail", a), 4);
  EXPECT_EQ(sclose(a), 0);

  STREAM* r = sopen(path.c_str(), "r+", 0);
  ASSERT_NE(r, nullptr);
  char line[64];
  EXPECT_STREQ(sgets_raw(line, sizeof line, r), "first line");
  EXPECT_EQ(sputc('B', r), 'B');  // overwrites the byte after the line
  EXPECT_EQ(sseek(r, -4, 2), 10011);
  EXPECT_STREQ(sgets_raw(line, sizeof line, r), "tail");
  EXPECT_EQ(sclose(r), 0);
  EXPECT_EQ(slurp(path), "first line\nB" + big.substr(1) + "tail");

  // The same stream on another file, with the other file's mode.
  std::string other = (dir.path() / "other.txt").string();
  STREAM* s = sopen(path.c_str(), "r", 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(sreopen(s, other.c_str(), "w"), s);
  EXPECT_EQ(sputs("reopened", s), 8);
  EXPECT_EQ(sclose(s), 0);
  EXPECT_EQ(slurp(other), "reopened");
}

TEST(FdStream, ReadAfterAppendingKnowsWhereTheDataWent) {
  // The written bytes went to the end of the file, not to where the stream
  // stood; the reads and positions after them must know.
  qortest::TempDir dir;
  std::string path = (dir.path() / "append.txt").string();
  spit(path, "0123456789");
  STREAM* s = sopen(path.c_str(), "a+", 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(sputs("AB", s), 2);
  char c;
  EXPECT_EQ(sread(&c, 1, s), 0);
  EXPECT_EQ(stell(s), 12);
  EXPECT_EQ(sseek(s, 2, 0), 2);
  EXPECT_EQ(sgetc(s), '2');
  EXPECT_EQ(sclose(s), 0);
  EXPECT_EQ(slurp(path), "0123456789AB");
}

TEST(FdStream, FailedOpensSetErrnoAndLastError) {
  qortest::TempDir dir;
  std::string missing = (dir.path() / "missing.txt").string();
  errno = 0;
  EXPECT_EQ(sopen(missing.c_str(), "r", 0), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(al_get_last_error(), static_cast<unsigned long>(ENOENT));
  char buf[512];
  EXPECT_STREQ(sopen_last_path(buf, sizeof buf), sopen_last_path_text());

  std::string there = (dir.path() / "there.txt").string();
  spit(there, "x");
  EXPECT_EQ(sopen(there.c_str(), "x", 0), nullptr);  // exclusive create
  EXPECT_EQ(errno, EEXIST);

  // A remote candidate whose session cannot open (no channel layer here):
  // a clean failure.
  EXPECT_EQ(sopen("host!/tmp/file", "r", 0), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(sopen(":user:pw@host!/tmp/file", "r", 0), nullptr);
}

// The password field of a logon name is never kept or traced in the clear.
TEST(FdStream, LogonPasswordIsMaskedInTheRememberedPathAndTraces) {
  const std::string stars(32, '*');
  const struct {
    const char* name;
    std::string shown;
  } cases[] = {
      {":u:12345678901234567890123456789012:env@h!/x", ":u:" + stars + ":env@h!/x"},
      // A short field is still taken as 32 characters, which here hold the
      // rest of the name.
      {":u:pw:env@h!/x", ":u:" + stars},
      {":u:1234567890123456789012345678901234:e@h!/x", ":u:" + stars + ":e@h!/x"},  // runs on
      // Context prefixes before the logon form hide nothing.
      {"{ctx}:u:12345678901234567890123456789012:env@h!/x", "{ctx}:u:" + stars + ":env@h!/x"},
      {"{a}{b=c}:u:12345678901234567890123456789012:e@h!/x", "{a}{b=c}:u:" + stars + ":e@h!/x"},
      {"plain/name", "plain/name"},
  };
  std::vector<std::string> traced;
  static std::vector<std::string>* sink;
  sink = &traced;
  AlTraceSink before = al_set_debug_trace_sink([](const char* t) { sink->push_back(t); });
  unsigned long mask = al_debug_mask();
  al_set_debug_mask(1024);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    traced.clear();
    // The plain name is opened in a folder that does not exist: no candidate
    // opens, so the name itself is remembered.
    bool logon = c.name[0] == ':' || c.name[0] == '{';
    std::string name = std::string(logon ? "" : "/no/such/dir/") + c.name;
    std::string shown = (logon ? "" : "/no/such/dir/") + c.shown;
    EXPECT_EQ(sopen(name.c_str(), "r", 0), nullptr);
    std::string all;
    for (const auto& t : traced) all += t;
    if (logon) {
      EXPECT_EQ(all.find("1234"), std::string::npos) << all;
      EXPECT_EQ(all.find(":pw:"), std::string::npos) << all;
    }
    EXPECT_NE(all.find("sopen(" + shown), std::string::npos) << all;
  }
  al_set_debug_mask(mask);
  al_set_debug_trace_sink(before);
  // Before any candidate is tried the given name is the remembered one.
  EXPECT_EQ(sopen(":u:secretsecret:env@", "r", 0), nullptr);
  EXPECT_EQ(std::string(sopen_last_path_text()).find("secret"), std::string::npos);
}

// The host of a logon name follows the last "@" of its logon part: the
// environment directory may hold "@", and so may the path after the "!".
TEST(FdStream, LogonNameIsSplitAtTheLastAtBeforeThePath) {
  const std::string pw(32, 'p');
  const struct {
    std::string name;
    const char* host;
  } cases[] = {
      {":u:" + pw + ":env@h!/x", "h!/x"},
      {":u:" + pw + ":/envs/a@b@h!/x", "h!/x"},
      {":u:" + pw + ":env@h!/mail/a@b.txt", "h!/mail/a@b.txt"},
      {":u:" + pw + ":e@v@h!/a@b!c@d", "h!/a@b!c@d"},
      {":u:pp@p!pppppppppppppppppppppppppp:env@h!/x", "h!/x"},  // "@" and "!" in the field
      {"host!/a@b", "host!/a@b"},
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_STREQ(stream_logon_host(c.name.c_str()), c.host) << c.name;
}

TEST(FdStream, RefusedWriteStopsTheSearchAndNamesThePath) {
  // A read-only file, or else a folder (Windows refuses to open one for
  // writing with EACCES), is refused to a writing mode.
  qortest::TempDir dir;
  std::string file = (dir.path() / "locked.txt").string();
  spit(file, "keep");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  std::string folder = (dir.path() / "folder").string();
  std::filesystem::create_directory(folder);
  bool refused = false;
  for (const std::string& path : {file, folder}) {
    STREAM* s = sopen(path.c_str(), "w", 0);
    if (s) {
      sclose(s);
      continue;
    }
    if (errno != EACCES) continue;
    refused = true;
    EXPECT_EQ(al_get_last_error(), static_cast<unsigned long>(EACCES));
    std::string want = path;
    for (char& c : want)
      if (c == '\\') c = '/';
    EXPECT_EQ(std::string(sopen_last_path_text()), want);
    break;
  }
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  if (!refused) GTEST_SKIP() << "this account may write where the test hoped to be refused";
}

TEST(FdStream, OpensAreTraced) {
  qortest::TempDir dir;
  std::string path = (dir.path() / "traced.txt").string();
  spit(path, "t");
  static std::vector<std::string> lines;
  lines.clear();
  AlTraceSink old = al_set_debug_trace_sink([](const char* text) { lines.push_back(text); });
  unsigned long old_mask = al_debug_mask();
  al_set_debug_mask(1024 | 0x80000);
  STREAM* s = sopen(path.c_str(), "r", 0);
  al_set_debug_mask(old_mask);
  al_set_debug_trace_sink(old);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(lines.size(), 4u);
  std::string fd = std::to_string(sfileno(s));
  EXPECT_EQ(lines[0], "    _explode :(" + path + ")\n");  // the candidate
  EXPECT_EQ(lines[1], "open(" + path + ",\"r  \"), fd " + fd + " errno 0\n");
  EXPECT_EQ(lines[2], "open (\"r  \")  " + path + "\n");
  EXPECT_EQ(lines[3].rfind("sopen(" + path + ", \"r  \") 0x", 0), 0u);
  sclose(s);
}

TEST(FdStream, KindsThatCannotBeReopenedOrPositioned) {
  STREAM* m = smemcreate("w+", 0, 0);
  EXPECT_EQ(sreopen(m, "x.txt", "w"), nullptr);
  EXPECT_EQ(sclose(m), 0);
  STREAM* ch = screate(0, "r+", SF_CHANNEL, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(sreopen(ch, "x.txt", "w"), nullptr);
  EXPECT_EQ(stell(ch), -1);
  EXPECT_EQ(sseek(ch, 0, 0), -1);
  EXPECT_EQ(sfileno(ch), -1);
  al_stat_t st;
  EXPECT_EQ(stream_fstat(ch, &st), -1);
  EXPECT_EQ(sclose(ch), 0);  // handle 0: no handle, so no close callback
  int crt = -1;
  STREAM* w = screate_fd(-1, "w", 0, -1, &crt);
#ifdef _WIN32
  EXPECT_EQ(crt, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY);
#else
  EXPECT_EQ(crt, O_WRONLY | O_CREAT | O_TRUNC);
#endif
  EXPECT_EQ(sclose(w), 0);  // descriptor -1: no handle
}

#ifdef _WIN32
TEST(FileTimes, DriveRootKeepsItsSeparator) {
  al_stat_t st;
  ASSERT_EQ(system_stat("C:\\", &st), 0);
  EXPECT_TRUE(st.st_mode & _S_IFDIR);
}
#endif

TEST(FdStream, WrappedDescriptor) {
  qortest::TempDir dir;
  std::string path = (dir.path() / "fd.bin").string();
  spit(path, "0123456789");
  STREAM* s = sopen(path.c_str(), "rb", 0);
  ASSERT_NE(s, nullptr);
  int crt = 0;
  STREAM* t = screate_fd(sfileno(s), "rb", 0, 0, &crt);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->bufsize, 0);
  char c[4] = {};
  EXPECT_EQ(sread(c, 3, t), 3);
  EXPECT_STREQ(c, "012");
  t->handle = -1;  // the descriptor belongs to S
  EXPECT_EQ(sclose(t), 0);
  EXPECT_EQ(sgetc(s), '3');
  al_stat_t st;
  ASSERT_EQ(stream_fstat(s, &st), 0);
  EXPECT_EQ(st.st_size, 10);
  EXPECT_EQ(sclose(s), 0);
}

TEST(FileTimes, FiletimeConversion) {
  struct Case {
    std::uint64_t filetime;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {116444736000000000ULL, 0},
      {116444736000000000ULL + 10000000ULL, 1},
      {116444736000000000ULL + 9999999ULL, 0},
      {133485120000000000ULL, 1704038400},  // 2023-12-31 16:00:00 UTC
  };
  for (const Case& c : cases) EXPECT_EQ(al_filetime_to_unix(c.filetime), c.seconds) << c.filetime;
}

TEST(FileTimes, SystemStatGivesExactUtcSeconds) {
  qortest::TempDir dir;
  std::string path = (dir.path() / "stamped.txt").string();
  spit(path, "abc");
  // A time in summer and one in winter: the local daylight saving rules
  // must not shift either.
  for (std::time_t t : {std::time_t{1719835200}, std::time_t{1704067200}}) {
    struct utimbuf times = {t - 100, t};
    ASSERT_EQ(al_utime(path.c_str(), &times), 0);
    al_stat_t st;
    ASSERT_EQ(system_stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, t);
    EXPECT_EQ(st.st_atime, t - 100);
    STREAM* s = sopen(path.c_str(), "r", 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(stream_fstat(s, &st), 0);
    EXPECT_EQ(st.st_mtime, t);
    sclose(s);
  }
  al_stat_t st;
  EXPECT_EQ(system_stat((dir.path().string() + "/").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IFDIR);
  errno = 0;
  EXPECT_EQ(system_stat((dir.path() / "none").string().c_str(), &st), -1);
  EXPECT_EQ(errno, ENOENT);
}

#ifdef _WIN32
using Sock = SOCKET;
constexpr Sock kNoSock = INVALID_SOCKET;
int close_plain(Sock s) { return closesocket(s); }
#else
using Sock = int;
constexpr Sock kNoSock = -1;
int close_plain(Sock s) { return close(s); }
#endif

TEST(SockClose, LoopbackPeerSeesAnOrderlyEnd) {
#ifdef _WIN32
  WSADATA wsa;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
#endif
  Sock listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(listener, kNoSock);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  Sock client = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  Sock server = accept(listener, nullptr, nullptr);
  ASSERT_NE(server, kNoSock);
  ASSERT_EQ(send(client, "hi", 2, 0), 2);
  EXPECT_EQ(sock_disconnect_close(static_cast<std::intptr_t>(client)), 0);
  char buf[8];
  EXPECT_EQ(recv(server, buf, sizeof buf, 0), 2);
  EXPECT_EQ(recv(server, buf, sizeof buf, 0), 0);  // end of data, not a reset
  // A socket that is gone already: the close error comes back.
  EXPECT_EQ(sock_disconnect_close(static_cast<std::intptr_t>(client)), -1);
  close_plain(server);
  close_plain(listener);
#ifdef _WIN32
  WSACleanup();
#endif
}

}  // namespace
