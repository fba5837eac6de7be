// Finding a program object: the first candidate of "F_OBJ:<name>" that
// opens for reading, through the definition file of a test root.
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
#include "al_stream_int.h"
#include "qortest.h"

namespace {

namespace fs = std::filesystem;

int quiet(const char*, int, const char*, int, const char*) { return 0; }

class FindObject : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "lib");
    std::ofstream(dir.path() / "lib" / "tabledef6.2") << "";
    set_qor_root(dir.path().string().c_str());
    std::snprintf(g_res.pacc, sizeof g_res.pacc, "%s", "b40");
    explode_reset_tables();
    log_set_message_hook(quiet);
    // The object otdsls4101 is "otdsls/osls4101" in each directory.
    for (const char* d : {"second", "third"}) {
      fs::create_directories(dir.path() / d / "otdsls");
      std::ofstream(dir.path() / d / "otdsls" / "osls4101") << "x";
    }
    fs::create_directories(dir.path() / "folder" / "otdsls" / "osls4101");
  }
  void TearDown() override {
    log_set_message_hook(nullptr);
    explode_reset_tables();
  }
  void definitions(const std::vector<std::string>& dirs) {
    std::string line = "otd:";
    for (const std::string& d : dirs) line += (dir.path() / d).string() + ":";
    if (!dirs.empty()) line.pop_back();
    std::ofstream(dir.path() / "lib" / "fd6.2.b40") << (dirs.empty() ? "" : line) << "\n";
    explode_reset_tables();
  }
  std::string object(const char* d) { return (dir.path() / d / "otdsls" / "osls4101").string(); }

  qortest::TempDir dir;
};

TEST_F(FindObject, FirstCandidateThatOpens) {
  struct Case {
    const char* what;
    std::vector<std::string> dirs;
    std::size_t size;
    int result;
    std::string found;
  };
  const Case cases[] = {
      {"the first that opens", {"missing", "second", "third"}, 1024, 1, object("second")},
      {"none opens", {"missing", "gone"}, 1024, 0, ""},
      {"a directory is no object", {"folder", "third"}, 1024, 1, object("third")},
      {"no candidate at all", {}, 1024, 0, ""},
      // A path that does not fit is refused, never cut into another name.
      {"too long for the buffer", {"second"}, 8, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    definitions(c.dirs);
    std::vector<char> buffer(c.size, 'z');
    EXPECT_EQ(find_object("otdsls4101", buffer.data(), buffer.size()), c.result);
    EXPECT_EQ(fs::path(buffer.data()), fs::path(c.found));
  }
}

// A format character in the module name is text, not a conversion.
TEST_F(FindObject, NameIsNotAFormat) {
  definitions({"second"});
  char buffer[64];
  EXPECT_EQ(find_object("o%s%n", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

// A logical name is never taken for a local path of that name: it has
// candidates from definitions only, or is handed to its host.
TEST_F(FindObject, LogicalNamesAreNoLocalPaths) {
  definitions({});
  const struct {
    const char* name;
    bool candidate;
  } cases[] = {{"lib/a", true},           {"c:/x/F_OBJ:y", true},
               {"F_OBJ:otds", false},     {"{nolog}F_OBJ:otds", false},
               {"host!F_FORM:abc", true},  // exploded on that host
               {"F_AUD:x", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char out[256];
    EXPECT_EQ(stream_explode_candidate(c.name, "sopen", 0, out, sizeof out), c.candidate);
    if (c.candidate) {
      EXPECT_STREQ(out, c.name);
    }
  }
  char buffer[64] = "z";
  EXPECT_EQ(find_object("otds", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

}  // namespace
