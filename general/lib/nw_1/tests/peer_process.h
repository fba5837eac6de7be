// One peer of tests/peers as a process: started with its script's "serve"
// command and ARGS, its port read from the "listening on N" line, its exit
// status and the JSON record it wrote once it ended.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "qortest.h"

struct PeerProcess {
  FILE* out = nullptr;
  int port = 0;
  std::filesystem::path record_path;
  qortest::TempDir dir;
  std::string record;
  PeerProcess(const char* script, const std::string& args) {
    record_path = dir.path() / "record.json";
    std::string command = std::string("\"") + QOR_PYTHON + "\" \"" + QOR_PEER_DIR + "/" + script +
                          "\" serve --timeout 10 --record \"" + record_path.string() + "\" " + args;
    out = popen(command.c_str(), "r");
    char line[128] = "";
    if (out && std::fgets(line, sizeof line, out)) std::sscanf(line, "listening on %d", &port);
  }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;
  ~PeerProcess() {
    if (out) pclose(out);
  }
  // The exit status; RECORD then holds what the peer read.
  int finish() {
    int status = out ? pclose(out) : -1;
    out = nullptr;
    std::ifstream in(record_path);
    std::stringstream s;
    s << in.rdbuf();
    record = s.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool has(const std::string& part) const { return record.find(part) != std::string::npos; }
  // The text value of the first KEY in the record.
  std::string value(const std::string& key) const {
    std::size_t at = record.find("\"" + key + "\": \"");
    if (at == std::string::npos) return "<none>";
    at += key.size() + 5;
    return record.substr(at, record.find('"', at) - at);
  }
};
