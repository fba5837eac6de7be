// The porting set: the info file, the Development Tools version decision,
// the local-time presets, the message variables and event codes; under Wine
// the event configuration file, the open security attributes and the login
// name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "al_envpath.h"
#include "al_porting.h"
#include "al_resource.h"
#include "al_stream_int.h"
#include "qortest.h"

#ifdef _WIN32
#include <windows.h>

#include "al_secattr.h"
#endif

namespace {

// An environment root with the info file and the release's tabledef.
struct Root {
  qortest::TempDir dir;
  // The release is carried by the name of the tabledef file, whose content is empty. The cached
  // info is dropped last, so the next read comes from this root and not from that of an earlier
  // test.
  explicit Root(const std::string& info, const char* release = "6.2") {
    std::filesystem::create_directories(dir.path() / "lib" / "install");
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the root is set.
    std::ofstream(dir.path() / "lib" / "install" / "TolmERPServer.info") << info;
    std::ofstream(dir.path() / "lib" / (std::string("tabledef") + release)) << "";
    set_qor_root(dir.path().string().c_str());
    ps_forget_info();
  }
};

TEST(PsInfo, KeysMatchWithBlanksAndAnyCase) {
  Root root(
      "# comment\n  environment =  My Env\r\nTolmVersion=2\nInstallableUnitIs64Bit = 1\n"
      "Key without value\n" +
      std::string(2000, 'x') + "\nlast = 5");
  char value[64];
  // Blanks around the key and the value and the carriage return at the line end are left out of
  // the match and the result.
  EXPECT_TRUE(ps_info_value("Environment", nullptr, value, sizeof value));
  EXPECT_STREQ(value, "My Env");
  EXPECT_TRUE(ps_info_value("ENVIRONMENT", root.dir.path().string().c_str(), value, sizeof value));
  EXPECT_STREQ(value, "My Env");
  EXPECT_FALSE(ps_info_value("Key", nullptr, value, sizeof value));  // no "="
  EXPECT_TRUE(ps_info_value("last", nullptr, value, sizeof value));  // after the overlong line
  EXPECT_STREQ(value, "5");
  // A value that does not fit is cut and still counts as found: four bytes hold "My " and the NUL.
  EXPECT_TRUE(ps_info_value("Environment", nullptr, value, 4));
  EXPECT_STREQ(value, "My ");
  int is64 = 0;
  EXPECT_TRUE(ps_read_info(nullptr, value, sizeof value, &is64));
  EXPECT_EQ(is64, 1);
  EXPECT_EQ(ps_product_version(), 2);
}

TEST(PsVersion, ToolsVersionDecision) {
  Root root("TolmVersion = 2\n");
  // The flags build up with the version: tt7.1 sets only f71, tt7.3 adds f73, and tt7.6 adds f76.
  // The name ttc50 is current without setting one of them, and a refused version leaves all four
  // at 0.
  struct Row {
    const char* version;
    bool valid;
    int current, f71, f73, f76;
  } rows[] = {
      {"tt7.3_a", true, 1, 1, 1, 0}, {"tt7.1_b", true, 1, 1, 0, 0}, {"tt7.6_a", true, 1, 1, 1, 1},
      {"tt8.0_a", true, 1, 1, 1, 1}, {"tt11.1", true, 1, 1, 1, 1},  {"tt10.1", false, 0, 0, 0, 0},
      {"tt6.2", false, 0, 0, 0, 0},  {"ttc50", true, 1, 0, 0, 0},   {"ttb40", false, 0, 0, 0, 0},
      {"ttz99", false, 0, 0, 0, 0},  {"Install", true, 1, 1, 1, 0}, {"other", true, 1, 1, 1, 0},
  };
  for (const Row& r : rows) {
    // Each row starts from reset flags, so the order of the rows does not matter; ttb40 reads 0
    // although ttc50 before it set the current flag.
    EXPECT_EQ(ps_reset_and_determine(r.version), r.valid) << r.version;
    EXPECT_EQ(ps_flag_current_tools(), r.current) << r.version;
    EXPECT_EQ(ps_flag_71(), r.f71) << r.version;
    EXPECT_EQ(ps_flag_73(), r.f73) << r.version;
    EXPECT_EQ(ps_flag_76(), r.f76) << r.version;
  }
}

// A release of 6.1 in a process of its own (the release is found once).
QORTEST_CHILD(ps_release_61) {
  // Each check returns a code of its own, so the child's exit code names the one that failed; 0
  // means that they passed.
  Root root("", "6.1");
  if (!ps_reset_and_determine("ttb40")) return 10;   // the oldest tools, no flags
  if (ps_reset_and_determine("tt7.3_a")) return 11;  // needs 6.2
  if (ps_reset_and_determine("ttc50")) return 12;    // current tools need 6.2
  return 0;
}

TEST(PsVersion, ReleaseMustMatch) { EXPECT_EQ(qortest::run_child("ps_release_61"), 0); }

QORTEST_CHILD(ps_generation_missing) {
  Root root("Environment = x\n", "6.1");
  // No TolmVersion and release 6.1: generation 1 keeps the flags off.
  if (!ps_reset_and_determine("Install")) return 20;
  // The same "Install" sets both flags in the table above, where the info file gives TolmVersion
  // 2.
  if (ps_flag_current_tools() || ps_flag_71()) return 21;
  return 0;
}

TEST(PsVersion, GenerationFromTheRelease) {
  EXPECT_EQ(qortest::run_child("ps_generation_missing"), 0);
}

// The hooks are lambdas without captures, so the state they read and change has to live outside
// the test body.
bool g_in_legacy = false;
int g_switched = 0;

QORTEST_CHILD(ps_legacy) {
  Root root("", "6.1");
  // The tools object as the definition file of the package combination
  // places it: <version directory>/ottiex/oiex1287.
  std::filesystem::create_directories(root.dir.path() / "application" / "ttb40" / "ottiex");
  std::ofstream(root.dir.path() / "application" / "ttb40" / "ottiex" / "oiex1287") << "x";
  // The file name joins the release and the package combination, and the line lists two
  // directories for ott. The first does not exist, so the search has to go on to the second, whose
  // last component is the expected "ttb40".
  std::ofstream(root.dir.path() / "lib" / "fd6.1.b40")
      << "ott:" << (root.dir.path() / "missing").string() << ":"
      << (root.dir.path() / "application" / "ttb40").string() << "\n";
  ps_set_package_combination("b40");
  std::snprintf(g_res.pacc, sizeof g_res.pacc, "%s", "b40");
  // The first hook tells whether legacy mode is on; the second switches it on and counts the
  // switches.
  ps_set_legacy_mode_hooks([] { return g_in_legacy; }, [] { ++g_switched, g_in_legacy = true; });
  if (std::strcmp(determine_tools_pVRC(), "ttb40") != 0) return 30;
  if (legacy_tools_compat() != 1 || g_switched != 1) return 31;
  // The second call finds legacy mode on already, so it gives the same answer and the counter
  // stays at 1.
  if (legacy_tools_compat() != 1 || g_switched != 1) return 32;  // once
  // The deciding preset answers 1 and is then replaced by the constant one.
  ps_localtime_deciding();
  if (ps_localtime_answer() != 1 || ps_localtime_answer() != 1) return 33;
  return ps_porting_set_check() == 1 ? 0 : 34;
}

TEST(PsVersion, OldestToolsSwitchToLegacyMode) { EXPECT_EQ(qortest::run_child("ps_legacy"), 0); }

QORTEST_CHILD(ps_no_package) {
  // Must end the process itself; if it returned, the child would exit with 0 and the test would
  // fail.
  determine_tools_pVRC();
  return 0;
}

TEST(PsVersion, NoPackageCombinationEndsTheProcess) {
  // An exit code of -1 reads as 255 where eight bits are kept and as 0xFFFFFFFF where 32 are; the
  // mask makes both 0xFF.
  EXPECT_EQ(qortest::run_child("ps_no_package") & 0xFF, 0xFF);
}

TEST(PsLocaltime, Presets) {
  ps_localtime_always();
  EXPECT_EQ(ps_localtime_answer(), 1);
  ps_localtime_never();
  EXPECT_EQ(ps_localtime_answer(), -1);
  // Setting a callback returns the one before it, which is put back after the check so that the
  // replacement does not stay installed.
  PsLocaltimeFn old = ps_set_localtime_callback([] { return 7; });
  EXPECT_EQ(ps_localtime_answer(), 7);
  ps_set_localtime_callback(old);
  ps_localtime_undecided();
  EXPECT_EQ(ps_localtime_answer(), 0);
  EXPECT_STREQ(ps_identity(5), "Intel");
}

TEST(MsgVar, EventCodesAndVariables) {
  char buf[256];
  // The last four digits are the number within the category; the rest is read as three base-32
  // digits with @ for 0 and A for 1. 10002 splits into 0, 0, 1 and 0002.
  EXPECT_STREQ(msgvar_event_code(buf, sizeof buf, 10002), "@@A0002");
  EXPECT_STREQ(msgvar_category_code(buf, sizeof buf, 1), "@@A");
  // One times 10240000, two times 320000 and three times 10000 give the letters A, B and C, with
  // 17 left over.
  EXPECT_STREQ(msgvar_event_code(buf, sizeof buf, 10240000L + 320000L * 2 + 10000L * 3 + 17),
               "ABC0017");
  EXPECT_EQ(msgvar_count(), 44);
  // The rows below read this context, so it has to be set before they are expanded.
  msgvar_set_context("src/file.cpp", 42, 2, 3, 10002, "kw", -1);
  struct Row {
    const char* spec;
    const char* value;
  } rows[] = {
      {"portset", "9.1a.01"},
      {"machineid", "Intel"},
      {"win", ""},
      {"source", "src/file.cpp"},
      {"line", "42"},
      {"line:%05d", "00042"},
      {"level", "ERROR"},
      {"level:%c", "E"},
      {"level:%d", "3"},
      {"event", "@@A0002"},
      {"category", "@@A"},
      {"evnum", "0002"},
      {"keyword", "kw"},
      {"uid", "0"},
      {"errno", "2"},
      {"filter", "${filter: invalid scope}"},
      {"oldfile", "${oldfile: invalid scope}"},
      {"source:%8s", "src/file.cpp"},
      {"machineid:%8s", "   Intel"},
      // Formats that could run away are not used.
      {"machineid:%999999999s", "Intel"},
      {"machineid:%s%s", "Intel"},
      {"machineid:%n", "Intel"},
      {"line:%*d", "42"},
      {"date:%Y", nullptr},
      {"NO_SUCH_VARIABLE_EVER", ""},
  };
  for (const Row& r : rows) {
    msgvar_expand(buf, sizeof buf, r.spec);
    // A null value marks text that changes with the date; only its length of four, a year, is
    // compared.
    if (r.value)
      EXPECT_STREQ(buf, r.value) << r.spec;
    else
      EXPECT_EQ(std::strlen(buf), 4u) << r.spec;
  }
  // With a count of 44 the ids 44 and -1 lie just outside the range at either end, and the answer
  // names the bad id.
  EXPECT_STREQ(msgvar_value(buf, sizeof buf, nullptr, 44), "Unknown varId 44");
  EXPECT_STREQ(msgvar_value(buf, sizeof buf, nullptr, -1), "Unknown varId -1");
  // Only the first nine characters are compared, as the text after the bracket depends on the
  // system.
  EXPECT_EQ(std::strncmp(msgvar_expand(buf, sizeof buf, "errnostr"), "Errno 2 (", 9), 0);
  // The second context shows the fallbacks: a null source reads as "<Unknown>", as does the
  // keyword with 5 as the last argument, and error 0 has no text in brackets.
  msgvar_set_context(nullptr, 0, 0, 9, 0, "kw", 5);
  EXPECT_STREQ(msgvar_expand(buf, sizeof buf, "keyword"), "<Unknown>");
  EXPECT_STREQ(msgvar_expand(buf, sizeof buf, "source"), "<Unknown>");
  EXPECT_STREQ(msgvar_expand(buf, sizeof buf, "errnostr"), "Errno 0");
  qortest::set_env("QOR_MSGVAR_TEST", "from the environment");
  EXPECT_STREQ(msgvar_expand_global("QOR_MSGVAR_TEST"), "from the environment");
  qortest::unset_env("QOR_MSGVAR_TEST");
}

#ifdef _WIN32
TEST(EvConf, ProfileFileWithItsIniName) {
  qortest::TempDir dir;
  std::filesystem::create_directories(dir.path() / "lib");
  std::ofstream(dir.path() / "lib" / "events.ini") << "[Mail]\nserver = smtp.example\n";
  set_qor_root(dir.path().string().c_str());
  char out[64];
  // The three spellings must lead to the one file events.ini: the extension is added when it is
  // absent and not doubled when present in either case.
  for (const char* name : {"events", "events.INI", "events.ini"}) {
    evconf_set_name(name);
    evconf_read_setting("Mail", "server", out, sizeof out);
    EXPECT_STREQ(out, "smtp.example") << name;
  }
  evconf_read_setting("Mail", "missing", out, sizeof out);
  EXPECT_STREQ(out, "");
  // Null brings back the default name, which also keeps the name set here from reaching later
  // tests.
  evconf_set_name(nullptr);
  char path[512];
  EXPECT_NE(std::string(evconf_path(path, sizeof path)).find("/lib/evconf.ini"), std::string::npos);
}

TEST(WinSec, OpenAttributesAndLoginName) {
  SECURITY_ATTRIBUTES sa{};
  SECURITY_DESCRIPTOR sd{};
  ASSERT_EQ(init_open_security_attributes(&sa, &sd), 1);
  // Twelve bytes is the size of the structure in a 32-bit process: a length, a pointer and a flag
  // of four bytes each.
  EXPECT_EQ(sa.nLength, 12u);
  EXPECT_FALSE(sa.bInheritHandle);
  BOOL present = FALSE, defaulted = FALSE;
  // Starts out non-null, so that the null found below must have been written by the call. A DACL
  // that is present but null is the open case, unlike a descriptor without one.
  PACL dacl = reinterpret_cast<PACL>(1);
  ASSERT_TRUE(GetSecurityDescriptorDacl(&sd, &present, &dacl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_EQ(dacl, nullptr);
  char name[321];
  EXPECT_NE(al_get_login_name(name), nullptr);
  EXPECT_GT(std::strlen(name), 0u);
}
#endif

}  // namespace
