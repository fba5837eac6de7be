// Writing: golden outputs with and without indentation, escapes, document
// types, the namespace scope, the sinks and their failures, and the way
// back through the parser.
#include <gtest/gtest.h>

#include <string>

#include "al_stream.h"
#include "xmlio.h"
#include "xmlobj.h"

namespace {

// The expected outputs begin with this declaration. It is 21 bytes long, which is why a 10-byte
// buffer further down counts as too small for it.
const std::string kDecl = "<?xml version=\"1.0\"?>";

class Write : public testing::Test {
 protected:
  void SetUp() override { c_ = CreateContext(); }
  void TearDown() override { DeleteContext(c_); }
  // Writes with the bytes as they are (no converter).
  std::string write(XmlNode* first, XmlNode* last, int indent, int* result = nullptr) {
    // The zero fill matters on failure: a negative result carries no length, so the partial output
    // is then read up to the first zero byte.
    std::string out(1 << 16, '\0');
    XmlSink sink{out.data(), static_cast<long>(out.size()), nullptr};
    int n = xmlWriteTo(first, last, sink, indent, nullptr);
    if (result) *result = n;
    return n >= 0 ? out.substr(0, static_cast<std::size_t>(n)) : out.c_str();
  }
  // Has a character to escape in the attribute value and one in the text, so both escaping paths
  // are used.
  XmlNode* sample() {
    XmlNode* a = xmlNewElement(nullptr, "a", c_);
    xmlSetAttribute(a, "b", "x<y", c_);
    xmlNewData(a, "1 & 2", c_);
    return a;
  }
  XmlContext* c_ = nullptr;
};

TEST_F(Write, Golden) {
  XmlNode* a = sample();
  EXPECT_EQ(write(a, a, 0), kDecl + "<a b=\"x&lt;y\">1 &amp; 2</a>");
  // With indentation an attribute goes on its own line, one tab deeper than its element, while
  // text stays directly between the tags.
  EXPECT_EQ(write(a, a, 1), kDecl + "\n<a\n\tb=\"x&lt;y\">1 &amp; 2</a>\n");

  XmlNode* r = xmlNewElement(nullptr, "r", c_);
  XmlNode* kid = xmlNewElement(r, "k", c_);
  xmlSetAttribute(kid, "q", "'\"&<>", c_);
  xmlNewElement(r, "e", c_);
  // Type 4 takes the target and the data as one string. The writer puts a blank before the closing
  // "?>".
  xmlNewNodeNs(4, "pi some data", r, c_);
  EXPECT_EQ(write(r, r, 0),
            kDecl + "<r><k q=\"&apos;&quot;&amp;&lt;&gt;\"/><e/><?pi some data ?></r>");
  // An empty element with attributes closes with "/>" on a line of its own, at the element's
  // depth; one without attributes stays on a single line.
  EXPECT_EQ(write(r, r, 1), kDecl +
                                "\n<r>\n\t<k\n\t\tq=\"&apos;&quot;&amp;&lt;&gt;\"\n\t/>\n\t<e/>"
                                "\n\t<?pi some data ?>\n</r>\n");
  // A range of two top-level nodes; top-level data is not escaped.
  XmlNode* top = xmlNewData(nullptr, "<raw>", c_);
  XmlNode* after = xmlNewElement(nullptr, "z", c_);
  // Moves the range from after to after, a single node, behind top, which makes the two siblings.
  // The null last node below then writes both.
  xmlMoveListAfter(after, after, top);
  EXPECT_EQ(write(top, nullptr, 0), kDecl + "<raw><z/>");
}

TEST_F(Write, TwentyLevelsAreTwentyTabs) {
  XmlNode* root = xmlNewElement(nullptr, "e", c_);
  XmlNode* n = root;
  for (int i = 0; i < 20; ++i) n = xmlNewElement(n, "e", c_);
  std::string out = write(root, root, 1);
  // The newline in front makes the match start at the line's beginning, so exactly 20 tabs are
  // required. The root is at depth 0 and the innermost element at 20.
  EXPECT_NE(out.find("\n" + std::string(20, '\t') + "<e/>\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(std::string(21, '\t')), std::string::npos);
}

TEST_F(Write, DocumentTypes) {
  XmlNode* d = xmlNewNodeNs(3, "html", nullptr, c_);
  EXPECT_EQ(write(d, d, 0), kDecl + "<!DOCTYPE html>");
  xmlSetAttribute(d, "NAMEURL", "http://x/d.dtd", c_);
  // The URL alone gives SYSTEM. Once a public id is set as well, the keyword becomes PUBLIC and
  // the id comes before the URL.
  EXPECT_EQ(write(d, d, 0), kDecl + "<!DOCTYPE html SYSTEM \"http://x/d.dtd\">");
  xmlSetAttribute(d, "NAMEPUBLICID", "-//X//DTD//EN", c_);
  EXPECT_EQ(write(d, d, 0), kDecl + "<!DOCTYPE html PUBLIC \"-//X//DTD//EN\" \"http://x/d.dtd\">");
  // An external id far beyond 260 bytes is written whole.
  const std::string url = "http://example/" + std::string(400, 'u');
  xmlSetAttribute(d, "NAMEURL", url.c_str(), c_);
  EXPECT_NE(write(d, d, 0).find(url + "\">"), std::string::npos);
  XmlNode* e = xmlNewData(d, "<!ENTITY x \"y\">", c_);
  (void)e;
  const std::string indented = write(d, d, 1);
  // The expected tail is 23 characters: " [", a newline, a tab, the 15 of the entity declaration,
  // a newline, "]>" and a last newline. Data under a document type is written unescaped between
  // the brackets.
  EXPECT_EQ(indented.substr(indented.size() - 23), " [\n\t<!ENTITY x \"y\">\n]>\n") << indented;
}

TEST_F(Write, NamespaceScope) {
  XmlNode* root = xmlNewElement(nullptr, "p:e", c_);
  xmlSetName(root, "e", c_);
  XmlNamespace* p = xmlNewNamespace(root, "p", "urn:p&q", c_);
  XmlNamespace* def = xmlNewNamespace(root, nullptr, "urn:d", c_);
  // The element is now named plain "e", so the "p:" in the output comes from this namespace.
  xmlSetNamespace(root, p, c_);
  XmlNode* same = xmlNewElement(root, "s", c_);
  xmlSetNamespace(same, p, c_);
  XmlNode* in_default = xmlNewElement(root, "d", c_);
  xmlSetNamespace(in_default, def, c_);
  // Has no namespace, but stands where "urn:d" is the default. The writer therefore puts xmlns=""
  // on it, and its child m inherits that without repeating it.
  XmlNode* plain = xmlNewElement(root, "n", c_);
  xmlNewElement(plain, "m", c_);
  EXPECT_EQ(write(root, root, 0), kDecl +
                                      "<p:e xmlns:p=\"urn:p&amp;q\" xmlns=\"urn:d\"><p:s/><d/>"
                                      "<n xmlns=\"\"><m/></n></p:e>");
  // An element whose namespace is declared further up than the written
  // range declares it itself.
  EXPECT_EQ(write(same, same, 0), kDecl + "<p:s xmlns:p=\"urn:p&amp;q\"/>");
}

TEST_F(Write, SinksAndFailures) {
  XmlNode* a = sample();
  const std::string full = kDecl + "<a b=\"x&lt;y\">1 &amp; 2</a>";
  // The memory sink: cut off silently, the full length returned.
  char area[10];
  EXPECT_EQ(xmlWriteToMemory(area, sizeof area, a, a, 0), static_cast<int>(full.size()));
  EXPECT_EQ(std::string(area, sizeof area), full.substr(0, 10));
  // The caller's buffer: overflow is an error, a buffer below the
  // declaration another.
  std::string buffer(full.size(), '\0');
  // The buffer is exactly as long as the output, so no room for a terminator is needed. One byte
  // less gives -3.
  EXPECT_EQ(xmlWriteToBuffer(buffer.data(), static_cast<long>(buffer.size()), a, a, 0),
            static_cast<int>(full.size()));
  EXPECT_EQ(buffer, full);
  EXPECT_EQ(xmlWriteToBuffer(buffer.data(), static_cast<long>(full.size()) - 1, a, a, 0), -3);
  EXPECT_EQ(xmlWriteToBuffer(buffer.data(), 10, a, a, 0), -2);
  // A character XML does not allow stops the output before it.
  XmlNode* bad = xmlNewElement(nullptr, "t", c_);
  // The literal is split because the "a" of "after" is a hex digit and would otherwise be read as
  // part of the \x01 escape.
  xmlNewData(bad,
             "ok\x01"
             "after",
             c_);
  int result = 0;
  std::string out = write(bad, bad, 0, &result);
  EXPECT_EQ(result, -4);
  EXPECT_EQ(out, kDecl + "<t>ok");
  // An output that takes less than it is given.
  struct Short : XmlOutput {
    // Claims half of what it is offered; the writer treats a short count as a failure and does not
    // try again with the rest.
    long write(const char*, long length) override { return length / 2; }
  } short_output;
  EXPECT_EQ(xmlWriteToOutput(&short_output, a, a, 0, nullptr), -3);
  // A bad handle.
  int garbage = 0;
  XmlSink sink{area, sizeof area, nullptr};
  EXPECT_EQ(xmlWriteTo(reinterpret_cast<XmlNode*>(&garbage), nullptr, sink, 0, nullptr), -1);
}

TEST_F(Write, StreamAndBackThroughTheParser) {
  XmlNode* root = xmlNewElement(nullptr, "root", c_);
  xmlSetAttribute(root, "v", "1 < 2 & \"q\"", c_);
  // An indented item takes 20 bytes plus its digits, about 70,900 in all, so the 0x8000-byte
  // staging buffer fills more than twice.
  for (int i = 0; i < 3000; ++i)
    xmlNewDataElement(root, "item", ("text " + std::to_string(i)).c_str(), c_);
  STREAM* s = smemcreate("w+", 0, 0);
  ASSERT_NE(s, nullptr);
  int n = xmlWriteToStream(s, root, root, 1, nullptr);
  ASSERT_GT(n, 0x8000) << "more than one staging buffer";
  // The stream stands at its end after writing; without going back the parser would find nothing
  // to read.
  ASSERT_EQ(sseek(s, 0, SEEK_SET), 0);
  char error[XML_PARSE_ERROR_MAX];
  XmlNode* back = xmlReadFromStream(s, error, c_);
  sclose(s);
  ASSERT_NE(back, nullptr) << error;
  // Zero means equal. The line breaks and tabs added by the indentation leave no data nodes when
  // parsed, so the trees still match.
  EXPECT_EQ(xmlListCmp(root, root, back, back, 0, 0), 0);
}

TEST_F(Write, XcsTextBecomesUtf8) {
  XmlNode* a = xmlNewDataElement(nullptr, "caf\xE9", "na\xEFve", c_);
  char buffer[128];
  int n = xmlWriteToBuffer(buffer, sizeof buffer, a, a, 0);
  ASSERT_GT(n, 0);
  // The one-byte 0xE9 and 0xEF become two bytes each, in the start tag, the text and the end tag
  // alike.
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)),
            kDecl + "<caf\xC3\xA9>na\xC3\xAFve</caf\xC3\xA9>");
  char error[XML_PARSE_ERROR_MAX];
  // The XCS parser converts the UTF-8 back to one-byte characters, so the result can be compared
  // with the original nodes.
  XmlNode* back = xmlParseXcsBuffer(buffer, n, error, c_);
  ASSERT_NE(back, nullptr) << error;
  EXPECT_EQ(xmlListCmp(a, a, back, back, 0, 0), 0);
}

}  // namespace
