// libFuzzer target over the exports. The first byte picks an export and the next one the thread
// count (1 to 5); the export's decoder turns the rest into its arguments and checks what the call
// did. The table of decoders is built from the export list, so every export needs a decoder
// named decode_<export> here. Checked for every export: no crash or sanitizer report, and
// nothing written on an error status; per export: sizes equal to their formula or refused, and
// results only inside their region.
#include <omp.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core_hooks.h"
#include "fuzz_support.h"
#include "reference/volume_resize_ref_nearest.h"
#include "zvqr.h"

namespace {

using fz::Arena;
using fz::elems;
using fz::Input;
using fz::Rng;

// Each decoder names its parameters a and in, and FZ_QUIET_IF below relies on the name a.
// Arguments are drawn from in one after another, so moving a draw changes what an existing fuzz
// input decodes to.
#define FZ_DECODER(name) \
  ZvqStatusCode decode_##name([[maybe_unused]] Arena& a, [[maybe_unused]] Input& in)

// Nothing written by a call that had nothing to do.
#define FZ_QUIET_IF(cond, name) FZ_REQUIRE(!(cond) || a.outputsUnchanged(), name)

// ---------------------------------------------------------------- shading and rays

FZ_DECODER(zvqrAddMulMul_32f_AC1P3IM) {
  // The shape of the length-based decoders: draw a length that may be zero or negative, make
  // arrays for elems(len) elements, perhaps swap a pointer for null, then call. Outputs are
  // compared with their first contents after an error or an empty call, so whatever the call may
  // write has to come from an out helper or pass through a.output.
  const int len = in.length(40);
  const size_t n = elems(len);
  const float* k = a.floats(3);
  const float* src = a.orNull(a.floats(n));
  const Arena::Planes s3 = a.planesIn(n);
  const int* mask = a.orNull(a.ints(n));
  Arena::Planes d = a.planesOut(n);
  const float* const* ps3 = a.orNull(s3.c());
  float* const* pd = a.orNull(d.p);
  const ZvqStatusCode st = zvqrAddMulMul_32f_AC1P3IM(k, src, ps3, mask, pd, len);
  FZ_QUIET_IF(len <= 0, "zvqrAddMulMul_32f_AC1P3IM");
  return st;
}

FZ_DECODER(zvqrCastEye_32f) {
  const float *org = a.floats(3), *dW = a.floats(3), *dH = a.floats(3);
  const int col = in.anyInt(), row = in.anyInt();
  const ZvqrBlockSize stride{in.anyInt(), in.anyInt()};
  // Braced initialisation evaluates its elements from left to right, so width is drawn before
  // height. Passing the two draws as plain function arguments would leave their order to the
  // compiler.
  const ZvqrBlockSize size{in.length(20), in.length(6)};
  Arena::Planes d = a.planesOut(elems(size.width) * elems(size.height));
  float* const* pd = a.orNull(d.p);
  const ZvqStatusCode st = zvqrCastEye_32f(org, dW, dH, col, row, stride, pd, size);
  FZ_QUIET_IF(size.width <= 0 || size.height <= 0, "zvqrCastEye_32f");
  return st;
}

FZ_DECODER(zvqrCastReflectionRay_32f) {
  const int len = in.length(40);
  const size_t n = elems(len);
  const Arena::Planes inc = a.planesIn(n), norm = a.planesIn(n);
  const int* mask = a.orNull(a.ints(n));
  Arena::Planes r = a.planesOut(n);
  const float *const *pi = a.orNull(inc.c()), *const *pn = a.orNull(norm.c());
  float* const* pr = a.orNull(r.p);
  const ZvqStatusCode st = zvqrCastReflectionRay_32f(pi, mask, pn, pr, len);
  FZ_QUIET_IF(len <= 0, "zvqrCastReflectionRay_32f");
  return st;
}

FZ_DECODER(zvqrCastShadowSO_32f) {
  const int len = in.length(40);
  const size_t n = elems(len);
  const float* light = a.floats(3);
  const float* dotIn = a.orNull(a.floats(n));
  const Arena::Planes norm = a.planesIn(n), hit = a.planesIn(n);
  // The mask goes in with values and may come back changed, so the filled array is also registered
  // as an output; with a length of zero or less it must keep those values.
  int* mask = a.orNull(a.output(a.ints(n), n));
  float* dotRay = a.orNull(a.outFloats(n));
  Arena::Planes ray = a.planesOut(n);
  const float *const *pn = a.orNull(norm.c()), *const *ph = a.orNull(hit.c());
  float* const* pr = a.orNull(ray.p);
  const ZvqStatusCode st = zvqrCastShadowSO_32f(light, dotIn, pn, ph, mask, dotRay, pr, len);
  FZ_QUIET_IF(len <= 0, "zvqrCastShadowSO_32f");
  return st;
}

FZ_DECODER(zvqrDistAttenuationSO_32f_M) {
  const int len = in.length(40);
  const size_t n = elems(len);
  const float* light = a.floats(3);
  const Arena::Planes hit = a.planesIn(n);
  const int* mask = a.orNull(a.ints(n));
  float* dist = a.orNull(a.outFloats(n));
  const float* const* ph = a.orNull(hit.c());
  const ZvqStatusCode st = zvqrDistAttenuationSO_32f_M(light, ph, mask, dist, len);
  FZ_QUIET_IF(len <= 0, "zvqrDistAttenuationSO_32f_M");
  return st;
}

FZ_DECODER(zvqrDiv_32f_C1IM) {
  const int len = in.length(40);
  const size_t n = elems(len);
  const float* divisor = a.orNull(a.floats(n));
  // This mask does not pass through orNull, unlike the divisor and the data, so the decoder never
  // tries a null mask here.
  const int* mask = a.ints(n);
  float* sd = a.orNull(a.outFloats(n));
  const ZvqStatusCode st = zvqrDiv_32f_C1IM(divisor, mask, sd, len);
  FZ_QUIET_IF(len <= 0, "zvqrDiv_32f_C1IM");
  return st;
}

FZ_DECODER(zvqrDotChangeNorm_32f_IM) {
  const int len = in.length(40);
  const size_t n = elems(len);
  const Arena::Planes inc = a.planesIn(n);
  const int* mask = a.orNull(a.ints(n));
  Arena::Planes norm = a.planesOut(n);
  float* dot = a.orNull(a.outFloats(n));
  const float* const* pi = a.orNull(inc.c());
  float* const* pn = a.orNull(norm.p);
  const ZvqStatusCode st = zvqrDotChangeNorm_32f_IM(pi, mask, pn, dot, len);
  FZ_QUIET_IF(len <= 0, "zvqrDotChangeNorm_32f_IM");
  return st;
}

FZ_DECODER(zvqrDot_32f_P3C1M) {
  const int len = in.length(40);
  const size_t n = elems(len);
  const Arena::Planes s0 = a.planesIn(n), s1 = a.planesIn(n);
  const int* mask = a.orNull(a.ints(n));
  float* dot = a.orNull(a.outFloats(n));
  const float *const *p0 = a.orNull(s0.c()), *const *p1 = a.orNull(s1.c());
  const ZvqStatusCode st = zvqrDot_32f_P3C1M(p0, p1, mask, dot, len);
  FZ_QUIET_IF(len <= 0, "zvqrDot_32f_P3C1M");
  return st;
}

FZ_DECODER(zvqrHitPoint3DEpsM0_32f_M) {
  const int len = in.length(40);
  const size_t n = elems(len);
  const Arena::Planes org = a.planesIn(n), dir = a.planesIn(n);
  const float* dist = a.orNull(a.floats(n));
  const int* mask = a.orNull(a.ints(n));
  Arena::Planes hit = a.planesOut(n);
  const float *const *po = a.orNull(org.c()), *const *pd = a.orNull(dir.c());
  float* const* ph = a.orNull(hit.p);
  const ZvqStatusCode st = zvqrHitPoint3DEpsM0_32f_M(po, pd, dist, mask, ph, len, in.anyFloat());
  FZ_QUIET_IF(len <= 0, "zvqrHitPoint3DEpsM0_32f_M");
  return st;
}

FZ_DECODER(zvqrHitPoint3DEpsS0_32f_M) {
  const int len = in.length(40);
  const size_t n = elems(len);
  const float* org = a.floats(3);
  const Arena::Planes dir = a.planesIn(n);
  const float* dist = a.orNull(a.floats(n));
  const int* mask = a.orNull(a.ints(n));
  Arena::Planes hit = a.planesOut(n);
  const float* const* pd = a.orNull(dir.c());
  float* const* ph = a.orNull(hit.p);
  const ZvqStatusCode st = zvqrHitPoint3DEpsS0_32f_M(org, pd, dist, mask, ph, len, in.anyFloat());
  FZ_QUIET_IF(len <= 0, "zvqrHitPoint3DEpsS0_32f_M");
  return st;
}

FZ_DECODER(zvqrMul_32f_C1IM) {
  const int len = in.length(40);
  const size_t n = elems(len);
  const float* src = a.orNull(a.floats(n));
  const int* mask = a.orNull(a.ints(n));
  float* sd = a.orNull(a.outFloats(n));
  const ZvqStatusCode st = zvqrMul_32f_C1IM(src, mask, sd, len);
  FZ_QUIET_IF(len <= 0, "zvqrMul_32f_C1IM");
  return st;
}

FZ_DECODER(zvqrMul_32f_C1P3IM) {
  const int len = in.length(40);
  const size_t n = elems(len);
  const float* src = a.orNull(a.floats(n));
  const int* mask = a.orNull(a.ints(n));
  Arena::Planes sd = a.planesOut(n);
  float* const* psd = a.orNull(sd.p);
  const ZvqStatusCode st = zvqrMul_32f_C1P3IM(src, mask, psd, len);
  FZ_QUIET_IF(len <= 0, "zvqrMul_32f_C1P3IM");
  return st;
}

// ---------------------------------------------------------------- scenes

// A mesh of nv vertices and nt triangles (four ints each, the fourth unused by the geometry).
struct Mesh {
  int nv, nt;
  float* v;
  int* tri;
};
Mesh makeMesh(Arena& a, Input& in) {
  Mesh m;
  // Between 3 and 32 vertices and 1 to 24 triangles. Indices stop at nv - 1, so they stay inside
  // the vertex array, but they may repeat within a triangle, which lets degenerate triangles
  // through to the builders.
  m.nv = 3 + in.below(30);
  m.nt = 1 + in.below(24);
  m.v = a.floats(size_t(3) * m.nv);
  m.tri = a.ints(size_t(4) * m.nt, 0, m.nv - 1);
  return m;
}

// Build parameters: either record, with valid or fuzzed fields and tags.
struct BuildParams {
  ZvqrKDTreeSimpleParams simple;
  ZvqrKDTreeSAHParams sah;
  // Points at simple or sah in this same object, so a BuildParams must stay where it is and
  // outlive the call that reads p; a copy would still point into the original.
  const void* p;
};
void makeParams(Input& in, const ZvqrBoundBox_32f* box, bool valid, BuildParams& b) {
  // Depths run from 0 to 50, quality from 0 to 1 in steps of 1/255, and the memory limit from 32
  // to 95. The box pointer is stored as given, so the caller's box must live as long as the record
  // is in use.
  b.simple = {zvqKDTreeAlgSimple, in.below(51)};
  b.sah = {zvqKDTreeAlgPSAH, in.below(51), float(in.below(256)) / 255.0f, 32 + in.below(64),
           in.coin() ? box : nullptr};
  if (!valid) {
    // Both records take the same tag: on one side of the coin any integer, on the other the
    // surface-area tag. The short record can thus carry the surface-area tag as well, a case the
    // test on simple.tag below turns into the full record.
    b.simple.tag = b.sah.tag = in.coin() ? in.anyInt() : b.sah.tag;
    b.simple.maxDepth = b.sah.maxDepth = in.anyInt();
    b.sah.quality = in.anyFloat();
    b.sah.memLimitMB = in.anyInt();
  }
  // A request tagged for the surface-area build must come in its full record (the build reads
  // its box pointer); the shorter record serves the other tags.
  const bool full = b.simple.tag == zvqKDTreeAlgPSAH || in.coin();
  // With valid fields simple.tag is the simple one, so the coin alone decides, and choosing sah
  // then gives a real surface-area request.
  b.p = full ? static_cast<const void*>(&b.sah) : static_cast<const void*>(&b.simple);
}

// A prepared scene: box, records and tree of a fuzzed mesh.
class Scene {
 public:
  // Builds in the order the data depends on: the box first, since the build parameters may point
  // at it, then the triangle records, then the tree. After a false return the scene is unusable,
  // and the intersection decoders return zvqStatusOk, so a refused mesh does not count as a
  // finding.
  bool make(Arena& a, Input& in) {
    const Mesh m = makeMesh(a, in);
    if (zvqrSetBoundBox_32f(m.v, m.nv, &box_) != zvqStatusOk) return false;
    int recSize = 0;
    if (zvqrTriangleAccelGetSize(&recSize) != zvqStatusOk) return false;
    // The records are allocated by sizeof below, so the size the library reports has to agree with
    // the header's type before the library fills them.
    if (recSize != int(sizeof(ZvqrTriangleRecord))) return false;
    auto* rec = a.raw<ZvqrTriangleRecord>(size_t(m.nt));
    if (zvqrTriangleAccelInit(rec, m.v, m.tri, m.nt) != zvqStatusOk) return false;
    BuildParams bp;
    makeParams(in, &box_, true, bp);
    int size = 0;
    if (zvqrKDTreeBuildAlloc(&tree_, m.v, m.tri, m.nv, m.nt, &size, bp.p) != zvqStatusOk)
      return false;
    // The context holds the address of this object's box_ and pointers to arena memory and the
    // tree, so a Scene must not be copied or moved, and the arena must outlive its use. A copy
    // would also free the tree twice.
    ctx_ = {&box_, rec, reinterpret_cast<const ZvqrKDNode*>(tree_)};
    return true;
  }
  // tree_ is still null if make stopped before the build, so this relies on the free call
  // accepting null, which decode_zvqrKDTreeFree tries directly.
  ~Scene() { zvqrKDTreeFree(tree_); }
  const ZvqrSceneContext* ctx() const { return &ctx_; }

 private:
  ZvqrBoundBox_32f box_{};
  int* tree_ = nullptr;
  ZvqrSceneContext ctx_{};
};

// Shared by the two intersections: rays of a block, the nearest hit of each written.
template <bool MO>
ZvqStatusCode intersect(Arena& a, Input& in) {
  Scene scene;
  if (!scene.make(a, in)) return zvqStatusOk;
  const ZvqrBlockSize size{in.length(12), in.length(4)};
  const size_t n = elems(size.width) * elems(size.height);
  // Both the single origin and the per-ray origins are drawn, though each variant uses one of
  // them, so the two decoders read the input in the same layout. Nothing here is replaced by null
  // because these calls do not test their pointers.
  const float* org = a.floats(3);
  const Arena::Planes orgs = a.planesIn(n), dir = a.planesIn(n);
  float* dist = a.outFloats(n);
  Arena::Planes w = a.planesOut(n);
  int* hit = a.output(a.ints(n), n);
  if constexpr (MO)
    return zvqrIntersectMO_32f(orgs.c(), dir.c(), dist, w.p, hit, scene.ctx(), size);
  else
    return zvqrIntersectEyeSO_32f(org, dir.c(), dist, w.p, hit, scene.ctx(), size);
}
FZ_DECODER(zvqrIntersectEyeSO_32f) { return intersect<false>(a, in); }
FZ_DECODER(zvqrIntersectMO_32f) { return intersect<true>(a, in); }

// Segments from one origin: blockers and the mask (read and written) of each ray.
FZ_DECODER(zvqrIntersectAnySO_32f) {
  Scene scene;
  if (!scene.make(a, in)) return zvqStatusOk;
  const ZvqrBlockSize size{in.length(12), in.length(4)};
  const size_t n = elems(size.width) * elems(size.height);
  const float* org = a.floats(3);
  const Arena::Planes dir = a.planesIn(n);
  int* blocker = a.output(a.ints(n), n);
  int* mask = a.output(a.ints(n), n);
  return zvqrIntersectAnySO_32f(org, dir.c(), blocker, mask, size, scene.ctx());
}

// Successive hits of a block of rays, layer by layer.
FZ_DECODER(zvqrIntersectMultipleSO_32f) {
  Scene scene;
  if (!scene.make(a, in)) return zvqStatusOk;
  const ZvqrVolumeSize vol{in.length(12), in.length(4), in.length(4)};
  const size_t n = elems(vol.width) * elems(vol.height);
  // Room for one value per ray and layer: with 12 x 4 rays and 3 layers, 48 * 3 = 144 distances,
  // 144 hits and 144 weights in each plane.
  const size_t all = n * elems(vol.depth);
  const float* org = a.floats(3);
  const Arena::Planes dir = a.planesIn(n);
  float* dist = a.outFloats(all);
  Arena::Planes w = a.planesOut(all);
  int* hit = a.output(a.ints(all), all);
  return zvqrIntersectMultipleSO_32f(org, dir.c(), dist, w.p, hit, vol, scene.ctx());
}

FZ_DECODER(zvqrKDTreeBuildAlloc) {
  const Mesh m = makeMesh(a, in);
  ZvqrBoundBox_32f box{};
  zvqrSetBoundBox_32f(m.v, m.nv, &box);
  BuildParams bp;
  makeParams(in, &box, !in.rarely(), bp);
  // The caller's tree pointer and size are outputs themselves, so a failed build must leave both
  // as they were.
  int** ppTree = a.orNull(a.output(a.values<int*>(1), 1));
  int* size = a.orNull(a.output(a.values<int>(1), 1));
  const float* v = a.orNull(m.v);
  const int* tri = a.orNull(m.tri);
  const int vc = in.rarely() ? -1 - in.below(3) : m.nv, tc = in.rarely() ? INT_MIN : m.nt;
  const void* params = a.orNull(bp.p);
  const ZvqStatusCode st = zvqrKDTreeBuildAlloc(ppTree, v, tri, vc, tc, size, params);
  if (st == zvqStatusOk) {
    FZ_REQUIRE(*ppTree != nullptr && *size > 0, "zvqrKDTreeBuildAlloc");
    zvqrKDTreeFree(*ppTree);
  }
  return st;
}

FZ_DECODER(zvqrKDTreeFree) {
  Scene scene;  // freed by its destructor, when the build succeeded
  if (in.coin()) scene.make(a, in);
  zvqrKDTreeFree(nullptr);
  return zvqStatusOk;
}

FZ_DECODER(zvqrSetBoundBox_32f) {
  const int len = in.length(40);
  const float* v = a.orNull(a.floats(3 * elems(len)));
  ZvqrBoundBox_32f* box = a.output(a.values<ZvqrBoundBox_32f>(1), 1);
  return zvqrSetBoundBox_32f(v, len, box);
}

FZ_DECODER(zvqrSurfFlatNormal_32f) {
  const int len = in.length(40);
  const size_t n = elems(len);
  const int nt = 1 + in.below(16);
  const float* normals = a.orNull(a.floats(size_t(3) * nt));
  const int* hit = a.orNull(a.ints(n, -3, nt - 1));
  Arena::Planes out = a.planesOut(n);
  const ZvqStatusCode st = zvqrSurfFlatNormal_32f(normals, hit, out.p, len);
  FZ_QUIET_IF(len <= 0, "zvqrSurfFlatNormal_32f");
  return st;
}

FZ_DECODER(zvqrSurfSmoothNormal_32f) {
  const int len = in.length(40);
  const size_t n = elems(len);
  const int nt = 1 + in.below(16), nvn = 1 + in.below(20), step = in.below(7);
  const float* vn = a.orNull(a.floats(size_t(3) * nvn));
  // Triangle t takes three indices starting at t * step, so the last one ends at (nt - 1) * step +
  // 3: with nt = 4 and step = 4 that is 15 ints, with no slack after them. A step below 3 makes
  // triangles overlap, and 0 makes them share one triple.
  const int* index = a.orNull(a.ints(size_t(nt - 1) * step + 3, 0, nvn - 1));
  const int* hit = a.orNull(a.ints(n, -3, nt - 1));
  const Arena::Planes w = a.planesIn(n);
  Arena::Planes out = a.planesOut(n);
  const float* const* pw = a.orNull(w.c());
  float* const* po = a.orNull(out.p);
  const ZvqStatusCode st = zvqrSurfSmoothNormal_32f(vn, index, hit, pw, po, len, step);
  FZ_QUIET_IF(len <= 0, "zvqrSurfSmoothNormal_32f");
  return st;
}

FZ_DECODER(zvqrTriangleAccelGetSize) {
  int* size = a.orNull(a.output(a.values<int>(1), 1));
  const ZvqStatusCode st = zvqrTriangleAccelGetSize(size);
  if (st == zvqStatusOk) FZ_REQUIRE(*size == int(sizeof(ZvqrTriangleRecord)), "zvqrTriangleAccelGetSize");
  return st;
}

FZ_DECODER(zvqrTriangleAccelInit) {
  const Mesh m = makeMesh(a, in);
  // Mostly a prefix of the mesh, from 0 to nt triangles; rarely INT_MIN or a count from -1 to -8,
  // for which nothing may be written.
  const int cnt = in.rarely() ? (in.coin() ? INT_MIN : -1 - in.below(8)) : in.below(m.nt + 1);
  auto* rec = a.output(a.values<ZvqrTriangleRecord>(elems(cnt)), elems(cnt));
  const ZvqStatusCode st = zvqrTriangleAccelInit(rec, m.v, m.tri, cnt);
  FZ_QUIET_IF(cnt <= 0, "zvqrTriangleAccelInit");
  return st;
}

FZ_DECODER(zvqrTriangleNormal_32f) {
  const Mesh m = makeMesh(a, in);
  const int cnt = in.rarely() ? (in.coin() ? INT_MIN : -1 - in.below(8)) : in.below(m.nt + 1);
  const float* v = a.orNull(m.v);
  const int* tri = a.orNull(m.tri);
  float* out = a.orNull(a.outFloats(3 * elems(cnt)));
  const ZvqStatusCode st = zvqrTriangleNormal_32f(v, tri, out, cnt);
  FZ_QUIET_IF(cnt <= 0, "zvqrTriangleNormal_32f");
  return st;
}

// ---------------------------------------------------------------- spherical harmonics

// A band limit: small, the edges of the two kinds, or any unsigned value.
unsigned bandLimit(Input& in) {
  // Bands 15 and 16 lie on either side of the closed forms' limit, 23168 and 23169 on either side
  // of the recurrence's: at 23168 the state takes 2147302960 bytes, while at 23169 the tables
  // alone need 8 * 268436035 = 2147488280, above INT_MAX. The default case, 0 to 19, also crosses
  // the closed-form limit.
  static constexpr unsigned kPicks[] = {15, 16, 23168, 23169, 0xffffffffu, 0x80000000u};
  switch (in.below(6)) {
    case 0: return kPicks[in.below(int(std::size(kPicks)))];
    case 1: return in.u32();
    default: return unsigned(in.below(20));
  }
}

// The state size the interface documents: the record alone for the closed forms; for the
// recurrence the record and two tables of (L + 1)(L + 2) / 2 floats in 32-byte steps; refused
// where it leaves int32 (and above band 15 for the closed forms).
bool documentedStateSize(unsigned L, int kind, int64_t* size) {
  // The size is stored even for a band above 15, so callers must go by the return value.
  if (kind == zvqrSHDirect) {
    *size = int64_t(sizeof(ZvqrSHContext));
    return L <= 15;
  }
  if (kind != zvqrSHRecurr) return false;
  // For the largest unsigned band n is near 2^63 and 8 * n no longer fits 64 bits, hence the
  // 128-bit arithmetic.
  const __int128 n = (__int128(L) + 1) * (__int128(L) + 2) / 2;
  // Two tables of n floats take 8 * n bytes. Adding 30 rounds up as well as 31 would, because 8 *
  // n is a multiple of 8. For L = 2, n is 6, so 48 + 30 = 78 becomes 64, and with the 16 bytes of
  // the record the state takes 80.
  const __int128 bytes = (8 * n + 30) / 32 * 32 + 16;
  *size = bytes <= INT_MAX ? int64_t(bytes) : 0;
  return bytes <= INT_MAX;
}

FZ_DECODER(zvqrSHGetSize_32f) {
  const unsigned L = bandLimit(in);
  const int kind = in.rarely() ? in.anyInt() : in.below(2);
  int* size = a.orNull(a.output(a.values<int>(1), 1));
  const ZvqStatusCode st = zvqrSHGetSize_32f(L, kind, size);
  int64_t want = 0;
  const bool ok = documentedStateSize(L, kind, &want);
  if (size) FZ_REQUIRE(ok == (st == zvqStatusOk), "zvqrSHGetSize_32f");
  if (st == zvqStatusOk) FZ_REQUIRE(*size == want, "zvqrSHGetSize_32f");
  return st;
}

// A state made by the initialisation in a buffer of exactly the reported size, now and then
// with an unknown kind; null when no state could be made.
const ZvqrSHContext* makeState(Arena& a, Input& in, unsigned L, int kind) {
  int size = 0;
  if (zvqrSHGetSize_32f(L, kind, &size) != zvqStatusOk) return nullptr;
  auto* s = reinterpret_cast<ZvqrSHContext*>(a.raw<float>(size_t(size) / 4));
  // The buffer is exactly as large as reported, and a refusal by the initialisation after the size
  // query accepted the same band and kind is itself a finding.
  if (zvqrSHInit_32f(s, L, kind) != zvqStatusOk) fz::fail("init after size", "zvqrSHInit_32f");
  if (in.rarely()) s->kind = 2 + in.below(1000);  // an unknown kind, as no init writes it
  return s;
}

FZ_DECODER(zvqrSHInit_32f) {
  unsigned L = bandLimit(in);
  const int kind = in.rarely() ? in.anyInt() : in.below(2);
  int64_t size = 0;
  // Replaces only a large recurrence state, since the closed forms' size does not grow with L.
  // Band 23168 would need about 2 GB, band 40 needs 6928 bytes. The size is worked out again below
  // because L may have changed.
  if (documentedStateSize(L, kind, &size) && size > (1 << 20)) L = 40;  // keep memory small
  const bool ok = documentedStateSize(L, kind, &size);
  // A refused request still gets a real block of 16 bytes, registered as an output, so that
  // writing a record before refusing would show.
  auto* state = reinterpret_cast<ZvqrSHContext*>(a.output(a.raw<float>(ok ? size_t(size) / 4 : 4), ok ? size_t(size) / 4 : 4));
  state = a.orNull(state);
  const ZvqStatusCode st = zvqrSHInit_32f(state, L, kind);
  if (state) FZ_REQUIRE(ok == (st == zvqStatusOk), "zvqrSHInit_32f");
  if (st == zvqStatusOk) FZ_REQUIRE(state->L == L && state->kind == kind, "zvqrSHInit_32f");
  return st;
}

// Arguments of the evaluations and transforms: directions, a call band L (up to two above the
// state's), and the state.
struct ShCall {
  int len;
  size_t n, values;  // directions; (L + 1)^2 values per direction
  unsigned L;
  const float *x, *y, *z;
  const ZvqrSHContext* state;
};
ShCall makeShCall(Arena& a, Input& in) {
  ShCall c;
  c.len = in.length(24);
  c.n = elems(c.len);
  const int kind = in.rarely() ? in.anyInt() : in.below(2);
  // Bands the state can have: 0 to 15 for the closed forms, 0 to 23 otherwise. The call's band
  // then usually runs from 0 to stateL + 2, so bands within the state and above it both turn up.
  const unsigned stateL = unsigned(in.below(kind == zvqrSHDirect ? 16 : 24));
  c.L = in.rarely() ? bandLimit(in) : unsigned(in.below(int(stateL) + 3));
  // (L + 1)^2 values, for example 36 at L = 5. A band above 30 exceeds any state made here, whose
  // band is at most 23, so one element is enough as long as the call refuses it; without the cap a
  // fuzzed L would ask for a huge buffer or wrap L + 1 to 0.
  c.values = c.L <= 30 ? size_t(c.L + 1) * (c.L + 1) : 1;
  c.x = a.orNull(a.floats(c.n));
  c.y = a.orNull(a.floats(c.n));
  c.z = a.orNull(a.floats(c.n));
  c.state = a.orNull(makeState(a, in, stateL, kind));
  return c;
}

FZ_DECODER(zvqrSHBand_32f) {
  const int len = in.length(24);
  const size_t n = elems(len);
  const unsigned L = in.rarely() ? bandLimit(in) : unsigned(in.below(17));
  const float *x = a.orNull(a.floats(n)), *y = a.orNull(a.floats(n)), *z = a.orNull(a.floats(n));
  // A single band has 2L + 1 values per direction, so 24 directions at L = 3 take 168 floats.
  // Above 16 the buffer is one float, which is enough only as long as the call refuses such bands.
  float* dst = a.orNull(a.outFloats(L <= 16 ? n * (2 * L + 1) : 1));
  const ZvqStatusCode st = zvqrSHBand_32f(x, y, z, len, dst, L);
  // The evaluations and transforms are held to silence only for a negative length; a length of
  // zero is not checked this way.
  FZ_QUIET_IF(len < 0, "zvqrSHBand_32f");
  return st;
}

FZ_DECODER(zvqrSH_32f) {
  const ShCall c = makeShCall(a, in);
  float* dst = a.orNull(a.outFloats(c.n * c.values));
  const ZvqStatusCode st = zvqrSH_32f(c.x, c.y, c.z, c.len, dst, c.L, c.state);
  FZ_QUIET_IF(c.len < 0, "zvqrSH_32f");
  return st;
}

FZ_DECODER(zvqrSHTFwd_32f_C1I) {
  const ShCall c = makeShCall(a, in);
  const float* samples = a.orNull(a.floats(c.n));
  float* coeffs = a.orNull(a.outFloats(c.values));
  const ZvqStatusCode st = zvqrSHTFwd_32f_C1I(c.x, c.y, c.z, samples, c.len, coeffs, c.L, c.state);
  FZ_QUIET_IF(c.len < 0, "zvqrSHTFwd_32f_C1I");
  return st;
}

FZ_DECODER(zvqrSHTFwd_32f_C3P3I) {
  const ShCall c = makeShCall(a, in);
  // Samples come as interleaved triples in one array, while the coefficients go to three separate
  // planes, so the sizes are 3 * n in all and values per plane.
  const float* samples = a.orNull(a.floats(3 * c.n));
  Arena::Planes coeffs = a.planesOut(c.values);
  float* const* pc = a.orNull(coeffs.p);
  const ZvqStatusCode st = zvqrSHTFwd_32f_C3P3I(c.x, c.y, c.z, samples, c.len, pc, c.L, c.state);
  FZ_QUIET_IF(c.len < 0, "zvqrSHTFwd_32f_C3P3I");
  return st;
}

FZ_DECODER(zvqrSHTFwd_32f_P3I) {
  const ShCall c = makeShCall(a, in);
  const Arena::Planes samples = a.planesIn(c.n);
  Arena::Planes coeffs = a.planesOut(c.values);
  const float* const* ps = a.orNull(samples.c());
  float* const* pc = a.orNull(coeffs.p);
  const ZvqStatusCode st = zvqrSHTFwd_32f_P3I(c.x, c.y, c.z, ps, c.len, pc, c.L, c.state);
  FZ_QUIET_IF(c.len < 0, "zvqrSHTFwd_32f_P3I");
  return st;
}

FZ_DECODER(zvqrSHTInv_32f_C1) {
  const ShCall c = makeShCall(a, in);
  const float* coeffs = a.orNull(a.floats(c.values));
  float* results = a.orNull(a.outFloats(c.n));
  const ZvqStatusCode st = zvqrSHTInv_32f_C1(coeffs, c.L, c.x, c.y, c.z, results, c.len, c.state);
  FZ_QUIET_IF(c.len < 0, "zvqrSHTInv_32f_C1");
  return st;
}

FZ_DECODER(zvqrSHTInv_32f_P3C3) {
  const ShCall c = makeShCall(a, in);
  const Arena::Planes coeffs = a.planesIn(c.values);
  float* results = a.orNull(a.outFloats(3 * c.n));
  const float* const* pc = a.orNull(coeffs.c());
  const ZvqStatusCode st = zvqrSHTInv_32f_P3C3(pc, c.L, c.x, c.y, c.z, results, c.len, c.state);
  FZ_QUIET_IF(c.len < 0, "zvqrSHTInv_32f_P3C3");
  return st;
}

FZ_DECODER(zvqrSHTInv_32f_P3) {
  const ShCall c = makeShCall(a, in);
  const Arena::Planes coeffs = a.planesIn(c.values);
  Arena::Planes results = a.planesOut(c.n);
  const float* const* pc = a.orNull(coeffs.c());
  float* const* pr = a.orNull(results.p);
  const ZvqStatusCode st = zvqrSHTInv_32f_P3(pc, c.L, c.x, c.y, c.z, pr, c.len, c.state);
  FZ_QUIET_IF(c.len < 0, "zvqrSHTInv_32f_P3");
  return st;
}

// ---------------------------------------------------------------- volumes

// An extent of at most `most`, now and then 0, negative or INT_MIN.
int smallExtent(Input& in, int most) {
  // Decoders that need memory for a bad extent allocate for max(extent, 1), so the call still gets
  // real arrays and only the extent is wrong.
  if (!in.rarely()) return 1 + in.below(most);
  static constexpr int kBad[] = {0, -1, INT_MIN};
  return kBad[in.below(3)];
}

// The documented filter buffer: per thread the taps (width rounded up to even, 16 bytes each),
// an accumulator row of the destination width rounded up to 16 ints, and 64 bytes.
bool documentedFilterSize(ZvqrVolumeSize d, ZvqrVolumeSize k, int64_t* size) {
  if (d.width <= 0 || d.height <= 0 || d.depth <= 0 || k.width <= 0 || k.height <= 0 ||
      k.depth <= 0)
    return false;
  // For a 3 x 3 x 3 kernel and a width of 20, the taps take 4 * 16 * 9 = 576 bytes and the row 32
  // * 4 = 128; with 64 more a thread needs 768, or 2304 for three threads. The width is widened
  // before the addition and the product is formed in 128 bits, because these extents may be any
  // int.
  const __int128 taps = __int128((int64_t(k.width) + 1) / 2 * 2 * 16) * k.height * k.depth;
  const __int128 share = taps + (int64_t(d.width) + 15) / 16 * 16 * 4 + 64;
  const __int128 total = share * ownGetNumThreads();
  *size = total <= INT_MAX ? int64_t(total) : 0;
  return total <= INT_MAX;
}

FZ_DECODER(zvqrFilterGetBufSize) {
  const ZvqrVolumeSize d{in.anyInt(), in.anyInt(), in.anyInt()};
  const ZvqrVolumeSize k{in.anyInt(), in.anyInt(), in.anyInt()};
  const int channels = in.rarely() ? in.anyInt() : 1;
  int* size = a.orNull(a.output(a.values<int>(1), 1));
  const ZvqStatusCode st = zvqrFilterGetBufSize(d, k, channels, size);
  int64_t want = 0;
  const bool ok = documentedFilterSize(d, k, &want) && channels == 1;
  if (size) FZ_REQUIRE(ok == (st == zvqStatusOk), "zvqrFilterGetBufSize");
  if (st == zvqStatusOk) FZ_REQUIRE(*size == want, "zvqrFilterGetBufSize");
  return st;
}

FZ_DECODER(zvqrFilter_16s_C1PV) {
  const bool large = in.below(4) == 0;  // every side at least 16: the plane split
  const ZvqrVolumeSize d{large ? 16 + in.below(4) : smallExtent(in, 12),
                         large ? 16 + in.below(3) : smallExtent(in, 12),
                         large ? 16 + in.below(8) : smallExtent(in, 12)};
  const ZvqrVolumeSize k{smallExtent(in, 5), smallExtent(in, 5), smallExtent(in, 5)};
  // Anchors from -1 to 5 include positions outside a kernel of 1 to 5 taps. The source block below
  // follows the anchor, so the samples stay in memory wherever it lies.
  const ZvqrAnchor an{in.below(7) - 1, in.below(7) - 1, in.below(7) - 1};
  const int divisor = in.rarely() ? in.anyInt() : in.rarely() ? 0 : 1 + in.below(200);
  const bool shape = d.width > 0 && d.height > 0 && d.depth > 0 && k.width > 0 &&
                     k.height > 0 && k.depth > 0;
  const int W = std::max(d.width, 1), H = std::max(d.height, 1), D = std::max(d.depth, 1);
  const int kW = std::max(k.width, 1), kH = std::max(k.height, 1), kD = std::max(k.depth, 1);
  // Source sample (x + ax - i, y + ay - j, z + az - k) for tap (i, j, k).
  const int x0 = an.x - kW + 1, y0 = an.y - kH + 1, z0 = an.z - kD + 1;
  // Along x the taps reach from x0 to W - 1 + an.x, which is W + kW - 1 samples; with W = 4, kW =
  // 3 and an anchor of 1 that is -1 to 4, six samples. Rows and planes are counted the same way,
  // and up to two padding elements end a source row.
  const int rows = H + kH - 1, srcRow = W + kW - 1 + in.below(3);
  const bool negative = in.coin();
  // The plane pointer arrays lie against guard pages as well.
  const int srcPlanes = D + kD - 1;
  const int16_t** src = a.raw<const int16_t*>(size_t(srcPlanes));
  for (int z = 0; z < srcPlanes; ++z) {
    const int16_t* base = a.values<int16_t>(size_t(rows) * srcRow);
    // Places the plane pointer so that sample (x0, y0) falls on the block's first element or, with
    // a negative step, on the first element of its last row, from which later rows go down in
    // memory. Either way the reads cover the block exactly, apart from row padding.
    src[z] = negative ? base + ptrdiff_t(y0 + rows - 1) * srcRow - x0
                      : base - ptrdiff_t(y0) * srcRow - x0;
  }
  const int srcStep = (negative ? -srcRow : srcRow) * 2;
  const int dstRow = W + in.below(3);
  int16_t** dst = a.raw<int16_t*>(size_t(D));
  std::vector<int16_t> before;
  for (int z = 0; z < D; ++z) {
    dst[z] = a.output(a.values<int16_t>(size_t(H) * dstRow), size_t(H) * dstRow);
    before.insert(before.end(), dst[z], dst[z] + size_t(H) * dstRow);
  }
  const size_t taps = size_t(kW) * kH * kD;
  const int range = in.below(3);
  const int* kernel = range == 0 ? a.ints(taps, -3, 3)
                      : range == 1 ? a.ints(taps, -32768, 32767)
                                   : a.ints(taps, INT_MIN, INT_MAX);
  int size = 0;
  uint8_t* buf = nullptr;
  // The work buffer counts as an output too, so an error must leave it untouched. It stays null if
  // the query refuses the shape or the size.
  if (zvqrFilterGetBufSize(d, k, 1, &size) == zvqStatusOk) buf = a.output(a.raw<uint8_t>(size_t(size)), size_t(size));
  // Shifts the array so that pSrc[z0] is its first stored plane: for kD = 3 and an.z = 1, z0 is -1
  // and pSrc is src + 1.
  const int16_t* const* pSrc = a.orNull(src - z0);
  int16_t* const* pDst = a.orNull(dst);
  kernel = a.orNull(kernel);
  const ZvqStatusCode st = zvqrFilter_16s_C1PV(pSrc, srcStep, pDst, dstRow * 2, d, kernel, k, an,
                                               divisor, buf);
  if (st == zvqStatusOk) {
    // The anchor takes no part in this condition, so either outcome is accepted for one outside
    // the kernel.
    FZ_REQUIRE(shape && divisor != 0, "zvqrFilter_16s_C1PV");
    // Row padding stays as it was.
    for (int z = 0; z < D; ++z)
      for (int y = 0; y < H; ++y)
        for (int x = W; x < dstRow; ++x)
          FZ_REQUIRE(dst[z][y * dstRow + x] == before[(size_t(z) * H + y) * dstRow + x],
                     "zvqrFilter_16s_C1PV");
  }
  return st;
}

FZ_DECODER(zvqrGetLibVersion) {
  const ZvqLibVersionInfo* v = zvqrGetLibVersion();
  FZ_REQUIRE(v != nullptr && v->libraryName && v->versionText && v->buildDate, "zvqrGetLibVersion");
  return zvqStatusOk;
}

int interpolationCode(Input& in) {
  // Codes 0 and 3 have no driver in the warp's table and count as unknown, as does everything
  // outside 1 to 7.
  static constexpr int kKnown[] = {1, 2, 4, 5, 6, 7};
  return in.rarely() ? in.anyInt() : kKnown[in.below(6)];
}
bool knownInterpolation(int c) { return c == 1 || c == 2 || (c >= 4 && c <= 7); }

// A box: small origin and extents, now and then extreme ones.
ZvqrVolumeBox anyBox(Input& in, int most) {
  // Origins reach most - 1 and extents most, with 0 among the extents, so small invalid boxes turn
  // up too. The rare values can be any int, so code that adds origin and extent has to widen
  // first.
  auto origin = [&] { return in.rarely() ? in.anyInt() : in.below(most); };
  auto extent = [&] { return in.rarely() ? in.anyInt() : in.below(most + 1); };
  ZvqrVolumeBox b;
  b.x = origin();
  b.y = origin();
  b.z = origin();
  b.width = extent();
  b.height = extent();
  b.depth = extent();
  return b;
}
bool boxValid(const ZvqrVolumeBox& b) {
  return b.x >= 0 && b.y >= 0 && b.z >= 0 && b.width > 0 && b.height > 0 && b.depth > 0;
}

double factor(Input& in) {
  static constexpr double kPicks[] = {1, 0.3, 0.5, 0.7, 1.1, 1.3, 1.5, 2, 2.5, 3, 4};
  return in.rarely() ? in.anyDouble() : kPicks[in.below(int(std::size(kPicks)))];
}
double shift(Input& in) {
  static constexpr double kPicks[] = {0, 0, 0.3, -0.3, 0.5, -0.5, 2.25, -1.75};
  return in.rarely() ? in.anyDouble() : kPicks[in.below(int(std::size(kPicks)))];
}

FZ_DECODER(zvqrGetResizeCuboid) {
  const ZvqrVolumeBox src = anyBox(in, 20);
  const double f[3] = {factor(in), factor(in), factor(in)};
  const double s[3] = {shift(in), shift(in), shift(in)};
  const int code = interpolationCode(in);
  ZvqrVolumeBox* out = a.orNull(a.output(a.values<ZvqrVolumeBox>(1), 1));
  const ZvqStatusCode st = zvqrGetResizeCuboid(src, out, f[0], f[1], f[2], s[0], s[1], s[2], code);
  bool args = boxValid(src) && knownInterpolation(code);
  // The comparison f > 0 already rejects NaN; isfinite is needed on top for infinity.
  for (int i = 0; i < 3; ++i) args = args && f[i] > 0 && std::isfinite(f[i]) && std::isfinite(s[i]);
  if (out && args) {
    ZvqrVolumeBox want{};
    FZ_REQUIRE(st == zrefn::cuboid(src, f, s, &want), "zvqrGetResizeCuboid");
    if (st == zvqStatusOk)
      FZ_REQUIRE(out->x == want.x && out->y == want.y && out->z == want.z &&
                     out->width == want.width && out->height == want.height &&
                     out->depth == want.depth,
                 "zvqrGetResizeCuboid");
  } else if (out) {
    FZ_REQUIRE(st < 0, "zvqrGetResizeCuboid");
  }
  return st;
}

FZ_DECODER(zvqrResizeGetBufSize) {
  const ZvqrVolumeBox src = anyBox(in, 40), dst = anyBox(in, 4000);
  const int channels = in.rarely() ? in.anyInt() : 1;
  const int code = interpolationCode(in);
  int* size = a.orNull(a.output(a.values<int>(1), 1));
  const ZvqStatusCode st = zvqrResizeGetBufSize(src, dst, channels, code, size);
  if (!size) return st;
  const bool args = boxValid(src) && boxValid(dst) && channels == 1 && knownInterpolation(code);
  // The reference gives one thread's share; widening it before multiplying by the thread count
  // lets a total above INT_MAX be recognised, which the library must refuse.
  const __int128 want =
      args ? __int128(zrefn::bufSize(dst.width, dst.height, dst.depth, code)) * ownGetNumThreads() : 0;
  FZ_REQUIRE((args && want <= INT_MAX) == (st == zvqStatusOk), "zvqrResizeGetBufSize");
  if (st == zvqStatusOk) FZ_REQUIRE(*size == want, "zvqrResizeGetBufSize");
  return st;
}

// A volume in caller memory: w x h x d elements, rows of `row` elements (padding included) in
// either order, planes in one block (V: plane step in elements, any sign or 0) or apart (PV).
template <class T>
struct Volume {
  int w = 1, h = 1, d = 1, row = 1;
  // In elements, while the library takes bytes. With a negative rowStep, planes[z] points at the
  // last row in memory, so at() works for both orders.
  ptrdiff_t rowStep = 1, planeStep = 0;
  std::vector<T*> planes;
  T& at(int x, int y, int z) const { return planes[size_t(z)][ptrdiff_t(y) * rowStep + x]; }
};
template <class T>
Volume<T> makeVolume(Arena& a, Input& in, int w, int h, int d, bool pv, bool output,
                     bool zeroPlaneStep) {
  Volume<T> v;
  v.w = w;
  v.h = h;
  v.d = d;
  v.row = w + in.below(3);
  const bool negRow = in.coin();
  v.rowStep = negRow ? -v.row : v.row;
  const ptrdiff_t plane = ptrdiff_t(v.row) * h + in.below(3);
  // With rows in reverse order, row 0 is the last in memory: for 3 rows of 5 elements it starts at
  // element 10 and row 2 at element 0.
  const ptrdiff_t rowOrigin = negRow ? ptrdiff_t(v.row) * (h - 1) : 0;
  auto block = [&](size_t n) { return output ? a.output(a.values<T>(n), n) : a.values<T>(n); };
  if (pv) {
    for (int z = 0; z < d; ++z) v.planes.push_back(block(size_t(plane)) + rowOrigin);
    return v;
  }
  // A zero step puts all planes on the same memory. Only sources ask for it: in a destination, a
  // write to one plane would show up in the others and defeat the check by position.
  const int mode = zeroPlaneStep ? in.below(3) : in.below(2);  // ascending, descending, zero
  T* base = block(size_t(mode == 2 ? plane : plane * d));
  for (int z = 0; z < d; ++z)
    v.planes.push_back(base + rowOrigin + (mode == 0 ? plane * z : mode == 1 ? plane * (d - 1 - z) : 0));
  // For 3 planes of 20 elements in descending order, the planes start at 40, 20 and 0 and the step
  // is -20.
  v.planeStep = mode == 0 ? plane : mode == 1 ? -plane : 0;
  return v;
}

// A destination element may differ from its first contents (`before`, from contents()) only on
// success, inside the row and where inside(x, y, z) holds.
template <class T, class Inside>
void requireOnlyInside(const Volume<T>& dst, const std::vector<T>& before, ZvqStatusCode st,
                       Inside inside, const char* name) {
  // The index runs in the same z, y, x order in which contents() stored the elements, padding
  // included, so the two loops must change together. Comparing bytes keeps NaNs and signed zeros
  // exact.
  size_t i = 0;
  for (int z = 0; z < dst.d; ++z)
    for (int y = 0; y < dst.h; ++y)
      for (int x = 0; x < dst.row; ++x, ++i)
        if (st != zvqStatusOk || x >= dst.w || !inside(x, y, z))
          FZ_REQUIRE(std::memcmp(&dst.at(x, y, z), &before[i], sizeof(T)) == 0, name);
}

// Every element of v, row padding included, plane by plane.
template <class T>
std::vector<T> contents(const Volume<T>& v) {
  std::vector<T> c;
  for (int z = 0; z < v.d; ++z)
    for (int y = 0; y < v.h; ++y)
      for (int x = 0; x < v.row; ++x) c.push_back(v.at(x, y, z));
  return c;
}

// A copy of a plane pointer array against a guard page.
template <class T>
const T* const* guardedPlanes(Arena& a, const std::vector<T*>& planes) {
  T** p = a.raw<T*>(planes.size());
  std::copy(planes.begin(), planes.end(), p);
  return const_cast<const T* const*>(p);
}

template <class T>
struct VolumeFns;
template <>
struct VolumeFns<uint8_t> {
  static constexpr auto v = &zvqrResize_8u_C1V;
  static constexpr auto pv = &zvqrResize_8u_C1PV;
  static constexpr auto remap = &zvqrRemap_8u_C1PV;
  static constexpr auto warp = &zvqrWarpAffine_8u_C1PV;
};
template <>
struct VolumeFns<uint16_t> {
  static constexpr auto v = &zvqrResize_16u_C1V;
  static constexpr auto pv = &zvqrResize_16u_C1PV;
  static constexpr auto remap = &zvqrRemap_16u_C1PV;
  static constexpr auto warp = &zvqrWarpAffine_16u_C1PV;
};
template <>
struct VolumeFns<float> {
  static constexpr auto v = &zvqrResize_32f_C1V;
  static constexpr auto pv = &zvqrResize_32f_C1PV;
  static constexpr auto remap = &zvqrRemap_32f_C1PV;
  static constexpr auto warp = &zvqrWarpAffine_32f_C1PV;
};

// A resize with fuzzed geometry. Where the arguments are valid the reference gives the box the
// call writes; the destination then covers it, and every element outside it must keep its value.
template <class T, bool PV>
ZvqStatusCode resize(Arena& a, Input& in, const char* name) {
  static constexpr int kMost = 48;               // largest destination extent held in memory
  static constexpr int kMostBuffer = 64 << 20;  // largest work buffer
  const ZvqrVolumeSize vol{smallExtent(in, 12), smallExtent(in, 12), smallExtent(in, 12)};
  const ZvqrVolumeBox srcVoi = anyBox(in, 14), dstVoi = anyBox(in, 40);
  const double f[3] = {factor(in), factor(in), factor(in)};
  const double s[3] = {shift(in), shift(in), shift(in)};
  const int code = interpolationCode(in);
  bool args = vol.width > 0 && vol.height > 0 && vol.depth > 0 && boxValid(srcVoi) &&
              boxValid(dstVoi) && knownInterpolation(code);
  for (int i = 0; i < 3; ++i) args = args && f[i] > 0 && std::isfinite(f[i]) && std::isfinite(s[i]);
  // Only the origin of the source box has to lie in the volume; the box may run past its end.
  const bool inside = srcVoi.x < vol.width && srcVoi.y < vol.height && srcVoi.z < vol.depth;
  ZvqrVolumeBox box{};
  // The reference is asked only about valid arguments, and writes then predicts the call: true
  // means success with writing confined to box, false means a status other than zvqStatusOk.
  const bool writes = args && inside && zrefn::box(vol, srcVoi, dstVoi, f, s, &box) == zvqStatusOk;
  int end[3] = {1, 1, 1};
  if (writes) {
    end[0] = box.x + box.width;
    end[1] = box.y + box.height;
    end[2] = box.z + box.depth;
    if (end[0] > kMost || end[1] > kMost || end[2] > kMost) return zvqStatusOk;  // too large
  } else {
    // A call that must not write still needs some destination, between 1 and 48 elements a side.
    // The sum is taken in 64 bits because the origin may be near INT_MAX, and a negative extent
    // counts as 0; origin 10 with extent 30 gives 40.
    auto clip = [](int o, int e) {
      return int(std::clamp(int64_t(o) + std::clamp(e, 0, kMost), int64_t(1), int64_t(kMost)));
    };
    end[0] = clip(dstVoi.x, dstVoi.width);
    end[1] = clip(dstVoi.y, dstVoi.height);
    end[2] = clip(dstVoi.z, dstVoi.depth);
  }
  const Volume<T> src = makeVolume<T>(a, in, std::max(vol.width, 1), std::max(vol.height, 1),
                                      std::max(vol.depth, 1), PV, false, true);
  const Volume<T> dst = makeVolume<T>(a, in, end[0], end[1], end[2], PV, true, false);
  const std::vector<T> before = contents(dst);
  int size = 0;
  uint8_t* buf = nullptr;
  const bool sized = zvqrResizeGetBufSize(srcVoi, dstVoi, 1, code, &size) == zvqStatusOk;
  if (writes && (!sized || size > kMostBuffer)) return zvqStatusOk;  // no buffer for this call
  // A call that must fail gets a small buffer in place of a huge one.
  const size_t bytes = sized ? size_t(std::min(size, kMostBuffer)) : 64;
  buf = a.orNull(a.output(a.raw<uint8_t>(bytes), bytes));
  // Plane pointer arrays against guard pages too.
  const T* const* srcPlanes = a.orNull(guardedPlanes(a, src.planes));
  T* const* dstPlanes = a.orNull(const_cast<T* const*>(guardedPlanes(a, dst.planes)));
  const int rowBytes = int(src.rowStep * ptrdiff_t(sizeof(T)));
  const int dstRowBytes = int(dst.rowStep * ptrdiff_t(sizeof(T)));
  ZvqStatusCode st;
  // The one-block form has no plane array, so a null drawn for the array above becomes a null base
  // pointer, and the plane step is passed in bytes.
  if constexpr (PV)
    st = VolumeFns<T>::pv(srcPlanes, vol, rowBytes, srcVoi, dstPlanes,
                          dstRowBytes, dstVoi, f[0], f[1], f[2], s[0], s[1], s[2], code, buf);
  else
    st = VolumeFns<T>::v(srcPlanes ? src.planes[0] : nullptr, vol, rowBytes,
                         int(src.planeStep * ptrdiff_t(sizeof(T))), srcVoi,
                         dstPlanes ? dst.planes[0] : nullptr, dstRowBytes,
                         int(dst.planeStep * ptrdiff_t(sizeof(T))), dstVoi, f[0], f[1], f[2],
                         s[0], s[1], s[2], code, buf);
  const bool complete = srcPlanes && dstPlanes && buf;
  // With all pointers present the status must match the prediction in both directions. A null
  // pointer or a call that may not write must give something other than success, which may be an
  // error or a warning.
  if (complete) FZ_REQUIRE(writes == (st == zvqStatusOk), name);
  if (!complete || !writes) FZ_REQUIRE(st != zvqStatusOk, name);
  // Only the box is written; a warning writes nothing.
  requireOnlyInside(dst, before, st, [&](int x, int y, int z) {
    return x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height &&
           z >= box.z && z < box.z + box.depth;
  }, name);
  return st;
}

FZ_DECODER(zvqrResize_16u_C1PV) { return resize<uint16_t, true>(a, in, "zvqrResize_16u_C1PV"); }
FZ_DECODER(zvqrResize_16u_C1V) { return resize<uint16_t, false>(a, in, "zvqrResize_16u_C1V"); }
FZ_DECODER(zvqrResize_32f_C1PV) { return resize<float, true>(a, in, "zvqrResize_32f_C1PV"); }
FZ_DECODER(zvqrResize_32f_C1V) { return resize<float, false>(a, in, "zvqrResize_32f_C1V"); }
FZ_DECODER(zvqrResize_8u_C1PV) { return resize<uint8_t, true>(a, in, "zvqrResize_8u_C1PV"); }
FZ_DECODER(zvqrResize_8u_C1V) { return resize<uint8_t, false>(a, in, "zvqrResize_8u_C1V"); }

// ---------------------------------------------------------------- volume remap and warp

// Map coordinates about a source of extent n: eighths from -1.5 to n + 0.5, whole numbers,
// either with special values among them, or random bits.
void fillCoords(float* p, size_t count, Input& in, int n) {
  // One 32-bit seed covers the whole map, so large maps do not use up the fuzz input and a given
  // input yields the same coordinates again.
  Rng r(in.u32());
  const int mode = in.below(4);
  static constexpr float kSpecial[] = {std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(), -0.0f,
                                       16777217.0f, -1e30f};
  for (size_t i = 0; i < count; ++i) {
    const uint32_t v = r.next();
    // v modulo 8n + 17 lies in 0 to 8n + 16; less 12 and divided by 8, a source of 4 gives -1.5 to
    // 4.5, so both borders are crossed.
    const float eighths = float(int(v % uint32_t(8 * n + 17)) - 12) / 8.0f;
    switch (mode) {
      case 0: p[i] = eighths; break;
      case 1: p[i] = float(int(v % uint32_t(n + 2)) - 1); break;
      case 2: p[i] = v % 7 == 0 ? kSpecial[(v >> 8) % std::size(kSpecial)] : eighths; break;
      default: std::memcpy(&p[i], &v, 4); break;
    }
  }
}

// A remap through fuzzed maps: the status follows from the arguments (a one-plane source takes
// the 2D remap's: code 5 or 7, then a row step of 0 or less, then an origin outside), and a
// one-plane source writes plane 0 alone.
template <class T>
ZvqStatusCode remap(Arena& a, Input& in, const char* name) {
  const ZvqrVolumeSize vol{smallExtent(in, 12), smallExtent(in, 12),
                           in.coin() ? 1 : smallExtent(in, 12)};
  const ZvqrVolumeBox srcVoi = anyBox(in, 14);
  const ZvqrVolumeSize dv{smallExtent(in, 20), smallExtent(in, 20), smallExtent(in, 18)};
  const int code = interpolationCode(in);
  const int W = std::max(dv.width, 1), H = std::max(dv.height, 1), D = std::max(dv.depth, 1);
  const Volume<T> src = makeVolume<T>(a, in, std::max(vol.width, 1), std::max(vol.height, 1),
                                      std::max(vol.depth, 1), true, false, false);
  const Volume<T> dst = makeVolume<T>(a, in, W, H, D, true, true, false);
  const std::vector<T> before = contents(dst);
  // Three maps with one row step: any padding, either row order, now and then step 0.
  const int mapRow = W + in.below(3);
  const bool negMap = in.coin(), zeroMap = in.rarely();
  // A step of 0 makes every destination row read the map's first row, so the origin then stays at
  // the start of the block. Otherwise the step is in bytes, negative for reversed rows.
  const int mapStep = zeroMap ? 0 : (negMap ? -mapRow : mapRow) * 4;
  const ptrdiff_t mapOrigin = negMap && !zeroMap ? ptrdiff_t(mapRow) * (H - 1) : 0;
  const float* const* maps[3];
  const int extents[3] = {src.w, src.h, src.d};
  for (int k = 0; k < 3; ++k) {
    std::vector<float*> planes;
    for (int z = 0; z < D; ++z) {
      const size_t n = size_t(mapRow) * H;
      float* p = a.raw<float>(n);
      fillCoords(p, n, in, extents[k]);
      planes.push_back(p + mapOrigin);
    }
    maps[k] = a.orNull(guardedPlanes(a, planes));
  }
  const T* const* srcPlanes = a.orNull(guardedPlanes(a, src.planes));
  T* const* dstPlanes = a.orNull(const_cast<T* const*>(guardedPlanes(a, dst.planes)));
  const int srcStep = int(src.rowStep * ptrdiff_t(sizeof(T)));
  const int dstStep = int(dst.rowStep * ptrdiff_t(sizeof(T)));
  const ZvqStatusCode st = VolumeFns<T>::remap(srcPlanes, vol, srcStep, srcVoi, maps[0], maps[1],
                                               maps[2], mapStep, dstPlanes, dstStep, dv, code);
  const bool args = srcPlanes && dstPlanes && maps[0] && maps[1] && maps[2] && vol.width > 0 &&
                    vol.height > 0 && vol.depth > 0 && boxValid(srcVoi) && dv.width > 0 &&
                    dv.height > 0 && dv.depth > 0 && knownInterpolation(code);
  ZvqStatusCode want = zvqStatusOk;
  // The order of these tests is the order in which the one-plane path must report: with code 5 and
  // a negative step the result is the interpolation status. That path also ignores srcVoi.z and
  // refuses reversed rows, which a source of several planes accepts.
  if (vol.depth == 1) {
    if (code == zvqInterCubicBSpline || code == zvqInterCubicBC)
      want = zvqStatusBadInterpolation;
    else if (srcStep <= 0 || dstStep <= 0 || mapStep <= 0)
      want = zvqStatusBadStep;
    else if (srcVoi.x >= vol.width || srcVoi.y >= vol.height)
      want = zvqStatusWarnRoiOutside;
  } else if (srcVoi.x >= vol.width || srcVoi.y >= vol.height || srcVoi.z >= vol.depth) {
    want = zvqStatusWarnVoiOutside;
  }
  // The expected status applies only to valid arguments; anything null, empty or unknown must give
  // an error and not a mere warning.
  if (args) FZ_REQUIRE(st == want, name);
  else FZ_REQUIRE(st < 0, name);
  const bool onePlane = vol.depth == 1;
  requireOnlyInside(dst, before, st, [&](int, int, int z) { return !onePlane || z == 0; }, name);
  return st;
}

FZ_DECODER(zvqrRemap_16u_C1PV) { return remap<uint16_t>(a, in, "zvqrRemap_16u_C1PV"); }
FZ_DECODER(zvqrRemap_32f_C1PV) { return remap<float>(a, in, "zvqrRemap_32f_C1PV"); }
FZ_DECODER(zvqrRemap_8u_C1PV) { return remap<uint8_t>(a, in, "zvqrRemap_8u_C1PV"); }

bool boxFitsInt(const ZvqrVolumeBox& b) {
  // Tests the last coordinate: an origin of INT_MAX with an extent of 1 fits, with 2 it does not.
  // The sum is formed in 64 bits, as it can leave int.
  return int64_t(b.x) + b.width - 1 <= INT_MAX && int64_t(b.y) + b.height - 1 <= INT_MAX &&
         int64_t(b.z) + b.depth - 1 <= INT_MAX;
}

FZ_DECODER(zvqrWarpAffineGetBufSize) {
  const ZvqrVolumeBox src = anyBox(in, 40), dst = anyBox(in, 4000);
  const int channels = in.rarely() ? in.anyInt() : 1;
  const int code = interpolationCode(in);
  int* size = a.orNull(a.output(a.values<int>(1), 1));
  const ZvqStatusCode st = zvqrWarpAffineGetBufSize(src, dst, channels, code, size);
  // The size pointer is part of the condition here, so a null one has to be refused. Only the
  // destination box must end within int; the source box is tested for sign and emptiness alone.
  const bool args = size && boxValid(src) && boxValid(dst) && boxFitsInt(dst) && channels == 1 &&
                    knownInterpolation(code);
  FZ_REQUIRE(args == (st == zvqStatusOk), "zvqrWarpAffineGetBufSize");
  // The warp needs no work buffer, so the reported size is 0 for accepted arguments.
  if (st == zvqStatusOk) FZ_REQUIRE(*size == 0, "zvqrWarpAffineGetBufSize");
  return st;
}

// A 3 x 4 matrix: a shift, small entries, a rotation about z with a shift, or any doubles.
void fillMatrix(Input& in, double m[3][4]) {
  static constexpr double kSmall[] = {0, 0, 1, 1, -1, 0.5, 2, 0.3, -0.25, 1.5};
  const int mode = in.below(4);
  const double angle = double(in.below(64)) * (3.141592653589793 / 32);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      // Only the last column gets a shift: a value from shift() plus a whole number from -4 to 4.
      // It is drawn in all four modes, although the last one does not use it, so skipping the draw
      // there would change how the following bytes are read.
      const double t = c == 3 ? shift(in) + double(in.below(9) - 4) : 0;
      switch (mode) {
        case 0: m[r][c] = (r == c ? 1.0 : 0.0) + t; break;
        case 1: m[r][c] = c == 3 ? t : kSmall[in.below(int(std::size(kSmall)))]; break;
        case 2: {
          const double cs = std::cos(angle), sn = std::sin(angle);
          const double rot[3][3] = {{cs, -sn, 0}, {sn, cs, 0}, {0, 0, 1}};
          m[r][c] = c == 3 ? t : rot[r][c];
          break;
        }
        default: m[r][c] = in.anyDouble(); break;
      }
    }
}

// A warp with fuzzed geometry and matrix: errors and warnings write nothing, and results land
// only in dstVoi (plane 0 with dstVoi's rows and columns for a one-plane source).
template <class T>
ZvqStatusCode warp(Arena& a, Input& in, const char* name) {
  static constexpr int kMost = 40;  // largest destination extent held in memory
  const ZvqrVolumeSize vol{smallExtent(in, 12), smallExtent(in, 12),
                           in.coin() ? 1 : smallExtent(in, 12)};
  const ZvqrVolumeBox srcVoi = anyBox(in, 14), dstVoi = anyBox(in, 24);
  const int code = interpolationCode(in);
  double m[3][4];
  fillMatrix(in, m);
  const bool args = vol.width > 0 && vol.height > 0 && vol.depth > 0 && boxValid(srcVoi) &&
                    boxValid(dstVoi) && boxFitsInt(dstVoi) && knownInterpolation(code);
  // Exclusive ends in 64 bits: a box may be valid with its last voxel at INT_MAX, and then its end
  // is one past int.
  const int64_t end[3] = {int64_t(dstVoi.x) + dstVoi.width, int64_t(dstVoi.y) + dstVoi.height,
                          int64_t(dstVoi.z) + dstVoi.depth};
  const bool fits = end[0] <= kMost && end[1] <= kMost && end[2] <= kMost;
  if (args && !fits) return zvqStatusOk;  // too large to hold
  // An invalid box may have any end, even a negative one, so the memory is clamped to 1 to 40 a
  // side; valid boxes that get here are held in full.
  auto held = [](int64_t e) { return int(std::clamp<int64_t>(e, 1, kMost)); };
  const Volume<T> src = makeVolume<T>(a, in, std::max(vol.width, 1), std::max(vol.height, 1),
                                      std::max(vol.depth, 1), true, false, false);
  const Volume<T> dst = makeVolume<T>(a, in, held(end[0]), held(end[1]), held(end[2]), true,
                                      true, false);
  const std::vector<T> before = contents(dst);
  int size = 0;
  uint8_t* buf = nullptr;
  // A size of 0 gives a block without bytes. If the query refuses, buf stays null, and the checks
  // below treat that case as invalid arguments.
  if (zvqrWarpAffineGetBufSize(srcVoi, dstVoi, 1, code, &size) == zvqStatusOk)
    buf = a.output(a.raw<uint8_t>(size_t(size)), size_t(size));
  const T* const* srcPlanes = a.orNull(guardedPlanes(a, src.planes));
  T* const* dstPlanes = a.orNull(const_cast<T* const*>(guardedPlanes(a, dst.planes)));
  // The matrix is copied to a block of exactly 12 doubles from the arena, so a read past the last
  // coefficient leaves the block.
  double* held12 = a.raw<double>(12);
  std::memcpy(held12, m, sizeof m);
  const double(*matrix)[4] = a.orNull(reinterpret_cast<const double(*)[4]>(held12));
  const ZvqStatusCode st =
      VolumeFns<T>::warp(srcPlanes, vol, int(src.rowStep * ptrdiff_t(sizeof(T))), srcVoi,
                         dstPlanes, int(dst.rowStep * ptrdiff_t(sizeof(T))), dstVoi, matrix, code,
                         buf);
  if (!args || !srcPlanes || !dstPlanes || !matrix) {
    FZ_REQUIRE(st < 0, name);
  } else if (vol.depth > 1) {
    const bool inside = srcVoi.x < vol.width && srcVoi.y < vol.height && srcVoi.z < vol.depth;
    // The decoder does not work out the determinant itself, so a singular status is accepted for
    // any matrix; apart from that the status follows from the source box's origin.
    FZ_REQUIRE(st == zvqStatusSingularTransform || st == (inside ? zvqStatusOk : zvqStatusWarnVoiOutside),
               name);
  } else if (code == zvqInterCubicBSpline || code == zvqInterCubicBC) {
    FZ_REQUIRE(st == zvqStatusSingularTransform || st == zvqStatusBadInterpolation, name);
  }
  const bool onePlane = vol.depth == 1;
  requireOnlyInside(dst, before, st, [&](int x, int y, int z) {
    // With a one-plane source the z range of dstVoi is ignored and results belong in plane 0, even
    // if the box starts at a later plane.
    return x >= dstVoi.x && x < end[0] && y >= dstVoi.y && y < end[1] &&
           (onePlane ? z == 0 : z >= dstVoi.z && z < end[2]);
  }, name);
  return st;
}

FZ_DECODER(zvqrWarpAffine_16u_C1PV) { return warp<uint16_t>(a, in, "zvqrWarpAffine_16u_C1PV"); }
FZ_DECODER(zvqrWarpAffine_32f_C1PV) { return warp<float>(a, in, "zvqrWarpAffine_32f_C1PV"); }
FZ_DECODER(zvqrWarpAffine_8u_C1PV) { return warp<uint8_t>(a, in, "zvqrWarpAffine_8u_C1PV"); }

// ---------------------------------------------------------------- the table

struct Entry {
  const char* name;
  ZvqStatusCode (*decode)(Arena&, Input&);
};

// One entry per line of the export list: an export without a decoder does not compile.
#define ZVQR_EXPORT(name) Entry{#name, &decode_##name},
// The first input byte selects by position in this list, so inserting an export in the middle
// changes which decoder existing inputs reach.
constexpr Entry kEntries[] = {
#include "frame/exports.inc"
};
#undef ZVQR_EXPORT

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const Entry& e = kEntries[in.byte() % std::size(kEntries)];
  // Counts the library cannot serve are refused and keep the previous one.
  const int most = zt::maxThreadCount();
  // The whole range must be accepted, so this assumes a library maximum of at least 5.
  const int threads = 1 + in.below(5);
  FZ_REQUIRE(zvqSetNumThreads(threads) == zvqStatusOk, "zvqSetNumThreads");
  if (in.rarely()) {
    // Either a count from most + 1 up to most + 2^20 or any int, which may happen to be valid, so
    // the status is compared with the range and not assumed to be a refusal.
    const int bad = in.coin() ? most + 1 + in.below(1 << 20) : in.anyInt();
    const int st = zvqSetNumThreads(bad);
    FZ_REQUIRE((st == zvqStatusOk) == (bad >= 1 && bad <= most), "zvqSetNumThreads");
    // The previous try may have succeeded and replaced the count, so it is set again; decoders
    // compute buffer sizes with the count in effect.
    FZ_REQUIRE(zvqSetNumThreads(threads) == zvqStatusOk, "zvqSetNumThreads");
  }
  Arena arena(in);
  const ZvqStatusCode st = e.decode(arena, in);
  // A status of 0 or above skips this test, so resize, remap and warp check their warnings
  // themselves through requireOnlyInside.
  if (st < 0) FZ_REQUIRE(arena.outputsUnchanged(), e.name);
  return 0;
}
