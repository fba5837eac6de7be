// References in explode names ("$$", "${NAME}") and the dynamic path
// elements (DYN_PATH_ELEMS).
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_explode.h"
#include "al_explode_int.h"
#include "al_format.h"
#include "al_logsys.h"
#include "al_trace.h"

namespace {

constexpr char kDynRef[] = "${DYN_PATH_ELEMS}";

DynPathFn g_dyn_callback = nullptr;

// Whether TEXT has a ".." component.
bool climbs(const std::string& text) {
  std::size_t from = 0;
  for (;;) {
    std::size_t end = text.find_first_of("/\\", from);
    std::string part = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (part == "..") return true;
    if (end == std::string::npos) return false;
    from = end + 1;
  }
}

bool same_without_case(const char* a, std::size_t n, const char* b) {
  if (std::strlen(b) != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The value of NAME from PAIRS ("NAME=VALUE"), or null.
const char* pair_value(const std::string& name, const char* const* pairs) {
  for (; *pairs; ++pairs) {
    const char* eq = std::strchr(*pairs, '=');
    if (eq && same_without_case(*pairs, static_cast<std::size_t>(eq - *pairs), name.c_str()))
      return eq + 1;
  }
  return nullptr;
}

}  // namespace

int expand_path_vars(char* out, const char* text, std::size_t size, int flags,
                     const char* const* pairs) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  if (!text) return 0;
  std::string r;
  int bits = EXPAND_DONE;
  bool remote_part = false;  // after a "!" up to the next ":": the remote side's
  const bool keep = (flags & EXPAND_KEEP_TENANT) && al_tenant_mode();
  for (std::size_t i = 0; text[i];) {
    char c = text[i];
    if (c == '$' && text[i + 1] == '$') {
      r += std::to_string(log_sys_pid());
      i += 2;
      continue;
    }
    if (c == '$' && text[i + 1] == '{' && !remote_part) {
      const char* close = std::strchr(text + i + 2, '}');
      if (close) {
        std::string name(text + i + 2, close);
        std::size_t after = static_cast<std::size_t>(close - text) + 1;
        const char* value = nullptr;
        bool resolved = true;
        if (name == "DYN_PATH_ELEMS") {
          value = kDynRef;
          bits |= EXPAND_DYN_KEPT;
        } else if (pairs) {
          value = pair_value(name, pairs);
        } else if (name == "QOR") {
          value = keep ? "${QOR}" : get_qor_root(0);
          if (keep) bits |= EXPAND_TENANT_KEPT;
        } else if (name == "QOR_LL") {
          value = get_qor_landlord();
        } else if (name == "QOR_TMP") {
          value = keep ? "${QOR_TMP}" : get_qor_tmp_dir();
          if (keep) bits |= EXPAND_TENANT_KEPT;
        } else if (name == "QOR_REM") {
          value = get_qor_rem();
          if (!value || !*value) {
            al_debug_trace(1024, "    unable to expand variable '%s' in %s\n", name.c_str(), text);
            out[0] = '\0';
            return 0;
          }
        } else {
          value = al_getenv_ex(name.c_str(), false, nullptr);
        }
        if (!value) resolved = false;
        if (!resolved) {
          if (!(flags & EXPAND_UNRESOLVED_EMPTY)) {
            al_debug_trace(1024, "    unable to expand variable '%s' in %s\n", name.c_str(), text);
            out[0] = '\0';
            return 0;
          }
          value = "";
        }
        r += value;
        i = after;
        if (r.size() >= size) break;
        continue;
      }
    }
    if (c == '!') remote_part = true;
    if (c == ':') remote_part = false;
    r += c;
    ++i;
    if (r.size() >= size) break;
  }
  if (r.size() >= size) {
    out[0] = '\0';
    return 0;
  }
  std::memcpy(out, r.c_str(), r.size() + 1);
  return bits;
}

void set_dyn_path_callback(DynPathFn fn) { g_dyn_callback = fn; }
DynPathFn get_dyn_path_callback() { return g_dyn_callback; }

bool get_dynamic_path_elements(const char* key, char* out, std::size_t size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  const char* value = g_dyn_callback ? g_dyn_callback() : al_getenv("DYN_PATH_ELEMS");
  if (!value || !*value) return false;
  auto give = [&](const char* from, std::size_t n) {
    if (n >= size) return false;
    std::memcpy(out, from, n);
    out[n] = '\0';
    return true;
  };
  if (value[0] != '{') {
    if (std::strpbrk(value, "{}")) {
      al_debug_trace(1024, "get_dynamic_path_elements(): invalid DYN_PATH_ELEMS: '%s'\n", value);
      return false;
    }
    return give(value, std::strlen(value));
  }
  // The package code: the second and third characters of the key.
  const char* k = key ? key : "";
  if (*k == '{') {
    const char* close = std::strchr(k, '}');
    if (close) k = close + 1;
  }
  char package[3] = {0, 0, 0};
  if (k[0] && k[1]) {
    package[0] = k[1];
    package[1] = k[2];
  }
  al_debug_trace(1024, "get_dynamic_path_elements(): parsing for package '%s': %s\n", package,
                 value);
  for (const char* p = value; *p;) {
    if (*p != '{') {
      al_debug_trace(1024, "get_dynamic_path_elements(): invalid DYN_PATH_ELEMS: '%s'\n", value);
      return false;
    }
    const char* close = std::strchr(p, '}');
    if (!close) {
      al_debug_trace(1024, "get_dynamic_path_elements(): invalid DYN_PATH_ELEMS: '%s'\n", value);
      return false;
    }
    const char* list = close + 1;
    const char* list_end = std::strchr(list, '{');
    if (!list_end) list_end = list + std::strlen(list);
    if (std::memchr(list, '}', static_cast<std::size_t>(list_end - list))) {
      al_debug_trace(1024, "get_dynamic_path_elements(): invalid DYN_PATH_ELEMS: '%s'\n", value);
      return false;
    }
    bool holds = false;
    for (const char* q = p + 1; q < close;) {
      const char* comma =
          static_cast<const char*>(std::memchr(q, ',', static_cast<std::size_t>(close - q)));
      const char* item_end = comma ? comma : close;
      if (static_cast<std::size_t>(item_end - q) == std::strlen(package) &&
          std::strncmp(q, package, std::strlen(package)) == 0 && *package)
        holds = true;
      q = item_end + 1;
    }
    if (holds) {
      std::size_t n = static_cast<std::size_t>(list_end - list);
      if (n == 0) {
        al_debug_trace(1024, "get_dynamic_path_elements(): empty element list for '%s'\n", package);
        return false;
      }
      if (!give(list, n)) return false;
      al_debug_trace(1024, "get_dynamic_path_elements(): elements found for '%s': %s\n", package,
                     out);
      return true;
    }
    p = list_end;
  }
  al_debug_trace(1024, "get_dynamic_path_elements(): no elements for '%s'\n", package);
  return false;
}

std::size_t explode_element_end(const char* list, std::size_t start) {
  std::size_t i = start;
  if (al_is_drive_path(list + start)) i += 2;
  while (list[i] && list[i] != ':') ++i;
  return i;
}

bool expand_dynamic_path(const char* path, const char* elements, char* out, std::size_t size) {
  if (!out || size == 0) return false;
  std::vector<std::string> dyn;
  for (std::size_t at = 0; elements && elements[at];) {
    std::size_t end = explode_element_end(elements, at);
    std::string d(elements + at, end - at);
    // An element is a directory name inside the path it replaces: one that
    // climbs out of it is left out.
    if (climbs(d))
      al_debug_trace(1024, "get_dynamic_path_elements(): element '%s' climbs; left out\n",
                     d.c_str());
    else if (!d.empty())
      dyn.push_back(d);
    at = elements[end] ? end + 1 : end;
  }
  std::string r;
  std::size_t length = std::strlen(path);
  for (std::size_t at = 0; at < length;) {
    std::size_t end = explode_element_end(path, at);
    std::string el(path + at, end - at);
    at = end < length ? end + 1 : length;
    std::size_t ref = el.find(kDynRef);
    if (ref == std::string::npos) {
      r += el + ":";
      continue;
    }
    for (const std::string& d : dyn)
      r += el.substr(0, ref) + d + el.substr(ref + sizeof kDynRef - 1) + ":";
    if (r.size() >= size) return false;
  }
  if (!r.empty()) r.pop_back();
  if (r.size() >= size) return false;
  std::memcpy(out, r.c_str(), r.size() + 1);
  return true;
}

char* al_strlcpy_next(char* out, const char* text, std::size_t length) {
  std::size_t n = al_strnlen(text, length);
  std::memcpy(out, text, n);
  out[n] = '\0';
  return out + n + 1;
}

bool al_is_drive_path(const char* text) {
  return text && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         (text[2] == '/' || text[2] == '\\');
}
