// Internals of the service and client-configuration steps: the choices
// that depend on the context alone (registry view, the command line the
// client configuration starts the server shell with, which connection
// properties it gets), the tenant query with its library-wide answer, and
// the one wait between service state reads. The choices are pure
// functions, tested and fuzzed natively; the registration, service and
// configuration-object steps that use them are Windows code.
#pragma once

#include <functional>
#include <string>

#include "qap.h"

// Whether the environment serves tenants: 0 with *ANSWER (1 yes, 0 no), or
// -1 with ErrorNr -219. Asked of the server once per loaded library; a
// failed query leaves the answer 0 for every later call.
int QapIsTenantEnvironment(int* answer, QapData* ctx);

namespace qap::svc {

// The registry view of the environment: 2 (64-bit) when
// InstallableUnitIs64Bit is set, else 4 (32-bit).
int view_of(const QapData* ctx);

// Reads an environment variable: true with its value when it is set.
using EnvReader = std::function<bool(const char* name, std::string* value)>;

// The shell options taken from the QAP_... variables, each followed by a
// blank, in their fixed order (HIGH_ASCII_TOLERANCE always first).
std::string shell_options(const EnvReader& env);
// The command of the client configuration: "-- " (PreRegerPortingSet set)
// or "-- -install ", the extra options and a blank when given, the shell
// options, "ottiex1287 " and QorPath with "/tmp/dictionary/". A line break
// in any part becomes a blank, so that the command stays one line of the
// configuration file.
std::string qvc_command(const QapData* ctx, const char* extra, const EnvReader& env);

// What the configuration object gets for the connection.
struct QvcConnection {
  const char* login_dialog;  // "NO" or "UL"
  bool password;             // Password = Passwd
  const char* protocol;      // null: not put
  enum Port { kNone, kQvPortnumber, kDaemon } port;
};
// A target that is not Windows (OSType 1), or FILL_PASSWORD set: "NO" and
// the password, with "TOLM" and QvPortnumber when QvProtocol is "TOLM".
// Otherwise "UL", "SSPI" and the login service's port.
QvcConnection qvc_connection(const QapData* ctx, bool fill_password);

// True when NAME can stand in a file name as it is: 1 to 49 bytes, no
// control character, none of \ / : * ? " < > |, not "." or "..", no
// trailing blank or dot.
bool usable_in_file_name(const std::string& name);

// The wait between two service state reads (3000 ms); tests shorten it.
int wait_ms();
void set_wait_ms(int ms);

// Forgets the tenant answer (tests of the query only).
void reset_tenant_answer();

}  // namespace qap::svc
