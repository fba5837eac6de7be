// Buffered streams: the runtime's own I/O type over descriptors, memory
// buffers, remote files and caller callbacks. All open streams are kept in
// one process-wide list, so that an idle stream can lend its buffer to a new
// one of the same size. A stream belongs to one thread.
//
// Failures set errno and the last-error value to the same number; an
// operation the stream does not allow sets EBADF (9) and the error flag.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <utime.h>

#include <cstddef>
#include <cstdint>

struct STREAM;

using StreamReadFn = long (*)(std::intptr_t handle, void* buffer, long length);  // n, 0 end, -1
using StreamWriteFn = long (*)(std::intptr_t handle, const void* buffer, long length);  // n or -1
using StreamSeekFn = long (*)(std::intptr_t handle, long offset, int whence);  // position or -1
using StreamCloseFn = int (*)(std::intptr_t handle);                           // 0 or an error
using StreamWriteCheckFn = int (*)(long length, int unused);  // non-zero lets the write go on

// The stream record. Every field is one machine word (32 bits on the
// target); pointers live in pointer-sized fields.
struct STREAM {
  long rcnt;              // bytes of read data left in the buffer
  long wcnt;              // room left for written data in the buffer
  long bufsize;           // 0: unbuffered
  unsigned char* ptr;     // next byte in the buffer
  unsigned char* base;    // buffer start, attached on first use
  std::intptr_t session;  // remote streams: the file-server session
  StreamReadFn read;
  StreamWriteFn write;
  StreamSeekFn seek;
  StreamCloseFn close;
  std::intptr_t handle;  // descriptor, callback data or memory record
  StreamWriteCheckFn write_check;
  long pos;             // underlying position at the end of the buffered read data
  STREAM* next;         // next open stream
  unsigned long flags;  // SF_ bits
  long remote_handle;   // remote streams: the file server's 16-bit handle
};

enum : unsigned long {
  SF_READ = 0x00001,
  SF_WRITE = 0x00002,
  SF_UNBUF_PUT = 0x00004,  // flush after each sputc
  SF_RDATA = 0x00008,      // the buffer holds read data
  SF_EOF = 0x00010,
  SF_ERR = 0x00020,
  SF_LINE = 0x00040,   // flush after each newline written by sputc
  SF_WDATA = 0x00080,  // the buffer holds unwritten data
  SF_TEXT = 0x00100,
  SF_CHANNEL = 0x00200,  // channel stream: not seekable
  SF_REMOTE = 0x00400,   // remote file stream
  SF_MEMORY = 0x08000,
  SF_CUSTOM = 0x10000,  // further caller-defined kind
  SF_KINDS = SF_CHANNEL | SF_REMOTE | SF_MEMORY | SF_CUSTOM,
};

// Open flags of the mode table; they map one to one onto the run-time
// library's open flags.
enum : int {
  SO_WRONLY = 0x001,
  SO_RDWR = 0x002,
  SO_RDONLY = 0x004,
  SO_APPEND = 0x008,
  SO_EXCL = 0x010,
  SO_CREAT = 0x100,
  SO_TRUNC = 0x200,
  SO_BINARY = 0x400,
  SO_TEXT = 0x800,
};

constexpr long STREAM_BUFSIZE = 4096;
constexpr long STREAM_REMOTE_BUFSIZE = 4088;  // a write request with its 8-byte header fits 4096

// Looks MODE up in the 24-row table (plus the "b" rows); 0 and both flag
// sets, or -1 (EINVAL) with the trace "Map failed of unrecognized stream
// open type (%s)".
int stream_map_mode(const char* mode, int* open_flags, unsigned long* stream_flags);
// The run-time library's open flags for the table's OPEN_FLAGS.
int stream_crt_flags(int open_flags);

// ---- opening and closing ----
// Opens NAME (every candidate of the file-name explode in turn); the stream
// or null with errno set.
STREAM* sopen(const char* name, const char* mode, int flags);
// Copies the path the last sopen resolved ("/" for "\\") into BUFFER (SIZE
// bytes) and returns BUFFER; sopen_last_path_text returns it in place.
char* sopen_last_path(char* buffer, std::size_t size);
const char* sopen_last_path_text();
// Wraps open descriptor FD; 4096-byte buffer, descriptor callbacks.
STREAM* sfdopen(int fd, const char* mode);
// A stream over caller callbacks; BUFSIZE -1 means 4096. Its flags are the
// mode's plus EXTRA_FLAGS; *OPEN_FLAGS (when given) gets the mode's open flags.
STREAM* screate(std::intptr_t handle, const char* mode, unsigned long extra_flags, long bufsize,
                StreamReadFn read, StreamWriteFn write, StreamSeekFn seek, StreamCloseFn close,
                int* open_flags);
// The same over descriptor FD with the descriptor callbacks; *CRT_FLAGS gets
// the run-time library's open flags of the mode.
STREAM* screate_fd(int fd, const char* mode, unsigned long extra_flags, long bufsize,
                   int* crt_flags);
// Closes the descriptor of a descriptor stream and opens NAME with MODE in
// its place; null for the other kinds and on failure.
STREAM* sreopen(STREAM* stream, const char* name, const char* mode);
// Memory stream over LENGTH bytes at BUFFER (does not grow).
STREAM* smemopen(void* buffer, long length, const char* mode);
// Memory stream over an owned, growing buffer (INITIAL 0: 4096; STEP 0:
// double the capacity).
STREAM* smemcreate(const char* mode, long initial, long step);
// The data of a memory stream; 0, or -1 for other streams.
int smem_buffer(STREAM* stream, char** start, long* length);
bool smem_is_fixed(STREAM* stream);
int smem_set_step(STREAM* stream, long step);
// 0; -1 when STREAM is not open (it is not touched then), when data stayed
// unwritten or the close callback failed.
int sclose(STREAM* stream);
// Whether STREAM moves its bytes unchanged (binary): false for a channel
// stream, true for memory and caller-defined streams, the text flag clear
// for local files; a remote stream asks its file server (request 0x8000
// with its handle). False with errno and the last error set when the
// question fails (EBADF: no session, EIO: a reply cut short, else the
// server's code).
bool stream_remote_query(STREAM* stream);
void sset_write_check(STREAM* stream, StreamWriteCheckFn check);

// ---- reading and writing ----
// Bytes read (short at end or after an error: see the flags); -1 when not readable.
long sread(void* buffer, long length, STREAM* stream);
// LENGTH, or -1 on any error.
long swrite(const void* buffer, long length, STREAM* stream);
// Refills the buffer and returns its first byte, -1 at end or on error.
int sfilbuf(STREAM* stream);
// Makes room (repositioning and flushing as needed) and stores C.
int sflsbuf(int c, STREAM* stream);
inline int sgetc(STREAM* stream) {
  if (stream->rcnt > 0) {
    --stream->rcnt;
    return *stream->ptr++;
  }
  return sfilbuf(stream);
}
int sputc(int c, STREAM* stream);
// Pushes C back before the current read position, so that the next read
// gives it. C, or -1 when nothing can go back: an unbuffered stream, a
// buffer without read data before the current position (at its start, or
// full). C = -1 and a stream without read data in the buffer give C back
// and push nothing. The byte need not be the one read there.
int sungetc(int c, STREAM* stream);
// Reads a line of at most SIZE - 1 bytes without its newline; with FOLD a
// carriage return before the newline goes too. BUFFER, or null at end.
char* sgets(char* buffer, int size, STREAM* stream, int fold);
char* sgets_crlf(char* buffer, int size, STREAM* stream);
char* sgets_raw(char* buffer, int size, STREAM* stream);
int sputs(const char* text, STREAM* stream);
// At most 4095 characters formatted, then written; swrite's result.
int sprintf_stream(STREAM* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Reads a NUL-terminated text: at most SIZE - 1 bytes are stored, the rest
// up to the NUL is skipped; always terminated when SIZE > 0. 0 when the NUL
// was read, 1 at end of data.
int sgetstr_n(STREAM* stream, char* buffer, std::size_t size);
// The same for an array, whose size the compiler passes.
template <std::size_t N>
int sgetstr(STREAM* stream, char (&buffer)[N]) {
  return sgetstr_n(stream, buffer, N);
}

// Big-endian integers. Writers return 0 or -1; readers 0 or -1 (short data).
int sputchar8(int value, STREAM* stream);
int sputshort(int value, STREAM* stream);
int sputlong(std::int32_t value, STREAM* stream);
int sput64(std::int64_t value, STREAM* stream);  // high 32 bits first
// The runtime's integer width (4, 5 or 8 bytes; 5 with long numbers).
int sputvar(std::int64_t value, STREAM* stream);
int sgetchar8(STREAM* stream, int* value);
int sgetshort(STREAM* stream, short* value);
int sgetlong(STREAM* stream, std::int32_t* value);
int sget64(STREAM* stream, std::int64_t* value);
int sgetvar(STREAM* stream, std::int64_t* value);  // sign-extended
int stream_int_width();
// Sets the integer width of sputvar and sgetvar (4, 5 or 8); -1 otherwise.
int stream_set_int_width(int width);

// Writes everything unwritten; 0, or -1 when the sink failed (what could
// not be written stays at the buffer's start) or the stream is not writable.
int sflush(STREAM* stream);

// ---- positioning ----
// A stream's position is the offset of the next byte its caller reads or
// writes: the source's position less the read data left in the buffer, or
// plus the written data not yet flushed.
// Moves to OFFSET from the start (WHENCE 0), the current position (1) or
// the end (2): the new position, or -1. A target inside the buffered read
// data moves within the buffer without asking the source; any other
// flushes unwritten data first, asks the seek callback and empties the
// buffer. Success clears the end and error flags. -1 for a channel stream
// (flags untouched), and with the error flag set for a bad WHENCE, a
// stream without a seek callback or a failed flush or seek.
long sseek(STREAM* stream, long offset, int whence);
// The position (see above), or -1 for a channel stream, an unbuffered
// stream without a seek callback, or a seek callback that failed.
long stell(STREAM* stream);
// Reads past COUNT bytes (nothing for COUNT <= 0): whole buffers are
// skipped by seeking where the stream can, the rest is read and dropped; a
// skip that meets the end stops there and sets the end flag. 0, or -1 when
// the stream is not readable (EBADF), a flush or seek failed (error flag).
int sskip(STREAM* stream, long count);
// The descriptor of a descriptor stream; for a channel stream the
// channel's descriptor, as the channel layer's hook answers it (-1 without
// the channel layer, or for a channel that has none); -1 for remote, memory
// and callback streams.
int sfileno(STREAM* stream);
// The channel layer's answer for channel streams: the descriptor, or -1.
using StreamChannelDescriptorFn = int (*)(STREAM* stream);
void stream_set_channel_descriptor_hook(StreamChannelDescriptorFn hook);
// The descriptor of STREAM, or 0 when it has none (no stream, a memory or
// callback stream): the form the descriptor tables take.
int stream_descriptor(STREAM* stream);
// Attaches a buffer of the stream's size when it has none: an idle
// stream's of the same size (which gives it up), else a new one. The buffer
// starts empty. Nothing for an unbuffered stream.
void sgetbuf(STREAM* stream);
// Frees the stream's buffer, dropping any buffered data (unwritten data
// too: flush first); the next use attaches a new one.
void sfreebuf(STREAM* stream);

// ---- file status ----
#ifdef _WIN32
using al_stat_t = struct _stat64;
#else
using al_stat_t = struct stat;
#endif
int al_stat64(const char* name, al_stat_t* st);
int al_fstat(int fd, al_stat_t* st);
int al_utime(const char* name, struct utimbuf* times);
// Stat with the file's own times in exact UTC seconds.
int system_stat(const char* name, al_stat_t* st);
int stream_fstat(STREAM* stream, al_stat_t* st);
// Seconds since 1970 of a Windows file time (100 ns since 1601).
std::int64_t al_filetime_to_unix(std::uint64_t filetime);

// ---- files and directories by name ----
// A name is exploded like sopen's; a local name acts on this machine's file
// system, a remote one ("host!path", or the logon form ":user:...@host!path")
// on the file server of that host (al_rf.h): a remote name whose session
// cannot be opened fails with ENOENT, one whose host or logon name does not
// fit with ENAMETOOLONG. A local name that cannot be expanded fails with
// EINVAL. Failures set errno and the last-error value alike.

// Status with the file's own times (system_stat); with LINK a symbolic
// link is described itself. 0 or -1.
int stream_stat(const char* name, al_stat_t* st, int link);
int stream_utime(const char* name, struct utimbuf* times);
// Sets the mode bits (MODE & 0xFFF). 0 or -1.
int stream_chmod(const char* name, int mode);
int sremove(const char* name);
// 1 when the directory was removed, -1 otherwise.
int srmdir(const char* name);
// Creates the directory with its missing levels: 1 created, 0 it existed
// already, -1 failed.
int smkdir(const char* name);
// 0 when the file or directory may be read and written, -1 otherwise.
int saccess_write(const char* name);
// Copy and move results.
enum : int {
  SCOPY_OPEN_FAILED = -1,    // the source or the destination could not be opened
  SCOPY_SERVER_FAILED = -3,  // the file server refused the copy or move
  SCOPY_SOURCE_KEPT = -4,    // moved, but the source could not be removed (nor is the copy kept)
  SCOPY_SHORT_WRITE = 253,   // the destination took less than was read (and was removed)
  SCOPY_READ_ERROR = 254,  // the source could not be read to its end (the destination was removed)
};
// 0 or one of the results above; two local names give 0 or -1. A file is
// never copied or moved onto itself, however its names are spelled.
int scopy(const char* source, const char* destination);
int smove(const char* source, const char* destination);

// Directory listings. Entry types and mode bits:
enum : int {
  SDIR_TYPE_DIR = 1,
  SDIR_TYPE_FILE = 4,
  SDIR_MODE_READ = 1,
  SDIR_MODE_WRITE = 2,
  SDIR_MODE_EXEC = 4,  // .exe, .cmd, .bat or .com
};
struct SDIR;
// Opens a listing of PATH (an empty PATH: the current directory): entries
// in name order without case, "." and ".." left out. Null with errno set.
SDIR* sopendir(const char* path);
// The same; VALUE is passed to the file server; for a local listing a
// negative one fails with EINVAL.
SDIR* sopendir_limited(const char* path, long value);
// The next entry whose type shares a bit with TYPE_MASK (0: any type; above
// 6: EINVAL): its name, valid until sclosedir, and its type, size and mode
// bits where asked for. Null at the end.
const char* sreaddir(SDIR* dir, int type_mask, int* type, long* size, int* mode);
// 0, or -3 for no listing.
int srewinddir(SDIR* dir);
// Ends the listing and frees it: 0, or -3 for no listing.
int sclosedir(SDIR* dir);
// Locks on an open stream: a write lock through the record lock for a
// local file, a lock request to the file server for a remote one.
// slock_file locks the whole file; slock_range with COMMAND 1 or 2 locks
// LENGTH (above 0) bytes at OFFSET (0 or more), with 3 or 4 the whole
// file, other commands fail with EINVAL; slock_test asks the file server
// (a local stream fails with EINVAL) and returns its result. 0 (or the
// result), or -1 with errno set.
int slock_file(STREAM* stream);
int slock_range(STREAM* stream, int command, long offset, long length);
int slock_test(STREAM* stream, int command, long offset, long length);
// Drive type (1 no root directory, 2 removable, 3 fixed, 4 remote, 5 CD-ROM,
// 6 RAM disk, 0 unknown), volume name (SIZE bytes) and serial number of
// the drive root ROOT. 0 or -1.
int sdriveinfo(const char* root, int* type, char* volume, std::size_t size, unsigned long* serial);
