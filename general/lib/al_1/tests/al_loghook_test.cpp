// The error hook: a program of its own is started for every message, and
// every one of its eleven fields arrives whole and in order, whatever
// quotes, variables, command separators and backslashes it holds.
#include <gmock/gmock.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "al_log.h"
#include "al_log_internal.h"
#include "al_loghook.h"
#include "log_test_util.h"
#include "qortest.h"
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// A field as the hook program sees it: on Windows the characters of the
// ANSI code page's bytes (the probe writes them in UTF-8), elsewhere the
// bytes themselves.
std::string in_transit(const std::string& field) {
#ifdef _WIN32
  if (field.empty()) return field;
  int n = MultiByteToWideChar(CP_ACP, 0, field.data(), static_cast<int>(field.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, field.data(), static_cast<int>(field.size()), wide.data(), n);
  int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
  return out;
#else
  return field;
#endif
}

// The reports of the reporter while a test runs, through its message hook.
std::vector<std::string> g_messages;
int keep_message(const char*, int, const char* function, int, const char* text) {
  g_messages.push_back(std::string(function ? function : "") + ": " + text);
  return 0;
}

using ::testing::ElementsAreArray;

// The argument lists the probe wrote, one per run.
std::vector<std::vector<std::string>> read_runs(const std::filesystem::path& path) {
  std::string data = logtest::read_bytes(path);
  std::vector<std::vector<std::string>> runs(1);
  std::size_t pos = 0;
  while (pos < data.size()) {
    if (data.compare(pos, 3, "--\n") == 0) {
      runs.emplace_back();
      pos += 3;
      continue;
    }
    std::size_t colon = data.find(':', pos);
    if (colon == std::string::npos) break;
    std::size_t n = std::stoul(data.substr(pos, colon - pos));
    runs.back().push_back(data.substr(colon + 1, n));
    pos = colon + 1 + n + 1;
  }
  runs.pop_back();
  return runs;
}

class ErrorHook : public ::testing::Test {
 protected:
  void SetUp() override {
    log_seam_reset();
    logtest::unset_env("USE_LOGFILE");
#ifdef _WIN32
    probe_ = (logtest::exe_dir() / "log_hook_probe.exe").string();
#else
    probe_ = (logtest::exe_dir() / "log_hook_probe").string();
#endif
    out_ = dir_.path() / "argv.txt";
    logtest::set_env("LOG_HOOK_OUT", out_.string());
    logtest::set_setting("log_errorhook", probe_);
    log_seam_set_user_name("tester");
    // No sink enabled: the hook runs for every message all the same.
    log_set_progname("logtest", 0x000, 0, 1);
    g_messages.clear();
    log_set_message_hook(keep_message);
  }
  void TearDown() override {
    logtest::reset_setting("log_errorhook");
    logtest::unset_env("LOG_HOOK_OUT");
    log_seam_reset();
  }
  std::vector<std::string> fields(const std::string& file, int line, const std::string& function,
                                  int error_number, const std::string& text) {
    return {"logtest",
            in_transit(file),
            std::to_string(line),
            in_transit(function),
            "tester",
            "0",
            std::to_string(log_sys_pid()),
            log_get_user_host(),
            std::to_string(error_number),
            "0",
            in_transit(text)};
  }

  qortest::TempDir dir_;
  std::string probe_;
  std::filesystem::path out_;
};

TEST_F(ErrorHook, HostileFieldsArriveWholeAndInOrder) {
  const struct {
    const char* file;
    const char* function;
    const char* text;
  } cases[] = {
      {"src/plain.c", "plain", "plain words"},
      {"C:\\dir with space\\\"quoted\"\\a.c", "fn\" & echo pwned & \"",
       "he said \"hi\" & del /q x | type ^ %PATH%"},
      {"trailing\\", "back\\\\\"slash", "\\\"\\\\\" \\\\ end\\\\"},
      {"", "", ""},
      {"tab\there", "%USERNAME%", "\"\"\"; echo x > y; `id` $(id) && ||"},
      {"a\"b", "^^^&", "two\nlines and a quote at the end\""},
  };
  std::vector<std::vector<std::string>> expected;
  int line = 7;
  for (const auto& c : cases) {
    errno = 2;
    log_mesg(c.file, line, c.function, 0x100, "%s", c.text);
    EXPECT_EQ(errno, 2);
    expected.push_back(fields(c.file, line, c.function, 2, c.text));
    ++line;
  }
  auto runs = read_runs(out_);
  ASSERT_EQ(runs.size(), expected.size());
  for (std::size_t i = 0; i < runs.size(); ++i)
    EXPECT_THAT(runs[i], ElementsAreArray(expected[i])) << i;
}

TEST_F(ErrorHook, OverlongCommandLineCutsOnlyTheMessage) {
  std::string quotes(16383, '"');
  errno = 0;
  log_mesg("src/long.c", 1, "fn_long", 0x100, "%s", quotes.c_str());
  auto runs = read_runs(out_);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].size(), 11u);
  auto want = fields("src/long.c", 1, "fn_long", 0, "");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(runs[0][i], want[i]) << i;
  const std::string& message = runs[0][10];
  EXPECT_EQ(message, quotes.substr(0, message.size()));
  // The command line as the hook got it stays within its limit, and only
  // just: the message was cut, not dropped.
  std::size_t total = log_quoted_length(probe_.data(), probe_.size());
  for (const auto& f : runs[0]) total += 1 + log_quoted_length(f.data(), f.size());
  EXPECT_LE(total, kLogHookCommandMax);
  EXPECT_GT(total, kLogHookCommandMax - 4);
}

// A hook program that reports through the runtime would start the hook
// again for its own messages, without end: the hook runs marked, and a
// marked process does not start it.
TEST_F(ErrorHook, HookIsNotStartedFromInsideAHook) {
  log_mesg("src/a.c", 1, "fa", 0x100, "first");
  ASSERT_EQ(read_runs(out_).size(), 1u);
  EXPECT_EQ(logtest::read_bytes(out_.string() + ".mark"), "1");
  const char* mark = std::getenv("QOR_IN_ERRORHOOK");
  EXPECT_TRUE(mark == nullptr || *mark == '\0') << "the mark stays on the hook";

  logtest::set_env("QOR_IN_ERRORHOOK", "1");
  log_mesg("src/b.c", 2, "fb", 0x100, "from inside a hook");
  logtest::unset_env("QOR_IN_ERRORHOOK");
  EXPECT_EQ(read_runs(out_).size(), 1u);
}

// Bytes above 127 arrive as the characters they are in the ANSI code page,
// and under a double-byte code page a lead byte before a backslash or a
// quote cannot swallow the escape: the fields are quoted as characters.
TEST_F(ErrorHook, FieldsArriveAsTheirCharacters) {
#ifdef _WIN32
  // The run under code page 932 says so; the ordinary run has its own.
  if (const char* acp = std::getenv("QOR_TEST_ACP")) {
    ASSERT_EQ(GetACP(), std::stoul(acp));
  }
#endif
  const struct {
    const char* file;
    const char* function;
    const char* text;
  } cases[] = {
      {"\x82\\src.c", "fn\x83\"", "a\x82\" & echo x & \"b"},
      {"\x95\\\\\"", "\x81\\", "\x8f\x5c\x22 \xe0\x5c\x5c\x22 end \xfc\\"},
      {"caf\xe9.c", "\xe4\xf6\xfc", "\x93\xfa\x96\x7b\x8c\xea \x5c"},
  };
  std::vector<std::vector<std::string>> expected;
  int line = 30;
  for (const auto& c : cases) {
    errno = 0;
    log_mesg(c.file, line, c.function, 0x100, "%s", c.text);
    expected.push_back(fields(c.file, line, c.function, 0, c.text));
    ++line;
  }
  auto runs = read_runs(out_);
  ASSERT_EQ(runs.size(), expected.size());
  for (std::size_t i = 0; i < runs.size(); ++i)
    EXPECT_THAT(runs[i], ElementsAreArray(expected[i])) << i;
  EXPECT_THAT(g_messages, ::testing::Not(::testing::Contains(::testing::HasSubstr("error hook"))));
}

// The hook is not run, and the reporter says why, once for each problem:
// a path whose backslashes a resource file decoded into control
// characters, a message whose fields leave no room on the command line,
// and a program that does not start.
TEST_F(ErrorHook, HookThatCannotRunIsReportedOnce) {
  const std::string missing = (dir_.path() / "no_such_hook").string();
  const struct {
    std::string command;
    std::string function;
    std::string report;
  } cases[] = {
      {probe_.substr(0, 2) + "\t" + probe_.substr(2), "fn",
       "holds control characters (a backslash in a resource file starts an escape: write \\\\); it "
       "is not run"},
      {probe_, std::string(kLogHookCommandMax, 'f'),
       "was not run for a message whose fields (a function or file name) do not fit its command "
       "line of 16463 characters"},
      {missing, "fn", "could not be started (error "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    g_messages.clear();
    logtest::set_setting("log_errorhook", c.command);
    log_mesg("src/a.c", 1, c.function.c_str(), 0x100, "first");
    log_mesg("src/a.c", 2, c.function.c_str(), 0x100, "second");
    EXPECT_TRUE(read_runs(out_).empty());
    ASSERT_EQ(g_messages.size(), 3u) << "two messages and one report";
    EXPECT_EQ(g_messages[0], c.function + ": first");
    EXPECT_THAT(g_messages[1], ::testing::StartsWith("log_errorhook: The error hook \""));
    EXPECT_THAT(g_messages[1], ::testing::HasSubstr(c.report));
    EXPECT_EQ(g_messages[2], c.function + ": second");
  }
  EXPECT_THAT(g_messages[1], ::testing::HasSubstr(missing));
}

#ifdef _WIN32
// Windows runs a .bat or .cmd file through the command interpreter whatever
// it is given: quotes do not protect the fields there ("%NAME%" expands,
// "&" starts a command). Such a hook is refused and never runs.
TEST_F(ErrorHook, CommandScriptIsRefused) {
  const std::filesystem::path ran = dir_.path() / "ran.txt", forged = dir_.path() / "forged.txt";
  const std::filesystem::path script = dir_.path() / "hook.bat";
  logtest::write_file(script, "@echo ran> \"" + ran.string() + "\"\r\n");
  const std::string names[] = {script.string(), (dir_.path() / "HOOK.CMD").string(),
                               script.string() + ".", script.string() + ". ",
                               "\"" + script.string() + "\""};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    g_messages.clear();
    logtest::set_setting("log_errorhook", name);
    log_mesg("src/a.c", 1, "fn", 0x100, "%s",
             ("a\" & echo forged> \"" + forged.string() + "\" & \"b %PATH%").c_str());
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_THAT(g_messages[1], ::testing::HasSubstr("is a command script"));
  }
  EXPECT_FALSE(std::filesystem::exists(ran)) << "the script ran";
  EXPECT_FALSE(std::filesystem::exists(forged)) << "a report text ran as a command";
}
#endif

TEST(ErrorHookQuoting, ArgumentRules) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\b\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"end\\", "\"end\\\\\""},
      {"%PATH%&^|", "\"%PATH%&^|\""},
  };
  for (const auto& c : cases) {
    char out[64];
    std::size_t n = log_quote_argument(c.in, std::strlen(c.in), out, 0, sizeof out);
    EXPECT_STREQ(out, c.out) << c.in;
    EXPECT_EQ(n, std::strlen(c.out));
    EXPECT_EQ(log_quoted_length(c.in, std::strlen(c.in)), std::strlen(c.out));
  }
  char small[4] = "xy";
  EXPECT_EQ(log_quote_argument("abcd", 4, small, 2, sizeof small), sizeof small);
  EXPECT_STREQ(small, "xy");
}

}  // namespace
