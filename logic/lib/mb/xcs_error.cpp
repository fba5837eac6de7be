// Error reporting of the whole character-set layer: the numbered texts,
// the error callback, exit-on-fatal and the XCSABORT error budget.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_log.h"
#include "al_system.h"
#include "xcs_int.h"

namespace {

// The position in this list is the error code, so inserting or moving a text renumbers the ones
// after it. Each text is also a printf format for the arguments the caller of xcs_error passes:
// changing a %s to %d here means changing the callers too. Entry 26, for instance, takes one
// string, the NLS locale name.
constexpr const char* kErrorTexts[XCS_ERROR_COUNT] = {
    "Error 0",
    "Set number 0 is reserved for ISO Latin 1.\n",
    "Illegal character value for set 0 (ISO Latin 1).\n",
    "Bad token: %s.\n",
    "syntax error.\n",
    "Bad escape character: %s.\n",
    "Bad character set specification.\n",
    "%s: Too many sort items.\n",
    "%s: Too many case items.\n",
    "%s: Too many digit items.\n",
    "%s: Too many space items.\n",
    "Bad allocation syntax\n",
    "Bad expression construct\n",
    "Bad header\n",
    "Bad allocation syntax error\n",
    "%d : bad set number; must be between 0 and %d\n",
    "set %d already used by %s\n",
    "Expression error\n",
    "Range 0x%x-0x%x overlaps 0x%x-0x%x (%s)\n",
    "Range 0x%x-0x%x overlaps 0x%x-0x%x after conversion (%s)\n",
    "*** Error at line %d:\n",
    "*** Error in %s:\n",
    "Write error %d\n",
    "Can't open %s\n",
    "Can't open or read %s\n",
    "Can't find XCS characterset '%s' for locale '%s'\n",
    "Can't set NLS locale '%s'\n",
    "Bad line in %s (%s)\n",
    "Can't find locale '%s' in %s\n",
    "Can't convert EXT character 0x%x\n",
    "Can't convert XCS character 0x%x\n",
    "Can't convert intrinsic character 0x%x (set %d)\n",
    "Error in locale '%s'\n",
    "Can't open or read %s\n",
    "Error at line %d of %s\n",
    "Seek error\n",
    "Set number %d referenced in %s not available in %s\n",
    "Bad set number: %d\n",
    "Illegal switch value: %d\n",
    "Partial multibyte character at end of string\n",
    "Incomplete multibyte character\n",
    "Target string (%d) not big enough (source %d)\n",
    "Incomplete multibyte string detected\n",
    "Scanner: %s\n",
    "Can't determine weight of character 0x%x\n",
    "Too many code features (>%d)\n",
    "Bad range\n",
    "Unexpected end of string detected during conversion\n",
    "Invalid internal factor: %d\n",
    "Invalid external factor: %d\n",
    "Characterset '%s' defined but empty (locale = '%s')\n",
    "Couldn't link shared memory\n",
    "IMPLEMENTATION ERROR (%s[%d])\n",
    "Database error %d while opening ttaad110 in company 000\n",
};

XcsErrorCallback g_callback = nullptr;

// The exit-on-fatal switches as pushed; the top one holds.
constexpr int kExitStackDepth = 16;
// Slots at and above g_exit_depth are stale, because a pop only lowers the depth.
int g_exit_stack[kExitStackDepth];
int g_exit_depth = 0;

// Set by the first xcs_error, which reads XCSABORT; a later change of the variable has no effect
// on this process.
bool g_abort_read = false;
long g_abort_left = 0;  // errors left before the abort; 0: no abort mode

// Pushes beyond the stack's room are counted but not kept: the deepest
// kept switch holds for them.
bool exit_on_fatal() {
  if (g_exit_depth <= 0) return false;
  // With a depth of 18, slot 15 answers.
  return g_exit_stack[(g_exit_depth < kExitStackDepth ? g_exit_depth : kExitStackDepth) - 1] != 0;
}

// Appends the formatted text to TEXT (SIZE bytes) from its current end.
void append(char* text, std::size_t size, const char* format, va_list args) {
  // Text that does not fit is cut, and a full buffer is left alone. The va_list is used up by the
  // call, so a caller may pass it on only once per va_start.
  std::size_t used = std::strlen(text);
  if (used + 1 < size) std::vsnprintf(text + used, size - used, format, args);
}

void append_line(char* text, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  append(text, size, format, args);
  va_end(args);
}

}  // namespace

// The fallback text holds no conversions, so xcs_error can format it whatever arguments came with
// an unknown code.
const char* xcs_error_text(int code) {
  return code >= 0 && code < XCS_ERROR_COUNT ? kErrorTexts[code] : "Unknown error code\n";
}

// Null removes the callback; errors then go to stderr, and an odd severity ends the process. The
// previous callback is returned so that a caller can put it back.
XcsErrorCallback xcs_set_error_callback(XcsErrorCallback callback) {
  XcsErrorCallback previous = g_callback;
  g_callback = callback;
  return previous;
}

XcsErrorCallback xcs_get_error_callback() { return g_callback; }

// Counting even the pushes that find no room keeps every push matched by its own pop.
void xcs_push_exit_on_fatal(int on) {
  if (g_exit_depth < kExitStackDepth) g_exit_stack[g_exit_depth] = on;
  ++g_exit_depth;
}

// A pop without a push is ignored, so the depth stays at 0 or above.
void xcs_pop_exit_on_fatal() {
  if (g_exit_depth > 0) --g_exit_depth;
}

void xcs_error(const char* function, int severity, int code, ...) {
  if (!g_abort_read) {
    // Set before the value is parsed and any warning logged, so a nested error would not parse it
    // again.
    g_abort_read = true;
    // A count and nothing else: "5x" or "1e3" would be read as another
    // budget than the one meant, so such a value is reported and not used.
    const char* budget = std::getenv("XCSABORT");
    long n = 0;
    if (budget && *budget) {
      char* end = nullptr;
      // strtol reports overflow through errno but does not clear it on success, so an old value
      // would make a good number look bad.
      errno = 0;
      n = std::strtol(budget, &end, 10);
      if (errno || end == budget || *end || n < 0) {
        log_mesg(__FILE__, __LINE__, "xcs_error", LOG_KW_WARNING,
                 "Bad number '%.32s' for XCSABORT (ignored)", budget);
        n = 0;
      }
    }
    g_abort_left = n;
  }

  char text[XCS_ERROR_TEXT_MAX + 1] = "";
  va_list args;
  va_start(args, code);
  // The callback is passed over only for severity 1 with exit-on-fatal on; that case must reach
  // the exit in the other branch.
  if (g_callback && !(severity == 1 && exit_on_fatal())) {
    const XcsLocale* current = XCScurrent_locale();
    // With no current locale, the name XCSsetlocale was last asked for is shown.
    const char* name = current ? current->name : xcs_message_locale_name();
    if (name)
      append_line(text, sizeof text, "(%s) ", name);
    else
      append_line(text, sizeof text, "(Unknown locale) ");
    if (function) append_line(text, sizeof text, "*** Error in %s:\n", function);
    append(text, sizeof text, xcs_error_text(code), args);
    g_callback(severity, text);
  } else {
    if (function) append_line(text, sizeof text, "*** Error in %s:\n", function);
    append(text, sizeof text, xcs_error_text(code), args);
    std::fputs(text, stderr);
    std::fflush(stderr);
    // An odd severity ends the process when nobody listens or when the switch demands it. The text
    // is flushed before this.
    if ((severity & 1) && (!g_callback || exit_on_fatal())) std::exit(1);
  }
  va_end(args);

  // With XCSABORT=3 the first two errors leave 2 and 1, and the third reaches 0 and aborts. A
  // budget of 0 fails the first test, so it never aborts. Errors count whatever their severity.
  if (g_abort_left > 0 && --g_abort_left == 0) {
    std::fprintf(stderr, "%s: xcs_error: aborting process...\n", log_get_progname());
    std::fflush(stderr);
    al_abort();
  }
}
