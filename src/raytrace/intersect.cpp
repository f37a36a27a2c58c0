// Nearest hit per ray: box clip, front-to-back KD-tree traversal, projected triangle test. The
// eye form (one origin) and the MO form (one origin per ray) share one kernel template; they
// differ in the parallel-axis substitute and culling, division versus multiplication in the box
// clip, and three MO-only triangle rules (skip the current hit, reject a tiny den, accept only a
// hit nearer by more than the traversal margin). The front ends send blocks of whole 4 x 4 tiles
// with aligned arrays to the 4-wide path instead.
#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "raytrace/kdnode.h"
#include "raytrace/raytrace.h"
#include "raytrace/tiles.h"
#include "raytrace/traverse.h"

namespace {

using zvqr::kd::KDNode;
using namespace zvqr::rt;
using zvqr::rt::pkt::fourWide;

constexpr float kEyeParallelInv = std::bit_cast<float>(0x4e480000u);  // 838860800
constexpr float kMOParallelInv = std::bit_cast<float>(0x47a3d70au);   // 83886.078125
constexpr float kMinDen = std::bit_cast<float>(0x35a00000u);          // 1.1920929e-06

// Origin of ray i: one for the whole block.
struct EyeOrigin {
  static constexpr bool kMO = false;
  const float* o;
  void load(ptrdiff_t, float out[3]) const {
    out[0] = o[0];
    out[1] = o[1];
    out[2] = o[2];
  }
};

// Origin of ray i: three planes.
struct PlaneOrigin {
  static constexpr bool kMO = true;
  const float* const* o;
  void load(ptrdiff_t i, float out[3]) const {
    out[0] = o[0][i];
    out[1] = o[1][i];
    out[2] = o[2][i];
  }
};

// Clips the ray to the box, axes x, y, z in turn, and sets its inverses and side flags. False
// when the ray misses (the interval empties, or in the MO form a parallel axis whose slab does
// not strictly contain the origin).
template <bool MO>
inline bool clipToBox(const ZvqrBoundBox_32f& box, const float d[3], RayAxes& ray, float& tnear,
                      float& tfar) {
  const float lo[3] = {box.minX, box.minY, box.minZ};
  const float hi[3] = {box.maxX, box.maxY, box.maxZ};
  for (int a = 0; a < 3; ++a) {
    const float o = ray.o[a];
    if (std::fabs(d[a]) <= kFltEps) {
      ray.inv[a] = MO ? kMOParallelInv : kEyeParallelInv;
      ray.side[a] = 0;
      if (MO && !(lo[a] < o && o < hi[a])) return false;
      continue;
    }
    ray.side[a] = d[a] < 0.0f ? 1 : 0;
    ray.inv[a] = 1.0f / d[a];
    float t0, t1;
    if constexpr (MO) {
      t0 = (lo[a] - o) * ray.inv[a];
      t1 = (hi[a] - o) * ray.inv[a];
    } else {
      t0 = (lo[a] - o) / d[a];
      t1 = (hi[a] - o) / d[a];
    }
    tnear = maxf(minf(t0, t1), tnear);
    tfar = minf(maxf(t0, t1), tfar);
    if (tnear > tfar) return false;
  }
  return true;
}

// Nearest-hit state of one ray and its triangle tests.
template <bool MO>
struct NearestHit {
  const ZvqrTriangleRecord* records;
  float o[3], d[3];
  __m256 o8, d8;
  float best;  // the ray's distance bound: the entry value, then the nearest hit
  float wA = 0.0f, wB = 0.0f;
  int32_t hit = -1;

  // Acceptance of a triangle that passed the inside test.
  void accept(int32_t j, float t, float den, float a, float b) {
    const float bound = MO ? best - kTraverseMargin : best;
    if (t < bound && t > 0.0f) {
      best = t;
      wB = b / den;
      wA = a / den;
      hit = j;
    }
  }

  void test(int32_t j) {
    const ZvqrTriangleRecord& R = records[j];
    if (R.flags == 0) return;
    if (MO && j == hit) return;
    const TriTerms w = triTerms(R, o, d);
    if (MO && std::fabs(w.den) < kMinDen) return;
    if (!insideByProducts(w)) return;
    accept(j, w.num / w.den, w.den, w.wA, w.wB);
  }

  // Eight list entries at once (`live` lanes of them valid); candidates are then accepted one by
  // one in list order, so the result is that of the scalar tests in sequence.
  void test8(const int32_t idx[8], unsigned live) {
    const TriTerms8 w = triTerms8(records, idx, o8, d8);
    __m256 ok = _mm256_and_ps(nonEmpty8(w), insideByProducts8(w));
    if ((unsigned(_mm256_movemask_ps(ok)) & live) == 0) return;  // the usual case: no division
    const __m256 t = _mm256_div_ps(w.num, w.den);
    ok = _mm256_and_ps(ok, _mm256_cmp_ps(t, _mm256_setzero_ps(), _CMP_GT_OQ));
    const float bound = MO ? best - kTraverseMargin : best;
    ok = _mm256_and_ps(ok, _mm256_cmp_ps(t, _mm256_set1_ps(bound), _CMP_LT_OQ));
    if constexpr (MO) {
      const __m256 absDen = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), w.den);
      ok = _mm256_and_ps(ok, _mm256_cmp_ps(absDen, _mm256_set1_ps(kMinDen), _CMP_NLT_UQ));
    }
    unsigned cand = unsigned(_mm256_movemask_ps(ok)) & live;
    if (cand == 0) return;
    alignas(32) float tv[8], den[8], a[8], b[8];
    _mm256_store_ps(tv, t);
    _mm256_store_ps(den, w.den);
    _mm256_store_ps(a, w.wA);
    _mm256_store_ps(b, w.wB);
    for (; cand != 0; cand &= cand - 1) {
      const int l = std::countr_zero(cand);
      if (MO && idx[l] == hit) continue;
      accept(idx[l], tv[l], den[l], a[l], b[l]);
    }
  }

  void testList(const int32_t* t, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) test8(t + i, 0xffu);
    const int32_t rest = n - i;
    if (rest >= 4) {
      int32_t idx[8];
      for (int l = 0; l < 8; ++l) idx[l] = t[i + (l < rest ? l : rest - 1)];
      test8(idx, (1u << rest) - 1);
    } else {
      for (; i < n; ++i) test(t[i]);
    }
  }

  bool leaf(const KDNode& node) {
    if (node.isGeneralLeaf()) {
      testList(node.list(), node.listCount());
    } else if (node.isInlineLeaf()) {
      int32_t t[3];
      const int n = node.inlineIndices(t);
      for (int i = 0; i < n; ++i) test(t[i]);
    }
    return false;  // a nearest-hit ray ends only by the traversal's own tests
  }
};

template <class Origin>
void intersectBlock(Origin origin, const float* const pDirection[3], const ZvqrBoundBox_32f* pBox,
                    const ZvqrTriangleRecord* pRecords, const ZvqrKDNode* pRoot, float* pDist,
                    float* const pWeights[2], int* pHitTri, int width, int height) {
  constexpr bool MO = Origin::kMO;
  if (width <= 0 || height <= 0) return;
  const KDNode* root = KDNode::from(pRoot);
  const ptrdiff_t count = static_cast<ptrdiff_t>(width) * height;
  for (ptrdiff_t i = 0; i < count; ++i) {
    pHitTri[i] = -1;
    RayAxes ray;
    origin.load(i, ray.o);
    const float d[3] = {pDirection[0][i], pDirection[1][i], pDirection[2][i]};
    float tnear = 0.0f, tfar = pDist[i];
    if (!clipToBox<MO>(*pBox, d, ray, tnear, tfar)) continue;
    tfar = tfar + kEntryMargin;

    NearestHit<MO> h{pRecords, {ray.o[0], ray.o[1], ray.o[2]}, {d[0], d[1], d[2]},
                     axesVector(ray.o), axesVector(d), pDist[i]};
    traverse(root, ray, tnear, tfar, kTraverseMargin, [&](const KDNode& n) { return h.leaf(n); },
             [&] { return h.best; });
    if (h.hit >= 0) {
      pDist[i] = h.best;
      pWeights[1][i] = h.wB;
      pWeights[0][i] = h.wA;
      pHitTri[i] = h.hit;
    }
  }
}

}  // namespace

void q4_ownIntersectEyeBlock(const float pOrigin[3], const float* const pDirection[3],
                             const ZvqrBoundBox_32f* pBox, const ZvqrTriangleRecord* pRecords,
                             const ZvqrKDNode* pRoot, float* pDist, float* const pWeights[2],
                             int* pHitTri, int width, int height) {
  intersectBlock(EyeOrigin{pOrigin}, pDirection, pBox, pRecords, pRoot, pDist, pWeights, pHitTri,
                 width, height);
}

void q4_ownIntersectBlock(const float* const pOrigin[3], const float* const pDirection[3],
                          const ZvqrBoundBox_32f* pBox, const ZvqrTriangleRecord* pRecords,
                          const ZvqrKDNode* pRoot, float* pDist, float* const pWeights[2],
                          int* pHitTri, int width, int height) {
  intersectBlock(PlaneOrigin{pOrigin}, pDirection, pBox, pRecords, pRoot, pDist, pWeights, pHitTri,
                 width, height);
}

// Blocks of whole 4 x 4 tiles with 16-byte aligned arrays take the 4-wide path.
ZvqStatusCode q4_zvqrIntersectEyeSO_32f(const float pOrigin[3], const float* const pDirection[3],
                                        float* pDist, float* const pWeights[2], int* pHitTri,
                                        const ZvqrSceneContext* pScene, ZvqrBlockSize blockSize) {
  if (fourWide(blockSize.width, blockSize.height,
               {pDirection[0], pDirection[1], pDirection[2], pDist, pWeights[0], pWeights[1], pHitTri}))
    return q4_ownIntersectEyeBlock4_j5(pOrigin, pDirection, pScene->pBox, pScene->pRecords, pScene->pRoot, pDist,
                                       pWeights, pHitTri, blockSize.width, blockSize.height);
  q4_ownIntersectEyeBlock(pOrigin, pDirection, pScene->pBox, pScene->pRecords, pScene->pRoot, pDist,
                          pWeights, pHitTri, blockSize.width, blockSize.height);
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrIntersectMO_32f(const float* const pOrigin[3],
                                     const float* const pDirection[3], float* pDist,
                                     float* const pWeights[2], int* pHitTri,
                                     const ZvqrSceneContext* pScene, ZvqrBlockSize blockSize) {
  if (fourWide(blockSize.width, blockSize.height,
               {pDirection[0], pDirection[1], pDirection[2], pDist, pWeights[0], pWeights[1], pHitTri, pOrigin[0],
                pOrigin[1], pOrigin[2]}))
    return q4_ownIntersectBlock4_j5(pOrigin, pDirection, pScene->pBox, pScene->pRecords, pScene->pRoot, pDist,
                                    pWeights, pHitTri, blockSize.width, blockSize.height);
  q4_ownIntersectBlock(pOrigin, pDirection, pScene->pBox, pScene->pRecords, pScene->pRoot, pDist,
                       pWeights, pHitTri, blockSize.width, blockSize.height);
  return zvqStatusOk;
}
