// The Twofish block cipher (128-bit blocks; 128-, 192- or 256-bit keys;
// 16 rounds), with the key-dependent S-boxes expanded into tables when the
// key is set, so a block costs table look-ups only.
#pragma once

#include <cstddef>
#include <cstdint>

struct BcrTwofishKey {
  uint32_t k[40];      // whitening and round subkeys
  uint32_t s[4][256];  // key-dependent S-boxes folded with the MDS matrix
};

// Sets up KEY from LEN bytes (16, 24 or 32); false for any other length.
bool bcr_twofish_set_key(BcrTwofishKey* key, const uint8_t* bytes, size_t len);
// One 16-byte block; IN and OUT may be the same buffer.
void bcr_twofish_encrypt(const BcrTwofishKey* key, const uint8_t in[16], uint8_t out[16]);
void bcr_twofish_decrypt(const BcrTwofishKey* key, const uint8_t in[16], uint8_t out[16]);
