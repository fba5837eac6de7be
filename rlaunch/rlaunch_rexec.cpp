// The rexec transport: the runtime's rexec exchange, the sockets switched
// to non-blocking mode, reads that never wait.
#include <cstdint>

#include "mbxlate.h"
#include "nw_ipc.h"
#include "nw_login.h"
#include "nw_sock.h"
#include "nw_sockapi.h"
#include "rlaunch.h"
#include "rlaunch_int.h"

namespace {

constexpr int kRexecPort = 512;
bool g_rexec_announced = false;

}  // namespace

RLAUNCH_API int RexecStart(const char* host, const char* user, const char* password,
                           const char* command, std::intptr_t* command_socket,
                           std::intptr_t* error_socket) {
  rlaunch_announce(&g_rexec_announced);
  if (error_socket) *error_socket = -1;
  if (!command_socket) {
    // Nowhere to hand the socket to: nobody could read or close it.
    ipc_set_message(IPC_MSG_CONFIG, "no place for the command socket");
    return 0;
  }
  *command_socket = -1;
  int port = rlaunch_service_port("exec", kRexecPort);
  std::intptr_t s = TolmRexec(host, htons(static_cast<unsigned short>(port)), user, password,
                              command, error_socket);
  *command_socket = s;
  if (s == -1) return 0;
  bool switched = SockSetOptions(s, SOCK_OPT_NONBLOCKING, nullptr) == 0;
  if (switched && error_socket && *error_socket != -1)
    switched = SockSetOptions(*error_socket, SOCK_OPT_NONBLOCKING, nullptr) == 0;
  if (switched) return 1;
  // A failed start hands out no handles: nobody would close them.
  ipc_set_message(IPC_MSG_COMM, "ioctlsocket FIONBIO failed: error %d", sock_last_error());
  SockClose(s);
  *command_socket = -1;
  if (error_socket && *error_socket != -1) SockClose(*error_socket);
  if (error_socket) *error_socket = -1;
  return 0;
}

RLAUNCH_API int RexecRead(std::intptr_t socket, char* buffer, int size) {
  if (!buffer || size <= 0) {
    // A read of nothing would look like the end of the stream.
    ipc_set_message(IPC_MSG_CONFIG, "RexecRead: no buffer to read into");
    return -2;
  }
  bool would_block = false;
  long n = rlaunch_sys_recv(socket, buffer, size, &would_block);
  if (n > 0) return static_cast<int>(n);
  if (n == 0) return -1;
  if (would_block) return 0;
  ipc_set_message(IPC_MSG_COMM, "recv() failed: error %d", sock_last_error());
  return -2;
}

RLAUNCH_API int RexecClose(std::intptr_t socket) {
  // A later conversion loads the converter library again.
  if (MbxlateGetState() != MBXLATE_NOT_LOADED) MbxlateUnload();
  return sock_close_graceful(socket) == 0 ? 1 : 0;
}
