/*
 * Uses the C runtime's descriptor calls to query and switch streams.
 */
#include <fcntl.h>
#include <io.h>

#include "compress_sys.h"

int compress_stdin_is_tty() { return _isatty(0) ? 1 : 0; }

void compress_binary_std() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
}

char compress_separator() { return '\\'; }
