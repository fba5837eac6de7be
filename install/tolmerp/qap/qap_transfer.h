// File transfer to and from the target: one routine over libcurl for FTP
// and SFTP uploads, downloads and login checks.
#pragma once

#include <string>

#include "qap.h"

namespace qap::transfer {

enum Kind { kPut, kGet, kCheck };

// One transfer of LOCAL to or from DIR/NAME on HOST (SFTP when SECURE,
// else FTP; a check only logs in). MODE 'A' converts line ends (CR LF on
// this side, LF on the target); FILE_MODE is given to an uploaded file
// (SFTP: a quote command after the upload; FTP: chmod over rexec). The
// verbose trace goes to <TmpDir>/curl_verbose.out with the password
// masked, is logged after a failure or under the transfer debug bit, and
// is deleted. SFTP host keys are checked against the known-hosts store.
// 0, or -1 with ErrorNr set (-100 transfer, -101 host key or mode,
// -700 local file).
int run(Kind kind, const char* host, int secure, const char* user, const char* password,
        const std::string& local, const std::string& dir, const std::string& name, int mode,
        int file_mode, QapData* ctx);

// The HTTP connection test of the target, which the "HTTP" mode of the
// login check runs: the server action "GetHTTPConnection"; 0 or -1.
int http_connection_ok(const char* host, const char* user, const char* password, const char* extra,
                       QapData* ctx);

}  // namespace qap::transfer
