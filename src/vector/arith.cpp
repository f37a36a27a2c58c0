// Element-wise float32 arithmetic: multiply by a constant, add in place.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "vector/zvqs.h"

namespace {

// Scalar access that is also valid for arrays off float boundaries.
inline float ld(const float* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void st(float* p, float v) { std::memcpy(p, &v, sizeof v); }

// dst[i] = op(a[i], b[i]) for i < len; from 16 elements with a 4-byte aligned destination, single
// elements up to its 32-byte boundary, then 16 per step in 8-lane vectors, then single elements.
// b == nullptr means the scalar `k` for every element. Each result depends only on its operands,
// so the split changes no bits.
template <class VecOp, class ScalarOp>
inline void elementwise(const float* a, const float* b, float k, float* dst, int len, VecOp vop,
                        ScalarOp sop) {
  int i = 0;
  auto one = [&](int j) { st(dst + j, sop(ld(a + j), b ? ld(b + j) : k)); };
  if (len >= 16 && (reinterpret_cast<uintptr_t>(dst) & 3) == 0) {
    const int head = static_cast<int>(((32 - (reinterpret_cast<uintptr_t>(dst) & 31)) & 31) / 4);
    for (; i < head; ++i) one(i);
    const __m256 kv = _mm256_set1_ps(k);
    for (; i + 16 <= len; i += 16) {
      const __m256 a0 = _mm256_loadu_ps(a + i), a1 = _mm256_loadu_ps(a + i + 8);
      const __m256 b0 = b ? _mm256_loadu_ps(b + i) : kv, b1 = b ? _mm256_loadu_ps(b + i + 8) : kv;
      _mm256_store_ps(dst + i, vop(a0, b0));
      _mm256_store_ps(dst + i + 8, vop(a1, b1));
    }
  }
  for (; i < len; ++i) one(i);
}

void mulConst(const float* src, float val, float* dst, int len) {
  elementwise(
      src, nullptr, val, dst, len, [](__m256 x, __m256 c) { return _mm256_mul_ps(c, x); },
      [](float x, float c) { return c * x; });
}

}  // namespace

ZvqStatusCode q4_zvqsMulC_32f(const float* pSrc, float val, float* pDst, int len) {
  if (pSrc == nullptr) return zvqStatusNullPointer;
  if (pDst == nullptr) return zvqStatusNullPointer;
  if (len <= 0) return zvqStatusBadSize;
  if (val == 1.0f) return q4_zvqsCopy_32f(pSrc, pDst, len);
  if (val == 0.0f) return q4_zvqsZero_32f(pDst, len);  // also for -0.0; inf and NaN sources give +0.0
  mulConst(pSrc, val, pDst, len);
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqsMulC_32f_I(float val, float* pSrcDst, int len) {
  if (pSrcDst == nullptr) return zvqStatusNullPointer;
  if (len <= 0) return zvqStatusBadSize;
  if (val == 1.0f) return zvqStatusOk;
  if (val == 0.0f) return q4_zvqsZero_32f(pSrcDst, len);
  mulConst(pSrcDst, val, pSrcDst, len);
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqsAdd_32f_I(const float* pSrc, float* pSrcDst, int len) {
  if (pSrc == nullptr) return zvqStatusNullPointer;
  if (pSrcDst == nullptr) return zvqStatusNullPointer;
  if (len <= 0) return zvqStatusBadSize;
  elementwise(
      pSrc, pSrcDst, 0.0f, pSrcDst, len, [](__m256 x, __m256 y) { return _mm256_add_ps(x, y); },
      [](float x, float y) { return x + y; });
  return zvqStatusOk;
}
