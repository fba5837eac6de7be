// What the compress tool needs of the platform beyond the runtime: whether
// standard input is a terminal, binary standard streams and the directory
// separator of working names.
#pragma once

// 1 when standard input is a terminal.
int compress_stdin_is_tty();
// Puts standard input and output into binary mode where the platform has
// text modes.
void compress_binary_std();
// The separator working names use.
char compress_separator();
