// Remote commands on the target through the remote execution library, and
// the store of the SSH host keys the library has met.
#pragma once

#include <string>
#include <string_view>

#include "qap.h"

namespace qap::remote {

// Runs COMMAND on HOST (SSH2 when SECURE, else rexec) and collects both
// streams into OUT and ERR (each bounded by kOutputMax: more fails the
// run). At most 200 polling passes per unit of RETRIES, 5 ms apart, with
// the window messages served. 0 when it ran; -1 with ErrorNr -101 when it
// cannot be started or read, when the host key does not match, when the
// budget ran out ("timed out") or the user cancelled ("cancelled"), the
// output read so far kept; -1 (ErrorNr unchanged) when REPORT is set and
// the command wrote to standard error.
int run(const char* host, int secure, const char* user, const char* password,
        const std::string& command, std::string* out, std::string* err, int retries, bool report,
        QapData* ctx);
constexpr std::size_t kOutputMax = 16u << 20;

// The known-hosts store: one line "HOST:PORT FINGERPRINT" per host, in the
// file the setting QAP_KNOWN_HOSTS names, else qor_known_hosts in the
// user's profile. A host met first is recorded with a WARNING line, unless
// the setting QAP_KNOWN_HOSTS_STRICT is 1, which refuses it; a host whose
// key changed is refused with an ERROR line naming both fingerprints.
// 0 when the key may be trusted, else -1 with ErrorNr -101.
int check_host_key(const std::string& host, int port, const std::string& fingerprint,
                   QapData* ctx);
std::string known_hosts_path();
// The port SSH2 commands reach on a host (the service "ssh", else 22).
int ssh_port();
// The port of the TCP service NAME in the services table, else FALLBACK.
int service_port(const char* name, int fallback);

// True when the user cancelled: the seam below, else (Windows) the abort
// dialog's Cancel, its window messages served first. The polling loops of
// the remote commands and of local programs ask it on every pass.
bool cancel_requested();
// Seam for the tests of the polling loops: called on every pass, true
// cancels as the abort dialog's Cancel does.
void set_cancel_seam(bool (*cancel)());

}  // namespace qap::remote

namespace qap::remote {

// Each non-empty line of TEXT (a CR before its LF removed) as a log line
// of LEVEL: number 0 for DEBUG, else -101.
void log_lines(std::string_view text, int level, QapData* ctx);

// The file operations on the remote target of CTX (Hostname,
// SecureFtpRexec, User, Passwd): "ls -d" gives 1 (at least two characters
// on standard output), 0 or -1 (not run); the others 0 or -1 with ErrorNr
// set. rm and rm -r refuse what cmd::unsafe_to_remove names; remove_tree
// removes only what is present.
int present(QapData* ctx, const std::string& dir, const std::string& name);
int make_dir(QapData* ctx, const std::string& path, int mode);
int rename(QapData* ctx, const std::string& dir, const std::string& from, const std::string& to);
int remove_file(QapData* ctx, const std::string& dir, const std::string& name);
int remove_tree(QapData* ctx, const std::string& path);

}  // namespace qap::remote
