// Misuse of the allocator stops the process: each case runs in a child
// process with QOR_LOG pointing at a fresh folder, and the parent checks the
// exit, the memory report the child left there, and the stop path's hooks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_alloc_int.h"
#include "al_log.h"
#include "al_system.h"
#include "qortest.h"

namespace {

// The stop path's hooks append their names to <QOR_LOG>/hooks.
void mark(const char* what) {
  std::string path = std::string(std::getenv("QOR_LOG")) + "/hooks";
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f) {
    std::fputs(what, f);
    std::fclose(f);
  }
}
void exit_hook() { mark("exit\n"); }
int fatal_text(const char*, int, const char* function, int, const char* text) {
  if (std::string(function) != "Fatal") return 0;
  std::FILE* f = std::fopen("fatal", "ab");
  if (f) {
    std::fputs(text, f);
    std::fclose(f);
  }
  return 0;
}
void abort_hook() { mark("abort\n"); }

// args: the folder, the misuse, and "hooks" to install the hooks.
QORTEST_CHILD(misuse) {
  if (args.size() > 2 && args[2] == "cwd") {
    // No usable folder: the report goes to the working directory, and the
    // fatal message, which the message hook writes to <folder>/fatal, names
    // that file.
    std::filesystem::current_path(args.at(0));
    qortest::set_env("QOR_LOG", (args.at(0) + "/missing").c_str());
    log_set_message_hook(fatal_text);
  } else if (args.size() > 2 && args[2] == "root") {
    // No QOR_LOG: the log folder of the environment root takes the report.
    qortest::set_env("QOR", args.at(0).c_str());
    qortest::unset_env("QOR_LOG");
  } else {
    qortest::set_env("QOR_LOG", args.at(0).c_str());
  }
  if (args.size() > 2 && args[2] == "hooks") {
    mal_set_exit_hook(exit_hook);
    al_set_abort_hook(abort_hook);
  }
  const std::string& what = args.at(1);
  long id = mal_new_id(0, 0, nullptr, "victim");
  char* p =
      static_cast<char*>(mal_malloc(40, "alloc/site@1", MAL_BY_ID | MAL_FREEABLE, id, nullptr));
  if (what == "double_free") {
    mal_free(p, "first/free@2");
    mal_free(p, "second/free@3");
  } else if (what == "unaligned_free") {
    mal_free(p + 4, "odd/free@4");
  } else if (what == "negative_freeable") {
    mal_malloc(0x7FFFFFF0, "huge/alloc@5", MAL_BY_ID | MAL_FREEABLE, id, nullptr);
  } else if (what == "negative_permanent") {
    mal_malloc(0x7FFFFFFD, "huge/alloc@6", MAL_BY_ID, id, nullptr);
  } else if (what == "realloc_freed") {
    mal_free(p, "first/free@2");
    mal_realloc(p, 100, "realloc/site@7");
  } else if (what == "foreign_free" || what == "foreign_realloc") {
    // Memory that never came from the allocator, zeros in front of it as
    // in most fresh memory: the header it seems to have names base group 0.
    alignas(16) static unsigned char outside[128];
    void* q = outside + 64;
    if (what == "foreign_free")
      mal_free(q, "foreign/free@8");
    else
      mal_realloc(q, 100, "foreign/realloc@9");
  } else if (what == "sbrk_zero") {
    size_t zero = 0;
    mal_own_sbrk(&zero);
  } else if (what == "sbrk_null") {
    mal_own_sbrk(nullptr);
  } else if (what.rfind("selftest", 0) == 0) {
    mal_check_selftest(id, what.back() - '0', nullptr);
  }
  return 0;  // not stopped: the parent fails the case
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Pointers print differently per run-time library; tests compare "<P>".
std::string mask_pointers(const std::string& text) {
  static const std::regex pointer("bad memory \\S+ id");
  return std::regex_replace(text, pointer, "bad memory <P> id");
}

struct Report {
  int exit_code;
  std::string mlog;   // the one m_help.<pid>.mlog of the folder
  std::string hooks;  // what the hooks wrote
  int files;
};

Report run_misuse(const std::string& what, bool hooks = false) {
  qortest::TempDir dir;
  Report r{};
  std::vector<std::string> args{dir.path().string(), what};
  if (hooks) args.push_back("hooks");
  r.exit_code = qortest::run_child("misuse", args);
  static const std::regex name("m_help\\.[0-9]+\\.mlog");
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    std::string file = e.path().filename().string();
    if (std::regex_match(file, name)) {
      ++r.files;
      r.mlog = read_all(e.path());
    }
  }
  r.hooks = read_all(dir.path() / "hooks");
  return r;
}

TEST(AllocDeath, MisuseWritesTheReportAndStops) {
  struct Case {
    const char* what;
    const char* line;  // expected after masking, whole line
    bool m_help;       // the full report follows
  } cases[] = {
      {"double_free",
       "second/free@3 ERROR:entry_p freed twice: bad memory <P> id 268435455 in free.\n", true},
      {"unaligned_free", "odd/free@4 ERROR:mem addr not aligned: bad memory <P> id 0 in free.\n",
       true},
      {"realloc_freed",
       "realloc/site@7 ERROR:realloc: id not found: bad memory <P> id 268435455 in free.\n", true},
      {"foreign_free",
       "foreign/free@8 ERROR:entry_p->prev->next != entry_p: bad memory <P> id 0 in free.\n", true},
      {"foreign_realloc",
       "foreign/realloc@9 ERROR:entry_p->prev->next != entry_p: bad memory <P> id 0 in free.\n",
       true},
      {"negative_freeable", "huge/alloc@5 ERROR:Negative memory allocation\n", false},
      {"negative_permanent", "huge/alloc@6 ERROR:Negative memory allocation\n", false},
      {"selftest0", " ERROR:id not found: bad memory <P> id 3 in free.\n", true},
      {"selftest1", " ERROR:entry_p->next->prev <> entry_p: bad memory <P> id 2 in free.\n", true},
      {"selftest2", " ERROR:entry_p->prev->next != entry_p: bad memory <P> id 2 in free.\n", true},
      {"selftest3", " ERROR:entry_p->next->prev <> entry_p: bad memory <P> id 2 in free.\n", true},
      {"selftest4", " ERROR:entry_p->next->prev <> entry_p: bad memory <P> id 2 in free.\n", true},
      {"selftest5", " ERROR:entry_p->prev->next != entry_p: bad memory <P> id 2 in free.\n", true},
      {"selftest6", " ERROR:entry_p->prev->next != entry_p: bad memory <P> id 2 in free.\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Report r = run_misuse(c.what);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.exit_code, qortest::kChildTimedOut);
    ASSERT_EQ(r.files, 1);
    std::string masked = mask_pointers(r.mlog);
    // The first line is the heading: program name and the time.
    EXPECT_TRUE(std::regex_search(
        r.mlog,
        std::regex(
            "^UNKNOWN [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}:\n")))
        << r.mlog.substr(0, 80);
    size_t at = masked.find(std::string(c.line));
    ASSERT_NE(at, std::string::npos) << masked.substr(0, 400);
    if (c.line[0] != ' ') {
      EXPECT_EQ(masked[at - 1], '\n');
    }
    bool full =
        masked.find("*** m_help start: general/lib/al_1/al_alloc@3387") != std::string::npos;
    EXPECT_EQ(full, c.m_help);
    if (c.m_help) {
      EXPECT_NE(masked.find("Event: called from m_help\n"), std::string::npos);
      EXPECT_NE(masked.find(" Used memory for group "), std::string::npos);  // flags 7
    }
  }
}

TEST(AllocDeath, ReportGoesToTheRootsLogFolderWithoutQorLog) {
  qortest::TempDir dir;
  std::filesystem::create_directory(dir.path() / "log");
  int code = qortest::run_child("misuse", {dir.path().string(), "double_free", "root"});
  EXPECT_NE(code, 0);
  int found = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "log")) {
    EXPECT_TRUE(
        std::regex_match(e.path().filename().string(), std::regex("m_help\\.[0-9]+\\.mlog")));
    EXPECT_NE(read_all(e.path()).find("ERROR:entry_p freed twice"), std::string::npos);
    ++found;
  }
  EXPECT_EQ(found, 1);
}

TEST(AllocDeath, ReportInTheWorkingDirectoryIsTheFileTheFatalMessageNames) {
  qortest::TempDir dir;
  int code = qortest::run_child("misuse", {dir.path().string(), "double_free", "cwd"});
  EXPECT_NE(code, 0);
  std::string fatal = read_all(dir.path() / "fatal");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      fatal, m, std::regex("^Memory error - more information is in file \"([^\"]*)\"$")))
      << fatal;
  EXPECT_TRUE(std::regex_match(m[1].str(), std::regex("m_help\\.[0-9]+\\.mlog"))) << m[1];
  EXPECT_NE(read_all(dir.path() / m[1].str()).find("ERROR:entry_p freed twice"), std::string::npos);
}

TEST(AllocDeath, StopPathRunsTheExitHookThenTheAbortHook) {
  Report r = run_misuse("unaligned_free", true);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(r.hooks, "exit\nabort\n");
  for (const char* what : {"negative_freeable", "sbrk_zero", "sbrk_null"}) {
    Report n = run_misuse(what, true);
    EXPECT_NE(n.exit_code, 0) << what;
    EXPECT_EQ(n.hooks, "exit\nabort\n") << what;
  }
}

}  // namespace
