// The XML node layer: contexts, interning, creating, reading and changing
// nodes, namespaces, ranges, comparisons and the handle checks with their
// trace lines.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "xmlio.h"
#include "xmlobj.h"

namespace {

// Tests the XML node interface call by call, each test with a fresh context from the fixture. Most
// tests build a small tree, change or query it, and compare return codes, or the tree rendered as
// one line of text, with literal values. Nodes are mostly left for the context to free in
// TearDown. Tests of the handle checks install a callback that appends trace lines to one static
// string, which they clear before each call whose output they examine. Allocator report lines are
// gathered in a similar static list.
std::string& trace_text() {
  static std::string text;
  return text;
}
// Formats as printf does, cuts a line at 511 characters and appends it, so several calls build up
// one text until a test clears it.
int capture(int, const char* format, ...) {
  char line[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  trace_text() += line;
  return 0;
}

class Xml : public testing::Test {
 protected:
  // Clears what an earlier test traced, as the string outlives the fixture.
  void SetUp() override {
    c_ = CreateContext();
    ASSERT_NE(c_, nullptr);
    trace_text().clear();
  }
  // The trace callback and the keep-freed setting are given without a context, so they would carry
  // over into the next test. The callback goes first, so deleting the context is no longer
  // captured.
  void TearDown() override {
    xmlSetTraceCallback(nullptr);
    xmlSetKeepFreedIds(0);
    if (c_) DeleteContext(c_);
  }
  // A tree: <root a="1" b="2"><x>one</x><y/>two<z>three<w>four</w></z></root>
  XmlNode* sample() {
    // The two attributes and four children are created in a fixed order that the tests rely on
    // when they ask by position, such as attribute 2 being "b".
    XmlNode* root = xmlNewElement(nullptr, "root", c_);
    xmlSetAttribute(root, "a", "1", c_);
    xmlSetAttribute(root, "b", "2", c_);
    xmlNewDataElement(root, "x", "one", c_);
    xmlNewElement(root, "y", c_);
    xmlNewData(root, "two", c_);
    XmlNode* z = xmlNewDataElement(root, "z", "three", c_);
    xmlNewDataElement(z, "w", "four", c_);
    return root;
  }
  // The tree as text: elements as name(children), data as 'text'.
  static std::string shape(XmlNode* n) {
    // Starts at n and goes on through its right siblings, so a node from the middle of a chain
    // prints the rest of the chain as well. Attributes and namespaces don't appear; tests check
    // those separately.
    std::string s;
    for (; n; n = xmlGetRSib(n)) {
      if (!s.empty()) s += ' ';
      if (xmlGetType(n) == 2) {
        s += xmlGetNameValue(n);
        if (xmlGetFChild(n)) s += "(" + shape(xmlGetFChild(n)) + ")";
      } else {
        char text[256];
        xmlGetDataN(n, text, sizeof text);
        s += "'" + std::string(text) + "'";
      }
    }
    return s;
  }
  XmlContext* c_ = nullptr;
};

TEST_F(Xml, Contexts) {
  XmlContext* other = CreateContext();
  ASSERT_NE(other, nullptr);
  // Holds only while no other context is created between SetUp and this test's first line.
  EXPECT_EQ(xmlContextId(other), xmlContextId(c_) + 1);
  XmlNode* n = xmlNewElement(nullptr, "kept", other);
  // Takes a second reference. DeleteContext then gives up one and UnlinkContext the other, and
  // only the second release frees the nodes.
  EXPECT_EQ(LinkContext(other), other);
  DeleteContext(other);  // shared: one reference less
  EXPECT_EQ(xmlIsNode(n), 1) << "deleting a shared context leaves its nodes";
  EXPECT_STREQ(xmlGetNameValue(n), "kept");
  UnlinkContext(other);  // the last reference
  // The handle is stale here; the check has to answer 0 for it.
  EXPECT_EQ(xmlIsNode(n), 0);

  // The caller supplies the storage, so its size is asserted before the context is built in it.
  alignas(16) unsigned char record[256];
  ASSERT_LE(XmlContextSize(), sizeof record);
  XmlContext* in_place = CreateContextIn(record);
  ASSERT_EQ(static_cast<void*>(in_place), static_cast<void*>(record));
  XmlNode* m = xmlNewData(nullptr, "in place", in_place);
  EXPECT_EQ(xmlGetType(m), 1);
  // Frees the context's nodes although the record itself lies on this function's stack.
  DeleteContext(in_place);
  EXPECT_EQ(xmlIsNode(m), 0);
}

// The creator names the nodes' memory id; the allocator's report shows it.
// A name holding a format directive is text, and a long one is cut.
std::vector<std::string>& report_lines() {
  static std::vector<std::string> lines;
  return lines;
}
void collect(const char* line) { report_lines().push_back(line); }
// Takes a fresh report: empties the list, routes the allocator's lines to collect() for the length
// of one m_help call, then removes the sink.
bool reported(const std::string& name) {
  report_lines().clear();
  mal_set_error_sink(collect);
  m_help(MH_TOTALS, "xml/names", "names");
  mal_set_error_sink(nullptr);
  // The bracket before and the space after make the whole name match. "[a-very-long-mem " would
  // not be found if the name were cut at another length.
  for (const std::string& line : report_lines())
    if (line.find("[" + name + " ") != std::string::npos) return true;
  return false;
}

TEST_F(Xml, NamedContextsNameTheirMemory) {
  const struct {
    const char* given;
    std::string shown;
  } cases[] = {
      {"qap", "qap"},
      {"%s%n%x", "%s%n%x"},
      {"a-very-long-memory-name", "a-very-long-mem"},
  };
  for (const auto& c : cases) {
    XmlContext* named = CreateContextNamed(c.given);
    ASSERT_NE(named, nullptr);
    // The context needs a live node while the report is taken, so it is deleted only afterwards.
    XmlNode* n = xmlNewElement(nullptr, "node", named);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(reported(c.shown)) << c.given;
    DeleteContext(named);
  }
  // Without a name the nodes lie in "xml:", as before.
  XmlContext* plain = CreateContextNamed(nullptr);
  ASSERT_NE(xmlNewElement(nullptr, "node", plain), nullptr);
  EXPECT_TRUE(reported("xml:")) << "the default name";
  DeleteContext(plain);
}

TEST_F(Xml, ShortNamesInlineLongOnesShared) {
  // 14 characters is the longest name kept inline and 15 the shortest that is interned; the two
  // strings sit on either side of that limit.
  const std::string name14(14, 'n'), name15(15, 'n');
  XmlNode* a = xmlNewElement(nullptr, name14.c_str(), c_);
  XmlNode* b = xmlNewElement(nullptr, name14.c_str(), c_);
  // Comparing two char pointers compares addresses, which is the point here. The comparisons with
  // a std::string further down compare the characters.
  EXPECT_NE(xmlGetNameValue(a), xmlGetNameValue(b)) << "inline: each its own";
  XmlNode* c = xmlNewElement(nullptr, name15.c_str(), c_);
  XmlNode* d = xmlNewElement(nullptr, name15.c_str(), c_);
  EXPECT_EQ(xmlGetNameValue(c), xmlGetNameValue(d)) << "interned: shared";
  EXPECT_EQ(xmlGetNameValue(c), name15);
  XmlNode* e = xmlNewData(nullptr, name15.c_str(), c_);  // texts share the table
  char text[32];
  EXPECT_EQ(xmlGetData(e, text), 0);
  EXPECT_EQ(std::string(text), name15);
  // Releasing one user keeps the text for the other; many texts grow the table.
  xmlDeleteList(c, c_);
  EXPECT_EQ(xmlGetNameValue(d), name15);
  std::vector<XmlNode*> many;
  for (int i = 0; i < 1000; ++i)
    many.push_back(xmlNewData(nullptr, ("a rather long text " + std::to_string(i)).c_str(), c_));
  // Samples 11 of the 1000 texts, from 0 to 970, to see that they are still right after the table
  // has grown.
  for (int i = 0; i < 1000; i += 97) {
    ASSERT_EQ(xmlGetDataN(many[i], text, sizeof text), 0);
    EXPECT_EQ(std::string(text), "a rather long text " + std::to_string(i));
  }
  const std::string huge(5000, 'h');
  // The byte count decides, not the terminator: 4000 of the 5000 characters are taken.
  XmlNode* h = xmlNewDataNBytes(nullptr, huge.data(), 4000, c_);
  EXPECT_EQ(xmlGetDataLength(h), 4000);
}

TEST_F(Xml, Reading) {
  XmlNode* root = sample();
  EXPECT_EQ(shape(root), "root(x('one') y 'two' z('three' w('four')))");
  XmlNode* x = xmlGetFChild(root);
  XmlNode* y = xmlGetRSib(x);
  XmlNode* two = xmlGetRSib(y);
  XmlNode* z = xmlGetLChild(root);
  // Both values are long so that types, counts, lengths and true/false results fit one table.
  struct Case {
    const char* what;
    long got, expected;
  };
  const Case cases[] = {
      {"type element", xmlGetType(root), 2},
      {"type data", xmlGetType(two), 1},
      {"children", xmlGetNumChilds(root), 4},
      {"children of data", xmlGetNumChilds(two), 0},
      {"attributes", xmlGetNumAttributes(root), 2},
      {"siblings", xmlGetNumSib(y), 3},
      {"right siblings", xmlGetRNumSib(y), 2},
      {"left siblings", xmlGetLNumSib(y), 1},
      {"only child", xmlGetNumSib(xmlGetFChild(x)), 0},
      {"top level", xmlGetNumSib(root), 0},
      {"parent", xmlGetParent(z) == root, 1},
      {"left sibling", xmlGetLSib(y) == x, 1},
      {"no child of data", xmlGetFChild(two) == nullptr, 1},
      {"data length", xmlGetDataLength(two), 3},
      {"element text length", xmlGetDataLength(root), 18},  // "one two three four"
      {"data element", xmlGetDataElementLength(root, nullptr, "z"), 10},
      {"no data element", xmlGetDataElementLength(root, nullptr, "q"), -1},
      {"ct none", xmlGetCt(root), 0},
  };
  // Sibling counts leave out the node itself: y has x on its left and 'two' and z on its right, so
  // 1, 2 and 3 in all. Element text joins the data below it with single spaces, so z gives "three
  // four", 10 bytes. A missing data element gives -1, which keeps it apart from an empty one.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

  EXPECT_STREQ(xmlGetNameValue(z), "z");
  EXPECT_EQ(xmlGetNameValue(two), nullptr);
  char buffer[128];
  EXPECT_EQ(xmlGetData(root, buffer), 0);
  EXPECT_STREQ(buffer, "one two three four");
  // The size includes the terminator: 8 bytes hold the 7 characters of "one two" and the NUL.
  EXPECT_EQ(xmlGetDataN(root, buffer, 8), 0);
  EXPECT_STREQ(buffer, "one two") << "cut and terminated";
  EXPECT_EQ(xmlGetDataElement(root, nullptr, "z", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "three four");
  // On failure the buffer is emptied, so the "three four" from the call before doesn't remain in
  // it.
  EXPECT_EQ(xmlGetDataElement(root, nullptr, "q", buffer, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "");
  EXPECT_STREQ(xmlGetAttributeNameValue(root, 0), "a") << "n below 1 counts as 1";
  EXPECT_STREQ(xmlGetAttributeNameValue(root, 2), "b");
  EXPECT_EQ(xmlGetAttributeNameValue(root, 3), nullptr);
  EXPECT_STREQ(xmlGetAttributeValue(root, "b"), "2");
  // Two bytes are just enough for "1" and its NUL.
  EXPECT_EQ(xmlGetAttributeValueCopy(root, "a", buffer, 2), 0);
  EXPECT_STREQ(buffer, "1");
  EXPECT_EQ(xmlGetAttributeNameValueCopy(root, 2, buffer, 1), 0);
  EXPECT_STREQ(buffer, "") << "a one-byte buffer holds the NUL only";

  const std::string long_name(40, 'L');
  XmlNode* l = xmlNewElement(nullptr, long_name.c_str(), c_);
  EXPECT_EQ(xmlGetNameValueCopy(l, buffer), 0);
  // This call takes no buffer size and cuts by itself: 40 characters come back as 29, which with
  // the NUL fill 30 bytes.
  EXPECT_EQ(std::string(buffer), std::string(29, 'L'));
  EXPECT_EQ(xmlGetNameValueCopy(two, buffer), -1);
}

TEST_F(Xml, ElementTextIsCutAt99Bytes) {
  XmlNode* e = xmlNewElement(nullptr, "e", c_);
  for (int i = 0; i < 20; ++i) xmlNewData(e, "abcdefghij", c_);
  char buffer[512];
  EXPECT_EQ(xmlGetData(e, buffer), 0);
  EXPECT_EQ(std::strlen(buffer), 99u);
  // 20 texts of 10 bytes and 19 separating spaces make 219. The length call reports all of them
  // while xmlGetData stops at 99, so the two can't be assumed to agree.
  EXPECT_EQ(xmlGetDataLength(e), 20 * 10 + 19);
}

TEST_F(Xml, DataTypes) {
  XmlNode* e = xmlNewElement(nullptr, "e", c_);
  char buffer[64];
  // Without the attribute the code is 1, the same as for "string"; only the text in the buffer
  // tells the two apart.
  EXPECT_EQ(xmlGetDt(e, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "XML attribute 'dt=' not specified");
  struct Case {
    const char* value;
    int code;
  };
  const Case cases[] = {{"string", 1},    {"i1", 2},        {"ui1", 3},          {"i2", 4},
                        {"ui2", 5},       {"i4", 6},        {"int", 6},          {"ui4", 7},
                        {"i8", 8},        {"ui8", 9},       {"r4", 10},          {"r8", 11},
                        {"boolean", 12},  {"dateTime", 13}, {"dateTime.tz", 14}, {"date", 15},
                        {"time", 16},     {"time.tz", 17},  {"fixed", 18},       {"bin.base64", 19},
                        {"xml.node", 20}, {"i3", 0},        {"String", 0}};
  for (const Case& c : cases) {
    // Setting the attribute again replaces its value, so one element serves all cases. "i4" and
    // "int" share code 6. Names are case-sensitive: "String" gives 0, as the unknown "i3" does,
    // yet the buffer still receives the value.
    xmlSetAttribute(e, "dt", c.value, c_);
    EXPECT_EQ(xmlGetDt(e, buffer, sizeof buffer), c.code) << c.value;
    EXPECT_STREQ(buffer, c.value);
  }
  XmlNode* d = xmlNewData(nullptr, "x", c_);
  EXPECT_EQ(xmlGetDt(d, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Invalid XML node");
  EXPECT_EQ(xmlGetDt(nullptr, buffer, 8), 0);
  EXPECT_STREQ(buffer, "Invalid") << "cut to the buffer";
  xmlSetAttribute(e, "ct", "array", c_);
  EXPECT_EQ(xmlGetCt(e), 1);
  xmlSetAttribute(e, "ct", "elements", c_);
  EXPECT_EQ(xmlGetCt(e), 2);
}

TEST_F(Xml, Namespaces) {
  XmlNode* root = xmlNewElement(nullptr, "root", c_);
  const char* xml_uri = "http://www.w3.org/XML/1998/namespace";
  struct Case {
    const char* prefix;
    const char* uri;
    bool made;
  };
  // The order matters, because all cases declare on the same root: the second "a" fails only
  // because the first succeeded. A null and an empty prefix both mean the default namespace. The
  // prefix "xml" and its URI are accepted only as a pair.
  const Case cases[] = {
      {"a", "urn:a", true},
      {"a", "urn:other", false},  // declared already
      {nullptr, "urn:d", true},
      {"", "urn:e", false},  // a second default
      {"xml", xml_uri, true},
      {"xml", "urn:x", false},
      {"x", xml_uri, false},
      {"xmlns", "urn:n", false},
      {"a:b", "urn:ab", false},
      {"p", "", false},
      {"p", nullptr, false},
      {"long-prefix-of-many-bytes", "urn:a-long-uri-with-many-bytes", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(xmlNewNamespace(root, c.prefix, c.uri, c_) != nullptr, c.made)
        << (c.prefix ? c.prefix : "null") << " " << (c.uri ? c.uri : "null");
  // Declarations are listed in the order they were made, and refused ones leave no entry, so
  // "urn:d" directly follows "a".
  XmlNamespace* first = xmlFirstNamespaceDecl(root);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(xmlNamespaceGetPrefix(first), "a");
  EXPECT_STREQ(xmlNamespaceGetURI(xmlNextNamespaceDecl(first)), "urn:d");
  XmlNode* child = xmlNewElement(root, "child", c_);
  // The child declares nothing itself, so the search has to climb to the root's declarations.
  XmlNamespace* found = xmlFindNamespace(child, "urn:a-long-uri-with-many-bytes", c_);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(xmlNamespaceGetPrefix(found), "long-prefix-of-many-bytes");
  EXPECT_EQ(xmlFindNamespace(child, "urn:none", c_), nullptr);
  EXPECT_EQ(xmlSetNamespace(child, first, c_), 0);
  EXPECT_STREQ(xmlGetPrefix(child), "a");
  EXPECT_STREQ(xmlGetURI(child), "urn:a");
  XmlNode* de = xmlNewDataElementNs(root, first, "q", "text", c_);
  EXPECT_EQ(xmlGetNamespace(de), first);
  EXPECT_EQ(xmlIsNamespace(first), 1);
  EXPECT_EQ(xmlIsNode(first), 0);
  EXPECT_EQ(xmlIsNodeOrNamespace(first), 1);
  // A namespace record is a valid handle but not a node, so node calls must turn it away.
  EXPECT_EQ(xmlGetType(reinterpret_cast<XmlNode*>(first)), -1);
  EXPECT_EQ(xmlNewNamespace(xmlNewData(root, "d", c_), "p", "urn:p", c_), nullptr)
      << "only elements declare";
  long id = 0;
  // The two calls report success in opposite ways: this one returns nonzero, while
  // xmlNodeFromHashId returns 0.
  EXPECT_NE(xmlNodeHashId(first, &id), 0);
  void* record = nullptr;
  EXPECT_EQ(xmlNodeFromHashId(id, &record), 0);
  EXPECT_EQ(record, first);
}

TEST_F(Xml, Changing) {
  XmlNode* root = sample();
  XmlNode* x = xmlGetFChild(root);
  EXPECT_EQ(xmlSetName(x, "a name that is interned", c_), 0);
  EXPECT_STREQ(xmlGetNameValue(x), "a name that is interned");
  EXPECT_EQ(xmlSetName(xmlGetFChild(x), "data", c_), -1) << "data nodes have no name";
  EXPECT_EQ(xmlSetData(xmlGetFChild(x), "uno", c_), 0);
  EXPECT_EQ(xmlSetData(x, "uno", c_), -1);
  // Changes the value in place. The new attribute "c" is then third, which shows that "a" was not
  // added a second time.
  EXPECT_EQ(xmlSetAttribute(root, "a", "one", c_), 0);
  EXPECT_EQ(xmlSetAttribute(root, "c", "3", c_), 0);
  EXPECT_STREQ(xmlGetAttributeValue(root, "a"), "one");
  EXPECT_STREQ(xmlGetAttributeNameValue(root, 3), "c");
  EXPECT_EQ(xmlDeleteAttribute(root, nullptr, "b", c_), 0);
  // Deleting an attribute that isn't there counts as success.
  EXPECT_EQ(xmlDeleteAttribute(root, nullptr, "nosuch", c_), 0);
  EXPECT_EQ(xmlGetNumAttributes(root), 2);
  EXPECT_EQ(xmlGetAttributeValue(root, "b"), nullptr);

  // The data-element rewrite: existing children, a new one, namespaces.
  XmlNode* z = xmlGetLChild(root);
  // Three cases in a row: z loses 'three' and w and keeps only the new text, the empty y is
  // filled, and the unknown "made" is appended as last child.
  EXPECT_EQ(xmlRewriteDataElement(root, nullptr, "z", "new", c_), 0);
  EXPECT_EQ(xmlGetNumChilds(z), 1) << "the other children are deleted";
  EXPECT_EQ(xmlRewriteDataElement(root, nullptr, "y", "filled", c_), 0);
  EXPECT_EQ(xmlRewriteDataElement(root, nullptr, "made", "fresh", c_), 0);
  EXPECT_EQ(shape(root),
            "root(a name that is interned('uno') y('filled') 'two' z('new') "
            "made('fresh'))");
  // A URI without a declaration in scope is refused. Once it is declared, the same kind of call
  // works, and a repeat overwrites the element found by URI and name.
  EXPECT_EQ(xmlRewriteDataElement(root, "urn:unknown", "m", "t", c_), -1);
  xmlNewNamespace(root, "n", "urn:n", c_);
  EXPECT_EQ(xmlRewriteDataElement(root, "urn:n", "m", "t", c_), 0);
  EXPECT_STREQ(xmlGetURI(xmlGetLChild(root)), "urn:n");
  EXPECT_EQ(xmlRewriteDataElement(root, "urn:n", "m", "u", c_), 0);
  char buffer[16];
  EXPECT_EQ(xmlGetDataElement(root, "urn:n", "m", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "u");
}

TEST_F(Xml, MovesAndDuplicates) {
  XmlNode* root = sample();
  XmlNode* x = xmlGetFChild(root);
  XmlNode* y = xmlGetRSib(x);
  XmlNode* z = xmlGetLChild(root);
  XmlNode* w = xmlGetLChild(z);
  // Into its own member: refused, nothing changes.
  EXPECT_EQ(xmlMoveListToLastChild(z, z, w), nullptr);
  // With a null last the range runs from x to the end of the chain and so includes z, the target.
  EXPECT_EQ(xmlMoveListToFirstChild(x, nullptr, z), nullptr);
  EXPECT_EQ(shape(root), "root(x('one') y 'two' z('three' w('four')))");
  EXPECT_EQ(xmlMoveListToLastChild(x, y, w), x);
  EXPECT_EQ(shape(root), "root('two' z('three' w('four' x('one') y)))");
  EXPECT_EQ(xmlMoveListBefore(x, nullptr, z), x) << "null last: to the end of the chain";
  EXPECT_EQ(shape(root), "root('two' x('one') y z('three' w('four')))");
  EXPECT_EQ(xmlMoveListAfter(y, y, z), y);
  // The third argument only names the chain by one of its members; x goes to the end of it, not
  // next to that member.
  EXPECT_EQ(xmlMoveListToEnd(x, x, xmlGetFChild(root)), x);
  EXPECT_EQ(shape(root), "root('two' z('three' w('four')) y x('one'))");
  // The detached nodes stay linked to each other, so y still leads to x and the pair can be put
  // back with one call.
  XmlNode* detached = xmlMoveListDetach(y, nullptr, nullptr);
  EXPECT_EQ(detached, y);
  EXPECT_EQ(xmlGetParent(y), nullptr);
  EXPECT_EQ(shape(y), "y x('one')");
  EXPECT_EQ(shape(root), "root('two' z('three' w('four')))");
  EXPECT_EQ(xmlMoveListToFirstChild(y, nullptr, root), y);
  EXPECT_EQ(shape(root), "root(y x('one') 'two' z('three' w('four')))");

  // The declaration sits on z and is used by w below it, so copying z has to copy the declaration
  // and point the new w at it.
  XmlNamespace* ns = xmlNewNamespace(z, "p", "urn:p", c_);
  xmlSetNamespace(w, ns, c_);
  xmlSetAttribute(w, "k", "v", c_);
  XmlNode* copy = xmlDuplicateListToLastChild(z, z, root, c_);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, z);
  EXPECT_EQ(xmlListCmp(z, z, copy, copy, 0, 0), 0);
  EXPECT_STREQ(xmlGetURI(xmlGetLChild(copy)), "urn:p");
  // The URI is equal but the record is another one, so the copy doesn't depend on z staying alive.
  EXPECT_NE(xmlGetNamespace(xmlGetLChild(copy)), ns) << "the copy declares its own";
  XmlNode* other_ctx_copy = nullptr;
  XmlContext* other = CreateContext();
  // A copy can be made in another context and compared across the two; deleting that context then
  // frees it.
  other_ctx_copy = xmlDuplicateList(root, root, nullptr, other);
  ASSERT_NE(other_ctx_copy, nullptr);
  EXPECT_EQ(xmlListCmp(root, root, other_ctx_copy, other_ctx_copy, 0, 0), 0);
  DeleteContext(other);
  // The target may be the copied node itself. The return value is the new node, now directly left
  // of x.
  XmlNode* before = xmlDuplicateListBefore(x, x, x, c_);
  EXPECT_EQ(before, xmlGetLSib(x));
  EXPECT_EQ(shape(root),
            "root(y x('one') x('one') 'two' z('three' w('four')) "
            "z('three' w('four')))");
}

TEST_F(Xml, ListCompare) {
  XmlNode* a = sample();
  XmlNode* b = sample();
  // The result is 0 for equal, 1 for different and -1 for an invalid handle. a stays as built,
  // while b is changed step by step.
  EXPECT_EQ(xmlListCmp(a, a, b, b, 0, 0), 0);
  xmlSetData(xmlGetFChild(xmlGetFChild(b)), "uno", c_);
  EXPECT_EQ(xmlListCmp(a, a, b, b, 0, 0), 1);
  EXPECT_EQ(xmlListCmp(a, a, b, b, 0, XML_CMP_NO_TEXT), 0);
  EXPECT_EQ(xmlListCmp(a, a, b, b, 1, 0), 0) << "depth 1: the children are not compared";
  xmlSetAttribute(b, "a", "9", c_);
  EXPECT_EQ(xmlListCmp(a, a, b, b, 0, XML_CMP_NO_TEXT), 1);
  EXPECT_EQ(xmlListCmp(a, a, b, b, 0, XML_CMP_NO_TEXT | XML_CMP_NO_ATTRIBUTES), 0);
  // Leaving out the children also hides the changed text, since it lies below the root.
  EXPECT_EQ(xmlListCmp(a, a, b, b, 0, XML_CMP_NO_CHILDREN | XML_CMP_NO_ATTRIBUTES), 0);
  // The null last takes all four children, while the other range stops before z and has three.
  EXPECT_EQ(
      xmlListCmp(xmlGetFChild(a), nullptr, xmlGetFChild(a), xmlGetLSib(xmlGetLChild(a)), 0, 0), 1)
      << "ranges of different lengths";
  int garbage = 0;
  EXPECT_EQ(xmlListCmp(a, a, reinterpret_cast<XmlNode*>(&garbage), nullptr, 0, 0), -1);
}

// A tree built through the interface has no depth limit: writing,
// duplicating, comparing and deleting it take bounded stack (a walk by
// recursion overflows the stack long before this depth).
TEST_F(Xml, DeepTreesAreWalkedInBoundedStack) {
  // Counts the levels including the root, so the loop adds 299,999 elements.
  constexpr int kDepth = 300000;
  XmlNode* root = xmlNewElement(nullptr, "d", c_);
  XmlNode* n = root;
  for (int i = 1; i < kDepth; ++i) {
    n = xmlNewElement(n, "d", c_);
    // The next pass appends an element after this text, so the last child still leads down the
    // main path.
    if (i % 1000 == 0) xmlNewData(n, "t", c_);
  }
  // Marks the innermost element. The comparison at depth 0 doesn't reach that far, so finding this
  // mark in the copy shows that the copy is complete.
  xmlSetAttribute(n, "last", "1", c_);
  XmlNode* copy = xmlDuplicateList(root, root, nullptr, c_);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(xmlListCmp(root, root, copy, copy, 0, 0), 0);
  XmlNode* deepest = copy;
  while (xmlGetLChild(deepest) && xmlGetType(xmlGetLChild(deepest)) == 2)
    deepest = xmlGetLChild(deepest);
  EXPECT_STREQ(xmlGetAttributeValue(deepest, "last"), "1");
  // A difference deep down (within the 99,999 levels of depth 0).
  XmlNode* inner = xmlGetParent(deepest);
  // The deepest element is on level 300,000 and its parent on 299,999. Going up 210,000 more ends
  // on level 89,999, inside the compared range.
  for (int i = 0; i < kDepth - 90000; ++i) inner = xmlGetParent(inner);
  xmlSetAttribute(inner, "changed", "1", c_);
  EXPECT_EQ(xmlListCmp(root, root, copy, copy, 0, 0), 1);
  EXPECT_EQ(xmlListCmp(root, root, copy, copy, 0, XML_CMP_NO_ATTRIBUTES), 0);
  // A level takes 7 bytes as "<d>" and "</d>"; 10 per level leaves room for the 299 texts, the
  // attribute and the XML declaration.
  std::vector<char> out(static_cast<std::size_t>(kDepth) * 10 + 4096);
  XmlSink sink{out.data(), static_cast<long>(out.size()), nullptr};
  const int written = xmlWriteTo(root, root, sink, 0, nullptr);
  ASSERT_GT(written, kDepth * 7);
  // Built from the returned length, so the checks don't depend on a terminator in the buffer.
  const std::string text(out.data(), static_cast<std::size_t>(written));
  EXPECT_EQ(text.compare(0, 27, "<?xml version=\"1.0\"?><d><d>"), 0);
  EXPECT_NE(text.find("<d last=\"1\"/></d></d>"), std::string::npos);
  EXPECT_EQ(text.compare(text.size() - 8, 8, "</d></d>"), 0);
  // Deleted here rather than left to TearDown, so that xmlDeleteList itself is run at full depth.
  xmlDeleteList(copy, c_);
  xmlDeleteList(root, c_);
}

TEST_F(Xml, HandleChecksAndTheirTrace) {
  xmlSetTraceCallback(capture);
  // Stands in for a handle that was never a node: an address inside a zeroed array, with elements
  // on both sides of it.
  int garbage[4] = {};
  EXPECT_EQ(xmlGetType(reinterpret_cast<XmlNode*>(&garbage[1])), -1);
  EXPECT_EQ(trace_text(),
            "*** error *** Invalid Node Access ***:xmlGetType: Node ffffffff, "
            "Context -1[--]\n");
  trace_text().clear();
  XmlNode* n = xmlNewElement(nullptr, "n", c_);
  long id = 0;
  xmlNodeHashId(n, &id);
  char expected[160];
  std::snprintf(expected, sizeof expected, "NewElement: Node %08lx, Context ", id);
  EXPECT_NE(trace_text().find(expected), std::string::npos) << trace_text();
  EXPECT_NE(trace_text().find("SetContextId: Object 00000000"), std::string::npos);
  // A null first stands for the first sibling of last.
  XmlNode* p = xmlNewElement(nullptr, "p", c_);
  XmlNode* k1 = xmlNewElement(p, "k1", c_);
  XmlNode* k2 = xmlNewElement(p, "k2", c_);
  EXPECT_EQ(xmlMoveListDetach(nullptr, k2, nullptr), k1);
  EXPECT_EQ(xmlGetFChild(p), nullptr);
  trace_text().clear();
  xmlDeleteList(n, c_);
  EXPECT_NE(trace_text().find("DeleteList: Node"), std::string::npos);
  trace_text().clear();
  // A freed node is reported as "Free Node Access", not as the "Invalid Node Access" given for the
  // array above.
  EXPECT_EQ(xmlGetNameValue(n), nullptr);
  EXPECT_NE(trace_text().find("*** error *** Free Node Access ***:xmlGetNameValue: Node "),
            std::string::npos)
      << trace_text();
  void* record = nullptr;
  EXPECT_EQ(xmlNodeFromHashId(id, &record), -1) << "the id is released";

  xmlSetKeepFreedIds(1);
  XmlNode* m = xmlNewElement(nullptr, "m", c_);
  xmlNodeHashId(m, &id);
  xmlDeleteList(m, c_);
  ASSERT_EQ(xmlNodeFromHashId(id, &record), 0) << "kept: the id resolves";
  trace_text().clear();
  // With ids kept, the id still leads to the freed record, and using that record must fail just
  // like using the old pointer.
  EXPECT_EQ(xmlGetType(static_cast<XmlNode*>(record)), -1);
  // rfind with position 0 tests whether the trace begins with this text; the id and context after
  // it vary.
  EXPECT_EQ(trace_text().rfind("*** error *** Free Node Access ***:xmlGetType: Node", 0), 0u)
      << trace_text();

  XmlNode* e = xmlNewElement(nullptr, "e", c_);
  XmlNamespace* ns = xmlNewNamespace(e, "p", "urn:p", c_);
  xmlNodeHashId(ns, &id);
  // Deleting the element also frees the namespace declared on it, which then has its own wording
  // in the trace.
  xmlDeleteList(e, c_);
  ASSERT_EQ(xmlNodeFromHashId(id, &record), 0);
  trace_text().clear();
  EXPECT_EQ(xmlNamespaceGetURI(static_cast<XmlNamespace*>(record)), nullptr);
  EXPECT_EQ(trace_text().rfind("*** error *** Free Namespace Access ***:xmlNamespaceGetURI: "
                               "Namespace",
                               0),
            0u)
      << trace_text();
  trace_text().clear();
  EXPECT_EQ(xmlNamespaceGetURI(ns), nullptr);
  EXPECT_NE(trace_text().find("Free Namespace Access"), std::string::npos) << trace_text();

  // A node freed through another context stays off every list.
  XmlContext* other = CreateContext();
  XmlNode* foreign = xmlNewElement(nullptr, "f", other);
  xmlNodeHashId(foreign, &id);
  trace_text().clear();
  xmlDeleteList(foreign, c_);
  // The id is padded with spaces here, not with zeros as in the NewElement line, and the context
  // id is cut to its low byte.
  char refused[96];
  std::snprintf(refused, sizeof refused, "*** error ***, Node %8lx was created on context [%02x]\n",
                id, xmlContextId(other) & 0xFF);
  EXPECT_NE(trace_text().find(refused), std::string::npos) << trace_text();
  trace_text().clear();
  // Gives the context a live node, so that deleting it has something to clean up and to trace.
  xmlNewElement(nullptr, "left", other);
  DeleteContext(other);
  EXPECT_NE(trace_text().find("DeleteContext -> cleanup left haIds"), std::string::npos)
      << trace_text();
}

TEST_F(Xml, XmlCharacters) {
  // The literal is split because a hex escape takes every hex digit that follows: "\x01b" would be
  // the single character 0x1b. Tab, CR and LF are the control characters XML 1.0 permits below
  // 0x20, so only 0x01 and 0x1f are replaced. The change is made in place, hence the array.
  char text[] =
      "a\x01"
      "b\tc\x1f";
  EXPECT_EQ(xmlIsValidXmlText(text), 0);
  EXPECT_EQ(xmlReplaceInvalidChars(text, '?'), 2);
  EXPECT_STREQ(text, "a?b\tc?");
  EXPECT_EQ(xmlIsValidXmlText(text), 1);
  char clean[] = "plain text\r\n";
  EXPECT_EQ(xmlReplaceInvalidChars(clean, '?'), 0);
  EXPECT_STREQ(clean, "plain text\r\n");
}

TEST_F(Xml, CreatingFails) {
  XmlNode* data = xmlNewData(nullptr, "d", c_);
  EXPECT_EQ(xmlNewElement(data, "child", c_), nullptr) << "data nodes have no children";
  EXPECT_EQ(xmlNewElement(nullptr, nullptr, c_), nullptr);
  // A null text fails the whole call, so there is no element without its data.
  EXPECT_EQ(xmlNewDataElement(nullptr, "e", nullptr, c_), nullptr);
  EXPECT_EQ(xmlNewNodeNs(5, "x", nullptr, c_), nullptr);
  // Types 3 and 4 are accepted as well as element and data, while 5 above is out of range.
  EXPECT_EQ(xmlGetType(xmlNewNodeNs(3, "doc", nullptr, c_)), 3);
  EXPECT_EQ(xmlGetType(xmlNewNodeNs(4, "pi", nullptr, c_)), 4);
  int garbage = 0;
  EXPECT_EQ(xmlNewElement(reinterpret_cast<XmlNode*>(&garbage), "x", c_), nullptr);
  // The null parent is allowed, so the refusal comes from the namespace handle alone.
  EXPECT_EQ(xmlNewDataElementNs(nullptr, reinterpret_cast<XmlNamespace*>(&garbage), "x", "t", c_),
            nullptr);
}

}  // namespace
