// Byte and element copy: AVX2 kernel below 32 KiB, the processor's string move from 32 KiB.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "vector/zvqs.h"

namespace {

constexpr int kStringMoveFrom = 0x8000;            // byte count from which the string move runs
constexpr int kMaxDirectElems = 0x1fffffff;         // len * 4 still fits int32
constexpr int64_t kChunkElems = 0x1ffffff8;         // 0x7fffffe0 bytes per chunk

inline __m256i load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

template <class W>
inline void moveWord(const uint8_t* s, uint8_t* d) {
  W w;
  std::memcpy(&w, s, sizeof w);
  std::memcpy(d, &w, sizeof w);
}

// n < 64 bytes: a head and a tail piece of the largest width that fits; they may overlap.
inline void copySmall(const uint8_t* s, uint8_t* d, size_t n) {
  if (n >= 32) {
    const __m256i a = load32(s), b = load32(s + n - 32);
    store32(d, a);
    store32(d + n - 32, b);
  } else if (n >= 16) {
    const __m128i a = load16(s), b = load16(s + n - 16);
    store16(d, a);
    store16(d + n - 16, b);
  } else if (n >= 8) {
    moveWord<uint64_t>(s + n - 8, d + n - 8);
    moveWord<uint64_t>(s, d);
  } else if (n >= 4) {
    moveWord<uint32_t>(s + n - 4, d + n - 4);
    moveWord<uint32_t>(s, d);
  } else if (n >= 2) {
    moveWord<uint16_t>(s + n - 2, d + n - 2);
    moveWord<uint16_t>(s, d);
  } else if (n == 1) {
    *d = *s;
  }
}

}  // namespace

void* q4_ownsCopy_8u_Q4(const void* pSrc, void* pDst, int len) {
  const auto* s = static_cast<const uint8_t*>(pSrc);
  auto* d = static_cast<uint8_t*>(pDst);
  size_t n = static_cast<size_t>(len);
  if (n < 64) {
    copySmall(s, d, n);
    return pDst;
  }
  if (n <= 128) {
    const __m256i a = load32(s), b = load32(s + 32), c = load32(s + n - 64), e = load32(s + n - 32);
    store32(d, a);
    store32(d + 32, b);
    store32(d + n - 64, c);
    store32(d + n - 32, e);
    return pDst;
  }
  // The last 128 bytes are loaded up front and stored at the end over the loop's last block.
  const __m256i t0 = load32(s + n - 128), t1 = load32(s + n - 96), t2 = load32(s + n - 64),
                t3 = load32(s + n - 32);
  uint8_t* const tail = d + n - 128;
  // One unaligned head store, then 128-byte blocks with 32-byte aligned stores.
  store32(d, load32(s));
  const size_t skip = 32 - (reinterpret_cast<uintptr_t>(d) & 31);
  s += skip;
  d += skip;
  n -= skip;
  while (n > 128) {
    const __m256i a = load32(s), b = load32(s + 32), c = load32(s + 64), e = load32(s + 96);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + 32), b);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + 64), c);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + 96), e);
    s += 128;
    d += 128;
    n -= 128;
  }
  store32(tail, t0);
  store32(tail + 32, t1);
  store32(tail + 64, t2);
  store32(tail + 96, t3);
  return pDst;
}

void* q4_ownsCopy_8u_repQ4(const void* pSrc, void* pDst, int len) {
  // The fast-string move drops to a twentieth of its speed when the destination lies a few bytes
  // past the source modulo the page size (its overlap check looks at page offsets only); such
  // copies take the vector kernel.
  const uintptr_t ahead = (reinterpret_cast<uintptr_t>(pDst) - reinterpret_cast<uintptr_t>(pSrc)) & 4095;
  if (ahead != 0 && ahead < 64) return q4_ownsCopy_8u_Q4(pSrc, pDst, len);
  const auto* s = static_cast<const uint8_t*>(pSrc);
  auto* d = static_cast<uint8_t*>(pDst);
  size_t n = static_cast<size_t>(len);
  const size_t mis = reinterpret_cast<uintptr_t>(d) & 63;
  if (n >= 128 && mis != 0) {  // a vector head brings the destination to a 64-byte boundary
    const __m256i a = load32(s), b = load32(s + 32);
    store32(d, a);
    store32(d + 32, b);
    s += 64 - mis;
    d += 64 - mis;
    n -= 64 - mis;
  }
  // One byte move serves every relative alignment: the hardware moves whole lines.
  asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  return pDst;
}

ZvqStatusCode q4_zvqsCopy_8u(const uint8_t* pSrc, uint8_t* pDst, int len) {
  if (pSrc == nullptr) return zvqStatusNullPointer;
  if (pDst == nullptr) return zvqStatusNullPointer;
  if (len < 1) return zvqStatusBadSize;
  if (len >= kStringMoveFrom)
    q4_ownsCopy_8u_repQ4(pSrc, pDst, len);
  else
    q4_ownsCopy_8u_Q4(pSrc, pDst, len);
  return zvqStatusOk;
}

namespace {

// Copies len 4-byte elements through the byte copy, in chunks whose byte count fits int32.
template <class T>
ZvqStatusCode copyElems4(const T* pSrc, T* pDst, int len) {
  static_assert(sizeof(T) == 4);
  if (pSrc == nullptr) return zvqStatusNullPointer;
  if (pDst == nullptr) return zvqStatusNullPointer;
  if (len < 1) return zvqStatusBadSize;
  const auto* s = reinterpret_cast<const uint8_t*>(pSrc);
  auto* d = reinterpret_cast<uint8_t*>(pDst);
  if (len <= kMaxDirectElems) return q4_zvqsCopy_8u(s, d, len * 4);
  const int64_t chunks = (static_cast<int64_t>(len) - 8) / kChunkElems;
  for (int64_t c = 0; c < chunks; ++c) {
    q4_zvqsCopy_8u(s, d, static_cast<int>(kChunkElems * 4));
    s += kChunkElems * 4;
    d += kChunkElems * 4;
  }
  const int64_t rest = static_cast<int64_t>(len) - chunks * kChunkElems;
  if (rest > 0) q4_zvqsCopy_8u(s, d, static_cast<int>(rest * 4));
  return zvqStatusOk;
}

}  // namespace

ZvqStatusCode q4_zvqsCopy_32f(const float* pSrc, float* pDst, int len) { return copyElems4(pSrc, pDst, len); }

ZvqStatusCode q4_zvqsCopy_32s(const int* pSrc, int* pDst, int len) { return copyElems4(pSrc, pDst, len); }
