// The named functions toward the later pieces, with their defaults.
#include "qv_seams.h"

namespace {
// Zero-initialised, so until a table is installed each pointer is null and each call takes its
// default.
QvClientSeams g_seams{};
}  // namespace

// Replaces the whole table by copy: a member left null goes back to its default even if an earlier
// table had set it.
void qvSetClientSeams(const QvClientSeams& seams) { g_seams = seams; }

bool QvSeamToolkitStart() { return g_seams.toolkitStart ? g_seams.toolkitStart() : true; }
bool QvSeamSetLocale(const char* locale) {
  return g_seams.setLocale ? g_seams.setLocale(locale) : true;
}
// Without a display manager there is nothing to connect with.
bool QvSeamDmInit() { return g_seams.dmInit ? g_seams.dmInit() : false; }
void QvSeamDmClose() {
  if (g_seams.dmClose) g_seams.dmClose();
}
void QvSeamDmReset() {
  if (g_seams.dmReset) g_seams.dmReset();
}
std::intptr_t QvSeamAddServerInput() {
  return g_seams.addServerInput ? g_seams.addServerInput() : 0;
}
void QvSeamRemoveServerInput(std::intptr_t id) {
  // Id 0 stands for no registered input, which is also what QvSeamAddServerInput returns by
  // default, so it is not passed on.
  if (g_seams.removeServerInput && id) g_seams.removeServerInput(id);
}
bool QvSeamRequestInProgress() {
  return g_seams.requestInProgress ? g_seams.requestInProgress() : false;
}
// The default returns false and leaves IN and OUT unwritten.
bool QvSeamConnectToQorshell(int argc, char** argv, STREAM** in, STREAM** out) {
  return g_seams.connectToQorshell ? g_seams.connectToQorshell(argc, argv, in, out) : false;
}
void QvSeamRunThreadJobs() {
  if (g_seams.runThreadJobs) g_seams.runThreadJobs();
}
bool QvSeamRunWorkProc() { return g_seams.runWorkProc ? g_seams.runWorkProc() : false; }
bool QvSeamShowProperties() { return g_seams.showProperties ? g_seams.showProperties() : false; }
