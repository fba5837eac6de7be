// The in-process driver channel: the driver library loaded into this
// process, its entry points, and the byte queue between the client's
// channel and the driver.
//
// The queue holds bytes in chunks of 4096; besides them a count of pending
// bytes not yet queued can be announced, with a reader that hands them out
// from a position on. Taking bytes hands out the queue first, then pending
// bytes; putting bytes first moves the pending ones into the queue. The
// queue and the driver state are process-wide and unlocked: one driver per
// process, used from one thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct IpcChannel;
struct AlShmOps;

constexpr long kDirChunkSize = 4096;
constexpr long kDirChunkGrowth = 256;           // chunk pointers added at a time
constexpr long long kDirMaxInput = 2147483647;  // most bytes one take may see
constexpr long kDirPendingPiece = 1024;         // pending bytes moved at a time

// Reads up to SIZE pending bytes from POSITION into BUFFER: the count, 0 at
// their end, or -1.
using DirPendingReader = long (*)(long long position, void* buffer, long size);

// ---- The byte queue (ipc_dir_queue.cpp, portable) -------------------------------------------
// Take bytes: up to SIZE bytes into BUFFER, queued ones first, then pending
// ones through the reader. When the request covers everything available,
// the queue is emptied to position 0. The count handed out, or -1 (more
// than kDirMaxInput available, reported).
long dir_fd_write(void* buffer, long size);
// Put bytes: the pending bytes into the queue, then DATA. SIZE or -1 (no
// memory; the queue keeps what it had).
long ipc_dir_put(const void* data, long size);
// Copies DATA behind the queued bytes. SIZE or -1.
long ipc_dir_append(const void* data, long size);
// Clears the queue's error mark (set by a failed put or take).
void ipc_dir_clear_error();
bool ipc_dir_error();
// Announces COUNT pending bytes, POSITION of them already handed out.
void ipc_dir_announce_pending(long long count, long long position, DirPendingReader reader);

// What the queue holds, for looking at.
struct DirQueueState {
  long chunks;    // chunks allocated
  long capacity;  // room in the chunk pointer array
  long read_chunk, read_offset;
  long write_chunk, write_offset;
  long long queued;    // bytes in the queue
  long long pending;   // announced bytes not yet queued
  long long position;  // how far the pending bytes were handed out
};
DirQueueState ipc_dir_queue_state();
// Frees every chunk and forgets the pending bytes (tests, process end).
void ipc_dir_queue_free();

// ---- The channel procedures -----------------------------------------------------------------
long ipc_dir_read(IpcChannel* channel, void* buffer, long size);
long ipc_dir_write(IpcChannel* channel, const void* data, long size);
// The protocol close of an in-process channel: a channel that holds the
// library forgets it and clears the "driver in use" mark. 0.
int ipc_dir_close(IpcChannel* channel);

// ---- The driver library's entry points --------------------------------------------------------
using DirTakeProc = long (*)(void* buffer, long size);
using DirPutProc = long (*)(const void* data, long size);
using DirCloseProc = int (*)(IpcChannel* channel);
using DirClearErrorProc = void (*)();
using DirDriverInit = int (*)(void*, void*, void*);
using DirShmSetCombo = void (*)(AlShmOps* table);
using DirSetCombo = void (*)(DirTakeProc take, DirPutProc put, DirCloseProc close,
                             DirClearErrorProc clear_error);
using DirVersionFunction = const char* (*)(int item);

// Tests: forgets the loaded driver as if the process started again (the
// library stays mapped).
void ipc_dir_seam_forget_driver();
