// The reference expander and the child environment block: "%NAME%"
// references resolved from the environment's own names and a lookup, and
// a block of "name=value" strings kept sorted by name without case.
#include <strings.h>
#include <cctype>
#include <cstring>

#include "al_alloc.h"
#include "al_env.h"

namespace {
constexpr int kBlockFlags = MAL_BASE0 | MAL_FREEABLE;
// Names are ordered on at most this many characters.
constexpr std::size_t kNameCompare = 63;

bool put_bytes(char* out, std::size_t size, std::size_t* at, const char* bytes, std::size_t n) {
  if (*at + n >= size) return false;
  std::memcpy(out + *at, bytes, n);
  *at += n;
  return true;
}

// The length of an entry's name: up to its first "=" after the first
// character (the process block holds entries such as "=C:=C:\x").
std::size_t entry_name_length(const char* entry) {
  const char* eq = entry[0] ? std::strchr(entry + 1, '=') : nullptr;
  return eq ? static_cast<std::size_t>(eq - entry) : std::strlen(entry);
}

// Orders names as the system orders its environment: upper case, on at
// most kNameCompare characters.
int compare_names(const char* a, std::size_t la, const char* b, std::size_t lb) {
  if (la > kNameCompare) la = kNameCompare;
  if (lb > kNameCompare) lb = kNameCompare;
  std::size_t n = la < lb ? la : lb;
  for (std::size_t i = 0; i < n; ++i) {
    int ca = std::toupper(static_cast<unsigned char>(a[i]));
    int cb = std::toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return la == lb ? 0 : (la < lb ? -1 : 1);
}
}  // namespace

int al_env_expand(const char* text, char* out, std::size_t size, const AlEnvExpandContext* context,
                  int* incomplete) {
  if (!out || size == 0) return -1;
  std::size_t at = 0;
  const char* p = text ? text : "";
  while (*p) {
    if (*p != '%') {
      const char* next = std::strchr(p, '%');
      std::size_t n = next ? static_cast<std::size_t>(next - p) : std::strlen(p);
      if (!put_bytes(out, size, &at, p, n)) return -1;
      p += n;
      continue;
    }
    if (p[1] == '%') {
      if (!put_bytes(out, size, &at, "%", 1)) return -1;
      p += 2;
      continue;
    }
    const char* close = std::strchr(p + 1, '%');
    if (!close) {  // a lone "%": the rest is text
      if (!put_bytes(out, size, &at, p, std::strlen(p))) return -1;
      break;
    }
    std::size_t name_length = static_cast<std::size_t>(close - p - 1);
    char name[1024];
    const char* value = nullptr;
    bool resolvable = name_length < sizeof name;
    if (resolvable) {
      std::memcpy(name, p + 1, name_length);
      name[name_length] = '\0';
      if (context && context->expand && strcasecmp(name, "QOR_NAME") == 0)
        value = context->env ? context->env : "";
      else if (context && context->expand && strcasecmp(name, "QOR") == 0)
        value = context->root ? context->root : "";
      else if (context && context->lookup)
        value = context->lookup(context->user, name);
      else if (incomplete)
        *incomplete = 1;
    }
    // An unresolved reference stays as written, both "%" included.
    if (value ? !put_bytes(out, size, &at, value, std::strlen(value))
              : !put_bytes(out, size, &at, p, name_length + 2))
      return -1;
    p = close + 1;
  }
  out[at] = '\0';
  return static_cast<int>(at);
}

std::size_t al_env_block_size(const char* block) {
  if (!block) return 1;
  const char* p = block;
  while (*p) p += std::strlen(p) + 1;
  return static_cast<std::size_t>(p - block) + 1;
}

char* al_env_block_copy(const char* block) {
  std::size_t size = al_env_block_size(block);
  char* copy = static_cast<char*>(mal_malloc(
      static_cast<long>(size), "general/lib/al_1/al_envblock@105", kBlockFlags, 0, nullptr));
  if (!copy) return nullptr;
  if (block)
    std::memcpy(copy, block, size);
  else
    copy[0] = '\0';
  return copy;
}

const char* al_env_block_lookup(const char* block, const char* name) {
  if (!block || !name) return nullptr;
  std::size_t n = std::strlen(name);
  for (const char* p = block; *p; p += std::strlen(p) + 1) {
    std::size_t len = entry_name_length(p);
    if (len == n && p[len] == '=' && strncasecmp(p, name, n) == 0) return p + len + 1;
  }
  return nullptr;
}

char* al_env_block_insert(char* block, const char* name, const char* value) {
  if (!name || !*name) return nullptr;
  if (!value) value = "";
  const std::size_t name_length = std::strlen(name), value_length = std::strlen(value);
  const std::size_t entry_size = name_length + 1 + value_length + 1;
  const std::size_t size = al_env_block_size(block) + entry_size;
  char* fresh = static_cast<char*>(mal_malloc(
      static_cast<long>(size), "general/lib/al_1/al_envblock@127", kBlockFlags, 0, nullptr));
  if (!fresh) return nullptr;
  char* out = fresh;
  bool placed = false;
  auto put_new = [&] {
    std::memcpy(out, name, name_length);
    out[name_length] = '=';
    std::memcpy(out + name_length + 1, value, value_length + 1);
    out += entry_size;
    placed = true;
  };
  for (const char* p = block ? block : ""; *p;) {
    std::size_t length = std::strlen(p) + 1;
    int order = compare_names(p, entry_name_length(p), name, name_length);
    if (!placed && order >= 0) put_new();
    if (order != 0) {  // the entry of the same name gives way to the new one
      std::memcpy(out, p, length);
      out += length;
    }
    p += length;
  }
  if (!placed) put_new();
  *out = '\0';
  if (block) mal_free(block, "general/lib/al_1/al_envblock@149");
  return fresh;
}
