// What the reporter needs of the runtime's later modules, each behind one
// function: the resource settings, the environment root, the user
// environment, the library start, the identity text, the database error,
// the XCS text mode and client-embedded mode. The bodies in al_logenv.cpp
// are the least that serves until those modules replace them.
#pragma once

#include "al_envpath.h"

// A setting of the resource files by name, or null when it is not set.
// For now: the process environment under the setting's name.
const char* al_setting_text(const char* name);
// The same as a decimal number; FALLBACK when not set or not a number.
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

// Starts the runtime for the program (library start); 0 on success.
int al_init(const char* program_text, int flags);
// The user-and-host text: "%s%s%s:%d" of OS user, "@", host and process id.
const char* al_identity();

// The current database error number (0: none) and its text ("" for 0).
int al_db_errno();
const char* al_db_error_text();

// The XCS text mode (0 native, 1 and 2 Unicode modes).
void xcs_set_text_mode(int mode);
int xcs_text_mode();
// Protects the "%" bytes inside four-byte XCS characters of FORMAT so that
// formatting leaves them alone; returns the format to use (FORMAT itself or
// BUFFER of SIZE bytes). xcs_unprotect_percent undoes it in the result.
const char* xcs_protect_percent(const char* format, char* buffer, unsigned long size);
void xcs_unprotect_percent(char* text);
// The message as it is written out (Unicode text mode converts XCS text);
// at most SIZE - 1 characters. Returns the length.
int xcs_log_output_text(const char* text, char* out, unsigned long size);

// Client-embedded mode (the runtime inside the client program) is in
// al_envpath.h.
