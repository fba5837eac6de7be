// Argument vectors: the token rules as a table, run through every builder,
// and the size limits of the split functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_argls.h"

namespace {

using Tokens = std::vector<std::string>;

// Stops at the null pointer that ends the vector, so an empty token is still collected; a null
// vector gives no tokens.
Tokens tokens_of(char** v) {
  Tokens t;
  for (; v && *v; ++v) t.emplace_back(*v);
  return t;
}

struct Case {
  const char* text;
  const char* seps;
  const char* trim;
  int flags;
  Tokens expect;
};

// Flag 1 drops empty tokens and flag 2 keeps separators inside quotes. Emptiness is judged before
// trimming: "a, ,b" with flag 1 keeps its middle token, a blank that is trimmed to "". A separator
// at the very end starts no further token, so "a," gives one token and "," a single empty one. The
// other kind of quote is plain text inside a quoted part, and an unclosed quote runs to the end of
// the text.
const Case kCases[] = {
    {"a,,b", ",", "", 0, {"a", "", "b"}},
    {"a,,b", ",", "", 1, {"a", "b"}},
    {",a", ",", "", 0, {"", "a"}},
    {",a", ",", "", 1, {"a"}},
    {"a,", ",", "", 0, {"a"}},
    {",", ",", "", 0, {""}},
    {"", ",", "", 0, {}},
    {"abc", ",", "", 0, {"abc"}},
    {" a , b ", ",", " ", 0, {"a", "b"}},
    {"a, ,b", ",", " ", 0, {"a", "", "b"}},
    {"a, ,b", ",", " ", 1, {"a", "", "b"}},
    {"a  b", " ", "", 0, {"a", "", "b"}},
    {"x 'a b' y", " ", "", 2, {"x", "'a b'", "y"}},
    {"x 'a b' y", " ", "'", 3, {"x", "a b", "y"}},
    {"\"a,b\",c", ",", "\"", 2, {"a,b", "c"}},
    {"\"a,b\",c", ",", "\"", 0, {"a", "b", "c"}},
    {"p\"q 'r\" s", " ", "", 2, {"p\"q 'r\"", "s"}},
    {"'open, x", ",", "", 2, {"'open, x"}},
    {"  a \t b\t", " \t", " \t", 3, {"a", "b"}},
};

TEST(Argls, TokenRules) {
  long id = mal_new_id(0, 0, nullptr, "argls test");
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("text [") + c.text + "] flags " + std::to_string(c.flags));
    ArgVector v = argls_create(c.text, c.seps, id, c.trim, c.flags);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(tokens_of(v), c.expect);
    argls_free(v);

    char* array[16];
    char buffer[64];
    // A value no split can give, so a count left unset shows up.
    int count = -1;
    ASSERT_EQ(
        argls_split(array, 16, buffer, sizeof buffer, c.text, c.seps, c.trim, c.flags, &count),
        array);
    EXPECT_EQ(count, static_cast<int>(c.expect.size()));
    EXPECT_EQ(tokens_of(array), c.expect);

    // The in-place split works in the caller's characters, so it gets a copy of the literal; the
    // copy must outlive the reading of array, whose entries may point into it.
    std::string own = c.text;
    ASSERT_EQ(argls_split_inplace(array, 16, own.data(), c.seps, c.trim, c.flags, &count), array);
    EXPECT_EQ(tokens_of(array), c.expect);
  }
  // Holds only if argls_free gave back every block taken from this id in the loop.
  EXPECT_FALSE(mal_id_has_used(id));
  mal_delete_id(id, "al_argls_test@63");
}

TEST(Argls, DefaultsAndWhiteSpaceVariants) {
  ArgVector v = argls_create_default("  prog  'a b'  \"c d\" ", 0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(tokens_of(v), (Tokens{"prog", "'a b'", "\"c d\""}));
  argls_free(v);
  // Null text gives a null vector, unlike empty text, which gives a vector without tokens in the
  // table above.
  EXPECT_EQ(argls_create(nullptr, ",", 0, "", 0), nullptr);

  char* array[8];
  char buffer[32];
  int count = 0;
  ASSERT_NE(argls_split_ws(array, 8, buffer, sizeof buffer, " a ; b ;;c", ";", &count), nullptr);
  // Blanks around tokens go, but the empty token between the two semicolons stays.
  EXPECT_EQ(tokens_of(array), (Tokens{"a", "b", "", "c"}));
}

TEST(Argls, SplitFailsWhenTokensOrTextDoNotFit) {
  char* array[4];
  char buffer[8];
  int count = -1;
  // Three tokens and the terminator fit four entries; four tokens do not.
  EXPECT_NE(argls_split(array, 4, buffer, sizeof buffer, "a b c", " ", "", 0, &count), nullptr);
  EXPECT_EQ(argls_split(array, 4, buffer, sizeof buffer, "a b c d", " ", "", 0, &count), nullptr);
  // Seven characters and the NUL fit eight bytes; eight do not.
  EXPECT_NE(argls_split(array, 4, buffer, sizeof buffer, "abcdefg", " ", "", 0, &count), nullptr);
  EXPECT_EQ(argls_split(array, 4, buffer, sizeof buffer, "abcdefgh", " ", "", 0, &count), nullptr);

  std::string text = "x y";
  // Two tokens need three entries with the terminator, so an array of two fails.
  EXPECT_EQ(argls_split_inplace(array, 2, text.data(), " ", "", 0, &count), nullptr);
  EXPECT_EQ(text, "x y") << "left as is on failure";
}

TEST(Argls, Split32HoldsThirtyOneTokens) {
  std::string fits, over;
  for (int i = 0; i < 31; ++i) fits += "  t" + std::to_string(i);
  // Built before the first split, which works directly in the characters of fits.
  over = fits + " last";
  char* array[32];
  int count = 0;
  ASSERT_EQ(argls_split32(array, fits.data(), &count), array);
  EXPECT_EQ(count, 31);
  EXPECT_STREQ(array[30], "t30");
  // 31 tokens and the terminator fill all 32 entries, so one more token must fail.
  EXPECT_EQ(array[31], nullptr);
  EXPECT_EQ(argls_split32(array, over.data(), &count), nullptr);
}

}  // namespace
