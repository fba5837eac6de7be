// Channels: the server lookup through lib/ipc_info, the remote host file,
// the last channel message, the channel records with their two closes and
// the exit codes of a lost connection.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "al_envpath.h"
#include "al_log.h"
#include "al_stream.h"
#include "nw_iotable.h"
#include "nw_ipc.h"
#include "qortest.h"
#include "tolm_crypt.h"

namespace fs = std::filesystem;

namespace {

// Runs lookups and opens against one temporary environment, and channel records against an
// in-memory pipe instead of a real connection. root() builds the environment on first use, and the
// fixture points the library at it, fixes the login name and collects log texts in g_reports.
// pipe_read, pipe_write and pipe_close share g_pipe, so bytes written to a channel come back when
// it is read and closes can be counted. Whatever ends the process or changes it for good runs in a
// child process, which answers through its exit code and a marker file.
std::vector<std::string> g_reports;

int collect(const char*, int, const char*, int, const char* text) {
  g_reports.push_back(text);
  return 1;
}

// Creates missing directories and replaces an existing file. Binary mode keeps line ends as given,
// so the size on disk equals the text's length on Windows too.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Gives the encoded form of a password as it stands in connection names and host files, or an
// empty string if encoding fails.
std::string encode(const char* plain) {
  char text[256];
  int n = tolm_encrypt(plain, text, sizeof text, 1, 0);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

// One environment root for the whole program: lib/ipc_info is read once
// per process.
const fs::path& root() {
  static qortest::TempDir dir;
  static bool made = false;
  if (!made) {
    made = true;
    // The entries cover one case each: an existing program, a path with no file behind it, the
    // pipe protocol, and a line with too few entries.
    write_file(dir.path() / "lib" / "ipc_info",
               "# test servers\n"
               "local s ${QOR}/bin/local.exe\n"
               "missing s ${QOR}/bin/missing.exe\n"
               "piped p ${QOR}/bin/local.exe\n"
               "wrong s\n");
    // An empty file is enough, as the tests need the path to exist rather than a program that
    // works.
    write_file(dir.path() / "bin" / "local.exe", "");
  }
  return dir.path();
}

class Channels : public testing::Test {
 protected:
  void SetUp() override {
    set_qor_root(root().string().c_str());
    // The fixed login name decides which remote host file is looked for and which user is filled
    // in, so the results do not depend on who runs the tests.
    ipc_seam_set_login_name("tester");
    g_reports.clear();
    log_set_message_hook(collect);
  }
  void TearDown() override {
    log_set_message_hook(nullptr);
    ipc_seam_set_login_name(nullptr);
  }
  bool reported(const std::string& text) const {
    for (const std::string& r : g_reports)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(Channels, LookupThroughIpcInfo) {
  IpcServerInfo info;
  ASSERT_EQ(ipc_get_server_info(&info, "local", 0), 0);
  // Without a forced protocol the flags come from the table's entry; forcing the socket protocol
  // below adds one more flag to the same result.
  EXPECT_EQ(info.flags, IPC_LOCAL | IPC_SOCKET);
  EXPECT_EQ(fs::path(info.path), root() / "bin/local.exe");
  EXPECT_STREQ(info.port, "0");
  EXPECT_EQ(info.protocol, IPC_LOGIN_UNSET);

  ASSERT_EQ(ipc_get_server_info(&info, "local", IPC_OPEN_FORCE_SOCK), 0);
  EXPECT_EQ(info.flags, IPC_FORCED_SOCK | IPC_LOCAL | IPC_SOCKET);

  EXPECT_EQ(ipc_get_server_info(&info, "nothere", 0), -1);
  EXPECT_EQ(ipc_get_message_class(), IPC_MSG_CONFIG);
  EXPECT_STREQ(ipc_get_message(), "Server 'nothere' not listed in ipc_info file.");
  // The message for the caller speaks of the ipc_info file in general, while the log report goes
  // on to quote a location.
  EXPECT_TRUE(reported("Server 'nothere' not listed in '"));

  g_reports.clear();
  EXPECT_EQ(ipc_get_server_info(&info, "wrong", 0), -1);
  // The count includes the tag itself: "wrong s" has two entries.
  EXPECT_TRUE(reported("tag \"wrong\" - Unexpected number of entries (2)."));
}

TEST_F(Channels, ConnectionStringsSkipTheTable) {
  IpcServerInfo info;
  ASSERT_EQ(ipc_get_server_info(&info, "hosta!srv", 0), 0);
  // The host stands before the exclamation mark and the server after it. The path stays empty, as
  // no table entry was used.
  EXPECT_EQ(info.flags, IPC_REMOTE | IPC_SOCKET);
  EXPECT_STREQ(info.host, "hosta");
  EXPECT_STREQ(info.name, "srv");
  EXPECT_STREQ(info.path, "");
  // Forced to the socket protocol, the server name is looked up locally.
  ASSERT_EQ(ipc_get_server_info(&info, "hosta!local", IPC_OPEN_FORCE_SOCK), 0);
  EXPECT_EQ(info.flags, IPC_FORCED_SOCK | IPC_LOCAL | IPC_SOCKET);
}

TEST_F(Channels, OpenChecksTheExecutable) {
  STREAM* channel[2] = {};
  std::uint32_t flags = 0;
  EXPECT_EQ(ipc_open_server("missing", channel, 0, 0, nullptr, &flags), -1);
  EXPECT_EQ(ipc_get_message_class(), IPC_MSG_CONFIG);
  EXPECT_NE(std::string(ipc_get_message()).find("missing path '"), std::string::npos);
  EXPECT_NE(std::string(ipc_get_message()).find("' not executable"), std::string::npos);
  // The flags are filled in even though the open failed, so a caller can see which kind of
  // connection was tried.
  EXPECT_EQ(flags, IPC_CLIENT | IPC_LOCAL | IPC_SOCKET);

  EXPECT_EQ(ipc_open_server("nothere", channel, 0, 0, nullptr, &flags), -1);
  EXPECT_TRUE(reported("Cannot get the server information for 'nothere'"));
}

TEST_F(Channels, PasswordsNeverReachReports) {
  // Both forms must stay out of the logs: the plain password, and the encoded one, from which the
  // library can get the plain one back.
  const std::string encoded = encode("Sup3rSecret");
  std::vector<std::string> names = {
      ":bob:" + encoded + ":/q/env@1:7150:hosta!local",
      ":bob:" + encoded + ":/q/env@1:7150:hosta",  // malformed: no server
      ":bob:" + encoded + ":/q/env@1:7150:hosta!nothere",
      ":bob:" + encoded + ":/q/env:hosta!local",  // refused: no '@'
      ":bob:" + encoded + "!local",
  };
  STREAM* channel[2] = {};
  for (const std::string& name : names) {
    // Results are ignored on purpose: some names are malformed or refused, and the error paths are
    // where a name is most likely to be quoted. The forced variant takes the way through the local
    // table as well.
    ipc_open_server(name.c_str(), channel, 0, 0, nullptr, nullptr);
    ipc_open_server(name.c_str(), channel, IPC_OPEN_FORCE_SOCK, 0, nullptr, nullptr);
  }
  // Without any report the checks below would pass while proving nothing.
  ASSERT_FALSE(g_reports.empty());
  for (const std::string& r : g_reports) {
    EXPECT_EQ(r.find("Sup3rSecret"), std::string::npos) << r;
    EXPECT_EQ(r.find(encoded), std::string::npos) << r;
  }
  EXPECT_EQ(std::string(ipc_get_message()).find(encoded), std::string::npos);
  IpcServerInfo info;
  ASSERT_EQ(ipc_get_server_info(&info, names[0].c_str(), 0), 0);
  // Shows that the password really was decoded from such a name, so its absence from the reports
  // means something. Clearing the record then empties it.
  EXPECT_STREQ(info.password, "Sup3rSecret");
  ipc_server_info_clear(&info);
  EXPECT_STREQ(info.password, "");
}

TEST_F(Channels, DefaultLoginProtocol) {
  struct Case {
    const char* value;
    int protocol;
  };
  // The match is exact: lower case and a trailing blank both fall back to 0, the value for EXEC
  // and for an empty setting.
  const Case cases[] = {{"", 0}, {"EXEC", 0}, {"TOLM", 1}, {"SSPI", 2}, {"sspi", 0}, {"TOLM ", 0}};
  for (const Case& c : cases) {
    qortest::set_env("TOLM_DEFAULT_LOGIN_PROTOCOL", c.value);
    EXPECT_EQ(get_default_login_protocol(), c.protocol) << c.value;
  }
  qortest::unset_env("TOLM_DEFAULT_LOGIN_PROTOCOL");
}

TEST_F(Channels, RemoteHostFile) {
  // The file name is the letter r followed by the login name, and the first place looked at is a
  // subdirectory named r.
  const fs::path file = root() / "lib/user/r/rtester";
  IpcRemoteInfo r;
  // Both places are emptied first, because the environment is shared by the whole program.
  fs::remove(file);
  fs::remove(root() / "lib/user/rtester");
  EXPECT_EQ(ipc_get_remote_info(&r, "hosta"), -1);
  EXPECT_EQ(ipc_get_message_class(), IPC_MSG_COMM);
  EXPECT_NE(std::string(ipc_get_message()).find("cannot stat '"), std::string::npos);

  write_file(file, "");
  EXPECT_EQ(ipc_get_remote_info(&r, "hosta"), -1);
  // A missing or empty file counts as a communication error, while a readable file without the
  // host, further down, is a configuration error.
  EXPECT_EQ(ipc_get_message_class(), IPC_MSG_COMM);
  EXPECT_NE(std::string(ipc_get_message()).find("Error: nothing in '"), std::string::npos);

  const std::string pw = encode("pw1");
  write_file(file, "hosta TOLM:7150!/q/a " + pw + "\n");
  // Host names match regardless of case: HostA finds the line for hosta. The user is not in that
  // line, so it comes from the login name.
  ASSERT_EQ(ipc_get_remote_info(&r, "HostA"), 0);
  EXPECT_STREQ(r.directory, "/q/a");
  EXPECT_STREQ(r.user, "tester");
  EXPECT_STREQ(r.password, "pw1");
  EXPECT_EQ(r.protocol, IPC_LOGIN_TOLM);
  ipc_remote_info_clear(&r);

  // A changed file (its size differs) is read again.
  write_file(file, "hostb SSPI!/q/bb\n");
  EXPECT_EQ(ipc_get_remote_info(&r, "hosta"), -1);
  EXPECT_EQ(ipc_get_message_class(), IPC_MSG_CONFIG);
  EXPECT_NE(
      std::string(ipc_get_message()).find("Host 'hosta' not listed (or error in format line) in "),
      std::string::npos);
  ASSERT_EQ(ipc_get_remote_info(&r, "hostb"), 0);
  EXPECT_EQ(r.protocol, IPC_LOGIN_SSPI);

  // The second place is used when the first has no file.
  fs::remove(file);
  write_file(root() / "lib/user/rtester", "hostc /q/c CORP " + pw + "\n");
  ASSERT_EQ(ipc_get_remote_info(&r, "hostc"), 0);
  // The third entry of this line is a domain, which is put before the login name with a backslash.
  EXPECT_STREQ(r.user, "CORP\\tester");
  for (const std::string& text : g_reports) EXPECT_EQ(text.find("pw1"), std::string::npos);
}

// ---- Channel records ------------------------------------------------------------------

struct Pipe {
  // Bytes written and not yet read, oldest first.
  std::string data;
  // Counts calls of the channel's close procedure, not closes of its two streams.
  int closes = 0;
};
// One pipe for all channels of a test, so data written through one channel could be read through
// another.
Pipe g_pipe;

// Hands out at most what is there and removes it from the front; an empty pipe gives 0.
long pipe_read(IpcChannel*, void* buffer, long size) {
  long n = std::min<long>(size, static_cast<long>(g_pipe.data.size()));
  std::memcpy(buffer, g_pipe.data.data(), static_cast<std::size_t>(n));
  g_pipe.data.erase(0, static_cast<std::size_t>(n));
  return n;
}
long pipe_write(IpcChannel*, const void* data, long size) {
  g_pipe.data.append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  return size;
}
int pipe_close(IpcChannel*) {
  ++g_pipe.closes;
  return 0;
}

TEST_F(Channels, TwoClosesAndTheLists) {
  // Other tests also close channels on this pipe, so the count has to start at 0 here.
  g_pipe = {};
  IpcChannel* a = ipc_new_channel(IPC_CLIENT | IPC_SOCKET, pipe_read, pipe_write, pipe_close);
  IpcChannel* b = ipc_new_channel(IPC_CLIENT | IPC_SOCKET, pipe_read, pipe_write, pipe_close);
  IpcChannel* s1 = ipc_new_channel(IPC_SERVER | IPC_SOCKET, pipe_read, pipe_write, pipe_close);
  IpcChannel* s2 = ipc_new_channel(IPC_SERVER | IPC_SOCKET, pipe_read, pipe_write, pipe_close);
  ASSERT_TRUE(a && b && s1 && s2);
  // The two lists grow at different ends: clients a, b are listed as b, a, while servers s1, s2
  // keep their order.
  EXPECT_EQ(ipc_client_channels(), b);  // pushed on the front
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(ipc_server_channels(), s1);  // appended
  EXPECT_EQ(s1->next, s2);

  ASSERT_EQ(sputs("hello", a->out), 5);
  // Without the flush the text would still be in the output stream's buffer, and the read below
  // would find the pipe empty.
  ASSERT_EQ(sflush(a->out), 0);
  char text[16] = {};
  EXPECT_EQ(sread(text, 5, a->in), 5);
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(IpcGetChannelFlags(a->in), static_cast<long>(IPC_CLIENT | IPC_SOCKET));
  EXPECT_EQ(ipc_stream_channel(a->out), a);
  // A channel has no position to move to, so seeking is refused.
  EXPECT_EQ(sseek(a->in, 0, 0), -1);

  // The input stream is remembered here because the closes below take the channel apart.
  STREAM* in = a->in;
  EXPECT_EQ(sclose(a->out), 0);
  // The first close just marks the record as half closed. It stays valid, and the other stream can
  // still be asked for its flags; the second close runs the close procedure and takes the channel
  // off its list.
  EXPECT_EQ(g_pipe.closes, 0);
  EXPECT_TRUE(a->flags & IPC_HALF_CLOSED);
  EXPECT_EQ(IpcGetChannelFlags(in), static_cast<long>(IPC_CLIENT | IPC_SOCKET | IPC_HALF_CLOSED));
  EXPECT_EQ(sclose(in), 0);
  EXPECT_EQ(g_pipe.closes, 1);
  EXPECT_EQ(ipc_client_channels(), b);
  EXPECT_EQ(b->next, nullptr);

  for (IpcChannel* c : {b, s1, s2}) {
    // Here input is closed first, the reverse of the order above: either order ends the channel.
    // The record is still read for its output stream after the first close.
    sclose(c->in);
    sclose(c->out);
  }
  // Four channels with two streams each give 4 calls, not 8.
  EXPECT_EQ(g_pipe.closes, 4);
  EXPECT_EQ(ipc_client_channels(), nullptr);
  EXPECT_EQ(ipc_server_channels(), nullptr);
}

TEST_F(Channels, QueriesRefuseOtherStreams) {
  char buffer[8];
  // A memory stream is a valid stream without a channel behind it, so every query has to tell the
  // difference and answer -1.
  STREAM* mem = smemopen(buffer, sizeof buffer, "r+");
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(IpcGetChannelFlags(mem), -1);
  EXPECT_EQ(IpcSetLostCallback(mem, nullptr, nullptr), -1);
  EXPECT_EQ(IpcChannelControl(IPC_CTL_MUTE, mem, nullptr), -1);
  EXPECT_EQ(IpcAddInputStream(nullptr, mem, nullptr), -1);
  EXPECT_TRUE(reported("IpcAddInputStream() called for non-ipc stream"));
  sclose(mem);

  IpcChannel* c = ipc_new_channel(IPC_CLIENT, pipe_read, pipe_write, pipe_close);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(IpcChannelControl(IPC_CTL_MUTE, c->in, nullptr), 0);
  EXPECT_TRUE(c->flags & IPC_MUTED);
  // Muted through the input stream and unmuted through the output stream: both lead to the same
  // channel record.
  EXPECT_EQ(IpcChannelControl(IPC_CTL_UNMUTE, c->out, nullptr), 0);
  EXPECT_FALSE(c->flags & IPC_MUTED);
  char host[] = "client.example.net";
  EXPECT_EQ(IpcChannelControl(IPC_CTL_LOCAL_HOST, c->in, host), 0);
  // The stored name is cut at the first dot, so client.example.net becomes client.
  EXPECT_STREQ(IpcLocalHostName(), "client");
  sclose(c->in);
  sclose(c->out);
}

// ---- Lost connections, in child processes ------------------------------------------------

void note_lost(IpcChannel*, void* user_data) {
  std::ofstream(static_cast<const char*>(user_data)) << "lost";
}

QORTEST_CHILD(nw_lost) {
  std::uint32_t flags = static_cast<std::uint32_t>(std::stoul(args.at(0)));
  IpcChannel* c = ipc_new_channel(flags, pipe_read, pipe_write, pipe_close);
  // 90 stands apart from the codes the parent expects, so a failed set-up cannot pass as a result.
  if (!c) return 90;
  std::string marker = args.at(1);
  // The marker string is local, and that is enough because the loss is raised before this function
  // returns.
  IpcSetLostCallback(c->in, note_lost, marker.data());
  ipc_channel_lost(c);
  return 7;  // muted: the loss only returned
}

TEST(LostChannel, ExitCodes) {
  qortest::TempDir dir;
  struct Case {
    std::uint32_t flags;
    int exit_code;
    bool callback;
  };
  // A lost client ends with exit code 1 and a lost server with 0, after the callback. A muted
  // channel skips both: control returns to the child, which then gives 7.
  const Case cases[] = {
      {IPC_CLIENT | IPC_SOCKET, 1, true},
      {IPC_SERVER | IPC_SOCKET, 0, true},
      {IPC_CLIENT | IPC_SOCKET | IPC_MUTED, 7, false},
      {IPC_SERVER | IPC_MUTED, 7, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own file, so a marker from an earlier case cannot be taken for a
    // callback.
    fs::path marker = dir.path() / ("lost" + std::to_string(n++));
    EXPECT_EQ(qortest::run_child("nw_lost", {std::to_string(c.flags), marker.string()}),
              c.exit_code)
        << std::hex << c.flags;
    EXPECT_EQ(fs::exists(marker), c.callback) << std::hex << c.flags;
  }
}

QORTEST_CHILD(nw_exit_servers) {
  IpcChannel* c = ipc_new_channel(IPC_SERVER | IPC_SOCKET, pipe_read, pipe_write, pipe_close);
  if (!c) return 90;
  std::string marker = args.at(0);
  // Set through the output stream this time, since either stream of a channel will do.
  IpcSetLostCallback(c->out, note_lost, marker.data());
  ipc_exit_servers();
}

TEST(LostChannel, ExitServers) {
  qortest::TempDir dir;
  fs::path marker = dir.path() / "exit";
  // Ending the servers on purpose also runs the callback, and exit code 0 matches that of a lost
  // server.
  EXPECT_EQ(qortest::run_child("nw_exit_servers", {marker.string()}), 0);
  EXPECT_TRUE(fs::exists(marker));
}

TEST(ServerAttach, FlagsFromTheCommandLine) {
  std::vector<const char*> argv = {"srv", "12", "577", "h", "1"};  // 577 = 0x241: pipe
  STREAM* channel[2] = {};
  // The attach fails, yet the process counts as a started server from then on, so the command line
  // alone decides that.
  EXPECT_EQ(ipc_server_attach(static_cast<int>(argv.size()), argv.data(), channel), -1);
  EXPECT_TRUE(ipc_is_started_server());
  // The flags 1 lack the higher bits of the 577 above, so no way to connect can be chosen and the
  // attach is refused with a report.
  std::vector<const char*> none = {"srv", "12", "1"};
  g_reports.clear();
  // This test does not use the fixture, so it sets and removes the hook itself.
  log_set_message_hook(collect);
  EXPECT_EQ(ipc_server_attach(3, none.data(), channel), -1);
  log_set_message_hook(nullptr);
  ASSERT_FALSE(g_reports.empty());
  EXPECT_EQ(g_reports.back(), "srv: Protocol -2- not supported");
}

}  // namespace

namespace {

// Client-embedded mode is switched on for good: in a child process.
QORTEST_CHILD(nw_embedded) {
  al_set_embedded_mode();
  const std::string pw = encode("emb");
  // The record holds plain pointers, so the encoded password must stay alive as long as the values
  // are in use here.
  IpcEmbeddedRemote values{"hostx", "7150", "ann", "CORP", "/q/emb", "TOLM", pw.c_str()};
  ipc_set_embedded_remote(&values);
  IpcRemoteInfo r;
  // The host asked for has no influence: the embedded values answer for any name. Separate return
  // codes tell the parent which check failed.
  if (ipc_get_remote_info(&r, "anything") != 0) return 10;
  if (std::string(r.host) != "hostx" || std::string(r.port) != "7150") return 11;
  // User and domain are given apart and come back joined, as they do from the remote host file.
  if (std::string(r.user) != "CORP\\ann" || std::string(r.directory) != "/q/emb") return 12;
  if (r.protocol != IPC_LOGIN_TOLM || std::string(r.password) != "emb") return 13;
  if (r.option1 != 0 || r.option2 != 0) return 14;
  // SSPI takes no password.
  values.protocol = "SSPI";
  ipc_set_embedded_remote(&values);
  // The values still carry the encoded password from before, so an empty result shows that it was
  // dropped because of the protocol.
  if (ipc_get_remote_info(&r, "anything") != 0 || r.protocol != IPC_LOGIN_SSPI || r.password[0])
    return 15;
  // A connection string is remote without a look at lib/ipc_info, even
  // when the socket protocol is forced.
  IpcServerInfo info;
  if (ipc_get_server_info(&info, "h!s", IPC_OPEN_FORCE_SOCK) != 0) return 16;
  // Outside embedded mode the same forced open turns into a local lookup; here it stays remote and
  // the forced flag is not set.
  if (info.flags != (IPC_REMOTE | IPC_SOCKET)) return 17;
  return 0;
}

TEST(EmbeddedMode, RemoteValuesFromTheHost) { EXPECT_EQ(qortest::run_child("nw_embedded"), 0); }

}  // namespace
