// Library start: the program-text rules, the identity, the emergency exit on
// the fatal stops, the signal texts, sleeps, the tools release and, on
// Windows, the floating-point recovery and the crash filter. Everything that
// starts the runtime or ends the process runs in a child process.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include "al_alloc.h"
#include "al_envpath.h"
#include "al_init.h"
#include "al_init_int.h"
#include "al_log.h"
#include "al_logsys.h"
#include "al_resource.h"
#include "al_textinf.h"
#include "qortest.h"

namespace {

namespace fs = std::filesystem;

// Tests the library's start and its ways of stopping, mostly by what a child process leaves
// behind. A test makes a temporary folder, starts a named child with the path of a notes file,
// then compares the exit code and the text that read_all returns. In the child, capture_reports
// sends log messages and records to that file, where the emergency functions also leave their
// marks, so the order of the text is the order of events. Many children return a small number
// naming the step that failed. Settings reach a child through the environment, which the test
// clears again afterwards.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary mode here and in read_all keeps line ends unchanged on Windows, so texts can be compared
// exactly. Existing content is replaced, unlike with note.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Children note what happened in the file named by their first argument.
std::string g_notes;
// Opens, appends and closes on each call, so the text has left the process even if it dies right
// afterwards.
void note(const std::string& text) {
  std::FILE* f = std::fopen(g_notes.c_str(), "ab");
  if (f) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
}
// Gives a message the form "[function] text", which the tests search for.
int note_message(const char*, int, const char* function, int, const char* text) {
  note(std::string("[") + function + "] " + text + "\n");
  return 0;
}
// The text comes with its length and is copied by it, so no terminating null is needed.
void note_record_text(const char* text, int length) {
  note(std::string(text, static_cast<std::size_t>(length)) + "\n");
}
void note_record_end() {}
void note_record_start(const char*) {}

// Every report of the child goes to its notes.
void capture_reports(const std::string& notes) {
  // Set before the hooks, because they write to this file as soon as a report arrives.
  g_notes = notes;
  log_set_message_hook(note_message);
  log_set_record_callbacks(note_record_end, note_record_start, note_record_text);
}

// ---- Program text ----------------------------------------------------------

struct ProgramTextCase {
  const char* text;  // already cut at "+"
  const char* name;
  const char* path;
};

// The name is what follows the last separator, slash or backslash, up to the first dot after it:
// "/usr/bin/prog.x.y" gives "prog".
TEST(ProgramText, NameAndPath) {
  const ProgramTextCase cases[] = {
      {"c:\\e1\\bin\\tool.exe", "tool", "c:\\e1\\bin\\tool.exe"},
      {"/usr/bin/prog.x.y", "prog", "/usr/bin/prog.x.y"},
      {"a/b\\c.d", "c", "a/b\\c.d"},
      {"host!c:\\q\\bin\\qv.exe", "qv", ""},  // a remote name: no path
      {"user@host", "user@host", ""},
      {"ab", "ab", ""},  // too short for a path
      {"", "", ""},
  };
  for (const ProgramTextCase& c : cases) {
    char name[AL_PROGRAM_MAX], path[AL_PROGRAM_MAX];
    al_program_name_of(c.text, name, sizeof name);
    al_program_path_of(c.text, path, sizeof path);
    EXPECT_STREQ(name, c.name) << c.text;
    EXPECT_STREQ(path, c.path) << c.text;
  }
  char name[AL_PROGRAM_MAX];
  std::string long_text(3000, 'x');
  al_program_name_of(long_text.c_str(), name, sizeof name);
  // An overlong name is cut and not refused: 1023 of the 3000 characters remain.
  EXPECT_EQ(std::strlen(name), 1023u);
}

// The text between angle brackets counts when the bracket is closed and it contains a colon or an
// at sign. "<plain>" has neither and "<open:1" is not closed, so both are passed over.
TEST(ProgramText, IdentityOverride) {
  struct Case {
    const char* text;
    const char* identity;  // null: no override
  };
  const Case cases[] = {
      {"run<client:7>", "client:7"},  {"qv+(tester:12/PIPE<u@h:12>)", "u@h:12"},
      {"x<user@host>y", "user@host"}, {"x<plain>", nullptr},
      {"x<open:1", nullptr},          {"no brackets", nullptr},
  };
  for (const Case& c : cases) {
    // The start value shows that a refused text leaves the buffer alone.
    char out[AL_IDENTITY_MAX] = "untouched";
    bool found = al_identity_override(c.text, out, sizeof out);
    EXPECT_EQ(found, c.identity != nullptr) << c.text;
    EXPECT_STREQ(out, c.identity ? c.identity : "untouched") << c.text;
  }
  std::string long_text = "<" + std::string(300, 'u') + ":1>";
  char out[AL_IDENTITY_MAX];
  ASSERT_TRUE(al_identity_override(long_text.c_str(), out, sizeof out));
  // The bracketed text has 302 characters and is cut to 127; the call still succeeds.
  EXPECT_EQ(std::strlen(out), 127u);
}

TEST(ProgramText, IdentityFormat) {
  struct Case {
    const char* user;
    const char* host;
    const char* identity;
  };
  const Case cases[] = {
      {"tester", "box", "tester@box:42"},
      {"", "box", "box:42"},
      {"tester", "", "tester@unknown_host:42"},
  };
  for (const Case& c : cases) {
    char out[AL_IDENTITY_MAX];
    // An empty user drops the at sign too, giving "box:42", whereas an empty host is replaced by
    // "unknown_host".
    al_identity_format(c.user, c.host, 42, out, sizeof out);
    EXPECT_STREQ(out, c.identity);
  }
}

// Starts with a value that no case expects, so the first case cannot pass unless the lookup was
// called.
int g_lookup_family = -99;
// Notes the family it was asked for and knows the single host "box"; any other name fails, as an
// unsuccessful lookup would.
bool fake_lookup(const char* host, int family, char* out, std::size_t size) {
  g_lookup_family = family;
  if (std::strcmp(host, "box") != 0) return false;
  std::snprintf(out, size, "box.example.net");
  return true;
}

TEST(ProgramText, CanonicalHostFamilyFollowsTheMode) {
  al_seam_set_canonical_lookup(fake_lookup);
  const struct {
    int mode;
    int family;
  } cases[] = {{0, AF_INET}, {-1, AF_INET6}, {1, AF_UNSPEC}, {5, AF_UNSPEC}};
  // Mode 0 asks for IPv4 and -1 for IPv6, while the positive modes 1 and 5 leave the family open.
  for (const auto& c : cases) {
    char out[256] = "";
    EXPECT_TRUE(al_canonical_host("box", c.mode, out, sizeof out));
    EXPECT_EQ(g_lookup_family, c.family) << c.mode;
    EXPECT_STREQ(out, "box.example.net");
  }
  char out[256];
  EXPECT_FALSE(al_canonical_host("other", 1, out, sizeof out));
  // Takes the fake lookup out again, since it would otherwise stay in place for later tests in
  // this process.
  al_seam_set_canonical_lookup(nullptr);
}

// ---- al_init --------------------------------------------------------------------

// args: notes, program text. Notes: the result, name, path and identity,
// one a line, then the same after a second al_init.
QORTEST_CHILD(init_identity) {
  std::ostringstream out;
  int result = al_init(args.at(1).c_str(), 0);
  out << result << "\n"
      << al_program_name() << "\n"
      << al_program_path() << "\n"
      << al_identity() << "\n";
  // Passes another name, another identity and another second argument, so any effect of the second
  // start would show in the notes.
  int again = al_init("other.exe<x@y:1>", 1);
  out << again << "\n" << al_program_name() << "\n" << al_identity() << "\n";
  write_file(args.at(0), out.str());
  return 0;
}

// Builds the expected start of an identity, "user@host:", without the process id. An unknown user
// leaves just "host:", as al_identity_format does for an empty user.
std::string own_identity(const char* host) {
  char user[256];
  std::string u = log_sys_os_user(user, sizeof user);
  if (u == "unknown") u = "";
  return u + (u.empty() ? "" : "@") + host + ":";
}

TEST(Init, IdentityAndProgramName) {
  char host[1026];
  // Worked out in the parent, which is valid because the child runs on the same machine under the
  // same user.
  const std::string plain = own_identity(al_sys_host_name(host, sizeof host));
  struct Case {
    const char* text;
    const char* core;  // CORE, null: unset
    std::string result, name, path, identity;
    bool identity_is_prefix;  // the process id follows
  };
  // The name is cut at "+", so "qv+(...)" becomes "qv", although its identity comes from behind
  // the plus. Without a plus the brackets stay in the name, as in "run<client:7>".
  const Case cases[] = {
      {"c:\\e1\\bin\\tool.exe+x", nullptr, "0", "tool", "c:\\e1\\bin\\tool.exe", plain, true},
      {"run<client:7>", nullptr, "0", "run<client:7>", "", "client:7", false},
      {"qv+(tester:12/PIPE<u@h:12>)", nullptr, "0", "qv", "", "u@h:12", false},
      {"tool", "5", "5", "tool", "tool", plain, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    qortest::TempDir dir;
    fs::path notes = dir.path() / "notes";
    if (c.core)
      qortest::set_env("CORE", c.core);
    else
      qortest::unset_env("CORE");
    ASSERT_EQ(qortest::run_child("init_identity", {notes.string(), c.text}), 0);
    // The child has its own copy of the environment, so CORE can go as soon as it has ended and
    // does not reach the next case.
    qortest::unset_env("CORE");
    std::istringstream in(read_all(notes));
    std::string result, name, path, identity, again, name2, identity2;
    std::getline(in, result);
    std::getline(in, name);
    std::getline(in, path);
    std::getline(in, identity);
    std::getline(in, again);
    std::getline(in, name2);
    std::getline(in, identity2);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(path, c.path);
    if (c.identity_is_prefix) {
      // The child's process id is not known here. Reading the rest as a number and writing it out
      // again matches only if plain decimal digits follow the prefix.
      EXPECT_EQ(identity,
                c.identity + std::to_string(std::stoul(identity.substr(c.identity.size()))));
    } else {
      EXPECT_EQ(identity, c.identity);
    }
    // Once per process: the second start changes nothing.
    EXPECT_EQ(again, result);
    EXPECT_EQ(name2, name);
    EXPECT_EQ(identity2, identity);
  }
}

// args: notes, program name. The reporter's announcement starts the
// runtime for the program, in event mode and in log-file mode alike.
QORTEST_CHILD(announce) {
  // This child does not call al_init itself, so the program name below is there only if the
  // announcement started the runtime.
  log_set_progname(args.at(1).c_str(), LOG_KW_LOG, 0, 1);
  write_file(args.at(0), al_program_name());
  return 0;
}

TEST(Init, TheReporterAnnouncementStartsTheRuntime) {
  for (const char* use_logfile : {"", "1"}) {
    SCOPED_TRACE(use_logfile);
    qortest::TempDir dir;
    fs::path notes = dir.path() / "notes";
    qortest::set_env("USE_LOGFILE", use_logfile);
    // Sends log files to the temporary folder of this test.
    qortest::set_env("QOR_LOG", dir.path().string());
    EXPECT_EQ(qortest::run_child("announce", {notes.string(), "c:\\q\\bin\\reporter.exe"}), 0);
    qortest::unset_env("USE_LOGFILE");
    qortest::unset_env("QOR_LOG");
    EXPECT_EQ(read_all(notes), "reporter");
  }
}

// In embedded mode the identity names the host by the lookup's canonical
// name; the seam answers for the machine's own host name.
std::string g_real_host;
// Answers for the machine's own host name alone, so the canonical name appears in the identity
// only if al_init asked for that host.
bool own_host_lookup(const char* host, int, char* out, std::size_t size) {
  if (g_real_host != host) return false;
  std::snprintf(out, size, "canonical.example.net");
  return true;
}

QORTEST_CHILD(init_embedded) {
  char host[1026];
  // Host name, mode and lookup must be ready before al_init, because the identity is made there
  // once and a later start does not change it.
  g_real_host = al_sys_host_name(host, sizeof host);
  al_set_embedded_mode();
  al_seam_set_canonical_lookup(own_host_lookup);
  al_init("qv.exe", 0);
  write_file(args.at(0), al_identity());
  return 0;
}

TEST(Init, EmbeddedIdentityUsesTheCanonicalHostName) {
  qortest::TempDir dir;
  fs::path notes = dir.path() / "notes";
  ASSERT_EQ(qortest::run_child("init_embedded", {notes.string()}), 0);
  std::string identity = read_all(notes);
  std::string expected = own_identity("canonical.example.net");
  // Checks the beginning only, since the process id follows.
  EXPECT_EQ(identity.rfind(expected, 0), 0u) << identity;
}

// ---- Emergency exit ----------------------------------------------------------------

template <int N>
void slot_function(long argument) {
  // Marks the call with the slot function's number, plus "!" for a nonzero argument. A plain run
  // of digits in the notes therefore also shows that each function got 0.
  note(std::to_string(N) + (argument ? "!" : ""));
}

TEST(Emergency, EightSlotsThenFull) {
  // The slots belong to the whole process, so they are emptied before the test and again at its
  // end.
  al_seam_reset_emergency();
  AlEmergencyFn functions[] = {slot_function<0>, slot_function<1>, slot_function<2>,
                               slot_function<3>, slot_function<4>, slot_function<5>,
                               slot_function<6>, slot_function<7>};
  // Adding and removing both return 0 on success and 1 on failure.
  for (AlEmergencyFn f : functions) EXPECT_EQ(al_add_emergency(f), 0);
  EXPECT_EQ(al_add_emergency(slot_function<8>), 1);
  EXPECT_EQ(al_remove_emergency(slot_function<8>), 1);
  EXPECT_EQ(al_remove_emergency(slot_function<3>), 0);
  EXPECT_EQ(al_remove_emergency(slot_function<3>), 1);
  EXPECT_EQ(al_add_emergency(slot_function<8>), 0);  // into the freed slot
  EXPECT_EQ(al_add_emergency(nullptr), 1);
  al_seam_reset_emergency();
}

// args: notes, how the process stops. Slots 0..7 in order, with slot 3
// freed and refilled by function 8 so that slot order, not the order of
// adding, decides.
QORTEST_CHILD(emergency_stop) {
  capture_reports(args.at(0));
  al_init("emergency.exe", 0);
  for (AlEmergencyFn f : {slot_function<0>, slot_function<1>, slot_function<2>, slot_function<3>,
                          slot_function<4>, slot_function<5>, slot_function<6>, slot_function<7>})
    if (al_add_emergency(f) != 0) return 20;
  if (al_add_emergency(slot_function<9>) != 1) return 21;
  // The slots then hold 0 1 2 8 4 5 6 7. By order of adding, 8 would come last.
  al_remove_emergency(slot_function<3>);
  al_add_emergency(slot_function<8>);
  const std::string& how = args.at(1);
  if (how == "signal") {
    al_catch_signal(SIGTERM);
    // raise runs the handler in this thread before it returns, so reaching the final return means
    // the signal did not stop the process.
    std::raise(SIGTERM);
  } else if (how == "memory") {
    long id = mal_new_id(0, 0, nullptr, "victim");
    void* p = mal_malloc(16, "site/a@1", MAL_BY_ID | MAL_FREEABLE, id, nullptr);
    mal_free(p, "site/b@2");
    // The second mal_free of the same pointer is what stops the process in this case.
    mal_free(p, "site/c@3");
  }
  return 22;  // not stopped
}

TEST(Emergency, FatalStopsRunTheSlotsInOrderOnce) {
  for (const char* how : {"signal", "memory"}) {
    SCOPED_TRACE(how);
    qortest::TempDir dir;
    fs::path notes = dir.path() / "notes";
    qortest::set_env("QOR_LOG", dir.path().string());
    qortest::ChildProcess child = qortest::start_child("emergency_stop", {notes.string(), how});
    ASSERT_TRUE(child.started());
    int code = child.wait();
    qortest::unset_env("QOR_LOG");
    // Outside Windows the exact code is left open. Zero, a timeout and the child's own return
    // codes are ruled out, as each would mean that it was not stopped as intended.
    EXPECT_NE(code, 0);
    EXPECT_NE(code, qortest::kChildTimedOut);
    EXPECT_TRUE(code != 20 && code != 21 && code != 22) << "exit " << code;
    std::string text = read_all(notes);
    // The functions' marks, once, in slot order.
    std::size_t marks = text.find("01284567");
    EXPECT_NE(marks, std::string::npos) << text;
    // Searches again from one character after the first match, so a second run of the slots would
    // be found.
    EXPECT_EQ(text.find("01284567", marks + 1), std::string::npos) << text;
    if (std::string(how) == "signal") {
      // In the signal case the functions run before anything is reported. For the memory case the
      // position is not checked.
      EXPECT_EQ(marks, 0u) << text;  // before the report
      // The child inherits the working directory, so the parent can predict the path in the
      // report.
      EXPECT_NE(text.find("[CORE DUMPED] core_dumped() signal " + std::to_string(SIGTERM) +
                          " cwd: '" + fs::current_path().string() + "'"),
                std::string::npos)
          << text;
    }
#ifdef _WIN32
    // The abort function hands the stop to the crash filter.
    EXPECT_EQ(code, -1);
    EXPECT_NE(text.find("Exception C0000005 (Access violation)"), std::string::npos) << text;
#endif
  }
}

// ---- Signal texts ----------------------------------------------------------------------

TEST(SignalText, NamesAndCodes) {
  struct Case {
    int signal;
    int code;
    // The exception code handed to al_set_fpe_code before the call, 0 for none. It matters in the
    // rows with SIGFPE and code 0x8C.
    unsigned long remembered;
    const char* text;
  };
  const Case cases[] = {
      {SIGINT, 0, 0, "Signal SIGINT raised, code 0"},
      {SIGSEGV, 11, 0, "Signal SIGSEGV raised, code 11"},
      {SIGABRT, 0, 0, "Signal SIGABRT raised, code 0"},
      {SIGTERM, 3, 0, "Signal SIGTERM raised, code 3"},
      {SIGILL, 0, 0, "Signal SIGILL raised, code 0"},
      {99, 5, 0, "Signal 99 raised, code 5"},
      {SIGFPE, 0x81, 0, "Signal SIGFPE raised, code _FPE_INVALID"},
      {SIGFPE, 0x83, 0, "Signal SIGFPE raised, code _FPE_ZERODIVIDE"},
      {SIGFPE, 0x88, 0, "Signal SIGFPE raised, code _FPE_SQRTNEG"},
      {SIGFPE, 0x8B, 0, "Signal SIGFPE raised, code _FPE_STACKUNDERFLOW"},
      {SIGFPE, 0x89, 0, "Signal SIGFPE raised, code 137"},
      {SIGFPE, 0x8C, 0xC000008E, "Signal SIGFPE raised, code EXCEPTION_FLT_DIVIDE_BY_ZERO"},
      {SIGFPE, 0x8C, 0xC0000094, "Signal SIGFPE raised, code EXCEPTION_INT_DIVIDE_BY_ZERO"},
      {SIGFPE, 0x8C, 0xC00002B5, "Signal SIGFPE raised, code STATUS_FLOAT_MULTIPLE_TRAPS"},
      {SIGFPE, 0x8C, 0, "Signal SIGFPE raised, code _FPE_EXPLICITGEN"},
      {SIGFPE, 0x8C, 0xC0000005, "Signal SIGFPE raised, code _FPE_EXPLICITGEN"},
  };
  // A code without a name is printed in decimal, 0x89 as 137. For 0x8C the remembered exception
  // gives the name, but 0xC0000005 is no arithmetic exception, so that row falls back to
  // _FPE_EXPLICITGEN.
  for (const Case& c : cases) {
    al_set_fpe_code(c.remembered);
    EXPECT_STREQ(al_signal_text(c.signal, c.code), c.text);
  }
  // The remembered code outlives the loop, so it is cleared for later tests in this process.
  al_clear_fpe_code();
}

// ---- Sleeps ----------------------------------------------------------------------------------

TEST(Sleep, WaitsAtLeastTheTimeAsked) {
  using Clock = std::chrono::steady_clock;
  // Uses the steady clock, which does not jump when the system time is set. The cast drops
  // fractions of a millisecond.
  auto elapsed_ms = [](auto&& wait) {
    auto start = Clock::now();
    wait();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  };
  // 30000 microseconds are 30 ms; the bound allows one millisecond less for rounding.
  EXPECT_GE(elapsed_ms([] { al_sleep_us(30000); }), 29);
  // 1.5 seconds covers a wait of more than one million microseconds.
  EXPECT_GE(elapsed_ms([] { al_sleep_us(1500000); }), 1499);
  EXPECT_GE(elapsed_ms([] { al_sleep_ms(30); }), 29);
}

// ---- Time -------------------------------------------------------------------------------------

TEST(Time, MonthsCountFromOne) {
  int64_t before = al_time();
  std::tm utc = al_getdate_utc();
  std::time_t t = static_cast<std::time_t>(before);
  std::tm expected = *std::gmtime(&t);
  // Midnight may pass between the two clock readings, so the months are compared only when the day
  // agrees.
  if (utc.tm_mday == expected.tm_mday) {
    // std::tm counts months from 0, so January is 0 there and 1 in the library's result.
    EXPECT_EQ(utc.tm_mon, expected.tm_mon + 1);
  }
  EXPECT_GE(utc.tm_mon, 1);
  EXPECT_LE(utc.tm_mon, 12);
}

// Fails the way std::time does, with -1, and sets errno because the expected report contains that
// number.
int64_t failing_clock() {
  errno = EINVAL;
  return -1;
}

QORTEST_CHILD(clock_fails) {
  capture_reports(args.at(0));
  al_seam_set_clock(failing_clock);
  // The call should not return. If it does, the child exits with 0, which the parent rejects.
  al_getdate();
  return 0;
}

TEST(Time, AFailingClockStopsTheProcess) {
  qortest::TempDir dir;
  fs::path notes = dir.path() / "notes";
  int code = qortest::run_child("clock_fails", {notes.string()});
  EXPECT_NE(code, 0);
  EXPECT_NE(code, qortest::kChildTimedOut);
  EXPECT_NE(read_all(notes).find("[al_getdate] Fatal error getting current time (error " +
                                 std::to_string(EINVAL) + ")"),
            std::string::npos)
      << read_all(notes);
}

// ---- Tools release ----------------------------------------------------------------------------

// args: notes, root. Notes: the reports, then the release.
QORTEST_CHILD(release) {
  capture_reports(args.at(0));
  qortest::set_env("QOR", args.at(1));
  // get_release runs before note writes, so its report stands ahead of the release line. If it
  // ends the process, no release line appears.
  note(std::string("release ") + get_release() + "\n");
  return 0;
}

TEST(Release, DecidedByTheTableDefinitionFiles) {
  // Both texts stop at the opening bracket, where the path of the root follows; it differs in each
  // run.
  const std::string neither =
      "[get_release] Configuration error: neither tabledef6.1, nor tabledef6.2 was existent in "
      "this QOR (";
  const std::string both =
      "[get_release] Configuration error: both tabledef6.1, and tabledef6.2 exist in this QOR (";
  struct Case {
    bool old_file, new_file;
    int exit_code;
    std::string report;   // "" for none
    const char* release;  // null: the process ends first
  };
  // With neither file the error is reported, but the call still returns "6.2". With both, the
  // process ends with exit code 1.
  const Case cases[] = {
      {true, false, 0, "", "6.1"},
      {false, true, 0, "", "6.2"},
      {false, false, 0, neither, "6.2"},
      {true, true, 1, both, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.old_file) + std::to_string(c.new_file));
    qortest::TempDir root;
    fs::create_directories(root.path() / "lib");
    // The files are empty, because their existence alone decides.
    if (c.old_file) write_file(root.path() / "lib" / "tabledef6.1", "");
    if (c.new_file) write_file(root.path() / "lib" / "tabledef6.2", "");
    qortest::TempDir dir;
    fs::path notes = dir.path() / "notes";
    EXPECT_EQ(qortest::run_child("release", {notes.string(), root.path().string()}), c.exit_code);
    std::string text = read_all(notes);
    if (c.report.empty()) {
      // The exact comparison also shows that nothing was reported.
      EXPECT_EQ(text, std::string("release ") + c.release + "\n");
    } else {
      EXPECT_EQ(text.rfind(c.report, 0), 0u) << text;
      if (c.release) {
        EXPECT_NE(text.find(std::string("\nrelease ") + c.release + "\n"), std::string::npos)
            << text;
      } else {
        EXPECT_NE(text.find("), but only one is allowed.\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("release "), std::string::npos) << text;
      }
    }
  }
}

// ---- Language texts
// ------------------------------------------------------------------------------

// args: root. Exit 0 when the texts switched as they should.
QORTEST_CHILD(text_language) {
  qortest::set_env("QOR", args.at(0));
  // Keeps a language setting inherited from the surrounding environment out of the test.
  qortest::unset_env("AL_TEXT_LANG");
  if (al_set_text_language('g') != 0) return 10;
  // The file holds just the text in quotes; the bracketed name in front is added by the library.
  if (std::strcmp(AL_CANTOPEN, "[AL_CANTOPEN] Kann %s nicht lesen: %d") != 0) return 11;
  // The same language again reads nothing: the file is gone meanwhile.
  fs::remove(fs::path(args.at(0)) / "lib" / "textinf" / "altext0g");
  if (al_set_text_language('g') != 0) return 12;
  if (al_set_text_language('x') != -1) return 13;  // no such file
  return 0;
}

TEST(TextLanguage, SwitchesOnlyWhenTheLanguageChanges) {
  qortest::TempDir root;
  fs::create_directories(root.path() / "lib" / "textinf");
  // The last letter of the file name is the language, here g.
  write_file(root.path() / "lib" / "textinf" / "altext0g",
             "AL_CANTOPEN \"Kann %s nicht lesen: %d\"\n");
  EXPECT_EQ(qortest::run_child("text_language", {root.path().string()}), 0);
}

#ifdef _WIN32
// ---- Floating-point traps
// ------------------------------------------------------------------------

volatile double g_zero = 0.0;
// Volatile operands and result make the division happen at run time; otherwise the compiler could
// work it out or drop it.
volatile double g_result = 0.0;
// Volatile: the traps arrive in the middle of the work that reads them.
volatile int g_handler_calls = 0;
// What count_handler returns: 1 accepts the trap, so control jumps back to the buffer, and 0
// declines it.
volatile int g_handler_answer = 1;
volatile int g_handler_signal = 0;

int count_handler(int signal, int) {
  g_handler_calls = g_handler_calls + 1;
  g_handler_signal = signal;
  return g_handler_answer;
}

void divide_by_zero() { g_result = 1.0 / g_zero; }

// args: notes, case. Exit 0 when the case behaved; otherwise the step that
// did not.
QORTEST_CHILD(fpe) {
  capture_reports(args.at(0));
  const std::string& what = args.at(1);
  // Must be set before al_fpe_enable, because "0" is meant to keep the traps from being switched
  // on.
  if (what == "strict_off") qortest::set_env("FPE_STRICT_ENABLE", "0");
  al_set_fpe_handler(count_handler);
  al_fpe_enable();
  if (what == "recover") {
    // Two traps in a row: the recovery re-enables the traps each time.
    volatile int jumps = 0;
    // The direct call returns 0; each trap comes back here with a nonzero value. jumps goes 0, 1,
    // 2 with one division before each step, and is volatile because a changed plain local has no
    // defined value after a longjmp.
    if (setjmp(*al_fpe_jump_buffer()) != 0) jumps = jumps + 1;
    if (jumps < 2) {
      divide_by_zero();
      return 10;  // no trap
    }
    if (g_handler_calls != 2 || g_handler_signal != SIGFPE) return 11;
    // A recovered trap leaves no remembered code, while a declined one keeps it, as the next case
    // shows.
    if (al_fpe_code() != 0) return 12;
    al_fpe_disable();
    divide_by_zero();  // masked again
    // With the traps masked, 1.0 / 0.0 quietly yields infinity.
    return std::isinf(g_result) ? 0 : 13;
  }
  if (what == "declined") {
    g_handler_answer = 0;
    // Asks for the buffer without a setjmp, so nothing may jump to it; the handler answers 0 and
    // no jump takes place.
    al_fpe_jump_buffer();
    divide_by_zero();  // the handler declines: the work goes on
    if (g_handler_calls != 1) return 20;
    if (al_fpe_code() != 0xC000008E) return 21;
    // A later trap, once the traps are on again, is the handler's again.
    al_fpe_enable();
    divide_by_zero();
    return g_handler_calls == 2 ? 0 : 22;
  }
  if (what == "strict_off") {
    divide_by_zero();
    return g_handler_calls == 0 && std::isinf(g_result) && al_fpe_code() == 0 ? 0 : 30;
  }
  if (what == "repeated") {
    // The same fault twice without the traps switched on in between: the
    // second ends the process, reported from its own exception record. The
    // first record is changed meanwhile, as a stack frame that was given up
    // would be.
    g_handler_answer = 0;
    // Hand-made records let the filter be called directly, with no real trap. The second has the
    // same code and address as the first, which makes it a repeat of the same fault.
    EXCEPTION_RECORD first{}, second{};
    CONTEXT context{};
    first.ExceptionCode = second.ExceptionCode = 0xC000008E;
    first.ExceptionAddress = second.ExceptionAddress = reinterpret_cast<void*>(&divide_by_zero);
    EXCEPTION_POINTERS p1{&first, &context}, p2{&second, &context};
    // -1 is EXCEPTION_CONTINUE_EXECUTION: after the first declined fault the work goes on.
    if (al_fpe_filter(first.ExceptionCode, 1, &p1) != -1) return 60;
    // If the report were made from the first record, it would now name this code instead of
    // C000008E, and the parent's check would fail.
    first.ExceptionCode = 0xC0000090;
    al_fpe_filter(second.ExceptionCode, 1, &p2);
    return 61;  // the process should have ended
  }
  if (what == "one_table") {
    // The setting's row is the resource module's own: a second table would
    // take one of the few table places and hold the name twice.
    return res_find("fpe_strict_enable", 0, nullptr, 0) == &g_fpe_resources[0] ? 0 : 50;
  }
  if (what == "unarmed") {
    // Without a handler the first trap already ends the process with a report.
    al_clear_fpe_handler();
    divide_by_zero();
    return 40;  // the process should have ended
  }
  return 99;
}

TEST(FloatingPoint, TrapAndRecovery) {
  struct Case {
    const char* what;
    int exit_code;
    const char* reported;  // null: nothing
  };
  const Case cases[] = {
      {"recover", 0, nullptr},
      {"declined", 0, nullptr},
      {"strict_off", 0, nullptr},
      {"one_table", 0, nullptr},
      {"repeated", 1, "[al_fpe_filter] Signal SIGFPE raised, code EXCEPTION_FLT_DIVIDE_BY_ZERO"},
      {"unarmed", 1, "[al_fpe_filter] Signal SIGFPE raised, code EXCEPTION_FLT_DIVIDE_BY_ZERO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qortest::TempDir dir;
    fs::path notes = dir.path() / "notes";
    EXPECT_EQ(qortest::run_child("fpe", {notes.string(), c.what}, 60000), c.exit_code);
    std::string text = read_all(notes);
    if (c.reported) {
      EXPECT_NE(text.find(c.reported), std::string::npos) << text;
      // In the "repeated" case this code also proves that the second record was used, since the
      // first one was altered.
      EXPECT_NE(text.find("Exception C000008E (Float divide by zero)"), std::string::npos) << text;
    } else {
      // Cases that recover or do not trap must stay silent, so any unexpected report fails them.
      EXPECT_EQ(text, "");
    }
  }
}

TEST(FloatingPoint, FilterLeavesOtherExceptionsAlone) {
  // Cleared first, so that a zero after each call means the filter remembered nothing.
  al_clear_fpe_code();
  for (unsigned long code :
       {0xC0000005ul, 0x80000003ul, 0xC000008Cul, 0xC0000096ul, 0xC00002B3ul, 0xC00002B6ul}) {
    // 0 is EXCEPTION_CONTINUE_SEARCH. The exception pointers are null, so the filter must decide
    // by the code before it looks at them. 0xC00002B6 lies directly after 0xC00002B5, a code the
    // signal texts do name.
    EXPECT_EQ(al_fpe_filter(code, 1, nullptr), 0) << std::hex << code;
    EXPECT_EQ(al_fpe_code(), 0u) << std::hex << code;
  }
}

// ---- Crash filter
// ----------------------------------------------------------------------------------

int* volatile g_null = nullptr;

QORTEST_CHILD(crash) {
  // The hooks come first, so that everything from the start of the runtime onwards reaches the
  // notes.
  capture_reports(args.at(0));
  al_init("crash.exe", 0);
  al_add_emergency(slot_function<0>);
  *g_null = 1;
  // Reached only if the write through the null pointer did not fault; exit code 0 then fails the
  // parent's check for -1.
  return 0;
}

TEST(CrashFilter, ReportsTheFirstExceptionAndExits) {
  qortest::TempDir dir;
  fs::path notes = dir.path() / "notes";
  // The crash's minidump goes to this test's own temporary folder.
  qortest::set_env("TMP", dir.path().string());
  // Both variables are set, so the folder is the same whichever one is consulted.
  qortest::set_env("TEMP", dir.path().string());
  qortest::set_env("MINIDUMP_TYPE", "0x0");
  qortest::ChildProcess child = qortest::start_child("crash", {notes.string()});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.wait(), -1);
  qortest::unset_env("MINIDUMP_TYPE");
  qortest::unset_env("TMP");
  qortest::unset_env("TEMP");
  // The exception line, the dump and stack lines, then the emergency exit.
  std::string text = read_all(notes);
  // Position 0 means that nothing was reported ahead of the exception line.
  EXPECT_EQ(text.rfind("Exception C0000005 (Access violation)\n", 0), 0u) << text;
  // The mark of slot_function<0> has no line end, so a final "0" shows that the emergency function
  // ran after the last report line.
  EXPECT_EQ(text.back(), '0') << text;
}
#endif

}  // namespace
