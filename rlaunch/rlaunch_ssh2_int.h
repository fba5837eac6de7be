// Inside rlaunch's SSH2 transport: the login record and the
// keyboard-interactive answer routine, named so that tests can hand it
// prompts of their own.
#pragma once

#include <libssh2.h>

// The login record: the session's user pointer, valid while the start
// function runs.
struct RlaunchLogin {
  const char* user;
  const char* password;
};

// For each prompt in order: the password for one that holds "passw" in any
// case, else the user name for one that holds "user", else no answer. The
// answers are fresh copies from the process's malloc, which libssh2's
// default allocator of the session frees.
void rlaunch_kbd_answers(const char* name, int name_length, const char* instruction,
                         int instruction_length, int count,
                         const LIBSSH2_USERAUTH_KBDINT_PROMPT* prompts,
                         LIBSSH2_USERAUTH_KBDINT_RESPONSE* responses, void** abstract);
