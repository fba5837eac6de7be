// Walks the registered environments: every subkey of SOFTWARE\Tolm that
// has a QOR value, the 64-bit view first under WOW64, then the 32-bit view.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "al_env.h"
#include "al_reg.h"
#include "al_reg_int.h"

namespace {
// Delivers the registered environments one per call, with all progress held in the caller's
// AlRegEnumState. al_reg_enum_init picks the views and must run first; al_reg_enum_environments
// then resumes at state->index, skips subkeys it cannot use and goes through next_view when a view
// is exhausted or cannot be opened. The base key is opened and closed within each step, so a
// caller may stop early without leaving a handle open.
bool under_wow64() {
  BOOL wow = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow) && wow;
}

int current_view(const AlRegEnumState* state) {
  return state->want64 ? AL_REG_VIEW64 : AL_REG_VIEW32;
}

// The current view is done: the next one starts at index 0.
void next_view(AlRegEnumState* state) {
  // want64 is tested first here and in current_view, so with both views wanted views_left goes 2,
  // 1, 0 and valid is cleared after the 32-bit view.
  if (state->want64)
    state->want64 = 0;
  else
    state->want32 = 0;
  state->index = 0;
  if (--state->views_left <= 0) state->valid = 0;
}
}  // namespace

bool al_reg_enum_init(AlRegEnumState* state, bool want64, bool want32) {
  state->want64 = want64 && under_wow64();
  state->want32 = want32;
  state->views_left = state->want64 + state->want32;
  state->index = 0;
  state->valid = state->views_left > 0;
  return state->valid;
}

bool al_reg_enum_environments(char* name_out, AlRegEnumState* state, std::size_t name_size,
                              char* root_out, std::size_t root_size, long* install_type_out,
                              int* view_out) {
  if (name_out && name_size) name_out[0] = '\0';
  if (root_out && root_size) root_out[0] = '\0';
  while (state->valid) {
    const int view = current_view(state);
    HKEY base;
    if (reg_open(HKEY_LOCAL_MACHINE, AL_REG_BASE_KEY, KEY_READ, view, &base) != ERROR_SUCCESS) {
      next_view(state);
      continue;
    }
    char name[AL_ENV_NAME_MAX + 1];
    DWORD name_length = sizeof name;
    LONG rc =
        RegEnumKeyExA(base, state->index, name, &name_length, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(base);
    if (rc == ERROR_NO_MORE_ITEMS) {
      next_view(state);
      continue;
    }
    // Advancing before the checks lets the continue below reach the next subkey; otherwise one
    // without a QOR value would be read again without end.
    ++state->index;
    char path[AL_REG_PATH_MAX], root[AL_ENV_ROOT_MAX];
    // Both lengths exclude the NUL, so one equal to the caller's size is already too long; such an
    // environment is skipped, not cut.
    if (rc != ERROR_SUCCESS || name_length >= name_size ||
        al_reg_key_path(path, sizeof path, name, nullptr) < 0 ||
        !reg_read_text(HKEY_LOCAL_MACHINE, path, "QOR", root, sizeof root, view) ||
        std::strlen(root) >= root_size)
      continue;
    std::memcpy(name_out, name, name_length + 1);
    std::memcpy(root_out, root, std::strlen(root) + 1);
    if (install_type_out) {
      char type[32];
      *install_type_out =
          reg_read_text(HKEY_LOCAL_MACHINE, path, "InstallType", type, sizeof type, view)
              ? std::strtol(type, nullptr, 10)
              : -1;
    }
    if (view_out) *view_out = view;
    return true;
  }
  return false;
}
