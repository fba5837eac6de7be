// The socket layer: service names, connecting over a host's addresses,
// listening, accepting with a time-out, option bits and one transfer with
// a time-out. The calls are the socket interface's on both platforms; what
// differs is behind ipc_sock_sys.h.
#include "nw_sockapi.h"
//
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_log.h"
#include "al_logenv.h"
#include "ipc_report.h"
#include "ipc_sock_sys.h"
#include "nw_addr.h"
#include "nw_sock.h"

#define report(kw, ...) ipc_report(kSource, __LINE__, "socket", kw, __VA_ARGS__)

namespace {

constexpr const char* kSource = "general/lib/nw_1/ipc_socket";

struct ServiceEntry {
  char name[64];
  bool found;
  servent entry;
  char entry_name[64];
};
constexpr int kServiceCache = 64;
ServiceEntry g_services[kServiceCache];
int g_service_count = 0;
int g_log_level = 0;
void (*g_retry_pause)() = nullptr;

void pause_between_passes() {
  if (g_retry_pause)
    g_retry_pause();
  else
    sock_sys_sleep_ms(1000);
}

SOCKET as_socket(std::intptr_t s) { return static_cast<SOCKET>(s); }

const char* error_text(int e, char* buffer, int size) {
  return sock_sys_error_text(e, buffer, size);
}

int set_int_option(std::intptr_t s, int level, int name, int value) {
  return setsockopt(as_socket(s), level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

// Waits for SOCKET to be readable (or, with WRITE, writable) up to SECONDS:
// 1 ready, 0 none, -1 failed. EXCEPT (when given) tells an error state.
int wait_socket(std::intptr_t socket, bool write, int seconds, bool* except) {
  fd_set set, errors;
  FD_ZERO(&set);
  FD_ZERO(&errors);
  FD_SET(as_socket(socket), &set);
  FD_SET(as_socket(socket), &errors);
  timeval tv{seconds, 0};
  int width = static_cast<int>(socket) + 1;
  int n = select(width, write ? nullptr : &set, write ? &set : nullptr, &errors, &tv);
  if (except) *except = n > 0 && FD_ISSET(as_socket(socket), &errors);
  return n;
}

}  // namespace

int sock_last_error() { return sock_sys_error(); }

void sock_seam_set_retry_pause(void (*pause)()) { g_retry_pause = pause; }

int NwLogModeLevel() {
  const char* v = std::getenv("NW_LOGMODE_LEVEL");
  if (v && *v) g_log_level = std::atoi(v);
  return g_log_level;
}

// ---- Services -------------------------------------------------------------------------------

const servent* sock_get_service(const char* name) {
  if (!name || !*name) return nullptr;
  for (int i = 0; i < g_service_count; ++i)
    if (std::strcmp(g_services[i].name, name) == 0)
      return g_services[i].found ? &g_services[i].entry : nullptr;
  const servent* found = getservbyname(name, "tcp");
  if (g_service_count >= kServiceCache || std::strlen(name) >= sizeof g_services[0].name)
    return found;  // no room: asked again every time
  ServiceEntry& e = g_services[g_service_count++];
  std::snprintf(e.name, sizeof e.name, "%s", name);
  e.found = found != nullptr;
  if (found) {
    // Only the fields the layer uses: the entry's own storage is the
    // system's and changes with the next lookup.
    std::memset(&e.entry, 0, sizeof e.entry);
    std::snprintf(e.entry_name, sizeof e.entry_name, "%s", found->s_name ? found->s_name : name);
    e.entry.s_name = e.entry_name;
    e.entry.s_port = found->s_port;
    return &e.entry;
  }
  return nullptr;
}

int sock_service_port(const servent* entry) {
  return entry ? ntohs(static_cast<unsigned short>(entry->s_port)) : 0;
}

// ---- Options ------------------------------------------------------------------------------

int SockSetOptions(std::intptr_t s, int bits, int* error_out) {
  auto fail = [&](int e) {
    if (error_out) *error_out = e;
    sock_sys_set_error(e);
    return -1;
  };
  if (bits & (SOCK_OPT_BLOCKING | SOCK_OPT_NONBLOCKING)) {
    if (sock_sys_set_nonblocking(s, (bits & SOCK_OPT_NONBLOCKING) != 0) != 0) {
      int e = sock_sys_error();
      report(0, "ioctlsocket: error %d", e);
      return fail(e);
    }
  }
  if (bits & (SOCK_OPT_HARDCLOSE | SOCK_OPT_LINGER5)) {
    int seconds = (bits & SOCK_OPT_HARDCLOSE) ? 0 : 5;
    if (SockSetLinger(s, seconds, error_out) != 0) return -1;
  }
  int mode = ipc_family_mode();
  if ((bits & SOCK_OPT_V6ONLY) && mode != 0) {
    if (set_int_option(s, IPPROTO_IPV6, IPV6_V6ONLY, mode == -1 ? 1 : 0) != 0) {
      int e = sock_sys_error();
      char text[256];
      report(LOG_KW_WARNING, "%s IPv4 mode (for IPv6 stack) failed, error %d (%s)",
             mode == -1 ? "Disabling" : "Enabling", e, error_text(e, text, sizeof text));
      return fail(e);
    }
  }
  struct Flag {
    int bit;
    int level;
    int name;
    const char* text;
  };
  const Flag flags[] = {
      {SOCK_OPT_NODELAY, IPPROTO_TCP, TCP_NODELAY, "setsockopt TCP_NODELAY: error %d"},
      {SOCK_OPT_KEEPALIVE, SOL_SOCKET, SO_KEEPALIVE, "setsockopt SO_KEEPALIVE: error %d"},
      {SOCK_OPT_REUSEADDR, SOL_SOCKET, SO_REUSEADDR, "setsockopt SO_REUSEADDR: error %d"},
#ifdef SO_EXCLUSIVEADDRUSE
      {SOCK_OPT_EXCLUSIVE, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
       "setsockopt for exclusive use: error %d"},
#endif
  };
  for (const Flag& f : flags) {
    if (!(bits & f.bit)) continue;
    if (set_int_option(s, f.level, f.name, 1) != 0) {
      int e = sock_sys_error();
      log_mesg(kSource, __LINE__, "socket", 0, f.text, e);
      return fail(e);
    }
  }
  return 0;
}

int SockSetLinger(std::intptr_t s, int seconds, int* error_out) {
  linger l{};
  l.l_onoff = seconds >= 0 ? 1 : 0;
  l.l_linger = static_cast<decltype(l.l_linger)>(seconds >= 0 ? seconds : 0);
  if (setsockopt(as_socket(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l),
                 sizeof l) != 0) {
    int e = sock_sys_error();
    report(0, "setsockopt SO_LINGER: error %d (onoff=%d, linger=%d)", e, l.l_onoff, l.l_linger);
    if (error_out) *error_out = e;
    return -1;
  }
  return 0;
}

int SockSetInherit(std::intptr_t s, bool on) { return sock_sys_set_inherit(s, on); }

int SockPeerAddress(char* buffer, std::intptr_t s, std::size_t size) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (getpeername(as_socket(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
  if (ipc_addr_text(buffer, reinterpret_cast<sockaddr*>(&a), size) != 0) return -1;
  return static_cast<int>(std::strlen(buffer));
}

int SockShutdown(std::intptr_t s, int how) {
  if (how > 2 || how < 0) return 0;
  return shutdown(as_socket(s), how);
}

int SockClose(std::intptr_t s) { return s == -1 ? 0 : sock_sys_close(s); }

int SockDrainClose(std::intptr_t s) {
  if (s == -1) return 0;
  shutdown(as_socket(s), 1);
  sock_sys_set_nonblocking(s, true);
  char buffer[4096];
  while (recv(as_socket(s), buffer, sizeof buffer, 0) > 0) {
  }
  return sock_sys_close(s);
}

int sock_close_graceful(std::intptr_t s) {
  if (s == -1) return -1;
  // A peer that has gone already leaves nothing to shut down: not a fault.
  shutdown(as_socket(s), 1);
  sock_sys_set_nonblocking(s, true);
  char buffer[4096];
  for (int pass = 0; pass < 256 && recv(as_socket(s), buffer, sizeof buffer, 0) > 0; ++pass) {
  }
  return sock_sys_close(s) == 0 ? 0 : -1;
}

// ---- Connecting -----------------------------------------------------------------------------

int SockConnect(std::intptr_t s, const sockaddr* address, int length, int flags, int seconds,
                int* refused, int* timed_out) {
  if (refused) *refused = 0;
  if (timed_out) *timed_out = 0;
  if (seconds > 0) {
    if (sock_sys_set_nonblocking(s, true) != 0) return -1;
    if (!(flags & SOCK_OPT_NONBLOCKING)) flags |= SOCK_OPT_BLOCKING;
    if (connect(as_socket(s), address, static_cast<socklen_t>(length)) != 0) {
      int e = sock_sys_error();
      if (sock_sys_refused(e)) {
        if (refused) *refused = 1;
        return -1;
      }
      if (!sock_sys_in_progress(e)) return -1;
      bool except = false;
      int n = wait_socket(s, true, seconds, &except);
      if (n == 0) {
        if (timed_out) *timed_out = 1;
        return -1;
      }
      if (n != 1 && !except) {
        report(0, "Unexpected result while waiting for reply: error %d (connect: error %d)",
               sock_sys_error(), e);
        return -1;
      }
      int so_error = 0;
      socklen_t len = sizeof so_error;
      getsockopt(as_socket(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &len);
      if (except || so_error) {
        if (refused && (except || sock_sys_refused(so_error))) *refused = 1;
        sock_sys_set_error(so_error ? so_error : e);
        return -1;
      }
    }
  } else if (connect(as_socket(s), address, static_cast<socklen_t>(length)) != 0) {
    int e = sock_sys_error();
    if (!sock_sys_is_connected(e)) {
      if (refused) *refused = sock_sys_refused(e) ? 1 : 0;
      return -1;
    }
  }
  return SockSetOptions(s, flags & ~(SOCK_OPT_CANONICAL | SOCK_OPT_RETRY), nullptr);
}

int sock_connect_timeout(std::intptr_t s, const sockaddr* address, int length, int flags,
                         int seconds, int* state) {
  if (state) *state = 0;
  // SockConnect leaves a socket asked to be non-blocking so and makes any
  // other blocking again after a timed connect.
  int refused = 0, timed_out = 0;
  if (SockConnect(s, address, length, flags, seconds, &refused, &timed_out) != 0) {
    if (state) *state = refused ? 2 : timed_out ? 1 : 0;
    return -1;
  }
  sock_sys_set_error(0);
  return 0;
}

std::intptr_t SockTcpConnect(char* host, std::size_t host_size, int port, int flags) {
  if (port == 0) {
    report(0, "Unknown service \"%s\" and port not specified", "<NULL>");
    return -1;
  }
  if (port < 0) port = -port;
  char service[16];
  std::snprintf(service, sizeof service, "%d", port);
  int e = 0;
  addrinfo* list = ipc_getaddrinfo(host, service, nullptr, &e);
  if (!list) {
    char text[256];
    report(0, "Failed to retrieve address information for host %s: error %d (%s)\n",
           host ? host : "<NULL>", e, error_text(e, text, sizeof text));
    return -1;
  }
  const char* canonical = list->ai_canonname && *list->ai_canonname ? list->ai_canonname : nullptr;
  char name[1025];
  std::snprintf(name, sizeof name, "%s", host ? host : "");
  if ((flags & SOCK_OPT_CANONICAL) && host && host_size && canonical)
    std::snprintf(host, host_size, "%s", canonical);
  for (int pass = 0; pass < 5; ++pass) {
    bool last_refused = false;
    for (addrinfo* a = list; a; a = a->ai_next) {
      std::intptr_t s =
          static_cast<std::intptr_t>(socket(a->ai_family, a->ai_socktype, a->ai_protocol));
      if (s == -1) {
        int err = sock_sys_error();
        char text[256];
        report(0, "Creation of socket (family: %d, type %d, protocol %d) failed: error %d (%s)\n",
               a->ai_family, a->ai_socktype, a->ai_protocol, err,
               error_text(err, text, sizeof text));
        freeaddrinfo(list);
        return -1;
      }
      char address[64];
      if (ipc_addr_text(address, a->ai_addr, sizeof address) != 0)
        std::strcpy(address, "<unknown>");
      int refused = 0;
      if (SockConnect(s, a->ai_addr, static_cast<int>(a->ai_addrlen), flags, 0, &refused) == 0) {
        if (NwLogModeLevel() >= 1)
          report(LOG_KW_INFO,
                 "Connect to host \"%s\", canonical name: \"%s\", IP-address \"%s\", service "
                 "\"%s\", port %d succeeded",
                 name, canonical ? canonical : "<unknown>", address, "<NULL>", port);
        freeaddrinfo(list);
        return s;
      }
      int err = sock_sys_error();
      sock_sys_close(s);
      last_refused = refused != 0;
      if (NwLogModeLevel() >= 1) {
        char text[256];
        report(LOG_KW_WARNING,
               "Connect to host \"%s\", canonical name: \"%s\", IP-address \"%s\", service \"%s\", "
               "port %d failed: error %d (%s)",
               name, canonical ? canonical : "<unknown>", address, "<NULL>", port, err,
               error_text(err, text, sizeof text));
      }
      sock_sys_set_error(err);
    }
    if (!last_refused || !(flags & SOCK_OPT_RETRY) || pass == 4) break;
    pause_between_passes();
  }
  freeaddrinfo(list);
  return -1;
}

// ---- Listening and accepting ----------------------------------------------------------------

std::intptr_t SockListen(const char* service, int* port, int flags, int backlog, int* error_out) {
  auto fail = [&](std::intptr_t s) {
    int e = sock_sys_error();
    if (s != -1) sock_sys_close(s);
    if (error_out) *error_out = e;
    sock_sys_set_error(e);
    return static_cast<std::intptr_t>(-1);
  };
  int mode = ipc_family_mode();
  int family = mode != 0 ? AF_INET6 : AF_INET;
  std::intptr_t s = static_cast<std::intptr_t>(socket(family, SOCK_STREAM, IPPROTO_TCP));
  if (s == -1 && family == AF_INET6 && mode == 1) {
    // No IPv6 here: IPv4 for the rest of the process.
    ipc_set_family_mode(0);
    family = AF_INET;
    s = static_cast<std::intptr_t>(socket(family, SOCK_STREAM, IPPROTO_TCP));
  }
  if (s == -1) return fail(s);
  if (family == AF_INET6) flags |= SOCK_OPT_V6ONLY;
  if (SockSetOptions(s, flags, error_out) != 0) return fail(s);
  int p = port ? *port : 0;
  if (p < 0) {
    p = -p;
  } else if (service && *service) {
    if (const servent* se = sock_get_service(service)) {
      int sp = sock_service_port(se);
      if (sp != p && port) *port = sp;
      p = sp;
    }
  }
  sockaddr_storage a{};
  socklen_t len;
  bool loopback = (flags & SOCK_OPT_LOOPBACK) != 0;
  if (family == AF_INET6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<unsigned short>(p));
    v6->sin6_addr = loopback ? in6addr_loopback : in6addr_any;
    len = sizeof *v6;
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<unsigned short>(p));
    v4->sin_addr.s_addr = htonl(loopback ? INADDR_LOOPBACK : INADDR_ANY);
    len = sizeof *v4;
  }
  if (bind(as_socket(s), reinterpret_cast<sockaddr*>(&a), len) != 0) {
    report(0, "TCP bind() to port %d failed, error %d", p, sock_sys_error());
    return fail(s);
  }
  if (listen(as_socket(s), backlog) != 0) {
    report(0, "TCP listen() failed, error %d", sock_sys_error());
    return fail(s);
  }
  if (p == 0) {
    sockaddr_storage bound{};
    socklen_t blen = sizeof bound;
    if (getsockname(as_socket(s), reinterpret_cast<sockaddr*>(&bound), &blen) != 0) {
      report(0, "getsockname() failed: error %d", sock_sys_error());
      return fail(s);
    }
    int chosen = ipc_addr_port(reinterpret_cast<sockaddr*>(&bound));
    if (chosen < 0) {
      report(0, "Unexpected socket address family %d", bound.ss_family);
      return fail(s);
    }
    if (port) *port = chosen;
  }
  return s;
}

std::intptr_t ListenUnique(int* port) { return SockListen(nullptr, port, 0, 1, nullptr); }

std::intptr_t SockTcpListen(const char* service, int* port, int flags, int backlog,
                            int* error_out) {
  return SockListen(service, port, flags, backlog, error_out);
}

std::intptr_t SockAcceptTimeout(std::intptr_t listener, int flags, int seconds) {
  if ((flags & SOCK_OPT_TIMEOUT) && seconds > 0) {
    sock_sys_set_nonblocking(listener, true);
    if (!(flags & SOCK_OPT_NONBLOCKING)) flags |= SOCK_OPT_BLOCKING;
  }
  if (seconds > 0) {
    int passes = (flags & SOCK_OPT_RETRY) ? 5 : 1;
    for (int pass = 0;; ++pass) {
      int n = wait_socket(listener, false, seconds, nullptr);
      if (n > 0) break;
      if (n < 0 && sock_sys_interrupted(sock_sys_error())) continue;
      if (pass + 1 >= passes) {
        report(0, "accept() failed after timeout of %d seconds", seconds);
        sock_sys_set_error(n == 0 ? ETIMEDOUT : sock_sys_error());
        return -1;
      }
      pause_between_passes();
    }
  }
  std::intptr_t a;
  for (;;) {
    a = static_cast<std::intptr_t>(accept(as_socket(listener), nullptr, nullptr));
    if (a != -1 || !sock_sys_interrupted(sock_sys_error())) break;
  }
  if (a == -1) {
    int e = sock_sys_error();
    char text[256];
    report(0, "accept() failed: error %d (%s)", e, error_text(e, text, sizeof text));
    return -1;
  }
  int opts = flags & ~(SOCK_OPT_RETRY | SOCK_OPT_TIMEOUT | SOCK_OPT_LOOPBACK | SOCK_OPT_CANONICAL);
  if (SockSetOptions(a, opts, nullptr) != 0) {
    sock_sys_close(a);
    return -1;
  }
  return a;
}

std::intptr_t SockAccept(std::intptr_t listener, int flags) {
  int seconds =
      (flags & SOCK_OPT_TIMEOUT) ? static_cast<int>(al_setting_int("ipc_accept_timeout", 60)) : 0;
  return SockAcceptTimeout(listener, flags, seconds);
}

// ---- Transfers ----------------------------------------------------------------------------

long SockSend(const void* data, std::intptr_t socket, long count, int seconds, int* timed_out) {
  if (timed_out) *timed_out = 0;
  return sock_sys_send(data, socket, count, seconds, timed_out);
}

long SockRecv(std::intptr_t socket, void* buffer, long count, int seconds, int* timed_out) {
  if (timed_out) *timed_out = 0;
  if (seconds > 0) {
    int n = -1;
    for (int attempt = 0; attempt < 5; ++attempt) {
      n = wait_socket(socket, false, seconds, nullptr);
      if (n >= 0) break;
      int e = sock_sys_error();
      if (!sock_sys_interrupted(e) && e != 11) break;
    }
    if (n < 0) {
      report(0, "SockRecv: select failed (error %d)", sock_sys_error());
      return -1;
    }
    if (n == 0) {
      if (timed_out) *timed_out = 1;
      return -1;
    }
  }
  long n = static_cast<long>(
      recv(as_socket(socket), static_cast<char*>(buffer), static_cast<int>(count), 0));
  if (n <= 0) {
    report(0, "SockRecv: recv failed (error %d)", n < 0 ? sock_sys_error() : 0);
    return -1;
  }
  return n;
}
