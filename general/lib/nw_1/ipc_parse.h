// The text formats of the channel layer, parsed without touching files,
// the environment or the platform: lines of lib/ipc_info, lines of the
// remote host file, remote connection strings and the started server's
// leading arguments. Every parser is bounded by its input and its output
// buffers; reports go to the caller's sink (none: silent).
#pragma once

#include <cstddef>
#include <cstdint>

#include "nw_ipc.h"

constexpr int IPC_MAX_FIELDS = 32;
constexpr std::size_t IPC_INFO_LINE_MAX = 2048;
constexpr std::size_t IPC_REMOTE_LINE_MAX = 832;

// Where a parser reports a format problem: the text and the reporter's
// keyword ("ipc_info", "remote info", "remote info file").
struct IpcParseSink {
  void (*report)(void* context, const char* keyword, int warning, const char* text);
  void* context;
};

// Copies one line of TEXT (leading white space skipped, at most SIZE - 1
// characters kept, the rest of the line dropped, a final CR removed) into
// BUFFER and returns the start of the next line (null at the end).
const char* ipc_copy_line(const char* text, char* buffer, std::size_t size);
// Splits LINE in place at blanks and tabs into at most IPC_MAX_FIELDS
// fields; the number of fields.
int ipc_split_fields(char* line, char* fields[IPC_MAX_FIELDS]);

// Parses NAME as a remote connection string into INFO (host, user,
// password decoded, directory, protocol, port, server name). Returns 1
// when NAME is one (it holds '!'), 0 when it is a plain server name.
int ipc_parse_connection(const char* name, IpcServerInfo* info);

// What a lib/ipc_info line gave.
struct IpcInfoEntry {
  std::uint32_t flags;       // the protocol bit: IPC_DRIVER, IPC_PIPE or IPC_SOCKET
  char protocol;             // the letter
  char path[IPC_PATH_SIZE];  // expanded
};
// Searches TEXT (the file FILE_NAME) for SERVER. ROOT and BIN replace
// "${QOR}" and "${QOR_BIN}" in the path. DRIVER_IN_USE skips driver lines
// with the stand-alone warning (STDERR_WARNING: write it). 1 found, 0 not
// listed, -1 unknown protocol letter (reported).
int ipc_info_find(const char* text, const char* file_name, const char* server, int open_flags,
                  bool driver_in_use, bool stderr_warning, const char* root, const char* bin,
                  IpcInfoEntry* entry, const IpcParseSink* sink);
// Replaces every "${QOR}" and "${QOR_BIN}" of PATH by ROOT and BIN (the
// inserted texts are not searched again) into OUT, cut at SIZE - 1.
void ipc_expand_path(const char* path, const char* root, const char* bin, char* out,
                     std::size_t size);

// Searches the remote host file TEXT (the file FILE_NAME) for HOST. LOGIN
// is the current login name, DEFAULT_PROTOCOL the default login protocol.
// 1 found (REMOTE filled), 0 not listed.
int ipc_remote_find(const char* text, const char* file_name, const char* host, const char* login,
                    int default_protocol, IpcRemoteInfo* remote, const IpcParseSink* sink);

// A protocol word ("TOLM", "SSPI", "EXEC") case-insensitively: its number,
// else -1.
int ipc_protocol_word(const char* word);

// When ARGV starts with two decimal numbers, holds more than four
// arguments and the second number has IPC_SOCKET or IPC_PIPE: *SKIPPED =
// 4, *ARGC_OUT = ARGC - 4 and ARGV + 4; otherwise ARGV unchanged.
const char* const* ipc_skip_args(const char* const* argv, int argc, int* argc_out, int* skipped);
// A decimal number with an optional sign filling all of TEXT.
bool ipc_is_number(const char* text);

// Copies at most SIZE - 1 bytes of [START, START + LENGTH) into OUT.
void ipc_copy_text(char* out, std::size_t size, const char* start, std::size_t length);
