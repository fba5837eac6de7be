// The file server's wire codec: one writer per request and one reader per
// reply shape. Integers are big-endian, texts NUL-terminated; every writer
// flushes the output stream after its request. Every reader but that of
// the listing step starts with the 16-bit error code: a non-zero code is
// set as errno and as the last-error value and the reader returns -1. A
// reply that ends early fails with EIO; a reply text longer than the
// caller's buffer, or a count above what was asked, fails with
// ENAMETOOLONG or EPROTO; after a count out of range or a text that runs
// on without end the input stream carries its error flag (out of step). Readers never write past
// the buffers they get.
#pragma once

#include <cstddef>
#include <cstdint>

#include "al_stream.h"

enum : int {
  RF_OPEN = 100,
  RF_CLOSE = 101,
  RF_READ = 102,
  RF_WRITE = 103,
  RF_SEEK = 104,
  RF_ACCESS = 105,
  RF_MKDIR = 106,
  RF_STAT = 107,
  RF_FSTAT = 108,
  RF_REMOVE = 109,
  RF_LOCK_FILE = 111,
  RF_LOCK_RANGE = 112,
  RF_LOCK_TEST = 113,
  RF_CHMOD = 115,
  RF_MOVE = 116,
  RF_RMDIR = 117,
  RF_TWO_TEXTS = 119,
  RF_OPENDIR = 120,
  RF_OPENDIR_LIMITED = 121,
  RF_READDIR = 122,
  RF_REWINDDIR = 123,
  RF_CLOSEDIR = 124,
  RF_DRIVEINFO = 125,
  RF_COPY = 126,
  RF_END = 127,
  RF_LSTAT = 130,
  RF_UTIME = 131,
  RF_TWO_NUMBERS = 132,
  RF_QUERY = 0x8000,  // the binary-mode query of a remote stream
};

// The create bit of the open flags, and the mode sent with it.
constexpr int RF_OPEN_CREATE = 0x100;
constexpr int RF_OPEN_MODE = 0x01B6;
// The stat record's size on the wire.
constexpr int RF_STAT_BYTES = 40;
// Room for an entry name of a listing.
constexpr std::size_t RF_NAME_MAX = 2048;

// ---- requests: 0, or -1 when the output stream failed ----
int rf_put_open(STREAM* out, const char* path, int open_flags);
// 101, 108, 123, 124: the code and the 16-bit handle.
int rf_put_handle(STREAM* out, int code, int handle);
int rf_put_read(STREAM* out, int handle, std::int32_t length);
int rf_put_write(STREAM* out, int handle, const void* data, std::int32_t length);
int rf_put_seek(STREAM* out, int handle, std::int32_t offset, int whence);
// 106, 107, 109, 117, 120, 125, 130: the code and the path.
int rf_put_path(STREAM* out, int code, const char* path);
// 105 (value 6) and 115 (the mode bits): the path and a 16-bit value.
int rf_put_path_short(STREAM* out, int code, const char* path, int value);
// 121: the path and a 32-bit value.
int rf_put_path_long(STREAM* out, int code, const char* path, std::int32_t value);
// 116, 126: source and destination paths.
int rf_put_two_paths(STREAM* out, int code, const char* source, const char* destination);
// 119: the path, both texts (an absent text is sent empty) and a 16-bit value.
int rf_put_two_texts(STREAM* out, const char* path, const char* text1, const char* text2,
                     int value);
// 132: the path and two 32-bit values.
int rf_put_two_numbers(STREAM* out, const char* path, std::int32_t first, std::int32_t second);
// 111, 112, 113: handle, command (16), offset (32), length (32).
int rf_put_lock(STREAM* out, int code, int handle, int command, std::int32_t offset,
                std::int32_t length);
// 122: the handle and the type mask (the caller's mask and 5; 5 when none).
int rf_put_readdir(STREAM* out, int handle, int type_mask);
int rf_put_utime(STREAM* out, const char* path, std::int64_t access, std::int64_t modification);
// 127: the code only.
int rf_put_end(STREAM* out);

// ---- replies: 0, or -1 with errno (and the last error) set ----
// The error code alone (101, 103's prefix, 105, 106, 109, 111, 112, 115,
// 116, 117, 119, 123, 124, 126, 131, 132).
int rf_get_status(STREAM* in);
// 100: the resolved path (into PATH, SIZE bytes), the error code, the handle.
// The handle is stored whenever the server opened the file, an overlong
// path too (the call fails then, and the caller closes the handle).
int rf_get_open(STREAM* in, char* path, std::size_t size, int* handle);
// 102: the count (never above ASKED) and that many bytes into BUFFER.
int rf_get_read(STREAM* in, void* buffer, std::int32_t asked, std::int32_t* count);
// 103: the count written (never above ASKED).
int rf_get_write(STREAM* in, std::int32_t asked, std::int32_t* count);
// 104: the new position.
int rf_get_seek(STREAM* in, std::int32_t* position);
// 107, 108, 130: the stat record.
int rf_get_stat(STREAM* in, al_stat_t* st);
// 113 (the test result) and 120, 121 (the directory handle): a 16-bit value.
int rf_get_short(STREAM* in, int* value);
// 122: 1 with an entry (its name into NAME, SIZE bytes, and its three
// numbers), 0 at the end of the listing, -1 on a failed or overlong reply.
int rf_get_readdir(STREAM* in, char* name, std::size_t size, int* type, std::int32_t* size_field,
                   std::int32_t* mode);
// 125: volume name, drive type, serial number.
int rf_get_driveinfo(STREAM* in, char* volume, std::size_t size, int* type, std::uint32_t* serial);
// 119 and the other path requests with texts: the code, the path, both
// texts (an absent text is sent empty) and a 16-bit value.
int rf_put_path_texts(STREAM* out, int code, const char* path, const char* text1, const char* text2,
                      int value);

// ---- sessions with the file servers of other hosts ----
// One session per host and logon name, kept in a process-wide list until
// sfs_close_all. The record holds no password: the logon name is the user
// field of the logon form, and the logon part with its password field is
// only used to open the channel.
constexpr std::size_t RF_HOST_MAX = 31;    // characters of a host name
constexpr std::size_t RF_LOGON_MAX = 319;  // characters of a logon name

struct RfSession {
  char host[RF_HOST_MAX + 1];
  char logon[RF_LOGON_MAX + 1];  // "" for a plain host name
  STREAM* in;
  STREAM* out;
  int broken;  // a reply could not be read in step: every later request fails
  RfSession* next;
};

// Opens the channel to server TARGET ("host!fs" or "<logon part>!fs") with
// ARGC/ARGV for the started server: 0 with the input and output stream in
// CHANNEL, or -1. The channel layer installs the real one; the runtime
// cannot link it.
using RfChannelOpenFn = int (*)(const char* target, STREAM* channel[2], int argc,
                                const char* const* argv);
// Installs OPEN (null: none, every session fails to open); returns the one before.
RfChannelOpenFn rf_set_channel_open(RfChannelOpenFn open);

// The session of one exploded candidate NAME: found in the list or opened.
// Null (errno set) when NAME has no "!", its host or logon name does not
// fit (ENAMETOOLONG, never cut), holds control characters (EINVAL), or the
// channel cannot be opened (ENOENT).
RfSession* host_node(const char* name);
// The session for remote NAME, trying every candidate of the file-name
// explode; null with errno set.
RfSession* host_explode_node(const char* name);
// Ends every session: request 127, both streams closed, the record freed.
// Runs at program end once a session was opened.
void sfs_close_all();
// Sends path request CODE for remote PATH, with TEXT1 and TEXT2 and the
// 16-bit VALUE when either text is given (request 105 always carries VALUE).
// 0, or -1 with errno set; a local PATH is accepted without effect (0).
int sfs_request(int code, const char* path, const char* text1, const char* text2, int value);
// The client's path operation: request OPERATION for remote NAME with
// PATH1 and PATH2 (an absent PATH2 is sent empty) and the 16-bit VALUE when
// PATH1 is given; without PATH1 no texts go (request 105 still carries
// VALUE). 0, or -1 with errno and the last error set from the reply.
int r_remote_path_op(int operation, const char* name, const char* path1, const char* path2,
                     int value);
// The open sessions, newest first, for looking at.
const RfSession* rf_sessions();

// A remote name split into what the requests need.
struct RfTarget {
  RfSession* session;
  char path[1024];  // the text after the host's "!"
};
// Finds the session of remote NAME (every candidate of the explode) and
// its remote path. 0, or -1 with errno set.
int rf_resolve(const char* name, RfTarget* target);
// 0 when SESSION takes requests; -1 with EBADF when it is none or no
// longer open (sfs_close_all ended it), EIO when it is broken.
int rf_session_usable(RfSession* session);
// After a failed reply: marks SESSION broken when its streams are out of
// step (the input ended or failed, or the output failed).
void rf_session_check(RfSession* session);

// The variable lookup of the remote-file client (al_getenv, installed by
// the environment paths; the process environment until then).
void rf_set_variable_lookup(const char* (*lookup)(const char* name));
