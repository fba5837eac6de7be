// The environment name and root where there is no registry: the process
// environment's QOR_NAME and QOR, and what the program sets.
#include <cstdlib>
#include <cstring>

#include "al_env.h"
#include "al_env_int.h"

namespace {
// Answers the name and root from two static buffers, filled by the setters or, on request, from
// the process environment. The getters return pointers into these buffers, so a later set changes
// the text a caller still holds.
char g_name[AL_ENV_NAME_MAX];
char g_root[AL_ENV_ROOT_MAX];
bool g_root_known = false;

void copy_cut(char* out, std::size_t size, const char* text) {
  std::size_t n = std::strlen(text);
  if (n >= size) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
}
}  // namespace

void al_set_env_name(const char* name) {
  copy_cut(g_name, sizeof g_name, name ? name : "");
  al_reg_view_reset();
}

const char* al_get_env_name() {
  if (!g_name[0]) {
    const char* name = std::getenv("QOR_NAME");
    // A QOR_NAME that is too long gives the default, since a cut name could name another
    // environment.
    copy_cut(g_name, sizeof g_name,
             name && *name && std::strlen(name) < AL_ENV_NAME_MAX ? name : AL_ENV_DEFAULT_NAME);
  }
  return g_name;
}

const char* get_root_from_module() {
  if (!g_root_known) {
    const char* root = std::getenv("QOR");
    if (root && *root && std::strlen(root) < AL_ENV_ROOT_MAX) copy_cut(g_root, sizeof g_root, root);
    // Stays false while the root is empty, so the next call asks QOR again.
    g_root_known = g_root[0] != '\0';
  }
  return g_root;
}

void set_root_candidate(const char* path) {
  copy_cut(g_root, sizeof g_root, path ? path : "");
  g_root_known = g_root[0] != '\0';
}
