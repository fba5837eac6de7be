/*
 * Asks isatty about descriptor 0; binary mode needs no work.
 */
#include <unistd.h>

#include "compress_sys.h"

int compress_stdin_is_tty() { return ::isatty(0) ? 1 : 0; }
void compress_binary_std() {}
char compress_separator() { return '/'; }
