// Parsing XML text into node trees with Expat.
#include <expat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_stream.h"
#include "xmlio.h"
#include "xmlobj_int.h"

namespace {

// Bounds each stack buffer that converted() may fill, and also decides in flush() how much text
// capacity is kept between text nodes.
constexpr int kStackBuffer = 10240;
constexpr long kPiece = 0x8000;

// Holds the converter for converted(). The Conv entry points set it before they parse. Plain
// xmlParseBuffer and xmlParseSource leave it alone, so they use whatever the last such call
// stored, and null means text stays in Expat's UTF-8.
XmlConverter g_converter = nullptr;

void* parser_malloc(size_t size) {
  return mal_malloc(static_cast<long>(size), "logic/lib/xml/expat", MAL_BASE1 | MAL_FREEABLE, 0,
                    nullptr);
}
void* parser_realloc(void* p, size_t size) {
  return mal_realloc(p, static_cast<long>(size), "logic/lib/xml/expat");
}
// Expat expects the semantics of free here and may hand over a null pointer, which must be a
// no-op, hence the test before mal_free.
void parser_free(void* p) {
  if (p) mal_free(p, "logic/lib/xml/expat");
}

// A converted copy of IN: on the stack when it fits into kStackBuffer
// bytes, else in HEAP of SIZE bytes.
const char* converted(const char* in, std::size_t size, char* stack, std::vector<char>& heap) {
  // Without a converter the text is taken as it is: no copy is needed.
  if (!g_converter) return in;
  char* out = stack;
  if (size > static_cast<std::size_t>(kStackBuffer)) {
    heap.assign(size, '\0');
    out = heap.data();
  } else {
    // A small request is raised to the full stack buffer, so SIZE is only a lower bound. A request
    // of 10003 stays on the stack with 10240 usable bytes, while 12003 goes to the heap.
    size = kStackBuffer;
  }
  int n = g_converter(out, in, static_cast<int>(size));
  // A result that fills the whole room is refused too, since the terminating zero still needs one
  // byte: with 10240 bytes at most 10239 may be converted text.
  if (n < 0 || static_cast<std::size_t>(n) >= size) return nullptr;
  out[n] = '\0';
  return out;
}

// State the handlers share through Expat's user data. stack[depth - 1] is the element that
// receives new nodes, and text collects the raw bytes for pending until flush() converts and
// stores them. A non-null error makes parse() discard the tree, even when a handler did not stop
// Expat itself.
struct ParseState {
  XML_Parser parser;
  char name_error[XML_PARSE_ERROR_MAX];
  XmlContext* context;
  XmlNode* stack[XML_PARSE_STACK];
  int depth;  // entries in use, the temporary root the first
  XmlNode* pending;
  std::vector<char> text;  // the pending node's text so far
  const char* error;
};

XmlNode* top(ParseState* st) { return st->stack[st->depth - 1]; }

// The parse fails where Expat would have failed on the UTF-8 form.
void name_error(ParseState* st) {
  // The first error wins: a later bad name must not replace the message or position of the failure
  // that came before it.
  if (st->error) return;
  std::snprintf(st->name_error, sizeof st->name_error, "Line: %d;Col: %d; %s",
                static_cast<int>(XML_GetCurrentLineNumber(st->parser)),
                static_cast<int>(XML_GetCurrentColumnNumber(st->parser)),
                XML_ErrorString(XML_ERROR_INVALID_TOKEN));
  st->error = st->name_error;
  // XML_FALSE makes the stop final, so the running parse call returns an error status. parse()
  // then sees st.error set and reports this text instead of Expat's own abort message.
  XML_StopParser(st->parser, XML_FALSE);
}

// Expat takes U+00AA, U+00B5 and U+00BA for name characters in Latin-1
// and UTF-16 documents but not in UTF-8 ones, and documents are written
// in UTF-8: a name with one of them could not be read back. One rule for
// every input encoding, the UTF-8 one: such a name is not well-formed.
bool name_reads_back(const XML_Char* name) {
  // Looks for the two-byte UTF-8 forms C2 AA, C2 B5 and C2 BA. Reading p[1] stays inside the
  // string, because at the last character it is the terminating zero. A null name passes.
  for (const XML_Char* p = name; p && *p; ++p)
    if (static_cast<unsigned char>(p[0]) == 0xC2 &&
        (static_cast<unsigned char>(p[1]) == 0xAA || static_cast<unsigned char>(p[1]) == 0xB5 ||
         static_cast<unsigned char>(p[1]) == 0xBA))
      return false;
  return true;
}

// Ends the pending text node by converting the collected bytes and storing them as its data. The
// handlers for start, end and processing instruction call it first, so text following such markup
// starts a new node. Without a pending node it does nothing.
void flush(ParseState* st) {
  if (!st->pending) return;
  // The terminator is added before the size is taken, so it is counted: "abc" makes 4 bytes and
  // asks for 4 * 2 + 1 = 9.
  st->text.push_back('\0');
  char stack[kStackBuffer];
  std::vector<char> heap;
  const char* text = converted(st->text.data(), st->text.size() * 2 + 1, stack, heap);
  if (!text || xmlSetData(st->pending, text, st->context) != 0)
    st->error = "Conversion to LOCAL failed";
  // Cleared after a failure as well, so that the next handler call or the closing flush in parse()
  // does not try the same node again.
  st->pending = nullptr;
  // Up to the size of the stack buffer the text's room stays for the next
  // line; a larger one is given back.
  st->text.clear();
  if (st->text.capacity() > static_cast<std::size_t>(kStackBuffer))
    std::vector<char>().swap(st->text);
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* st = static_cast<ParseState*>(data);
  flush(st);
  // The element name and all attribute names are checked before anything is created, so a refused
  // tag adds no node and leaves the depth as it was.
  bool names_ok = name_reads_back(name);
  for (const XML_Char** a = attributes; names_ok && a && a[0]; a += 2)
    names_ok = name_reads_back(a[0]);
  if (!names_ok) {
    name_error(st);
    return;
  }
  // The temporary root takes the first entry, so at most XML_PARSE_STACK - 1 elements can be open
  // at once.
  if (st->depth >= XML_PARSE_STACK) {
    st->error = "No more stack entries available";
    return;
  }
  char stack[kStackBuffer];
  std::vector<char> heap;
  const char* local = converted(name, kStackBuffer, stack, heap);
  if (!local) {
    st->error = "Conversion to LOCAL failed";
    return;
  }
  XmlNode* element = xmlNewElement(top(st), local, st->context);
  if (!element) {
    st->error = "Conversion to LOCAL failed";
    return;
  }
  // The element becomes the parent of what follows until on_end() takes it off. Errors found later
  // in its attributes leave it on the stack, which matches the end tag still to come.
  st->stack[st->depth++] = element;
  // Appended in order, each in constant time: an element with many
  // attributes parses in linear time.
  XmlAttr* tail = nullptr;
  for (const XML_Char** a = attributes; a && a[0]; a += 2) {
    if (!a[1]) {
      st->error = "No attribute value supplied";
      return;
    }
    char name_buffer[kStackBuffer], value_buffer[kStackBuffer];
    std::vector<char> name_heap, value_heap;
    const char* n = converted(a[0], kStackBuffer, name_buffer, name_heap);
    const char* v = converted(a[1], kStackBuffer, value_buffer, value_heap);
    const std::size_t twice = std::strlen(a[1]) * 2 + 1;
    // The first try uses the stack buffer, and a long value gets a second one with room for twice
    // its length. For 5119 bytes twice is 10239, so a failure stands; for 5120 it is 10241 and the
    // heap is used.
    if (!v && twice > static_cast<std::size_t>(kStackBuffer))
      v = converted(a[1], twice, value_buffer, value_heap);
    // Expat refuses a name given twice; a converted name that differs
    // from the one read may meet another, and then replaces its value.
    bool as_read = n && std::strcmp(n, a[0]) == 0;
    // A missing name or value gives -1. An unchanged name is unique because Expat has checked it,
    // so it can be appended at the tail without a search. Without a converter this is the path for
    // every attribute.
    int set = !n || !v ? -1
              : as_read ? xml_append_attribute(element, n, v, st->context, &tail)
                        : xmlSetAttribute(element, n, v, st->context);
    if (set != 0) st->error = "Conversion to LOCAL failed";
    // xmlSetAttribute does not know about tail and may have lengthened the list, so the end is
    // searched again before the next append relies on it.
    if (set == 0 && !as_read)
      for (tail = element->attrs; tail->next;) tail = tail->next;
  }
}

void XMLCALL on_end(void* data, const XML_Char*) {
  auto* st = static_cast<ParseState*>(data);
  flush(st);
  // A start that failed pushed nothing, yet its end tag can still arrive within the same piece of
  // input. The test keeps the temporary root in place, so top() has a valid entry.
  if (st->depth > 1) --st->depth;
}

void XMLCALL on_pi(void* data, const XML_Char* target, const XML_Char* text) {
  auto* st = static_cast<ParseState*>(data);
  flush(st);
  if (!name_reads_back(target)) {
    name_error(st);
    return;
  }
  // Target and data share one string with a blank between them: target "a" with data "b" gives "a
  // b", and without data the blank remains at the end, "a ".
  std::string joined = std::string(target ? target : "") + " " + (text ? text : "");
  char stack[kStackBuffer];
  std::vector<char> heap;
  const char* local = converted(joined.c_str(), joined.size() * 2 + 1, stack, heap);
  if (!local || !xmlNewNodeNs(4, local, top(st), st->context))
    st->error = "Conversion to LOCAL failed";
}

void XMLCALL on_text(void* data, const XML_Char* s, int length) {
  auto* st = static_cast<ParseState*>(data);
  // Expat hands over a line break as a call of its own, and it ends the current text node. "one",
  // a line break and "two" therefore become two data nodes, and the break itself is not stored.
  if (length == 1 && s[0] == '\n') {
    flush(st);
    return;
  }
  if (!st->pending) {
    // Blank pieces are dropped only while no text is pending, which removes indentation between
    // tags. Once a node has begun, blanks are kept, because Expat may split one line into several
    // calls, for example around an entity.
    bool blank = true;
    for (int i = 0; i < length && blank; ++i)
      blank = std::isspace(static_cast<unsigned char>(s[i])) != 0;
    if (blank) return;
    // The node is created empty and linked now, which fixes its place among the siblings. Its
    // content follows in flush().
    st->pending = xml_new_node(st->context, top(st), kXmlData, "", 0, "ParserCharData");
    if (!st->pending) {
      st->error = "Conversion to LOCAL failed";
      return;
    }
  }
  st->text.insert(st->text.end(), s, s + length);
}

void parser_error(XML_Parser parser, char* error) {
  if (!error) return;
  const int code = static_cast<int>(XML_GetErrorCode(parser));
  char message[64];
  const char* text = nullptr;
  if (code >= 1 && code <= 40) text = XML_ErrorString(static_cast<XML_Error>(code));
  if (!text) {
    std::snprintf(message, sizeof message, "unknown parser error message %d", code);
    text = message;
  }
  // The length given is XML_PARSE_ERROR_MAX, so a caller's error buffer must have at least that
  // many bytes.
  std::snprintf(error, XML_PARSE_ERROR_MAX, "Line: %d;Col: %d; %s",
                static_cast<int>(XML_GetCurrentLineNumber(parser)),
                static_cast<int>(XML_GetCurrentColumnNumber(parser)), text);
}

// Moves SOURCE to START + CONSUMED.
void reposition(XmlInputSource* source, long start, long consumed) {
  if (source->canSeek()) {
    source->seek(start + consumed);
    return;
  }
  source->seek(0);
  char skip[4096];
  // Skips forward by reading, in pieces of at most 4096 bytes: 10000 bytes take 4096, 4096 and
  // 1808 when the reads are full. Short reads just add rounds, and the end of the input stops the
  // loop.
  for (long left = start + consumed; left > 0;) {
    long n = source->read(skip, left < 4096 ? left : 4096);
    if (n <= 0) break;
    left -= n;
  }
}

// One document from TEXT (a buffer) or SOURCE.
XmlNode* parse(const char* text, int length, XmlInputSource* source, char* error,
               XmlContext* context) {
  if (error) error[0] = '\0';
  if (!context || (!source && (!text || length < 0))) return nullptr;
  XmlReportSession reports;
  const XML_Memory_Handling_Suite memory = {parser_malloc, parser_realloc, parser_free};
  // A null encoding leaves the choice to the document itself. A null separator turns Expat's
  // namespace processing off, so a name such as "p:x" reaches the handlers with its prefix.
  XML_Parser parser = XML_ParserCreate_MM(nullptr, &memory, nullptr);
  if (!parser) return nullptr;
#ifdef QOR_EXPAT_REPARSE_DEFERRAL
  // Tokens are parsed as soon as they are complete, so that the byte index
  // at the end of the document is exact.
  XML_SetReparseDeferralEnabled(parser, XML_FALSE);
#endif
  ParseState st{};
  st.parser = parser;
  st.context = context;
  // This temporary root gathers the top-level nodes, so that processing instructions beside the
  // document element become its siblings. It is removed before the result is returned.
  XmlNode* root = xmlNewElement(nullptr, "NULL", context);
  if (!root) {
    XML_ParserFree(parser);
    return nullptr;
  }
  st.stack[st.depth++] = root;
  XML_SetUserData(parser, &st);
  XML_SetElementHandler(parser, on_start, on_end);
  XML_SetCharacterDataHandler(parser, on_text);
  XML_SetProcessingInstructionHandler(parser, on_pi);

  bool failed = false;
  const long start = source ? source->tell() : 0;
  for (bool final = false; !final;) {
    XML_Status status;
    if (source) {
      void* buffer = XML_GetBuffer(parser, static_cast<int>(kPiece));
      if (!buffer) {
        failed = true;
        if (error) std::snprintf(error, XML_PARSE_ERROR_MAX, "%s", "out of memory");
        break;
      }
      long n = source->read(static_cast<char*>(buffer), kPiece);
      // A read error counts as the end of input. Expat then gets an empty final piece and itself
      // reports a document that is still incomplete.
      if (n < 0) n = 0;
      final = n == 0;
      status = XML_ParseBuffer(parser, static_cast<int>(n), final);
    } else {
      final = true;
      status = XML_Parse(parser, text, length, XML_TRUE);
    }
    if (status == XML_STATUS_ERROR && st.error) break;  // stopped by a handler
    if (status == XML_STATUS_ERROR) {
      // Junk after the document element is no failure here, so several documents can follow one
      // another in a source. The byte index marks where the junk starts, and the source is set
      // there for the next read.
      if (XML_GetErrorCode(parser) == XML_ERROR_JUNK_AFTER_DOC_ELEMENT) {
        // The document has ended: what follows is the caller's.
        if (source) reposition(source, start, static_cast<long>(XML_GetCurrentByteIndex(parser)));
        flush(&st);
        final = true;
      } else {
        parser_error(parser, error);
        failed = true;
        break;
      }
    }
    if (st.error) break;
  }
  // Has to come before the test of st.error, since converting the last text can itself fail. It
  // also has to precede the deletion of the tree that owns the pending node.
  flush(&st);
  if (st.error && !failed) {
    if (error) std::snprintf(error, XML_PARSE_ERROR_MAX, "%s", st.error);
    failed = true;
  }
  XML_ParserFree(parser);
  XmlNode* first = nullptr;
  if (!failed) {
    first = xmlGetFChild(root);
    // The children leave the temporary root before it is deleted, otherwise the returned nodes
    // would go with it. After a failure they stay attached and are deleted along with it, and the
    // result is null.
    if (first) xmlMoveListDetach(first, nullptr, nullptr);
  }
  xmlDeleteList(root, context);
  return first;
}

}  // namespace

XmlInputSource::~XmlInputSource() = default;
XmlOutput::~XmlOutput() = default;

long XmlStreamSource::read(char* buffer, long size) {
  long n = sread(buffer, size, stream_);
  // Errors are folded into 0, the same value as the end of the stream, so callers need to test for
  // only one kind of end.
  return n < 0 ? 0 : n;
}
long XmlStreamSource::write(const char* buffer, long length) {
  return swrite(buffer, length, stream_);
}
long XmlStreamSource::tell() { return stell(stream_); }
bool XmlStreamSource::seek(long position) { return sseek(stream_, position, SEEK_SET) >= 0; }
// False for a null stream and for channel streams, which makes reposition() skip by reading
// instead.
bool XmlStreamSource::canSeek() { return stream_ && !(stream_->flags & SF_CHANNEL); }

long XmlMemorySink::read(char* buffer, long size) {
  long left = size_ - position_;
  long n = size < left ? size : left;
  if (n <= 0) return 0;
  std::memcpy(buffer, start_ + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

// Stores what still fits but counts and reports the full length, so a full area does not stop the
// writer and total() ends as the size needed. With 2 bytes left and 5 written, 2 are copied and
// the total grows by 5.
long XmlMemorySink::write(const char* buffer, long length) {
  if (length <= 0) return 0;
  long left = size_ - position_;
  long n = length < left ? length : left;
  if (n > 0) {
    std::memcpy(start_ + position_, buffer, static_cast<std::size_t>(n));
    position_ += n;
  }
  total_ += length;
  return length;
}

bool XmlMemorySink::seek(long position) {
  // The position just behind the last byte is allowed: a read there gives 0 and a write copies
  // nothing.
  if (position < 0 || position > size_) return false;
  position_ = position;
  return true;
}

XmlNode* xmlParseBuffer(const char* text, int length, char* error, XmlContext* context) {
  return parse(text, length, nullptr, error, context);
}
XmlNode* xmlParseSource(XmlInputSource* source, char* error, XmlContext* context) {
  if (!source) return nullptr;
  return parse(nullptr, 0, source, error, context);
}
XmlNode* xmlReadFromStream(STREAM* stream, char* error, XmlContext* context) {
  // Passes a null converter explicitly, so this call resets g_converter and the text stays in
  // UTF-8, whatever an earlier call had set.
  return xmlReadFromStreamConv(stream, error, context, nullptr);
}
XmlNode* xmlParseBufferConv(const char* text, int length, char* error, XmlContext* context,
                            XmlConverter converter) {
  g_converter = converter;
  return xmlParseBuffer(text, length, error, context);
}
XmlNode* xmlParseBufferConv(const char* text, int length, char* error, XmlContext* context,
                            XmlConverter converter, void*, void*) {
  return xmlParseBufferConv(text, length, error, context, converter);
}
XmlNode* xmlParseSourceConv(XmlInputSource* source, char* error, XmlContext* context,
                            XmlConverter converter) {
  g_converter = converter;
  return xmlParseSource(source, error, context);
}
XmlNode* xmlParseSourceConv(XmlInputSource* source, char* error, XmlContext* context,
                            XmlConverter converter, void*, void*) {
  return xmlParseSourceConv(source, error, context, converter);
}
XmlNode* xmlReadFromStreamConv(STREAM* stream, char* error, XmlContext* context,
                               XmlConverter converter) {
  if (!stream) return nullptr;
  g_converter = converter;
  XmlStreamSource source(stream);
  return xmlParseSource(&source, error, context);
}
