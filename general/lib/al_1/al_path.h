// Path helpers of the runtime: separators, base and directory names,
// absolute paths and normalisation. Both "/" and "\" separate.
#pragma once

#include <cstddef>

// Room for a directory name or an absolute path, NUL included.
constexpr int PATH_TEXT_MAX = 1024;
// The most components al_optimize_path takes.
constexpr int PATH_MAX_COMPONENTS = 256;

// The first separator of TEXT, or null.
const char* path_first_sep(const char* text);
// The last separator of TEXT, or null.
const char* path_last_sep_of(const char* text);
// The last separator within the first LENGTH characters of TEXT (a negative
// LENGTH means the whole text), or null.
const char* path_last_sep(const char* text, int length);
// 1 when TEXT begins with a separator, or with a drive letter, ":" and a
// separator; else 0.
int is_absolute_path(const char* text);
// The part of TEXT after the last "!" (when present) and after the last
// separator.
const char* path_basename(const char* text);
// The parent directory of PATH, trailing separators ignored: "/" for a path
// directly under the root, "." for a name without directory ("/" when it
// begins with a separator); a drive root keeps its backslash ("C:\x" and
// "C:" give "C:\"). Written in place when OUT is PATH (whose buffer then
// holds at least 4 bytes, as "C:" grows by one), into OUT
// (PATH_TEXT_MAX bytes; cut at 1023 characters) otherwise, or into a buffer
// shared by all callers when OUT is null. Returns where it was written.
char* path_dirname(const char* path, char* out);
// Normalises SOURCE into OUT (SIZE bytes; OUT may be SOURCE): keeps a drive
// prefix and a leading double separator, collapses repeated separators,
// drops "." components and a trailing separator, lets ".." remove the name
// before it (kept when there is none), "." for an empty result. Each
// separator written is the first of its run in SOURCE. Returns the length,
// or -1 for more than PATH_MAX_COMPONENTS components or a result that does
// not fit.
int al_optimize_path(const char* source, char* out, size_t size);
// A relative PATH joined to the current directory with a backslash, then
// normalised into OUT (PATH_TEXT_MAX bytes). Returns the length, or -1 when
// the joined text has PATH_TEXT_MAX characters or more, the current
// directory is unknown, or normalising fails.
int path_make_absolute(const char* path, char* out);
// 1 when A and B are equal once normalised and compared without case, 0
// when not, -1 for a null argument, no memory, or a path that cannot be
// normalised.
int path_same(const char* a, const char* b);
