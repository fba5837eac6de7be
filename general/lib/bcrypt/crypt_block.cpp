// The block method: Twofish with a 256-bit key, each 16-byte block (the
// last one padded with zeros; an empty text is one block) encrypted 16
// times in a row, written as upper-case hexadecimal digits.
#include <cstring>

#include "crypt_internal.h"
#include "tolm_crypt.h"
#include "twofish.h"

namespace {

constexpr int kBlock = 16;
constexpr int kRounds = 16;
constexpr char kHex[] = "0123456789ABCDEF";

// Takes both cases, so a text in lower case decodes as well. Any other character gives -1, which
// no digit can give; 'B' gives 11.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The 64-digit key text as 32 bytes; false for a digit that is not hex.
bool key_bytes(const char* key_text, unsigned char out[32]) {
  for (int i = 0; i < 32; ++i) {
    int hi = hex_value(key_text[2 * i]), lo = hex_value(key_text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return true;
}

bool setup(const char* key_text, BcrTwofishKey* key) {
  unsigned char bytes[32];
  // The && keeps a half-filled array from reaching the key setup when a digit is bad, and the wipe
  // below runs on both outcomes.
  bool ok = key_bytes(key_text, bytes) && bcr_twofish_set_key(key, bytes, sizeof bytes);
  crypt_wipe(bytes, sizeof bytes);
  return ok;
}

}  // namespace

// Gives the number of digits written, without the NUL, or -1 for a key text that is not 64
// characters long, -3 when the key cannot be set up and -4 for an output too small. Every check
// comes before the first write, so a refused call leaves the output as it was.
extern "C" int BlockCipherEncrypt(const char* plain, char* out, int out_size,
                                  const char* key_text) {
  if (!key_text || std::strlen(key_text) != 64) return -1;
  const size_t len = plain ? std::strlen(plain) : 0;
  // Rounds up: 17 bytes give (17 + 15) / 16 = 2 blocks, hence 64 digits and a NUL.
  const size_t blocks = len == 0 ? 1 : (len + kBlock - 1) / kBlock;
  BcrTwofishKey key;
  if (!setup(key_text, &key)) {
    crypt_wipe(&key, sizeof key);
    return -3;
  }
  if (!out || out_size < 0 || static_cast<size_t>(out_size) < 2 * kBlock * blocks + 1) {
    crypt_wipe(&key, sizeof key);
    return -4;
  }
  char* o = out;
  for (size_t b = 0; b < blocks; ++b) {
    unsigned char block[kBlock] = {};
    size_t take = len - b * kBlock < kBlock ? len - b * kBlock : kBlock;
    if (take) std::memcpy(block, plain + b * kBlock, take);
    for (int r = 0; r < kRounds; ++r) bcr_twofish_encrypt(&key, block, block);
    for (unsigned char byte : block) {
      *o++ = kHex[byte >> 4];
      *o++ = kHex[byte & 15];
    }
    crypt_wipe(block, sizeof block);
  }
  crypt_wipe(&key, sizeof key);
  *o = '\0';
  return static_cast<int>(o - out);
}

extern "C" int BlockCipherDecrypt(const char* hex, char* out, int out_size, const char* key_text) {
  const size_t hex_len = hex ? std::strlen(hex) : 0;
  if (hex_len == 0 || hex_len % (2 * kBlock) != 0) return -1;
  for (size_t i = 0; i < hex_len; ++i)
    if (hex_value(hex[i]) < 0) return -2;
  if (!key_text || std::strlen(key_text) != 64) return -3;
  const size_t blocks = hex_len / (2 * kBlock);
  BcrTwofishKey key;
  if (!setup(key_text, &key)) {
    crypt_wipe(&key, sizeof key);
    return -5;
  }
  // Whole blocks are written, padding included, so even a text of one character needs 17 bytes.
  if (!out || out_size < 0 || static_cast<size_t>(out_size) < kBlock * blocks + 1) {
    crypt_wipe(&key, sizeof key);
    return -6;
  }
  for (size_t b = 0; b < blocks; ++b) {
    unsigned char block[kBlock];
    for (int i = 0; i < kBlock; ++i) {
      const char* d = hex + 2 * (b * kBlock + i);
      // The loop over the digits above has refused anything else, so neither half can be -1 here.
      block[i] = static_cast<unsigned char>(hex_value(d[0]) << 4 | hex_value(d[1]));
    }
    for (int r = 0; r < kRounds; ++r) bcr_twofish_decrypt(&key, block, block);
    std::memcpy(out + b * kBlock, block, kBlock);
    crypt_wipe(block, sizeof block);
  }
  crypt_wipe(&key, sizeof key);
  out[kBlock * blocks] = '\0';
  // Padding sits only in the last block, so the length there ends at the first zero byte or at 16,
  // while earlier blocks count in full. A text of 17 bytes gives 16 + 1.
  const char* last = out + kBlock * (blocks - 1);
  size_t last_len = 0;
  while (last_len < kBlock && last[last_len]) ++last_len;
  return static_cast<int>(kBlock * (blocks - 1) + last_len);
}
