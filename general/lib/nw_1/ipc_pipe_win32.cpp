// The named-pipe channel on Windows. The pipe is created for the current
// user only, as the first and only instance of its name and for local
// clients only, and the client accepts a connection only from the process
// it started: another process that connects first is disconnected and the
// wait goes on.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "al_init.h"
#include "ipc_pipe.h"
#include "ipc_report.h"
#include "ipc_start.h"
#include "ipc_sys.h"
#include "nw_ipc.h"
#include "nw_sock.h"

// A macro rather than a function, so that __LINE__ is the line of the call.
#define report(...) ipc_report(kSource, __LINE__, "ipc", 0, __VA_ARGS__)
#define report_message(...) \
  ipc_report_message(kSource, __LINE__, "ipc", IPC_MSG_CONFIG, __VA_ARGS__)

#ifndef PIPE_REJECT_REMOTE_CLIENTS
#define PIPE_REJECT_REMOTE_CLIENTS 0x00000008
#endif

namespace {

constexpr const char* kSource = "general/lib/nw_1/ipc_pipe";
constexpr DWORD kPipeBuffer = 4096;
constexpr DWORD kPipeTimeout = 10000;  // ms, the default wait of a client
constexpr int kBusyRetries = 5;        // server side: waits for a busy pipe

// A security descriptor whose DACL grants the pipe to the user running
// this process and to nobody else.
struct PipeSecurity {
  // Once filled, sa points to sd, and sd points to acl. The structure must therefore stay where it
  // is, uncopied, until the pipe has been created.
  SECURITY_ATTRIBUTES sa;
  SECURITY_DESCRIPTOR sd;
  alignas(DWORD) unsigned char acl[256];
  // Holds the TOKEN_USER and, behind it, the SID that it points to, which is why it is larger than
  // the structure itself.
  alignas(DWORD) unsigned char token_user[256];
};

// Reads the user's SID from the process token and builds an access list with that one entry. False
// means a system call failed and the structure must not be used.
bool init_pipe_security(PipeSecurity* s) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD length = 0;
  bool ok = GetTokenInformation(token, TokenUser, s->token_user, sizeof s->token_user, &length);
  // The token is closed before the result is tested, so both outcomes release it. The SID was
  // already copied into token_user.
  CloseHandle(token);
  if (!ok) return false;
  PSID user = reinterpret_cast<TOKEN_USER*>(s->token_user)->User.Sid;
  auto* acl = reinterpret_cast<PACL>(s->acl);
  // The steps depend on their order: the list must be initialised before an entry is added, and
  // the descriptor before the list is attached to it. The first failure skips the rest.
  if (!InitializeAcl(acl, sizeof s->acl, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE, user) ||
      !InitializeSecurityDescriptor(&s->sd, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&s->sd, TRUE, acl, FALSE))
    return false;
  s->sa.nLength = sizeof s->sa;
  s->sa.lpSecurityDescriptor = &s->sd;
  s->sa.bInheritHandle = FALSE;
  return true;
}

// Both attach functions store one handle for both directions, so the second test keeps it from
// being closed twice. Zeroing the fields makes a repeated call do nothing.
int pipe_close(IpcChannel* c) {
  if (c->in_handle && c->in_handle != -1) CloseHandle(reinterpret_cast<HANDLE>(c->in_handle));
  if (c->out_handle && c->out_handle != c->in_handle && c->out_handle != -1)
    CloseHandle(reinterpret_cast<HANDLE>(c->out_handle));
  c->in_handle = c->out_handle = 0;
  return 0;
}

// Starts PATH with the command line LINE, detached, no handles inherited.
bool start_process(const char* path, const std::string& line, PROCESS_INFORMATION* pi) {
  // CreateProcessA takes a writable, NUL-ended buffer, hence the copy. On success the caller owns
  // the process and thread handles in PI and must close both.
  std::vector<char> command(line.begin(), line.end());
  command.push_back('\0');
  STARTUPINFOA si{};
  si.cb = sizeof si;
  return CreateProcessA(path, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &si, pi);
}

enum class Wait { kConnected, kFailed, kStopped };

// One overlapped ConnectNamedPipe, waiting for it or for PROCESS to end.
Wait connect_once(const char* command_line, HANDLE pipe, HANDLE process) {
  // The system writes to this structure while the request is pending, so the function must not
  // return before the request has completed or been cancelled.
  OVERLAPPED o{};
  o.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!o.hEvent) {
    report_message("ConnectNamedPipe() failed: error %d", static_cast<int>(GetLastError()));
    return Wait::kFailed;
  }
  Wait result = Wait::kFailed;
  if (ConnectNamedPipe(pipe, &o)) {
    result = Wait::kConnected;
  } else {
    DWORD e = GetLastError();
    // The client came between the pipe's creation and this call. That is a success with no request
    // pending, so there is nothing to wait for.
    if (e == ERROR_PIPE_CONNECTED) {
      result = Wait::kConnected;
    } else if (e != ERROR_IO_PENDING) {
      report_message("ConnectNamedPipe() failed: error %d", static_cast<int>(e));
    } else {
      HANDLE objects[2] = {o.hEvent, process};
      // Waits for either object. If both are signalled the lower index is returned, so a process
      // that connected and then ended at once still counts as connected.
      DWORD r = WaitForMultipleObjects(2, objects, FALSE, INFINITE);
      DWORD n = 0;
      if (r == WAIT_OBJECT_0) {
        if (GetOverlappedResult(pipe, &o, &n, FALSE))
          result = Wait::kConnected;
        else
          report_message("GetOverlappedResult() for ConnectNamedPipe() failed, error %d\n",
                         static_cast<int>(GetLastError()));
      } else {
        if (r == WAIT_OBJECT_0 + 1) {
          report_message("Started process (%s) stopped without connecting to Named Pipe",
                         command_line);
          result = Wait::kStopped;
        } else {
          report_message(
              "WaitForMultipleObjects() after ConnectNamedPipe failed (ret %d, error %d)",
              static_cast<int>(r), static_cast<int>(GetLastError()));
        }
        // The system must be done with the request before it goes.
        CancelIoEx(pipe, &o);
        // TRUE blocks until the cancelled request is finished. The outcome is ignored: a
        // connection completed at this late moment does not change the result.
        GetOverlappedResult(pipe, &o, &n, TRUE);
      }
    }
  }
  CloseHandle(o.hEvent);
  return result;
}

}  // namespace

bool ipc_pipe_wait_connect(const char* command_line, std::intptr_t pipe_handle,
                           std::intptr_t process_handle) {
  HANDLE pipe = reinterpret_cast<HANDLE>(pipe_handle);
  HANDLE process = reinterpret_cast<HANDLE>(process_handle);
  // The caller keeps the process handle open during the wait, so the system cannot give this id to
  // another process meanwhile.
  DWORD started = GetProcessId(process);
  for (;;) {
    if (connect_once(command_line, pipe, process) != Wait::kConnected) return false;
    ULONG client = 0;
    // If the client's id cannot be read, the connection is refused just like one from a different
    // process.
    if (GetNamedPipeClientProcessId(pipe, &client) && client == started) return true;
    report("Connection to Named Pipe of '%s' from process %lu refused: not the started process",
           command_line, static_cast<unsigned long>(client));
    // The pipe has a single instance, which must be disconnected before ConnectNamedPipe can wait
    // on it for the next client.
    DisconnectNamedPipe(pipe);
  }
}

// Creates the pipe before starting the server, so that the name on the command line already exists
// when the server opens it. Each failure after that closes the pipe and returns -1; CHANNEL is set
// only on success.
int ipc_pipe_attach(IpcServerInfo* info, STREAM* channel[2], int argc, const char* const* argv) {
  PipeSecurity security;
  if (!init_pipe_security(&security)) {
    report_message("Error %d: cannot build the security descriptor of a WIN32 pipe connection",
                   static_cast<int>(GetLastError()));
    return -1;
  }
  // The number is used up even when a later step fails, so the next attempt gets a new name.
  int counter = ipc_pipe_next_counter();
  int pid = ipc_sys_pid();
  std::string name = ipc_pipe_name(static_cast<unsigned long>(pid), counter);
  // With the first-instance flag, creation fails if a pipe of this name already exists, instead of
  // joining it. The overlapped flag is what lets connect_once wait for the process at the same
  // time.
  HANDLE pipe = CreateNamedPipeA(
      name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeBuffer,
      kPipeBuffer, kPipeTimeout, &security.sa);
  if (pipe == INVALID_HANDLE_VALUE) {
    report_message("Error %d: cannot create a WIN32 pipe connection",
                   static_cast<int>(GetLastError()));
    return -1;
  }
  std::vector<std::string> args = ipc_pipe_arguments(
      info->name, ipc_login_name(), pid, al_identity(), info->flags, counter, argc, argv);
  // The first argument is the description, not a path; the program to run is given to
  // start_process separately as info->path.
  std::string line = ipc_start_command_line(args[0].c_str(), args);
  PROCESS_INFORMATION pi{};
  if (!start_process(info->path, line, &pi)) {
    report_message("Error %d: cannot start Windows Executable '%s'",
                   static_cast<int>(GetLastError()), info->path);
    CloseHandle(pipe);
    return -1;
  }
  // The thread handle has no use here; the process handle is kept until the wait is over.
  CloseHandle(pi.hThread);
  bool connected = ipc_pipe_wait_connect(line.c_str(), reinterpret_cast<std::intptr_t>(pipe),
                                         reinterpret_cast<std::intptr_t>(pi.hProcess));
  // Closing the handle does not end the process, and pi.dwProcessId stays readable as a plain
  // number for peer_pid below.
  CloseHandle(pi.hProcess);
  if (!connected) {
    CloseHandle(pipe);
    return -1;
  }
  IpcChannel* c = ipc_new_channel(info->flags, ipc_fdio_read, ipc_fdio_write, pipe_close);
  if (!c) {
    report_message("Cannot create the channel for '%s'", info->name);
    CloseHandle(pipe);
    return -1;
  }
  // The pipe is duplex, so one handle serves both directions. From here on pipe_close is what
  // closes it.
  c->in_handle = c->out_handle = reinterpret_cast<std::intptr_t>(pipe);
  c->peer_pid = static_cast<int>(pi.dwProcessId);
  channel[0] = c->in;
  channel[1] = c->out;
  return 0;
}

// The counterpart of ipc_pipe_attach, run in the started server. It rebuilds the pipe's name from
// argv[1] and argv[3]; argv[2] must be present, but the flags are taken from the parameter.
int ipc_pipe_server_attach(const char* const* argv, std::uint32_t flags, STREAM* channel[2]) {
  const char* program = argv && argv[0] ? argv[0] : "";
  if (!argv || !argv[0] || !argv[1] || !argv[2] || !argv[3]) {
    report("%s: the pipe's arguments are missing", program);
    return -1;
  }
  // The id travels in decimal and appears in hexadecimal in the name: "4660" leads to TolmX1234.
  unsigned long parent = std::strtoul(argv[1], nullptr, 10);
  // A counter no pipe of the parent has simply names no pipe.
  long counter = std::strtol(argv[3], nullptr, 10);
  if (counter < 0 || counter > 999999) counter = 0;
  std::string name = ipc_pipe_name(parent, static_cast<int>(counter));
  HANDLE pipe = INVALID_HANDLE_VALUE;
  // Only a busy pipe is retried, giving at most six opens with five waits between them. Any other
  // error ends the loop at once.
  for (int attempt = 0;; ++attempt) {
    // Identification only: the pipe's server cannot act as this user.
    pipe = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                       nullptr);
    if (pipe != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY ||
        attempt == kBusyRetries)
      break;
    // The default wait is the one set when the pipe was created, kPipeTimeout. The result is not
    // needed, since the next CreateFileA shows whether the pipe is free.
    WaitNamedPipeA(name.c_str(), NMPWAIT_USE_DEFAULT_WAIT);
  }
  if (pipe == INVALID_HANDLE_VALUE) {
    report("%s: CreateFile( \"%s\" ) failed (error %d)", program, name.c_str(),
           static_cast<int>(GetLastError()));
    return -1;
  }
  IpcChannel* c = ipc_new_channel(flags, ipc_fdio_read, ipc_fdio_write, pipe_close);
  if (!c) {
    CloseHandle(pipe);
    report("%s: cannot create the channel", program);
    return -1;
  }
  c->in_handle = c->out_handle = reinterpret_cast<std::intptr_t>(pipe);
  c->peer_pid = static_cast<int>(parent);
  channel[0] = c->in;
  channel[1] = c->out;
  return 0;
}
