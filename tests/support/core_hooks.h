// Hooks of the test build of the core layer (zvqcore_test), with RAII helpers.
#pragma once

extern "C" {
void zvqcoreTestResetNumThreads(void);          // back to following the OpenMP runtime
void zvqcoreTestSetCacheSize(int status, int size);  // what zvqGetMaxCacheSizeB reports
void zvqcoreTestResetCacheSize(void);           // back to the machine's cache size
void zvqcoreTestResetCounts(void);              // clears the counters and any pending failure
long zvqcoreTestAllocCount(void);               // successful zvqMalloc calls
long zvqcoreTestFreeCount(void);                // zvqFree calls with a non-null pointer
long zvqcoreTestAllocCalls(void);               // all zvqMalloc calls
int zvqcoreTestLastAllocSize(void);             // size argument of the last zvqMalloc call
void zvqcoreTestFailAllocAt(long n);            // the n-th zvqMalloc call from now returns null
long zvqcoreTestCacheQueries(void);             // zvqGetMaxCacheSizeB calls since the last reset
}

#include <omp.h>

#include <algorithm>

#include "zvqcore.h"

namespace zt {

// The largest thread count the core layer documents: max(4 x processors, 64) within the
// runtime's thread limit.
inline int maxThreadCount() {
  return std::min(std::max(4 * omp_get_num_procs(), 64), omp_get_thread_limit());
}

// Sets the library thread count for a scope.
class ScopedThreads {
 public:
  explicit ScopedThreads(int n) { zvqSetNumThreads(n); }
  ~ScopedThreads() { zvqcoreTestResetNumThreads(); }
  ScopedThreads(const ScopedThreads&) = delete;
  ScopedThreads& operator=(const ScopedThreads&) = delete;
};

// Overrides the reported largest cache size for a scope.
class ScopedCacheSize {
 public:
  ScopedCacheSize(int status, int size) { zvqcoreTestSetCacheSize(status, size); }
  ~ScopedCacheSize() { zvqcoreTestResetCacheSize(); }
  ScopedCacheSize(const ScopedCacheSize&) = delete;
  ScopedCacheSize& operator=(const ScopedCacheSize&) = delete;
};

// Counts allocations and releases from construction on; optionally fails the n-th allocation.
class AllocWatch {
 public:
  explicit AllocWatch(long failAt = 0) {
    zvqcoreTestResetCounts();
    if (failAt > 0) zvqcoreTestFailAllocAt(failAt);
  }
  ~AllocWatch() { zvqcoreTestResetCounts(); }
  long allocs() const { return zvqcoreTestAllocCount(); }
  long frees() const { return zvqcoreTestFreeCount(); }
  long calls() const { return zvqcoreTestAllocCalls(); }
  int lastSize() const { return zvqcoreTestLastAllocSize(); }
  long cacheQueries() const { return zvqcoreTestCacheQueries(); }
  bool balanced() const { return allocs() == frees(); }
  AllocWatch(const AllocWatch&) = delete;
  AllocWatch& operator=(const AllocWatch&) = delete;
};

}  // namespace zt
