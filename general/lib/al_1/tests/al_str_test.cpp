// Escape coding, digit readers, search/replace/trim and the record stream.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "al_str.h"

namespace {

using namespace std::string_literals;

// Decoding does not lengthen a text, so its own size and a terminator are enough room. The buffer
// is filled with a byte other than zero, so that a missing terminator shows. The result is built
// from the returned length, because a decoded text may hold NUL bytes.
std::string unescape(const std::string& src, int keep) {
  std::vector<char> dst(src.size() + 1, '\x7f');
  int n = str_unescape(src.c_str(), dst.data(), keep);
  EXPECT_EQ(dst[static_cast<size_t>(n)], 0) << "not terminated";
  return std::string(dst.data(), static_cast<size_t>(n));
}

// str_escape is not told the size of the buffer, so it gets the largest that the function may
// fill.
std::string escape(const std::string& src, int mode) {
  std::vector<char> dst(STR_ESCAPE_MAX, '\x7f');
  int n = str_escape(src.c_str(), dst.data(), mode);
  EXPECT_EQ(dst[static_cast<size_t>(n)], 0) << "not terminated";
  return std::string(dst.data(), static_cast<size_t>(n));
}

// Strings with a length and not plain pointers, since some results have a NUL inside.
struct UnescapeCase {
  std::string in;
  std::string out;
};

// In the first row hexadecimal 41, octal 101 and decimal 65 each give "A", ^A gives 1 and \s a
// space. Reading stops at the digit limit or at the first character that is no digit of the base:
// \0658 takes 065, which is 53 or "5", and leaves the 8. \0x without a digit gives a NUL.
TEST(StrUnescape, DecodesTheTable) {
  const UnescapeCase cases[] = {
      {"\\0x41\\0101\\65^A\\s", "AAA\x01 "},
      {"\\0X4a\\0x4A", "JJ"},
      {"\\b\\e\\f\\n\\r\\s\\t\\v", "\x08\x1b\x0c\x0a\x0d \x09\x0b"},
      {"\\B\\E\\F\\N\\R\\S\\T\\V", "\x08\x1b\x0c\x0a\x0d \x09\x0b"},
      {"\\\\", "\\"},
      {"\\^", "^"},
      {"\\q\\\"", "q\""},  // a backslash before another character is dropped
      {"^[^a^@x", "\x1b\x01\0x"s},
      // Digit counts: two hex, four octal with the 0, three decimal.
      {"\\0x414", "A4"},
      {"\\01012", "A2"},
      {"\\0658", "58"},
      {"\\6566",
       "\x90"
       "6"},  // 656 keeps its low byte
      {"\\0xg", "\0g"s},
      {"\\0", "\0"s},
      // The end of the text inside an escape ends the text.
      {"a\\", "a"},
      {"a^", "a"},
      // A four-byte character is copied whole, even what looks like escapes.
      {"\x9b\\^A\\n", "\x9b\\^A\n"},
      {"\x9b"
       "ab",
       "\x9b"
       "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(unescape(c.in, 0), c.out) << "input " << c.in;
}

// With the flag set, a double backslash stays double and an escape that would give a NUL byte is
// written as the two characters \0. The result then holds no NUL before its end and can be handled
// as a plain C string. Other escapes are decoded as usual.
TEST(StrUnescape, KeepFlagKeepsDoubleBackslashAndNulEscapes) {
  const UnescapeCase cases[] = {
      {"a\\\\b", "a\\\\b"}, {"\\0", "\\0"},     {"\\0x00", "\\0"},
      {"\\000", "\\0"},     {"\\65\\n", "A\n"}, {"\\0x41", "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(unescape(c.in, 1), c.out) << "input " << c.in;
}

TEST(StrUnescape, WrappersTakeTheDestinationFirst) {
  char dst[16];
  // The source is three backslashes and an n. With the flag the pair stays and the newline makes 3
  // characters; the plain form below shrinks the pair to one and returns 2.
  EXPECT_EQ(str_unescape_to(dst, "\\\\\\n", 1), 3);
  EXPECT_STREQ(dst, "\\\\\n");
  EXPECT_EQ(str_unescape_plain(dst, "\\\\\\n"), 2);
  EXPECT_STREQ(dst, "\\\n");
}

// The cursor moves past what was read. A lone "\" or "^" at the end gives 0 like an empty text but
// moves by 1, so the cursor still reaches the terminator and does not pass it.
TEST(StrUnescape, CharAtCursorAdvances) {
  struct {
    const char* in;
    int value;
    size_t advance;
  } cases[] = {
      {"\\0x41rest", 'A', 5}, {"\\tz", 9, 2}, {"^Cz", 3, 2}, {"xy", 'x', 1}, {"", 0, 0},
      {"\\", 0, 1},           {"^", 0, 1},
  };
  for (const auto& c : cases) {
    const char* p = c.in;
    EXPECT_EQ(str_unescape_char(&p), c.value) << c.in;
    EXPECT_EQ(static_cast<size_t>(p - c.in), c.advance) << c.in;
  }
}

// The maximum counts digits, a leading zero included: "0777" uses all four. Without a digit, or
// with a maximum of 0, the value is 0 and the cursor stays, so a caller can tell this from a real
// zero by the advance.
TEST(DigitReaders, ReadUpToTheMaximumAndAdvance) {
  struct {
    int (*read)(const char**, int);
    const char* in;
    int max;
    int value;
    size_t advance;
  } cases[] = {
      {read_dec_digits, "1234", 3, 123, 3},     {read_dec_digits, "12a", 5, 12, 2},
      {read_dec_digits, "abc", 3, 0, 0},        {read_hex_digits, "fFz", 4, 255, 2},
      {read_hex_digits, "1a2b3", 4, 0x1a2b, 4}, {read_oct_digits, "789", 3, 7, 1},
      {read_oct_digits, "0777", 4, 0777, 4},    {read_dec_digits, "99", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const char* p = c.in;
    EXPECT_EQ(c.read(&p, c.max), c.value) << c.in;
    EXPECT_EQ(static_cast<size_t>(p - c.in), c.advance) << c.in;
  }
}

// The last two digits of the mode pick the base of numeric escapes: 127 becomes \0177 for 08, \127
// for 10 and \0x7f for 16. Mode 100 writes hexadecimal as well. Modes 8 and 10 write a space as
// \s, 108 and 110 leave it. Mode 210 copies the byte 9b with up to three bytes behind it
// unchanged.
TEST(StrEscape, EncodesByMode) {
  struct {
    int mode;
    std::string in;
    std::string out;
  } cases[] = {
      {110, "\t\xc8", "\\t\\200"},
      {8, " ", "\\s"},
      {10, "a b", "a\\sb"},
      {108, " ", " "},
      {110, "\b\t\n\v\f\r\x1b\\^", "\\b\\t\\n\\v\\f\\r\\e\\\\\\^"},
      {110, "\x01\x1f", "^A^_"},
      {110, "\x7f", "\\127"},
      {108, "\x7f", "\\0177"},
      {116, "\x7f", "\\0x7f"},
      {100, "\xff", "\\0xff"},
      {8, "\xc8", "\\0310"},
      {110, "\x9b", "\\155"},
      {210, "\x9b\x01\x02\x03 z", "\x9b\x01\x02\x03\\sz"},
      {210, "\x9b\x01", "\x9b\x01"},
      {310, "\x7f\x80\x9a\x9b\xff\x01", "\x7f\\128\\154\x9b\xff^A"},
      {110, "plain ~text!", "plain ~text!"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape(c.in, c.mode), c.out) << "mode " << c.mode;
}

TEST(StrEscape, DecodingGivesEveryByteBack) {
  std::string all;
  // Starts at 1, because the functions take C strings and a NUL would end the text.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  // Digits after each byte check that no numeric escape swallows them.
  std::string mixed;
  // "7" is a digit in all three bases and "a" in hexadecimal. A numeric escape written with too
  // few digits would take them in when it is decoded, and the texts would differ.
  for (int c = 1; c < 256; ++c) mixed += static_cast<char>(c) + "7a"s;
  for (int mode : {8, 10, 16, 108, 110, 116, 308, 310}) {
    for (const std::string& text : {all, mixed}) {
      std::string encoded = escape(text, mode);
      EXPECT_EQ(unescape(encoded, 0), text) << "mode " << mode;
    }
  }
}

TEST(StrEscape, StopsAtTheOutputLimit) {
  // The full result would take 10000 characters. The output stops at 8190, which is 4095 whole
  // pairs, so no escape is cut in half.
  std::string many(5000, '\x01');  // two bytes each
  std::string out = escape(many, 110);
  EXPECT_EQ(out.size(), 8190u);
  EXPECT_EQ(out.substr(0, 4), "^A^A");
  // The shared form keeps the space and writes 200 in octal, as mode 108 does.
  EXPECT_STREQ(str_escape_shared(" \xc8"), " \\0310");
}

// The size includes the terminator: with 5, "a--b" fits and the next replacement is dropped; with
// 3, a replacement is cut in the middle. Matches are taken from the left and do not overlap, so
// "aaa" with "aa" becomes "ba". An empty search text replaces nothing.
TEST(StrReplaceAll, ReplacesAndCutsAtTheSize) {
  struct {
    const char* text;
    const char* old_part;
    const char* new_part;
    size_t size;
    const char* out;
  } cases[] = {
      {"aXbXc", "X", "--", 100, "a--b--c"}, {"aXbXc", "X", "--", 5, "a--b"},
      {"aXbXc", "X", "--", 3, "a-"},        {"abc", "", "zz", 100, "abc"},
      {"aaa", "aa", "b", 100, "ba"},        {"abcabc", "b", "", 100, "acac"},
      {"abc", "abcd", "x", 100, "abc"},     {"abc", "c", "x", 1, ""},
  };
  for (const auto& c : cases) {
    char out[128];
    std::memset(out, '#', sizeof out);
    size_t n = str_replace_all(c.text, out, c.size, c.old_part, c.new_part);
    EXPECT_STREQ(out, c.out) << c.text << " size " << c.size;
    // The result is the length actually written, not the length that the uncut text would have
    // had.
    EXPECT_EQ(n, std::strlen(c.out));
    // The buffer was filled with this character, so a terminator written one place too far would
    // show.
    EXPECT_EQ(out[c.size], '#') << "wrote past the size";
  }
}

// str_index counts from 1 and keeps 0 for "not found", which is also its answer for an empty
// search text. str_nfind returns a pointer instead, and for an empty search text gives the start
// even with a limit of 0.
TEST(StrSearch, IndexAndBoundedFind) {
  EXPECT_EQ(str_index("abcdef", "cd"), 3);
  EXPECT_EQ(str_index("abcabc", "bc"), 2);
  EXPECT_EQ(str_index("abc", ""), 0);
  EXPECT_EQ(str_index("abc", "x"), 0);
  EXPECT_EQ(str_index("abc", "abc"), 1);

  const char* text = "hello world";
  EXPECT_EQ(str_nfind(text, "wor", 9), text + 6);  // ends exactly at the limit
  EXPECT_EQ(str_nfind(text, "wor", 8), nullptr);   // starts inside but does not fit
  EXPECT_EQ(str_nfind(text, "", 0), text);
  EXPECT_EQ(str_nfind(text, "ld", 1000), text + 9);  // the text ends first
  EXPECT_EQ(str_nfind(text, "xyz", 1000), nullptr);
}

TEST(StrTrim, TrailingBlanksSpacesAndWhiteSpace) {
  EXPECT_EQ(str_trimmed_len("ab  \t", 10), 2u);
  // The length bounds what is looked at: within the first 4 characters "ab  " the two spaces are
  // at the end, though text follows them.
  EXPECT_EQ(str_trimmed_len("ab  cd", 4), 2u);
  EXPECT_EQ(str_trimmed_len("   ", 3), 0u);
  // Spaces and tabs count as blanks here, but a newline does not.
  EXPECT_EQ(str_trimmed_len("ab\n", 3), 3u);

  // The trimming functions write into the text, so they are given arrays and not string literals.
  char a[] = "ab \t\n\r ";
  EXPECT_STREQ(str_rtrim(a), "ab");
  char b[] = "ab \t  ";
  // This form removes spaces and stops at the tab, where str_rtrim above went on.
  EXPECT_STREQ(str_rtrim_blanks(b), "ab \t");
  char c[] = "   ";
  EXPECT_STREQ(str_rtrim(c), "");

  char d[] = "a\\\\b\\\\\\c\\";
  // Each pair becomes one backslash from left to right. Three in a row give two, one from the pair
  // and the odd one left over, and the single one at the end stays.
  EXPECT_STREQ(str_unbackslash_pairs(d), "a\\b\\\\c\\");
}

TEST(StrTrim, TrimToSlashes) {
  char buffer[1024];
  const char* plain = "a/b c";
  // A text with nothing to change is returned as it is, without a copy. The result may therefore
  // point to the source or to the buffer, and both must live as long as it is used.
  EXPECT_EQ(str_trim_to_slashes(plain, buffer), plain);
  EXPECT_STREQ(str_trim_to_slashes("a\\b\\c", buffer), "a/b/c");
  EXPECT_STREQ(str_trim_to_slashes("ab \t ", buffer), "ab");
  std::string long_text(2000, 'x');
  // The backslash forces a copy. Without something to change, the long text would come back uncut
  // and the limit of 1023 characters and a terminator would not be tested.
  long_text[5] = '\\';
  const char* r = str_trim_to_slashes(long_text.c_str(), buffer);
  EXPECT_EQ(r, buffer);
  EXPECT_EQ(std::strlen(r), 1023u);
  EXPECT_EQ(r[5], '/');
}

// A variadic function can start just one argument list of its own, so the first list comes from
// the caller and the second is started here. Each function ends the list it started.
int fmt2_inner(char* buffer, size_t size, const char* f1, va_list a1, const char* f2, ...) {
  va_list a2;
  va_start(a2, f2);
  int r = fmt2(buffer, size, f1, a1, f2, a2);
  va_end(a2);
  return r;
}

// fmt2 with one int for each format: V1 follows V2 among the arguments.
int fmt2_ints(char* buffer, size_t size, const char* f1, const char* f2, int v2, ...) {
  va_list a1;
  va_start(a1, v2);
  int r = fmt2_inner(buffer, size, f1, a1, f2, v2);
  va_end(a1);
  return r;
}

// The result is the length wanted, not the length written: with size 5 the text is cut to "x=1y"
// and the result is 6. When the first format alone fills the buffer, as with sizes 4 and 2, the
// second is not counted and the result is 3.
TEST(Fmt2, JoinsTwoFormatsWithinTheBuffer) {
  struct {
    size_t size;
    int result;
    const char* text;
  } cases[] = {
      {100, 6, "x=1y=2"}, {7, 6, "x=1y=2"}, {5, 6, "x=1y"}, {4, 3, "x=1"}, {2, 3, "x"},
  };
  for (const auto& c : cases) {
    char buffer[100];
    EXPECT_EQ(fmt2_ints(buffer, c.size, "x=%d", "y=%d", 2, 1), c.result) << c.size;
    EXPECT_STREQ(buffer, c.text) << c.size;
  }
}

// ---- Record stream ----

class RecordStream : public ::testing::Test {
 protected:
  // Each call returns the place behind its record, where the next one is written. rec_put takes
  // the length from the caller, while rec_put_text counts the terminator, so "ab" is stored with
  // length 3. A null name writes the end mark; the record "after" behind it checks that readers
  // stop there.
  void SetUp() override {
    char buffer[256];
    char* p = rec_put("name", "hello", buffer, 5);
    p = rec_put_text("t", "ab", p);
    p = rec_put_text("empty", "", p);
    p = rec_put("zero", "", p, 0);
    // The value looks like a record named "b". A reader that searched for the name instead of
    // skipping by the length would find X and not Q.
    p = rec_put("nest", "b,1,X", p, 5);
    p = rec_put("b", "Q", p, 1);
    p = rec_put(nullptr, nullptr, p, 0);
    p = rec_put("after", "late", p, 4);
    stream.assign(buffer, p);
  }
  const char* find(const char* name, int* length, char* out = nullptr, size_t out_size = 0) {
    return rec_find(name, stream.data(), stream.size(), length, out, out_size);
  }
  // Holds NUL bytes from the text records, so it is passed on with its size and not as a C string.
  std::string stream;
};

// No separator follows the value: the next name starts right behind its last byte. The length is
// therefore the sole way to find the next record.
TEST_F(RecordStream, WritesNameLengthAndBytes) {
  EXPECT_EQ(stream,
            "name,5,hello"
            "t,3,ab\0"
            "empty,1,\0"
            "zero,0,"
            "nest,5,b,1,X"
            "b,1,Q"
            "<END>,"
            "after,4,late"s);
}

TEST_F(RecordStream, FindsByExactName) {
  int length = -1;
  char out[16];
  std::memset(out, '#', sizeof out);
  const char* value = find("name", &length, out, sizeof out);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::string(value, 5), "hello");
  EXPECT_EQ(length, 5);
  EXPECT_EQ(std::string(out, 6), "hello#") << "no terminator is added";

  value = find("t", &length);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(std::string(value, 3), "ab\0"s);
  EXPECT_EQ(length, 3);
  // The value bytes of "nest" are skipped, not read as records.
  value = find("b", &length);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(*value, 'Q');
}

TEST_F(RecordStream, NotFound) {
  // Names are matched whole and with regard to case. "zero" does exist in the stream, but a record
  // without value bytes counts as not found here; the cursor below does report it.
  for (const char* name : {"missing", "NAME", "nam", "zero", "after", "<END>"}) {
    int length = -1;
    EXPECT_EQ(find(name, &length), nullptr) << name;
    EXPECT_EQ(length, 0) << name;
  }
  // An empty text holds nothing; a null out length is allowed.
  EXPECT_EQ(rec_find("name", "", 0, nullptr, nullptr, 0), nullptr);
}

TEST_F(RecordStream, AValueLargerThanTheBufferIsRefused) {
  int length = -1;
  char out[8];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(find("name", &length, out, 4), nullptr);
  EXPECT_EQ(length, 0);
  // The size is checked before copying, so a refused value leaves the buffer untouched and not
  // partly filled.
  EXPECT_EQ(std::string(out, 8), "########");
  // Five bytes are enough for five characters, because no terminator is written.
  EXPECT_NE(find("name", &length, out, 5), nullptr);
  EXPECT_EQ(std::string(out, 5), "hello");
}

// In the last row the length is 2^32 + 1, which would wrap to a harmless-looking 1 in 32 bits. The
// record "x" before it is well formed, so the reader first has to step over that one to reach the
// bad length.
TEST(RecordFind, MalformedOrLyingTextsAreRefused) {
  const std::string cases[] = {
      "a,99,xy",          // the length passes the end of the text
      "a,3,xy",           // by one byte
      "a,x,1",            // no length
      "a,1x",             // no comma after the length
      "a,99999999999,x",  // more digits than a length has
      "a,1",              // the text ends in the length
      "abc",              // no comma at all
      "x,1,Ya,4294967297,z",
  };
  for (const auto& text : cases) {
    // Exactly sized, so that reading past the text is caught.
    std::vector<char> bytes(text.begin(), text.end());
    int length = -1;
    char out[4];
    EXPECT_EQ(rec_find("a", bytes.data(), bytes.size(), &length, out, sizeof out), nullptr) << text;
    EXPECT_EQ(length, 0) << text;
  }
  // A text without the end mark ends at its length.
  std::vector<char> unended = {'x', ',', '1', ',', 'Y'};
  EXPECT_EQ(rec_find("a", unended.data(), unended.size(), nullptr, nullptr, 0), nullptr);
  int length = 0;
  // The value starts behind "x,1,", four bytes into the text. The result points into the caller's
  // text and is valid as long as that is.
  EXPECT_EQ(rec_find("x", unended.data(), unended.size(), &length, nullptr, 0), unended.data() + 4);
  EXPECT_EQ(length, 1);
}

// The cursor is kept inside the record functions and not in the caller's hands, so the test resets
// it before the walk and again at the end, to leave nothing for the next user.
TEST_F(RecordStream, CursorWalksEveryRecordToTheEndMark) {
  rec_reset();
  std::vector<std::pair<std::string, int>> seen;
  char name[8];
  int length = -1;
  while (const char* value = rec_next(stream.data(), stream.size(), name, sizeof name, &length)) {
    seen.emplace_back(name, length);
    EXPECT_GE(value, stream.data());
  }
  EXPECT_EQ(length, 0);
  // The empty record "zero" is listed, since the cursor returns a place for it as well. "after" is
  // missing, because it lies behind the end mark.
  const std::vector<std::pair<std::string, int>> expected = {{"name", 5}, {"t", 3},    {"empty", 1},
                                                             {"zero", 0}, {"nest", 5}, {"b", 1}};
  EXPECT_EQ(seen, expected);
  // At the end the cursor stays there; it does not start over until it is reset.
  EXPECT_EQ(rec_next(stream.data(), stream.size(), name, sizeof name, &length), nullptr);
  rec_reset();
  // A name buffer of 3 has room for two characters and the terminator. The record is returned all
  // the same.
  EXPECT_NE(rec_next(stream.data(), stream.size(), name, 3, &length), nullptr);
  EXPECT_STREQ(name, "na") << "the name is cut to fit";
  rec_reset();
}

// The second record claims 50 bytes where one is left. The cursor does not try to step over it, so
// a further call fails too. The calls also show that the name buffer may be null with size 0.
TEST(RecordNext, StopsAtAMalformedRecord) {
  rec_reset();
  const std::string text = "a,1,Xb,50,Y";
  int length = -1;
  EXPECT_NE(rec_next(text.data(), text.size(), nullptr, 0, &length), nullptr);
  EXPECT_EQ(rec_next(text.data(), text.size(), nullptr, 0, &length), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(rec_next(text.data(), text.size(), nullptr, 0, &length), nullptr);
  rec_reset();
}

}  // namespace
