// Shared memory: keys, names and the dump in both builds; under Wine the
// segments shared by a creator and linking children, allocation, the
// mailbox, delegation and the access list of the named objects; the lock of
// multi-thread mode.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "al_alloc.h"
#include "al_envpath.h"
#include "al_mt.h"
#include "al_semaphore.h"
#include "al_shm.h"
#include "al_shm_int.h"
#include "al_shmobj.h"
#include "mt_wrappers_alloc.h"
#include "qortest.h"

#ifdef _WIN32
#include <aclapi.h>
#include <windows.h>

#include "al_secattr.h"
#include "al_system.h"
#endif

namespace {

// The low byte is the sum of the characters modulo 255 and the high byte the sum of the running
// sums modulo 255. For "abcde" the sum is 495, giving 240 = 0xF0, and the running sums add up to
// 1475, giving 200 = 0xC8.
TEST(ShmKey, Fletcher16CheckValues) {
  EXPECT_EQ(shm_fletcher16("abcde", 5), 0xC8F0);
  EXPECT_EQ(shm_fletcher16("abcdefgh", 8), 0x0627);
  EXPECT_EQ(shm_fletcher16("", 0), 0);
  // The checksum key lower-cases the path first.
  EXPECT_EQ(shm_key_checksum("ABCDE"), 0xC8F0);
}

// Versions 8 to 10 put the version in the top byte, the low 24 bits of high and serial combined
// below it, and low in the bottom 32 bits. In the first row 0x000001 and 0x000010 give 0x000011,
// and the 0xAB of the serial is dropped. Versions 7 and below use the 32-bit form.
TEST(ShmKey, KeysOfEveryVersion) {
  struct Row {
    int version;
    uint32_t high, low, serial;
    int64_t key;
  } rows[] = {
      {10, 0x00000001, 0x12345678, 0xAB000010, 0x0A00001112345678LL},
      {9, 0xFFFFFFFF, 0x00000001, 0x00000000, 0x09FFFFFF00000001LL},
      {8, 0x01000000, 0xFFFFFFFF, 0x01000000, 0x08000000FFFFFFFFLL},
      // The 32-bit form: (serial's low byte + 256) << 16 | (low ^ high) & 0xFFFF.
      {7, 0x0000F0F0, 0x00000F0F, 0x123456FF, (0x1FFLL << 16) | 0xFFFF},
      {2, 0, 0x00010002, 0x00000000, (0x100LL << 16) | 0x0002},
      {1, 0x1111, 0x1111, 0x01, 0x1010000LL},
  };
  for (const Row& r : rows)
    EXPECT_EQ(shm_key_of(r.version, r.high, r.low, r.serial), r.key) << "version " << r.version;
}

TEST(ShmKey, FallbackChainEndsInChecksumMode) {
  shm_key_reset();
  // The successful step into checksum mode ends the loop before its version is recorded, so the
  // list holds the versions tried with ordinary keys. A failing fallback would end the loop too,
  // which is why the mode is checked separately afterwards.
  std::vector<int> seen{shm_key_version()};
  while (shm_key_fallback() == 0 && !shm_key_checksum_mode()) seen.push_back(shm_key_version());
  EXPECT_EQ(seen, (std::vector<int>{10, 9, 8, 7, 1}));
  EXPECT_EQ(shm_key_checksum_mode(), 1);
  EXPECT_EQ(shm_key_fallback(), -1);
  shm_key_reset();
  EXPECT_EQ(shm_key_version(), 10);
  EXPECT_EQ(shm_key_checksum_mode(), 0);
  // Returns 1 when the call switches the mode on and 0 when it was on already.
  EXPECT_EQ(shm_set_key_checksum_mode(1), 1);
  EXPECT_EQ(shm_set_key_checksum_mode(1), 0);
  // The version and mode outlast the test, so they are put back for the tests that follow.
  shm_key_reset();
}

TEST(ShmKey, ObjectNames) {
  // Keys print at least ten characters wide with the 0x prefix counted in; key 0 gets no prefix
  // and is ten zeros. With old names, mapping 1 is the bare decimal key (0x1FFFFFF is 33554431),
  // while mapping 2 keeps the new form. The old semaphore name is the configuration path in lower
  // case with both kinds of slash turned into underscores.
  struct Row {
    int kind;
    int64_t key;
    unsigned n;
    bool old_names;
    const char* name;
  } rows[] = {
      {SHM_NAME_MAPPING, 0x0A00001112345678LL, 2, false, "Global\\tolm.shm.0xa00001112345678_2"},
      {SHM_NAME_MAPPING, 0x1234, 1, false, "Global\\tolm.shm.0x00001234_1"},
      {SHM_NAME_MAPPING, 0, 1, false, "Global\\tolm.shm.0000000000_1"},
      {SHM_NAME_MAPPING, 0x1FFFFFF, 1, true, "Global\\33554431"},
      {SHM_NAME_MAPPING, 0x1FFFFFF, 2, true, "Global\\tolm.shm.0x01ffffff_2"},
      {SHM_NAME_SEM, 0x1234, 0, false, "Global\\tolm.sem.0x00001234_0"},
      {SHM_NAME_SEM, 0x1234, 2, true, "Global\\c:_qor_lib_shm_config.2"},
      {SHM_NAME_AUDIT, 0x1234, 0, true, "Global\\tolm.aud_sem.0x00001234"},
  };
  for (const Row& r : rows) {
    char name[128];
    ASSERT_EQ(shm_object_name_for(r.kind, name, sizeof name, r.key, r.n, r.old_names,
                                  "C:\\QOR/Lib\\SHM_config"),
              0);
    EXPECT_STREQ(name, r.name);
  }
  char small[8];
  // A name that does not fit the buffer is refused with -1.
  EXPECT_EQ(shm_object_name_for(SHM_NAME_MAPPING, small, sizeof small, 1, 1, false, ""), -1);
}

// A base and a data header as the creator initialises them, with the slots
// as offsets so that the dump resolves them inside the copies.
void fill_headers(ShmHeader* base, ShmHeader* data) {
  std::memset(base, 0, sizeof *base);
  std::memset(data, 0, sizeof *data);
  // These offsets come back in the dump as hexadecimal: 92 as 0x5C, 144 as 0x90, 120 as 0x78 and
  // 104 as 0x68.
  base->slots[SHM_SLOT_FLAGS] = 92;
  base->slots[SHM_SLOT_SHELL_CMD] = 144;
  base->slots[SHM_SLOT_AUDIT] = 120;
  base->slots[SHM_SLOT_TIMER] = 104;
  base->flags_version = SHM_FLAGS_VERSION;
  base->flags = 2;
  base->audit.version = 1;
  // The dump prints the high half first, so these two become 00000011:00000022.
  base->audit.seq_low = 0x22;
  base->audit.seq_high = 0x11;
  base->audit.side_id = 5;
  base->shell.version = 3;
  base->shell.pid = 42;
  base->shell.command = 0xAB;
  base->shell.result = -1;
  data->slots[SHM_SLOT_FLAGS] = 92;
  data->slots[6] = 0x20000000;  // an address: printed, never followed
}

// The context is the std::string handed to shm_dump_headers along with this function; lines are
// appended as they come.
void collect(void* context, const char* line) { *static_cast<std::string*>(context) += line; }

// The expected text lists the sixteen slots in index order with a blank line after each four. Slot
// 6, for example, is the third line of the second group. Slots with a record behind them show its
// fields after the offset.
TEST(ShmDump, GoldenLines) {
  ShmHeader base, data;
  fill_headers(&base, &data);
  std::string out;
  shm_dump_headers(&base, &data, "dynamic", false, collect, &out);
  const char* expected =
      "Reserved            \t0x00000000\n"
      "Objects             \t0x00000000\n"
      "not used            \t0x00000000\n"
      "not used            \t0x00000000\n"
      "\n"
      "Objects             \t0x00000000\n"
      "Security Files      \t0x00000000\n"
      "Compnrs             \t0x20000000\n"
      "Db driver DD        \t0x00000000\n"
      "\n"
      "Shm Flags           \t0x0000005C version 0x0901010a flags 0x00000002\n"
      "Date Currency       \t0x00000000\n"
      "not used            \t0x00000000\n"
      "Qorshell Cmd        \t0x00000090 version 0x00000003 pid 42 cmd 0x000000ab result -1\n"
      "\n"
      "Audit SeqNr         \t0x00000078 version 0x00000001 current seq.nr 0x00000011:00000022 "
      "side id 0x00000005\n"
      "Options             \t0x00000000\n"
      "not used            \t0x00000000\n"
      "Shm Timer           \t0x00000068 - no shmtimer running\n"
      "\n";
  EXPECT_EQ(out, expected);
}

TEST(ShmDump, ObjectsSlotNamesItsMode) {
  ShmHeader base, data;
  fill_headers(&base, &data);
  data.slots[SHM_SLOT_OBJECTS] = 200;  // a record inside the header copy
  uint32_t version = SHM_FLAGS_VERSION;
  // The record lies 48 + 200 bytes into the data header, as slot offsets count from byte 48. The
  // slot itself prints as 200 = 0xC8.
  std::memcpy(reinterpret_cast<unsigned char*>(&data) + 48 + 200, &version, 4);
  // The flag selects the closing words, directory service or nodes, while "static" is printed as
  // it was passed in.
  for (bool sds : {false, true}) {
    std::string out;
    shm_dump_headers(&base, &data, "static", sds, collect, &out);
    EXPECT_NE(out.find(sds ? "Objects             \t0x000000C8 version 0x0901010a (caller is "
                             "using static shm directory service)\n"
                           : "Objects             \t0x000000C8 version 0x0901010a (caller is "
                             "using static shm nodes )\n"),
              std::string::npos)
        << out;
    // With slot 1 in use, slot 4 is "not used" again.
    EXPECT_EQ(out.find("\nObjects             \t0x00000000"), std::string::npos) << out;
  }
}

// The type is compared with case: "static" selects the static type, while "Static" and "STATIC"
// leave it dynamic. The linger time counts for the dynamic type, so 30 gives 0 in the static row,
// and a negative value gives 0 as well.
TEST(ShmMode, WordFromTheVariables) {
  struct Row {
    const char* type;
    const char* sds;
    const char* linger;
    uint32_t mode;
    int linger_seconds;
  } rows[] = {
      {nullptr, nullptr, nullptr, SHM_TYPE_DYNAMIC | SHM_TYPE_NODES, 0},
      {"static", "1", "30", SHM_TYPE_STATIC | SHM_TYPE_SDS, 0},
      {"Static", "0", "30", SHM_TYPE_DYNAMIC | SHM_TYPE_NODES, 30},
      {"STATIC", "yes", "-5", SHM_TYPE_DYNAMIC | SHM_TYPE_NODES, 0},
  };
  for (const Row& r : rows) {
    qortest::set_env("SHMTYPE", r.type ? r.type : "");
    qortest::set_env("SHMSDS", r.sds ? r.sds : "");
    qortest::set_env("SHMLINGER", r.linger ? r.linger : "");
    // Without the reset the mode worked out for the row before could still be returned, so it has
    // to follow the changes to the variables.
    shm_type_reset();
    EXPECT_EQ(ShmGetType(), r.mode) << (r.type ? r.type : "(none)");
    EXPECT_EQ(shm_linger_seconds(), r.linger_seconds);
  }
  // The environment belongs to the whole process; later tests must not inherit these settings.
  for (const char* name : {"SHMTYPE", "SHMSDS", "SHMLINGER"}) qortest::unset_env(name);
  shm_type_reset();
}

// ---- multi-thread mode ----------------------------------------------------------------

TEST(MtMode, TwoThreadsAllocateUnderTheLock) {
  mt_enable();
  ASSERT_TRUE(mt_enabled());
  ASSERT_NE(al_so_process(), nullptr);
  EXPECT_EQ(al_so_process()->type, AL_SO_MUTEX);
  // An id of its own lets the test ask at the end whether any of its blocks is still in use.
  long id = mt_new_id(0, 0, nullptr, "mt test");
  ASSERT_GT(id, 0);
  // Both threads add to it, so it has to be atomic.
  std::atomic<int> failures{0};
  auto work = [&] {
    std::vector<void*> live;
    // Block sizes run from 16 to 215 bytes. Once more than 50 blocks are live the oldest is freed
    // on each round, so allocations and frees of the two threads interleave.
    for (int i = 0; i < 4000; ++i) {
      void* p = mt_malloc(16 + (i % 200), "mt test", MAL_BY_ID | MAL_FREEABLE, id);
      if (!p) ++failures;
      live.push_back(p);
      if (live.size() > 50) {
        mt_free(live.front(), "mt test");
        live.erase(live.begin());
      }
    }
    for (void* p : live) mt_free(p, "mt test");
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
  // Zero means every lock taken by the allocation calls was released again.
  EXPECT_EQ(mt_nesting(), 0);
  // Every block was given back: the id holds nothing in use.
  EXPECT_FALSE(mal_id_has_used(id));
  EXPECT_EQ(mt_delete_id(id, "mt test"), 0);
  // The raw operations answer for the object; the lock is free afterwards.
  EXPECT_EQ(mt_lock_raw(), 0);
  EXPECT_EQ(mt_unlock_raw(), 0);
  // The process's lock goes with its record; the raw operations say so.
  EXPECT_EQ(al_so_destroy(al_so_process()), 0);
  // The record was destroyed on the line above, after both threads had ended. From here on the
  // process has no lock, and -2 is the answer for a missing object.
  EXPECT_EQ(mt_lock_raw(), -2);
}

TEST(MtMode, SyncObjectErrors) {
  EXPECT_EQ(al_so_destroy(nullptr), -2);
  // A record of its own (not the process's lock) is closed and freed.
  auto* so = static_cast<AlSyncObject*>(
      mal_malloc(sizeof(AlSyncObject), "test", MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  // The record is filled by hand, and all four fields are set before the first call. It comes from
  // mal_malloc with MAL_FREEABLE because al_so_destroy frees it, so it must not be on the stack or
  // touched afterwards.
  so->type = AL_SO_MUTEX;
  so->handle = al_so_os_mutex_create();
  so->get = getSyncMutex;
  so->release = releaseSyncMutex;
  EXPECT_EQ(getSyncMutex(so), 0);
  EXPECT_EQ(releaseSyncMutex(so), 0);
  EXPECT_EQ(al_so_destroy(so), 0);
}

}  // namespace

#ifdef _WIN32
namespace {

constexpr unsigned long kDataSize = 256 * 1024;

// Addresses reach the child processes as text arguments. hex and unhex undo each other for
// addresses that fit an unsigned long, which has 32 bits on Windows.
std::string hex(const void* p) {
  char b[32];
  std::snprintf(b, sizeof b, "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  return b;
}
void* unhex(const std::string& s) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(std::stoul(s, nullptr, 16)));
}

// A free address range for the data segment: the children are this same
// program, so a range free here is free in them too.
void* free_address() {
  // Reserves 1 MB, four times the segment size. The returned address lies 256 KB in, which leaves
  // 512 KB free behind the segment.
  void* p = VirtualAlloc(nullptr, 4 * kDataSize, MEM_RESERVE, PAGE_NOACCESS);
  // The range is given back at once because the segment itself has to be mapped there. MEM_RELEASE
  // needs size 0 and the exact base address, so the offset is added afterwards.
  VirtualFree(p, 0, MEM_RELEASE);
  return static_cast<char*>(p) + kDataSize;  // away from the range's edges
}

// The test process and its children call this with the same root, so that they arrive at the same
// shared memory. The key state is reset because it may stem from another root.
void use_root(const std::string& root) {
  std::filesystem::create_directories(std::filesystem::path(root) / "lib");
  set_qor_root(root.c_str());
  shm_key_reset();
}

// The environment whose service this test process plays: created once for
// every test here, as the shared memory service creates it once.
struct Service {
  // Declared first because the constructor needs the directory before it creates the segments. It
  // lives as long as the Service object.
  qortest::TempDir dir;
  void* address = free_address();
  // Kept as a flag because a constructor cannot return a result; each test that needs the segments
  // asserts it first.
  bool created = false;
  Service() {
    use_root(dir.path().string());
    created = shm_create_segments(address, kDataSize, 1, 7);
  }
  std::string root() const { return dir.path().string(); }
};
Service& service() {
  // Built by whichever test asks first and kept until the program ends, so the tests share one
  // pair of segments and see each other's allocations.
  static Service s;
  return s;
}

// Runs as a process of its own. Its arguments are the root, the data segment's address and the
// address of the creator's "hello". Each failing check has its own exit code, so the parent's
// failure message tells which step went wrong.
QORTEST_CHILD(shm_linker) {
  use_root(args[0]);
  if (shm_link(nullptr) != 0) return 10;
  if (shm_data_segment() != unhex(args[1])) return 11;
  // The creator's pointer can be used unchanged because the segment is mapped at the same address
  // in both processes.
  if (std::strcmp(static_cast<const char*>(unhex(args[2])), "hello") != 0) return 12;
  // A second link adds to the count. unlink_shm returns the links that remain, so the next line
  // expects 1 and a segment that is still mapped.
  if (shm_link(nullptr) != 0 || shm_link_count() != 2) return 13;
  if (unlink_shm() != 1 || shm_link_count() != 1 || shm_not_linked()) return 14;
  auto* mine = static_cast<char*>(shm_brk(13, "child"));  // 16 bytes
  if (!mine) return 15;
  std::strcpy(mine, "from child");
  if (shm_audit_record() == nullptr || shm_flags_record() == nullptr) return 16;
  // The last unlink brings the count to 0 and removes the views, so mine and the record pointers
  // are invalid from here on.
  if (unlink_shm() != 0 || !shm_not_linked() || shm_mapped_views() != 0) return 17;
  if (unlink_shm() != 1) return 18;  // not attached
  return 0;
}

QORTEST_CHILD(shm_misplaced) {
  use_root(args[0]);
  // Something of this process already holds the data segment's address.
  if (!VirtualAlloc(unhex(args[1]), 4096, MEM_RESERVE, PAGE_NOACCESS)) return 20;
  // The segment must lie at its fixed address, so the link fails with 1 once the range is taken.
  // The checks below make sure that the failure leaves no count and no view behind.
  if (shm_link(nullptr) != 1) return 21;
  if (!shm_not_linked() || shm_link_count() != 0) return 22;
  if (shm_mapped_views() != 0) return 23;  // nothing left mapped
  return 0;
}

QORTEST_CHILD(shm_out_of_space) {
  use_root(args[0]);
  // Turns the abort into exit code 42, which the parent expects. Code 31 would mean that shm_brk
  // had returned.
  al_set_abort_hook([] { ExitProcess(42); });
  if (shm_link(nullptr) != 0) return 30;
  void* base;
  unsigned long total, free_bytes;
  shm_info(&base, &total, &free_bytes);
  // Asks for 8 bytes more than the segment has left.
  shm_brk(free_bytes + 8, "child");  // no callback: the process stops
  return 31;
}

// Counts the calls that reach the table below. The entries for data_segment, not_linked and slot
// do not count themselves.
int g_delegate_calls = 0;
char g_delegate_area[64];
QORTEST_CHILD(shm_delegate) {
  AlShmOps ops{};
  ops.info = [](void** b, unsigned long* t, unsigned long* f) {
    ++g_delegate_calls;
    *b = g_delegate_area, *t = sizeof g_delegate_area, *f = 8;
    return 0;
  };
  ops.brk = [](size_t, const char*) -> void* { return ++g_delegate_calls, g_delegate_area; };
  ops.unlink = [] { return ++g_delegate_calls, 0; };
  ops.link_count = [] { return ++g_delegate_calls, 5; };
  ops.link = [](ShmPrintFn) { return ++g_delegate_calls, 0; };
  ops.link_guarded = [](ShmPrintFn) { return ++g_delegate_calls, 0; };
  ops.lock = [] { return ++g_delegate_calls, 0; };
  ops.unlock = [] { return ++g_delegate_calls, 0; };
  ops.set_nospace_callback = [](ShmNoSpaceFn) -> ShmNoSpaceFn {
    return ++g_delegate_calls, nullptr;
  };
  ops.data_segment = []() -> void* { return nullptr; };
  ops.not_linked = [] { return 0; };
  ops.slot = [](int) -> void* { return nullptr; };
  // The handle count is taken before the table is installed and again after the last call; an
  // unchanged count shows that no kernel object was left open.
  DWORD handles_before = 0, handles_after = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles_before);
  al_shm_set_ops(&ops);
  if (!al_shm_delegating()) return 40;
  if (shm_link(nullptr) != 0 || shm_link_guarded(nullptr) != 0) return 41;
  if (shm_brk(10, "x") != g_delegate_area || shm_link_count() != 5) return 42;
  void* b;
  unsigned long t, f;
  if (shm_info(&b, &t, &f) != 0 || b != g_delegate_area) return 43;
  if (shm_lock() != 0 || shm_unlock() != 0 || unlink_shm() != 0) return 44;
  shm_set_nospace_callback(nullptr);
  GetProcessHandleCount(GetCurrentProcess(), &handles_after);
  if (handles_after != handles_before) return 45;  // no kernel object opened
  // Nine calls: link, link_guarded, brk, link_count, info, lock, unlock, unlink and
  // set_nospace_callback, each passed on once.
  return g_delegate_calls == 9 ? 0 : 46;
}

TEST(ShmSegments, CreatorAndChildShareTheDataSegment) {
  Service& s = service();
  ASSERT_TRUE(s.created);
  void* base;
  unsigned long total, free_before, free_after;
  ASSERT_EQ(shm_info(&base, &total, &free_before), 0);
  EXPECT_EQ(base, s.address);
  EXPECT_EQ(total, kDataSize);
  EXPECT_EQ(shm_data_segment(), s.address);
  auto* flags = static_cast<const uint32_t*>(shm_flags_record());
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(flags[0], SHM_FLAGS_VERSION);
  EXPECT_EQ(shm_exists(), 1);
  char* hello = shm_strdup("hello");
  ASSERT_NE(hello, nullptr);
  // Read again after the strdup, so that the difference below covers the child's block alone.
  shm_info(&base, &total, &free_before);
  EXPECT_EQ(qortest::run_child("shm_linker", {s.root(), hex(s.address), hex(hello)}), 0);
  shm_info(&base, &total, &free_after);
  EXPECT_EQ(free_before - free_after, 16u);  // the child's block, rounded to 8
  // "hello" with its terminator takes 6 bytes, rounded up to 8, so the next block starts at hello
  // + 8. The text outlives the child because this process still has the segment mapped.
  EXPECT_STREQ(hello + 8, "from child");     // it followed the creator's block
}

TEST(ShmSegments, BrkRoundsRefusesAndAsksTheCallback) {
  Service& s = service();
  ASSERT_TRUE(s.created);
  auto* a = static_cast<char*>(shm_brk(1, "t"));
  auto* b = static_cast<char*>(shm_brk(1, "t"));
  ASSERT_NE(a, nullptr);
  // One byte is rounded up to 8, so two requests in a row lie 8 bytes apart.
  EXPECT_EQ(b - a, 8);
  // Both error values are cleared first, so that the 33 found below must come from this call.
  errno = 0;
  SetLastError(0);
  EXPECT_EQ(shm_brk(kDataSize + 1, "t"), nullptr);
  EXPECT_EQ(errno, 33);
  EXPECT_EQ(GetLastError(), 33u);
  // Static because the callback is a plain function pointer: the lambda cannot capture a local,
  // but it can write to a static.
  static size_t asked = 0;
  // With a callback installed, a request that does not fit returns null after the callback was
  // told the size. Without one the process stops, which the child at the end of this test shows.
  ShmNoSpaceFn old = shm_set_nospace_callback([](size_t n) { return asked = n, 1; });
  EXPECT_EQ(shm_brk(kDataSize - 8, "t"), nullptr);  // fits the segment, not what is left
  EXPECT_EQ(asked, kDataSize - 8);
  shm_set_nospace_callback(old);
  EXPECT_EQ(qortest::run_child("shm_out_of_space", {s.root()}), 42);
}

TEST(ShmSegments, MisplacedAttachFailsAndLeavesNothingMapped) {
  Service& s = service();
  ASSERT_TRUE(s.created);
  EXPECT_EQ(qortest::run_child("shm_misplaced", {s.root(), hex(s.address)}), 0);
}

TEST(ShmSegments, MailboxWithAThreadAsTheService) {
  Service& s = service();
  ASSERT_TRUE(s.created);
  uint32_t command = 0, arg = 0;
  // Plays the service: it waits up to 10 seconds for the command semaphore and then takes the
  // command out of the mailbox.
  std::thread svc([&] {
    if (WaitForSingleObject(static_cast<HANDLE>(shm_command_sem()), 10000) == WAIT_OBJECT_0)
      shm_get_command(&command, &arg);
  });
  EXPECT_EQ(shm_send_command(77), 0);
  // The thread writes command and arg without a lock, so they may be read only after the join.
  svc.join();
  EXPECT_EQ(command, 3u);
  EXPECT_EQ(arg, 77u);
  // A service that never takes the command: the second sender waits for the
  // slot only as long as the setting says, then reports the failure.
  qortest::set_env("SHM_MAILBOX_WAIT_MS", "200");
  // Returns as soon as the command is in the slot; it does not wait for anyone to take it. That is
  // why the next send finds the slot occupied.
  EXPECT_EQ(shm_send_command(1), 0);
  EXPECT_EQ(shm_send_command(2), -1);
  qortest::unset_env("SHM_MAILBOX_WAIT_MS");
  // Empties the mailbox for later tests: the wait uses up the semaphore's signal and
  // shm_get_command frees the slot. The argument is still 1, so the failed send did not overwrite
  // the waiting command.
  EXPECT_EQ(WaitForSingleObject(static_cast<HANDLE>(shm_command_sem()), 0), WAIT_OBJECT_0);
  EXPECT_EQ(shm_get_command(&command, &arg), 0);
  EXPECT_EQ(arg, 1u);
}

TEST(ShmSegments, DelegationOpensNoKernelObject) {
  EXPECT_EQ(qortest::run_child("shm_delegate"), 0);
}

TEST(ShmSegments, NamedObjectsHaveARestrictedAccessList) {
  Service& s = service();
  ASSERT_TRUE(s.created);
  int64_t key = ShmGetKey(0);
  char mapping[64], mutex[1024];
  ASSERT_EQ(shm_object_name(SHM_NAME_MAPPING, mapping, sizeof mapping, key, 1), 0);
  ASSERT_EQ(shm_object_name(SHM_NAME_SEM, mutex, sizeof mutex, key, 0), 0);
  // READ_CONTROL is enough to read an access list. The name built with SHM_NAME_SEM belongs to a
  // mutex, hence OpenMutexA.
  HANDLE objects[] = {OpenFileMappingA(READ_CONTROL, FALSE, mapping),
                      OpenMutexA(READ_CONTROL, FALSE, mutex)};
  for (HANDLE h : objects) {
    ASSERT_NE(h, nullptr);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // dacl points into the descriptor returned in sd, so sd may be freed only after the loop over
    // the entries.
    ASSERT_EQ(GetSecurityInfo(h, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr) << "a NULL DACL lets everyone do everything";
    EXPECT_EQ(dacl->AceCount, 4);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      ACCESS_ALLOWED_ACE* ace = nullptr;
      ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
      // With either right a holder could replace the access list or take over the object, and the
      // other restrictions would no longer hold.
      EXPECT_EQ(ace->Mask & (WRITE_DAC | WRITE_OWNER), 0u) << "entry " << i;
    }
    LocalFree(sd);
    CloseHandle(h);
  }
}

// The print function gets no context argument, so the text is gathered in a global that the test
// clears first.
std::string g_dump;
int dump_print(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  char line[512];
  // Output longer than 511 characters per call is cut off, not written past the buffer.
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  g_dump += line;
  return 0;
}

TEST(ShmSegments, DumpOfTheLiveSegments) {
  Service& s = service();
  ASSERT_TRUE(s.created);
  g_dump.clear();
  shm_dump(dump_print, nullptr);
  const std::string& out = g_dump;
  // The live segments use the same offsets that fill_headers sets up: 92 for the flags, 104 for
  // the timer and 144 for the shell command.
  EXPECT_NE(out.find("Shm Flags           \t0x0000005C version 0x0901010a flags 0x00000000\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Shm Timer           \t0x00000068 - no shmtimer running\n"),
            std::string::npos);
  EXPECT_NE(out.find("Qorshell Cmd        \t0x00000090 version 0x00000000 pid 0"),
            std::string::npos);
}

// Handed to shm_obj_set_alloc so that the object directory takes its memory from the shared
// segment, where another process can follow its pointers.
void* brk_alloc(size_t size, const char* tag) { return shm_brk(size, tag); }

QORTEST_CHILD(shm_objects_reader) {
  use_root(args[0]);
  if (shm_link(nullptr) != 0) return 50;
  shm_obj_set_alloc(brk_alloc);
  if (ShmInitGlobals() != 0) return 51;
  // These values must equal the ones the creator stored, because the search compares them as well
  // as the name.
  al_stat_t st{};
  st.st_ino = 77;
  st.st_mtime = 1234;
  st.st_dev = 2;
  st.st_size = 1;
  auto* text = static_cast<const char*>(sds_search(&st, "pkg!lib/shared", nullptr));
  if (!text || std::strcmp(text, "in the segment") != 0) return 52;
  // One more than the stored 1234, so the same name no longer matches and the search returns null.
  st.st_mtime = 1235;
  if (sds_search(&st, "pkg!lib/shared", nullptr)) return 53;  // stale
  unlink_shm();
  return 0;
}

TEST(ShmSegments, ObjectDirectoryInARealSegment) {
  Service& s = service();
  ASSERT_TRUE(s.created);
  qortest::set_env("SHMSDS", "1");
  shm_type_reset();
  shm_obj_set_alloc(brk_alloc);
  ASSERT_EQ(ShmInitGlobals(), 0);
  al_stat_t st{};
  st.st_ino = 77;
  st.st_mtime = 1234;
  st.st_dev = 2;
  st.st_size = 1;
  // The text is copied into the segment too; a pointer to this process's own memory would mean
  // nothing to the child.
  ASSERT_EQ(ShmAddOrReplaceObject("pkg!lib/shared", shm_strdup("in the segment"), &st), 0);
  EXPECT_NE(shm_slot(SHM_SLOT_OBJECTS), nullptr);
  EXPECT_EQ(qortest::run_child("shm_objects_reader", {s.root()}), 0);
  ShmSetAlloc();
  qortest::unset_env("SHMSDS");
  shm_type_reset();
}

// Last: creating again reuses the base and makes the next data segment.
TEST(ShmSegments, ZCreatingAgainReusesTheBase) {
  Service& s = service();
  ASSERT_TRUE(s.created);
  // Replaces the data segment the other tests work with, which is why this runs after them. The
  // last argument comes back as user_value: 8 here, 7 when the service was created.
  ASSERT_TRUE(shm_create_segments(s.address, kDataSize, 1, 8));
  auto* d = static_cast<const ShmHeader*>(shm_data_segment());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->number, 3u);
  EXPECT_EQ(d->user_value, 8u);
  // The child blocks the same address and must fail to link as before, so the new segment is tied
  // to that address too.
  EXPECT_EQ(qortest::run_child("shm_misplaced", {s.root(), hex(s.address)}), 0);
}

}  // namespace
#endif
