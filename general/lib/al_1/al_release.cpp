// The tools release of the environment.
#include "al_release.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "al_init.h"
#include "al_log.h"
#include "al_logenv.h"

namespace {

bool readable_under(const char* root, const char* name) {
  if (!root || !*root) return false;
  std::string path = std::string(root) + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Whether an environment without either file is an old one. The porting
// set's installation check decides this once it is read; until then an
// environment is taken to be current.
int old_porting_set() { return 0; }

}  // namespace

const char* al_release_for_root(const char* root) {
  if (al_embedded_mode() || al_registry_env_mode()) return "6.2";
  bool old_tables = readable_under(root, "lib/tabledef6.1");
  bool new_tables = readable_under(root, "lib/tabledef6.2");
  if (old_tables && new_tables) {
    log_mesg(__FILE__, __LINE__, "get_release", LOG_KW_STDERR,
             "Configuration error: both tabledef6.1, and tabledef6.2 exist in this QOR (%s), but "
             "only one is allowed.",
             root);
    std::exit(1);
  }
  if (old_tables) return "6.1";
  if (new_tables) return "6.2";
  if (old_porting_set() == 1) return "6.1";
  log_mesg(
      __FILE__, __LINE__, "get_release", 0,
      "Configuration error: neither tabledef6.1, nor tabledef6.2 was existent in this QOR (%s)",
      root ? root : "");
  return "6.2";
}

const char* get_release() {
  static const char* release = nullptr;
  if (!release) release = al_release_for_root(al_env_root());
  return release;
}
