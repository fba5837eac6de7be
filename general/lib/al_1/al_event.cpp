// Events: codes, the pools of events and parameters, the event text built
// from the message catalog, and the report.
#include "al_event.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "al_alloc.h"
#include "al_event_int.h"
#include "al_init.h"
#include "al_log.h"
#include "al_log_internal.h"
#include "al_logenv.h"
#include "al_porting.h"
#include "al_textinf.h"

// Builds events from fixed pools, turns them into text and hands that text to the platform's
// reporter. A caller makes parameters with ev_param or ev_param_text, passes them to ev_new, and
// gives the event to ev_text, ev_text_copy or ev_report, which release it with its parameters. For
// the text, append_event fetches the message, lets expand put in the parameters the message names,
// and appends the rest. The slots, the text area and the last built text are process-wide, so
// pointers to them hold only until the release or the next build.
struct EvParam {
  int type;
  bool in_use;
  union {
    const void* pointer;
    double d;
    long l;
    unsigned long ul;
    int i;
    unsigned u;
    const char* text;
    aEvent* event;
  } value;
};

namespace {

aEvent g_events[EV_POOL_EVENTS];
EvParam g_params[EV_POOL_PARAMS];
// Handed out by ev_new when the pool is full. It lies outside g_events, so ev_add_param refuses it
// and ev_free leaves it alone, while ev_text can still turn it into a message.
aEvent g_no_free_marker = {EV_KIND_NO_FREE, 0, 0, {}, {}};

// The report's text area: type-7 texts the module formats.
char* g_area = nullptr;
std::size_t g_area_used = 0;

// The text last built.
std::string g_text;

bool g_reporting = false;
bool g_exit_hook = true;
// Set only when al_add_emergency returned 0, so a repeated ev_start does not register the hook
// twice but does retry after a failure.
bool g_exit_hook_registered = false;
bool g_mail_done = false;
EvMessageSource g_message_source = nullptr;
EvEventLogSink g_event_log_sink = nullptr;

// Events nested as parameters are printed to this depth; deeper ones (and
// an event that holds itself) give a fixed text.
constexpr int kMaxNesting = 8;

// The area is created on first use and again after area_free. If mal_malloc gives null,
// ev_param_text makes parameters with a null text, and the next call tries again.
void area_alloc() {
  if (g_area) return;
  g_area =
      static_cast<char*>(mal_malloc(static_cast<long>(EV_TEXT_AREA), "general/lib/al_1/al_evin@245",
                                    MAL_FREEABLE | MAL_BASE1, 0, nullptr));
  g_area_used = 0;
}

void area_free() {
  if (g_area) mal_free(g_area, "general/lib/al_1/al_evin@245");
  g_area = nullptr;
  g_area_used = 0;
}

void release_param(EvParam* p) {
  if (!p || !p->in_use) return;
  if ((p->type == EV_PT_EVENT || p->type == EV_PT_EVENT2) && p->value.event &&
      p->value.event != &g_no_free_marker) {
    aEvent* nested = p->value.event;
    // Cleared before ev_free, which calls back into this function for the nested event's
    // parameters; a cycle that leads back to this slot then finds no event left to follow.
    p->value.event = nullptr;
    ev_free(nested);
  }
  p->in_use = false;
  p->type = EV_PT_FREE;
}

bool is_pool_event(const aEvent* e) { return e >= g_events && e < g_events + EV_POOL_EVENTS; }

void append_format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append_format(std::string& out, const char* format, ...) {
  char buffer[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  out += buffer;
}

// A format from a message text is used only when it is one conversion that
// fits the parameter's type, with at most three-digit width and precision;
// anything else (several conversions, "%n", "*", a huge width) falls back to
// the type's default form. CONVERSIONS lists the letters allowed.
bool format_fits(const char* format, const char* conversions, const char* lengths) {
  // Walks the format in printf order: flags, width, precision, length letters, conversion. "%-8.3f
  // kg" passes for a double, while "%d" fails for a long, whose length letters must be "l".
  const char* p = format;
  while (*p && *p != '%') ++p;
  if (*p != '%') return false;
  ++p;
  while (*p && std::strchr("-+ #0", *p)) ++p;
  int digits = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p, ++digits;
  if (digits > 3) return false;
  if (*p == '.') {
    ++p;
    digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p, ++digits;
    if (digits > 3) return false;
  }
  const char* length_start = p;
  while (*p && std::strchr("hlLqjzt", *p)) ++p;
  std::string length(length_start, p);
  if (length != lengths) return false;
  // The end of the string must be tested first, since strchr also finds the terminating NUL and
  // would accept a format without a conversion letter.
  if (!*p || !std::strchr(conversions, *p)) return false;
  ++p;
  for (; *p; ++p)
    if (*p == '%') {
      // After the conversion only doubled percent signs may follow, so "%d%%" passes. A second
      // conversion would read an argument that append_param does not pass.
      if (p[1] != '%') return false;
      ++p;
    }
  return true;
}

void append_event(std::string& out, aEvent* event, int depth);

void append_param(std::string& out, const EvParam* p, const char* format, int depth) {
  int type = p ? p->type : EV_PT_FREE;
  switch (type) {
    case EV_PT_FREE:
      out += "Unsupported paramType EV_PT_FREE";
      return;
    case EV_PT_POINTER:
      if (format && format_fits(format, "p", ""))
        append_format(out, format, p->value.pointer);
      else
        append_format(out, "%p", p->value.pointer);
      return;
    case EV_PT_DOUBLE:
      if (format && (format_fits(format, "feEgGaA", "") || format_fits(format, "feEgGaA", "l")))
        append_format(out, format, p->value.d);
      else
        append_format(out, "%f", p->value.d);
      return;
    case EV_PT_LONG:
      if (format && format_fits(format, "dixXo", "l"))
        append_format(out, format, p->value.l);
      else
        append_format(out, "%ld", p->value.l);
      return;
    case EV_PT_ULONG:
      if (format && format_fits(format, "uxXo", "l"))
        append_format(out, format, p->value.ul);
      else
        append_format(out, "%lu", p->value.ul);
      return;
    case EV_PT_INT:
      if (format && format_fits(format, "dixXoc", ""))
        append_format(out, format, p->value.i);
      else
        append_format(out, "%d", p->value.i);
      return;
    case EV_PT_UINT:
      if (format && format_fits(format, "uxXo", ""))
        append_format(out, format, p->value.u);
      else
        append_format(out, "%u", p->value.u);
      return;
    case EV_PT_TEXT:
      if (!p->value.text)
        out += "(NULLSTR)";
      else if (format && format_fits(format, "s", ""))
        append_format(out, format, p->value.text);
      else
        out += p->value.text;
      return;
    case EV_PT_DATA:
      out += p->value.pointer ? "Data not implemented" : "(NULLDATA)";
      return;
    case EV_PT_EVENT:
    case EV_PT_EVENT2:
      append_event(out, p->value.event, depth + 1);
      return;
    default:
      append_format(out, "Unknown param type %d", type);
      return;
  }
}

// The message of CODE from the language text file EV_<letters> of the
// user's language: every line whose key is the code, joined by newlines.
bool catalog_message(long code, std::string& message) {
  char code_text[16];
  ev_code_text(code, code_text, sizeof code_text);
  if (g_message_source) {
    const char* m = g_message_source(code);
    if (!m) return false;
    message = m;
    return true;
  }
  char base[16];
  // The first three letters pick the file and the whole code text is the key: code 125789999 gives
  // the base EV_LIB and the key LIB9999.
  std::snprintf(base, sizeof base, "EV_%3.3s", code_text);
  struct Lookup {
    const char* key;
    std::string* message;
    bool found;
  } lookup = {code_text, &message, false};
  const AlUserEnv* user = al_user_env();
  int language = user && user->language ? user->language : '2';
  hashtext(
      base, language,
      [](const char* key, const char* text, void* data) {
        auto* l = static_cast<Lookup*>(data);
        if (std::strcmp(key, l->key) != 0) return 0;
        if (l->found) *l->message += "\n";
        *l->message += text;
        l->found = true;
        return 0;
      },
      &lookup);
  return lookup.found;
}

// Expands MESSAGE with EVENT's parameters into OUT, marking those it uses.
void expand(std::string& out, const char* message, aEvent* event, int depth) {
  // Placeholders are $n with an optional (format), $0 for the event code, ${spec} for
  // msgvar_expand, and $$ for a dollar sign. With the int 7 and the text "ab" as parameters, "$2:
  // $1(%03d)" gives "ab: 007".
  const char* p = message;
  while (*p) {
    if (*p != '$') {
      out += *p++;
      continue;
    }
    ++p;
    if (*p == '\0') break;
    if (*p == '$') {
      out += '$';
      ++p;
    } else if (std::isdigit(static_cast<unsigned char>(*p))) {
      long n = 0;
      while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Digits stop counting once n reaches 100000, so a long run cannot overflow: "$1234567"
        // yields 123456, still far above any parameter count.
        if (n < 100000) n = n * 10 + (*p - '0');
        ++p;
      }
      std::string format;
      bool has_format = false;
      if (*p == '(') {
        const char* close = std::strchr(p + 1, ')');
        if (close) {
          format.assign(p + 1, close);
          has_format = true;
          p = close + 1;
        }
      }
      if (n == 0) {
        if (!(has_format && format == "-")) {
          char code_text[16];
          out += ev_code_text(event->code, code_text, sizeof code_text);
        }
      } else if (n > event->count) {
        // A reference beyond the attached parameters stays visible: "$3" with two parameters
        // prints "$3?".
        append_format(out, "$%d?", static_cast<int>(n));
      } else {
        // Marked even when the format is "-", so "$2(-)" hides parameter 2 altogether: nothing is
        // printed here and append_event does not add it at the end.
        event->used[n - 1] = true;
        if (!(has_format && format == "-"))
          append_param(out, event->params[n - 1], has_format ? format.c_str() : nullptr, depth);
      }
    } else if (*p == '{') {
      const char* close = std::strchr(p + 1, '}');
      if (!close) {
        out += *p++;
        continue;
      }
      std::string spec(p + 1, close);
      p = close + 1;
      char value[4096];
      out += msgvar_expand(value, sizeof value, spec.c_str());
    } else {
      out += *p++;
    }
  }
}

void append_event(std::string& out, aEvent* event, int depth) {
  if (!event) {
    out += "NULL aEvent";
    return;
  }
  if (event->kind == EV_KIND_FREE) {
    out += "Event already free";
    return;
  }
  if (event->kind == EV_KIND_NO_FREE) {
    append_format(out, "No free aEvent (%d used)", EV_POOL_EVENTS);
    return;
  }
  if (event->kind != EV_KIND_USED) {
    append_format(out, "Invalid aEvent type %d", event->kind);
    return;
  }
  if (depth > kMaxNesting) {
    out += "(event nested too deeply)";
    return;
  }
  // Built apart from out, so that the space rule below looks at this event's own text and not at
  // what an outer event already wrote.
  std::string text;
  std::string message;
  if (event->code != 0) {
    if (catalog_message(event->code, message)) {
      expand(text, message.c_str(), event, depth);
    } else {
      char code_text[16];
      append_format(text, "%s: Message not found.", ev_code_text(event->code, code_text, 16));
    }
  }
  for (int i = 0; i < event->count; ++i) {
    // Only parameters the message did not name are added, after a space unless the text is empty
    // or ends in a newline. "File $1" with the parameters "a" and 5 becomes "File a 5".
    if (event->used[i]) continue;
    if (!text.empty() && text.back() != '\n') text += ' ';
    append_param(text, event->params[i], nullptr, depth);
  }
  out += text;
}

// Resets the slots directly instead of walking from events to their parameters. Counts left in the
// events are wiped when ev_new clears a slot for its next use.
void exit_hook(long) {
  for (aEvent& e : g_events) e.kind = EV_KIND_FREE;
  for (EvParam& p : g_params) p = EvParam{};
}

}  // namespace

// ---- Event codes ----------------------------------------------------------------------

long ev_code_value(const char* text) {
  if (!text || std::strlen(text) != 7) return -1;
  long v = 0;
  for (int i = 0; i < 3; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '@' && (c < 'A' || c > 'Z')) return -1;
    // Each letter is a base-32 digit, with "@" as 0. In "LIB9999" the letters are 12, 9 and 2, so
    // v becomes (12 * 32 + 9) * 32 + 2 = 12578 and the result is 125789999.
    v = v * 32 + (c - 64);
  }
  long digits = 0;
  for (int i = 3; i < 7; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    digits = digits * 10 + (text[i] - '0');
  }
  return v * 10000 + digits;
}

char* ev_code_text(long code, char* buffer, std::size_t size) {
  return msgvar_event_code(buffer, size, code);
}

// Uses the same letter arithmetic as ev_code_value, so a code divided by 10000 is its category:
// "LIB" gives 12578.
long ev_category_value(const char* text) {
  if (!text || std::strlen(text) != 3) return -1;
  long v = 0;
  for (int i = 0; i < 3; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '@' && (c < 'A' || c > 'Z')) return -1;
    v = v * 32 + (c - 64);
  }
  return v;
}

// ---- Pools ------------------------------------------------------------------------------------

aEvent* ev_new(long code, ...) {
  aEvent* event = nullptr;
  for (aEvent& e : g_events)
    if (e.kind == EV_KIND_FREE) {
      event = &e;
      break;
    }
  va_list ap;
  va_start(ap, code);
  if (!event) {
    // The listed parameters stay unattached: give them back.
    while (EvParam* p = va_arg(ap, EvParam*)) release_param(p);
    va_end(ap);
    return &g_no_free_marker;
  }
  area_alloc();
  *event = aEvent{};
  event->kind = EV_KIND_USED;
  event->code = code;
  // Once EV_MAX_PARAMS are attached, ev_add_param refuses the next one; it is released at once,
  // since no event would give it back.
  while (EvParam* p = va_arg(ap, EvParam*))
    if (ev_add_param(event, p) != 0) release_param(p);
  va_end(ap);
  return event;
}

EvParam* ev_param(int type, ...) {
  if (type < EV_PT_POINTER || type > EV_PT_EVENT2) return nullptr;
  EvParam* param = nullptr;
  for (EvParam& p : g_params)
    if (!p.in_use) {
      param = &p;
      break;
    }
  if (!param) return nullptr;
  va_list ap;
  va_start(ap, type);
  param->type = type;
  param->in_use = true;
  switch (type) {
    case EV_PT_POINTER:
      param->value.pointer = va_arg(ap, const void*);
      break;
    case EV_PT_DOUBLE:
      param->value.d = va_arg(ap, double);
      break;
    case EV_PT_LONG:
      param->value.l = va_arg(ap, long);
      break;
    case EV_PT_ULONG:
      param->value.ul = va_arg(ap, unsigned long);
      break;
    case EV_PT_INT:
      param->value.i = va_arg(ap, int);
      break;
    case EV_PT_UINT:
      param->value.u = va_arg(ap, unsigned);
      break;
    case EV_PT_TEXT:
      param->value.text = va_arg(ap, const char*);
      break;
    case EV_PT_DATA:
      param->value.pointer = va_arg(ap, const void*);
      break;
    default:
      param->value.event = va_arg(ap, aEvent*);
      break;
  }
  va_end(ap);
  return param;
}

// ev_param keeps only the pointer, so the text must outlive this call; it stays in g_area until
// ev_report or ev_text_copy frees the area.
EvParam* ev_param_text(const char* format, ...) {
  area_alloc();
  char* slot = nullptr;
  if (g_area && g_area_used < EV_TEXT_AREA) {
    slot = g_area + g_area_used;
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(slot, EV_TEXT_AREA - g_area_used, format, ap);
    va_end(ap);
    if (n < 0) slot[0] = '\0', n = 0;
    std::size_t kept = std::strlen(slot);
    // The NUL counts too: "abc" stored at offset 0 puts the next text at offset 4. A cut text
    // fills the area exactly; after that slot stays null and the parameter prints as "(NULLSTR)".
    g_area_used += kept + 1;
  }
  EvParam* p = ev_param(EV_PT_TEXT, static_cast<const char*>(slot));
  return p;
}

// On success the event owns the parameter and ev_free gives it back; on -1 it stays with the
// caller. The marker, released events and released parameters are refused.
int ev_add_param(aEvent* event, EvParam* param) {
  if (!event || !param || !is_pool_event(event) || event->kind != EV_KIND_USED || !param->in_use)
    return -1;
  if (event->count >= EV_MAX_PARAMS) return -1;
  event->params[event->count] = param;
  event->used[event->count] = false;
  ++event->count;
  return 0;
}

void ev_free(aEvent* event) {
  if (!event || !is_pool_event(event) || event->kind == EV_KIND_FREE) return;
  // Set before the parameters are released, so an event that holds itself, directly or through
  // others, meets the early return above instead of recursing without end.
  event->kind = EV_KIND_FREE;
  for (int i = 0; i < event->count; ++i) release_param(event->params[i]);
  event->count = 0;
}

int ev_events_in_use() {
  int n = 0;
  for (const aEvent& e : g_events) n += e.kind != EV_KIND_FREE;
  return n;
}

int ev_params_in_use() {
  int n = 0;
  for (const EvParam& p : g_params) n += p.in_use;
  return n;
}

// ---- Texts and reports
// ---------------------------------------------------------------------------

const char* ev_text(aEvent* event) {
  g_text.clear();
  append_event(g_text, event, 0);
  ev_free(event);
  return g_text.c_str();
}

// With position 5 the text "abcdef" arrives as "abcd" and a NUL. With a null buffer or position 0
// nothing is copied, but the event and the text area are still released.
char* ev_text_copy(std::size_t position, char* buffer, aEvent* event) {
  const char* text = ev_text(event);
  if (buffer && position > 0) {
    std::size_t n = std::strlen(text);
    if (n > position - 1) n = position - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
  }
  area_free();
  return buffer;
}

int ev_report(int level, aEvent* event, int* out) {
  if (g_reporting) {
    ev_free(event);
    if (out) *out = 0;
    return 0;
  }
  g_reporting = true;
  std::string text = ev_text(event);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  // Levels outside 0 to 2, negative ones included, count as errors (type 1).
  int type = level == 2 ? 2 : (level == 0 || level == 1) ? 4 : 1;
  int result = ev_sys_deliver(log_get_progname(), type, text.c_str());
  area_free();
  g_reporting = false;
  if (out) *out = result;
  return result;
}

// Has an effect only before the ev_start that registers the hook; a registered hook is not
// removed.
void ev_no_exit_hook() { g_exit_hook = false; }

void ev_start(const char* program) {
  al_init(program, 0);
  if (g_exit_hook && !g_exit_hook_registered) {
    g_exit_hook_registered = al_add_emergency(exit_hook) == 0;
  }
  exit_hook(0);
}

void log_mail_default() {
  if (log_state().file_mode) return;
  // 125789999 is LIB9999 in the encoding of ev_code_value. The list ends with a typed null because
  // ev_new reads EvParam pointers until it finds a null one.
  aEvent* e = ev_new(125789999L, ev_param(EV_PT_TEXT, "(default mail message)"),
                     static_cast<EvParam*>(nullptr));
  ev_report(4, e, nullptr);
}

void log_mail_at_exit(long) {
  if (!log_state().file_mode && !g_mail_done) log_mail_default();
}

void log_mark_mail_done() { g_mail_done = true; }

// ---- Seams and the fallback
// ------------------------------------------------------------------------

void ev_seam_set_messages(EvMessageSource source) { g_message_source = source; }
void ev_seam_set_event_log(EvEventLogSink sink) { g_event_log_sink = sink; }
void ev_seam_reload_library() { ev_sys_forget_library(); }

// Called by the platform's ev_sys_deliver when no catalog library takes the event. The sink
// returns nothing, so a delivery to it counts as success.
int ev_deliver_event_log(const char* source, int type, int category, unsigned long id,
                         const char* text) {
  if (g_event_log_sink) {
    g_event_log_sink(source, type, category, id, text);
    return 1;
  }
  return ev_sys_event_log(source, type, category, id, text);
}
