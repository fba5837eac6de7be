// Per-program processor affinity: a DWORD mask under
// SOFTWARE\Tolm\<env>\ProcessAffinity named by the program's base name, or
// "default", applied within the system's own mask.
#include <windows.h>

#include "al_env.h"
#include "al_reg.h"

namespace {
// Keeps processor masks in the registry and puts them into force: one function looks a mask up,
// one stores or deletes it, and one applies it to the running process. Lookup and storing reduce
// the program to its name the same way, so they meet at the same value.
constexpr const char* kAffinityKey = "ProcessAffinity";
}

bool al_get_process_affinity(const char* env, const char* program, DWORD_PTR* mask_out) {
  if (!mask_out) return false;
  *mask_out = 0;
  char name[1024];
  al_affinity_program_name(program, name, sizeof name);
  const int view = al_reg_view() | AL_REG_USER_FIRST;
  DWORD mask = 0;
  // An empty name goes straight to "default". A program value that is found wins even when it is
  // 0, and applying then changes nothing.
  if ((!name[0] || !al_reg_get_product_value(env, kAffinityKey, name, &mask, sizeof mask, view)) &&
      !al_reg_get_product_value(env, kAffinityKey, "default", &mask, sizeof mask, view))
    return false;
  *mask_out = mask;
  return true;
}

bool al_set_process_affinity(const char* program, DWORD_PTR mask) {
  char name[1024];
  al_affinity_program_name(program, name, sizeof name);
  if (!name[0]) return false;
  // With its own value gone, the program falls back to "default" at the next lookup.
  if (mask == 0) return al_reg_delete_value(nullptr, kAffinityKey, name, al_reg_view());
  DWORD value = static_cast<DWORD>(mask);
  return al_reg_set_product_number(nullptr, kAffinityKey, name, &value, 4, al_reg_view());
}

bool al_apply_process_affinity(const char* env, const char* program) {
  DWORD_PTR wanted = 0, process_mask = 0, system_mask = 0;
  if (!al_get_process_affinity(env, program, &wanted) || wanted == 0) return false;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) return false;
  // Windows rejects a mask with processors the system lacks. Wanted 0xF0 on system 0x3F gives
  // 0x30; wanted 0xC0 gives 0, and the affinity stays as it was.
  DWORD_PTR mask = wanted & system_mask;
  return mask != 0 && SetProcessAffinityMask(GetCurrentProcess(), mask);
}
