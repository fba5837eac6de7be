// Closing a socket after a graceful disconnect, on Windows: the socket
// layer's disconnect extension, looked up once per process.
// The socket headers come before <windows.h>.
#include <winsock2.h>

#include <mswsock.h>
#include <windows.h>

#include "al_sock.h"
#include "al_stream_int.h"

namespace {

LPFN_DISCONNECTEX g_disconnect = nullptr;
bool g_looked_up = false;

LPFN_DISCONNECTEX disconnect_function(SOCKET s) {
  if (!g_looked_up) {
    GUID id = WSAID_DISCONNECTEX;
    DWORD bytes = 0;
    LPFN_DISCONNECTEX fn = nullptr;
    if (WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &fn, sizeof fn, &bytes,
                 nullptr, nullptr) == 0)
      g_disconnect = fn;
    g_looked_up = true;
  }
  return g_disconnect;
}

}  // namespace

int sock_disconnect_close(std::intptr_t socket) {
  SOCKET s = static_cast<SOCKET>(socket);
  if (LPFN_DISCONNECTEX fn = disconnect_function(s)) fn(s, nullptr, 0, 0);
  if (closesocket(s) != 0) {
    int err = WSAGetLastError();
    if (err == WSAESHUTDOWN) return 0;
    WSASetLastError(err);
    return -1;
  }
  return 0;
}
