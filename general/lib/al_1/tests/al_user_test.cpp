// The user environment: the set-up's results on fixture environment roots
// with a clock seam (each in a process of its own, as the set-up runs once),
// the values derived from the user's resources, the data languages with
// their aborts, the date codec and the date and currency formats.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_log.h"
#include "al_logenv.h"
#include "al_resource.h"
#include "al_user.h"
#include "al_user_int.h"
#include "qortest.h"

#ifdef _WIN32
#include <windows.h>

#include "al_shm.h"
#endif

namespace {

// Filled by capture() and searched by reported(). Tests clear it before a step whose messages must
// not be confused with earlier ones.
std::vector<std::string> g_reports;

// Stores a message as "function: text". A null function name becomes an empty string, while the
// text must not be null.
int capture(const char*, int, const char* function, int, const char* text) {
  g_reports.push_back(std::string(function ? function : "") + ": " + text);
  return 0;
}

// Looks for a part of a stored message, so a test can name just the stable piece, or include the
// function name and colon in front.
bool reported(const std::string& part) {
  for (const std::string& r : g_reports)
    if (r.find(part) != std::string::npos) return true;
  return false;
}

// Missing parent directories are made and an existing file is replaced. Binary mode keeps the line
// ends as the test wrote them, which matters for the texts with carriage returns.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// 2026-03-02 at HH:MM UTC.
int64_t g_now = 0;
int64_t fixed_clock() { return g_now; }
// For 23:30 this gives 1772409600 + 82800 + 1800 = 1772494200. The fixtures use timezone UTC0, so
// local time is the same as this clock.
int64_t at(int hh, int mm) { return 1772409600LL + hh * 3600 + mm * 60; }

// The name translation seam: "me@dom" is the OS user in upper case in a
// domain.
bool translate(const char* name, char* out, size_t size) {
  // False tells the caller that the name has no translation, so a list entry such as nobody1 stays
  // as it is.
  if (std::strcmp(name, "me@dom") != 0) return false;
  std::string upper = "DOM\\";
  // The name is built from the user who runs the test, so the case holds on whichever account that
  // is.
  for (const char* p = al_os_user(); *p; ++p)
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  std::snprintf(out, size, "%s", upper.c_str());
  return true;
}

// ---- the set-up in child processes ----------------------------------------------------
// ARGS: root, flags, time "hhmm", terminal name, the text the set-up must
// have reported ("-": none). Returns the set-up's result, or 90 when the text
// was not reported, 91 when the runtime user is not "tuser" or "tu2".
QORTEST_CHILD(user_setup) {
  // The root, message hook, clock and terminal name must be in place before initUserEnvironment(),
  // which reads them in its single run.
  set_qor_root(args[0].c_str());
  res_set_program_name("usertest");
  log_set_message_hook(capture);
  // "2330" splits into 23 and 30. stoi reads decimal in spite of a leading zero, so "0500" is 500
  // and gives 5 and 0.
  int hhmm = std::stoi(args[2]);
  g_now = at(hhmm / 100, hhmm % 100);
  al_user_set_clock(fixed_clock);
  std::snprintf(al_terminal_name(), AL_TERMINAL_NAME_SIZE, "%s", args[3].c_str());
  // These two switches come through the environment, which the child inherits, so the argument
  // list stays the same for the cases.
  if (std::getenv("USERTEST_UNICODE")) xcs_set_text_mode(1);
  if (std::getenv("USERTEST_TRANSLATE")) al_user_set_sam_translator(translate);
  int result = initUserEnvironment(std::stoi(args[1]));
  // This check comes before the result is returned, so 90 can hide another result. The reports are
  // printed to show what was said instead.
  if (args[4] != "-" && !reported(args[4])) {
    for (const std::string& r : g_reports) std::fprintf(stderr, "report: %s\n", r.c_str());
    return 90;
  }
  // The runtime user counts just after a successful set-up. strcmp gives nonzero for a difference,
  // so the condition holds when neither name fits.
  if (result == 0 && std::strcmp(al_tolm_user(), "tuser") && std::strcmp(al_tolm_user(), "tu2"))
    return 91;
  return result;
}

// One run of the set-up: result and report are what the child must give back. user_file is written
// by the test itself, as run() does not look at it.
struct Case {
  const char* name;
  const char* user_file;  // null: none
  const char* env;        // NAME=VALUE;... for the child
  int flags;
  const char* hhmm;
  const char* terminal;
  int result;
  const char* report;
};

class UserSetup : public ::testing::Test {
 protected:
  qortest::TempDir dir;
  void SetUp() override {
    write_file(dir.path() / "lib" / "defaults" / "all", "company: Test\n");
    // The child inherits the environment of the test run, so settings of the host would change the
    // results if they stayed.
    for (const char* name : {"QOR_USER", "USER", "IPC_BOOT_USER", "QOR_COMPNR", "PACKAGE_COMB",
                             "USERTEST_UNICODE", "USERTEST_TRANSLATE", "QOR_DATA_LANG", "TOLMTZ"})
      qortest::unset_env(name);
  }
  void TearDown() override {
    for (const char* name : {"QOR_USER", "IPC_BOOT_USER", "QOR_COMPNR", "USERTEST_UNICODE"})
      qortest::unset_env(name);
  }
  // Puts the variables of the case into this process, from where the child inherits them. They
  // stay set afterwards, so a caller has to remove those that the next case must not see.
  int run(const Case& c) {
    std::string env = c.env;
    // Splits at semicolons and then at the first "=", so a value may be empty or hold another "=".
    // A piece without "=" is passed over. After the last piece p lies past the end, which stops
    // the loop.
    for (size_t p = 0; p < env.size();) {
      size_t end = env.find(';', p);
      if (end == std::string::npos) end = env.size();
      std::string pair = env.substr(p, end - p);
      size_t eq = pair.find('=');
      if (eq != std::string::npos)
        qortest::set_env(pair.substr(0, eq).c_str(), pair.substr(eq + 1));
      p = end + 1;
    }
    return qortest::run_child(
        "user_setup", {dir.path().string(), std::to_string(c.flags), c.hhmm, c.terminal, c.report});
  }
};

// The smallest user file that the set-up accepts. "osuser: *" admits whichever OS user runs the
// test, and cases add their own lines to it.
const char kBase[] = "pacc: Install\ntimezone: UTC0\nosuser: *\n";

TEST_F(UserSetup, ResultsFromFixtures) {
  // The working hours run over midnight, from 22:00 to 06:00. 23:30 and 05:00 are therefore
  // inside, and 12:00 is outside.
  std::string hours = std::string(kBase) + "starttime: 2200\nendtime: 600\n";
  // The list mixes a tab and a blank as separators, and the case with tty2 depends on both being
  // taken.
  std::string term = std::string(kBase) + "termauth: tty1\ttty2 con\n";
  std::string ext = std::string(kBase) + "extended_company_range: 1\n";
  // The name is 7 + 60 = 67 characters, over the limit of 50. It is reported and ignored, and the
  // set-up still succeeds.
  std::string zone = "pacc: Install\nosuser: *\ntimezone: Europe/" + std::string(60, 'Z') + "\n";
  // With type S the set-up succeeds at 12:00 on an unnamed terminal, though neither the hours nor
  // the terminal list would allow that to a normal user.
  std::string super = hours + "usertype: S\ntermauth: tty9\n";
  std::string translated = "pacc: Install\ntimezone: UTC0\nosuser: nobody1, me@dom\n";
  // Semicolon, comma and blanks are mixed here, and none of the names is the OS user, so the
  // result must be 4 however the list is split.
  std::string unlisted = "pacc: Install\ntimezone: UTC0\nosuser: nobody1;nobody2 , nobody3\n";
  // As the rows show, 0 is success, 1 a bad company number, 2 a terminal not listed, 3 a time
  // outside the hours and 4 a user who is not accepted. Rows that test the osuser list pass flags
  // 0, and the others pass 2.
  Case cases[] = {
      {"plain", kBase, "QOR_USER=tuser", 2, "1200", "", 0, "-"},
      {"no user file", nullptr, "QOR_USER=tuser", 2, "1200", "", 4,
       "User file for user 'tuser' does not exist. Last searched location"},
      {"no user file, reported", nullptr, "QOR_USER=tuser", 2, "1200", "", 4,
       "Current user is not a valid Tolm user."},
      {"terminal not listed", term.c_str(), "QOR_USER=tuser", 2, "1200", "tty3", 2, "-"},
      {"terminal listed", term.c_str(), "QOR_USER=tuser", 2, "1200", "tty2", 0, "-"},
      {"inside hours before midnight", hours.c_str(), "QOR_USER=tuser", 2, "2330", "", 0, "-"},
      {"inside hours after midnight", hours.c_str(), "QOR_USER=tuser", 2, "0500", "", 0, "-"},
      {"outside hours", hours.c_str(), "QOR_USER=tuser", 2, "1200", "", 3, "-"},
      {"super user at any hour", super.c_str(), "QOR_USER=tuser", 2, "1200", "", 0, "-"},
      {"company above the range", kBase, "QOR_USER=tuser;QOR_COMPNR=1000", 2, "1200", "", 1,
       "Invalid QOR_COMPNR = 1000"},
      {"negative company", kBase, "QOR_USER=tuser;QOR_COMPNR=-1", 2, "1200", "", 1,
       "Invalid QOR_COMPNR = -1"},
      {"company with trailing text", kBase, "QOR_USER=tuser;QOR_COMPNR=12abc", 2, "1200", "", 1,
       "Invalid QOR_COMPNR = 12abc"},
      {"company longer than 4 characters", kBase, "QOR_USER=tuser;QOR_COMPNR=00012", 2, "1200", "",
       1, "Invalid QOR_COMPNR = 00012"},
      {"company of 7 characters", kBase, "QOR_USER=tuser;QOR_COMPNR=0000999", 2, "1200", "", 1,
       "Invalid QOR_COMPNR = 0000999"},
      {"company with a blank", kBase, "QOR_USER=tuser;QOR_COMPNR= 12", 2, "1200", "", 1,
       "Invalid QOR_COMPNR =  12"},
      {"zone name too long for the process zone", zone.c_str(), "QOR_USER=tuser", 2, "1200", "",
       0, "Value of resource 'timezone' is longer than 50 characters (ignored)"},
      {"company in the extended range", ext.c_str(), "QOR_USER=tuser;QOR_COMPNR=1000", 2, "1200",
       "", 0, "-"},
      {"name too long", kBase, "QOR_USER=tuserlong9", 2, "1200", "", 4,
       "Current user 'tuserlong9' is not a valid Tolm user: name is too long (exceeds 8 "
       "characters)"},
      {"name with a path", kBase, "QOR_USER=../tuser", 2, "1200", "", 4, "path character"},
      {"OS user admitted by *", kBase, "QOR_USER=tuser", 0, "1200", "", 0, "-"},
      {"OS user not listed", unlisted.c_str(), "QOR_USER=tuser", 0, "1200", "", 4, "-"},
      {"OS user listed in principal form", translated.c_str(),
       "QOR_USER=tuser;USERTEST_TRANSLATE=1", 0, "1200", "", 0, "-"},
      {"principal form not translated", translated.c_str(), "QOR_USER=tuser", 0, "1200", "", 4,
       "-"},
  };
  for (const Case& c : cases) {
    // Set by an earlier case, the switch would make the case "principal form not translated"
    // succeed.
    qortest::unset_env("USERTEST_TRANSLATE");
    // Removing the whole user directory makes sure that the cases without a file do not find the
    // one written for the case before.
    std::filesystem::remove_all(dir.path() / "lib" / "user");
    if (c.user_file) write_file(dir.path() / "lib" / "user" / "u" / "utuser", c.user_file);
    EXPECT_EQ(run(c), c.result) << c.name;
    // A bad company number left behind would fail the next case with result 1. QOR_USER needs no
    // such care, as each case sets it again.
    qortest::unset_env("QOR_COMPNR");
  }
}

TEST_F(UserSetup, BootUserNamedByItsCFile) {
  // The second location of the user file, for the user its c file names.
  write_file(dir.path() / "lib" / "user" / "c" / "cBoot1", "tolmuser: tu2\n");
  // The file lies directly in lib/user and not in its u directory, so the set-up must go on to the
  // second location to find it.
  write_file(dir.path() / "lib" / "user" / "utu2", kBase);
  EXPECT_EQ(run({"boot", kBase, "IPC_BOOT_USER=Boot1", 2, "1200", "", 0, "-"}), 0);
  // An empty tolmuser falls back to the boot name in lower case.
  write_file(dir.path() / "lib" / "user" / "c" / "cBoot1", "tolmuser: \n");
  write_file(dir.path() / "lib" / "user" / "u" / "uboot1", kBase);
  // 91 is the wanted answer here: the set-up returned 0, and the user is neither tuser nor tu2.
  // That fits the boot name in lower case, for which the file was just written.
  EXPECT_EQ(run({"empty", kBase, "IPC_BOOT_USER=Boot1", 2, "1200", "", 91, "-"}), 91);
}

TEST_F(UserSetup, DataLanguageOfTheUser) {
  // The entry for de has a leading blank, which is accepted. fr has status "+", and that is not
  // enough for a user's language, so its row expects result 1.
  write_file(dir.path() / "lib" / "data_langs", "# languages\nen:b\n de:a\npt_br:a\nfr:+\n");
  // The user files spell their codes in another case than data_langs does, so the match has to go
  // through the normalised form.
  std::string en = std::string(kBase) + "datalang: EN\n";
  std::string pt = std::string(kBase) + "datalang: pt_BR\n";
  std::string fr = std::string(kBase) + "datalang: fr\n";
  struct Row {
    const std::string* file;
    const char* env;
    int result;
    const char* report;
  } rows[] = {
      {&en, "QOR_USER=tuser;USERTEST_UNICODE=1", 0, "-"},
      {&pt, "QOR_USER=tuser;USERTEST_UNICODE=1", 0, "-"},
      {&fr, "QOR_USER=tuser;USERTEST_UNICODE=1", 1,
       "data language [fr   ] not found or not fully available"},
      {&en, "QOR_USER=tuser", 1, "Using multiple data languages requires Unicode mode"},
  };
  for (const Row& r : rows) {
    write_file(dir.path() / "lib" / "user" / "u" / "utuser", *r.file);
    EXPECT_EQ(run({"lang", nullptr, r.env, 6, "1200", "", r.result, r.report}), r.result)
        << *r.file;
    // The last row expects an error without Unicode mode, so the switch from the rows before must
    // not remain.
    qortest::unset_env("USERTEST_UNICODE");
  }
}

// ARGS: the directory GETCWD names. The mask and the working directory, in a
// process of its own (both are the process's).
QORTEST_CHILD(umask_cwd) {
  qortest::set_env("GETCWD", args[0]);
  qortest::set_env("BMASK", "022");
  // The mask starts from a known 0, so the value tested below does not depend on the shell that
  // started the test.
  al_user_sys_umask(0);
  char error[1100] = "";
  if (!al_set_umask_and_cwd(false, error)) return 10;
  if (al_user_sys_current_umask() != 026) return 11;  // ORed with BMASK and 6
  if (std::filesystem::current_path() != std::filesystem::path(args[0])) return 12;
  // With the absolute setting BMASK stands alone. The result is 07, where a merge with the 026 set
  // before would give 027.
  qortest::set_env("USE_BMASK_AS_ABSOLUTE", "1");
  qortest::set_env("BMASK", "07");
  if (!al_set_umask_and_cwd(false, error) || al_user_sys_current_umask() != 07) return 13;
  std::string missing = args[0] + "/missing";
  qortest::set_env("GETCWD", missing);
  if (al_set_umask_and_cwd(false, error)) return 14;
  // The message ends with the system's own reason, which differs between platforms, so the fixed
  // beginning is compared and the rest left open.
  std::string expected = "Changing to directory '" + missing + "' failed. The error is: ";
  if (std::string(error).rfind(expected, 0) != 0) return 15;
  return 0;
}

TEST(UserProcess, MaskAndWorkingDirectory) {
  qortest::TempDir dir;
  // The path is made canonical because the child compares it with current_path(), which has
  // symbolic links resolved. A linked temporary directory would otherwise look different.
  EXPECT_EQ(qortest::run_child("umask_cwd", {std::filesystem::canonical(dir.path()).string()}), 0);
}

TEST(UserProcess, UserVariables) {
  qortest::set_env("USER", "u1");
  qortest::set_env("QOR_USER", "q1");
  al_clear_user_vars();
  EXPECT_EQ(std::getenv("USER"), nullptr);
  EXPECT_EQ(std::getenv("QOR_USER"), nullptr);
  EXPECT_EQ(al_user_putenv("QOR_USER", "q2"), 0);
  EXPECT_STREQ(std::getenv("QOR_USER"), "q2");
  al_user_putenv("QOR_USER", "");
  // A name that holds "=" is refused, since the environment could not tell where the name ends.
  EXPECT_NE(al_user_putenv("BAD=NAME", "x"), 0);
}

// ---- data languages ------------------------------------------------------------------------

TEST(DataLangs, Normalisation) {
  // A code becomes exactly five characters: language in lower case, the part after "_" in upper
  // case, blanks at the end. "x_yZ" gives "x_YZ" and one blank, and "abcdefg" is cut to "abcde".
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {{"EN", "en   "}, {"pt_br", "pt_BR"},   {"De", "de   "},
              {"", "     "},   {"abcdefg", "abcde"}, {"x_yZ", "x_YZ "}};
  // Five characters and the closing NUL.
  char out[6];
  for (const Row& r : rows) {
    al_datalang_normalise(r.in, out);
    EXPECT_STREQ(out, r.out) << r.in;
  }
}

// A line has the form code:status, with "b" for the base language, which must occur exactly once.
// A fatal fault gives -1, while an unknown status skips its line and leaves a message behind.
TEST(DataLangs, GrammarAndOrder) {
  struct Row {
    const char* text;
    int result;
    bool fatal;
    const char* order;  // codes in order, "|" separated; or the error text
    int count;
  } rows[] = {
      {"en:+\nde:a\n\tnl:b\nfr:-\nES:a\n# x:b\n", 0, false, "en   |de   |nl   |fr   |es   ", 0},
      {"nl:b\n", 0, false, "nl   ", 1},
      {"nl:b\r\nde:a\r\n", 0, false, "nl   |de   ", 2},
      {"nl:b\nxx:q\nde:a\n", 0, false, "Invalid status q at language xx    in data_langs", 2},
      {"nl:b\nde:a:b\n", -1, true, "Invalid line in data_langs (format=lllll:s) line# 2:[de:a:b]",
       0},
      {"nl:b\nabcdef:a\n", -1, true, "line# 2:[abcdef:a]", 0},
      {"nl:b\nd1:a\n", -1, true, "line# 2:[d1:a]", 0},
      {"nl:b\n:a\n", -1, true, "line# 2:[:a]", 0},
      {"nl:b\nUND:a\n", -1, true, "Data Language 'und  ' not allowed", 0},
      {"nl:b\nde:b\n", -1, true, "Multiple base data languages defined in data_langs", 0},
      {"de:a\n", -1, true, "no base data language defined", 0},
      {"", -1, true, "no base data language defined", 0},
      {"nl:b\nde:a\nDE:+\n", -1, true, "duplicate data language [de   ]", 0},
  };
  for (const Row& r : rows) {
    // The parser fills a table that belongs to the process, so without the reset a row would meet
    // the languages of the row before.
    al_data_langs_reset();
    AlDataLangError error{};
    EXPECT_EQ(al_parse_data_langs(r.text, std::strlen(r.text), &error), r.result) << r.text;
    if (r.result != 0) {
      EXPECT_TRUE(error.fatal) << r.text;
      // The table gives a characteristic part of the message, so a search inside the text is
      // enough for the fatal rows.
      EXPECT_NE(std::string(error.text).find(r.order), std::string::npos) << error.text;
      continue;
    }
    // A text with result 0 is a warning. For "xx:q" the line is dropped and the other two
    // languages count, hence 2.
    if (error.text[0]) {
      EXPECT_FALSE(error.fatal);
      EXPECT_STREQ(error.text, r.order);
      EXPECT_EQ(data_lang_count(), r.count);
    }
  }
  // The first table row: base, then "a" in file order, then "+" and "-".
  al_data_langs_reset();
  const char* text = "en:+\nde:a\n\tnl:b\nfr:-\nES:a\n";
  ASSERT_EQ(al_parse_data_langs(text, std::strlen(text), nullptr), 0);
  std::string order;
  int index = 0;
  char code[6], status;
  while (data_lang_next(&index, code, &status) == 1) order += std::string(code) + status + "|";
  // The base language comes first though it is third in the text. de and es keep their file order,
  // and the "+" and "-" entries follow.
  EXPECT_EQ(order, "nl   b|de   a|es   a|en   +|fr   -|");
  // The count takes in the base and the two "a" languages, while the total also has the "+" and
  // "-" ones.
  EXPECT_EQ(data_lang_count(), 3);
  EXPECT_EQ(data_lang_total(), 5);
  EXPECT_EQ(data_lang_current(), 0);
  EXPECT_STREQ(data_lang_base_code(), "nl   ");
  // 63 is reserved for "und" and works without an entry in the table. 5 is the first index after
  // the five entries, 0 to 4, so it gives the error text.
  EXPECT_STREQ(data_lang_code(63), "und  ");
  EXPECT_STREQ(data_lang_code(5), "<erroneous language index>");
  EXPECT_STREQ(data_lang_code(-1), "<erroneous language index>");
  EXPECT_EQ(data_lang_index("UND"), 63);
  EXPECT_EQ(data_lang_index("Es"), 2);
  EXPECT_EQ(data_lang_index("it"), -1);
  // Selecting returns 1 for a code in the table, also for one with status "-", and 0 for an
  // unknown code.
  EXPECT_EQ(data_lang_select("fr"), 1);
  EXPECT_STREQ(data_lang_current_code(), "fr   ");
  EXPECT_EQ(data_lang_select("it"), 0);
  // The replacement changes what is displayed and leaves the code itself alone. A language without
  // a replacement displays its own code.
  data_lang_set_replacement(1, "de_ch");
  EXPECT_STREQ(data_lang_display_code(1), "de_CH");
  EXPECT_STREQ(data_lang_code(1), "de   ");
  EXPECT_STREQ(data_lang_display_code(2), "es   ");
}

TEST(DataLangs, NotConfigured) {
  al_data_langs_reset();
  // -1 means that no languages are configured, which a caller can tell apart from a count or an
  // index of 0.
  EXPECT_EQ(data_lang_count(), -1);
  EXPECT_EQ(data_lang_total(), -1);
  EXPECT_EQ(data_lang_current(), -1);
  int index = 0;
  EXPECT_EQ(data_lang_next(&index, nullptr, nullptr), -1);
}

// ARGS: root. Reads lib/data_langs, which must end the process.
QORTEST_CHILD(datalangs_abort) {
  set_qor_root(args[0].c_str());
  al_read_data_langs();
  // Reached just when reading did not end the process, so exit code 0 stands for "no abort".
  return 0;
}

TEST(DataLangs, ErrorsEndTheProcess) {
  const char* files[] = {"nl:b\nde:a:b\n", "nl:b\nund:a\n", "nl:b\nde:b\n", "de:a\n",
                         "nl:b\nde:a\nDE:a\n"};
  // A fatal error ends the process that reads the file, so each text needs a child and a root of
  // its own.
  for (const char* text : files) {
    qortest::TempDir dir;
    write_file(dir.path() / "lib" / "data_langs", text);
    int code = qortest::run_child("datalangs_abort", {dir.path().string()});
    EXPECT_NE(code, 0) << text;
    // A child that hangs also has a nonzero code, so the time-out is ruled out separately.
    EXPECT_NE(code, qortest::kChildTimedOut) << text;
  }
  // Without the file nothing ends.
  qortest::TempDir empty;
  EXPECT_EQ(qortest::run_child("datalangs_abort", {empty.path().string()}), 0);
}

// ---- the date codec -----------------------------------------------------------------------

TEST(DateCodec, Widths) {
  // The low 32 bits come first, big-endian, and the higher bits after them. With width 5,
  // 0x123456789 becomes 23 45 67 89 and then 01. Width 8 puts the high word last, also big-endian.
  // Width 4 drops the high bits and extends the sign on reading, so 0x80000000 comes back
  // negative.
  struct Row {
    int width;
    int64_t value;
    std::vector<unsigned char> bytes;
    int64_t decoded;
  } rows[] = {
      {5, 0x123456789LL, {0x23, 0x45, 0x67, 0x89, 0x01}, 0x123456789LL},
      {4, 0x123456789LL, {0x23, 0x45, 0x67, 0x89}, 0x23456789},
      {4, -1, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {4, 0x7FFFFFFF, {0x7F, 0xFF, 0xFF, 0xFF}, 0x7FFFFFFF},
      {4, 0x80000000LL, {0x80, 0x00, 0x00, 0x00}, -0x80000000LL},
      {5, 253402214400LL, {0xFF, 0xF2, 0xF0, 0x00, 0x3A}, 253402214400LL},
      {8,
       0x0102030405060708LL,
       {0x05, 0x06, 0x07, 0x08, 0x01, 0x02, 0x03, 0x04},
       0x0102030405060708LL},
      {8, -2, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}, -2},
      {7, 0x123456789LL, {0x23, 0x45, 0x67, 0x89}, 0x23456789},  // counts as 4
  };
  for (const Row& r : rows) {
    // The filler is not zero, so a byte written beyond the width shows up in the check of the byte
    // just after it.
    unsigned char out[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    al_encode_date(out, r.width, r.value);
    EXPECT_EQ(std::vector<unsigned char>(out, out + r.bytes.size()), r.bytes) << r.width;
    if (r.bytes.size() < 8) {
      EXPECT_EQ(out[r.bytes.size()], 0xAA) << "written past the width";
    }
    EXPECT_EQ(al_decode_date(out, r.width), r.decoded) << r.width;
  }
}

TEST(DateCodec, WidthAndMaximumFollowUtc40) {
  res_register_table(g_runtime_resources);
  // The value goes in through the resource setter, as the width and the largest date are worked
  // out from the resource. With utc40 on, the limit is 253402214400, which is 9999-12-31 00:00
  // UTC.
  res_set_by_name("utc40", g_runtime_resources, "0", 1, 0, 1);
  EXPECT_EQ(al_date_width(), 4);
  EXPECT_EQ(al_max_date(), 0x7FFFFFFF);
  res_set_by_name("utc40", g_runtime_resources, "yes", 1, 0, 1);
  EXPECT_EQ(al_date_width(), 5);
  EXPECT_EQ(al_max_date(), 253402214400LL);
  // The resource belongs to the process, so it goes back to "0" for later tests.
  res_set_by_name("utc40", g_runtime_resources, "0", 1, 0, 1);
}

// ---- values derived from the user's resources ---------------------------------------------

class Derived : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table must be registered before values are set by name. The hook then lets the tests see
    // what the setters report.
    res_register_table(g_runtime_resources);
    g_reports.clear();
    log_set_message_hook(capture);
  }
  void TearDown() override { log_set_message_hook(nullptr); }
  void set(const char* name, const char* value) {
    res_set_by_name(name, g_runtime_resources, value, 1, 0, 1);
  }
};

TEST_F(Derived, ExecPerms) {
  // The position decides the bit: a "1" in first place gives 1 and a "2" there gives 2, a "1" in
  // second place gives 4 and in third place 8. So "111" is 1 + 4 + 8 = 13, and "x11" is 12, as the
  // unknown first character adds nothing.
  struct Row {
    const char* text;
    int value;
  } rows[] = {{"1", 1},   {"2", 2},    {"3", 0}, {"11", 5}, {"111", 13},
              {"101", 9}, {"x11", 12}, {"", 0},  {"0", 0}};
  for (const Row& r : rows) {
    set("exec_perms", r.text);
    EXPECT_EQ(al_exec_perms(), r.value) << r.text;
    // The value must also land in g_res, as code may read it there and not through the function.
    EXPECT_EQ(g_res.exec_perms, r.value) << r.text;
  }
}

TEST_F(Derived, CompanyAccess) {
  set("usertype", "N");
  set("compauth", "000101");
  // compauth is read in groups of three digits, so "000101" means the companies 0 and 101. Numbers
  // outside the range, such as 1000 and -1, are refused.
  EXPECT_TRUE(al_company_allowed(0));
  EXPECT_TRUE(al_company_allowed(101));
  EXPECT_FALSE(al_company_allowed(1));
  EXPECT_FALSE(al_company_allowed(1000));
  EXPECT_FALSE(al_company_allowed(-1));
  EXPECT_STREQ(g_res.text[7], "000101") << "the text is kept";
  set("compauth", "12a");
  // The group is not a number, so nothing is added, and company 0 of the earlier value is gone as
  // well.
  EXPECT_TRUE(reported("resource compauth ('12a') is invalid"));
  EXPECT_FALSE(al_company_allowed(0)) << "a new value replaces the old set";
  set("compauth", "999x00");
  EXPECT_TRUE(al_company_allowed(999)) << "groups before the fault stay";
  // Cleared so that the report looked for next must come from the next value and not from the ones
  // before.
  g_reports.clear();
  set("compauth", "0000101");
  // "0000101" splits into 000, 010 and a lone 1. Companies 0 and 10 are allowed, and the rest is
  // reported.
  EXPECT_TRUE(reported("resource compauth ('0000101') is invalid")) << "a group cut short";
  EXPECT_TRUE(al_company_allowed(0));
  EXPECT_TRUE(al_company_allowed(10));
  set("usertype", "S");
  // Type S lets in company 5, which is not in the list.
  EXPECT_TRUE(al_company_allowed(5));
  set("usertype", "N");
  EXPECT_EQ(al_max_company(), 999);
  // The text form must follow the number when the extended range is switched on, from "999" to
  // "9999".
  EXPECT_STREQ(al_max_company_text(), "999");
  set("extended_company_range", "1");
  EXPECT_EQ(al_max_company(), 9999);
  EXPECT_STREQ(al_max_company_text(), "9999");
  set("extended_company_range", "0");
}

TEST_F(Derived, TerminalAuthorisation) {
  char* terminal = al_terminal_name();
  struct Row {
    const char* list;
    const char* terminal;
    // An empty list admits any terminal. Otherwise the whole name must match: "tty" and "tty22"
    // are refused though "tty2" is listed, and so is an empty name.
    int value;
  } rows[] = {{"", "tty1", 1},         {"tty1 tty2", "tty2", 1},  {"tty1\ttty2", "tty1", 1},
              {"tty1 tty2", "tty", 0}, {"tty1 tty2", "tty22", 0}, {"tty1", "", 0}};
  for (const Row& r : rows) {
    std::snprintf(terminal, AL_TERMINAL_NAME_SIZE, "%s", r.terminal);
    res_set(res_find("termauth", 0, g_runtime_resources, 0), r.list, 1, 1);
    EXPECT_EQ(al_termauth(), r.value) << r.list << " / " << r.terminal;
  }
  // The name is a buffer shared by the process, so it is left empty for later tests.
  terminal[0] = '\0';
}

TEST_F(Derived, StrictModeCheck) {
  res_register_table(g_user_resources);
  // Written straight into the structure, which leaves the resource setter out and gives the check
  // a value to correct.
  g_res_user.high_ascii_tolerance_strict_mode = 5;
  al_check_high_ascii_strict_mode();
  EXPECT_EQ(g_res_user.high_ascii_tolerance_strict_mode, 1);
  EXPECT_TRUE(
      reported("high_ascii_tolerance_strict_mode: Illegal value for resource "
               "high_ascii_tolerance_strict_mode: 5; value is reset to 1"));
  g_reports.clear();
  // 0 is a legal value, so the check must stay silent.
  g_res_user.high_ascii_tolerance_strict_mode = 0;
  al_check_high_ascii_strict_mode();
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(Derived, ProtectedVariables) {
  struct Row {
    const char* assignment;
    bool plain, with_root;
  } rows[] = {
      {"QOR_USER_SSO_CONTEXT_LOGIN=1", true, true},
      {"ipc_boot_user=x", true, true},
      {"IPC_BOOT_USER", true, true},
      {"QOR=c:\\q", false, true},
      {"qor_log=x", false, true},
      {"QOR_TMP=x", false, true},
      {"QORX=1", false, false},
      {"QOR_USER=x", false, false},
      {"IPC_BOOT_USERS=x", false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(al_env_is_protected_var(r.assignment, false), r.plain) << r.assignment;
    EXPECT_EQ(al_env_is_protected_var(r.assignment, true), r.with_root) << r.assignment;
  }
  qortest::set_env("IPC_BOOT_USER", "someone");
  al_clear_protected_vars();
  EXPECT_EQ(std::getenv("IPC_BOOT_USER"), nullptr);
}

// ARGS: capacity text ("-": none), then vrc_path values. Prints the list.
QORTEST_CHILD(vrc_paths) {
  res_register_table(g_runtime_resources);
  log_set_message_hook(capture);
  // The capacity has to be known before the first path arrives. "-" leaves it out, to provoke the
  // report about the order.
  if (args[0] != "-") res_set_by_name("n_vrc_path", g_runtime_resources, args[0].c_str(), 1, 0, 1);
  for (size_t i = 1; i < args.size(); ++i)
    res_set_by_name("vrc_path", g_runtime_resources, args[i].c_str(), 1, 0, 1);
  // Count, last digit of the capacity and reports are packed into one exit code, which must stay
  // below 256 to come back unchanged on POSIX systems.
  int code = al_vrc_path_count() * 10 + al_vrc_path_capacity() % 10;
  if (reported("resource n_vrc_path should be defined before vrc_path")) code += 100;
  if (reported("Too many or changed vrc_path entries, maximum 2 according to n_vrc_path"))
    code += 150;
  return code;
}

TEST(VrcPaths, CapacityOrderAndDuplicates) {
  // count * 10 + capacity % 10, + 100 for the order report, + 150 when full.
  EXPECT_EQ(qortest::run_child("vrc_paths", {"2", "a", "b", "a"}), 22);
  // The second "a" above was a duplicate and took no place, so the list stayed at two. Here "c" is
  // a third path: 2 * 10 + 2 + 150 = 172.
  EXPECT_EQ(qortest::run_child("vrc_paths", {"2", "a", "b", "c"}), 172);
  EXPECT_EQ(qortest::run_child("vrc_paths", {"-", "a"}), 110);
  qortest::set_env("PACKAGE_COMB", "pc1");
  // With PACKAGE_COMB set the paths are not taken, so both the count and the capacity digit are 0.
  EXPECT_EQ(qortest::run_child("vrc_paths", {"2", "a"}), 0);
  qortest::unset_env("PACKAGE_COMB");
}

// ---- date and currency formats -------------------------------------------------------------

class Formats : public ::testing::Test {
 protected:
  void SetUp() override {
    res_register_table(g_runtime_resources);
    g_reports.clear();
    log_set_message_hook(capture);
    // A line is a tag, a key and fields, each closed by "|". The A lines give a company its keys
    // in the order currency, date, time, UTC time, and these keys lead to the C, D, T and U lines.
    // Blanks and tabs before a tag are accepted, and the X line is there to be reported.
    const char* text =
        "A|001|EUR|DMY|HM|UTC1|\n"
        "A|002|USD|MDY|||\n"
        "  C|EUR|x|y|\n"
        "C|USD|$|9.999V,99|\n"
        "C|EURO|long||\n"
        "D|DMY|dd-mm-yyyy|short|\n"
        "\tD|MDY|mm/dd/yyyy|\n"
        "T|HM|hh:mm|\n"
        "U|UTC1|hh:mm:ss z|\n"
        "X|bad|\n";
    ASSERT_EQ(al_datecurr_set_text(text, std::strlen(text)), 0);
  }
  void TearDown() override {
    // Hook, table and the two resources outlast the test, so they are put back here.
    log_set_message_hook(nullptr);
    al_datecurr_reset();
    res_set_by_name("hide_format_errors", g_runtime_resources, "0", 1, 0, 1);
    res_set_by_name("force_point_as_currency_decimal_point", g_runtime_resources, "0", 1, 0, 1);
  }
};

TEST_F(Formats, FieldLookups) {
  // The load in SetUp reported this, and it still returned 0, so a bad line does not cost the rest
  // of the table.
  EXPECT_TRUE(reported("Invalid tag in datecurr (X)"));
  // Entry 0 is the first field after the key. A field that is empty or missing counts as not found
  // and leaves an empty string. The key must match as far as the next "|", so EU does not find
  // EUR, while "EUR|x" uses up the first field and entry 0 is then "y".
  struct Row {
    int type, entry;
    const char* key;
    int result;
    const char* out;
  } rows[] = {
      {UDF_CURRENCY, 0, "EUR", 0, "x"},
      {UDF_CURRENCY, 1, "EUR", 0, "y"},
      {UDF_CURRENCY, 2, "EUR", 1, ""},
      {UDF_CURRENCY, 9, "EUR", 1, ""},
      {UDF_CURRENCY, 0, "EURO", 0, "long"},
      {UDF_CURRENCY, 1, "EURO", 1, ""},
      {UDF_CURRENCY, 0, "EU", 1, ""},
      {UDF_DATE, 0, "MDY", 0, "mm/dd/yyyy"},
      {UDF_DATE, 1, "DMY", 0, "short"},
      {UDF_TIME, 0, "HM", 0, "hh:mm"},
      {UDF_UTC_TIME, 0, "UTC1", 0, "hh:mm:ss z"},
      {UDF_COMPANY_DEF, 3, "001", 0, "UTC1"},
      {UDF_COMPANY_DEF, 2, "002", 1, ""},
      {UDF_DATE, 0, "EUR", 1, ""},
      {UDF_CURRENCY, 0, "EUR|x", 0, "y"},
  };
  char out[AL_FORMAT_FIELD_MAX];
  for (const Row& r : rows) {
    EXPECT_EQ(get_format_entry(r.type, r.entry, r.key, out), r.result) << r.key << r.entry;
    EXPECT_STREQ(out, r.out) << r.key << r.entry;
  }
  // The company number becomes a key of three digits, so 1 finds "001". Company 3 has no A line
  // and gives 1.
  EXPECT_EQ(get_company_format_entry(out, 1), 0);
  EXPECT_STREQ(out, "EUR");
  EXPECT_EQ(get_company_date_entry(out, 2), 0);
  EXPECT_STREQ(out, "MDY");
  EXPECT_EQ(get_company_time_entry(out, 1), 0);
  EXPECT_STREQ(out, "HM");
  EXPECT_EQ(get_company_utc_entry(out, 1), 0);
  EXPECT_STREQ(out, "UTC1");
  EXPECT_EQ(get_company_format_entry(out, 3), 1);
}

TEST_F(Formats, TypedFormatsTakeTheCompanyKey) {
  char code[AL_FORMAT_FIELD_MAX], format[AL_FORMAT_FIELD_MAX];
  // Without a key the company's own is used: company 1 has EUR, whose entry 1 is "y". The key
  // comes back in code. The currency call takes code before format, and the date and time calls
  // below take them the other way round.
  EXPECT_EQ(get_currency_format(1, 1, nullptr, code, format), 0);
  EXPECT_STREQ(code, "EUR");
  EXPECT_STREQ(format, "y");
  // A key from the caller goes before the company's EUR. An empty key, as in the UTC call below,
  // counts as none.
  EXPECT_EQ(get_currency_format(1, 1, "USD", code, format), 0);
  EXPECT_STREQ(format, "9.999V,99");
  EXPECT_EQ(get_date_format(2, 0, nullptr, format, code), 0);
  EXPECT_STREQ(format, "mm/dd/yyyy");
  EXPECT_EQ(get_time_format(1, 0, nullptr, format, code), 0);
  EXPECT_STREQ(format, "hh:mm");
  EXPECT_EQ(get_utc_time_format(1, 0, "", format, code), 0);
  EXPECT_STREQ(format, "hh:mm:ss z");
  EXPECT_EQ(get_time_format(2, 0, nullptr, format, code), 1) << "company 2 has no time key";
  res_set_by_name("force_point_as_currency_decimal_point", g_runtime_resources, "1", 1, 0, 1);
  EXPECT_EQ(get_currency_format(1, 1, "USD", code, format), 0);
  // The stored "9.999V,99" is rewritten on its way out: the point before the V becomes a comma and
  // the comma after it a point.
  EXPECT_STREQ(format, "9,999V.99");
}

// The V marks where the decimals start, and the separator beside it tells which sign is the
// decimal one. "9.999,V99" has it before the V and becomes "9,999.V99". Texts without a V, without
// a separator next to it or without enough digits come back unchanged.
TEST_F(Formats, ForcePointRewrite) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {{"9.999V,99", "9,999V.99"},
              {"9T999V.99", "9,999V.99"},
              {"9,999VD99", "9,999V.99"},
              {"9.999,V99", "9,999.V99"},
              {"999V99", "999V99"},
              {"9.99", "9.99"},
              {"V.", "V."},
              {"D.V9", "D.V9"},
              {"", ""}};
  for (const Row& r : rows) {
    // The rewrite works in place, so the text is copied out of the literal first.
    char text[32];
    std::snprintf(text, sizeof text, "%s", r.in);
    al_force_point(text);
    EXPECT_STREQ(text, r.out) << r.in;
  }
}

TEST_F(Formats, Reports) {
  char out[AL_FORMAT_FIELD_MAX];
  g_reports.clear();
  EXPECT_EQ(get_format_entry(UDF_CURRENCY, 0, "GBP", out), 1);
  EXPECT_TRUE(
      reported("get_format_entry: get_format_entry pattern UDF_CURRENCY 'GBP' entry 0 not found"));
  g_reports.clear();
  res_set_by_name("hide_format_errors", g_runtime_resources, "1", 1, 0, 1);
  // With hide_format_errors on, a key that is not found gives the same result 1 but no message.
  EXPECT_EQ(get_format_entry(UDF_DATE, 0, "YMD", out), 1);
  EXPECT_TRUE(g_reports.empty());
  // This message comes in spite of the hiding, because no C line exists for GBP, the first three
  // characters of the key. EURZ further down stays silent, as EUR does have lines.
  EXPECT_EQ(get_format_entry(UDF_CURRENCY, 0, "GBPX", out), 1);
  EXPECT_TRUE(
      reported("get_format_entry pattern UDF_CURRENCY 'GBPX' entry 0, format code GBP not found"));
  g_reports.clear();
  EXPECT_EQ(get_format_entry(UDF_CURRENCY, 3, "EURZ", out), 1);
  EXPECT_TRUE(g_reports.empty()) << "EUR has C lines";
  EXPECT_EQ(get_format_entry(4, 0, "x", out), 1);
  EXPECT_TRUE(reported("datecurr: date/currency code UDF_UNKNOWN x not filled"));
  EXPECT_STREQ(udf_type_name(9), "UDF_UTC_TIME");
  // An empty table is reported too while errors are hidden, since the resource is still "1" here.
  al_datecurr_reset();
  EXPECT_EQ(get_format_entry(UDF_CURRENCY, 0, "EUR", out), 1);
  EXPECT_TRUE(reported("date/currency code UDF_CURRENCY EUR not filled"));
}

TEST(DatecurrFile, PrivateTableFromTheRoot) {
  qortest::TempDir dir;
  set_qor_root(dir.path().string().c_str());
  // No file exists yet, so the load gives -1.
  EXPECT_EQ(al_datecurr_load(), -1);
  write_file(dir.path() / "lib" / "datecurr", "C|EUR|x|y|\r\nD|DMY|dd-mm-yyyy|\r\n");
  ASSERT_EQ(al_datecurr_load(), 0);
  // Without shared memory the table belongs to this process, and the lookups work the same way.
  EXPECT_FALSE(al_datecurr_shared());
  char out[AL_FORMAT_FIELD_MAX];
  EXPECT_EQ(get_format_entry(UDF_CURRENCY, 1, "EUR", out), 0);
  EXPECT_STREQ(out, "y");
  EXPECT_EQ(get_format_entry(UDF_DATE, 0, "DMY", out), 0);
  EXPECT_STREQ(out, "dd-mm-yyyy");
  al_datecurr_reset();
}

#ifdef _WIN32
// ---- the shared table under Wine ---------------------------------------------------------------

constexpr unsigned long kDataSize = 256 * 1024;

void* free_address() {
  // Reserving four times the size finds a free stretch of 1 MB, and the address returned lies 256
  // KB inside it, with room on both sides. The release leaves the range unowned, so the address
  // should be used at once. MEM_RELEASE requires a size of 0.
  void* p = VirtualAlloc(nullptr, 4 * kDataSize, MEM_RESERVE, PAGE_NOACCESS);
  VirtualFree(p, 0, MEM_RELEASE);
  return static_cast<char*>(p) + kDataSize;
}

uint32_t slot9() {
  // The slot has three states: 0 for empty, 0xFFFFFFFF for a loader at work, and any other value
  // for a published table. A missing segment also reads as 0.
  auto* d = static_cast<const ShmHeader*>(shm_data_segment());
  return d ? d->slots[SHM_SLOT_DATECURR] : 0;
}

// ARGS: root, the expected field 1 of C|EUR, "shared" or "private". Links,
// loads and looks up; 0 when all is as expected.
QORTEST_CHILD(datecurr_reader) {
  set_qor_root(args[0].c_str());
  shm_key_reset();
  g_reports.clear();
  log_set_message_hook(capture);
  // Linking comes before the load, which can use the shared table just when the segments are
  // there. Each step has its own exit code, so a failure names its place.
  if (shm_link(nullptr) != 0) return 10;
  if (al_datecurr_load() != 0) return 11;
  if (al_datecurr_shared() != (args[2] == "shared")) return 12;
  char out[AL_FORMAT_FIELD_MAX];
  if (get_format_entry(UDF_CURRENCY, 1, "EUR", out) != 0 || args[1] != out) return 13;
  // A private table is right just when the reader waited for the busy slot and gave up, and the
  // message proves that it did.
  if (args[2] == "private" && !reported("was not published within 200 ms")) return 14;
  return 0;
}

// ARGS: root. Marks the slot busy as a loader does and dies before it
// publishes.
QORTEST_CHILD(datecurr_dying_loader) {
  set_qor_root(args[0].c_str());
  shm_key_reset();
  if (shm_link(nullptr) != 0) return 10;
  auto* d = static_cast<ShmHeader*>(shm_data_segment());
  // The lock covers the change of the slot and is given back before the process dies. What stays
  // behind is a busy slot and not a held lock.
  shm_lock();
  d->slots[SHM_SLOT_DATECURR] = 0xFFFFFFFFu;
  shm_unlock();
  // TerminateProcess ends the process without any clean-up that could free the slot. The test
  // expects its code 3, and the return is never reached.
  TerminateProcess(GetCurrentProcess(), 3);
  return 0;
}

TEST(DatecurrShared, ProcessesShareOneTable) {
  qortest::TempDir dir;
  std::filesystem::create_directories(dir.path() / "lib");
  set_qor_root(dir.path().string().c_str());
  shm_key_reset();
  // The segments belong to the test process, which outlives the children, so the table stays there
  // between their runs.
  ASSERT_TRUE(shm_create_segments(free_address(), kDataSize, 1, 7));
  std::string root = dir.path().string();
  auto file = dir.path() / "lib" / "datecurr";
  write_file(file, "A|001|EUR|\nC|EUR|x|first|\n");
  EXPECT_EQ(qortest::run_child("datecurr_reader", {root, "first", "shared"}), 0);
  // The first child has ended, and its table must still be in the slot, neither empty nor busy.
  uint32_t published = slot9();
  EXPECT_NE(published, 0u);
  EXPECT_NE(published, 0xFFFFFFFFu);
  EXPECT_EQ(qortest::run_child("datecurr_reader", {root, "first", "shared"}), 0);
  EXPECT_EQ(slot9(), published) << "the second process uses the published table";

  // A changed file is loaded and published again.
  write_file(file, "A|001|EUR|\nC|EUR|x|second|\n");
  // The time is moved on by ten seconds because two quick writes can get the same stamp, and the
  // change would then depend on the resolution of the file system.
  std::filesystem::last_write_time(
      file, std::filesystem::last_write_time(file) + std::chrono::seconds(10));
  EXPECT_EQ(qortest::run_child("datecurr_reader", {root, "second", "shared"}), 0);
  EXPECT_NE(slot9(), published);

  // A loader that died while the slot was busy: the next process waits no
  // longer than the bound, works with a table of its own and frees the
  // slot, so the one after it publishes again.
  EXPECT_EQ(qortest::run_child("datecurr_dying_loader", {root}), 3);
  EXPECT_EQ(slot9(), 0xFFFFFFFFu);
  // The bound is shortened through the environment, which the child inherits. The reader checks
  // for the same 200 ms in the message.
  qortest::set_env("DATECURR_WAIT_MS", "200");
  EXPECT_EQ(qortest::run_child("datecurr_reader", {root, "second", "private"}), 0);
  qortest::unset_env("DATECURR_WAIT_MS");
  EXPECT_EQ(slot9(), 0u);
  EXPECT_EQ(qortest::run_child("datecurr_reader", {root, "second", "shared"}), 0);
  EXPECT_NE(slot9(), 0u);
  shm_destroy(nullptr);
}
#endif

}  // namespace
