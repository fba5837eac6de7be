// The message pipe on Windows: the server end with its serving thread, the
// client end, and one message each way.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_envpath.h"
#include "al_log.h"
#include "al_logenv.h"
#include "al_msgpipe.h"
#include "al_secattr.h"

#ifndef PIPE_REJECT_REMOTE_CLIENTS
// Serves this process's message pipe and sends to those of others. CreateTolmMsgPipe builds the
// access list, makes the pipe, arms an overlapped connect and starts the thread in serve; the
// thread runs the callback, which fetches the message with RcvTolmMsgFromPipe, and
// CheckTolmMsgPipe then drops the client and arms the next connect. A sender goes through
// OpenTolmMsgPipe, SendTolmMsgToPipe and close_msg_pipe. On the server end the connect and the
// read share one event and one OVERLAPPED, so only one of them may be outstanding at a time.
#define PIPE_REJECT_REMOTE_CLIENTS 0x00000008
#endif

// Both ends use this type, but only CreateTolmMsgPipe fills event, stop, thread and callback; on a
// client end they stay null. The system writes to overlapped while an operation is pending, so the
// object must stay in place until that operation has ended.
struct TolmMsgPipe {
  OVERLAPPED overlapped;
  HANDLE event;
  HANDLE pipe;
  DWORD bytes;  // of the last transfer
  // The server end: its serving thread, the event that stops it, the
  // callback, and how often it was recycled.
  HANDLE thread;
  HANDLE stop;
  TolmMsgPipeCallback callback;
  // Compared by serve before and after the callback, to learn whether the callback has already
  // recycled the pipe.
  volatile LONG recycled;
  // Data bytes without the header. RcvTolmMsgFromPipe clears it before it reads, so it is 0 after
  // a refused message.
  std::size_t received;
};

namespace {

constexpr const char* kTag = "general/lib/al_1/al_msgpipe";
TolmMsgPipe* g_server = nullptr;

TolmMsgPipe* new_pipe() {
  auto* p = static_cast<TolmMsgPipe*>(
      mal_malloc(sizeof(TolmMsgPipe), kTag, MAL_FREEABLE | MAL_BASE1 | MAL_ZERO, 0, nullptr));
  if (!p) return nullptr;
  std::memset(p, 0, sizeof *p);
  // The functions below test for INVALID_HANDLE_VALUE, so a handle left at zero would pass for an
  // open pipe.
  p->pipe = INVALID_HANDLE_VALUE;
  return p;
}

// Leaves the pipe handle alone: the caller closes that first, as close_msg_pipe and the failure
// path of CreateTolmMsgPipe do.
void free_pipe(TolmMsgPipe* p) {
  if (p->event) CloseHandle(p->event);
  if (p->stop) CloseHandle(p->stop);
  if (p->thread) CloseHandle(p->thread);
  mal_free(p, kTag);
}

bool ipc_disabled() { return al_setting_int("no_ipc_messaging", 0) != 0; }

bool well_known(WELL_KNOWN_SID_TYPE type, unsigned char* sid) {
  DWORD size = SECURITY_MAX_SID_SIZE;
  return CreateWellKnownSid(type, nullptr, sid, &size) != 0;
}

// The pipe's DACL: full use for SYSTEM, the Administrators and this user;
// reading and writing for the accounts of TOLM_MSG_PIPE_ACCOUNTS (at most
// four), or for Authenticated Users when that setting is empty. An account
// that does not resolve is reported and left out.
bool pipe_security(AlSecurityAttributes* out) {
  const char* accounts = al_getenv("TOLM_MSG_PIPE_ACCOUNTS");
  if (!accounts || !*accounts) return init_restricted_security_attributes(out) != 0;
  // Still needed although the list is replaced: it fills creator_sid, which the new list uses. The
  // entries are then rewritten in place in out->acl.
  if (!init_restricted_security_attributes(out)) return false;
  // Rebuild the list with the named accounts in place of Authenticated Users.
  alignas(DWORD) unsigned char system[SECURITY_MAX_SID_SIZE], admins[SECURITY_MAX_SID_SIZE];
  auto* acl = reinterpret_cast<PACL>(out->acl);
  // InitializeAcl empties the list, so the three full-access entries have to be added again before
  // the named accounts.
  if (!well_known(WinLocalSystemSid, system) || !well_known(WinBuiltinAdministratorsSid, admins) ||
      !InitializeAcl(acl, sizeof out->acl, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, kAlSecFullAccess, system) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, kAlSecFullAccess, admins) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, kAlSecFullAccess, out->creator_sid))
    return false;
  std::string list = accounts;
  int added = 0;
  std::size_t start = 0;
  // For "A;;B" start runs 0, 2, 3: "A" is taken, the empty name at 2 is skipped, "B" runs to the
  // end of the text, and start becomes 5, past the size of 4, which ends the loop. Blanks around a
  // name are not trimmed.
  while (start <= list.size() && added < 4) {
    std::size_t end = list.find_first_of(";,", start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    alignas(DWORD) unsigned char sid[SECURITY_MAX_SID_SIZE];
    // Both sizes go in as capacities and come back as lengths, so they are set afresh for each
    // name.
    DWORD sid_size = sizeof sid;
    char domain[256];
    DWORD domain_size = sizeof domain;
    SID_NAME_USE use;
    if (!LookupAccountNameA(nullptr, name.c_str(), sid, &sid_size, domain, &domain_size, &use)) {
      log_mesg(__FILE__, __LINE__, "CreateTolmMsgPipe", 0,
               "Account '%s' of TOLM_MSG_PIPE_ACCOUNTS is unknown (left out)\n", name.c_str());
      continue;
    }
    // Unlike an unknown name, an entry that cannot be added fails the whole list, and no pipe is
    // made. Only added accounts count towards the four.
    if (!AddAccessAllowedAce(acl, ACL_REVISION, kAlSecUserAccess, sid)) return false;
    ++added;
  }
  return true;
}

// Starts waiting for the next client: true when the wait is pending or a
// client is already there (the event is then set).
bool connect_overlapped(TolmMsgPipe* p) {
  // The event is manual-reset and may still be set from the last connect or read; left set, it
  // would wake serve with no client there.
  ResetEvent(p->event);
  std::memset(&p->overlapped, 0, sizeof p->overlapped);
  p->overlapped.hEvent = p->event;
  if (ConnectNamedPipe(p->pipe, &p->overlapped)) {
    SetEvent(p->event);
    return true;
  }
  DWORD error = GetLastError();
  if (error == ERROR_IO_PENDING) return true;
  // A client got in before ConnectNamedPipe was called. No operation is pending then and nothing
  // will signal the event, so it is set by hand.
  if (error == ERROR_PIPE_CONNECTED) {
    SetEvent(p->event);
    return true;
  }
  return false;
}

// The serving thread: waits for a client, then hands the pipe to the
// callback; a connection that failed, or that the callback left as it was,
// is recycled.
DWORD WINAPI serve(void* data) {
  auto* p = static_cast<TolmMsgPipe*>(data);
  // When both are signalled the wait reports the lower index, so the stop event goes first and
  // wins over a waiting client.
  HANDLE waits[2] = {p->stop, p->event};
  for (;;) {
    DWORD w = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    // Anything but the connect event ends the thread: the stop event and a failed wait alike.
    if (w != WAIT_OBJECT_0 + 1) return 0;
    DWORD bytes = 0;
    if (!GetOverlappedResult(p->pipe, &p->overlapped, &bytes, TRUE)) {
      CheckTolmMsgPipe(p);
      continue;
    }
    // Taken before the callback, because RcvTolmMsgFromPipe recycles the pipe itself. A second
    // recycling below would disconnect a client that has connected since.
    LONG before = p->recycled;
    if (p->callback) {
      // An exception leaving a thread function would end the process; caught here, it costs only
      // this one connection.
      try {
        p->callback(p);
      } catch (...) {
      }
    }
    if (p->recycled == before) CheckTolmMsgPipe(p);
  }
}

}  // namespace

bool CreateTolmMsgPipe(bool force, TolmMsgPipeCallback callback) {
  if (ipc_disabled() && !force) return false;
  AlSecurityAttributes security;
  if (!pipe_security(&security)) return false;
  char name[1024];
  // A second call in the same process meets its own pipe under this name, is turned away by the
  // test below and leaves g_server unchanged.
  msg_pipe_name(static_cast<int>(GetCurrentProcessId()), name, sizeof name);
  // The name must be free: a pipe someone made first under this process's
  // name is never shared (the first-instance flag says so to the system;
  // this asks as well, for systems that let the flag pass).
  if (WaitNamedPipeA(name, NMPWAIT_NOWAIT) || GetLastError() != ERROR_FILE_NOT_FOUND) {
    log_mesg(__FILE__, __LINE__, "CreateTolmMsgPipe", 0,
             "The pipe name %s is taken already; no tolm message pipe.\n", name);
    return false;
  }
  TolmMsgPipe* p = nullptr;
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (event) p = new_pipe();
  bool ok = p != nullptr;
  if (ok) {
    // From here the event belongs to p and free_pipe closes it. Only when new_pipe failed does the
    // cleanup close it directly.
    p->event = event;
    p->callback = callback;
    // The first instance only: a name another process took first is
    // refused, so that no sender's message reaches a squatter.
    p->pipe = CreateNamedPipeA(
        name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        MSG_PIPE_INSTANCES, MSG_PIPE_BUFFER, MSG_PIPE_BUFFER, 0, &security.sa);
    // The connect is armed before the thread exists, so serve finds the event and the OVERLAPPED
    // ready on its first wait.
    ok = p->pipe != INVALID_HANDLE_VALUE && connect_overlapped(p);
  }
  if (ok) {
    // Must come before CreateThread: serve copies the handle into its wait array as soon as it
    // starts.
    p->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    p->thread = p->stop ? CreateThread(nullptr, 0, serve, p, 0, nullptr) : nullptr;
    ok = p->thread != nullptr;
  }
  if (!ok) {
    log_mesg(__FILE__, __LINE__, "CreateTolmMsgPipe", 0, "Failed to create tolm message pipe.\n");
    if (p) {
      if (p->pipe != INVALID_HANDLE_VALUE) CloseHandle(p->pipe);
      free_pipe(p);  // closes the event with it
    } else if (event) {
      CloseHandle(event);
    }
    return false;
  }
  g_server = p;
  return true;
}

TolmMsgPipe* tolm_msg_pipe_server() { return g_server; }

TolmMsgPipe* OpenTolmMsgPipe(int pid) {
  const char* fn = "OpenTolmMsgPipe";
  if (ipc_disabled()) {
    log_mesg(__FILE__, __LINE__, fn, 0,
             "IPC messaging is disabled by resource 'no_ipc_messaging'\n");
    return nullptr;
  }
  char name[1024];
  msg_pipe_name(pid, name, sizeof name);
  // A timeout of 0 asks for the server's default wait, not for no wait. CreateTolmMsgPipe gives 0
  // as that default, which Windows takes as 50 milliseconds. A name that does not exist fails at
  // once.
  if (!WaitNamedPipeA(name, 0)) {
    log_mesg(__FILE__, __LINE__, fn, 0,
             "No instances of pipename %s exist. Messaging to pid %d not possible.\n", name, pid);
    return nullptr;
  }
  // Identification only: whoever serves the name may learn who sends, but
  // can never act as the sender.
  HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    log_mesg(__FILE__, __LINE__, fn, 0,
             "Could not open pipename %s. Messaging to pid %d not possible.\n", name, pid);
    return nullptr;
  }
  // A client handle starts in byte mode even on a message pipe; message mode makes each read stop
  // at a message boundary.
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(h, &mode, nullptr, nullptr)) {
    log_mesg(__FILE__, __LINE__, fn, 0,
             "Could not set mode on pipename %s. Messaging to pid %d not possible.\n", name, pid);
    CloseHandle(h);
    return nullptr;
  }
  TolmMsgPipe* p = new_pipe();
  if (!p) {
    log_mesg(__FILE__, __LINE__, fn, 0,
             "Could not allocate memory for pipename %s. Messaging to pid %d not possible.\n", name,
             pid);
    CloseHandle(h);
    return nullptr;
  }
  p->pipe = h;
  return p;
}

// Meant for the server end. The disconnect has to come before the new connect, since an instance
// still tied to its old client cannot take another; it also discards whatever that client has not
// read yet.
void CheckTolmMsgPipe(TolmMsgPipe* p) {
  if (!p || p->pipe == INVALID_HANDLE_VALUE) return;
  InterlockedIncrement(&p->recycled);
  if (!DisconnectNamedPipe(p->pipe))
    log_mesg(__FILE__, __LINE__, "CheckTolmMsgPipe", 0,
             "Failed to disconnect client from server pipe.\n");
  if (!connect_overlapped(p))
    log_mesg(__FILE__, __LINE__, "CheckTolmMsgPipe", 0,
             "Failed to connect new client to server pipe.\n");
}

std::size_t tolm_msg_pipe_received(const TolmMsgPipe* p) { return p ? p->received : 0; }

int RcvTolmMsgFromPipe(TolmMsgPipe* p, int* type_out, void* buffer, std::size_t size) {
  const char* fn = "RcvTolmMsgFromPipe";
  if (!p || p->pipe == INVALID_HANDLE_VALUE) return -1;
  p->received = 0;
  // Keeps the sum with the header at 0x7FFFFFFF or less, so it neither wraps nor loses bits in the
  // cast to DWORD.
  if (size > 0x7FFFFFFF - MSG_PIPE_HEADER) size = 0x7FFFFFFF - MSG_PIPE_HEADER;
  // Header and data are read together, and the caller's buffer is not touched until the checks
  // have passed. With a size of 100 this holds 116 bytes, and a message of 117 makes the read fail
  // with ERROR_MORE_DATA.
  std::vector<unsigned char> message(size + MSG_PIPE_HEADER);
  // The event is still set from the connect that woke serve; without the reset the wait for this
  // read could return too early.
  ResetEvent(p->event);
  std::memset(&p->overlapped, 0, sizeof p->overlapped);
  p->overlapped.hEvent = p->event;
  DWORD got = 0;
  BOOL ok =
      ReadFile(p->pipe, message.data(), static_cast<DWORD>(message.size()), &got, &p->overlapped);
  DWORD error = ok ? 0 : GetLastError();
  if (!ok && error == ERROR_IO_PENDING) {
    // Waits without a time limit, until a message arrives or the connection breaks.
    ok = GetOverlappedResult(p->pipe, &p->overlapped, &got, TRUE);
    error = ok ? 0 : GetLastError();
  }
  p->bytes = got;
  int result = -1;
  if (!ok && error == ERROR_MORE_DATA) {
    log_mesg(__FILE__, __LINE__, fn, 0,
             "Message on the pipe is larger than the %lu bytes expected; refused.\n",
             static_cast<unsigned long>(size));
  } else if (!ok) {
    // A client that leaves without sending is an ordinary end and is not reported.
    if (error != ERROR_PIPE_NOT_CONNECTED && error != ERROR_BROKEN_PIPE)
      log_mesg(__FILE__, __LINE__, fn, 0, "Failed to read data message pipe.\n");
  } else if (got < MSG_PIPE_HEADER) {
    log_mesg(__FILE__, __LINE__, fn, 0,
             "Message on the pipe of %lu bytes is shorter than its header; refused.\n",
             static_cast<unsigned long>(got));
  } else {
    MsgPipeHeader header = msg_pipe_get_header(message.data());
    // Written before the checks, so it may be set for a refused message too; callers must go by
    // the return value.
    if (type_out) *type_out = static_cast<int>(header.type);
    ULONG client = 0;
    // The result is held back so that a wrong version is named first, then a foreign process id,
    // then a bad length. Only 3 can reach that last branch: at least 16 bytes are there, which
    // rules out 1, and the read was bounded by size, which rules out 4.
    int check = msg_pipe_check(header, got, size);
    if (check == 2) {
      log_mesg(__FILE__, __LINE__, fn, 0,
               "Wrong version used for IPC messaging. Expected version %d, but got %d\n",
               MSG_PIPE_VERSION, static_cast<int>(header.version));
    } else if (!GetNamedPipeClientProcessId(p->pipe, &client) || client != header.pid) {
      log_mesg(__FILE__, __LINE__, fn, 0,
               "Message on the pipe claims process %lu but comes from process %lu; refused.\n",
               static_cast<unsigned long>(header.pid), static_cast<unsigned long>(client));
    } else if (check != 0) {
      log_mesg(__FILE__, __LINE__, fn, 0,
               "Message on the pipe gives %lu data bytes, but %lu arrived for a buffer of %lu; "
               "refused.\n",
               static_cast<unsigned long>(header.length),
               static_cast<unsigned long>(got - MSG_PIPE_HEADER), static_cast<unsigned long>(size));
    } else {
      // A message without data skips the copy, so BUFFER may then be null.
      if (header.length) std::memcpy(buffer, message.data() + MSG_PIPE_HEADER, header.length);
      p->received = header.length;
      result = 0;
    }
  }
  // One connection carries one message: the client is dropped whether it was accepted or refused,
  // and has to open the pipe again to send another.
  CheckTolmMsgPipe(p);
  return result;
}

int SendTolmMsgToPipe(TolmMsgPipe* p, int type, const void* data, std::size_t length) {
  if (!p || p->pipe == INVALID_HANDLE_VALUE) return -1;
  if (length > 0x7FFFFFFF - MSG_PIPE_HEADER || (length && !data)) {
    log_mesg(__FILE__, __LINE__, "SendTolmMsgToPipe", 0, "Failed to write data to message pipe.\n");
    return -1;
  }
  // Each write to a message pipe is a message of its own, so header and data go out in one buffer.
  // Sent apart, the header would arrive alone and be refused, its length not matching the 0 data
  // bytes behind it.
  auto* message = static_cast<unsigned char*>(mal_malloc(
      static_cast<long>(length + MSG_PIPE_HEADER), kTag, MAL_FREEABLE | MAL_BASE1, 0, nullptr));
  if (!message) {
    log_mesg(__FILE__, __LINE__, "SendTolmMsgToPipe", 0, "Failed to allocate memory.\n");
    return -1;
  }
  // The process id has to be the sender's own: the receiver compares it with the one the system
  // gives for the connected client.
  msg_pipe_put_header(
      message, {static_cast<uint32_t>(MSG_PIPE_VERSION), static_cast<uint32_t>(type),
                static_cast<uint32_t>(GetCurrentProcessId()), static_cast<uint32_t>(length)});
  if (length) std::memcpy(message + MSG_PIPE_HEADER, data, length);
  DWORD written = 0;
  BOOL ok =
      WriteFile(p->pipe, message, static_cast<DWORD>(length + MSG_PIPE_HEADER), &written, nullptr);
  mal_free(message, kTag);
  if (!ok && GetLastError() != ERROR_IO_PENDING) {
    log_mesg(__FILE__, __LINE__, "SendTolmMsgToPipe", 0, "Failed to write data to message pipe.\n");
    return -1;
  }
  p->bytes = written;
  return 0;
}

bool close_msg_pipe(TolmMsgPipe* p) {
  if (!p) return false;
  if (p->thread) {
    SetEvent(p->stop);
    // The thread must be out of serve before p is freed. As the callback runs on that same thread,
    // it must not call this function, which would then wait for itself.
    WaitForSingleObject(p->thread, 5000);
  }
  bool failed = false;
  if (p->pipe != INVALID_HANDLE_VALUE) {
    // Calls off a connect that is still pending, because its OVERLAPPED lies inside p, which is
    // freed below.
    if (p->thread) CancelIoEx(p->pipe, nullptr);
    failed = !CloseHandle(p->pipe);
  }
  if (p == g_server) g_server = nullptr;
  free_pipe(p);
  return failed;
}
