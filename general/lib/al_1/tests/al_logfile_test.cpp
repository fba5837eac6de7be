// Log-file mode: the exact record, numbering and rotation through the lock
// file, the log directory, and many processes writing one log at once.
#include <gmock/gmock.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "al_env.h"
#include "al_errtext.h"
#include "al_lock.h"
#include "al_log.h"
#include "al_log_internal.h"
#include "log_test_util.h"
#include "qortest.h"

// Calls of operator new so far (alloc_counter.cpp).
int log_test_allocations();

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The last field is the offset from UTC in minutes: 60 appears as "UTC+01:00" in kDay. The two
// must be changed together.
void fixed_clock(LogClock* c) { *c = LogClock{2026, 3, 4, 5, 6, 7, 60}; }
const std::string kDay = "2026-03-04[05:06:07(UTC+01:00)]:";

// The start of a log line: time, a letter for the kind of record (E, W or I) and the user name set
// through the seam.
std::string prefix(char kind) { return kDay + kind + ":tester: "; }

const char* kVariables[] = {"QOR", "QOR_LOG", "USE_LOGFILE"};
const char* kSettings[] = {"log_size", "log_rotation_count", "log_lock_retry_count",
                           "use_extra_logging", "log_errorhook"};

// Environment and settings belong to the whole process, so the fixture clears them both before and
// after a test.
void clear_settings() {
  for (const char* v : kVariables) logtest::unset_env(v);
  for (const char* s : kSettings) logtest::reset_setting(s);
}

// The head lines every record carries after its START line.
std::string head(char kind, const char* file, int line, const char* function, int error_number,
                 unsigned long last_error, const std::string& extra = "") {
  // Rebuilds the expected lines from the reporter's own helpers for process, user and error texts,
  // so that the exact comparison does not depend on the machine. A zero errno is written without a
  // text in brackets.
  std::string p = prefix(kind);
  char user[256], text[512];
  std::string s = p + "Log message called from " + file + ": #" + std::to_string(line) +
                  " keyword: " + function + "\n";
  s += p + "Pid " + std::to_string(log_sys_pid()) + " OSUser " +
       log_sys_os_user(user, sizeof user) + " Pset " + log_get_user_host() + "\n";
  s += p + "user_type - language - user_name tester locale / package_comb \n";
  if (!extra.empty()) s += p + extra + "\n";
  if (error_number == 0)
    s += p + "Errno 0 bdb_errno 0\n";
  else
    s += p + "Errno " + std::to_string(error_number) + " (" +
         al_errno_text(error_number, text, sizeof text) + ") bdb_errno 0\n";
  // Reuses the buffer of the errno text, which is harmless because that text was already copied
  // into the string by the statement before.
  s += p + "Windows error " + std::to_string(last_error) + " (" +
       al_syserr_text(last_error, text, sizeof text) + ")\n";
  return s;
}

// Each test gets a fixture object of its own, and with it its own log directory. Numbering
// therefore starts at file 1 unless the test writes a lock file first.
class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_settings();
    // Comes before the clock, user name and program name are set, because a reset discards them.
    log_seam_reset();
    logtest::set_env("USE_LOGFILE", "1");
    logtest::set_env("QOR_LOG", dir.path().string());
    log_seam_set_clock(fixed_clock);
    log_seam_set_user_name("tester");
    log_set_progname("logtest", 0x001, 0, 1);
  }
  void TearDown() override {
    clear_settings();
    log_seam_reset();
  }
  std::string text(const std::string& name) { return logtest::read_text(dir.path() / name); }

  qortest::TempDir dir;
};

// Ends with two newlines on purpose: the expected record holds the text as a single line with no
// blank line after it.
void extra(char* buffer) { std::strcpy(buffer, "extra: shift 2\n\n"); }

// Compares three whole records byte for byte, one for each kind: 0x001 writes E, 0x081 writes W
// and 0x101 writes I. All three land in file 1, each closed by a blank line.
TEST_F(LogFile, RecordsOfEachKindAreWrittenExactly) {
  log_set_extra_info_callback(extra);
  errno = EDOM;
  al_set_last_error(5);
  log_mesg("src/a.c", 12, "fn_a", 0x001, "hello %d", 5);
  EXPECT_EQ(errno, EDOM);
  EXPECT_EQ(al_get_last_error(), 5u);
  // The head of a record shows both error values, so they are set to zero for the next two
  // records. One reset is enough, since log_mesg leaves them as they were.
  errno = 0;
  al_set_last_error(0);
  log_mesg("src/b.c", 13, "fn_b", 0x081, "careful\n");
  // The second line of a message gets a tab in front instead of the usual prefix, so "two\nlines"
  // is written as "two\n\tlines".
  log_mesg("src/c.c", 14, "fn_c", 0x101, "two\nlines");

  std::string expected =
      prefix('E') + "******* S T A R T of Error message *******\n" +
      head('E', "src/a.c", 12, "fn_a", EDOM, 5, "extra: shift 2") + prefix('E') +
      "Log_mesg: hello 5\n" + prefix('E') + "******* E N D of Error message *******\n\n" +
      prefix('W') + "******* S T A R T of Warning message *******\n" +
      head('W', "src/b.c", 13, "fn_b", 0, 0, "extra: shift 2") + prefix('W') +
      "Log_mesg: careful\n" + prefix('W') + "******* E N D of Warning message *******\n\n" +
      prefix('I') + "******* S T A R T of Information message *******\n" +
      head('I', "src/c.c", 14, "fn_c", 0, 0, "extra: shift 2") + prefix('I') +
      "Log_mesg: two\n\tlines\n" + prefix('I') + "******* E N D of Information message *******\n\n";
  EXPECT_EQ(text("logtest-001.log"), expected);
  // The lock file holds the number of the current file as three digits and a newline.
  EXPECT_EQ(logtest::read_bytes(dir.path() / "logtest.log.lock"), "001\n");
}

// The callback stays installed, but with the setting at "0" its line must be missing from the
// head.
TEST_F(LogFile, BlockRecordLinesAndSwitchedOffExtraInformation) {
  log_set_extra_info_callback(extra);
  logtest::set_setting("use_extra_logging", "0");
  errno = 0;
  al_set_last_error(0);
  LogRecord r = log_begin_record(0x001, 40, "src/d.c", "fn_d");
  // Both files stay open from here until log_end_record, which is what keeps other processes out
  // of the record.
  EXPECT_GE(r.log_fd, 0);
  EXPECT_GE(r.lock_fd, 0);
  // Unlike a message, a block text gets the full prefix on each of its lines, and its final
  // newline does not add an empty one.
  log_block_printf(r, "line one\nline two\n");
  // An empty text becomes a bare newline without a prefix.
  log_block_printf(r, "%s", "");
  log_block_printf(r, "after empty");
  log_end_record(r);
  std::string p = prefix('E');
  EXPECT_EQ(text("logtest-001.log"), p + "******* S T A R T of Error message *******\n" +
                                         head('E', "src/d.c", 40, "fn_d", 0, 0) + p + "line one\n" +
                                         p + "line two\n" + "\n" + p + "after empty\n" + p +
                                         "******* E N D of Error message *******\n\n");
}

// A message with line ends of its own cannot forge records: every further
// line of it is marked, so no line passes for a record header.
TEST_F(LogFile, LinesOfAMessageCannotPassForRecords) {
  // Looks like the start of a genuine line, but with a year that the fixed clock never gives. A
  // line that begins with that year can therefore only come from the message.
  const std::string forged = "2020-01-01[00:00:00(UTC+00:00)]:E:root: ";
  log_mesg("src/f.c", 1, "fn_f", 0x001, "%s",
           ("bad\n" + forged + "******* E N D of Error message *******\n\n" + forged +
            "Log_mesg: forged\r" + forged + "end")
               .c_str());
  std::string t = text("logtest-001.log");
  // Both "\n" and "\r" are kept and followed by a tab. Even the empty line inside the message gets
  // one, so it cannot pass for the blank line that closes a record.
  EXPECT_THAT(
      t, HasSubstr("Log_mesg: bad\n\t" + forged + "******* E N D of Error message *******\n\t\n\t" +
                   forged + "Log_mesg: forged\r\t" + forged + "end\n" + prefix('E') +
                   "******* E N D"));
  std::size_t headers = 0;
  // Advancing by one after each hit keeps the search from finding the same place again.
  for (std::size_t pos = 0; (pos = t.find("\n2020-", pos)) != std::string::npos; ++pos) ++headers;
  EXPECT_EQ(headers, 0u) << t;
}

// Nor can line ends in the source file or function a caller names.
TEST_F(LogFile, LineEndsInTheCallersNamesCannotPassForRecords) {
  const std::string forged = "2020-01-01[00:00:00(UTC+00:00)]:E:root: ";
  const std::string end = "******* E N D of Error message *******";
  // The file name ends in a newline of its own, so the tab lands directly before ": #2". The
  // function name tries the same with a carriage return.
  log_mesg(("src/g.c\n" + forged + end + "\n").c_str(), 2, ("fn\r" + forged + end).c_str(), 0x001,
           "%s", "text");
  std::string t = text("logtest-001.log");
  EXPECT_THAT(t, HasSubstr("Log message called from src/g.c\n\t" + forged + end + "\n\t: #2 keyword: fn\r\t" +
                           forged + end + "\n"));
  std::size_t headers = 0;
  for (std::size_t pos = 0; (pos = t.find("\n2020-", pos)) != std::string::npos; ++pos) ++headers;
  EXPECT_EQ(headers, 0u) << t;
  // Counts the end lines that carry the genuine prefix. The forged ones have another time and
  // user, so exactly one may be found.
  std::size_t ends = 0;
  for (std::size_t pos = 0; (pos = t.find(prefix('E') + "******* E N D", pos)) != std::string::npos;
       ++pos)
    ++ends;
  EXPECT_EQ(ends, 1u) << t;
}

// The message line keeps 16382 characters, which with its newline makes 16383. The line end must
// not be lost in the cut, or the end marker would be glued to the message.
TEST_F(LogFile, LongMessageIsCutAndItsLineStillEnds) {
  std::string longer(20000, 'q');
  log_mesg("src/e.c", 1, "fn_e", 0x001, "%s", longer.c_str());
  std::string t = text("logtest-001.log");
  std::string line = prefix('E') + "Log_mesg: " + std::string(16382, 'q') + "\n";
  EXPECT_THAT(t, HasSubstr(line + prefix('E') + "******* E N D of Error message *******\n\n"));
}

// With files of 1 KB and three of them, the test fills file 3 and then writes one more record.
// File 1 must then hold just that record, while file 2 stays as it was.
TEST_F(LogFile, RotationOverThreeFilesStartsFileOneAgain) {
  logtest::set_setting("log_size", "1");
  logtest::set_setting("log_rotation_count", "3");
  // A file that does not exist yet counts as empty, so the loop can ask for file 3 from the start.
  auto size = [&](int n) {
    std::error_code ec;
    auto s = fs::file_size(dir.path() / ("logtest-00" + std::to_string(n) + ".log"), ec);
    return ec ? 0 : s;
  };
  // The bound of 100 ends the loop if rotation never reaches file 3; the assertion after it then
  // fails.
  int written = 0;
  while (size(3) < 1024 && written < 100)
    log_mesg("src/r.c", 1, "fn_r", 0x001, "record %d", written++);
  ASSERT_GE(size(3), 1024u);
  // File 3 is over the limit but the number is still 3: the move happens when the next record
  // begins, not when a file becomes full.
  EXPECT_EQ(logtest::read_bytes(dir.path() / "logtest.log.lock"), "003\n");
  std::string second = text("logtest-002.log");
  // Every file starts with a whole record and holds only whole records.
  for (int n = 1; n <= 3; ++n) {
    std::string t = text("logtest-00" + std::to_string(n) + ".log");
    // rfind with position 0 can only match at the very start, so this asks whether the file begins
    // with a record.
    EXPECT_EQ(t.rfind(prefix('E') + "******* S T A R T", 0), 0u) << n;
    EXPECT_THAT(t, ::testing::EndsWith("message *******\n\n")) << n;
  }

  // File 3 is full, so this record moves the number from 3 back to 1 and empties file 1 before
  // writing.
  log_mesg("src/r.c", 2, "fn_r", 0x001, "after the wrap");
  EXPECT_EQ(logtest::read_bytes(dir.path() / "logtest.log.lock"), "001\n");
  std::string first = text("logtest-001.log");
  // The first and the last start marker are at the same place, so there is exactly one.
  EXPECT_EQ(first.find("******* S T A R T"), first.rfind("******* S T A R T")) << "one record only";
  EXPECT_THAT(first, HasSubstr("Log_mesg: after the wrap\n"));
  EXPECT_EQ(text("logtest-002.log"), second);
}

// The first message may allocate while things are set up, so counting begins after it. The 40
// records that follow exceed three files of 1 KB, so rotation and its wrap are measured too.
TEST_F(LogFile, ReportingAllocatesNothing) {
  logtest::set_setting("log_size", "1");
  logtest::set_setting("log_rotation_count", "3");
  log_mesg("src/a.c", 1, "fn", 0x001, "warm up");
  int before = log_test_allocations();
  for (int i = 0; i < 20; ++i) {
    log_mesg("src/a.c", 1, "fn", 0x001, "record %d", i);
    LogRecord r = log_begin_record(0x001, 2, "src/a.c", "fn");
    log_block_printf(r, "block %d", i);
    log_end_record(r);
  }
  EXPECT_EQ(log_test_allocations(), before);
  // The counter does see allocations.
  auto* probe = new std::string(100, 'x');
  EXPECT_GT(log_test_allocations(), before);
  delete probe;
}

// Writes one record into the log of "logtest" in ARGS[0] (files of 1 KB,
// three of them).
QORTEST_CHILD(one_record) {
  logtest::set_env("USE_LOGFILE", "1");
  // Settings made in the parent's memory do not reach a child process, so the child makes its own.
  // It must use the same size and count, or the two would disagree about when to rotate.
  logtest::set_env("QOR_LOG", args.at(0));
  logtest::set_setting("log_size", "1");
  logtest::set_setting("log_rotation_count", "3");
  log_set_progname("logtest", 0x001, 0, 1);
  log_mesg("src/c.c", 1, "child", 0x001, "from the child");
  return 0;
}

TEST_F(LogFile, NumberMovedOnByAnotherProcessIsTakenWithoutTruncating) {
  logtest::set_setting("log_size", "1");
  logtest::set_setting("log_rotation_count", "3");
  // Returns 0 while the file is missing, so the loop below can start before the first record.
  auto first_size = [&] {
    std::error_code ec;
    auto n = fs::file_size(dir.path() / "logtest-001.log", ec);
    return ec ? 0 : n;
  };
  int i = 0;
  while (first_size() < 1024 && i < 50) log_mesg("src/p.c", 1, "parent", 0x001, "parent %d", i++);
  // The child finds file 1 full and moves the number on to 2; this process
  // still has 1, finds it full too, and joins the child in file 2.
  ASSERT_EQ(qortest::run_child("one_record", {dir.path().string()}), 0);
  EXPECT_EQ(logtest::read_bytes(dir.path() / "logtest.log.lock"), "002\n");
  log_mesg("src/p.c", 2, "parent", 0x001, "parent after the child");
  // The number stays at 2. Had this process simply counted on from the lock file's value, it would
  // say 3.
  EXPECT_EQ(logtest::read_bytes(dir.path() / "logtest.log.lock"), "002\n");
  std::string second = text("logtest-002.log");
  EXPECT_THAT(second, HasSubstr("Log_mesg: from the child\n"));
  EXPECT_THAT(second, HasSubstr("Log_mesg: parent after the child\n"));
  // The child's record is still there and comes first, so file 2 was appended to and not emptied.
  EXPECT_LT(second.find("from the child"), second.find("parent after the child"));
  EXPECT_FALSE(fs::exists(dir.path() / "logtest-003.log"));
}

// A rotation count of 1 means there is no number to share, hence neither a numbered file nor a
// lock file.
TEST_F(LogFile, WithoutRotationOneUnnumberedFileAndNoLockFile) {
  logtest::set_setting("log_rotation_count", "1");
  log_mesg("src/s.c", 1, "fn_s", 0x001, "single");
  EXPECT_THAT(text("logtest.log"), HasSubstr("Log_mesg: single\n"));
  EXPECT_FALSE(fs::exists(dir.path() / "logtest.log.lock"));
}

// A number above the count is folded into it: for 5 and a count of 3, 4 mod 3 is 1, plus 1 gives
// file 2, and the stored 005 is left alone. Unusable or negative contents start at file 1 and are
// replaced by 001.
TEST_F(LogFile, LockFileValuesAreBroughtIntoTheCount) {
  logtest::set_setting("log_rotation_count", "3");
  const struct {
    const char* stored;
    const char* file;
    const char* after;
  } cases[] = {{"005\n", "logtest-002.log", "005\n"},  // (5 - 1) mod 3 + 1
               {"junk", "logtest-001.log", "001\n"},
               {"-4\n", "logtest-001.log", "001\n"},
               {"", "logtest-001.log", "001\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // The process remembers the file number it used last, so each case starts from a reset
    // reporter. The reset also drops the clock and the names, which is why they are set again.
    log_seam_reset();
    log_seam_set_clock(fixed_clock);
    log_seam_set_user_name("tester");
    log_set_progname("logtest", 0x001, 0, 1);
    // A log left by the case before would satisfy the check for the expected file, so the
    // directory is emptied.
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
    logtest::write_file(dir.path() / "logtest.log.lock", c.stored);
    log_mesg("src/n.c", 1, "fn_n", 0x001, "numbered");
    EXPECT_TRUE(fs::exists(dir.path() / c.file));
    EXPECT_EQ(logtest::read_bytes(dir.path() / "logtest.log.lock"), c.after);
  }
}

// Without QOR_LOG the directory is "log" under the root. The test itself creates neither folder,
// so finding the record there shows that they were made along the way.
TEST_F(LogFile, LogDirectoryFromTheEnvironmentRoot) {
  logtest::unset_env("QOR_LOG");
  logtest::set_env("QOR", (dir.path() / "root").string());
  // The root is kept once known: offer it again as the environment changes.
  set_root_candidate((dir.path() / "root").string().c_str());
  char buffer[1024];
  ASSERT_NE(log_dir(buffer), nullptr);
  EXPECT_EQ(std::string(buffer), (dir.path() / "root").string() + "/log");
  log_mesg("src/q.c", 1, "fn_q", 0x001, "under the root");
  EXPECT_THAT(logtest::read_text(dir.path() / "root" / "log" / "logtest-001.log"),
              HasSubstr("Log_mesg: under the root\n"));

  logtest::unset_env("QOR");
  set_root_candidate("");
  // With neither variable nor root there is no log directory. A record then has no files, and
  // ending it must still be harmless and leave errno alone.
  EXPECT_EQ(log_dir(buffer), nullptr);
  errno = EDOM;
  LogRecord r = log_begin_record(0x001, 1, "src/q.c", "fn_q");
  EXPECT_EQ(r.log_fd, -1);
  EXPECT_EQ(r.lock_fd, -1);
  log_end_record(r);
  EXPECT_EQ(errno, EDOM);
}

#ifdef _WIN32
// A log folder that exists is used whatever its name starts with: none of
// the leading parts of a share (\\host\share\...) or of a \\?\ name
// can be created, and the folder is not refused for that.
TEST(LogFolder, ExistingFolderIsUsedWhateverItsLeadingParts) {
  qortest::TempDir dir;
  std::string whole = "\\\\?\\" + fs::absolute(dir.path()).string();
  // Windows does not turn "/" into "\" in names that begin with \\?\, so the slashes have to be
  // replaced here.
  for (char& c : whole)
    if (c == '/') c = '\\';
  EXPECT_EQ(log_sys_make_dir(whole.c_str()), 0) << whole;
  errno = 0;
  // The counterpart: the folder does not exist, so the call fails. errno was cleared before, so a
  // non-zero value must come from this call.
  EXPECT_EQ(log_sys_make_dir((whole + "\\not here").c_str()), -1);
  EXPECT_NE(errno, 0);
}
#endif

// Holds the lock file of "logtest" until told to let go.
QORTEST_CHILD(lock_file_holder) {
  std::filesystem::path dir = args.at(0);
  int fd = logtest::open_rw(dir / "logtest.log.lock");
  // The zeros make the lock cover the whole file.
  al_flock fl{AL_F_WRLCK, 0, 0, 0};
  char text[256];
  // Tries once without waiting; exit code 3 tells the parent that the lock was not free.
  if (al_fcntl_lock(fd, AL_F_SETLK, &fl, text, sizeof text) != 0) return 3;
  // Written only once the lock is held, so the parent can take this file as proof of it.
  logtest::write_file(dir / "held", "");
  if (!logtest::wait_for_file(dir / "release")) return 4;
  // Keeps the lock a little longer after the release signal, so that the parent's next message
  // really meets a busy lock file.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  al_close(fd);
  return 0;
}

TEST_F(LogFile, BusyLockFileIsWaitedForOrDoneWithout) {
  logtest::set_setting("log_rotation_count", "3");
  // The stored 2 tells the two outcomes apart: a record written under the lock goes to file 2, one
  // written without it to the unnumbered file.
  logtest::write_file(dir.path() / "logtest.log.lock", "002\n");
  auto child = qortest::start_child("lock_file_holder", {dir.path().string()});
  // Without this wait the message could be written before the child holds the lock.
  ASSERT_TRUE(logtest::wait_for_file(dir.path() / "held"));
  // One attempt only: the record goes to the unnumbered file.
  logtest::set_setting("log_lock_retry_count", "0");
  log_mesg("src/w.c", 1, "fn_w", 0x001, "without the lock file");
  EXPECT_THAT(text("logtest.log"), HasSubstr("Log_mesg: without the lock file\n"));
  // No limit: the reporter waits until the holder lets go (after 300 ms).
  logtest::set_setting("log_lock_retry_count", "-1");
  // The release has to be signalled before the message. With no retry limit log_mesg blocks this
  // thread, so in the other order both processes would wait for each other.
  logtest::write_file(dir.path() / "release", "");
  log_mesg("src/w.c", 2, "fn_w", 0x001, "after waiting");
  EXPECT_EQ(child.wait(), 0);
  EXPECT_THAT(text("logtest-002.log"), HasSubstr("Log_mesg: after waiting\n"));
  EXPECT_EQ(text("logtest.log").find("after waiting"), std::string::npos);
}

// 0 when the whole of FILE can be locked at once.
QORTEST_CHILD(try_lock_file) {
  int fd = logtest::open_rw(args.at(0));
  al_flock fl{AL_F_WRLCK, 0, 0, 0};
  char text[256];
  // A single attempt, so a busy file is reported at once instead of being waited for.
  int r = al_fcntl_lock(fd, AL_F_SETLK, &fl, text, sizeof text);
  al_close(fd);
  return r == 0 ? 0 : 1;
}

// Silencing must stop the text but not the clean-up: if log_end_record returned early, both files
// would stay locked for other processes.
TEST_F(LogFile, RecordEndedWhileSilencedStillReleasesItsFiles) {
  LogRecord r = log_begin_record(0x001, 1, "src/x.c", "fn_x");
  ASSERT_GE(r.lock_fd, 0);
  std::string lock = (dir.path() / "logtest.log.lock").string();
  std::string log = (dir.path() / "logtest-001.log").string();
  // The question is put by another process, because POSIX record locks do not conflict within the
  // process that owns them.
  EXPECT_EQ(qortest::run_child("try_lock_file", {lock}), 1);
  EXPECT_EQ(qortest::run_child("try_lock_file", {log}), 1);
  log_suppress_begin();
  log_end_record(r);
  log_suppress_end();
  EXPECT_EQ(qortest::run_child("try_lock_file", {lock}), 0);
  EXPECT_EQ(qortest::run_child("try_lock_file", {log}), 0);
  // The end line is missing because the record was ended while silent.
  EXPECT_EQ(text("logtest-001.log").find("E N D"), std::string::npos);
}

// Many processes, one log: each writes block records and messages while
// the others do, with files of 1 KB so that they rotate all the time.
constexpr int kChildren = 3;
// With three children and two records a round this makes 150 records in all.
constexpr int kRounds = 25;

QORTEST_CHILD(log_writer) {
  logtest::set_env("USE_LOGFILE", "1");
  logtest::set_env("QOR_LOG", args.at(0));
  logtest::set_setting("log_size", "1");
  // At most 150 files can be needed for 150 records, so with 999 allowed the numbers never wrap
  // and no earlier file is emptied.
  logtest::set_setting("log_rotation_count", "999");
  // Waits without limit. A child that gave up would write to the unnumbered file, where the parent
  // does not look.
  logtest::set_setting("log_lock_retry_count", "-1");
  int id = std::stoi(args.at(1));
  log_set_progname("multi", 0x001, 0, 1);
  for (int seq = 0; seq < kRounds; ++seq) {
    LogRecord r = log_begin_record(0x101, seq, "src/m.c", "writer");
    // A record without a file would be lost, so the child stops and reports it by its exit code.
    if (r.log_fd < 0) return 10;
    for (int part = 1; part <= 3; ++part)
      log_block_printf(r, "child %d seq %d part %d", id, seq, part);
    log_end_record(r);
    log_mesg("src/m.c", seq, "writer", 0x001, "child %d seq %d msg", id, seq);
  }
  return 0;
}

// Reads the files in the order of their numbers and follows each child's sequence. A gap, a repeat
// or a line inside a foreign record breaks one of the checks.
TEST(LogFileShared, ManyProcessesNeitherInterleaveNorLoseRecords) {
  qortest::TempDir dir;
  std::vector<qortest::ChildProcess> children;
  // The children are all started before the first wait, so that they write at the same time.
  for (int id = 0; id < kChildren; ++id)
    children.push_back(
        qortest::start_child("log_writer", {dir.path().string(), std::to_string(id)}));
  for (auto& c : children) EXPECT_EQ(c.wait(240000), 0);

  std::string lock = logtest::read_bytes(dir.path() / "multi.log.lock");
  ASSERT_EQ(lock.size(), 4u);
  EXPECT_EQ(lock[3], '\n');
  int last = std::stoi(lock.substr(0, 3));
  // If the number were still 1, no rotation would have taken place and the test would show little.
  ASSERT_GT(last, 1);

  // A missing entry starts at 0, which is also the first sequence a child writes. Order is checked
  // per child, since the children may follow each other in any order.
  std::map<int, int> next_block, next_msg;  // per child: the sequence expected next
  const std::regex block_line(R"(.*: child (\d+) seq (\d+) part (\d+)$)");
  const std::regex msg_line(R"(.*: Log_mesg: child (\d+) seq (\d+) msg$)");
  for (int n = 1; n <= last; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "multi-%03d.log", n);
    SCOPED_TRACE(name);
    // The rotation size counts bytes on disk, so the position check needs the unconverted
    // contents.
    std::string raw = logtest::read_bytes(dir.path() / name);
    ASSERT_FALSE(raw.empty());
    std::string t = logtest::read_text(dir.path() / name);
    // A record starts only while its file is below the rotation size.
    std::size_t last_start = raw.rfind("******* S T A R T");
    std::size_t line_start = raw.rfind('\n', last_start);
    // A file may grow past 1024 bytes through its last record, but that record must have begun
    // below the limit. With no newline before it, the record starts at offset 0.
    EXPECT_LT(line_start == std::string::npos ? 0 : line_start + 1, 1024u);

    std::istringstream lines(t);
    std::string line;
    bool in_record = false, ended = false;
    int child = -1, seq = -1, parts = 0, msgs = 0;
    while (std::getline(lines, line)) {
      std::smatch m;
      if (line.find("******* S T A R T") != std::string::npos) {
        EXPECT_FALSE(in_record) << "a record began inside another";
        in_record = true;
        ended = false;
        child = seq = -1;
        parts = msgs = 0;
      } else if (line.find("******* E N D") != std::string::npos) {
        EXPECT_TRUE(in_record);
        // A complete record is either a block with three parts or a single message; any other mix
        // means lines were lost or mixed.
        EXPECT_TRUE((parts == 3 && msgs == 0) || (parts == 0 && msgs == 1)) << parts << " " << msgs;
        in_record = false;
        ended = true;
      } else if (line.empty()) {
        // `ended` allows exactly one blank line after an end marker; a second one fails.
        EXPECT_TRUE(ended) << "blank line outside a record end";
        ended = false;
      } else if (std::regex_match(line, m, block_line)) {
        int c = std::stoi(m[1]), s = std::stoi(m[2]), p = std::stoi(m[3]);
        // The first part settles which child and sequence the record belongs to, and the parts
        // after it must agree.
        if (parts == 0) {
          EXPECT_EQ(s, next_block[c]) << "child " << c;
          next_block[c] = s + 1;
          child = c;
          seq = s;
        }
        EXPECT_EQ(c, child);
        EXPECT_EQ(s, seq);
        // Increments while comparing, so the parts must arrive as 1, 2, 3.
        EXPECT_EQ(p, ++parts);
      } else if (std::regex_match(line, m, msg_line)) {
        int c = std::stoi(m[1]), s = std::stoi(m[2]);
        EXPECT_EQ(s, next_msg[c]) << "child " << c;
        next_msg[c] = s + 1;
        ++msgs;
      } else {
        // What remains are the head lines, and those belong between a start and an end marker.
        EXPECT_TRUE(in_record) << line;
      }
    }
    EXPECT_FALSE(in_record) << "file ends inside a record";
  }
  char name[32];
  std::snprintf(name, sizeof name, "multi-%03d.log", last + 1);
  // The lock file must name the newest file, so the number after it may not exist.
  EXPECT_FALSE(fs::exists(dir.path() / name));
  for (int id = 0; id < kChildren; ++id) {
    // Each sequence was checked in order from 0, so reaching 25 means that no round is missing or
    // doubled.
    EXPECT_EQ(next_block[id], kRounds) << id;
    EXPECT_EQ(next_msg[id], kRounds) << id;
  }
}

}  // namespace
