// The socket protocol's starts: a local server started on this machine
// that connects back to an ephemeral port, a remote server reached through
// the login service and the boot program's handshake, the started server's
// attach, and the read, write and close procedures of socket channels.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_init.h"
#include "al_log.h"
#include "al_logenv.h"
#include "al_stream.h"
#include "ipc_login.h"
#include "ipc_report.h"
#include "ipc_sock_sys.h"
#include "ipc_start.h"
#include "ipc_sys.h"
#include "nw_addr.h"
#include "nw_sock.h"
#include "nw_sockapi.h"

#define report(kw, ...) ipc_report(kSource, __LINE__, "ipc", kw, __VA_ARGS__)
#define report_message(cls, ...) ipc_report_message(kSource, __LINE__, "ipc", cls, __VA_ARGS__)

namespace {

constexpr const char* kSource = "general/lib/nw_1/ipc_sock";

// Replacements for recv and sock_sys_send in ipc_fdio_read and ipc_fdio_write, consulted only
// while select is enabled. Null means the plain socket call.
IpcMappedRead g_mapped_read = nullptr;
IpcMappedWrite g_mapped_write = nullptr;
// Allocated by the first ipc_set_hop_path; until then ipc_hop_path gives an empty string.
std::string* g_hop_path = nullptr;
bool g_local_host_known = false;
char g_local_host[1025];

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
  // Results are cut to 4095 characters, which also bounds the boot commands and the hop path built
  // with this.
  char text[4096];
  va_list args;
  va_start(args, f);
  std::vsnprintf(text, sizeof text, f, args);
  va_end(args);
  return text;
}

const char* host_name() {
  static char name[256];
  if (gethostname(name, sizeof name) != 0) std::strcpy(name, "localhost");
  // gethostname may leave a name that just fills the buffer without its NUL.
  name[sizeof name - 1] = '\0';
  return name;
}

// The handshake's context, for the lost-connection report.
IpcBootContext g_boot;
// Own copies of the handshake's texts. The pointers in g_boot lead here, so handshake_lost can
// print them whatever happens to the caller's strings.
std::string g_boot_texts[6];

// Serves as the channel's lost callback during ipc_boot_handshake. It does not return: a
// connection lost then ends the whole process with status 1.
void handshake_lost(IpcChannel*, void*) {
  report(0, "boot failed of user '%s' remote user '%s' server '%s!%s' qor '%s' boot '%s'\n",
         g_boot.login, g_boot.user, g_boot.host, g_boot.server, g_boot.directory, g_boot.boot);
  do_emergency();
  std::fflush(nullptr);
  std::exit(1);
}

// Writes TEXT with its NUL.
bool send_text(STREAM* out, const char* text) {
  // The NUL marks the end of the text for sgetstr on the other side, so even an empty text sends
  // one byte.
  return swrite(text, static_cast<long>(std::strlen(text) + 1), out) >= 0;
}

// The argument at I of a null-ended vector, or null when it has fewer.
const char* arg(const char* const* argv, int i) {
  if (!argv) return nullptr;
  // Each earlier entry is checked first, so index 4 of a vector with three arguments stops at the
  // null at index 3 and nothing behind it is read.
  for (int k = 0; k < i; ++k)
    if (!argv[k]) return nullptr;
  return argv[i];
}

std::string without_mapped_prefix(const char* address) {
  static constexpr char kMapped[] = "::ffff:";
  std::string a = address;
  if (a.compare(0, sizeof kMapped - 1, kMapped) == 0 && a.find('.') != std::string::npos)
    a.erase(0, sizeof kMapped - 1);
  return a;
}

}  // namespace

// ---- fdio ---------------------------------------------------------------------------------

long ipc_fdio_read(IpcChannel* c, void* buffer, long size) {
  // Leaves early because a zero from the calls below means that the peer closed the connection.
  if (size == 0) return 0;
  long n;
  for (;;) {
    // Without select the channel uses overlapped calls; with it, the mapped procedure if one is
    // set, otherwise recv. An interrupted call is repeated.
    if (!IpcSelectEnabled())
      n = ipc_overlapped_read(c, buffer, size);
    else if (g_mapped_read)
      n = g_mapped_read(c->in_handle, buffer, size);
    else
      n = static_cast<long>(recv(static_cast<SOCKET>(c->in_handle), static_cast<char*>(buffer),
                                 static_cast<int>(size), 0));
    if (n >= 0 || !sock_sys_interrupted(sock_sys_error())) break;
  }
  // Zero is an orderly close and is returned as 0; a negative count is an error and is returned as
  // -1. Both mark the channel as lost, but only an error on the client's side is reported.
  if (n > 0) return n;
  if (n < 0 && (c->flags & IPC_CLIENT))
    report(0, "Connection to server lost: fd_read %d: num_bytes %ld errno %d\n",
           static_cast<int>(c->in_handle), n, errno);
  ipc_channel_lost(c);
  return n < 0 ? -1 : 0;
}

long ipc_fdio_write(IpcChannel* c, const void* data, long size) {
  if (size == 0) return 0;
  long n;
  for (;;) {
    if (!IpcSelectEnabled())
      n = ipc_overlapped_write(c, data, size);
    else if (g_mapped_write)
      n = g_mapped_write(c->out_handle, data, size);
    else
      n = static_cast<long>(sock_sys_send(data, c->out_handle, size, 0, nullptr));
    if (n >= 0 || !sock_sys_interrupted(sock_sys_error())) break;
  }
  // A partial write is not continued: fewer bytes than asked for count as a lost channel and give
  // -1, though only a negative count is reported.
  if (n == size) return n;
  if (n < 0 && (c->flags & IPC_CLIENT))
    report(0, "Connection to server lost: fd_write %d: num_bytes %ld errno %d\n",
           static_cast<int>(c->out_handle), -1L, errno);
  ipc_channel_lost(c);
  return -1;
}

int ipc_fdio_close(IpcChannel* c) {
  int r = 0;
  // Handles of 0 and -1 are passed over. When both directions share one socket it is closed once,
  // here, and the second test skips it.
  if (c->in_handle > 0) r = SockDrainClose(c->in_handle);
  if (c->out_handle > 0 && c->out_handle != c->in_handle) SockClose(c->out_handle);
  return r;
}

void ipc_get_fdio_procedures(IpcReadProc* read, IpcWriteProc* write, IpcCloseProc* close) {
  if (read) *read = ipc_fdio_read;
  if (write) *write = ipc_fdio_write;
  if (close) *close = ipc_fdio_close;
}

int IpcSetMappedReadWrite(IpcMappedRead read, IpcMappedWrite write) {
  // The procedures are reached only with select enabled, so setting them earlier is refused and
  // leaves the present ones in place.
  if (!IpcSelectEnabled()) {
    log_mesg(kSource, __LINE__, "ipc", 128,
             "Useless to use IpcSetMappedReadWrite() without calling EnableSelect()");
    return -1;
  }
  g_mapped_read = read;
  g_mapped_write = write;
  return 0;
}

// On null the socket has not been taken over and the caller must still close it, as ls_attach
// does.
IpcChannel* ipc_socket_channel(std::uint32_t flags, std::intptr_t socket) {
  IpcChannel* c = ipc_new_channel(flags, ipc_fdio_read, ipc_fdio_write, ipc_fdio_close);
  if (c) c->in_handle = c->out_handle = socket;
  return c;
}

void ipc_init_local_host(STREAM* stream) {
  // The name is looked up once per process. If no canonical name is found, the plain host name is
  // kept for good instead.
  if (!g_local_host_known) {
    char error[256];
    if (ipc_get_canonical_hostname("", g_local_host, sizeof g_local_host, error, sizeof error) != 1)
      std::snprintf(g_local_host, sizeof g_local_host, "%s", host_name());
    g_local_host_known = true;
  }
  // Without a stream, or with one that has no channel, the call only fills the stored name.
  if (stream && ipc_stream_channel(stream))
    IpcChannelControl(IPC_CTL_LOCAL_HOST, stream, g_local_host);
}

// ---- Hop path and own addresses ---------------------------------------------------------------

const char* ipc_hop_path() { return g_hop_path ? g_hop_path->c_str() : ""; }

void ipc_set_hop_path(const char* path) {
  if (!g_hop_path) g_hop_path = new std::string;
  *g_hop_path = path ? path : "";
}

// Looks for "host!server" as a whole entry of the comma-separated path. In "a!x,b!y" host b with
// server y is found, while server yy is not.
bool ipc_hop_is_loop(const char* path, const char* host, const char* server) {
  std::string hop = std::string(host) + "!" + server;
  std::string p = path ? path : "";
  // The bound includes p.size(), so an empty path is examined as one empty entry, which cannot
  // match because the searched text contains a "!". Each round moves past a comma or past the end,
  // so the loop ends.
  for (std::size_t start = 0; start <= p.size();) {
    std::size_t end = p.find(',', start);
    if (end == std::string::npos) end = p.size();
    if (p.compare(start, end - start, hop) == 0 && end - start == hop.size()) return true;
    start = end + 1;
  }
  return false;
}

bool ipc_is_own_address(const char* address) {
  if (!address || !*address) return false;
  std::string a = without_mapped_prefix(address);
  // Loopback is settled by text alone, without any name lookup.
  if (a == "127.0.0.1" || a == "::1") return true;
  sockaddr_storage peer;
  // Text that does not parse as an address is not looked up and counts as foreign.
  if (ipc_text_to_addr(a.c_str(), &peer) != 0) return false;
  char canonical[1025], error[256];
  // Both the plain and the canonical name are tried, since they may resolve to different
  // addresses. The second stays null, and is skipped, when there is no canonical name.
  const char* names[2] = {host_name(), nullptr};
  if (ipc_get_canonical_hostname("", canonical, sizeof canonical, error, sizeof error) == 1)
    names[1] = canonical;
  for (const char* name : names) {
    if (!name) continue;
    int e = 0;
    for (const addrinfo* p = ipc_getaddrinfo_cached(name, &e); p; p = p->ai_next) {
      char text[64];
      // The prefix is removed on this side too, so a mapped and a plain IPv4 address match.
      if (ipc_addr_text(text, p->ai_addr, sizeof text) == 0 && without_mapped_prefix(text) == a)
        return true;
    }
  }
  return false;
}

// ---- The boot handshake ---------------------------------------------------------------------

int ipc_boot_handshake(IpcChannel* c, int argc, const char* const* argv,
                       const IpcBootContext* context) {
  // The client's half of the dialogue: it sends the argument count and the arguments, expects
  // "ipc_boot oke" and then "server oke", and finally sends the hop path. The order is fixed,
  // because each side waits for the other's text. On -1 the channel is still open and the caller
  // closes it.
  const char* texts[6] = {context->login,  context->user,      context->host,
                          context->server, context->directory, context->boot};
  for (int i = 0; i < 6; ++i) g_boot_texts[i] = texts[i] ? texts[i] : "";
  g_boot = {g_boot_texts[0].c_str(), g_boot_texts[1].c_str(), g_boot_texts[2].c_str(),
            g_boot_texts[3].c_str(), g_boot_texts[4].c_str(), g_boot_texts[5].c_str()};
  // The previous callback is put back on each return path, so a connection lost later no longer
  // ends the process through handshake_lost.
  IpcLostCallback previous = c->lost;
  void* previous_data = c->lost_data;
  c->lost = handshake_lost;
  c->lost_data = nullptr;
  auto restore = [&] {
    c->lost = previous;
    c->lost_data = previous_data;
  };

  const char* debug = al_getenv("IPC_BOOT_DEBUG");
  if (debug) send_text(c->out, "debug");
  // The count travels as a text with its NUL, like every text here.
  send_text(c->out, std::to_string(argc).c_str());
  // The arguments go out last one first: for three of them the texts are "3", argv[2], argv[1],
  // argv[0]. A null is sent as an empty text, so the count stays right.
  for (int i = argc - 1; i >= 0; --i) send_text(c->out, argv[i] ? argv[i] : "");
  // The texts are buffered in the stream; without the flush the other side might wait for them
  // while this side waits for its answer.
  sflush(c->out);

  char text[IPC_MESSAGE_SIZE];
  c->flags |= IPC_MUTED;
  int end = sgetstr(c->in, text);
  // Cleared before the answer is judged, so the flag is gone on failure as well.
  c->flags &= ~static_cast<std::uint32_t>(IPC_MUTED);
  if (end != 0 || std::strcmp(text, "ipc_boot oke") != 0) {
    // After a failed read the buffer holds no complete text, so the report shows an empty one.
    if (end != 0) text[0] = '\0';
    restore();
    report_message(IPC_MSG_START, "received from ipc_boot: '%s'", text);
    return -1;
  }
  // This second answer comes from the started server itself, which sends it in
  // ipc_sock_server_attach.
  end = sgetstr(c->in, text);
  if (end != 0 || std::strcmp(text, "server oke") != 0) {
    if (end != 0) text[0] = '\0';
    restore();
    report_message(IPC_MSG_START, "received from server: '%s'", text);
    return -1;
  }
  const char* hop = ipc_hop_path();
  // Appends this hop: path "a!x", host b and server y give "a!x,b!y"; an empty path gives "b!y"
  // without a comma. The server stores it as its own path, against which its later connections are
  // checked.
  std::string next = format("%s%s%s!%s", hop, *hop ? "," : "", g_boot.host, g_boot.server);
  send_text(c->out, next.c_str());
  sflush(c->out);
  restore();
  ipc_init_local_host(c->in);
  return 0;
}

// ---- ls_attach ----------------------------------------------------------------------------

namespace {

// Logs in to the remote host, starts the boot program there and appends the remote arguments to
// ARGS. CONTEXT points into TEXTS, six strings of the caller that must outlive it. On failure no
// socket is left open.
int attach_remote(IpcServerInfo* info, std::vector<std::string>& args, std::intptr_t* socket_out,
                  IpcBootContext* context, std::string* texts) {
  const char* login = ipc_login_name();
  std::string user, password, directory, port;
  int protocol;
  const char *option1, *option2;
  IpcRemoteInfo r;
  // A user given in INFO brings its own password, directory, port and protocol, with fixed
  // options; otherwise all of them come from the stored remote information.
  if (info->user[0]) {
    user = info->user;
    password = info->password;
    directory = info->directory;
    port = info->port;
    protocol = info->protocol == IPC_LOGIN_UNSET ? get_default_login_protocol() : info->protocol;
    option1 = "0";
    option2 = "1";
  } else {
    if (ipc_get_remote_info(&r, info->host) != 0) {
      report(0, "remote info user '%s' unknown\n", login);
      return -1;
    }
    user = r.user;
    password = r.password;
    directory = r.directory;
    port = r.port;
    protocol = r.protocol;
    option1 = r.option1 ? "1" : "0";
    option2 = r.option2 ? "1" : "0";
    ipc_remote_info_clear(&r);
  }
  const char* use_logfile = al_getenv("USE_LOGFILE");
  bool option_r = use_logfile && *use_logfile;
  std::string boot;
  // For directory /opt/x the command is /opt/x/bin/ipc_boot6.2 with the exec protocol and
  // /opt/x/bin/ipc_boot with the others. When "-r" follows, the path is put in quotes.
  if (protocol == IPC_LOGIN_EXEC)
    boot = option_r ? format("\"%s/bin/ipc_boot%s\" %s", directory.c_str(), "6.2", "-r")
                    : format("%s/bin/ipc_boot%s", directory.c_str(), "6.2");
  else
    boot = option_r ? format("\"%s/bin/ipc_boot\" %s", directory.c_str(), "-r")
                    : format("%s/bin/ipc_boot", directory.c_str());

  IpcRemoteLogin request{info->host, port.c_str(), user.c_str(), password.c_str(), boot.c_str()};
  std::intptr_t s = ipc_remote_login(protocol, &request);
  // Overwritten as soon as the login is done, on success and failure alike. The request still
  // points to this buffer, so ipc_remote_login_failed sees an empty password.
  if (!password.empty()) std::memset(&password[0], 0, password.size());
  if (s == -1) {
    ipc_remote_login_failed(protocol, &request, directory.c_str());
    return -1;
  }
  // The login has already succeeded at this point, so a detected loop must also close the socket.
  if (!(info->open_flags & IPC_OPEN_NO_LOOP) &&
      ipc_hop_is_loop(ipc_hop_path(), info->host, info->name)) {
    report_message(IPC_MSG_CONFIG, "\nLoop detected at path '%s' server '%s'\n", ipc_hop_path(),
                   info->name);
    SockClose(s);
    return -1;
  }
  const char* ident = al_identity();
  // The remote user is shown only if it differs: login ann and user bob give "ann[bob]@...", equal
  // names just "ann@...".
  std::string bracket = user != login ? format("[%s]", user.c_str()) : std::string();
  // These six follow the name, process id and flags set by ls_attach, so they take indexes 3 to 8,
  // ahead of the caller's arguments.
  args.push_back(directory);
  args.push_back(login);
  args.push_back(user);
  args.push_back(option1);
  args.push_back(option2);
  args.push_back(format("%s%s@%s:%d/SOCKET%s", login, bracket.c_str(), host_name(), ipc_sys_pid(),
                        *ident ? format("<%s>", ident).c_str() : ""));
  SockSetOptions(s, SOCK_OPT_NODELAY, nullptr);
  texts[0] = login;
  texts[1] = user;
  texts[2] = info->host;
  texts[3] = info->name;
  texts[4] = directory;
  texts[5] = boot;
  *context = {texts[0].c_str(), texts[1].c_str(), texts[2].c_str(),
              texts[3].c_str(), texts[4].c_str(), texts[5].c_str()};
  *socket_out = s;
  return 0;
}

// Accepts the started server within SECONDS, closing every connection
// that does not come from one of this host's own addresses.
std::intptr_t accept_own(std::intptr_t listener, int seconds, const char* name) {
  // One deadline covers all attempts: with 60 seconds, a stranger refused after 20 leaves 40 for
  // the real server, so refused connections cannot prolong the wait.
  std::int64_t deadline = al_time() + seconds;
  for (;;) {
    std::int64_t left = deadline - al_time();
    if (left <= 0) left = 0;
    std::intptr_t s =
        left > 0 ? SockAcceptTimeout(listener, SOCK_OPT_TIMEOUT, static_cast<int>(left)) : -1;
    if (s == -1) {
      report_message(IPC_MSG_CONFIG, "SockAccept for '%s' failed (error %d)", name,
                     sock_sys_error());
      return -1;
    }
    char peer[64] = "";
    // A connection whose peer address cannot be read is refused too.
    if (SockPeerAddress(peer, s, sizeof peer) > 0 && ipc_is_own_address(peer)) return s;
    report(LOG_KW_WARNING, "Connection for '%s' from '%s' refused: not an address of this host",
           name, peer);
    SockClose(s);
  }
}

}  // namespace

// Connects to a server in one of two ways: locally it listens, starts the program and accepts its
// connection; remotely it logs in and runs the boot handshake. Both end with one socket in one
// channel, whose two streams are returned.
int ls_attach(IpcServerInfo* info, STREAM* channel[2], int, int argc, const char* const* argv) {
  std::vector<std::string> args = {info->name, std::to_string(ipc_sys_pid()),
                                   std::to_string(info->flags)};
  std::intptr_t listener = -1, s = -1;
  IpcBootContext context{};
  std::string texts[6];
  bool local = (info->flags & IPC_LOCAL) != 0;
  if (local) {
    int port = 0;
    // The listener must exist before the program starts, because its port goes on the command
    // line.
    listener = ListenUnique(&port);
    if (listener == -1) {
      report_message(IPC_MSG_COMM, "ls_attach: ListenUnique failed: error %d", sock_sys_error());
      return -1;
    }
    // Host and port land at indexes 3 and 4, where ipc_sock_server_attach reads them.
    args.push_back(host_name());
    args.push_back(std::to_string(port));
  } else if (attach_remote(info, args, &s, &context, texts) != 0) {
    return -1;
  }
  for (int i = 0; i < argc; ++i) args.push_back(argv && argv[i] ? argv[i] : "");

  if (local) {
    SockSetInherit(listener, false);
    const char* ident = al_identity();
    std::string set_info = format("%s+(%s:%s/LSOCKET%s)", info->name, ipc_login_name(),
                                  args[1].c_str(), *ident ? format("<%s>", ident).c_str() : "");
    IpcStartedProcess process{};
    if (ipc_start_server(info->path, set_info.c_str(), args, &process) != 0) {
      report_message(IPC_MSG_CONFIG, "CreateProcess for '%s' failed (error %d)", info->path,
                     process.error);
      SockClose(listener);
      return -1;
    }
    int seconds = static_cast<int>(al_setting_int("ipc_accept_timeout", 60));
    s = accept_own(listener, seconds, info->name);
    // Only one connection is wanted, so the listener is closed whether or not the accept
    // succeeded.
    SockClose(listener);
    ipc_start_release(&process);
    if (s == -1) return -1;
  }
  SockSetInherit(s, false);
  IpcChannel* c = ipc_socket_channel(info->flags, s);
  if (!c) {
    SockClose(s);
    return -1;
  }
  if (!local) {
    ipc_set_server_name(c, info->name);
    std::vector<const char*> vector;
    // The pointers lead into ARGS, which must not change until the handshake is over.
    for (const std::string& a : args) vector.push_back(a.c_str());
    if (ipc_boot_handshake(c, static_cast<int>(vector.size()), vector.data(), &context) != 0) {
      // The socket now belongs to the channel, so its two streams are closed rather than the
      // socket directly.
      sclose(c->in);
      sclose(c->out);
      return -1;
    }
  }
  channel[0] = c->in;
  channel[1] = c->out;
  return 0;
}

// ---- The started server's side ----------------------------------------------------------------

int ipc_sock_server_attach(const char* const* argv, std::uint32_t flags, STREAM* channel[2]) {
  const char* peer = arg(argv, 1);
  const char* a3 = arg(argv, 3);
  // Index 4 is looked at only if index 3 exists, so a short vector is reported instead of being
  // read past its end.
  const char* a4 = a3 ? arg(argv, 4) : nullptr;
  if (!peer || !a3 || !a4) {
    report(0, "%s: Protocol -%o- not supported", argv && argv[0] ? argv[0] : "", flags);
    return -1;
  }
  std::intptr_t in, out;
  // For a local server indexes 3 and 4 are the host and port to connect back to; otherwise they
  // are the numbers of already open input and output sockets.
  if (flags & IPC_LOCAL) {
    char host[1025];
    std::snprintf(host, sizeof host, "%s", a3);
    int port = std::atoi(a4);
    in = out = SockTcpConnect(host, sizeof host, port, 0);
    if (in == -1) {
      int e = sock_sys_error();
      char text[256];
      report(0, "Could not connect to unique socket (address '%s', port %d): error %d (%s)", a3,
             port, e, sock_sys_error_text(e, text, sizeof text));
      // A failed connect-back ends the process with status 1; the caller does not get a -1 for it.
      do_emergency();
      std::fflush(nullptr);
      std::exit(1);
    }
  } else {
    in = static_cast<std::intptr_t>(std::strtoll(a3, nullptr, 10));
    out = static_cast<std::intptr_t>(std::strtoll(a4, nullptr, 10));
    SockSetOptions(in, SOCK_OPT_NODELAY | SOCK_OPT_KEEPALIVE, nullptr);
  }
  SockSetInherit(in, true);
  if (out != in) SockSetInherit(out, true);
  IpcChannel* c = ipc_new_channel(flags, ipc_fdio_read, ipc_fdio_write, ipc_fdio_close);
  if (!c) return -1;
  c->in_handle = in;
  c->out_handle = out;
  c->peer_pid = std::atoi(peer);
  ipc_init_local_host(c->in);
  if (flags & IPC_REMOTE) {
    send_text(c->out, "server oke");
    // The client sends the hop path only after it has read this text, so it must be flushed before
    // the read below.
    sflush(c->out);
    char hop[IPC_MESSAGE_SIZE];
    // A failed read or an empty text leaves the present hop path as it is.
    if (sgetstr(c->in, hop) == 0 && hop[0]) ipc_set_hop_path(hop);
  }
  channel[0] = c->in;
  channel[1] = c->out;
  return 0;
}
