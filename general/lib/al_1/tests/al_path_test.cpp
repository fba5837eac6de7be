// Path helpers: separators, names, normalisation, absolute paths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "al_path.h"

namespace {

std::string repeat(const std::string& part, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += part;
  return s;
}

TEST(PathSeparators, FirstAndLast) {
  const char* text = "a/b\\c";
  EXPECT_EQ(path_first_sep(text), text + 1);
  EXPECT_EQ(path_last_sep_of(text), text + 3);
  // The second argument is an exclusive end index, and -1 means the whole text. The separators sit
  // at 1 and 3, so a limit of 3 finds the one at 1 and a limit of 1 finds none.
  EXPECT_EQ(path_last_sep(text, -1), text + 3);
  EXPECT_EQ(path_last_sep(text, 3), text + 1);
  EXPECT_EQ(path_last_sep(text, 1), nullptr);
  EXPECT_EQ(path_last_sep(text, 100), text + 3);  // the text ends first
  EXPECT_EQ(path_first_sep("abc"), nullptr);
  EXPECT_EQ(path_last_sep_of("abc"), nullptr);
}

TEST(PathNames, AbsoluteAndBasename) {
  struct {
    const char* text;
    int absolute;
  } absolute[] = {
      {"/x", 1}, {"\\x", 1}, {"C:\\x", 1}, {"c:/x", 1},  {"C:x", 0},
      {"C:", 0}, {"x", 0},   {"", 0},      {"1:\\x", 0},
  };
  // A drive letter counts only with a separator after it, so "C:x" and "C:" are not absolute, and
  // "1:\x" fails because 1 is no letter.
  for (const auto& c : absolute) EXPECT_EQ(is_absolute_path(c.text), c.absolute) << c.text;

  struct {
    const char* text;
    const char* base;
  } base[] = {
      {"a/b/c.txt", "c.txt"},           {"c:\\x\\y", "y"}, {"archive!member", "member"},
      {"dir/lib!sub/member", "member"}, {"name", "name"},  {"dir/", ""},
  };
  // The exclamation mark ends a directory part just as a slash does, and a trailing separator
  // leaves an empty name.
  for (const auto& c : base) EXPECT_STREQ(path_basename(c.text), c.base) << c.text;
}

TEST(PathDirname, ParentDirectory) {
  struct {
    const char* path;
    const char* dir;
  } cases[] = {
      {"C:\\x", "C:\\"}, {"C:", "C:\\"}, {"C:\\", "C:\\"},    {"C:\\a\\b", "C:\\a"},
      {"C:x", "C:\\"},   {"name", "."},  {"", "."},           {"/x", "/"},
      {"\\x", "/"},      {"/", "/"},     {"///", "/"},        {"a/b/", "a"},
      {"a//b", "a"},     {"/a/b", "/a"}, {"a\\b\\c", "a\\b"}, {"a/b//", "a"},
  };
  for (const auto& c : cases) {
    // The result can be longer than the input, as "C:" becomes "C:\", so a path handled in place
    // needs spare room behind it.
    char path[64];
    std::strcpy(path, c.path);
    char out[PATH_TEXT_MAX];
    EXPECT_EQ(path_dirname(path, out), out);
    EXPECT_STREQ(out, c.dir) << c.path;
    EXPECT_STREQ(path, c.path) << "the path is left alone";
    // In place, and into the shared buffer.
    EXPECT_EQ(path_dirname(path, path), path);
    EXPECT_STREQ(path, c.dir) << c.path;
    // The call in place has overwritten the path, so it is restored before the shared buffer is
    // tried.
    std::strcpy(path, c.path);
    char* shared = path_dirname(path, nullptr);
    EXPECT_NE(shared, path);
    EXPECT_STREQ(shared, c.dir) << c.path;
  }
}

TEST(PathDirname, LongPathIsCutToTheBuffer) {
  std::string path = repeat("x", 2000) + "/name";
  // The eight bytes past PATH_TEXT_MAX keep their '#' fill and so show a write beyond the limit.
  // The parent of 2000 characters is cut to 1023 and its NUL.
  char out[PATH_TEXT_MAX + 8];
  std::memset(out, '#', sizeof out);
  path_dirname(path.c_str(), out);
  EXPECT_EQ(std::strlen(out), 1023u);
  EXPECT_EQ(out[PATH_TEXT_MAX], '#');
}

// Turns a negative result into "<failed>" and checks that a successful one equals the length of
// the text. The size passed must not exceed the 512 bytes of the local buffer.
std::string optimize(const std::string& source, size_t size = 512) {
  char out[512];
  int n = al_optimize_path(source.c_str(), out, size);
  if (n < 0) return "<failed>";
  EXPECT_EQ(static_cast<size_t>(n), std::strlen(out)) << source;
  return out;
}

TEST(OptimizePath, Normalises) {
  struct {
    const char* source;
    const char* result;
  } cases[] = {
      {"a/./b", "a/b"},
      {"a/b/../c", "a/c"},
      {"../a", "../a"},
      {"../../a/..", "../.."},
      {"a/../../b", "../b"},
      {"a/..", "."},
      {"", "."},
      {".", "."},
      {"./", "."},
      {"a//b///c", "a/b/c"},
      {"a\\b/c", "a\\b/c"},  // each separator is the first of its run
      {"a/\\b", "a/b"},
      {"a/b/", "a/b"},
      {"/", "/"},
      {"/a/../..", "/.."},
      {"/./a", "/a"},
      {"\\\\server\\share\\.\\x", "\\\\server\\share\\x"},
      {"//a//b", "//a/b"},
      {"///a", "//a"},
      {"C:\\a\\..\\b", "C:\\b"},
      {"C:\\", "C:\\"},
      {"C:", "C:"},
      {"C:..\\x", "C:..\\x"},
      {"C:a\\..", "C:"},
      {"c://x//", "c:/x"},
      {"./K:x", "./K:x"},  // a name with a colon does not become a drive
      {"a/../K:\\x", "./K:\\x"},
  };
  // A ".." removes the name before it and stays when there is none: in "a/../../b" the first
  // cancels a and the second remains, giving "../b". The same holds behind a root, where
  // "/a/../.." gives "/..".
  for (const auto& c : cases) EXPECT_EQ(optimize(c.source), c.result) << c.source;
}

TEST(OptimizePath, FailsPastTheComponentLimitAndTheSize) {
  EXPECT_NE(optimize(repeat("a/", PATH_MAX_COMPONENTS)), "<failed>");
  EXPECT_EQ(optimize(repeat("a/", PATH_MAX_COMPONENTS + 1)), "<failed>");
  // A "." counts toward the limit although it adds nothing to the result.
  EXPECT_EQ(optimize(repeat("./", PATH_MAX_COMPONENTS + 1)), "<failed>");
  // These 10000 components would reduce to ".", which fits eight bytes, so the failure comes from
  // the number of components and not from the size.
  std::string many = repeat("d/../", 5000);
  char out[8];
  EXPECT_EQ(al_optimize_path(many.c_str(), out, sizeof out), -1);

  // The size includes the NUL: "abc" needs 4 bytes, and the empty path needs 2 because it becomes
  // ".".
  EXPECT_EQ(optimize("abc", 3), "<failed>");
  EXPECT_EQ(optimize("abc", 4), "abc");
  EXPECT_EQ(optimize("", 1), "<failed>");
  EXPECT_EQ(optimize("", 2), ".");

  // Source and destination may be the same buffer.
  char same[] = "x/./y/../z";
  EXPECT_EQ(al_optimize_path(same, same, sizeof same), 3);
  EXPECT_STREQ(same, "x/z");
}

TEST(PathMakeAbsolute, JoinsTheCurrentDirectory) {
  char out[PATH_TEXT_MAX];
  EXPECT_EQ(path_make_absolute("C:\\a\\..\\b", out), 4);
  EXPECT_STREQ(out, "C:\\b");
  EXPECT_GT(path_make_absolute("/a/./b", out), 0);
  EXPECT_STREQ(out, "/a/b");

  // The current directory is fetched first, through ".", so that the joined results below can be
  // worked out from it.
  char cwd[PATH_TEXT_MAX];
  ASSERT_GT(path_make_absolute(".", cwd), 0);
  EXPECT_EQ(is_absolute_path(cwd), 1) << cwd;
  ASSERT_GT(path_make_absolute("x/./y", out), 0);
  // The join puts a backslash after the current directory, while the separator inside the relative
  // part keeps its own form.
  EXPECT_EQ(std::string(out), std::string(cwd) + "\\x/y");

  EXPECT_EQ(path_make_absolute(("/" + repeat("x", PATH_TEXT_MAX)).c_str(), out), -1);
  // The directory, one separator and this text add up to PATH_TEXT_MAX characters, which leaves no
  // byte for the NUL. With one character less the call succeeds.
  std::string relative = repeat("y", PATH_TEXT_MAX - 1 - static_cast<int>(std::strlen(cwd)));
  EXPECT_EQ(path_make_absolute(relative.c_str(), out), -1) << "joined text of 1024 characters";
  relative.pop_back();
  EXPECT_GT(path_make_absolute(relative.c_str(), out), 0);
}

// The answer has three values: 1 for the same path, 0 for different ones, and -1 when a path is
// null or cannot be normalised.
TEST(PathSame, NormalisedWithoutCase) {
  EXPECT_EQ(path_same("C:\\A\\b", "c:\\a\\.\\B"), 1);
  EXPECT_EQ(path_same("a/x/../b", "A/B"), 1);
  EXPECT_EQ(path_same("a/b", "a/c"), 0);
  EXPECT_EQ(path_same("a/b", "a/bc"), 0);
  EXPECT_EQ(path_same(nullptr, "a"), -1);
  EXPECT_EQ(path_same("a", nullptr), -1);
  EXPECT_EQ(path_same(repeat("a/", PATH_MAX_COMPONENTS + 1).c_str(), "a"), -1);
}

}  // namespace
