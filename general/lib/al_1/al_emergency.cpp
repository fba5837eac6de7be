// The emergency exit: the functions that run once when the process stops
// on a fatal error, then the allocation trace's close. It sits on the
// lowest floor, where the allocator's exit hook and the reporter reach it;
// the library start only adds its own functions.
#include "al_amt.h"
#include "al_init.h"
#include "al_init_int.h"

namespace {

struct EmergencySlot {
  AlEmergencyFn function;
  long argument;
};
EmergencySlot g_slots[AL_EMERGENCY_SLOTS];
bool g_emergency_ran = false;

}  // namespace

int al_add_emergency(AlEmergencyFn function) {
  if (!function) return 1;
  for (EmergencySlot& slot : g_slots) {
    if (!slot.function) {
      slot = EmergencySlot{function, 0};
      return 0;
    }
  }
  return 1;
}

int al_remove_emergency(AlEmergencyFn function) {
  for (EmergencySlot& slot : g_slots) {
    if (function && slot.function == function) {
      slot = EmergencySlot{nullptr, 0};
      return 0;
    }
  }
  return 1;
}

// The allocation trace is closed here after the functions have run.
void do_emergency() {
  if (g_emergency_ran) return;
  g_emergency_ran = true;
  for (const EmergencySlot& slot : g_slots)
    if (slot.function) slot.function(slot.argument);
  amt_close();
}

void al_seam_reset_emergency() {
  for (EmergencySlot& slot : g_slots) slot = EmergencySlot{nullptr, 0};
  g_emergency_ran = false;
}
