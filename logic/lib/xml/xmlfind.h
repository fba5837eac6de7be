// Finding nodes in trees of xmlobj.h: by element name, and by paths of
// element tests and moves between relatives.
//
// A path is read left to right:
//   <name attr="value" attr2 ="value">  an element test: the element's name
//        (left out: any element), then attribute tests: a name alone (the
//        element has it), a name with a quoted value (its first attribute of
//        that name has exactly that value), a quoted value alone (some
//        attribute has it);
//   ?<..>  the element test anywhere in the range or below it;
//   -<..>  the element test in the range, then level by level below it;
//   ^<..>  the element test on the first node of the range and its ancestors;
//   right, left, fChild, lChild, parent  moves (only as whole words before
//        the end, "." or "<").
// Everything else ("." between steps, blanks) is skipped. Between two steps
// that both test elements the search goes down to the children, so
// "<A>.<B>" is a child B of A and "?<A>?<B>" a B anywhere below A. A path
// is compiled into fixed work areas (2048 bytes of names and values, 64
// steps, 64 attribute tests; element names of at most 255 bytes, attribute
// names of at most 1023): a path that is empty or does not fit finds
// nothing.
//
// A namespace list names prefixes for the element tests:
//   p="uri", q = "uri with "" a quote"
// With a list, a test name p:local matches an element named local whose
// namespace URI is the one given for p.
//
// Collecting searches return a result tree on CONTEXT that the caller
// deletes: an element "Enumeration" (TYPE "InMemory XmlNodes") with one
// child "e0", "e1", ... per match holding the match's id (xmlNodeHashId) in
// decimal. A node that the path reaches by several routes is listed once.
// Bad handles are reported to the trace callback under the call's name and
// give null.
#pragma once

#include "xmlobj.h"

// The first element NAME in the subtree of NODE (NODE included), or over
// the sibling range FIRST..LAST (null last: to the end) and their subtrees,
// in document order.
XmlNode* xmlFindFirst(XmlNode* node, const char* name);
XmlNode* xmlFindFirstInList(XmlNode* first, XmlNode* last, const char* name);

// The first node that PATH reaches from NODE, or from the sibling range
// FIRST..LAST (null first: from the first sibling of last) with the
// namespace list NAMESPACES (null: none). Null when nothing is reached, the
// path does not compile or the namespace list has a syntax error (which is
// reported to the trace callback).
XmlNode* xmlFindFirstMatch(XmlNode* node, const char* path);
XmlNode* xmlFindFirstMatchInList(XmlNode* first, XmlNode* last, const char* path,
                                 const char* namespaces);

// The result tree of every node PATH reaches; a path that does not compile
// gives an empty result tree. Null for a bad handle, a namespace list with a
// syntax error, or when memory runs out.
XmlNode* xmlFindMatch(const char* path, XmlNode* node, XmlContext* context);
XmlNode* xmlFindMatchInList(XmlNode* first, XmlNode* last, const char* path, const char* namespaces,
                            XmlContext* context);

// The result tree of the elements NAME (of namespace URI when given) in the
// subtree of NODE, NODE first, at most MAXIMUM of them (0: no limit); the
// number goes to *COUNT. Null when none matched.
XmlNode* xmlFindNodes(const char* uri, XmlNode* node, const char* name, int maximum, int* count,
                      XmlContext* context);

// The elements NAME grouped per sibling list, from the chain of FIRST down:
// "Enumeration" (TYPE "Enumeration") holds per list with matches an element
// "e<depth>" (0 for FIRST's list) holding an "Enumeration" (TYPE
// "InMemory XmlNodeId") with the entries "e0", "e1", ... of that list.
// Lists are taken in order, each before the children of its elements.
// MAXIMUM and COUNT as for xmlFindNodes; null when none matched.
XmlNode* xmlFindSetOfSiblingNodes(XmlNode* first, const char* name, int maximum, int* count,
                                  XmlContext* context);
