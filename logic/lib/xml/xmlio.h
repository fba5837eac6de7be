// XML text in and out: parsing documents into node trees (xmlobj.h) with
// Expat, writing sibling ranges as XML text, and the converters between
// the documents' UTF-8 and the trees' XCS text.
//
// Both directions pass every name and text through a process-wide
// converter (output, input, output size) -> output length, negative on
// failure; null takes the bytes as they are. Each entry point that names a
// converter (or implies one) sets it; parses and writes run on one thread
// at a time.
#pragma once

#include "xmlobj.h"

struct STREAM;

using XmlConverter = int (*)(char* out, const char* in, int size);

// An input source: read (0 at the end), write, tell, seek from the start,
// and whether it can seek.
class XmlInputSource {
 public:
  virtual ~XmlInputSource();
  virtual long read(char* buffer, long size) = 0;
  virtual long write(const char* buffer, long length) = 0;
  virtual long tell() = 0;
  virtual bool seek(long position) = 0;
  virtual bool canSeek() = 0;
};

// An output object: write returns the bytes it took.
class XmlOutput {
 public:
  virtual ~XmlOutput();
  virtual long write(const char* buffer, long length) = 0;
};

// A buffered stream as a source and as an output.
class XmlStreamSource : public XmlInputSource, public XmlOutput {
 public:
  explicit XmlStreamSource(STREAM* stream) : stream_(stream) {}
  long read(char* buffer, long size) override;
  long write(const char* buffer, long length) override;
  long tell() override;
  bool seek(long position) override;
  bool canSeek() override;

 private:
  STREAM* stream_;
};

// A memory area: as an output it copies what fits and counts everything it
// was given (a document written into a small area is cut off silently);
// as a source it reads from the area.
class XmlMemorySink : public XmlInputSource, public XmlOutput {
 public:
  XmlMemorySink(char* area, long size) : start_(area), size_(size < 0 ? 0 : size) {}
  long read(char* buffer, long size) override;
  long write(const char* buffer, long length) override;
  long tell() override { return position_; }
  bool seek(long position) override;
  bool canSeek() override { return true; }
  long total() const { return total_; }

 private:
  char* start_;
  long size_;
  long position_ = 0;
  long total_ = 0;
};

// ---- Parsing -------------------------------------------------------------------------------
// The longest error text: "Line: %d;Col: %d; " and the parser's message.
constexpr int XML_PARSE_ERROR_MAX = 256;
// Parses one document into CONTEXT: the first of the detached top-level
// nodes (processing instructions before and after the document element
// around it), or null with the message in ERROR (XML_PARSE_ERROR_MAX
// bytes). Every line of text content becomes a data node of its own; line
// ends and white-space-only lines are dropped. A source stops after the
// document and is left at the first byte after it.
XmlNode* xmlParseBuffer(const char* text, int length, char* error, XmlContext* context);
XmlNode* xmlParseSource(XmlInputSource* source, char* error, XmlContext* context);
XmlNode* xmlReadFromStream(STREAM* stream, char* error, XmlContext* context);
XmlNode* xmlParseBufferConv(const char* text, int length, char* error, XmlContext* context,
                            XmlConverter converter);
XmlNode* xmlParseBufferConv(const char* text, int length, char* error, XmlContext* context,
                            XmlConverter converter, void* unused1, void* unused2);
XmlNode* xmlParseSourceConv(XmlInputSource* source, char* error, XmlContext* context,
                            XmlConverter converter);
XmlNode* xmlParseSourceConv(XmlInputSource* source, char* error, XmlContext* context,
                            XmlConverter converter, void* unused1, void* unused2);
XmlNode* xmlReadFromStreamConv(STREAM* stream, char* error, XmlContext* context,
                               XmlConverter converter);
// Elements may nest 254 deep below the parse's own root.
constexpr int XML_PARSE_STACK = 255;

// ---- Writing ---------------------------------------------------------------------------------
// Writes the range FIRST..LAST (null first: from the first sibling of last;
// null last: to the end of first's chain) with everything below it, after
// "<?xml version=\"1.0\"?>". INDENT puts elements, attributes and
// declarations on lines of their own, indented by tabs, and ends with a
// line end. Texts are escaped where XML wants it; a character that XML does
// not allow stops the output before it. No NUL is written. Results: the
// bytes written; -1 a bad handle; -2 the declaration could not be written;
// -3 an output or conversion failure (also a full buffer); -4 a character
// XML does not allow; -5 out of memory.
struct XmlSink {
  char* buffer;  // without an output object: the caller's buffer
  long size;
  XmlOutput* output;  // else: the output, through a 0x8000-byte staging buffer
};
int xmlWriteTo(XmlNode* first, XmlNode* last, const XmlSink& sink, int indent,
               XmlConverter converter);
// With the XCS to UTF-8 converter: into BUFFER (overflow is -3), into a
// memory area (cut off silently; the full length is returned).
int xmlWriteToBuffer(char* buffer, long size, XmlNode* first, XmlNode* last, int indent);
int xmlWriteToMemory(char* area, long size, XmlNode* first, XmlNode* last, int indent);
int xmlWriteToOutput(XmlOutput* output, XmlNode* first, XmlNode* last, int indent,
                     XmlConverter converter);
int xmlWriteToStream(STREAM* stream, XmlNode* first, XmlNode* last, int indent,
                     XmlConverter converter);

// The not-found condition of the writer's namespace scope.
class HashException {
 public:
  virtual ~HashException();
};
class HashExNotExists : public HashException {
 public:
  ~HashExNotExists() override;
};

// ---- XCS text ----------------------------------------------------------------------------------
// UTF-8 to XCS for the parser: the output length, -1 or -2 on failure, -3
// when characters had to be replaced (each reported to the log in parts of
// 64 characters, and the characters themselves with their code points).
int xmlUtf8ToXcsConverter(char* out, const char* in, int size);
// XCS to UTF-8 for the writer: the output length, negative on failure (-3
// when characters had to be replaced, which is reported).
int xmlXcsToUtf8Converter(char* out, const char* in, int size);
// Parsing and writing XCS trees with those converters.
XmlNode* xmlReadXcsFromStream(STREAM* stream, char* error, XmlContext* context);
XmlNode* xmlReadXcsFromStream(STREAM* stream, char* error, XmlContext* context, void* unused1,
                              void* unused2);
XmlNode* xmlParseXcsBuffer(const char* text, int length, char* error, XmlContext* context);
XmlNode* xmlParseXcsBuffer(const char* text, int length, char* error, XmlContext* context,
                           void* unused1, void* unused2);
int xmlWriteXcsToStream(STREAM* stream, XmlNode* first, XmlNode* last, int indent);
