// The target operations the other steps use: over remote commands; the
// transfers are not part of the library yet, so creating a file by upload
// and the uploads and downloads answer "not done" and the callers take
// their failure paths.
#include "qap_target.h"

#include "qap_cmd.h"
#include "qap_remote.h"

namespace qap::target {

namespace {
// PATH split at its last "/" into the directory and the name.
void split(const std::string& path, std::string* dir, std::string* name) {
  std::string p = cmd::remote_path(path, "");
  std::size_t slash = p.rfind('/');
  *dir = slash == std::string::npos ? std::string() : p.substr(0, slash);
  *name = slash == std::string::npos ? p : p.substr(slash + 1);
}
}  // namespace

int file_exists(QapData* ctx, const std::string& path) { return remote::present(ctx, path, ""); }
bool create_empty(QapData*, const std::string&) { return false; }
bool remove(QapData* ctx, const std::string& path) {
  std::string dir, name;
  split(path, &dir, &name);
  return remote::remove_file(ctx, dir, name) == 0;
}
bool upload_ascii(QapData*, const std::string&, const std::string&, const std::string&, int) {
  return false;
}
bool download_ascii(QapData*, const std::string&, const std::string&) { return false; }

}  // namespace qap::target
