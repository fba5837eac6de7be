// Helpers of the import, solution and runtime tree steps (see qap_steps.h).
#include "qap_steps.h"

namespace qap::steps {

// Spares the tree steps from repeating the connection details: put and get draw host, user,
// password and transfer setting from the context on each call and return the transfer's own
// result. The path builders prefix a name with one of the context's directories, and read_answer
// consumes a local answer file.
int put(QapData* ctx, const std::string& local, const std::string& dir, const std::string& name,
        int mode, int file_mode) {
  return QapPutFileToServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                            text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(),
                            local.c_str(), dir.c_str(), name.c_str(), mode, file_mode, ctx);
}

int get(QapData* ctx, const std::string& dir, const std::string& name, const std::string& local,
        int mode) {
  return QapGetFileFromServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                              text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(),
                              dir.c_str(), name.c_str(), local.c_str(), mode, ctx);
}

namespace {
std::string joined(std::string dir, std::string_view name, char sep) {
  // A separator is added only between two parts: "/a" and "/a/" with "b" both give "/a/b", while
  // an empty directory gives plain "b".
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += sep;
  dir += name;
  return dir;
}
}  // namespace

std::string in_tmp(const QapData* ctx, std::string_view name) {
  return joined(text_of(ctx->TmpDir), name, sys::kSep);
}
std::string in_support(const QapData* ctx, std::string_view name) {
  return joined(text_of(ctx->SupportDir), name, sys::kSep);
}
std::string in_qor(const QapData* ctx, std::string_view rel) {
  return joined(text_of(ctx->QorPath), rel, '/');
}

bool local_target(QapData* ctx) { return QapIsLocalHost(text_of(ctx->Hostname).c_str(), ctx) == 1; }

int read_answer(QapData* ctx, const std::string& path, std::string* contents) {
  bool read_error = false;
  if (!read_file(path, contents, &read_error)) {
    // Taken before fail is called, as other system calls could replace the last error.
    std::string why = sys::last_error_text();
    return fail(ctx, -700, path.c_str(), why.c_str());
  }
  // Deleted even after a read error, so that it cannot pass for a later answer.
  sys::remove_file(path);
  if (read_error) return fail(ctx, -704, path.c_str());
  return 0;
}

}  // namespace qap::steps
