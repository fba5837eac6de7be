// A server program for the start tests: it attaches to the client that
// started it and answers every NUL-terminated text T with "echo:T" until
// "quit". With the extra argument "foreign-first" it first connects to the
// client's port from 127.0.0.2, an address that is not this host's, and
// waits until the client closed that connection; with "exit-first" it ends
// without connecting at all.
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_init.h"
#include "al_stream.h"
#include "nw_ipc.h"
#include "nw_sockapi.h"

namespace {

void connect_from_foreign_address(const char* port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
  if (bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<unsigned short>(std::atoi(port)));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return;
  char c;
  while (recv(s, &c, 1, 0) > 0) {
  }
#ifdef _WIN32
  closesocket(s);
#else
  close(s);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  al_init(argv[0], 0);
  if (argc > 5 && std::strcmp(argv[5], "foreign-first") == 0) connect_from_foreign_address(argv[4]);
  if (argc > 5 && std::strcmp(argv[5], "exit-first") == 0) return 4;  // never connects
  STREAM* channel[2] = {};
  if (ipc_server_attach(argc, argv, channel) != 0) return 3;
  char text[1024];
  while (sgetstr(channel[0], text) == 0) {
    if (std::strcmp(text, "quit") == 0) break;
    std::string reply = std::string("echo:") + text;
    swrite(reply.c_str(), static_cast<long>(reply.size() + 1), channel[1]);
    sflush(channel[1]);
  }
  sclose(channel[1]);
  sclose(channel[0]);
  return 0;
}
