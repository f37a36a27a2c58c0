// Any hit per ray: does a triangle cross the open segment origin + t d, 0 < t < 1? No box clip;
// the traversal interval is the segment itself and the first accepted triangle ends the ray.
// Also the nearest occluder of one ray, which the 4-wide path caches as its first guess.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "raytrace/intersect_any.h"
#include "raytrace/kdnode.h"
#include "raytrace/raytrace.h"
#include "raytrace/tiles.h"
#include "raytrace/traverse.h"

namespace {

using zvqr::kd::KDNode;
using namespace zvqr::rt;

constexpr float kParallelInv = std::bit_cast<float>(0x47a3d70au);  // 83886.078125
constexpr float kSegmentEnd = std::bit_cast<float>(0x3f800347u);   // 1.0001

// Side flags and inverses of a segment. A component within FLT_EPSILON of zero gets the
// substitute inverse with the component's own sign, so that the near child named by the flag
// and the sign of the split distances agree (-0.0 counts as positive, as its flag does).
RayAxes segmentAxes(const float o[3], const float d[3]) {
  RayAxes ray;
  for (int a = 0; a < 3; ++a) {
    ray.o[a] = o[a];
    ray.side[a] = (d[a] < 0.0f || std::isnan(d[a])) ? 1 : 0;
    if (std::fabs(d[a]) <= kFltEps)
      ray.inv[a] = ray.side[a] ? -kParallelInv : kParallelInv;
    else
      ray.inv[a] = 1.0f / d[a];
  }
  return ray;
}

// The first triangle that crosses the segment.
struct AnyHit {
  int32_t hit = -1;
  bool skip(int32_t) const { return false; }
  bool inside(const TriTerms& w) const { return insideByProducts(w); }
  __m256 inside8(const TriTerms8& w) const { return insideByProducts8(w); }
  bool take(int32_t j, float t, float, float, float) {
    if (!(t < 1.0f && t > 0.0f)) return false;
    hit = j;
    return true;
  }
};

// The nearest triangle with all three weights of one sign, nearer than tmax - FLT_EPSILON.
struct NearestOccluder {
  int32_t best = -1;
  float tmax;
  bool skip(int32_t j) const { return j == best; }
  // NaN weights count as not negative.
  bool inside(const TriTerms& w) const {
    const bool allNeg = w.wA < 0.0f && w.wB < 0.0f && w.wC < 0.0f;
    const bool noneNeg = !(w.wA < 0.0f) && !(w.wB < 0.0f) && !(w.wC < 0.0f);
    return allNeg || noneNeg;
  }
  __m256 inside8(const TriTerms8& w) const {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 nA = _mm256_cmp_ps(w.wA, zero, _CMP_LT_OQ), nB = _mm256_cmp_ps(w.wB, zero, _CMP_LT_OQ),
                 nC = _mm256_cmp_ps(w.wC, zero, _CMP_LT_OQ);
    const __m256 all = _mm256_and_ps(_mm256_and_ps(nA, nB), nC);
    const __m256 none = _mm256_andnot_ps(_mm256_or_ps(_mm256_or_ps(nA, nB), nC), _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
    return _mm256_or_ps(all, none);
  }
  bool take(int32_t j, float t, float, float, float) {
    if (t > 0.0f && t < tmax - kFltEps) {
      best = j;
      tmax = t;
    }
    return false;
  }
};

}  // namespace

ZvqStatusCode q4_ownIntersectAnyBlock(const float pOrigin[3], const float* const pDirection[3],
                                      const ZvqrTriangleRecord* pRecords, const ZvqrKDNode* pRoot,
                                      int* pOccluder, int* pMask, int width, int height) {
  if (width <= 0 || height <= 0) return zvqStatusOk;
  const KDNode* root = KDNode::from(pRoot);
  const __m256 o8 = axesVector(pOrigin);
  const ptrdiff_t count = static_cast<ptrdiff_t>(width) * height;
  for (ptrdiff_t i = 0; i < count; ++i) {
    pOccluder[i] = -1;
    if (pMask[i] < 0) continue;
    const float d[3] = {pDirection[0][i], pDirection[1][i], pDirection[2][i]};
    const RayAxes ray = segmentAxes(pOrigin, d);
    const __m256 d8 = axesVector(d);
    AnyHit h;
    traverse(root, ray, 0.0f, kSegmentEnd, kTraverseMargin,
             [&](const KDNode& n) { return scanLeaf(n, pRecords, pOrigin, d, o8, d8, h); },
             [] { return 1.0f; });
    if (h.hit >= 0) {
      pMask[i] = -1;
      pOccluder[i] = h.hit;
    }
  }
  return zvqStatusOk;
}

ZvqStatusCode q4_ownIntersectNearestOccl(const float pOrigin[3], const float* pDirX, const float* pDirY,
                                         const float* pDirZ, const ZvqrTriangleRecord* pRecords,
                                         const ZvqrKDNode* pRoot, float* pTMax, int* pResult) {
  const float d[3] = {*pDirX, *pDirY, *pDirZ};
  const RayAxes ray = segmentAxes(pOrigin, d);
  const __m256 o8 = axesVector(pOrigin), d8 = axesVector(d);
  NearestOccluder h;
  h.tmax = *pTMax;
  traverse(KDNode::from(pRoot), ray, 0.0f, kSegmentEnd, kTraverseMargin,
           [&](const KDNode& n) { return scanLeaf(n, pRecords, pOrigin, d, o8, d8, h); },
           [&] { return h.tmax; });
  *pTMax = h.tmax;
  *pResult = h.best;
  return zvqStatusOk;
}

// Blocks of whole 4 x 4 tiles (0 and negative multiples of 4 included) with 16-byte aligned
// arrays take the 4-wide path.
ZvqStatusCode q4_zvqrIntersectAnySO_32f(const float pOrigin[3], const float* const pDirection[3],
                                        int* pBlocker, int* pMask, ZvqrBlockSize blockSize,
                                        const ZvqrSceneContext* pScene) {
  if (pkt::fourWide(blockSize.width, blockSize.height, {pBlocker, pMask, pDirection[0], pDirection[1], pDirection[2]}))
    return q4_ownIntersectAnyBlock4_j5(pOrigin, pDirection, pScene->pRecords, pScene->pRoot, pBlocker, pMask,
                                       blockSize.width, blockSize.height);
  return q4_ownIntersectAnyBlock(pOrigin, pDirection, pScene->pRecords, pScene->pRoot, pBlocker, pMask,
                                 blockSize.width, blockSize.height);
}
