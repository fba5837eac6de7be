// The channel layer's text parsers on hostile input: the first byte picks
// the parser, the rest is the text (a connection string, a lib/ipc_info
// file or a remote host file).
#include <cstddef>
#include <cstdint>
#include <string>

#include "ipc_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  text = text.c_str();  // the parsers take NUL-terminated texts
  switch (data[0] % 4) {
    case 0: {
      IpcServerInfo info{};
      ipc_parse_connection(text.c_str(), &info);
      break;
    }
    case 1: {
      IpcInfoEntry entry{};
      std::size_t nl = text.find('\n');
      std::string server = text.substr(0, nl == std::string::npos ? 0 : nl);
      ipc_info_find(text.c_str(), "ipc_info", server.c_str(), data[0] >> 2, (data[0] & 0x40) != 0,
                    false, "/root${QOR}", "${QOR_BIN}", &entry, nullptr);
      break;
    }
    case 2: {
      IpcRemoteInfo remote{};
      std::size_t sp = text.find(' ');
      std::string host = text.substr(0, sp == std::string::npos ? 0 : sp);
      ipc_remote_find(text.c_str(), "r", host.c_str(), "me", data[0] >> 6, &remote, nullptr);
      ipc_remote_info_clear(&remote);
      break;
    }
    default: {
      char out[64];
      ipc_expand_path(text.c_str(), "${QOR}${QOR}", "/b", out, sizeof out);
      break;
    }
  }
  return 0;
}
