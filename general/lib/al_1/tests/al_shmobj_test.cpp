// Objects in shared memory over a heap arena of the test's own (natively
// and under Wine): both directory forms, their lookups by identity, the
// page split of the directory service, the hash, the tools-object test and
// the company-number check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_shm.h"
#include "al_shm_int.h"
#include "al_shmobj.h"
#include "al_shmobj_int.h"
#include "qortest.h"

namespace {

// The arena: a slot, a flags record and bump allocation.
struct Arena {
  // The vector starts out filled with zeros, so memory from the bump allocator is zero until the
  // code under test writes to it.
  std::vector<unsigned char> bytes = std::vector<unsigned char>(8 << 20);
  // Grows with each allocation and is never lowered. Memory comes back when the whole arena is
  // replaced.
  size_t used = 0;
  // The head that the host callbacks read and write. It lives in the arena, so a new arena starts
  // with no directory at all.
  void* objects = nullptr;
  // The first word carries the version that ShmGetVersion is expected to give back; the second
  // starts with no bits set.
  uint32_t flags[2] = {SHM_FLAGS_VERSION, 0};
};
// The host callbacks are lambdas without captures, so they reach the arena through this global. It
// does not own the arena, and null stands for a process without a link to shared memory.
Arena* g_arena = nullptr;

// The callbacks tell in turn whether there is a link, read the head, write the head and give the
// flags record. The last three dereference g_arena without a check, so they rely on the first
// being asked before them.
const ShmObjHost kArenaHost{[] { return g_arena != nullptr; }, [] { return g_arena->objects; },
                            [](void* head) { g_arena->objects = head; },
                            [] { return g_arena->flags; }};

// Rounds the size up to a multiple of 8, so that the next block starts on such a multiple too: 13
// becomes 20, and clearing the low three bits gives 16. A request that does not fit returns null
// and leaves the arena as it was.
void* arena_alloc(size_t size, const char*) {
  size = (size + 7) & ~size_t{7};
  if (g_arena->used + size > g_arena->bytes.size()) return nullptr;
  void* p = g_arena->bytes.data() + g_arena->used;
  g_arena->used += size;
  return p;
}

// Gives each test its own arena and takes the process-wide settings back afterwards. A test picks
// its directory form with use_form before it touches objects.
class ShmObjects : public ::testing::Test {
 protected:
  // The variable is set before the type is reset, and the host and allocator are in place before
  // ShmInitGlobals, which needs both. A failed assertion here ends this helper but not the test
  // that called it.
  void use_form(bool sds) {
    qortest::set_env("SHMSDS", sds ? "1" : "");
    shm_type_reset();
    shm_obj_set_host(&kArenaHost);
    shm_obj_set_alloc(arena_alloc);
    ASSERT_EQ(ShmInitGlobals(), 0);
  }
  void SetUp() override {
    arena_ = std::make_unique<Arena>();
    g_arena = arena_.get();
  }
  // The allocator and host are taken out while g_arena still points to the arena, so no callback
  // is left installed that would dereference a null arena. The arena itself goes when the fixture
  // is destroyed.
  void TearDown() override {
    shm_obj_set_alloc(nullptr);
    shm_obj_set_host(nullptr);
    shm_obj_set_company_count(nullptr);
    qortest::unset_env("SHMSDS");
    qortest::unset_env("SHMTYPE");
    shm_type_reset();
    g_arena = nullptr;
  }
  // Fills the fields that identify a file: inode, modification time and device. Tests vary one of
  // them at a time, so that a failed lookup can be traced to that field. The casts follow the
  // field types, which differ between platforms.
  static al_stat_t status(unsigned ino, int64_t mtime, unsigned dev = 3) {
    al_stat_t st{};
    st.st_ino = static_cast<decltype(st.st_ino)>(ino);
    st.st_mtime = static_cast<decltype(st.st_mtime)>(mtime);
    st.st_dev = static_cast<decltype(st.st_dev)>(dev);
    st.st_size = 1;
    return st;
  }
  std::unique_ptr<Arena> arena_;
};

// Characters are taken in pairs whose products are added, and a last odd character is added alone:
// "abc" gives 97 * 98 + 99 = 9605. The arithmetic wraps at 32 bits, so two characters of -1
// multiply to 1.
TEST(ShmObjHash, UnsignedAndBoundedByItsText) {
  struct Row {
    const char* text;
    uint32_t sum;
  } rows[] = {
      {"", 0},
      {"a", 97},
      {"ab", 97u * 98u},
      {"abc", 97u * 98u + 99u},
      {"\xff", 0xFFFFFFFFu},  // signed characters, unsigned sum
      {"\xff\xff", 0xFFFFFFFFu * 0xFFFFFFFFu},
  };
  for (const Row& r : rows) {
    // With this modulus the sums come through unchanged except 0xFFFFFFFF itself, which becomes 0.
    // That is why the expected value is reduced as well.
    EXPECT_EQ(shm_obj_hash(r.text, 0xFFFFFFFFu), r.sum % 0xFFFFFFFFu) << r.text;
    EXPECT_LT(shm_obj_hash(r.text, 1033), 1033u);
  }
  // A text of even length ends at its NUL: nothing past it is read (the
  // sanitizers watch the byte after this exact-size buffer).
  std::unique_ptr<char[]> exact(new char[3]{'x', 'y', '\0'});
  EXPECT_EQ(shm_obj_hash(exact.get(), 0xFFFFFFFFu), (120u * 121u));
  // The short-name index continues the package combination's hash.
  EXPECT_EQ(shm_obj_hash2("a", "b", 0xFFFFFFFFu), (97u + 98u));
}

// Several rows are near misses of one another: "ottstp7" counts and "ottstp78" does not, "tt"
// counts and "att" does not. Directory parts are examined as well as the last name, with either
// kind of slash.
TEST(ShmObjTT, ToolsAndInternalPackageObjects) {
  struct Row {
    const char* name;
    bool tt;
  } rows[] = {
      {"/qor/otttdll/ottstpstdlib", true},
      {"/qor/dttapp/x", true},
      {"/qor/rtl/x", false},
      {"/qor/ottstp7/x", true},
      {"/qor/ottstp78/x", false},
      {"/qor/otcstp/x", false},
      {"tt", true},
      {"tt|x", true},
      {"__", true},
      {"tl", true},
      {"xx", false},
      {"ott_x", true},
      {"o__abc", true},
      {"att", false},
      {"", false},
      {"d__.pd1", true},
      {"dir\\ottab1\\file", true},
      {"pkg!dtlxyz/x", false},
  };
  for (const Row& r : rows) EXPECT_EQ(ShmIsObjectTT(r.name), r.tt) << r.name;
}

TEST_F(ShmObjects, DirectoryServiceKeeps257ObjectsOfOnePageRange) {
  use_form(true);
  std::vector<unsigned> inodes(257);
  for (unsigned i = 0; i < inodes.size(); ++i) inodes[i] = 1000 + i;
  // The fixed seed makes the insertion order mixed but the same on each run, so a failure in a
  // page split can be repeated.
  std::mt19937 rng(7);
  std::shuffle(inodes.begin(), inodes.end(), rng);
  // The values are not used; the addresses tell the objects apart. Inode 1000 maps to the first
  // element.
  static int objects[300];
  for (unsigned ino : inodes) {
    al_stat_t st = status(ino, 100 + ino);
    std::string name = "pkg!/data/obj" + std::to_string(ino);
    ASSERT_EQ(sds_add(name.c_str(), &st, &objects[ino - 1000], nullptr), 0) << ino;
  }
  // Looks the objects up in ascending order, not in the order of insertion. The status must repeat
  // the time 100 + ino, since a different time would count as a changed file.
  for (unsigned ino = 1000; ino < 1257; ++ino) {
    al_stat_t st = status(ino, 100 + ino);
    std::string name = "pkg!/data/obj" + std::to_string(ino);
    EXPECT_EQ(sds_search(&st, name.c_str(), nullptr), &objects[ino - 1000]) << ino;
  }
  // A walk sees each object once.
  std::set<void*> seen;
  ShmWalkObjects([](void* user, const char*, const char*, void* object,
                    int) { static_cast<std::set<void*>*>(user)->insert(object); },
                 &seen);
  // The set counts distinct addresses, so 257 means that the walk left out no object.
  EXPECT_EQ(seen.size(), 257u);
}

TEST_F(ShmObjects, DirectoryServiceStaleEntriesAndReplacement) {
  use_form(true);
  int first = 1, second = 2, in_context = 3;
  al_stat_t st = status(42, 1000);
  // The result 0 means a new entry; the replacement further down gives 1.
  EXPECT_EQ(ShmAddOrReplaceObject("pkg!lib/table", &first, &st), 0);
  EXPECT_EQ(sds_search(&st, "pkg!lib/table", nullptr), &first);
  // Another base name on the same inode, another package, another device.
  al_stat_t other_dev = status(42, 1000, 4);
  EXPECT_EQ(sds_search(&st, "pkg!lib/other", nullptr), nullptr);
  EXPECT_EQ(sds_search(&st, "alt!lib/table", nullptr), nullptr);
  EXPECT_EQ(sds_search(&other_dev, "pkg!lib/table", nullptr), nullptr);
  // The file changed: not found, and adding it again replaces the entry.
  al_stat_t changed = status(42, 2000);
  EXPECT_EQ(sds_search(&changed, "pkg!lib/table", nullptr), nullptr);
  EXPECT_EQ(ShmAddOrReplaceObject("pkg!lib/table", &second, &changed), 1);
  EXPECT_EQ(sds_search(&changed, "pkg!lib/table", nullptr), &second);
  EXPECT_EQ(sds_search(&st, "pkg!lib/table", nullptr), nullptr);
  // Contexts: the first without one, each by its name.
  EXPECT_EQ(sds_add("pkg!lib/table", &changed, &in_context, "ctx1"), 0);
  // The same name, file and context a second time is refused with 3, and the entry stays as it
  // was.
  EXPECT_EQ(sds_add("pkg!lib/table", &changed, &in_context, "ctx1"), 3);
  EXPECT_EQ(sds_search(&changed, "pkg!lib/table", "ctx1"), &in_context);
  EXPECT_EQ(sds_search(&changed, "pkg!lib/table", nullptr), &second);
  EXPECT_EQ(sds_search(&changed, "pkg!lib/table", "nope"), nullptr);
  // Without an inode nothing is added; the static form never replaces.
  al_stat_t no_inode = status(0, 5);
  EXPECT_EQ(sds_add("pkg!x", &no_inode, &first, nullptr), -1);
  EXPECT_EQ(sds_change("pkg!missing", &st, &first, nullptr), -1);
  EXPECT_EQ(ShmGetVersion(), SHM_FLAGS_VERSION);
}

TEST_F(ShmObjects, NodeArraysByFileName) {
  use_form(false);
  EXPECT_EQ(shmAddObjectToShm("", "x", "/r/x", nullptr, nullptr), -1);
  al_stat_t st = status(9, 500);
  // Before the buckets exist nothing can be added.
  EXPECT_EQ(shmAddObjectToShm("", "obj", "/r/lib/obj", &st, &st), -1);
  ASSERT_EQ(srddInitNodeArrays(10330), 0);  // a tenth is 1033: the next count
  int object = 7, newer = 8;
  ASSERT_EQ(shmAddObjectToShm("pc", "obj", "/r/lib/obj", &object, &st), 0);
  EXPECT_EQ(shmAddObjectToShm("pc", "obj", "/r/lib/obj", &object, &st), 2);
  auto* node = static_cast<ShmNode*>(shmGetShmNode(nullptr, "/r/lib/obj", &st));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->object, &object);
  EXPECT_EQ(node->kind, 6);
  al_stat_t changed = status(9, 600);
  EXPECT_EQ(shmGetShmNode(nullptr, "/r/lib/obj", &changed), nullptr);
  // A changed time makes a second node with result 0, whereas the same time gave 2 above.
  EXPECT_EQ(shmAddObjectToShm("pc", "obj", "/r/lib/obj", &newer, &changed), 0);
  auto* fresh = static_cast<ShmNode*>(shmGetShmNode(nullptr, "/r/lib/obj", &changed));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->object, &newer);
  // The newest node of a name decides: the old time finds nothing now.
  EXPECT_EQ(shmGetShmNode(nullptr, "/r/lib/obj", &st), nullptr);
  EXPECT_EQ(ShmGetVersion(), SHM_FLAGS_VERSION);
  // A second global record is adopted, not made again.
  void* head = g_arena->objects;
  // The host is installed again and the globals are initialised over an arena that already has a
  // head. The old node is still found, so the buckets were kept too.
  shm_obj_set_host(&kArenaHost);
  ASSERT_EQ(ShmInitGlobals(), 0);
  EXPECT_EQ(g_arena->objects, head);
  EXPECT_EQ(shmGetShmNode(nullptr, "/r/lib/obj", &changed), fresh);
}

// The count is the first one in the table greater than a tenth of the size. 10329 gives 1032 and
// so 1033; 10330 gives 1033, which is not below 1033, and so 2099. A negative size falls back to
// the smallest count.
TEST_F(ShmObjects, BucketCountFromTheSizeOfSrddtab) {
  struct Row {
    long size;
    uint32_t count;
  } rows[] = {{0, 1033},       {10329, 1033},   {10330, 2099},
              {620389, 62039}, {620390, 66071}, {-5, 1033}};
  for (const Row& r : rows) {
    // The count is set once for an arena, so each row needs a fresh one.
    arena_ = std::make_unique<Arena>();
    g_arena = arena_.get();
    use_form(false);
    ASSERT_EQ(srddInitNodeArrays(r.size), 0);
    EXPECT_EQ(static_cast<ShmNodeGlobal*>(g_arena->objects)->count, r.count) << r.size;
    EXPECT_EQ(srddInitNodeArrays(r.size * 100), 0);  // set once
    EXPECT_EQ(static_cast<ShmNodeGlobal*>(g_arena->objects)->count, r.count);
  }
}

TEST_F(ShmObjects, LookupsThroughFilesUnderTheRoot) {
  qortest::TempDir root;
  set_qor_root(root.path().string().c_str());
  std::filesystem::create_directories(root.path() / "lib");
  std::ofstream(root.path() / "lib" / "table") << "data";
  for (bool sds : {false, true}) {
    SCOPED_TRACE(sds ? "sds" : "nodes");
    // The head left by one form must not be read by the other, so each pass starts with an empty
    // arena.
    arena_ = std::make_unique<Arena>();
    g_arena = arena_.get();
    use_form(sds);
    if (!sds) {
      ASSERT_EQ(srddInitNodeArrays(0), 0);
    }
    STREAM* s = sopen((root.path() / "lib" / "table").string().c_str(), "r", 0);
    ASSERT_NE(s, nullptr);
    al_stat_t st{};
    ASSERT_EQ(stream_fstat(s, &st), 0);
    ASSERT_NE(st.st_ino, 0) << "the file's identity";
    int table = 1;
    EXPECT_EQ(ShmAddOrReplaceObject("lib/table", &table, &st), 0);
    // The status goes in zeroed, so the identity that finds the object has to come from the file
    // and not from the caller.
    al_stat_t empty{};
    EXPECT_EQ(ShmSearchXcsObject("lib/table", s, &empty), &table);
    al_stat_t again{};
    EXPECT_EQ(ShmGetObject("lib/table", s, &again, nullptr), &table);
    sclose(s);
  }
}

TEST_F(ShmObjects, CompanyUseMustAgree) {
  use_form(false);
  EXPECT_EQ(shm_compnr_flag(), 0);
  EXPECT_EQ(shm_change_flags(SHM_FLAG_COMPNR, true), 0);
  // Setting a flag that is already set gives -2, so a caller can tell that it changed nothing.
  EXPECT_EQ(shm_change_flags(SHM_FLAG_COMPNR, true), -2);
  EXPECT_EQ(shm_compnr_flag(), 1);
  // Built with company numbers, but this process has none: no objects.
  EXPECT_FALSE(shm_compnr_agrees());
  EXPECT_EQ(ShmInitGlobals(), -1);
  shm_obj_set_company_count([] { return 3; });
  EXPECT_TRUE(shm_compnr_agrees());
  EXPECT_EQ(ShmInitGlobals(), 0);
  EXPECT_EQ(shm_change_flags(SHM_FLAG_COMPNR, false), 0);
  // The mismatch now runs the other way: the process still has company numbers, but the flag is
  // gone.
  EXPECT_EQ(ShmInitGlobals(), -1);
  // Without a link nothing agrees.
  Arena* kept = g_arena;
  // A null arena makes the first host callback report that there is no link.
  g_arena = nullptr;
  EXPECT_EQ(shm_compnr_flag(), -1);
  EXPECT_EQ(shm_change_flags(1, true), -1);
  g_arena = kept;
}

TEST_F(ShmObjects, NothingIsAddedWithoutMemory) {
  use_form(true);
  EXPECT_TRUE(ShmLoadPossible());
  ShmSetAlloc();
  EXPECT_FALSE(ShmLoadPossible());
  al_stat_t st = status(5, 5);
  int x = 0;
  // The inode is valid, so the -1 comes from the lack of memory and not from the check for a
  // missing inode.
  EXPECT_EQ(sds_add("a", &st, &x, nullptr), -1);
}

}  // namespace
