// Successive hits per ray: the nearest hit, then the nearest beyond it searched again from the
// hit point, and so on for depth layers, distances summed from the origin. A hit's triangle and
// the last eight hits are never accepted again.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "raytrace/intersect_multiple.h"
#include "raytrace/kdnode.h"
#include "raytrace/tiles.h"
#include "raytrace/traverse.h"

namespace {

using zvqr::kd::KDNode;
using namespace zvqr::rt;

constexpr float kParallelInv = std::bit_cast<float>(0x4e480000u);  // 838860800
constexpr float kLayerMargin = std::bit_cast<float>(0x39473abdu);  // 0.00019
constexpr int kHistory = 8;

// Nearest hit of one layer from the start point, beyond the triangles just left.
struct LayerHit {
  const int32_t* history;  // the last kHistory hits, -1 where none
  int32_t previous;
  float best;  // the layer's distance bound, then its nearest hit
  float wA = 0.0f, wB = 0.0f;
  int32_t hit = -1;

  bool skip(int32_t j) const { return j == previous; }
  bool inside(const TriTerms& w) const { return insideByProducts(w); }
  __m256 inside8(const TriTerms8& w) const { return insideByProducts8(w); }
  bool take(int32_t j, float t, float den, float a, float b) {
    if (!(t < best && t > 0.0f)) return false;
    for (int s = 0; s < kHistory; ++s)
      if (history[s] == j) return false;
    best = t;
    wA = a / den;
    wB = b / den;
    hit = j;
    return false;
  }
};

}  // namespace

void q4_ownIntersectMultipleBlock(const float pOrigin[3], const float* const pDirection[3],
                                  const ZvqrBoundBox_32f* pBox, const ZvqrTriangleRecord* pRecords,
                                  const ZvqrKDNode* pRoot, float* pDist, float* const pWeights[2],
                                  int* pHitTri, int width, int height, int depth) {
  if (width <= 0 || height <= 0 || depth <= 0) return;
  const KDNode* root = KDNode::from(pRoot);
  const ptrdiff_t count = static_cast<ptrdiff_t>(width) * height;  // one layer
  for (ptrdiff_t i = 0; i < count * depth; ++i) pHitTri[i] = -1;
  const float lo[3] = {pBox->minX, pBox->minY, pBox->minZ};
  const float hi[3] = {pBox->maxX, pBox->maxY, pBox->maxZ};

  for (ptrdiff_t i = 0; i < count; ++i) {
    const float d[3] = {pDirection[0][i], pDirection[1][i], pDirection[2][i]};
    RayAxes ray;
    float tnear = 0.0f, tfar = pDist[i];
    bool missed = false;
    for (int a = 0; a < 3 && !missed; ++a) {
      ray.o[a] = pOrigin[a];
      if (std::fabs(d[a]) <= kFltEps) {
        ray.inv[a] = kParallelInv;
        ray.side[a] = 0;
        continue;
      }
      ray.inv[a] = 1.0f / d[a];
      ray.side[a] = (d[a] < 0.0f || std::isnan(d[a])) ? 1 : 0;
      const float t0 = (lo[a] - pOrigin[a]) / d[a], t1 = (hi[a] - pOrigin[a]) / d[a];
      tnear = maxf(minf(t0, t1), tnear);
      tfar = minf(maxf(t0, t1), tfar);
      missed = tnear > tfar;
    }
    if (missed) continue;
    tfar = tfar + kEntryMargin;

    int32_t history[kHistory];
    for (int32_t& h : history) h = -1;
    int32_t previous = -1;
    const __m256 d8 = axesVector(d);
    for (int k = 1;; ++k) {
      const ptrdiff_t at = static_cast<ptrdiff_t>(k - 1) * count + i;  // layer k - 1
      LayerHit h{history, previous, pDist[at]};
      const __m256 o8 = axesVector(ray.o);
      traverse(root, ray, tnear, tfar, kLayerMargin,
               [&](const KDNode& n) { return scanLeaf(n, pRecords, ray.o, d, o8, d8, h); },
               [&] { return h.best; });
      if (h.hit < 0) break;
      pDist[at] = h.best;
      pWeights[0][at] = h.wA;
      pWeights[1][at] = h.wB;
      pHitTri[at] = h.hit;

      const float t = h.best;
      for (int a = 0; a < 3; ++a) ray.o[a] = ray.o[a] + t * d[a];
      if (k > 1) pDist[at] = t + pDist[at - count];
      history[(k - 1) % kHistory] = h.hit;
      previous = h.hit;
      if (k == depth) break;

      // The next layer starts at the hit point and ends where the ray leaves the box.
      pHitTri[at + count] = -1;
      pDist[at + count] = FLT_MAX;
      tnear = 0.0f;
      tfar = FLT_MAX;
      for (int a = 0; a < 3; ++a)
        tfar = minf(maxf((lo[a] - ray.o[a]) * ray.inv[a], (hi[a] - ray.o[a]) * ray.inv[a]), tfar);
      tfar = tfar + kEntryMargin;
    }
  }
}

// Blocks of whole 4 x 4 tiles (0 and negative multiples of 4 included) with 16-byte aligned
// arrays take the 4-wide path.
ZvqStatusCode q4_zvqrIntersectMultipleSO_32f(const float pOrigin[3], const float* const pDirection[3],
                                             float* pDist, float* const pWeights[2], int* pHitTri,
                                             ZvqrVolumeSize blockVolume, const ZvqrSceneContext* pScene) {
  if (zvqr::rt::pkt::fourWide(blockVolume.width, blockVolume.height,
                              {pDirection[0], pDirection[1], pDirection[2], pDist, pWeights[0], pWeights[1], pHitTri}))
    return q4_ownIntersectMultipleBlock4_j5(pOrigin, pDirection, pScene->pBox, pScene->pRecords, pScene->pRoot, pDist,
                                            pWeights, pHitTri, blockVolume.width, blockVolume.height,
                                            blockVolume.depth);
  q4_ownIntersectMultipleBlock(pOrigin, pDirection, pScene->pBox, pScene->pRecords, pScene->pRoot, pDist,
                               pWeights, pHitTri, blockVolume.width, blockVolume.height, blockVolume.depth);
  return zvqStatusOk;
}
