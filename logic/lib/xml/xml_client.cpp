// The client's names for functions of the XML layer.
#include "xml_client.h"

// xml_find_first_match is with the other finders in xmlfind.cpp.

int xml_write_to_buffer(char* buffer, long size, XmlNode* first, XmlNode* last, int indent) {
  // No closing NUL is written, so the caller needs the returned length to find the end of the
  // text.
  return xmlWriteToBuffer(buffer, size, first, last, indent);
}

int xml_write_counted(char* area, long size, XmlNode* first, XmlNode* last, int indent) {
  // A result above SIZE is the sign of a cut: 150 returned for a SIZE of 100 means AREA holds only
  // the first 100 bytes.
  return xmlWriteToMemory(area, size, first, last, indent);
}

int xml_write_buffered(XmlOutput* writer, XmlNode* first, XmlNode* last, int indent) {
  // xmlWriteToOutput implies no converter, so it is named here; null would send the XCS bytes out
  // unconverted.
  return xmlWriteToOutput(writer, first, last, indent, xmlXcsToUtf8Converter);
}

int xml_write_stream(XmlNode* first, STREAM* stream, XmlNode* last, int indent) {
  // The layer's function takes the stream before FIRST.
  return xmlWriteXcsToStream(stream, first, last, indent);
}

XmlNode* xml_move_after(XmlNode* first, XmlNode* last, XmlNode* target) {
  return xmlMoveListAfter(first, last, target);
}

XmlNode* xml_read_stream(STREAM* stream, char* error, XmlContext* context) {
  return xmlReadXcsFromStream(stream, error, context);
}

XmlNode* xml_read_stream(STREAM* stream, char* error, XmlContext* context, void*, void*) {
  return xmlReadXcsFromStream(stream, error, context);
}

XmlNode* xml_read_stream_conv(STREAM* stream, char* error, XmlContext* context,
                              XmlConverter converter) {
  // CONVERTER is set process-wide, so no other thread may parse or write meanwhile.
  return xmlReadFromStreamConv(stream, error, context, converter);
}

XmlNode* xml_read_stream_conv(STREAM* stream, char* error, XmlContext* context,
                              XmlConverter converter, void*, void*) {
  return xmlReadFromStreamConv(stream, error, context, converter);
}
