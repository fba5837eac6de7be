// Parse, write, parse again: whatever the parser accepts, the writer writes
// and the parser reads back as the same tree. Texts compare without their
// white space (line ends split data nodes, attribute values have their
// white space normalised, and a leading blank run is dropped) and with
// neighbouring data nodes joined; processing instructions compare by
// place only (their text gains the blank before "?>").
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "xmlio.h"
#include "xmlobj.h"

namespace {

std::string squeezed(const char* text) {
  std::string s;
  for (const char* p = text; *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p))) s += *p;
  return s;
}

std::string data_text(XmlNode* n) {
  std::string text(static_cast<std::size_t>(xmlGetDataLength(n)) + 1, '\0');
  xmlGetDataN(n, text.data(), text.size());
  return squeezed(text.c_str());
}

// The chain from N on in the normal form described above.
std::string normal(XmlNode* n) {
  std::string s, data;
  auto flush = [&] {
    if (!data.empty()) s += "'" + data + "'";
    data.clear();
  };
  for (; n; n = xmlGetRSib(n)) {
    int type = xmlGetType(n);
    if (type == 1) {
      data += data_text(n);
      continue;
    }
    flush();
    if (type == 4) {
      s += "?";
    } else {
      s += "<" + std::string(xmlGetNameValue(n));
      for (int i = 1; i <= xmlGetNumAttributes(n); ++i) {
        const char* name = xmlGetAttributeNameValue(n, i);
        s += " " + std::string(name) + "=" + squeezed(xmlGetAttributeValue(n, name));
      }
      s += ">" + normal(xmlGetFChild(n)) + "</>";
    }
  }
  flush();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 100000) return 0;
  XmlContext* c = CreateContext();
  char error[XML_PARSE_ERROR_MAX];
  XmlNode* first = xmlParseBufferConv(reinterpret_cast<const char*>(data), static_cast<int>(size),
                                      error, c, nullptr);
  if (first) {
    for (int indent = 0; indent < 2; ++indent) {
      // A memory sink counts the whole length, so a second try fits.
      std::vector<char> out(size * 8 + 4096);
      int n = 0;
      for (int attempt = 0; attempt < 2; ++attempt) {
        XmlMemorySink sink(out.data(), static_cast<long>(out.size()));
        n = xmlWriteToOutput(&sink, first, nullptr, indent, nullptr);
        if (n < 0) std::abort();
        if (n <= static_cast<int>(out.size())) break;
        out.resize(static_cast<std::size_t>(n));
      }
      XmlNode* again = xmlParseBufferConv(out.data(), n, error, c, nullptr);
      if (!again || normal(again) != normal(first)) std::abort();
      xmlDeleteList(again, c);
    }
    xmlDeleteList(first, c);
  }
  DeleteContext(c);
  return 0;
}
