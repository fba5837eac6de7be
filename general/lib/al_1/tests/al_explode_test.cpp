// The file-name explode: candidates of every kind from small definition
// files, the key fallback, the dynamic path elements, the reports and the
// streams opening through it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_explode.h"
#include "al_log.h"
#include "al_misc.h"
#include "al_resource.h"
#include "al_stream.h"
#include "al_user.h"
#include "qortest.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_reports;

int capture(const char*, int, const char* function, int, const char* text) {
  g_reports.push_back(std::string(function) + ": " + text);
  return 0;
}

std::vector<std::string> candidates(const std::string& name, const char* context = "test") {
  std::vector<std::string> out;
  ExplodeState st;
  std::memset(&st, 0, sizeof st);
  char buffer[1024];
  for (int next = 0; _explode_fname(&st, name.c_str(), context, buffer, sizeof buffer, next);
       next = 1) {
    out.push_back(buffer);
    if (out.size() > 32) break;
  }
  return out;
}

const char* g_dyn_value = nullptr;

// A root with the release's marker and the definition files of the tests.
class Explode : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "lib");
    std::ofstream(dir.path() / "lib" / "tabledef6.2") << "";
    set_qor_root(dir.path().string().c_str());
    set_qor_rem("");
    std::snprintf(g_res.pacc, sizeof g_res.pacc, "%s", "b40");
    g_res.compnr = 5;
    explode_reset_tables();
    g_reports.clear();
    log_set_message_hook(capture);
    set_dyn_path_callback([] { return g_dyn_value; });
    g_dyn_value = nullptr;
  }
  void TearDown() override {
    log_set_message_hook(nullptr);
    set_dyn_path_callback(nullptr);
    explode_reset_tables();
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir.path() / name, std::ios::binary) << text;
  }
  std::string root() const { return dir.path().string(); }
  qortest::TempDir dir;
};

TEST_F(Explode, CandidatesOfEachKind) {
  write("lib/fd6.2.b40",
        "# the tools\n"
        "otd:/e1/app:/e1/std\n"
        "ftd,mtd:/f1:/f2\n"
        "btd:/b1\n"
        "ptd:/s1:/s2\n"
        "dtd:/d1:/d2\n"
        "xtd:c:\\e1\\app:#:/x/__SKIPDIR__\n"
        "?zz:/q\n"
        "ohx:hostx!\n"
        "o:/oq1\n"
        "*:/star\n"
        "no colon here\n");
  write("lib/fd6.2.tx", "otd:/tx\n");
  write("lib/auditdef6.2", "ds:005:/five:/five2\nds:*:/any\n");
  struct Case {
    const char* name;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"F_OBJ:otdsls4101", {"/e1/app/otdsls/osls4101", "/e1/std/otdsls/osls4101"}},
      {"F_OBJ:otdsls4101   ", {"/e1/app/otdsls/osls4101", "/e1/std/otdsls/osls4101"}},
      // A debug object: "r" becomes "o", the last letter the suffix.
      {"F_OBJ:rtdsls4101x.dbg", {"/e1/app/otdslsx/osls4101x.dbg", "/e1/std/otdslsx/osls4101x.dbg"}},
      {"F_OBJ:rtdsls4101x", {"/e1/app/otdslsx/osls4101x", "/e1/std/otdslsx/osls4101x"}},
      // Forms and menus: the language suffix "2", or the 16th character.
      {"F_FORM:ftdsls4101m", {"/f1/ftdsls2/fsls4101m2", "/f2/ftdsls2/fsls4101m2"}},
      {"F_FORM:ftdsls4101m0000e", {"/f1/ftdslse/fsls4101m0000e", "/f2/ftdslse/fsls4101m0000e"}},
      {"F_MENU:mtdsls4101", {"/f1/mtdsls2/msls41012", "/f2/mtdsls2/msls41012"}},
      {"F_ADDF:btdsls4101", {"/b1/btdsls/bsls4101"}},
      {"F_SRC:ptdsls4101", {"/s1/ptdsls/psls4101", "/s2/ptdsls/psls4101"}},
      {"F_BRDD:dtdsls4101", {"/d1/dtdsls/dtdsls4101"}},  // the first element only
      // The company number for "#"; "__SKIPDIR__" elements are left out.
      {"{cnum=5}F_SRC:xtdabc", {"c:\\e1\\app/xtdabc/xabc", "005/xtdabc/xabc"}},
      {"{cnum=12}F_SRC:xtdabc", {"c:\\e1\\app/xtdabc/xabc", "012/xtdabc/xabc"}},
      // Audit files: a company of their own, "|*" after it; a 9-character
      // name loses its first character.
      {"{cnum=5}F_AUD:tdsls4101", {"/five/adsls4/adsls4101005.inf"}},
      {"{cnum=7}F_AUD:tdsls4101", {"/any/adsls4/adsls4101007.inf"}},
      // Key fallback: "?" and the two next characters, the first letter, "*".
      {"F_OBJ:ozzabc", {"/q/ozzabc/oabc"}},
      {"F_OBJ:oqqq", {"/oq1/oqqq/oq"}},
      {"F_SRC:kkk", {"/star/kkk/k"}},
      // A directory that is only "host!": exploded again on that host.
      {"F_OBJ:ohxabc", {"hostx!{package=b40}F_OBJ:ohxabc"}},
      {"F_FORM:ohxabc", {"hostx!{package=b40}F_FORM:ohxabc         2"}},
      // A package of its own.
      {"{package=tx}F_OBJ:otdsls4101", {"/tx/otdsls/osls4101"}},
      // Plain names, alternatives, a logical name on another host.
      {"lib/a;lib/b", {"lib/a", "lib/b"}},
      {"lib/a; ;F_BRDD:dtdx", {"lib/a", "/d1/dtdx/dtdx"}},
      {"host1!F_OBJ:otdsls4101", {"host1!F_OBJ:otdsls4101"}},
      {"F_OBJ:/abs/otd1", {"/abs/otd1"}},  // a path already
      {"{nolog}{nofdlog}lib/c", {"lib/c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(candidates(c.name), c.expected);
  }
  // Running out of candidates of a logical name is the missing definition
  // the caller may report; nothing is an error.
  for (const std::string& r : g_reports) EXPECT_EQ(r.find("Error during"), std::string::npos) << r;
  char out[256];
  ASSERT_EQ(explode_audit(5, "tdsls4101", out, sizeof out), 1);
  EXPECT_STREQ(out, "/five/adsls4/adsls4101005.inf");
}

// Keys for the file user come first; a company number comes from the
// runtime when the name gives none.
QORTEST_CHILD(explode_user_keys) {
  qortest::set_env("QOR_USER", "jan");
  if (!al_init_users(false) || std::strcmp(al_file_user(), "jan") != 0) return 10;
  std::snprintf(g_res.pacc, sizeof g_res.pacc, "%s", "b40");
  g_res.compnr = 9;
  set_qor_root(args[0].c_str());
  auto first = [](const char* name) {
    auto c = candidates(name);
    return c.empty() ? std::string() : c.front();
  };
  if (first("F_OBJ:otdsls4101") != "/user/jan/otdsls/osls4101") return 11;
  if (first("F_OBJ:otdabc") != "/all/otdabc/oabc") return 12;  // not jan's key
  if (first("F_OBJ:opp") != "/other/opp/o") return 13;         // "{piet}" lines are piet's
  if (first("F_AUD:xy") != "/jan009/axy/axy009.inf") return 14;
  return 0;
}

TEST_F(Explode, UserAndCompanyKeysComeFirst) {
  write("lib/fd6.2.b40",
        "{jan,kees}otdsls:/user/jan\n"
        "otd:/all\n"
        "{piet}opp:/piet\n"
        "o:/other\n");
  write("lib/auditdef6.2", "xy:*:/all\n{jan}xy:*:/jan#\n");
  // "opp" with no key of its own for jan falls back to the first letter.
  EXPECT_EQ(qortest::run_child("explode_user_keys", {root()}), 0);
}

TEST_F(Explode, DynamicPathElements) {
  g_dyn_value = "{td,tc}cust:std{tg}std";
  char out[256];
  ASSERT_TRUE(get_dynamic_path_elements("otd", out, sizeof out));
  EXPECT_STREQ(out, "cust:std");
  ASSERT_TRUE(get_dynamic_path_elements("{jan}otg", out, sizeof out));
  EXPECT_STREQ(out, "std");
  EXPECT_FALSE(get_dynamic_path_elements("oxx", out, sizeof out));
  ASSERT_TRUE(
      expand_dynamic_path("/e1/${DYN_PATH_ELEMS}/src:/e1/std2", "cust:std", out, sizeof out));
  EXPECT_STREQ(out, "/e1/cust/src:/e1/std/src:/e1/std2");
  // One list for every package; broken values give none.
  struct Case {
    const char* value;
    const char* key;
    const char* expected;  // null: none
  };
  const Case cases[] = {
      {"a:b", "otd", "a:b"},       {"a{b", "otd", nullptr},   {"{td", "otd", nullptr},
      {"{td}", "otd", nullptr},    {"{t}x{td}y", "otd", "y"}, {"", "otd", nullptr},
      {"{td}x}y", "otd", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    g_dyn_value = c.value;
    bool found = get_dynamic_path_elements(c.key, out, sizeof out);
    EXPECT_EQ(found, c.expected != nullptr);
    if (c.expected && found) {
      EXPECT_STREQ(out, c.expected);
    }
  }
  // Through a definition file: rebuilt when the value changes; an element
  // that climbs is left out.
  write("lib/fd6.2.b40", "otd:/e1/${DYN_PATH_ELEMS}/src:/e1/std2\n");
  g_dyn_value = "{td,tc}cust:std{tg}std";
  EXPECT_EQ(candidates("F_OBJ:otdx"),
            (std::vector<std::string>{"/e1/cust/src/otdx/ox", "/e1/std/src/otdx/ox",
                                      "/e1/std2/otdx/ox"}));
  g_dyn_value = "../..:own";
  EXPECT_EQ(candidates("F_OBJ:otdx"),
            (std::vector<std::string>{"/e1/own/src/otdx/ox", "/e1/std2/otdx/ox"}));
  g_dyn_value = nullptr;
  EXPECT_EQ(candidates("F_OBJ:otdx"), (std::vector<std::string>{"/e1/std2/otdx/ox"}));
}

TEST_F(Explode, PathVariables) {
  qortest::set_env("EXPLODE_T_VAR", "val");
  const std::string pid = std::to_string(qortest::current_pid());
  const char* const pairs[] = {"Name=paired", nullptr};
  struct Case {
    const char* text;
    int flags;
    const char* const* pairs;
    int result;
    std::string expected;
  };
  const Case cases[] = {
      {"${QOR}/lib/a", 0, nullptr, 1, root() + "/lib/a"},
      {"/t/$$.x", 0, nullptr, 1, "/t/" + pid + ".x"},
      {"${EXPLODE_T_VAR}/x", 0, nullptr, 1, "val/x"},
      {"h!${QOR}/a:${EXPLODE_T_VAR}", 0, nullptr, 1, "h!${QOR}/a:val"},  // the remote side's
      {"/e1/${DYN_PATH_ELEMS}/src", 0, nullptr, 3, "/e1/${DYN_PATH_ELEMS}/src"},
      {"${EXPLODE_T_NONE}/x", 0, nullptr, 0, ""},
      {"${EXPLODE_T_NONE}/x", EXPAND_UNRESOLVED_EMPTY, nullptr, 1, "/x"},
      {"${QOR_REM}!/x", 0, nullptr, 0, ""},
      {"${NAME}/${EXPLODE_T_VAR}", EXPAND_UNRESOLVED_EMPTY, pairs, 1, "paired/"},
      {"${unclosed", 0, nullptr, 1, "${unclosed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char out[1024];
    EXPECT_EQ(expand_path_vars(out, c.text, sizeof out, c.flags, c.pairs), c.result);
    EXPECT_EQ(std::string(out), c.expected);
  }
  char small[8];
  EXPECT_EQ(expand_path_vars(small, "${QOR}/lib/a", sizeof small, 0, nullptr), 0);
  EXPECT_STREQ(small, "");
}

TEST_F(Explode, SopenTriesTheCandidatesAndRemembersTheOneThatOpened) {
  write("lib/fd6.2.b40", "otd:" + root() + "/first:" + root() + "/second\n");
  fs::create_directories(dir.path() / "second" / "otdsls");
  write("second/otdsls/osls4101", "object");
  STREAM* s = sopen("F_OBJ:otdsls4101", "r", 0);
  ASSERT_NE(s, nullptr);
  char line[16] = "";
  sgets(line, sizeof line, s, 0);
  sclose(s);
  EXPECT_STREQ(line, "object");
  std::string expected = root() + "/second/otdsls/osls4101";
  for (char& c : expected)
    if (c == '\\') c = '/';
  EXPECT_EQ(std::string(sopen_last_path_text()), expected);
  char found[1024];
  ASSERT_EQ(find_object("otdsls4101", found, sizeof found), 1);
  EXPECT_EQ(fs::path(found), dir.path() / "second" / "otdsls" / "osls4101");
  // No candidate opens: the stream layer says so, the explode reports the
  // missing definition.
  g_reports.clear();
  EXPECT_EQ(sopen("F_OBJ:otdmissing", "r", 0), nullptr);
  EXPECT_EQ(errno, ENOENT);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_NE(g_reports[0].find("No definition in definition file for sopen(F_OBJ:otdmissing, "),
            std::string::npos)
      << g_reports[0];
}

TEST_F(Explode, SilentAndReportedMisses) {
  write("lib/fd6.2.b40", "otd:/e1\n");
  struct Case {
    const char* name;
    int errno_before_last;  // -1: no candidate at all
    const char* report;     // null: silent
  };
  const Case cases[] = {
      {"{nolog}F_OBJ:oxxsls4101", -1, nullptr},
      {"F_OBJ:oxxsls4101", -1,
       "ctx: \nNo definition in definition file for ctx(F_OBJ:oxxsls4101, )"},
      {"{nofdlog}F_OBJ:oxxsls4101", -1, nullptr},
      {"F_OBJ:otdsls", ENOENT,
       "ctx: \nNo definition in definition file for ctx(F_OBJ:otdsls, /e1/otdsls/osls)"},
      {"lib/a", ENOENT, nullptr},
      {"lib/a", EEXIST, nullptr},
      {"lib/a", EIO, "ctx: \nError during ctx(lib/a, lib/a)"},
      {"{nosyslog}lib/a", EIO, nullptr},
      {"{nolog}lib/a", EIO, nullptr},
      // The logon password never shows.
      {":jan:secretsecretsecretsecretsecret12:env@host!/x", EIO,
       "ctx: \nError during ctx(:jan:********************************:env@host!/x, "
       ":jan:********************************:env@host!/x)"},
      // Refused options and names.
      {"{package=../../etc}F_OBJ:otdsls", -1,
       "ctx: \nError during ctx({package=../../etc}F_OBJ:otdsls, )"},
      {"{cnum=99999999999}F_OBJ:otdsls", -1,
       "ctx: \nError during ctx({cnum=99999999999}F_OBJ:otdsls, )"},
      {"F_BRDD:..", -1, "ctx: \nError during ctx(F_BRDD:.., )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_reports.clear();
    ExplodeState st;
    std::memset(&st, 0, sizeof st);
    char out[1024];
    int next = 0;
    if (c.errno_before_last >= 0) {
      ASSERT_EQ(_explode_fname(&st, c.name, "ctx", out, sizeof out, 0), 1);
      errno = c.errno_before_last;
      next = 1;
    }
    EXPECT_EQ(_explode_fname(&st, c.name, "ctx", out, sizeof out, next), 0);
    if (c.report) {
      ASSERT_EQ(g_reports.size(), 1u);
      EXPECT_EQ(g_reports[0], c.report);
    } else {
      EXPECT_TRUE(g_reports.empty()) << g_reports.front();
    }
  }
}

TEST_F(Explode, DefinitionFilesTakeHostileInput) {
  write("lib/fd6.2.b40", "otd:" + std::string(10000, 'x') + "\n?td:/ok\n" +
                             std::string("ot\0b:/nul\n", 10) +
                             "{unclosed:/u\notz:${EXPLODE_T_NONE}/z\n");
  EXPECT_EQ(candidates("F_OBJ:otdsls"), (std::vector<std::string>{"/ok/otdsls/osls"}));
  ASSERT_FALSE(g_reports.empty());
  EXPECT_NE(g_reports[0].find("Line 1 of lib/fd6.2.b40 is longer than 8192 characters"),
            std::string::npos);
  EXPECT_EQ(g_reports.size(), 2u);  // and the missing definition at the end
  EXPECT_TRUE(candidates("{nolog}F_OBJ:otzabc").empty());
  // A missing definition file is reported once.
  g_reports.clear();
  EXPECT_TRUE(candidates("{package=none}F_OBJ:otd").empty());
  EXPECT_TRUE(candidates("{package=none}F_OBJ:otd").empty());
  ASSERT_EQ(g_reports.size(), 3u);
  EXPECT_NE(g_reports[0].find("init filedev: Can not open '"), std::string::npos);
  EXPECT_NE(g_reports[0].find("lib/fd6.2.none' error 2"), std::string::npos);
  // Without a local file, a remote root holds the definitions.
  set_qor_rem("remhost");
  EXPECT_EQ(candidates("{package=far}F_OBJ:otdsls"),
            (std::vector<std::string>{"remhost!{package=far}F_OBJ:otdsls"}));
  set_qor_rem("");
  // An alternative longer than a path, and a candidate that does not fit
  // the caller's buffer, give no cut name.
  EXPECT_TRUE(candidates(std::string(3000, 'a')).empty());
  ExplodeState st;
  std::memset(&st, 0, sizeof st);
  char out[8];
  EXPECT_EQ(_explode_fname(&st, "{nolog}lib/long/name;x", "t", out, sizeof out, 0), 1);
  EXPECT_STREQ(out, "x");
}

TEST_F(Explode, MakeDirectories) {
  std::string base = root() + "/made";
  EXPECT_EQ(al_mkdirs(""), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(al_mkdirs((base + "/a/b/c").c_str()), 1);
  EXPECT_TRUE(fs::is_directory(dir.path() / "made" / "a" / "b" / "c"));
  EXPECT_EQ(al_mkdirs((base + "/a/b").c_str()), 0);
  write("made/file", "x");
  EXPECT_EQ(al_mkdirs((base + "/file").c_str()), -1);
  EXPECT_EQ(al_mkdirs((base + "/file/sub").c_str()), -1);
  EXPECT_EQ(al_mkdir_mode((base + "/m").c_str(), 0700), 0);
  EXPECT_TRUE(fs::is_directory(dir.path() / "made" / "m"));
  char buffer[16];
  EXPECT_EQ(al_strlcpy_next(buffer, "abcdef", 3), buffer + 4);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_TRUE(al_is_drive_path("c:\\x"));
  EXPECT_TRUE(al_is_drive_path("Z:/"));
  EXPECT_FALSE(al_is_drive_path("c:x"));
  EXPECT_FALSE(al_is_drive_path("/c:/"));
}

}  // namespace
