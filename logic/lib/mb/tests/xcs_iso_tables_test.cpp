// The checked-in ISO 8859 tables: regenerated and compared with the file,
// and checked against the converter library in both directions.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <string>

#include "mbxlate.h"
#include "xcs_iso_gen.h"
#include "xcs_iso_tables.h"

namespace {

constexpr unsigned kNone = 0xFFFFFFFFu;

// The converter's code point of byte B, kNone when it has none.
unsigned to_unicode(int b) {
  char in[2] = {static_cast<char>(b), 0};
  char16_t out[4] = {};
  MbxlateControl c{1, -1, 3, 0, 0, 0};
  return MbxlateNativeToUtf16(in, out, &c) == 1 ? out[0] : kNone;
}

// The converter's byte of CP, -1 when it has none.
int to_native(unsigned cp) {
  char16_t in[2] = {static_cast<char16_t>(cp), 0};
  char out[4] = {};
  MbxlateControl c{1, -1, 3, 0, 0, 0};
  return MbxlateUtf16ToNative(in, out, &c) == 1 ? static_cast<unsigned char>(out[0]) : -1;
}

class Utf8Ctype {
 public:
  Utf8Ctype() : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  }
  ~Utf8Ctype() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_;
};

TEST(IsoTables, RegeneratedTablesEqualTheCheckedInFile) {
  std::ifstream file(XCS_ISO_TABLES_FILE, std::ios::binary);
  ASSERT_TRUE(file) << XCS_ISO_TABLES_FILE;
  std::stringstream text;
  text << file.rdbuf();
  std::string generated = xcs_iso_tables_source();
  ASSERT_FALSE(generated.empty());
  EXPECT_EQ(text.str(), generated) << "run xcs_iso_gen > logic/lib/mb/xcs_iso_tables.inc";
}

// Every entry of the tables is the converter's case partner (bytes to code
// points), and every case partner the converter has in the part is in the
// tables (code points back to bytes).
TEST(IsoTables, AgreeWithTheConverterBothWays) {
  Utf8Ctype utf8;
  ASSERT_TRUE(utf8.ok());
  const int saved = XcsGetCurrentConverterIndex();
  for (int p = 0; p < kXcsIsoPartCount; ++p) {
    const XcsIsoPart& part = kXcsIsoParts[p];
    SCOPED_TRACE(part.name);
    int index = XcsFindConverter(part.name);
    ASSERT_GE(index, 0);
    XcsSetCurrentConverterIndex(index);
    for (int b = 0x80; b < 0x100; ++b) {
      const unsigned cp = to_unicode(b);
      const int lower = part.lower[b - 0x80], upper = part.upper[b - 0x80];
      // Bytes to code points.
      if (lower) {
        EXPECT_EQ(std::towlower(cp), to_unicode(lower)) << b;
      }
      if (upper) {
        EXPECT_EQ(std::towupper(cp), to_unicode(upper)) << b;
      }
      // Code points to bytes.
      const bool assigned = cp != kNone;
      EXPECT_EQ(std::strchr(part.unassigned, b) == nullptr, assigned) << b;
      if (!assigned) continue;
      unsigned l = std::towlower(cp), u = std::towupper(cp);
      int lb = l != cp ? to_native(l) : -1, ub = u != cp ? to_native(u) : -1;
      EXPECT_EQ(lower, lb > 0 && to_unicode(lb) == l ? lb : 0) << b;
      EXPECT_EQ(upper, ub > 0 && to_unicode(ub) == u ? ub : 0) << b;
    }
  }
  XcsSetCurrentConverterIndex(saved);
}

// What the tables must say whatever the sources: the pairs and gaps that
// the parts are known for.
TEST(IsoTables, KnownPairsAndGaps) {
  struct Case {
    const char* part;
    int byte, lower, upper;
  };
  const Case cases[] = {
      {"ISO88595", 0xA1, 0xF1, 0}, {"ISO88595", 0xF1, 0, 0xA1}, {"ISO88599", 0xDD, 'i', 0},
      {"ISO88599", 0xFD, 0, 'I'},  {"ISO88599", 0xD0, 0xF0, 0}, {"ISO88597", 0xF2, 0, 0xD3},
      {"ISO88597", 0xD3, 0xF3, 0}, {"ISO88591", 0xDF, 0, 0},    {"ISO88591", 0xFF, 0, 0},
      {"ISO88591", 0xC0, 0xE0, 0}, {"ISO8859D", 0xC0, 0xE0, 0}, {"ISO88592", 0xA1, 0xB1, 0},
  };
  for (const Case& c : cases) {
    const XcsIsoPart* p = xcs_iso_part(c.part);
    ASSERT_NE(p, nullptr) << c.part;
    EXPECT_EQ(p->lower[c.byte - 0x80], c.lower) << c.part << " " << c.byte;
    EXPECT_EQ(p->upper[c.byte - 0x80], c.upper) << c.part << " " << c.byte;
  }
  for (const char* caseless : {"ISO88596", "ISO88598", "ISO8859B"}) {
    const XcsIsoPart* p = xcs_iso_part(caseless);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(p->lower[i] | p->upper[i], 0) << caseless << i;
  }
  for (const char* full : {"ISO88591", "ISO88592", "ISO88595", "ISO88599", "ISO8859D"})
    EXPECT_STREQ(xcs_iso_part(full)->unassigned, "") << full;
  EXPECT_STREQ(xcs_iso_part("ISO88597")->unassigned, "\xAE\xD2\xFF");
}

}  // namespace
