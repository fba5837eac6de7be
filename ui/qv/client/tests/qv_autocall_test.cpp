// The automation server's call text, return-call parser, trace lines and
// time-out conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "qv_autocall.h"
#ifdef _WIN32
#include "qv_autovariant_win32.h"
#endif

namespace {

// Checks the text side of an automation call with Google Test. The builders integer, real and text
// make typed values. The tests turn these into call text, parse a return call back into the
// by-reference ones, and compare mostly through this helper, which shows characters outside ASCII
// as '?'. Further tests cover the cut of trace texts and the seconds-to-milliseconds conversion of
// the time-out. On Windows the same round trip runs over a real VARIANT array, where the test also
// owns and frees the strings involved.
std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// By value unless byRef is given. The parser writes back only into by-reference values, so a test
// that expects a change has to pass true.
QvAutoValue integer(QvAutoType t, std::int64_t v, bool byRef = false) {
  QvAutoValue a;
  a.type = t;
  a.integer = v;
  a.byRef = byRef;
  return a;
}
QvAutoValue real(QvAutoType t, double v, bool byRef = false) {
  QvAutoValue a;
  a.type = t;
  a.real = v;
  a.byRef = byRef;
  return a;
}
// Takes a whole u16string, so a text built with an explicit length keeps the NULs inside it.
QvAutoValue text(std::u16string v, bool byRef = false) {
  QvAutoValue a;
  a.type = QvAutoType::kText;
  a.text = std::move(v);
  a.byRef = byRef;
  return a;
}

// Rows with 16- and 8-bit types sit at the ends of their ranges, and a float shows fewer digits
// than a double: 1/3 gives seven digits as kFloat32 and fourteen as kFloat64. A quote inside a
// text is doubled, and a value without a type gives no text at all.
TEST(AutoCallText, ValueToText) {
  const struct {
    QvAutoValue value;
    const char* want;
  } cases[] = {
      {integer(QvAutoType::kInt16, -32768), "-32768"},
      {integer(QvAutoType::kUInt16, 65535), "65535"},
      {integer(QvAutoType::kInt8, -128), "-128"},
      {integer(QvAutoType::kUInt8, 255), "255"},
      {integer(QvAutoType::kInt32, -7), "-7"},
      // Unsigned 32-bit values are shown as signed.
      {integer(QvAutoType::kUInt32, 4294967295u), "-1"},
      {integer(QvAutoType::kUInt32, 2147483648u), "-2147483648"},
      {real(QvAutoType::kFloat32, 2.5), "2.5"},
      {real(QvAutoType::kFloat32, 1.0 / 3), "0.3333333"},
      {real(QvAutoType::kFloat32, 123456789.0), "1.234568e+08"},
      {real(QvAutoType::kFloat64, 1.0 / 3), "0.33333333333333"},
      {real(QvAutoType::kFloat64, 1e20), "1e+20"},
      {real(QvAutoType::kFloat64, 0.0001), "0.0001"},
      {real(QvAutoType::kFloat64, 0.00001), "1e-05"},
      {real(QvAutoType::kFloat64, -0.0), "-0"},
      {text(u"a\"b"), "\"a\"\"b\""},
      {text(u""), "\"\""},
      {text(u"\"\""), "\"\"\"\"\"\""},
      {text(u"x,y)"), "\"x,y)\""},
      {QvAutoValue{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(narrow(qvAutoValueToText(c.value)), c.want) << c.want;

  // A text keeps its NULs and every other character whole.
  EXPECT_EQ(qvAutoValueToText(text(std::u16string(u"a\0b\u00e9", 4))),
            std::u16string(u"\"a\0b\u00e9\"", 6));
}

TEST(AutoCallText, ByReferenceVariantsAndTheirNesting) {
  QvAutoValue inner = integer(QvAutoType::kInt32, 42);
  QvAutoValue ref;
  ref.type = QvAutoType::kVariant;
  // The variant only points at the inner value, so inner has to outlive ref.
  ref.inner = &inner;
  EXPECT_EQ(narrow(qvAutoValueToText(ref)), "42");
  // A chain longer than the bound, and a cycle, give the empty text.
  std::vector<QvAutoValue> chain(kQvAutoMaxNesting + 1);
  // Each element points at the next and the last one at inner. From chain[0] that takes
  // kQvAutoMaxNesting + 1 steps to reach 42, from chain[1] exactly kQvAutoMaxNesting, so the two
  // checks below sit on either side of the bound.
  for (std::size_t i = 0; i < chain.size(); ++i) {
    chain[i].type = QvAutoType::kVariant;
    chain[i].inner = i + 1 < chain.size() ? &chain[i + 1] : &inner;
  }
  EXPECT_EQ(qvAutoValueToText(chain[0]), u"");
  EXPECT_EQ(narrow(qvAutoValueToText(chain[1])), "42");
  QvAutoValue cycle;
  cycle.type = QvAutoType::kVariant;
  cycle.inner = &cycle;
  // Set so that being by value cannot be the reason why the write below is refused; what refuses
  // it is the endless chain.
  cycle.byRef = true;
  EXPECT_EQ(qvAutoValueToText(cycle), u"");
  qvAutoTextToValue(u"5", &cycle);
  EXPECT_FALSE(cycle.written);
  QvAutoValue none;
  none.type = QvAutoType::kVariant;
  EXPECT_EQ(qvAutoValueToText(none), u"");
}

TEST(AutoCallText, CallText) {
  QvAutoValue args[] = {integer(QvAutoType::kInt32, 1), text(u"a\"b"),
                        real(QvAutoType::kFloat64, 2.5)};
  EXPECT_EQ(narrow(qvAutoBuildCall(u"f", args, 3)), "f(1,\"a\"\"b\",2.5)");
  EXPECT_EQ(narrow(qvAutoBuildCall(u"f", nullptr, 0)), "f()");
  // The count decides, not the pointer: three elements are there, but none may be read.
  EXPECT_EQ(narrow(qvAutoBuildCall(u"f", args, 0)), "f()");
  // Elements without text still take their place between the commas, so the arguments behind them
  // keep their positions.
  QvAutoValue unknown[] = {QvAutoValue{}, QvAutoValue{}};
  EXPECT_EQ(narrow(qvAutoBuildCall(u"g", unknown, 2)), "g(,)");
  // A large array is joined whole.
  std::vector<QvAutoValue> many(10000, integer(QvAutoType::kInt8, 7));
  // The name and "(" make 2 characters. Each element adds its digit and one more, a comma or, for
  // the last, the closing parenthesis.
  EXPECT_EQ(qvAutoBuildCall(u"h", many.data(), many.size()).size(), 2 + 10000 * 2);
}

// Leading blanks are skipped and reading stops at the first character that does not fit, so "
// -12x" gives -12 and "abc" gives 0. Numbers beyond 32 bits stop at the limit, while narrower
// types wrap: 70000 as kInt16 is 70000 - 65536 = 4464, and 256 as kUInt8 is 0.
TEST(AutoCallText, TextToValue) {
  const struct {
    QvAutoType type;
    const char16_t* text;
    std::int64_t integer;
    double real;
  } cases[] = {
      {QvAutoType::kInt16, u"  -12x", -12, 0},
      {QvAutoType::kInt16, u"70000", static_cast<std::int16_t>(70000), 0},
      {QvAutoType::kUInt16, u"-1", 65535, 0},
      {QvAutoType::kInt8, u"+5", 5, 0},
      {QvAutoType::kUInt8, u"256", 0, 0},
      {QvAutoType::kInt32, u"abc", 0, 0},
      {QvAutoType::kInt32, u"99999999999999999999", 2147483647, 0},
      {QvAutoType::kInt32, u"-99999999999999999999", -2147483647 - 1, 0},
      {QvAutoType::kUInt32, u"-1", 4294967295u, 0},
      {QvAutoType::kFloat64, u" 2.5e3 rest", 0, 2500},
      {QvAutoType::kFloat64, u"+.5", 0, 0.5},
      {QvAutoType::kFloat64, u"x", 0, 0},
      {QvAutoType::kFloat64, u"1e999", 0, std::numeric_limits<double>::infinity()},
      {QvAutoType::kFloat64, u"-1e999", 0, -std::numeric_limits<double>::infinity()},
      {QvAutoType::kFloat64, u"1e-999", 0, 0},
      {QvAutoType::kFloat32, u"0.1", 0, static_cast<float>(0.1)},
  };
  for (const auto& c : cases) {
    QvAutoValue v;
    v.type = c.type;
    v.byRef = true;
    // Both members start at 1234, so a row that expects 0 passes only if the 0 was really written.
    v.integer = 1234;
    v.real = 1234;
    qvAutoTextToValue(c.text, &v);
    EXPECT_TRUE(v.written) << narrow(c.text);
    // A row fills the column of its own kind; the other column is an unused 0 and is not compared.
    // The kFloat32 row expects 0.1 rounded to float, so the value has to pass through that
    // precision before it is stored as a double.
    if (c.type == QvAutoType::kFloat32 || c.type == QvAutoType::kFloat64) {
      EXPECT_EQ(v.real, c.real) << narrow(c.text);
    } else {
      EXPECT_EQ(v.integer, c.integer) << narrow(c.text);
    }
  }
  // By reference but without a type: there is nothing to convert to, so the value has to stay
  // unwritten.
  QvAutoValue other;
  other.byRef = true;
  qvAutoTextToValue(u"1", &other);
  EXPECT_FALSE(other.written);
  // The old text is replaced, not appended to.
  QvAutoValue t = text(u"old text", true);
  qvAutoTextToValue(u"new", &t);
  EXPECT_EQ(t.text, u"new");
}

TEST(AutoCallText, ReturnCallParser) {
  struct Case {
    const char* name;
    std::u16string returnCall;
    std::vector<QvAutoValue> args;
    // The number of arguments consumed, which is not the number of elements changed: f(5,6) gives
    // 2 although the by-value first element keeps its 1. It cannot exceed the number of elements,
    // so f(4,5,6) into one element gives 1.
    std::size_t read;
    std::vector<std::string> want;  // per element: its text as VariantToText gives it
  };
  const std::vector<Case> cases = {
      {"quoted x,y then 3", u"f(\"x,y\",3)", {text(u"", true), integer(QvAutoType::kInt32, 0, true)},
       2, {"\"x,y\"", "3"}},
      {"doubled quotes", u"f(\"a\"\"b\"\"\")", {text(u"", true)}, 1, {"\"a\"\"b\"\"\""}},
      {"by value elements keep their values", u"f(5,6)",
       {integer(QvAutoType::kInt32, 1), integer(QvAutoType::kInt32, 2, true)}, 2, {"1", "6"}},
      {"missing closing quote stops", u"f(1,\"open",
       {integer(QvAutoType::kInt32, 0, true), text(u"kept", true)}, 1, {"1", "\"kept\""}},
      {"no parenthesis", u"f 1,2", {integer(QvAutoType::kInt32, 9, true)}, 0, {"9"}},
      {"fewer values than elements", u"f(4)",
       {integer(QvAutoType::kInt32, 0, true), integer(QvAutoType::kInt32, 8, true)}, 1, {"4", "8"}},
      {"more values than elements", u"f(4,5,6)", {integer(QvAutoType::kInt32, 0, true)}, 1, {"4"}},
      {"empty call", u"f()", {text(u"kept", true)}, 0, {"\"kept\""}},
      {"no comma and no parenthesis stops", u"f(12", {integer(QvAutoType::kInt32, 3, true)}, 0,
       {"3"}},
      // The comma ends the empty first argument; the ")" behind it ends the call.
      {"empty arguments", u"f(,)", {text(u"a", true), text(u"b", true)}, 1, {"\"\"", "\"b\""}},
      {"quoted then a small integer", u"f(\"a\",2)",
       {text(u"", true), integer(QvAutoType::kInt16, 0, true)}, 2, {"\"a\"", "2"}},
      // Behind the first "(" the argument "y(1" reads as the integer 0.
      {"the first parenthesis counts", u"x(y(1,2)", {integer(QvAutoType::kInt32, 7, true)}, 1,
       {"0"}},
  };
  // A copy, because the parser writes into args and the table is const.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qvAutoParseReturnCall(c.returnCall, c.args.data(), c.args.size()), c.read);
    // The loop below indexes want by the elements of args, so a row with lists of unequal length
    // has to stop here.
    ASSERT_EQ(c.args.size(), c.want.size());
    for (std::size_t i = 0; i < c.args.size(); ++i)
      EXPECT_EQ(narrow(qvAutoValueToText(c.args[i])), c.want[i]) << i;
  }
  // A by-reference VARIANT receives the converted value it holds.
  QvAutoValue inner = real(QvAutoType::kFloat64, 0);
  QvAutoValue ref;
  ref.type = QvAutoType::kVariant;
  ref.byRef = true;
  ref.inner = &inner;
  // The value lands in inner with the type inner already has, while the written mark is set on the
  // outer variant.
  EXPECT_EQ(qvAutoParseReturnCall(u"f(2.25)", &ref, 1), 1u);
  EXPECT_EQ(inner.real, 2.25);
  EXPECT_TRUE(ref.written);
}

TEST(AutoCallText, LongReturnCall) {
  // 1 MB of quoted text into one element, and a megabyte without an end.
  std::u16string big(1 << 20, u'x');
  QvAutoValue v = text(u"", true);
  EXPECT_EQ(qvAutoParseReturnCall(u"f(\"" + big + u"\")", &v, 1), 1u);
  EXPECT_EQ(v.text.size(), big.size());
  QvAutoValue w = integer(QvAutoType::kInt32, 5, true);
  // No comma or parenthesis ever ends this argument, so it does not count as read and the element
  // keeps its 5.
  EXPECT_EQ(qvAutoParseReturnCall(u"f(" + big, &w, 1), 0u);
  EXPECT_EQ(w.integer, 5);
}

// A text of up to 193 characters stays whole; a longer one becomes its first 190 characters plus
// "...", again 193. So 193 passes unchanged and 194 is already cut.
TEST(AutoCallTrace, CutAndLines) {
  const struct {
    std::size_t length;
    std::size_t want;
  } cuts[] = {{0, 0}, {193, 193}, {194, 193}, {5000, 193}};
  for (const auto& c : cuts) {
    const std::u16string t = qvAutoTraceCut(std::u16string(c.length, u'a'));
    EXPECT_EQ(t.size(), c.want) << c.length;
    if (c.length > 193) {
      EXPECT_EQ(t.substr(190), u"...");
    }
  }
  // A surrogate pair at the cut stays whole: both halves go.
  std::u16string pair = std::u16string(189, u'a') + u"\U0001F600" + std::u16string(10, u'b');
  // The pair fills positions 189 and 190, so a plain cut after 190 characters would keep its first
  // half alone. The result is therefore one character shorter, 189 plus the three dots.
  EXPECT_EQ(qvAutoTraceCut(pair), std::u16string(189, u'a') + u"...");

  EXPECT_EQ(qvAutoTraceCallLine("lib", "f(1)"), "** Automation Call ParseExecFunction(lib, f(1))\n");
  // The call text contains % signs on purpose: they have to come out as they are, which would fail
  // if the text were ever used as a printf format.
  EXPECT_EQ(qvAutoTraceReturnLine("lib", "f(\"%s%n\")", -10),
            "** ParseExecFunction(lib, f(\"%s%n\")) returns -10\n");
  EXPECT_EQ(std::string(kQvAutoTraceNoBridge),
            "ParseExecFunction returns OLE_ERROR_FATAL: no call made because m_pWidget is NULL\n");
  EXPECT_EQ(std::string(kQvAutoTraceBridgeGone),
            "ParseExecFunction returns OLE_ERROR_FATAL: m_pWidget is NULL after call\n");
}

// Zero seconds means no limit and is held as -1 ms, which reads back as 0. 2147484 s would be
// 2147484000 ms, above the 32-bit limit of 2147483647, so it is held at that limit and reads back
// as 2147483.
TEST(AutoCallTimeout, PutAndGet) {
  const struct {
    std::int32_t seconds, ms, back;
  } cases[] = {
      {0, -1, 0},
      {1, 1000, 1},
      {5, 5000, 5},
      {2147483, 2147483000, 2147483},
      {2147484, 2147483647, 2147483},  // clamped, never wrapped
      {2147483647, 2147483647, 2147483},
      {-5, -5000, -5},
      {-2147483647 - 1, -2147483647 - 1, -2147483},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qvAutoTimeoutFromSeconds(c.seconds), c.ms) << c.seconds;
    EXPECT_EQ(qvAutoTimeoutToSeconds(qvAutoTimeoutFromSeconds(c.seconds)), c.back) << c.seconds;
  }
}

#ifdef _WIN32
// An automation client's VARIANT array: by value and by reference, a
// by-reference VARIANT, texts with quotes and NULs; the return call written
// back into the by-reference elements only, a text's old string replaced.
TEST(AutoCallVariants, ArrayToCallTextAndBack) {
  // The lower bound is 1, yet the data pointer starts at the first element, so e[0] is the array's
  // index 1. Code that assumed a lower bound of 0 would fail here.
  SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 1, 7);  // bounds 1..7
  ASSERT_NE(a, nullptr);
  VARIANT* e = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&e)), S_OK);
  LONG i4 = 1;
  SHORT i2 = 0;
  // The explicit length of 5 keeps the NUL and the c behind it, where SysAllocString would stop at
  // the NUL.
  BSTR text = SysAllocStringLen(L"a\"b\0c", 5);
  VARIANT inner;
  VariantInit(&inner);
  V_VT(&inner) = VT_R8;
  V_R8(&inner) = 2.5;
  V_VT(&e[0]) = VT_I4 | VT_BYREF;
  V_I4REF(&e[0]) = &i4;
  V_VT(&e[1]) = VT_BSTR | VT_BYREF;
  V_BSTRREF(&e[1]) = &text;
  V_VT(&e[2]) = VT_VARIANT | VT_BYREF;
  V_VARIANTREF(&e[2]) = &inner;
  V_VT(&e[3]) = VT_I2 | VT_BYREF;
  V_I2REF(&e[3]) = &i2;
  V_VT(&e[4]) = VT_UI1;
  V_UI1(&e[4]) = 200;
  V_VT(&e[5]) = VT_BOOL;  // not a call-text type: empty
  V_BOOL(&e[5]) = VARIANT_TRUE;
  V_VT(&e[6]) = VT_BSTR;
  V_BSTR(&e[6]) = SysAllocString(L"by value");
  SafeArrayUnaccessData(a);

  // The length of 35 is given because the expected text has a NUL inside and would otherwise end
  // there.
  EXPECT_EQ(QvAutoCallText(u"f", a), std::u16string(u"f(1,\"a\"\"b\0c\",2.5,0,200,,\"by value\")", 35));
  // All seven arguments are consumed, but only the four by-reference elements take their values.
  EXPECT_EQ(QvAutoApplyReturnCall(u"f(7,\"x,y\",0.25,-3,9,1,\"changed\")", a), 7u);
  EXPECT_EQ(i4, 7);
  EXPECT_STREQ(text, L"x,y");
  EXPECT_EQ(V_R8(&inner), 0.25);
  EXPECT_EQ(V_VT(&inner), VT_R8);
  EXPECT_EQ(i2, -3);
  ASSERT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&e)), S_OK);
  EXPECT_EQ(V_UI1(&e[4]), 200);  // by value: unchanged
  EXPECT_STREQ(V_BSTR(&e[6]), L"by value");
  SafeArrayUnaccessData(a);
  // This is the string that replaced the original one. Destroying the array does not free what a
  // by-reference element points at, so the test has to.
  SysFreeString(text);
  SafeArrayDestroy(a);  // frees the by-value text

  // No array, an empty one, and one of another type.
  EXPECT_EQ(QvAutoCallText(u"g", nullptr), u"g()");
  SAFEARRAY* empty = SafeArrayCreateVector(VT_VARIANT, 0, 0);
  EXPECT_EQ(QvAutoCallText(u"g", empty), u"g()");
  EXPECT_EQ(QvAutoApplyReturnCall(u"g(1)", empty), 0u);
  SafeArrayDestroy(empty);
  // The elements are longs, not VARIANTs, so the array counts as having no arguments and is not
  // read as VARIANTs.
  SAFEARRAY* longs = SafeArrayCreateVector(VT_I4, 0, 2);
  EXPECT_EQ(QvAutoCallText(u"g", longs), u"g()");
  SafeArrayDestroy(longs);
}
#endif

}  // namespace
