// The definition files of the explode: lib/fd<release>.<package> and
// lib/auditdef<release>, read into tables sorted by key.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_explode.h"
#include "al_explode_int.h"
#include "al_log.h"
#include "al_stream_int.h"

namespace {

// A definition file is read up to this size, its lines up to this length;
// a longer line is reported and skipped whole.
constexpr std::size_t kFileMax = 16u << 20;
// Also sizes the buffer for the expanded path list below, so a short line whose references expand
// beyond this is dropped as well.
constexpr std::size_t kLineMax = 8192;

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one, so callers must drop
// the blanks themselves.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return parts;
}

// The "\r" of a CRLF line end is stripped at the end only; left in place it would become part of
// the last path element.
std::string trimmed(const std::string& text) {
  std::size_t a = text.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  std::size_t b = text.find_last_not_of(" \t\r");
  return text.substr(a, b - a + 1);
}

}  // namespace

// A line reads "{users}keys:paths", or "{users}keys:company:paths" for audit. Each user is paired
// with each key: "{u1,u2}tc,td:/a" adds "{u1}tc", "{u2}tc", "{u1}td" and "{u2}td", all with one
// path index. The key spelling must match what lookup() builds, and the final sort is what its
// binary search relies on.
void explode_parse_definitions(const std::string& text, bool audit, const char* file,
                               std::vector<FnDefEntry>* entries, std::vector<std::string>* paths) {
  std::map<std::string, std::size_t> shared;  // equal paths share one copy
  // The map's size serves as the index, which holds because no path is stored twice.
  for (const std::string& line : *paths) shared.emplace(line, shared.size());
  std::size_t from = 0;
  int number = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    from = end + 1;
    // Counted before any line is skipped, so the reported number is the real position in the file.
    ++number;
    if (line.size() > kLineMax) {
      log_mesg(__FILE__, __LINE__, "init filedev", LOG_KW_LOG | LOG_KW_WARNING,
               "Line %d of %s is longer than %d characters (ignored)", number, file,
               static_cast<int>(kLineMax));
      continue;
    }
    // The expansion takes a C string and would stop at the zero byte, leaving a shortened path
    // list.
    if (line.find('\0') != std::string::npos) continue;
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> users;
    if (line[0] == '{') {
      std::size_t close = line.find('}');
      if (close == std::string::npos) continue;
      for (const std::string& u : split(line.substr(1, close - 1), ','))
        if (!trimmed(u).empty()) users.push_back(trimmed(u));
      line = line.substr(close + 1);
    }
    // Only the first ":" ends the keys; later ones separate path elements and stay in the rest.
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;  // a line needs a ":"
    std::string keys = line.substr(0, colon);
    std::string rest = line.substr(colon + 1);
    std::string company;
    if (audit) {
      std::size_t c = rest.find(':');
      if (c == std::string::npos) continue;
      // Compared as text with "%03d" or "*": company 7 is found under "007", not under "7".
      company = trimmed(rest.substr(0, c));
      rest = rest.substr(c + 1);
    }
    char expanded[kLineMax + 1];
    // "${DYN_PATH_ELEMS}" stays in the text and is reported in the result bits, since its value
    // can change later; entry_path() fills it in at each explode.
    int r = expand_path_vars(expanded, trimmed(rest).c_str(), sizeof expanded, 0, nullptr);
    if (!r) continue;
    auto it = shared.find(expanded);
    if (it == shared.end()) {
      // The size is read before the push, so it is the index the new path is about to get.
      it = shared.emplace(expanded, paths->size()).first;
      paths->push_back(expanded);
    }
    for (const std::string& k : split(keys, ',')) {
      std::string key = trimmed(k);
      if (key.empty()) continue;
      if (audit) key += "|" + company;
      auto add = [&](const std::string& full) {
        FnDefEntry e;
        e.key = full;
        e.path = it->second;
        e.dynamic = (r & EXPAND_DYN_KEPT) != 0;
        entries->push_back(std::move(e));
      };
      // Without users the plain key is added, which lookup() tries after the file user's own.
      if (users.empty()) add(key);
      for (const std::string& u : users) add("{" + u + "}" + key);
    }
  }
  // By key in byte order; of equal keys the first line stays first.
  std::stable_sort(entries->begin(), entries->end(),
                   [](const FnDefEntry& a, const FnDefEntry& b) { return a.key < b.key; });
}

// On failure the outputs stay empty, yet table_for() keeps the table, so the file is not tried
// again until explode_reset_tables().
void explode_load_table(const char* package, bool audit, std::string* host,
                        std::vector<FnDefEntry>* entries, std::vector<std::string>* paths) {
  char name[256];
  if (audit)
    al_snprintf(name, sizeof name, "lib/auditdef%s", get_release());
  else
    al_snprintf(name, sizeof name, "lib/fd%s.%s", get_release(), package);
  STREAM* s = open_qor_file_mode("%s", "r", QOR_FILE_LOCAL | QOR_FILE_NOERRMSG, name);
  if (!s) {
    // Saved at once because the calls below may change errno before it is reported and restored.
    int err = errno;
    // Found only under the remote root: the definitions are that host's.
    const char* rem = get_qor_rem();
    // With a host set, logical_candidate() hands the name to that host and never searches the
    // entries.
    if (!audit && rem && *rem) {
      *host = rem;
      return;
    }
    char full[1100];
    al_snprintf(full, sizeof full, "%s/%s", get_qor_root(0), name);
    log_mesg(__FILE__, __LINE__, "init filedev", 0, "Can not open '%s' error %d", full, err);
    errno = err;
    return;
  }
  std::string text;
  bool cut = false;
  char block[4096];
  for (;;) {
    long n = sread(block, sizeof block, s);
    if (n <= 0) break;
    // Tested before appending, so the text never exceeds the bound; the block that would cross it
    // is dropped whole.
    if (text.size() + static_cast<std::size_t>(n) > kFileMax) {
      log_mesg(__FILE__, __LINE__, "init filedev", LOG_KW_LOG | LOG_KW_WARNING,
               "The definition file %s is larger than %lu bytes; the rest is ignored", name,
               static_cast<unsigned long>(kFileMax));
      cut = true;
      break;
    }
    text.append(block, static_cast<std::size_t>(n));
    // A block that is not full is taken as the end of the file.
    if (n < static_cast<long>(sizeof block)) break;
  }
  sclose(s);
  // A last line cut by the size bound is no definition.
  if (cut) text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n'));
  explode_parse_definitions(text, audit, name, entries, paths);
}
