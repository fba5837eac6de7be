// The own sbrk: reserve size and page size settings, reserve-and-commit
// without a reserve, releasing the reserved ranges, and (in the sanitizer
// build) poisoned memory inside a memory id.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "al_alloc.h"
#include "al_alloc_int.h"
#include "al_sbrk.h"
#include "qortest.h"

namespace {

constexpr const char* kTag = "general/lib/al_1/tests/alloc_sbrk_test@1";

TEST(AllocSbrk, ReserveSizeSetting) {
  const uintptr_t gran = al_vm_granularity();
  struct Case {
    const char* value;  // "" = not set
    uintptr_t bytes;
  } cases[] = {
      {"", 0x8000000},
      {"0", 0},
      {"1024", 1024 * 1024},
      {"100", 102400 / gran * gran},
      {"4194302", uintptr_t{4194302} * 1024 / gran * gran},
      {"4194303", uintptr_t{0xFFFFFC00} / gran * gran},
  };
  uintptr_t saved = mal_test_reserve_size();
  for (const Case& c : cases) {
    qortest::set_env("TOLM_ALLOC_RESERVE_MEM", c.value);
    mal_set_reserve_size(-1);
    EXPECT_EQ(mal_test_reserve_size(), c.bytes) << c.value;
  }
  qortest::set_env("TOLM_ALLOC_RESERVE_MEM", "");
  mal_set_reserve_size(static_cast<long long>(gran) * 3 + 5);
  EXPECT_EQ(mal_test_reserve_size(), gran * 3);
  mal_set_reserve_size(static_cast<long long>(saved));
}

// args: reserve setting in KB, page size setting in KB.
QORTEST_CHILD(own_sbrk) {
  qortest::set_env("TOLM_ALLOC_RESERVE_MEM", args.at(0).c_str());
  qortest::set_env("TOLM_ALLOC_PAGE_SIZE", args.at(1).c_str());
  long id = mal_new_id(0, 40000, nullptr, "sbrk");
  char* a = static_cast<char*>(mal_malloc(30000, kTag, MAL_BY_ID | MAL_FREEABLE, id, nullptr));
  char* b = static_cast<char*>(mal_malloc(300000, kTag, MAL_BY_ID | MAL_FREEABLE, id, nullptr));
  if (!a || !b) return 10;
  a[29999] = 1;
  b[299999] = 2;
  size_t page = mal_test_page_size();
  if (page % al_vm_granularity() != 0) return 11;
  if (args.at(1) == "256" &&
      page != (256 * 1024 + al_vm_granularity() - 1) / al_vm_granularity() * al_vm_granularity())
    return 12;
  // The committed surplus above each request waits in the global free areas.
  if (page > 64 * 1024 && mal_g.free_area_bytes == 0) return 13;
  int ranges = mal_test_range_count();
  if (args.at(0) == "0" ? ranges != 0 : ranges < 1) return 14;
  mal_free(a, kTag);
  mal_free(b, kTag);
  mal_release_reserved();
  if (mal_test_range_count() != 0) return 15;
  return 0;
}

TEST(AllocSbrk, ReserveCommitAndRelease) {
  struct Case {
    const char* reserve;
    const char* page;
  } cases[] = {{"", ""}, {"0", ""}, {"2048", "256"}, {"64", ""}};
  for (const Case& c : cases)
    EXPECT_EQ(qortest::run_child("own_sbrk", {c.reserve, c.page}), 0) << c.reserve << " " << c.page;
}

// The largest page size setting (0xFFFFFC00 bytes) on a 32-bit address
// space: rounding it up to the granularity must not wrap to a page of 0
// bytes. Such pages cannot be had, so the process ends through the fatal
// reserve error (exit 1), not through a fault.
QORTEST_CHILD(huge_page) {
  qortest::set_env("TOLM_ALLOC_PAGE_SIZE", "4194303");
  long id = mal_new_id(0, 0, nullptr, "huge page");
  void* p = mal_malloc(64, kTag, MAL_BY_ID | MAL_FREEABLE, id, nullptr);
  size_t page = mal_test_page_size();
  return p && page != 0 && page % al_vm_granularity() == 0 ? 0 : 10;
}

TEST(AllocSbrk, LargestPageSizeSettingDoesNotWrap) {
  if (sizeof(size_t) > 4) GTEST_SKIP() << "the setting cannot wrap a 64-bit size";
  int code = qortest::run_child("huge_page");
  EXPECT_TRUE(code == 0 || code == 1) << code;
}

#ifdef MAL_ASAN
// A block freed inside a memory id stays poisoned: reading it is caught.
QORTEST_CHILD(use_after_free) {
  long id = mal_new_id(0, 0, nullptr, "uaf");
  volatile char* p =
      static_cast<char*>(mal_malloc(64, kTag, MAL_BY_ID | MAL_FREEABLE, id, nullptr));
  void* guard = mal_malloc(8, kTag, MAL_BY_ID | MAL_FREEABLE, id, nullptr);
  p[0] = 1;
  mal_free(const_cast<char*>(p), kTag);
  (void)guard;
  return p[args.empty() ? 8 : 70] == 42 ? 3 : 0;  // the sanitizer stops here
}

QORTEST_CHILD(overflow_permanent) {
  long id = mal_new_id(0, 0, nullptr, "overflow");
  volatile char* p = static_cast<char*>(mal_malloc(13, kTag, MAL_BY_ID, id, nullptr));
  return p[13] == 42 ? 3 : 0;  // past the 13 bytes handed out
}

TEST(AllocSbrk, SanitizerSeesFreedAndUnusedBytes) {
  EXPECT_NE(qortest::run_child("use_after_free"), 0);
  EXPECT_NE(qortest::run_child("overflow_permanent"), 0);
}
#endif

}  // namespace
