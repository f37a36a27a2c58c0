// Platform layer: allocation, largest cache size and the library-wide thread count.
// The test build (ZVQCORE_TEST_HOOKS) adds hooks that tests use to steer and observe it.
#include "zvqcore.h"

#include <omp.h>

#include <atomic>
#include <climits>
#include <cpuid.h>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kStatusOk = 0;
constexpr int kStatusBadSize = -6;
constexpr int kStatusNullPointer = -8;

std::atomic<int> g_numThreads{0};  // 0: not set, follow the OpenMP runtime

#ifdef ZVQCORE_TEST_HOOKS
std::atomic<long> g_allocs{0}, g_frees{0}, g_allocCalls{0};
std::atomic<long> g_failAt{0};
std::atomic<int> g_lastAllocSize{0};
std::atomic<bool> g_cacheOverride{false};
std::atomic<int> g_cacheStatus{0}, g_cacheSize{0};
std::atomic<long> g_cacheQueries{0};
#endif

// Largest cache from sysfs (cpu0), in bytes; 0 when unavailable.
long sysfsMaxCache() {
  long best = 0;
  for (int i = 0; i < 16; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu0/cache/index%d/size", i);
    FILE* f = std::fopen(path, "r");
    if (!f) break;
    long v = 0;
    char unit = 0;
    if (std::fscanf(f, "%ld%c", &v, &unit) >= 1) {
      if (unit == 'K') v <<= 10;
      else if (unit == 'M') v <<= 20;
      if (v > best) best = v;
    }
    std::fclose(f);
  }
  return best;
}

// Largest cache from the deterministic cache leaves (4 on Intel, 0x8000001D on AMD).
long cpuidMaxCache() {
  unsigned a, b, c, d;
  if (!__get_cpuid(0, &a, &b, &c, &d)) return 0;
  unsigned leaf = 4;
  if (b == 0x68747541u) {  // "Auth": the other maker's extended leaf has the same format
    unsigned maxExt = __get_cpuid_max(0x80000000u, nullptr);
    if (maxExt < 0x8000001Du) return 0;
    leaf = 0x8000001Du;
  } else if (a < 4) {
    return 0;
  }
  long best = 0;
  for (unsigned sub = 0; sub < 16; ++sub) {
    __cpuid_count(leaf, sub, a, b, c, d);
    if ((a & 0x1f) == 0) break;
    long ways = ((b >> 22) & 0x3ff) + 1, parts = ((b >> 12) & 0x3ff) + 1, line = (b & 0xfff) + 1;
    long size = ways * parts * line * (static_cast<long>(c) + 1);
    if (size > best) best = size;
  }
  return best;
}

// The largest team the library opens: the larger of 4 x the processors and 64, within the
// runtime's thread limit. Larger teams exhaust memory or threads inside the runtime, which then
// ends the process.
int maxNumThreads() {
  const int procs = omp_get_num_procs();
  const int wanted = procs > 16 ? (procs > INT_MAX / 4 ? INT_MAX : 4 * procs) : 64;
  const int limit = omp_get_thread_limit();
  return wanted < limit ? wanted : limit;
}

long machineMaxCache() {
  static const long size = [] {
    long s = sysfsMaxCache();
    if (s <= 0) s = cpuidMaxCache();
    return s > 0x7fffffffL ? 0x7fffffffL : s;
  }();
  return size;
}

}  // namespace

extern "C" {

void* zvqMalloc(int size) {
#ifdef ZVQCORE_TEST_HOOKS
  long call = ++g_allocCalls;
  g_lastAllocSize = size;
  long failAt = g_failAt.load();
  if (failAt > 0 && call == failAt) return nullptr;
#endif
  if (size <= 0) return nullptr;
  size_t bytes = (static_cast<size_t>(size) + 63) & ~static_cast<size_t>(63);
  void* p = std::aligned_alloc(64, bytes);
#ifdef ZVQCORE_TEST_HOOKS
  if (p) ++g_allocs;
#endif
  return p;
}

void zvqFree(void* ptr) {
#ifdef ZVQCORE_TEST_HOOKS
  if (ptr) ++g_frees;
#endif
  std::free(ptr);
}

int zvqGetMaxCacheSizeB(int* pSize) {
  if (!pSize) return kStatusNullPointer;
#ifdef ZVQCORE_TEST_HOOKS
  ++g_cacheQueries;
  if (g_cacheOverride) {
    *pSize = g_cacheSize;
    return g_cacheStatus;
  }
#endif
  *pSize = static_cast<int>(machineMaxCache());
  return kStatusOk;
}

int ownGetNumThreads(void) {
  int n = g_numThreads.load(std::memory_order_relaxed);
  // The runtime's setting (OMP_NUM_THREADS, omp_set_num_threads) may ask for any count.
  if (n <= 0) n = omp_get_max_threads();
  const int most = maxNumThreads();
  if (n > most) n = most;
  return n < 1 ? 1 : n;
}

int zvqSetNumThreads(int numThr) {
  if (numThr < 1 || numThr > maxNumThreads()) return kStatusBadSize;
  g_numThreads = numThr;
  return kStatusOk;
}

int zvqGetNumThreads(int* pNumThr) {
  if (!pNumThr) return kStatusNullPointer;
  *pNumThr = ownGetNumThreads();
  return kStatusOk;
}

#ifdef ZVQCORE_TEST_HOOKS
void zvqcoreTestResetNumThreads(void) { g_numThreads = 0; }
void zvqcoreTestSetCacheSize(int status, int size) {
  g_cacheStatus = status;
  g_cacheSize = size;
  g_cacheOverride = true;
}
void zvqcoreTestResetCacheSize(void) { g_cacheOverride = false; }
void zvqcoreTestResetCounts(void) {
  g_allocs = 0;
  g_frees = 0;
  g_allocCalls = 0;
  g_failAt = 0;
  g_lastAllocSize = 0;
  g_cacheQueries = 0;
}
long zvqcoreTestAllocCount(void) { return g_allocs; }
long zvqcoreTestFreeCount(void) { return g_frees; }
long zvqcoreTestAllocCalls(void) { return g_allocCalls; }
int zvqcoreTestLastAllocSize(void) { return g_lastAllocSize; }
long zvqcoreTestCacheQueries(void) { return g_cacheQueries; }
void zvqcoreTestFailAllocAt(long n) { g_failAt = n > 0 ? g_allocCalls + n : 0; }
#endif

}  // extern "C"
