// The texts qap sends to a target: the quoter and the remote commands (read
// back by a word splitter, and natively by the real shell), the transfer
// URLs, the text-mode converters, and the local path and line routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "posix_words.h"
#include "qap.h"
#include "qap_cmd.h"
#include "qortest.h"

namespace {

using qap_test::posix_words;
using Words = std::vector<std::string>;

// Names an attacker or an unlucky user could give a file.
const std::vector<std::string> kHostileNames = {
    "plain",      "with blank", "$HOME",     "a`id`b",  "it's",     "say \"hi\"",
    "a;rm -rf x", "line\nfeed", "..",        "-rf",     "--",       "'",
    "''",         "\\",         "tab\there", "*",       "$(id)",    "a'\\''b",
    std::string(500, 'x'),
};

TEST(QapQuoter, EveryValueComesBackAsOneWordUnchanged) {
  struct Case {
    const char* in;
    const char* quoted;
  } cases[] = {
      {"", "''"},
      {"abc", "'abc'"},
      {"a b", "'a b'"},
      {"it's", "'it'\\''s'"},
      {"'", "''\\'''"},
      {"$HOME `id` \"x\"", "'$HOME `id` \"x\"'"},
  };
  for (const Case& c : cases) EXPECT_EQ(qap::cmd::shell_quote(c.in), c.quoted) << c.in;
  for (const std::string& name : kHostileNames) {
    auto words = posix_words(qap::cmd::shell_quote(name));
    ASSERT_TRUE(words) << name;
    EXPECT_EQ(*words, Words{name});
  }
}

TEST(QapQuoter, WindowsArgumentsFollowTheArgumentRules) {
  struct Case {
    const char* in;
    const char* quoted;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"C:\\dir with blank\\", "\"C:\\dir with blank\\\\\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"C:\\no\\blank\\", "C:\\no\\blank\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(qap::cmd::windows_quote(c.in), c.quoted) << c.in;
}

TEST(QapQuoter, WindowsCommandLinesSplitByTheArgumentRules) {
  struct Case {
    const char* line;
    Words words;
  } cases[] = {
      {"", {}},
      {" \t ", {}},
      {"a  b\tc", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"\"\"", {""}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"a\\\"b", {"a\"b"}},
      {"C:\\dir\\ x", {"C:\\dir\\", "x"}},
      {"\"unterminated arg", {"unterminated arg"}},
  };
  for (const Case& c : cases) EXPECT_EQ(qap::cmd::windows_split(c.line), c.words) << c.line;
  // Whatever one argument holds, quoting and splitting give it back whole.
  Words all;
  std::string line;
  for (const std::string& name : kHostileNames) {
    EXPECT_EQ(qap::cmd::windows_split(qap::cmd::windows_quote(name)), Words{name}) << name;
    line += (line.empty() ? "" : " ") + qap::cmd::windows_quote(name);
    all.push_back(name);
  }
  EXPECT_EQ(qap::cmd::windows_split(line), all);
}

TEST(QapCommands, KeepTheirShapeAndQuoteEveryValue) {
  struct Case {
    std::string got;
    const char* want;
  } cases[] = {
      {qap::cmd::ls_d("/opt/qor", "bin"), "ls -d -- '/opt/qor/bin'"},
      {qap::cmd::ls_d("/opt/qor", ""), "ls -d -- '/opt/qor'"},
      {qap::cmd::ls_d("\\opt\\qor", "a b"), "ls -d -- '/opt/qor/a b'"},
      {qap::cmd::mkdir_chmod("/opt/q", 0775), "mkdir -p -- '/opt/q'; chmod 775 -- '/opt/q'"},
      {qap::cmd::mv("/d", "old", "new"), "mv -- '/d/old' '/d/new'"},
      {qap::cmd::chmod(0664, "/d", "it's"), "chmod 664 -- '/d/it'\\''s'"},
      {*qap::cmd::rm("/d", "f"), "rm -- '/d/f'"},
      {*qap::cmd::rm_r("/opt/qor/tmp"), "rm -r -- '/opt/qor/tmp'"},
      {qap::cmd::sftp_chmod(0664, "/d", "a \"b\"\\c"), "chmod 664 \"/d/a \\\"b\\\"/c\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);

  // Whatever the names, the shell sees the command's own words and the
  // paths exactly as given.
  for (const std::string& name : kHostileNames) {
    std::string path = "/t/" + name;
    for (char& ch : path)
      if (ch == '\\') ch = '/';
    struct Built {
      std::string cmd;
      Words words;
    } built[] = {
        {qap::cmd::ls_d("/t", name), {"ls", "-d", "--", path}},
        {qap::cmd::mkdir_chmod(path, 0750),
         {"mkdir", "-p", "--", path, ";", "chmod", "750", "--", path}},
        {qap::cmd::mv("/t", name, "b"), {"mv", "--", path, "/t/b"}},
        {qap::cmd::chmod(0644, "/t", name), {"chmod", "644", "--", path}},
        {*qap::cmd::rm("/t", name), {"rm", "--", path}},
        {*qap::cmd::rm_r(path), {"rm", "-r", "--", path}},
    };
    for (const Built& b : built) {
      auto words = posix_words(b.cmd);
      ASSERT_TRUE(words) << b.cmd;
      EXPECT_EQ(*words, b.words) << b.cmd;
    }
  }
}

TEST(QapCommands, RmRefusesTheRootEmptyAndOneCharacterPaths) {
  for (const char* p : {"", "/", "a", ".", "//", "/.", "/./", "\\", "..", "/../"}) {
    EXPECT_FALSE(qap::cmd::rm_r(p)) << p;
    EXPECT_TRUE(qap::cmd::unsafe_to_remove(qap::cmd::remote_path(p, ""))) << p;
  }
  EXPECT_FALSE(qap::cmd::rm("", ""));
  EXPECT_FALSE(qap::cmd::rm("/d", ""));  // the directory itself, not a file
  EXPECT_FALSE(qap::cmd::rm("", "/"));
  EXPECT_TRUE(qap::cmd::rm("", "a"));  // the file "/a"
  EXPECT_TRUE(qap::cmd::rm_r("/a"));
}

#ifndef _WIN32
// The real shell reads every command's paths back as given: printf stands
// in for the command and prints each of its words between NULs.
TEST(QapCommands, TheRealShellReadsTheWordsBack) {
  for (const std::string& name : kHostileNames) {
    std::string cmd = "printf '%s\\0' " + qap::cmd::shell_quote(name) + " " +
                      qap::cmd::shell_quote("/t/" + name);
    std::string script = qap::cmd::shell_quote(cmd);
    std::FILE* p = ::popen(("sh -c " + script).c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0);
    EXPECT_EQ(out, name + '\0' + "/t/" + name + '\0') << name;
  }
}
#endif

TEST(QapUrls, NamesArePercentEncodedAndDirectoriesAbsolute) {
  struct Case {
    bool secure;
    const char* host;
    const char* dir;
    const char* name;
    const char* want;
  } cases[] = {
      {false, "srv", "", "", "ftp://srv"},
      {true, "srv", "", "", "sftp://srv"},
      {false, "srv", "qor/tmp", "a.txt", "ftp://srv//qor/tmp/a.txt"},
      {true, "srv:2222", "/opt/qor", "a b", "sftp://srv:2222///opt/qor/a%20b"},
      {false, "srv", "\\opt\\q r", "100%#1?x", "ftp://srv///opt/q%20r/100%25%231%3Fx"},
      {true, "srv", "/d", "x/y;type=a", "sftp://srv///d/x%2Fy%3Btype%3Da"},
      {false, "srv", "/d", "line\nfeed", "ftp://srv///d/line%0Afeed"},
      // Hosts that would name another server or user are refused.
      {false, "evil@srv", "/d", "a", ""},
      {false, "srv/x", "/d", "a", ""},
      {false, "srv x", "/d", "a", ""},
      {false, "", "/d", "a", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qap::cmd::transfer_url(c.secure, c.host, c.dir, c.name), c.want) << c.name;
}

// The converters fed in the given pieces, as the transfer engine's reads
// would come.
std::string upload(const std::vector<std::string>& pieces) {
  qap::cmd::CrLfToLf conv;
  std::string out;
  for (const std::string& p : pieces) {
    std::vector<char> buf(p.size() + 1);
    out.append(buf.data(), conv.convert(p.data(), p.size(), buf.data()));
  }
  char last[1];
  out.append(last, conv.finish(last));
  return out;
}

std::string download(const std::vector<std::string>& pieces) {
  qap::cmd::LfToCrLf conv;
  std::string out;
  for (const std::string& p : pieces) {
    std::vector<char> buf(p.size() * 2 + 1);
    out.append(buf.data(), conv.convert(p.data(), p.size(), buf.data()));
  }
  return out;
}

TEST(QapTransferTrace, PasswordLinesAreCutAfterTheMask) {
  struct Case {
    const char* line;
    const char* masked;
  } cases[] = {
      {"> PASS s3cr3t", "> PASS ***********"},
      {"> PASS with blanks and PASS again", "> PASS ***********"},
      {"> PASS", "> PASS ***********"},
      {"< 230 Login successful.", "< 230 Login successful."},
      {"> USER pass", "> USER pass"},  // only the word in capitals
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(qap::cmd::mask_pass(c.line), c.masked) << c.line;
}

TEST(QapTextMode, UploadsSendBareLineFeedsAcrossReadBoundaries) {
  struct Case {
    std::vector<std::string> pieces;
    std::string want;
  } cases[] = {
      {{"a\r\nb\r\n"}, "a\nb\n"},
      {{"a\r", "\nb"}, "a\nb"},           // the pair split between two reads
      {{"a\r", "", "\n"}, "a\n"},         // an empty read between
      {{"\r", "\r", "\n"}, "\r\n"},       // CR CR LF: only the pair
      {{"a\rb"}, "a\rb"},                 // a lone CR stays
      {{"end\r"}, "end\r"},               // a CR at the end of the file
      {{"a\n\n"}, "a\n\n"},
      {{"", "x", "\r", "\r", "\r", "\n"}, "x\r\r\n"},
      {{std::string("\0\r\n\0", 4)}, std::string("\0\n\0", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(upload(c.pieces), c.want);
}

// The upload reads the file one byte into the engine's buffer and converts
// it there; any cut of the file into reads gives every CR LF pair as LF
// and every other byte as it was.
TEST(QapTextMode, UploadsConvertedInPlaceMatchTheWholeFileAtEveryReadSize) {
  std::string text("\r\r\n\rx\r\n\n\r\r\r\nab\0\r\ny\r", 19);
  for (int i = 0; i < 300; ++i) text += (i % 3 == 0) ? "line\r\n" : (i % 4 == 0) ? "\r" : "z\n";
  text += "\r";
  std::string want;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) want += text[i];
  for (std::size_t read : {1u, 2u, 3u, 5u, 7u, 64u, 1000u, 100000u}) {
    qap::cmd::CrLfToLf conv;
    std::string out;
    std::vector<char> buf(read + 1);
    for (std::size_t at = 0; at < text.size(); at += read) {
      std::size_t n = std::min(read, text.size() - at);
      std::memcpy(buf.data() + 1, text.data() + at, n);
      out.append(buf.data(), conv.convert(buf.data() + 1, n, buf.data()));
    }
    out.append(buf.data(), conv.finish(buf.data()));
    EXPECT_EQ(out, want) << "reads of " << read;
  }
}

TEST(QapTextMode, DownloadsGetACarriageReturnBeforeEveryLineFeed) {
  struct Case {
    std::vector<std::string> pieces;
    std::string want;
  } cases[] = {
      {{"a\nb\n"}, "a\r\nb\r\n"},
      {{"a\r\nb"}, "a\r\nb"},            // a CR already there is not doubled
      {{"a\r", "\nb"}, "a\r\nb"},        // ... also across two reads
      {{"a", "\n", "\n"}, "a\r\n\r\n"},
      {{"\r\r\n"}, "\r\r\n"},
      {{"\r", "", "x\n"}, "\rx\r\n"},
      {{"\n"}, "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(download(c.pieces), c.want);

  // Any cut of a file into reads gives the same bytes as the whole file.
  std::string text("\n\r\n\r\r\nx\n\n\ry\r", 12);
  for (int i = 0; i < 300; ++i) text += (i % 3 == 0) ? "line\r\n" : (i % 4 == 0) ? "\r" : "z\n";
  std::string want;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) want += '\r';
    want += text[i];
  }
  for (std::size_t read : {1u, 2u, 3u, 5u, 64u, 100000u}) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size(); at += read) pieces.push_back(text.substr(at, read));
    EXPECT_EQ(download(pieces), want) << "reads of " << read;
  }
}

TEST(QapLocalPaths, RemoveUpDirResolvesDotDot) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"C:\\a\\b\\..\\c\\", "C:\\a\\c\\"},
      {"C:\\a\\b\\..\\c", "C:\\a\\c"},
      {"C:\\a\\..\\..\\b", "C:\\b"},  // never above the drive
      {"\\\\srv\\share\\a\\..\\b", "\\\\srv\\share\\b"},
      {"\\\\srv\\..\\x", "\\\\srv\\x"},
      {"\\a\\..\\", "\\"},
      {"a\\..\\", "\\"},
      {"a\\..\\..\\b", "..\\b"},
      {"..\\a", "..\\a"},
      {"C:\\", "C:\\"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char buf[600];
    std::strcpy(buf, c.in);
    QapRemoveUpDir(buf);
    EXPECT_STREQ(buf, c.want) << c.in;
  }
}

TEST(QapLocalPaths, ReadOneLineCountsFromOneWithoutLineEnds) {
  qortest::TempDir tmp;
  std::string dir = tmp.path().string();
  std::string path = dir + "/two.txt";
  {
    std::ofstream out(path, std::ios::binary);
    out << "first\r\nsecond\n";
  }
  std::string long_path = dir + "/long.txt";
  {
    std::ofstream out(long_path, std::ios::binary);
    out << std::string(20000, 'x');  // no line feed at all
  }
  std::vector<char> buf(10240, '?');
  EXPECT_EQ(QapReadOneLine(buf.data(), path.c_str(), 1), 0);
  EXPECT_STREQ(buf.data(), "first");
  EXPECT_EQ(QapReadOneLine(buf.data(), path.c_str(), 2), 0);
  EXPECT_STREQ(buf.data(), "second");
  EXPECT_EQ(QapReadOneLine(buf.data(), path.c_str(), 3), -1);
  EXPECT_EQ(QapReadOneLine(buf.data(), path.c_str(), 0), -1);
  EXPECT_EQ(QapReadOneLine(buf.data(), (dir + "/missing").c_str(), 1), -1);
  EXPECT_EQ(QapReadOneLine(buf.data(), long_path.c_str(), 1), 0);
  EXPECT_EQ(std::strlen(buf.data()), 10239u);
}

}  // namespace
