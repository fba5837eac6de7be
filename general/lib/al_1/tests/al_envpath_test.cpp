// Environment paths and variables: the sources of the variable lookup (the
// registry under Windows, the process, lib/qor_vars, embedded values), the
// expansion rules, the variables file, the temporary-directory fallback
// chain with its reports, files opened under the root, the tools release
// and the system library path.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "al_env.h"
#include "al_envpath.h"
#include "al_log.h"
#include "al_stream.h"
#include "al_syslib.h"
#include "log_test_util.h"
#ifdef _WIN32
#include "al_reg.h"
#endif

namespace {

using logtest::set_env;
using logtest::unset_env;

std::vector<std::string> g_reports;
int capture(const char*, int, const char* function, int, const char* text) {
  g_reports.push_back(std::string(function) + ": " + text);
  return 0;
}

#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

std::string str(const char* text) { return text ? text : "<null>"; }

// ---- Lookup sources, each table in a fresh child ----

struct SourceCase {
  const char* name;
  bool prefer_registry;
  const char* value;  // null: not found
  int source;
};

// Checks ROWS in order; the mismatches go to standard error.
int check_sources(const std::vector<SourceCase>& rows) {
  int failures = 0;
  for (const SourceCase& c : rows) {
    int source = -1;
    const char* value = al_getenv_ex(c.name, c.prefer_registry, &source);
    if (str(value) != str(c.value) || source != c.source) {
      std::fprintf(stderr, "%s (prefer %d): got %s from %d, want %s from %d\n", c.name,
                   c.prefer_registry, str(value).c_str(), source, str(c.value).c_str(), c.source);
      ++failures;
    }
  }
  return failures;
}

#ifdef _WIN32
constexpr const char* kEnvName = "EnvPathTest";
#endif

// The registry side of the fixture: the environment's root and its
// Environment values.
void put_registry() {
#ifdef _WIN32
  al_set_env_name(kEnvName);
  al_reg_set_product_string(kEnvName, nullptr, "QOR", "C:\\envroot", AL_REG_VIEW32);
  const char* values[][2] = {{"ENVT_REG", "fromreg"},       {"ENVT_BOTH", "reg-both"},
                             {"ENVT_ROOTED", "%QOR%\\bin"}, {"QOR_U", "C:\\users\\u"},
                             {"ENVT_USER", "%QOR_U%\\cfg"}, {"ENVT_FILE", "reg-file"}};
  for (auto& v : values) al_reg_set_env_string("Environment", v[0], v[1]);
#endif
}

void remove_registry() {
#ifdef _WIN32
  al_set_env_name(kEnvName);
  al_reg_delete_env_key("Environment");
  al_reg_delete_env_key("");
  al_reg_delete_value(kEnvName, nullptr, "QOR", AL_REG_VIEW32);
#endif
}

// ARGS: the root. The plain lookup: process, then the variables file; the
// registry only when preferred.
QORTEST_CHILD(env_sources) {
  put_registry();
  set_qor_root(args[0].c_str());
  std::vector<SourceCase> rows = {
      {"ENVT_PROC", false, "fromproc", AL_ENV_SRC_PROCESS},
      {"ENVT_BOTH", false, "proc-both", AL_ENV_SRC_PROCESS},
      {"ENVT_FILE", false, "fromfile", AL_ENV_SRC_VARLIST},
      {"ENVT_FILEPROC", false, "fromproc2", AL_ENV_SRC_PROCESS},  // the file's value ignored
      {"ENVT_NONE", false, nullptr, 0},
      {"DS_AS", false, nullptr, 0},  // no embedded values outside embedded mode
#ifdef _WIN32
      {"ENVT_REG", false, nullptr, 0},
      {"ENVT_REG", true, "fromreg", AL_ENV_SRC_REGISTRY},
      {"ENVT_REG", false, "fromreg", AL_ENV_SRC_VARLIST},  // kept in the list since
      {"ENVT_BOTH", true, "reg-both", AL_ENV_SRC_REGISTRY},
      {"ENVT_FILE", true, "fromfile", AL_ENV_SRC_REGISTRY},  // the list's value wins
      {"ENVT_ROOTED", true, "C:\\envroot\\bin", AL_ENV_SRC_REGISTRY},
      {"ENVT_USER", true, "C:\\users\\u\\cfg", AL_ENV_SRC_REGISTRY},
#endif
  };
  return check_sources(rows);
}

// ARGS: the root. Embedded mode: the four internal names from the program's
// values, every other name from the registry first.
QORTEST_CHILD(env_sources_embedded) {
  put_registry();
#ifdef _WIN32
  // A user root that names itself is taken as it is, not looked up again.
  al_reg_set_env_string("Environment", "QOR_U", "%QOR_U%\\x");
#endif
  set_qor_root(args[0].c_str());
  al_set_embedded_mode();
  al_set_embedded_value("DS_AS", "server-1");
  al_set_embedded_value("QOR_USER", "anna");
  std::vector<SourceCase> rows = {
      {"DS_AS", false, "server-1", AL_ENV_SRC_EMBEDDED},
      {"QOR_USER", true, "anna", AL_ENV_SRC_EMBEDDED},
      {"ENVT_PROC", false, "fromproc", AL_ENV_SRC_PROCESS},
#ifdef _WIN32
      {"ENVT_BOTH", false, "reg-both", AL_ENV_SRC_REGISTRY},
      {"ENVT_USER", false, "%QOR_U%\\x\\cfg", AL_ENV_SRC_REGISTRY},
#endif
  };
  if (!al_embedded_mode() || al_set_embedded_value("OTHER", "x")) return 99;
  return check_sources(rows);
}

// ARGS: the root. A lookup before the root is known does not use up the
// one reading of the variables file.
QORTEST_CHILD(env_vars_after_root) {
  set_qor_root("");
  if (al_getenv("ENVT_FILE")) return 2;
  set_qor_root(args[0].c_str());
  return check_sources({{"ENVT_FILE", false, "fromfile", AL_ENV_SRC_VARLIST}});
}

class EnvPath : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reports.clear();
    log_set_message_hook(capture);
    std::filesystem::create_directories(root_.path() / "lib");
  }
  void TearDown() override { log_set_message_hook(nullptr); }
  std::string root() const { return root_.path().string(); }
  void write(const std::string& name, const std::string& text) {
    logtest::write_file(root_.path() / name, text);
  }
  qortest::TempDir root_;
};

TEST_F(EnvPath, LookupSources) {
  remove_registry();
  set_env("ENVT_PROC", "fromproc");
  set_env("ENVT_BOTH", "proc-both");
  set_env("ENVT_FILEPROC", "fromproc2");
  unset_env("DS_AS");
  write("lib/qor_vars", "ENVT_FILE=fromfile\nENVT_FILEPROC=fromfile2\n");
  EXPECT_EQ(qortest::run_child("env_sources", {root()}), 0);
  EXPECT_EQ(qortest::run_child("env_sources_embedded", {root()}), 0);
  EXPECT_EQ(qortest::run_child("env_vars_after_root", {root()}), 0);
  remove_registry();
  for (const char* name : {"ENVT_PROC", "ENVT_BOTH", "ENVT_FILEPROC"}) unset_env(name);
}

// ---- Expansion and the variables file ----

TEST_F(EnvPath, ExpansionRules) {
  set_env("ENVT_A", "alpha");
  set_env("A", "one letter");
  unset_env("ENVT_GONE");
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"${ENVT_A}/x", "alpha/x"},
      {"%ENVT_A%;%ENVT_A%", "alpha;alpha"},
      {"${A} %A%", "${A} %A%"},                   // names of one character stay
      {"[${ENVT_GONE}]", "[]"},                   // an unresolved ${NAME} goes
      {"[%ENVT_GONE%]", "[%ENVT_GONE%]"},         // an unresolved %NAME% stays
      {"%ENVT_GONE%ENVT_A%", "%ENVT_GONEalpha"},  // its closing "%" may open the next
      {"50%% done", "50%% done"},
      {"${} ${ENVT_A", "${} ${ENVT_A"},
      {"100%", "100%"},
  };
  for (const Case& c : cases) {
    char out[256];
    EXPECT_GE(al_expand_vars(c.text, out, sizeof out), 0) << c.text;
    EXPECT_STREQ(out, c.result) << c.text;
  }
  char small[8];
  EXPECT_EQ(al_expand_vars("${ENVT_A}${ENVT_A}", small, sizeof small), -1);
  unset_env("ENVT_A");
  unset_env("A");
}

TEST_F(EnvPath, VariablesFile) {
  set_env("ENVT_A", "alpha");
  set_env("ENVT_PROC2", "proc");
  write("lib/qor_vars",
        "# ENVT_COMMENT=no\n"
        "PATH_X =  a b \n"
        "   =empty name\n"
        "no equals here\n"
        "QOR=ignored\n"
        "QOR_NAME=ignored\n"
        "ENVT_Q1=${ENVT_A}/%ENVT_A%\n"
        "ENVT_Q2=${ENVT_GONE}|%ENVT_GONE%\n"
        "ENVT_Q3=crlf\r\n"
        "\tENVT_Q4\t=x=y\n"
        "ENVT_PROC2=from file\n");
  qor_var_clear();
  EXPECT_EQ(load_qor_vars(root().c_str(), false), 0);
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"PATH_X", "  a b "},
      {"ENVT_Q1", "alpha/alpha"},
      {"ENVT_Q2", "|%ENVT_GONE%"},
      {"ENVT_Q3", "crlf"},
      {"ENVT_Q4", "x=y"},
      {"ENVT_PROC2", nullptr},  // the process has it
      {"QOR", nullptr},
      {"QOR_NAME", nullptr},
      {"# ENVT_COMMENT", nullptr},
      {"no equals here", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(str(qor_var_find(c.name)), str(c.value)) << c.name;

  // Forced, a process value gives way; the export then sets the process.
  EXPECT_EQ(load_qor_vars(root().c_str(), true), 0);
  EXPECT_STREQ(qor_var_find("ENVT_PROC2"), "from file");
  EXPECT_EQ(export_qor_vars(root().c_str(), true), 0);
  EXPECT_EQ(str(std::getenv("ENVT_PROC2")), "from file");
  EXPECT_EQ(str(std::getenv("ENVT_Q1")), "alpha/alpha");
  EXPECT_EQ(al_setenv("ENVT_PROC2", "not forced", false), 0);
  EXPECT_EQ(str(std::getenv("ENVT_PROC2")), "from file");

  // An expansion that does not fit is refused and reported.
  set_env("ENVT_BIG", std::string(5000, 'b'));
  EXPECT_EQ(add_var_callback("ENVT_BIG2", "${ENVT_BIG}${ENVT_BIG}", false), -1);
  EXPECT_EQ(qor_var_find("ENVT_BIG2"), nullptr);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], "add_var_callback: no space to expand '${ENVT_BIG}${ENVT_BIG}'");

  EXPECT_EQ(load_qor_vars((root() + "/nowhere").c_str(), true), -1);
  qor_var_clear();
  EXPECT_EQ(qor_var_find("PATH_X"), nullptr);
  for (const char* name :
       {"ENVT_A", "ENVT_PROC2", "ENVT_BIG", "ENVT_Q1", "ENVT_Q2", "ENVT_Q3", "ENVT_Q4", "PATH_X"})
    unset_env(name);
}

// A line with a NUL byte, or longer than a line may be, is skipped alone,
// reported, and never takes the next line with it or splits into two.
TEST_F(EnvPath, VariablesFileSkipsBrokenLinesAlone) {
  std::string text = "ENVT_N1=one\n";
  text += std::string("ENVT_NUL=a\0b", 12) + "\n";
  text += "ENVT_N2=two\n";
  text += "ENVT_LONG=" + std::string(8200, 'x') + "ENVT_TAIL=forged\n";
  text += "ENVT_N3=three";  // no newline at the end
  write("lib/qor_vars", text);
  qor_var_clear();
  EXPECT_EQ(load_qor_vars(root().c_str(), true), -1);
  EXPECT_EQ(str(qor_var_find("ENVT_N1")), "one");
  EXPECT_EQ(qor_var_find("ENVT_NUL"), nullptr);
  EXPECT_EQ(str(qor_var_find("ENVT_N2")), "two") << "the line after a NUL byte stays";
  EXPECT_EQ(qor_var_find("ENVT_LONG"), nullptr);
  EXPECT_EQ(qor_var_find("ENVT_TAIL"), nullptr) << "no tail of a long line";
  EXPECT_EQ(str(qor_var_find("ENVT_N3")), "three");
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_NE(g_reports[0].find("line 2 holds a NUL byte"), std::string::npos) << g_reports[0];
  EXPECT_NE(g_reports[1].find("line 4 longer than 8191 bytes"), std::string::npos) << g_reports[1];
  qor_var_clear();
}

// ---- Temporary directory, each choice in a fresh child ----

// ARGS: root ("-" none), QOR_TMP ("-" unset), output file. Writes the
// chosen directory and then the reports, one a line.
QORTEST_CHILD(tmp_dir_choice) {
  if (args[1] == "-")
    unset_env("QOR_TMP");
  else
    set_env("QOR_TMP", args[1]);
  set_qor_root(args[0] == "-" ? "" : args[0].c_str());
  log_set_message_hook(capture);
  const char* dir = get_qor_tmp_dir();
  std::ofstream out(args[2], std::ios::binary);
  out << str(dir) << "\n";
  for (const std::string& r : g_reports) out << r << "\n";
  return 0;
}

std::string system_tmp() {
  std::string dir = std::filesystem::temp_directory_path().string();
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

TEST_F(EnvPath, TemporaryDirectoryFallbackChain) {
  write("file.txt", "not a directory");
  const std::string created = root() + kSep + "made" + kSep + "tmp";
  const std::string unusable = root() + kSep + "file.txt" + kSep + "tmp";
  const std::string bare = (root_.path() / "bare").string();
  std::filesystem::create_directories(root_.path() / "tmp");
  std::filesystem::create_directories(bare);
  const std::string own_tmp = root() + kSep + "tmp";
  const std::string remote = root() + kSep + "fileserver!" + kSep + "tmp";
  const std::string bare_tmp = bare + kSep + "tmp";
  const std::string p = "get_qor_tmp_dir: ";
  struct Case {
    const char* what;
    std::string root, qor_tmp;
    std::vector<std::string> lines;  // the choice, then the reports
  } cases[] = {
      {"QOR_TMP created with its missing levels", root(), created, {created}},
      {"QOR_TMP with a trailing separator", root(), own_tmp + kSep, {own_tmp}},
      {"unusable QOR_TMP: the root's tmp",
       root(),
       unusable,
       {own_tmp, p + unusable + ": not accessible/writable; defaulting to $QOR/tmp"}},
      {"a QOR_TMP on another host is not made here",
       root(),
       remote,
       {own_tmp, p + remote + ": not accessible/writable; defaulting to $QOR/tmp"}},
      {"unusable QOR_TMP, no tmp under the root: the system's",
       bare,
       unusable,
       {system_tmp(), p + unusable + ": not accessible/writable; defaulting to $QOR/tmp",
        p + bare_tmp + ": not accessible/writable; defaulting to TEMP directory"}},
      {"unusable QOR_TMP and no root: the system's after one report",
       "-",
       unusable,
       {system_tmp(), p + unusable + ": not accessible/writable; defaulting to $QOR/tmp"}},
      {"nothing set", "-", "-", {system_tmp()}},
  };
  for (const Case& c : cases) {
    const std::string out = (root_.path() / "choice.txt").string();
    ASSERT_EQ(qortest::run_child("tmp_dir_choice", {c.root, c.qor_tmp, out}), 0) << c.what;
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n";
    EXPECT_EQ(logtest::read_text(out), expected) << c.what;
  }
  EXPECT_TRUE(std::filesystem::is_directory(created));
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "fileserver!"));
}

// ---- Files under the root ----

TEST_F(EnvPath, FileListsUnderTheRoot) {
  unset_env("QOR_REM");
  struct Case {
    const char* name;
    int flags;
    const char* remote;  // null: no remote root
    const char* list;
  } cases[] = {
      {"lib/a;lib/b", 3, "srv",
       "${QOR}/lib/a;${QOR_REM}!${QOR}/lib/a;${QOR}/lib/b;${QOR_REM}!${QOR}/lib/b"},
      {"lib/a;lib/b", 3, nullptr, "${QOR}/lib/a;${QOR}/lib/b"},
      {"lib/a", 0, "srv", "${QOR}/lib/a;${QOR_REM}!${QOR}/lib/a"},  // the default flags
      {"lib/a", QOR_FILE_LOCAL, "srv", "${QOR}/lib/a"},
      {"lib/a", QOR_FILE_REMOTE, "srv", "${QOR_REM}!${QOR}/lib/a"},
      {"lib/a", QOR_FILE_REMOTE, nullptr, ""},
      {"lib/a", QOR_FILE_LOCAL | QOR_FILE_TENANT, nullptr, "${QOR}/lib/a"},  // no tenants
  };
  for (const Case& c : cases) {
    set_qor_rem(c.remote);
    char list[2048];
    EXPECT_EQ(qor_file_list(c.name, c.flags, list, sizeof list),
              static_cast<int>(std::strlen(c.list)))
        << c.name << " " << c.flags;
    EXPECT_STREQ(list, c.list) << c.name << " " << c.flags;
  }
  set_qor_rem(nullptr);
  char tiny[8];
  EXPECT_EQ(qor_file_list("lib/a", 1, tiny, sizeof tiny), -1);
}

TEST_F(EnvPath, FilesOpenedUnderTheRoot) {
  unset_env("QOR_REM");
  set_qor_root(root().c_str());
  write("lib/data.txt", "first line\n");
  write("lib/50%ENVT_DIR%.txt", "percent\n");
  set_env("ENVT_DIR", "lib");
  unset_env("ENVT_NODIR");
  struct Case {
    const char* name;
    const char* line;  // null: does not open
  } cases[] = {
      {"data.txt", "first line"},
      {"missing", nullptr},
      {"${ENVT_DIR}/data.txt", "first line"},
      // An unresolved reference fails the name: it is not opened without it.
      {"lib/${ENVT_NODIR}data.txt", nullptr},
      {"lib/50%ENVT_DIR%.txt", "percent"},  // "%" is part of the file's name
  };
  for (const Case& c : cases) {
    std::string name = std::string(c.name) == "data.txt" ? "lib/data.txt" : c.name;
    errno = 0;
    STREAM* s = open_qor_file("%s", name.c_str());
    if (!c.line) {
      EXPECT_EQ(s, nullptr) << c.name;
      EXPECT_EQ(errno, ENOENT) << c.name;
      continue;
    }
    ASSERT_NE(s, nullptr) << c.name;
    char line[64];
    ASSERT_NE(sgets(line, sizeof line, s, 1), nullptr);
    EXPECT_STREQ(line, c.line);
    sclose(s);
  }
  // The format's own ";" separates alternatives.
  STREAM* second = open_qor_file("missing;%s", "lib/data.txt");
  ASSERT_NE(second, nullptr);
  sclose(second);
  unset_env("ENVT_DIR");
  // A remote root the program set names the host of the remote alternative
  // (no variable QOR_REM exists); the root after "!" is the remote side's.
  set_qor_rem("fileserver");
  EXPECT_EQ(open_qor_file_mode("%s", "rt", QOR_FILE_REMOTE, "lib/missing"), nullptr);
  EXPECT_STREQ(sopen_last_path_text(), "fileserver!${QOR}/lib/missing");
  set_qor_rem(nullptr);

  STREAM* w = open_qor_file_mode("lib/%s.txt", "w", QOR_FILE_LOCAL, "written");
  ASSERT_NE(w, nullptr);
  sputs("new", w);
  sclose(w);
  EXPECT_EQ(logtest::read_bytes(root_.path() / "lib" / "written.txt"), "new");
}

// A name opened under the root never leaves it: a ".." component, also one
// a reference expands to, is refused, and so is a ";" the arguments bring
// (it would add an alternative the caller never wrote). Both are reported.
TEST_F(EnvPath, NamesUnderTheRootStayUnderIt) {
  std::filesystem::create_directories(root_.path() / "env" / "lib");
  logtest::write_file(root_.path() / "secret.txt", "outside");
  logtest::write_file(root_.path() / "env" / "lib" / "in.txt", "inside");
  set_qor_root((root_.path() / "env").string().c_str());
  set_env("ENVT_UP", "..");
  const char* refused[] = {
      "../secret.txt",
      "lib/../../secret.txt",
      "lib\\..\\..\\secret.txt",
      "${ENVT_UP}/secret.txt",
      "lib/in.txt;../secret.txt",
      "lib/.. /../secret.txt",
      "lib/in.txt;x",
      "lib/..",
  };
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    g_reports.clear();
    errno = 0;
    EXPECT_EQ(open_qor_file("%s", name), nullptr);
    EXPECT_EQ(errno, EINVAL);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find(std::string("v_open_qor_file: The file name '") + name + "'"),
              std::string::npos)
        << g_reports[0];
  }
  g_reports.clear();
  EXPECT_EQ(open_qor_file_mode("%s", "r", QOR_FILE_LOCAL | QOR_FILE_NOERRMSG, "../secret.txt"),
            nullptr);
  EXPECT_TRUE(g_reports.empty()) << "not reported when the caller asks so";
  // Dots that are part of a name are no climb.
  const char* taken[] = {"lib/in.txt", "lib/./in.txt", "lib/..in.txt", "lib/in..txt"};
  logtest::write_file(root_.path() / "env" / "lib" / "..in.txt", "x");
  logtest::write_file(root_.path() / "env" / "lib" / "in..txt", "x");
  for (const char* name : taken) {
    STREAM* s = open_qor_file("%s", name);
    EXPECT_NE(s, nullptr) << name;
    if (s) sclose(s);
  }
  unset_env("ENVT_UP");
}

// Reading a file in the temporary directory does not create the directory:
// a missing QOR_TMP is made only when something is written there.
QORTEST_CHILD(tmp_read_creates_nothing) {
  set_qor_root(args[0].c_str());
  set_env("QOR_TMP", args[1]);
  if (open_qor_file("%s", "${QOR_TMP}/x")) return 10;
  if (std::filesystem::exists(args[1])) return 11;
  STREAM* w = open_qor_file_mode("%s", "w", QOR_FILE_LOCAL, "${QOR_TMP}/x");
  if (w) sclose(w);
  return std::filesystem::is_directory(args[1]) ? 0 : 12;
}

TEST_F(EnvPath, ReadingUnderTheTemporaryDirectoryCreatesNothing) {
  std::string tmp = (root_.path() / "made" / "tmp").string();
  EXPECT_EQ(qortest::run_child("tmp_read_creates_nothing", {root(), tmp}), 0);
}

TEST_F(EnvPath, RootReferencesAndDirectories) {
  set_qor_root(root().c_str());
  set_qor_tmp((root() + kSep + "tmp").c_str());
  char out[1024];
  const std::string text = "${QOR}/a;${QOR_LL}/b;${QOR_TMP}/c;${QOR_REM}";
  EXPECT_GT(expand_qor_refs(out, sizeof out, text.c_str(), text.size()), 0);
  EXPECT_EQ(std::string(out), root() + "/a;" + root() + "/b;" + root() + kSep + "tmp/c;${QOR_REM}");
  EXPECT_EQ(std::string(get_qor_proc_dir(nullptr, out)), root() + kSep + "proc");
  EXPECT_EQ(std::string(get_qor_appdata_dir("D:", true, out, sizeof out)),
            std::string("D:") + kSep + "appdata");
  EXPECT_STREQ(get_qor_root_ref(), root().c_str());  // no tenant
  set_qor_tmp(nullptr);
}

TEST_F(EnvPath, BinaryDirectoryAndHostName) {
  set_qor_root(root().c_str());
  unset_env("QOR_BIN");
  set_qor_bin(nullptr);
  EXPECT_EQ(str(get_qor_bin()), root() + kSep + "bin");
  std::filesystem::create_directories(root_.path() / "tools");
  set_env("QOR_BIN", (root_.path() / "tools").string());
  set_qor_bin(nullptr);
  EXPECT_EQ(str(get_qor_bin()), (root_.path() / "tools").string());
  write("tools/probe6.2", "");
  EXPECT_TRUE(qor_bin_file_exists("probe"));
  EXPECT_FALSE(qor_bin_file_exists("other"));
  unset_env("QOR_BIN");
  set_qor_bin(nullptr);
  set_qor_root("");
  EXPECT_EQ(get_qor_bin(), nullptr);  // no root, no QOR_BIN

  set_env("QOR_HOSTNAME", "host-from-env");
  EXPECT_STREQ(al_get_hostname(), "host-from-env");
  unset_env("QOR_HOSTNAME");
  EXPECT_STRNE(al_get_hostname(), "host-from-env");
  EXPECT_STRNE(al_get_hostname(), "");
}

TEST_F(EnvPath, LinesWritten) {
  struct Lines {
    const char* const* next;
  } lines{nullptr};
  static const char* const texts[] = {"one", "two words", nullptr};
  lines.next = texts;
  auto next = [](void* user) -> const char* {
    Lines* l = static_cast<Lines*>(user);
    return *l->next ? *l->next++ : nullptr;
  };
  const std::string file = (root_.path() / "lines.txt").string();
  EXPECT_EQ(write_lines(file.c_str(), next, &lines), 0);
  EXPECT_EQ(logtest::read_text(file), "one\ntwo words\n");
  EXPECT_EQ(write_lines((root() + "/no/such/dir/x").c_str(), next, &lines), -1);
}

// ---- Tools release ----

// ARGS: root. Exit 0 when the release is "6.1", 2 otherwise; get_release
// itself ends the process with 1 for a faulty configuration.
QORTEST_CHILD(release_of_root) {
  set_qor_root(args[0].c_str());
  return std::string(get_release()) == "6.1" ? 0 : 2;
}

TEST_F(EnvPath, ReleaseFromTheTableDefinitions) {
  write("lib/tabledef6.1", "");
  EXPECT_EQ(qortest::run_child("release_of_root", {root()}), 0);
  write("lib/tabledef6.2", "");
  EXPECT_EQ(qortest::run_child("release_of_root", {root()}), 1);  // both: a faulty setup
  std::filesystem::remove(root_.path() / "lib" / "tabledef6.1");
  EXPECT_EQ(qortest::run_child("release_of_root", {root()}), 2);
}

// ---- System library path ----

TEST(SystemLibPath, WholeElementsAndTheirPlace) {
  struct Case {
    const char* what;
    const char* old_path;
    const char* dir;
    int flags;
    const char* value;  // null: unchanged
  } cases[] = {
      {"prepend", "C:\\w", "C:/q/bin", SYSLIB_PATH_PREPEND, "C:\\q\\bin;C:\\w"},
      {"present: unchanged", "C:\\q\\bin;C:\\w", "C:/q/bin", SYSLIB_PATH_PREPEND, nullptr},
      {"present in other case", "c:\\Q\\BIN", "C:\\q\\bin", 0, nullptr},
      {"append", "C:\\w", "C:\\q", 0, "C:\\w;C:\\q"},
      {"a longer element is no match", "C:\\q\\bin2;C:\\w", "C:\\q\\bin", 1,
       "C:\\q\\bin;C:\\q\\bin2;C:\\w"},
      {"a shorter element is no match", "C:\\q\\bi", "C:\\q\\bin", 0, "C:\\q\\bi;C:\\q\\bin"},
      {"within an element is no match", "D:\\x\\C:\\q\\bin\\y", "C:\\q\\bin", 0,
       "D:\\x\\C:\\q\\bin\\y;C:\\q\\bin"},
      {"replace", "C:\\w", "C:\\q", SYSLIB_PATH_REPLACE, "C:\\q"},
      {"no PATH", nullptr, "C:/q", SYSLIB_PATH_PREPEND, "C:\\q"},
      {"empty directory", "C:\\w", "", SYSLIB_PATH_PREPEND, nullptr},
  };
  for (const Case& c : cases) {
    char out[256];
    int changed = al_syslib_path_value(c.old_path, c.dir, c.flags, out, sizeof out);
    EXPECT_EQ(changed, c.value ? 1 : 0) << c.what;
    if (c.value) {
      EXPECT_STREQ(out, c.value) << c.what;
    }
  }
}

TEST(SystemLibPath, LongValueCutAndReported) {
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  set_env("PATH", std::string(4090, 'p'));
  g_reports.clear();
  log_set_message_hook(capture);
  setSystemLibPath("C:/abcdefgh", SYSLIB_PATH_PREPEND);
  log_set_message_hook(nullptr);
  const std::string cut = ("C:\\abcdefgh;" + std::string(4090, 'p')).substr(0, 4096);
  EXPECT_EQ(str(std::getenv("PATH")), cut);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0],
            "setSystemLibPath: Value of environment variable PATH exceeds maximum "
            "of 4096 characters, and is truncated to '" +
                cut + "'.");
  set_env("PATH", saved);
}

}  // namespace
