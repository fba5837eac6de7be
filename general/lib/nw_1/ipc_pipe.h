// The named-pipe channel: the client creates the pipe, starts the server
// program with the pipe's number on its command line and waits until that
// process (and no other) has connected; the started server opens the pipe
// named from its command line. The pipe itself is Windows only; its name
// and the command line are formed portably.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "\\.\pipe\TolmX<pid in hex>.<counter, 3 digits>".
std::string ipc_pipe_name(unsigned long pid, int counter);
// The number of the next pipe of this process: 1, 2, ...
int ipc_pipe_next_counter();
// The started server's arguments: the process description
// "<server>+(<login>:<pid>/PIPE<<ident>>)", then this process id, the
// channel flags, the pipe counter, 0 and the caller's arguments.
std::vector<std::string> ipc_pipe_arguments(const char* server, const char* login, int pid,
                                            const char* ident, std::uint32_t flags, int counter,
                                            int argc, const char* const* argv);

// Whether the process PROCESS, started with COMMAND_LINE, connected to
// PIPE (a connection of any other process is refused and the wait goes on
// until the started process connects or ends). Windows only.
bool ipc_pipe_wait_connect(const char* command_line, std::intptr_t pipe, std::intptr_t process);
