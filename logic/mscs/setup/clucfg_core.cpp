// The portable parts of the cluster registration library (clucfg_core.h).
#include "clucfg_core.h"

#include <algorithm>
#include <cstring>

const char16_t kCluGroupWord[] = u"Tarvex Halvane";
const char16_t kCluGroupWordOld[] = u"Pelmora";
const char16_t kCluTypeName[] = u"Tarvex Halvane Environment";
const char16_t kCluTypeNameOld[] = u"Tolm Environment";
const char16_t kCluDiskType[] = u"Physical Disk";
// clu_disk_selected takes a disk in this group as free; the comparison ignores ASCII case.
const char16_t kCluAvailableStorage[] = u"Available Storage";
const char16_t kCluEnvProperty[] = u"Environment";
const char kCluResourceDll[] = "grpwatch.dll";
const char16_t kCluUnusedDisk[] = u"<unused/unknown>";

namespace {

// A null pointer counts as an empty text, which lets clu_form_name take a null word or
// environment.
std::size_t len16(const char16_t* s) {
  std::size_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// Folds ASCII letters only. Every comparison and sort here builds on it, so accented letters in
// different case stay different.
char16_t lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Put together byte by byte, low byte first, so the buffer needs no alignment and the host's byte
// order does not matter.
std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void put32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One entry: syntax, length, data padded to 4 bytes.
void put_entry(std::vector<std::uint8_t>* out, std::uint32_t syntax, const void* data,
               std::size_t len) {
  put32(out, syntax);
  // The length is stored without the padding: the text "E:" with its terminator is stored as 6 and
  // followed by two zero bytes. Padding goes by the size of the whole vector, so an entry has to
  // start on a multiple of 4.
  put32(out, static_cast<std::uint32_t>(len));
  const auto* p = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), p, p + len);
  while (out->size() % 4) out->push_back(0);
}

// Low byte first, with the two-byte terminator included, so the entry length covers it and
// read_text finds its end.
std::vector<std::uint8_t> text_bytes(const std::u16string& s) {
  std::vector<std::uint8_t> b;
  for (char16_t c : s) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

// Reads entries off a buffer, every length checked against what is left.
struct Reader {
  const std::uint8_t* p;
  std::size_t left;
  // The next entry; false when it runs past the buffer.
  bool entry(std::uint32_t* syntax, const std::uint8_t** data, std::size_t* len) {
    if (left < 4) return false;
    *syntax = get32(p);
    // Tested before the eight-byte check below, which would otherwise refuse a mark that ends the
    // buffer with no length after it.
    if (*syntax == CLU_SYNTAX_ENDMARK) {  // an end mark may stand without its length
      const std::size_t take = left >= 8 ? 8 : 4;
      *data = nullptr;
      *len = 0;
      p += take;
      left -= take;
      return true;
    }
    if (left < 8) return false;
    const std::size_t n = get32(p + 4);
    // Rounds up to a multiple of 4, so 6 becomes 8.
    const std::size_t padded = (n + 3) & ~static_cast<std::size_t>(3);
    // Both tests are needed: where size_t has 32 bits, a length of 0xFFFFFFFE rounds to 0 and
    // would pass the padded test alone. LEFT is at least 8 here, so the subtraction cannot wrap.
    if (n > left - 8 || padded > left - 8) return false;
    *data = p + 8;
    *len = n;
    p += 8 + padded;
    left -= 8 + padded;
    return true;
  }
};

// A NUL-terminated UTF-16 text filling at most LEN bytes; false without a
// terminator inside.
bool read_text(const std::uint8_t* data, std::size_t len, std::u16string* out) {
  out->clear();
  // Stepping while a whole unit remains keeps an odd last byte from being read as half a
  // character.
  for (std::size_t i = 0; i + 1 < len; i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (!c) return true;
    out->push_back(c);
  }
  out->clear();
  return false;
}

}  // namespace

// On failure OUT holds an empty text, provided it has room for one unit. The size is checked
// before anything is copied, so a name is never cut short: "AB" and "X" need 2 + 2 + 1 + 1 + 1 = 7
// units for "AB (X)".
bool clu_form_name(const char16_t* word, const char16_t* env, char16_t* out, std::size_t cap) {
  if (!out || !cap) return false;
  out[0] = 0;
  const std::size_t w = len16(word), e = len16(env);
  const std::size_t need = w + 2 + e + 1 + 1;  // "WORD (ENV)" and the terminator
  if (need > cap) return false;
  std::size_t n = 0;
  for (std::size_t i = 0; i < w; ++i) out[n++] = word[i];
  out[n++] = u' ';
  out[n++] = u'(';
  for (std::size_t i = 0; i < e; ++i) out[n++] = env[i];
  out[n++] = u')';
  out[n] = 0;
  return true;
}

// Gives the same form as clu_form_name without a size limit, but WORD must not be null here.
std::u16string clu_name(const char16_t* word, const std::u16string& env) {
  return std::u16string(word) + u" (" + env + u")";
}

const char* clu_return_text(int code) {
  // The position is the negated code, so the order is fixed: a new text goes at the end and the
  // bound in the test below moves with it.
  static const char* const texts[] = {
      "The operation was successful",
      "This operation must be performed on a cluster enabled node",
      "Could not locate all cluster resource DLLs",
      "Could not retrieve Tolm system dir on current node",
      "Could not create cluster resource type",
      "Could not (un)register resource type extension DLLs",
      "Resource type is in use and couldn't be deleted",
      "Internal error: Cluster API not initialized",
      "Invalid QOR name specified. Could not find QOR in the registry",
      "Invalid cluster group specified. Group does not exist on the cluster",
      "Could not mark QOR as clustered in the registry",
      "Could not delete cluster resource type",
      "Could not open QOR cluster resource",
      "Could not create QOR cluster resource",
      "Could not delete QOR cluster resource",
      "Physical disk for the QOR not found in the cluster resources list",
      "Could not open physical disk resource in the cluster group for the QOR",
      "Could not add dependency to cluster resource",
      "Could not get or set cluster resource properties",
      "Could not take QOR online",
      "Could not take QOR offline",
      "Could not move physical disk resource to the QOR cluster group",
      "Could not delete QOR's cluster group",
      "Could not rename QOR's cluster group",
      "Could not rename QOR cluster resource",
      "Could not take QOR group online",
      "Could not take QOR group offline",
      "Could not take QOR disk online",
      "Could not take QOR disk offline",
      "Could not take QOR cluster resource offline",
      "Could not open QOR group resource",
      "Could not disable QOR for cluster use",
  };
  // Code -19 picks entry 19, "Could not take QOR online". Positive codes and those below -31 get
  // the general text.
  if (code <= 0 && code >= -31) return texts[-code];
  return "Unhandled/unknown error\n";
}

// Builds a list of exactly one property: the count, the name, the value and the end mark. For
// "Environment" and "PRD" that is 4 + (8 + 24) + (8 + 8) + 8 = 60 bytes.
std::vector<std::uint8_t> clu_proplist_text(const std::u16string& name,
                                            const std::u16string& value) {
  std::vector<std::uint8_t> out;
  put32(&out, 1);
  const auto n = text_bytes(name), v = text_bytes(value);
  put_entry(&out, CLU_SYNTAX_NAME, n.data(), n.size());
  put_entry(&out, CLU_SYNTAX_LIST_VALUE_SZ, v.data(), v.size());
  put32(&out, CLU_SYNTAX_ENDMARK);
  put32(&out, 0);
  return out;
}

// Returns 1 when found, 0 when a sound list lacks the property and -1 when the list is malformed.
// *VALUE is written only with 1.
int clu_proplist_find_text(const std::uint8_t* list, std::size_t len, const std::u16string& name,
                           std::u16string* value) {
  if (!list || len < 4) return -1;
  const std::uint32_t count = get32(list);
  Reader r{list + 4, len - 4};
  std::u16string prop, text, result;
  int found = 0;
  // COUNT comes from the buffer, but a count that is too large only leads to -1, as the reader
  // runs out of entries.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t syntax;
    const std::uint8_t* data;
    std::size_t n;
    if (!r.entry(&syntax, &data, &n) || syntax != CLU_SYNTAX_NAME || !read_text(data, n, &prop))
      return -1;
    // The values up to the property's end mark; the first one counts.
    bool first = true;
    for (;;) {
      if (!r.entry(&syntax, &data, &n)) return -1;
      if (syntax == CLU_SYNTAX_ENDMARK) break;
      // A property whose first value has another syntax does not count as found, and after a match
      // later properties of the same name are passed over. The loop goes on regardless, to check
      // the rest of the list.
      if (first && !found && clu_same_text(prop, name) && syntax == CLU_SYNTAX_LIST_VALUE_SZ) {
        if (!read_text(data, n, &text)) return -1;
        result = text;
        found = 1;
      }
      first = false;
    }
  }
  // Handed out only once the whole list has been read sound.
  if (found && value) *value = result;
  return found;
}

// A signature entry opens a new disk and the partitions after it belong to that disk: signature,
// E:, F:, signature, G: gives {E:, F:} and {G:}. *DISKS stays untouched when the data is
// malformed.
bool clu_storage_disks(const std::uint8_t* data, std::size_t len,
                       std::vector<std::vector<std::u16string>>* disks) {
  std::vector<std::vector<std::u16string>> got;
  if (!data && len) return false;
  Reader r{data, len};
  std::u16string device;
  // The list may end with an end mark or simply with the buffer; no data at all gives an empty
  // list.
  while (r.left) {
    std::uint32_t syntax;
    const std::uint8_t* d;
    std::size_t n;
    if (!r.entry(&syntax, &d, &n)) return false;
    if (syntax == CLU_SYNTAX_ENDMARK) break;
    if (syntax == CLU_SYNTAX_DISK_SIGNATURE) {
      got.emplace_back();
    } else if (syntax == CLU_SYNTAX_PARTITION_INFO) {
      // The device name starts after four bytes that are skipped here and that
      // clu_storage_add_partition writes as zeros.
      if (n < 4 || !read_text(d + 4, n - 4, &device)) return false;
      // A partition ahead of any signature still gets a disk to belong to, as back() on an empty
      // vector is undefined.
      if (got.empty()) got.emplace_back();
      // A partition without a device name is dropped, but its disk stays in the result, perhaps
      // with an empty list.
      if (!device.empty()) got.back().push_back(device);
    }  // other entries carry nothing the library uses
  }
  if (disks) *disks = std::move(got);
  return true;
}

void clu_storage_add_disk(std::vector<std::uint8_t>* out, std::uint32_t signature) {
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(signature >> (8 * i));
  put_entry(out, CLU_SYNTAX_DISK_SIGNATURE, b, 4);
}

// For "E:" the data is 4 + 6 = 10 bytes, which put_entry pads to 12.
void clu_storage_add_partition(std::vector<std::uint8_t>* out, const std::u16string& device) {
  std::vector<std::uint8_t> d(4, 0);
  const auto t = text_bytes(device);
  d.insert(d.end(), t.begin(), t.end());
  put_entry(out, CLU_SYNTAX_PARTITION_INFO, d.data(), d.size());
}

void clu_storage_end(std::vector<std::uint8_t>* out) {
  put32(out, CLU_SYNTAX_ENDMARK);
  put32(out, 0);
}

// Each flag set can only rule a disk out, so with none of these flags every disk is selected.
bool clu_disk_selected(int flags, const CluDiskFacts& facts, const std::u16string& local,
                       const std::u16string& env_group) {
  if ((flags & CLU_DRIVES_ONLINE) && !facts.online) return false;
  if ((flags & CLU_DRIVES_OWNED) && !clu_same_text(facts.owner, local)) return false;
  // Without the test for an empty name, a disk with an empty group would count as belonging to the
  // environment.
  const bool in_env = !env_group.empty() && clu_same_text(facts.group, env_group);
  if ((flags & CLU_DRIVES_FREE_OR_ENV) &&
      !(in_env || clu_same_text(facts.group, kCluAvailableStorage)))
    return false;
  // Together with CLU_DRIVES_FREE_OR_ENV this leaves only disks in the available storage group.
  if ((flags & CLU_DRIVES_NOT_ENV) && in_env) return false;
  return true;
}

void clu_sort_drives(std::vector<CluDriveEntry>* entries, int flags) {
  // Compares unit by unit, not by number, so "Disk 10" comes before "disk 2".
  auto less = [](const std::u16string& a, const std::u16string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return lower(x) < lower(y); });
  };
  // The drive order wins when both sort flags are set; with neither, the entries keep their order.
  // Equal keys also stay in their order because the sort is stable.
  if (flags & CLU_DRIVES_SORT_DRIVE)
    std::stable_sort(entries->begin(), entries->end(),
                     [&](const CluDriveEntry& a, const CluDriveEntry& b) {
                       return less(a.device, b.device);
                     });
  else if (flags & CLU_DRIVES_SORT_NAME)
    std::stable_sort(entries->begin(), entries->end(),
                     [&](const CluDriveEntry& a, const CluDriveEntry& b) {
                       return less(a.resource, b.resource);
                     });
}

// Returns the number of devices written, or -1 when the buffer is missing or too small. In the
// latter case it still holds, terminated, the devices that fitted.
int clu_join_drives(const std::vector<CluDriveEntry>& entries, char* buf, std::size_t size) {
  if (!buf || !size) return -1;
  buf[0] = 0;
  std::size_t used = 0;
  int written = 0;
  for (const auto& e : entries) {
    const std::string d = clu_narrow(e.device);
    const std::size_t need = (written ? 1 : 0) + d.size();
    // The 1 is for the terminator: "E:,F:" needs 2 + 3 + 1 = 6 bytes, and a buffer of 5 ends with
    // "E:" and -1.
    if (used + need + 1 > size) return -1;
    if (written) buf[used++] = ',';
    std::memcpy(buf + used, d.data(), d.size());
    used += d.size();
    buf[used] = 0;
    ++written;
  }
  return written;
}

bool clu_same_text(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Gives "E:" for "E:\dir" and an empty text for a path without a colon in second place, such as a
// network path.
std::u16string clu_root_drive(const std::u16string& root) {
  if (root.size() < 2 || root[1] != u':') return {};
  return root.substr(0, 2);
}

std::u16string clu_u16(const char* ascii) {
  std::u16string s;
  // The cast keeps bytes from 0x80 up from being sign-extended where char is signed: 0xE9 becomes
  // U+00E9, not U+FFE9. A null pointer gives an empty text.
  for (; ascii && *ascii; ++ascii) s.push_back(static_cast<unsigned char>(*ascii));
  return s;
}

std::string clu_narrow(const std::u16string& text) {
  std::string s;
  // One byte per UTF-16 unit, so a surrogate pair becomes two question marks and the length never
  // changes.
  for (char16_t c : text) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return s;
}
