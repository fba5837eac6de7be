// The native build really runs under AddressSanitizer and
// UndefinedBehaviorSanitizer: a deliberate fault in a child is reported.
// Built without the sanitizers, the child survives and these tests fail.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

namespace {

[[gnu::noinline]] int overflow_heap(int index) {
  volatile char* p = static_cast<char*>(std::malloc(16));
  p[index] = 1;  // one past the end for index 16
  int v = p[0];
  std::free(const_cast<char*>(p));
  return v;
}

volatile int g_big = INT_MAX;

[[gnu::noinline]] int overflow_int() { return g_big + 1; }

TEST(SanitizerDeathTest, HeapOverflowIsReported) {
  EXPECT_DEATH(overflow_heap(16), "heap-buffer-overflow");
}

TEST(SanitizerDeathTest, SignedOverflowIsReported) {
  EXPECT_DEATH(overflow_int(), "signed integer overflow");
}

}  // namespace
