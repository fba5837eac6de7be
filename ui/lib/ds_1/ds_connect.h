// Connecting to the shell: verifies the vocabulary, finds the application
// server to use, has the IPC layer open the connection, lets the client
// attach its transport, reads the shell's acknowledgement and registers
// the server input with the IPC input table. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

struct STREAM;

// Connection types.
enum : int {
  DS_CONNECTED = 0,           // the streams of an earlier connect; only the acknowledgement
  DS_APPLICATION_SERVER = 2,  // the server named by DS_AS
};

// The client's transport: (server name, channel streams, argument 1,
// argument 2, user data); -1 on failure.
using DsAttachFunction = int (*)(const char* server, STREAM* channel[2], void* argument1,
                                 void* argument2, void* user_data);

// 1 on success, 0 on failure (with a classed IPC message where stated).
int DsConnectToQorshell(int argc, const char* const* argv, int type, DsAttachFunction attach,
                        void* argument1, void* argument2, void* user_data);
// The server arguments of a command line: ARGV[0] is skipped; after the
// first word beginning "--" when there is one; else after the first word
// when it begins with "-"; else all words. Sets *FIRST and returns the
// count.
int DsServerArguments(int argc, const char* const* argv, int* first);
// The server name a connect used last ("" before).
const char* DsCachedServerName();
// NAME as it may be shown or written to a log: in the long connection form
// (":user:encoded-password:directory@protocol:port:host!server") the
// password field becomes "*"; any other name is returned as it is.
std::string DsServerNameForDisplay(const char* name);
// Reads the shell's acknowledgement up to its NUL, keeping at most 255
// characters in BUFFER (256 bytes; null: a buffer of its own). 0 when it
// begins with "O.K.", else -1. A text that does not end within 64 KB is
// not an acknowledgement.
int DsRecAck(char* buffer);
// Writes "O.K." and its NUL to the output stream and flushes it.
int DsSendAck();

// The client's own network address on the server connection as numeric
// text (IPv4 or IPv6 form) into BUFFER (SIZE bytes): 0, or -1 when the
// server streams are not a socket channel or the address cannot be taken
// (BUFFER is then empty).
int DsServerLocalAddress(char* buffer, int size);

// The input callback the connect registers the server input stream with
// in the IPC input table (null: one that does nothing; the toolkit's input
// callback reads the requests). Returns the one it replaced.
using DsServerInputCallback = void (*)(std::intptr_t stream, void* user_data);
DsServerInputCallback DsSetServerInputCallback(DsServerInputCallback callback);
