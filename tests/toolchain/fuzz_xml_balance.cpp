// Whatever bytes reach the XML parser, a document it accepts has balanced
// elements, and it never reads or writes out of bounds (the sanitizers).
#include <expat.h>

#include <cstdint>
#include <cstdlib>

namespace {

void XMLCALL on_start(void* data, const XML_Char*, const XML_Char**) {
  ++*static_cast<long*>(data);
}
void XMLCALL on_end(void* data, const XML_Char*) { --*static_cast<long*>(data); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  XML_Parser p = XML_ParserCreate(nullptr);
  long depth = 0;
  XML_SetUserData(p, &depth);
  XML_SetElementHandler(p, on_start, on_end);
  XML_Status st = XML_Parse(p, reinterpret_cast<const char*>(data), static_cast<int>(size), 1);
  if (st == XML_STATUS_OK && depth != 0) std::abort();
  XML_ParserFree(p);
  return 0;
}
