// XML objects: documents as trees of nodes in memory.
//
// Every node belongs to a context (XmlContext) that owns its memory: one
// memory id "xml:" of the runtime allocator holds every record, block and
// string of the context, and deleting the context frees them at once.
// Callers hold nodes and namespace records as opaque handles; every call
// checks each handle it is given against the record blocks the layer has
// allocated before it reads through it, and a failed check is reported to
// the trace callback (when one is installed) with the call's name.
//
// Node kinds as xmlGetType gives them: 1 data (text), 2 element, 3 document
// type, 4 processing instruction. Texts are NUL-terminated byte strings
// (XCS text or plain bytes) that the layer does not interpret. Names and
// texts up to 14 bytes are held inline; longer ones are interned in the
// context's string table and shared.
//
// Failure values: null for handle results, -1 for integer results, 0 for
// counts and kind codes, unless stated.
#pragma once

#include <cstddef>
#include <cstdint>

struct XmlContext;
struct XmlNode;
struct XmlNamespace;

// ---- Contexts and tracing ------------------------------------------------------------
// The size of a context record, for CreateContextIn.
std::size_t XmlContextSize();
// A new context (reference count 1, the next context id); null when out of
// memory. CreateContextIn initialises a caller-supplied record of
// XmlContextSize() bytes (DeleteContext then leaves the record itself).
XmlContext* CreateContext();
XmlContext* CreateContextIn(void* record);
// A new context whose nodes lie in a memory id named MEM_NAME, so that the
// allocator's reports show whose nodes they are (cut at 15 bytes; null or
// empty: "xml:", as CreateContext).
XmlContext* CreateContextNamed(const char* mem_name);
// One more reference; the context.
XmlContext* LinkContext(XmlContext* context);
// One reference less; the context is deleted with its last reference.
void UnlinkContext(XmlContext* context);
// Drops one reference of a shared context, else deletes it.
void DeleteContext(XmlContext* context);
// The context's id (from a process-wide counter, the first context 1).
int xmlContextId(const XmlContext* context);

// The trace sink for access errors and the life of records: a printf-style
// callback with a level (0) first. Null installs none.
using XmlTraceCallback = int (*)(int level, const char* format, ...);
XmlTraceCallback xmlSetTraceCallback(XmlTraceCallback callback);
// On: freeing a record leaves its id in the node-id table pointing at a
// freed record, so that later use of the id is reported as a free access.
void xmlSetKeepFreedIds(unsigned char flag);

// ---- Creating ----------------------------------------------------------------------------
// PARENT null makes a detached top-level node; otherwise it must be an
// element or a document type and the node becomes its last child.
XmlNode* xmlNewElement(XmlNode* parent, const char* name, XmlContext* context);
XmlNode* xmlNewData(XmlNode* parent, const char* text, XmlContext* context);
// A data node holding exactly COUNT bytes (and a NUL).
XmlNode* xmlNewDataNBytes(XmlNode* parent, const char* bytes, int count, XmlContext* context);
// KIND: 1 data, 2 element, 3 document type, 4 processing instruction.
XmlNode* xmlNewNodeNs(int kind, const char* name, XmlNode* parent, XmlContext* context);
// An element with one data child (neither is left behind on failure).
XmlNode* xmlNewDataElement(XmlNode* parent, const char* name, const char* text,
                           XmlContext* context);
XmlNode* xmlNewDataElementNs(XmlNode* parent, XmlNamespace* ns, const char* name, const char* text,
                             XmlContext* context);
XmlNode* xmlNewDataElementNBytes(XmlNode* parent, const char* name, const char* bytes, int count,
                                 XmlContext* context);
// Declares PREFIX (null or empty: the default namespace) for URI on
// ELEMENT. Refused: "xmlns", a prefix with ':', "xml" with another URI or
// the xml URI with another prefix, a prefix without URI, and a prefix
// already declared on the element.
XmlNamespace* xmlNewNamespace(XmlNode* element, const char* prefix, const char* uri,
                              XmlContext* context);

// ---- Reading ------------------------------------------------------------------------------
int xmlGetType(XmlNode* node);
XmlNode* xmlGetParent(XmlNode* node);
XmlNode* xmlGetRSib(XmlNode* node);
XmlNode* xmlGetLSib(XmlNode* node);
XmlNode* xmlGetFChild(XmlNode* node);
XmlNode* xmlGetLChild(XmlNode* node);
int xmlGetNumChilds(XmlNode* node);
int xmlGetNumAttributes(XmlNode* node);
// The node's other siblings (left and right), its right ones, its left ones.
int xmlGetNumSib(XmlNode* node);
int xmlGetRNumSib(XmlNode* node);
int xmlGetLNumSib(XmlNode* node);
// The name of an element or document type (into the tree); null otherwise.
const char* xmlGetNameValue(XmlNode* node);
// The name into BUFFER of 30 bytes, cut and always terminated; 0 or -1.
constexpr int XML_NAME_COPY_MAX = 30;
int xmlGetNameValueCopy(XmlNode* node, char* buffer);
// The text of a data or processing-instruction node; for an element the
// texts of all data and processing-instruction nodes below it in document
// order, one blank between pieces, at most 99 bytes. xmlGetDataN writes at
// most SIZE - 1 bytes and always terminates; xmlGetData assumes a buffer of
// xmlGetDataLength + 1 bytes. 0, or -1 for an invalid handle.
constexpr int XML_ELEMENT_TEXT_MAX = 99;
int xmlGetDataN(XmlNode* node, char* buffer, std::size_t size);
int xmlGetData(XmlNode* node, char* buffer);
int xmlGetDataLength(XmlNode* node);
// The first attribute NAME without a namespace (or one without URI);
// the _Ns form wants the namespace URI URI.
const char* xmlGetAttributeValue(XmlNode* element, const char* name);
const char* xmlGetAttributeValueNs(XmlNode* element, const char* uri, const char* name);
// Copies into BUFFER of LENGTH bytes, cut and terminated; 0 or -1.
int xmlGetAttributeValueCopy(XmlNode* element, const char* name, char* buffer, int length);
// The N-th attribute (1-based, below 1 counts as 1): name, prefix and URI
// of its namespace; null past the end or without a namespace.
const char* xmlGetAttributeNameValue(XmlNode* element, int n);
const char* xmlGetAttributePrefixValue(XmlNode* element, int n);
const char* xmlGetAttributeURIValue(XmlNode* element, int n);
int xmlGetAttributeNameValueCopy(XmlNode* element, int n, char* buffer, int length);
// The texts of ELEMENT's child elements NAME (namespace URI compared when
// given) appended into BUFFER of SIZE bytes; 0 when one matched, else -1.
int xmlGetDataElement(XmlNode* element, const char* uri, const char* name, char* buffer, int size);
int xmlGetDataElementLength(XmlNode* element, const char* uri, const char* name);
// The data type of the attribute "dt" (1 "string" .. 20 "xml.node", 0 for
// another value); its value goes into BUFFER. Without "dt" the buffer gets
// "XML attribute 'dt=' not specified" and the result is 1; for a node that
// is no element, "Invalid XML node" and 0.
int xmlGetDt(XmlNode* element, char* buffer, int length);
// 1 when the attribute "ct" is "array", 2 when "elements", else 0.
int xmlGetCt(XmlNode* element);
const char* xmlGetPrefix(XmlNode* element);
const char* xmlGetURI(XmlNode* element);
XmlNamespace* xmlGetNamespace(XmlNode* element);
XmlNamespace* xmlFirstNamespaceDecl(XmlNode* element);
XmlNamespace* xmlNextNamespaceDecl(XmlNamespace* ns);
const char* xmlNamespaceGetPrefix(XmlNamespace* ns);
const char* xmlNamespaceGetURI(XmlNamespace* ns);
// The nearest declaration of URI on NODE or its ancestors.
XmlNamespace* xmlFindNamespace(XmlNode* node, const char* uri, XmlContext* context);
// The id of a node or namespace record (also through ID); 0 for null.
long xmlNodeHashId(const void* record, long* id);
// 0 and the record of ID, or -1 for an unknown id.
int xmlNodeFromHashId(long id, void** record);
int xmlIsNode(const void* value);
int xmlIsNodeOrNamespace(const void* value);
int xmlIsNamespace(const void* value);

// ---- Changing -----------------------------------------------------------------------------
int xmlSetName(XmlNode* node, const char* name, XmlContext* context);
int xmlSetData(XmlNode* node, const char* text, XmlContext* context);
// Replaces the first attribute NAME without namespace or appends one.
int xmlSetAttribute(XmlNode* element, const char* name, const char* value, XmlContext* context);
// Removes the first attribute NAME of namespace URI (null: without one); 0
// also when none matched.
int xmlDeleteAttribute(XmlNode* element, const char* uri, const char* name, XmlContext* context);
int xmlSetNamespace(XmlNode* element, XmlNamespace* ns, XmlContext* context);
// Gives every child element NAME (of URI) the text as its only data; with
// none, makes one (in the namespace of URI found from ELEMENT). 0, -1 for a
// bad handle or an unknown URI, -2 when a node cannot be made.
int xmlRewriteDataElement(XmlNode* element, const char* uri, const char* name, const char* text,
                          XmlContext* context);
// Deletes NODE, its right siblings and everything below them.
int xmlDeleteList(XmlNode* node, XmlContext* context);
// Replaces every character of the XCS text TEXT that XML does not allow by
// REPLACEMENT, in place; the number replaced, -1 when a conversion fails.
int xmlReplaceInvalidChars(char* text, char replacement);
// 1 when every character of the XCS text, as UTF-8, is allowed in XML.
int xmlIsValidXmlText(const char* text);
// Flags of xmlListCmp: 1 texts not compared, 2 attributes not compared,
// 0x40 children not compared. 0 equal, 1 different, -1 a bad handle. A null
// first starts at the first sibling, a null last runs to the end; DEPTH 0
// or below is unlimited.
enum : int { XML_CMP_NO_TEXT = 1, XML_CMP_NO_ATTRIBUTES = 2, XML_CMP_NO_CHILDREN = 0x40 };
int xmlListCmp(XmlNode* first1, XmlNode* last1, XmlNode* first2, XmlNode* last2, int depth,
               int flags);

// Moving and duplicating a sibling range FIRST..LAST (null first: from the
// first sibling; null last: to the end). The result is the first node of
// the range in its new place, or null. A move into the range itself is
// refused and changes nothing.
XmlNode* xmlMoveListBefore(XmlNode* first, XmlNode* last, XmlNode* target);
XmlNode* xmlMoveListAfter(XmlNode* first, XmlNode* last, XmlNode* target);
XmlNode* xmlMoveListToEnd(XmlNode* first, XmlNode* last, XmlNode* target);
XmlNode* xmlMoveListDetach(XmlNode* first, XmlNode* last, XmlNode* target);
XmlNode* xmlMoveListToFirstChild(XmlNode* first, XmlNode* last, XmlNode* target);
XmlNode* xmlMoveListToLastChild(XmlNode* first, XmlNode* last, XmlNode* target);
XmlNode* xmlDuplicateListBefore(XmlNode* first, XmlNode* last, XmlNode* target,
                                XmlContext* context);
XmlNode* xmlDuplicateListAfter(XmlNode* first, XmlNode* last, XmlNode* target, XmlContext* context);
XmlNode* xmlDuplicateListToEnd(XmlNode* first, XmlNode* last, XmlNode* target, XmlContext* context);
XmlNode* xmlDuplicateList(XmlNode* first, XmlNode* last, XmlNode* target, XmlContext* context);
XmlNode* xmlDuplicateListToFirstChild(XmlNode* first, XmlNode* last, XmlNode* target,
                                      XmlContext* context);
XmlNode* xmlDuplicateListToLastChild(XmlNode* first, XmlNode* last, XmlNode* target,
                                     XmlContext* context);
