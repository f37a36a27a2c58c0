// Two-dimensional region copy of the resize drivers and the strided block copy under it: small
// rows in pieces, cached rows with aligned stores, and large copies (against the largest cache)
// with non-temporal stores.
#include <cpuid.h>
#include <immintrin.h>

#include <cstring>

#include "volume/resize/resize.h"
#include "zvqcore.h"

namespace {

// ---- largest cache from the processor's identification ----

// Size code of a descriptor: (code >> 4) * 2^((code & 15) + 18) bytes.
constexpr int decodeSizeCode(uint8_t code) { return (code >> 4) << ((code & 15) + 18); }

struct CacheDesc {
  uint8_t descriptor;
  uint8_t sizeCode;
};

// Leaf-2 descriptors of second- and third-level caches of 512 KiB or more, largest first, so
// that the first match is the largest listed cache; ended by descriptor 0.
constexpr CacheDesc tblCacheDesc[] = {
    {0xec, 0xc3},                                                                // 24 MiB
    {0xeb, 0x93},                                                                // 18 MiB
    {0x4d, 0x16},                                                                // 16 MiB
    {0x4c, 0x34}, {0xea, 0x34},                                                  // 12 MiB
    {0x47, 0x15}, {0x4b, 0x15}, {0xe4, 0x15},                                    // 8 MiB
    {0x4a, 0x33}, {0x4e, 0x33}, {0xde, 0x33},                                    // 6 MiB
    {0x29, 0x14}, {0x46, 0x14}, {0x49, 0x14}, {0xd8, 0x14}, {0xe3, 0x14},        // 4 MiB
    {0x48, 0x32}, {0xdd, 0x32},                                                  // 3 MiB
    {0x25, 0x13}, {0x45, 0x13}, {0x7d, 0x13}, {0x85, 0x13}, {0xd2, 0x13},
    {0xd7, 0x13}, {0xe2, 0x13},                                                  // 2 MiB
    {0xdc, 0x31},                                                                // 1.5 MiB
    {0x23, 0x12}, {0x44, 0x12}, {0x78, 0x12}, {0x7c, 0x12}, {0x84, 0x12},
    {0x87, 0x12}, {0xd1, 0x12}, {0xd6, 0x12},                                    // 1 MiB
    {0x22, 0x11}, {0x3e, 0x11}, {0x43, 0x11}, {0x7b, 0x11}, {0x7f, 0x11},
    {0x80, 0x11}, {0x83, 0x11}, {0x86, 0x11}, {0xd0, 0x11},                      // 512 KiB
    {0x00, 0x00},
};

constexpr bool tableIsOrdered() {
  for (size_t i = 1; tblCacheDesc[i].descriptor != 0; ++i)
    if (decodeSizeCode(tblCacheDesc[i].sizeCode) > decodeSizeCode(tblCacheDesc[i - 1].sizeCode))
      return false;
  return true;
}
static_assert(tableIsOrdered(), "the descriptor table must run from the largest cache down");
static_assert(decodeSizeCode(0x11) == 512 * 1024 && decodeSizeCode(0xc3) == 24 * 1024 * 1024);

// Leaf-0 vendor words of the maker whose leaf-2 descriptors the table lists.
constexpr unsigned kVendorEbx = 0x756e6547u, kVendorEdx = 0x49656e69u, kVendorEcx = 0x6c65746eu;

// Largest data or unified cache from the deterministic cache parameters (leaf 4); 0 if none.
int leaf4LargestCache() {
  long best = 0;
  for (unsigned sub = 0; sub < 32; ++sub) {
    unsigned a, b, c, d;
    __cpuid_count(4, sub, a, b, c, d);
    const unsigned type = a & 0x1f;
    if (type == 0) break;
    if (type == 2) continue;  // instruction cache
    const long ways = ((b >> 22) & 0x3ff) + 1, parts = ((b >> 12) & 0x3ff) + 1;
    const long line = (b & 0xfff) + 1, sets = static_cast<long>(c) + 1;
    const long size = ways * parts * line * sets;
    if (size > best) best = size;
  }
  return best > 0x7fffffffL ? 0x7fffffff : static_cast<int>(best);
}

int coreLargestCache() {
  int size = 0;
  return (zvqGetMaxCacheSizeB(&size) == 0 && size > 0) ? size : 0;
}

// ---- row kernels ----

inline void copy32u(const uint8_t* s, uint8_t* d) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
}
inline void copy32a(const uint8_t* s, uint8_t* d) {  // destination 32-byte aligned
  _mm256_store_si256(reinterpret_cast<__m256i*>(d),
                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
}
inline void copy32nt(const uint8_t* s, uint8_t* d) {  // destination 32-byte aligned
  _mm256_stream_si256(reinterpret_cast<__m256i*>(d),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
}

// Rows under 64 bytes: 32, 16, 8 and 4-byte pieces by the bits of n, then the last bytes singly.
inline void copySmallRow(const uint8_t* s, uint8_t* d, ptrdiff_t n) {
  ptrdiff_t o = 0;
  if (n & 32) {
    copy32u(s, d);
    o = 32;
  }
  if (n & 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + o),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + o)));
    o += 16;
  }
  if (n & 8) {
    std::memcpy(d + o, s + o, 8);
    o += 8;
  }
  if (n & 4) {
    std::memcpy(d + o, s + o, 4);
    o += 4;
  }
  for (ptrdiff_t k = n - 1; k >= o; --k) d[k] = s[k];
}

// Rows of 64 bytes or more through the cache, with aligned stores. When the destination lies
// just ahead of the source modulo 4 KiB, loads would wait on unrelated stores, so such rows run
// from the end backward.
inline void copyCachedRow(const uint8_t* s, uint8_t* d, ptrdiff_t n) {
  const ptrdiff_t mis = static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(d) & 31);
  if (mis != 0) {
    copy32u(s, d);
    s += 32 - mis;
    d += 32 - mis;
    n -= 32 - mis;
  }
  const ptrdiff_t m = static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(s) & 4095) -
                      static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(d) & 4095);
  if (m >= 3936 || (m >= -160 && m <= -1)) {
    if (n & 31) {
      copy32u(s + n - 32, d + n - 32);
      n &= ~ptrdiff_t{31};
    }
    while (n >= 128) {
      n -= 128;
      copy32a(s + n + 96, d + n + 96);
      copy32a(s + n + 64, d + n + 64);
      copy32a(s + n + 32, d + n + 32);
      copy32a(s + n, d + n);
    }
    while (n >= 32) {
      n -= 32;
      copy32a(s + n, d + n);
    }
    return;
  }
  ptrdiff_t o = 0;
  for (; o + 128 <= n; o += 128) {
    copy32a(s + o, d + o);
    copy32a(s + o + 32, d + o + 32);
    copy32a(s + o + 64, d + o + 64);
    copy32a(s + o + 96, d + o + 96);
  }
  for (; o + 32 <= n; o += 32) copy32a(s + o, d + o);
  if (o < n) copy32u(s + n - 32, d + n - 32);
}

// Reads one byte of every 64 so that a source block is in the cache before it is streamed.
inline void touchForward(const uint8_t* s, ptrdiff_t n) {
  unsigned acc = 0;
  for (ptrdiff_t k = 0; k < n; k += 64) acc += s[k];
  asm volatile("" ::"r"(acc));
}
inline void touchBackward(const uint8_t* s, ptrdiff_t n) {
  unsigned acc = 0;
  for (ptrdiff_t k = n - 1; k >= 0; k -= 64) acc += s[k];
  asm volatile("" ::"r"(acc));
}

constexpr ptrdiff_t kTouchBlock = 262144;

// One row with non-temporal stores; the caller fences after the last row.
inline void copyStreamRow(const uint8_t* s, uint8_t* d, ptrdiff_t n) {
  while (n > 0 && (reinterpret_cast<uintptr_t>(d) & 31) != 0) {
    *d++ = *s++;
    --n;
  }
  while (n >= kTouchBlock) {
    touchForward(s, kTouchBlock);
    for (ptrdiff_t o = 0; o < kTouchBlock; o += 128) {
      copy32nt(s + o, d + o);
      copy32nt(s + o + 32, d + o + 32);
      copy32nt(s + o + 64, d + o + 64);
      copy32nt(s + o + 96, d + o + 96);
    }
    s += kTouchBlock;
    d += kTouchBlock;
    n -= kTouchBlock;
  }
  touchBackward(s, n);
  ptrdiff_t o = 0;
  for (; o + 32 <= n; o += 32) copy32nt(s + o, d + o);
  if (o + 16 <= n) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + o),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + o)));
    o += 16;
  }
  for (; o < n; ++o) d[o] = s[o];
}

}  // namespace

int ownCopyDescriptorSize(uint8_t descriptor) {
  for (const CacheDesc* e = tblCacheDesc; e->descriptor != 0; ++e)
    if (e->descriptor == descriptor) return decodeSizeCode(e->sizeCode);
  return 0;
}

int ownCopyLargestCache() {
  unsigned a, b, c, d;
  if (__get_cpuid(0, &a, &b, &c, &d) == 0) return coreLargestCache();
  const unsigned maxLeaf = a;
  // Other makers list no descriptors in leaf 2: their largest cache comes from the core layer.
  if (!(b == kVendorEbx && d == kVendorEdx && c == kVendorEcx)) return coreLargestCache();
  if (maxLeaf < 2) return 0;
  __cpuid(2, a, b, c, d);
  if ((a & 0xff) != 1) return 0;
  const unsigned regs[4] = {a, b, c, d};
  bool present[256] = {};
  bool anyDescriptor = false;
  for (int r = 0; r < 4; ++r) {
    if (regs[r] & 0x80000000u) continue;
    for (int k = (r == 0 ? 1 : 0); k < 4; ++k) {
      const uint8_t v = static_cast<uint8_t>(regs[r] >> (8 * k));
      present[v] = true;
      if (v != 0 && v != 0xff) anyDescriptor = true;
    }
  }
  for (const CacheDesc* e = tblCacheDesc; e->descriptor != 0; ++e)
    if (present[e->descriptor]) return decodeSizeCode(e->sizeCode);
  // 0xff (or no descriptor at all) sends the caller to the deterministic cache parameters.
  if (present[0xff] || !anyDescriptor) {
    const int size = maxLeaf >= 4 ? leaf4LargestCache() : 0;
    return size > 0 ? size : coreLargestCache();
  }
  return 0;
}

ownCopyPath ownCopySelectPath(int64_t w, int h, int srcStep, int dstStep, int (*probe)(),
                              bool* merged) {
  *merged = false;
  if (w > INT32_MAX) return ownCopyPath::NonTemporal;
  const int64_t total = w * h;
  if (total > INT32_MAX) return ownCopyPath::NonTemporal;
  int64_t rowBytes = w;
  if (srcStep == w && dstStep == w) {
    *merged = true;
    rowBytes = total;
  }
  if (rowBytes < 64) return ownCopyPath::Small;
  if (total >= 1048576) {
    const int cache = probe();
    if (cache > 0 && total >= (cache >> 1)) return ownCopyPath::NonTemporal;
  }
  return ownCopyPath::Cached;
}

void ownCopyRows(ownCopyPath path, const uint8_t* pSrc, ptrdiff_t srcStep, uint8_t* pDst,
                 ptrdiff_t dstStep, ptrdiff_t w, ptrdiff_t h) {
  switch (path) {
    case ownCopyPath::Small:
      for (ptrdiff_t r = 0; r < h; ++r) copySmallRow(pSrc + r * srcStep, pDst + r * dstStep, w);
      break;
    case ownCopyPath::Cached:
      for (ptrdiff_t r = 0; r < h; ++r) copyCachedRow(pSrc + r * srcStep, pDst + r * dstStep, w);
      break;
    case ownCopyPath::NonTemporal:
      for (ptrdiff_t r = 0; r < h; ++r) copyStreamRow(pSrc + r * srcStep, pDst + r * dstStep, w);
      _mm_sfence();
      break;
  }
}

void ownCopyBlock(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, int64_t w,
                  int h) {
  bool merged = false;
  const ownCopyPath path = ownCopySelectPath(w, h, srcStep, dstStep, ownCopyLargestCache, &merged);
  if (merged)
    ownCopyRows(path, pSrc, 0, pDst, 0, static_cast<ptrdiff_t>(w) * h, 1);
  else
    ownCopyRows(path, pSrc, srcStep, pDst, dstStep, static_cast<ptrdiff_t>(w), h);
}

void q4_owniCopy8uas(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, int w,
                     int h) {
  ownCopyBlock(pSrc, srcStep, pDst, dstStep, w, h);
}

namespace {

template <class T>
ZvqStatusCode copyRegion(const T* pSrc, int srcStep, T* pDst, int dstStep, ZvqiImageSize roi) {
  if (pSrc == nullptr || pDst == nullptr) return zvqStatusNullPointer;
  if (roi.width <= 0 || roi.height <= 0) return zvqStatusBadSize;
  ownCopyBlock(reinterpret_cast<const uint8_t*>(pSrc), srcStep, reinterpret_cast<uint8_t*>(pDst),
               dstStep, static_cast<int64_t>(roi.width) * static_cast<int64_t>(sizeof(T)),
               roi.height);
  return zvqStatusOk;
}

}  // namespace

ZvqStatusCode q4_zvqiCopy_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                 ZvqiImageSize roiSize) {
  return copyRegion(pSrc, srcStep, pDst, dstStep, roiSize);
}

ZvqStatusCode q4_zvqiCopy_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                  ZvqiImageSize roiSize) {
  return copyRegion(pSrc, srcStep, pDst, dstStep, roiSize);
}

ZvqStatusCode q4_zvqiCopy_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                  ZvqiImageSize roiSize) {
  return q4_zvqiCopy_16s_C1R(reinterpret_cast<const int16_t*>(pSrc), srcStep,
                             reinterpret_cast<int16_t*>(pDst), dstStep, roiSize);
}

ZvqStatusCode q4_zvqiCopy_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                  ZvqiImageSize roiSize) {
  return copyRegion(pSrc, srcStep, pDst, dstStep, roiSize);
}
