// Closing sockets.
#pragma once

#include <cstdint>

// Disconnects SOCKET gracefully where the platform can, then closes it; 0,
// or -1 with the close error as the last socket error.
int sock_disconnect_close(std::intptr_t socket);
