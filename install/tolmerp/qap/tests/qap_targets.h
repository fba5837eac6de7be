// The remote-execution targets of tests/peers/withtargets.py as the
// library reaches them: their ports named in the services table (the Wine
// prefix's services file, put back afterwards; natively the remote
// execution library's port seam).
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
// (windows.h only after winsock2.h)
#include <windows.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "rlaunch_int.h"
#endif

namespace qaptest {

inline std::string target_env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

inline std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

#ifdef _WIN32
// The services file of the Wine prefix names the fixtures' ports while
// this program runs; what it held is put back afterwards.
class Services : public ::testing::Environment {
 public:
  void SetUp() override {
    char dir[MAX_PATH];
    GetSystemDirectoryA(dir, sizeof dir);
    path_ = std::string(dir) + "\\drivers\\etc\\services";
    original_ = read_all(path_);
    std::string kept;
    std::istringstream lines(original_);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("ssh", 0) != 0 && line.rfind("exec", 0) != 0 && line.rfind("ftp", 0) != 0)
        kept += line + "\n";
    kept += "ssh " + target_env("QOR_SSH_PORT") + "/tcp\nexec " + target_env("QOR_REXEC_PORT") + "/tcp\n";
    kept += "ftp " + target_env("QOR_FTP_PORT") + "/tcp\n";
    std::ofstream(path_, std::ios::binary) << kept;
  }
  void TearDown() override { std::ofstream(path_, std::ios::binary) << original_; }

 private:
  std::string path_, original_;
};
#else
class Services : public ::testing::Environment {
 public:
  void SetUp() override {
    rlaunch_seam_set_port("ssh", std::atoi(target_env("QOR_SSH_PORT").c_str()));
    rlaunch_seam_set_port("exec", std::atoi(target_env("QOR_REXEC_PORT").c_str()));
    rlaunch_seam_set_port("ftp", std::atoi(target_env("QOR_FTP_PORT").c_str()));
  }
};
#endif

// One line REQUEST to the loopback control port the variable PORT_VAR
// names; its answer line (empty when none came).
inline std::string control_request(const char* port_var, const std::string& request) {
#ifdef _WIN32
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  using Socket = SOCKET;
  auto close_socket = [](Socket s) { closesocket(s); };
#else
  using Socket = int;
  auto close_socket = [](Socket s) { close(s); };
#endif
  Socket s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<unsigned short>(std::atoi(target_env(port_var).c_str())));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    std::string line = request + "\n";
    send(s, line.data(), static_cast<int>(line.size()), 0);
    char c;
    while (recv(s, &c, 1, 0) == 1 && c != '\n') answer += c;
  }
  close_socket(s);
  return answer;
}

}  // namespace qaptest
