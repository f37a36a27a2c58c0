// Packet traversal shared by the 4-wide paths of the intersection families: lanes of one row
// (4, with a lane mask) or of two rows (8), exact inverses of the directions, the box clip, one
// front-to-back KD-tree walk for all lanes with per-lane active flags and a stack of per-lane
// far distances, and the projected triangle test evaluated for every lane at once.
//
// A family supplies a leaf policy to traversePacket:
//   bool leaf(const KDNode&)  tests a leaf's triangles; true ends the walk at once (a policy
//                             may take the lanes' active flags as a second argument);
//   V resume(V tfar)          after a leaf, with entries left on the stack: the lanes that go on
//                             (none ends the walk).
#pragma once

#include <immintrin.h>

#include <bit>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/vfloat4.h"
#include "common/vfloat8.h"
#include "raytrace/kdnode.h"
#include "raytrace/traverse.h"
#include "zvqr.h"

namespace zvqr::rt::pkt {

using simd::vf4;
using simd::vf8;

// ---- lane operations on vf4 (one row) and vf8 (two rows) ----
// A mask is a lane vector whose lanes are all ones (true) or all zeros (false).

ZVQR_SIMD_INLINE vf4 operator&(vf4 a, vf4 b) { return _mm_and_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf8 operator&(vf8 a, vf8 b) { return _mm256_and_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf4 operator|(vf4 a, vf4 b) { return _mm_or_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf8 operator|(vf8 a, vf8 b) { return _mm256_or_ps(a.v, b.v); }
// Lanes true in a or b (a plain or for the one-ray form).
ZVQR_SIMD_INLINE vf4 either(vf4 a, vf4 b) { return a | b; }
ZVQR_SIMD_INLINE vf8 either(vf8 a, vf8 b) { return a | b; }
ZVQR_SIMD_INLINE bool either(bool a, bool b) { return a || b; }
// Lanes of b where a is false.
ZVQR_SIMD_INLINE vf4 andNot(vf4 a, vf4 b) { return _mm_andnot_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf8 andNot(vf8 a, vf8 b) { return _mm256_andnot_ps(a.v, b.v); }

template <class V>
concept Lane = std::same_as<V, vf4> || std::same_as<V, vf8>;
// A packet of one ray keeps its lane in a plain float, its flags in a bool.
template <class V>
concept LaneOrOne = Lane<V> || std::same_as<V, float>;
template <LaneOrOne V>
using Mask = std::conditional_t<std::same_as<V, float>, bool, V>;

template <Lane V>
ZVQR_SIMD_INLINE V operator+(float a, V b) { return V(a) + b; }
template <Lane V>
ZVQR_SIMD_INLINE V operator+(V a, float b) { return a + V(b); }
template <Lane V>
ZVQR_SIMD_INLINE V operator-(float a, V b) { return V(a) - b; }
template <Lane V>
ZVQR_SIMD_INLINE V operator-(V a, float b) { return a - V(b); }
template <Lane V>
ZVQR_SIMD_INLINE V operator*(float a, V b) { return V(a) * b; }
template <Lane V>
ZVQR_SIMD_INLINE V operator*(V a, float b) { return a * V(b); }

// Ordered comparisons: false with a NaN operand.
ZVQR_SIMD_INLINE vf4 lt(vf4 a, vf4 b) { return _mm_cmplt_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf8 lt(vf8 a, vf8 b) { return _mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ); }
ZVQR_SIMD_INLINE vf4 le(vf4 a, vf4 b) { return _mm_cmple_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf8 le(vf8 a, vf8 b) { return _mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ); }
ZVQR_SIMD_INLINE bool lt(float a, float b) { return a < b; }
ZVQR_SIMD_INLINE bool le(float a, float b) { return a <= b; }
template <LaneOrOne V>
ZVQR_SIMD_INLINE Mask<V> gt(V a, V b) { return lt(b, a); }
template <LaneOrOne V>
ZVQR_SIMD_INLINE Mask<V> ge(V a, V b) { return le(b, a); }

// min(a, b) = a < b ? a : b and max(a, b) = a > b ? a : b: b when either is NaN.
ZVQR_SIMD_INLINE vf4 min(vf4 a, vf4 b) { return _mm_min_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf8 min(vf8 a, vf8 b) { return _mm256_min_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf4 max(vf4 a, vf4 b) { return _mm_max_ps(a.v, b.v); }
ZVQR_SIMD_INLINE vf8 max(vf8 a, vf8 b) { return _mm256_max_ps(a.v, b.v); }
ZVQR_SIMD_INLINE float min(float a, float b) { return minf(a, b); }
ZVQR_SIMD_INLINE float max(float a, float b) { return maxf(a, b); }

ZVQR_SIMD_INLINE vf4 abs(vf4 a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a.v); }
ZVQR_SIMD_INLINE vf8 abs(vf8 a) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v); }

// m ? a : b, lane by lane.
ZVQR_SIMD_INLINE vf4 select(vf4 m, vf4 a, vf4 b) { return _mm_blendv_ps(b.v, a.v, m.v); }
ZVQR_SIMD_INLINE vf8 select(vf8 m, vf8 a, vf8 b) { return _mm256_blendv_ps(b.v, a.v, m.v); }

// No lane true in a & b (a alone when b is omitted).
ZVQR_SIMD_INLINE bool none(vf4 a, vf4 b) { return _mm_testz_ps(a.v, b.v); }
ZVQR_SIMD_INLINE bool none(vf8 a, vf8 b) { return _mm256_testz_ps(a.v, b.v); }
ZVQR_SIMD_INLINE bool none(bool a, bool b) { return !(a && b); }
template <class M>
ZVQR_SIMD_INLINE bool none(M a) { return none(a, a); }
// Every lane of m true.
ZVQR_SIMD_INLINE bool all(vf4 m) { return _mm_movemask_ps(m.v) == 0xf; }
ZVQR_SIMD_INLINE bool all(vf8 m) { return _mm256_movemask_ps(m.v) == 0xff; }
ZVQR_SIMD_INLINE bool all(bool m) { return m; }

// ---- packets of one or two rows ----

// Loads and stores of a packet's rows: row 0 at p, row 1 (H = 2) `pitch` elements further on.
// Every row is 16-byte aligned.
template <int H>
struct Rows;

template <>
struct Rows<1> {
  using V = vf4;
  static ZVQR_SIMD_INLINE V load(const float* p, ptrdiff_t) { return _mm_load_ps(p); }
  static ZVQR_SIMD_INLINE V load(const int32_t* p, ptrdiff_t) {
    return _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static ZVQR_SIMD_INLINE void store(float* p, ptrdiff_t, V x) { _mm_store_ps(p, x.v); }
  static ZVQR_SIMD_INLINE void store(int32_t* p, ptrdiff_t, V x) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), _mm_castps_si128(x.v));
  }
  // Stores only the lanes of `mask`.
  static ZVQR_SIMD_INLINE void store(float* p, V x, V mask) {
    _mm_maskstore_ps(p, _mm_castps_si128(mask.v), x.v);
  }
  static ZVQR_SIMD_INLINE void store(int32_t* p, V x, V mask) {
    _mm_maskstore_ps(reinterpret_cast<float*>(p), _mm_castps_si128(mask.v), x.v);
  }
};

template <>
struct Rows<2> {
  using V = vf8;
  static ZVQR_SIMD_INLINE V load(const float* p, ptrdiff_t pitch) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(p)), _mm_load_ps(p + pitch), 1);
  }
  static ZVQR_SIMD_INLINE V load(const int32_t* p, ptrdiff_t pitch) {
    return load(reinterpret_cast<const float*>(p), pitch);
  }
  static ZVQR_SIMD_INLINE void store(float* p, ptrdiff_t pitch, V x) {
    _mm_store_ps(p, _mm256_castps256_ps128(x.v));
    _mm_store_ps(p + pitch, _mm256_extractf128_ps(x.v, 1));
  }
  static ZVQR_SIMD_INLINE void store(int32_t* p, ptrdiff_t pitch, V x) {
    store(reinterpret_cast<float*>(p), pitch, x);
  }
};

template <int H>
using Lanes = typename Rows<H>::V;

// The int32 value i in every lane, as bits.
template <Lane V>
ZVQR_SIMD_INLINE V splatIndex(int32_t i) {
  return V(std::bit_cast<float>(i));
}

// ---- inverse directions and the box clip ----

// The inverse of a zero component: one refinement step (2s - s^2 d) of the substitute
// s = 838860800 at d = 0, i.e. 2s.
inline constexpr float kZeroInverse = std::bit_cast<float>(0x4ec80000u);  // 1677721600

// Exact 1 / d where |d| > 2^-23; a smaller component gets the zero inverse with its own sign, so
// that the sign of its split distances agrees with its octant bit (exact zeros, -0.0 included,
// get the positive value). NaN stays NaN.
template <Lane V>
ZVQR_SIMD_INLINE V inverse(V d) {
  const V tiny = le(abs(d), V(kFltEps));
  const V substitute = select(lt(d, V(0.0f)), V(-kZeroInverse), V(kZeroInverse));
  return select(tiny, substitute, V(1.0f) / d);
}
ZVQR_SIMD_INLINE float inverse(float d) {
  if (std::fabs(d) <= kFltEps) return d < 0.0f ? -kZeroInverse : kZeroInverse;
  return 1.0f / d;
}

// Clips every lane to the box, x, y, z in turn: tnear = max(tnear, min(t0, t1)) and
// tfar = min(tfar, max(t0, t1)). Returns the lanes that enter (tfar > tnear). O is float for one
// origin shared by all lanes, or the lane type.
template <LaneOrOne V, class O>
ZVQR_SIMD_INLINE Mask<V> clipToBox(const ZvqrBoundBox_32f& box, const O o[3], const V inv[3], V& tnear,
                                   V& tfar) {
  const float lo[3] = {box.minX, box.minY, box.minZ};
  const float hi[3] = {box.maxX, box.maxY, box.maxZ};
  for (int a = 0; a < 3; ++a) {
    const V t0 = (lo[a] - o[a]) * inv[a];
    const V t1 = (hi[a] - o[a]) * inv[a];
    tnear = max(tnear, min(t0, t1));
    tfar = min(tfar, max(t0, t1));
  }
  return gt(tfar, tnear);
}

// ---- the shared traversal ----

// Walks the tree from `root` with every lane on [tnear, tfar]; `code` holds the packet's octant
// bits (bit a: component a negative), which name the near child at every split. Decisions are
// exact: only the far child when no active lane reaches the split (tnear <= t), only the near
// child when no active lane gets past it (tfar >= t), otherwise both, near first.
template <LaneOrOne V, class O, class Policy>
ZVQR_SIMD_INLINE void traversePacket(const kd::KDNode* root, int code, const O o[3], const V inv[3],
                                     V tnear, V tfar, Mask<V> active, Policy& policy) {
  struct Entry {
    const kd::KDNode* node;
    V tfar;
  };
  Entry stack[kd::kMaxDepth];
  int top = 0;
  const kd::KDNode* node = root;
  for (;;) {
    while (!node->isLeaf()) {
      const int a = node->axis();
      const V t = (node->split() - o[a]) * inv[a];
      const kd::KDNode* pair = node->childPair();
      const int side = (code >> a) & 1;
      const kd::KDNode* nearChild = pair + side;
      const kd::KDNode* farChild = pair + (1 - side);
      if (none(active, le(tnear, t))) {
        node = farChild;
      } else if (none(active, ge(tfar, t))) {
        node = nearChild;
      } else {
        stack[top++] = {farChild, tfar};
        const V m = min(tfar, t);
        active = active & le(tnear, m);
        tfar = max(m, tnear);
        node = nearChild;
      }
    }
    if constexpr (requires { policy.leaf(*node, active); }) {
      if (policy.leaf(*node, active)) return;
    } else {
      if (policy.leaf(*node)) return;
    }
    if (top == 0) return;
    active = policy.resume(tfar);
    if (none(active)) return;
    tnear = tfar;
    --top;
    node = stack[top].node;
    tfar = stack[top].tfar;
  }
}

// ---- the triangle test ----

// Grouping of num: K first, ((cK - o_k) + nV (cV - o_v)) + nU (cU - o_u), or U first,
// (nU (cU - o_u) + (cK - o_k)) + nV (cV - o_v).
enum class NumOrder { KFirst, UFirst };

// den, num and den times the weights of A and B for every lane, and the lanes outside the
// triangle (two of the three weights of opposite signs; a NaN product does not count).
template <LaneOrOne V, class O>
struct PacketTerms {
  V den;
  O num;
  V wA, wB;
  Mask<V> outside;
};

// The formula over the record's fields F, the direction's lanes on the record's axes and the
// origin's offsets from the third vertex (cu = cU - o_u, cv = cV - o_v, ck = cK - o_k).
template <NumOrder N, class V, class F, class O>
ZVQR_SIMD_INLINE PacketTerms<V, O> termsOf(F nU, F nV, F bU, F bV, F aU, F aV, V dk, V du, V dv, O cu, O cv,
                                           O ck) {
  PacketTerms<V, O> w;
  w.den = (nU * du + dk) + nV * dv;
  if constexpr (N == NumOrder::KFirst)
    w.num = (ck + nV * cv) + nU * cu;
  else
    w.num = (nU * cu + ck) + nV * cv;
  const V hu = w.num * du - cu * w.den;
  const V hv = w.num * dv - cv * w.den;
  w.wA = hu * bV - hv * bU;
  w.wB = hv * aU - hu * aV;
  const V wC = (w.den - w.wA) - w.wB;
  const V zero(0.0f);
  w.outside = either(either(lt(wC * w.wA, zero), lt(wC * w.wB, zero)), lt(w.wA * w.wB, zero));
  return w;
}

// One record against every lane of a packet.
template <NumOrder N, LaneOrOne V, class O>
ZVQR_SIMD_INLINE PacketTerms<V, O> packetTerms(const ZvqrTriangleRecord& R, const O o[3],
                                               const V d[3]) {
  const int k = axisK(R.flags), u = axisU(R.flags), v = axisV(R.flags);
  return termsOf<N, V>(R.nU, R.nV, R.bU, R.bV, R.aU, R.aV, d[k], d[u], d[v], O(R.cU - o[u]), O(R.cV - o[v]),
                       O(R.cK - o[k]));
}

// The same with the record's axes fixed at compile time (see withAxes).
template <NumOrder N, int k, int u, int v, LaneOrOne V, class O>
ZVQR_SIMD_INLINE PacketTerms<V, O> packetTerms(const ZvqrTriangleRecord& R, const O o[3],
                                               const V d[3]) {
  return termsOf<N, V>(R.nU, R.nV, R.bU, R.bV, R.aU, R.aV, d[k], d[u], d[v], O(R.cU - o[u]), O(R.cV - o[v]),
                       O(R.cK - o[k]));
}

// Calls f.template operator()<k, u, v>() with the axes of a non-empty record's flags.
template <class F>
ZVQR_SIMD_INLINE void withAxes(uint32_t flags, F&& f) {
  switch (flags & 0x3f) {
    case 0x06:
      f.template operator()<0, 1, 2>();
      break;
    case 0x12:
      f.template operator()<1, 0, 2>();
      break;
    default:  // 0x21
      f.template operator()<2, 0, 1>();
      break;
  }
}

// Eight records against one ray, lane l for record l; o and d as {x, y, z, ...}.
template <NumOrder N>
ZVQR_SIMD_INLINE PacketTerms<vf8, vf8> rayTerms8(const Records8& R, __m256 o, __m256 d) {
  const Axes8 dA = pickAxes8(R.flags, d), oA = pickAxes8(R.flags, o);
  return termsOf<N, vf8>(vf8(R.nU), vf8(R.nV), vf8(R.bU), vf8(R.bV), vf8(R.aU), vf8(R.aV), vf8(dA.k), vf8(dA.u),
                         vf8(dA.v), vf8(R.cU) - vf8(oA.u), vf8(R.cV) - vf8(oA.v), vf8(R.cK) - vf8(oA.k));
}

// The last four triangles a packet tested: a triangle met again in a later leaf is not retested.
class Mailbox {
 public:
  // True when j is held; otherwise j replaces the oldest entry.
  ZVQR_SIMD_INLINE bool seenOrInsert(int32_t j) {
    const __m128i jj = _mm_set1_epi32(j);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(slots_, jj)) != 0) return true;
    const __m128i slot = _mm_cmpeq_epi32(_mm_set1_epi32(int32_t(count_++ & 3)), _mm_setr_epi32(0, 1, 2, 3));
    slots_ = _mm_blendv_epi8(slots_, jj, slot);
    return false;
  }
  ZVQR_SIMD_INLINE void clear() {
    slots_ = _mm_set1_epi32(-1);
    count_ = 0;
  }

 private:
  __m128i slots_ = _mm_set1_epi32(-1);
  uint32_t count_ = 0;
};

}  // namespace zvqr::rt::pkt
