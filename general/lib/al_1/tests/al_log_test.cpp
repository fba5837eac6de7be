// The reporter's rules with its sinks captured: effective flags, the text
// rules, the standard-error line, errno and the last error, re-entry,
// suppression, Fatal and the error texts.
#include <gmock/gmock.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "al_env.h"
#include "al_errtext.h"
#include "al_log.h"
#include "al_log_internal.h"
#include "al_logenv.h"
#include "log_test_util.h"
#include "qortest.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Holds copies of what one hook call received, so a test can look at it after the call's pointers
// are gone. A null function name is stored as an empty string.
struct Seen {
  int flags;
  std::string function;
  std::string text;
};

// Collects what the callbacks received since the last `g = Capture{}`. That assignment also turns
// both switches below off again, so a test sets them after the reset.
struct Capture {
  std::vector<Seen> hook;
  std::vector<std::string> stderr_lines;
  int host = 0;
  int record_starts = 0;
  int record_ends = 0;
  std::vector<std::string> record_texts;
  bool clobber = false;        // callbacks change errno and the last error
  bool report_inside = false;  // callbacks report a message themselves
};
Capture g;

// Runs at the end of each capturing callback, after the call is recorded, so an inner report
// cannot disturb the order of what was captured.
void clobber() {
  if (g.clobber) {
    errno = 77;
    al_set_last_error(7777);
  }
  // Flag 0x002 aims the inner message at standard error. If it were let through, it would show up
  // as an extra hook entry and an extra line.
  if (g.report_inside) log_mesg("inner.c", 1, "inner", 0x002, "from a callback");
}

int message_hook(const char*, int, const char* function, int flags, const char* text) {
  g.hook.push_back({flags, function ? function : "", text});
  clobber();
  return 0;
}
int host_callback(const char*, int, const char*, int, const char*) {
  ++g.host;
  clobber();
  return 0;
}
void stderr_copy(const char* line) {
  g.stderr_lines.push_back(line);
  clobber();
}
void record_start(const char*) {
  ++g.record_starts;
  clobber();
}
// The text is taken by its length and not up to a terminator, so a wrong length would show in the
// comparison.
void record_text(const char* text, int length) {
  g.record_texts.emplace_back(text, static_cast<std::size_t>(length));
  clobber();
}
void record_end() {
  ++g.record_ends;
  clobber();
}

// Event mode (no USE_LOGFILE), every callback captured.
class Reporter : public ::testing::Test {
 protected:
  // The seam reset has to come before the setters, because it puts the program name back to
  // "UNKNOWN" and would undo what they set.
  void SetUp() override {
    g = Capture{};
    log_seam_reset();
    logtest::unset_env("USE_LOGFILE");
    logtest::reset_setting("log_errorhook");
    log_set_progname("logtest", 0x001, 0, 1);
    log_set_message_hook(message_hook);
    log_set_host_callback(host_callback);
    log_set_stderr_callback(stderr_copy);
    log_set_record_callbacks(record_end, record_start, record_text);
  }
  void TearDown() override { log_seam_reset(); }
};

struct FlagCase {
  int mask;
  int given;
  int effective;
};

// Each case is checked twice: as a plain calculation by log_effective_flags, then through log_mesg
// by which sinks really ran. For mask 0x003 and given 0x006, bit 0x004 is outside the mask and
// falls away, leaving 0x002: one standard-error line and no record.
TEST_F(Reporter, EffectiveFlagsDecideTheSinks) {
  const FlagCase cases[] = {
      {0x007, 0x000, 0x007},  // no sink given: every sink of the mask
      {0x001, 0x102, 0x100},  // standard error not enabled: no sink at all
      {0x003, 0x006, 0x002},  // sinks reduced to the mask
      {0x001, 0x0C1, 0x0C1},  // host, warning bits always kept
      {0x000, 0x020, 0x020},  // errno bit alone: nothing enabled
      {0x002, 0x041, 0x040},  // host callback without the mask's consent
      {0x046, 0x000, 0x046}, {0x003, 0x1E3, 0x1E3},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mask " << c.mask << " given " << c.given);
    EXPECT_EQ(log_effective_flags(c.given, c.mask), c.effective);
    // Clears the counts of the case before. The registered callbacks stay, since they are not part
    // of the capture.
    g = Capture{};
    log_set_mask(c.mask);
    log_mesg("t.c", 1, "fn", c.given, "m");
    ASSERT_EQ(g.hook.size(), 1u);
    // The hook is called even when no sink is enabled, as with 0x100, and it sees the effective
    // flags instead of the given ones.
    EXPECT_EQ(g.hook[0].flags, c.effective);
    EXPECT_EQ(g.stderr_lines.size(), (c.effective & 0x002) ? 1u : 0u);
    EXPECT_EQ(g.host, (c.effective & 0x040) ? 1 : 0);
    EXPECT_EQ(g.record_starts, (c.effective & 0x001) ? 1 : 0);
    EXPECT_EQ(g.record_ends, (c.effective & 0x001) ? 1 : 0);
  }
}

// Only the last newline is removed: "abc\n\n" keeps its first one, and a newline inside the text
// stays.
TEST_F(Reporter, OneTrailingNewlineGoesAndLongTextsAreCut) {
  const struct {
    std::string in, out;
  } cases[] = {{"abc\n", "abc"}, {"abc\n\n", "abc\n"}, {"\n", ""}, {"", ""}, {"a\nb", "a\nb"}};
  for (const auto& c : cases) {
    g.hook.clear();
    log_mesg("t.c", 1, "fn", 0x100, "%s", c.in.c_str());
    ASSERT_EQ(g.hook.size(), 1u);
    EXPECT_EQ(g.hook[0].text, c.out);
  }
  // Of 20000 characters the hook gets the first 16383, one fewer than 16384.
  std::string longer(20000, 'x');
  g.hook.clear();
  log_mesg("t.c", 1, "fn", 0x100, "%s", longer.c_str());
  ASSERT_EQ(g.hook.size(), 1u);
  EXPECT_EQ(g.hook[0].text, std::string(16383, 'x'));
}

// The errno text needs two things: bit 0x020 in the flags and a non-zero errno. The second message
// lacks the errno and the third lacks the bit, so both lines end after the message. errno is set
// right before each call so that nothing in between can change it.
TEST_F(Reporter, StandardErrorLineWithAndWithoutErrnoText) {
  log_set_mask(0x002);
  errno = ENOENT;
  log_mesg("t.c", 1, "fn", 0x022, "cannot open %s", "x");
  errno = 0;
  log_mesg("t.c", 1, "fn", 0x022, "quiet errno\n");
  errno = ENOENT;
  log_mesg("t.c", 1, "fn", 0x002, "no errno asked");
  char text[512];
  ASSERT_EQ(g.stderr_lines.size(), 3u);
  EXPECT_EQ(g.stderr_lines[0], std::string("logtest: cannot open x - error ") +
                                   std::to_string(ENOENT) + " (" +
                                   al_errno_text(ENOENT, text, sizeof text) + ")\n");
  EXPECT_EQ(g.stderr_lines[1], "logtest: quiet errno\n");
  EXPECT_EQ(g.stderr_lines[2], "logtest: no errno asked\n");

  // Here the limit of 16383 covers the finished line, program name and newline included, so less
  // of the message fits than in the hook. The newline must survive the cut.
  std::string longer(20000, 'y');
  g.stderr_lines.clear();
  log_mesg("t.c", 1, "fn", 0x002, "%s", longer.c_str());
  ASSERT_EQ(g.stderr_lines.size(), 1u);
  EXPECT_EQ(g.stderr_lines[0].size(), 16383u);
  EXPECT_EQ(g.stderr_lines[0].back(), '\n');
}

// The callbacks store 77 and 7777, which differ from the EDOM and 1234 set here, so a value that
// is not restored is noticed. The flag sets vary which callbacks run.
TEST_F(Reporter, ErrnoAndLastErrorAreKeptWhateverTheCallbacksDo) {
  g.clobber = true;
  log_set_mask(0x003);
  const int flag_sets[] = {0x000, 0x043, 0x1E3, 0x100};
  for (int flags : flag_sets) {
    errno = EDOM;
    al_set_last_error(1234);
    log_mesg("t.c", 1, "fn", flags, "text %d", 1);
    EXPECT_EQ(errno, EDOM) << flags;
    EXPECT_EQ(al_get_last_error(), 1234u) << flags;
  }
  // The values are set once and must survive four calls in a row: the three steps of a block
  // record, then Fatal.
  errno = EDOM;
  al_set_last_error(1234);
  LogRecord r = log_begin_record(0x001, 1, "t.c", "fn");
  log_block_printf(r, "block %d", 2);
  log_end_record(r);
  Fatal("t.c", 2, "fatal %d", 3);
  EXPECT_EQ(errno, EDOM);
  EXPECT_EQ(al_get_last_error(), 1234u);
}

TEST_F(Reporter, ReportsFromInsideCallbacksAreDropped) {
  // Without the guard against re-entry the hook would report, be called for that report, and
  // report again without end.
  g.report_inside = true;
  log_set_mask(0x003);
  log_mesg("t.c", 1, "fn", 0, "outer");
  // Only the outer message reached the hook; the inner one from the hook
  // and from the record callbacks was dropped.
  ASSERT_EQ(g.hook.size(), 1u);
  EXPECT_EQ(g.hook[0].text, "outer");
  EXPECT_EQ(g.stderr_lines.size(), 1u);
  EXPECT_EQ(g.record_starts, 1);
  // And the reporter works again afterwards.
  g.report_inside = false;
  log_mesg("t.c", 1, "fn", 0, "after");
  EXPECT_EQ(g.hook.size(), 2u);
}

// Suppression is counted: after two begins, one end still leaves the reporter silent.
TEST_F(Reporter, SuppressionNests) {
  log_suppress_begin();
  log_suppress_begin();
  log_mesg("t.c", 1, "fn", 0, "silent 1");
  log_suppress_end();
  log_mesg("t.c", 1, "fn", 0, "silent 2");
  // A record begun while silent gets no files, which both descriptors show as -1, and its start
  // callback does not run.
  LogRecord r = log_begin_record(0x001, 1, "t.c", "fn");
  EXPECT_EQ(r.log_fd, -1);
  EXPECT_EQ(r.lock_fd, -1);
  EXPECT_EQ(g.record_starts, 0);
  log_suppress_end();
  log_mesg("t.c", 1, "fn", 0, "heard");
  // The surplus end must not push the count below zero; "heard too" shows that reporting goes on
  // as before.
  log_suppress_end();  // one end too many changes nothing
  log_mesg("t.c", 1, "fn", 0, "heard too");
  ASSERT_EQ(g.hook.size(), 2u);
  EXPECT_EQ(g.hook[0].text, "heard");
}

std::vector<std::string> g_fatal;
// The line number is kept as text so that the three arguments can be compared as one list.
void fatal_hook(const char* file, int line, const char* text) {
  g_fatal = {file, std::to_string(line), text};
}

// Fatal returns to its caller here, so the test can go on and check that the last error is still
// 42. The message hook sees "Fatal" as the function name, while file and line go to the fatal
// hook.
TEST_F(Reporter, FatalReportsThenCallsItsHookWithoutEnding) {
  g_fatal.clear();
  al_set_fatal_hook(fatal_hook);
  al_set_last_error(42);
  Fatal("src/f.c", 77, "broken %s", "pipe");
  EXPECT_EQ(al_get_last_error(), 42u);
  ASSERT_EQ(g.hook.size(), 1u);
  EXPECT_EQ(g.hook[0].function, "Fatal");
  EXPECT_EQ(g.hook[0].text, "broken pipe");
  EXPECT_THAT(g_fatal, ElementsAre("src/f.c", "77", "broken pipe"));
  // The fatal hook's text is cut much earlier than a normal message: 1023 characters of the 3000
  // arrive.
  std::string longer(3000, 'z');
  Fatal("src/f.c", 78, "%s", longer.c_str());
  EXPECT_EQ(g_fatal[2], std::string(1023, 'z'));
}

TEST_F(Reporter, NameMaskAndRecordTexts) {
  log_seam_reset();
  EXPECT_STREQ(log_get_progname(), "UNKNOWN");
  log_set_progname("second", 0x005, 0, 1);
  EXPECT_STREQ(log_get_progname(), "second");
  // log_set_mask returns the mask that was in force before the call.
  EXPECT_EQ(log_set_mask(0x003), 0x005);
  EXPECT_EQ(log_get_mask(), 0x003);
  // A record's texts reach the record text callback as they are.
  log_set_record_callbacks(record_end, record_start, record_text);
  LogRecord r = log_begin_record(0x001, 1, "t.c", "fn");
  log_block_printf(r, "first %d\n", 1);
  log_block_printf(r, "second");
  log_end_record(r);
  // "first 1\n" arrives without its newline, just as a message loses one trailing newline.
  EXPECT_THAT(g.record_texts, ElementsAre("first 1", "second"));
  EXPECT_EQ(g.record_ends, 1);
}

struct SeenEvent {
  int level;
  std::vector<std::string> params;
};
std::vector<SeenEvent> g_events;
// Copies the level and the first `count` parameters, so the event can be examined after the sink
// has returned.
void event_sink(const LogEvent* e) {
  SeenEvent seen{e->level, {}};
  for (int i = 0; i < e->count; ++i) seen.params.push_back(e->params[i]);
  g_events.push_back(seen);
}

// An event carries a header as its first parameter and the texts after it. The level follows the
// flags: 0x081 gives 2, 0x101 gives 1 and plain 0x001 gives 3.
TEST_F(Reporter, EventModeHandsOverOneEventPerRecord) {
  g_events.clear();
  log_seam_set_event_sink(event_sink);
  log_seam_set_user_name("tester");
  logtest::unset_env("QOR");
  set_root_candidate("");
  errno = EDOM;
  al_set_last_error(5);
  log_mesg("src/ev.c", 21, "fn_ev", 0x081, "warned\n");
  EXPECT_EQ(errno, EDOM);
  char sys[512], err[512];
  // Process id, host and error texts come from the reporter's own helpers, so the comparison holds
  // on any machine.
  std::string head =
      std::string("Env\t: Qor ()\nProgram\t: logtest file src/ev.c # 21\nKeyword\t: fn_ev\n") +
      "User\t: tester type:- language:- locale:/ package_comb:\nProcess\t: " +
      std::to_string(log_sys_pid()) + "\nProc.Set\t: " + log_get_user_host() +
      "\nLasterror\t: 5 (" + al_syserr_text(5, sys, sizeof sys) +
      ")\nErrno\t: " + std::to_string(EDOM) + " (" + al_errno_text(EDOM, err, sizeof err) +
      ")\nBdberrno\t: 0\nExtraInfo\t: N/A\nMessage\t:";
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].level, 2);
  ASSERT_EQ(g_events[0].params.size(), 2u);
  EXPECT_EQ(g_events[0].params[0], head);
  EXPECT_EQ(g_events[0].params[1], "warned");

  // A block record: information level, texts as parameters, at most 16.
  LogRecord r = log_begin_record(0x101, 1, "t.c", "fn");
  // The header takes the first of the 16 places, which leaves 15 for texts: "text 0" to "text 14"
  // arrive and the last five are dropped.
  for (int i = 0; i < 20; ++i) log_block_printf(r, "text %d", i);
  log_end_record(r);
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[1].level, 1);
  ASSERT_EQ(g_events[1].params.size(), 16u);
  EXPECT_EQ(g_events[1].params[1], "text 0");
  EXPECT_EQ(g_events[1].params[15], "text 14");
  log_mesg("t.c", 1, "fn", 0x001, "error level");
  ASSERT_EQ(g_events.size(), 3u);
  EXPECT_EQ(g_events[2].level, 3);
}

TEST(ErrorTexts, ErrnoAndSystemTexts) {
  char buffer[512];
  errno = EDOM;
  al_set_last_error(55);
  EXPECT_STREQ(al_errno_text(ENOENT, buffer, sizeof buffer), std::strerror(ENOENT));
  EXPECT_EQ(errno, EDOM);
  // With no buffer at all the function must still return the text.
  EXPECT_STREQ(al_errno_text(EACCES, nullptr, 0), std::strerror(EACCES));
  const char* sys = al_syserr_text(2, buffer, sizeof buffer);
  EXPECT_GT(std::strlen(sys), 0u);
  // System messages on Windows normally end with a line end, which would break the one-line
  // formats built from them.
  EXPECT_NE(sys[std::strlen(sys) - 1], '\n');
  EXPECT_EQ(errno, EDOM);
  EXPECT_EQ(al_get_last_error(), 55u);
  // A short buffer still ends the text.
  char small[8];
  al_errno_text(ENOENT, small, sizeof small);
  EXPECT_LT(std::strlen(small), sizeof small);
#ifdef _WIN32
  // 0x2000FFFF is 536936447 in decimal. Windows sets bit 29 aside for application-defined codes,
  // so the system has no text for it and the fallback text must name the number.
  EXPECT_THAT(
      al_syserr_text(0x2000FFFFul, buffer, sizeof buffer),
      StartsWith("Retrieving system error message for error number '536936447' failed (system "
                 "error code: "));
  EXPECT_EQ(al_get_last_error(), 55u);
#endif
}

// Client-embedded mode cannot be left again, so it runs in a child.
std::vector<std::string> g_window;
// Set by window_create and reported by window_exists, so the reporter can tell that the window
// need not be created again.
bool g_window_exists = false;
void window_create(const char* title) {
  g_window.push_back(std::string("create ") + title);
  g_window_exists = true;
}
int window_exists() { return g_window_exists ? 1 : 0; }
void window_append(const char* line) { g_window.push_back(line); }

// The third message asks for 0x001, which the mask 0x002 does not allow, so it has no sink left
// and must not appear. The exit codes 10 and 11 tell the parent which check failed.
QORTEST_CHILD(embedded_window) {
  g = Capture{};
  logtest::unset_env("USE_LOGFILE");
  al_set_embedded_mode();
  log_set_progname("client", 0x002, 0, 1);
  log_set_message_hook(message_hook);
  log_set_stderr_callback(stderr_copy);
  log_set_window_callbacks(window_create, window_exists, window_append);
  log_mesg("t.c", 1, "fn", 0, "first");
  log_mesg("t.c", 1, "fn", 0x100, "second\n");
  log_mesg("t.c", 1, "fn", 0x001, "not for the window");
  const std::vector<std::string> expected = {"create client Messages", "  1 : first",
                                             "  2 : second"};
  if (g_window != expected) return 10;
  // The window path replaces standard error and the message hook.
  if (!g.stderr_lines.empty() || !g.hook.empty()) return 11;
  return 0;
}

TEST(EmbeddedReporter, MessagesGoToTheHostWindow) {
  EXPECT_EQ(qortest::run_child("embedded_window"), 0);
}

}  // namespace
