// The target operations the other steps use: over remote commands and
// the file transfer.
#include "qap_target.h"

#include "qap_cmd.h"
#include "qap_int.h"
#include "qap_local.h"
#include "qap_remote.h"

namespace qap::target {

namespace {
// PATH split at its last "/" into the directory and the name.
void split(const std::string& path, std::string* dir, std::string* name) {
  std::string p = cmd::remote_path(path, "");
  // "/a/b" gives "/a" and "b"; a path without a slash gives an empty directory and the whole path
  // as name.
  std::size_t slash = p.rfind('/');
  *dir = slash == std::string::npos ? std::string() : p.substr(0, slash);
  *name = slash == std::string::npos ? p : p.substr(slash + 1);
}
}  // namespace

int file_exists(QapData* ctx, const std::string& path) { return remote::present(ctx, path, ""); }
bool create_empty(QapData* ctx, const std::string& path) {
  std::string dir, name;
  split(path, &dir, &name);
  // The helper reports success as 0, so the comparison turns its result into this function's true.
  return local::create_file_with_line(dir, name, "", ctx) == 0;
}
bool remove(QapData* ctx, const std::string& path) {
  std::string dir, name;
  split(path, &dir, &name);
  return remote::remove_file(ctx, dir, name) == 0;
}
bool upload_ascii(QapData* ctx, const std::string& local, const std::string& dir,
                  const std::string& name, int mode) {
  // Host and login come from CTX, so its fields must be filled first. The strings made by text_of
  // live until the whole expression ends, which keeps their c_str pointers valid during the call.
  // 'A' asks for CR LF to become LF; it and MODE take part only when the host is not this
  // computer.
  return QapPutFileToServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                            text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(), local.c_str(),
                            dir.c_str(), name.c_str(), 'A', mode, ctx) == 0;
}
bool download_ascii(QapData* ctx, const std::string& remote, const std::string& local) {
  std::string dir, name;
  split(remote, &dir, &name);
  // The transfer takes directory and name apart, hence the split above. Here 'A' puts a CR before
  // each LF that lacks one, again only for a host other than this computer.
  return QapGetFileFromServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                              text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(), dir.c_str(),
                              name.c_str(), local.c_str(), 'A', ctx) == 0;
}

}  // namespace qap::target
