// The in-memory profile and platform of the configuration tests.
#include "qvc_memprofile.h"

#include <sstream>

namespace {

// Keeps INI files as strings in memory and serves profile reads and writes from them, next to a
// platform whose answers come from maps. Reads and writes both split the whole text again through
// locate, which reports the key's line or the section's end. From that, find extracts a value, get
// fits it to the caller's size, and put changes the lines and rebuilds the text. Names of sections
// and keys match without regard to ASCII case.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool same(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The lines of TEXT, and where KEY of SECTION is: the index of its line,
// or of the section's end (-1 when there is no such section).
struct Located {
  std::vector<std::string> lines;
  long key_line = -1;
  long section_end = -1;
};

Located locate(const std::string& text, const std::string& section, const std::string& key) {
  Located l;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) l.lines.push_back(line);
  bool inside = false;
  for (size_t i = 0; i < l.lines.size(); ++i) {
    std::string t = trim(l.lines[i]);
    if (!t.empty() && t[0] == '[') {
      size_t close = t.find(']');
      if (inside) {
        l.section_end = static_cast<long>(i);
        inside = false;
      }
      // A header without a closing bracket still ends the section before it but opens none.
      inside = close != std::string::npos && same(trim(t.substr(1, close - 1)), section);
      // A provisional end, the line count, which stands when no later header closes the section.
      if (inside) l.section_end = static_cast<long>(l.lines.size());
      continue;
    }
    size_t eq = t.find('=');
    if (inside && eq != std::string::npos && l.key_line < 0 && same(trim(t.substr(0, eq)), key))
      l.key_line = static_cast<long>(i);
  }
  return l;
}

}  // namespace

bool QvcLatin1Host::to_local(std::u16string_view text, std::string* out) {
  out->clear();
  for (char16_t c : text) {
    if (c > 0xFF) return false;
    out->push_back(static_cast<char>(c));
  }
  return true;
}

std::u16string QvcLatin1Host::from_local(std::string_view text) {
  std::u16string s;
  for (char c : text) s.push_back(static_cast<unsigned char>(c));
  return s;
}

const std::string* QvcMemProfile::find(const std::string& file, const char* section,
                                       const char* key) {
  // The result points into this per-thread buffer, so the next successful find on the same thread
  // overwrites it; copy the value before searching again.
  static thread_local std::string value;
  auto f = files.find(file);
  if (f == files.end()) return nullptr;
  Located l = locate(f->second, section, key);
  if (l.key_line < 0) return nullptr;
  std::string t = trim(l.lines[static_cast<size_t>(l.key_line)]);
  value = trim(t.substr(t.find('=') + 1));
  // One surrounding pair of double quotes is removed. The size check keeps a lone quote from
  // counting as both ends.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return &value;
}

QvcProfile::Read QvcMemProfile::get(const std::string& file, const char* section, const char* key,
                                    const char* def, unsigned size, std::string* out) {
  const std::string* v = find(file, section, key);
  *out = v ? *v : def;
  // The system's function copies what fits and answers size - 1 then.
  if (size > 0 && out->size() >= size - 1) {
    // With size 5, a value of 4 or more characters is cut to 4 and reported as too long, so even
    // an exact fit of 4 counts as cut.
    out->resize(size - 1);
    return Read::kTooLong;
  }
  return Read::kOk;
}

bool QvcMemProfile::put(const std::string& file, const char* section, const char* key,
                        const std::string& value) {
  // A refused put is not counted, so with 2 here the third put fails and so do those after it.
  if (fail_put_after >= 0 && puts >= fail_put_after) return false;
  ++puts;
  // An unknown file starts as empty text, so its first put yields a section header and one entry.
  std::string& text = files[file];
  Located l = locate(text, section, key);
  std::string entry = std::string(key) + "=" + value;
  if (l.key_line >= 0) {
    l.lines[static_cast<size_t>(l.key_line)] = entry;
  } else if (l.section_end >= 0) {
    l.lines.insert(l.lines.begin() + l.section_end, entry);
  } else {
    l.lines.push_back(std::string("[") + section + "]");
    l.lines.push_back(entry);
  }
  text.clear();
  for (const auto& line : l.lines) text += line + "\n";
  return true;
}

bool QvcFakePlatform::copy_new(const std::string& from, const std::string& to) {
  // An existing target is refused, not overwritten.
  if (!mem.files.count(from) || mem.files.count(to)) return false;
  mem.files[to] = mem.files[from];
  return true;
}

bool QvcFakePlatform::storage_path(const std::string& i, std::string* out) {
  auto it = storage.find(i);
  if (it == storage.end()) return false;
  *out = it->second;
  return true;
}

bool QvcFakePlatform::qor_u(const std::string& i, std::string* out) {
  auto it = qor_u_values.find(i);
  if (it == qor_u_values.end()) return false;
  *out = it->second;
  return true;
}
