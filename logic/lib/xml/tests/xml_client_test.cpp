// The client's names of the XML layer's functions: each does the work of
// the function it stands for, with XCS text as UTF-8 in the documents.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "al_stream.h"
#include "xml_client.h"
#include "xmlfind.h"

namespace {

const std::string kDecl = "<?xml version=\"1.0\"?>";

std::vector<std::string> g_traces;
// Texts of more than 511 bytes are cut by vsnprintf, which still ends them with a NUL.
int trace(int, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_traces.push_back(text);
  return 0;
}

// An output that keeps what it gets, part by part.
class Collect : public XmlOutput {
 public:
  // Returns the full length to say that everything was taken. The length of each part is kept
  // apart from the text so that a test can check how the writer divided its output.
  long write(const char* buffer, long length) override {
    parts.push_back(length);
    text.append(buffer, static_cast<std::size_t>(length));
    return length;
  }
  std::string text;
  std::vector<long> parts;
};

class XmlClient : public testing::Test {
 protected:
  void SetUp() override {
    c_ = CreateContext();
    g_traces.clear();
  }
  void TearDown() override {
    // The callback goes first, so deleting the context adds nothing to g_traces.
    xmlSetTraceCallback(nullptr);
    DeleteContext(c_);
  }
  // <r><a/><b/><c/><d/></r>
  XmlNode* row() {
    XmlNode* r = xmlNewElement(nullptr, "r", c_);
    for (const char* n : {"a", "b", "c", "d"}) xmlNewElement(r, n, c_);
    return r;
  }
  std::string names(XmlNode* parent) {
    std::string out;
    for (XmlNode* n = xmlGetFChild(parent); n; n = xmlGetRSib(n)) out += xmlGetNameValue(n);
    return out;
  }
  XmlContext* c_ = nullptr;
};

}  // namespace

TEST_F(XmlClient, Writers) {
  // The name and the text are given in XCS, one byte for each accented letter; DOC below has two
  // bytes for each, and the ampersand escaped.
  XmlNode* a = xmlNewDataElement(nullptr, "caf\xE9", "na\xEFve & more", c_);
  const std::string doc = kDecl + "<caf\xC3\xA9>na\xC3\xAFve &amp; more</caf\xC3\xA9>";

  char buffer[128];
  int n = xml_write_to_buffer(buffer, sizeof buffer, a, a, 0);
  ASSERT_EQ(n, static_cast<int>(doc.size()));
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), doc);
  // The document is 53 bytes long, 21 of them the declaration. 30 bytes hold the declaration but
  // not the rest, giving -3; 10 bytes do not even hold the declaration, giving -2.
  EXPECT_EQ(xml_write_to_buffer(buffer, 30, a, a, 0), -3) << "a full buffer fails";
  EXPECT_EQ(xml_write_to_buffer(buffer, 10, a, a, 0), -2) << "no room for the declaration";

  // The counted writer keeps what fits and counts all of it.
  char small[12] = {};
  // All 12 bytes are used for text, with no NUL at the end, hence the comparison by length. The
  // return value is still 53, the size that a second try would need.
  EXPECT_EQ(xml_write_counted(small, sizeof small, a, a, 0), static_cast<int>(doc.size()));
  EXPECT_EQ(std::string(small, sizeof small), doc.substr(0, sizeof small));
  EXPECT_EQ(xml_write_counted(small, 0, a, a, 0), static_cast<int>(doc.size()));

  // The buffered writer hands the caller's writer parts of up to 32768 bytes.
  XmlNode* big = xmlNewElement(nullptr, "big", c_);
  // Each item takes 18 bytes in UTF-8, so 4000 of them make 72000 bytes, more than two full parts.
  for (int i = 0; i < 4000; ++i) xmlNewDataElement(big, "item", "\xE9t\xE9", c_);
  Collect out;
  n = xml_write_buffered(&out, big, big, 0);
  ASSERT_GT(n, 32768);
  EXPECT_EQ(static_cast<std::size_t>(n), out.text.size());
  EXPECT_GT(out.parts.size(), 1u);
  for (long part : out.parts) EXPECT_LE(part, 32768);
  EXPECT_NE(out.text.find("<item>\xC3\xA9t\xC3\xA9</item>"), std::string::npos);

  // A stream, and back through both readers.
  STREAM* s = smemcreate("w+", 0, 0);
  ASSERT_NE(s, nullptr);
  ASSERT_GT(xml_write_stream(big, s, big, 1), 32768);
  char error[XML_PARSE_ERROR_MAX] = {};
  // Reading starts at the current position, which writing left at the end, so the stream is
  // rewound before each read.
  ASSERT_EQ(sseek(s, 0, SEEK_SET), 0);
  XmlNode* back = xml_read_stream(s, error, c_);
  ASSERT_NE(back, nullptr) << error;
  EXPECT_EQ(xmlListCmp(big, big, back, back, 0, 0), 0);
  ASSERT_EQ(sseek(s, 0, SEEK_SET), 0);
  back = xml_read_stream(s, error, c_, nullptr, nullptr);
  ASSERT_NE(back, nullptr) << error;
  EXPECT_EQ(xmlListCmp(big, big, back, back, 0, 0), 0);
  sclose(s);

  // Without the layer's converter the bytes stay UTF-8; with a failing
  // one the parse fails.
  const std::string text = kDecl + "<x>\xC3\xA9</x>";
  s = smemcreate("w+", 0, 0);
  swrite(text.data(), static_cast<long>(text.size()), s);
  sseek(s, 0, SEEK_SET);
  XmlNode* raw = xml_read_stream_conv(s, error, c_, nullptr);
  ASSERT_NE(raw, nullptr) << error;
  char data[16] = {};
  xmlGetDataN(xmlGetFChild(raw), data, sizeof data);
  EXPECT_STREQ(data, "\xC3\xA9");
  sseek(s, 0, SEEK_SET);
  // A converter reports failure with a negative result; this one refuses whatever it is given.
  XmlConverter refuse = [](char*, const char*, int) { return -1; };
  EXPECT_EQ(xml_read_stream_conv(s, error, c_, refuse, nullptr, nullptr), nullptr);
  sclose(s);
  // A stream that ends inside the document.
  const std::string cut = kDecl + "<x><y>";
  s = smemcreate("w+", 0, 0);
  swrite(cut.data(), static_cast<long>(cut.size()), s);
  sseek(s, 0, SEEK_SET);
  EXPECT_EQ(xml_read_stream(s, error, c_), nullptr);
  EXPECT_NE(error[0], '\0');
  sclose(s);
}

TEST_F(XmlClient, MoveAfter) {
  // ORDER is the row afterwards. For a to b after c, the run leaves "cd" behind and goes in behind
  // c: "cabd". The order inside the run is kept.
  struct Case {
    const char* first;
    const char* last;
    const char* target;
    std::string order;
  } cases[] = {
      {"a", "b", "c", "cabd"},
      {"a", "a", "d", "bcda"},
      {"c", "d", "a", "acdb"},
      {"b", "c", "b", "abcd"},  // into the run itself: nothing changes
  };
  for (const Case& c : cases) {
    XmlNode* r = row();
    auto child = [&](const char* n) { return xmlFindFirst(r, n); };
    XmlNode* moved = xml_move_after(child(c.first), child(c.last), child(c.target));
    EXPECT_EQ(names(r), c.order) << c.first << c.last << " after " << c.target;
    // When the target lies in the run itself, only the unchanged order is checked and the returned
    // node is left open.
    if (c.order != "abcd") {
      EXPECT_EQ(moved, child(c.first));
    }
  }
}

TEST_F(XmlClient, FirstMatchOverARange) {
  XmlNode* r = row();
  XmlNode* b = xmlFindFirst(r, "b");
  XmlNode* c = xmlFindFirst(r, "c");
  XmlNode* d = xmlFindFirst(r, "d");
  xmlSetAttribute(d, "k", "v", c_);
  // A null end leaves the range open, so it runs from b to the last sibling and reaches d.
  EXPECT_EQ(xml_find_first_match(b, nullptr, "<d k=\"v\">", nullptr), d);
  EXPECT_EQ(xml_find_first_match(b, c, "<d>", nullptr), nullptr) << "d is outside b..c";
  EXPECT_EQ(xml_find_first_match(b, nullptr, "", nullptr), nullptr);
  // The path uses no prefix and would find d, but a namespace list with a syntax error makes the
  // whole call fail.
  EXPECT_EQ(xml_find_first_match(b, nullptr, "<d>", "p=\"unterminated"), nullptr);

  xmlSetTraceCallback(trace);
  // Zeroed memory that was never a node, to show that the handle is checked before use.
  char bogus[64] = {};
  EXPECT_EQ(xml_find_first_match(reinterpret_cast<XmlNode*>(bogus), nullptr, "<d>", nullptr),
            nullptr);
  ASSERT_FALSE(g_traces.empty());
  // The message must name the client's function that was called, not the function of the layer
  // below that does the work.
  EXPECT_NE(g_traces.back().find("xml_find_first_match"), std::string::npos) << g_traces.back();
}
