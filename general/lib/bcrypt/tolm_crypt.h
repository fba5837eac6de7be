// Encoded passwords.
//
// Stored and transmitted passwords are kept as encoded text: a method tag
// ("$1S$", "$2S$", "$1C$", "$1A$", "$1X$", "$1R$") followed by the Twofish
// encryption of the text as upper-case hexadecimal digits, or the untagged
// legacy form of 32 printable characters.
//
// These encodings are obfuscation, not protection. The block methods use
// keys that every deliverable knows, electronic-codebook blocks and no
// salt; the legacy form carries its own seed. Anyone with a deliverable can
// decode them. The formats stay as they are because stored files and peers
// rely on them; protect the files and connections that carry them.
//
// The six keys are built once per process: from the key file of the
// environment (`lib/crypt_keys` under the environment root: lines
// "N=<64 hexadecimal digits>", N from 1 to 6) where it names a key, else
// from the built-in pieces.
#pragma once

#include <cstddef>

struct CryptMethod {
  const char* tag;
  const char* (*encode_key)();
  const char* (*decode_key)();
  int (*encode)(const char* plain, char* out, int out_size, const char* key_text);
  int (*decode)(const char* hex, char* out, int out_size, const char* key_text);
};

// Encodes PLAIN by METHOD (0 legacy, 1 and 2 "$1S$", 3 "$2S$", 4 "$1C$",
// 5 "$1A$", 6 "$1X$", 7 "$1R$"); flag bit 0 leaves the tag out. Returns the
// length written, or a negative value (-1 for no buffer, an unknown method
// or a buffer too small for the legacy form; the block codes otherwise).
int tolm_encrypt(const char* plain, char* out, int out_size, int method, int flags);
// Decodes TEXT by its tag, or an untagged text by DEFAULT_METHOD (0 to 5;
// others are refused with -1). Returns the plain length or a negative
// value. Runs under the runtime's multi-thread lock.
int tolm_decrypt(const char* text, char* out, int out_size, int default_method);

// The method whose tag ('$', digits, one letter, '$') starts TEXT, or null.
const CryptMethod* crypt_find_method(const char* text);

// The legacy form: OUT receives 32 characters and a NUL (33 bytes). Returns
// 32, or -1 when the escaped text does not stay below 32 characters.
int crypt_legacy_encode(const char* plain, char* out);
// TEXT must be 32 characters and OUT larger than 30 bytes; returns the
// plain length or -1.
int crypt_legacy_decode(const char* text, char* out, int out_size);

// Sizes: of the tagged block form of a text of PLAIN_LENGTH bytes (with tag
// and NUL), of the longest text a buffer of SIZE holds, of the legacy form.
int crypt_encoded_size(int plain_length);
int crypt_max_plain_length(int size, int block_method);
int crypt_legacy_size();

// The block method with a 64-digit key text. BlockCipherEncrypt returns the
// hexadecimal length (32 per block) or -1 key text not 64 characters, -3 key
// setup failed, -4 output too small, -5 cipher failure. BlockCipherDecrypt
// returns the plain length or -1 bad hexadecimal length, -2 bad digit, -3 key
// text not 64 characters, -4 cipher setup failed, -5 key setup failed, -6
// output too small, -7 cipher failure.
extern "C" int BlockCipherEncrypt(const char* plain, char* out, int out_size, const char* key_text);
extern "C" int BlockCipherDecrypt(const char* hex, char* out, int out_size, const char* key_text);

// For tests: the legacy form with a given seed (0 to 90).
int crypt_legacy_encode_seeded(const char* plain, char* out, int seed);
