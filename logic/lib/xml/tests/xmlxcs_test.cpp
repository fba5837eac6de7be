// The UTF-8 and XCS converters of the XML layer: replacement reports in
// parts of 64 characters with the characters and their code points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "al_log.h"
#include "xmlio.h"
#include "xmlobj.h"

namespace {

struct Report {
  std::string function;
  int keyword;
  std::string text;
};
std::vector<Report>& reports() {
  static std::vector<Report> all;
  return all;
}
int hook(const char*, int, const char* function, int keyword, const char* text) {
  reports().push_back({function ? function : "", keyword, text ? text : ""});
  return 0;
}

class XcsText : public testing::Test {
 protected:
  void SetUp() override {
    c_ = CreateContext();
    reports().clear();
    log_set_message_hook(hook);
  }
  void TearDown() override {
    log_set_message_hook(nullptr);
    DeleteContext(c_);
  }
  XmlContext* c_ = nullptr;
};

TEST_F(XcsText, ReplacementsReportedInPartsWithTheirCodePoints) {
  // 100 characters; the 70th has no XCS form in the ISO-8859-1 locale.
  std::string text(69, 'a');
  text += "\xE2\x82\xAC";  // U+20AC
  text += std::string(30, 'b');
  const std::string doc = "<t>" + text + "</t>";
  char error[XML_PARSE_ERROR_MAX];
  EXPECT_EQ(xmlParseXcsBuffer(doc.data(), static_cast<int>(doc.size()), error, c_), nullptr);
  EXPECT_STREQ(error, "Conversion to LOCAL failed");
  std::vector<Report> parts, characters;
  for (const Report& r : reports()) {
    EXPECT_EQ(r.function, "LogReplacements");
    EXPECT_EQ(r.keyword & 0x080, 0x080) << "warnings";
    (r.text.rfind("Could not map at least one", 0) == 0 ? parts : characters).push_back(r);
  }
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_NE(parts[0].text.find("Utf8,  part 1 of 2: \"" + std::string(64, 'a') + "\""),
            std::string::npos)
      << parts[0].text;
  EXPECT_NE(parts[1].text.find("Utf8,  part 2 of 2: \"aaaaa\\u8[E2:82:AC]bbb"), std::string::npos)
      << parts[1].text;
  EXPECT_NE(parts[1].text.find("Utf16, part 2 of 2: \"aaaaa\\u16[20AC]bbb"), std::string::npos)
      << parts[1].text;
  ASSERT_EQ(characters.size(), 1u);
  EXPECT_NE(characters[0].text.find("Utf8,  character 6 in part 2 of 2: \"\\u8[E2:82:AC]\""),
            std::string::npos)
      << characters[0].text;
  EXPECT_NE(characters[0].text.find("(Unicode character U+20AC)"), std::string::npos);
  EXPECT_NE(characters[0].text.find("(replacement character)"), std::string::npos);
}

// A parse full of characters without an XCS form reports the first few
// and then one record with the count: 6,400 emoji (25 KB) would otherwise
// write a record each.
TEST_F(XcsText, ReplacementReportsAreBoundedPerParse) {
  std::string emoji;
  for (int i = 0; i < 6400; ++i) emoji += "\xF0\x9F\x98\x80";
  // One long text, and many attributes each with one.
  std::string attributes;
  for (int i = 0; i < 200; ++i) attributes += " a" + std::to_string(i) + "=\"\xF0\x9F\x98\x80\"";
  for (const std::string& doc : {"<t>" + emoji + "</t>", "<t" + attributes + "/>"}) {
    reports().clear();
    char error[XML_PARSE_ERROR_MAX];
    EXPECT_EQ(xmlParseXcsBuffer(doc.data(), static_cast<int>(doc.size()), error, c_), nullptr);
    ASSERT_GE(reports().size(), 2u);
    EXPECT_LE(reports().size(), 10u);
    EXPECT_EQ(reports()[0].text.rfind("Could not map at least one Utf8 character to XCS", 0), 0u);
    const std::string& last = reports().back().text;
    EXPECT_EQ(last.rfind("Could not map ", 0), 0u) << last;
    EXPECT_NE(last.find(" more Utf8 characters to XCS"), std::string::npos) << last;
  }
  // The next parse reports again.
  reports().clear();
  const std::string one = "<t>\xF0\x9F\x98\x80</t>";
  char error[XML_PARSE_ERROR_MAX];
  EXPECT_EQ(xmlParseXcsBuffer(one.data(), static_cast<int>(one.size()), error, c_), nullptr);
  EXPECT_EQ(reports().size(), 2u);
}

TEST_F(XcsText, SupplementaryCharacterReportedByItsCodePoint) {
  char out[64];
  EXPECT_EQ(xmlUtf8ToXcsConverter(out, "x\xF0\x9F\x98\x80y", sizeof out), -3);
  bool found = false;
  for (const Report& r : reports())
    if (r.text.find("(Unicode character U+1F600)") != std::string::npos) found = true;
  EXPECT_TRUE(found);
  for (const Report& r : reports())
    EXPECT_EQ(r.text.find("U+D83D"), std::string::npos) << "not the surrogates";
}

// Values and texts beyond the parser's 10240-byte buffers take the
// allocated path through the converter.
TEST_F(XcsText, LongValuesAndTextsThroughTheConverter) {
  const std::string value(20000, 'v'), text(30000, 't');
  const std::string doc = "<a v=\"" + value + "\">" + text + "</a>";
  char error[XML_PARSE_ERROR_MAX];
  XmlNode* a = xmlParseXcsBuffer(doc.data(), static_cast<int>(doc.size()), error, c_);
  ASSERT_NE(a, nullptr) << error;
  EXPECT_EQ(std::string(xmlGetAttributeValue(a, "v")), value);
  EXPECT_EQ(xmlGetDataLength(xmlGetFChild(a)), 30000);
  EXPECT_TRUE(reports().empty());
}

TEST_F(XcsText, Converters) {
  char out[64];
  EXPECT_EQ(xmlUtf8ToXcsConverter(out, "caf\xC3\xA9", sizeof out), 4);
  EXPECT_STREQ(out, "caf\xE9");
  EXPECT_EQ(xmlUtf8ToXcsConverter(out, "\xC3", sizeof out), -1);
  EXPECT_EQ(xmlUtf8ToXcsConverter(out, "abcdef", 3), -2);
  EXPECT_EQ(xmlXcsToUtf8Converter(out, "caf\xE9", sizeof out), 5);
  EXPECT_STREQ(out, "caf\xC3\xA9");
  EXPECT_TRUE(reports().empty());
  // A character without a UTF-8 form: reported, unless the validity check
  // asks, which reports nothing.
  EXPECT_EQ(xmlXcsToUtf8Converter(out, "a\x9B\x29\x21\x21", sizeof out), -3);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].function, "xmlXcsToUtf8Converter");
  EXPECT_EQ(reports()[0].text.rfind("Could not map one or more characters to UTF8\n(from a", 0),
            0u);
  reports().clear();
  EXPECT_EQ(xmlIsValidXmlText("a\x9B\x29\x21\x21"), 0);
  EXPECT_TRUE(reports().empty());
}

}  // namespace
