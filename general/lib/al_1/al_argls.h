// Argument vectors: a text cut into tokens.
//
// Separator characters end a token; trim characters are dropped at both
// ends of a token. Flags: ARGLS_SKIP_EMPTY (1) lets runs of separators make
// no empty tokens (without it, each separator outside a token makes an
// empty token: "a,,b" on "," gives "a", "", "b"); ARGLS_QUOTES (2) lets
// single and double quotes group text, so that separators inside quotes do
// not split it (the quotes stay in the token unless they are trim
// characters).
#pragma once

// One allocated block: the NULL-terminated array of token pointers followed
// by a copy of the text with a NUL after each token.
using ArgVector = char**;

enum : int { ARGLS_SKIP_EMPTY = 1, ARGLS_QUOTES = 2 };

// A vector in a freeable block of MEM_ID; NULL for a NULL text or when
// memory is short.
ArgVector argls_create(const char* text, const char* separators, long mem_id, const char* trim,
                       int flags);
// argls_create with separators and trim characters " \t" and flags 3.
ArgVector argls_create_default(const char* text, long mem_id);
void argls_free(ArgVector vector);

// Cuts a copy of TEXT in BUFFER (BUFFER_SIZE bytes) into ARRAY (ARRAY_SIZE
// entries, the NULL terminator included); the token count to *COUNT (may be
// NULL). Returns ARRAY, or NULL when the tokens or the text do not fit.
char** argls_split(char** array, int array_size, char* buffer, int buffer_size, const char* text,
                   const char* separators, const char* trim, int flags, int* count);
// argls_split with trim characters " \t" and flags 0.
char** argls_split_ws(char** array, int array_size, char* buffer, int buffer_size, const char* text,
                      const char* separators, int* count);
// argls_split that cuts TEXT itself (TEXT is left as is on failure).
char** argls_split_inplace(char** array, int array_size, char* text, const char* separators,
                           const char* trim, int flags, int* count);
// In place into an array of 32 entries (at most 31 tokens), separators and
// trim characters " \t", flags 1.
char** argls_split32(char** array, char* text, int* count);
