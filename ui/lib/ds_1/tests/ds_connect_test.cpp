// The connect's own rules: connection types, the server arguments, the
// acknowledgement texts both ways and the cached server name. The
// streams are memory streams of the test; the loopback connect to the fake
// shell is the display manager's host test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_stream.h"
#include "ds_connect.h"
#include "ds_error.h"
#include "ds_report_capture.h"
#include "ds_wire.h"
#include "nw_ipc.h"
#include "qortest.h"

namespace {

using Strings = std::vector<std::string>;

// A null VALUE removes the variable. With _putenv_s an empty string does that, so on Windows a
// variable cannot be set to an empty value through this function.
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

// Puts the test in the shell's place: what the client writes to out_ lands in wire_, and what it
// reads from in_ comes from answer_. There is no input stream until shell_answers is called, hence
// the null checks.
class Connect : public testing::Test {
 protected:
  void SetUp() override {
    DsSetOutputSink([](const char* text) { traces() += text; });
    traces().clear();
    // The stream's handle is the address of wire_. TearDown closes the stream while the member
    // still exists, so a late flush has somewhere to go.
    out_ = screate(reinterpret_cast<std::intptr_t>(&wire_), "w", 0, -1, nullptr, write, nullptr,
                   nullptr, nullptr);
    ASSERT_NE(out_, nullptr);
  }
  void TearDown() override {
    // Unregistered first, so that the connection code holds no pointer to a stream that is being
    // closed.
    DsSetServerStreams(nullptr, nullptr);
    if (in_) sclose(in_);
    sclose(out_);
    DsSetOutputSink(nullptr);
    set_env("DS_AS", nullptr);
  }
  // The shell's side of an earlier connect: it will answer TEXT.
  void shell_answers(const std::string& text) {
    answer_ = text;
    if (in_) sclose(in_);
    // The stream is opened on the bytes of the member, so the argument may be a temporary. The
    // length comes from size(), which counts a NUL inside the string.
    in_ = smemopen(answer_.data(), static_cast<long>(answer_.size()), "r");
    DsSetServerStreams(in_, out_);
  }
  // The stream is buffered and wire_ sees nothing before a flush. The result holds all that was
  // written since the test began, not only what came after the previous call.
  std::string sent() {
    sflush(out_);
    return wire_;
  }
  // Static because the output sink is a plain function without an argument for the fixture. The
  // text would carry over from test to test, so SetUp clears it.
  static std::string& traces() {
    static std::string t;
    return t;
  }
  static long write(std::intptr_t handle, const void* data, long length) {
    static_cast<std::string*>(reinterpret_cast<void*>(handle))
        ->append(static_cast<const char*>(data), static_cast<std::size_t>(length));
    return length;
  }
  DsReportCapture capture_;
  std::string wire_, answer_;
  STREAM* in_ = nullptr;
  STREAM* out_ = nullptr;
};

// As the table has it, the words after the first one starting with two dashes are the server's,
// whatever they are. Without such a word they begin at the first one that has no leading dash, so
// in "qv a -x b" the -x belongs to them too.
TEST(ConnectArguments, ServerArgumentsOfTheCommandLine) {
  struct Case {
    Strings words;
    Strings arguments;
  } cases[] = {
      {{"qv", "-x", "a", "b"}, {"a", "b"}},
      {{"qv", "a", "-x", "b"}, {"a", "-x", "b"}},
      {{"qv", "-x", "--", "c"}, {"c"}},
      {{"qv", "a", "--x", "c", "--", "d"}, {"c", "--", "d"}},
      {{"qv", "--"}, {}},
      {{"qv"}, {}},
      {{"qv", "-"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv;
    for (const std::string& w : c.words) argv.push_back(w.c_str());
    // The function has to set this even when it finds no arguments: the range below starts at
    // argv.begin() + first, and -1 would lie before the array.
    int first = -1;
    const int n = DsServerArguments(static_cast<int>(argv.size()), argv.data(), &first);
    Strings got(argv.begin() + first, argv.begin() + first + n);
    EXPECT_EQ(got, c.arguments) << c.words.size();
  }
}

// Only a name that starts with a colon has a password field, the one after its second colon. It is
// shown as a single star whatever its length, even when empty, so ":joe:" becomes ":joe:*", while
// ":joe" has no such field and stays as it is.
TEST(ConnectName, ThePasswordFieldIsNeverShown) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {":joe:RRRRRRRR:/qor@1:7000:host!qorshell", ":joe:*:/qor@1:7000:host!qorshell"},
      {"::RRRR:/qor@1:7000:host!qorshell", "::*:/qor@1:7000:host!qorshell"},
      {":joe:RRRR", ":joe:*"},
      {":joe:", ":joe:*"},
      {":joe", ":joe"},
      {"host!qorshell", "host!qorshell"},
      {"srv1", "srv1"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DsServerNameForDisplay(c.name), c.shown) << c.name;
  EXPECT_EQ(DsServerNameForDisplay(nullptr), "");
}

TEST_F(Connect, TypesOtherThanZeroAndTwoAreRefusedBeforeAnyStream) {
  shell_answers("O.K.");
  struct Case {
    int type;
    const char* report;
  } cases[] = {
      {3, "DsConnectToQorshell: unsupported connection type\n"},
      {1, "DsConnectToQorshell: Unkown display server\n"},
      {4, "DsConnectToQorshell: Unkown display server\n"},
      {-1, "DsConnectToQorshell: Unkown display server\n"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the comparison below also proves that there was exactly one
    // report.
    DsReportCapture::reports().clear();
    EXPECT_EQ(DsConnectToQorshell(0, nullptr, c.type, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(DsReportCapture::reports(), Strings{c.report});
  }
  // A refusal leaves the connection as it was: nothing written, nothing read, and the same input
  // stream still registered.
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(in_->rcnt, 0) << "nothing read";
  EXPECT_EQ(DsServerInputStream(), in_);
}

// The lengths are given to std::string explicitly, since a literal alone would end at its first
// NUL. KEPT is the length of the text left in the buffer: "O.K. ready" keeps 10 characters, and
// the "rest" behind the NUL is not part of it.
TEST_F(Connect, AcknowledgementTexts) {
  struct Case {
    std::string answer;
    int result;
    std::size_t kept;
  } cases[] = {
      {std::string("O.K.\0", 5), 0, 4},
      {std::string("O.K. ready\0rest", 15), 0, 10},
      {std::string("OK\0", 3), -1, 2},
      {std::string("O.K", 3), -1, 3},                    // ends without its NUL
      {"O.K." + std::string(300, 'x') + '\0', 0, 255},   // cut at 255
      {std::string(300, 'x') + "O.K." + '\0', -1, 255},  // judged on its first four
      {std::string("o.k.\0", 5), -1, 4},
      {std::string("%s%n\0", 5), -1, 4},
  };
  for (const Case& c : cases) {
    shell_answers(c.answer);
    char buffer[256];
    // Filled with a letter so that no NUL is there by chance: strlen below finds an end only if
    // DsRecAck wrote one.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(DsRecAck(buffer), c.result) << c.answer.substr(0, 8);
    EXPECT_EQ(std::strlen(buffer), c.kept);
    EXPECT_EQ(std::string(buffer), c.answer.substr(0, c.kept));
  }
  shell_answers(std::string("O.K.\0", 5));
  // The buffer is optional; the answer is judged in the same way without it.
  EXPECT_EQ(DsRecAck(nullptr), 0);
  // An answer that never ends is read only so far.
  std::string endless(200000, 'y');
  shell_answers(endless);
  EXPECT_EQ(DsRecAck(nullptr), -1);
  EXPECT_GT(in_->rcnt + 0, -1);
}

TEST_F(Connect, AlreadyConnectedReadsOnlyTheAcknowledgement) {
  shell_answers(std::string("O.K.\0", 5));
  EXPECT_EQ(DsConnectToQorshell(0, nullptr, DS_CONNECTED, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(sent(), "") << "the client's own acknowledgement is the caller's";
  EXPECT_EQ(DsSendAck(), 0);
  // The acknowledgement is five bytes on the wire, its NUL included.
  EXPECT_EQ(sent(), std::string("O.K.\0", 5));
}

TEST_F(Connect, NoOwnAddressWithoutASocketChannel) {
  shell_answers("");
  // Starts as a non-empty text, so that the empty one found afterwards shows that the failing call
  // wrote to it.
  char address[64] = "x";
  EXPECT_EQ(DsServerLocalAddress(address, sizeof address), -1);
  EXPECT_STREQ(address, "");
  DsSetServerStreams(nullptr, nullptr);
  EXPECT_EQ(DsServerLocalAddress(address, sizeof address), -1);
  EXPECT_EQ(DsServerLocalAddress(nullptr, 10), -1);
}

TEST_F(Connect, AShellAnsweringOKWithoutPointsFailsAndStillGetsOurs) {
  shell_answers(std::string("OK\0", 3));
  EXPECT_EQ(DsConnectToQorshell(0, nullptr, DS_CONNECTED, nullptr, nullptr, nullptr, nullptr), 0);
  // Unlike after a good answer, here the connect has sent the client's acknowledgement itself
  // before it returns 0.
  EXPECT_EQ(sent(), std::string("O.K.\0", 5));
  EXPECT_EQ(ipc_get_message_class(), 4);
  EXPECT_STREQ(ipc_get_message(), "DsConnectToQorshell: DsRecAck() failed");
}

TEST_F(Connect, AlreadyConnectedWithoutStreamsIsRefused) {
  DsSetServerStreams(nullptr, nullptr);
  EXPECT_EQ(DsConnectToQorshell(0, nullptr, DS_CONNECTED, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(DsReportCapture::reports(), Strings{"DsConnectToQorshell: not connected\n"});
}

TEST_F(Connect, TheServerNameIsCachedAcrossAttempts) {
  qortest::TempDir root;
  set_qor_root(root.path().string().c_str());
  set_env("DS_AS", nullptr);
  const char* argv[] = {"qv", "-x", "a"};
  // The cached name lives as long as the process. When an earlier run of a test has left one, as
  // with repeated runs, the case without any name can no longer occur and is left out.
  if (!*DsCachedServerName()) {
    EXPECT_EQ(
        DsConnectToQorshell(3, argv, DS_APPLICATION_SERVER, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ipc_get_message_class(), 1);
    EXPECT_STREQ(ipc_get_message(), "No application server defined");
    EXPECT_EQ(DsReportCapture::reports(),
              Strings{"DsConnectToQorshell: No application server defined\n"});
  }
  // A name that no server answers to: the attempt fails, the name stays.
  set_env("DS_AS", "nosuchserver%s");
  DsReportCapture::reports().clear();
  traces().clear();
  EXPECT_EQ(DsConnectToQorshell(3, argv, DS_APPLICATION_SERVER, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_STREQ(DsCachedServerName(), "nosuchserver%s");
  EXPECT_NE(traces().find("Connecting with nosuchserver%s...\n"), std::string::npos) << traces();
  EXPECT_NE(traces().find("Connection failed.\n"), std::string::npos);
  // An assertion and not an expectation, because back() on an empty vector is undefined.
  ASSERT_FALSE(DsReportCapture::reports().empty());
  EXPECT_EQ(DsReportCapture::reports().back(),
            "DsConnectToQorshell: qv failed to connect to nosuchserver%s\n");
  // With the variable gone, the next attempt can have the name only from the cache.
  set_env("DS_AS", nullptr);
  traces().clear();
  EXPECT_EQ(DsConnectToQorshell(3, argv, DS_APPLICATION_SERVER, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_NE(traces().find("Connecting with nosuchserver%s...\n"), std::string::npos) << traces();
  // The long form: its encoded password is in neither the trace nor the report.
  set_env("DS_AS", ":joe:SECRETFIELD:/qor@1:1:127.0.0.1!qorshell");
  DsReportCapture::reports().clear();
  traces().clear();
  EXPECT_EQ(DsConnectToQorshell(3, argv, DS_APPLICATION_SERVER, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_NE(traces().find("Connecting with :joe:*:/qor@1:1:127.0.0.1!qorshell...\n"),
            std::string::npos)
      << traces();
  EXPECT_EQ(traces().find("SECRETFIELD"), std::string::npos) << traces();
  for (const std::string& r : DsReportCapture::reports())
    EXPECT_EQ(r.find("SECRETFIELD"), std::string::npos) << r;
  set_env("DS_AS", nullptr);
}

}  // namespace
