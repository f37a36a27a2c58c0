// Hit points P = (D * t) * eps + O from intersection distances.
#include "raytrace/shading.h"
#include "raytrace/shading_simd.h"

using namespace zvqr_shade;

namespace {

// origin(c, i, g) gives the origin component c of the group at i.
template <class Origin>
void hitPoints(Origin origin, const float* const dirPlanes[3], const float* pDist,
               const int* pMask, float* const hitPlanes[3], ptrdiff_t len, float eps) {
  const Planes3<const float> pDirection(dirPlanes);
  const Planes3<float> pSurfHit(hitPlanes);
  const vf8 e = splat(eps);
  forGroups8(len, [&](ptrdiff_t i, auto g) {
    const __m256i m = g.ldi(pMask + i);
    // For a fully masked group neither the distances, the directions nor the origins are read.
    if (allMasked(g, m)) {
      for (int c = 0; c < 3; ++c) g.st(pSurfHit[c] + i, zero8());
      return;
    }
    const vf8 t = g.ld(pDist + i);
    // All three components are computed before the first store, so a hit plane may share storage
    // with a direction, origin or distance array at the same index. Storing inside the first loop
    // would overwrite inputs that the next component still needs.
    vf8 p[3];
    // eps is a factor on the travelled distance, not an offset: origin 1, direction 2, t = 10 and
    // eps = 0.75 give 20 * 0.75 + 1 = 16, and eps = 0 gives the origin itself. A factor slightly
    // below 1 stops the point just short of the intersection.
    for (int c = 0; c < 3; ++c) p[c] = (g.ld(pDirection[c] + i) * t) * e + origin(c, i, g);
    for (int c = 0; c < 3; ++c) g.st(pSurfHit[c] + i, byMask(m, p[c], zero8()));
  });
}

}  // namespace

// One origin serves all rays. It is spread over vectors once, before the loop, so the callback
// ignores the index and the group.
ZvqStatusCode q4_ownHitPoint3DEpsS0_32f_M(const float pOrigin[3],
                                          const float* const pDirection[3], const float* pDist,
                                          const int* pMask, float* const pSurfHit[3], int len,
                                          float eps) {
  const vf8 o[3] = {splat(pOrigin[0]), splat(pOrigin[1]), splat(pOrigin[2])};
  hitPoints([&](int c, ptrdiff_t, const auto&) { return o[c]; }, pDirection, pDist, pMask,
            pSurfHit, len, eps);
  return zvqStatusOk;
}

// Each ray has its own origin, loaded through the same group object g as its direction, so both
// cover the same elements in a short last group.
ZvqStatusCode q4_ownHitPoint3DEpsM0_32f_M(const float* const orgPlanes[3],
                                          const float* const pDirection[3], const float* pDist,
                                          const int* pMask, float* const pSurfHit[3], int len,
                                          float eps) {
  const Planes3<const float> pOrigin(orgPlanes);
  hitPoints([&](int c, ptrdiff_t i, const auto& g) { return g.ld(pOrigin[c] + i); }, pDirection,
            pDist, pMask, pSurfHit, len, eps);
  return zvqStatusOk;
}

// pOrigin is not tested here; it must point at three floats even when len is 0, because they are
// read before the loop starts.
ZvqStatusCode q4_zvqrHitPoint3DEpsS0_32f_M(const float pOrigin[3],
                                           const float* const pDirection[3], const float* pDist,
                                           const int* pMask, float* const pSurfHit[3], int len,
                                           float eps) {
  if (!pDist) return zvqStatusNullPointer;
  if (!pMask) return zvqStatusNullPointer;
  if (!pDirection) return zvqStatusNullPointer;
  if (!pSurfHit) return zvqStatusNullPointer;
  return q4_ownHitPoint3DEpsS0_32f_M(pOrigin, pDirection, pDist, pMask, pSurfHit, len, eps);
}

// Here pOrigin is an array of plane pointers and is tested as well. The tests cover the arrays,
// not the plane pointers inside them.
ZvqStatusCode q4_zvqrHitPoint3DEpsM0_32f_M(const float* const pOrigin[3],
                                           const float* const pDirection[3], const float* pDist,
                                           const int* pMask, float* const pSurfHit[3], int len,
                                           float eps) {
  if (!pDist) return zvqStatusNullPointer;
  if (!pMask) return zvqStatusNullPointer;
  if (!pDirection) return zvqStatusNullPointer;
  if (!pSurfHit) return zvqStatusNullPointer;
  if (!pOrigin) return zvqStatusNullPointer;
  return q4_ownHitPoint3DEpsM0_32f_M(pOrigin, pDirection, pDist, pMask, pSurfHit, len, eps);
}
