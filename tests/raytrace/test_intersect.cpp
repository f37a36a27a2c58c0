// Nearest hit, per-ray path: worked cases of the box clip, the traversal margins and the
// triangle test, in both the eye and the MO form, and the block shapes.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "intersect_fixture.h"
#include "reference/raytrace_blocks.h"
#include "sentinel.h"

namespace {

using rtt::Mesh;
using rtt::Rays;
using rtt::Scene;

// Triangle A = (0, 0, z), B = (1, 0, z), C = (0, 1, z) in the plane at height z.
std::array<float, 9> flat(float z) { return {0, 0, z, 1, 0, z, 0, 1, z}; }

// Nine copies of flat(z).
std::vector<std::array<float, 9>> nine(float z) { return std::vector<std::array<float, 9>>(9, flat(z)); }
// Nine triangles at z = 5 but the one at `which`, at z = 4.
std::vector<std::array<float, 9>> nineWithNearest(int which) {
  auto v = nine(5);
  v[which] = flat(4);
  return v;
}
// Eight degenerate triangles and, last, the plane x = 2.
std::vector<std::array<float, 9>> nineDegenerate() {
  std::vector<std::array<float, 9>> v(8, {1, 1, 1, 1, 1, 1, 1, 1, 1});
  v.push_back({2, 0, 0, 2, 1, 0, 2, 0, 1});
  return v;
}

std::unique_ptr<ref::TreeNode> leaf(std::vector<int> tris, ref::LeafForm form = ref::LeafForm::Auto) {
  auto n = std::make_unique<ref::TreeNode>();
  n->tris = std::move(tris);
  n->form = form;
  return n;
}

std::unique_ptr<ref::TreeNode> split(int axis, float pos, std::unique_ptr<ref::TreeNode> below,
                                     std::unique_ptr<ref::TreeNode> above) {
  auto n = std::make_unique<ref::TreeNode>();
  n->leaf = false;
  n->axis = axis;
  n->split = pos;
  n->below = std::move(below);
  n->above = std::move(above);
  return n;
}

// What one form must report: tri -1 is no hit (every output but the index as on entry); NaN
// values are not checked.
struct Expect {
  int tri;
  float t = std::numeric_limits<float>::quiet_NaN();
  float wA = std::numeric_limits<float>::quiet_NaN();
  float wB = std::numeric_limits<float>::quiet_NaN();
};

constexpr Expect kMiss{-1};

struct Case {
  const char* name;
  std::vector<std::array<float, 9>> tris;
  std::function<std::unique_ptr<ref::TreeNode>()> tree;  // null: the simple build
  std::optional<ZvqrBoundBox_32f> box;                   // null: the mesh's padded box
  float o[3], d[3], dist;
  Expect eye, mo;
};

constexpr ZvqrBoundBox_32f kWide{-1, -1, -1, 2, 2, 10};

// The traversal margin, and a split that lies exactly one margin beyond a cell exit at 2^-16.
constexpr float kMargin = 1e-5f;
static_assert(std::bit_cast<uint32_t>(kMargin) == 0x3727c5acu);
constexpr float kExit = 0x1p-16f, kBeyondExit = kExit + kMargin;
static_assert(kBeyondExit - kExit == kMargin && 2 * kMargin - kMargin == kMargin);

void runCase(const Case& c, bool mo) {
  Mesh m;
  for (const auto& t : c.tris) m.add(&t[0], &t[3], &t[6]);
  Scene s(m);
  if (c.box) s.box = *c.box;
  std::vector<int64_t> block;
  if (c.tree) {
    block = ref::writeBlock(*c.tree());
    s.root = reinterpret_cast<const ZvqrKDNode*>(block.data());
  }
  Rays r(1, 1);
  r.set(0, c.o, c.d, c.dist);
  std::copy(c.o, c.o + 3, r.eye);
  const ref::Hit entry = r.entry(0);
  r.trace(mo, s.context());
  const Expect& e = mo ? c.mo : c.eye;
  const ref::Hit got = r.result(0);
  ASSERT_EQ(e.tri, got.tri);
  if (e.tri < 0) {
    EXPECT_TRUE(rtt::sameHit({entry.dist, entry.wA, entry.wB, -1}, got)) << rtt::describe(got);
    return;
  }
  if (!std::isnan(e.t)) {
    ZT_EXPECT_BITS_EQ(e.t, got.dist);
  }
  if (!std::isnan(e.wA)) {
    ZT_EXPECT_BITS_EQ(e.wA, got.wA);
  }
  if (!std::isnan(e.wB)) {
    ZT_EXPECT_BITS_EQ(e.wB, got.wB);
  }
  if (!c.tree) {
    // With the simple tree the plain all-records reference gives the same bits.
    float o[3], d[3];
    r.origin(0, o, mo);
    r.direction(0, d);
    const ref::Hit want = ref::nearestAllRecords(mo, o, d, s.box, s.rec.data(), m.count(), entry);
    EXPECT_TRUE(rtt::sameHit(want, got)) << rtt::describe(want) << " vs " << rtt::describe(got);
  }
}

TEST(IntersectNearest, WorkedCases) {
  const Expect t5{0, 5.0f, 0.5f, 0.25f};
  const Case cases[] = {
      {"hit at t 5", {flat(5)}, {}, {}, {0.25f, 0.25f, 0}, {0, 0, 1}, 10, t5, t5},
      {"entry distance 5", {flat(5)}, {}, {}, {0.25f, 0.25f, 0}, {0, 0, 1}, 5, kMiss, kMiss},
      {"entry distance 5.000005: MO margin", {flat(5)}, {}, {}, {0.25f, 0.25f, 0}, {0, 0, 1}, 5.000005f, t5, kMiss},
      {"entry distance 0", {flat(5)}, {}, {}, {0.25f, 0.25f, 0}, {0, 0, 1}, 0, kMiss, kMiss},
      {"entry distance -1", {flat(5)}, {}, {}, {0.25f, 0.25f, 0}, {0, 0, 1}, -1, kMiss, kMiss},
      {"through an edge", {flat(5)}, {}, {}, {0, 0.5f, 0}, {0, 0, 1}, 10, {0, 5, 0.5f, 0}, {0, 5, 0.5f, 0}},
      {"through vertex A", {flat(5)}, {}, {}, {0, 0, 0}, {0, 0, 1}, 10, {0, 5, 1, 0}, {0, 5, 1, 0}},
      {"just outside the edge", {flat(5)}, {}, {}, {-1e-6f, 0.5f, 0}, {0, 0, 1}, 10, kMiss, kMiss},
      {"triangle behind the origin", {flat(5)}, {}, kWide, {0.25f, 0.25f, 6}, {0, 0, 1}, 10, kMiss, kMiss},
      {"triangle through the origin", {flat(5)}, {}, kWide, {0.25f, 0.25f, 5}, {0, 0, 1}, 10, kMiss, kMiss},
      {"hit from below", {flat(5)}, {}, kWide, {0.25f, 0.25f, 9}, {0, 0, -2}, 10, {0, 2, 0.5f, 0.25f}, {0, 2, 0.5f, 0.25f}},
      {"box before the triangle culls", {flat(5)}, {}, ZvqrBoundBox_32f{-1, -1, -3, 2, 2, -2},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 10, kMiss, kMiss},
      {"hit beyond the box exit counts", {flat(5)}, {}, ZvqrBoundBox_32f{-1, -1, 1, 2, 2, 2},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 10, t5, t5},
      {"parallel axes outside the x slab", {flat(5)}, {}, ZvqrBoundBox_32f{10, -1, 4, 11, 2, 6},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 10, t5, kMiss},
      {"origin on the minimum x face", {flat(5)}, {}, ZvqrBoundBox_32f{0.25f, -1, 4, 1, 2, 6},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 10, t5, kMiss},
      {"origin on the maximum y face", {flat(5)}, {}, ZvqrBoundBox_32f{-1, -1, 4, 2, 0.25f, 6},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 10, t5, kMiss},
      // A ray grazing the box edge x = y = 0 that the eye form's divisions keep and the MO
      // form's multiplications by the inverse cull.
      {"box clip: division keeps, multiplication culls", {{3, 0, 0, 3, 10, 0, 3, 0, 10}}, {},
       ZvqrBoundBox_32f{0, 0, 0, 1, 1, 1}, {-0x1.b3e05cp-1f, -0x1.356b22p-2f, 0.5f},
       {0x1.0586a2p-1f, 0x1.734d5cp-3f, 0x1.333334p-2f}, 100, {0}, kMiss},
      // Parallel x off the split plane by 1e-3: t = 1e-3 x the substitute inverse, far beyond
      // the exit in the eye form (near child only), within it in the MO form (both children).
      {"substitute inverse of a parallel axis", {flat(100), flat(4)},
       [] { return split(0, 0.5f, leaf({0}), leaf({1})); }, ZvqrBoundBox_32f{-1, -1, -1, 2, 2, 200},
       {0.499f, 0.25f, 0}, {0, 0, 1}, 1000, {0, 100}, {1, 4}},
      {"component of 1e-8 is parallel", {flat(5)}, {}, ZvqrBoundBox_32f{10, -1, 4, 11, 2, 6},
       {0.25f, 0.25f, 0}, {1e-8f, 0, 1}, 10, {0}, kMiss},
      {"component of 1e-8 inside the slab", {flat(5)}, {}, kWide, {0.25f, 0.25f, 0}, {1e-8f, 0, 1}, 10, {0}, {0}},
      {"MO rejects a den below 1.19e-6", {flat(5)}, {}, kWide, {0.25f, 0.25f, 0}, {0, 0, 1e-6f}, 1e7f,
       {0}, kMiss},
      {"MO takes a den of 2e-6", {flat(5)}, {}, kWide, {0.25f, 0.25f, 0}, {0, 0, 2e-6f}, 1e7f, {0}, {0}},
      {"MO takes a den of exactly 1.1920929e-06", {flat(5)}, {}, kWide, {0.25f, 0.25f, 0}, {0, 0, 0x1.4p-20f},
       1e7f, {0, 0x1p22f}, {0, 0x1p22f}},
      {"component of exactly 2^-23 is parallel", {flat(5)}, {}, ZvqrBoundBox_32f{10, -1, 4, 11, 2, 6},
       {0.25f, 0.25f, 0}, {0x1p-23f, 0, 1}, 10, {0}, kMiss},
      {"degenerate record is skipped", {{1, 1, 1, 1, 1, 1, 1, 1, 1}, {2, 0, 0, 2, 1, 0, 2, 0, 1}}, {},
       ZvqrBoundBox_32f{-2, -2, -2, 3, 3, 3}, {-1, 0.3f, 0.3f}, {1, 0, 0}, 10, {1, 3}, {1, 3}},
      {"degenerate record alone", {{1, 1, 1, 1, 1, 1, 1, 1, 1}}, {}, ZvqrBoundBox_32f{-2, -2, -2, 3, 3, 3},
       {-1, 0.3f, 0.3f}, {1, 0, 0}, 10, kMiss, kMiss},
      {"tie: lower index first in the simple tree", {flat(5), flat(5)}, {}, {}, {0.25f, 0.25f, 0}, {0, 0, 1}, 10,
       {0, 5}, {0, 5}},
      {"tie: first in a general leaf", {flat(5), flat(5)},
       [] { return leaf({1, 0}, ref::LeafForm::General); }, {}, {0.25f, 0.25f, 0}, {0, 0, 1}, 10, {1, 5}, {1, 5}},
      {"tie: first in an inline leaf", {flat(5), flat(5)}, [] { return leaf({1, 0}); }, {},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 10, {1, 5}, {1, 5}},
      {"nearer by 4e-6: eye takes it, MO keeps the first", {flat(5), flat(5 - 4e-6f)}, {}, {},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 10, {1}, {0}},
      {"nearer by 2e-5: both take it", {flat(5), flat(5 - 2e-5f)}, {}, {}, {0.25f, 0.25f, 0}, {0, 0, 1}, 10, {1}, {1}},
      // Split z at 5.00008 beyond the box exit 5: the entry margin 1e-4 brings it within reach.
      {"entry margin reaches the far child", {flat(5.00009f)},
       [] { return split(2, 5.00008f, leaf({}), leaf({0})); }, ZvqrBoundBox_32f{-1, -1, 0, 2, 2, 5},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 10, {0, 5.00009f}, {0, 5.00009f}},
      {"split 2e-4 past the exit is not visited", {flat(5.00021f)},
       [] { return split(2, 5.0002f, leaf({}), leaf({0})); }, ZvqrBoundBox_32f{-1, -1, 0, 2, 2, 5},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 10, kMiss, kMiss},
      {"split 5e-6 past the widened exit is visited", {flat(5.00011f)},
       [] { return split(2, 5.000105f, leaf({}), leaf({0})); }, ZvqrBoundBox_32f{-1, -1, 0, 2, 2, 5},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 10, {0, 5.00011f}, {0, 5.00011f}},
      {"split 2e-5 past the widened exit is not", {flat(5.00013f)},
       [] { return split(2, 5.00012f, leaf({}), leaf({0})); }, ZvqrBoundBox_32f{-1, -1, 0, 2, 2, 5},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 10, kMiss, kMiss},
      // The box entry is at t = 1; a split within 1e-5 before it still sends the ray below.
      {"split 5e-6 before the entry: both children", {flat(5)},
       [] { return split(2, 1 - 5e-6f, leaf({0}), leaf({})); }, ZvqrBoundBox_32f{-1, -1, 1, 2, 2, 10},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 20, t5, t5},
      {"split exactly 1e-5 before the entry: both children", {flat(5)},
       [] { return split(2, kMargin, leaf({0}), leaf({})); },
       ZvqrBoundBox_32f{-1, -1, 2 * kMargin, 2, 2, 10}, {0.25f, 0.25f, 0}, {0, 0, 1}, 20, t5, t5},
      // A nested cell ending at 2^-16 whose split lies exactly 1e-5 beyond that exit.
      {"split exactly 1e-5 past the exit: both children", {flat(5)},
       [] { return split(2, kExit, split(2, kBeyondExit, leaf({}), leaf({0})), leaf({})); }, kWide,
       {0.25f, 0.25f, 0}, {0, 0, 1}, 20, t5, t5},
      {"split 5e-5 before the entry: far child only", {flat(5)},
       [] { return split(2, 1 - 5e-5f, leaf({0}), leaf({})); }, ZvqrBoundBox_32f{-1, -1, 1, 2, 2, 10},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 20, kMiss, kMiss},
      {"negative direction: the above child is near", {flat(5), flat(5)},
       [] { return split(2, 3, leaf({1}), leaf({0})); }, kWide, {0.25f, 0.25f, 9}, {0, 0, -1}, 20,
       {0, 4}, {0, 4}},
      // The near cell's exit is never before tnear: a hit between the split and tnear ends the
      // ray, though the far cell lists a nearer one.
      {"cell exit clamped to tnear", {flat(0.999998f), flat(0.999997f)},
       [] { return split(2, 1 - 5e-6f, leaf({0}), leaf({1})); }, ZvqrBoundBox_32f{-1, -1, 1, 2, 2, 10},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 20, {0, 0.999998f}, {0, 0.999998f}},
      // Nine triangles: the eight-wide leaf test and its tail.
      {"nine ties: first in a general leaf", nine(5),
       [] { return leaf({8, 3, 4, 5, 6, 7, 0, 1, 2}); }, {}, {0.25f, 0.25f, 0}, {0, 0, 1}, 10, {8, 5}, {8, 5}},
      {"nine: the tail holds the nearest", nineWithNearest(8),
       [] { return leaf({0, 1, 2, 3, 4, 5, 6, 7, 8}); }, {}, {0.25f, 0.25f, 0}, {0, 0, 1}, 10, {8, 4}, {8, 4}},
      {"nine: MO rejects a den below 1.19e-6", nine(5), {}, kWide, {0.25f, 0.25f, 0}, {0, 0, 1e-6f}, 1e7f,
       {0}, kMiss},
      {"nine: MO takes a den of exactly 1.1920929e-06", nine(5), {}, kWide, {0.25f, 0.25f, 0},
       {0, 0, 0x1.4p-20f}, 1e7f, {0, 0x1p22f}, {0, 0x1p22f}},
      {"nine: degenerate records skipped", nineDegenerate(), {}, ZvqrBoundBox_32f{-2, -2, -2, 3, 3, 3},
       {-1, 0.3f, 0.3f}, {1, 0, 0}, 10, {8, 3}, {8, 3}},
      // A ray in the split plane x = 0.25 has t = 0: both children, below first, while tnear is
      // within 1e-5; only the child above once tnear is larger.
      {"in the split plane from tnear 0", {flat(5), flat(5)},
       [] { return split(0, 0.25f, leaf({0}), leaf({1})); }, kWide, {0.25f, 0.25f, 0}, {0, 0, 1}, 20,
       {0, 5}, {0, 5}},
      {"in the split plane from tnear 1", {flat(5), flat(5)},
       [] { return split(0, 0.25f, leaf({0}), leaf({1})); }, ZvqrBoundBox_32f{-1, -1, 1, 2, 2, 10},
       {0.25f, 0.25f, 0}, {0, 0, 1}, 20, {1, 5}, {1, 5}},
      {"parallel to the split plane, below it", {flat(5), flat(4)},
       [] { return split(0, 0.5f, leaf({0}), leaf({1})); }, kWide, {0.25f, 0.25f, 0}, {0, 0, 1}, 20,
       {0, 5}, {0, 5}},
      {"tiny negative component, below the plane", {flat(5), flat(4)},
       [] { return split(0, 0.5f, leaf({0}), leaf({1})); }, kWide, {0.25f, 0.25f, 0}, {-1e-9f, 0, 1}, 20,
       {0, 5}, {0, 5}},
      // The stack: a hit in the near cell that lies before its exit ends the ray; one beyond it
      // lets the far cell be searched too.
      {"hit before the cell exit ends the ray", {flat(2), flat(1)},
       [] { return split(2, 3, leaf({0}), leaf({1})); }, kWide, {0.25f, 0.25f, 0}, {0, 0, 1}, 20,
       {0, 2}, {0, 2}},
      // Triangle 1 is listed only beyond the split, so it is not tested once a hit lies at the
      // exit itself.
      {"hit exactly at the cell exit ends the ray", {flat(3), flat(2.5f)},
       [] { return split(2, 3, leaf({0}), leaf({1})); }, kWide, {0.25f, 0.25f, 0}, {0, 0, 1}, 20,
       {0, 3}, {0, 3}},
      // The popped cell starts at the exit of the one before (t = 3), so its split at z = 1 lies
      // behind the ray and only its above child is visited.
      {"a popped cell starts at the previous exit", {flat(5), flat(5)},
       [] { return split(2, 3, leaf({}), split(2, 1, leaf({1}), leaf({0}))); }, kWide,
       {0.25f, 0.25f, 0}, {0, 0, 1}, 20, {0, 5}, {0, 5}},
      {"hit beyond the cell exit: far cell searched", {flat(4), flat(3.5f)},
       [] { return split(2, 3, leaf({0}), leaf({1})); }, kWide, {0.25f, 0.25f, 0}, {0, 0, 1}, 20,
       {1, 3.5f}, {1, 3.5f}},
  };
  for (const Case& c : cases) {
    for (bool mo : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (mo ? " (MO)" : " (eye)"));
      runCase(c, mo);
    }
  }
}

// Every block shape that is not whole aligned 4 x 4 tiles runs the per-ray kernel over exactly its
// width x height rays, in row order; an empty shape writes nothing.
TEST(IntersectNearest, BlockShapes) {
  std::mt19937 rng(21);
  Scene s(rtt::randomMesh(rng, 37, 0.3f));
  struct Shape {
    int w, h;
    size_t offset;  // elements by which the second weight plane is moved (misalignment)
  };
  const Shape shapes[] = {{6, 4, 0}, {8, 4, 1}, {4, 4, 2}, {1, 1, 0}, {3, 5, 3}, {0, 4, 0},
                          {4, 0, 0}, {-4, -4, 0}, {5, -1, 0}, {-3, 2, 0}};
  std::uniform_real_distribution<float> u(-0.5f, 1.5f);
  for (const Shape& sh : shapes) {
    for (bool mo : {false, true}) {
      SCOPED_TRACE(std::to_string(sh.w) + "x" + std::to_string(sh.h) + (mo ? " MO" : " eye"));
      const size_t n = size_t(std::max(0, sh.w)) * size_t(std::max(0, sh.h));
      const size_t cap = 16;  // room for rays an empty shape must not touch
      Rays r(int(n + cap), 1);
      for (int a = 0; a < 3; ++a) r.eye[a] = u(rng);
      for (size_t i = 0; i < n + cap; ++i) {
        const float o[3] = {u(rng), u(rng), u(rng)};
        const float target[3] = {u(rng), u(rng), u(rng)};
        const float* from = mo ? o : r.eye;
        const float d[3] = {target[0] - from[0], target[1] - from[1], target[2] - from[2]};
        r.set(i, o, d, 1e30f);
      }
      r.w = sh.w;
      r.h = sh.h;
      rtt::AlignedVector<float> w1(r.size() + sh.offset, -9.0f);  // offset 0 aligned under any allocator
      Rays before = r;
      // Trace with the second weight plane moved by `offset` elements.
      {
        const float* dir[3] = {r.d[0].data(), r.d[1].data(), r.d[2].data()};
        float* weights[2] = {r.wt[0].data(), w1.data() + sh.offset};
        const float* org[3] = {r.o[0].data(), r.o[1].data(), r.o[2].data()};
        const ZvqrSceneContext ctx = s.context();
        ASSERT_EQ(zvqStatusOk, mo ? q4_zvqrIntersectMO_32f(org, dir, r.dist.data(), weights, r.hit.data(), &ctx, {sh.w, sh.h})
                                  : q4_zvqrIntersectEyeSO_32f(r.eye, dir, r.dist.data(), weights, r.hit.data(), &ctx, {sh.w, sh.h}));
      }
      std::copy(w1.begin() + sh.offset, w1.end(), r.wt[1].begin());
      int hits = 0;
      for (size_t i = 0; i < r.size(); ++i) {
        if (i >= n) {
          ASSERT_EQ(12345, r.hit[i]) << i;
          ASSERT_TRUE(rtt::sameHit({before.dist[i], before.wt[0][i], before.wt[1][i], 0},
                                   {r.dist[i], r.wt[0][i], r.wt[1][i], 0}));
          continue;
        }
        float o[3], d[3];
        before.origin(i, o, mo);
        before.direction(i, d);
        const ref::Hit want = ref::nearestAllRecords(mo, o, d, s.box, s.rec.data(), s.mesh.count(), before.entry(i));
        ASSERT_TRUE(rtt::sameHit(want, r.result(i))) << i << ": " << rtt::describe(want) << " vs "
                                                     << rtt::describe(r.result(i));
        hits += want.tri >= 0;
      }
      EXPECT_TRUE(n < 8 || hits > 0);
      for (size_t i = 0; i < sh.offset; ++i) EXPECT_EQ(-9.0f, w1[i]);
    }
  }
}

}  // namespace
