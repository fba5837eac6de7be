// Small helpers the import, solution and runtime tree steps share: the
// transfers to and from the context's target, the paths of the working
// directories, and the reading of a fetched answer file.
#pragma once

#include <string>
#include <string_view>

#include "qap.h"
#include "qap_int.h"
#include "qap_sys.h"

namespace qap::steps {

// Uploads LOCAL to DIR/NAME on the context's target (MODE 'A' or 'B').
int put(QapData* ctx, const std::string& local, const std::string& dir, const std::string& name,
        int mode, int file_mode);
// Fetches DIR/NAME of the context's target to LOCAL.
int get(QapData* ctx, const std::string& dir, const std::string& name, const std::string& local,
        int mode);
// <TmpDir>, <SupportDir> and <QorPath> joined with NAME (the local
// separator for the first two, "/" for the target).
std::string in_tmp(const QapData* ctx, std::string_view name);
std::string in_support(const QapData* ctx, std::string_view name);
std::string in_qor(const QapData* ctx, std::string_view rel);
// True when Hostname names this computer.
bool local_target(QapData* ctx);
// Reads the local answer file PATH whole and deletes it: 0, or -1 after
// the ERROR line -700 (not opened) or -704 (read error) with the path and
// the system's text, recorded, ErrorNr set.
int read_answer(QapData* ctx, const std::string& path, std::string* contents);

}  // namespace qap::steps

// The server action ACTION (BASE_ROOT: at QorPath, else the installation
// runtime tree; REPORT: its errors reported) with the argument
// <QorPath>/tmp/<NAME>; that file is fetched into TmpDir and the first at
// most MAX characters of its first line go to OUT. 0 or -1.
int QapQueryServerValue(std::string* out, const char* action, const char* name, std::size_t max,
                        int base_root, int report, QapData* ctx);
// The shell's version text ("6.1", "7.1" or empty) from its "-v" answer:
// 0, 2 (no shell on the target), -1.
int QapProbeShellVersion(QapData* ctx, std::string* version);
int QapSetUnixUser(const std::string& path, const std::string& user, QapData* ctx);
int QapCopyLongUserFile(const std::string& path, QapData* ctx);
