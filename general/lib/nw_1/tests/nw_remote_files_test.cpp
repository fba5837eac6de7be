// Remote file names end to end: the runtime's file-server client over the
// channel layer against the fake file server (tests/peers/fspeer.py),
// which tests/peers/withpeer.py starts and names in QOR_PEER_PORT. Every
// session logs in through the login daemon's role and the boot handshake;
// the server's faults are chosen by file names (see fspeer.py).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_errtext.h"
#include "al_rf.h"
#include "al_stream.h"
#include "al_trace.h"
#include "nw_ipc.h"
#include "qortest.h"
#include "tolm_crypt.h"

namespace fs = std::filesystem;

namespace {

std::string g_port;
std::string g_password;  // the encoded password field of the logon names
std::string g_traces;
qortest::TempDir* g_root = nullptr;
qortest::TempDir* g_local = nullptr;

void collect(const char* text) { g_traces += text; }

// A plain remote name on the peer's host.
std::string plain(const std::string& path) { return "127.0.0.1!" + path; }
// The logon form for USER on the peer's host and port.
std::string logon(const std::string& user, const std::string& path) {
  return ":" + user + ":" + g_password + ":/q/env@1:" + g_port + ":127.0.0.1!" + path;
}
std::string local(const std::string& name) { return (g_local->path() / name).string(); }

std::string text_of(const std::string& name) {
  STREAM* s = sopen(name.c_str(), "rb", 0);
  if (!s) return "<cannot open: " + std::to_string(errno) + ">";
  std::string out;
  char buffer[3000];
  for (long n; (n = sread(buffer, sizeof buffer, s)) > 0;) out.append(buffer, n);
  sclose(s);
  return out;
}

bool write_text(const std::string& name, const std::string& text) {
  STREAM* s = sopen(name.c_str(), "wb", 0);
  if (!s) return false;
  bool ok =
      swrite(text.data(), static_cast<long>(text.size()), s) == static_cast<long>(text.size());
  return sclose(s) == 0 && ok;
}

// A text of N bytes that shows where each byte belongs.
std::string pattern(std::size_t n) {
  std::string t(n, '\0');
  for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return t;
}

// Asks the peer about the session of NAME (see fspeer.py's request 119).
int ask_peer(const std::string& name, const char* question, const std::string& value) {
  return sfs_request(RF_TWO_TEXTS, name.c_str(), question, value.c_str(), 0);
}

int session_count() {
  int n = 0;
  for (const RfSession* s = rf_sessions(); s; s = s->next) ++n;
  return n;
}

void expect_error(int result, int err, const std::string& what) {
  EXPECT_EQ(result, -1) << what;
  EXPECT_EQ(errno, err) << what;
  EXPECT_EQ(al_get_last_error(), static_cast<unsigned long>(err)) << what;
}

class RemoteFiles : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* port = std::getenv("QOR_PEER_PORT");
    ASSERT_NE(port, nullptr) << "run through tests/peers/withpeer.py, which starts the peer";
    g_port = port;
    g_root = new qortest::TempDir;
    g_local = new qortest::TempDir;
    set_qor_root(g_root->path().string().c_str());
    ipc_seam_set_login_name("tester");
    char password[128];
    ASSERT_GT(tolm_encrypt("pw", password, sizeof password, 1, 0), 32);
    g_password = password;
    fs::create_directories(g_root->path() / "lib/user/r");
    std::ofstream(g_root->path() / "lib/user/r/rtester")
        << "127.0.0.1 TOLM:" << g_port << "!/q/env " << g_password << "\n";
    al_set_debug_trace_sink(collect);
    al_set_debug_mask(~0ul);
    ASSERT_EQ(smkdir(plain("/t").c_str()), 1);
  }
  static void TearDownTestSuite() {
    // The peer ends once every session has.
    ask_peer(plain("/"), "peer", "quit");
    sfs_close_all();
    al_set_debug_mask(0);
    al_set_debug_trace_sink(nullptr);
    ipc_seam_set_login_name(nullptr);
    delete g_local;
    delete g_root;
  }
};

TEST_F(RemoteFiles, StreamsWriteReadSeekAndStat) {
  std::string data = pattern(10000);  // more than two remote buffers
  ASSERT_TRUE(write_text(plain("/t/stream.bin"), data));
  EXPECT_STREQ(sopen_last_path_text(), "127.0.0.1!/t/stream.bin");
  EXPECT_EQ(text_of(plain("/t/stream.bin")), data);

  STREAM* s = sopen(plain("/t/stream.bin").c_str(), "rb+", 0);
  ASSERT_NE(s, nullptr) << errno;
  EXPECT_EQ(s->flags & SF_REMOTE, SF_REMOTE);
  EXPECT_EQ(s->bufsize, STREAM_REMOTE_BUFSIZE);
  EXPECT_EQ(sseek(s, 5000, 0), 5000);
  char part[4];
  ASSERT_EQ(sread(part, 4, s), 4);
  EXPECT_EQ(std::string(part, 4), data.substr(5000, 4));
  EXPECT_EQ(sseek(s, 0, 0), 0);
  ASSERT_EQ(swrite("HEAD", 4, s), 4);
  al_stat_t st;
  ASSERT_EQ(stream_fstat(s, &st), 0);
  EXPECT_EQ(st.st_size, 10000);
  EXPECT_EQ(sclose(s), 0);
  EXPECT_EQ(text_of(plain("/t/stream.bin")).substr(0, 6), "HEAD" + data.substr(4, 2));

  // A missing file: the server's errno, and nothing opened.
  errno = 0;
  EXPECT_EQ(sopen(plain("/t/missing").c_str(), "r", 0), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(RemoteFiles, PathOperations) {
  std::string file = plain("/t/ops.txt");
  ASSERT_TRUE(write_text(file, "12345"));
  al_stat_t st;
  ASSERT_EQ(stream_stat(file.c_str(), &st, 0), 0);
  EXPECT_EQ(st.st_size, 5);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(stream_stat(file.c_str(), &st, 1), 0);
  EXPECT_EQ(st.st_size, 5);

  struct utimbuf times = {1000000000, 1200000000};
  ASSERT_EQ(stream_utime(file.c_str(), &times), 0);
  ASSERT_EQ(stream_stat(file.c_str(), &st, 0), 0);
  EXPECT_EQ(st.st_mtime, 1200000000);
  EXPECT_EQ(st.st_atime, 1000000000);

  ASSERT_EQ(stream_chmod(file.c_str(), 0100640), 0);
  ASSERT_EQ(stream_stat(file.c_str(), &st, 0), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640);
  EXPECT_EQ(saccess_write(file.c_str()), 0);
  expect_error(saccess_write(plain("/t/none").c_str()), ENOENT, "access of a missing file");

  ASSERT_EQ(smkdir(plain("/t/d1/d2").c_str()), 1);
  ASSERT_EQ(stream_stat(plain("/t/d1/d2").c_str(), &st, 0), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(srmdir(plain("/t/d1/d2").c_str()), 1);
  EXPECT_EQ(srmdir(plain("/t/d1/d2").c_str()), -1);

  int type = 0;
  unsigned long serial = 0;
  char volume[64] = "";
  ASSERT_EQ(sdriveinfo(plain("/").c_str(), &type, volume, sizeof volume, &serial), 0);
  EXPECT_STREQ(volume, "FAKEVOL");
  EXPECT_EQ(type, 3);
  EXPECT_EQ(serial, 0x1234ABCDul);

  EXPECT_EQ(sremove(file.c_str()), 0);
  expect_error(stream_stat(file.c_str(), &st, 0), ENOENT, "stat after the remove");
  expect_error(sremove(file.c_str()), ENOENT, "second remove");
  // A path that leaves the served directory is the server's to refuse.
  expect_error(stream_stat(plain("/../etc/passwd").c_str(), &st, 0), EACCES, "outside");
}

TEST_F(RemoteFiles, Listings) {
  ASSERT_EQ(smkdir(plain("/t/list/c").c_str()), 1);
  ASSERT_TRUE(write_text(plain("/t/list/b.txt"), "bb"));
  ASSERT_TRUE(write_text(plain("/t/list/A.exe"), "a"));
  SDIR* d = sopendir(plain("/t/list").c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> names;
  int type = 0, mode = 0;
  long size = 0;
  while (const char* name = sreaddir(d, 0, &type, &size, &mode)) {
    names.push_back(name);
    if (names.back() == "b.txt") {
      EXPECT_EQ(type, SDIR_TYPE_FILE);
      EXPECT_EQ(size, 2);
    }
    if (names.back() == "A.exe") {
      EXPECT_TRUE(mode & SDIR_MODE_EXEC);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A.exe", "b.txt", "c"}));
  EXPECT_EQ(sreaddir(d, 0, nullptr, nullptr, nullptr), nullptr);  // still at the end
  ASSERT_EQ(srewinddir(d), 0);
  const char* dir = sreaddir(d, SDIR_TYPE_DIR, &type, nullptr, nullptr);
  ASSERT_NE(dir, nullptr);
  EXPECT_STREQ(dir, "c");
  EXPECT_EQ(type, SDIR_TYPE_DIR);
  EXPECT_EQ(sclosedir(d), 0);

  SDIR* limited = sopendir_limited(plain("/t/list").c_str(), 2);
  ASSERT_NE(limited, nullptr);
  int count = 0;
  while (sreaddir(limited, 0, nullptr, nullptr, nullptr)) ++count;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(sclosedir(limited), 0);
  errno = 0;
  EXPECT_EQ(sopendir(plain("/t/nolist").c_str()), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(RemoteFiles, SessionsByHostAndLogon) {
  ASSERT_TRUE(write_text(plain("/t/s.txt"), "s"));
  int before = session_count();
  // A context prefix names the same host, and so the same session.
  EXPECT_EQ(text_of("{nolog}" + plain("/t/s.txt")), "s");
  EXPECT_EQ(session_count(), before);
  EXPECT_EQ(text_of(logon("ann", "/t/s.txt")), "s");
  EXPECT_EQ(session_count(), before + 1);
  EXPECT_EQ(text_of(logon("ann", "/t/s.txt")), "s");
  EXPECT_EQ(session_count(), before + 1);
  EXPECT_EQ(text_of(logon("bob", "/t/s.txt")), "s");
  EXPECT_EQ(session_count(), before + 2);
  // The records keep the host and the user, never the password field.
  for (const RfSession* s = rf_sessions(); s; s = s->next) {
    EXPECT_EQ(std::string(s->host).find(g_password), std::string::npos);
    EXPECT_EQ(std::string(s->logon).find(g_password), std::string::npos);
  }
  EXPECT_STREQ(rf_sessions()->logon, "bob");
  EXPECT_STREQ(rf_sessions()->host, ("1:" + g_port + ":127.0.0.1").c_str());
  // The remembered path shows the password field as 32 asterisks.
  std::string last = sopen_last_path_text();
  EXPECT_EQ(last.find(g_password), std::string::npos) << last;
  EXPECT_NE(last.find(":bob:" + std::string(32, '*') + ":"), std::string::npos) << last;
  EXPECT_NE(last.find("!/t/s.txt"), std::string::npos) << last;
}

TEST_F(RemoteFiles, ServerArguments) {
  // The server name and the group variable reach the started server.
  al_setenv("FS_SERVER", "fs2", true);
  al_setenv("TOLM_SCM_GRP", "grp7", true);
  EXPECT_EQ(ask_peer(logon("carl", "/"), "peer-has-arg", "fs2"), 0);
  EXPECT_EQ(ask_peer(logon("carl", "/"), "peer-has-arg", "-set"), 0);
  EXPECT_EQ(ask_peer(logon("carl", "/"), "peer-has-arg", "TOLM_SCM_GRP=grp7"), 0);
  al_setenv("FS_SERVER", "", true);
  al_setenv("TOLM_SCM_GRP", "", true);
  EXPECT_EQ(ask_peer(logon("dora", "/"), "peer-has-arg", "fs"), 0);
  expect_error(ask_peer(logon("dora", "/"), "peer-has-arg", "-set"), ENOENT, "no group");
}

TEST_F(RemoteFiles, Locks) {
  ASSERT_TRUE(write_text(plain("/t/lock.txt"), "lock"));
  STREAM* mine = sopen(plain("/t/lock.txt").c_str(), "r+", 0);
  ASSERT_NE(mine, nullptr);
  STREAM* other = sopen(logon("eve", "/t/lock.txt").c_str(), "r+", 0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(slock_test(other, 1, 0, 4), 0);
  EXPECT_EQ(slock_file(mine), 0);
  EXPECT_EQ(slock_range(mine, 1, 0, 2), 0);
  EXPECT_EQ(slock_test(other, 1, 0, 4), 1);
  expect_error(slock_range(other, 3, 0, 0), EACCES, "held by the other session");
  expect_error(slock_range(other, 1, -1, 2), EINVAL, "negative offset");
  expect_error(slock_range(other, 7, 0, 2), EINVAL, "unknown command");
  EXPECT_EQ(sclose(mine), 0);
  EXPECT_EQ(slock_test(other, 1, 0, 4), 0);
  EXPECT_EQ(sclose(other), 0);
}

TEST_F(RemoteFiles, CopyAndMove) {
  std::string data = pattern(10000);
  ASSERT_TRUE(write_text(local("src.bin"), data));
  // Local to remote and back, in blocks.
  ASSERT_EQ(scopy(local("src.bin").c_str(), plain("/t/up.bin").c_str()), 0);
  EXPECT_EQ(text_of(plain("/t/up.bin")), data);
  ASSERT_EQ(scopy(plain("/t/up.bin").c_str(), local("down.bin").c_str()), 0);
  EXPECT_EQ(text_of(local("down.bin")), data);
  // Within one session the server copies and moves itself.
  ASSERT_EQ(scopy(plain("/t/up.bin").c_str(), plain("/t/up2.bin").c_str()), 0);
  EXPECT_EQ(ask_peer(plain("/"), "peer-seen", "126"), 0);
  ASSERT_EQ(smove(plain("/t/up2.bin").c_str(), plain("/t/up3.bin").c_str()), 0);
  EXPECT_EQ(ask_peer(plain("/"), "peer-seen", "116"), 0);
  EXPECT_EQ(text_of(plain("/t/up3.bin")), data);
  EXPECT_EQ(scopy(plain("/t/none").c_str(), plain("/t/x").c_str()), SCOPY_SERVER_FAILED);
  // Across two sessions through streams; a move removes the source.
  ASSERT_EQ(smove(plain("/t/up3.bin").c_str(), logon("fay", "/t/up4.bin").c_str()), 0);
  EXPECT_EQ(text_of(plain("/t/up4.bin")), data);
  al_stat_t st;
  EXPECT_EQ(stream_stat(plain("/t/up3.bin").c_str(), &st, 0), -1);
  // An injected write error: 253, and no partial destination is left.
  EXPECT_EQ(scopy(plain("/t/up.bin").c_str(), logon("fay", "/t/writeerr-dst").c_str()),
            SCOPY_SHORT_WRITE);
  expect_error(stream_stat(plain("/t/writeerr-dst").c_str(), &st, 0), ENOENT, "destination");
  EXPECT_EQ(scopy(local("src.bin").c_str(), plain("/t/writeerr-dst2").c_str()), SCOPY_SHORT_WRITE);
  expect_error(stream_stat(plain("/t/writeerr-dst2").c_str(), &st, 0), ENOENT, "destination");
  // A remote source with ".." is the server's path; the local destination
  // stays the caller's.
  ASSERT_EQ(scopy(plain("/t/list/../up.bin").c_str(), local("dots.bin").c_str()), 0);
  EXPECT_EQ(text_of(local("dots.bin")), data);
  EXPECT_EQ(scopy(plain("/../../etc/hostname").c_str(), local("escape.bin").c_str()),
            SCOPY_OPEN_FAILED);
  EXPECT_FALSE(fs::exists(g_local->path() / "escape.bin"));
}

TEST_F(RemoteFiles, HostileReplies) {
  al_stat_t st;
  // An overlong resolved path is refused; the session stays in step.
  errno = 0;
  EXPECT_EQ(sopen(logon("g1", "/t/overlong-a").c_str(), "w", 0), nullptr);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(stream_stat(logon("g1", "/t/overlong-a").c_str(), &st, 0), 0);
  EXPECT_EQ(stream_stat(logon("g1", "/t").c_str(), &st, 0), 0);
  // An overlong entry name fails that step only.
  ASSERT_EQ(smkdir(logon("g1", "/t/overlong-d/x").c_str()), 1);
  SDIR* d = sopendir(logon("g1", "/t/overlong-d").c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(sreaddir(d, 0, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(sreaddir(d, 0, nullptr, nullptr, nullptr), nullptr);  // the end
  EXPECT_EQ(sclosedir(d), 0);

  struct Case {
    const char* user;
    const char* path;
    int err;
  };
  // Each breaks its session: later requests on it fail without the wire.
  for (const Case& c : {Case{"g2", "/t/noterm-a", EPROTO}, Case{"g3", "/t/drop-a", EIO},
                        Case{"g4", "/t/shortstat-a", EIO}}) {
    if (std::strstr(c.path, "shortstat")) {
      ASSERT_TRUE(write_text(plain(c.path), "x"));
    }
    errno = 0;
    int r = std::strstr(c.path, "noterm") ? (sopen(logon(c.user, c.path).c_str(), "r", 0) ? 0 : -1)
                                          : stream_stat(logon(c.user, c.path).c_str(), &st, 0);
    EXPECT_EQ(r, -1) << c.path;
    EXPECT_EQ(errno, c.err) << c.path;
    expect_error(stream_stat(logon(c.user, "/t").c_str(), &st, 0), EIO, c.path);
  }
  // A count above the one asked for.
  ASSERT_TRUE(write_text(plain("/t/hugecount-a"), "some data"));
  STREAM* s = sopen(logon("g5", "/t/hugecount-a").c_str(), "r", 0);
  ASSERT_NE(s, nullptr);
  char buffer[64];
  EXPECT_LE(sread(buffer, sizeof buffer, s), 0);
  EXPECT_EQ(errno, EPROTO);
  sclose(s);
}

TEST_F(RemoteFiles, NamesThatDoNotFit) {
  al_stat_t st;
  std::string host31(31, 'h'), host32(32, 'h');
  int before = session_count();
  expect_error(stream_stat((host32 + "!/t").c_str(), &st, 0), ENAMETOOLONG, "host of 32");
  // Fits, but no such host is known: no session.
  expect_error(stream_stat((host31 + "!/t").c_str(), &st, 0), ENOENT, "host of 31");
  expect_error(stream_stat(logon(std::string(320, 'u'), "/t").c_str(), &st, 0), ENAMETOOLONG,
               "logon of 320");
  expect_error(stream_stat("bad\x01host!/t", &st, 0), EINVAL, "control character");
  expect_error(stream_stat("user@host!/t", &st, 0), EINVAL, "plain host with @");
  // Logon data without its host is never taken for a host.
  expect_error(stream_stat(":ann:ab!cd:/t", &st, 0), EINVAL, "logon data without a host");
  EXPECT_EQ(session_count(), before);
  // A remote name that cannot be reached fails for every operation alike.
  EXPECT_EQ(sopen((host32 + "!/t").c_str(), "r", 0), nullptr);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(scopy((host31 + "!/t").c_str(), local("x").c_str()), SCOPY_OPEN_FAILED);
  EXPECT_EQ(sopendir((host31 + "!/t").c_str()), nullptr);
}

// Last: nothing shown, traced or reported held the password field.
TEST_F(RemoteFiles, ZzPasswordNeverShown) {
  ASSERT_FALSE(g_traces.empty());
  EXPECT_EQ(g_traces.find(g_password), std::string::npos);
  EXPECT_NE(g_traces.find(std::string(32, '*')), std::string::npos);
  EXPECT_NE(g_traces.find("attach_process("), std::string::npos);
  EXPECT_EQ(std::string(sopen_last_path_text()).find(g_password), std::string::npos);
  EXPECT_EQ(std::string(ipc_get_message()).find(g_password), std::string::npos);
  for (const auto& entry : fs::recursive_directory_iterator(g_root->path())) {
    if (!entry.is_regular_file() || entry.path().filename() == "rtester") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find(g_password), std::string::npos) << entry.path();
  }
}

}  // namespace
