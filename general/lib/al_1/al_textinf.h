// Language text files: texts that the runtime and its users show, replaced
// per language by files lib/textinf/<base>0<code> under the environment
// root. Each entry line is a key, blanks and a text in double quotes with
// backslash escapes; blank lines and lines beginning with "#" are ignored.
#pragma once

#include <cstddef>

// ---- Reading a text file ----------------------------------------------------
// Receives one entry; a non-zero answer stops the reading.
using TextinfCallback = int (*)(const char* key, const char* text, void* user);
// Reads lib/textinf/<BASE>0<LANGUAGE> under the root and hands every entry
// (its text decoded) to CALLBACK. The callback's non-zero answer, 0 at the
// end of the file (or after a format error, which is reported), -1 when the
// file cannot be opened or there is no callback.
int hashtext(const char* base, int language, TextinfCallback callback, void* user);
// Prints the entries of that file, their texts escaped again.
void textfile_dump(const char* base, int language);

struct TextinfNameValue {
  const char* name;
  const char* value;
};
// Prints every pair of TABLE (ended by a null name) as textfile_dump does.
void print_name_values(const TextinfNameValue* table);

// ---- The runtime's own texts ---------------------------------------------------
// The runtime prints these messages through these variables; they hold the
// default texts until altext_load replaces them.
extern const char* AL_CANTOPEN;
extern const char* AL_UNEXEOL;
extern const char* AL_BADSETNO;
extern const char* AL_DISCARD;
extern const char* AL_IDENTICAL;
extern const char* AL_OVERLAP;
extern const char* AL_UNEXPEOF;
extern const char* AL_EMPTYSTR;
extern const char* AL_UNKENT;
extern const char* AL_RESNOTFND;
extern const char* AL_BADRESTYPE;
extern const char* AL_VRCN;
extern const char* AL_MAXVRC;
extern const char* AL_MAXRES;

struct AltextEntry {
  const char* key;
  const char** text;         // the variable the runtime prints through
  const char* default_text;  // as written, escapes not yet decoded
};
// The table entry of KEY, or null.
const AltextEntry* altext_find(const char* key);
// Points every variable at the decoded copy of its default text (once).
void altext_init();
// Reads the runtime's language file lib/textinf/altext0<code>: the code is
// the first character of AL_TEXT_LANG when set, else LANGUAGE. Every entry
// of a known key becomes "[KEY] " and its text. A text whose printf
// conversions differ from the default's is refused (reported; the default
// stays), as the runtime formats with it. -1 when the file cannot be
// opened, else 0.
int altext_load(int language);
// Points every variable back at its default text and lets go of the
// replacements read since (for tests: no reader may hold one).
void altext_restore_defaults();

// 1 when the printf conversions of TEXT are those of FORMAT, in the same
// order, with widths and precisions of at most 64 or the same as FORMAT's
// (flags aside); else 0.
int textinf_same_conversions(const char* format, const char* text);
