// Finding nodes: the path grammar over one fixture document, the result
// trees, namespace lists and their syntax errors, and the limits of the
// compiled paths.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "xmlfind.h"
#include "xmlio.h"
#include "xmlobj.h"

namespace {

// The same names recur at several depths, so results show order as well as membership: B is found
// twice in the first A, once beside it and once in the second A. X in B#b2 and C have no "n" and
// are labelled by name alone. There are 13 elements in all.
constexpr const char* kDoc =
    "<root id=\"r\">"
    "<A n=\"1\"><B n=\"b1\"/><B n=\"b2\"><X/></B><C/></A>"
    "<B n=\"top\"/>"
    "<A n=\"2\" k=\"v w\"><B n=\"b3\"/></A>"
    "<X n=\"x1\"><X n=\"x2\"/></X>"
    "<E n=\"e1\" attr=\"v w\"/>"
    "<E n=\"e2\" attr=\"v\"/>"
    "</root>";

// Static because the trace callback is a plain function; the tests clear it whenever they count
// traces.
std::vector<std::string>& traces() {
  static std::vector<std::string> all;
  return all;
}
int trace(int, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  traces().emplace_back(text);
  return 0;
}

// The traces other than the life of records: access and syntax errors.
std::vector<std::string> problems() {
  // Works by looking for words in the text, so the traces about records being made and deleted do
  // not count as problems.
  std::vector<std::string> out;
  for (const std::string& t : traces())
    if (t.find("error") != std::string::npos || t.find("Access") != std::string::npos)
      out.push_back(t);
  return out;
}

// "name#n", or the name alone for an element without "n".
std::string label(XmlNode* n) {
  // A missing node gets a text of its own, so a search without a match can be compared like any
  // other result.
  if (!n) return "(null)";
  std::string s = xmlGetNameValue(n) ? xmlGetNameValue(n) : "?";
  if (const char* v = xmlGetAttributeValue(n, "n")) s += std::string("#") + v;
  return s;
}

// The labels of the matches of a result tree, checking its shape.
std::vector<std::string> labels(XmlNode* result, const char* type = "InMemory XmlNodes",
                                bool top = true) {
  std::vector<std::string> out;
  EXPECT_NE(result, nullptr);
  // EXPECT_NE only records the failure and goes on, so a null result has to be left here before it
  // is used.
  if (!result) return out;
  EXPECT_STREQ(xmlGetNameValue(result), "Enumeration");
  EXPECT_STREQ(xmlGetAttributeValue(result, "TYPE"), type);
  // The enumerations inside a sibling group hang below that group; callers pass false for them, as
  // only an outermost tree has no parent.
  if (top) {
    EXPECT_EQ(xmlGetParent(result), nullptr);
  }
  int k = 0;
  for (XmlNode* e = xmlGetFChild(result); e; e = xmlGetRSib(e), ++k) {
    // Entries are numbered by position from e0, without gaps.
    EXPECT_EQ(xmlGetNameValue(e), "e" + std::to_string(k));
    EXPECT_EQ(xmlGetNumChilds(e), 1);
    XmlNode* data = xmlGetFChild(e);
    EXPECT_EQ(xmlGetType(data), 1);
    char text[32];
    xmlGetDataN(data, text, sizeof text);
    void* record = nullptr;
    // An entry holds no pointer but the id of the found node as decimal text; this call turns the
    // id back into the node.
    EXPECT_EQ(xmlNodeFromHashId(std::strtol(text, nullptr, 10), &record), 0) << text;
    out.push_back(label(static_cast<XmlNode*>(record)));
  }
  return out;
}

// Parses the fixture document into a new context for each test, so a test may add to the tree or
// change it freely.
class Find : public testing::Test {
 protected:
  void SetUp() override {
    c_ = CreateContext();
    char error[XML_PARSE_ERROR_MAX];
    root_ = xmlParseBuffer(kDoc, static_cast<int>(std::strlen(kDoc)), error, c_);
    // A fatal failure in SetUp() makes gtest skip the test body, so tests may use root_ unchecked.
    ASSERT_NE(root_, nullptr) << error;
    // Tracing starts after parsing, so a test that counts traces sees only those of its own calls.
    traces().clear();
    xmlSetTraceCallback(trace);
  }
  void TearDown() override {
    xmlSetTraceCallback(nullptr);
    DeleteContext(c_);
  }
  // The element of the fixture labelled LABEL.
  XmlNode* node(const std::string& want) {
    std::vector<XmlNode*> stack{root_};
    while (!stack.empty()) {
      XmlNode* n = stack.back();
      stack.pop_back();
      if (xmlGetType(n) == 2 && label(n) == want) return n;
      // Children are pushed last to first, so the first child is popped first and the search runs
      // in document order.
      for (XmlNode* ch = xmlGetLChild(n); ch; ch = xmlGetLSib(ch)) stack.push_back(ch);
    }
    ADD_FAILURE() << "no " << want;
    return nullptr;
  }
  std::vector<std::string> all(const std::string& path, XmlNode* from) {
    XmlNode* result = xmlFindMatch(path.c_str(), from, c_);
    // The labels are copied as strings before the result tree is deleted. Deleting that tree
    // leaves the found nodes alone, since its entries only hold ids.
    std::vector<std::string> got = labels(result);
    if (result) xmlDeleteList(result, c_);
    return got;
  }
  XmlContext* c_ = nullptr;
  XmlNode* root_ = nullptr;
};

// WANT is in the order of the result tree, and its first entry is also what xmlFindFirstMatch()
// must return.
struct PathCase {
  const char* path;
  const char* from;  // label of the start node
  std::vector<std::string> want;
};

TEST_F(Find, PathGrammarOverTheFixture) {
  const std::vector<std::string> none;
  // The first test of a path applies to the start node itself: "<A>.<B>" finds nothing from root.
  // After a match "?" looks only below it, so "?<X>?<X>" leaves X#x2 alone, found under X#x1. A
  // node reached twice is listed once: "?<B>.parent" gets to A#1 from both b1 and b2 but yields it
  // once.
  const PathCase cases[] = {
      {"<root>", "root", {"root"}},
      // A child B of A: from an element that is not A, nothing.
      {"<A>.<B>", "root", none},
      {"<A>.<B>", "A#1", {"B#b1", "B#b2"}},
      {"<root>.<A>.<B>", "root", {"B#b1", "B#b2", "B#b3"}},
      {"<root>.<A n=\"1\">.<B n=\"b2\">.<X>", "root", {"X"}},
      // Right: the Bs among the siblings that follow an A.
      {"<root>.<A>.right.<B>", "root", {"B#top"}},
      {"<root>.fChild.right", "root", {"B#top", "A#2", "X#x1", "E#e1", "E#e2"}},
      {"<root>.fChild", "root", {"A#1"}},
      {"<root>fChild", "root", {"A#1"}},
      {"<root>.lChild", "root", {"E#e2"}},
      {"<root>.lChild.left", "root", {"E#e1"}},
      {"<root>.fChild<B>", "root", {"B#top"}},
      // Anywhere below, the start included.
      {"?<X>", "root", {"X", "X#x1", "X#x2"}},
      {"?<root>", "root", {"root"}},
      {"<root>?<X>", "root", {"X", "X#x1", "X#x2"}},
      {"?<X>?<X>", "root", {"X#x2"}},
      {"?<B>.parent", "root", {"A#1", "root", "A#2"}},
      // Level by level: the children of the start before their children.
      {"-<B>", "root", {"B#top", "B#b1", "B#b2", "B#b3"}},
      {"?<B>", "root", {"B#b1", "B#b2", "B#top", "B#b3"}},
      // Ancestors, the start included.
      {"^<A>", "X", {"A#1"}},
      {"^<A>", "B#b3", {"A#2"}},
      {"^<B>", "X", {"B#b2"}},
      // Attribute tests.
      {"?<E attr=\"v w\">", "root", {"E#e1"}},
      {"?<E attr=\"v\">", "root", {"E#e2"}},
      {"?<attr=\"v\">", "root", {"E#e2"}},
      {"?<=\"v w\">", "root", {"A#2", "E#e1"}},
      {"?< =\"v w\">", "root", {"A#2", "E#e1"}},
      {"?<A k>", "root", {"A#2"}},
      {"?<A k=>", "root", {"A#2"}},
      {"?<A k=v>", "root", none},
      {"?<A n=\"2\" k=\"v w\">", "root", {"A#2"}},
      {"?<A n=\"1\" k>", "root", none},
      {"?<E n attr=\"v\">", "root", {"E#e2"}},
      {"?<X n=\"x>2\">", "root", none},
      // Words count only before the end, "." or "<".
      {"<root>.fChildx", "root", {"root"}},
      {"<root>.rights", "root", {"root"}},
      {"<root>.lChild.leftover", "root", {"E#e2"}},
      // Nothing to compile.
      {"", "root", none},
      {"...", "root", none},
  };
  for (const PathCase& c : cases) {
    XmlNode* from = node(c.from);
    EXPECT_EQ(all(c.path, from), c.want) << c.path << " from " << c.from;
    // A separate search that stops early; it has to agree with the full result on which match
    // comes first.
    XmlNode* first = xmlFindFirstMatch(from, c.path);
    EXPECT_EQ(label(first), c.want.empty() ? "(null)" : c.want[0]) << c.path;
  }
  // Odd but harmless paths, such as "..." or a word that is no step, must not be traced as errors.
  EXPECT_EQ(problems(), std::vector<std::string>{});
}

TEST_F(Find, RangesOfSiblings) {
  XmlNode* a1 = node("A#1");
  XmlNode* a2 = node("A#2");
  // The range from A#1 to A#2, and from the first sibling of A#2.
  for (XmlNode* first : {a1, static_cast<XmlNode*>(nullptr)}) {
    XmlNode* result = xmlFindMatchInList(first, a2, "<A>", nullptr, c_);
    EXPECT_EQ(labels(result), (std::vector<std::string>{"A#1", "A#2"}));
    xmlDeleteList(result, c_);
  }
  EXPECT_EQ(label(xmlFindFirstMatchInList(node("B#top"), nullptr, "<A>", nullptr)), "A#2");
  // X#x1 follows A#2 and so lies past the end of the range, which itself belongs to the range.
  EXPECT_EQ(xmlFindFirstMatchInList(node("B#top"), a2, "<X>", nullptr), nullptr);
  // With neither end given there is no list to search, and the result is null.
  EXPECT_EQ(xmlFindFirstMatchInList(nullptr, nullptr, "<A>", nullptr), nullptr);
}

TEST_F(Find, FirstElementByName) {
  EXPECT_EQ(label(xmlFindFirst(root_, "B")), "B#b1");
  EXPECT_EQ(label(xmlFindFirst(root_, "root")), "root");
  // The search stays in the subtree of its start: X#x1 is the next sibling of A#2 and is not seen.
  // The list form below goes on to it unless A#2 is also the end.
  EXPECT_EQ(xmlFindFirst(node("A#2"), "X"), nullptr);
  EXPECT_EQ(label(xmlFindFirstInList(node("A#2"), nullptr, "X")), "X#x1");
  EXPECT_EQ(xmlFindFirstInList(node("A#2"), node("A#2"), "X"), nullptr);
  // Without a start the search begins at A#1, the first sibling of E#e1, and goes down into it to
  // find C.
  EXPECT_EQ(label(xmlFindFirstInList(nullptr, node("E#e1"), "C")), "C");
}

TEST_F(Find, EmptyResultTreeForAPathThatFindsNothing) {
  // No match gives an Enumeration without entries, which still has to be deleted; null would mean
  // that the search itself failed.
  XmlNode* result = xmlFindMatch("<nothing>", root_, c_);
  EXPECT_TRUE(labels(result).empty());
  EXPECT_EQ(xmlGetNumChilds(result), 0);
  xmlDeleteList(result, c_);
}

TEST_F(Find, NodesByNameWithMaximum) {
  // Starts at -1, so that a count left unset is noticed.
  int count = -1;
  XmlNode* result = xmlFindNodes(nullptr, root_, "B", 2, &count, c_);
  EXPECT_EQ(labels(result), (std::vector<std::string>{"B#b1", "B#b2"}));
  EXPECT_EQ(count, 2);
  xmlDeleteList(result, c_);
  // A maximum of 0 means no limit, so all four are found, in document order.
  result = xmlFindNodes(nullptr, root_, "B", 0, &count, c_);
  EXPECT_EQ(labels(result), (std::vector<std::string>{"B#b1", "B#b2", "B#top", "B#b3"}));
  EXPECT_EQ(count, 4);
  xmlDeleteList(result, c_);
  // Unlike xmlFindMatch(), this call returns null and a count of 0 when nothing is found.
  EXPECT_EQ(xmlFindNodes(nullptr, root_, "Q", 0, &count, c_), nullptr);
  EXPECT_EQ(count, 0);
  // With a URI only elements of that namespace count.
  EXPECT_EQ(xmlFindNodes("urn:a", root_, "B", 0, &count, c_), nullptr);
}

TEST_F(Find, SiblingSetsGroupedByList) {
  // Three sibling lists hold an i: the children of s, of g and of h. 4 stands after g in the
  // document, but belongs to the same list as 1 and 2.
  const char* doc =
      "<s><i n=\"1\"/><i n=\"2\"/><g><i n=\"3\"/></g><i n=\"4\"/><h><i n=\"5\"/></h></s>";
  char error[XML_PARSE_ERROR_MAX];
  XmlNode* s = xmlParseBuffer(doc, static_cast<int>(std::strlen(doc)), error, c_);
  ASSERT_NE(s, nullptr);
  struct Case {
    int maximum;
    int count;
    // Per group: its name and its entries.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  };
  // A list is finished before the search goes down: with a maximum of 4 the entries are 1, 2, 4
  // and then 3, and 5 is left out. The maximum counts entries over all groups. The first group is
  // named e1 and both later ones e2.
  const Case cases[] = {
      {0, 5, {{"e1", {"i#1", "i#2", "i#4"}}, {"e2", {"i#3"}}, {"e2", {"i#5"}}}},
      {2, 2, {{"e1", {"i#1", "i#2"}}}},
      {4, 4, {{"e1", {"i#1", "i#2", "i#4"}}, {"e2", {"i#3"}}}},
  };
  for (const Case& c : cases) {
    int count = -1;
    XmlNode* result = xmlFindSetOfSiblingNodes(s, "i", c.maximum, &count, c_);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(xmlGetAttributeValue(result, "TYPE"), "Enumeration");
    EXPECT_EQ(count, c.count);
    size_t g = 0;
    for (XmlNode* group = xmlGetFChild(result); group; group = xmlGetRSib(group), ++g) {
      // Stops before c.groups is read past its end if there are too many groups; the check after
      // the loop catches too few.
      ASSERT_LT(g, c.groups.size()) << c.maximum;
      EXPECT_EQ(xmlGetNameValue(group), c.groups[g].first);
      EXPECT_EQ(xmlGetNumChilds(group), 1);
      // The matches sit one level down, in an Enumeration with another TYPE that has the group as
      // its parent.
      EXPECT_EQ(labels(xmlGetFChild(group), "InMemory XmlNodeId", false), c.groups[g].second);
    }
    EXPECT_EQ(g, c.groups.size()) << c.maximum;
    xmlDeleteList(result, c_);
  }
  int count = -1;
  EXPECT_EQ(xmlFindSetOfSiblingNodes(s, "zz", 0, &count, c_), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(Find, NamespaceListsQualifyNames) {
  XmlNode* top = xmlNewElement(nullptr, "top", c_);
  XmlNamespace* a = xmlNewNamespace(top, "a", "urn:a", c_);
  // The URI contains quotes itself, to try the doubling of quotes in the list below.
  XmlNamespace* b = xmlNewNamespace(top, "b", "urn:\"b\"", c_);
  ASSERT_TRUE(a && b);
  XmlNode* ia = xmlNewElement(top, "item", c_);
  xmlSetAttribute(ia, "n", "a", c_);
  xmlSetNamespace(ia, a, c_);
  XmlNode* ib = xmlNewElement(top, "item", c_);
  xmlSetAttribute(ib, "n", "b", c_);
  xmlSetNamespace(ib, b, c_);
  XmlNode* plain = xmlNewElement(top, "item", c_);
  xmlSetAttribute(plain, "n", "plain", c_);
  // Inside a quoted URI two quotes stand for one, so q is bound to urn:"b"; of the three quotes at
  // the end, the last one closes the value. Blanks around names, signs and commas do not matter.
  const char* list = "p=\"urn:a\", q = \"urn:\"\"b\"\"\" ";
  struct Case {
    const char* path;
    const char* namespaces;
    std::vector<std::string> want;
  };
  // A prefix stands for its URI, so p finds the item whose own prefix is "a". A name without a
  // prefix matches in any namespace or none. An unbound prefix finds nothing and is no syntax
  // error, even with an empty list.
  const Case cases[] = {
      {"?<p:item>", list, {"item#a"}},
      {"?<q:item>", list, {"item#b"}},
      {"?<item>", list, {"item#a", "item#b", "item#plain"}},
      {"?<z:item>", list, {}},
      {"?<p:item>", "", {}},
      {"?<p:item>", "  ", {}},
      // Without a list names are compared as they are.
      {"?<p:item>", nullptr, {}},
  };
  for (const Case& c : cases) {
    XmlNode* result = xmlFindMatchInList(top, nullptr, c.path, c.namespaces, c_);
    EXPECT_EQ(labels(result), c.want) << c.path << " / " << (c.namespaces ? c.namespaces : "null");
    if (result) xmlDeleteList(result, c_);
    XmlNode* first = xmlFindFirstMatchInList(top, nullptr, c.path, c.namespaces);
    EXPECT_EQ(label(first), c.want.empty() ? "(null)" : c.want[0]) << c.path;
  }
  EXPECT_EQ(problems(), std::vector<std::string>{});
  xmlDeleteList(top, c_);
}

TEST_F(Find, NamespaceListSyntaxErrorsWithOffsets) {
  struct Case {
    const char* list;
    int offset;
  };
  // Offsets count from 1 and point at the character that does not fit: in the first list the u,
  // third character, stands where a quote should be. When the list ends too early the offset is
  // one past its end, as 9 for the 8 characters of the third.
  const Case cases[] = {
      {"p=urn:a", 3},               // no quote
      {"p=\"urn:a\" q=\"b\"", 11},  // no comma
      {"p=\"urn:a", 9},             // no closing quote
      {"p", 2},                     // no equals sign
      {"p=\"a\",", 7},              // nothing after the comma
      {"p\"=\"a\"", 2},             // a quote in the prefix
  };
  for (const Case& c : cases) {
    // Each list is judged by its own traces, one for each of the two calls.
    traces().clear();
    EXPECT_EQ(xmlFindMatchInList(root_, nullptr, "?<p:B>", c.list, c_), nullptr) << c.list;
    // The path has no prefix at all, yet the faulty list still makes the call fail.
    EXPECT_EQ(xmlFindFirstMatchInList(root_, nullptr, "?<B>", c.list), nullptr) << c.list;
    const std::string want = std::string("*** error ***, Syntax error in namespace list '") +
                             c.list + "', offset " + std::to_string(c.offset) + "\n";
    ASSERT_EQ(traces().size(), 2u) << c.list;
    EXPECT_EQ(traces()[0], want);
  }
}

// A path that no longer fits its work areas does not compile and finds
// nothing, rather than testing less than it says.
TEST_F(Find, PathsThatDoNotFitFindNothing) {
  XmlNode* top = xmlNewElement(nullptr, "top", c_);
  xmlNewElement(top, "A", c_);
  xmlNewElement(top, "Z", c_);
  // The text space: "top", "big", the value and "A", each with its NUL.
  // 2037 value bytes fill the 2048 bytes exactly.
  for (int length : {2037, 2038}) {
    const std::string value(static_cast<size_t>(length), 'q');
    // The element gets the very value that the path asks for, so only the size of the path can
    // make the longer search fail.
    xmlSetAttribute(top, "big", value.c_str(), c_);
    const std::string path = "<top big=\"" + value + "\">.<A>";
    XmlNode* result = xmlFindMatch(path.c_str(), top, c_);
    EXPECT_EQ(labels(result),
              (length == 2037 ? std::vector<std::string>{"A"} : std::vector<std::string>{}))
        << length;
    xmlDeleteList(result, c_);
  }
  // Element names up to 255 bytes, attribute names up to 1023.
  const std::string n255(255, 'N'), n256(256, 'N'), a1023(1023, 'a'), a1024(1024, 'a');
  xmlSetName(top, n255.c_str(), c_);
  EXPECT_EQ(xmlFindFirstMatch(top, ("<" + n255 + ">").c_str()), top);
  // The element is named with 255 of the same letters; a name cut to size instead of refused would
  // match it.
  EXPECT_EQ(xmlFindFirstMatch(top, ("<" + n256 + ">").c_str()), nullptr);
  xmlSetName(top, "top", c_);
  xmlSetAttribute(top, a1023.c_str(), "x", c_);
  // Both attributes are set, so the different answers below come from the length of the name in
  // the path.
  xmlSetAttribute(top, a1024.c_str(), "x", c_);
  EXPECT_EQ(xmlFindFirstMatch(top, ("<top " + a1023 + ">").c_str()), top);
  EXPECT_EQ(xmlFindFirstMatch(top, ("<top " + a1024 + ">").c_str()), nullptr);
  // 64 steps and 64 attribute tests.
  std::string steps = "<top>.fChild", more;
  // Two steps so far and 31 pairs make 64. Each pair goes from A to Z and back, so the path ends
  // at A; one step more would reach Z if it were compiled.
  for (int i = 0; i < 31; ++i) steps += ".right.left";
  EXPECT_EQ(label(xmlFindFirstMatch(top, steps.c_str())), "A");
  EXPECT_EQ(xmlFindFirstMatch(top, (steps + ".right").c_str()), nullptr);
  std::string tests = "<top";
  // Repeats one test that holds, since "big" is still on the element from the loop above. Only the
  // number of tests can make the 65th fail.
  for (int i = 0; i < 64; ++i) tests += " big";
  EXPECT_EQ(xmlFindFirstMatch(top, (tests + ">").c_str()), top);
  EXPECT_EQ(xmlFindFirstMatch(top, (tests + " big>").c_str()), nullptr);
  // Without the closing ">" the test ends with the path.
  EXPECT_EQ(xmlFindFirstMatch(top, "<top big"), top);
  xmlDeleteList(top, c_);
}

// Routes that meet again are searched once: many operators over one
// document stay bounded, and each node is listed once.
TEST_F(Find, RoutesThatMeetAreSearchedOnce) {
  std::string path = "?<>";
  // "?<>" accepts any element. Each round goes up to the parents and down again, so the number of
  // routes would multiply 20 times over if nodes already reached were followed again.
  for (int i = 0; i < 20; ++i) path += ".parent.?<>";
  XmlNode* result = xmlFindMatch(path.c_str(), root_, c_);
  std::vector<std::string> got = labels(result);
  EXPECT_EQ(got.size(), 13u);  // every element of the fixture, once
  xmlDeleteList(result, c_);
}

TEST_F(Find, BadHandlesAreReportedUnderTheCall) {
  char bogus[64] = {};
  XmlNode* bad = reinterpret_cast<XmlNode*>(bogus);
  EXPECT_EQ(xmlFindFirst(bad, "A"), nullptr);
  EXPECT_EQ(xmlFindFirstMatch(bad, "<A>"), nullptr);
  EXPECT_EQ(xmlFindMatch("<A>", bad, c_), nullptr);
  // Here the start is a valid node and the end is the bad one, so both ends must be checked.
  EXPECT_EQ(xmlFindMatchInList(root_, bad, "<A>", nullptr, c_), nullptr);
  int count = 0;
  EXPECT_EQ(xmlFindNodes(nullptr, bad, "A", 0, &count, c_), nullptr);
  EXPECT_EQ(xmlFindSetOfSiblingNodes(bad, "A", 0, &count, c_), nullptr);
  // In the order of the calls above, as the loop below pairs each name with the trace at the same
  // index.
  const char* calls[] = {"xmlFindFirst",       "xmlFindFirstMatch", "xmlFindMatch",
                         "xmlFindMatchInList", "xmlFindNodes",      "xmlFindSetOfSiblingNodes"};
  // Exactly one trace for each call: the function that was called reports the handle, and nothing
  // below it reports it again.
  ASSERT_EQ(traces().size(), 6u);
  for (size_t i = 0; i < 6; ++i)
    EXPECT_NE(traces()[i].find(calls[i]), std::string::npos) << traces()[i];
}

}  // namespace
