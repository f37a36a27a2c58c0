/*
 * Exercises the core layer's thread count, allocator and cache-size query through their public
 * calls, with test hooks to reset or override their state. A thread count outlives the call that
 * sets it, so each thread test starts from a reset or a scoped value. The expected statuses are
 * written as raw numbers.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdint>

#include "core_hooks.h"
#include "zvqcore.h"

TEST(CoreThreads, SetterStatusesAndFallbackToRuntime) {
  struct Case {
    int n;
    int status;
  };
  const int most = zt::maxThreadCount();
  // A refused count on a fresh state leaves the getter on the runtime's value, capped at the
  // maximum, so the expected count depends on the status. With a maximum of 4, for instance, 7
  // must give -6.
  for (Case c : {Case{0, -6}, Case{-1, -6}, Case{INT32_MIN, -6}, Case{1, 0},
                 Case{7, 7 <= most ? 0 : -6},
                 Case{most, 0}, Case{most + 1, -6}, Case{INT32_MAX, -6}}) {
    zvqcoreTestResetNumThreads();
    EXPECT_EQ(c.status, zvqSetNumThreads(c.n)) << c.n;
    int got = 0;
    EXPECT_EQ(0, zvqGetNumThreads(&got));
    EXPECT_EQ(c.status == 0 ? c.n : std::min(omp_get_max_threads(), most), got) << c.n;
  }
  EXPECT_EQ(-8, zvqGetNumThreads(nullptr));

  // Unset: the runtime's current setting is read at each call, within the maximum.
  zvqcoreTestResetNumThreads();
  const int saved = omp_get_max_threads();
  omp_set_num_threads(3);
  EXPECT_EQ(3, ownGetNumThreads());
  omp_set_num_threads(most + 1);
  EXPECT_EQ(most, ownGetNumThreads());
  omp_set_num_threads(INT32_MAX);
  EXPECT_EQ(most, ownGetNumThreads());
  omp_set_num_threads(saved);
  EXPECT_EQ(std::min(saved, most), ownGetNumThreads());
}

TEST(CoreThreads, RefusedCountKeepsThePreviousOne) {
  const int most = zt::maxThreadCount();
  for (int previous : {1, std::min(5, most), most}) {
    zt::ScopedThreads set(previous);
    for (int refused : {0, -7, most + 1, INT32_MAX}) {
      EXPECT_EQ(-6, zvqSetNumThreads(refused));
      int got = 0;
      EXPECT_EQ(0, zvqGetNumThreads(&got));
      EXPECT_EQ(previous, got) << refused;
    }
  }
}

TEST(CoreMemory, AlignmentNullAndHooks) {
  zt::AllocWatch watch;
  EXPECT_EQ(nullptr, zvqMalloc(0));
  EXPECT_EQ(nullptr, zvqMalloc(-5));
  for (int size : {1, 3, 64, 65, 4096, 1 << 20}) {
    void* p = zvqMalloc(size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 64);
    EXPECT_EQ(size, watch.lastSize());
    zvqFree(p);
  }
  // Six sizes in the loop, so the requests for 0 and -5 bytes above did not count as allocations.
  EXPECT_EQ(6, watch.allocs());
  EXPECT_TRUE(watch.balanced());
  zvqFree(nullptr);
  EXPECT_EQ(6, watch.frees());

  // The hook fails the second allocation from here and no later one: b is null, c succeeds.
  zvqcoreTestFailAllocAt(2);
  void* a = zvqMalloc(16);
  void* b = zvqMalloc(16);
  void* c = zvqMalloc(16);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  zvqFree(a);
  zvqFree(c);
}

TEST(CoreCache, MachineValueAndOverride) {
  int size = 0;
  EXPECT_EQ(0, zvqGetMaxCacheSizeB(&size));
  EXPECT_GT(size, 0);
  {
    zt::ScopedCacheSize hook(-1, 4096);
    int s = 0;
    EXPECT_EQ(-1, zvqGetMaxCacheSizeB(&s));
    EXPECT_EQ(4096, s);
  }
  int again = 0;
  EXPECT_EQ(0, zvqGetMaxCacheSizeB(&again));
  EXPECT_EQ(size, again);
}
