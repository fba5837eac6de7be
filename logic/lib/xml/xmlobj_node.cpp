// Creating, reading and changing nodes, attributes and namespaces.
#include <cstdio>
#include <cstring>

#include "al_haid.h"
#include "xmlobj_int.h"

namespace {

// Reserved for the prefix xml; xmlNewNamespace refuses either one without the other.
constexpr const char* kXmlUri = "http://www.w3.org/XML/1998/namespace";

// Leaves the calling function with FAILURE after reporting the handle; null fails as well. NODE is
// evaluated twice, so it must have no side effects.
#define XML_CHECK(node, call, failure) \
  do {                                 \
    if (!xml_valid_node(node)) {       \
      xml_report(call, node, nullptr); \
      return failure;                  \
    }                                  \
  } while (0)
#define XML_CHECK_NS(ns, call, failure) \
  do {                                  \
    if (!xml_valid_ns(ns)) {            \
      xml_report(call, ns, nullptr);    \
      return failure;                   \
    }                                   \
  } while (0)

// Tests a bit of the kind, not the child list, so an element without children also answers true.
bool has_children(const XmlNode* n) { return (n->kind & 0x8) != 0; }
bool is_text_node(const XmlNode* n) { return n->kind == kXmlData || n->kind == kXmlPI; }

// Keeps no namespace (null) apart from a namespace with an empty URI.
const char* uri_of(const XmlNamespace* ns) { return ns ? xml_text(ns->uri) : nullptr; }
bool without_uri(const XmlNamespace* ns) { return !ns || !*xml_text(ns->uri); }

// Copies TEXT into BUFFER of SIZE bytes, cut and terminated.
void bounded_copy(char* buffer, std::size_t size, const char* text) {
  // With size 4, "hello" becomes "hel" plus the terminator.
  if (!buffer || size == 0) return;
  std::size_t n = std::strlen(text);
  if (n >= size) n = size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

// The texts below ELEMENT in document order, one blank between them, as
// far as SIZE - 1 bytes (and MAX bytes) go; the full length goes to *LENGTH.
void element_text(XmlNode* element, char* buffer, std::size_t size, std::size_t max, int* length) {
  std::size_t used = 0, total = 0;
  // Leaves one byte for the terminator, and the test for 0 keeps size - 1 from wrapping around.
  // Size 10 with a max of 100 gives 9.
  const std::size_t room = size ? (size - 1 < max ? size - 1 : max) : 0;
  bool first = true;
  for (XmlNode* n = element->fchild; n; n = xml_next_in(n, element)) {
    // Elements add nothing themselves; their texts come up later in the same walk.
    if (has_children(n)) continue;
    const char* text = xml_text(n->name);
    const std::size_t n_text = std::strlen(text);
    // The blank goes before each text but the first: "ab" and "cd" give "ab cd" with a total of 5.
    // It counts in the total even when the buffer is full or absent.
    if (!first) {
      if (buffer && used < room) buffer[used++] = ' ';
      ++total;
    }
    first = false;
    // Counts the whole text, whatever fits, so the same walk also serves to measure.
    total += n_text;
    if (buffer && used < room) {
      std::size_t take = n_text < room - used ? n_text : room - used;
      std::memcpy(buffer + used, text, take);
      used += take;
    }
  }
  if (buffer && size) buffer[used] = '\0';
  if (length) *length = static_cast<int>(total);
}

// Counts from 1, and smaller numbers also mean the first attribute. For n = 3 the loop advances
// twice; past the end the result is null.
XmlAttr* nth_attribute(XmlNode* element, int n) {
  if (n < 1) n = 1;
  XmlAttr* a = element->attrs;
  while (a && --n > 0) a = a->next;
  return a;
}

// With a URI the attribute's namespace must have exactly that one. Without a URI, any_plain also
// accepts a namespace whose URI is empty, while false demands no namespace at all.
XmlAttr* find_attribute(XmlNode* element, const char* uri, const char* name, bool any_plain) {
  for (XmlAttr* a = element->attrs; a; a = a->next) {
    if (std::strcmp(xml_text(a->name), name) != 0) continue;
    if (uri ? a->ns && std::strcmp(uri_of(a->ns), uri) == 0
            : (any_plain ? without_uri(a->ns) : a->ns == nullptr))
      return a;
  }
  return nullptr;
}

// A null URI matches the name in any namespace; an empty one still requires a namespace record on
// the child.
bool child_matches(const XmlNode* n, const char* uri, const char* name) {
  return n->kind == kXmlElement && std::strcmp(xml_text(n->name), name) == 0 &&
         (!uri || (n->ns && std::strcmp(uri_of(n->ns), uri) == 0));
}

// The kind code of xmlGetType for a record kind.
int type_code(int kind) {
  switch (kind) {
    case kXmlData:
      return 1;
    case kXmlElement:
      return 2;
    case kXmlDocType:
      return 3;
    case kXmlPI:
      return 4;
    default:
      return -1;
  }
}

}  // namespace

// ---- Creating -----------------------------------------------------------------------------

XmlNode* xml_new_node(XmlContext* c, XmlNode* parent, int kind, const char* name, int length,
                      const char* call) {
  // Builds the node completely before linking it, so a failure leaves the parent as it was. A
  // negative length means a terminated text.
  if (!c || !name) return nullptr;
  if (parent) {
    if (!xml_valid_node(parent)) {
      xml_report(call, parent, c);
      return nullptr;
    }
    if (!has_children(parent)) return nullptr;
  }
  XmlNode* n = xml_node_take(c);
  if (!n) return nullptr;
  // Set before anything can fail, because xml_node_give compares the stamp with the context before
  // it takes a record back.
  n->stamp = static_cast<std::uint8_t>(c->id & 0xFF);
  if (!xml_id_new(&n->id, n)) {
    ++c->live;  // given back below, which counts it off again
    xml_node_give(c, n);
    return nullptr;
  }
  ++c->live;
  n->magic = kXmlLive;
  n->kind = static_cast<std::uint8_t>(kind);
  // The node is not linked yet and holds no text, so giving back the record also releases its id
  // and count.
  if (!xml_text_set(c, &n->name, name, length)) {
    xml_node_give(c, n);
    return nullptr;
  }
  // Appends as the last child; under an empty parent the node becomes both first and last child.
  if (parent) {
    n->parent = parent;
    n->lsib = parent->lchild;
    if (parent->lchild)
      parent->lchild->rsib = n;
    else
      parent->fchild = n;
    parent->lchild = n;
  }
  xml_trace(call, n, c);
  return n;
}

XmlNode* xmlNewElement(XmlNode* parent, const char* name, XmlContext* context) {
  return xml_new_node(context, parent, kXmlElement, name, -1, "NewElement");
}

XmlNode* xmlNewData(XmlNode* parent, const char* text, XmlContext* context) {
  return xml_new_node(context, parent, kXmlData, text, -1, "NewData");
}

XmlNode* xmlNewDataNBytes(XmlNode* parent, const char* bytes, int count, XmlContext* context) {
  // A negative count would otherwise be taken by xml_new_node as a request to measure the text.
  if (count < 0) return nullptr;
  return xml_new_node(context, parent, kXmlData, bytes, count, "NewDataNBytes");
}

// Accepts the codes that xmlGetType returns, so a kind read from one node can create another.
XmlNode* xmlNewNodeNs(int kind, const char* name, XmlNode* parent, XmlContext* context) {
  switch (kind) {
    case 1:
      return xml_new_node(context, parent, kXmlData, name, -1, "NewData");
    case 2:
      return xml_new_node(context, parent, kXmlElement, name, -1, "NewElement");
    case 3:
      return xml_new_node(context, parent, kXmlDocType, name, -1, "NewDTD");
    case 4:
      return xml_new_node(context, parent, kXmlPI, name, -1, "NewPI");
    default:
      return nullptr;
  }
}

namespace {

XmlNode* data_element(XmlNode* parent, XmlNamespace* ns, const char* name, const char* text,
                      int count, XmlContext* context) {
  // Tested before the element exists, so there is nothing to take back.
  if (!text) return nullptr;
  XmlNode* element = xmlNewElement(parent, name, context);
  if (!element) return nullptr;
  XmlNode* data = xml_new_node(context, element, kXmlData, text, count,
                               count < 0 ? "NewData" : "NewDataNBytes");
  // The element is already linked to its parent, so it is deleted again instead of being left
  // behind without its data or namespace.
  if (!data || (ns && xmlSetNamespace(element, ns, context) != 0)) {
    xml_delete_range(context, element, true);
    return nullptr;
  }
  return element;
}

}  // namespace

XmlNode* xmlNewDataElement(XmlNode* parent, const char* name, const char* text,
                           XmlContext* context) {
  return data_element(parent, nullptr, name, text, -1, context);
}

XmlNode* xmlNewDataElementNs(XmlNode* parent, XmlNamespace* ns, const char* name, const char* text,
                             XmlContext* context) {
  // A null namespace is refused too; xmlNewDataElement is the call for elements without one.
  XML_CHECK_NS(ns, "xmlNewDataElementNs", nullptr);
  return data_element(parent, ns, name, text, -1, context);
}

XmlNode* xmlNewDataElementNBytes(XmlNode* parent, const char* name, const char* bytes, int count,
                                 XmlContext* context) {
  if (count < 0) return nullptr;
  return data_element(parent, nullptr, name, bytes, count, context);
}

// Adds a declaration to the element without putting the element itself into that namespace;
// xmlSetNamespace does that. Null stands for a refused declaration as well as for lack of memory.
XmlNamespace* xmlNewNamespace(XmlNode* element, const char* prefix, const char* uri,
                              XmlContext* context) {
  XML_CHECK(element, "xmlNewNamespace", nullptr);
  if (!context || element->kind != kXmlElement) return nullptr;
  // An empty prefix is the same as none: both declare the default namespace.
  if (prefix && !*prefix) prefix = nullptr;
  if (!uri) uri = "";
  const bool xml_uri = std::strcmp(uri, kXmlUri) == 0;
  if (prefix) {
    // The prefix xmlns is reserved, a prefix cannot contain a colon, and a prefix cannot be bound
    // to an empty URI. The default declaration may have one, which switches the default off.
    if (std::strcmp(prefix, "xmlns") == 0 || std::strchr(prefix, ':') || !*uri) return nullptr;
    // Both sides must agree: xml with another URI fails, and so does another prefix with the xml
    // URI.
    if ((std::strcmp(prefix, "xml") == 0) != xml_uri) return nullptr;
  } else if (xml_uri) {
    return nullptr;
  }
  // One declaration per prefix on an element; an empty stored prefix is the default declaration.
  for (XmlNamespace* d = element->decls; d; d = d->next) {
    const char* p = xml_text(d->prefix);
    if (prefix ? std::strcmp(p, prefix) == 0 : !*p) return nullptr;
  }
  XmlNamespace* ns = xml_ns_take(context);
  if (!ns) return nullptr;
  ns->stamp = static_cast<std::uint8_t>(context->id & 0xFF);
  ns->kind = kXmlNamespaceKind;
  // The id comes last, so whichever step fails there is no id to release. A text that was not
  // reached is still zeroed, and releasing it does nothing.
  if (!xml_text_copy(context, &ns->prefix, prefix, kXmlAllocPrefix) ||
      !xml_text_copy(context, &ns->uri, uri, kXmlAllocUri) || !xml_id_new(&ns->id, ns)) {
    xml_text_release(context, &ns->prefix, false);
    xml_text_release(context, &ns->uri, false);
    xml_ns_give(context, ns);
    return nullptr;
  }
  // Marked live once texts and id are in place, so a half-built record never passes the handle
  // check.
  ns->magic = kXmlLive;
  // This reference belongs to the declaration list; elements using the namespace add their own
  // through xmlSetNamespace.
  ns->refs = 1;
  ++context->live;
  // Appends, so xmlNextNamespaceDecl walks in the order of declaration.
  XmlNamespace** at = &element->decls;
  while (*at) at = &(*at)->next;
  *at = ns;
  return ns;
}

// Gives up one reference and frees the record with the last. It does not unlink the record from a
// declaration list, so whoever gives up that reference must do so.
void xml_ns_unref(XmlContext* c, XmlNamespace* ns) {
  if (!ns || --ns->refs > 0) return;
  // Traced while the record is still live, as the trace reads the id through the validity check.
  xml_trace("DeleteNamespace", ns, c);
  xml_id_release(ns->id, true);
  --c->live;
  xml_text_release(c, &ns->prefix, false);
  xml_text_release(c, &ns->uri, false);
  xml_ns_give(c, ns);
}

// ---- Reading -------------------------------------------------------------------------------

int xmlGetType(XmlNode* node) {
  // A live namespace is a legitimate question here, so it gets -1 without a report.
  if (xml_valid_ns(node)) return -1;
  XML_CHECK(node, "xmlGetType", -1);
  return type_code(node->kind);
}

// Null means a node without a parent as well as a bad handle; only the latter is reported.
XmlNode* xmlGetParent(XmlNode* node) {
  XML_CHECK(node, "xmlGetParent", nullptr);
  return node->parent;
}
XmlNode* xmlGetRSib(XmlNode* node) {
  XML_CHECK(node, "xmlGetRSib", nullptr);
  return node->rsib;
}
XmlNode* xmlGetLSib(XmlNode* node) {
  XML_CHECK(node, "xmlGetLSib", nullptr);
  return node->lsib;
}
XmlNode* xmlGetFChild(XmlNode* node) {
  XML_CHECK(node, "xmlGetFChild", nullptr);
  // Data and processing instruction nodes answer null here, and xmlGetNumChilds gives 0 for them.
  return has_children(node) ? node->fchild : nullptr;
}
XmlNode* xmlGetLChild(XmlNode* node) {
  XML_CHECK(node, "xmlGetLChild", nullptr);
  return has_children(node) ? node->lchild : nullptr;
}

// Counts by walking the list, so calling it in a loop condition costs a full walk each time.
int xmlGetNumChilds(XmlNode* node) {
  XML_CHECK(node, "xmlGetNumChilds", 0);
  int n = 0;
  if (has_children(node))
    for (XmlNode* c = node->fchild; c; c = c->rsib) ++n;
  return n;
}

int xmlGetNumAttributes(XmlNode* node) {
  XML_CHECK(node, "xmlGetNumAttributes", 0);
  int n = 0;
  if (has_children(node))
    for (XmlAttr* a = node->attrs; a; a = a->next) ++n;
  return n;
}

int xmlGetRNumSib(XmlNode* node) {
  XML_CHECK(node, "xmlGetRNumSib", 0);
  int n = 0;
  for (XmlNode* s = node->rsib; s; s = s->rsib) ++n;
  return n;
}
int xmlGetLNumSib(XmlNode* node) {
  XML_CHECK(node, "xmlGetLNumSib", 0);
  int n = 0;
  for (XmlNode* s = node->lsib; s; s = s->lsib) ++n;
  return n;
}
// The node itself is not counted: the middle one of three gives 1 + 1 = 2.
int xmlGetNumSib(XmlNode* node) {
  XML_CHECK(node, "xmlGetNumSib", 0);
  return xmlGetRNumSib(node) + xmlGetLNumSib(node);
}

// Text nodes give null; their content comes from xmlGetData. The pointer refers to the node's
// stored text, so it must not be kept past a renaming or deletion.
const char* xmlGetNameValue(XmlNode* node) {
  XML_CHECK(node, "xmlGetNameValue", nullptr);
  return has_children(node) ? xml_text(node->name) : nullptr;
}

int xmlGetNameValueCopy(XmlNode* node, char* buffer) {
  XML_CHECK(node, "xmlGetNameValueCopy", -1);
  if (!has_children(node) || !buffer) return -1;
  // The buffer has to hold XML_NAME_COPY_MAX bytes, as the size is not passed in; longer names are
  // cut.
  bounded_copy(buffer, XML_NAME_COPY_MAX, xml_text(node->name));
  return 0;
}

// An element yields the joined texts below it, up to XML_ELEMENT_TEXT_MAX bytes; any childless
// kind yields its own text, limited by SIZE alone. Cutting still returns 0.
int xmlGetDataN(XmlNode* node, char* buffer, std::size_t size) {
  XML_CHECK(node, "xmlGetData", -1);
  if (!buffer || !size) return -1;
  if (has_children(node))
    element_text(node, buffer, size, XML_ELEMENT_TEXT_MAX, nullptr);
  else
    bounded_copy(buffer, size, xml_text(node->name));
  return 0;
}

// Half the size_t range acts as no limit: a text node is copied whole, while an element's text
// still ends at XML_ELEMENT_TEXT_MAX.
int xmlGetData(XmlNode* node, char* buffer) {
  // The caller provides xmlGetDataLength + 1 bytes.
  return xmlGetDataN(node, buffer, static_cast<std::size_t>(-1) / 2);
}

int xmlGetDataLength(XmlNode* node) {
  XML_CHECK(node, "xmlGetDataLength", -1);
  if (!has_children(node)) return static_cast<int>(std::strlen(xml_text(node->name)));
  int length = 0;
  // Without a buffer element_text just counts, including the blanks between texts and whatever
  // lies beyond XML_ELEMENT_TEXT_MAX.
  element_text(node, nullptr, 0, 0, &length);
  return length;
}

// Finds attributes without a namespace and those whose namespace has an empty URI; one in a real
// namespace is skipped.
const char* xmlGetAttributeValue(XmlNode* element, const char* name) {
  XML_CHECK(element, "xmlGetAttributeValue", nullptr);
  XmlAttr* a = name ? find_attribute(element, nullptr, name, true) : nullptr;
  return a ? xml_text(a->value) : nullptr;
}

// A null URI makes this the same search as xmlGetAttributeValue.
const char* xmlGetAttributeValueNs(XmlNode* element, const char* uri, const char* name) {
  XML_CHECK(element, "xmlGetAttributeValueNs", nullptr);
  XmlAttr* a = name ? find_attribute(element, uri, name, true) : nullptr;
  return a ? xml_text(a->value) : nullptr;
}

// A value that does not fit is cut and still returns 0; -1 means a bad handle, no such attribute
// or no usable buffer.
int xmlGetAttributeValueCopy(XmlNode* element, const char* name, char* buffer, int length) {
  XML_CHECK(element, "xmlGetAttributeValueCopy", -1);
  XmlAttr* a = name ? find_attribute(element, nullptr, name, true) : nullptr;
  if (!a || !buffer || length < 1) return -1;
  bounded_copy(buffer, static_cast<std::size_t>(length), xml_text(a->value));
  return 0;
}

// N counts from 1. Calling with rising numbers until null comes back visits all attributes, each
// call walking from the start.
const char* xmlGetAttributeNameValue(XmlNode* element, int n) {
  XML_CHECK(element, "xmlGetAttributeNameValue", nullptr);
  XmlAttr* a = nth_attribute(element, n);
  return a ? xml_text(a->name) : nullptr;
}

const char* xmlGetAttributePrefixValue(XmlNode* element, int n) {
  XML_CHECK(element, "xmlGetAttributePrefixValue", nullptr);
  XmlAttr* a = nth_attribute(element, n);
  // Null covers both a missing attribute and one without a namespace.
  return a && a->ns ? xml_text(a->ns->prefix) : nullptr;
}

const char* xmlGetAttributeURIValue(XmlNode* element, int n) {
  XML_CHECK(element, "xmlGetAttributeURIValue", nullptr);
  XmlAttr* a = nth_attribute(element, n);
  return a && a->ns ? xml_text(a->ns->uri) : nullptr;
}

int xmlGetAttributeNameValueCopy(XmlNode* element, int n, char* buffer, int length) {
  XML_CHECK(element, "xmlGetAttributeNameValueCopy", -1);
  XmlAttr* a = nth_attribute(element, n);
  if (!a || !buffer || length < 1) return -1;
  bounded_copy(buffer, static_cast<std::size_t>(length), xml_text(a->name));
  return 0;
}

// Joins the texts of all matching direct children. Blanks separate the texts within one child, but
// nothing is put between two children.
int xmlGetDataElement(XmlNode* element, const char* uri, const char* name, char* buffer, int size) {
  XML_CHECK(element, "xmlGetDataElement", -1);
  if (!name || !buffer || size < 1) return -1;
  // Makes the buffer an empty string even when no child matches and -1 is returned.
  buffer[0] = '\0';
  bool matched = false;
  std::size_t used = 0;
  for (XmlNode* c = has_children(element) ? element->fchild : nullptr; c; c = c->rsib) {
    if (!child_matches(c, uri, name)) continue;
    matched = true;
    // Continues while there is room for one more byte and the terminator. With size 8 the children
    // "abc", "def" and "gh" give "abcdefg": used goes 3, 6, 7 and then stops.
    if (used + 1 < static_cast<std::size_t>(size)) {
      element_text(c, buffer + used, static_cast<std::size_t>(size) - used, XML_ELEMENT_TEXT_MAX,
                   nullptr);
      // element_text reports the full length, not the bytes written, so the end is found by
      // measuring.
      used += std::strlen(buffer + used);
    }
  }
  return matched ? 0 : -1;
}

// Returns 0 for matching children without text and -1 when none matches.
int xmlGetDataElementLength(XmlNode* element, const char* uri, const char* name) {
  XML_CHECK(element, "xmlGetDataElementLength", -1);
  if (!name) return -1;
  int total = 0;
  bool matched = false;
  for (XmlNode* c = has_children(element) ? element->fchild : nullptr; c; c = c->rsib) {
    if (!child_matches(c, uri, name)) continue;
    matched = true;
    int length = 0;
    element_text(c, nullptr, 0, 0, &length);
    total += length;
  }
  return matched ? total : -1;
}

int xmlGetDt(XmlNode* element, char* buffer, int length) {
  // Without a usable buffer the size is 0, which turns the copies below into no-ops while the code
  // is still returned.
  const std::size_t size = buffer && length > 0 ? static_cast<std::size_t>(length) : 0;
  if (!xml_valid_node(element) || element->kind != kXmlElement) {
    // A null element gets the message but no report, unlike in the checks used elsewhere.
    if (element) xml_report("xmlGetDt", element, nullptr);
    bounded_copy(buffer, size, "Invalid XML node");
    return 0;
  }
  // A missing dt counts as a string, hence code 1; the buffer then holds the message, not a type
  // name.
  XmlAttr* a = find_attribute(element, nullptr, "dt", true);
  if (!a) {
    bounded_copy(buffer, size, "XML attribute 'dt=' not specified");
    return 1;
  }
  const char* value = xml_text(a->value);
  bounded_copy(buffer, size, value);
  // The names i4 and int share code 6. The comparison is exact, so "Int" gives 0, with the value
  // still copied to the buffer.
  static constexpr struct {
    const char* name;
    int code;
  } kTypes[] = {{"string", 1},   {"i1", 2},        {"ui1", 3},          {"i2", 4},
                {"ui2", 5},      {"i4", 6},        {"int", 6},          {"ui4", 7},
                {"i8", 8},       {"ui8", 9},       {"r4", 10},          {"r8", 11},
                {"boolean", 12}, {"dateTime", 13}, {"dateTime.tz", 14}, {"date", 15},
                {"time", 16},    {"time.tz", 17},  {"fixed", 18},       {"bin.base64", 19},
                {"xml.node", 20}};
  for (const auto& t : kTypes)
    if (std::strcmp(t.name, value) == 0) return t.code;
  return 0;
}

// A missing ct, an unknown value and a bad handle all give 0.
int xmlGetCt(XmlNode* element) {
  XML_CHECK(element, "xmlGetCt", 0);
  const char* value = xmlGetAttributeValue(element, "ct");
  if (!value) return 0;
  return std::strcmp(value, "array") == 0 ? 1 : std::strcmp(value, "elements") == 0 ? 2 : 0;
}

const char* xmlGetPrefix(XmlNode* element) {
  XML_CHECK(element, "xmlGetPrefix", nullptr);
  return element->ns ? xml_text(element->ns->prefix) : nullptr;
}
const char* xmlGetURI(XmlNode* element) {
  XML_CHECK(element, "xmlGetURI", nullptr);
  return element->ns ? xml_text(element->ns->uri) : nullptr;
}
// Adds no reference, so the handle lasts only as long as the element or the declaration holds the
// namespace.
XmlNamespace* xmlGetNamespace(XmlNode* element) {
  XML_CHECK(element, "xmlGetNamespace", nullptr);
  return element->ns;
}
XmlNamespace* xmlFirstNamespaceDecl(XmlNode* element) {
  XML_CHECK(element, "xmlFirstNamespaceDecl", nullptr);
  return element->decls;
}
// Gives null after the last declaration. Passing that null in again would be reported as a bad
// handle.
XmlNamespace* xmlNextNamespaceDecl(XmlNamespace* ns) {
  XML_CHECK_NS(ns, "xmlNextNamespaceDecl", nullptr);
  return ns->next;
}
const char* xmlNamespaceGetPrefix(XmlNamespace* ns) {
  XML_CHECK_NS(ns, "xmlNamespaceGetPrefix", nullptr);
  return xml_text(ns->prefix);
}
const char* xmlNamespaceGetURI(XmlNamespace* ns) {
  XML_CHECK_NS(ns, "xmlNamespaceGetURI", nullptr);
  return xml_text(ns->uri);
}

// Searches from the node upwards, so the nearest declaration of the URI wins, and on one element
// the earliest. Each ancestor is checked before it is read.
XmlNamespace* xmlFindNamespace(XmlNode* node, const char* uri, XmlContext* context) {
  if (!uri) return nullptr;
  for (XmlNode* n = node; n; n = n->parent) {
    if (!xml_valid_node(n)) {
      xml_report("xmlFindNamespace", n, context);
      return nullptr;
    }
    for (XmlNamespace* d = n->decls; d; d = d->next)
      if (std::strcmp(xml_text(d->uri), uri) == 0) return d;
  }
  return nullptr;
}

// Null quietly gives 0, while any other pointer that is not a live record gives 0 with a report.
long xmlNodeHashId(const void* record, long* id) {
  long value = 0;
  if (xml_valid_ns(record))
    value = static_cast<const XmlNamespace*>(record)->id;
  else if (xml_valid_node(record))
    value = static_cast<const XmlNode*>(record)->id;
  else if (record)
    xml_report("xmlNodeHashId", record, nullptr);
  if (id) *id = value;
  return value;
}

// On failure the output is not written. A parked id succeeds and yields a static freed record,
// which later calls refuse and report as a free access.
int xmlNodeFromHashId(long id, void** record) {
  void* value = nullptr;
  if (id == 0 || haid_get(id, &value) != 0) return -1;
  if (record) *record = value;
  return 0;
}

int xmlIsNode(const void* value) { return xml_valid_node(value) ? 1 : 0; }
int xmlIsNamespace(const void* value) { return xml_valid_ns(value) ? 1 : 0; }
int xmlIsNodeOrNamespace(const void* value) {
  return xml_valid_node(value) || xml_valid_ns(value) ? 1 : 0;
}

// ---- Changing ------------------------------------------------------------------------------

namespace {

// The new text is stored before the old one is released, so failure leaves the node unchanged and
// TEXT may point into the node's own text. CONTEXT must be the one that interned the old text.
int replace_text(XmlNode* node, const char* text, XmlContext* context) {
  XmlText fresh{};
  if (!xml_text_set(context, &fresh, text, -1)) return -1;
  xml_text_release(context, &node->name, true);
  // Moves the text into the node, which now owns the string reference; fresh must not be released.
  node->name = fresh;
  return 0;
}

}  // namespace

int xmlSetName(XmlNode* node, const char* name, XmlContext* context) {
  XML_CHECK(node, "xmlSetName", -1);
  if (!context || !name || !has_children(node)) return -1;
  return replace_text(node, name, context);
}

int xmlSetData(XmlNode* node, const char* text, XmlContext* context) {
  XML_CHECK(node, "xmlSetData", -1);
  // Elements are refused: their text lives in child nodes, and the field changed here would be
  // their name.
  if (!context || !text || !is_text_node(node)) return -1;
  return replace_text(node, text, context);
}

int xmlSetAttribute(XmlNode* element, const char* name, const char* value, XmlContext* context) {
  XML_CHECK(element, "xmlSetAttribute", -1);
  // Elements and document types (whose external id is held in attributes).
  if (!context || !name || !value || !has_children(element)) return -1;
  // Looks just for an attribute without a namespace, so one of the same name that has a namespace
  // record stays and a new one is appended.
  if (XmlAttr* a = find_attribute(element, nullptr, name, false)) {
    XmlText fresh{};
    if (!xml_text_set(context, &fresh, value, -1)) return -1;
    xml_text_release(context, &a->value, true);
    a->value = fresh;
    return 0;
  }
  // Finds the end so that attributes keep the order in which they were set.
  XmlAttr* tail = element->attrs;
  while (tail && tail->next) tail = tail->next;
  return xml_append_attribute(element, name, value, context, &tail);
}

// The tail must be the last attribute, or null for an empty list. It is moved on to the new one,
// so adding many in a row needs no new walk. Duplicate names are not looked for here.
int xml_append_attribute(XmlNode* element, const char* name, const char* value,
                         XmlContext* context, XmlAttr** tail) {
  XmlAttr* a = xml_attr_take(context);
  if (!a) return -1;
  if (!xml_text_set(context, &a->name, name, -1) || !xml_text_set(context, &a->value, value, -1)) {
    // If the name itself failed it is still zeroed and this does nothing; the value needs no
    // release because it is stored last.
    xml_text_release(context, &a->name, true);
    xml_attr_give(context, a);
    return -1;
  }
  if (*tail)
    (*tail)->next = a;
  else
    element->attrs = a;
  *tail = a;
  return 0;
}

// Returns 0 even when nothing matched. A null URI matches just attributes without any namespace
// record, which is stricter than the reading calls.
int xmlDeleteAttribute(XmlNode* element, const char* uri, const char* name, XmlContext* context) {
  XML_CHECK(element, "xmlDeleteAttribute", -1);
  if (!context || !name) return -1;
  // Walks over the links, not the records, so the first attribute is removed the same way as any
  // other.
  for (XmlAttr** at = &element->attrs; *at; at = &(*at)->next) {
    XmlAttr* a = *at;
    if (std::strcmp(xml_text(a->name), name) != 0) continue;
    if (uri ? !(a->ns && std::strcmp(uri_of(a->ns), uri) == 0) : a->ns != nullptr) continue;
    *at = a->next;
    // The namespace reference and both texts are released before xml_attr_give wipes the pointers
    // to them.
    xml_ns_unref(context, a->ns);
    xml_text_release(context, &a->name, true);
    xml_text_release(context, &a->value, true);
    xml_attr_give(context, a);
    break;
  }
  return 0;
}

// A null namespace takes the element out of its current one.
int xmlSetNamespace(XmlNode* element, XmlNamespace* ns, XmlContext* context) {
  XML_CHECK(element, "xmlSetNamespace", -1);
  if (ns) XML_CHECK_NS(ns, "xmlSetNamespace", -1);
  if (!context || element->kind != kXmlElement) return -1;
  // Counted up before the old reference is dropped: setting the same namespace again takes refs
  // from 1 to 2 and back to 1, while the reverse order would free it at 0.
  if (ns) ++ns->refs;
  xml_ns_unref(context, element->ns);
  element->ns = ns;
  return 0;
}
