// Fuzz target: the path compiler and the search over a small fixed
// document. The input is a path, optionally followed by a NUL and a
// namespace list. Checked: the first match is the first entry of the
// collected result tree, every entry names a node of the document, and
// nothing reads or writes out of bounds (the sanitizers).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "xmlfind.h"
#include "xmlio.h"
#include "xmlobj.h"

namespace {

constexpr const char* kDoc =
    "<root id=\"r\"><A n=\"1\"><B n=\"b1\"/><B n=\"b2\"><X/></B><C/></A><B n=\"top\"/>"
    "<A n=\"2\" k=\"v w\"><B n=\"b3\"/></A><X n=\"x1\"><X n=\"x2\"/></X>"
    "<E n=\"e1\" attr=\"v w\"/><E n=\"e2\" attr=\"v\"/></root>";

struct Fixture {
  XmlContext* context = CreateContext();
  XmlNode* root = nullptr;
  XmlNode* ns_item = nullptr;
  Fixture() {
    char error[XML_PARSE_ERROR_MAX];
    root = xmlParseBuffer(kDoc, static_cast<int>(std::strlen(kDoc)), error, context);
    if (!root) std::abort();
    // An element in a namespace, for the namespace lists.
    XmlNamespace* ns = xmlNewNamespace(root, "p", "urn:a", context);
    ns_item = xmlNewElement(root, "item", context);
    if (!ns || !ns_item || xmlSetNamespace(ns_item, ns, context) != 0) std::abort();
  }
};

bool in_document(const XmlNode* n, XmlNode* root) {
  for (const XmlNode* p = n; p; p = xmlGetParent(const_cast<XmlNode*>(p)))
    if (p == root) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture f;
  if (size > 8192) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string path = input.substr(0, nul);
  const bool with_list = nul != std::string::npos;
  const std::string list = with_list ? input.substr(nul + 1) : std::string();
  // The list ends at its own NUL, if any.
  const char* namespaces = with_list ? list.c_str() : nullptr;

  XmlNode* first = xmlFindFirstMatchInList(f.root, nullptr, path.c_str(), namespaces);
  XmlNode* result = xmlFindMatchInList(f.root, nullptr, path.c_str(), namespaces, f.context);
  if (!result) {
    // Only a wrong namespace list gives no result tree.
    if (first || !with_list) std::abort();
    return 0;
  }
  XmlNode* e = xmlGetFChild(result);
  if ((e == nullptr) != (first == nullptr)) std::abort();
  for (; e; e = xmlGetRSib(e)) {
    char text[32];
    if (xmlGetDataN(xmlGetFChild(e), text, sizeof text) != 0) std::abort();
    void* record = nullptr;
    if (xmlNodeFromHashId(std::strtol(text, nullptr, 10), &record) != 0) std::abort();
    XmlNode* n = static_cast<XmlNode*>(record);
    if (!in_document(n, f.root)) std::abort();
    if (e == xmlGetFChild(result) && n != first) std::abort();
  }
  xmlDeleteList(result, f.context);
  if (xmlFindFirstMatch(f.root, path.c_str()) != nullptr && path.empty()) std::abort();
  return 0;
}
