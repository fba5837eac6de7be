// The file-server client on scripted channels: the channel hook hands
// every new session a scripted input (the server's replies) and an output
// that keeps what the client sent, so that targets, arguments, requests,
// traces and the session list show without any server.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_errtext.h"
#include "al_rf.h"
#include "al_stream_int.h"
#include "al_trace.h"
#include "qortest.h"

namespace {

std::string S(const char* bytes, std::size_t n) { return std::string(bytes, n); }
// The argument must be a literal, because sizeof then counts its zero bytes too and just the
// closing NUL is taken off: B("\x00\x6B" "a\0") gives 4 bytes. The literals are split after a hex
// escape because "\x6Ba" would be read as one longer escape.
#define B(lit) S(lit, sizeof(lit) - 1)

// In the expected traces the masked field is 32 asterisks, so a masked name comes out four
// characters shorter than the name passed in.
const std::string kPassword = "$1S$0123456789ABCDEF0123456789ABCDEF";  // 36 characters

// One opened channel: its target and arguments, the replies it serves and
// the bytes the client wrote.
struct Channel {
  std::string target;
  std::vector<std::string> args;
  // The input stream is given the address of this buffer, so the string must not be changed once
  // the channel is open.
  std::string replies;
  std::string sent;
};

// Held by pointer because the output stream carries a Channel address as its handle, and that
// address must stay good while the vector grows. The records outlive their sessions, so a test can
// still look at what was sent after sfs_close_all.
std::vector<std::unique_ptr<Channel>> g_channels;
std::string g_next_replies;  // the script of the next channel
bool g_refuse = false;
std::string g_traces;

// Write hook of the output stream: the handle is the Channel address given to screate. Returning
// the full length reports that nothing was left unwritten.
long keep_sent(std::intptr_t handle, const void* data, long length) {
  reinterpret_cast<Channel*>(handle)->sent.append(static_cast<const char*>(data),
                                                  static_cast<std::size_t>(length));
  return length;
}

// Each attempt is recorded before the outcome is decided, so the size of g_channels counts
// attempts, refused ones included. Tests compare that size before and after a call to tell whether
// a session was reused or a name was turned down before any channel was tried.
int open_scripted(const char* target, STREAM* channel[2], int argc, const char* const* argv) {
  auto c = std::make_unique<Channel>();
  c->target = target;
  for (int i = 0; i < argc; ++i) c->args.push_back(argv[i]);
  c->replies = g_next_replies;
  // A script serves one channel only. A test that needs another scripted session must end the old
  // one and set the script again before the next open.
  g_next_replies.clear();
  Channel* raw = c.get();
  g_channels.push_back(std::move(c));
  if (g_refuse) return -1;
  // An empty script still needs a buffer to stand on.
  if (raw->replies.empty()) raw->replies.push_back('\0');
  // The size counts the bytes of the script without the string's own terminator, so the input ends
  // exactly where the script does. That is what makes a reply cut short possible.
  channel[0] = smemopen(&raw->replies[0], static_cast<long>(raw->replies.size()), "r");
  channel[1] = screate(reinterpret_cast<std::intptr_t>(raw), "w", 0, -1, nullptr, keep_sent,
                       nullptr, nullptr, nullptr);
  return 0;
}

// The explode as the tests want it: the name itself, or the list given.
std::vector<std::string> g_candidates;
// The caller asks with a rising index until false comes back. With no list set, index 0 yields the
// name itself and index 1 ends the search. A text longer than the buffer is cut by snprintf and
// still reported as true.
bool scripted_explode(const char* name, const char*, int index, char* out, std::size_t size) {
  std::vector<std::string> list =
      g_candidates.empty() ? std::vector<std::string>{name} : g_candidates;
  if (index >= static_cast<int>(list.size())) return false;
  std::snprintf(out, size, "%s", list[static_cast<std::size_t>(index)].c_str());
  return true;
}

void collect(const char* text) { g_traces += text; }

class RfClient : public testing::Test {
 protected:
  RfChannelOpenFn old_open = nullptr;
  StreamExplodeFn old_explode = nullptr;
  // Installs the hooks and empties the globals, which outlive a single test. The previous hooks
  // are kept so that TearDown can put them back.
  void SetUp() override {
    old_open = rf_set_channel_open(open_scripted);
    old_explode = stream_set_explode(scripted_explode);
    g_channels.clear();
    g_next_replies.clear();
    g_candidates.clear();
    g_refuse = false;
    g_traces.clear();
    al_set_debug_trace_sink(collect);
    al_set_debug_mask(1024 | 0x80000);
    // Both variables shape how a channel is opened, one the target and the other the arguments, so
    // whatever the surrounding environment holds is overridden here.
    al_setenv("FS_SERVER", "", true);
    al_setenv("TOLM_SCM_GRP", "", true);
  }
  void TearDown() override {
    // Must come first: ending a session can still write an end request through keep_sent, which
    // needs the Channel records, and the trace sink should still be in place.
    sfs_close_all();
    al_set_debug_mask(0);
    al_set_debug_trace_sink(nullptr);
    stream_set_explode(old_explode);
    rf_set_channel_open(old_open);
  }
};

int sessions() {
  int n = 0;
  for (const RfSession* s = rf_sessions(); s; s = s->next) ++n;
  return n;
}

// A failure is reported in two places, errno and the library's last error, and both must agree.
// Call it directly after the operation, before another call can overwrite either one.
void expect_errno(int err, const std::string& what) {
  EXPECT_EQ(errno, err) << what;
  EXPECT_EQ(al_get_last_error(), static_cast<unsigned long>(err)) << what;
}

// A session is found again by host and logon name. Rows two and three reuse hosta whatever stands
// in the braces, and row five reuses ann on hostb although its path before the "@" differs. Bob on
// the same host gets a session of his own.
TEST_F(RfClient, SessionsByHostAndLogonWithTheirTargets) {
  struct Case {
    std::string name;
    std::string target;  // empty: no new channel
    const char* host;
    const char* logon;
  };
  const std::string logon_a = ":ann:" + kPassword + ":/q/env@hostb!p";
  const Case cases[] = {
      {"hosta!b", "hosta!fs", "hosta", ""},
      {"{nolog}hosta!c/d", "", "hosta", ""},
      {"{x}{y}hosta!e", "", "hosta", ""},
      {logon_a, ":ann:" + kPassword + ":/q/env@hostb!fs", "hostb", "ann"},
      {":ann:" + kPassword + ":/other@hostb!q", "", "hostb", "ann"},
      {":bob:" + kPassword + ":/q/env@hostb!p", ":bob:" + kPassword + ":/q/env@hostb!fs", "hostb",
       "bob"},
      {":ann:" + kPassword + ":/q/e@nv@{c}hostc!p", ":ann:" + kPassword + ":/q/e@nv@{c}hostc!fs",
       "hostc", "ann"},
  };
  for (const Case& c : cases) {
    // The rows depend on their order: a row without a target passes only because an earlier row
    // has already opened its session.
    std::size_t before = g_channels.size();
    const RfSession* s = host_node(c.name.c_str());
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_STREQ(s->host, c.host) << c.name;
    EXPECT_STREQ(s->logon, c.logon) << c.name;
    if (!c.target.empty()) {
      ASSERT_EQ(g_channels.size(), before + 1) << c.name;
      // The target is the name with the part after "!" replaced by the server name. In the last
      // row the final "@" splits logon part from host, and "{c}" stays in the target although the
      // session's host is plain "hostc".
      EXPECT_EQ(g_channels.back()->target, c.target) << c.name;
      EXPECT_TRUE(g_channels.back()->args.empty()) << c.name;
    } else {
      EXPECT_EQ(g_channels.size(), before) << c.name;
    }
  }
  // The four are hosta, ann on hostb, bob on hostb and ann on hostc.
  EXPECT_EQ(sessions(), 4);
  EXPECT_EQ(host_node("no host here"), nullptr);
  expect_errno(ENOENT, "no !");
}

TEST_F(RfClient, ServerNameAndGroupArguments) {
  // Set before the first host_node call, since the target and arguments are fixed when the channel
  // is opened.
  al_setenv("FS_SERVER", "fsx", true);
  al_setenv("TOLM_SCM_GRP", "grp1", true);
  ASSERT_NE(host_node("hostg!p"), nullptr);
  ASSERT_EQ(g_channels.size(), 1u);
  EXPECT_EQ(g_channels[0]->target, "hostg!fsx");
  EXPECT_EQ(g_channels[0]->args, (std::vector<std::string>{"-set", "TOLM_SCM_GRP=grp1"}));
}

// The limits are tested on both sides: a host of 31 characters passes and 32 fails, a logon name
// of 319 passes and 320 fails. A leading "{ctx}" does not change the verdict on the host behind
// it. Control characters, tab, newline and 0x7F are refused in a name.
TEST_F(RfClient, NamesThatDoNotFitAreRefusedNeverCut) {
  struct Case {
    std::string name;
    int err;  // 0: a session opens
  };
  const Case cases[] = {
      {std::string(31, 'h') + "!p", 0},
      {std::string(32, 'h') + "!p", ENAMETOOLONG},
      {"{ctx}" + std::string(32, 'h') + "!p", ENAMETOOLONG},
      {":" + std::string(319, 'u') + ":" + kPassword + ":/e@hosth!p", 0},
      {":" + std::string(320, 'u') + ":" + kPassword + ":/e@hosth!p", ENAMETOOLONG},
      {"!p", EINVAL},
      {"ho\x01st!p", EINVAL},
      {"ho\tst!p", EINVAL},
      {"ho\x7Fst!p", EINVAL},
      {"us@host!p", EINVAL},
      {":u\nx:" + kPassword + ":/e@hosth!p", EINVAL},
      {":ann:ab!cd:/e", EINVAL},
      {":ann:" + kPassword + ":/e:hosth!p", EINVAL},  // the logon without its "@"
  };
  g_traces.clear();
  for (const Case& c : cases) {
    std::size_t before = g_channels.size();
    errno = 0;
    const RfSession* s = host_node(c.name.c_str());
    if (c.err == 0) {
      EXPECT_NE(s, nullptr) << c.name.size();
      EXPECT_EQ(g_channels.size(), before + 1) << c.name.size();
    } else {
      EXPECT_EQ(s, nullptr) << c.name;
      expect_errno(c.err, c.name);
      EXPECT_EQ(g_channels.size(), before) << c.name;  // nothing was tried
    }
  }
  // A refused logon is traced with its password field masked.
  EXPECT_EQ(g_traces.find(kPassword), std::string::npos) << g_traces;
}

// A refused channel must not leave a half-made entry in the list, or a later lookup would find a
// session with no server behind it.
TEST_F(RfClient, FailedAttachLeavesNoSession) {
  g_refuse = true;
  EXPECT_EQ(host_node("hostf!p"), nullptr);
  expect_errno(ENOENT, "refused channel");
  EXPECT_EQ(sessions(), 0);
  EXPECT_NE(g_traces.find("attach_process(hostf!fs)\n\tattach_process failed\n"), std::string::npos)
      << g_traces;
  // Every operation on the name fails alike.
  al_stat_t st;
  // These calls find no session to reuse, so they run into the refusal anew instead of reporting a
  // remembered error.
  EXPECT_EQ(stream_stat("hostf!p", &st, 0), -1);
  expect_errno(ENOENT, "stat");
  EXPECT_EQ(sopen("hostf!p", "r", 0), nullptr);
  expect_errno(ENOENT, "sopen");
}

TEST_F(RfClient, ExplodeCandidatesAreTriedInTurn) {
  // The first candidate has a host of 40 characters, over the limit of 31, so it is refused and
  // the search goes on to the second instead of failing as a whole.
  g_candidates = {std::string(40, 'x') + "!p", "hostk!/real/p"};
  RfTarget target;
  ASSERT_EQ(rf_resolve("logical!name", &target), 0);
  EXPECT_STREQ(target.session->host, "hostk");
  EXPECT_STREQ(target.path, "/real/p");
  // The remembered path is the candidate that worked, not the logical name that was asked for.
  EXPECT_STREQ(sopen_last_path_text(), "hostk!/real/p");
  EXPECT_NE(g_traces.find("explode: logical!name, sopen, hostk!/real/p\n"), std::string::npos);
  EXPECT_NE(g_traces.find("host_explode_node logical!name\n"), std::string::npos);
}

// A request is a two-byte code, high byte first, then zero-terminated paths, then numbers if the
// operation has some. A reply starts with a two-byte error code: "\x00\x02" becomes ENOENT and
// "\x00\x1C" becomes ENOSPC, while zero means success and any data follow it.
TEST_F(RfClient, PathRequestsAndTheirReplies) {
  struct Case {
    const char* what;
    std::function<int()> op;
    std::string reply;
    std::string request;
    // The success value differs by operation: smkdir and srmdir return 1, the others 0.
    int result;
    int err;
  };
  al_stat_t st;
  // The bytes of both times all differ, so a wrong byte order or swapped fields would show. Each
  // time goes out as eight bytes, high byte first.
  struct utimbuf times = {0x01020304, 0x05060708};
  int type = 0;
  unsigned long serial = 0;
  char volume[8];
  // In the chmod row 0107644 is 0x8FA4, and 0x0FA4 is sent: the low twelve bits stay and the file
  // type bit is dropped. In the copy row "{c}hostp" counts as the same host as "hostp", so one
  // request carries both paths.
  const Case cases[] = {
      {"stat", [&] { return stream_stat("hostp!a", &st, 0); },
       B("\x00\x00") + std::string(40, '\0'),
       B("\x00\x6B"
         "a\0"),
       0, 0},
      {"stat missing", [&] { return stream_stat("hostp!a", &st, 0); }, B("\x00\x02"),
       B("\x00\x6B"
         "a\0"),
       -1, ENOENT},
      {"lstat", [&] { return stream_stat("hostp!a", &st, 1); },
       B("\x00\x00") + std::string(40, '\0'),
       B("\x00\x82"
         "a\0"),
       0, 0},
      {"access", [&] { return saccess_write("hostp!a"); }, B("\x00\x0D"),
       B("\x00\x69"
         "a\0\x00\x06"),
       -1, EACCES},
      {"mkdir", [&] { return smkdir("hostp!d/e"); }, B("\x00\x00"),
       B("\x00\x6A"
         "d/e\0"),
       1, 0},
      {"rmdir", [&] { return srmdir("hostp!d"); }, B("\x00\x00"),
       B("\x00\x75"
         "d\0"),
       1, 0},
      {"remove", [&] { return sremove("hostp!a"); }, B("\x00\x00"),
       B("\x00\x6D"
         "a\0"),
       0, 0},
      {"chmod", [&] { return stream_chmod("hostp!a", 0107644); }, B("\x00\x00"),
       B("\x00\x73"
         "a\0\x0F\xA4"),
       0, 0},
      {"utime", [&] { return stream_utime("hostp!a", &times); }, B("\x00\x00"),
       B("\x00\x83"
         "a\0\x00\x00\x00\x00\x01\x02\x03\x04\x00\x00\x00\x00\x05\x06\x07\x08"),
       0, 0},
      {"copy", [&] { return scopy("hostp!a", "{c}hostp!b"); }, B("\x00\x00"),
       B("\x00\x7E"
         "a\0b\0"),
       0, 0},
      {"copy refused", [&] { return scopy("hostp!a", "hostp!b"); }, B("\x00\x1C"),
       B("\x00\x7E"
         "a\0b\0"),
       SCOPY_SERVER_FAILED, ENOSPC},
      {"move", [&] { return smove("hostp!a", "hostp!b"); }, B("\x00\x00"),
       B("\x00\x74"
         "a\0b\0"),
       0, 0},
      {"driveinfo", [&] { return sdriveinfo("hostp!/", &type, volume, sizeof volume, &serial); },
       B("\x00\x00"
         "V\0\x00\x03\x00\x00\x00\x2A"),
       B("\x00\x7D"
         "/\0"),
       0, 0},
      {"request with texts", [&] { return sfs_request(119, "hostp!a", "t1", nullptr, 9); },
       B("\x00\x00"),
       B("\x00\x77"
         "a\0t1\0\0\x00\x09"),
       0, 0},
      {"request 105", [&] { return sfs_request(105, "hostp!a", nullptr, nullptr, 6); },
       B("\x00\x00"),
       B("\x00\x69"
         "a\0\x00\x06"),
       0, 0},
  };
  for (const Case& c : cases) {
    // A script is handed over only when a channel opens, so the old session has to end first. The
    // end request goes to the old channel, which leaves the new one holding exactly the request
    // under test.
    sfs_close_all();
    g_next_replies = c.reply;
    errno = 0;
    al_set_last_error(0);
    EXPECT_EQ(c.op(), c.result) << c.what;
    ASSERT_FALSE(g_channels.empty()) << c.what;
    EXPECT_EQ(g_channels.back()->sent, c.request) << c.what;
    if (c.err) expect_errno(c.err, c.what);
  }
  std::size_t opened = g_channels.size();
  EXPECT_EQ(sfs_request(119, "local/name", "t1", "t2", 0), 0);  // without effect
  EXPECT_EQ(g_channels.size(), opened);
  // These three were filled by the driveinfo row: its reply holds "V", the type 3 and the serial
  // 0x2A, which is 42.
  EXPECT_STREQ(volume, "V");
  EXPECT_EQ(type, 3);
  EXPECT_EQ(serial, 42ul);
}

TEST_F(RfClient, RemoteStreamAndTheEnd) {
  int open_flags = 0;
  unsigned long stream_flags = 0;
  // The open request carries the mapped flags, so they are taken from the same function rather
  // than written down as fixed bytes.
  ASSERT_EQ(stream_map_mode("r", &open_flags, &stream_flags), 0);
  g_next_replies =
      B("/res/p\0\x00\x00\x00\x07"  // open: path, err, handle 7
        "\x00\x00\x00\x00\x00\x03"
        "abc"                       // read: 3 bytes
        "\x00\x00\x00\x00\x00\x00"  // read: the end
        "\x00\x00");                // close
  STREAM* s = sopen(("{c}:ann:" + kPassword + ":/e@hosts!p").c_str(), "r", 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bufsize, STREAM_REMOTE_BUFSIZE);
  EXPECT_EQ(s->remote_handle, 7);
  // The remembered path: the server's, after the logon part, masked.
  EXPECT_EQ(std::string(sopen_last_path_text()),
            "{c}:ann:" + std::string(32, '*') + ":/e@hosts!/res/p");
  char data[8];
  // The caller asks for 8 bytes and gets 3: the first reply brings "abc", the second has count
  // zero and ends the stream.
  EXPECT_EQ(sread(data, sizeof data, s), 3);
  EXPECT_EQ(std::string(data, 3), "abc");
  EXPECT_EQ(sclose(s), 0);
  std::string open_request =
      B("\x00\x64"
        "p\0");
  // The flags follow the path as two bytes, high byte first.
  open_request += static_cast<char>(open_flags >> 8);
  open_request += static_cast<char>(open_flags & 0xFF);
  // The read requests ask for buffer space, not for the caller's 8 bytes: first 0x0FF8, or 4088,
  // then 0x0FF5, or 4085, which is less by the 3 bytes already received. The close request names
  // the handle alone.
  EXPECT_EQ(g_channels.back()->sent, open_request + B("\x00\x66\x00\x07\x00\x00\x0F\xF8") +
                                         B("\x00\x66\x00\x07\x00\x00\x0F\xF5") +
                                         B("\x00\x65\x00\x07"));
  // The record is still owned by g_channels after the session has ended, so the pointer stays good
  // for reading the final request.
  Channel* channel = g_channels.back().get();
  sfs_close_all();
  EXPECT_EQ(channel->sent.substr(channel->sent.size() - 2), B("\x00\x7F"));
  EXPECT_EQ(sessions(), 0);

  // The password field never reached a trace; the traces show its mask.
  EXPECT_EQ(g_traces.find(kPassword), std::string::npos) << g_traces;
  EXPECT_NE(g_traces.find("\t:user:passwd:qor format filename = '{c}:ann:" + std::string(32, '*') +
                          ":/e@hosts!p'\n\tlogon_name(ann)\n\tfile 'p' host 'hosts'\n"),
            std::string::npos)
      << g_traces;
  EXPECT_NE(g_traces.find("attach_process(:ann:" + std::string(32, '*') + ":/e@hosts!fs)\n"),
            std::string::npos)
      << g_traces;
  EXPECT_NE(g_traces.find("\nr_open( FILE = '{c}:ann:" + std::string(32, '*') +
                          ":/e@hosts!p', EXP_PATH = 'p' )"),
            std::string::npos)
      << g_traces;
}

// After a reply that cannot be right, the position in the reply stream is unknown, and later bytes
// could be taken for the answer to another request. The session is therefore marked broken and
// later calls on it fail without sending.
TEST_F(RfClient, AReplyOutOfStepBreaksTheSession) {
  // The open (path "", err, handle 7), then a read whose count is far above the ask.
  g_next_replies = B("\0\x00\x00\x00\x07\x00\x00\x7F\xFF\xFF\xFF");
  STREAM* s = sopen("hostb!p", "r", 0);
  ASSERT_NE(s, nullptr);
  char data[8];
  EXPECT_LE(sread(data, sizeof data, s), 0);
  expect_errno(EPROTO, "count");
  std::size_t sent = g_channels.back()->sent.size();
  al_stat_t st;
  // The broken session is still found by its host, so the call fails with EIO instead of attaching
  // to a new channel.
  EXPECT_EQ(stream_stat("hostb!p", &st, 0), -1);
  expect_errno(EIO, "broken session");
  EXPECT_EQ(g_channels.back()->sent.size(), sent);  // nothing more went out
  // The size check at the end covers this call too: closing the stream must not send a close
  // request on the broken session.
  sclose(s);
  Channel* channel = g_channels.back().get();
  sfs_close_all();
  EXPECT_EQ(channel->sent.size(), sent);  // no end request on a broken session
}

TEST_F(RfClient, StreamsAndListingsOutliveTheirSession) {
  // Both replies come from one channel, since the stream and the listing share the session of
  // hostx. An open reply starts with a path, an opendir reply directly with its error code.
  g_next_replies =
      B("\0\x00\x00\x00\x07"  // open: handle 7
        "\x00\x00\x00\x04");  // opendir: handle 4
  STREAM* s = sopen("hostx!p", "r", 0);
  ASSERT_NE(s, nullptr);
  SDIR* d = sopendir("hostx!d");
  ASSERT_NE(d, nullptr);
  // Ends the session under two objects that the test still holds. They must notice the loss and
  // fail with EBADF, and their owner still has to close them.
  sfs_close_all();
  char data[4];
  EXPECT_LE(sread(data, sizeof data, s), 0);
  expect_errno(EBADF, "read after the end");
  EXPECT_EQ(sreaddir(d, 0, nullptr, nullptr, nullptr), nullptr);
  expect_errno(EBADF, "listing after the end");
  EXPECT_EQ(sclosedir(d), -1);
  EXPECT_EQ(sclose(s), -1);
}

TEST_F(RfClient, OverlongPathClosesTheOpenedFile) {
  // The reply is a path of 1100 characters, no error and handle 5, followed by the answer to a
  // close. The client has to read past the overlong path to learn the handle, otherwise the file
  // would stay open on the server.
  g_next_replies = std::string(1100, 'x') + B("\0\x00\x00\x00\x05") + B("\x00\x00");
  errno = 0;
  EXPECT_EQ(sopen("hosto!p", "r", 0), nullptr);
  expect_errno(ENAMETOOLONG, "overlong path");
  const std::string& sent = g_channels.back()->sent;
  EXPECT_EQ(sent.substr(sent.size() - 4), B("\x00\x65\x00\x05"));
  // The failed open must not leave any of the overlong path in the remembered text.
  EXPECT_EQ(std::string(sopen_last_path_text()).find("xxxx"), std::string::npos);

  // A logon part and path too long to go together are refused, not cut.
  std::size_t opened = g_channels.size();
  // The name comes to 2151 characters in all. The refusal has to come before the attach, as the
  // unchanged channel count shows.
  std::string name =
      ":ann:" + kPassword + ":/" + std::string(1900, 'e') + "@hostq!/" + std::string(200, 'p');
  errno = 0;
  EXPECT_EQ(sopen(name.c_str(), "r", 0), nullptr);
  expect_errno(ENAMETOOLONG, "long logon name");
  EXPECT_EQ(g_channels.size(), opened);
}

TEST_F(RfClient, RemoteListing) {
  // An entry is a name, a two-byte type, a four-byte size and a four-byte mode, here "a", 4, 9 and
  // 3. An empty name stands for the end of the listing and has no fields after it.
  g_next_replies =
      B("\x00\x00\x00\x03"                             // opendir: handle 3
        "a\0\x00\x04\x00\x00\x00\x09\x00\x00\x00\x03"  // entry a
        "\0"                                           // the end
        "\x00\x00"                                     // rewind
        "\x00\x00");                                   // close
  SDIR* d = sopendir("hostl!dir");
  ASSERT_NE(d, nullptr);
  int type = 0, mode = 0;
  long size = 0;
  const char* name = sreaddir(d, 0, &type, &size, &mode);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "a");
  EXPECT_EQ(type, 4);
  EXPECT_EQ(size, 9);
  EXPECT_EQ(mode, 3);
  // The out pointers may be null when the caller wants the name alone.
  EXPECT_EQ(sreaddir(d, 0, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(srewinddir(d), 0);
  EXPECT_EQ(sclosedir(d), 0);
  EXPECT_EQ(g_channels.back()->sent, B("\x00\x78"
                                       "dir\0") +
                                         B("\x00\x7A\x00\x03\x00\x05") +
                                         B("\x00\x7A\x00\x03\x00\x05") + B("\x00\x7B\x00\x03") +
                                         B("\x00\x7C\x00\x03"));
  EXPECT_EQ(sreaddir(nullptr, 0, nullptr, nullptr, nullptr), nullptr);
  expect_errno(EBADF, "no listing");
}

}  // namespace

TEST_F(RfClient, OffsetsBeyondThirtyTwoBitsAreRefusedNotWrapped) {
  // Where long has 32 bits, the value below cannot be held, so there is nothing to test.
  if (sizeof(long) < 8) GTEST_SKIP() << "a long holds no farther offset";
  // Wrapped to 32 bits, it would be offset 16.
  const long far = static_cast<long>((std::int64_t{1} << 32) + 16);
  g_next_replies = B("\0\x00\x00\x00\x07");  // open: path "", err, handle 7
  STREAM* s = sopen("hostw!p", "r+", 0);
  ASSERT_NE(s, nullptr);
  std::size_t sent = g_channels.back()->sent.size();
  struct Case {
    const char* what;
    std::function<long()> call;
  } cases[] = {
      {"lock offset", [&] { return static_cast<long>(slock_range(s, 1, far, 4)); }},
      {"lock length", [&] { return static_cast<long>(slock_range(s, 1, 0, far)); }},
      {"lock test", [&] { return static_cast<long>(slock_test(s, 1, far, 4)); }},
      {"seek", [&] { return sseek(s, far, 0); }},
      {"listing", [&] { return sopendir_limited("hostw!d", far) ? 0L : -1L; }},
  };
  // The unchanged size proves that the range check runs before the request is sent, and not on the
  // server's answer.
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(c.call(), -1) << c.what;
    EXPECT_EQ(errno, EOVERFLOW) << c.what;
    EXPECT_EQ(g_channels.back()->sent.size(), sent) << c.what << ": a request went out";
  }
  sclose(s);

  // A local file's lock takes the same bound.
  qortest::TempDir dir;
  std::string path = (dir.path() / "locked").string();
  STREAM* local = sopen(path.c_str(), "w", 0);
  ASSERT_NE(local, nullptr);
  errno = 0;
  EXPECT_EQ(slock_range(local, 1, far, 4), -1);
  EXPECT_EQ(errno, EOVERFLOW);
  sclose(local);
}

// A count of zero means end of data. It gives the streams below a read hook without any source
// behind them.
long read_nothing(std::intptr_t, void*, long) { return 0; }

TEST_F(RfClient, BinaryQueryOfStreams) {
  // Streams that answer from their kind.
  struct Kind {
    unsigned long flags;
    bool binary;
  } kinds[] = {
      {0, true},
      {SF_TEXT, false},
      {SF_CHANNEL, false},
      {SF_CHANNEL | SF_MEMORY, false},  // a channel never is
      {SF_MEMORY | SF_TEXT, true},
      {SF_CUSTOM | SF_TEXT, true},
      {SF_REMOTE | SF_CUSTOM, true},  // without a session it is not asked
  };
  for (const Kind& k : kinds) {
    STREAM* s = screate(0, "r", k.flags, -1, read_nothing, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stream_remote_query(s), k.binary) << std::hex << k.flags;
    sclose(s);
  }
  char area[4] = {};
  STREAM* memory = smemopen(area, sizeof area, "r");
  EXPECT_TRUE(stream_remote_query(memory));
  sclose(memory);
  errno = 0;
  EXPECT_FALSE(stream_remote_query(nullptr));
  EXPECT_EQ(errno, EINVAL);

  // A remote stream asks its file server: 0x80 0x00 and its handle.
  const std::string open_reply = B("\0\x00\x00\x01\x02");  // path "", err 0, handle 0x0102
  struct Remote {
    const char* what;
    std::string reply;
    bool binary;
    int err;
    // An error code that arrives whole leaves the session usable. A reply that ends early breaks
    // it, because the two sides are no longer in step.
    bool broken;
  } remotes[] = {
      {"binary", B("\x00\x00"), true, 0, false},
      {"a 16-bit error", B("\x00\x0D"), false, EACCES, false},
      {"a large error code", B("\xFF\xFE"), false, 0xFFFE, false},
      {"a reply cut short", B("\x00"), false, EIO, true},
      {"no reply", "", false, EIO, true},
  };
  for (const Remote& r : remotes) {
    sfs_close_all();
    g_next_replies = open_reply + r.reply;
    STREAM* s = sopen("hostq!file", "r", 0);
    ASSERT_NE(s, nullptr) << r.what;
    // The open request is already in the record, so the query is compared from this offset on.
    std::size_t before = g_channels.back()->sent.size();
    errno = 0;
    al_set_last_error(0);
    EXPECT_EQ(stream_remote_query(s), r.binary) << r.what;
    EXPECT_EQ(g_channels.back()->sent.substr(before), B("\x80\x00\x01\x02")) << r.what;
    if (r.err) expect_errno(r.err, r.what);
    // The list was emptied at the top of the loop, so its head is the session of this row.
    EXPECT_EQ(rf_sessions()->broken != 0, r.broken) << r.what;
    sclose(s);
  }
  // Without its session (all ended) nothing is sent and the error is EBADF.
  sfs_close_all();
  g_next_replies = open_reply;
  STREAM* s = sopen("hostq!file", "r", 0);
  ASSERT_NE(s, nullptr);
  Channel* channel = g_channels.back().get();
  sfs_close_all();
  std::size_t sent = channel->sent.size();
  EXPECT_FALSE(stream_remote_query(s));
  expect_errno(EBADF, "no session");
  EXPECT_EQ(channel->sent.size(), sent);
  sclose(s);
}

// The operation code decides what goes along: 119 sends both texts and the value, with an empty
// text for a null one, 105 sends the value alone, and 109 and 106 send just the path. A plain name
// is split at its first "!", so "hosta!b!c!d" sends "b!c!d".
TEST_F(RfClient, ClientPathOperation) {
  // The "@" inside the path before the host must not be taken for the one that introduces the
  // host.
  const std::string logon = ":ann:" + kPassword + ":/q/e@nv@host!";
  struct Case {
    const char* what;
    std::string name;
    const char* path1;
    const char* path2;
    int op, value;
    std::string reply;
    int result, err;
    std::string request;  // empty: nothing goes out
  } cases[] = {
      {"two paths", "hosta!dir/a", "p1", "p2", 119, 7, B("\x00\x00"), 0, 0,
       B("\x00\x77"
         "dir/a\0p1\0p2\0\x00\x07")},
      {"path 2 absent", "hosta!a", "p1", nullptr, 119, 1, B("\x00\x00"), 0, 0,
       B("\x00\x77"
         "a\0p1\0\0\x00\x01")},
      {"path 2 alone goes nowhere", "hosta!a", nullptr, "p2", 109, 1, B("\x00\x00"), 0, 0,
       B("\x00\x6D"
         "a\0")},
      {"access carries its value", "hosta!a", nullptr, nullptr, 105, 6, B("\x00\x00"), 0, 0,
       B("\x00\x69"
         "a\0\x00\x06")},
      {"several ! stay in the path", "hosta!b!c!d", nullptr, nullptr, 109, 0, B("\x00\x00"), 0, 0,
       B("\x00\x6D"
         "b!c!d\0")},
      {"logon name with @ and !", logon + "x!y", nullptr, nullptr, 106, 0, B("\x00\x00"), 0, 0,
       B("\x00\x6A"
         "x!y\0")},
      {"a 16-bit error reply", "hosta!a", nullptr, nullptr, 109, 0, B("\x00\x02"), -1, ENOENT,
       B("\x00\x6D"
         "a\0")},
      {"a reply cut short", "hosta!a", nullptr, nullptr, 109, 0, B("\x00"), -1, EIO,
       B("\x00\x6D"
         "a\0")},
  };
  for (const Case& c : cases) {
    sfs_close_all();
    g_next_replies = c.reply;
    errno = 0;
    al_set_last_error(0);
    EXPECT_EQ(r_remote_path_op(c.op, c.name.c_str(), c.path1, c.path2, c.value), c.result)
        << c.what;
    ASSERT_FALSE(g_channels.empty()) << c.what;
    EXPECT_EQ(g_channels.back()->sent, c.request) << c.what;
    if (c.err) expect_errno(c.err, c.what);
  }

  // A name without "!" is local: accepted without effect, nothing opened.
  std::size_t opened = g_channels.size();
  EXPECT_EQ(r_remote_path_op(109, "local/name", "a", "b", 0), 0);
  EXPECT_EQ(g_channels.size(), opened);
  // Paths that do not fit the request are refused, never cut (with the
  // runtime's own explode: the test's cuts what it is given).
  StreamExplodeFn scripted = stream_set_explode(nullptr);
  for (std::size_t length : {1100u, 5000u, 70000u}) {
    const std::string huge = "hosta!" + std::string(length, 'p');
    std::size_t before = g_channels.size();
    errno = 0;
    EXPECT_EQ(r_remote_path_op(109, huge.c_str(), nullptr, nullptr, 0), -1) << length;
    EXPECT_NE(errno, 0) << length;
    // A refusal may come after a channel was opened, so the test allows new channels and checks
    // instead that none of them carried a long, shortened request.
    for (std::size_t i = before; i < g_channels.size(); ++i)
      EXPECT_LT(g_channels[i]->sent.size(), 1100u) << "a cut path went out";
  }
  stream_set_explode(scripted);
  const std::string bigText(70000, 't');
  g_next_replies = B("\x00\x00");
  // The new script reaches the client only through a new channel, so a session left from the loop
  // must be ended first.
  sfs_close_all();
  // A long text goes whole.
  EXPECT_EQ(r_remote_path_op(119, "hosta!a", bigText.c_str(), "x", 0), 0);
  // The parts are the code 2, "a" with its zero 2, the text with its zero 70001, "x" with its zero
  // 2 and the value 2, which makes 70009 bytes.
  EXPECT_EQ(g_channels.back()->sent.size(), 2 + 2 + bigText.size() + 1 + 2 + 2);
  EXPECT_EQ(r_remote_path_op(109, nullptr, nullptr, nullptr, 0), -1);
}
