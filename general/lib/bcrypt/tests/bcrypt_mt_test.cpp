// Password decoding in multi-thread mode: every way out of tolm_decrypt
// gives the runtime's lock back (a program of its own, since the mode stays
// on once switched on).
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "al_mt.h"
#include "al_semaphore.h"
#include "tolm_crypt.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <mutex>
#endif

namespace {

// Whether another thread can take the process's lock now.
bool lock_free_elsewhere() {
  AlSyncObject* so = al_so_process();
  bool free = false;
  std::thread other([&] {
#ifdef _WIN32
    if (WaitForSingleObject(so->handle, 2000) == WAIT_OBJECT_0) {
      free = true;
      ReleaseMutex(so->handle);
    }
#else
    auto* m = static_cast<std::recursive_mutex*>(so->handle);
    if (m->try_lock()) {
      free = true;
      m->unlock();
    }
#endif
  });
  other.join();
  return free;
}

TEST(DecryptLock, EveryPathReleasesTheLock) {
  mt_enable();
  ASSERT_TRUE(mt_enabled());
  ASSERT_NE(al_so_process(), nullptr);
  char encoded[128], out[64], tiny[2];
  ASSERT_GT(tolm_encrypt("secret", encoded, sizeof encoded, 1, 0), 0);
  struct Row {
    const char* what;
    const char* text;
    char* out;
    int size;
    int method;
  } rows[] = {
      {"no output", encoded, nullptr, 10, 0},
      {"no text", nullptr, out, sizeof out, 0},
      {"tagged", encoded, out, sizeof out, 0},
      {"tagged, output too small", encoded, tiny, sizeof tiny, 0},
      {"legacy", "0123456789ABCDEF0123456789ABCDEF", out, sizeof out, 0},
      {"unknown method", "abc", out, sizeof out, 9},
      {"default block method", "abc", out, sizeof out, 2},
  };
  for (const Row& r : rows) {
    tolm_decrypt(r.text, r.out, r.size, r.method);
    EXPECT_TRUE(lock_free_elsewhere()) << r.what;
  }
  EXPECT_EQ(mt_nesting(), 0);
}

}  // namespace
