// The portable rules of the login service's parameters (see rlaunchcfg_core.h).
#include "rlaunchcfg_core.h"

#include <cstring>

// Turns values read by name into a full parameter record and a record back into named writes,
// holding no state of its own. Storage is reached solely through the caller's function pointer and
// its opaque user pointer. Reading and writing both take the port's name from the same prefix, so
// a prefixed service reads back the port it wrote.
const char* rlc_port_prefix(int svc_id) {
  if (svc_id == 1) return "Rexec";
  if (svc_id == 6) return "Asm";
  return "";
}

namespace {

std::int32_t read_or(RlcRead read, void* user, const char* name, std::int32_t fallback) {
  std::int32_t value = 0;
  return read(user, name, &value) ? value : fallback;
}

}  // namespace

void rlc_get(int svc_id, RlcRead read, void* user, TolmLoginParameters* out) {
  const char* prefix = rlc_port_prefix(svc_id);
  std::memset(out, 0, sizeof *out);
  out->NamedPipeEnabled = read_or(read, user, "NamedPipeEnabled", 1);
  out->RexecEnabled = read_or(read, user, "RexecEnabled", 0);
  out->TolmLoginEnabled = read_or(read, user, "TolmLoginEnabled", 1);
  out->SamlTolmLoginEnabled = read_or(read, user, "SamlTolmLoginEnabled", 1);
  out->SSPIEnabled = read_or(read, user, "SSPIEnabled", 1);
  out->NonInteractiveDesktopSize = read_or(read, user, "NonInteractiveDesktopSize", 8192);
  // A stored 0 counts as missing, so callers get 8192 and not 0.
  if (out->NonInteractiveDesktopSize == 0) out->NonInteractiveDesktopSize = 8192;
  std::int32_t port = 0;
  // An empty prefix skips the read: a stored ListeningPort of 4000 still gives 7150 while
  // RexecEnabled is 0.
  if (*prefix && read(user, (std::string(prefix) + "ListeningPort").c_str(), &port)) {
    out->ListeningPort = port;
  } else if (std::strcmp(prefix, "Asm") == 0) {
    out->ListeningPort = 7250;
  } else if (*prefix) {
    out->ListeningPort = 512;
  } else {
    // Needs RexecEnabled to be filled in already, so the flags are read first.
    out->ListeningPort = out->RexecEnabled != 0 ? 512 : 7150;
  }
}

int rlc_set(int svc_id, const TolmLoginParameters& in, RlcWrite write, void* user) {
  const char* prefix = rlc_port_prefix(svc_id);
  bool ok = true;
  if (std::strcmp(prefix, "Rexec") == 0) {
    // The write stands left of && so that it still runs after an earlier failure.
    ok = write(user, "RexecEnabled", in.RexecEnabled) && ok;
    ok = write(user, "TolmLoginEnabled", in.TolmLoginEnabled) && ok;
    ok = write(user, "SamlTolmLoginEnabled", in.SamlTolmLoginEnabled) && ok;
    ok = write(user, "SSPIEnabled", in.SSPIEnabled) && ok;
    // Skipping 0 and 8192 leaves an earlier stored size in place.
    if (in.NonInteractiveDesktopSize != 0 && in.NonInteractiveDesktopSize != 8192)
      ok = write(user, "NonInteractiveDesktopSize", in.NonInteractiveDesktopSize) && ok;
  }
  ok = write(user, (std::string(prefix) + "ListeningPort").c_str(), in.ListeningPort) && ok;
  return ok ? 1 : 0;
}
