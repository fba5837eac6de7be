// A server program for the named-pipe tests: it attaches to the client
// that started it and answers every NUL-terminated text T with "echo:T",
// and "cmdline" with its own command line, until "quit". With the extra
// argument "exit-first" it ends without connecting; with "wait-go" it
// waits (at most 20 seconds) for the client's event "Local\qor_np_go_<pid>"
// before it connects, so that another process can connect first.
#include <windows.h>

#include <cstring>
#include <string>

#include "al_init.h"
#include "al_stream.h"
#include "nw_ipc.h"

int main(int argc, char** argv) {
  al_init(argv[0], 0);
  const char* mode = argc > 5 ? argv[5] : "";
  if (std::strcmp(mode, "exit-first") == 0) return 4;
  if (std::strcmp(mode, "wait-go") == 0 && argc > 1) {
    std::string name = std::string("Local\\qor_np_go_") + argv[1];
    if (HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, name.c_str())) {
      WaitForSingleObject(go, 20000);
      CloseHandle(go);
    }
  }
  STREAM* channel[2] = {};
  if (ipc_server_attach(argc, argv, channel) != 0) return 3;
  char text[1024];
  while (sgetstr(channel[0], text) == 0) {
    if (std::strcmp(text, "quit") == 0) break;
    std::string reply =
        std::strcmp(text, "cmdline") == 0 ? GetCommandLineA() : std::string("echo:") + text;
    swrite(reply.c_str(), static_cast<long>(reply.size() + 1), channel[1]);
    sflush(channel[1]);
  }
  sclose(channel[1]);
  sclose(channel[0]);
  return 0;
}
