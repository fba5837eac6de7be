// The client's names for functions of the XML layer: the same work as the
// layer's own functions they stand for (xmlio.h, xmlobj.h, xmlfind.h),
// under the names the client's code calls. The feature node
// (xml_enabled_features_node) is in qor_features.h, the finders by name
// and path over sibling ranges (xmlFindFirstInList,
// xmlFindFirstMatchInList) in xmlfind.h.
#pragma once

#include "xmlio.h"
#include "xmlobj.h"

// The first node that PATH reaches from the sibling range FIRST..LAST, with
// the namespace list NAMESPACES (null: none); null when none, the path does
// not compile, or a handle is bad (reported under this name).
XmlNode* xml_find_first_match(XmlNode* first, XmlNode* last, const char* path,
                              const char* namespaces);

// Writing the range FIRST..LAST after the XML declaration, XCS text
// converted to UTF-8, with the results of xmlWriteTo (the bytes written, or
// a negative code):
// into BUFFER (a full buffer is -3),
int xml_write_to_buffer(char* buffer, long size, XmlNode* first, XmlNode* last, int indent);
// into a memory area that keeps what fits (the full length is returned),
int xml_write_counted(char* area, long size, XmlNode* first, XmlNode* last, int indent);
// through the caller's WRITER in parts of up to 32768 bytes,
int xml_write_buffered(XmlOutput* writer, XmlNode* first, XmlNode* last, int indent);
// to a runtime stream.
int xml_write_stream(XmlNode* first, STREAM* stream, XmlNode* last, int indent);

// Moves the sibling run FIRST..LAST right after TARGET (xmlMoveListAfter):
// the run's first node in its new place, or null.
XmlNode* xml_move_after(XmlNode* first, XmlNode* last, XmlNode* target);

// Parses one document from a runtime stream into CONTEXT, UTF-8 converted
// to XCS by the layer's converter, or by CONVERTER: the first top-level
// node, or null with the message in ERROR (XML_PARSE_ERROR_MAX bytes). The
// forms with two more arguments ignore them.
XmlNode* xml_read_stream(STREAM* stream, char* error, XmlContext* context);
XmlNode* xml_read_stream(STREAM* stream, char* error, XmlContext* context, void* unused1,
                         void* unused2);
XmlNode* xml_read_stream_conv(STREAM* stream, char* error, XmlContext* context,
                              XmlConverter converter);
XmlNode* xml_read_stream_conv(STREAM* stream, char* error, XmlContext* context,
                              XmlConverter converter, void* unused1, void* unused2);
