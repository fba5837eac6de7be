// What the files of the XCS layer share among themselves.
#pragma once

#include "xcs.h"

// The character of S as a value, without reporting: *LENGTH (when given)
// gets its bytes, 0 at the end or at a truncated escape.
XcsWChar xcs_decode(const unsigned char* s, int* length);

// The current ultimate characters, by XcsLocale index.
XcsWChar xcs_current_ultim(int index);
struct XcsUltimState {
  XcsWChar value[8];
};
XcsUltimState* xcs_ultim_state();

// The current locale record (null: the default locale).
void xcs_set_current_locale(const XcsLocale* locale);

// The locale record of NAME among those that exist; unlike XCSfind_locale
// it never makes the synthetic locale of embedded mode.
const XcsLocale* xcs_known_locale(const char* name);

// The name xcs_error shows when no locale is current; null for none.
const char* xcs_message_locale_name();
void xcs_set_message_locale_name(const char* name);

// The factors of the current locale (1 and 1 without one) and whether one
// is current, for the mode's factor recomputation.
bool xcs_locale_factors(int* ifactor, int* efactor);
// Sets the effective factors; true when they changed.
bool xcs_set_effective_factors(int ifactor, int efactor);

// Opens NAME under the environment root for reading as text; null when
// there is no root or no such file.
struct STREAM;
STREAM* xcs_open_root_file(const char* name);

// Makes the default locale current and drops the locale table.
void xcs_drop_locales();

// Whether OLD_BIDI asked for the old bidirectional reversal (read by
// XCSinitialize).
int xcs_old_bidi();

// ---- The converter library, as this layer uses it (xcs_convert.cpp) -------
// The converter index of NAME, -1 when the library does not know it.
int xcs_conv_find(const char* name);
// The XCS value of the native code CODE (one byte below 256, else two)
// through converter INDEX; 0 when it does not convert.
XcsWChar xcs_conv_native_to_xcs(unsigned code, int index);
// Makes converter INDEX current.
void xcs_conv_set_current(int index);
// The current converter's maximally collating single-byte point as XCS, 0
// when it has none.
XcsWChar xcs_conv_max_collating();
// Whether the current converter is high-ASCII compatible.
bool xcs_conv_high_ascii_compatible();
// Installs this layer's handlers and the normalisation switch, and gives
// each ISO 8859 converter its maximally collating point from the resources.
void xcs_conv_setup();

// ---- Platform (xcs_nls_*.cpp) ------------------------------------------------
// Puts NAME=VALUE into the process environment.
void xcs_put_env(const char* name, const char* value);
