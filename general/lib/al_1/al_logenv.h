// What the reporter needs of the runtime's other modules, each behind one
// function: the resource settings, the environment root, the user
// environment, the database error and the XCS text mode. The settings,
// the environment names and the user environment come from the modules
// above, which install them; the other bodies in al_logenv.cpp are the
// least that serves until those modules replace them. The library start and the identity text are in al_init.h,
// client-embedded mode in al_envpath.h.
#pragma once

#include "al_envpath.h"
#include "al_init.h"

// A resource setting by name as text, or null when it has no value: the
// value of its row once the tables are registered and the resource files
// loaded, before that the row's default (or its environment variable, where
// the row allows one).
const char* al_setting_text(const char* name);
// The same as a number; FALLBACK when it has no value or is not a number.
long al_setting_int(const char* name, long fallback);

// The environment root (QOR), or null when none is known.
const char* al_env_root();
// The environment's name, for the event header; empty when unknown.
const char* al_env_name();

// The user environment: the user's name, type, language, locales and
// package combination. al_user_env_load reads it (again).
struct AlUserEnv {
  const char* user_name;  // null when no user is known
  char user_type;
  char language;
  const char* locale;
  const char* data_locale;
  const char* package_comb;
};
void al_user_env_load();
const AlUserEnv* al_user_env();

// What the modules above install before main: the settings and environment
// names (the resource files, al_logsettings.cpp) and the user environment
// (the user module, al_userenv.cpp). Until then settings have no value, the
// root is unknown and no user is known.
struct AlReporterConfig {
  const char* (*setting_text)(const char* name);
  long (*setting_int)(const char* name, long fallback);
  const char* (*env_root)();
  const char* (*env_name)();
};
void al_set_reporter_config(const AlReporterConfig* config);
void al_set_user_env_source(const AlUserEnv* (*source)());

// The current database error number (0: none) and its text ("" for 0).
int al_db_errno();
const char* al_db_error_text();

// The XCS text mode (0 native, 1 and 2 Unicode modes).
void xcs_set_text_mode(int mode);
int xcs_text_mode();
// The character-set layer's percent protection (copies at most SIZE - 1
// bytes of S to OUT; inside each four-byte XCS character direction 1 turns
// "%" into 0x01, direction 0 turns it back), installed by that layer when
// it starts. Until then formats are taken as they are.
using XcsPercentProtection = int (*)(char* out, const char* s, int size, int direction);
void xcs_set_percent_protection(XcsPercentProtection protection);
// Protects the "%" bytes inside four-byte XCS characters of FORMAT so that
// formatting leaves them alone; returns the format to use (FORMAT itself or
// BUFFER of SIZE bytes). xcs_unprotect_percent undoes it in the result.
const char* xcs_protect_percent(const char* format, char* buffer, unsigned long size);
void xcs_unprotect_percent(char* text);
// The message as it is written out (Unicode text mode converts XCS text);
// at most SIZE - 1 characters. Returns the length.
int xcs_log_output_text(const char* text, char* out, unsigned long size);
