// Allocation over the core layer: lengths, 64-bit byte counts, failures, release.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "support/core_hooks.h"
#include "vector/zvqs.h"

namespace {

struct Allocator {
  const char* name;
  void* (*alloc)(int);
  int elemBytes;
};

const Allocator kAllocators[] = {
    {"Malloc_8u", [](int n) -> void* { return q4_zvqsMalloc_8u(n); }, 1},
    {"Malloc_32s", [](int n) -> void* { return q4_zvqsMalloc_32s(n); }, 4},
    {"Malloc_64s", [](int n) -> void* { return q4_zvqsMalloc_64s(n); }, 8},
};

}  // namespace

TEST(Malloc, NonPositiveLengthGivesNullWithoutCallingCore) {
  for (const Allocator& a : kAllocators)
    for (int len : {0, -1, INT_MIN}) {
      zt::AllocWatch watch;
      EXPECT_EQ(nullptr, a.alloc(len)) << a.name << " len " << len;
      EXPECT_EQ(0, watch.calls()) << a.name << " len " << len;
    }
}

// The byte count is len x element size in 64 bits; one that does not fit int32 fails before the
// core layer is asked (instead of asking for a wrapped size).
TEST(Malloc, ByteCountAboveInt32GivesNullWithoutCallingCore) {
  struct Case {
    int allocator;  // index into kAllocators
    int len;
  } cases[] = {{1, 0x20000000}, {1, INT_MAX}, {2, 0x10000000}, {2, 0x40000000}, {2, INT_MAX}};
  for (const Case& c : cases) {
    zt::AllocWatch watch;
    EXPECT_EQ(nullptr, kAllocators[c.allocator].alloc(c.len)) << kAllocators[c.allocator].name << " len " << c.len;
    EXPECT_EQ(0, watch.calls());
  }
}

TEST(Malloc, AsksCoreForLenTimesElementSize) {
  struct Case {
    int allocator, len, bytes;
  } cases[] = {{0, 1, 1},          {1, 1, 4},          {2, 1, 8},         {0, 1000, 1000}, {1, 1000, 4000},
               {2, 1000, 8000},    {0, INT_MAX, INT_MAX}, {1, 0x1fffffff, 0x7ffffffc},
               {2, 0x0fffffff, 0x7ffffff8}};
  for (const Case& c : cases) {
    const Allocator& a = kAllocators[c.allocator];
    // The large requests are failed by the core hook: only the requested size matters here.
    const bool large = c.bytes > (64 << 20);
    zt::AllocWatch watch(large ? 1 : 0);
    void* p = a.alloc(c.len);
    EXPECT_EQ(1, watch.calls()) << a.name << " len " << c.len;
    EXPECT_EQ(c.bytes, watch.lastSize()) << a.name << " len " << c.len;
    if (large) {
      EXPECT_EQ(nullptr, p);
    } else {
      ASSERT_NE(nullptr, p);
      static_cast<uint8_t*>(p)[c.bytes - 1] = 1;  // the whole block is usable
      q4_zvqsFree(p);
      EXPECT_EQ(1, watch.frees());
    }
  }
}

TEST(Malloc, CoreFailureGivesNull) {
  for (const Allocator& a : kAllocators) {
    zt::AllocWatch watch(1);
    EXPECT_EQ(nullptr, a.alloc(16)) << a.name;
    EXPECT_EQ(1, watch.calls());
    EXPECT_EQ(0, watch.allocs());
  }
}

TEST(Free, HandsEveryBlockBackToCore) {
  zt::AllocWatch watch;
  void* blocks[] = {q4_zvqsMalloc_8u(3), q4_zvqsMalloc_32s(5), q4_zvqsMalloc_64s(7)};
  EXPECT_EQ(3, watch.allocs());
  for (void* p : blocks) q4_zvqsFree(p);
  EXPECT_EQ(3, watch.frees());
  EXPECT_TRUE(watch.balanced());
}
