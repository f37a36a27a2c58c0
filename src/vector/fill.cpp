// Zero and value fills: ordinary 32-byte stores, non-temporal stores for fills above 2 MiB that
// are also larger than the largest cache.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "vector/zvqs.h"
#include "zvqcore.h"

namespace {

constexpr size_t kSmallFill = 256;      // below: head and tail pieces only
constexpr size_t kBlockedFill = 32768;  // below: 256-byte blocks; from here: 128-byte blocks
constexpr int kCachedFillMax = 0x200000;  // 2 MiB: larger zero fills may bypass the caches

inline void storeu32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline void storea32(uint8_t* p, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }

template <class W>
inline void storeWord(uint8_t* p, W w) {
  std::memcpy(p, &w, sizeof w);
}

// The fills below take a 32-byte pattern that repeats with the element size and store only at
// offsets from the destination that are multiples of it, so every element gets the whole value.

// n < 256 bytes: head and tail pieces of the largest width that fits; they may overlap.
inline void fillSmall(uint8_t* d, size_t n, __m256i v) {
  if (n >= 128) {
    storeu32(d, v);
    storeu32(d + 32, v);
    storeu32(d + 64, v);
    storeu32(d + 96, v);
    storeu32(d + n - 128, v);
    storeu32(d + n - 96, v);
    storeu32(d + n - 64, v);
    storeu32(d + n - 32, v);
  } else if (n >= 64) {
    storeu32(d, v);
    storeu32(d + 32, v);
    storeu32(d + n - 64, v);
    storeu32(d + n - 32, v);
  } else if (n >= 32) {
    storeu32(d, v);
    storeu32(d + n - 32, v);
  } else if (n >= 16) {
    const __m128i h = _mm256_castsi256_si128(v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), h);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), h);
  } else if (n >= 8) {
    const uint64_t w = static_cast<uint64_t>(_mm256_extract_epi64(v, 0));
    storeWord(d, w);
    storeWord(d + n - 8, w);
  } else if (n >= 4) {
    const uint32_t w = static_cast<uint32_t>(_mm256_extract_epi32(v, 0));
    storeWord(d, w);
    storeWord(d + n - 4, w);
  } else if (n >= 2) {
    const uint16_t w = static_cast<uint16_t>(_mm256_extract_epi16(v, 0));
    storeWord(d, w);
    storeWord(d + n - 2, w);
  } else if (n == 1) {
    *d = static_cast<uint8_t>(_mm256_extract_epi8(v, 0));
  }
}

// Any n > 0 with ordinary stores.
void fillBytes(uint8_t* d, size_t n, __m256i v) {
  if (n < kSmallFill) {
    fillSmall(d, n, v);
    return;
  }
  // One unaligned head store, then 32-byte aligned stores from the next boundary.
  uint8_t* const end = d + n;
  storeu32(d, v);
  d += 32 - (reinterpret_cast<uintptr_t>(d) & 31);
  n = static_cast<size_t>(end - d);
  if (n < kBlockedFill) {
    for (; n >= 256; n -= 256, d += 256)
      for (int k = 0; k < 256; k += 32) storea32(d + k, v);
    fillSmall(d, n, v);
    return;
  }
  for (; n >= 128; n -= 128, d += 128) {
    storea32(d, v);
    storea32(d + 32, v);
    storea32(d + 64, v);
    storea32(d + 96, v);
  }
  if (n > 0) {  // the last 128 bytes, over the end of the loop's last block
    storeu32(end - 128, v);
    storeu32(end - 96, v);
    storeu32(end - 64, v);
    storeu32(end - 32, v);
  }
}

// n > 2 MiB zero bytes with non-temporal stores, then a store fence.
void zeroStreaming(uint8_t* d, size_t n) {
  const __m256i z = _mm256_setzero_si256();
  const size_t mis = reinterpret_cast<uintptr_t>(d) & 63;
  if (mis != 0) {  // ordinary stores up to the next 64-byte boundary
    storeu32(d, z);
    storeu32(d + 32, z);
    d += 64 - mis;
    n -= 64 - mis;
  }
  for (; n >= 64; n -= 64, d += 64) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(d), z);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(d + 32), z);
  }
  if (n & 32) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(d), z);
    d += 32;
  }
  if (n & 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(z));
    d += 16;
  }
  if (n & 8) {
    storeWord<uint64_t>(d, 0);
    d += 8;
  }
  if (n & 4) {
    storeWord<uint32_t>(d, 0);
    d += 4;
  }
  if (n & 2) {
    storeWord<uint16_t>(d, 0);
    d += 2;
  }
  if (n & 1) *d = 0;
  _mm_sfence();
}

// len elements of T (len > 0): the fast fill when pDst is aligned to T, element by element
// otherwise.
template <class T>
void setElems(T val, void* pDst, int len, __m256i pattern) {
  auto* d = static_cast<uint8_t*>(pDst);
  if (reinterpret_cast<uintptr_t>(d) % sizeof(T) != 0) {
    for (int i = 0; i < len; ++i) storeWord(d + size_t(i) * sizeof(T), val);
    return;
  }
  fillBytes(d, static_cast<size_t>(len) * sizeof(T), pattern);
}

// Zero fill of len elements of elemBytes each, with the 64-bit byte count checked against int32.
ZvqStatusCode zeroElems(void* pDst, int len, int64_t elemBytes) {
  if (pDst == nullptr) return zvqStatusNullPointer;
  if (len <= 0) return zvqStatusBadSize;
  const int64_t bytes = static_cast<int64_t>(len) * elemBytes;
  if (bytes > INT32_MAX) return zvqStatusBadSize;
  if (bytes <= kCachedFillMax)
    q4_ownsZero_8u_Q4(pDst, static_cast<int>(bytes));
  else
    q4_ownsZero_8u(pDst, static_cast<int>(bytes));
  return zvqStatusOk;
}

}  // namespace

void* q4_ownsZero_8u_Q4(void* pDst, int len) {
  fillBytes(static_cast<uint8_t*>(pDst), static_cast<size_t>(len), _mm256_setzero_si256());
  return pDst;
}

void* q4_ownsZero_8u(void* pDst, int len) {
  if (len <= kCachedFillMax) return q4_ownsZero_8u_Q4(pDst, len);
  int cache = 0;
  if (zvqGetMaxCacheSizeB(&cache) != 0 || cache <= 0 || len <= cache) return q4_ownsZero_8u_Q4(pDst, len);
  zeroStreaming(static_cast<uint8_t*>(pDst), static_cast<size_t>(len));
  return pDst;
}

void q4_ownsSet_8u_Q4(uint8_t val, void* pDst, int len) {
  fillBytes(static_cast<uint8_t*>(pDst), static_cast<size_t>(len), _mm256_set1_epi8(static_cast<char>(val)));
}

void q4_ownsSet_16u_Q4(uint16_t val, void* pDst, int len) {
  setElems(val, pDst, len, _mm256_set1_epi16(static_cast<short>(val)));
}

void q4_ownsSet_32s_Q4(int val, void* pDst, int len) { setElems(val, pDst, len, _mm256_set1_epi32(val)); }

ZvqStatusCode q4_zvqsZero_16s(int16_t* pDst, int len) { return zeroElems(pDst, len, 2); }

ZvqStatusCode q4_zvqsZero_32f(float* pDst, int len) { return zeroElems(pDst, len, 4); }
