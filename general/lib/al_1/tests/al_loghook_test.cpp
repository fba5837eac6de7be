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

namespace {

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
  }
  void TearDown() override {
    logtest::reset_setting("log_errorhook");
    logtest::unset_env("LOG_HOOK_OUT");
    log_seam_reset();
  }
  std::vector<std::string> fields(const std::string& file, int line, const std::string& function,
                                  int error_number, const std::string& text) {
    return {"logtest",
            file,
            std::to_string(line),
            function,
            "tester",
            "0",
            std::to_string(log_sys_pid()),
            log_get_user_host(),
            std::to_string(error_number),
            "0",
            text};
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
