// The records of the XML object layer and what its files share.
#pragma once

#include <cstdint>

#include "xmlobj.h"

constexpr std::uint16_t kXmlLive = 0xC3B4;
constexpr std::uint16_t kXmlFreed = 0x3C4B;
// Record kinds (bit 0x8: may have children).
enum : std::uint8_t {
  kXmlNamespaceKind = 4,
  kXmlElement = 8,
  kXmlDocType = 9,
  kXmlData = 16,
  kXmlPI = 18,
};
constexpr int kXmlInlineMax = 14;  // bytes held inline, NUL not counted

// A name, text or value: inline with its NUL, or a pointer into the
// context's string table (interned) or to a private copy (namespaces).
struct XmlText {
  std::uint8_t is_inline;
  union {
    char chars[kXmlInlineMax + 1];
    const char* ptr;
  };
};

struct XmlAttr {
  XmlAttr* next;
  XmlNamespace* ns;
  XmlText name;
  XmlText value;
};

struct XmlNode {
  std::uint32_t id;
  std::uint16_t magic;
  std::uint8_t kind;
  std::uint8_t stamp;
  XmlNode* rsib;
  XmlNode* lsib;
  XmlNode* fchild;
  XmlNode* lchild;
  XmlNode* parent;
  XmlText name;
  XmlAttr* attrs;
  XmlNamespace* ns;
  XmlNamespace* decls;
};

struct XmlNamespace {
  std::uint32_t id;
  std::uint16_t magic;
  std::uint8_t kind;
  std::uint8_t stamp;
  XmlText prefix;
  XmlText uri;
  XmlNamespace* next;
  int refs;
};

struct XmlString;

struct XmlContext {
  XmlString** buckets;
  XmlString* free_cells;
  XmlNode* free_first;
  XmlNode* free_last;
  XmlAttr* free_attrs;
  XmlNamespace* free_ns;
  int id;
  long mem_id;
  char mem_name[16];  // the memory id's name; empty: "xml:"
  int bucket_count;
  int string_count;
  int refs;
  int live;
  int node_step;
  int attr_step;
  int ns_step;
  int cells_per_block;
  bool caller_record;
};

// ---- Memory and strings (xmlobj_mem.cpp) -------------------------------------------------
// Allocation kinds of the context's memory id.
enum : int {
  kXmlAllocGeneral = 0,
  kXmlAllocNode = 1,
  kXmlAllocAttribute = 2,
  kXmlAllocString = 3,
  kXmlAllocContext = 4,
  kXmlAllocNamespace = 7,
  kXmlAllocPrefix = 8,
  kXmlAllocUri = 9,
};
void* xml_alloc(XmlContext* c, int kind, long size);
void xml_free(void* block);

// Stores TEXT (LENGTH bytes, -1: to the NUL) into T: inline, else interned.
bool xml_text_set(XmlContext* c, XmlText* t, const char* text, int length);
// Stores a private copy (namespace prefixes and URIs).
bool xml_text_copy(XmlContext* c, XmlText* t, const char* text, int kind);
// Releases the interned string or the private copy of T.
void xml_text_release(XmlContext* c, XmlText* t, bool interned);
inline const char* xml_text(const XmlText& t) { return t.is_inline ? t.chars : t.ptr; }

// Records from the context's pools; null when memory is short.
XmlNode* xml_node_take(XmlContext* c);
void xml_node_give(XmlContext* c, XmlNode* n);
XmlAttr* xml_attr_take(XmlContext* c);
void xml_attr_give(XmlContext* c, XmlAttr* a);
XmlNamespace* xml_ns_take(XmlContext* c);
void xml_ns_give(XmlContext* c, XmlNamespace* ns);

// ---- Handles and trace ---------------------------------------------------------------------
bool xml_valid_node(const void* p);
bool xml_valid_ns(const void* p);
// Reports a failed check of VALUE under CALL (when a trace callback is
// installed).
void xml_report(const char* call, const void* value, const XmlContext* c);
// Traces an event of a live record (or of the context, VALUE null).
void xml_trace(const char* call, const void* value, const XmlContext* c);
XmlTraceCallback xml_trace_callback();

// Registers a new record in the node-id table; false when it cannot.
bool xml_id_new(std::uint32_t* id, void* record);
// Releases or parks the id of a record being freed.
void xml_id_release(std::uint32_t id, bool is_namespace);

// A new node of KIND under PARENT with NAME (LENGTH bytes, -1: to the NUL);
// CALL names it in the trace.
XmlNode* xml_new_node(XmlContext* c, XmlNode* parent, int kind, const char* name, int length,
                      const char* call);
// Deletes the sibling range from N on (ONLY_ONE: N alone), unlinked first.
void xml_delete_range(XmlContext* c, XmlNode* n, bool only_one);
// Drops one reference of a namespace record.
void xml_ns_unref(XmlContext* c, XmlNamespace* ns);
// The node after N in document order below ROOT (ROOT's own right siblings
// excluded); null at the end.
inline XmlNode* xml_next_in(XmlNode* n, const XmlNode* root) {
  if (n->fchild) return n->fchild;
  while (n != root) {
    if (n->rsib) return n->rsib;
    n = n->parent;
  }
  return nullptr;
}
// Unlinks N from its parent and siblings.
void xml_unlink(XmlNode* n);

// Appends the attribute NAME=VALUE to ELEMENT after *TAIL (its last
// attribute, null when it has none) without looking for one of the same
// name, for the parser (Expat refuses an attribute given twice); *TAIL
// becomes the new one. 0, or -1 when memory is short.
int xml_append_attribute(XmlNode* element, const char* name, const char* value,
                         XmlContext* context, XmlAttr** tail);

// Whether the UTF-8 sequence at P (LEFT bytes) is a character XML allows;
// its length goes to *LENGTH (an invalid sequence counts as one byte).
bool xml_allowed_char(const unsigned char* p, int left, int* length);

// The reports of characters the UTF-8 to XCS converter replaces are
// bounded between the outermost begin and end (one parse): the first few,
// then, at the end, one record with the count of the rest.
void xml_reports_begin();
void xml_reports_end();
struct XmlReportSession {
  XmlReportSession() { xml_reports_begin(); }
  ~XmlReportSession() { xml_reports_end(); }
  XmlReportSession(const XmlReportSession&) = delete;
  XmlReportSession& operator=(const XmlReportSession&) = delete;
};

// While on, the XCS to UTF-8 converter reports nothing and the converter
// library's error handler is kept out (xmlIsValidXmlText).
void xml_set_quiet_conversion(bool on);
