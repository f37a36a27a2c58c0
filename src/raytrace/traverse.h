// Per-ray KD-tree traversal and the projected triangle test, shared by the intersection
// families (nearest, any and multiple hits). Float32 throughout, one rounding per operation.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "raytrace/kdnode.h"
#include "zvqr.h"

namespace zvqr::rt {

inline constexpr float kFltEps = std::bit_cast<float>(0x34000000u);          // 2^-23
inline constexpr float kEntryMargin = std::bit_cast<float>(0x38d1b717u);     // 1e-4
inline constexpr float kTraverseMargin = std::bit_cast<float>(0x3727c5acu);  // 1e-5

// The comparisons of the clip and traversal: with a NaN operand both give b.
inline float minf(float a, float b) { return a < b ? a : b; }
inline float maxf(float a, float b) { return a > b ? a : b; }

// What the traversal needs of one ray: its origin (or current start point), the inverse of each
// direction component and the side flag that names the near child on each axis.
struct RayAxes {
  float o[3];
  float inv[3];
  int side[3];
};

// Walks the tree front to back over [tnear, tfar]. leaf(node) tests a leaf and returns true to
// end the ray; after a leaf the walk also ends when the stack is empty or tfar >= limit() (the
// ray's current best). `margin` widens the split tests on both sides.
template <class Leaf, class Limit>
inline void traverse(const kd::KDNode* root, const RayAxes& ray, float tnear, float tfar,
                     float margin, Leaf&& leaf, Limit&& limit) {
  struct Entry {
    const kd::KDNode* node;
    float tfar;
  };
  Entry stack[kd::kMaxDepth];
  int top = 0;
  const kd::KDNode* node = root;
  for (;;) {
    while (!node->isLeaf()) {
      const int a = node->axis();
      const float t = (node->split() - ray.o[a]) * ray.inv[a];
      const kd::KDNode* pair = node->childPair();
      const kd::KDNode* nearChild = pair + ray.side[a];
      const kd::KDNode* farChild = pair + (1 - ray.side[a]);
      if (tnear - t > margin) {
        node = farChild;
      } else if (t - tfar > margin) {
        node = nearChild;
      } else {
        stack[top++] = {farChild, tfar};
        tfar = maxf(tnear, minf(t, tfar));
        node = nearChild;
      }
    }
    if (leaf(*node)) return;
    if (top == 0 || tfar >= limit()) return;
    tnear = tfar;
    --top;
    node = stack[top].node;
    tfar = stack[top].tfar;
  }
}

// Axes of a record: k dominant, (u, v) the projection plane.
inline int axisK(uint32_t flags) { return (flags >> 4) & 3; }
inline int axisU(uint32_t flags) { return (flags >> 2) & 3; }
inline int axisV(uint32_t flags) { return flags & 3; }

// den, num and den times the weights of A, B and C for a ray from o along d.
struct TriTerms {
  float den, num, wA, wB, wC;
};

inline TriTerms triTerms(const ZvqrTriangleRecord& R, const float o[3], const float d[3]) {
  const int k = axisK(R.flags), u = axisU(R.flags), v = axisV(R.flags);
  TriTerms r;
  r.den = (R.nU * d[u] + R.nV * d[v]) + d[k];
  const float cu = R.cU - o[u], cv = R.cV - o[v];
  r.num = ((R.cK + R.nU * cu) + R.nV * cv) - o[k];
  const float hu = r.num * d[u] - r.den * cu;
  const float hv = r.num * d[v] - r.den * cv;
  r.wA = hu * R.bV - hv * R.bU;
  r.wB = hv * R.aU - hu * R.aV;
  r.wC = (r.den - r.wA) - r.wB;
  return r;
}

// No two of the three weights have opposite signs; exact zeros pass, a NaN product fails.
inline bool insideByProducts(const TriTerms& w) {
  return w.wC * w.wA >= 0.0f && w.wA * w.wB >= 0.0f && w.wC * w.wB >= 0.0f;
}

// ---- eight triangles at once ----

// The fields of eight records, one vector per field, lane l from pRecords[idx[l]].
struct Records8 {
  __m256i flags;
  __m256 nU, cK, nV, cU, cV, bU, bV, aU, aV;
};

inline Records8 gatherRecords8(const ZvqrTriangleRecord* pRecords, const int32_t idx[8]) {
  // Rows of the first eight fields (flags ... bV), transposed into one vector per field.
  __m256 r[8];
  for (int l = 0; l < 8; ++l) r[l] = _mm256_loadu_ps(reinterpret_cast<const float*>(pRecords + idx[l]));
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xee);
  const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xee);
  const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xee);
  const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xee);
  Records8 R;
  R.flags = _mm256_castps_si256(_mm256_permute2f128_ps(s0, s4, 0x20));
  R.nU = _mm256_permute2f128_ps(s1, s5, 0x20);
  R.cK = _mm256_permute2f128_ps(s2, s6, 0x20);
  R.nV = _mm256_permute2f128_ps(s3, s7, 0x20);
  R.cU = _mm256_permute2f128_ps(s0, s4, 0x31);
  R.cV = _mm256_permute2f128_ps(s1, s5, 0x31);
  R.bU = _mm256_permute2f128_ps(s2, s6, 0x31);
  R.bV = _mm256_permute2f128_ps(s3, s7, 0x31);
  // aU, aV: the last two fields, eight bytes per record.
  auto pairOf = [&](int l) {
    return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&pRecords[idx[l]].aU)));
  };
  const __m128 p01 = _mm_movelh_ps(pairOf(0), pairOf(1)), p23 = _mm_movelh_ps(pairOf(2), pairOf(3));
  const __m128 p45 = _mm_movelh_ps(pairOf(4), pairOf(5)), p67 = _mm_movelh_ps(pairOf(6), pairOf(7));
  const __m256 q0 = _mm256_insertf128_ps(_mm256_castps128_ps256(p01), p45, 1);
  const __m256 q1 = _mm256_insertf128_ps(_mm256_castps128_ps256(p23), p67, 1);
  R.aU = _mm256_shuffle_ps(q0, q1, 0x88);
  R.aV = _mm256_shuffle_ps(q0, q1, 0xdd);
  return R;
}

// Lanes of {x, y, z, ...} picked by the axes k, u and v of each lane's record.
struct Axes8 {
  __m256 k, u, v;
};

inline Axes8 pickAxes8(__m256i flags, __m256 p) {
  const __m256i three = _mm256_set1_epi32(3);
  return {_mm256_permutevar8x32_ps(p, _mm256_and_si256(_mm256_srli_epi32(flags, 4), three)),
          _mm256_permutevar8x32_ps(p, _mm256_and_si256(_mm256_srli_epi32(flags, 2), three)),
          _mm256_permutevar8x32_ps(p, _mm256_and_si256(flags, three))};
}

// The TriTerms of eight records, lane l for pRecords[idx[l]], with the same operations in the
// same order as triTerms, so every lane carries the scalar result's bits.
struct TriTerms8 {
  __m256 den, num, wA, wB, wC;
  __m256i flags;
};

// o and d as {x, y, z, ...} vectors, so that a lane picks its axis with one permute.
inline TriTerms8 triTerms8(const ZvqrTriangleRecord* pRecords, const int32_t idx[8], __m256 o,
                           __m256 d) {
  const Records8 R = gatherRecords8(pRecords, idx);
  const __m256 nU = R.nU, cK = R.cK, nV = R.nV, cU = R.cU, cV = R.cV, bU = R.bU, bV = R.bV, aU = R.aU,
               aV = R.aV;
  TriTerms8 w;
  w.flags = R.flags;
  const Axes8 dA = pickAxes8(R.flags, d), oA = pickAxes8(R.flags, o);
  const __m256 dk = dA.k, du = dA.u, dv = dA.v, ok = oA.k, ou = oA.u, ov = oA.v;
  w.den = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nU, du), _mm256_mul_ps(nV, dv)), dk);
  const __m256 cu = _mm256_sub_ps(cU, ou), cv = _mm256_sub_ps(cV, ov);
  w.num = _mm256_sub_ps(_mm256_add_ps(_mm256_add_ps(cK, _mm256_mul_ps(nU, cu)), _mm256_mul_ps(nV, cv)), ok);
  const __m256 hu = _mm256_sub_ps(_mm256_mul_ps(w.num, du), _mm256_mul_ps(w.den, cu));
  const __m256 hv = _mm256_sub_ps(_mm256_mul_ps(w.num, dv), _mm256_mul_ps(w.den, cv));
  w.wA = _mm256_sub_ps(_mm256_mul_ps(hu, bV), _mm256_mul_ps(hv, bU));
  w.wB = _mm256_sub_ps(_mm256_mul_ps(hv, aU), _mm256_mul_ps(hu, aV));
  w.wC = _mm256_sub_ps(_mm256_sub_ps(w.den, w.wA), w.wB);
  return w;
}

// Lanes whose record is not empty (flags != 0).
inline __m256 nonEmpty8(const TriTerms8& w) {
  return _mm256_castsi256_ps(
      _mm256_xor_si256(_mm256_cmpeq_epi32(w.flags, _mm256_setzero_si256()), _mm256_set1_epi32(-1)));
}

// insideByProducts lane by lane.
inline __m256 insideByProducts8(const TriTerms8& w) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 ca = _mm256_cmp_ps(_mm256_mul_ps(w.wC, w.wA), zero, _CMP_GE_OQ);
  const __m256 ab = _mm256_cmp_ps(_mm256_mul_ps(w.wA, w.wB), zero, _CMP_GE_OQ);
  const __m256 cb = _mm256_cmp_ps(_mm256_mul_ps(w.wC, w.wB), zero, _CMP_GE_OQ);
  return _mm256_and_ps(_mm256_and_ps(ca, ab), cb);
}

// {x, y, z, 0, ...} for the permutes of triTerms8.
inline __m256 axesVector(const float p[3]) { return _mm256_setr_ps(p[0], p[1], p[2], 0, 0, 0, 0, 0); }


// ---- leaf scans ----

// Tests the triangles of a leaf for one ray in list order and returns true when the test asks
// to end the ray. Test supplies, for the rules of its family:
//   bool skip(int32_t j)                    a triangle passed over before any arithmetic
//   bool inside(const TriTerms&)            the inside rule of one triangle
//   __m256 inside8(const TriTerms8&)        the same rule lane by lane
//   bool take(int32_t j, float t, float den, float wA, float wB)
//                                           a triangle inside, t = num / den; true ends the ray
// Lists of four or more go eight at a time: the lanes that pass inside8 are divided once and
// handed to take one by one in list order, so the outcome is that of the scalar tests in turn.
template <class Test>
inline bool scanLeaf(const kd::KDNode& node, const ZvqrTriangleRecord* pRecords, const float o[3],
                     const float d[3], __m256 o8, __m256 d8, Test& test) {
  auto one = [&](int32_t j) {
    const ZvqrTriangleRecord& R = pRecords[j];
    if (R.flags == 0 || test.skip(j)) return false;
    const TriTerms w = triTerms(R, o, d);
    if (!test.inside(w)) return false;
    return test.take(j, w.num / w.den, w.den, w.wA, w.wB);
  };
  auto eight = [&](const int32_t idx[8], unsigned live) {
    const TriTerms8 w = triTerms8(pRecords, idx, o8, d8);
    unsigned cand = unsigned(_mm256_movemask_ps(_mm256_and_ps(nonEmpty8(w), test.inside8(w)))) & live;
    if (cand == 0) return false;  // the usual case: no division
    alignas(32) float tv[8], den[8], a[8], b[8];
    _mm256_store_ps(tv, _mm256_div_ps(w.num, w.den));
    _mm256_store_ps(den, w.den);
    _mm256_store_ps(a, w.wA);
    _mm256_store_ps(b, w.wB);
    for (; cand != 0; cand &= cand - 1) {
      const int l = std::countr_zero(cand);
      if (test.skip(idx[l])) continue;
      if (test.take(idx[l], tv[l], den[l], a[l], b[l])) return true;
    }
    return false;
  };
  if (node.isGeneralLeaf()) {
    const int32_t* t = node.list();
    const int32_t n = node.listCount();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
      if (eight(t + i, 0xffu)) return true;
    const int32_t rest = n - i;
    if (rest >= 4) {
      int32_t idx[8];
      for (int l = 0; l < 8; ++l) idx[l] = t[i + (l < rest ? l : rest - 1)];
      return eight(idx, (1u << rest) - 1);
    }
    for (; i < n; ++i)
      if (one(t[i])) return true;
    return false;
  }
  return node.forEachIndex(one);
}

}  // namespace zvqr::rt
