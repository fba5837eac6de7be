// The message pipe: every runtime process may serve a named pipe,
// "\\.\pipe\tolmMsgPipe.<pid>", on which other processes of the
// environment send it short messages by its process id. One message is one
// pipe message: a 16-byte header of 32-bit big-endian words (version 1,
// type, sender's process id, data length) and the data.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MSG_PIPE_VERSION = 1;
constexpr std::size_t MSG_PIPE_HEADER = 16;
constexpr int MSG_PIPE_INSTANCES = 255;
constexpr unsigned MSG_PIPE_BUFFER = 4096;

struct MsgPipeHeader {
  uint32_t version;
  uint32_t type;
  uint32_t pid;
  uint32_t length;
};
// The header as it travels, and back.
void msg_pipe_put_header(unsigned char* out, const MsgPipeHeader& header);
MsgPipeHeader msg_pipe_get_header(const unsigned char* in);
// Checks a received message of RECEIVED bytes against its header and a
// caller's buffer of SIZE bytes: 0 when the data may be copied; else the
// reason: 1 shorter than the header, 2 a version other than 1, 3 a length
// other than the data received, 4 more data than the caller's buffer.
int msg_pipe_check(const MsgPipeHeader& header, std::size_t received, std::size_t size);

// The pipe name of process PID ("%s.%d") into BUFFER (cut to SIZE).
char* msg_pipe_name(int pid, char* buffer, std::size_t size);

#ifdef _WIN32
struct TolmMsgPipe;
// Called on the pipe's serving thread when a client has connected; it
// receives the message with RcvTolmMsgFromPipe.
using TolmMsgPipeCallback = void (*)(TolmMsgPipe* pipe);

// Creates this process's pipe and waits for clients on a serving thread
// of its own: true when it is created. Nothing (false) while the resource
// no_ipc_messaging is set, unless FORCE. The pipe refuses remote clients;
// its DACL gives full use to SYSTEM, the Administrators and this user and
// reading and writing to the accounts named (separated by ";" or ",") in
// TOLM_MSG_PIPE_ACCOUNTS, or, without that setting, to Authenticated Users.
// A failure reports "Failed to create tolm message pipe.".
bool CreateTolmMsgPipe(bool force, TolmMsgPipeCallback callback);
// The pipe CreateTolmMsgPipe made (null before).
TolmMsgPipe* tolm_msg_pipe_server();
// The client end of process PID's pipe, or null after a report.
TolmMsgPipe* OpenTolmMsgPipe(int pid);
// Recycles the server end: disconnects the client and waits for the next.
void CheckTolmMsgPipe(TolmMsgPipe* pipe);
// Receives one message into BUFFER (SIZE bytes) and its type into
// TYPE_OUT: 0, or -1 after a report (a broken connection is silent). A
// message is refused unless its version is 1, its sender's process id is
// the connected client's, and its length is what arrived and fits BUFFER.
// The server end is recycled afterwards either way.
int RcvTolmMsgFromPipe(TolmMsgPipe* pipe, int* type_out, void* buffer, std::size_t size);
// The number of data bytes of the last message received.
std::size_t tolm_msg_pipe_received(const TolmMsgPipe* pipe);
// Sends one message: 0, or -1 (after a report, except without a handle).
int SendTolmMsgToPipe(TolmMsgPipe* pipe, int type, const void* data, std::size_t length);
// Closes PIPE (the server end stops its thread) and frees it: true when
// closing the handle failed.
bool close_msg_pipe(TolmMsgPipe* pipe);
#endif
