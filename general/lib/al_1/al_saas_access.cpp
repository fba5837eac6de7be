// The trust lists of shared environments (directories of trusted code,
// shell functions, library functions) and the file-access check.
#include <strings.h>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "al_alloc.h"
#include "al_envpath.h"
#include "al_envpath_int.h"
#include "al_explode.h"
#include "al_hash.h"
#include "al_path.h"
#include "al_saas.h"
#include "al_saas_int.h"
#include "al_user.h"
#include "hal_fileio.h"

namespace {

// Decides, for tenant and extensibility mode, which files, shell functions and library functions
// are trusted and whether a user may touch a file. Paths are first brought to one form (expanded,
// absolute, backslashes) and then compared with comma-separated directory lists, where relative
// entries count from the environment root. The directory list and the library tables are held in
// g_trust: the directories are read at the first tenant check that needs them, the library tables
// by an explicit load. The access check takes its lists from the tenant record or the
// extensibility settings and answers with a reason code. Checks by bare name run the path search
// first and judge the candidates it yields.
constexpr const char* kTag = "general/lib/al_1/al_saas_access";
constexpr std::size_t kDirLineMax = 256;
constexpr std::size_t kDirListMax = 1023;

std::string join(const std::string& dir, const char* name) { return dir + AL_DIR_SEP + name; }

// Changes ASCII letters alone, so the result does not depend on the locale.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string trim(const std::string& text) {
  std::size_t a = text.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return text.substr(a, text.find_last_not_of(" \t") - a + 1);
}

bool exists(const char* path) {
  return HAL_access_ex(path, HAL_ACCESS_EXISTS, HAL_COMPAT_CRT) == 0;
}

// The landlord's tenant_config (tenant) or the root's lib/extensibility
// (extensibility): where the lists lie; empty when neither mode is on.
std::string list_dir() {
  // Tenant mode goes first: when the landlord's directory cannot be built the answer is empty, and
  // the extensibility directory is not tried instead.
  if (saas_is_tenant()) {
    char dir[SAAS_PATH_MAX];
    return saas_tenant_dir(saas_tenant_record()->landlord, nullptr, 0, dir) ? dir : "";
  }
  if (saas_extensibility_enabled()) return join(join(get_qor_root(0), "lib"), "extensibility");
  return "";
}

// ---- trusted directories ----

struct Trust {
  // Set as soon as a read is tried, so a missing file leaves an empty list that trusts nothing
  // instead of being looked for at each check.
  bool dirs_known = false;
  std::string dirs;  // comma-separated
  // Tells "no list, so every function is trusted" from "a list was read"; after a read, null
  // tables mean that nothing is trusted.
  bool dll_loaded = false;
  // Base names of libraries trusted as a whole; the pairs table holds "library;function" keys.
  // Both are made at their first key and stay null until then.
  HashTable* libraries = nullptr;
  HashTable* pairs = nullptr;
};
Trust g_trust;

// Record with its key stored inline: add_key allocates enough for the whole text behind the link,
// so an entry must not be copied or sized with sizeof.
struct TrustEntry {
  TrustEntry* link;
  char key[1];  // the text runs on past the record
};

HashTable* make_table() {
  static TrustEntry proto;
  return hash_create(&proto, &proto.link, proto.key, nullptr, 64, HASH_KEY_INLINE, nullptr);
}

// Makes the table at the first key. A key already present counts as success and is not stored
// twice; false means that the table or the entry could not be allocated.
bool add_key(HashTable** table, const std::string& key) {
  if (!*table && !(*table = make_table())) return false;
  if (hash_find(*table, key.c_str())) return true;
  // Header, text and closing NUL: with 8-byte pointers the key starts at offset 8, so "foo" takes
  // 8 + 3 + 1 = 12 bytes.
  long size = static_cast<long>(offsetof(TrustEntry, key) + key.size() + 1);
  auto* entry =
      static_cast<TrustEntry*>(mal_malloc(size, kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  if (!entry) return false;
  entry->link = nullptr;
  std::memcpy(entry->key, key.c_str(), key.size() + 1);
  hash_insert(*table, entry);
  return true;
}

// A library's base form: the file name without directory and extension,
// in lower case.
std::string library_base(const char* library) {
  std::string base = path_basename(library ? library : "");
  std::size_t dot = base.rfind('.');
  // A dot in first place is kept, or a name such as ".dll" would shrink to nothing.
  // "C:\bin\Foo.DLL" becomes "foo".
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return lower(trim(base));
}

// Whether PATH (normalised) lies within the directory ENTRY of a list: a
// relative entry counts from the environment root. EXACT asks for the
// directory itself.
bool entry_holds(const std::string& path, const std::string& entry, bool exact, bool* bad) {
  std::string text = entry;
  // With the root C:\qor the entry "data" stands for C:\qor\data. Without a usable root a relative
  // entry matches nothing.
  if (!is_absolute_path(text.c_str())) {
    std::string root;
    if (!saas_normal_root(&root)) return false;
    text = root + "\\" + text;
  }
  std::string normal;
  // An entry that cannot be normalised is reported and counts as no match; the caller's walk goes
  // on with the next entry.
  if (!saas_normal_path(text.c_str(), &normal)) {
    if (bad) *bad = true;
    saas_report("saas", "fatal error while optimizing a path");
    return false;
  }
  if (exact) return strcasecmp(normal.c_str(), path.c_str()) == 0;
  return saas_path_within(path, normal);
}

bool in_list(const std::string& path, const char* list, bool exact) {
  return saas_each_entry(
      list, [&](const std::string& entry) { return entry_holds(path, entry, exact, nullptr); });
}

// Entries may be written with or without the leading dot, and case is ignored. A closing star
// makes the entry a prefix: ".ex*" becomes "ex" and matches "exe". A lone "*" leaves an empty
// prefix, which matches every extension, even a missing one.
bool forbidden_extension(const std::string& extension, const char* list) {
  return saas_each_entry(list, [&](const std::string& raw) {
    // Reading raw[0] is fine because saas_each_entry skips empty entries.
    std::string entry = raw[0] == '.' ? raw.substr(1) : raw;
    if (!entry.empty() && entry.back() == '*') {
      entry.pop_back();
      return strncasecmp(extension.c_str(), entry.c_str(), entry.size()) == 0;
    }
    return !entry.empty() && strcasecmp(extension.c_str(), entry.c_str()) == 0;
  });
}

// The candidates of NAME from the path search that exist; when none does,
// the first candidate (a file still to be made). CONTEXT names the search
// in its reports.
template <typename Fn>
bool each_found_file(const char* name, const char* context, bool all, Fn fn) {
  char candidate[1024];
  std::string first;
  bool found = false;
  // Files that exist are handed to FN in search order. Without ALL the first one ends the search
  // whatever FN returns; with ALL the search goes on until FN returns true.
  for (int i = 0; explode_candidate(name, context, i, candidate, sizeof candidate); ++i) {
    if (first.empty()) first = candidate;
    if (!exists(candidate)) continue;
    found = true;
    if (fn(candidate) || !all) return true;
  }
  // Reached with nothing found: FN gets a path that does not exist, so a caller that needs a real
  // file must test for it itself. False comes back only when the search gave no usable candidate
  // at all.
  if (!found && !first.empty()) {
    fn(first.c_str());
    return true;
  }
  return found;
}

// Puts the settings of both modes into one shape so that the access check is written once. The
// pointers are borrowed from the tenant record or the extensibility settings.
struct Lists {
  const char* writable;
  const char* object_dirs;
  const char* forbidden;
  const SaasProperties* properties;  // null in extensibility mode
};

}  // namespace

// ---- paths ---------------------------------------------------------------------------

bool saas_normal_path(const char* path, std::string* out) {
  char expanded[PATH_TEXT_MAX];
  char absolute[PATH_TEXT_MAX];
  // Variables go first, since an expanded value may itself be absolute. A text that expands to
  // nothing is refused, and on failure OUT is left as it was.
  if (!path || al_expand_vars(path, expanded, sizeof expanded) < 0 || !expanded[0] ||
      path_make_absolute(expanded, absolute) < 0)
    return false;
  for (char* c = absolute; *c; ++c)
    if (*c == '/') *c = '\\';
  *out = absolute;
  return true;
}

bool saas_normal_root(std::string* out) {
  const char* root = get_qor_root(0);
  return *root && saas_normal_path(root, out);
}

bool saas_path_within(const std::string& path, const std::string& dir) {
  // Comparing the first dir.size() characters without case is only half the test; the separator
  // test below finishes it. An empty DIR is refused because it would be a prefix of every path.
  if (dir.empty() || path.size() < dir.size() ||
      strncasecmp(path.c_str(), dir.c_str(), dir.size()) != 0)
    return false;
  // At a separator only: C:\qor2 is no part of C:\qor.
  return path.size() == dir.size() || path[dir.size()] == '\\' || dir.back() == '\\';
}

bool saas_dir_in_list(const char* dir, const char* list) {
  std::string normal;
  return dir && saas_normal_path(dir, &normal) && in_list(normal, list, false);
}

void saas_reset_trust() {
  // The tables must be destroyed before the assignment, which overwrites the only pointers to
  // them. The directory list is forgotten too and is read again when a tenant check next needs it.
  if (g_trust.libraries) hash_destroy(g_trust.libraries, nullptr);
  if (g_trust.pairs) hash_destroy(g_trust.pairs, nullptr);
  g_trust = Trust{};
}

// ---- trusted directories and files --------------------------------------------------------

bool saas_determine_trusted_object_dirs(char* error, std::size_t size) {
  if (error && size) error[0] = '\0';
  if (!saas_is_tenant()) return false;
  g_trust.dirs_known = true;
  g_trust.dirs.clear();
  std::string path = join(list_dir(), "trusted.object.dirs");
  bool too_long = false;
  // Returning true from the callback skips to the next line, so a bad line costs only itself;
  // returning false ends the reading.
  bool read = saas_read_lines(path.c_str(), kDirLineMax, [&](int number, const char* line) {
    if (!line) {
      saas_report("saas", "%s: line %d is longer than %d characters (ignored)", path.c_str(),
                  number, static_cast<int>(kDirLineMax));
      return true;
    }
    std::string dir = trim(line);
    if (dir.empty()) return true;
    // A comma separates entries in the joined list, so a directory holding one would fall apart
    // into two entries.
    if (dir.find(',') != std::string::npos) {
      saas_report("saas", "%s: line %d holds a ',' (ignored)", path.c_str(), number);
      return true;
    }
    // Counts the separating comma as well: 1000 characters plus a comma plus 22 give 1023 and
    // still fit, while 23 would not. The first directory that does not fit ends the reading, so
    // later, shorter ones are not taken either.
    std::size_t grown = g_trust.dirs.size() + (g_trust.dirs.empty() ? 0 : 1) + dir.size();
    if (grown > kDirListMax) {
      too_long = true;
      return false;
    }
    if (!g_trust.dirs.empty()) g_trust.dirs += ',';
    g_trust.dirs += dir;
    return true;
  });
  if (!read) {
    if (error && size) std::snprintf(error, size, "file trusted.object.dirs could not be found");
    return false;
  }
  if (too_long)
    saas_report("saas", "%s: more than %d characters of directories; the rest is not trusted",
                path.c_str(), static_cast<int>(kDirListMax));
  return true;
}

bool saas_is_trusted_file(const char* path) {
  bool tenant = saas_is_tenant();
  if (!tenant && !saas_extensibility_enabled()) return true;
  // A path with a '!' is refused before it is normalised, just as the access check turns it away
  // with a reason of its own.
  if (!path || std::strchr(path, '!')) return false;
  std::string file;
  if (!saas_normal_path(path, &file)) return false;
  if (tenant) {
    if (!g_trust.dirs_known) saas_determine_trusted_object_dirs(nullptr, 0);
    return in_list(file, g_trust.dirs.c_str(), false);
  }
  // Extensibility mode asks the configured directories first. Only then can a file anywhere below
  // the root pass, and only if trust_customer_expressions is exactly "true", in lower case.
  const SaasExtensibility* ext = saas_extensibility();
  if (in_list(file, ext->trusted_object_dirs, false)) return true;
  std::string root;
  if (std::strcmp(ext->trust_customer_expressions, "true") != 0 || !saas_normal_root(&root) ||
      !saas_path_within(file, root))
    return false;
  // The extension package's own objects ("o<package>o..." folders) are not
  // customer code.
  if (!ext->extensibility_package[0]) return true;
  // For the package "abc" the marker is "oabco". Each path component below the root that starts
  // with it and is followed by another separator, as in \oabcobj\x, refuses the file; a plain file
  // name starting that way does not.
  std::string marker = lower(std::string("o") + ext->extensibility_package + "o");
  std::string rest = lower(file.substr(root.size()));
  for (std::size_t at = rest.find('\\'); at != std::string::npos; at = rest.find('\\', at + 1))
    if (rest.compare(at + 1, marker.size(), marker) == 0 &&
        rest.find('\\', at + 1) != std::string::npos)
      return false;
  return true;
}

bool saas_trust_first_file_to_execute(const char* name) {
  if (!saas_is_tenant() && !saas_extensibility_enabled()) return true;
  if (!name) return false;
  bool trusted = false;
  bool any =
      each_found_file(name, "saas_trust_first_file_to_execute", false, [&](const char* file) {
        // The existence test is needed because the search falls back to a candidate that is not
        // there; such a name must not count as trusted.
        trusted = exists(file) && saas_is_trusted_file(file);
        return true;
      });
  return any && trusted;
}

// ---- shell functions --------------------------------------------------------------------------

int patch_qorshell_function_trust(const char* file, SaasFunction* table, int by_path) {
  std::string path;
  if (by_path) {
    if (!file) return -1;
    path = file;
  } else {
    std::string dir = list_dir();
    if (dir.empty()) return -1;
    path = join(dir, "trusted.qorshell.functions");
  }
  int marked = 0;
  bool read = saas_read_lines(path.c_str(), SAAS_LINE_MAX, [&](int number, const char* line) {
    // A null line, too long or holding a NUL byte, skips the comment test and ends in the report
    // below.
    std::string text = line ? trim(line) : "";
    if (line && (text.empty() || text[0] == '#')) return true;
    if (!line || (text[0] != '+' && text[0] != '-')) {
      saas_report("saas", "%s: line %d must start with a '+' or a '-' (ignored)", path.c_str(),
                  number);
      return true;
    }
    std::string name = trim(text.substr(1));
    SaasFunction* entry = nullptr;
    for (SaasFunction* f = table; f && f->name; ++f)
      if (name == f->name) entry = f;
    if (!entry) {
      saas_report("saas", "%s: %s: Function not known", path.c_str(), name.c_str());
      return true;
    }
    // A later line for the same function overrides an earlier one, and each such line adds to the
    // count returned.
    entry->trusted = text[0] == '+';
    ++marked;
    return true;
  });
  return read ? marked : -1;
}

// A name that is not in the table, or a null one, counts as trusted; only a table entry with its
// mark cleared refuses.
bool saas_function_trusted(const SaasFunction* table, const char* name) {
  for (const SaasFunction* f = table; f && f->name && name; ++f)
    if (!std::strcmp(f->name, name)) return f->trusted != 0;
  return true;
}

// ---- library functions --------------------------------------------------------------------------

int saas_load_dll_function_trust(const char* file) {
  // Clears everything first, so a new load replaces the old list and never adds to it.
  saas_reset_trust();
  if (!file) return 0;
  bool bad = false;
  bool read = saas_read_lines(file, SAAS_LINE_MAX, [&](int number, const char* line) {
    if (!line) {
      saas_report("saas", "%s: line %d is longer than %d characters (ignored)", file, number,
                  static_cast<int>(SAAS_LINE_MAX));
      bad = true;
      return true;
    }
    if (!*line || line[0] == '#') return true;
    if (line[0] != '+') {
      saas_report("saas", "all lines in the whitelist file must start with a '#' or a '+', line %d",
                  number);
      bad = true;
      return true;
    }
    // "+Foo.dll" trusts the whole library under the key "foo"; "+Foo.dll;bar, baz" trusts just
    // "foo;bar" and "foo;baz". Function names keep their case.
    std::string rest = line + 1;
    std::size_t semi = rest.find(';');
    std::string library = library_base(rest.substr(0, semi).c_str());
    if (library.empty()) return true;
    if (semi == std::string::npos) {
      add_key(&g_trust.libraries, library);
      return true;
    }
    saas_each_entry(rest.c_str() + semi + 1, [&](const std::string& function) {
      add_key(&g_trust.pairs, library + ";" + function);
      // False keeps saas_each_entry going, so that every function named on the line is added.
      return false;
    });
    return true;
  });
  // A list that is not there trusts every function.
  g_trust.dll_loaded = read;
  if (!read) return 0;
  // With -1 the well-formed lines are in force all the same; the value only tells that some lines
  // were ignored.
  return bad ? -1 : 1;
}

int saas_init_dll_function_trust() {
  std::string dir = list_dir();
  if (dir.empty()) {
    saas_reset_trust();
    return 0;
  }
  return saas_load_dll_function_trust(join(dir, "trusted.dll.functions").c_str());
}

bool saas_dll_function_trusted(const char* library, const char* function) {
  if (!g_trust.dll_loaded) return true;
  std::string base = library_base(library);
  // A library trusted as a whole needs no function name. Otherwise the pair must be listed, and a
  // null function is refused.
  if (g_trust.libraries && hash_find(g_trust.libraries, base.c_str())) return true;
  if (!function || !g_trust.pairs) return false;
  std::string pair = base + ";" + function;
  return hash_find(g_trust.pairs, pair.c_str()) != nullptr;
}

// ---- access check
// -----------------------------------------------------------------------------------

int saas_has_access_to_file_with_reason_ext(const char* path, int access, const char* user,
                                            char user_type, int object_flag) {
  bool tenant = saas_is_tenant();
  if (!tenant && !saas_extensibility_enabled()) return SAAS_ACCESS_OK;
  if (!path) return SAAS_ACCESS_BAD_PATH;
  if (std::strchr(path, '!')) return SAAS_ACCESS_HOST_PATH;
  // Stands before the normalising and the root test, so with this flag these two access kinds are
  // not held to the root.
  if ((access == 2 || access == 6) && object_flag == 1) return SAAS_ACCESS_OK;
  std::string file, root;
  if (!saas_normal_path(path, &file)) return SAAS_ACCESS_BAD_PATH;
  // Everything below relies on the file lying within the root; the length comparison for in_root
  // is only valid because of this.
  if (!saas_normal_root(&root) || !saas_path_within(file, root)) return SAAS_ACCESS_OUTSIDE_ROOT;

  Lists lists;
  if (tenant) {
    saas_init_process(nullptr, 0);
    const SaasProperties* p = &saas_tenant_record()->properties;
    lists = {p->user_writable_dirs, p->not_trusted_object_accessible_dirs,
             p->forbidden_filename_extensions, p};
  } else {
    const SaasExtensibility* e = saas_extensibility();
    lists = {e->user_writable_dirs, e->not_trusted_object_accessible_dirs,
             e->forbidden_filename_extensions, nullptr};
  }
  // The directory (the whole path for the directory kinds 5 and 6) and the
  // file name's extension.
  std::string dir = file, name;
  if (access != 5 && access != 6) {
    std::size_t sep = file.rfind('\\');
    dir = file.substr(0, sep);
    name = file.substr(sep + 1);
  }
  std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  // The name Windows makes of it counts too: a stream after a ":"
  // ("x.exe::$DATA") writes the file before it, and dots and blanks at the
  // end are dropped ("x.exe." is x.exe).
  std::string made = name.substr(0, name.find(':'));
  while (!made.empty() && (made.back() == '.' || made.back() == ' ')) made.pop_back();
  dot = made.rfind('.');
  // Both extensions are tested: "x.exe::$DATA" has "exe::$DATA" as written and "exe" as made,
  // while "x.exe." has an empty one as written and "exe" as made.
  std::string made_extension = dot == std::string::npos ? "" : made.substr(dot + 1);
  // The length is enough, as the file is known to be within the root. With C:\qor (6 characters)
  // C:\qor\x.txt has a directory of 6 and counts as in the root; C:\qor\data has 11 and does not.
  bool in_root = dir.size() <= root.size();
  // In extensibility mode properties is null, so only the user type 'S' makes an administrator.
  bool admin =
      user_type == 'S' || (lists.properties && saas_is_tenant_admin(lists.properties, user));

  // Object flag 2 is refused directly in the root even for administrators; for other users nothing
  // directly in the root is open, whatever the access kind.
  if (in_root) {
    if (object_flag == 2) return SAAS_ACCESS_OBJECT_DIR;
    if (!admin) return SAAS_ACCESS_NOT_WRITABLE;
  }
  // An exact match is asked for: a directory below a listed one does not count, unlike with the
  // writable directories.
  if (object_flag == 2 && !in_list(dir, lists.object_dirs, true)) return SAAS_ACCESS_OBJECT_DIR;
  if (access == 2 || access == 6) return SAAS_ACCESS_OK;
  // Tested before the administrator's pass, so forbidden extensions bind administrators too.
  if (access != 4 && access != 5 &&
      (forbidden_extension(extension, lists.forbidden) ||
       forbidden_extension(made_extension, lists.forbidden)))
    return SAAS_ACCESS_EXTENSION;
  if (admin) return SAAS_ACCESS_OK;
  if (!in_list(dir, lists.writable, false)) return SAAS_ACCESS_NOT_WRITABLE;
  return SAAS_ACCESS_OK;
}

int saas_has_access_to_file_with_reason(const char* path, int access, int object_flag) {
  return saas_has_access_to_file_with_reason_ext(path, access, al_tolm_user(),
                                                 al_super_user() ? 'S' : ' ', object_flag);
}

int saas_has_access_to_first_file(const char* name, int access, int object_flag) {
  if (!saas_is_tenant() && !saas_extensibility_enabled()) return SAAS_ACCESS_OK;
  if (!name) return SAAS_ACCESS_BAD_PATH;
  if (std::strchr(name, '!')) return SAAS_ACCESS_HOST_PATH;
  // This answer stands when the path search yields no candidate.
  int reason = SAAS_ACCESS_BAD_PATH;
  each_found_file(name, "saas_has_access_to_first_file", false, [&](const char* file) {
    reason = saas_has_access_to_file_with_reason(file, access, object_flag);
    return true;
  });
  return reason;
}

int saas_has_access_to_all_files(const char* name, int access, int object_flag) {
  if (!saas_is_tenant() && !saas_extensibility_enabled()) return SAAS_ACCESS_OK;
  if (!name) return SAAS_ACCESS_BAD_PATH;
  if (std::strchr(name, '!')) return SAAS_ACCESS_HOST_PATH;
  std::string quiet = std::string("{nolog}") + name;
  int reason = SAAS_ACCESS_BAD_PATH;
  bool any = false;
  each_found_file(quiet.c_str(), "saas_has_access_to_all_files", true, [&](const char* file) {
    any = true;
    reason = saas_has_access_to_file_with_reason(file, access, object_flag);
    // Stops at the first refusal, so the reason returned is that of the first refused file, or OK
    // when every file passed.
    return reason != SAAS_ACCESS_OK;
  });
  return any ? reason : SAAS_ACCESS_BAD_PATH;
}

int saas_has_access_relative(const char* dir, const char* name, int access, int object_flag) {
  if (!name) return SAAS_ACCESS_BAD_PATH;
  // An absolute name must not be put behind DIR, and a name with a '!' goes on unchanged to get
  // the host path reason.
  if (!dir || is_absolute_path(name) || std::strchr(name, '!'))
    return saas_has_access_to_file_with_reason(name, access, object_flag);
  std::string joined = join(dir, name);
  return saas_has_access_to_file_with_reason(joined.c_str(), access, object_flag);
}
