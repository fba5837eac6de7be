// Command-line quoting: the texts written, and that the argument split of
// the other side gives every argument back unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "al_argquote.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

std::wstring widen(const std::string& text) {
  std::wstring out;
  for (char c : text) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

// The split a started program's run-time library makes of its command
// line (past the program name): blanks and tabs separate outside quotes;
// 2N backslashes and a quote are N backslashes and a quote that opens or
// closes; 2N+1 backslashes and a quote are N backslashes and a literal quote;
// other backslashes are literal.
std::vector<std::string> split_arguments(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) return args;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2)
          arg += '"';
        else
          quoted = !quoted;
        ++i;
      } else {
        arg.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
}

#ifdef _WIN32
// The same split by the system's own reader.
std::vector<std::string> system_split(const std::string& line) {
  std::wstring wide = L"prog.exe " + widen(line);
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &count);
  std::vector<std::string> args;
  for (int i = 1; argv && i < count; ++i) {
    std::string a;
    for (const wchar_t* p = argv[i]; *p; ++p) a += static_cast<char>(*p);
    args.push_back(a);
  }
  LocalFree(argv);
  return args;
}
#endif

TEST(ArgQuote, TextsAndRoundTrip) {
  const struct {
    const char* in;
    const char* always;
    const char* when_needed;
  } cases[] = {
      {"", "\"\"", "\"\""},
      {"plain", "\"plain\"", "plain"},
      {"a b", "\"a b\"", "\"a b\""},
      {"tab\there", "\"tab\there\"", "\"tab\there\""},
      {"line\nbreak", "\"line\nbreak\"", "\"line\nbreak\""},
      {"v\vtab", "\"v\vtab\"", "\"v\vtab\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\"", "\"say \\\"hi\\\"\""},
      {"\"", "\"\\\"\"", "\"\\\"\""},
      {"a\\b", "\"a\\b\"", "a\\b"},
      {"a\\\"b", "\"a\\\\\\\"b\"", "\"a\\\\\\\"b\""},
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\"", "\"a\\\\\\\\\\\"b\""},
      // Trailing backslashes: doubled only when a closing quote follows.
      {"C:\\dir\\", "\"C:\\dir\\\\\"", "C:\\dir\\"},
      {"C:\\dir with blank\\\\", "\"C:\\dir with blank\\\\\\\\\"",
       "\"C:\\dir with blank\\\\\\\\\""},
      {"\\", "\"\\\\\"", "\\"},
      {"%PATH%&^|<>", "\"%PATH%&^|<>\"", "%PATH%&^|<>"},
      // A closing quote and what looks like a next argument stay inside.
      {"x\" -evil \"y", "\"x\\\" -evil \\\"y\"", "\"x\\\" -evil \\\"y\""},
  };
  for (const auto& c : cases) {
    for (ArgQuoteMode mode : {ARG_QUOTE_ALWAYS, ARG_QUOTE_WHEN_NEEDED}) {
      std::string expected = mode == ARG_QUOTE_ALWAYS ? c.always : c.when_needed;
      std::string quoted = arg_quote(c.in, mode);
      EXPECT_EQ(quoted, expected) << c.in << " mode " << mode;
      EXPECT_EQ(arg_quoted_length(c.in, mode), expected.size()) << c.in;
      std::wstring wide;
      arg_quote_append(&wide, widen(c.in), mode);
      EXPECT_EQ(wide, widen(expected)) << c.in;
      std::string line = "first " + quoted + " last";
      std::vector<std::string> want = {"first", c.in, "last"};
      EXPECT_EQ(split_arguments(line), want) << line;
#ifdef _WIN32
      EXPECT_EQ(system_split(line), want) << line;
#endif
    }
  }
}

TEST(ArgQuote, AppendingWritingAndWideText) {
  std::string line = "prog";
  arg_quote_append(&line, "a b", ARG_QUOTE_ALWAYS);
  EXPECT_EQ(line, "prog\"a b\"");
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  char* end = arg_quote_to("x\\", ARG_QUOTE_ALWAYS, buffer);
  EXPECT_EQ(std::string(buffer, end), "\"x\\\\\"");
  EXPECT_EQ(buffer[5], '#');
  // In UTF-16 only the backslash itself counts, not a character whose low
  // byte looks like one.
  std::wstring wide = L"w";
  arg_quote_append(&wide, L"\x225c\"", ARG_QUOTE_WHEN_NEEDED);
  EXPECT_EQ(wide, L"w\"\x225c\\\"\"");
}

}  // namespace
