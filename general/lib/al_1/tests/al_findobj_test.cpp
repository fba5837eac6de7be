// Finding a program object: the first candidate of "F_OBJ:<name>" that
// opens for reading, through an explode that stands in for the definition
// files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "al_misc.h"
#include "al_stream_int.h"
#include "qortest.h"

namespace {

namespace fs = std::filesystem;

// What the stand-in explode yields for "F_OBJ:" names, and what it was asked.
std::vector<std::string> g_candidates;
std::vector<std::string> g_asked;

bool fake_explode(const char* name, const char* context, int index, char* out, std::size_t size) {
  if (index == 0) g_asked.push_back(std::string(context) + " " + name);
  if (std::strncmp(name, "F_OBJ:", 6) != 0) {
    if (index != 0) return false;
    std::snprintf(out, size, "%s", name);
    return true;
  }
  if (index >= static_cast<int>(g_candidates.size())) return false;
  std::snprintf(out, size, "%s", g_candidates[static_cast<std::size_t>(index)].c_str());
  return true;
}

class FindObject : public ::testing::Test {
 protected:
  void SetUp() override {
    g_asked.clear();
    previous_ = stream_set_explode(fake_explode);
    for (const char* f : {"second", "third"}) std::ofstream(dir.path() / f) << "x";
    fs::create_directory(dir.path() / "folder");
  }
  void TearDown() override { stream_set_explode(previous_); }
  std::string at(const char* name) { return (dir.path() / name).string(); }

  qortest::TempDir dir;
  StreamExplodeFn previous_ = nullptr;
};

TEST_F(FindObject, FirstCandidateThatOpens) {
  struct Case {
    const char* what;
    std::vector<std::string> candidates;
    std::size_t size;
    int result;
    std::string found;
  };
  const Case cases[] = {
      {"the first that opens", {at("missing"), at("second"), at("third")}, 1024, 1, at("second")},
      {"none opens", {at("missing"), at("gone")}, 1024, 0, ""},
      {"a directory is no object", {at("folder"), at("third")}, 1024, 1, at("third")},
      {"no candidate at all", {}, 1024, 0, ""},
      // A path that does not fit is refused, never cut into another name.
      {"too long for the buffer", {at("second")}, 8, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_candidates = c.candidates;
    g_asked.clear();
    std::vector<char> buffer(c.size, 'z');
    EXPECT_EQ(find_object("otdsls4101", buffer.data(), buffer.size()), c.result);
    EXPECT_EQ(std::string(buffer.data()), c.found);
    ASSERT_FALSE(g_asked.empty());
    EXPECT_EQ(g_asked.front(), "_find_object F_OBJ:otdsls4101");
  }
}

// A format character in the module name is text, not a conversion.
TEST_F(FindObject, NameIsNotAFormat) {
  g_candidates = {};
  char buffer[64];
  EXPECT_EQ(find_object("o%s%n", buffer, sizeof buffer), 0);
  ASSERT_FALSE(g_asked.empty());
  EXPECT_EQ(g_asked.front(), "_find_object F_OBJ:o%s%n");
}

// Without definition files a logical name has no candidate: it is never
// taken for a path of that name.
TEST(PlainExplode, LogicalNamesHaveNoCandidate) {
  const struct {
    const char* name;
    bool candidate;
  } cases[] = {{"lib/a", true},
               {"c:/x/F_OBJ:y", true},
               {"F_OBJ:otds", false},
               {"{nolog}F_OBJ:otds", false},
               {"host!F_FORM:abc", false},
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
