// Channels to server processes and the server information behind them.
//
// A channel is a pair of streams of the stream layer (input and output)
// bound to one server process. A client opens it by a logical server name,
// looked up in the environment's server table lib/ipc_info or given as a
// remote connection string ("host!server", or
// ":user:password:directory@P:port:host!server"); a started server attaches
// to its parent from its command line. The module keeps the lists of open
// channels, handles a lost connection and holds the last channel message
// for callers to show.
//
// Decoded passwords stay in the caller's records: nothing here writes one
// to a report, a trace or the last channel message, and
// ipc_server_info_clear / ipc_remote_info_clear wipe them after use.
#pragma once

#include <cstddef>
#include <cstdint>

struct STREAM;
struct IpcChannel;

// ---- Channel flags -----------------------------------------------------------
enum : std::uint32_t {
  IPC_CLIENT = 0x1,         // client side: a loss ends the process with exit code 1
  IPC_SERVER = 0x2,         // server side: a loss closes the streams, exit code 0
  IPC_SOCKET = 0x20,        // TCP socket protocol
  IPC_PIPE = 0x40,          // named-pipe protocol
  IPC_HALF_CLOSED = 0x80,   // one of the two streams is closed
  IPC_LOCAL = 0x100,        // the server is started on this machine
  IPC_REMOTE = 0x200,       // the server runs on another host
  IPC_DRIVER = 0x1000,      // in-process database driver
  IPC_MUTED = 0x2000,       // a failing transfer only returns an error
  IPC_FORCED_SOCK = 0x4000  // socket protocol forced by the caller
};

// Open flags of ipc_open_server and ipc_get_server_info.
enum : int {
  IPC_OPEN_NO_DRIVER = 0x4,   // skip in-process driver entries
  IPC_OPEN_NO_LOOP = 0x8,     // skip the loop check of the remote start
  IPC_OPEN_FORCE_SOCK = 0x10  // force the socket protocol
};

// Login protocols.
enum : int { IPC_LOGIN_UNSET = -1, IPC_LOGIN_EXEC = 0, IPC_LOGIN_TOLM = 1, IPC_LOGIN_SSPI = 2 };

// Message classes of the last channel message.
enum : int {
  IPC_MSG_CONFIG = 1,  // server not listed, protocol, executable, start, loop
  IPC_MSG_LOGIN = 2,   // login refused
  IPC_MSG_COMM = 3,    // communication, lookups, remote host file missing
  IPC_MSG_START = 4    // the boot program or the server answered wrongly
};

constexpr std::size_t IPC_NAME_SIZE = 128;     // server names: 127 characters
constexpr std::size_t IPC_PATH_SIZE = 1024;    // paths, hosts, directories
constexpr std::size_t IPC_USER_SIZE = 321;     // domain, backslash and user
constexpr std::size_t IPC_PASSWORD_SIZE = 65;  // decoded passwords: 64 characters
constexpr std::size_t IPC_PORT_SIZE = 10;      // port texts: 9 characters
constexpr std::size_t IPC_MESSAGE_SIZE = 1024;

// A server as the lookup found it.
struct IpcServerInfo {
  std::uint32_t flags;
  char name[IPC_NAME_SIZE];
  char path[IPC_PATH_SIZE];  // executable, references expanded
  char host[IPC_PATH_SIZE];
  char user[IPC_USER_SIZE];  // connection-string form only
  char password[IPC_PASSWORD_SIZE];
  char directory[IPC_PATH_SIZE];  // remote environment directory
  int protocol;                   // IPC_LOGIN_*; IPC_LOGIN_UNSET when not given
  char port[IPC_PORT_SIZE];       // "0" when not given
  int open_flags;                 // as the lookup was asked
};

// The remote host file's values for one host.
struct IpcRemoteInfo {
  char host[IPC_PATH_SIZE];
  char directory[IPC_PATH_SIZE];
  char password[IPC_PASSWORD_SIZE];
  char user[IPC_USER_SIZE];
  int option1;  // 0 or 1, passed on to the boot program
  int option2;
  char port[IPC_PORT_SIZE];  // "" when not given
  int protocol;              // IPC_LOGIN_EXEC, _TOLM or _SSPI
};

// Wipes the decoded password of a record.
void ipc_server_info_clear(IpcServerInfo* info);
void ipc_remote_info_clear(IpcRemoteInfo* info);

// ---- Channel records -----------------------------------------------------------
using IpcReadProc = long (*)(IpcChannel* channel, void* buffer, long size);  // n, 0 end, -1
using IpcWriteProc = long (*)(IpcChannel* channel, const void* data, long size);
using IpcCloseProc = int (*)(IpcChannel* channel);  // closes the handles
using IpcLostCallback = void (*)(IpcChannel* channel, void* user_data);

struct IpcOverlapped;  // the read state of the handle-waiting mode (platform part)

// Which stream of a channel a stream is; the stream's handle points here.
struct IpcChannelEnd {
  IpcChannel* channel;
  int output;  // 0 input stream, 1 output stream
};

struct IpcChannel {
  IpcChannel* next;
  std::uint32_t flags;
  int pid;       // this process
  int peer_pid;  // the parent (server side) or the started server
  STREAM* in;    // null once closed
  STREAM* out;
  std::intptr_t in_handle;  // socket or pipe handle; 0 for the in-process driver
  std::intptr_t out_handle;
  IpcLostCallback lost;
  void* lost_data;
  char* server_name;  // owned copy, remote socket channels only
  IpcOverlapped* overlapped;
  IpcReadProc read;
  IpcWriteProc write;
  IpcCloseProc close;
  void* driver;       // in-process driver: library handle
  void* driver_main;  // and its main-loop entry
  IpcChannelEnd ends[2];
};

// A channel with FLAGS and its two streams ("r+", 4096-byte buffers,
// channel streams), pushed on the front of the client list (IPC_CLIENT) or
// appended to the server list. Null when memory is short.
IpcChannel* ipc_new_channel(std::uint32_t flags, IpcReadProc read, IpcWriteProc write,
                            IpcCloseProc close);
// The close procedure of both streams: the first close only marks the
// channel half closed; the second unlinks it, takes its streams out of the
// IO table, calls the protocol's close procedure and frees it. 0, or the
// close procedure's result.
int ipc_channel_close(IpcChannel* channel);
// A lost connection: nothing while muted; else the lost callback, then a
// server-side channel closes both streams and the process ends with exit
// code 0, a client-side one ends with exit code 1, both after the
// emergency handlers.
void ipc_channel_lost(IpcChannel* channel);
// Keeps a copy of NAME as the channel's server name.
void ipc_set_server_name(IpcChannel* channel, const char* name);
// The channel of a channel stream, or null for any other stream.
IpcChannel* ipc_stream_channel(STREAM* stream);
// The open channels, client list then server list, for looking at.
IpcChannel* ipc_client_channels();
IpcChannel* ipc_server_channels();

// ---- Queries on a channel stream (-1 for other streams) ------------------------------
long IpcGetChannelFlags(STREAM* stream);
int IpcSetLostCallback(STREAM* stream, IpcLostCallback callback, void* user_data);
enum : int {
  IPC_CTL_LOST_FN = 1,       // set the lost callback function only
  IPC_CTL_LOCAL_HOST = 128,  // set the local host name (cut at the first '.')
  IPC_CTL_MUTE = 512,        // set IPC_MUTED
  IPC_CTL_UNMUTE = 1024      // clear it
};
// ARGUMENT is the callback (1) or the host name text (128). 0 or -1.
int IpcChannelControl(int operation, STREAM* stream, void* argument);
// The channel layer's local host name ("" until set).
const char* IpcLocalHostName();

// ---- Opening and attaching ---------------------------------------------------------------
// Looks NAME up, checks the entry and attaches by protocol. 0 with the
// input and output stream in CHANNEL[0] and CHANNEL[1], or -1 (reported,
// last channel message set). ARGC/ARGV go to the started server; the
// looked-up flags are stored through FLAGS_OUT when given.
int ipc_open_server(const char* name, STREAM* channel[2], int open_flags, int argc,
                    const char* const* argv, std::uint32_t* flags_out);
// Makes the runtime's file-server sessions (al_rf.h) open their channels
// with ipc_open_server, muted so that a lost connection only fails the
// session's requests. Done when the channel layer is linked in; programs
// call it again after installing a channel of their own.
void ipc_install_file_server_channel();
// Fills INFO for NAME. 0 or -1.
int ipc_get_server_info(IpcServerInfo* info, const char* name, int open_flags);
// The remote host file's values for HOST. 0 or -1.
int ipc_get_remote_info(IpcRemoteInfo* remote, const char* host);
// TOLM_DEFAULT_LOGIN_PROTOCOL: "EXEC" 0, "TOLM" 1, "SSPI" 2, exactly;
// anything else and unset 0.
int get_default_login_protocol();
// The server side of a start: marks the process as a started server and
// attaches to the parent named by the command line. 0 with the streams in
// CHANNEL, or -1.
int ipc_server_attach(int argc, const char* const* argv, STREAM* channel[2]);
// Whether this process attached as a started server.
bool ipc_is_started_server();
// For every server-side channel: its lost callback, both streams closed;
// then the emergency handlers and exit code 0.
[[noreturn]] void ipc_exit_servers();

// The start kinds, one function each. The socket protocol (local and
// remote starts), the named pipe and the in-process driver.
int ls_attach(IpcServerInfo* info, STREAM* channel[2], int protocol, int argc,
              const char* const* argv);
int ipc_pipe_attach(IpcServerInfo* info, STREAM* channel[2], int argc, const char* const* argv);
int ipc_dir_attach(IpcServerInfo* info, STREAM* channel[2], int argc, const char* const* argv);
int ipc_sock_server_attach(const char* const* argv, std::uint32_t flags, STREAM* channel[2]);
int ipc_pipe_server_attach(const char* const* argv, std::uint32_t flags, STREAM* channel[2]);
int ipc_dir_server_attach(const char* const* argv, std::uint32_t flags, STREAM* channel[2]);
// Whether an in-process driver is in use in this process (set by its attach).
bool ipc_driver_in_use();
void ipc_set_driver_in_use(bool on);

// ---- The last channel message --------------------------------------------------------------
// Formats the message (at most 1023 characters) and sets its class;
// returns the class.
int ipc_set_message(int message_class, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int ipc_get_message_class();
const char* ipc_get_message();

// ---- Embedded mode -------------------------------------------------------------------------
// The embedding host's connection values, which take the remote host
// file's place in client-embedded mode. Copied.
struct IpcEmbeddedRemote {
  const char* host;
  const char* port;
  const char* user;
  const char* domain;
  const char* directory;
  const char* protocol;  // "TOLM", "SSPI" or "EXEC"
  const char* encoded_password;
};
void ipc_set_embedded_remote(const IpcEmbeddedRemote* values);

// The login name of this process (the user the remote host file is named
// after); tests set their own.
const char* ipc_login_name();
void ipc_seam_set_login_name(const char* name);  // null: the system's again
