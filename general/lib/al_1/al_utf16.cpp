// UTF-16 surrogate tests.
#include "al_misc.h"

// Tests one unit against the surrogate ranges; a null pointer counts as no surrogate.
bool utf16_is_surrogate(const Utf16Unit* unit) {
  return unit && unit->value >= 0xD800 && unit->value <= 0xDFFF;
}

bool utf16_is_low_surrogate(const Utf16Unit* unit) {
  return unit && unit->value >= 0xDC00 && unit->value <= 0xDFFF;
}
