// What the stream sources share among themselves.
#pragma once

#include "al_format.h"
#include "al_stream.h"
#include "al_trace.h"

// Sets errno and the last-error value to ERR.
void stream_set_errno(int err);
// EBADF and the error flag: an operation the stream does not allow.
long stream_refuse(STREAM* stream);
// A zero-filled record at the head of the open-stream list.
STREAM* stream_new(std::intptr_t handle, unsigned long flags, long bufsize, StreamReadFn read,
                   StreamWriteFn write, StreamSeekFn seek, StreamCloseFn close);
// True when the stream's handle value means "no handle" for its kind.
bool stream_no_handle(const STREAM* stream);
// Sets pos from the seek callback's current position, where the stream can
// tell it; errno and the last-error value are kept.
void stream_sync_pos(STREAM* stream);
// The descriptor callbacks.
long stream_fd_read(std::intptr_t handle, void* buffer, long length);
long stream_fd_write(std::intptr_t handle, const void* buffer, long length);
long stream_fd_seek(std::intptr_t handle, long offset, int whence);
int stream_fd_close(std::intptr_t handle);
// Opens PATH with the table's OPEN_FLAGS: shared with all, read and write
// permissions, not inherited by child processes. The descriptor or -1.
int stream_open_path(const char* path, int open_flags);

// The file-name explode of the runtime: candidate INDEX (0, 1, ...) of NAME
// in CONTEXT into OUT; false when there are no more.
bool stream_explode_candidate(const char* name, const char* context, int index, char* out,
                              std::size_t size);
// What the explode works on for NAME: for the logon form (":user:pw:env@
// host!path") the part after the last "@" before the path, else NAME.
const char* stream_logon_host(const char* name);
// NAME with the password field of its logon form masked (maybe in OUT).
const char* stream_masked_name(const char* name, char* out, std::size_t size);
// Installs the explode that stream_explode_candidate asks (null: the
// runtime's own, al_explode.h); returns the one before.
using StreamExplodeFn = bool (*)(const char* name, const char* context, int index, char* out,
                                 std::size_t size);
StreamExplodeFn stream_set_explode(StreamExplodeFn explode);
// What the modules above install before main: the runtime's explode
// (explode_candidate, by the explode) and the directory creation of smkdir
// (al_mkdirs, by the file-name layer).
void stream_install_explode(StreamExplodeFn explode);
void stream_install_mkdirs(int (*mkdirs)(const char* path));
// Opens a remote file for S (flags SF_REMOTE) by FULL_NAME on its file
// server's session; RESOLVED (SIZE bytes) gets "host!" and the path the
// server resolved. 0 or -1 with errno.
int stream_remote_open(STREAM* s, const char* full_name, const char* mode, char* resolved,
                       std::size_t size);
// Remembers NAME (its password field masked) as the path sopen_last_path
// gives.
void stream_remember_path(const char* name);
int stream_remote_fstat(STREAM* s, al_stat_t* st);
long stream_remote_read(std::intptr_t handle, void* buffer, long length);
long stream_remote_write(std::intptr_t handle, const void* buffer, long length);
long stream_remote_seek(std::intptr_t handle, long offset, int whence);
int stream_remote_close(std::intptr_t handle);
// The platform part of the exact file times: replaces the times in *ST by
// those of PATH or descriptor FD. 0, or -1 with errno set.
int stream_correct_path_times(const char* path, al_stat_t* st);
int stream_correct_fd_times(int fd, al_stat_t* st);
// The size of a memory stream's buffer (-1 for other streams), for tests.
long stream_mem_capacity(STREAM* s);

// ---- the platform part of the operations by name (local paths) ----
// Each returns 0, or -1 with errno and the last-error value set alike.
int stream_local_stat(const char* path, al_stat_t* st, int link);
int stream_local_chmod(const char* path, int mode);
int stream_local_remove(const char* path);
int stream_local_rmdir(const char* path);
int stream_local_mkdir(const char* path);
// Whether PATH (a file or a directory) allows MODE: 2 write, 6 read and
// write.
int stream_local_access(const char* path, int mode);
// 1 when both names are one existing file, 0 otherwise.
int stream_local_same_file(const char* a, const char* b);
// Renames FROM to TO, replacing TO in one step; EXDEV when the platform
// cannot move across devices.
int stream_local_rename(const char* from, const char* to);
// Calls ADD for every entry of directory PATH but "." and ".."; an empty
// PATH lists the current directory.
using StreamDirAdd = void (*)(void* context, const char* name, bool is_dir, long size,
                              bool read_only);
// 0, or -1 with errno set when the directory cannot be opened or a step to
// the next entry fails (what was listed before the failure is dropped).
int stream_local_list(const char* path, StreamDirAdd add, void* context);
// Test seam: the listing's step to the next entry fails with the
// platform's error ERROR (errno, or the Windows error) once AFTER steps
// have succeeded; ERROR 0 turns the fault off.
void stream_seam_fail_listing(int after, unsigned long error);
int stream_local_driveinfo(const char* root, int* type, char* volume, std::size_t size,
                           unsigned long* serial);
