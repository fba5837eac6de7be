// Connecting to the shell.
#include "ds_connect.h"

#include <cstring>
#include <string>

#include "al_envpath.h"
#include "al_log.h"
#include "al_stream.h"
#include "ds_error.h"
#include "ds_error_catalog.h"
#include "ds_request.h"
#include "ds_vocab.h"
#include "ds_wire.h"
#include "nw_addr.h"
#include "nw_iotable.h"
#include "nw_ipc.h"
#include "nw_sockapi.h"

namespace {

constexpr const char* kSource = "ui/lib/ds_1/ds_connect";
constexpr const char* kFunction = "DsConnectToQorshell";
// How far an acknowledgement is read at most before it counts as none:
// a peer that never sends the NUL cannot keep the connect reading.
constexpr long kAckReadLimit = 64 * 1024;

// The server name of the last lookup that found one; kept for the
// process lifetime, so that a retry without a new value reuses it.
std::string* g_cached = nullptr;

// Takes the place of a null callback, so g_input_callback can be handed to IpcAddInputStream
// without a check.
void ignore_input(std::intptr_t, void*) {}
DsServerInputCallback g_input_callback = ignore_input;

void report(const char* text) { DsReportError(kSource, __LINE__, kFunction, 3, nullptr, text); }

}  // namespace

// The new callback counts from the next successful DsConnectToQorshell, which reads it when it
// registers the stream; a stream registered earlier is not touched here.
DsServerInputCallback DsSetServerInputCallback(DsServerInputCallback callback) {
  DsServerInputCallback old = g_input_callback;
  g_input_callback = callback ? callback : ignore_input;
  return old;
}

const char* DsCachedServerName() { return g_cached ? g_cached->c_str() : ""; }

std::string DsServerNameForDisplay(const char* name) {
  if (!name) return "";
  std::string shown = name;
  if (shown.empty() || shown[0] != ':') return shown;
  const std::size_t start = shown.find(':', 1);  // the end of the user field
  if (start == std::string::npos) return shown;
  const std::size_t end = shown.find(':', start + 1);
  // With ":bob:xyz:dir@p", start is 4 and end is 8, so three characters from index 5 are replaced,
  // giving ":bob:*:dir@p". If no third colon follows, everything after the second is masked.
  shown.replace(start + 1, end == std::string::npos ? std::string::npos : end - start - 1, "*");
  return shown;
}

int DsServerArguments(int argc, const char* const* argv, int* first) {
  *first = argc;
  if (argc <= 1 || !argv) return 0;
  int start = 1;
  // The whole line is searched before the single "-" test, so "--" wins: {"app", "-x", "a", "--",
  // "b"} gives first 4 and count 1, while {"app", "-x", "a"} gives first 2 and count 1. A "--" in
  // last place gives count 0.
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::strncmp(argv[i], "--", 2) == 0) {
      *first = i + 1;
      return argc - *first;
    }
  if (argv[1] && argv[1][0] == '-') start = 2;
  *first = start;
  return argc - start;
}

int DsServerLocalAddress(char* buffer, int size) {
  if (!buffer || size <= 0) return -1;
  // Emptied before the checks, so that the early failure returns leave a valid empty string.
  buffer[0] = 0;
  IpcChannel* channel = ipc_stream_channel(DsServerInputStream());
  if (!channel || !(channel->flags & IPC_SOCKET) || channel->in_handle <= 0) return -1;
  sockaddr_storage own{};
  socklen_t length = sizeof own;
  if (getsockname(static_cast<SOCKET>(channel->in_handle), reinterpret_cast<sockaddr*>(&own),
                  &length) != 0)
    return -1;
  if (ipc_addr_text(buffer, reinterpret_cast<sockaddr*>(&own), static_cast<std::size_t>(size)) !=
      0) {
    // Drops whatever the formatting may have written before it failed.
    buffer[0] = 0;
    return -1;
  }
  return 0;
}

int DsRecAck(char* buffer) {
  // Shared by all calls that pass null, so each such call overwrites the text of the one before.
  static char own[256];
  if (!buffer) buffer = own;
  buffer[0] = 0;
  STREAM* in = DsServerInputStream();
  if (!in) return -1;
  int kept = 0;
  bool ended = false;
  for (long read = 0; read < kAckReadLimit; ++read) {
    const int c = sgetc(in);
    if (c == EOF || c == 0) {
      ended = c == 0;
      break;
    }
    // Characters past the 255th are still consumed but dropped, which leaves the stream just after
    // the NUL, where the next data begins.
    if (kept < 255) buffer[kept++] = static_cast<char>(c);
  }
  buffer[kept] = 0;
  if (!ended) return -1;
  // Only the first four characters count: "O.K. ready" passes, "O.K" does not.
  return std::strncmp(buffer, "O.K.", 4) == 0 ? 0 : -1;
}

int DsSendAck() {
  STREAM* out = DsServerOutputStream();
  if (!out) return -1;
  // Five bytes are the four characters and the NUL, the terminator DsRecAck itself looks for.
  if (swrite("O.K.", 5, out) != 5) return -1;
  return sflush(out) == 0 ? 0 : -1;
}

int DsConnectToQorshell(int argc, const char* const* argv, int type, DsAttachFunction attach,
                        void* argument1, void* argument2, void* user_data) {
  // Empties the IPC message first, so a message left by an earlier attempt is not taken for the
  // result of this one.
  ipc_set_message(0, "%s", "");
  if (!DsCheckMessageTypeTable() || !DsCheckAttributeTypeTable() || !DsCheckObjectTypeTable() ||
      !DsCheckEventMaskTable())
    return 0;

  if (type == DS_CONNECTED) {
    // Without an earlier connect there are no streams to read from.
    if (!DsServerInputStream() || !DsServerOutputStream()) {
      report("not connected\n");
      return 0;
    }
  } else if (type == 3) {
    report("unsupported connection type\n");
    return 0;
  } else if (type != DS_APPLICATION_SERVER) {
    ds_report(kSource, __LINE__, kFunction, DS_SEVERITY_ERROR, DS_UNKNOWNSERVER);
    return 0;
  } else {
    const char* value = al_getenv_ex("DS_AS", false, nullptr);
    // An unset DS_AS keeps the cached name, but one set to an empty string replaces it and ends in
    // the error below.
    if (value) {
      if (!g_cached) g_cached = new std::string;
      *g_cached = value;
    }
    const char* server = g_cached ? g_cached->c_str() : nullptr;
    if (!server || !*server) {
      report("No application server defined\n");
      ipc_set_message(1, "%s", "No application server defined");
      return 0;
    }
    int first = 0;
    const int count = DsServerArguments(argc, argv, &first);
    // The long form carries the encoded password: never written out.
    const std::string shown = DsServerNameForDisplay(server);
    DsTrace("Connecting with %s...\n", shown.c_str());
    STREAM* channel[2] = {nullptr, nullptr};
    // The offset is applied only when there are arguments, so a null argv is never used in pointer
    // arithmetic.
    if (ipc_open_server(server, channel, 1, count, count ? argv + first : nullptr, nullptr) == -1) {
      ds_report(kSource, __LINE__, kFunction, DS_SEVERITY_ERROR, DS_CONNECTFAILED,
                argc > 0 && argv && argv[0] ? argv[0] : "", shown.c_str());
      DsTrace("Connection failed.\n");
      return 0;
    }
    // Must precede DsRecAck, which takes its stream from DsServerInputStream and not from channel.
    DsSetServerStreams(channel[0], channel[1]);
    // A missing attach function counts as a failed one.
    if (!attach || attach(server, channel, argument1, argument2, user_data) == -1) {
      ipc_set_message(1, "%s", "attachfn() failed");
      return 0;
    }
    DsTrace("Connection established.\n");
  }

  char answer[256];
  if (DsRecAck(answer) != 0) {
    log_mesg(kSource, __LINE__, kFunction, 0, "%s", answer);
    DsSendAck();
    ipc_set_message(4, "%s", "DsConnectToQorshell: DsRecAck() failed");
    return 0;
  }
  DsClearRequest();
  // Registered only after the acknowledgement has been read directly from the same stream, so the
  // callback is not set up to compete for those bytes.
  IpcAddInputStream(g_input_callback, DsServerInputStream(), nullptr);
  return 1;
}
