// Parsing: line-split data nodes, the document's end in a longer input with
// the source left after it, the nesting limit, errors and entity bombs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "al_stream.h"
#include "xmlio.h"
#include "xmlobj.h"

namespace {

// The chain as text: elements as name[attributes](children), data as
// 'text', processing instructions as ?text.
std::string shape(XmlNode* n) {
  // Walks the chain from n along its right siblings and calls itself for the children, so one
  // string pins down order, nesting and text at once. For "<a z='1' b=\"2\"/>" it gives a[z=1
  // b=2], and for "<a>\n  <b/>\n</a>" it gives a(b).
  std::string s;
  for (; n; n = xmlGetRSib(n)) {
    if (!s.empty()) s += ' ';
    int type = xmlGetType(n);
    // Type 2 is an element and type 4 a processing instruction. Anything else is shown in quotes
    // as data.
    if (type == 2) {
      s += xmlGetNameValue(n);
      int count = xmlGetNumAttributes(n);
      if (count) {
        s += "[";
        // Attribute positions count from 1, so the loop runs up to and including count. The value
        // is then looked up by name, not by position.
        for (int i = 1; i <= count; ++i) {
          const char* name = xmlGetAttributeNameValue(n, i);
          s += std::string(i > 1 ? " " : "") + name + "=" + xmlGetAttributeValue(n, name);
        }
        s += "]";
      }
      if (xmlGetFChild(n)) s += "(" + shape(xmlGetFChild(n)) + ")";
    } else {
      // The extra byte leaves room for a terminator. Going through c_str() below drops it again,
      // so it does not end up in the shape.
      std::string text(static_cast<std::size_t>(xmlGetDataLength(n)) + 1, '\0');
      xmlGetDataN(n, text.data(), text.size());
      s += (type == 4 ? "?" : "'") + std::string(text.c_str()) + (type == 4 ? "" : "'");
    }
  }
  return s;
}

// Gives each test a context of its own, deleted when the test ends. The parse helpers turn either
// outcome into one string, the shape of the nodes or "error: " with the parser's message, so a
// table row can expect success or failure in the same column.
class Parse : public testing::Test {
 protected:
  void SetUp() override { c_ = CreateContext(); }
  void TearDown() override { DeleteContext(c_); }
  std::string parse(const std::string& text) {
    char error[XML_PARSE_ERROR_MAX];
    XmlNode* n = xmlParseBuffer(text.data(), static_cast<int>(text.size()), error, c_);
    return n ? shape(n) : "error: " + std::string(error);
  }
  std::string parse_source(const std::string& text, long* position = nullptr) {
    // XmlMemorySink takes a writable pointer, which the const text cannot give. The copy has to
    // outlive the parse, as the source reads from it.
    std::string copy = text;
    XmlMemorySink source(copy.data(), static_cast<long>(copy.size()));
    char error[XML_PARSE_ERROR_MAX];
    XmlNode* n = xmlParseSource(&source, error, c_);
    if (position) *position = source.tell();
    return n ? shape(n) : "error: " + std::string(error);
  }
  // nested(2) gives "<e><e></e></e>": depth counts the elements open at the innermost point.
  static std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<e>";
    for (int i = 0; i < depth; ++i) s += "</e>";
    return s;
  }
  XmlContext* c_ = nullptr;
};

TEST_F(Parse, Table) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  // An empty out marks a row whose shape is too long to spell out. Columns count from 0: in
  // "<a><b></a>" the name in the closing tag is the character at 8. The nesting rows stand on both
  // sides of the limit, with XML_PARSE_STACK - 1 open elements accepted and XML_PARSE_STACK
  // refused.
  const Case cases[] = {
      {"each line a data node", "<a>x\ny</a>", "a('x' 'y')"},
      {"blank lines leave nothing", "<a>\n  <b/>\n</a>", "a(b)"},
      {"blanks inside a line kept", "<a>  x </a>", "a('  x ')"},
      {"crlf lines", "<a>x\r\ny</a>", "a('x' 'y')"},
      {"entities", "<a>1 &amp; 2 &lt;3&gt;</a>", "a('1 & 2 <3>')"},
      {"attributes in order", "<a z='1' b=\"2\"/>", "a[z=1 b=2]"},
      {"qualified names kept", "<p:e xmlns:p='urn:p' p:k='v'/>", "p:e[xmlns:p=urn:p p:k=v]"},
      {"processing instructions around", "<?pi data?>\n<a/>\n<?after x?>", "?pi data a ?after x"},
      {"comments and doctype ignored", "<!DOCTYPE a><!-- c --><a><!-- d -->t</a>", "a('t')"},
      {"cdata", "<a><![CDATA[<x>]]></a>", "a('<x>')"},
      {"junk after the document", "<a>1</a> <b/>", "a('1')"},
      {"long text", "<a>" + std::string(20000, 'x') + "</a>",
       "a('" + std::string(20000, 'x') + "')"},
      {"mismatched tag", "<a><b></a>", "error: Line: 1;Col: 8; mismatched tag"},
      {"no element", "", "error: Line: 1;Col: 0; no element found"},
      {"deep enough", nested(XML_PARSE_STACK - 1), ""},
      {"too deep", nested(XML_PARSE_STACK), "error: No more stack entries available"},
      {"too deep by more", nested(XML_PARSE_STACK + 1), "error: No more stack entries available"},
  };
  for (const Case& c : cases) {
    // rfind with position 0 matches at the start or not at all, so it serves as a prefix test for
    // the deep row.
    std::string got = parse(c.in);
    if (c.out.empty())
      EXPECT_EQ(got.rfind("e(e(e(", 0), 0u) << c.what;
    else
      EXPECT_EQ(got, c.out) << c.what;
    // The same input goes through the source reader, which has to give the same nodes and the same
    // error texts as the buffer parser.
    std::string from_source = parse_source(c.in);
    if (c.out.empty())
      EXPECT_EQ(from_source, got) << c.what << " (source)";
    else
      EXPECT_EQ(from_source, c.out) << c.what << " (source)";
  }
}

// Whatever encoding a document comes in, a name it is accepted with reads
// back from the UTF-8 the writer writes; Expat's Latin-1 and UTF-16 input
// would otherwise let U+00AA, U+00B5 and U+00BA through.
TEST_F(Parse, NamesReadBackInEveryEncoding) {
  const std::string latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?>";
  struct Case {
    const char* what;
    std::string in;
    bool accepted;
  };
  // The UTF-16 rows are big-endian and contain zero bytes, so their length of 8 is given; without
  // it the string would end at the first zero. The restriction concerns names alone: the accepted
  // Latin-1 row has 0xB5 in an attribute value and 0xAA in text.
  const Case cases[] = {
      {"UTF-16 element name with U+00B5", std::string("\0<\0\xB5\0/\0>", 8), false},
      {"Latin-1 element name with U+00AA", latin1 + "<a\xAA/>", false},
      {"Latin-1 element name with U+00B5", latin1 + "<a\xB5/>", false},
      {"Latin-1 element name with U+00BA", latin1 + "<a\xBA/>", false},
      {"Latin-1 attribute name", latin1 + "<a b\xBA='1'/>", false},
      {"Latin-1 processing instruction target", latin1 + "<?p\xB5 x?><a/>", false},
      {"UTF-8 element name", "<a\xC2\xB5/>", false},
      {"other Latin-1 letters", latin1 + "<a\xC0 b\xE9='\xB5'>\xAA</a\xC0>", true},
      {"UTF-16 letter above Latin-1", std::string("\0<\x01\x00\0/\0>", 8), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char error[XML_PARSE_ERROR_MAX];
    XmlNode* n = xmlParseBuffer(c.in.data(), static_cast<int>(c.in.size()), error, c_);
    // The message also carries a position, which differs from row to row, so the test searches for
    // the reason inside it.
    if (!c.accepted) {
      EXPECT_EQ(n, nullptr);
      EXPECT_NE(std::string(error).find("not well-formed (invalid token)"), std::string::npos)
          << error;
      continue;
    }
    ASSERT_NE(n, nullptr) << error;
    std::vector<char> out(4096);
    XmlMemorySink sink(out.data(), static_cast<long>(out.size()));
    // A null last node writes to the end of the chain. The returned length delimits the bytes for
    // the second parse.
    int written = xmlWriteToOutput(&sink, n, nullptr, 0, nullptr);
    ASSERT_GT(written, 0);
    XmlNode* again = xmlParseBuffer(out.data(), written, error, c_);
    ASSERT_NE(again, nullptr) << error << ": " << std::string(out.data(), written);
    // Shapes are compared and not bytes, because the input may be Latin-1 or UTF-16 while the
    // writer's output is UTF-8.
    EXPECT_EQ(shape(again), shape(n));
  }
}

TEST_F(Parse, SourceStopsAfterTheDocument) {
  const std::string text = "<a>1</a>  <b>2</b>\n<c/>";
  std::string copy = text;
  XmlMemorySink source(copy.data(), static_cast<long>(copy.size()));
  char error[XML_PARSE_ERROR_MAX];
  XmlNode* a = xmlParseSource(&source, error, c_);
  ASSERT_NE(a, nullptr) << error;
  EXPECT_EQ(shape(a), "a('1')");
  // The blanks after "</a>" are consumed too: the document ends at 8, but the source stands at 10,
  // where "<b>" starts. The next call depends on this, as it goes on from the same source.
  EXPECT_EQ(source.tell(), static_cast<long>(text.find("<b>")));
  XmlNode* b = xmlParseSource(&source, error, c_);
  ASSERT_NE(b, nullptr) << error;
  EXPECT_EQ(shape(b), "b('2')");
  EXPECT_EQ(source.tell(), static_cast<long>(text.find("<c/>")));
  XmlNode* c = xmlParseSource(&source, error, c_);
  ASSERT_NE(c, nullptr) << error;
  EXPECT_EQ(shape(c), "c");
  EXPECT_EQ(source.tell(), static_cast<long>(text.size()));
}

TEST_F(Parse, StreamStopsAfterTheDocumentAcrossPieces) {
  // The document spans several 0x8000-byte pieces.
  std::string text = "<doc>";
  // An item takes 23 bytes plus its digits, which makes 133,901 bytes with the doc tags, just over
  // four pieces.
  for (int i = 0; i < 5000; ++i) text += "<item n='" + std::to_string(i) + "'>text</item>\n";
  text += "</doc>";
  // Taken before the tail is appended, so that the expected position can be counted from the end
  // of the document.
  const std::size_t end = text.size();
  text += "<?next?>tail";
  STREAM* s = smemopen(text.data(), static_cast<long>(text.size()), "r");
  ASSERT_NE(s, nullptr);
  char error[XML_PARSE_ERROR_MAX];
  XmlNode* doc = xmlReadFromStream(s, error, c_);
  ASSERT_NE(doc, nullptr) << error;
  EXPECT_EQ(xmlGetNumChilds(doc), 5000);
  EXPECT_STREQ(xmlGetAttributeValue(xmlGetLChild(doc), "n"), "4999");
  // The processing instruction after the document is part of it; the
  // source stands at the text that ended it.
  ASSERT_NE(xmlGetRSib(doc), nullptr);
  EXPECT_EQ(stell(s), static_cast<long>(end + std::string("<?next?>").size()));
  char rest[8] = {};
  // Reading on from the stream shows that bytes fetched ahead for the last piece are not lost to
  // the next reader. The zeroed array terminates the four characters.
  EXPECT_EQ(sread(rest, 4, s), 4);
  EXPECT_STREQ(rest, "tail");
  sclose(s);
}

TEST_F(Parse, EntityBombRefused) {
  // Entity a is ten characters and each later one names its predecessor ten times, so b is 100 and
  // j would be 10^10 characters, from an input of well under a kilobyte.
  std::string bomb = "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
  const char* names = "abcdefghij";
  for (int i = 1; i < 10; ++i) {
    bomb += std::string("<!ENTITY ") + names[i] + " \"";
    for (int k = 0; k < 10; ++k) bomb += std::string("&") + names[i - 1] + ";";
    bomb += "\">";
  }
  bomb += "]><l>&j;</l>";
  std::string got = parse(bomb);
  EXPECT_EQ(got.rfind("error: Line: 1;Col: ", 0), 0u) << got.substr(0, 80);
  // Expat names the breach with a code above the 40 it has texts for here.
  EXPECT_NE(got.find("unknown parser error message 43"), std::string::npos) << got.substr(0, 120);
}

TEST_F(Parse, ConverterFailureFailsTheParse) {
  char error[XML_PARSE_ERROR_MAX];
  // Follows the converter contract: a negative result is a failure, otherwise the length written.
  // It captures nothing, so it can be passed as a plain function pointer.
  auto refuse_x = [](char* out, const char* in, int size) {
    if (std::strchr(in, 'x')) return -1;
    std::snprintf(out, static_cast<std::size_t>(size), "%s", in);
    return static_cast<int>(std::strlen(out));
  };
  const std::string text = "<a>ok</a>";
  // The same converter accepts a text without x first, so the failure below comes from the
  // converter's result and not from its mere presence.
  EXPECT_NE(xmlParseBufferConv(text.data(), static_cast<int>(text.size()), error, c_, refuse_x),
            nullptr);
  const std::string bad = "<a>x</a>";
  EXPECT_EQ(xmlParseBufferConv(bad.data(), static_cast<int>(bad.size()), error, c_, refuse_x),
            nullptr);
  EXPECT_STREQ(error, "Conversion to LOCAL failed");
  xmlParseBufferConv(text.data(), 0, error, c_, nullptr);  // back to no converter
}

}  // namespace
