// Our Twofish against the host's reference implementation, on random keys
// of every size and random blocks.
#include <gtest/gtest.h>
#include <nettle/twofish.h>

#include <cstring>
#include <random>

// nettle names its functions with macros of the plain names.
#undef twofish_set_key
#include "twofish.h"

TEST(TwofishReference, MatchesOnRandomKeysAndBlocks) {
  std::mt19937 rng(20261221);
  for (int i = 0; i < 3000; ++i) {
    const size_t key_len = 16 + 8 * static_cast<size_t>(i % 3);
    uint8_t key[32], block[16], ours[16], theirs[16], back[16];
    for (auto& b : key) b = static_cast<uint8_t>(rng());
    for (auto& b : block) b = static_cast<uint8_t>(rng());
    BcrTwofishKey k;
    ASSERT_TRUE(bcr_twofish_set_key(&k, key, key_len));
    bcr_twofish_encrypt(&k, block, ours);
    twofish_ctx ctx;
    nettle_twofish_set_key(&ctx, key_len, key);
    nettle_twofish_encrypt(&ctx, 16, theirs, block);
    ASSERT_EQ(std::memcmp(ours, theirs, 16), 0) << "case " << i;
    bcr_twofish_decrypt(&k, ours, back);
    ASSERT_EQ(std::memcmp(back, block, 16), 0) << "case " << i;
  }
}
