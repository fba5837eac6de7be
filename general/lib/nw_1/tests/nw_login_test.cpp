// The login protocols over in-memory connections: the request and reply
// blocks byte for byte, the daemon side, the rexec status reader, the SSPI
// framing and token limits, the SSPI contexts through a scripted provider,
// and the daemon port's choice with a fixture library of our own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_log.h"
#include "nw_ipc.h"
#include "nw_login.h"
#include "nw_sspi.h"
#include "qortest.h"
#include "sspi_script.h"
#include "tolm_crypt.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

using namespace sspitest;

namespace {

// A connection that reads from IN and appends what is sent to OUT.
struct Memory {
  std::string in;
  // Read position in IN. recv moves it forward, and rest() returns what lies behind it, which is
  // how a test sees how much a reader really consumed.
  std::size_t at = 0;
  std::string out;
  long piece = 0;  // the most one read returns (0: no limit)
  LoginConnection c;
  Memory() {
    // The callbacks capture nothing and find their Memory through user_data, which holds this
    // object's own address. A copied or moved Memory would still act on the original, so each one
    // stays where it was declared.
    c.user_data = this;
    c.recv = [](LoginConnection* c, void* buffer, long count) -> long {
      auto* m = static_cast<Memory*>(c->user_data);
      long left = static_cast<long>(m->in.size() - m->at);
      // With all of IN consumed, left is 0 and the read returns 0 at once. Tests use this to play
      // a peer that has nothing more to send.
      long n = count < left ? count : left;
      // Forces short reads: with a piece of 7, a request for 10 bytes gives 7 and then 3, so a
      // reader that does not loop fails.
      if (m->piece > 0 && n > m->piece) n = m->piece;
      std::memcpy(buffer, m->in.data() + m->at, static_cast<std::size_t>(n));
      m->at += static_cast<std::size_t>(n);
      return n;
    };
    c.send = [](LoginConnection* c, const void* data, long count) -> long {
      static_cast<Memory*>(c->user_data)
          ->out.append(static_cast<const char*>(data), static_cast<std::size_t>(count));
      return count;
    };
  }
  std::string rest() const { return in.substr(at); }
};

// Two bytes, high byte first: 3003 is 0x0BBB and becomes 0B BB. The masks keep the low 16 bits, so
// a negative -5 becomes FF FB.
std::string u16(int v) {
  return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
// The terminator is appended by count, because a literal holding only a NUL would be taken as an
// empty C string.
std::string text(const std::string& t) { return t + std::string(1, '\0'); }
// LENGTH is passed in and not computed, so that a case can announce a wrong one. The right value
// is 2 for the code, plus the text, plus its NUL: 9 for "denied".
std::string reply(int version, int length, int code, const std::string& t) {
  return u16(version) + u16(length) + u16(code & 0xFFFF) + text(t);
}

// A negative result of the decoder becomes a text that no expectation contains, so a failed decode
// shows up as an ordinary mismatch.
std::string decode(const std::string& encoded, int method) {
  char plain[2048];
  int n = tolm_decrypt(encoded.c_str(), plain, sizeof plain, method);
  return n < 0 ? "<bad>" : std::string(plain, static_cast<std::size_t>(n));
}

// Filled by collect, which gets no context argument and therefore needs a global. It is emptied
// before each Login test, and again inside a test where an earlier report could satisfy a later
// check.
std::vector<std::string> g_reports;
int collect(const char*, int, const char*, int, const char* t) {
  g_reports.push_back(t);
  return 1;
}
// Searches for PART as a substring of the reports gathered since the last clear, so neither their
// order nor the text around it matters.
bool reported(const std::string& part) {
  for (const std::string& r : g_reports)
    if (r.find(part) != std::string::npos) return true;
  return false;
}

// Sends log messages into g_reports while a test runs. The hook is taken out again in TearDown, so
// that tests without this fixture do not collect.
class Login : public testing::Test {
 protected:
  void SetUp() override {
    g_reports.clear();
    log_set_message_hook(collect);
  }
  void TearDown() override { log_set_message_hook(nullptr); }
};

TEST_F(Login, RequestBlockByteForByte) {
  Memory m;
  std::string command(100, 'c');
  ASSERT_EQ(SendRequestBlock(&m.c, "someuser", "secret", 1, command.c_str()), 0);
  const std::string& w = m.out;
  ASSERT_GT(w.size(), 16u);
  EXPECT_EQ(w.substr(0, 10), text("TolMLogin"));
  EXPECT_EQ(w.substr(10, 2), u16(1));
  // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended into the sum.
  int length = (static_cast<unsigned char>(w[12]) << 8) | static_cast<unsigned char>(w[13]);
  // The announced length covers only what follows it. The magic with its NUL (10), the version (2)
  // and the length field itself (2) are the 14 bytes left out.
  EXPECT_EQ(static_cast<std::size_t>(length), w.size() - 14);
  // The body opens with the crypt method. DaemonSideReadsWhatTheClientSends replaces these two
  // bytes to have a method refused.
  EXPECT_EQ(w.substr(14, 2), u16(3));
  std::size_t p = 16;
  // Building a string from c_str() stops at the first NUL, so each step takes one text and then
  // moves p past its terminator.
  std::string eu = w.c_str() + p;
  p += eu.size() + 1;
  std::string ep = w.c_str() + p;
  p += ep.size() + 1;
  // The untagged block form, which the daemon decodes by its default.
  EXPECT_EQ(eu.find('$'), std::string::npos);
  EXPECT_EQ(decode(eu, 1), "someuser");
  EXPECT_EQ(decode(ep, 1), "secret");
  // The password must not stand in clear anywhere in the block.
  EXPECT_EQ(w.find("secret"), std::string::npos);
  EXPECT_EQ(w.substr(p, 2), u16(1));
  p += 2;
  EXPECT_EQ(w.substr(p), text(command) + text("6.2"));
  // The length is the three texts plus 11.
  EXPECT_EQ(static_cast<std::size_t>(length), eu.size() + ep.size() + 100 + 11);
}

// The command alone has 32767 bytes, so the other fields push the block over the limit. The size
// has to be checked before the first send: OUT stays empty, and the peer is not left with half a
// block.
TEST_F(Login, RequestBlockTooLarge) {
  Memory m;
  std::string command(0x7FFF, 'c');
  EXPECT_EQ(SendRequestBlock(&m.c, "u", "p", 1, command.c_str()), -1);
  EXPECT_TRUE(reported("Data block size exceeds maximum"));
  EXPECT_TRUE(m.out.empty());
}

TEST_F(Login, ReplyBlocks) {
  struct Case {
    const char* what;
    std::string wire;
    // The size of the receiving buffer, not of the reply. A longer text is cut to size - 1
    // characters plus a NUL, yet the call succeeds: size 3 turns "abcde" into "ab".
    std::size_t size;
    int result;
    int code;
    std::string text;
  };
  std::string long_text(3000, 't');
  const Case cases[] = {
      {"success", reply(1, 3, 0, ""), 2048, 0, 0, ""},
      {"refusal", reply(1, 9, 3, "denied"), 2048, 0, 3, "denied"},
      {"negative code", reply(1, 3, -5, ""), 2048, 0, -5, ""},
      {"text cut in the buffer", reply(1, 3003, 4, long_text), 2048, 0, 4,
       long_text.substr(0, 2047)},
      {"tiny buffer", reply(1, 8, 4, "abcde"), 3, 0, 4, "ab"},
      {"version 2", reply(2, 9, 0, "ignore"), 2048, -1, 99, ""},
      {"length below the code", u16(1) + u16(1) + "x", 2048, -1, 99, ""},
      {"cut short", u16(1) + u16(9) + u16(0) + "ab", 2048, -1, 99, ""},
  };
  for (const Case& c : cases) {
    Memory m;
    // The marker follows the reply directly, so a byte read too many or too few shows in rest().
    // In "cut short" the 9 announced bytes meet only 2 + 2 + 4 = 8, marker included, and the read
    // runs dry.
    m.in = c.wire + "NEXT";
    m.piece = 7;
    // The failing cases expect 99 back: a refused block must leave the caller's code untouched.
    int code = 99;
    // The fill of 'z' keeps a missing terminator from being hidden by zeroed memory.
    std::vector<char> buffer(c.size, 'z');
    EXPECT_EQ(RecvReplyBlock(&m.c, &code, buffer.data(), buffer.size()), c.result) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(std::string(buffer.data()), c.text) << c.what;
      // Nothing of the reply is left for the boot program's reader.
      EXPECT_EQ(m.rest(), "NEXT") << c.what;
    }
  }
  EXPECT_TRUE(reported("Protocol mismatch (client expects: 1, daemon sends 2)"));
}

// A foreign version is an error, but its 9 announced bytes (code, "ignore", NUL) are still
// consumed. The stream then stands at the next message and not in the middle of the refused one.
TEST_F(Login, VersionMismatchSkipsTheAnnouncedLength) {
  Memory m;
  m.in = reply(2, 9, 0, "ignore") + "NEXT";
  int code = 0;
  char buffer[64];
  EXPECT_EQ(RecvReplyBlock(&m.c, &code, buffer, sizeof buffer), -1);
  EXPECT_EQ(m.rest(), "NEXT");
  EXPECT_EQ(ipc_get_message_class(), IPC_MSG_COMM);
}

TEST_F(Login, DaemonSideReadsWhatTheClientSends) {
  Memory client;
  ASSERT_EQ(SendRequestBlock(&client.c, "ann", "pw1", 1, "/q/bin/ipc_boot"), 0);
  Memory daemon;
  daemon.in = client.out.substr(10);  // the daemon reads the magic first
  int version = 0, option = 0;
  char user[64], password[64], command[64];
  ASSERT_EQ(RecvRequestBlock(&daemon.c, &version, user, sizeof user, password, sizeof password,
                             &option, nullptr, 0, command, sizeof command),
            0);
  EXPECT_EQ(version, 1);
  EXPECT_STREQ(user, "ann");
  EXPECT_STREQ(password, "pw1");
  EXPECT_EQ(option, 1);
  EXPECT_STREQ(command, "/q/bin/ipc_boot");

  // A wrong count, another version, an unknown method.
  std::string body = client.out.substr(14);
  // Each wire puts a new header before the valid body and changes one thing: the length is one too
  // large, the version is 2, or the method word at the start of the body is 9.
  struct Case {
    const char* what;
    std::string wire;
    const char* text;
  };
  const Case cases[] = {
      {"length off", u16(1) + u16(static_cast<int>(body.size()) + 1) + body, "Expected"},
      {"version 2", u16(2) + u16(static_cast<int>(body.size())) + body,
       "Unknown protocol version (client version: 2)"},
      {"method 9", u16(1) + u16(static_cast<int>(body.size())) + u16(9) + body.substr(2),
       "Unknown crypt-method 9"},
  };
  for (const Case& c : cases) {
    Memory d;
    d.in = c.wire;
    // Cleared for each case, so that a report from the case before cannot satisfy this one.
    g_reports.clear();
    EXPECT_EQ(RecvRequestBlock(&d.c, &version, user, sizeof user, password, sizeof password,
                               &option, nullptr, 0, command, sizeof command),
              -1)
        << c.what;
    EXPECT_TRUE(reported(c.text)) << c.what;
  }
}

TEST_F(Login, ReplyBlockCodes) {
  Memory m;
  EXPECT_EQ(SendReplyBlock(&m.c, -3, "no"), 0);
  EXPECT_EQ(m.out, reply(1, 5, -3, "no"));
  // 0x8000 is the first value that does not fit a signed 16-bit code. Sent as it is, it would be
  // read back as -32768.
  EXPECT_EQ(SendReplyBlock(&m.c, 0x8000, "x"), -1);
  EXPECT_TRUE(reported("Invalid return code (32768) provided. Return code exceeds limits."));
  Memory back;
  back.in = m.out;
  int code = 0;
  char buffer[16];
  ASSERT_EQ(RecvReplyBlock(&back.c, &code, buffer, sizeof buffer), 0);
  // -3 travels as FF FD, so the receiver has to widen the code as a signed 16-bit value. Read as
  // unsigned it would be 65533.
  EXPECT_EQ(code, -3);
  EXPECT_STREQ(buffer, "no");
}

// Each method must undo its own encoding, blank included. The ids are not contiguous: 2 gives a
// null pointer and a report, so a caller has to check the result before using it.
TEST_F(Login, CryptMethods) {
  for (int id : {1, 3, 4}) {
    const LoginCryptMethod* m = GetCryptMethod(id);
    ASSERT_NE(m, nullptr) << id;
    char encoded[2048], plain[2048];
    ASSERT_GE(m->encode("pass word", encoded, sizeof encoded), 0) << id;
    ASSERT_GE(m->decode(encoded, plain, sizeof plain), 0) << id;
    EXPECT_STREQ(plain, "pass word") << id;
  }
  EXPECT_EQ(GetCryptMethod(2), nullptr);
  EXPECT_TRUE(reported("Unknown crypt-method 2"));
}

TEST_F(Login, Framing) {
  Memory m;
  ASSERT_EQ(SendShort(&m.c, 0xABCD), 0);
  ASSERT_EQ(SendLong(&m.c, 0x01020304), 0);
  EXPECT_EQ(m.out, std::string("\xAB\xCD\x01\x02\x03\x04", 6));
  Memory r;
  // The length 9 is given because the text holds a NUL, at which the plain constructor would stop.
  r.in = m.out + std::string("abcdef\0gh", 9);
  // One byte per read, so every receive function below has to assemble its value from single
  // bytes.
  r.piece = 1;
  int s = 0;
  long l = 0;
  ASSERT_EQ(RecvShort(&r.c, &s), 0);
  ASSERT_EQ(RecvLong(&r.c, &l), 0);
  // RecvShort yields the unsigned 43981, unlike the code of a reply block, which comes back
  // negative.
  EXPECT_EQ(s, 0xABCD);
  EXPECT_EQ(l, 0x01020304);
  char buffer[4];
  ASSERT_EQ(RecvString(&r.c, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "abc");  // the limit reached: the last byte is the NUL
  // RecvString has consumed four bytes, with the NUL in the place of "d". Skipping "e", "f" and
  // the NUL therefore leads to "gh".
  ASSERT_EQ(SkipBytes(&r.c, 3), 0);
  EXPECT_EQ(r.rest(), "gh");
  // Only two bytes are left for the four wanted. The read of 0 bytes that follows them counts as a
  // failure, not as a short success.
  EXPECT_EQ(RecvBytes(&r.c, buffer, 4), -1);
  EXPECT_TRUE(reported("Failed to receive data, no timeout"));
  EXPECT_EQ(ipc_get_message_class(), IPC_MSG_COMM);
}

TEST_F(Login, RexecStatus) {
  struct Case {
    const char* what;
    std::string wire;
    int result;
    std::string text;
    std::string rest;
  };
  std::string endless(300, 'e');
  // A zero byte means accepted, and nothing behind it may be consumed, since "ipc" already belongs
  // to the next reader. After any other first byte the text runs up to the newline, which is
  // dropped, or to 255 characters, which with the NUL fill the 256-byte buffer.
  const Case cases[] = {
      {"accepted", std::string(1, '\0') + "ipc", 0, "", "ipc"},
      {"refused", "\x01Permission denied.\nmore", -1, "Permission denied.", ""},
      {"no newline", "\x01" + endless, -1, endless.substr(0, 255), endless.substr(255)},
      {"nothing", "", -1, "", ""},
  };
  for (const Case& c : cases) {
    Memory m;
    m.in = c.wire;
    // Only "refused" starts with 'r'. It is read in pieces of 5 so that its message arrives in
    // several parts.
    m.piece = c.what[0] == 'r' ? 5 : 0;
    char t[256];
    EXPECT_EQ(rexec_read_status(&m.c, t), c.result) << c.what;
    EXPECT_EQ(std::string(t), c.text) << c.what;
    // How far the reader goes beyond the newline of a refusal is left open, so the rest is
    // compared only in the other cases.
    if (c.what[0] != 'r') {
      EXPECT_EQ(m.rest(), c.rest) << c.what;
    }
  }
  EXPECT_TRUE(reported("recv() failed"));
}

TEST_F(Login, SspiFraming) {
  Memory m;
  std::string token(0x7FFF, 'k');
  ASSERT_EQ(SendSSPIRequest(&m.c, "ntlm", token.data(), 0x7FFF), 0);
  // The package name with its NUL (5) and the 16-bit size (2) make the 7 bytes before the token.
  EXPECT_EQ(m.out.substr(0, 7), text("ntlm") + u16(0x7FFF));
  EXPECT_EQ(m.out.size(), 7u + 0x7FFF);
  m.out.clear();
  // One byte over the limit must be refused before the package name goes out, or the peer would
  // wait for a token that does not come.
  EXPECT_EQ(SendSSPIRequest(&m.c, "ntlm", token.data(), 0x8000), -1);
  EXPECT_TRUE(reported("Token size (32768) exceeds limit (32767)."));
  EXPECT_TRUE(m.out.empty());

  Memory r;
  // Two replies in a row, each with code, size and token. The first leaves room in the 4-byte
  // buffer, the second announces 5 bytes and has to fail.
  r.in = u16(2) + u16(3) + "abc" + u16(2) + u16(5) + "12345";
  char data[4];
  int code = 0;
  unsigned long size = 0;
  ASSERT_EQ(RecvSSPIReply(&r.c, &code, data, sizeof data, &size), 0);
  EXPECT_EQ(code, 2);
  // The token is not taken as a C string; only size tells where it ends.
  EXPECT_EQ(std::string(data, size), "abc");
  // Larger than the token buffer.
  EXPECT_EQ(RecvSSPIReply(&r.c, &code, data, sizeof data, &size), -1);
}

TEST(LoginStatus, Texts) {
  EXPECT_STREQ(sspi_status_text(0x8009030C), "The logon failed.");
  EXPECT_STREQ(sspi_status_text(0x80090316), "The requested security package does not exist");
  EXPECT_STREQ(sspi_status_text(0x90321), "The context data must be renegotiated with the peer.");
  // An unknown status gives an empty string and not a null pointer.
  EXPECT_STREQ(sspi_status_text(0x12345), "");
}

// Runs the SSPI code against the scripted provider. The base SetUp comes first and the base
// TearDown last, so reports are collected for as long as the provider is in place.
class Sspi : public Login {
 protected:
  void SetUp() override {
    Login::SetUp();
    // The script is global and also holds the records and counters of the last test, so it is
    // replaced as a whole before the provider can use it.
    g_script = Script{};
    sspi_seam_set_provider(&kScripted);
  }
  void TearDown() override {
    sspi_seam_set_provider(nullptr);
    Login::TearDown();
  }
};

TEST_F(Sspi, ClientTriesThePackagesInOrder) {
  // One status per context step, taken in order; the second is pushed further down, just before
  // the second step.
  g_script.statuses = {SSPI_CONTINUE};
  SspiContext* c = nullptr;
  unsigned char* token = nullptr;
  unsigned long size = 0;
  int done = -1;
  char t[256];
  ASSERT_EQ(SspiInitClientContext(&c, nullptr, 0, &token, &size, &done, t, sizeof t), 0);
  // Without a package name the client tries its own list and keeps the first one the provider
  // accepts. Here "negotiate" is turned down and "kerberos" is kept.
  EXPECT_EQ(g_script.packages_asked, (std::vector<std::string>{"negotiate", "kerberos"}));
  EXPECT_STREQ(c->package, "kerberos");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(token), size), "tok1");
  EXPECT_EQ(done, 0);
  EXPECT_EQ(g_script.inputs, (std::vector<std::string>{"<none>"}));
  // rfind with position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(std::string(t).rfind("client: The client must send the output token", 0), 0u) << t;
  // The next step gets the daemon's token and completes.
  g_script.statuses.push_back(SSPI_OK);
  // Goes in as the capacity of the output buffer, for which the token of the first step is used
  // again.
  unsigned long out = c->max_token;
  ASSERT_EQ(ProcessSecurityContext(c, "srv1", 4, token, &out, &done, t, sizeof t), 1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(g_script.inputs.back(), "srv1");
  sspi_free_token(token);
  sspi_free_context(c);
  // The provider counts what it hands out and what it gets back; zero means that nothing acquired
  // was left unreleased.
  EXPECT_EQ(g_script.credentials, 0);
  EXPECT_EQ(g_script.contexts, 0);
}

TEST_F(Sspi, StepFailures) {
  struct Case {
    const char* what;
    std::vector<SspiStatus> statuses;
    // What the provider's completion call returns. It decides between the last two cases, which
    // share the same step status.
    SspiStatus complete;
    int result;
    const char* text;
  };
  // Completing on the very first step counts as a failure of the initialisation, although the
  // status text speaks of success.
  const Case cases[] = {
      {"completes at once", {SSPI_OK}, 0, -1, "client: The security context was successfully"},
      {"negative status",
       {static_cast<SspiStatus>(0x8009030Cu)},
       0,
       -1,
       "client: The logon failed."},
      {"complete fails",
       {SSPI_COMPLETE_AND_CONTINUE},
       -1,
       -1,
       "Complete of authentication token failed"},
      {"complete works", {SSPI_COMPLETE_AND_CONTINUE}, 0, 0, "client: The client must call"},
  };
  for (const Case& c : cases) {
    g_script = Script{};
    g_script.statuses = c.statuses;
    g_script.complete = c.complete;
    SspiContext* context = nullptr;
    unsigned char* token = nullptr;
    unsigned long size = 0;
    int done = -1;
    char t[512] = "";
    EXPECT_EQ(SspiInitClientContext(&context, "ntlm", 0, &token, &size, &done, t, sizeof t),
              c.result)
        << c.what;
    EXPECT_EQ(std::string(t).rfind(c.text, 0), 0u) << c.what << ": " << t;
    // The frees run after failed initialisations too, so both must cope with what such a call
    // leaves in the pointers. The counters then show that the error paths released their
    // credentials and contexts.
    sspi_free_token(token);
    sspi_free_context(context);
    EXPECT_EQ(g_script.credentials, 0) << c.what;
    EXPECT_EQ(g_script.contexts, 0) << c.what;
  }
}

TEST_F(Sspi, ServerContextProposesAnotherPackage) {
  SspiContext* c = nullptr;
  char propose[32], t[256];
  // A package the server cannot use gives -1 and the name of another one in propose. The next call
  // uses the same pointer again, so the refused call has left nothing there to free.
  EXPECT_EQ(SspiInitServerContext(&c, "negotiate", propose, sizeof propose, t, sizeof t), -1);
  EXPECT_STREQ(propose, "kerberos");
  ASSERT_EQ(SspiInitServerContext(&c, "ntlm", propose, sizeof propose, t, sizeof t), 0);
  EXPECT_FALSE(SspiImpersonate(c));  // no context yet
  g_script.statuses = {SSPI_CONTINUE};
  unsigned char out[64];
  unsigned long size = sizeof out;
  int done = -1;
  // The result is 1 on a continue status here, as it is on completion in the client test, so it
  // does not by itself tell that the login is finished.
  ASSERT_EQ(ProcessSecurityContext(c, "cli1", 4, out, &size, &done, t, sizeof t), 1);
  EXPECT_EQ(std::string(t).rfind("server: ", 0), 0u);
  // Works now because the step above has created the security context that was lacking at the
  // first attempt.
  EXPECT_TRUE(SspiImpersonate(c));
  EXPECT_TRUE(SspiRevert(c));
  sspi_free_context(c);
}

TEST(SspiPlatform, NoPackageWorksHere) {
  // Natively there is no provider; under Wine the system's provider
  // knows the packages but cannot finish a login without a domain, so
  // only the first steps are checked, and only that they answer.
  sspi_seam_set_provider(nullptr);
  SspiContext* c = nullptr;
  unsigned char* token = nullptr;
  unsigned long size = 0;
  int done = 0;
  char t[512];
  int r = SspiInitClientContext(&c, nullptr, 0, &token, &size, &done, t, sizeof t);
#ifdef _WIN32
  // Either result is accepted on Windows; if a token did come, it must be non-empty and within the
  // package's limit.
  if (r == 0) {
    EXPECT_GT(size, 0u);
    EXPECT_LE(size, c->max_token);
  }
#else
  EXPECT_EQ(r, -1);
  EXPECT_EQ(c, nullptr);
#endif
  sspi_free_token(token);
  // Must accept null: without a provider, c has just been checked to be null.
  sspi_free_context(c);
}

// ---- The daemon port -------------------------------------------------------------------

fs::path program_dir() {
#ifdef _WIN32
  // The fixture libraries are looked up beside the running program, so the test does not depend on
  // the working directory.
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  return fs::path(path).parent_path();
#else
  return fs::canonical("/proc/self/exe").parent_path();
#endif
}

TEST_F(Login, DaemonPort) {
  qortest::TempDir root;
  // A fresh root without a library in its bin directory is what makes the first lookups fall
  // through to the defaults.
  set_qor_root(root.path().string().c_str());
  fs::create_directories(root.path() / "bin");
  // The port given wins; without a library nor a service, the defaults.
  EXPECT_EQ(login_port(LOGIN_TYPE_DAEMON, 9001), 9001);
  EXPECT_EQ(login_port(LOGIN_TYPE_DAEMON, 0), 7150);
  EXPECT_EQ(login_port(LOGIN_TYPE_SSPI, 0), 7150);
  EXPECT_EQ(login_port(LOGIN_TYPE_ASM, 0), 7250);
  EXPECT_EQ(login_default_port(1), 512);
  EXPECT_STREQ(login_service_name(LOGIN_TYPE_ASM), "TolmASM");
  EXPECT_STREQ(login_service_name(LOGIN_TYPE_DAEMON), "TolmLogin");
  EXPECT_TRUE(reported("Failed to load "));
  EXPECT_TRUE(reported("Falling back to default logic to dermine the daemon port"));
  // A library without the export.
  g_reports.clear();
  fs::copy_file(program_dir() / QOR_PORT_FIXTURE_NOSYM, root.path() / "bin/rlaunchcfg.dll");
  EXPECT_EQ(login_port(LOGIN_TYPE_DAEMON, 0), 7150);
  EXPECT_TRUE(reported("Failed to retrieve required symbol from "));
  // The fixture answers 7321.
  fs::remove(root.path() / "bin/rlaunchcfg.dll");
  // copy_file fails when the target exists, hence the remove before it. The test also relies on
  // login_port looking the library up anew on each call: a kept result would still answer 7150.
  fs::copy_file(program_dir() / QOR_PORT_FIXTURE, root.path() / "bin/rlaunchcfg.dll");
  EXPECT_EQ(login_port(LOGIN_TYPE_DAEMON, 0), 7321);
  EXPECT_EQ(login_port(LOGIN_TYPE_SSPI, 0), 7321);
  EXPECT_EQ(login_port(LOGIN_TYPE_DAEMON, 4000), 4000);
}

}  // namespace
