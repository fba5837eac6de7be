// Twofish as published by its designers: the fixed permutations q0 and q1
// built from their 4-bit tables, the MDS matrix over GF(2^8) modulo
// x^8+x^6+x^5+x^3+1, the Reed-Solomon matrix modulo x^8+x^6+x^3+x^2+1 for
// the S-box key words, and the 40-word subkey schedule.
#include "twofish.h"

#include <array>

namespace {

using Table = std::array<uint8_t, 256>;

// Builds the cipher in stages. At compile time make_q expands the 4-bit tables into two byte
// permutations; at key setup h mixes these with the key words into 40 subkeys, and the same chain
// fills four tables of 256 words. Encryption and decryption then only read the filled
// BcrTwofishKey through g, so a key must be set with success before either is called, and one key
// serves both directions.
constexpr uint8_t ror4(uint8_t x) { return static_cast<uint8_t>(((x >> 1) | (x << 3)) & 15); }

// Two rounds of mixing and look-up on the nibbles, which change places when joined. For kQ0T and x
// = 0: a2 = 8 and b2 = 14, so a3 = 6 and b3 = 8 ^ 7 = 15; then a4 = 9, b4 = 10 and q[0] = 0xA9.
constexpr Table make_q(const uint8_t (&t)[4][16]) {
  Table q{};
  for (int x = 0; x < 256; ++x) {
    uint8_t a0 = static_cast<uint8_t>(x >> 4), b0 = static_cast<uint8_t>(x & 15);
    uint8_t a1 = a0 ^ b0;
    // 8 * a0 can reach 120; the mask keeps b1 a valid index into a row of 16.
    uint8_t b1 = static_cast<uint8_t>((a0 ^ ror4(b0) ^ (8 * a0)) & 15);
    uint8_t a2 = t[0][a1], b2 = t[1][b1];
    uint8_t a3 = a2 ^ b2;
    uint8_t b3 = static_cast<uint8_t>((a2 ^ ror4(b2) ^ (8 * a2)) & 15);
    uint8_t a4 = t[2][a3], b4 = t[3][b3];
    q[x] = static_cast<uint8_t>((b4 << 4) | a4);
  }
  return q;
}

constexpr uint8_t kQ0T[4][16] = {
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}};
constexpr uint8_t kQ1T[4][16] = {
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}};

constexpr Table kQ0 = make_q(kQ0T);
constexpr Table kQ1 = make_q(kQ1T);

// Multiplication in GF(2^8) modulo the given polynomial.
constexpr uint8_t gf_mul(uint8_t a, uint8_t b, unsigned poly) {
  // X is wider than a byte so that a carry into bit 8 shows. The polynomial has bit 8 set as well,
  // so the reduction clears it: a = 0x80 and b = 2 give 0x100 ^ 0x169 = 0x69.
  unsigned r = 0, x = a;
  for (; b; b >>= 1) {
    if (b & 1) r ^= x;
    x <<= 1;
    if (x & 0x100) x ^= poly;
  }
  return static_cast<uint8_t>(r);
}

constexpr unsigned kMdsPoly = 0x169;
constexpr unsigned kRsPoly = 0x14D;

constexpr uint8_t kMds[4][4] = {{0x01, 0xEF, 0x5B, 0x5B},
                                {0x5B, 0xEF, 0xEF, 0x01},
                                {0xEF, 0x5B, 0x01, 0xEF},
                                {0xEF, 0x01, 0xEF, 0x5B}};

constexpr uint8_t kRs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                               {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                               {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                               {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

// Column J of the MDS matrix times byte X, as a little-endian word.
constexpr uint32_t mds_column(int j, uint8_t x) {
  uint32_t w = 0;
  for (int i = 0; i < 4; ++i)
    w |= static_cast<uint32_t>(gf_mul(kMds[i][j], x, kMdsPoly)) << (8 * i);
  return w;
}

// N must be 1 to 31, since a shift by 32 bits is undefined. The callers use 1, 8 and 9.
constexpr uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
constexpr uint32_t ror(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

uint32_t load_le(const uint8_t* p) {
  // The bytes are widened first because a byte promoted to int and shifted by 24 could run into
  // the sign bit.
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void store_le(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint8_t byte_of(uint32_t w, int i) { return static_cast<uint8_t>(w >> (8 * i)); }

// The chain of q permutations and key bytes of the h function for byte
// position J, before the MDS matrix. L holds K key words, L[0] applied last.
uint8_t h_chain(int j, uint8_t y, const uint32_t* l, int k) {
  // Which permutation each stage uses, per byte position, from the
  // widest key (stage 4) down to the last stage.
  static constexpr const Table* kStage4[4] = {&kQ1, &kQ0, &kQ0, &kQ1};
  static constexpr const Table* kStage3[4] = {&kQ1, &kQ1, &kQ0, &kQ0};
  static constexpr const Table* kStage2[4] = {&kQ0, &kQ1, &kQ0, &kQ1};
  static constexpr const Table* kStage1[4] = {&kQ0, &kQ0, &kQ1, &kQ1};
  static constexpr const Table* kStage0[4] = {&kQ1, &kQ0, &kQ1, &kQ0};
  // A 32-byte key runs all five stages, a 24-byte key skips the first and a 16-byte key the first
  // two, so l[2] and l[3] are read only when K covers them.
  if (k == 4) y = (*kStage4[j])[y] ^ byte_of(l[3], j);
  if (k >= 3) y = (*kStage3[j])[y] ^ byte_of(l[2], j);
  y = (*kStage2[j])[y] ^ byte_of(l[1], j);
  y = (*kStage1[j])[y] ^ byte_of(l[0], j);
  return (*kStage0[j])[y];
}

uint32_t h(uint32_t x, const uint32_t* l, int k) {
  uint32_t r = 0;
  for (int j = 0; j < 4; ++j) r ^= mds_column(j, h_chain(j, byte_of(x, j), l, k));
  return r;
}

// Gives the same result as h with the S-box key words, but from the tables filled at key setup.
uint32_t g(const BcrTwofishKey* key, uint32_t x) {
  return key->s[0][byte_of(x, 0)] ^ key->s[1][byte_of(x, 1)] ^ key->s[2][byte_of(x, 2)] ^
         key->s[3][byte_of(x, 3)];
}

}  // namespace

bool bcr_twofish_set_key(BcrTwofishKey* key, const uint8_t* bytes, size_t len) {
  // A refused length leaves KEY as it was.
  if (len != 16 && len != 24 && len != 32) return false;
  // K counts the 8-byte pieces: 2, 3 or 4. Each piece yields one even word, one odd word and one
  // S-box word.
  const int k = static_cast<int>(len / 8);
  uint32_t me[4] = {}, mo[4] = {}, s[4] = {};
  for (int i = 0; i < k; ++i) {
    me[i] = load_le(bytes + 8 * i);
    mo[i] = load_le(bytes + 8 * i + 4);
    // The S-box key words come from the Reed-Solomon code of each 8-byte
    // piece, in reverse order.
    uint32_t w = 0;
    for (int r = 0; r < 4; ++r) {
      uint8_t acc = 0;
      // Addition in the field is XOR, so ACC gathers the products of the row.
      for (int c = 0; c < 8; ++c) acc ^= gf_mul(kRs[r][c], bytes[8 * i + c], kRsPoly);
      w |= static_cast<uint32_t>(acc) << (8 * r);
    }
    // With a 32-byte key, piece 0 goes to s[3], the word h_chain applies first.
    s[k - 1 - i] = w;
  }
  constexpr uint32_t rho = 0x01010101;
  for (uint32_t i = 0; i < 20; ++i) {
    // Multiplying by RHO copies the index into all four bytes, 5 becoming 0x05050505. The index is
    // at most 39, so nothing carries between bytes.
    uint32_t a = h(2 * i * rho, me, k);
    uint32_t b = rol(h((2 * i + 1) * rho, mo, k), 8);
    // These sums are meant to wrap modulo 2^32, which unsigned arithmetic guarantees.
    key->k[2 * i] = a + b;
    key->k[2 * i + 1] = rol(a + 2 * b, 9);
  }
  for (int j = 0; j < 4; ++j)
    for (int x = 0; x < 256; ++x)
      key->s[j][x] = mds_column(j, h_chain(j, static_cast<uint8_t>(x), s, k));
  return true;
}

void bcr_twofish_encrypt(const BcrTwofishKey* key, const uint8_t in[16], uint8_t out[16]) {
  // The whole block is loaded before anything is stored; this is what lets IN and OUT be the same
  // buffer.
  uint32_t r0 = load_le(in) ^ key->k[0], r1 = load_le(in + 4) ^ key->k[1];
  uint32_t r2 = load_le(in + 8) ^ key->k[2], r3 = load_le(in + 12) ^ key->k[3];
  // Each pass does two rounds with the roles of the halves exchanged, so no words need swapping.
  // It uses four subkeys, from 8 up to 2 * 14 + 11 = 39.
  for (int round = 0; round < 16; round += 2) {
    uint32_t t0 = g(key, r0), t1 = g(key, rol(r1, 8));
    r2 = ror(r2 ^ (t0 + t1 + key->k[2 * round + 8]), 1);
    r3 = rol(r3, 1) ^ (t0 + 2 * t1 + key->k[2 * round + 9]);
    t0 = g(key, r2);
    t1 = g(key, rol(r3, 8));
    r0 = ror(r0 ^ (t0 + t1 + key->k[2 * round + 10]), 1);
    r1 = rol(r1, 1) ^ (t0 + 2 * t1 + key->k[2 * round + 11]);
  }
  // r2 and r3 go out first, which undoes the exchange of the last round.
  store_le(out, r2 ^ key->k[4]);
  store_le(out + 4, r3 ^ key->k[5]);
  store_le(out + 8, r0 ^ key->k[6]);
  store_le(out + 12, r1 ^ key->k[7]);
}

void bcr_twofish_decrypt(const BcrTwofishKey* key, const uint8_t in[16], uint8_t out[16]) {
  uint32_t r2 = load_le(in) ^ key->k[4], r3 = load_le(in + 4) ^ key->k[5];
  uint32_t r0 = load_le(in + 8) ^ key->k[6], r1 = load_le(in + 12) ^ key->k[7];
  // Undoes the rounds from last to first. The half that fed g in a round was left unchanged by it,
  // so the same values can be computed again and XORed away; g itself needs no inverse.
  for (int round = 14; round >= 0; round -= 2) {
    uint32_t t0 = g(key, r2), t1 = g(key, rol(r3, 8));
    // Encryption rotated r0 after the XOR, so the rotation comes off first here; for r1 the order
    // is the other way round.
    r0 = rol(r0, 1) ^ (t0 + t1 + key->k[2 * round + 10]);
    r1 = ror(r1 ^ (t0 + 2 * t1 + key->k[2 * round + 11]), 1);
    t0 = g(key, r0);
    t1 = g(key, rol(r1, 8));
    r2 = rol(r2, 1) ^ (t0 + t1 + key->k[2 * round + 8]);
    r3 = ror(r3 ^ (t0 + 2 * t1 + key->k[2 * round + 9]), 1);
  }
  store_le(out, r0 ^ key->k[0]);
  store_le(out + 4, r1 ^ key->k[1]);
  store_le(out + 8, r2 ^ key->k[2]);
  store_le(out + 12, r3 ^ key->k[3]);
}
