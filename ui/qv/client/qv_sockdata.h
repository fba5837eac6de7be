// The socket transport of the server connection (Windows): the connected
// socket is bound to a hidden window with asynchronous selection, so that
// readable data, writability, closing and errors arrive as window messages
// on the GUI thread. One SocketData per process, the current one, buffers
// incoming and queued outgoing bytes in two ring buffers and sits under the
// IPC layer's socket streams through the read and write hooks
// (QvStreamRecv, QvStreamSend).
//
// FD_CLOSE (unless the application is quitting) deletes the SocketData and
// then calls its connection-lost procedure, which it copied first: nothing
// of the record is touched after the delete. While the window exists every
// suspend query of the system is refused.
#pragma once

#include <winsock2.h>
// (windows.h after winsock2.h)
#include <windows.h>

#include <cstdint>

#include "qv_ringbuf.h"

struct STREAM;

// Input callback: event 1 input available (code 0) or an error (code: the
// sockets error, -1 an unknown event); event 2 the connection goes away.
using WS_CALLBACK = void (*)(STREAM* stream, int event, int code, void* clientData);
using QvLostProc = int (*)();

constexpr UINT kQvSocketMessage = 0x500;

// What the transport asks of the application (defaults: not quitting, no
// message window, no trace).
struct QvSocketAppHooks {
  bool (*quitting)();
  void (*raiseMessageWindow)();
  bool (*socketTracing)();
  void (*trace)(const char* text);
};
void qvSetSocketAppHooks(const QvSocketAppHooks& hooks);
// The title of the transport's message boxes ("QV").
void qvSetSocketAppName(const wchar_t* name);

// The socket of STREAM's channel, or -1 for a stream without one.
std::intptr_t qvStreamSocket(STREAM* stream);

class SocketReader : public BufferReader {
 public:
  explicit SocketReader(SOCKET s) : socket_(s) {}
  int amount() override { return -1; }
  int take(const char* bytes, int count) override;

 private:
  SOCKET socket_;
};

class SocketWriter : public BufferWriter {
 public:
  explicit SocketWriter(SOCKET s) : socket_(s) {}
  int amount() override;
  int put(char* buffer, int count) override;

 private:
  SOCKET socket_;
};

class SocketData {
 public:
  // Constructs one; null (and reported) when that failed. It becomes
  // current unless one is current already.
  static SocketData* create(const char* serverName, STREAM* stream, WS_CALLBACK callback,
                            void* clientData, QvLostProc lost);
  ~SocketData();
  SocketData(const SocketData&) = delete;
  SocketData& operator=(const SocketData&) = delete;

  static SocketData* current();
  static void setCurrent(SocketData* p);
  void clearCurrent();
  // Current when it serves SOCKET (or SOCKET is -1 and its stream has none).
  static SocketData* findForStream(std::intptr_t socket);
  static void deleteCurrent();

  // Plain transfers with the retry rules: count or -1; bytes sent.
  static int recv(SOCKET s, char* buffer, int size);
  static int send(SOCKET s, const char* data, int length);

  int readInput(char* buffer, int size);
  int writeOutput(const char* data, int length);

  HWND window() const { return window_; }
  SOCKET socket() const { return socket_; }
  STREAM* stream() const { return stream_; }
  int queuedOutput() const { return output_.length(); }
  long eventMask() const { return mask_; }
  bool closed() const { return closed_ != 0; }

 private:
  SocketData(const char* serverName, STREAM* stream, WS_CALLBACK callback, void* clientData,
             QvLostProc lost);
  // Marks a frame of the read handler: the input callback may run a modal
  // loop in which the peer's close deletes the record; the destructor then
  // marks every frame gone, and the handler returns without touching it.
  struct Frame {
    explicit Frame(SocketData* d) : data(d), outer(d->frames_) { d->frames_ = this; }
    ~Frame() {
      if (!gone) data->frames_ = outer;
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    SocketData* data;
    Frame* outer;
    bool gone = false;
  };

  bool selectEvents();
  int bufferAllSocketData();
  // False when the record went away during a callback.
  bool deliverInput(const Frame& frame);
  void onRead(SOCKET s);
  void onWrite();
  void processError(int error);
  void unexpectedEvent(int event);
  static bool registerWindowClass();
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  int destroyed_ = 0;
  unsigned char closed_ = 0;
  STREAM* stream_;
  SOCKET socket_;
  HWND window_ = nullptr;
  QvRingBuffer input_;
  QvRingBuffer output_;
  SocketReader reader_;
  SocketWriter writer_;
  long mask_ = FD_CLOSE;
  WS_CALLBACK callback_;
  void* clientData_;
  QvLostProc lost_;
  unsigned char reading_ = 0;
  Frame* frames_ = nullptr;
};

// The attach function of the server connect: a SocketData for the channel's
// input stream. 0, or -1 after "Failed to create a socket window for
// server %s".
int WS_AttachProcess(const char* serverName, STREAM* input, WS_CALLBACK callback, void* clientData,
                     QvLostProc lost);

// The IPC layer's read and write hooks.
long QvStreamRecv(std::intptr_t socket, void* buffer, long size);
long QvStreamSend(std::intptr_t socket, const void* data, long length);
// Switches the IPC layer to plain socket transfers and installs the hooks.
bool qvInstallStreamHooks();

// Winsock 2.2 and the stay-awake request. 0, or -2 when Winsock does not
// start. QvSocketsCleanup deletes the current SocketData first; 0 or -1.
int QvSocketsStartup();
int QvSocketsCleanup();
// SetThreadExecutionState looked up once by name; 0 without it.
EXECUTION_STATE QvSetThreadExecutionState(EXECUTION_STATE flags);

int QvGetMaxRetries();
void QvWaitRetryInterval();

// Tests: whether the receive's "Server communication timeout." box is open,
// and the box itself (null when none).
bool qvTimeoutBoxOpen();
HWND qvTimeoutBoxWindow();
// Tests: the pause between the slow retries of a receive (null: the 50 ms
// of QvWaitRetryInterval).
void qvSetRetryWait(void (*wait)());
// Tests: waits up to MS for the suspend box thread of the last refusal to end
// (the next refusal shows its box again).
bool qvWaitSuspendBox(DWORD ms);
