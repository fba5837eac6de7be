// The converters between the documents' UTF-8 and the trees' XCS text, with
// detailed reports of the characters that had to be replaced, and the
// entry points that parse and write with them.
#include <cstring>
#include <vector>

#include "al_log.h"
#include "mbxlate.h"
#include "utf_format.h"
#include "xcs_ctype.h"
#include "xmlio.h"
#include "xmlobj_int.h"

namespace {

// The reports cut a text into parts of this many characters, and the buffers for one part are
// sized from it, so a new value also has to suit the 256-byte XCS buffer in report_replacements.
constexpr int kPart = 64;
// Renderings of one 64-character part: at most 22 bytes per character.
constexpr int kRendering = kPart * 22 + 1;

// Read only by xmlXcsToUtf8Converter; the UTF-8 to XCS direction reports its replacements whatever
// this says.
bool g_quiet = false;

// The reports of replaced characters are bounded per parse (or per
// conversion outside one): the first few records, then one record with
// the count of the characters left out. Without the bound a text of
// emoji writes a record per character and pushes the log history out.
constexpr int kReportRecords = 8;
// DEPTH counts the open begin/end pairs, WRITTEN the records spent from kReportRecords, and
// LEFT_OUT the single characters that found the budget used up.
struct ReportBudget {
  int depth = 0;
  int written = 0;
  long left_out = 0;
};
ReportBudget g_budget;

// A true result has already spent one record, so ask only right before writing one. Part records
// and character records draw on the same eight.
bool may_report() {
  if (g_budget.written >= kReportRecords) return false;
  ++g_budget.written;
  return true;
}

// The rendering of IN (UNITS code units) by FORMAT into OUT; its length.
template <typename Unit, typename Fn>
int render(Fn format, const Unit* in, int units, char* out) {
  MbxlateControl c{units, -1, kRendering, 0, 0, 0};
  int n = format(in, out, &c);
  if (n == -2) return kRendering;  // cannot happen for a part, but stays in the buffer
  // On other failures the length comes from the capacity field, which then holds what was
  // produced; a field still at kRendering was never updated and counts as nothing.
  return n < 0 ? (c.capacity < kRendering ? c.capacity : 0) : n;
}
int render_utf8(const char* in, int bytes, char* out) {
  return render(FormatUtf8Characters, in, bytes, out);
}
int render_utf16(const char16_t* in, int units, char* out) {
  return render(FormatUtf16Characters, reinterpret_cast<const unsigned short*>(in), units, out);
}
int render_xcs(const char* in, int bytes, char* out) {
  return render(FormatXcsCharacters, in, bytes, out);
}

// CHARS characters of IN (BYTES bytes) to XCS: the result; the bytes
// consumed and produced go to *CONSUMED and *PRODUCED.
int to_xcs(const char* in, int bytes, int chars, char* out, int size, int* consumed,
           int* produced) {
  MbxlateControl c{bytes, chars, size, 0, 0, 0};
  // The installed error handler is taken out for this one call and put back right after it, so the
  // caller's setting survives the probing conversions.
  XcsConversionErrorHandler saved = XcsSetConversionErrorHandler(nullptr);
  int r = MbxlateUtf8ToXcs(in, out, &c);
  XcsSetConversionErrorHandler(saved);
  *consumed = c.consumed;
  *produced = c.capacity > 0 ? c.capacity : 0;
  return r;
}
// Like to_xcs, but UNITS and *PRODUCED count UTF-16 code units, so a character outside the basic
// plane takes two.
int to_utf16(const char* in, int bytes, int chars, char16_t* out, int units, int* produced) {
  MbxlateControl c{bytes, chars, units, 0, 0, 0};
  XcsConversionErrorHandler saved = XcsSetConversionErrorHandler(nullptr);
  int r = MbxlateUtf8ToUtf16(in, out, &c);
  XcsSetConversionErrorHandler(saved);
  *produced = c.capacity > 0 ? c.capacity : 0;
  return r;
}

void warn(const char* function, const char* format, ...) __attribute__((format(printf, 2, 3)));
void warn(const char* function, const char* format, ...) {
  char text[4 * kRendering + 512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes through "%s" because it can contain document characters, and a percent
  // sign among them must not be read as a format.
  log_mesg(__FILE__, __LINE__, function, LOG_KW_WARNING, "%s", text);
}

// Reports the characters of a run that did not convert, halving it.
void find_characters(const char* in, int bytes, int chars, unsigned first, unsigned part,
                     unsigned parts) {
  if (chars <= 0 || bytes <= 0) return;
  // The recursion ends at a single character, which is converted again to both encodings so that
  // the record can show all three forms.
  if (chars == 1) {
    char16_t units[4] = {};
    int n16 = 0;
    to_utf16(in, bytes, 1, units, 2, &n16);
    char xcs[16];
    int consumed, produced;
    to_xcs(in, bytes, 1, xcs, sizeof xcs, &consumed, &produced);
    unsigned cp = units[0];
    // A surrogate pair is joined to its code point for the U+ notation: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (n16 == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF)
      cp = 0x10000 + ((units[0] - 0xD800u) << 10) + (units[1] - 0xDC00u);
    // Past the budget the character is only counted; xml_reports_end writes the total.
    if (!may_report()) {
      ++g_budget.left_out;
      return;
    }
    static char r8[kRendering], r16[kRendering], rx[kRendering];
    int l8 = render_utf8(in, consumed > 0 ? consumed : bytes, r8);
    int l16 = render_utf16(units, n16, r16);
    int lx = render_xcs(xcs, produced, rx);
    warn("LogReplacements",
         "Could not map one Utf8 character to XCS\n"
         "Utf8,  character %u in part %u of %u: \"%.*s\"\n"
         "Utf16, character %u in part %u of %u: \"%.*s\" (Unicode character U+%04X)\n"
         "Xcs,   character %u in part %u of %u: \"%.*s\" (replacement character)",
         first, part, parts, l8, r8, first, part, parts, l16, r16, cp, first, part, parts, lx, rx);
    return;
  }
  // Only halves that return -3 are searched further, so a part of 64 characters reaches a single
  // one after six halvings and sound stretches cost one conversion each.
  const int half = chars / 2;
  std::vector<char> out(static_cast<std::size_t>(half) * 4 + 8);
  int consumed, produced;
  // This conversion is needed even when the first half is sound: the bytes it consumed tell where
  // the second half starts, as UTF-8 characters differ in length.
  if (to_xcs(in, bytes, half, out.data(), static_cast<int>(out.size()), &consumed, &produced) == -3)
    find_characters(in, consumed, half, first, part, parts);
  // The second half takes the odd character: 5 characters split into 2 and 3, and with FIRST 1 the
  // second half is numbered from 3.
  const int rest = chars - half;
  out.assign(static_cast<std::size_t>(rest) * 4 + 8, '\0');
  int consumed2;
  if (to_xcs(in + consumed, bytes - consumed, rest, out.data(), static_cast<int>(out.size()),
             &consumed2, &produced) == -3)
    find_characters(in + consumed, consumed2, rest, first + static_cast<unsigned>(half), part,
                    parts);
}

void report_replacements(const char* in, int bytes, int chars) {
  // Rounded up, so 130 characters make (130 + 63) / 64 = 3 parts, the last with 2 characters.
  const unsigned parts = static_cast<unsigned>((chars + kPart - 1) / kPart);
  static char r8[kRendering], r16[kRendering], rx[kRendering];
  for (unsigned part = 1; part <= parts && bytes > 0; ++part) {
    char16_t utf16[kPart];
    int n16 = 0;
    to_utf16(in, bytes, kPart, utf16, kPart, &n16);
    char xcs[256];
    int consumed, produced;
    int r = to_xcs(in, bytes, kPart, xcs, sizeof xcs, &consumed, &produced);
    // Without progress the next round would only convert the same bytes again.
    if (consumed <= 0) break;
    if (may_report()) {
      int l8 = render_utf8(in, consumed, r8);
      int l16 = render_utf16(utf16, n16, r16);
      int lx = render_xcs(xcs, produced, rx);
      warn("LogReplacements",
           "Could not map at least one Utf8 character to XCS\n"
           "Utf8,  part %u of %u: \"%.*s\"\n"
           "Utf16, part %u of %u: \"%.*s\"\n"
           "Xcs,   part %u of %u: \"%.*s\"",
           part, parts, l8, r8, part, parts, l16, r16, part, parts, lx, rx);
    }
    if (r == -3) {
      // The characters of this part.
      MbxlateControl count{consumed, -1, 0, 0, 0, 0};
      // Two units per character leave room for a part made up of surrogate pairs. The conversion
      // is run for its character count, since the last part can hold fewer than kPart.
      char16_t scratch[kPart * 2];
      count.capacity = kPart * 2;
      MbxlateUtf8ToUtf16(in, scratch, &count);
      find_characters(in, consumed, count.converted, 1, part, parts);
    }
    in += consumed;
    bytes -= consumed;
  }
}

// The conversion hook of the character-set layer over OUT.
int normalize(char* out, int length, int size) {
  int needed = 0;
  int r = xcs_external_convert(out, length, size, &needed);
  if (r == -2)
    warn("xmlUtf8ToXcsConverter",
         "Could not Normalize due to buffer overflow (max size %d, needed %d)", size, needed);
  return r;
}

}  // namespace

void xml_set_quiet_conversion(bool on) { g_quiet = on; }

// Sessions nest: only the outermost begin clears the counters, so conversions inside one parse
// share a single budget.
void xml_reports_begin() {
  if (g_budget.depth++ == 0) g_budget.written = 0, g_budget.left_out = 0;
}

void xml_reports_end() {
  // An end without a begin leaves the depth at zero instead of taking it negative, and an inner
  // end leaves the summary to the outermost one.
  if (g_budget.depth == 0 || --g_budget.depth > 0 || g_budget.left_out == 0) return;
  // Written without asking may_report, because characters are left out only after the budget is
  // spent.
  warn("LogReplacements",
       "Could not map %ld more Utf8 characters to XCS; they are not reported one by one",
       g_budget.left_out);
  g_budget.left_out = 0;
}

// Returns -1 for a null pointer or a size below 1, and passes on -1 and -2 from the conversion
// without running the hook. After -3 the replacements are reported, the hook still runs, and -3 is
// returned whatever the hook answers.
int xmlUtf8ToXcsConverter(char* out, const char* in, int size) {
  if (!out || !in || size <= 0) return -1;
  XmlReportSession session;
  const int bytes = static_cast<int>(std::strlen(in));
  MbxlateControl c{bytes, -1, size, 0, 0, 0};
  XcsConversionErrorHandler saved = XcsSetConversionErrorHandler(nullptr);
  int r = MbxlateUtf8ToXcs(in, out, &c);
  XcsSetConversionErrorHandler(saved);
  if (r == -1 || r == -2) return r;
  if (r >= 0) return normalize(out, r, size);
  report_replacements(in, bytes, c.converted);
  normalize(out, size, size);
  return -3;
}

// Quiet mode takes out the error handler for the call and drops the warning, but the result is the
// same: the caller still gets -3 when characters could not be mapped.
int xmlXcsToUtf8Converter(char* out, const char* in, int size) {
  if (!out || !in || size <= 0) return -1;
  MbxlateControl c{static_cast<int>(std::strlen(in)), -1, size, MBXLATE_MODIFIED_UTF8, 0, 0};
  XcsConversionErrorHandler saved = nullptr;
  if (g_quiet) saved = XcsSetConversionErrorHandler(nullptr);
  int r = MbxlateXcsToUtf8(in, out, &c);
  if (g_quiet) XcsSetConversionErrorHandler(saved);
  if (r == -3 && !g_quiet)
    warn("xmlXcsToUtf8Converter", "Could not map one or more characters to UTF8\n(from %s)", in);
  return r;
}

XmlNode* xmlReadXcsFromStream(STREAM* stream, char* error, XmlContext* context) {
  return xmlReadFromStreamConv(stream, error, context, xmlUtf8ToXcsConverter);
}
// The two trailing pointers are accepted and ignored; the call is the same as the three-argument
// form.
XmlNode* xmlReadXcsFromStream(STREAM* stream, char* error, XmlContext* context, void*, void*) {
  return xmlReadXcsFromStream(stream, error, context);
}
XmlNode* xmlParseXcsBuffer(const char* text, int length, char* error, XmlContext* context) {
  return xmlParseBufferConv(text, length, error, context, xmlUtf8ToXcsConverter);
}
XmlNode* xmlParseXcsBuffer(const char* text, int length, char* error, XmlContext* context, void*,
                           void*) {
  return xmlParseXcsBuffer(text, length, error, context);
}
// Writing uses the opposite converter to reading, so g_quiet has its effect here and not in the
// parse functions.
int xmlWriteXcsToStream(STREAM* stream, XmlNode* first, XmlNode* last, int indent) {
  return xmlWriteToStream(stream, first, last, indent, xmlXcsToUtf8Converter);
}
