// The resource file grammar and the loading of the default files.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "al_env.h"
#include "al_envpath.h"
#include "al_log.h"
#include "al_resource_int.h"
#include "al_stream.h"
#include "al_user.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

enum class Line { kRead, kTooLong, kNul, kEnd };

// Reads one line without its newline into LINE (RES_LINE_MAX bytes at
// most). A longer line, or one with a NUL byte, is read to its end and
// refused whole: a part of it read as a line of its own could set any
// resource.
Line read_line(STREAM* s, char* line) {
  int c = sgetc(s);
  if (c < 0) return Line::kEnd;
  int n = 0;
  bool nul = false, too_long = false;
  for (; c >= 0 && c != '\n'; c = sgetc(s)) {
    if (c == 0) nul = true;
    if (n < RES_LINE_MAX)
      line[n++] = static_cast<char>(c);
    else
      too_long = true;
  }
  line[n] = '\0';
  return too_long ? Line::kTooLong : nul ? Line::kNul : Line::kRead;
}

}  // namespace

int res_load_file(const char* path, Resource* table, int open_flags, int insert_undefined) {
  if (!path) return -1;
  STREAM* s;
  if (path[0] == '@') {
    s = sopen(path + 1, "r", 0);
  } else {
    // The root's own opener: it knows the remote root and the landlord's
    // tree in tenant mode, and what OPEN_FLAGS ask of them.
    s = open_qor_file_mode("%s", "r", open_flags, path);
  }
  if (!s) return -1;
  if (res_tracing()) std::fprintf(stderr, "Loading %s\n", path);
  const char* cls = res_program_class();
  char line[RES_LINE_MAX + 1];
  int number = 0, count = 0;
  for (Line got; (got = read_line(s, line)) != Line::kEnd;) {
    ++number;
    if (got != Line::kRead) {
      log_mesg(__FILE__, __LINE__, "resource", LOG_KW_STDERR,
               got == Line::kTooLong ? "Line %d of %s is longer than %d characters (ignored)\n"
                                     : "Line %d of %s holds a NUL byte (ignored)\n",
               number, path, RES_LINE_MAX);
      continue;
    }
    char* p = line;
    while (blank(*p)) ++p;
    if (!*p || *p == '!' || *p == '#') continue;
    if (*p == '*' || *p == '.') ++p;
    char* colon = std::strchr(p, ':');
    if (!colon) {
      log_mesg(__FILE__, __LINE__, "resource", LOG_KW_STDERR, "Missing ':' at line %d of %s\n",
               number, path);
      continue;
    }
    *colon = '\0';
    char* name = p;
    char* sep = std::strpbrk(p, "*.");
    if (sep) {
      *sep = '\0';
      for (char* c = p; *c; ++c)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
      name = sep + 1;
      if (std::strcmp(p, cls)) {
        if (res_tracing()) std::fprintf(stderr, "Skip %s.%s\n", p, name);
        continue;
      }
    }
    if (!*name) {
      // A row without a name would end the table of undefined resources
      // and hide every one inserted after it.
      log_mesg(__FILE__, __LINE__, "resource", LOG_KW_STDERR,
               "Missing resource name at line %d of %s\n", number, path);
      continue;
    }
    char* value = colon + 1;
    while (blank(*value)) ++value;
    size_t n = std::strlen(value);
    while (n > 0 && blank(value[n - 1])) value[--n] = '\0';
    if (!*value) {
      const Resource* r = res_find(name, 0, table, 1);
      if (!r || !(r->flags & RES_EMPTY_OK)) {
        log_mesg(__FILE__, __LINE__, "resource", LOG_KW_STDERR, RES_MSG_UNEXEOL, number, path);
        continue;
      }
    }
    if (res_set_by_name(name, table, value, 1, insert_undefined, 0) == 0) ++count;
  }
  sclose(s);
  return count;
}

namespace {
void (*g_defaults_check)() = nullptr;
}  // namespace

void res_set_defaults_check(void (*check)()) { g_defaults_check = check; }

void load_default_resources(int insert_undefined) {
  static bool done = false;
  if (done) return;
  done = true;
  res_register_table(g_runtime_resources);
  res_register_table(g_user_resources);
  const char* prog = res_program_name();
  if (!prog) {
    log_mesg(__FILE__, __LINE__, "resource", LOG_KW_STDERR, "Program error: progname unknown");
    return;
  }
  res_load_file("lib/defaults/all", nullptr, 0, insert_undefined);
  std::string own = std::string("lib/defaults/") + prog;
  res_load_file(own.c_str(), nullptr, 0, insert_undefined);
  // Every sink of the reporter; the kind and errno bits stay the caller's,
  // or a message without sink bits would turn into a warning.
  if (g_res.enable_all_logs > 0)
    log_set_mask(log_get_mask() | LOG_KW_LOG | LOG_KW_STDERR | LOG_KW_STDOUT | LOG_KW_HOST);
  if (g_defaults_check) g_defaults_check();
}
