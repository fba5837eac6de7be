// The file-name explode: options, ";" alternatives, plain names with their
// references, and logical names through the definition files.
#include "al_explode.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_explode_int.h"
#include "al_log.h"
#include "al_logsys.h"
#include "al_resource.h"
#include "al_stream_int.h"
#include "al_user.h"

// The file user of the user module (al_file_user), which it installs
// before main: the explode sits below the user environment.
namespace {
const char* (*g_file_user)() = nullptr;
}  // namespace
void al_explode_set_file_user(const char* (*file_user)()) { g_file_user = file_user; }

namespace {

constexpr std::size_t kElementMax = 1024;

struct Kind {
  const char* name;
  int code;
};
constexpr Kind kKinds[] = {
    {"F_OBJ", FN_KIND_OBJ},   {"F_FORM", FN_KIND_FORM}, {"F_MENU", FN_KIND_MENU},
    {"F_BRDD", FN_KIND_BRDD}, {"F_SRC", FN_KIND_SRC},   {"F_AUD", FN_KIND_AUD},
    {"F_ADDF", FN_KIND_ADDF},
};

const char* kind_name(int code) {
  for (const Kind& k : kKinds)
    if (k.code == code) return k.name;
  return "";
}

// The kind whose "<kind>:" starts TEXT, 0 for none; *REST gets the name.
int match_kind(const char* text, const char** rest) {
  for (const Kind& k : kKinds) {
    std::size_t n = std::strlen(k.name);
    if (std::strncmp(text, k.name, n) == 0 && text[n] == ':') {
      *rest = text + n + 1;
      return k.code;
    }
  }
  return 0;
}

void trim_right(char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = '\0';
}

// The name with its logon password field masked, for reports and traces.
struct Shown {
  explicit Shown(const char* name) : text(stream_masked_name(name, buffer, sizeof buffer)) {}
  char buffer[1100];
  const char* text;
};

// A package code names a definition file: letters, digits, "_" and "-".
bool valid_package(const char* code, std::size_t n) {
  if (n == 0 || n > 31) return false;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(code[i]);
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  }
  return true;
}

// Reads the leading options of NAME into STATE; the offset of the
// alternatives, or -1 for an option whose value is refused.
long parse_options(ExplodeState* st, const char* name) {
  const char* p = name;
  while (*p == '{') {
    const char* close = std::strchr(p, '}');
    if (!close) break;
    std::string opt(p + 1, close);
    if (opt == "nolog") {
      st->options |= EXPLODE_NOLOG;
    } else if (opt == "nosyslog") {
      st->options |= EXPLODE_NOSYSLOG;
    } else if (opt == "nofdlog") {
      st->options |= EXPLODE_NOFDLOG;
    } else if (opt.compare(0, 8, "package=") == 0) {
      if (!valid_package(opt.c_str() + 8, opt.size() - 8)) return -1;
      std::memcpy(st->package, opt.c_str() + 8, opt.size() - 8 + 1);
    } else if (opt.compare(0, 5, "cnum=") == 0) {
      char* end = nullptr;
      errno = 0;
      long n = std::strtol(opt.c_str() + 5, &end, 10);
      if (end == opt.c_str() + 5 || *end || errno || n < -1 || n > 9999) return -1;
      st->company = static_cast<int>(n);
    } else {
      break;  // not an option: part of the name
    }
    p = close + 1;
  }
  return static_cast<long>(p - name);
}

int current_company(const ExplodeState* st) {
  return st->company >= 0 ? st->company : std::max<int>(0, g_res.compnr);
}

// ---- definition tables ----------------------------------------------------

}  // namespace

struct FnDefTable {
  std::string host;     // the host of a remote definition file, else empty
  std::string package;  // the package combination or package
  bool audit = false;
  bool loaded = false;
  std::vector<FnDefEntry> entries;  // sorted by key
  std::vector<std::string> paths;   // the expanded path lists, shared
};

namespace {

// The tables are shared by the threads that explode logical names; the
// lock covers loading them and the dynamic paths rebuilt in their entries.
std::recursive_mutex g_tables_lock;

std::vector<std::unique_ptr<FnDefTable>>& tables() {
  static std::vector<std::unique_ptr<FnDefTable>> list;
  return list;
}

FnDefTable* table_for(const char* package, bool audit) {
  std::string pkg = audit ? "" : (package && *package ? package : g_res.pacc);
  for (auto& t : tables())
    if (t->audit == audit && t->package == pkg) return t.get();
  auto t = std::make_unique<FnDefTable>();
  t->package = pkg;
  t->audit = audit;
  FnDefTable* table = t.get();
  tables().push_back(std::move(t));
  explode_load_table(table->package.c_str(), audit, &table->host, &table->entries, &table->paths);
  table->loaded = true;
  return table;
}

int find_key(const FnDefTable* table, const std::string& key) {
  auto it = std::lower_bound(table->entries.begin(), table->entries.end(), key,
                             [](const FnDefEntry& e, const std::string& k) { return e.key < k; });
  if (it == table->entries.end() || it->key != key) return -1;
  return static_cast<int>(it - table->entries.begin());
}

// The entry for P in the key fallback order, each key first for the file
// user; -1 when none.
int lookup(const FnDefTable* table, const std::string& p, bool with_company, int company) {
  std::vector<std::string> keys;
  if (with_company) {
    char ccc[16];
    al_snprintf(ccc, sizeof ccc, "%03d", company);
    for (const std::string& base : {p, p.substr(0, 5), p.substr(0, 2), std::string("*")}) {
      keys.push_back(base + "|" + ccc);
      keys.push_back(base + "|*");
    }
  } else {
    keys = {p, p.substr(0, 6), p.substr(0, 3)};
    if (p.size() > 1) {
      keys.push_back("?" + p.substr(1, 5));
      keys.push_back("?" + p.substr(1, 2));
    }
    keys.push_back(p.substr(0, 1));
    keys.push_back("*");
  }
  const char* user = g_file_user ? g_file_user() : nullptr;
  for (const std::string& k : keys) {
    if (k.empty()) continue;
    if (user && *user) {
      int i = find_key(table, "{" + std::string(user) + "}" + k);
      if (i >= 0) return i;
    }
    int i = find_key(table, k);
    if (i >= 0) return i;
  }
  return -1;
}

// The path list of ENTRY, with the dynamic path elements put in when the
// entry holds them; rebuilt only when the value changes.
const std::string& entry_path(FnDefTable* table, FnDefEntry& e) {
  const std::string& path = table->paths[e.path];
  if (!e.dynamic) return path;
  char elements[8192];
  if (!get_dynamic_path_elements(e.key.c_str(), elements, sizeof elements)) elements[0] = '\0';
  if (e.dyn_built && e.dyn_value == elements) return e.dyn_path;
  std::vector<char> out(path.size() * 8 + 8192);
  for (;;) {
    if (expand_dynamic_path(path.c_str(), elements, out.data(), out.size())) break;
    if (out.size() > (1u << 22)) {  // an absurd list: no elements rather than no end
      out[0] = '\0';
      break;
    }
    out.resize(out.size() * 4);
  }
  e.dyn_path = out.data();
  e.dyn_value = elements;
  e.dyn_built = true;
  al_debug_trace(1024, "init_path expanded path \"%s\" to dynamic path \"%s\"\n", path.c_str(),
                 e.dyn_path.c_str());
  return e.dyn_path;
}

// The next usable element of the entry's path into OUT: false at the end.
bool next_element(ExplodeState* st, std::string* out) {
  FnDefEntry& e = st->table->entries[static_cast<std::size_t>(st->entry)];
  const std::string& path = entry_path(st->table, e);
  while (st->element < path.size() || (st->element == 0 && path.empty())) {
    std::size_t start = st->element;
    std::size_t end = explode_element_end(path.c_str(), start);
    st->element = end < path.size() ? end + 1 : path.size() + 1;
    std::string el = path.substr(start, end - start);
    if (el.find("__SKIPDIR__") != std::string::npos) {
      al_debug_trace(1024, "    file_path skipped (%s)\n", el.c_str());
      continue;
    }
    std::string done;
    char ccc[16];
    al_snprintf(ccc, sizeof ccc, "%03d", current_company(st));
    for (char c : el) {
      if (c == '#')
        done += ccc;
      else
        done += c;
    }
    if (done.size() >= kElementMax) {
      al_debug_trace(1024,
                     "    file_path insuffient buffer space %lu left out of %lu while processing "
                     "%s;%s\n",
                     static_cast<unsigned long>(kElementMax),
                     static_cast<unsigned long>(done.size()), e.key.c_str(), path.c_str());
      st->element = path.size() + 1;
      return false;
    }
    if (done.empty()) continue;
    *out = done;
    return true;
  }
  return false;
}

// The name as the definition keys know it, with the suffix and debug mark
// the builder adds.
struct Built {
  std::string p;       // the key name
  std::string suffix;  // the language or debug suffix
  bool debug = false;  // a trailing ".dbg" was removed
};

bool build_name(int kind, const char* name, Built* b) {
  std::string n = name;
  if (kind == FN_KIND_FORM || kind == FN_KIND_MENU) {
    if (n.size() >= 16) {
      b->suffix = n.substr(n.size() - 1);
      n.pop_back();
    } else {
      b->suffix = "2";
    }
  } else if (kind == FN_KIND_OBJ && !n.empty() && n[0] == 'r') {
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".dbg") == 0) {
      n.resize(n.size() - 4);
      b->debug = true;
    }
    if (n.size() < 2) return false;
    b->suffix = n.substr(n.size() - 1);
    n.pop_back();
    n[0] = 'o';
  } else if (kind == FN_KIND_AUD && n.size() == 9) {
    n.erase(0, 1);
  }
  if (kind == FN_KIND_OBJ && (n.empty() || n[0] != 'o')) return false;
  if (kind == FN_KIND_ADDF && (n.empty() || n[0] != 'b')) return false;
  if (n.empty()) return false;
  b->p = n;
  return true;
}

std::string from4(const std::string& n) { return n.size() > 3 ? n.substr(3) : std::string(); }

// The local result for directory DIR.
std::string local_form(int kind, const Built& b, const char* dir, int company) {
  const std::string& n = b.p;
  std::string first6 = n.substr(0, 6);
  char buffer[4096];
  switch (kind) {
    case FN_KIND_OBJ:
      al_snprintf(buffer, sizeof buffer, "%s/%s%s/o%s%s%s", dir, first6.c_str(), b.suffix.c_str(),
                  from4(n).c_str(), b.suffix.c_str(), b.debug ? ".dbg" : "");
      break;
    case FN_KIND_FORM:
    case FN_KIND_MENU:
      al_snprintf(buffer, sizeof buffer, "%s/%s%s/%c%s%s", dir, first6.c_str(), b.suffix.c_str(),
                  n[0], from4(n).c_str(), b.suffix.c_str());
      break;
    case FN_KIND_ADDF:
      al_snprintf(buffer, sizeof buffer, "%s/%s%s/b%s", dir, first6.c_str(), b.suffix.c_str(),
                  from4(n).c_str());
      break;
    case FN_KIND_SRC:
      al_snprintf(buffer, sizeof buffer, "%s/%s/%c%s", dir, first6.c_str(), n[0], from4(n).c_str());
      break;
    case FN_KIND_BRDD:
      al_snprintf(buffer, sizeof buffer, "%s/%s/%s", dir, first6.c_str(), n.c_str());
      break;
    case FN_KIND_AUD:
      al_snprintf(buffer, sizeof buffer, "%s/a%.5s/a%s%03d.inf", dir, n.c_str(), n.c_str(),
                  company);
      break;
    default:
      return std::string();
  }
  return buffer;
}

// The remote form, exploded again on the host: PREFIX ("host!") in front.
std::string remote_form(int kind, const char* name, const Built& b, const char* prefix,
                        const char* package, int company) {
  char buffer[4096];
  if (kind == FN_KIND_AUD)
    al_snprintf(buffer, sizeof buffer, "%s{cnum=%d}F_AUD:%s", prefix, company, name);
  else if (kind == FN_KIND_FORM || kind == FN_KIND_MENU)
    al_snprintf(buffer, sizeof buffer, "%s{package=%s}%s:%-*s%s", prefix, package, kind_name(kind),
                15, b.p.c_str(), b.suffix.c_str());
  else
    al_snprintf(buffer, sizeof buffer, "%s{package=%s}%s:%s", prefix, package, kind_name(kind),
                name);
  return buffer;
}

// The next candidate of the current logical alternative into RESULT.
bool logical_candidate(ExplodeState* st, std::string* result) {
  std::lock_guard<std::recursive_mutex> hold(g_tables_lock);
  const char* name = st->alternative;
  int kind = st->kind;
  ++st->counter;
  // A name with a separator is a path already: its one candidate.
  if (std::strpbrk(name, "/\\")) {
    if (st->counter > 1) return false;
    *result = name;
    return true;
  }
  // A module name is a file name inside its directory: one holding ".."
  // would climb out of the directories the definitions name.
  if (std::strstr(name, "..")) {
    errno = EINVAL;
    return false;
  }
  Built b;
  if (!build_name(kind, name, &b)) {
    errno = ESRCH;
    return false;
  }
  bool first_only = kind == FN_KIND_BRDD || kind == FN_KIND_AUD;
  if (st->counter > 1 && first_only) return false;
  int company = current_company(st);
  if (st->counter == 1) {
    st->table = table_for(st->package, kind == FN_KIND_AUD);
    FnDefTable* t = st->table;
    if (!t->host.empty()) {  // the definitions live on that host
      st->entry = -1;
      *result = remote_form(kind, name, b, (t->host + "!").c_str(), t->package.c_str(), company);
      return true;
    }
    st->entry = lookup(t, b.p, kind == FN_KIND_AUD, company);
    st->element = 0;
    if (st->entry < 0) {
      errno = ESRCH;
      return false;
    }
  }
  if (st->entry < 0) return false;
  std::string dir;
  if (!next_element(st, &dir)) return false;
  const char* bang = std::strchr(dir.c_str(), '!');
  if (bang && (kind == FN_KIND_AUD || bang[1] == '\0')) {
    *result = remote_form(kind, name, b, dir.c_str(), st->table->package.c_str(), company);
    return true;
  }
  *result = local_form(kind, b, dir.c_str(), company);
  return true;
}

// Takes the next alternative of NAME into STATE: false when none is left.
bool next_alternative(ExplodeState* st, const char* name) {
  std::size_t length = std::strlen(name);
  while (st->list_pos <= length) {
    const char* start = name + st->list_pos;
    const char* end = std::strchr(start, ';');
    std::size_t n = end ? static_cast<std::size_t>(end - start) : std::strlen(start);
    st->list_pos = end ? st->list_pos + n + 1 : length + 1;
    if (n >= sizeof st->alternative) {  // a cut name would name another file
      errno = ENAMETOOLONG;
      continue;
    }
    std::memcpy(st->alternative, start, n);
    st->alternative[n] = '\0';
    trim_right(st->alternative);
    if (!st->alternative[0]) continue;
    st->kind = 0;
    st->host[0] = '\0';
    st->counter = 0;
    st->entry = -1;
    st->element = 0;
    const char* colon = std::strchr(st->alternative, ':');
    if (colon) {
      const char* text = st->alternative;
      const char* bang = std::strchr(text, '!');
      if (bang && bang < colon) text = bang + 1;
      const char* rest = nullptr;
      int kind = match_kind(text, &rest);
      if (kind) {
        if (text != st->alternative) {
          std::size_t h = static_cast<std::size_t>(text - 1 - st->alternative);
          if (h >= sizeof st->host) h = sizeof st->host - 1;
          std::memcpy(st->host, st->alternative, h);
          st->host[h] = '\0';
        }
        st->kind = kind;
        st->kind_matched = 1;
        std::memmove(st->alternative, rest, std::strlen(rest) + 1);
        trim_right(st->alternative);
      }
    }
    st->pending = 1;
    return true;
  }
  return false;
}

bool silent_error(int err, const char* last) {
  if (err == 0 || err == ESRCH || err == ENOENT || err == EEXIST) return true;
  if (err == EACCES && *last) {
    al_stat_t sb;
    return al_stat64(last, &sb) == 0 && (sb.st_mode & S_IFMT) == S_IFDIR;
  }
  return false;
}

}  // namespace

int _explode_fname(ExplodeState* st, const char* name, const char* context, char* out,
                   std::size_t size, int next) {
  int caller_errno = errno;
  if (!st || !name || !out || size == 0) {
    errno = EINVAL;
    return 0;
  }
  if (!context) context = "_explode_fname";
  bool refused = false;
  if (!next || !st->started) {
    std::memset(st, 0, sizeof *st);
    st->started = 1;
    st->company = -1;
    st->entry = -1;
    long at = parse_options(st, name);
    st->options |= EXPLODE_INIT;
    if (at < 0) {
      refused = true;
      st->list_pos = std::strlen(name) + 1;
    } else {
      st->list_start = st->list_pos = static_cast<std::size_t>(at);
    }
  }
  int err = refused ? EINVAL : caller_errno;
  while (!refused) {
    if (!st->pending) {
      errno = err;
      bool more = next_alternative(st, name);
      err = errno;
      if (!more) break;
    }
    std::string candidate;
    bool got = false;
    if (st->kind) {
      if (st->host[0]) {
        // A logical name on another host is exploded there.
        if (st->counter++ == 0) {
          candidate = std::string(st->host) + "!" + kind_name(st->kind) + ":" + st->alternative;
          got = true;
        }
      } else {
        errno = err;
        got = logical_candidate(st, &candidate);
        if (!got) err = errno;
      }
      if (!got) {
        st->pending = 0;
        continue;
      }
    } else {
      st->pending = 0;
      char expanded[1024];
      int flags = (st->options & EXPLODE_KEEP_TENANT) ? EXPAND_KEEP_TENANT : 0;
      int r = expand_path_vars(expanded, st->alternative, sizeof expanded, flags, nullptr);
      st->expand_flags = r;
      if (!r) {
        err = ENOENT;
        continue;
      }
      candidate = expanded;
    }
    if (candidate.size() >= size || candidate.size() >= sizeof st->last) {
      // A buffer that overflows ends this alternative's list.
      st->pending = 0;
      err = ENAMETOOLONG;
      continue;
    }
    std::memcpy(st->last, candidate.c_str(), candidate.size() + 1);
    std::memcpy(out, candidate.c_str(), candidate.size() + 1);
    {
      Shown shown(out);
      al_debug_trace(1024, "    _explode :(%s)\n", shown.text);
    }
    stream_set_errno(0);
    return 1;
  }
  // Every alternative is used up.
  if (!(st->options & EXPLODE_NOLOG)) {
    Shown shown_name(name);
    Shown shown_last(st->last);
    if (silent_error(err, st->last)) {
      if (st->kind_matched && !(st->options & EXPLODE_NOFDLOG))
        log_mesg(__FILE__, __LINE__, context, 0,
                 "\nNo definition in definition file for %s(%s, %s)", context, shown_name.text,
                 shown_last.text);
    } else if (!(st->options & EXPLODE_NOSYSLOG)) {
      log_mesg(__FILE__, __LINE__, context, 0, "\nError during %s(%s, %s)", context,
               shown_name.text, shown_last.text);
    }
  }
  errno = err;
  return 0;
}

int explode_audit(int company, const char* name, char* out, std::size_t size) {
  if (!name || !out || !size) return 0;
  std::string logical = "{cnum=" + std::to_string(company) + "}F_AUD:" + name;
  ExplodeState st;
  std::memset(&st, 0, sizeof st);
  std::vector<char> candidate(size);
  int found = 0;
  for (int next = 0;
       _explode_fname(&st, logical.c_str(), "explode_audit", candidate.data(), size, next);
       next = 1) {
    std::memcpy(out, candidate.data(), std::strlen(candidate.data()) + 1);
    found = 1;
  }
  return found;
}

void explode_reset_tables() {
  std::lock_guard<std::recursive_mutex> hold(g_tables_lock);
  tables().clear();
  explode_forget_cache();
}

// ---- the streams' hook --------------------------------------------------------

namespace {

// The state of the last name the streams asked for, so that asking for
// candidate 0, 1, 2 ... in turn goes on where the last call stopped.
struct HookCache {
  bool valid;
  int next_index;
  char name[4096];
  char context[64];
  ExplodeState state;
};
thread_local HookCache g_cache;
thread_local int g_depth = 0;

}  // namespace

// A state that went on with a table now gone must start again.
void explode_forget_cache() { g_cache.valid = false; }

namespace {

struct Depth {
  Depth() { ++g_depth; }
  ~Depth() { --g_depth; }
};

bool run_to(ExplodeState* st, int* next_index, const char* name, const char* context, int index,
            char* out, std::size_t size) {
  while (*next_index <= index) {
    if (!_explode_fname(st, name, context, out, size, *next_index > 0)) return false;
    ++*next_index;
  }
  return true;
}

}  // namespace

bool explode_candidate(const char* name, const char* context, int index, char* out,
                       std::size_t size) {
  if (!name || index < 0 || !out || !size) return false;
  Depth depth;
  if (!context) context = "_explode_fname";
  // An explode inside an explode (reading a definition file) keeps its own
  // state.
  if (g_depth > 1 || std::strlen(name) >= sizeof g_cache.name ||
      std::strlen(context) >= sizeof g_cache.context) {
    auto st = std::make_unique<ExplodeState>();
    std::memset(st.get(), 0, sizeof *st);
    int next_index = 0;
    return run_to(st.get(), &next_index, name, context, index, out, size);
  }
  HookCache& c = g_cache;
  if (!c.valid || index < c.next_index || std::strcmp(c.name, name) != 0 ||
      std::strcmp(c.context, context) != 0) {
    std::memset(&c.state, 0, sizeof c.state);
    c.next_index = 0;
    std::strcpy(c.name, name);
    std::strcpy(c.context, context);
    c.valid = true;
  }
  if (!run_to(&c.state, &c.next_index, name, context, index, out, size)) {
    c.valid = false;
    return false;
  }
  return true;
}

// The streams reach the explode through stream_explode_candidate, installed
// here before main; the runtime's link keeps this file in every program
// (al_keep_stream_explode), as the streams' direct call did.
namespace {
[[maybe_unused]] const bool g_stream_explode_installed = (stream_install_explode(explode_candidate), true);
}  // namespace
extern "C" void al_keep_stream_explode() {}
