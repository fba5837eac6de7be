// Channels: the server lookup, the remote host file, the channel lists,
// closing, a lost connection, the open and attach dispatch and the last
// channel message.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_alloc.h"
#include "al_envpath.h"
#include "al_init.h"
#include "al_log.h"
#include "al_logenv.h"
#include "al_porting.h"
#include "al_rf.h"
#include "al_stream.h"
#include "al_syslib.h"
#include "al_trace.h"
#include "ipc_parse.h"
#include "ipc_report.h"
#include "ipc_sys.h"
#include "nw_iotable.h"
#include "nw_ipc.h"
#include "tolm_crypt.h"

// Turns a server name into a connected pair of streams and keeps track of the channel behind them
// until both are closed. ipc_open_server resolves the name with ipc_get_server_info and hands over
// to the socket, pipe or in-process attach; ipc_server_attach does the same choice on the server
// side from its arguments. ipc_new_channel makes the two streams and links the channel into the
// client or server list, and the stream callbacks lead each read, write and close back to it. The
// lists, caches and last message are plain globals without locking.
#define report(keyword, kw, ...) ipc_report(kSource, __LINE__, keyword, kw, __VA_ARGS__)
#define report_message(cls, ...) ipc_report_message(kSource, __LINE__, "ipc", cls, __VA_ARGS__)

namespace {

constexpr const char* kSource = "general/lib/nw_1/ipc_glob";
constexpr const char* kTag = "general/lib/nw_1/ipc_glob";

// New clients go to the front of their list, while servers are appended and so stay in the order
// they were created.
IpcChannel* g_clients = nullptr;
IpcChannel* g_servers = nullptr;
char g_message[IPC_MESSAGE_SIZE];
int g_message_class = 0;
char g_local_host[IPC_PATH_SIZE];
bool g_started_server = false;
bool g_driver_in_use = false;

// lib/ipc_info, read once.
std::string* g_info_text = nullptr;
std::string* g_info_path = nullptr;

// The remote host file as last read.
struct RemoteCache {
  std::string path;
  std::string text;
  // No real file has this size, so the first comparison in ipc_get_remote_info fails and the file
  // is read.
  long long size = -1;
  long long mtime = 0;
};
RemoteCache* g_remote = nullptr;

// The embedding host's values.
struct Embedded {
  std::string host, port, user, domain, directory, protocol, password;
  bool set = false;
};
Embedded* g_embedded = nullptr;

std::string* g_login_seam = nullptr;

// Writing through a volatile pointer keeps the compiler from dropping the stores when the memory
// is not read again.
void wipe(void* p, std::size_t n) {
  volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
  while (n--) *b++ = 0;
}

void parse_report(void*, const char* keyword, int warning, const char* text) {
  log_mesg(kSource, __LINE__, keyword, warning ? LOG_KW_WARNING : 0, "%s", text);
  // Only errors become the last channel message; a warning is logged and leaves the message of an
  // earlier failure in place.
  if (!warning) ipc_set_message(IPC_MSG_CONFIG, "%s", text);
}

const IpcParseSink kSink{parse_report, nullptr};

// NAME with the password of a connection string replaced by "*", for the
// reports: an encoded password is as good as the password. A name that
// starts like a logon is masked even when the rest of its form is missing.
std::string masked_name(const char* name) {
  std::string s = name ? name : "";
  if (s.empty() || s[0] != ':') return s;
  std::size_t user_end = s.find(':', 1);
  if (user_end == std::string::npos) return s;
  std::size_t start = user_end + 1;
  // A password field of exactly 32 characters may itself contain a colon, so a colon right after
  // 32 characters is taken as its end before the search for the next one. ":ann:pw:srv" becomes
  // ":ann:*:srv", and ":ann:pw" becomes ":ann:*".
  std::size_t end =
      (s.size() - start > 32 && s[start + 32] == ':') ? start + 32 : s.find(':', start);
  if (end == std::string::npos) end = s.size();
  return s.substr(0, start) + "*" + s.substr(end);
}

bool read_whole(const char* path, std::string* out) {
  STREAM* s = sopen(path, "r", 0);
  if (!s) return false;
  char buffer[4096];
  long n;
  out->clear();
  while ((n = sread(buffer, sizeof buffer, s)) > 0)
    out->append(buffer, static_cast<std::size_t>(n));
  // sread ends the loop both at the end of the file and on an error; the stream's error flag tells
  // them apart. On false, OUT may hold part of the file.
  bool ok = !(s->flags & SF_ERR);
  sclose(s);
  return ok;
}

// Uses the same flag test as ipc_new_channel, so IPC_CLIENT must not change while a channel is
// linked, or unlink_channel would search the wrong list.
IpcChannel** list_of(const IpcChannel* channel) {
  return (channel->flags & IPC_CLIENT) ? &g_clients : &g_servers;
}

// Compares addresses only and never looks inside CHANNEL.
bool listed(const IpcChannel* channel) {
  for (IpcChannel* c = g_clients; c; c = c->next)
    if (c == channel) return true;
  for (IpcChannel* c = g_servers; c; c = c->next)
    if (c == channel) return true;
  return false;
}

void unlink_channel(IpcChannel* channel) {
  for (IpcChannel** p = list_of(channel); *p; p = &(*p)->next) {
    if (*p == channel) {
      *p = channel->next;
      return;
    }
  }
}

long stream_read(std::intptr_t handle, void* buffer, long length) {
  // The handle is the address of one of the channel's two ends, as set in ipc_new_channel, not a
  // system handle.
  IpcChannel* c = reinterpret_cast<IpcChannelEnd*>(handle)->channel;
  return c->read ? c->read(c, buffer, length) : -1;
}

long stream_write(std::intptr_t handle, const void* buffer, long length) {
  IpcChannel* c = reinterpret_cast<IpcChannelEnd*>(handle)->channel;
  return c->write ? c->write(c, buffer, length) : -1;
}

int stream_close(std::intptr_t handle) {
  IpcChannelEnd* end = reinterpret_cast<IpcChannelEnd*>(handle);
  IpcChannel* c = end->channel;
  // The pointer is cleared before ipc_channel_close, because the second close frees the channel
  // and with it this field.
  STREAM*& stream = end->output ? c->out : c->in;
  ipc_table_forget_stream(stream);
  stream = nullptr;
  return ipc_channel_close(c);
}

// Closes whichever streams are still open. If one was closed earlier, the remaining one completes
// the pair and frees the channel, so the caller must not touch it afterwards.
void close_streams(IpcChannel* channel) {
  // The flush of a close must not find the loss again and close twice.
  channel->flags |= IPC_MUTED;
  // The second close frees the channel: take both pointers first.
  STREAM* in = channel->in;
  STREAM* out = channel->out;
  if (in) sclose(in);
  if (out) sclose(out);
}

[[noreturn]] void end_process(int code) {
  do_emergency();
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace

// ---- Records -----------------------------------------------------------------------

void ipc_server_info_clear(IpcServerInfo* info) {
  if (info) wipe(info->password, sizeof info->password);
}

void ipc_remote_info_clear(IpcRemoteInfo* remote) {
  if (remote) wipe(remote->password, sizeof remote->password);
}

// ---- The last channel message ----------------------------------------------------------

int ipc_set_message(int message_class, const char* format, ...) {
  // The text is built in a local buffer first, so an argument may point into g_message, for
  // instance the result of ipc_get_message. Longer text is cut to the buffer size.
  char text[IPC_MESSAGE_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::memcpy(g_message, text, sizeof g_message);
  g_message_class = message_class;
  return message_class;
}

int ipc_get_message_class() { return g_message_class; }
const char* ipc_get_message() { return g_message; }

// ---- Login name and embedded values ------------------------------------------------------

const char* ipc_login_name() {
  static char name[IPC_USER_SIZE];
  if (g_login_seam) return g_login_seam->c_str();
  // The runtime owns the system's user lookup; the buffer is its size.
  static_assert(sizeof name >= 321);
  if (!al_get_login_name(name)) name[0] = '\0';
  return name;
}

// Null goes back to the system's lookup. Each call frees the previous string, so a pointer
// obtained earlier from ipc_login_name is no longer valid.
void ipc_seam_set_login_name(const char* name) {
  delete g_login_seam;
  g_login_seam = name ? new std::string(name) : nullptr;
}

// Copies the values, with null members stored as empty strings; null for VALUES clears them all.
// The password is kept in its encoded form and is decoded only in ipc_get_remote_info.
void ipc_set_embedded_remote(const IpcEmbeddedRemote* values) {
  if (!g_embedded) g_embedded = new Embedded;
  Embedded& e = *g_embedded;
  auto take = [](const char* v) { return std::string(v ? v : ""); };
  // Has to come before the assignment, which would release or reuse the memory with the old
  // password still in it.
  if (!e.password.empty()) wipe(&e.password[0], e.password.size());
  e = Embedded{};
  if (!values) return;
  e.host = take(values->host);
  e.port = take(values->port);
  e.user = take(values->user);
  e.domain = take(values->domain);
  e.directory = take(values->directory);
  e.protocol = take(values->protocol);
  e.password = take(values->encoded_password);
  e.set = true;
}

// The words are compared exactly, including case; an unset or unknown value means IPC_LOGIN_EXEC.
int get_default_login_protocol() {
  const char* v = al_getenv("TOLM_DEFAULT_LOGIN_PROTOCOL");
  if (!v) return IPC_LOGIN_EXEC;
  if (std::strcmp(v, "TOLM") == 0) return IPC_LOGIN_TOLM;
  if (std::strcmp(v, "SSPI") == 0) return IPC_LOGIN_SSPI;
  return IPC_LOGIN_EXEC;
}

bool ipc_driver_in_use() { return g_driver_in_use; }
void ipc_set_driver_in_use(bool on) { g_driver_in_use = on; }
bool ipc_is_started_server() { return g_started_server; }

// ---- Server lookup ---------------------------------------------------------------

int ipc_get_server_info(IpcServerInfo* info, const char* name, int open_flags) {
  std::memset(info, 0, sizeof *info);
  info->protocol = IPC_LOGIN_UNSET;
  info->open_flags = open_flags;
  std::strcpy(info->port, "0");
  if (!name) name = "";
  // Negative means malformed and 1 means a full connection string, whose parts are then in INFO.
  // Otherwise NAME is taken as a plain server name.
  int form = ipc_parse_connection(name, info);
  if (form < 0) {
    ipc_server_info_clear(info);
    report_message(IPC_MSG_CONFIG, "Malformed connection string '%s'", masked_name(name).c_str());
    return -1;
  }
  if (form == 1) {
    // A connection string normally describes a remote server completely, so ipc_info is not
    // consulted. Forced sockets outside embedded mode treat it as a local server instead, and its
    // name is looked up below.
    if (al_embedded_mode() || !(open_flags & IPC_OPEN_FORCE_SOCK)) {
      info->flags = IPC_REMOTE | IPC_SOCKET;
      info->path[0] = '\0';
      return 0;
    }
    info->flags = IPC_FORCED_SOCK | IPC_LOCAL;
  } else {
    ipc_copy_text(info->name, sizeof info->name, name, std::strlen(name));
    info->flags = (open_flags & IPC_OPEN_FORCE_SOCK) ? (IPC_FORCED_SOCK | IPC_LOCAL) : IPC_LOCAL;
  }

  // The text is stored only after a successful open, so a failed open is tried again on the next
  // call. Once stored, later changes to the file are not seen by this process.
  if (!g_info_text) {
    STREAM* s = open_qor_file_mode("lib/ipc_info", "r", QOR_FILE_LOCAL);
    if (!s) {
      // Saved at once, since the reporting calls may change errno before the second message is
      // built.
      int e = errno;
      report("ipc_info", 0, "Error %d: cannot open $QOR/lib/ipc_info", e);
      ipc_set_message(IPC_MSG_CONFIG, "Error %d: cannot open ipc_info", e);
      return -1;
    }
    std::string text, path = sopen_last_path_text();
    char buffer[4096];
    long n;
    while ((n = sread(buffer, sizeof buffer, s)) > 0)
      text.append(buffer, static_cast<std::size_t>(n));
    sclose(s);
    g_info_text = new std::string(std::move(text));
    g_info_path = new std::string(path);
  }
  const char* file = g_info_path->empty() ? "ipc_info" : g_info_path->c_str();
  IpcInfoEntry entry;
  const char* root = get_qor_root(0);
  const char* bin = get_qor_bin();
  int found = ipc_info_find(g_info_text->c_str(), file, info->name, open_flags, g_driver_in_use,
                            (al_debug_mask() & 0x20) != 0, root, bin, &entry, &kSink);
  // The parser has already reported through kSink, so only the not-listed case needs a message
  // here.
  if (found < 0) return -1;
  if (found == 0) {
    std::string server = masked_name(info->name);
    report("ipc_info", 0, "Server '%s' not listed in '%s'.", server.c_str(), file);
    ipc_set_message(IPC_MSG_CONFIG, "Server '%s' not listed in ipc_info file.", server.c_str());
    return -1;
  }
  // Added to the flags set above, so that IPC_LOCAL and a forced socket survive the entry's own
  // flags.
  info->flags |= entry.flags;
  std::memcpy(info->path, entry.path, sizeof info->path);
  return 0;
}

// ---- The remote host file ---------------------------------------------------------------

int ipc_get_remote_info(IpcRemoteInfo* remote, const char* host) {
  std::memset(remote, 0, sizeof *remote);
  if (!host) host = "";
  if (al_embedded_mode()) {
    Embedded none;
    const Embedded& e = g_embedded ? *g_embedded : none;
    ipc_copy_text(remote->host, sizeof remote->host, e.host.data(), e.host.size());
    ipc_copy_text(remote->port, sizeof remote->port, e.port.data(), e.port.size());
    ipc_copy_text(remote->directory, sizeof remote->directory, e.directory.data(),
                  e.directory.size());
    int p = ipc_protocol_word(e.protocol.c_str());
    // Any other protocol word falls back to IPC_LOGIN_EXEC.
    remote->protocol = p == IPC_LOGIN_TOLM || p == IPC_LOGIN_SSPI ? p : IPC_LOGIN_EXEC;
    if (!e.domain.empty())
      std::snprintf(remote->user, sizeof remote->user, "%s\\%s", e.domain.c_str(), e.user.c_str());
    else
      ipc_copy_text(remote->user, sizeof remote->user, e.user.data(), e.user.size());
    if (remote->protocol < IPC_LOGIN_SSPI && !e.password.empty()) {
      int n = tolm_decrypt(e.password.c_str(), remote->password,
                           static_cast<int>(sizeof remote->password), 0);
      // A negative result, or one that reaches the buffer size, counts as failed decoding. The
      // password is then blanked, and the call still returns 0.
      if (n < 0 || n >= static_cast<int>(sizeof remote->password))
        wipe(remote->password, sizeof remote->password);
    }
    return 0;
  }

  const char* login = ipc_login_name();
  const char* root = get_qor_root(0);
  if (!root) root = "";
  // For login "ann" the candidates are lib/user/r/rann and then lib/user/rann under the root; the
  // first that exists is used.
  std::string first = std::string(root) + "/lib/user/r/r" + login;
  std::string second = std::string(root) + "/lib/user/r" + login;
  al_stat_t st;
  std::string path = first;
  if (al_stat64(first.c_str(), &st) != 0) {
    path = second;
    if (al_stat64(second.c_str(), &st) != 0) {
      report_message(IPC_MSG_COMM, "Error %d: cannot stat '%s'.\n", errno, second.c_str());
      return -1;
    }
  }
  if (!g_remote) g_remote = new RemoteCache;
  RemoteCache& cache = *g_remote;
  // st describes whichever file was chosen, because the second stat overwrites the failed first
  // one.
  long long size = static_cast<long long>(st.st_size);
  long long mtime = static_cast<long long>(st.st_mtime);
  // The file is read again when its path, size or modification time differs from the cached copy.
  // If the read fails or gives no text, the call fails and the old cache entry stays.
  if (cache.path != path || cache.size != size || cache.mtime != mtime) {
    std::string text;
    if (!read_whole(path.c_str(), &text)) {
      report_message(IPC_MSG_COMM, "Error %d: cannot stat '%s'.\n", errno, path.c_str());
      return -1;
    }
    if (text.empty()) {
      report_message(IPC_MSG_COMM, "Error: nothing in '%s'.\n", path.c_str());
      return -1;
    }
    // The old text can contain login data, so it is overwritten before the assignment lets go of
    // its memory.
    if (!cache.text.empty()) wipe(&cache.text[0], cache.text.size());
    cache.path = path;
    cache.text = std::move(text);
    cache.size = size;
    cache.mtime = mtime;
  }
  if (ipc_remote_find(cache.text.c_str(), path.c_str(), host, login, get_default_login_protocol(),
                      remote, &kSink) != 1) {
    report_message(IPC_MSG_CONFIG, "Host '%s' not listed (or error in format line) in %s file.",
                   host, path.c_str());
    return -1;
  }
  return 0;
}

// ---- Channels -------------------------------------------------------------------------

// The stream layer's descriptor of a channel stream: the socket or pipe
// handle of a channel of either kind.
static int channel_descriptor(STREAM* stream) {
  IpcChannel* c = ipc_stream_channel(stream);
  if (!c || !(c->flags & (IPC_SOCKET | IPC_PIPE))) return -1;
  // The output stream uses out_handle if there is one, and otherwise shares in_handle with the
  // input.
  const std::intptr_t h = stream == c->out && c->out_handle ? c->out_handle : c->in_handle;
  // The hook returns an int, so a handle that is zero, negative or too large for one is reported
  // as no descriptor.
  return h > 0 && h <= 0x7FFFFFFF ? static_cast<int>(h) : -1;
}

// Returns a linked channel with both streams open, or null with nothing left behind. The flags
// decide the list: IPC_CLIENT puts it among the clients, anything else among the servers.
IpcChannel* ipc_new_channel(std::uint32_t flags, IpcReadProc read, IpcWriteProc write,
                            IpcCloseProc close) {
  stream_set_channel_descriptor_hook(channel_descriptor);
  IpcChannel* c = static_cast<IpcChannel*>(
      mal_malloc(sizeof(IpcChannel), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!c) return nullptr;
  c->flags = flags;
  c->pid = ipc_sys_pid();
  c->read = read;
  c->write = write;
  c->close = close;
  // The streams get the addresses of these two members as handles, so the channel has to outlive
  // both streams. The number tells the output end (1) from the input end (0).
  c->ends[0] = {c, 0};
  c->ends[1] = {c, 1};
  c->in = screate(reinterpret_cast<std::intptr_t>(&c->ends[0]), "r+", SF_CHANNEL, STREAM_BUFSIZE,
                  stream_read, stream_write, nullptr, stream_close, nullptr);
  c->out = screate(reinterpret_cast<std::intptr_t>(&c->ends[1]), "r+", SF_CHANNEL, STREAM_BUFSIZE,
                   stream_read, stream_write, nullptr, stream_close, nullptr);
  if (!c->in || !c->out) {
    // Not linked yet: the closes must not free what the caller never saw.
    if (c->in) {
      // Without its close callback, sclose does not reach stream_close, which would count a half
      // close on this channel; it is freed directly below instead.
      c->in->close = nullptr;
      sclose(c->in);
    }
    if (c->out) {
      c->out->close = nullptr;
      sclose(c->out);
    }
    mal_free(c, kTag);
    return nullptr;
  }
  if (flags & IPC_CLIENT) {
    c->next = g_clients;
    g_clients = c;
  } else {
    IpcChannel** p = &g_servers;
    while (*p) p = &(*p)->next;
    *p = c;
  }
  return c;
}

// Runs once for each of the two streams. The first call only marks the channel half closed and
// returns 0; the second unlinks and frees it and returns the result of its close procedure.
int ipc_channel_close(IpcChannel* channel) {
  if (!(channel->flags & IPC_HALF_CLOSED)) {
    channel->flags |= IPC_HALF_CLOSED;
    return 0;
  }
  unlink_channel(channel);
  ipc_overlapped_free(channel);
  // The procedure still gets a valid channel, but one already off the lists, so ipc_stream_channel
  // no longer finds it.
  int result = channel->close ? channel->close(channel) : 0;
  if (channel->server_name) mal_free(channel->server_name, kTag);
  mal_free(channel, kTag);
  return result;
}

// Runs the lost callback and then ends the process: a server closes its streams and exits with 0,
// a client exits with 1. A muted channel skips all of this, callback included.
void ipc_channel_lost(IpcChannel* channel) {
  if (!channel || (channel->flags & IPC_MUTED)) return;
  if (channel->lost) channel->lost(channel, channel->lost_data);
  // Read after the callback, so flag changes made there count.
  std::uint32_t flags = channel->flags;
  if (flags & IPC_SERVER) {
    close_streams(channel);
    end_process(0);
  }
  if (flags & IPC_CLIENT) end_process(1);
}

IpcChannel* ipc_stream_channel(STREAM* stream) {
  // Accepts any stream: null, an ordinary file stream or a closed channel's end all give null,
  // which the public functions below turn into -1.
  if (!stream || !(stream->flags & SF_CHANNEL)) return nullptr;
  IpcChannelEnd* end = reinterpret_cast<IpcChannelEnd*>(stream->handle);
  if (!end) return nullptr;
  IpcChannel* c = end->channel;
  // Only a stream of a channel this module made and still holds.
  if (!listed(c) || (end->output ? c->out : c->in) != stream) return nullptr;
  return c;
}

// The channel keeps its own copy and frees it in ipc_channel_close; null removes the name.
void ipc_set_server_name(IpcChannel* channel, const char* name) {
  if (channel->server_name) mal_free(channel->server_name, kTag);
  channel->server_name = name ? mal_strdup(name, MAL_BASE1 | MAL_FREEABLE, 0, kTag) : nullptr;
}

IpcChannel* ipc_client_channels() { return g_clients; }
IpcChannel* ipc_server_channels() { return g_servers; }

long IpcGetChannelFlags(STREAM* stream) {
  IpcChannel* c = ipc_stream_channel(stream);
  return c ? static_cast<long>(c->flags) : -1;
}

int IpcSetLostCallback(STREAM* stream, IpcLostCallback callback, void* user_data) {
  IpcChannel* c = ipc_stream_channel(stream);
  if (!c) return -1;
  c->lost = callback;
  c->lost_data = user_data;
  return 0;
}

int IpcChannelControl(int operation, STREAM* stream, void* argument) {
  IpcChannel* c = ipc_stream_channel(stream);
  if (!c) return -1;
  switch (operation) {
    case IPC_CTL_LOST_FN:
      // Replaces only the function; the user data from IpcSetLostCallback stays and is passed to
      // the new callback.
      c->lost = reinterpret_cast<IpcLostCallback>(argument);
      return 0;
    // The stream only has to be valid here; the name is kept for the whole process. It is cut at
    // the first dot, so "db1.site.local" is stored as "db1".
    case IPC_CTL_LOCAL_HOST: {
      const char* name = static_cast<const char*>(argument);
      if (!name) name = "";
      const char* dot = std::strchr(name, '.');
      ipc_copy_text(g_local_host, sizeof g_local_host, name,
                    dot ? static_cast<std::size_t>(dot - name) : std::strlen(name));
      return 0;
    }
    case IPC_CTL_MUTE:
      c->flags |= IPC_MUTED;
      return 0;
    case IPC_CTL_UNMUTE:
      c->flags &= ~static_cast<std::uint32_t>(IPC_MUTED);
      return 0;
    default:
      return -1;
  }
}

const char* IpcLocalHostName() { return g_local_host; }

// ---- Opening and attaching ---------------------------------------------------------------

int ipc_open_server(const char* name, STREAM* channel[2], int open_flags, int argc,
                    const char* const* argv, std::uint32_t* flags_out) {
  IpcServerInfo info;
  if (ipc_get_server_info(&info, name, open_flags) != 0) {
    report("ipc", 0, "Cannot get the server information for '%s'", masked_name(name).c_str());
    return -1;
  }
  // Puts the new channel on the client list and makes a lost connection end the process with code
  // 1.
  info.flags |= IPC_CLIENT;
  // Written here so the caller sees the flags even if the path check fails, and again below once
  // the transport is final.
  if (flags_out) *flags_out = info.flags;
  // Clears the decoded login from the stack on every return below. The destructor runs after the
  // attach call, so the attach still sees the password.
  struct Wipe {
    IpcServerInfo* info;
    ~Wipe() { ipc_server_info_clear(info); }
  } wipe_on_return{&info};

  // Only a local server that runs as its own program is checked; a driver is loaded as a library
  // instead.
  if ((info.flags & IPC_LOCAL) && !(info.flags & IPC_DRIVER)) {
    if (!ipc_sys_path_exists(info.path)) {
      report_message(IPC_MSG_CONFIG, "%s path '%s' not executable", masked_name(info.name).c_str(),
                     info.path);
      return -1;
    }
    if (const char* bin = get_qor_bin()) setSystemLibPath(bin, SYSLIB_PATH_PREPEND);
  }
  // With select enabled, a pipe server is reached through a socket instead. This has to come
  // before the tests below, which choose the transport by these bits.
  if (IpcSelectEnabled() && (info.flags & IPC_PIPE))
    info.flags = (info.flags & ~static_cast<std::uint32_t>(IPC_PIPE)) | IPC_SOCKET;
  if (flags_out) *flags_out = info.flags;

  if (info.flags & IPC_SOCKET) return ls_attach(&info, channel, info.protocol, argc, argv);
  if (info.flags & IPC_PIPE) return ipc_pipe_attach(&info, channel, argc, argv);
  if (info.flags & IPC_DRIVER) {
    int r = ipc_dir_attach(&info, channel, argc, argv);
    if (r != 0) {
      const char* fallback = al_setting_text("allow_fallback_to_standalone_driver");
      // Any setting that starts with a non-zero number allows the fallback; "0" or plain words do
      // not. The second try looks the name up again with IPC_OPEN_NO_DRIVER in place of the
      // caller's open flags, not added to them.
      if (fallback && std::atoi(fallback) != 0)
        return ipc_open_server(name, channel, IPC_OPEN_NO_DRIVER, argc, argv, flags_out);
    }
    return r;
  }
  report_message(IPC_MSG_CONFIG, "%s: Protocol -%o- not supported", masked_name(info.name).c_str(),
                 info.flags);
  return -1;
}

// ---- The file servers' channels ---------------------------------------------------------

namespace {

// The runtime's file-server sessions open their channels here. A lost
// connection shows as read errors on the session's input (the session
// stays), not as the end of the process.
int open_file_server(const char* target, STREAM* channel[2], int argc, const char* const* argv) {
  if (ipc_open_server(target, channel, 1, argc, argv, nullptr) != 0) return -1;
  // One call covers both directions, because the flag belongs to the channel the two streams
  // share.
  IpcChannelControl(IPC_CTL_MUTE, channel[0], nullptr);
  return 0;
}

// Any program with the channel layer reaches the file servers.
struct FileServerChannel {
  // Runs during static initialisation, so the hook is set without a call from the program.
  FileServerChannel() { rf_set_channel_open(open_file_server); }
} g_file_server_channel;

}  // namespace

// Sets the same hook as the static object above, so calling it again changes nothing.
void ipc_install_file_server_channel() { rf_set_channel_open(open_file_server); }

// The server's side of ipc_open_server: argv[2] carries the channel flags as a decimal number, and
// without it the in-process driver is assumed.
int ipc_server_attach(int argc, const char* const* argv, STREAM* channel[2]) {
  g_started_server = true;
  ipc_sys_clear_umask();
  std::uint32_t flags = IPC_DRIVER | IPC_SERVER;
  if (argc > 2 && argv[2]) {
    flags = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    // The number may carry the client's view of the channel. Swapping the role puts the channel on
    // the server list and gives it the server's handling of a lost connection.
    flags = (flags & ~static_cast<std::uint32_t>(IPC_CLIENT)) | IPC_SERVER;
  }
  if (flags & IPC_SOCKET) return ipc_sock_server_attach(argv, flags, channel);
  if (flags & IPC_PIPE) return ipc_pipe_server_attach(argv, flags, channel);
  if (flags & IPC_DRIVER) return ipc_dir_server_attach(argv, flags, channel);
  report("ipc", 0, "%s: Protocol -%o- not supported", argc > 0 && argv[0] ? argv[0] : "", flags);
  return -1;
}

void ipc_exit_servers() {
  for (IpcChannel* c = g_servers; c;) {
    // Taken first, because close_streams frees the channel.
    IpcChannel* next = c->next;
    // Called for muted channels too, unlike in ipc_channel_lost, since the process ends in any
    // case.
    if (c->lost) c->lost(c, c->lost_data);
    close_streams(c);
    c = next;
  }
  end_process(0);
}
