// Surface normals at hit points: flat (copied per triangle) and smooth (blended vertex normals).
// A negative triangle index gives the zero normal and reads nothing.
#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "raytrace/shading.h"
#include "raytrace/shading_simd.h"

using zvqr_shade::aligned16;

namespace {

// Below this squared length a blended normal counts as vanishing.
constexpr float kTinyNorm2 = std::bit_cast<float>(0x34000000u);

// The three normal floats of triangle or vertex index `index`, as raw bits.
inline void normalBits(const float* pNormals, int index, uint32_t out[3]) {
  // The 64-bit product matters for large meshes: index 800,000,000 needs offset 2,400,000,000,
  // beyond the range of a 32-bit int. The index must not be negative, which callers check first.
  std::memcpy(out, pNormals + 3 * int64_t(index), 3 * sizeof(uint32_t));
}

// Unnormalised blend (u*N0 + v*N1) + w*N2 of one element, w = (1 - u) - v.
struct Blend {
  // The three pointers refer into the caller's vertex normal array and own nothing.
  const float* n0;
  const float* n1;
  const float* n2;
};

// step is the distance in ints between the index entries of neighbouring triangles, of which the
// first three are used. Triangle 5 with step 4 reads entries 20, 21 and 22 and skips 23. tri must
// not be negative.
inline Blend blendOf(const float* pVertNormals, const int* pNormIndex, int tri, int step) {
  const int64_t k = int64_t(tri) * step;
  return {pVertNormals + 3 * int64_t(pNormIndex[k]), pVertNormals + 3 * int64_t(pNormIndex[k + 1]),
          pVertNormals + 3 * int64_t(pNormIndex[k + 2])};
}

// Handles any length and alignment one element at a time, and gives the same bits as
// q4_ownSurfFlatNormal_32f.
void flatNormalLoop(const float* pTriNormals, const int* pHitTri, float* const pSurfNorm[3],
                    ptrdiff_t len) {
  for (ptrdiff_t i = 0; i < len; ++i) {
    uint32_t b[3] = {0, 0, 0};
    if (pHitTri[i] >= 0) normalBits(pTriNormals, pHitTri[i], b);
    for (int c = 0; c < 3; ++c) std::memcpy(pSurfNorm[c] + i, &b[c], sizeof(float));
  }
}

// Normalises with a true square root and division, whereas q4_ownSurfSmoothNormal_32f refines an
// estimate, so the two can differ in the last bits. Weights are not read for a missed element.
void smoothNormalLoop(const float* pVertNormals, const int* pNormIndex, const int* pHitTri,
                      const float* const pWeights[2], float* const pSurfNorm[3], ptrdiff_t len,
                      int step) {
  for (ptrdiff_t i = 0; i < len; ++i) {
    float n[3] = {0.0f, 0.0f, 0.0f};
    const int tri = pHitTri[i];
    if (tri >= 0) {
      const Blend b = blendOf(pVertNormals, pNormIndex, tri, step);
      const float u = pWeights[0][i], v = pWeights[1][i];
      // The third weight is derived, so u, v and w add up to 1 apart from rounding: u = 0.5 and v
      // = 0.25 leave w = 0.25 for the third vertex.
      const float w = (1.0f - u) - v;
      for (int c = 0; c < 3; ++c) n[c] = (u * b.n0[c] + v * b.n1[c]) + w * b.n2[c];
      const float s = (n[0] * n[0] + n[1] * n[1]) + n[2] * n[2];
      // Opposing vertex normals can cancel: (0, 0, 1) and (0, 0, -1) with u = v = 0.5 give s = 0,
      // and the division below would be 0 / 0. Such an element gets the zero normal instead.
      if (s < kTinyNorm2) {
        n[0] = n[1] = n[2] = 0.0f;
      } else {
        const float r = std::sqrt(s);
        for (int c = 0; c < 3; ++c) n[c] = n[c] / r;
      }
    }
    for (int c = 0; c < 3; ++c) pSurfNorm[c][i] = n[c];
  }
}

// Lane pattern of four triangle indices: all negative, all equal and valid, or mixed.
enum class Lanes { AllMissed, Shared, Mixed };

// The movemask gathers the four sign bits, so 0xF means that all indices are negative, whatever
// their values. {-1, -5, -2, -1} is AllMissed, {7, 7, 7, 7} is Shared and {7, 7, -1, 7} is Mixed.
inline Lanes classify(const int* t) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
  if (_mm_movemask_ps(_mm_castsi128_ps(v)) == 0xF) return Lanes::AllMissed;
  if (t[0] >= 0 && t[1] == t[0] && t[2] == t[0] && t[3] == t[0]) return Lanes::Shared;
  return Lanes::Mixed;
}

}  // namespace

// Only whole groups of four are written, so len must be a multiple of four; the entry point sends
// other lengths to flatNormalLoop.
ZvqStatusCode q4_ownSurfFlatNormal_32f(const float* pTriNormals, const int* pHitTri,
                                       float* const pSurfNorm[3], int len) {
  const zvqr_shade::Planes3<float> out(pSurfNorm);
  // Integer moves only, so the normals' bits are copied unchanged.
  const int* normals = reinterpret_cast<const int*>(pTriNormals);
  for (ptrdiff_t i = 0; i + 4 <= len; i += 4) {
    __m128i lanes[3];
    const Lanes kind = classify(pHitTri + i);
    if (kind == Lanes::AllMissed) {
      for (int c = 0; c < 3; ++c) lanes[c] = _mm_setzero_si128();
    } else if (kind == Lanes::Shared) {
      // The shared triangle is read once and each component is spread over the four lanes, which
      // avoids a gather.
      const int* n = normals + 3 * int64_t(pHitTri[i]);
      for (int c = 0; c < 3; ++c) lanes[c] = _mm_set1_epi32(n[c]);
    } else {
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pHitTri + i));
      // Lanes with an index of 0 or more become all ones, which enables them in the gather. The
      // other lanes load nothing and keep the zero of the source operand.
      const __m128i valid = _mm_cmpgt_epi32(t, _mm_set1_epi32(-1));
      // The indices are widened first because the offsets need 64 bits. They count 4-byte
      // elements, hence the gather's scale of 4: triangle 7 gives 21, and adding c to the base
      // pointer reaches elements 21, 22 and 23.
      const __m256i off = _mm256_mul_epi32(_mm256_cvtepi32_epi64(t), _mm256_set1_epi64x(3));
      for (int c = 0; c < 3; ++c)
        lanes[c] = _mm256_mask_i64gather_epi32(_mm_setzero_si128(), normals + c, off, valid, 4);
    }
    for (int c = 0; c < 3; ++c) _mm_storeu_si128(reinterpret_cast<__m128i*>(out[c] + i), lanes[c]);
  }
  return zvqStatusOk;
}

// Like the flat kernel it writes whole groups of four only, so len must be a multiple of four. The
// blend is summed in the same order as in smoothNormalLoop; the two part ways at the
// normalisation.
ZvqStatusCode q4_ownSurfSmoothNormal_32f(const float* pVertNormals, const int* pNormIndex,
                                         const int* pHitTri, const float* const pWeights[2],
                                         float* const normPlanes[3], int len, int step) {
  const zvqr_shade::Planes3<float> pSurfNorm(normPlanes);
  const __m128 tiny = _mm_set1_ps(kTinyNorm2);
  for (ptrdiff_t i = 0; i + 4 <= len; i += 4) {
    const Lanes kind = classify(pHitTri + i);
    if (kind == Lanes::AllMissed) {
      for (int c = 0; c < 3; ++c) _mm_storeu_ps(pSurfNorm[c] + i, _mm_setzero_ps());
      continue;
    }
    // Vertex normals per lane: vn[vertex][component], zeros in missed lanes. A shared triangle
    // is read once; otherwise the valid lanes gather with 64-bit offsets.
    __m128 vn[3][3];
    if (kind == Lanes::Shared) {
      const Blend b = blendOf(pVertNormals, pNormIndex, pHitTri[i], step);
      for (int c = 0; c < 3; ++c) {
        vn[0][c] = _mm_set1_ps(b.n0[c]);
        vn[1][c] = _mm_set1_ps(b.n1[c]);
        vn[2][c] = _mm_set1_ps(b.n2[c]);
      }
    } else {
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pHitTri + i));
      const __m128i valid = _mm_cmpgt_epi32(t, _mm_set1_epi32(-1));
      const __m256i k = _mm256_mul_epi32(_mm256_cvtepi32_epi64(t), _mm256_set1_epi64x(step));
      for (int j = 0; j < 3; ++j) {
        // Two gathers are chained: triangle to vertex index, then vertex index to normal. A missed
        // lane holds index 0 after the first, so the second needs the valid mask again, or it
        // would load the normal of vertex 0.
        const __m128i idx = _mm256_mask_i64gather_epi32(_mm_setzero_si128(), pNormIndex + j, k, valid, 4);
        const __m256i off = _mm256_mul_epi32(_mm256_cvtepi32_epi64(idx), _mm256_set1_epi64x(3));
        for (int c = 0; c < 3; ++c)
          vn[j][c] = _mm256_mask_i64gather_ps(_mm_setzero_ps(), pVertNormals + c, off,
                                              _mm_castsi128_ps(valid), 4);
      }
    }
    // Weights are loaded for all four lanes, missed ones included, so the weight arrays must be
    // readable there, though the values do not reach the output.
    const __m128 u = _mm_loadu_ps(pWeights[0] + i), v = _mm_loadu_ps(pWeights[1] + i);
    const __m128 w = _mm_sub_ps(_mm_sub_ps(_mm_set1_ps(1.0f), u), v);
    __m128 n[3];
    for (int c = 0; c < 3; ++c)
      n[c] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(u, vn[0][c]), _mm_mul_ps(v, vn[1][c])),
                        _mm_mul_ps(w, vn[2][c]));
    const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n[0], n[0]), _mm_mul_ps(n[1], n[1])),
                                _mm_mul_ps(n[2], n[2]));
    // r1 = (r0 * -0.5) * ((s * r0) * r0 - 3) refines the estimate r0 of 1 / sqrt(s).
    const __m128 r0 = _mm_rsqrt_ps(s);
    // This is one Newton step. For s = 4 and an estimate of 0.499, s * r0 * r0 is 0.996004, the
    // bracket is -2.003996, and multiplying by -0.2495 gives 0.499997, much closer to the exact
    // 0.5.
    const __m128 r1 = _mm_mul_ps(_mm_mul_ps(r0, _mm_set1_ps(-0.5f)),
                                 _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(s, r0), r0), _mm_set1_ps(3.0f)));
    // For s = 0 the estimate is infinite and r1 becomes NaN; the comparison is false there, so the
    // AND turns the factor into 0. The test is strict: a length exactly at the threshold gives
    // zero here, while smoothNormalLoop still normalises it.
    const __m128 r = _mm_and_ps(_mm_cmpgt_ps(s, tiny), r1);
    // The sign bit of the triangle index, spread over the lane, forces missed lanes to +0. Zero
    // vertex normals alone would not do: a negative weight can give -0, and an infinite or NaN
    // weight gives NaN.
    const __m128 missed = _mm_castsi128_ps(
        _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pHitTri + i)), 31));
    for (int c = 0; c < 3; ++c)
      _mm_storeu_ps(pSurfNorm[c] + i, _mm_andnot_ps(missed, _mm_mul_ps(n[c], r)));
  }
  return zvqStatusOk;
}

// pSurfNorm is not tested, and for a positive len it must hold three valid plane pointers.
ZvqStatusCode q4_zvqrSurfFlatNormal_32f(const float* pTriNormals, const int* pHitTri,
                                        float* const pSurfNorm[3], int len) {
  if (!pTriNormals) return zvqStatusNullPointer;
  if (!pHitTri) return zvqStatusNullPointer;
  if (len <= 0) return zvqStatusOk;
  // Both conditions must hold for the vector kernel; 6 elements, or one unaligned array, send the
  // whole call to the element loop. The choice affects speed only, as both paths copy bits.
  if (len % 4 == 0 && aligned16(pTriNormals, pHitTri, pSurfNorm[0], pSurfNorm[1], pSurfNorm[2]))
    return q4_ownSurfFlatNormal_32f(pTriNormals, pHitTri, pSurfNorm, len);
  flatNormalLoop(pTriNormals, pHitTri, pSurfNorm, len);
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrSurfSmoothNormal_32f(const float* pVertNormals, const int* pNormIndex,
                                          const int* pHitTri, const float* const pWeights[2],
                                          float* const pSurfNorm[3], int len, int step) {
  if (!pVertNormals) return zvqStatusNullPointer;
  if (!pNormIndex) return zvqStatusNullPointer;
  if (!pHitTri) return zvqStatusNullPointer;
  if (!pWeights) return zvqStatusNullPointer;
  if (!pSurfNorm) return zvqStatusNullPointer;
  if (len <= 0) return zvqStatusOk;
  // Unlike in the flat case, the path taken can show in the result: the same hits may differ in
  // their last bits when the length or the alignment of an array changes.
  if (len % 4 == 0 && aligned16(pVertNormals, pNormIndex, pHitTri, pSurfNorm[0], pSurfNorm[1],
                                pSurfNorm[2], pWeights[0], pWeights[1]))
    return q4_ownSurfSmoothNormal_32f(pVertNormals, pNormIndex, pHitTri, pWeights, pSurfNorm, len,
                                      step);
  smoothNormalLoop(pVertNormals, pNormIndex, pHitTri, pWeights, pSurfNorm, len, step);
  return zvqStatusOk;
}
