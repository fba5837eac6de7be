// The client configuration's command builder over hostile values: the
// input is split at 0xFF bytes into the extra options, QorPath and the
// QAP_... variables (an empty field is an unset variable, a field "\x01"
// an empty one). The command is one line, starts and ends as it must and
// carries every value in the table's order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qap.h"
#include "qap_int.h"
#include "qap_svc.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

const char* const kVars[] = {"QAP_DEBUG",     "QAP_DBSLOG",  "QAP_DBSLOG_NAME",
                             "QAP_TOLM_SQL_TRACE", "QAP_BDB_DEBUG", "QAP_KEEPLOG",
                             "QAP_LOG_INSTALL", "QAP_QORSHELL_VAR"};

std::string flat(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xff)
      fields.emplace_back();
    else
      fields.back() += static_cast<char>(data[i]);
  }
  fields.resize(10);
  static QapData ctx;
  std::memset(&ctx, 0, sizeof ctx);
  ctx.PreRegerPortingSet = fields[0].size() & 1;
  std::string extra = fields[0].empty() ? std::string() : fields[0].substr(1);
  qap::copy_to(ctx.QorPath, fields[1]);
  std::map<std::string, std::string> vars;
  for (int i = 0; i < 8; ++i) {
    const std::string& f = fields[2 + i];
    if (f.empty()) continue;
    vars[kVars[i]] = f == "\x01" ? std::string() : f;
  }
  auto env = [&](const char* name, std::string* value) {
    auto it = vars.find(name);
    if (it == vars.end()) return false;
    *value = it->second;
    return true;
  };
  // A NUL inside the extra options ends them, as the exported C text would.
  std::string extra_c(extra.c_str());
  const std::string cmd = qap::svc::qvc_command(&ctx, extra_c.c_str(), env);
  check(cmd.find('\n') == std::string::npos && cmd.find('\r') == std::string::npos);
  const std::string head = ctx.PreRegerPortingSet ? "-- " : "-- -install ";
  check(cmd.compare(0, head.size(), head) == 0);
  const std::string tail =
      "ottiex1287 " + flat(qap::text_of(ctx.QorPath)) + "/tmp/dictionary/";
  check(cmd.size() >= head.size() + tail.size());
  check(cmd.compare(cmd.size() - tail.size(), tail.size(), tail) == 0);
  // The values come in the table's order.
  size_t at = head.size();
  if (!extra_c.empty()) {
    check(cmd.compare(at, extra_c.size() + 1, flat(extra_c) + " ") == 0);
    at += extra_c.size() + 1;
  }
  const std::string hat = "-set HIGH_ASCII_TOLERANCE=1 ";
  check(cmd.compare(at, hat.size(), hat) == 0);
  at += hat.size();
  for (const char* name : {"QAP_DBSLOG", "QAP_DBSLOG_NAME", "QAP_TOLM_SQL_TRACE",
                           "QAP_BDB_DEBUG", "QAP_LOG_INSTALL", "QAP_QORSHELL_VAR"}) {
    auto it = vars.find(name);
    if (it == vars.end()) continue;
    const size_t found = cmd.find(flat(it->second), at);
    check(found != std::string::npos);
    at = found + it->second.size();
  }
  return 0;
}
