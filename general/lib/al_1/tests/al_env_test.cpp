// The portable logic of the registry layer, as tables: product key paths,
// value texts, multi-strings, root comparison, the view suffix, the
// reference expander and the sorted environment block.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_env.h"

namespace {

// A null key part and an empty one are treated alike: the part and its separator are both left
// out, so {nullptr, "Sub"} gives the 13 characters of the base, one backslash and 3 more, 17 in
// all. The returned length does not count the NUL.
TEST(EnvKeyPath, BuiltFromKeyAndSubkeyAndRefusedWhenTooLong) {
  const std::string k400(400, 'k'), fit(96, 's'), over(97, 's');
  struct Case {
    const char* key;
    const char* subkey;
    long expect;  // -1: refused
    std::string text;
  } cases[] = {
      {nullptr, nullptr, 13, "SOFTWARE\\Tolm"},
      {"", "", 13, "SOFTWARE\\Tolm"},
      {"Qor", nullptr, 17, "SOFTWARE\\Tolm\\Qor"},
      {"Qor", "Environment", 29, "SOFTWARE\\Tolm\\Qor\\Environment"},
      {nullptr, "Sub", 17, "SOFTWARE\\Tolm\\Sub"},
      // 13 + 1 + 400 + 1 + 96 = 511 characters fit; one more does not.
      {k400.c_str(), fit.c_str(), 511, "SOFTWARE\\Tolm\\" + k400 + "\\" + fit},
      {k400.c_str(), over.c_str(), -1, ""},
  };
  for (const Case& c : cases) {
    char out[AL_REG_PATH_MAX];
    // The fill makes sure the empty text of a refused path was written by the call. Without a NUL
    // in the buffer, the std::string built below would read past its end.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(al_reg_key_path(out, sizeof out, c.key, c.subkey), c.expect);
    EXPECT_EQ(std::string(out), c.text) << "a refused path leaves the buffer empty";
  }
}

// A DWORD is read low byte first and asks for 12 bytes whatever its value: 1 is refused at 11
// although "1" would fit. The other types need just one byte more than they hold, for the NUL, and
// a QWORD is not turned into a number but kept as its raw bytes.
TEST(EnvValueText, DwordAsDecimalOthersTerminatedAfterTheirBytes) {
  struct Case {
    unsigned long type;
    std::vector<unsigned char> bytes;
    std::size_t capacity;
    const char* expect;  // null: does not fit
  } cases[] = {
      {AL_REG_TYPE_DWORD, {0x2A, 0, 0, 0}, 12, "42"},
      {AL_REG_TYPE_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, 12, "4294967295"},
      {AL_REG_TYPE_DWORD, {1, 0, 0, 0}, 11, nullptr},
      // Binary data and strings stored without their NUL end after their bytes.
      {AL_REG_TYPE_BINARY, {'a', 'b', 'c'}, 4, "abc"},
      {AL_REG_TYPE_SZ, {'x', 'y'}, 3, "xy"},
      {AL_REG_TYPE_QWORD, {'1', '2', '3', '4', '5', '6', '7', '8'}, 9, "12345678"},
      {AL_REG_TYPE_BINARY, {'a', 'b', 'c'}, 3, nullptr},
  };
  for (const Case& c : cases) {
    // The buffer has exactly the stated capacity and no zero in it, so a terminator found after
    // the bytes must come from the call. A row may not hold more bytes than its capacity, or the
    // memcpy below overruns the vector.
    std::vector<char> data(c.capacity, '#');
    std::memcpy(data.data(), c.bytes.data(), c.bytes.size());
    const char* text = al_reg_value_text(c.type, data.data(), c.bytes.size(), c.capacity);
    if (!c.expect) {
      EXPECT_EQ(text, nullptr);
      continue;
    }
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.expect);
  }
}

TEST(EnvMultiString, PackedWithEndMarkAndUnpackedIntoPointers) {
  const char* three[] = {"one", "", "three"};
  char buffer[32];
  // An empty string inside would end the list: it is packed as written.
  ASSERT_EQ(al_reg_pack_multi(3, three, buffer, sizeof buffer), 12);
  // Both lengths are given because the NULs inside would end the text early. The 12 bytes are 3+1
  // for "one", 0+1 for the empty string, 5+1 for "three" and 1 for the end mark.
  EXPECT_EQ(std::string(buffer, 12), std::string("one\0\0three\0\0", 12));
  const char* two[] = {"abc", "de"};
  EXPECT_EQ(al_reg_pack_multi(2, two, buffer, 7), -1) << "7 bytes and the end mark need 8";
  EXPECT_EQ(al_reg_pack_multi(2, two, buffer, 8), 8);

  struct Case {
    std::string stored;
    int room;
    bool ok;
    std::vector<std::string> strings;
  } cases[] = {
      {std::string("a\0bc\0\0", 6), 4, true, {"a", "bc"}},
      {std::string("a\0bc\0d\0\0", 8), 2, false, {"a", "bc"}},
      {std::string("a\0bc", 4), 4, true, {"a", "bc"}},  // no end mark stored
      {std::string("", 0), 4, true, {}},
  };
  for (const Case& c : cases) {
    std::vector<char> data(c.stored.begin(), c.stored.end());
    // Two bytes follow the stored data, but only the stored size is passed on. In the row without
    // an end mark, "bc" compares equal only if a NUL has been written over the first "#".
    data.resize(c.stored.size() + 2, '#');
    std::vector<const char*> pointers(c.room);
    // The count goes in as the room in the pointer array and comes back as the number of strings
    // unpacked. With room for 2 and three strings stored, the call fails, yet the first two
    // pointers are still filled in.
    int count = c.room;
    EXPECT_EQ(al_reg_unpack_multi(data.data(), c.stored.size(), &count, pointers.data()), c.ok);
    ASSERT_EQ(count, static_cast<int>(c.strings.size()));
    for (int i = 0; i < count; ++i) EXPECT_EQ(pointers[i], c.strings[i]);
  }
}

// Roots compare equal once slashes are backslashes, one trailing separator is dropped and case is
// ignored. "c:/envs/e1//" keeps one separator and so stays different.
TEST(EnvRoot, NormalisedAndComparedWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int same;
  } cases[] = {
      {"c:/envs/e1/", "C:\\envs\\e1", 1},  {"C:\\ENVS\\E1\\", "c:\\envs\\e1", 1},
      {"c:/envs/e1//", "C:\\envs\\e1", 0},  // only one trailing separator goes
      {"c:/envs/e1", "C:\\envs\\e2", 0},   {"", "", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(al_env_same_root(c.a, c.b), c.same) << c.a << " " << c.b;
  char out[8];
  EXPECT_EQ(al_env_root_normalise("a/b/", out, sizeof out), 3);
  EXPECT_STREQ(out, "a\\b");
  EXPECT_EQ(al_env_root_normalise("abcdefgh", out, sizeof out), -1);
}

// Only AL_REG_VIEW64 asks for x64; view 0 gives x86 like the 32-bit view. The suffix of the other
// view is recognised in either case and replaced. A value that already ends in the asked suffix is
// not recognised, so commonx64 becomes commonx64x64.
TEST(EnvViewSuffix, OtherViewSuffixSwappedOrAskedOneAppended) {
  struct Case {
    const char* value;
    int view;
    const char* expect;
  } cases[] = {
      {"D:\\Tarvex\\Dorvik\\commonx86", AL_REG_VIEW64, "D:\\Tarvex\\Dorvik\\commonx64"},
      {"D:\\g\\commonX64", AL_REG_VIEW32, "D:\\g\\commonx86"},
      {"D:\\g\\global", AL_REG_VIEW64, "D:\\g\\globalx64"},
      {"D:\\g\\global", 0, "D:\\g\\globalx86"},
      {"D:\\g\\commonx64", AL_REG_VIEW64 | AL_REG_USER_FIRST, "D:\\g\\commonx64x64"},
  };
  for (const Case& c : cases) {
    char out[64];
    ASSERT_GE(al_reg_adapt_view_suffix(c.value, c.view, out, sizeof out), 0) << c.value;
    EXPECT_STREQ(out, c.expect);
  }
  char small[8];
  // A swap keeps the length, so 7 characters and the NUL fill the 8 bytes. Appending to "abcde"
  // would need 5+3+1 = 9.
  EXPECT_EQ(al_reg_adapt_view_suffix("abcdx86", AL_REG_VIEW64, small, sizeof small), 7);
  EXPECT_EQ(al_reg_adapt_view_suffix("abcde", AL_REG_VIEW64, small, sizeof small), -1);
}

TEST(EnvView, DefaultViewAndViewNames) {
  EXPECT_EQ(al_reg_view(), AL_REG_VIEW32);
  EXPECT_STREQ(al_reg_view_name(2), "64-bit");
  EXPECT_STREQ(al_reg_view_name(4), "32-bit");
  // The names belong to the exact values 2 and 4; 6, which has both bits set, gets the default
  // name.
  for (int view : {0, 1, 3, 5, 6, 8})
    EXPECT_STREQ(al_reg_view_name(view), "32-bit (default)") << view;
}

// A lookup over a fixed table; counts its calls.
struct Table {
  std::map<std::string, std::string> values;
  int calls = 0;
};
// The pointer returned belongs to the map entry and lasts as long as that entry is unchanged. An
// empty value comes back as "", not null, which keeps "set but empty" apart from "unknown".
const char* table_lookup(void* user, const char* name) {
  auto* t = static_cast<Table*>(user);
  ++t->calls;
  auto it = t->values.find(name);
  return it == t->values.end() ? nullptr : it->second.c_str();
}

// The table holds its own QOR, so the result shows which source answered: with expand set the
// context wins, otherwise the lookup does. The incomplete flag is raised when a name needs a
// lookup and there is none; a name the lookup does not know stays as written without raising it.
TEST(EnvExpand, ReferencesResolvedOrLeftAsWritten) {
  Table table{{{"HOME", "C:\\users\\me"}, {"QOR", "from lookup"}, {"E", ""}}};
  const AlEnvExpandContext with_expand{"e1", "C:\\envs\\e1", 1, table_lookup, &table};
  const AlEnvExpandContext plain{"e1", "C:\\envs\\e1", 0, table_lookup, &table};
  const AlEnvExpandContext no_lookup{"e1", "C:\\envs\\e1", 1, nullptr, nullptr};
  struct Case {
    const char* text;
    const AlEnvExpandContext* context;
    const char* expect;
    int incomplete;
  } cases[] = {
      {"%QOR%\\bin", &with_expand, "C:\\envs\\e1\\bin", 0},
      {"%qor_name%-%Qor%", &with_expand, "e1-C:\\envs\\e1", 0},
      {"%QOR%", &plain, "from lookup", 0},  // without expand QOR is an ordinary name
      {"%UNKNOWN%\\x", &with_expand, "%UNKNOWN%\\x", 0},
      {"100%% of %HOME%", &with_expand, "100% of C:\\users\\me", 0},
      {"[%E%]", &with_expand, "[]", 0},
      {"50% off", &with_expand, "50% off", 0},
      {"%HOME%;%QOR%", &no_lookup, "%HOME%;C:\\envs\\e1", 1},
      {"no references", &no_lookup, "no references", 0},
  };
  for (const Case& c : cases) {
    char out[128];
    int incomplete = 0;
    ASSERT_GE(al_env_expand(c.text, out, sizeof out, c.context, &incomplete), 0) << c.text;
    EXPECT_STREQ(out, c.expect) << c.text;
    EXPECT_EQ(incomplete, c.incomplete) << c.text;
  }
  char small[12];
  // The result would be 14 characters and a NUL, too many for 12 bytes. The next call passes 11,
  // exactly enough for 10 characters and the NUL.
  EXPECT_EQ(al_env_expand("%QOR%\\bin", small, sizeof small, &with_expand, nullptr), -1)
      << "running out of room fails";
  EXPECT_EQ(al_env_expand("C:\\envs\\e1", small, 11, &with_expand, nullptr), 10);
}

std::vector<std::string> entries(const char* block) {
  std::vector<std::string> out;
  for (const char* p = block; *p; p += std::strlen(p) + 1) out.push_back(p);
  return out;
}

// The copy is given no length, so the empty entry added last is what marks the end. Each NUL is
// appended as a character, since a "\0" literal would add nothing. The caller releases the block
// with mal_free.
char* make_block(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& l : lines) bytes += l + '\0';
  bytes += '\0';
  return al_env_block_copy(bytes.data());
}

// Every starting list is already in order, and the insertion keeps it so. A replaced entry takes
// the new spelling, PATH becoming Path, and an empty value is stored as "a=" rather than removing
// the name.
TEST(EnvBlock, SortedWithoutCaseAndSameNameReplaced) {
  struct Case {
    std::vector<std::string> start;
    const char* name;
    const char* value;
    std::vector<std::string> expect;
  } cases[] = {
      {{"=C:=C:\\x", "ALPHA=1", "PATH=C:\\windows", "windir=C:\\windows"},
       "Path",
       "C:\\envs\\e1\\bin",
       {"=C:=C:\\x", "ALPHA=1", "Path=C:\\envs\\e1\\bin", "windir=C:\\windows"}},
      {{"ALPHA=1", "gamma=3"}, "Beta", "2", {"ALPHA=1", "Beta=2", "gamma=3"}},
      {{}, "QOR", "C:\\r", {"QOR=C:\\r"}},
      {{"B=1"}, "a", "", {"a=", "B=1"}},
      {{"A=1"}, "Z", "9", {"A=1", "Z=9"}},
      // "_" sorts after the letters once they are upper case.
      {{"ABC=2", "A_B=1"}, "A_A", "0", {"ABC=2", "A_A=0", "A_B=1"}},
  };
  for (const Case& c : cases) {
    char* block = make_block(c.start);
    ASSERT_NE(block, nullptr);
    // The result takes the place of the old pointer, and only the result is freed afterwards.
    block = al_env_block_insert(block, c.name, c.value);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(entries(block), c.expect) << c.name;
    // The size counts the end mark: "QOR=C:\r" alone takes 8+1+1 = 10 bytes.
    EXPECT_EQ(al_env_block_size(block), [&] {
      std::size_t n = 1;
      for (const auto& e : c.expect) n += e.size() + 1;
      return n;
    }());
    mal_free(block, "al_env_test@1");
  }
}

// The two names differ only in their 64th character, so they count as one and the entry is
// replaced. The new entry still carries its full name.
TEST(EnvBlock, NamesComparedOnAtMost63Characters) {
  const std::string base(63, 'N');
  char* block = make_block({base + "A=first"});
  block = al_env_block_insert(block, (base + "B").c_str(), "second");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(entries(block), std::vector<std::string>{base + "B=second"});
  mal_free(block, "al_env_test@2");
}

// An entry may begin with "=", as "=C:" does; its name then ends at the second "=".
TEST(EnvBlock, LookupMatchesWholeNamesWithoutCase) {
  char* block = make_block({"=C:=C:\\x", "PATH=p", "PATHEXT=.exe"});
  EXPECT_STREQ(al_env_block_lookup(block, "path"), "p");
  EXPECT_STREQ(al_env_block_lookup(block, "PathExt"), ".exe");
  EXPECT_STREQ(al_env_block_lookup(block, "=C:"), "C:\\x");
  EXPECT_EQ(al_env_block_lookup(block, "PAT"), nullptr);
  mal_free(block, "al_env_test@3");
}

// Quoting "a b" takes 3 characters, two quotes and a NUL, hence 6 bytes. Text already in quotes is
// not quoted again.
TEST(EnvHelpers, QuoteSeparatorsAndProgramName) {
  char out[16];
  EXPECT_TRUE(al_quote(out, "a b", 6));
  EXPECT_STREQ(out, "\"a b\"");
  EXPECT_FALSE(al_quote(out, "a b", 5));
  EXPECT_TRUE(al_quote(out, "\"q\"", 6));
  EXPECT_STREQ(out, "\"q\"");
  char path[] = "c:\\a/b\\c";
  EXPECT_STREQ(al_to_slashes(path), "c:/a/b/c");
  EXPECT_STREQ(al_to_backslashes(path), "c:\\a\\b\\c");
  EXPECT_EQ(al_strchr(nullptr, 'a'), nullptr);

  struct Case {
    const char* program;
    const char* expect;
  } cases[] = {
      {"C:\\envs\\e1\\bin\\qv.exe", "qv"},
      {"C:/x/y/rlaunch", "rlaunch"},
      {"svc.kit.exe", "svc.kit"},
      {".hidden", ".hidden"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char name[1024];
    EXPECT_STREQ(al_affinity_program_name(c.program, name, sizeof name), c.expect) << c.program;
  }
  const std::string long_name(1500, 'p');
  char name[2048];
  // The name is cut to 1023 characters even though the buffer has room for all 1500.
  EXPECT_EQ(std::strlen(al_affinity_program_name(long_name.c_str(), name, sizeof name)), 1023u);
}

}  // namespace
