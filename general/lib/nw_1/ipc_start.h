// Starting a local server program (ipc_start_win32.cpp, ipc_start_posix.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IpcStartedProcess {
  std::intptr_t process;
  std::intptr_t thread;
  int error;  // the system's, when the start failed
};

// Sets PROCESS_SET_INFO to SET_INFO and runs PATH detached with the command
// line SET_INFO followed by ARGS[1..] (an argument with blanks or quotes is
// quoted so that it stays one argument), no handles inherited. 0, or -1
// with PROCESS->error set.
int ipc_start_server(const char* path, const char* set_info, const std::vector<std::string>& args,
                     IpcStartedProcess* process);
// Closes the process and thread handles.
void ipc_start_release(IpcStartedProcess* process);
// The command line of a start, for looking at.
std::string ipc_start_command_line(const char* set_info, const std::vector<std::string>& args);
