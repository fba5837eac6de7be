// The event configuration (lib/evconf.ini): the default filter, the
// [OUTPUT] filters that apply to this program and user, and the selection
// of filters for an event. Its messages go to standard output.
#include <strings.h>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "al_event.h"
#include "al_init.h"
#include "al_logenv.h"
#include "al_porting.h"

namespace {

// Indexed by level number, from least to most severe; filters compare these numbers.
constexpr const char* kLevelNames[] = {"DEBUG", "INFO", "WARNING", "ERROR", "FATAL"};
// Indexed by destination id, which is also the bit position in dest_bits, so the order must match
// the EV_DEST values.
constexpr const char* kDestNames[] = {"null", "default", "defscreen", "deflog",
                                      "log",  "screen",  "file",      "command"};
// The dash is left out because event ranges use it. The dot does separate, so a list item cannot
// contain one.
constexpr const char* kSeparators = "\t ,;.";

EvCnfFilter g_default;
EvCnfFilter g_filters[EVCNF_MAX_FILTERS];
int g_filter_count = 0;
// Filled by EvCnfCheck and valid until the next check or the next evcnf_read_output. It holds
// indexes, so its entries depend on g_filters staying unchanged.
int g_selected[EVCNF_MAX_FILTERS + 1];  // index into g_filters, -1 the default
int g_selected_count = 0;
int g_default_level = EV_LEVEL_WARNING;
EvCnfHook g_hook = nullptr;
EvCnfReader g_reader = nullptr;
EvCnfPrinter g_printer = nullptr;
std::string g_program_seam, g_user_seam;
bool g_names_seam = false;

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats one message and hands it to the printer that was set, or to standard output. Text beyond
// 2047 characters is cut.
void say(const char* format, ...) {
  char text[2048];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (g_printer)
    g_printer(text);
  else
    std::fputs(text, stdout);
}

// A setting is read whole, however long: the buffer grows until the value
// fits (a reader fills all but the last byte when it cuts). Past this size
// the setting counts as too long.
constexpr std::size_t kSettingMax = 1 << 20;
bool g_too_long = false;  // a setting read since the flag was cleared did not fit

std::string setting(const char* section, const char* key) {
  for (std::size_t size = 2048;; size *= 2) {
    std::string value(size, '\0');
    if (g_reader)
      g_reader(section, key, value.data(), size);
    else
      evconf_read_setting(section, key, value.data(), size);
    value[size - 1] = '\0';
    const std::size_t n = std::strlen(value.c_str());
    // A value that fills the buffer up to its last byte may have been cut, so it is read again at
    // twice the size. Only a shorter one is known to be whole, which makes the longest accepted
    // value kSettingMax - 2 characters.
    if (n < size - 1) return value.substr(0, n);
    if (size >= kSettingMax) {
      say("[%s]: %s is longer than %d characters\n", section, key,
          static_cast<int>(kSettingMax - 2));
      // An empty string alone would look like a missing setting; the flag lets read_filter tell
      // the two apart.
      g_too_long = true;
      return "";
    }
  }
}

// The items of a list; EXCLUDE says whether it began with "!".
std::vector<std::string> list_items(const std::string& text, bool* exclude) {
  // Leading separators are skipped before looking for the "!", so " !a, b" is an excluding list of
  // "a" and "b". A "!" further on stays part of its item.
  std::size_t i = 0;
  while (i < text.size() && std::strchr(kSeparators, text[i])) ++i;
  *exclude = i < text.size() && text[i] == '!';
  if (*exclude) ++i;
  std::vector<std::string> items;
  std::string item;
  for (; i < text.size(); ++i) {
    if (std::strchr(kSeparators, text[i])) {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += text[i];
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

bool same_text(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// An empty list applies to everyone; else NAME must be in it (or, for an
// excluding list, not in it).
bool list_applies(const std::string& text, const std::string& name) {
  bool exclude = false;
  std::vector<std::string> items = list_items(text, &exclude);
  // A list with nothing but "!" or separators also counts as empty and applies.
  if (items.empty()) return true;
  bool found = false;
  for (const std::string& item : items) found = found || same_text(item, name);
  // Listed and including, or not listed and excluding, gives true.
  return found != exclude;
}

// Trailing digits and dots are removed, so "tool6.2" is matched as "tool" and a filter need not
// name the version. Names set through the seam are shortened in the same way.
std::string program_name() {
  std::string name = g_names_seam ? g_program_seam : al_program_name();
  while (!name.empty() &&
         (std::isdigit(static_cast<unsigned char>(name.back())) || name.back() == '.'))
    name.pop_back();
  return name;
}

std::string user_name() {
  if (g_names_seam) return g_user_seam;
  const AlUserEnv* user = al_user_env();
  return user && user->user_name ? user->user_name : "";
}

void copy_name(char* out, std::size_t size, const std::string& text) {
  std::snprintf(out, size, "%s", text.c_str());
}

// Gaps in the numbering are allowed: missing or overlong records are skipped and the rest are
// stored without holes, so record_count can be less than the highest number used.
void read_records(EvCnfFilter* f, const char* section) {
  f->record_count = 0;
  for (int i = 1; i <= EVCNF_MAX_RECORDS; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "record%1d", i);
    std::string text = setting(section, key);
    if (text.empty()) continue;
    // A record is used as it is written or not at all.
    if (text.size() >= sizeof f->records[0]) {
      say("[%s]: %s is longer than %d characters (skipped)\n", section, key,
          static_cast<int>(sizeof f->records[0] - 1));
      continue;
    }
    copy_name(f->records[f->record_count++], sizeof f->records[0], text);
  }
}

// Keeps range_count equal to the size of ranges; in_ranges relies on the count.
void add_range(EvCnfFilter* f, long from, long to) {
  f->ranges.push_back({from, to});
  f->range_count = static_cast<int>(f->ranges.size());
}

// Turns the event list into code ranges; a leading "!" makes them exclusions. Invalid items are
// reported and skipped. If none is left, the range list stays empty, so an including filter
// matches no event and an excluding one matches any code.
void read_events(EvCnfFilter* f) {
  bool exclude = false;
  std::vector<std::string> items = list_items(setting(f->section, "event"), &exclude);
  f->include = !exclude;
  const char* in_ex = exclude ? "ex" : "in";
  if (items.empty()) {
    // No event list means the whole range of codes.
    add_range(f, 0, 0x7FFFFFFFL);
    return;
  }
  for (const std::string& item : items) {
    std::size_t dash = item.find('-');
    // Three characters without a dash name a whole category. A code is category * 10000 + number,
    // so category 12 covers 120000 to 129999.
    if (dash == std::string::npos && item.size() == 3) {
      long category = ev_category_value(item.c_str());
      if (category < 0) {
        say("[%s]: Invalid category '%s' skipped.\n", f->section, item.c_str());
        continue;
      }
      say("%sclude category '%s'\n", in_ex, item.c_str());
      add_range(f, category * 10000, category * 10000 + 9999);
      continue;
    }
    std::string first = item.substr(0, dash);
    long from = ev_code_value(first.c_str());
    if (from < 0) {
      say("[%s]: Invalid event id '%s' skipped.\n", f->section, first.c_str());
      continue;
    }
    long to = from;
    if (dash != std::string::npos) {
      std::string second = item.substr(dash + 1);
      to = ev_code_value(second.c_str());
      if (to < 0) {
        say("Invalid (to-)event id '%s' skipped.\n", second.c_str());
        continue;
      }
      // Both ends must share a category, as otherwise the range would take in codes of other
      // categories between them.
      if (to / 10000 != from / 10000) {
        say("[%s]: 2nd category is %-3.3s, must also be %-3.3s\n", f->section, second.c_str(),
            first.c_str());
        continue;
      }
      // The end must be strictly higher; a single event is written without a dash.
      if (to % 10000 <= from % 10000) {
        say("[%s]: 2nd number (%d) must be higher than 1th (%d)\n", f->section,
            static_cast<int>(to % 10000), static_cast<int>(from % 10000));
        continue;
      }
    }
    say("%sclude event(s) '%s'\n", in_ex, item.c_str());
    add_range(f, from, to);
  }
}

void add_dest(EvCnfFilter* f, int id) {
  if (f->dest_count >= EVCNF_MAX_DESTS) return;
  f->dests[f->dest_count].id = id;
  copy_name(f->dests[f->dest_count].name, sizeof f->dests[0].name, kDestNames[id]);
  ++f->dest_count;
  // The bit lets read_dests recognise a repeated destination without searching the array.
  f->dest_bits |= 1u << id;
}

void read_dests(EvCnfFilter* f) {
  bool exclude = false;
  for (const std::string& item : list_items(setting(f->section, "dest"), &exclude)) {
    int id = evcnf_dest_id(item.c_str());
    if (id < 0) {
      say("[%s]: Invalid destination '%s' (skipped)\n", f->section, item.c_str());
    } else if (f->dest_bits & (1u << id)) {
      say("[%s]: Duplicate destination '%s' (skipped)\n", f->section, item.c_str());
    } else if (id == EV_DEST_NULL && f->dest_count > 0) {
      say("[%s]: Destination 'null' ignored\n", f->section);
    } else {
      add_dest(f, id);
    }
  }
  if (f->dest_count == 0) add_dest(f, EV_DEST_DEFAULT);
}

// Reads filter SECTION into F; false when it does not apply here.
bool read_filter(EvCnfFilter* f, const std::string& section) {
  *f = EvCnfFilter{};
  // A cut name would name another section.
  if (section.size() >= sizeof f->section) {
    // The name is shortened in the message so that a very long one still leaves room for the rest.
    say("[OUTPUT]: filter name '%.40s...' is longer than %d characters (skipped)\n",
        section.c_str(), static_cast<int>(sizeof f->section - 1));
    return false;
  }
  copy_name(f->section, sizeof f->section, section);
  // Cleared before the first setting of this filter is read and tested after the last, so it
  // reports on this filter alone.
  g_too_long = false;
  std::string program = program_name(), user = user_name();
  // Tested before the other settings, so a filter meant for another program or user is not scanned
  // further.
  if (!list_applies(setting(f->section, "prog"), program)) {
    say("[%s] is not applicable for '%s'\n", f->section, program.c_str());
    return false;
  }
  if (!list_applies(setting(f->section, "user"), user)) {
    say("[%s] is not applicable for '%s'\n", f->section, user.c_str());
    return false;
  }
  say("%s: Now scanning filter [%s]:\n", program.c_str(), f->section);
  std::string level = setting(f->section, "level");
  // A missing or unreadable level falls back to g_default_level, so evcnf_init has to run before
  // evcnf_read_output.
  f->level = evcnf_parse_level(level.c_str(), g_default_level);
  if (!level.empty()) {
    say("Found level %s:\n", level.c_str());
    say("level %s translated to %s\n", level.c_str(), kLevelNames[f->level]);
  }
  read_events(f);
  read_dests(f);
  read_records(f, f->section);
  // A filter with a setting too long to hold is not applied in part.
  if (g_too_long) {
    // The test has to cover "prog" and "user" too: an overlong list comes back empty, which
    // list_applies takes as applying to everyone.
    say("[%s] is not used\n", f->section);
    *f = EvCnfFilter{};
    return false;
  }
  return true;
}

bool in_ranges(const EvCnfFilter& f, long code) {
  // Both ends of a range belong to it.
  for (int i = 0; i < f.range_count; ++i)
    if (code >= f.ranges[i].from && code <= f.ranges[i].to) return true;
  return false;
}

}  // namespace

const char* evcnf_level_name(int level) {
  return level >= 0 && level <= EV_LEVEL_FATAL ? kLevelNames[level] : nullptr;
}

// Accepts a number or the start of a level name in any case: "warn" gives WARNING and "e" gives
// ERROR. Null, blank or unknown text gives FALLBACK.
int evcnf_parse_level(const char* text, int fallback) {
  if (!text) return fallback;
  while (*text == ' ' || *text == '\t') ++text;
  if (!*text) return fallback;
  const char* p = text;
  if (*p == '-' || *p == '+') ++p;
  if (std::isdigit(static_cast<unsigned char>(*p))) {
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    while (*end == ' ' || *end == '\t') ++end;
    // Anything but blanks after the number makes the text invalid, so "2x" gives FALLBACK.
    if (*end) return fallback;
    // Out-of-range numbers are clamped, not refused: "-3" gives 0. The result can therefore index
    // kLevelNames.
    return n < 0 ? 0 : n > EV_LEVEL_FATAL ? EV_LEVEL_FATAL : static_cast<int>(n);
  }
  std::size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  for (int level = 0; level <= EV_LEVEL_FATAL; ++level)
    if (n <= std::strlen(kLevelNames[level]) && strncasecmp(kLevelNames[level], text, n) == 0)
      return level;
  return fallback;
}

// The whole name must match, apart from case; unlike level names, a shortened one gives -1.
int evcnf_dest_id(const char* name) {
  if (!name) return -1;
  for (int id = 0; id <= EV_DEST_COMMAND; ++id)
    if (same_text(name, kDestNames[id])) return id;
  return -1;
}

const char* evcnf_dest_name(int id) {
  return id >= 0 && id <= EV_DEST_COMMAND ? kDestNames[id] : nullptr;
}

void evcnf_init() {
  const char* level = al_setting_text("level");
  int l = evcnf_parse_level(level, EV_LEVEL_WARNING);
  // The default may be more talkative than WARNING but not quieter: a setting of ERROR is lowered
  // to WARNING, so warnings still reach the default filter.
  if (l > EV_LEVEL_WARNING) l = EV_LEVEL_WARNING;
  g_default_level = l;
  g_default = EvCnfFilter{};
  copy_name(g_default.section, sizeof g_default.section, "DEFAULT");
  g_default.level = l;
  g_default.include = true;
  add_range(&g_default, 0, 0x7FFFFFFFL);
  add_dest(&g_default, EV_DEST_DEFAULT);
  read_records(&g_default, "defaults");
}

// Rebuilds the filter list and drops the current selection, whose indexes would otherwise refer to
// the old filters.
void evcnf_read_output() {
  g_filter_count = 0;
  g_selected_count = 0;
  std::vector<std::string> seen;
  for (int i = 1; i <= EVCNF_MAX_FILTERS; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "filter%02d", i);
    std::string name = setting("OUTPUT", key);
    if (name.empty()) continue;
    bool duplicate = false;
    for (const std::string& s : seen) duplicate = duplicate || same_text(s, name);
    if (duplicate) {
      say("[OUTPUT]-section contains duplicate filter '%s'\n", name.c_str());
      continue;
    }
    // Remembered before the filter is read, so a repeated name is reported even if its first
    // occurrence did not apply here.
    seen.push_back(name);
    // The count moves on only when the filter applies; otherwise the next one reuses the slot.
    // Stored filters thus stay contiguous and in the order of their keys.
    if (read_filter(&g_filters[g_filter_count], name)) ++g_filter_count;
  }
}

// Selects the filters for one event and returns their number; evcnf_selected and evcnf_print then
// work on that selection.
int EvCnfCheck(int level, long code) {
  char code_text[16];
  ev_code_text(code, code_text, sizeof code_text);
  const char* level_name = evcnf_level_name(level);
  say("Current event %s, level %s:\n", code_text, level_name ? level_name : "?");
  g_selected_count = 0;
  for (int i = 0; i < g_filter_count; ++i) {
    const EvCnfFilter& f = g_filters[i];
    // The level must reach the filter's own, and the code must lie inside the ranges of an
    // including filter or outside those of an excluding one.
    if (level < f.level || in_ranges(f, code) != f.include) continue;
    if (f.dest_count == 1 && f.dests[0].id == EV_DEST_NULL) {
      say("EvCnfCheck: [%s] to NULL!!!\n", f.section);
      // A matching null filter discards the event entirely: filters selected earlier are dropped,
      // and the early return keeps the default filter out.
      g_selected_count = 0;
      say("EvCnfCheck: found %d filter(s)\n", 0);
      return 0;
    }
    say("EvCnfCheck: [%s] included\n", f.section);
    g_selected[g_selected_count++] = i;
  }
  // The default filter is used only when no other matched. Its section name is empty until
  // evcnf_init has run, so before that it is not selected.
  if (g_selected_count == 0 && g_default.section[0] && level >= g_default.level) {
    say("EvCnfCheck: [DEFAULT] included\n");
    g_selected[g_selected_count++] = -1;
  }
  say("EvCnfCheck: found %d filter(s)\n", g_selected_count);
  return g_selected_count;
}

// Prints one line for each selected filter, such as "text[DEFAULT]: default".
void evcnf_print(const char* text) {
  for (int i = 0; i < g_selected_count; ++i) {
    const EvCnfFilter* f = evcnf_selected(i);
    std::string line = std::string(text ? text : "") + "[" + f->section + "]:";
    for (int d = 0; d < f->dest_count; ++d) line += std::string(" ") + f->dests[d].name;
    say("%s\n", line.c_str());
  }
}

void evcnf_set_hook(EvCnfHook hook) { g_hook = hook; }

const EvCnfFilter* evcnf_default_filter() { return &g_default; }
int evcnf_filter_count() { return g_filter_count; }
const EvCnfFilter* evcnf_filter(int index) {
  return index >= 0 && index < g_filter_count ? &g_filters[index] : nullptr;
}
int evcnf_selected_count() { return g_selected_count; }
// Null for an index outside the selection. The pointer refers to static storage, whose contents
// change when the configuration is read again.
const EvCnfFilter* evcnf_selected(int index) {
  if (index < 0 || index >= g_selected_count) return nullptr;
  return g_selected[index] < 0 ? &g_default : &g_filters[g_selected[index]];
}
int evcnf_default_level() { return g_default_level; }

// A null reader brings back evconf_read_setting.
void evcnf_seam_set_reader(EvCnfReader reader) { g_reader = reader; }
// Giving either name replaces both, and the one left null becomes empty. Two nulls return to the
// real program and user names.
void evcnf_seam_set_names(const char* program, const char* user) {
  g_names_seam = program || user;
  g_program_seam = program ? program : "";
  g_user_seam = user ? user : "";
}
void evcnf_seam_set_printer(EvCnfPrinter printer) { g_printer = printer; }
