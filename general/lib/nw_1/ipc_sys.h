// What the channel layer's portable code asks of the platform: one small
// function each, in ipc_sys_win32.cpp and ipc_sys_posix.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

struct IpcChannel;

// This process's id.
int ipc_sys_pid();
// Whether PATH exists.
bool ipc_sys_path_exists(const char* path);
// Clears the file-creation mask.
void ipc_sys_clear_umask();

// ---- The IO table's platform part (ipc_multi_win32.cpp, ipc_multi_posix.cpp) ----
// Called by the channel layer when a channel is freed: a pending overlapped
// read is cancelled and its state freed.
void ipc_overlapped_free(IpcChannel* channel);
// Called when a stream leaves the IO table or is closed.
struct STREAM;
void ipc_table_forget_stream(STREAM* stream);
