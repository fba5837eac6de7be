// Formatting helpers and error output of the runtime.
#pragma once

#include <cstdarg>
#include <cstddef>

// snprintf that always terminates BUFFER (when SIZE > 0) and empties it on
// a format error; the length the whole text needs, or -1. SIZE 0 only
// measures.
int al_snprintf(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int al_vsnprintf(char* buffer, std::size_t size, const char* format, va_list args);
// The length of TEXT, at most MAX (bytes past MAX are not read).
std::size_t al_strnlen(const char* text, std::size_t max);
// perror after flushing standard error; errno and the last-error value
// hold errno's value.
void al_perror(const char* text);
