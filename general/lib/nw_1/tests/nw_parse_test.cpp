// The channel layer's text formats: connection strings, lib/ipc_info lines,
// remote host file lines, the started server's leading arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ipc_parse.h"
#include "tolm_crypt.h"

namespace {

// Encrypts PLAIN for use as a password field. A failure is recorded by the expectation and gives
// an empty string, so the negative result is not used as a length.
std::string encode(const char* plain, int method = 1) {
  char text[256];
  int n = tolm_encrypt(plain, text, sizeof text, method, 0);
  EXPECT_GT(n, 0);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

struct Collected {
  std::vector<std::string> texts;
  std::vector<std::string> keywords;
};

// The sink's callback. CONTEXT is the Collected named when the sink was made; both lists grow
// together, so one index belongs to one report.
void collect(void* context, const char* keyword, int, const char* text) {
  auto* c = static_cast<Collected*>(context);
  c->texts.push_back(text);
  c->keywords.push_back(keyword);
}

TEST(ConnectionString, Forms) {
  const std::string pw = encode("geheim");
  struct Case {
    std::string name;
    // 1 for a parsed connection string, 0 for a name without '!', which is left to other lookups,
    // and -1 when there is a '!' but the part before '@' lacks the password or the directory.
    int result;
    const char* host;
    const char* server;
    const char* user;
    // A null pointer means that the password is not compared. An empty string is a real
    // expectation: a password that does not decode leaves the field empty, and the parse still
    // succeeds.
    const char* password;
    const char* directory;
    const char* port;
    int protocol;
  };
  // The long form is ":user:password:directory@protocol:port:host!server", so "@1:7150:hosta!srv"
  // gives protocol 1, port "7150" and host "hosta". Square brackets keep the colons of an IPv6
  // address apart from the field separators and are not part of the host.
  const Case cases[] = {
      {"plain", 0, "", "", "", "", "", "0", -1},
      {"hosta!srv", 1, "hosta", "srv", "", "", "", "0", -1},
      {"[::1]!srv", 1, "::1", "srv", "", "", "", "0", -1},
      {":bob:" + pw + ":/q/env@1:7150:hosta!srv", 1, "hosta", "srv", "bob", "geheim", "/q/env",
       "7150", 1},
      {":bob:" + pw + ":/q/env@hosta!srv", 1, "hosta", "srv", "bob", "geheim", "/q/env", "0", -1},
      {":bob:" + pw + ":/q/env@2:512:[fe80::1]!x", 1, "fe80::1", "x", "bob", "geheim", "/q/env",
       "512", 2},
      // A 32-character password ends there even when it holds ':'.
      // (The legacy decoder takes any 32 characters: the password is not checked.)
      {":u:abcdefghij:klmnopqrstuvwxyz01234:/d@0:1:h!s", 1, "h", "s", "u", nullptr, "/d", "1", 0},
      // Longer than 32 before the next ':'.
      {":u:abcdefghijklmnopqrstuvwxyz0123456789:/d@h!s", 1, "h", "s", "u", "", "/d", "0", -1},
      // Short texts: the look-ahead must stay inside the string.
      {":u:p:d@h!s", 1, "h", "s", "u", "", "d", "0", -1},
      {":u:p", 0, "", "", "", "", "", "0", -1},
      {":u:p@h!s", -1, "", "", "", "", "", "0", -1},
      {":u@h!s", -1, "", "", "", "", "", "0", -1},
      {":u:p:d@h", 0, "", "", "", "", "", "0", -1},
      // A digit behind '@' without a port field is part of the host.
      {":u:p:d@1host!s", 1, "1host", "s", "u", "", "d", "0", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IpcServerInfo info{};
    // Protocol -1 and port "0" are the caller's presets. The parser changes them only when the
    // string has these fields, so the expected columns show them again in the short forms.
    info.protocol = -1;
    std::strcpy(info.port, "0");
    // Only the bytes of the string itself: ASan sees any look past its end.
    std::vector<char> exact(c.name.begin(), c.name.end());
    exact.push_back('\0');
    EXPECT_EQ(ipc_parse_connection(exact.data(), &info), c.result);
    // For 0 and -1 the contents of info are not compared; the empty columns of those cases are
    // only fillers.
    if (c.result != 1) continue;
    EXPECT_STREQ(info.host, c.host);
    EXPECT_STREQ(info.name, c.server);
    EXPECT_STREQ(info.user, c.user);
    if (c.password) {
      EXPECT_STREQ(info.password, c.password);
    }
    EXPECT_STREQ(info.directory, c.directory);
    EXPECT_STREQ(info.port, c.port);
    EXPECT_EQ(info.protocol, c.protocol);
  }
}

// Both parts are longer than their fields. The parse succeeds all the same and keeps size - 1
// characters, with the last byte for the NUL.
TEST(ConnectionString, LongPartsAreCut) {
  std::string name = std::string(2000, 'h') + "!" + std::string(300, 's');
  IpcServerInfo info{};
  ASSERT_EQ(ipc_parse_connection(name.c_str(), &info), 1);
  EXPECT_EQ(std::strlen(info.host), IPC_PATH_SIZE - 1);
  EXPECT_EQ(std::strlen(info.name), IPC_NAME_SIZE - 1);
}

TEST(IpcInfo, Lines) {
  // A line holds a name, a protocol letter and a path. In the six-field line for beta these two
  // are the fifth and sixth fields, with "x y z" passed over. The blanks before alpha and the
  // carriage return behind its path must not get into the result.
  const char* text =
      "# servers\n"
      "\n"
      "  alpha s ${QOR}/bin/alpha\r\n"
      "beta x y z p ${QOR}/a:${QOR}/b\n"
      "gamma s\n"
      "drv d ${QOR_BIN}/drv.dll\n"
      "drv s ${QOR_BIN}/drvsrv\n"
      "odd q /x\n"
      "Alpha s /upper\n";
  struct Case {
    const char* server;
    int open_flags;
    bool driver_in_use;
    int result;
    std::uint32_t flags;
    const char* path;
    int reports;
  };
  // Names are compared with case, so alpha and Alpha are different entries. For drv the first line
  // is passed over when drivers are excluded or one is in use, and the second line serves instead.
  // A line with too few fields gives 0 with a report, an unknown protocol letter gives -1 with a
  // report, and a missing name gives 0 without one.
  const Case cases[] = {
      {"alpha", 0, false, 1, IPC_SOCKET, "/root/bin/alpha", 0},
      {"Alpha", 0, false, 1, IPC_SOCKET, "/upper", 0},
      {"beta", 0, false, 1, IPC_PIPE, "/root/a:/root/b", 0},
      {"gamma", 0, false, 0, 0, "", 1},
      {"drv", 0, false, 1, IPC_DRIVER, "/bin/drv.dll", 0},
      {"drv", IPC_OPEN_NO_DRIVER, false, 1, IPC_SOCKET, "/bin/drvsrv", 0},
      {"drv", 0, true, 1, IPC_SOCKET, "/bin/drvsrv", 0},
      {"beta", IPC_OPEN_FORCE_SOCK, false, 1, IPC_SOCKET, "/root/a:/root/b", 0},
      {"odd", 0, false, -1, 0, "", 1},
      {"none", 0, false, 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.server << " flags " << c.open_flags);
    Collected got;
    // The sink is made anew for each case, so the number of texts is the number of reports from
    // this one lookup.
    IpcParseSink sink{collect, &got};
    IpcInfoEntry entry{};
    // "/root" replaces ${QOR} and "/bin" replaces ${QOR_BIN}: "${QOR}/a:${QOR}/b" becomes
    // "/root/a:/root/b", so a path may hold several references.
    EXPECT_EQ(ipc_info_find(text, "ipc_info", c.server, c.open_flags, c.driver_in_use, false,
                            "/root", "/bin", &entry, &sink),
              c.result);
    EXPECT_EQ(got.texts.size(), static_cast<std::size_t>(c.reports));
    if (c.result != 1) continue;
    EXPECT_EQ(entry.flags, c.flags);
    EXPECT_STREQ(entry.path, c.path);
  }
  Collected got;
  IpcParseSink sink{collect, &got};
  IpcInfoEntry entry{};
  ipc_info_find(text, "F", "gamma", 0, false, false, "", "", &entry, &sink);
  ASSERT_EQ(got.texts.size(), 1u);
  EXPECT_EQ(got.texts[0], "File F, line 5, tag \"gamma\" - Unexpected number of entries (2).\n");
  EXPECT_EQ(got.keywords[0], "ipc_info");
  got = {};
  ipc_info_find(text, "F", "odd", 0, false, false, "", "", &entry, &sink);
  EXPECT_EQ(got.texts.at(0), "Unknown protocol 'q'.");
}

TEST(IpcInfo, ExpansionIsOnePass) {
  char out[64];
  // A root that itself holds the reference does not expand again.
  ipc_expand_path("${QOR}/${QOR_BIN}/${QOR}", "${QOR}", "b", out, sizeof out);
  // Replaced text is copied and not scanned again. Otherwise a root holding "${QOR}" would be
  // replaced by itself without end.
  EXPECT_STREQ(out, "${QOR}/b/${QOR}");
  ipc_expand_path("${QOR}${QOR}", "0123456789", "", out, 15);
  // The expansion has 20 characters and the size is 15, so 14 remain, plus the NUL. The cut falls
  // inside the second replacement.
  EXPECT_STREQ(out, "01234567890123");
}

TEST(RemoteHostFile, Lines) {
  const std::string pw = encode("pa55");
  // The second field is the directory, with an optional protocol word, and a port behind ':',
  // before the '!'. What follows depends on the number of fields: a password alone, a domain or
  // user with a password, or a user, a password and two options.
  const std::string text =
      "# hosts\n"
      "sspihost SSPI!/q/a\n"
      "twohost /q/b\n"
      "pwhost TOLM:7150!/q/c " +
      pw +
      "\n"
      "nphost /q/d np\n"
      "starhost exec!/q/e *\n"
      "badhost /q/f short\n"
      "dom4 /q/g CORP " +
      pw +
      "\n"
      "user4 /q/h CORP\\ann " +
      pw +
      "\n"
      "six /q/i carl " +
      pw +
      " yes YES\n"
      "sixme /q/j me " +
      pw +
      " yes yes\n"
      "five /q/k a b c\n"
      "badword WHAT:1!/q/l " +
      pw + "\n";
  struct Case {
    const char* host;
    int result;
    int protocol;
    const char* directory;
    const char* user;
    const char* password;
    const char* port;
    int option1, option2;
  };
  // The host is found without regard to case. "np" and "*" lead to protocol 2 and port "512", even
  // where the line says exec. "CORP" becomes "CORP\\me", while "CORP\\ann" is taken as it is. The
  // two options count for carl but stay 0 in sixme, where the line names the local user. An
  // unknown protocol word falls back to the default but keeps its port.
  const Case cases[] = {
      {"SSPIHOST", 1, 2, "/q/a", "me", "", "", 0, 0},
      {"twohost", 0, 0, "", "", "", "", 0, 0},
      {"pwhost", 1, 1, "/q/c", "me", "pa55", "7150", 0, 0},
      {"nphost", 1, 2, "/q/d", "me", "", "512", 0, 0},
      {"starhost", 1, 2, "/q/e", "me", "", "512", 0, 0},
      {"badhost", 0, 0, "", "", "", "", 0, 0},
      {"dom4", 1, 0, "/q/g", "CORP\\me", "pa55", "", 0, 0},
      {"user4", 1, 0, "/q/h", "CORP\\ann", "pa55", "", 0, 0},
      {"six", 1, 0, "/q/i", "carl", "pa55", "", 1, 1},
      {"sixme", 1, 0, "/q/j", "me", "pa55", "", 0, 0},
      {"five", 0, 0, "", "", "", "", 0, 0},
      {"badword", 1, 0, "/q/l", "me", "pa55", "1", 0, 0},
      {"nowhere", 0, 0, "", "", "", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    IpcRemoteInfo r{};
    // The sink is null here although badhost and five are refused, so a caller that wants no
    // reports may leave it out.
    ASSERT_EQ(ipc_remote_find(text.c_str(), "rme", c.host, "me", IPC_LOGIN_EXEC, &r, nullptr),
              c.result);
    if (c.result != 1) continue;
    EXPECT_EQ(r.protocol, c.protocol);
    EXPECT_STREQ(r.directory, c.directory);
    EXPECT_STREQ(r.user, c.user);
    EXPECT_STREQ(r.password, c.password);
    EXPECT_STREQ(r.port, c.port);
    EXPECT_EQ(r.option1, c.option1);
    EXPECT_EQ(r.option2, c.option2);
  }
}

TEST(RemoteHostFile, ReportsAndDefaultProtocol) {
  Collected got;
  IpcParseSink sink{collect, &got};
  IpcRemoteInfo r{};
  const char* text = "h /d np\nbad /d short\nfive a b c d\n";
  // An obsolete "np" line still counts as found: the report is a warning and does not change the
  // result.
  ASSERT_EQ(ipc_remote_find(text, "F", "h", "me", 0, &r, &sink), 1);
  ASSERT_EQ(got.texts.size(), 1u);
  EXPECT_EQ(got.texts[0],
            "File F: \nThe used protocol is Unified Logon. This protocol is obsolete\n"
            "and is automatically converted to the SPPI protocol.\n"
            "To avoid this warning, please change the protocol to SSPI.\n");
  // Emptied before each lookup, so that at(0) is the report of that lookup and not of an earlier
  // one.
  got = {};
  EXPECT_EQ(ipc_remote_find(text, "F", "bad", "me", 0, &r, &sink), 0);
  EXPECT_EQ(got.texts.at(0), "File F, line 2: Unexpected protocol 'short'.\n");
  got = {};
  EXPECT_EQ(ipc_remote_find(text, "F", "five", "me", 0, &r, &sink), 0);
  // Five fields fit none of the accepted forms, so the line is refused by its count, before its
  // words matter.
  EXPECT_EQ(got.texts.at(0), "File F, line 3, tag \"five\" - Unexpected number of entries (5).\n");
  // Without a protocol word the default applies.
  std::string line = "x /d " + encode("p") + "\n";
  ASSERT_EQ(ipc_remote_find(line.c_str(), "F", "x", "me", IPC_LOGIN_TOLM, &r, nullptr), 1);
  EXPECT_EQ(r.protocol, IPC_LOGIN_TOLM);
}

TEST(Lines, CopyLine) {
  char buffer[8];
  const char* text = "  first line\r\nab\r\n\tc";
  // The returned pointer is where the next call goes on. The first line is too long for the
  // buffer, and its remainder is dropped: the following call gives "ab" and not "ine".
  const char* next = ipc_copy_line(text, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "first l");
  next = ipc_copy_line(next, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "ab");
  next = ipc_copy_line(next, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "c");
  // Null, and not an empty line, marks the end of the text, so a loop over lines can tell the two
  // apart.
  EXPECT_EQ(ipc_copy_line(next, buffer, sizeof buffer), nullptr);
}

// 40 fields for an array of IPC_MAX_FIELDS pointers: the splitter has to stop at the capacity, or
// it would write past the array.
TEST(Lines, AtMost32Fields) {
  std::string line;
  for (int i = 0; i < 40; ++i) line += "f ";
  char* fields[IPC_MAX_FIELDS];
  EXPECT_EQ(ipc_split_fields(line.data(), fields), IPC_MAX_FIELDS);
}

TEST(Arguments, SkipArgs) {
  struct Case {
    std::vector<const char*> argv;
    int skipped;
  };
  // Four leading arguments are skipped only when a fifth follows, the first two are numbers, and
  // the second has bit 0x20 or 0x40. 33 is 32 + 1 and has 0x20; -64 has 0x40 in two's complement;
  // 3 has neither. A sign is allowed, but a lone "-" is not a number.
  const Case cases[] = {
      {{"12", "33", "h", "4000", "x"}, 4},    // 33 has 0x20
      {{"+12", "-64", "h", "4000", "x"}, 4},  // -64 has 0x40
      {{"12", "33", "h", "4000"}, 0},         // four arguments only
      {{"12", "3", "h", "4000", "x"}, 0},     // no protocol bit
      {{"12", "3x", "h", "4000", "x"}, 0},    // not a number
      {{"name", "33", "h", "4000", "x"}, 0}, {{"-", "33", "h", "4000", "x"}, 0},
  };
  for (const Case& c : cases) {
    // skipped starts at -1, so a call that skips nothing still has to write the 0.
    int argc = 0, skipped = -1;
    const char* const* rest =
        ipc_skip_args(c.argv.data(), static_cast<int>(c.argv.size()), &argc, &skipped);
    EXPECT_EQ(skipped, c.skipped) << c.argv[0] << " " << c.argv[1];
    // The result points into the caller's own array and is not a copy, so it is valid only as long
    // as argv is.
    EXPECT_EQ(rest, c.argv.data() + c.skipped);
    EXPECT_EQ(argc, static_cast<int>(c.argv.size()) - c.skipped);
  }
}

}  // namespace
