// Masked element-wise shading arithmetic: dot products, normal turning, distance attenuation,
// multiplication, division and colour accumulation.
#include <bit>
#include <cmath>
#include <cstdint>

#include "raytrace/shading.h"
#include "raytrace/shading_simd.h"

using namespace zvqr_shade;

namespace {

// Only the sign bit of each lane is set, so XOR with this value negates a lane and AND isolates
// its sign. Neither touches the magnitude bits, which also holds for zeros and NaNs.
inline vf8 signBit() { return splat(-0.0f); }
// All ones in the lanes whose mask word is negative.
inline __m256 maskedLanes(__m256i m) { return _mm256_castsi256_ps(_mm256_srai_epi32(m, 31)); }

// d = (Nx*Sx + Ny*Sy) + Nz*Sz; d > 0 turns N and gives -d; masked: dot 0, N kept.
template <class G>
inline void dotChangeNormGroup(const Planes3<const float>& pInc, const int* pMask,
                               const Planes3<float>& pSurfNorm, float* pDot, ptrdiff_t i, const G& g) {
  const __m256i m = g.ldi(pMask + i);
  // With every live lane masked, no normal may turn, so the normal planes are neither read nor
  // written and only the dots are zeroed.
  if (allMasked(g, m)) {
    g.st(pDot + i, zero8());
    return;
  }
  // All three components are loaded before any store, because the normals are updated in place and
  // the dot product needs their old values.
  vf8 n[3];
  for (int c = 0; c < 3; ++c) n[c] = g.ld(pSurfNorm[c] + i);
  // The grouping (x + y) + z matches the element loop of the calling function. Float addition is
  // not associative, so regrouping one of them could make the two paths differ in the last bits.
  const vf8 d = (n[0] * g.ld(pInc[0] + i) + n[1] * g.ld(pInc[1] + i)) + n[2] * g.ld(pInc[2] + i);
  // Sign toggle of the lanes to turn: active with d > 0.
  const __m256 flip = _mm256_and_ps(_mm256_andnot_ps(maskedLanes(m), gt(d, zero8())), signBit().v);
  // Lanes that do not turn are XORed with zero and written back bit for bit, so masked normals
  // survive in a mixed group. For N = (0, 0, 1) and S = (0, 0, 0.5), d is 0.5, the stored normal
  // is (-0, -0, -1) and the dot becomes -0.5.
  for (int c = 0; c < 3; ++c) g.st(pSurfNorm[c] + i, vf8{_mm256_xor_ps(n[c].v, flip)});
  g.st(pDot + i, byMask(m, vf8{_mm256_xor_ps(d.v, flip)}, zero8()));
}

}  // namespace

// ---- three-plane dot product ----

ZvqStatusCode q4_ownDot_32f_P3C1M(const float* const aPlanes[3], const float* const bPlanes[3],
                                  const int* pMask, float* pDot, int len) {
  const Planes3<const float> pSrc0(aPlanes), pSrc1(bPlanes);
  forGroups8(len, [&](ptrdiff_t i, auto g) {
    const __m256i m = g.ldi(pMask + i);
    // A shortcut only: the selection at the end of the group would store the same zeros. In a
    // partial group just the live lanes count, so with three elements left the three low mask bits
    // decide.
    if (allMasked(g, m)) {
      g.st(pDot + i, zero8());
      return;
    }
    const vf8 d = (g.ld(pSrc0[0] + i) * g.ld(pSrc1[0] + i) + g.ld(pSrc0[1] + i) * g.ld(pSrc1[1] + i)) +
                  g.ld(pSrc0[2] + i) * g.ld(pSrc1[2] + i);
    // Masked lanes were computed along with the others and may hold anything, even NaN, so the
    // selection replaces them with exactly 0.
    g.st(pDot + i, byMask(m, d, zero8()));
  });
  return zvqStatusOk;
}

// A len of zero or less needs no test here, since the group loop then runs no body and the status
// is Ok. Null arguments are still reported for such a len.
ZvqStatusCode q4_zvqrDot_32f_P3C1M(const float* const pSrc0[3], const float* const pSrc1[3],
                                   const int* pMask, float* pDot, int len) {
  if (!pSrc0) return zvqStatusNullPointer;
  if (!pSrc1) return zvqStatusNullPointer;
  if (!pMask) return zvqStatusNullPointer;
  if (!pDot) return zvqStatusNullPointer;
  return q4_ownDot_32f_P3C1M(pSrc0, pSrc1, pMask, pDot, len);
}

// ---- dot product that turns normals against the incident rays ----

ZvqStatusCode q4_ownDotChangeNorm_32f_IM(const float* const incPlanes[3], const int* pMask,
                                         float* const normPlanes[3], float* pDot, int len) {
  const Planes3<const float> pInc(incPlanes);
  const Planes3<float> pSurfNorm(normPlanes);
  forGroups8(len, [&](ptrdiff_t i, auto g) { dotChangeNormGroup(pInc, pMask, pSurfNorm, pDot, i, g); });
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrDotChangeNorm_32f_IM(const float* const pInc[3], const int* pMask,
                                          float* const pSurfNorm[3], float* pDot, int len) {
  if (!pInc) return zvqStatusNullPointer;
  if (!pMask) return zvqStatusNullPointer;
  if (!pSurfNorm) return zvqStatusNullPointer;
  if (!pDot) return zvqStatusNullPointer;
  // This comes after the null tests, so a null argument is reported even when there is nothing to
  // process, and before the plane pointers are read for the alignment test.
  if (len <= 0) return zvqStatusOk;
  // The kernel is chosen only for a multiple of four with aligned arrays. A len of 12 then runs as
  // one full group and a partial group of four, while a len of 10 takes the element loop below.
  if (len % 4 == 0 && aligned16(pInc[0], pInc[1], pInc[2], pMask, pDot, pSurfNorm[0],
                                pSurfNorm[1], pSurfNorm[2]))
    return q4_ownDotChangeNorm_32f_IM(pInc, pMask, pSurfNorm, pDot, len);
  for (ptrdiff_t i = 0; i < len; ++i) {
    if (pMask[i] < 0) {
      pDot[i] = 0.0f;
      continue;
    }
    const float nx = pSurfNorm[0][i], ny = pSurfNorm[1][i], nz = pSurfNorm[2][i];
    const float d = (nx * pInc[0][i] + ny * pInc[1][i]) + nz * pInc[2][i];
    // Zero and NaN both fail this test, so the normal stays as it is and d is stored unchanged, as
    // in the kernel.
    if (d > 0.0f) {
      pSurfNorm[0][i] = -nx;
      pSurfNorm[1][i] = -ny;
      pSurfNorm[2][i] = -nz;
      pDot[i] = -d;
    } else {
      pDot[i] = d;
    }
  }
  return zvqStatusOk;
}

// ---- distance attenuation from one light ----

ZvqStatusCode q4_ownDistAttenuationSO_32f_M(const float pLight[3],
                                            const float* const hitPlanes[3], const int* pMask,
                                            float* pDist, int len) {
  const Planes3<const float> pSurfHit(hitPlanes);
  const vf8 lx = splat(pLight[0]), ly = splat(pLight[1]), lz = splat(pLight[2]);
  const vf8 one = splat(1.0f);
  forGroups8(len, [&](ptrdiff_t i, auto g) {
    const __m256i m = g.ldi(pMask + i);
    if (allMasked(g, m)) {
      // A masked element gets 1, the lower bound of the result, rather than 0.
      g.st(pDist + i, one);
      return;
    }
    const vf8 dx = g.ld(pSurfHit[0] + i) - lx, dy = g.ld(pSurfHit[1] + i) - ly,
              dz = g.ld(pSurfHit[2] + i) - lz;
    // Zeroing the masked lanes is enough to give them 1, because the clamp that follows raises
    // every value not above 1. With the light at the origin, a hit at (3, 4, 0) gives 25 and
    // stores 5, and a hit at (0.5, 0, 0) gives 0.25 and stores 1.
    const vf8 s = byMask(m, (dx * dx + dy * dy) + dz * dz, zero8());
    // s when s > 1, else 1: a NaN squared distance also gives 1 here.
    g.st(pDist + i, sqrt(pick(one, s, gt(s, one))));
  });
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrDistAttenuationSO_32f_M(const float pLight[3],
                                             const float* const pSurfHit[3], const int* pMask,
                                             float* pDist, int len) {
  if (!pSurfHit) return zvqStatusNullPointer;
  if (!pMask) return zvqStatusNullPointer;
  if (!pDist) return zvqStatusNullPointer;
  if (len <= 0) return zvqStatusOk;
  if (len % 4 == 0 && aligned16(pDist, pMask, pSurfHit[0], pSurfHit[1], pSurfHit[2]))
    return q4_ownDistAttenuationSO_32f_M(pLight, pSurfHit, pMask, pDist, len);
  for (ptrdiff_t i = 0; i < len; ++i) {
    if (pMask[i] < 0) {
      pDist[i] = 1.0f;
      continue;
    }
    const float dx = pSurfHit[0][i] - pLight[0], dy = pSurfHit[1][i] - pLight[1],
                dz = pSurfHit[2][i] - pLight[2];
    const float s = (dx * dx + dy * dy) + dz * dz;
    // Clamping the squared distance first skips the root for near hits. A NaN fails the comparison
    // and passes through the root as NaN.
    pDist[i] = s < 1.0f ? 1.0f : std::sqrt(s);
  }
  return zvqStatusOk;
}

// ---- multiplication ----

ZvqStatusCode q4_zvqrMul_32f_C1IM(const float* pSrc, const int* pMask, float* pSrcDst, int len) {
  if (!pSrc) return zvqStatusNullPointer;
  if (!pMask) return zvqStatusNullPointer;
  if (!pSrcDst) return zvqStatusNullPointer;
  // A factor of 1 or 0 rather than a selection: a masked element keeps the product's sign
  // (or becomes NaN for an infinite or NaN product).
  const vf8 one = splat(1.0f);
  // There is no shortcut for fully masked groups, since storing plain zeros would lose the signed
  // zeros and NaNs that the multiplication by 0 yields.
  forGroups8(len, [&](ptrdiff_t i, auto g) {
    const __m256i m = g.ldi(pMask + i);
    const vf8 f = byMask(m, one, zero8());
    // The factor comes last, so a masked -2 * 3 stores -0.0, and a masked 1e30 * 1e30 overflows to
    // infinity first and stores NaN.
    g.st(pSrcDst + i, (g.ld(pSrcDst + i) * g.ld(pSrc + i)) * f);
  });
  return zvqStatusOk;
}

ZvqStatusCode q4_ownMul_32f_C1P3IM(const float* pSrc, const int* pMask, float* const sdPlanes[3],
                                   int len) {
  const Planes3<float> pSrcDst(sdPlanes);
  forGroups8(len, [&](ptrdiff_t i, auto g) {
    const __m256i m = g.ldi(pMask + i);
    if (allMasked(g, m)) {
      for (int c = 0; c < 3; ++c) g.st(pSrcDst[c] + i, zero8());
      return;
    }
    // The scalar factor is read once, before the first store of the group, and scales all three
    // planes.
    const vf8 s = g.ld(pSrc + i);
    for (int c = 0; c < 3; ++c) g.st(pSrcDst[c] + i, byMask(m, g.ld(pSrcDst[c] + i) * s, zero8()));
  });
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrMul_32f_C1P3IM(const float* pSrc, const int* pMask,
                                    float* const pSrcDst[3], int len) {
  if (!pSrc) return zvqStatusNullPointer;
  if (!pMask) return zvqStatusNullPointer;
  if (!pSrcDst) return zvqStatusNullPointer;
  return q4_ownMul_32f_C1P3IM(pSrc, pMask, pSrcDst, len);
}

// ---- division ----

ZvqStatusCode q4_ownDiv_32f_C1IM(const float* pDivisor, const int* pMask, float* pSrcDst,
                                 int len) {
  if (len <= 0) return zvqStatusOk;
  // Collects the warning over all groups; a zero divisor never stops the loop, and the remaining
  // elements are still divided.
  bool metZero = false;
  const vf8 signMask = signBit();
  const vf8 inf = splat(std::bit_cast<float>(0x7F800000u));
  const vf8 zeroByZero = splat(std::bit_cast<float>(0x7FBFFFFFu));
  // skippable: the group of eight after the blocks of sixteen, which is passed over whole
  // (zeros written, no status) when all its masks are negative.
  auto group = [&](ptrdiff_t i, const auto& g, bool skippable) {
    const __m256i m = g.ldi(pMask + i);
    if (skippable && allMasked(g, m)) {
      g.st(pSrcDst + i, zero8());
      return;
    }
    const vf8 d = g.ld(pDivisor + i), a = g.ld(pSrcDst + i);
    // True division; only +0.0 is patched below, so -0.0 divides as IEEE does (no warning).
    vf8 q = a / d;
    // +0.0 divisors (all bits zero) in live lanes.
    const __m256 plusZero =
        _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castps_si256(d.v), _mm256_setzero_si256()));
    // Dead lanes of a partial group load as zero and so look like +0.0 divisors; the AND with the
    // live bits keeps them from raising the warning. The mask words are not consulted, so a masked
    // element with a +0.0 divisor raises it too, unless its group was skipped above.
    if (unsigned(_mm256_movemask_ps(plusZero)) & g.live) {
      metZero = true;
      // Infinity with the dividend's sign, or the fixed NaN for a zero or NaN dividend.
      const __m256 zeroOrNaN = _mm256_or_ps(_mm256_cmp_ps(a.v, _mm256_setzero_ps(), _CMP_EQ_OQ),
                                            _mm256_cmp_ps(a.v, a.v, _CMP_UNORD_Q));
      const vf8 signedInf{_mm256_or_ps(_mm256_and_ps(a.v, signMask.v), inf.v)};
      // The inner selection chooses between infinity and NaN, the outer one applies it only to
      // lanes with a +0.0 divisor. Over +0.0, a dividend of -3 gives negative infinity and -0.0
      // gives the fixed NaN; other lanes keep their quotient.
      q = pick(q, pick(signedInf, zeroByZero, zeroOrNaN), plusZero);
    }
    g.st(pSrcDst + i, byMask(m, q, zero8()));
  };
  // For a len of 29, blocks16 is 16: two groups start at 0 and 8, the skippable one at 16, and a
  // partial group of five at 24.
  const ptrdiff_t n = len, blocks16 = n - n % 16;
  ptrdiff_t i = 0;
  // Groups inside the blocks of sixteen are never skipped, so even a fully masked one can raise
  // the warning.
  for (; i < blocks16; i += 8) group(i, Full{}, false);
  if (n - i >= 8) {
    group(i, Full{}, true);
    i += 8;
  }
  if (i < n) group(i, Tail(int(n - i)), false);
  return metZero ? zvqStatusWarnDegenerate : zvqStatusOk;
}

ZvqStatusCode q4_zvqrDiv_32f_C1IM(const float* pDivisor, const int* pMask, float* pSrcDst,
                                  int len) {
  if (!pDivisor) return zvqStatusNullPointer;
  if (!pSrcDst) return zvqStatusNullPointer;
  return q4_ownDiv_32f_C1IM(pDivisor, pMask, pSrcDst, len);
}

// ---- multiply-accumulate of a constant colour ----

ZvqStatusCode q4_ownAddMulMul_32f_AC1P3IM(const float k[3], const float* pSrc,
                                          const float* const s3Planes[3], const int* pMask,
                                          float* const sdPlanes[3], int len) {
  const Planes3<const float> pSrc3(s3Planes);
  const Planes3<float> pSrcDst(sdPlanes);
  const vf8 kv[3] = {splat(k[0]), splat(k[1]), splat(k[2])};
  forGroups8(len, [&](ptrdiff_t i, auto g) {
    const __m256i m = g.ldi(pMask + i);
    // Accumulation leaves masked elements as they were, so a fully masked group needs no store at
    // all, unlike the dot and multiply kernels, which write zeros.
    if (allMasked(g, m)) return;
    const vf8 s = g.ld(pSrc + i);
    for (int c = 0; c < 3; ++c) {
      const vf8 old = g.ld(pSrcDst[c] + i);
      // Masked lanes of a mixed group get their old value written back.
      g.st(pSrcDst[c] + i, byMask(m, (g.ld(pSrc3[c] + i) * s) * kv[c] + old, old));
    }
  });
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrAddMulMul_32f_AC1P3IM(const float k[3], const float* pSrc,
                                           const float* const pSrc3[3], const int* pMask,
                                           float* const pSrcDst[3], int len) {
  if (!pSrc) return zvqStatusNullPointer;
  if (!pSrc3) return zvqStatusNullPointer;
  if (!pMask) return zvqStatusNullPointer;
  if (!pSrcDst) return zvqStatusNullPointer;
  if (len <= 0) return zvqStatusOk;
  if (len % 4 == 0 && aligned16(pSrc, pMask, pSrcDst[0], pSrcDst[1], pSrcDst[2]))
    return q4_ownAddMulMul_32f_AC1P3IM(k, pSrc, pSrc3, pMask, pSrcDst, len);
  for (ptrdiff_t i = 0; i < len; ++i) {
    // Skipping the element keeps its accumulated colour, matching the write-back in the kernel.
    if (pMask[i] < 0) continue;
    // The factors are multiplied in a different order than in the kernel, so rounding may make the
    // last bits depend on which path len and alignment select.
    for (int c = 0; c < 3; ++c) pSrcDst[c][i] = (k[c] * pSrc3[c][i]) * pSrc[i] + pSrcDst[c][i];
  }
  return zvqStatusOk;
}
