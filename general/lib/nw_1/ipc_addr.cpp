// The host-name store and the address functions. The socket interface's
// name calls are the same on both platforms; only their headers differ
// (nw_sockapi.h).
#include "nw_sockapi.h"
//
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "al_alloc.h"
#include "al_errtext.h"
#include "al_hash.h"
#include "al_logenv.h"
#include "al_saas.h"
#include "al_stream.h"
#include "al_trace.h"
#include "nw_addr.h"

// The store keeps its lists for the life of the process, in entries of the
// runtime's allocator, where the leak checker of the sanitizer builds does
// not look: it is told that they are meant to stay.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
// Translates between host names, address lists and address text, and keeps looked-up lists by host
// name for later calls. Forward lookups go through ipc_getaddrinfo, which supplies default hints
// and can be redirected to another function. Its lists belong to the caller, who frees them; lists
// from the cached lookup belong to the store and must not be freed. Hosts are compared by
// resolving both and looking for one shared address. The store, the family mode and the callbacks
// are process-wide variables that this code does not lock.
#define NW_KEEP_FOREVER(p) __lsan_ignore_object(p)
#endif
#endif
#ifndef NW_KEEP_FOREVER
#define NW_KEEP_FOREVER(p) ((void)(p))
#endif

namespace {

constexpr const char* kTag = "general/lib/nw_1/ipc_addr";
// Without the terminator: a name of 1031 characters is stored, one of 1032 is not.
constexpr std::size_t kNameMax = 1031;

// One stored host. The name lies in the entry itself, matching the inline key the table is created
// with; the list is owned by the store from the moment it is added.
struct AddrEntry {
  AddrEntry* link;
  char name[kNameMax + 1];
  addrinfo* list;
};

HashTable* g_store = nullptr;
long g_store_id = 0;
// A flag of its own, because 0 and -1 are valid modes and so cannot mark "not read yet".
bool g_mode_known = false;
int g_mode = 1;
// Null means the system's own getaddrinfo.
IpcLookupFn g_lookup = nullptr;

IpcIoRead g_io_read = nullptr;
IpcIoWrite g_io_write = nullptr;
IpcIoClose g_io_close = nullptr;
IpcIoError g_io_error = nullptr;
bool g_io_installed = false;

// Gives the allocator the names behind the store's id; an index outside 0 and 1 yields an empty
// text, not null.
const char* store_colours(int index, int* count) {
  static const char* const kNames[] = {"general", "entry"};
  if (count) *count = 2;
  return index >= 0 && index < 2 ? kNames[index] : "";
}

// Creates the table on first use. If that fails g_store stays null and the next call tries again,
// reusing the id already obtained.
bool make_store() {
  if (g_store) return true;
  if (!g_store_id) g_store_id = mal_new_id(0, 0, store_colours, "addrinfo store");
  static AddrEntry proto;
  g_store = hash_create(&proto, &proto.link, proto.name, nullptr, 8, HASH_KEY_INLINE, nullptr);
  return g_store != nullptr;
}

// The code is a result of getaddrinfo or getnameinfo, not an errno. Windows uses system error
// numbers for these, other platforms have a numbering of their own.
void set_error(char* error, std::size_t size, int code) {
  if (!error || !size) return;
#ifdef _WIN32
  al_syserr_text(static_cast<unsigned long>(code), error, size);
#else
  std::snprintf(error, size, "%s", gai_strerror(code));
#endif
}

void set_text(char* error, std::size_t size, const char* text) {
  if (error && size) std::snprintf(error, size, "%s", text);
}

// Every family other than IPv6 is measured as IPv4, so the address must be one of the two.
socklen_t addr_length(const sockaddr* a) {
  return a->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

}  // namespace

// Reads the setting once; later changes to it have no effect. A mode set by ipc_set_family_mode
// wins, whether it comes before or after the first read.
int ipc_family_mode() {
  if (!g_mode_known) {
    g_mode = static_cast<int>(al_setting_int("socket_ipv6_mode", 1));
    g_mode_known = true;
  }
  return g_mode;
}

void ipc_set_family_mode(int mode) {
  g_mode = mode;
  g_mode_known = true;
}

void ipc_default_hints(addrinfo* hints) {
  std::memset(hints, 0, sizeof *hints);
  hints->ai_flags = AI_CANONNAME | AI_ALL | AI_ADDRCONFIG;
  hints->ai_socktype = SOCK_STREAM;
  hints->ai_protocol = IPPROTO_TCP;
  int mode = ipc_family_mode();
  // Mode 0 asks for IPv4 only and -1 for IPv6 only; any other value, the default 1 included, asks
  // for both.
  hints->ai_family = mode == 0 ? AF_INET : mode == -1 ? AF_INET6 : AF_UNSPEC;
}

void ipc_seam_set_lookup(IpcLookupFn lookup) { g_lookup = lookup; }

addrinfo* ipc_getaddrinfo(const char* host, const char* service, const addrinfo* hints,
                          int* error_out) {
  addrinfo defaults;
  if (!hints) {
    ipc_default_hints(&defaults);
    hints = &defaults;
  }
  addrinfo* list = nullptr;
  int e =
      g_lookup ? g_lookup(host, service, hints, &list) : ::getaddrinfo(host, service, hints, &list);
  if (error_out) *error_out = e;
  if (e != 0) {
    // A redirected lookup may fail and still have filled in a list.
    if (list) freeaddrinfo(list);
    return nullptr;
  }
  return list;
}

const addrinfo* findAddrInfoByHostname(const char* host) {
  if (!host || !make_store()) return nullptr;
  auto* e = static_cast<AddrEntry*>(hash_find(g_store, host));
  if (e) ipc_trace("findAddrInfoByHostname(\"%s\") found entry\n", host);
  return e ? e->list : nullptr;
}

// Takes over the list only if the entry is made. It returns nothing, so a caller must search for
// the name to learn whether the list is still its own.
void addAddrInfoByHostname(const char* host, addrinfo* list) {
  if (!host || std::strlen(host) > kNameMax || !make_store()) return;
  auto* e = static_cast<AddrEntry*>(
      mal_malloc_color(1, sizeof(AddrEntry), kTag, MAL_BY_ID | MAL_ZERO, g_store_id, nullptr));
  if (!e) return;
  ipc_trace("addAddrInfoByHostname(\"%s\") adding entry\n", host);
  // The length check above keeps the text and its terminator within the 1032 bytes of name.
  std::strcpy(e->name, host);
  e->list = list;
  NW_KEEP_FOREVER(list);
  hash_insert(g_store, e);
}

const addrinfo* ipc_getaddrinfo_cached(const char* host, int* error_out) {
  // A hit in the store never reaches the lookup, which would otherwise set this.
  if (error_out) *error_out = 0;
  if (const addrinfo* cached = findAddrInfoByHostname(host)) return cached;
  addrinfo* list = ipc_getaddrinfo(host, nullptr, nullptr, error_out);
  if (!list) return nullptr;
  if (host && std::strlen(host) <= kNameMax && make_store()) {
    addAddrInfoByHostname(host, list);
    // Finding the very same pointer proves that the store has taken the list over.
    if (findAddrInfoByHostname(host) == list) return list;
  }
  // Not stored (the name is too long or memory is short): the caller gets
  // the stored list only, so this one must not leak or dangle.
  freeaddrinfo(list);
  // The lookup itself worked, so the caller sees null together with an error of 0.
  return nullptr;
}

int ipc_addr_text(char* buffer, const sockaddr* address, std::size_t size) {
  if (!buffer || !address || size == 0) return -1;
  const void* bytes;
  if (address->sa_family == AF_INET)
    bytes = &reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
  else if (address->sa_family == AF_INET6)
    bytes = &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
  else
    return -1;
  // Fails too when the buffer is too short for the text; INET6_ADDRSTRLEN bytes are enough for
  // either family.
  return inet_ntop(address->sa_family, bytes, buffer, static_cast<socklen_t>(size)) ? 0 : -1;
}

// Accepts numeric addresses only and never asks a name server. IPv6 is tried first, then IPv4; the
// port stays 0, and after a failure the whole structure is zero.
int ipc_text_to_addr(const char* text, sockaddr_storage* address) {
  if (!address) return -1;
  std::memset(address, 0, sizeof *address);
  if (!text || !*text) return -1;
  auto* v6 = reinterpret_cast<sockaddr_in6*>(address);
  if (inet_pton(AF_INET6, text, &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    return 0;
  }
  auto* v4 = reinterpret_cast<sockaddr_in*>(address);
  if (inet_pton(AF_INET, text, &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    return 0;
  }
  std::memset(address, 0, sizeof *address);
  return -1;
}

// The port in host byte order, 0 to 65535; -1 marks a null address or another family and so
// differs from port 0.
int ipc_addr_port(const sockaddr* address) {
  if (!address) return -1;
  if (address->sa_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
  if (address->sa_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
  return -1;
}

void ipc_free_strings(char** vector) {
  if (!vector) return;
  for (char** p = vector; *p; ++p) mal_free(*p, kTag);
  mal_free(vector, kTag);
}

// Appends a copy of the text to a null-terminated array. A null array must come with a count of 0,
// since the first block holds just one string and the terminator. On failure the caller's pointer
// and count are not touched.
int ipc_add_string(const char* text, char*** vector, long id, int* count) {
  int n = *count;
  int flags = MAL_FREEABLE | (id ? MAL_BY_ID : MAL_BASE1);
  char* copy = mal_strdup(text ? text : "", flags, id, kTag);
  if (!copy) return -1;
  char** grown;
  if (*vector) {
    // One place for the new string and one for the terminator: three strings become four in an
    // array of five pointers.
    grown =
        static_cast<char**>(mal_realloc(*vector, static_cast<long>(sizeof(char*)) * (n + 2), kTag));
  } else {
    grown = static_cast<char**>(
        mal_malloc(static_cast<long>(sizeof(char*)) * 2, kTag, flags, id, nullptr));
  }
  if (!grown) {
    mal_free(copy, kTag);
    return -1;
  }
  grown[n] = copy;
  grown[n + 1] = nullptr;
  *vector = grown;
  *count = n + 1;
  return 0;
}

// On entry count is the most addresses to add, 0 or less for no limit; on return it is the length
// of the whole array. With two strings present and a count of 3, up to three are added and count
// ends at 5 at most. Returns 0 for a numeric host, 1 after a lookup and -1 on failure.
int ipc_host_addresses(const char* service, const char* host, const addrinfo* hints, char*** vector,
                       int* count, char* error, std::size_t error_size) {
  int limit = *count;
  int have = 0;
  if (*vector)
    while ((*vector)[have]) ++have;
  *count = have;
  sockaddr_storage numeric;
  // A numeric host is added as it was written, without a lookup and whatever the limit.
  if (host && ipc_text_to_addr(host, &numeric) == 0) {
    if (ipc_add_string(host, vector, 0, count) != 0) {
      set_text(error, error_size, "out of memory");
      return -1;
    }
    return 0;
  }
  int e = 0;
  addrinfo* list = ipc_getaddrinfo(host, service, hints, &e);
  if (!list) {
    set_error(error, error_size, e);
    return -1;
  }
  int added = 0;
  for (addrinfo* a = list; a && (limit <= 0 || added < limit); a = a->ai_next) {
    char text[INET6_ADDRSTRLEN + 1];
    // An entry that cannot be shown as text is skipped and does not use up the limit.
    if (ipc_addr_text(text, a->ai_addr, sizeof text) != 0) continue;
    // Memory ran out: the addresses added so far stay, and one is enough for success.
    if (ipc_add_string(text, vector, 0, count) != 0) break;
    ++added;
  }
  freeaddrinfo(list);
  if (!added) {
    set_text(error, error_size, "no address");
    return -1;
  }
  return 1;
}

// Returns 1 with the name, 0 if the address has none or the lookup failed, and -1 if the text is
// not a numeric address. In the last case error is not written.
int ipc_addr_to_hostname(const char* text, char* host, std::size_t size, char* error,
                         std::size_t error_size) {
  sockaddr_storage a;
  if (!text || !*text || ipc_text_to_addr(text, &a) != 0) return -1;
  const sockaddr* sa = reinterpret_cast<const sockaddr*>(&a);
  int e =
      getnameinfo(sa, addr_length(sa), host, static_cast<socklen_t>(size), nullptr, 0, NI_NAMEREQD);
  if (e != 0) {
    set_error(error, error_size, e);
    return 0;
  }
  return 1;
}

int ipc_compare_addr(const sockaddr* a, const sockaddr* b) {
  if (!a || !b || a->sa_family != b->sa_family) return 1;
  const unsigned char* x;
  const unsigned char* y;
  std::size_t n;
  if (a->sa_family == AF_INET) {
    x = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(a)->sin_addr);
    y = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(b)->sin_addr);
    n = 4;
  } else if (a->sa_family == AF_INET6) {
    x = reinterpret_cast<const unsigned char*>(
        &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr);
    y = reinterpret_cast<const unsigned char*>(
        &reinterpret_cast<const sockaddr_in6*>(b)->sin6_addr);
    n = 16;
  } else {
    return 1;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

// One common address is enough for 0, whatever the order of the lists; an empty list matches
// nothing.
int ipc_compare_addrinfo(const addrinfo* a, const addrinfo* b) {
  for (const addrinfo* p = a; p; p = p->ai_next)
    for (const addrinfo* q = b; q; q = q->ai_next)
      if (ipc_compare_addr(p->ai_addr, q->ai_addr) == 0) return 0;
  return 1;
}

int ipc_host_matches(const addrinfo* list, const char* host, char* error, std::size_t error_size) {
  int e = 0;
  addrinfo* other = ipc_getaddrinfo(host, nullptr, nullptr, &e);
  if (!other) {
    set_error(error, error_size, e);
    return -1;
  }
  int r = ipc_compare_addrinfo(list, other);
  freeaddrinfo(other);
  return r;
}

int ipc_same_host(const char* a, const char* b, char* error, std::size_t error_size) {
  char name_a[1025], name_b[1025];
  const char* x = a;
  const char* y = b;
  // A numeric address is replaced by its host name where one is found, so that all addresses of
  // that host take part. Otherwise the text is used as given, and the failure is not reported.
  if (ipc_addr_to_hostname(a, name_a, sizeof name_a, nullptr, 0) == 1) x = name_a;
  if (ipc_addr_to_hostname(b, name_b, sizeof name_b, nullptr, 0) == 1) y = name_b;
  int e = 0;
  addrinfo* la = ipc_getaddrinfo(x, nullptr, nullptr, &e);
  if (!la) {
    set_error(error, error_size, e);
    return -1;
  }
  int r = ipc_host_matches(la, y, error, error_size);
  freeaddrinfo(la);
  return r;
}

int ipc_get_canonical_hostname(const char* host, char* buffer, std::size_t size, char* error,
                               std::size_t error_size) {
  char local[1025];
  if (!host || !*host) {
    if (gethostname(local, sizeof local) != 0) {
      set_text(error, error_size, "gethostname failed");
      return -1;
    }
    // A name cut short by gethostname may lack its terminator.
    local[sizeof local - 1] = '\0';
    host = local;
  }
  if (ipc_addr_to_hostname(host, buffer, size, error, error_size) == 1) return 1;
  // Own hints in place of the defaults, so the family mode does not narrow this lookup.
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  int e = 0;
  addrinfo* list = ipc_getaddrinfo(host, nullptr, &hints, &e);
  if (!list) {
    set_error(error, error_size, e);
    return -1;
  }
  // The system puts the canonical name in the first entry only. It must be copied before the list
  // is freed.
  bool ok = list->ai_canonname && list->ai_canonname[0];
  if (ok) std::snprintf(buffer, size, "%s", list->ai_canonname);
  freeaddrinfo(list);
  if (!ok) {
    if (error && error_size)
      std::snprintf(error, error_size, "No or empty canonical host name returned for host '%s",
                    host);
    return -1;
  }
  return 1;
}

// The runtime's tenant layer asks host names through this lookup.
[[maybe_unused]] const bool g_saas_lookup_installed =
    (saas_set_hostname_lookup(ipc_get_canonical_hostname), true);

// Replaces all four callbacks together; the set counts as installed even if some of them are null.
void ipc_set_io_callbacks(IpcIoRead read, IpcIoWrite write, IpcIoClose close, IpcIoError error) {
  g_io_read = read;
  g_io_write = write;
  g_io_close = close;
  g_io_error = error;
  g_io_installed = true;
}

bool ipc_io_callbacks_installed() { return g_io_installed; }

void ipc_trace(const char* format, ...) {
  // Nothing is formatted or written unless this bit of the debug mask is set.
  if (!(al_debug_mask() & 0x4000000)) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}
