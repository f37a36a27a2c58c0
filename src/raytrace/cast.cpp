// Ray casting: eye rays of an image-plane block, mirror reflections and shadow segments.
#include <bit>
#include <cmath>
#include <cstdint>

#include "raytrace/shading.h"
#include "raytrace/shading_simd.h"

using namespace zvqr_shade;

namespace {

// Shadow facing threshold: a smaller |h| counts as zero.
constexpr float kFacingEps = std::bit_cast<float>(0x3AE4C388u);

// R = I - (d + d) * N with masked elements zeroed. KernelOrder picks the four-wide kernel's
// summation (Ix*Nx + Iy*Ny) + Iz*Nz, else the element loop's (Iy*Ny + Iz*Nz) + Ix*Nx. All inputs
// of a group are loaded before its stores, so R may be I or N plane for plane.
template <bool KernelOrder>
void reflectPlanes(const float* const incPlanes[3], const int* pMask, const float* const normPlanes[3],
                   float* const reflPlanes[3], ptrdiff_t len) {
  const Planes3<const float> pInc(incPlanes), pSurfNorm(normPlanes);
  const Planes3<float> pReflect(reflPlanes);
  forGroups8(len, [&](ptrdiff_t i, auto g) {
    const __m256i m = g.ldi(pMask + i);
    // A group with every element masked stores zeros and returns before the incoming rays and the
    // normals are loaded.
    if (allMasked(g, m)) {
      for (int c = 0; c < 3; ++c) g.st(pReflect[c] + i, zero8());
      return;
    }
    const vf8 ix = g.ld(pInc[0] + i), iy = g.ld(pInc[1] + i), iz = g.ld(pInc[2] + i);
    const vf8 nx = g.ld(pSurfNorm[0] + i), ny = g.ld(pSurfNorm[1] + i), nz = g.ld(pSurfNorm[2] + i);
    // Float addition is not associative, so the order is part of the result. With products 1e8,
    // -1e8 and 1 for x, y and z, the kernel order gives (1e8 - 1e8) + 1 = 1, while the element
    // order gives (-1e8 + 1) + 1e8 = 0, because the 1 is lost to rounding.
    const vf8 d = KernelOrder ? (ix * nx + iy * ny) + iz * nz : (iy * ny + iz * nz) + ix * nx;
    // N is taken as unit length and is not normalised here. I = (1, -1, 0) with N = (0, 1, 0)
    // gives d = -1, f = -2 and R = (1, 1, 0); with N = (0, 2, 0) the y component would come out as
    // 7.
    const vf8 f = d + d;
    g.st(pReflect[0] + i, byMask(m, ix - f * nx, zero8()));
    g.st(pReflect[1] + i, byMask(m, iy - f * ny, zero8()));
    g.st(pReflect[2] + i, byMask(m, iz - f * nz, zero8()));
  });
}

}  // namespace

// Pixel q of row i gets imPlaneOrg + dW * (blockCol * blockStride.width + q) + dH * (blockRow *
// blockStride.height + i), not normalised. blockStride places the block and blockSize says how
// much of it is filled, so a block may be smaller than its stride: column 2 with stride 16 starts
// at x = 32 even when only 10 pixels wide.
ZvqStatusCode q4_ownCastEye4_j5(const float imPlaneOrg[3], const float dW[3], const float dH[3],
                                int blockCol, int blockRow, ZvqrBlockSize blockStride,
                                float* const pDirection[3], ZvqrBlockSize blockSize) {
  const int width = blockSize.width, height = blockSize.height;
  if (width <= 0 || height <= 0) return zvqStatusOk;
  // Exact 64-bit products, rounded once: a 32-bit product could overflow.
  const float x0 = float(int64_t(blockCol) * blockStride.width);
  const float y0 = float(int64_t(blockRow) * blockStride.height);
  float base[3];
  for (int c = 0; c < 3; ++c) base[c] = (dH[c] * y0 + imPlaneOrg[c]) + dW[c] * x0;

  // A width that is a multiple of 8 gives the tail a count of 1, but the tail is then unused,
  // since q already equals width after the whole groups. Width 10 gives one whole group and a tail
  // of 2.
  const Tail tail(width % 8 == 0 ? 1 : width % 8);
  const ptrdiff_t whole = width - width % 8;
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (ptrdiff_t i = 0; i < height; ++i) {
    // Rows are packed without padding: with width 10, row 1 starts at element 10, right after the
    // tail of row 0.
    const ptrdiff_t row = i * width;
    for (int c = 0; c < 3; ++c) {
      const vf8 b = splat(base[c]), w = splat(dW[c]);
      float* out = pDirection[c] + row;
      __m256i j = lane;
      ptrdiff_t q = 0;
      for (; q < whole; q += 8) {
        // The column offset comes from an exact integer counter and is multiplied afresh for each
        // group, so rounding errors do not build up along a row.
        Full{}.st(out + q, b + w * vf8{_mm256_cvtepi32_ps(j)});
        j = _mm256_add_epi32(j, _mm256_set1_epi32(8));
      }
      if (q < width) tail.st(out + q, b + w * vf8{_mm256_cvtepi32_ps(j)});
      // Each row origin depends on the rounded one before it, so the rows must run in order;
      // computing base + i * dH instead would change low bits in later rows.
      base[c] = base[c] + dH[c];  // row origin by one addition per row
    }
  }
  return zvqStatusOk;
}

// The test covers the array of plane pointers only. For a block that is not empty, the three
// planes and the imPlaneOrg, dW and dH vectors must be valid too.
ZvqStatusCode q4_zvqrCastEye_32f(const float imPlaneOrg[3], const float dW[3], const float dH[3],
                                 int blockCol, int blockRow, ZvqrBlockSize blockStride,
                                 float* const pDirection[3], ZvqrBlockSize blockSize) {
  if (!pDirection) return zvqStatusNullPointer;
  return q4_ownCastEye4_j5(imPlaneOrg, dW, dH, blockCol, blockRow, blockStride, pDirection,
                           blockSize);
}

// Has the same body and summation order as q4_ownCastReflectionRay_32f, so the alignment test in
// q4_zvqrCastReflectionRay_32f does not affect the values produced.
ZvqStatusCode q4_ownCastReflectionRayal_32f(const float* const pInc[3], const int* pMask,
                                            const float* const pSurfNorm[3],
                                            float* const pReflect[3], int len) {
  reflectPlanes<true>(pInc, pMask, pSurfNorm, pReflect, len);
  return zvqStatusOk;
}

ZvqStatusCode q4_ownCastReflectionRay_32f(const float* const pInc[3], const int* pMask,
                                          const float* const pSurfNorm[3],
                                          float* const pReflect[3], int len) {
  reflectPlanes<true>(pInc, pMask, pSurfNorm, pReflect, len);
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrCastReflectionRay_32f(const float* const pInc[3], const int* pMask,
                                           const float* const pSurfNorm[3],
                                           float* const pReflect[3], int len) {
  if (!pInc) return zvqStatusNullPointer;
  if (!pMask) return zvqStatusNullPointer;
  if (!pSurfNorm) return zvqStatusNullPointer;
  if (!pReflect) return zvqStatusNullPointer;
  // The length picks the summation order for the whole array, not just for the leftover elements:
  // 10 rays all use the element order, 12 rays all use the kernel order. The same ray can
  // therefore differ in its last bits between calls of different length.
  if (len % 4 != 0) {
    reflectPlanes<false>(pInc, pMask, pSurfNorm, pReflect, len);
    return zvqStatusOk;
  }
  if (len <= 0) return zvqStatusOk;
  if (aligned16(pInc[0], pInc[1], pInc[2], pSurfNorm[0], pSurfNorm[1], pSurfNorm[2], pReflect[0],
                pReflect[1], pReflect[2], pMask))
    return q4_ownCastReflectionRayal_32f(pInc, pMask, pSurfNorm, pReflect, len);
  return q4_ownCastReflectionRay_32f(pInc, pMask, pSurfNorm, pReflect, len);
}

// The ray runs from the light to the hit point and keeps its full length, so parameter 1 along it
// is the surface point. An element passes when h, the ray's dot product with the normal, is not
// tiny and has the same sign as pSurfDotIn. Light (0, 5, 0), hit (0, 0, 0) and normal (0, 1, 0)
// give h = -5: with pSurfDotIn = -1 it passes and pDotRay is 5, with +1 it fails, the outputs are
// zero and the mask becomes -1.
ZvqStatusCode q4_ownCastShadowSO_32f(const float pLight[3], const float* pSurfDotIn,
                                     const float* const normPlanes[3],
                                     const float* const hitPlanes[3], int* pMask, float* pDotRay,
                                     float* const rayPlanes[3], int len) {
  const Planes3<const float> pSurfNorm(normPlanes), pSurfHit(hitPlanes);
  const Planes3<float> pShadowRay(rayPlanes);
  // A negative len is treated as 0, so neither loop runs. With len 20, 16 elements go through the
  // vector loop and 4 through the tail.
  const ptrdiff_t n = len > 0 ? len : 0;
  const ptrdiff_t whole = n - n % 8;
  const vf8 lx = splat(pLight[0]), ly = splat(pLight[1]), lz = splat(pLight[2]);
  const vf8 eps = splat(kFacingEps);
  for (ptrdiff_t i = 0; i < whole; i += 8) {
    const Full g;
    const __m256i m = g.ldi(pMask + i);
    const vf8 hx = g.ld(pSurfHit[0] + i) - lx, hy = g.ld(pSurfHit[1] + i) - ly,
              hz = g.ld(pSurfHit[2] + i) - lz;
    const vf8 h = (hx * g.ld(pSurfNorm[0] + i) + hy * g.ld(pSurfNorm[1] + i)) +
                  hz * g.ld(pSurfNorm[2] + i);
    const vf8 ah = abs(h);
    __m256 pass = _mm256_and_ps(ge(ah, eps), gt(g.ld(pSurfDotIn + i) * h, zero8()));
    // The arithmetic shift spreads the sign bit over the lane, so a negative mask clears the pass
    // while zero and positive masks leave it alone.
    pass = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_srai_epi32(m, 31)), pass);
    const __m256 fail = _mm256_xor_ps(pass, _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
    g.st(pDotRay + i, pick(ah, zero8(), fail));
    g.st(pShadowRay[0] + i, pick(hx, zero8(), fail));
    g.st(pShadowRay[1] + i, pick(hy, zero8(), fail));
    g.st(pShadowRay[2] + i, pick(hz, zero8(), fail));
    // Here every element that does not pass, masked on entry or not, gets -1.
    const __m256i mOut = _mm256_blendv_epi8(m, _mm256_set1_epi32(-1), _mm256_castps_si256(fail));
    // Passing elements get their own mask value back. With nine elements that are all -5 on entry,
    // the first eight leave as -1 and the ninth, handled by the tail, stays -5; code that reads
    // the mask should test its sign, not compare with -1.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pMask + i), mOut);
  }
  for (ptrdiff_t i = whole; i < n; ++i) {
    const int m = pMask[i];
    const float hx = pSurfHit[0][i] - pLight[0], hy = pSurfHit[1][i] - pLight[1],
                hz = pSurfHit[2][i] - pLight[2];
    // The sum is grouped as in the vector loop; keep the two in step, or a result would depend on
    // the element's position in the array.
    const float h = (hx * pSurfNorm[0][i] + hy * pSurfNorm[1][i]) + hz * pSurfNorm[2][i];
    const float ah = std::fabs(h);
    // A NaN in h makes both comparisons false, so such an element fails and its outputs are zero.
    const bool pass = m >= 0 && ah >= kFacingEps && pSurfDotIn[i] * h > 0.0f;
    pDotRay[i] = pass ? ah : 0.0f;
    pShadowRay[0][i] = pass ? hx : 0.0f;
    pShadowRay[1][i] = pass ? hy : 0.0f;
    pShadowRay[2][i] = pass ? hz : 0.0f;
    // In the tail a mask that was already negative keeps its value.
    if (m >= 0 && !pass) pMask[i] = -1;
  }
  return zvqStatusOk;
}

// pLight is not tested, and its three floats are read before the length matters, so it must be
// valid even when len is 0.
ZvqStatusCode q4_zvqrCastShadowSO_32f(const float pLight[3], const float* pSurfDotIn,
                                      const float* const pSurfNorm[3],
                                      const float* const pSurfHit[3], int* pMask, float* pDotRay,
                                      float* const pShadowRay[3], int len) {
  if (!pSurfDotIn) return zvqStatusNullPointer;
  if (!pSurfNorm) return zvqStatusNullPointer;
  if (!pSurfHit) return zvqStatusNullPointer;
  if (!pMask) return zvqStatusNullPointer;
  if (!pShadowRay) return zvqStatusNullPointer;
  if (!pDotRay) return zvqStatusNullPointer;
  return q4_ownCastShadowSO_32f(pLight, pSurfDotIn, pSurfNorm, pSurfHit, pMask, pDotRay,
                                pShadowRay, len);
}
