// What the library does on the target server: remote files by remote
// command and transfers to and from it.
#pragma once

#include <string>

#include "qap.h"

namespace qap::target {

// 1 when the file PATH exists on the target of CTX, 0 when not, -1 when
// the target cannot be asked.
int file_exists(QapData* ctx, const std::string& path);
// Creates the empty file PATH on the target; false on failure.
bool create_empty(QapData* ctx, const std::string& path);
bool remove(QapData* ctx, const std::string& path);
// ASCII upload of LOCAL to DIR/NAME with file mode MODE; false on failure.
bool upload_ascii(QapData* ctx, const std::string& local, const std::string& dir,
                  const std::string& name, int mode);
// ASCII download of REMOTE into LOCAL; false on failure.
bool download_ascii(QapData* ctx, const std::string& remote, const std::string& local);

}  // namespace qap::target
