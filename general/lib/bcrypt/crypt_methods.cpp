// The method table and the two entry points of the password encoder.
#include <cctype>
#include <cstring>

#include "al_mt.h"
#include "crypt_internal.h"
#include "tolm_crypt.h"

namespace {

// Gives each key number a function of its own, so the constant table can hold a pointer while the
// key text is fetched only when a method is used.
template <int N>
const char* key() {
  return crypt_key(N);
}

constexpr CryptMethod kMethods[] = {
    {"$1S$", key<0>, key<0>, BlockCipherEncrypt, BlockCipherDecrypt},
    {"$2S$", key<1>, key<1>, BlockCipherEncrypt, BlockCipherDecrypt},
    {"$1C$", key<2>, key<2>, BlockCipherEncrypt, BlockCipherDecrypt},
    {"$1A$", key<3>, key<3>, BlockCipherEncrypt, BlockCipherDecrypt},
    {"$1X$", key<4>, key<4>, BlockCipherEncrypt, BlockCipherDecrypt},
    {"$1R$", key<5>, key<5>, BlockCipherEncrypt, BlockCipherDecrypt},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The tag of each method number of the entry points (0 is the legacy form).
constexpr const char* kMethodTags[] = {nullptr, "$1S$", "$1S$", "$2S$",
                                       "$1C$",  "$1A$", "$1X$", "$1R$"};
// Both limits are indexes into kMethodTags. Numbers 1 and 2 share "$1S$", so from 2 on a number is
// one more than its row's place counted from 1.
constexpr int kMaxEncodeMethod = 7;
constexpr int kMaxDecodeMethod = 5;

const CryptMethod* method_by_tag(const char* tag) {
  for (const CryptMethod* m = kMethods; m->tag; ++m)
    if (std::strcmp(m->tag, tag) == 0) return m;
  return nullptr;
}

// Holds the runtime's multi-thread lock for one scope, so every return
// path releases it.
struct MtLock {
  // Remembers the mode found on entry, so the destructor releases only what the constructor took,
  // even if the mode is switched on in between.
  bool held = mt_enabled();
  MtLock() {
    if (held) mt_lock_get();
  }
  ~MtLock() {
    if (held) mt_lock_release();
  }
};

}  // namespace

const CryptMethod* crypt_find_method(const char* text) {
  if (!text || text[0] != '$') return nullptr;
  size_t i = 1;
  while (std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  // The letter test fails on the NUL, so text[i + 1] is never read past the end.
  if (!std::isalpha(static_cast<unsigned char>(text[i])) || text[i + 1] != '$') return nullptr;
  char tag[32];
  size_t len = i + 2;
  if (len >= sizeof tag) return nullptr;
  std::memcpy(tag, text, len);
  tag[len] = '\0';
  // A tag of the right form may still be unknown: "$12S$" gets this far and finds no row.
  return method_by_tag(tag);
}

int tolm_encrypt(const char* plain, char* out, int out_size, int method, int flags) {
  if (!out || out_size <= 0) return -1;
  out[0] = '\0';
  if (method < 0 || method > kMaxEncodeMethod) return -1;
  const CryptMethod* m = method == 0 ? nullptr : method_by_tag(kMethodTags[method]);
  if (!m) {
    // The legacy form needs its 32 characters and the NUL.
    if (out_size < crypt_legacy_size() + 1) return -1;
    return crypt_legacy_encode(plain ? plain : "", out);
  }
  const int tag_len = (flags & 1) ? 0 : static_cast<int>(std::strlen(m->tag));
  if (out_size - tag_len <= 0) return -4;  // the block encoder's "output too small"
  int r = m->encode(plain ? plain : "", out + tag_len, out_size - tag_len, m->encode_key());
  if (r < 0) return r;
  // The tag goes in last. Until the encoder succeeds, out[0] keeps the NUL set above, so a tagged
  // call that fails leaves an empty text.
  if (tag_len) std::memcpy(out, m->tag, static_cast<size_t>(tag_len));
  return tag_len + r;
}

int tolm_decrypt(const char* text, char* out, int out_size, int default_method) {
  MtLock lock;
  if (!out || out_size <= 0) return -1;
  out[0] = '\0';
  if (!text) return -1;
  // A known tag wins over default_method. A text without one falls through and is decoded whole by
  // the default.
  if (const CryptMethod* m = crypt_find_method(text))
    return m->decode(text + std::strlen(m->tag), out, out_size, m->decode_key());
  if (default_method < 0 || default_method > kMaxDecodeMethod) return -1;
  if (default_method == 0) return crypt_legacy_decode(text, out, out_size);
  const CryptMethod* m = method_by_tag(kMethodTags[default_method]);
  return m->decode(text, out, out_size, m->decode_key());
}

int crypt_encoded_size(int plain_length) {
  // 17 characters give 32 + 40 = 72, where the tag, 64 digits and the NUL take 69. For 0 the
  // division -1 / 16 gives 0, so the result is 40.
  int size = ((plain_length - 1) / 16) * 32 + 40;
  return size < 32 ? 32 : size;
}

int crypt_max_plain_length(int size, int block_method) { return block_method ? size / 2 : 31; }

int crypt_legacy_size() { return 32; }
