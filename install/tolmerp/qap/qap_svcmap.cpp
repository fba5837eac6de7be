// The choices of the service and client-configuration steps that depend on
// the context alone: setup type and install type, the registry view, the
// configuration's command line and its connection properties.
#include <cstdlib>
#include <cstring>
#include <string>

#include "qap_int.h"
#include "qap_svc.h"

using namespace qap;

// Derives settings from context fields and environment variables alone. qvc_command is assembled
// from shell_options, which gets its variables through the caller's reader, while view_of and
// qvc_connection look only at the context and their arguments. The wait between service reads is
// the one piece of state kept here.
QAP_API int QapInstallType2SetupType(int install_type) {
  switch (install_type) {
    case 2: return 0;
    case 3: return 1;
    case 4: return 2;
    default: return -1;
  }
}

// The inverse mapping, but an unknown type gives 0 here and not -1, so callers must test each
// direction differently.
QAP_API int QapSetupType2InstallType(int setup_type) {
  switch (setup_type) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 4;
    default: return 0;
  }
}

namespace qap::svc {

namespace {

int g_wait_ms = 3000;

// Line breaks as blanks: the command is one value of one line.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

int view_of(const QapData* ctx) { return ctx->InstallableUnitIs64Bit ? 2 : 4; }

std::string shell_options(const EnvReader& env) {
  std::string out = "-set HIGH_ASCII_TOLERANCE=1 ";
  std::string v;
  // The value is read as hexadecimal and only bit 0x1000 counts: "1000" and "1800" switch the
  // options on, "1" does not.
  if (env("QAP_DEBUG", &v) && (std::strtoul(v.c_str(), nullptr, 16) & 0x1000))
    out += "-set QAP_DEBUG=1 -set ENABLE_REFMSG=1 ";
  static const struct {
    const char* variable;
    const char* option;
  } kValued[] = {
      {"QAP_DBSLOG", "-set DBSLOG="},
      {"QAP_DBSLOG_NAME", "-set DBSLOG_NAME="},
      {"QAP_TOLM_SQL_TRACE", "-set TOLM_SQL_TRACE="},
      {"QAP_BDB_DEBUG", "-set BDB_DEBUG="},
  };
  // A variable that is set but empty still yields its option, as in "-set DBSLOG= ".
  for (const auto& row : kValued)
    if (env(row.variable, &v)) out += row.option + v + " ";
  // Being set is enough; the value is ignored.
  if (env("QAP_KEEPLOG", &v)) out += "-keeplog ";
  if (env("QAP_LOG_INSTALL", &v)) out += "-set LOG_INSTALL=" + v + " ";
  // Inserted as it stands, so one variable can carry several options.
  if (env("QAP_QORSHELL_VAR", &v)) out += v + " ";
  return out;
}

std::string qvc_command(const QapData* ctx, const char* extra, const EnvReader& env) {
  std::string c = ctx->PreRegerPortingSet ? "-- " : "-- -install ";
  if (extra && *extra) c += std::string(extra) + " ";
  c += shell_options(env);
  c += "ottiex1287 ";
  c += text_of(ctx->QorPath) + "/tmp/dictionary/";
  // Applied to the finished text, so that it covers the extra options, the variables and the path
  // alike.
  return one_line(std::move(c));
}

QvcConnection qvc_connection(const QapData* ctx, bool fill_password) {
  if (ctx->OSType != 1 || fill_password) {
    if (text_of(ctx->QvProtocol) == "TOLM")
      return {"NO", true, "TOLM", QvcConnection::kQvPortnumber};
    return {"NO", true, nullptr, QvcConnection::kNone};
  }
  return {"UL", false, "SSPI", QvcConnection::kDaemon};
}

bool usable_in_file_name(const std::string& name) {
  if (name.empty() || name.size() > 49 || name == "." || name == "..") return false;
  // The unsigned type keeps bytes from 0x80 up out of the control range. The range test must also
  // precede strchr, which would match a zero byte against its terminator.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || std::strchr("\\/:*?\"<>|", c)) return false;
  return name.back() != ' ' && name.back() != '.';
}

int wait_ms() { return g_wait_ms; }
void set_wait_ms(int ms) { g_wait_ms = ms < 0 ? 0 : ms; }

}  // namespace qap::svc
