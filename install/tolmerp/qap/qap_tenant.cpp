// Whether the environment serves tenants: one server action, asked once
// per loaded library.
#include <cstdio>
#include <string>

#include "qap_int.h"
#include "qap_svc.h"
#include "qap_sys.h"

using namespace qap;

namespace {

// Both values belong to the process, not to a QapData, so the first context's answer also serves
// calls made with another one.
bool g_computed = false;
int g_answer = 0;

}  // namespace

void qap::svc::reset_tenant_answer() {
  g_computed = false;
  g_answer = 0;
}

int QapIsTenantEnvironment(int* answer, QapData* ctx) {
  if (!answer || !ctx) return -1;
  if (g_computed) {
    *answer = g_answer;
    return 0;
  }
  // A failure below leaves "not a tenant environment" for later calls.
  g_computed = true;
  g_answer = 0;
  *answer = 0;
  // This early 0 counts as computed too: a later change of ApplSetInstalled is seen only after
  // reset_tenant_answer.
  if (ctx->ApplSetInstalled == 0) return 0;
  const std::string path = text_of(ctx->SupportDir) + sys::kSep + "IsTenantEnvironment.dat";
  if (QapRexecDLLEx2("IsTenantEnvironment", "", 1, 1, 0, 1, path.c_str(), "", ctx) < 0) {
    sys::remove_file(path);
    return fail(ctx, -219, path.c_str());
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    fail(ctx, -700, path.c_str());
    // Set after fail, so that ErrorNr ends as -219 for a file that cannot be opened, as for a
    // failed action.
    ctx->ErrorNr = -219;
    return -1;
  }
  char line[1024] = "";
  if (!std::fgets(line, sizeof line, f)) line[0] = '\0';
  const bool closed = std::fclose(f) == 0;
  // The file is deleted before the close result is looked at, so both outcomes remove it.
  sys::remove_file(path);
  if (!closed) {
    fail(ctx, -701, path.c_str());
    ctx->ErrorNr = -219;
    return -1;
  }
  std::string first(line);
  while (!first.empty() && (first.back() == '\n' || first.back() == '\r' || first.back() == ' '))
    first.pop_back();
  // The match is exact: "true \r\n" counts after the trimming, while "True" or an empty file
  // leaves the answer 0 and still returns success.
  if (first == "true") {
    QapDebug(QAP_DBG_ACTIONS, __FILE__, __LINE__, "This is a tenant environment", ctx);
    g_answer = 1;
  }
  *answer = g_answer;
  return 0;
}
