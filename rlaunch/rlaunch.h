// rlaunch: runs one shell command on a server host and lets the caller poll
// the command's standard output and standard error without blocking.
//
// Two transports. rexec (service "exec", else port 512): the command
// socket and, when asked for, a second socket on which the service delivers
// standard error. SSH2 (service "ssh", else port 22): the socket, the
// session and the channel the command runs on, after a password or
// keyboard-interactive login. The caller owns every handle a start hands
// out until it passes them to the close function of the same transport.
//
// Results: the starts answer 1 (the command runs) or 0; the reads answer
// the bytes read (above 0), 0 (nothing waiting now), -1 (the peer closed
// the stream) or -2 (an error, final for that stream). rexec failures
// leave their reason in the reporter and the channel layer's last message
// (nw_ipc.h), SSH2 failures in the caller's error-text buffer.
//
// No trust decision is taken on the SSH2 host key: the start hands out its
// fingerprint ("%02X" bytes of the SHA-1 hash joined by ':', 59 characters)
// and the caller judges it. Every wait of a start is bounded by the
// variable REXEC_TIMEOUT (seconds, default 60). A read without a buffer or
// with a size below 1 answers -2. rexec carries the password in clear.
#pragma once

#include <cstddef>
#include <cstdint>

struct _LIBSSH2_SESSION;
struct _LIBSSH2_CHANNEL;

#if defined(_WIN32) && defined(RLAUNCH_BUILDING_DLL)
#define RLAUNCH_API extern "C" __declspec(dllexport)
#elif defined(_WIN32)
#define RLAUNCH_API extern "C" __declspec(dllimport)
#else
#define RLAUNCH_API extern "C"
#endif

// ERROR_SOCKET may be null: then no error socket is set up and standard
// error arrives on the command socket. *COMMAND_SOCKET is -1 after a failure.
RLAUNCH_API int RexecStart(const char* host, const char* user, const char* password,
                           const char* command, std::intptr_t* command_socket,
                           std::intptr_t* error_socket);
RLAUNCH_API int RexecRead(std::intptr_t socket, char* buffer, int size);
// Unloads the converter library when this library's runtime holds it, then
// closes SOCKET gracefully: 1, or 0 when the close failed.
RLAUNCH_API int RexecClose(std::intptr_t socket);

// FINGERPRINT (FINGERPRINT_SIZE bytes) is filled once the handshake is done,
// even when the login fails afterwards; ERROR_TEXT (ERROR_SIZE bytes) says
// why a start failed. Both are truncated to their sizes.
RLAUNCH_API int RexecSecureSsh2PasswdStart(const char* host, const char* user,
                                           const char* password, const char* command,
                                           std::intptr_t* socket, _LIBSSH2_SESSION** session,
                                           _LIBSSH2_CHANNEL** channel, char* fingerprint,
                                           int fingerprint_size, char* error_text,
                                           int error_size);
// STREAM 1 reads standard output, any other value standard error.
RLAUNCH_API int RexecSecureSsh2PasswdRead(_LIBSSH2_SESSION* session, _LIBSSH2_CHANNEL* channel,
                                          int stream, char* buffer, int size);
RLAUNCH_API int RexecSecureSsh2PasswdClose(std::intptr_t socket, _LIBSSH2_SESSION* session,
                                           _LIBSSH2_CHANNEL* channel);
