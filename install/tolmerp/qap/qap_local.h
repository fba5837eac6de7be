// The file operations of the installation steps on this computer, and the
// family that picks the local or the remote way by the context's target.
#pragma once

#include <string>
#include <string_view>

#include "qap.h"

namespace qap::local {

// Serves the host's window messages during long work (Windows; nothing
// natively).
void serve();
// A local path with the separators of this platform.
std::string native_path(std::string_view path);
// DIR and NAME joined by the local separator (DIR alone when NAME is
// empty), separators made local.
std::string join(std::string_view dir, std::string_view name);

// The local copy: nothing when FROM and TO are the same name; an existing
// target loses its read-only mark first; afterwards the target is marked
// for archiving (and a "ntqorshell" target made read-only). 0, or -1 with
// the system's error in *ERROR.
int copy_file(const std::string& from, const std::string& to, unsigned long* error);
// The size of a local file; 0 for a directory or a missing file.
long long file_size(const std::string& path);

// Writes DIR/NAME on the target of CTX holding LINE and a line feed (empty
// when LINE is empty); remotely through <TmpDir>/empty, uploaded in text
// mode with mode 0664. 0 or -1.
int create_file_with_line(const std::string& dir, const std::string& name, const std::string& line,
                          QapData* ctx);
// Renames FROM to TO within DIR on the target of CTX. 0 or -1.
int rename_file(const std::string& dir, const std::string& from, const std::string& to,
                QapData* ctx);

// Seam for the tests of the access rights: sees every grant (path and
// trustee) before it is applied. Natively, where files keep no access
// lists, the grant ends there.
void set_grant_seam(void (*seen)(const std::string& path, const std::string& trustee));

}  // namespace qap::local
