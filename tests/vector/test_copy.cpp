// Byte and element copy: statuses and check order, exact bytes over lengths around the kernel
// switch and all start offsets, guard pages on both sides, chunked element copies.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "support/guard.h"
#include "vector/arena.h"
#include "vector/zvqs.h"

namespace {

using CopyFn = std::function<void(const void*, void*, int)>;

struct CopyPath {
  const char* name;
  CopyFn copy;
};

// The public byte copy and both kernels, which take any positive count.
const CopyPath kPaths[] = {
    {"zvqsCopy_8u",
     [](const void* s, void* d, int n) {
       ASSERT_EQ(zvqStatusOk, q4_zvqsCopy_8u(static_cast<const uint8_t*>(s), static_cast<uint8_t*>(d), n));
     }},
    {"ownsCopy_8u_Q4", [](const void* s, void* d, int n) { EXPECT_EQ(d, q4_ownsCopy_8u_Q4(s, d, n)); }},
    {"ownsCopy_8u_repQ4", [](const void* s, void* d, int n) { EXPECT_EQ(d, q4_ownsCopy_8u_repQ4(s, d, n)); }},
};

std::vector<int> smallLengths() {
  std::vector<int> v;
  for (int n = 1; n <= 300; ++n) v.push_back(n);
  return v;
}

const int kLargeLengths[] = {4095, 4096, 4097, 32767, 32768, 32769, 65535, 65537, 0x1fffff, 0x200000, 0x200001};

// Source offsets for a destination offset: congruent, 2 apart and odd apart modulo 4.
std::vector<size_t> sourceOffsets(size_t dstOff) {
  return {dstOff, (dstOff + 2) % 64, (dstOff + 1) % 64, (dstOff + 39) % 64};
}

// Copies n bytes between arenas at the given offsets and checks payload and margins.
void checkCopy(const CopyPath& path, int n, size_t dstOff, size_t srcOff, zt::Arena& src, zt::Arena& dst) {
  src.reset(srcOff);
  dst.reset(dstOff);
  zt::fillPattern(src.data(), size_t(n), unsigned(n + dstOff));
  path.copy(src.data(), dst.data(), n);
  ASSERT_EQ(-1, dst.firstMismatch(src.data())) << path.name << " n=" << n << " dst+" << dstOff << " src+" << srcOff;
  ASSERT_TRUE(dst.marginsIntact()) << path.name << " n=" << n << " dst+" << dstOff << " src+" << srcOff;
}

}  // namespace

TEST(Copy8u, ChecksPointersBeforeLength) {
  uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  zt::Arena dst(8, 0);
  struct Case {
    const uint8_t* s;
    uint8_t* d;
    int len;
    ZvqStatusCode expected;
  } cases[] = {
      {nullptr, nullptr, 0, zvqStatusNullPointer}, {nullptr, dst.data(), 0, zvqStatusNullPointer},
      {nullptr, dst.data(), 8, zvqStatusNullPointer}, {src, nullptr, -1, zvqStatusNullPointer},
      {src, nullptr, 8, zvqStatusNullPointer},     {src, dst.data(), 0, zvqStatusBadSize},
      {src, dst.data(), -1, zvqStatusBadSize},     {src, dst.data(), INT_MIN, zvqStatusBadSize},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, q4_zvqsCopy_8u(c.s, c.d, c.len)) << "len " << c.len;
    EXPECT_TRUE(dst.marginsIntact());
    EXPECT_EQ(zt::kSentinelByte, dst.data()[0]);
  }
}

TEST(CopyElems, ChecksPointersBeforeLength) {
  float fs[4] = {1, 2, 3, 4};
  int is[4] = {1, 2, 3, 4};
  zt::Arena dst(16, 0);
  float* fd = reinterpret_cast<float*>(dst.data());
  int* id = reinterpret_cast<int*>(dst.data());
  struct Case {
    bool nullSrc, nullDst;
    int len;
    ZvqStatusCode expected;
  } cases[] = {
      {true, true, 0, zvqStatusNullPointer},  {true, false, 4, zvqStatusNullPointer},
      {false, true, 0, zvqStatusNullPointer}, {false, true, 4, zvqStatusNullPointer},
      {false, false, 0, zvqStatusBadSize},    {false, false, -5, zvqStatusBadSize},
      {false, false, INT_MIN, zvqStatusBadSize},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, q4_zvqsCopy_32f(c.nullSrc ? nullptr : fs, c.nullDst ? nullptr : fd, c.len));
    EXPECT_EQ(c.expected, q4_zvqsCopy_32s(c.nullSrc ? nullptr : is, c.nullDst ? nullptr : id, c.len));
    EXPECT_TRUE(dst.marginsIntact());
    EXPECT_EQ(zt::kSentinelByte, dst.data()[0]);
  }
}

TEST(Copy8u, SmallLengthsAllOffsets) {
  for (const CopyPath& path : kPaths)
    for (int n : smallLengths())
      for (size_t off = 0; off < 64; ++off)
        for (size_t soff : sourceOffsets(off)) {
          zt::Arena src(size_t(n), soff), dst(size_t(n), off);
          ASSERT_NO_FATAL_FAILURE(checkCopy(path, n, off, soff, src, dst));
        }
}

TEST(Copy8u, LengthsAroundSwitchesAllOffsets) {
  for (const CopyPath& path : kPaths)
    for (int n : kLargeLengths) {
      zt::Arena src(size_t(n), 0), dst(size_t(n), 0);
      for (size_t off = 0; off < 64; ++off) {
        ASSERT_NO_FATAL_FAILURE(checkCopy(path, n, off, (off * 7 + 3) % 64, src, dst));
        if (n <= 65537) {
          ASSERT_NO_FATAL_FAILURE(checkCopy(path, n, off, (off + 1) % 64, src, dst));
        }
      }
    }
}

// Source and destination right against an inaccessible page, after the end and before the start:
// any access outside the n bytes faults.
TEST(Copy8u, StaysInsideGuardPages) {
  std::vector<int> lens = smallLengths();
  lens.insert(lens.end(), {32767, 32768, 32769});
  for (const CopyPath& path : kPaths)
    for (int n : lens)
      for (zt::Guard where : {zt::Guard::After, zt::Guard::Before}) {
        zt::GuardPage src(size_t(n), where), dst(size_t(n), where);
        auto* s = static_cast<uint8_t*>(src.data());
        zt::fillPattern(s, size_t(n), unsigned(n));
        path.copy(s, dst.data(), n);
        ASSERT_EQ(0, std::memcmp(s, dst.data(), size_t(n))) << path.name << " n=" << n;
      }
}

// The string-move kernel hands copies whose destination is a few bytes past the source modulo
// the page to the vector kernel, and aligns the destination of the others first: every page
// distance and start offset copies exactly n bytes.
TEST(Copy8u, StringMoveAtEveryNearPageDistance) {
  const int lens[] = {1, 63, 64, 127, 128, 129, 300, 32768, 40000};
  for (int n : lens)
    for (size_t srcOff : {size_t(0), size_t(5), size_t(4090)})
      for (size_t dist = 0; dist <= 130; ++dist) {
        const size_t dstOff = (srcOff + dist) % 4096;
        zt::GuardPage src(size_t(n), zt::Guard::Before, srcOff), dst(size_t(n) + 64, zt::Guard::Before, dstOff);
        auto* s = static_cast<uint8_t*>(src.data());
        auto* d = static_cast<uint8_t*>(dst.data());
        zt::fillPattern(s, size_t(n), unsigned(dist));
        std::memset(d, zt::kSentinelByte, size_t(n) + 64);
        ASSERT_EQ(d, q4_ownsCopy_8u_repQ4(s, d, n));
        ASSERT_EQ(0, std::memcmp(s, d, size_t(n))) << "n=" << n << " src+" << srcOff << " distance " << dist;
        for (size_t i = size_t(n); i < size_t(n) + 64; ++i)
          ASSERT_EQ(zt::kSentinelByte, d[i]) << "n=" << n << " src+" << srcOff << " distance " << dist;
      }
}

TEST(CopyElems, CopiesExactElementsAroundSwitch) {
  // 8192 elements are the 32 KiB at which the byte copy changes kernel.
  const int lens[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 100, 8191, 8192, 8193};
  for (int n : lens)
    for (size_t off = 0; off < 64; off += 4) {
      zt::Arena src(size_t(n) * 4, (off * 5) % 64 & ~size_t(3)), dst(size_t(n) * 4, off);
      zt::fillPattern(src.data(), size_t(n) * 4, unsigned(n));
      ASSERT_EQ(zvqStatusOk, q4_zvqsCopy_32f(reinterpret_cast<const float*>(src.data()),
                                             reinterpret_cast<float*>(dst.data()), n));
      ASSERT_EQ(-1, dst.firstMismatch(src.data())) << "32f n=" << n << " off " << off;
      ASSERT_TRUE(dst.marginsIntact());
      std::memset(dst.data(), zt::kSentinelByte, size_t(n) * 4);
      ASSERT_EQ(zvqStatusOk, q4_zvqsCopy_32s(reinterpret_cast<const int*>(src.data()),
                                             reinterpret_cast<int*>(dst.data()), n));
      ASSERT_EQ(-1, dst.firstMismatch(src.data())) << "32s n=" << n << " off " << off;
      ASSERT_TRUE(dst.marginsIntact());
    }
}

// 0x20000000 elements are 2^31 bytes: one chunk of 0x1ffffff8 elements, then 8 more. The
// untouched pages of both mappings read as zero, so only the written pages take memory.
TEST(CopyElems, LengthBeyondInt32BytesCopiesInChunks) {
  constexpr int kLen = 0x20000000;
  constexpr size_t kBytes = size_t(kLen) * 4;
  constexpr size_t kChunkBytes = 0x7fffffe0;
  std::unique_ptr<zt::GuardPage> src, dst;
  try {
    src = std::make_unique<zt::GuardPage>(kBytes);
    dst = std::make_unique<zt::GuardPage>(kBytes);
  } catch (const std::exception&) {
    GTEST_SKIP() << "cannot map 2 x 2 GiB";
  }
  auto* s = static_cast<uint8_t*>(src->data());
  auto* d = static_cast<uint8_t*>(dst->data());
  madvise(s, kBytes, MADV_HUGEPAGE);  // fewer page faults; the copy still takes a moment
  madvise(d, kBytes, MADV_HUGEPAGE);
  // Marked regions: the start, a page in the middle, and 8 KiB around the chunk boundary, which
  // is also the end (the last 8 elements are the second call).
  const size_t marks[][2] = {{0, 4096}, {kBytes / 2, 4096}, {kChunkBytes - 8192 + 32, 8192}};
  for (const auto& m : marks) zt::fillPattern(s + m[0], m[1], unsigned(m[0] % 251));
  // Stale bytes in the destination where the source reads as zero.
  const size_t stale[] = {4096, size_t(3) << 28, kChunkBytes - 65536};
  for (size_t at : stale) std::memset(d + at, zt::kSentinelByte, 4096);
  ASSERT_EQ(zvqStatusOk, q4_zvqsCopy_32f(reinterpret_cast<const float*>(s), reinterpret_cast<float*>(d), kLen));
  for (const auto& m : marks) EXPECT_EQ(0, std::memcmp(s + m[0], d + m[0], m[1])) << "at " << m[0];
  static const uint8_t zeros[4096] = {};
  for (size_t at : stale) EXPECT_EQ(0, std::memcmp(zeros, d + at, 4096)) << "at " << at;
}
