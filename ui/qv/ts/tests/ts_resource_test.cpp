// Resource types, the converters, the conversion cache and the database.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "ts_capture.h"
#include "ts_resource.h"

namespace {

// A display that answers the converters' questions.
bool g_ready = true;
// Only the addresses of these two chars are used. They stand for two distinct font sets, and the
// font set cases compare the converted pointer with them, so nothing may read through the cast
// pointer.
char g_variable_set, g_fixed_set;
TsFontSetRec* fontSet(bool fixed) {
  return reinterpret_cast<TsFontSetRec*>(fixed ? &g_fixed_set : &g_variable_set);
}
// The entries are matched by position: readiness, allocation of an RGB colour, a pixel by colour
// index, and a font set. Each gives a recognisable answer, so a result shows which hook made it:
// 0x01FF0000 came through the allocation, 0xA04 is index 4.
const TsrmDisplayHooks kHooks = {
    [] { return g_ready; },
    [](std::uint32_t rgb, TsPixel* pixel) {
      *pixel = rgb | 0x01000000;  // marks an allocated colour
      return true;
    },
    [](int index) { return static_cast<TsPixel>(0xA00 + index); },
    fontSet,
};

// The hooks are global state. SetUp installs them and sets g_ready again because one test turns it
// off and removes the hooks itself; TearDown removes them so that no pointer to this display stays
// behind for other tests.
class TsResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ready = true;
    TsrmSetDisplayHooks(&kHooks);
  }
  void TearDown() override { TsrmSetDisplayHooks(nullptr); }

  // Converts TEXT from String to TYPE into a field of WIDTH bytes that
  // starts as 0x5A bytes; answers the success and the field.
  static bool fromText(TsQuark type, const char* text, std::uint64_t* field, Cardinal width) {
    // All eight bytes are filled, whatever the width, so the caller can tell a field that was not
    // written from one that was and can check the bytes beyond it.
    std::memset(field, 0x5A, sizeof *field);
    // The size is the text's length without its NUL. The const_cast is there only because the
    // value's address is not const.
    TsrmValue from{static_cast<Cardinal>(std::strlen(text)), const_cast<char*>(text)};
    TsrmValue to{width, field};
    return typeBase().convert(TsN_String, type, &from, &to, nullptr);
  }
};

// Cuts off the 0x5A bytes that a narrow conversion leaves in place: with width 4,
// 0x5A5A5A5A01FF0000 becomes 0x01FF0000. A width of 8 needs its own branch, as shifting a 64-bit
// value by 64 is undefined. The field's first bytes are the low ones only on a little-endian
// machine.
std::uint64_t low(std::uint64_t field, Cardinal width) {
  return width >= 8 ? field : field & ((std::uint64_t{1} << (8 * width)) - 1);
}

TEST_F(TsResourceTest, DefaultConvertersTable) {
  // The less obvious rows: "falsely" passes as false, although "yes" and "1" are refused. A
  // Dimension skips leading blanks and stops at the first character that is no digit, so "  -7px"
  // gives -7, which is 0xFFFFFFF9 in four bytes, and a number too large is held at 0x7FFFFFFF. A
  // "#" colour needs six characters after the sign, but "#12xxxx" still gives 0x12 plus the hook's
  // mark, 0x01000012.
  struct Case {
    TsQuark type;
    const char* text;
    bool ok;
    std::uint64_t value;  // of the low bytes of the field
    const char* message;  // the report, or null
  } cases[] = {
      {TsN_Boolean, "true", true, 1, nullptr},
      {TsN_Boolean, "True", true, 1, nullptr},
      {TsN_Boolean, "TRUE", true, 1, nullptr},
      {TsN_Boolean, "false", true, 0, nullptr},
      {TsN_Boolean, "falsely", true, 0, nullptr},
      {TsN_Boolean, "yes", false, 0, "Cannot convert yes from String to Boolean"},
      {TsN_Boolean, "1", false, 0, "Cannot convert 1 from String to Boolean"},
      {TsN_Boolean, "", false, 0, "Cannot convert  from String to Boolean"},
      {TsN_Dimension, "120", true, 120, nullptr},
      {TsN_Dimension, "  -7px", true, 0xFFFFFFF9, nullptr},
      {TsN_Dimension, "+15", true, 15, nullptr},
      {TsN_Dimension, "99999999999", true, 0x7FFFFFFF, nullptr},
      {TsN_Dimension, "x12", false, 0, "Cannot convert x12 from String to Dimension"},
      {TsN_Dimension, "-", false, 0, "Cannot convert - from String to Dimension"},
      {TsN_Color, "#FF0000", true, 0x01FF0000, nullptr},
      {TsN_Color, "#ff0000", true, 0x01FF0000, nullptr},
      {TsN_Color, "#12xxxx", true, 0x01000012, nullptr},
      {TsN_Color, "#F00", false, 0, "Cannot convert #F00 from String to TsPixel"},
      {TsN_Color, "#FF00000", false, 0, "Cannot convert #FF00000 from String to TsPixel"},
      {TsN_Color, "#x00000", false, 0, "Cannot convert #x00000 from String to TsPixel"},
      {TsN_Color, "black", true, 0xA04, nullptr},
      {TsN_Color, "BLACK", true, 0xA04, nullptr},
      {TsN_Color, "Black", true, 0xA04, nullptr},
      {TsN_Color, "TsDefaultBackground", true, 0xA00, nullptr},
      {TsN_Color, "gray", true, 0xA0C, nullptr},
      {TsN_Color, "grey", false, 0, "Cannot convert grey from String to TsPixel"},
      {TsN_Color, "blackblackblackblackblackblackblack", false, 0,
       "Cannot convert blackblackblackblackblackblackblack from String to TsPixel"},
      {TsN_FontSet, "TsDefaultFontSet", true,
       static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&g_variable_set)), nullptr},
      {TsN_FontSet, "TsDefaultFontSetFixed", true,
       static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&g_fixed_set)), nullptr},
      {TsN_FontSet, "tsdefaultfontset", false, 0,
       "Cannot convert tsdefaultfontset from String to FontSet"},
  };
  for (const Case& c : cases) {
    // Each case has its own capture, since a failing case must find exactly one line and a passing
    // case none.
    TsLogCapture capture;
    // The width must be the one the converter expects for its type, or the conversion fails; the
    // next test covers the other widths.
    Cardinal width = c.type == TsN_Boolean ? 1 : c.type == TsN_FontSet ? sizeof(void*) : 4;
    std::uint64_t field;
    EXPECT_EQ(fromText(c.type, c.text, &field, width), c.ok) << c.type << " " << c.text;
    if (c.ok) {
      EXPECT_EQ(low(field, width), c.value) << c.text;
      EXPECT_TRUE(TsLogCapture::lines().empty()) << c.text;
    } else {
      EXPECT_EQ(field, 0x5A5A5A5A5A5A5A5Aull) << c.text;  // not written
      ASSERT_EQ(TsLogCapture::lines().size(), 1u) << c.text;
      EXPECT_EQ(TsLogCapture::lines()[0].text, c.message);
      EXPECT_EQ(TsLogCapture::lines()[0].file, "rmtype");
      EXPECT_EQ(TsLogCapture::lines()[0].flags, TsLogCapture::kErrorFlags);
    }
    // Nothing beyond the field's width is touched.
    if (width < 8) {
      EXPECT_EQ(field >> (8 * width), 0x5A5A5A5A5A5A5A5Aull >> (8 * width));
    }
  }
}

// A converter writes exactly the width of the field it is given: a field
// of another width (a 2-byte Dimension holding a value beyond 16 bits, a
// Boolean text aimed at a wider field) fails with the converter's message
// and nothing is written, so no byte past the field is ever touched.
TEST_F(TsResourceTest, ConvertersKeepToTheFieldWidth) {
  // A 2-byte Dimension takes signed and unsigned values alike: 65535 is stored as 0xFFFF and -7 as
  // 0xFFF9, while 65536 and -32769 fit neither reading and are refused. Widths 0, 1 and 8 are
  // refused even for a 5 that would fit.
  struct Case {
    TsQuark type;
    const char* text;
    Cardinal width;
    bool ok;
    std::uint64_t value;  // of the field's bytes
    const char* message;  // the report, or null
  } cases[] = {
      {TsN_Dimension, "120", 2, true, 120, nullptr},
      {TsN_Dimension, "65535", 2, true, 0xFFFF, nullptr},
      {TsN_Dimension, "-7", 2, true, 0xFFF9, nullptr},
      {TsN_Dimension, "65536", 2, false, 0, "Cannot convert 65536 from String to Dimension"},
      {TsN_Dimension, "-32769", 2, false, 0, "Cannot convert -32769 from String to Dimension"},
      {TsN_Dimension, "5", 1, false, 0, "Cannot convert 5 from String to Dimension"},
      {TsN_Dimension, "5", 8, false, 0, "Cannot convert 5 from String to Dimension"},
      {TsN_Dimension, "5", 0, false, 0, "Cannot convert 5 from String to Dimension"},
      {TsN_Boolean, "true", 4, false, 0, "Cannot convert true from String to Boolean"},
      {TsN_Boolean, "true", 0, false, 0, "Cannot convert true from String to Boolean"},
      {TsN_Color, "black", 2, false, 0, "Cannot convert black from String to TsPixel"},
      {TsN_Color, "#FF0000", 1, false, 0, "Cannot convert #FF0000 from String to TsPixel"},
      {TsN_Color, "white", 8, false, 0, "Cannot convert white from String to TsPixel"},
      {TsN_FontSet, "TsDefaultFontSet", 2, false, 0,
       "Cannot convert TsDefaultFontSet from String to FontSet"},
      {TsN_FontSet, "TsDefaultFontSet", sizeof(void*) * 2, false, 0,
       "Cannot convert TsDefaultFontSet from String to FontSet"},
  };
  for (const Case& c : cases) {
    TsLogCapture capture;
    // Sixteen bytes hold the widest field in the table, two 8-byte pointers, so a converter that
    // wrongly accepted that width would still write inside the array.
    unsigned char field[16];
    std::memset(field, 0x5A, sizeof field);
    const char* text = c.text;
    TsrmValue from{static_cast<Cardinal>(std::strlen(text)), const_cast<char*>(text)};
    TsrmValue to{c.width, field};
    EXPECT_EQ(typeBase().convert(TsN_String, c.type, &from, &to, nullptr), c.ok)
        << c.type << " " << c.text << " width " << c.width;
    // After a failure nothing counts as written, so the last loop then checks the whole array and
    // not just the bytes behind the field.
    Cardinal written = c.ok ? c.width : 0;
    if (c.ok) {
      // The value starts at zero because only the field's width is copied in; the higher bytes
      // must not hold stray bits when it is compared.
      std::uint64_t value = 0;
      std::memcpy(&value, field, c.width);
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_TRUE(TsLogCapture::lines().empty()) << c.text;
    } else {
      ASSERT_EQ(TsLogCapture::lines().size(), 1u) << c.text << " width " << c.width;
      EXPECT_EQ(TsLogCapture::lines()[0].text, c.message);
    }
    for (Cardinal i = written; i < sizeof field; ++i)
      ASSERT_EQ(field[i], 0x5A) << c.type << " " << c.text << " width " << c.width << " byte " << i;
  }
}

TEST_F(TsResourceTest, ConverterMethodText) {
  TsLogCapture capture;
  std::uint64_t field;
  // The result is ignored because only the report matters here. Its function text is compared
  // character for character, with the odd spacing and the two tabs.
  fromText(TsN_Boolean, "maybe", &field, 1);
  ASSERT_EQ(TsLogCapture::lines().size(), 1u);
  EXPECT_EQ(TsLogCapture::lines()[0].function,
            "TsrmTypeBase::StringToBoolean(void * , const TsrmValue * , const Cardinal * , const "
            "TsrmValue * , TsrmValue * , TsPointer *\t\t)");
}

TEST_F(TsResourceTest, ColourNamesNeedTheDisplay) {
  TsLogCapture capture;
  std::uint64_t field;
  // The hooks are still installed here but say that the display is not ready, which is enough to
  // refuse a colour name.
  g_ready = false;
  EXPECT_FALSE(fromText(TsN_Color, "red", &field, 4));
  // Without hooks even a "#" colour fails with the display message, while a font set gives the
  // ordinary conversion message. The three failures leave three lines in the order of the calls.
  TsrmSetDisplayHooks(nullptr);
  EXPECT_FALSE(fromText(TsN_Color, "#00FF00", &field, 4));
  EXPECT_FALSE(fromText(TsN_FontSet, "TsDefaultFontSet", &field, sizeof(void*)));
  auto texts = TsLogCapture::texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Display information has not been initialized yet");
  EXPECT_EQ(texts[1], "Display information has not been initialized yet");
  EXPECT_EQ(texts[2], "Cannot convert TsDefaultFontSet from String to FontSet");
}

TEST_F(TsResourceTest, MissingConverterIsMadeEmptyAndReports) {
  TsLogCapture capture;
  // Looking up an unknown pair never gives null here: it makes a converter without a procedure and
  // keeps it. A caller must therefore test procedure(), not the pointer, to learn whether a
  // conversion exists.
  TsrmConverter* c = typeBase().lookup(TsN_Int, TsN_Pointer);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->procedure(), nullptr);
  EXPECT_EQ(typeBase().lookup(TsN_Int, TsN_Pointer), c);  // kept
  std::int32_t in = 5;
  // The 77 is a marker: the failed conversion must leave the destination as it was.
  std::uint32_t out = 77;
  TsrmValue from{4, &in}, to{4, &out};
  EXPECT_FALSE(typeBase().convert(TsN_Int, TsN_Pointer, &from, &to, nullptr));
  EXPECT_EQ(out, 77u);
  ASSERT_EQ(TsLogCapture::lines().size(), 1u);
  const TsLogLine& l = TsLogCapture::lines()[0];
  EXPECT_EQ(l.text, "cannot convert from Int to Pointer");
  EXPECT_EQ(l.function,
            "TsrmConverter::operator()(const TsrmValue * , TsrmValue * , TsPointer * )");
  EXPECT_EQ(l.file, "rmtype");
  // The converter for a resource: none for Immediate or its own type.
  EXPECT_EQ(typeBase().forResource(TsN_Immediate, TsN_Color), nullptr);
  EXPECT_EQ(typeBase().forResource(TsN_Callback, TsN_Callback), nullptr);
  EXPECT_EQ(typeBase().forResource(TsN_String, TsN_Color)->procedure(), &TsStringToColor);
}

TEST_F(TsResourceTest, ConvertWithoutAConverter) {
  char text[] = "shared";
  // String to String shares the pointer.
  char* field = nullptr;
  // The source is the text itself with its length, 6, but the destination is a pointer variable,
  // so its width is that of a pointer. The comparison below is of addresses, which shows that no
  // text was copied.
  TsrmValue from{6, text}, to{sizeof field, &field};
  EXPECT_TRUE(typeBase().convert(TsN_String, TsN_String, &from, &to, nullptr));
  EXPECT_EQ(field, text);
  // Equal types copy the field's width, or zero it from null.
  unsigned char range[16], source[16];
  for (int i = 0; i < 16; ++i) source[i] = static_cast<unsigned char>(i + 1);
  TsrmValue r_from{16, source}, r_to{16, range};
  EXPECT_TRUE(typeBase().convert(TsN_Range, TsN_Range, &r_from, &r_to, nullptr));
  EXPECT_EQ(std::memcmp(range, source, 16), 0);
  r_from.addr = nullptr;
  EXPECT_TRUE(typeBase().convert(TsN_Range, TsN_Range, &r_from, &r_to, nullptr));
  EXPECT_EQ(range[0] | range[15], 0);
  // Immediate values by width.
  struct Case {
    Cardinal size;
    TsArgVal value;
    std::uint64_t expect;
  } cases[] = {{1, 0x1234, 0x34}, {2, 0x12345678, 0x5678}, {4, -1, 0xFFFFFFFF}};
  // For Immediate the number travels in the address member itself and nothing is read through it.
  // The destination's size picks the low bytes: 0x12345678 into two bytes gives 0x5678. As out
  // starts at zero, a write past the size would show in the comparison.
  for (const Case& c : cases) {
    std::uint64_t out = 0;
    TsrmValue f{4, reinterpret_cast<TsPointer>(c.value)}, t{c.size, &out};
    EXPECT_TRUE(typeBase().convert(TsN_Immediate, TsN_Int, &f, &t, nullptr));
    EXPECT_EQ(out, c.expect) << c.size;
  }
  // A wide field takes its bytes from the address in the value, or zeros.
  std::memset(range, 0xEE, sizeof range);
  TsrmValue w{4, reinterpret_cast<TsPointer>(source)}, wt{16, range};
  EXPECT_TRUE(typeBase().convert(TsN_Immediate, TsN_Range, &w, &wt, nullptr));
  EXPECT_EQ(std::memcmp(range, source, 16), 0);
  w.addr = nullptr;
  EXPECT_TRUE(typeBase().convert(TsN_Immediate, TsN_Range, &w, &wt, nullptr));
  EXPECT_EQ(range[0] | range[15], 0);
}

int g_calls = 0;
// Counts before it checks, so failed calls are counted too. An empty source is refused before its
// address is read, which matters because the test passes a null one. Filling the whole destination
// with the first source byte lets the test see how many bytes were written.
Boolean countingConverter(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                          TsrmValue* to, TsPointer*) {
  ++g_calls;
  if (from->size == 0) return false;
  std::memset(to->addr, static_cast<const unsigned char*>(from->addr)[0], to->size);
  return true;
}

TEST_F(TsResourceTest, ConversionCache) {
  // Names of the test's own keep this converter apart from the pairs other tests use.
  TsQuark from = tsQuark("qvTestCacheFrom"), to = tsQuark("qvTestCacheTo");
  typeBase().addConverter(from, to, countingConverter, nullptr, 0, true);
  TsrmConverter* c = typeBase().lookup(from, to);
  ASSERT_TRUE(c->caching());
  g_calls = 0;
  unsigned char out[8] = {};
  TsrmValue a{2, const_cast<char*>("ab")}, a2{2, const_cast<char*>("ab")};
  // Both destinations share one buffer and differ only in size, so the second one tests how the
  // cache treats the width of its result.
  TsrmValue small{4, out}, wide{8, out};
  EXPECT_TRUE((*c)(&a, &small, nullptr));
  EXPECT_TRUE((*c)(&a2, &small, nullptr));  // equal bytes: from the cache
  EXPECT_EQ(g_calls, 1);
  // A cached result of 4 bytes never fills an 8-byte destination: it
  // converts afresh.
  std::memset(out, 0, sizeof out);
  EXPECT_TRUE((*c)(&a, &wide, nullptr));
  EXPECT_EQ(g_calls, 2);
  // The last of the eight bytes was cleared before, so finding 'a' there proves that the full
  // width was converted. The next call is answered from the cache, now with the wide result.
  EXPECT_EQ(out[7], 'a');
  EXPECT_TRUE((*c)(&a, &wide, nullptr));
  EXPECT_EQ(g_calls, 2);
  // A failed conversion is not cached.
  TsrmValue none{0, nullptr};
  EXPECT_FALSE((*c)(&none, &small, nullptr));
  EXPECT_FALSE((*c)(&none, &small, nullptr));
  EXPECT_EQ(g_calls, 4);
  // Setting the converter again drops the cache.
  typeBase().addConverter(from, to, countingConverter, nullptr, 0, true);
  EXPECT_TRUE((*c)(&a, &small, nullptr));
  // The same source and width were answered from the cache before, so the fifth call can only come
  // from the dropped cache. The pointer c stays usable because setting the converter again changes
  // the object it points to.
  EXPECT_EQ(g_calls, 5);
  typeBase().addConverter(from, to, countingConverter, nullptr, 0, false);
  EXPECT_FALSE(c->caching());
}

TEST_F(TsResourceTest, DataBaseByNameThenClass) {
  TsrmDataBase& db = TsrmDataBase::instance();
  // Ten texts in two groups of five. The lookups below show the first, third and ninth as
  // fontName80, fontHeight80 and fontWeight132. The database is a single shared instance that
  // loads its defaults once, so this test relies on no earlier test having loaded others.
  const char* fonts[10] = {"Courier New", "0", "-16", "normal", "0",
                           "Lucida",      "0", "-12", "bold",   "1"};
  db.loadDefaults(fonts);
  EXPECT_TRUE(db.defaultsLoaded());
  const char* again[10] = {"X", "X", "X", "X", "X", "X", "X", "X", "X", "X"};
  db.loadDefaults(again);  // once only

  TsQuark type = nullptr;
  TsrmValue v{};
  ASSERT_TRUE(db.lookup(TsN_fontName80, TsN_FontName, &type, &v));
  EXPECT_EQ(type, TsN_String);
  EXPECT_STREQ(static_cast<const char*>(v.addr), "Courier New");
  // The size counts the 11 characters of "Courier New" without the NUL.
  EXPECT_EQ(v.size, 11u);
  // By the class when the name has no entry.
  ASSERT_TRUE(db.lookup(TsN_background, TsN_fontWeight132, &type, &v));
  EXPECT_STREQ(static_cast<const char*>(v.addr), "bold");
  // The name wins over the class.
  ASSERT_TRUE(db.lookup(TsN_fontHeight80, TsN_fontHeight132, &type, &v));
  EXPECT_STREQ(static_cast<const char*>(v.addr), "-16");
  EXPECT_FALSE(db.lookup(TsN_background, TsN_Background, &type, &v));
  // Setting again repoints the entry; an entry may hold no text.
  TsQuark name = tsQuark("qvTestDbEntry");
  std::string text = "first";
  db.set(name, text.c_str());
  text = "changed";  // the database holds its own copy
  ASSERT_TRUE(db.lookup(name, nullptr, &type, &v));
  EXPECT_STREQ(static_cast<const char*>(v.addr), "first");
  db.set(name, "second");
  ASSERT_TRUE(db.lookup(name, nullptr, &type, &v));
  EXPECT_STREQ(static_cast<const char*>(v.addr), "second");
  db.set(name, nullptr);
  // An entry set to null is still found, with size 0 and a null address, so a caller must check
  // the address even after a successful lookup.
  ASSERT_TRUE(db.lookup(name, nullptr, &type, &v));
  EXPECT_EQ(v.size, 0u);
  EXPECT_EQ(v.addr, nullptr);
}

TEST(TsArgLists, FromPairs) {
  // A null name ends the pairs and the value beside it is ignored, so this 5 is not counted. The
  // count starts at 99 to show that it is set to 0 even when no list is made.
  TsArg none[] = {{nullptr, 5}};
  Cardinal count = 99;
  ArgList empty = TsArgListFromPairs(none, &count);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(empty, nullptr);
  TsArg pairs[] = {{"width", 10}, {"height", 20}, {"label", -1}, {nullptr, 0}};
  ArgList list = TsArgListFromPairs(pairs, &count);
  ASSERT_EQ(count, 3u);
  EXPECT_STREQ(list[0].name, "width");
  EXPECT_EQ(list[1].value, 20);
  EXPECT_EQ(list[2].value, -1);
  // The list belongs to the caller and is given back here; the empty case above returned null, so
  // it has nothing to free.
  TsFreeArgList(list);
}

}  // namespace
