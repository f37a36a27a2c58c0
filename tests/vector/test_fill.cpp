// Zero and value fills: statuses and check order, exact bytes over lengths around every switch
// (256 B, 32 KiB, 2 MiB, the cache size) and all start offsets, guard pages, the cache query's
// answers, the 64-bit byte count.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "support/core_hooks.h"
#include "support/guard.h"
#include "vector/arena.h"
#include "vector/zvqs.h"

namespace {

constexpr int k2MiB = 0x200000;

bool allZero(const uint8_t* p, size_t n) {
  static const uint8_t zeros[4096] = {};
  for (size_t at = 0; at < n; at += sizeof zeros)
    if (std::memcmp(p + at, zeros, std::min(sizeof zeros, n - at)) != 0) return false;
  return true;
}

// What zvqGetMaxCacheSizeB answers: {status, size}. The first sends fills above 2 MiB to the
// non-temporal path; the others must keep ordinary stores (fill not above the size, failed query,
// sizes of zero or less).
const struct CacheAnswer {
  int status, size;
} kCacheAnswers[] = {{0, 1 << 20}, {0, k2MiB + 1}, {0, 64 << 20}, {-1, 1 << 20}, {0, 0}, {0, -5}};

std::vector<int> aroundBlocks() {
  std::vector<int> v;
  for (int n = 1; n <= 300; ++n) v.push_back(n);
  for (int n = 32768 - 40; n <= 32768 + 72; ++n) v.push_back(n);  // remainder below/at 32 KiB after the head
  return v;
}

using ZeroFn = std::function<void(void*, int)>;

struct ZeroPath {
  const char* name;
  ZeroFn zero;
};

const ZeroPath kZeroKernels[] = {
    {"ownsZero_8u_Q4", [](void* d, int n) { EXPECT_EQ(d, q4_ownsZero_8u_Q4(d, n)); }},
    {"ownsZero_8u", [](void* d, int n) { EXPECT_EQ(d, q4_ownsZero_8u(d, n)); }},
};

void checkZero(const ZeroPath& path, zt::Arena& a, size_t off) {
  a.reset(off);
  path.zero(a.data(), int(a.size()));
  ASSERT_TRUE(allZero(a.data(), a.size())) << path.name << " n=" << a.size() << " off " << off;
  ASSERT_TRUE(a.marginsIntact()) << path.name << " n=" << a.size() << " off " << off;
}

}  // namespace

TEST(Zero, ChecksPointerBeforeLength) {
  zt::Arena dst(16, 0);
  struct Case {
    bool nullDst;
    int len;
    ZvqStatusCode expected;
  } cases[] = {
      {true, 0, zvqStatusNullPointer}, {true, 4, zvqStatusNullPointer}, {true, -1, zvqStatusNullPointer},
      {false, 0, zvqStatusBadSize},    {false, -1, zvqStatusBadSize},   {false, INT_MIN, zvqStatusBadSize},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, q4_zvqsZero_16s(c.nullDst ? nullptr : reinterpret_cast<int16_t*>(dst.data()), c.len));
    EXPECT_EQ(c.expected, q4_zvqsZero_32f(c.nullDst ? nullptr : reinterpret_cast<float*>(dst.data()), c.len));
    EXPECT_TRUE(dst.marginsIntact());
    EXPECT_EQ(zt::kSentinelByte, dst.data()[0]);
  }
}

// len x element size is formed in 64 bits; past INT32_MAX the call fails and writes nothing
// (the buffer is small: any write beyond it would show in its margin or crash).
TEST(Zero, ByteCountAboveInt32IsBadSize) {
  zt::Arena dst(64, 0);
  EXPECT_EQ(zvqStatusBadSize, q4_zvqsZero_16s(reinterpret_cast<int16_t*>(dst.data()), 0x40000000));
  EXPECT_EQ(zvqStatusBadSize, q4_zvqsZero_16s(reinterpret_cast<int16_t*>(dst.data()), INT_MAX));
  EXPECT_EQ(zvqStatusBadSize, q4_zvqsZero_32f(reinterpret_cast<float*>(dst.data()), 0x20000000));
  EXPECT_EQ(zvqStatusBadSize, q4_zvqsZero_32f(reinterpret_cast<float*>(dst.data()), INT_MAX));
  EXPECT_TRUE(dst.marginsIntact());
  EXPECT_EQ(zt::kSentinelByte, dst.data()[0]);
}

TEST(Zero, ElementFillsAroundSwitchesAllOffsets) {
  // 32f: 524288 elements are exactly 2 MiB (ordinary stores); one more may go non-temporal.
  // 16s: the same switch at 1048576.
  struct Case {
    bool is32f;
    int len;
  } cases[] = {{true, 1},        {true, 2},        {true, 63},       {true, 64},       {true, 65},
               {true, 8191},     {true, 8192},     {true, 8193},     {true, 524287},   {true, 524288},
               {true, 524289},   {true, 524300},   {false, 1},       {false, 127},     {false, 128},
               {false, 16385},   {false, 1048575}, {false, 1048576}, {false, 1048577}, {false, 1048609}};
  for (const CacheAnswer& cache : {kCacheAnswers[0], kCacheAnswers[2]}) {
    zt::ScopedCacheSize scoped(cache.status, cache.size);
    for (const Case& c : cases) {
      const size_t bytes = size_t(c.len) * (c.is32f ? 4 : 2);
      zt::Arena a(bytes, 0);
      for (size_t off = 0; off < 64; off += c.is32f ? 4 : 2) {
        a.reset(off);
        const ZvqStatusCode st = c.is32f ? q4_zvqsZero_32f(reinterpret_cast<float*>(a.data()), c.len)
                                         : q4_zvqsZero_16s(reinterpret_cast<int16_t*>(a.data()), c.len);
        ASSERT_EQ(zvqStatusOk, st);
        ASSERT_TRUE(allZero(a.data(), bytes)) << "len " << c.len << " off " << off << " cache " << cache.size;
        ASSERT_TRUE(a.marginsIntact()) << "len " << c.len << " off " << off << " cache " << cache.size;
      }
    }
  }
}

// Only fills above 2 MiB ask the core layer for its cache size.
TEST(Zero, CacheIsAskedOnlyAbove2MiB) {
  struct Case {
    bool is32f;
    int len;
    long queries;
  } cases[] = {{true, 524288, 0}, {true, 524289, 1}, {false, 1048576, 0}, {false, 1048577, 1}};
  for (const Case& c : cases) {
    zt::Arena a(size_t(c.len) * (c.is32f ? 4 : 2), 0);
    zt::AllocWatch watch;
    const ZvqStatusCode st = c.is32f ? q4_zvqsZero_32f(reinterpret_cast<float*>(a.data()), c.len)
                                     : q4_zvqsZero_16s(reinterpret_cast<int16_t*>(a.data()), c.len);
    EXPECT_EQ(zvqStatusOk, st);
    EXPECT_EQ(c.queries, watch.cacheQueries()) << "len " << c.len;
  }
}

TEST(ZeroKernels, SmallAndBlockedLengthsAllOffsets) {
  for (const ZeroPath& path : kZeroKernels)
    for (int n : aroundBlocks()) {
      zt::Arena a(size_t(n), 0);
      for (size_t off = 0; off < 64; ++off) ASSERT_NO_FATAL_FAILURE(checkZero(path, a, off));
    }
}

// Every answer of the cache query, over byte counts around 2 MiB: non-temporal or not, exactly
// the n bytes become zero (the streaming path starts with ordinary stores up to a 64-byte
// boundary and ends with pieces of 32 down to 1 byte).
TEST(ZeroKernels, LargeFillForEveryCacheAnswer) {
  const int lens[] = {k2MiB - 1, k2MiB, k2MiB + 1, k2MiB + 63, k2MiB + 64, k2MiB + 127, 3 * k2MiB / 2 + 5};
  for (const CacheAnswer& cache : kCacheAnswers) {
    zt::ScopedCacheSize scoped(cache.status, cache.size);
    for (int n : lens) {
      zt::Arena a(size_t(n), 0);
      for (size_t off = 0; off < 64; ++off) {
        a.reset(off);
        q4_ownsZero_8u(a.data(), n);
        ASSERT_TRUE(allZero(a.data(), size_t(n))) << "n=" << n << " off " << off << " cache " << cache.size;
        ASSERT_TRUE(a.marginsIntact()) << "n=" << n << " off " << off << " cache " << cache.size;
      }
    }
  }
}

TEST(ZeroKernels, StaysInsideGuardPages) {
  zt::ScopedCacheSize scoped(0, 1 << 20);  // streaming above 2 MiB
  std::vector<int> lens = aroundBlocks();
  lens.insert(lens.end(), {k2MiB, k2MiB + 1, k2MiB + 31, k2MiB + 33});
  for (const ZeroPath& path : kZeroKernels)
    for (int n : lens)
      for (zt::Guard where : {zt::Guard::After, zt::Guard::Before}) {
        zt::GuardPage g(size_t(n), where);
        std::memset(g.data(), 0x5c, size_t(n));
        path.zero(g.data(), n);
        ASSERT_TRUE(allZero(static_cast<uint8_t*>(g.data()), size_t(n))) << path.name << " n=" << n;
      }
}

namespace {

// Element fill kernels: each element must read back as the whole value, also when the
// destination is off the element size (then filled element by element).
struct SetPath {
  const char* name;
  size_t elemBytes;
  std::function<void(void*, int)> set;
  uint32_t value;
};

const SetPath kSetPaths[] = {
    {"ownsSet_8u_Q4", 1, [](void* d, int n) { q4_ownsSet_8u_Q4(0x5c, d, n); }, 0x5c},
    {"ownsSet_16u_Q4", 2, [](void* d, int n) { q4_ownsSet_16u_Q4(0x1234, d, n); }, 0x1234},
    {"ownsSet_32s_Q4", 4, [](void* d, int n) { q4_ownsSet_32s_Q4(int(0x89abcdefu), d, n); }, 0x89abcdefu},
};

bool allValue(const uint8_t* p, int n, const SetPath& path) {
  std::vector<uint8_t> expected(size_t(n) * path.elemBytes);
  std::memcpy(expected.data(), &path.value, path.elemBytes);
  for (size_t done = path.elemBytes; done < expected.size(); done *= 2)  // double the filled part
    std::memcpy(&expected[done], expected.data(), std::min(done, expected.size() - done));
  return std::memcmp(p, expected.data(), expected.size()) == 0;
}

}  // namespace

TEST(SetKernels, CountsAroundBlocksAllOffsets) {
  for (const SetPath& path : kSetPaths) {
    std::vector<int> counts;
    for (int bytes : aroundBlocks())
      if (bytes % int(path.elemBytes) == 0) counts.push_back(bytes / int(path.elemBytes));
    for (int n : {65536, 65537}) counts.push_back(n);
    for (int n : counts) {
      zt::Arena a(size_t(n) * path.elemBytes, 0);
      for (size_t off = 0; off < 64; ++off) {
        a.reset(off);
        path.set(a.data(), n);
        ASSERT_TRUE(allValue(a.data(), n, path)) << path.name << " n=" << n << " off " << off;
        ASSERT_TRUE(a.marginsIntact()) << path.name << " n=" << n << " off " << off;
      }
    }
  }
}

TEST(SetKernels, StaysInsideGuardPages) {
  for (const SetPath& path : kSetPaths)
    for (int n : {1, 2, 3, 31, 64, 127, 300, 8193, 16385})
      for (zt::Guard where : {zt::Guard::After, zt::Guard::Before}) {
        zt::GuardPage g(size_t(n) * path.elemBytes, where);
        path.set(g.data(), n);
        ASSERT_TRUE(allValue(static_cast<uint8_t*>(g.data()), n, path)) << path.name << " n=" << n;
      }
}
