// Nearest hit, 4-wide path: the octant grouping of a tile (which rays share a packet, which lanes a
// packet writes), the packet rules where they differ from the per-ray path, and tiny direction
// components at a split.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "intersect4_fixture.h"

namespace {

using rtt::Mesh;
using rtt::Rays;
using rtt::Scene;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// Runs a front end on a block that must take the 4-wide path.
void tracePacked(bool mo, Rays& r, const ZvqrSceneContext& ctx) {
  ASSERT_EQ(0, (r.w & 3) + (r.h & 3));
  for (int a = 0; a < 3; ++a) ASSERT_TRUE(aligned16(r.d[a].data()) && aligned16(r.o[a].data()));
  ASSERT_TRUE(aligned16(r.dist.data()) && aligned16(r.wt[0].data()) && aligned16(r.wt[1].data()) &&
              aligned16(r.hit.data()));
  r.trace(mo, ctx);
}

Mesh meshOf(std::initializer_list<std::array<float, 9>> tris) {
  Mesh m;
  for (const auto& t : tris) m.add(&t[0], &t[3], &t[6]);
  return m;
}

// ---- octant mixes of one tile ----

// Two large triangles, z = 5 above and z = -5 below, both over x, y in [-10, 30].
Mesh twoPlanes() {
  return meshOf({{-10, -10, 5, 30, -10, 5, -10, 30, 5}, {-10, -10, -5, 30, -10, -5, -10, 30, -5}});
}

// The weights of the point (x, y) of either plane: A (-10, -10), B (30, -10), C (-10, 30).
void planeWeights(float x, float y, double& a, double& b) {
  b = (x + 10.0) / 40.0;
  a = 1.0 - b - (y + 10.0) / 40.0;
}

struct OctantCase {
  const char* name;
  const char* codes;  // per ray (row * 4 + column): octant 0-7, or 'z' for octant 0 with x = -0.0
  const char* kinds;  // H: hits a plane at t = 5; M: misses
};

// A missing ray in the eye form starts inside the box (the eye is between the planes), so its packet
// always enters; in the MO form it starts beyond a plane and moves away, so it enters nothing and
// its weights become 0 only when a hitting ray shares its packet.
TEST(IntersectPacket, OctantMixes) {
  const OctantCase cases[] = {
      {"coherent, all hit", "0000000000000000", "HHHHHHHHHHHHHHHH"},
      {"coherent, a packet of misses", "7777777777777777", "HHHHMMMMMMMMMMMM"},
      {"coherent, misses beside hits", "3333333333333333", "MHMMMMMMMMMHMMMM"},
      {"one ray of octant 1", "0000010000000000", "MMMMHHMHMMMMMMMH"},
      {"octants 2 and 6 only", "2222666626266262", "HMMMMMMHHMHMMHMM"},
      {"every octant, rows split", "0123456700007777", "HHHHMHMHMMMMHMMM"},
      {"each row its own octant", "1111333355557777", "HHHMMMMMMHMMHHHH"},
      {"-0.0 sorts as positive", "000z000000000000", "HHHHMMMMHHHHMMMM"},
      {"one ray per octant pair", "0415263704152637", "HMHMHMHMMMMMMMMM"},
  };
  Scene s(twoPlanes());
  const ZvqrSceneContext ctx = s.context();
  for (const OctantCase& c : cases) {
    for (bool mo : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (mo ? " (MO)" : " (eye)"));
      Rays r(4, 4);
      for (int i = 0; i < 16; ++i) {
        const bool negZero = c.codes[i] == 'z';
        const int k = negZero ? 0 : c.codes[i] - '0';
        const float sx = k & 1 ? -1.0f : 1.0f, sy = k & 2 ? -1.0f : 1.0f, sz = k & 4 ? -1.0f : 1.0f;
        const bool hit = c.kinds[i] == 'H';
        const float a = 0.1f + 0.02f * i, b = 0.3f - 0.01f * i;
        float d[3] = {sx * a, sy * b, sz}, o[3] = {0, 0, 0};
        if (!hit && mo) {
          o[2] = 8.0f * sz;  // beyond the plane ahead, moving away
        } else if (!hit) {
          d[0] = sx * 50.0f, d[1] = sy * 50.0f;  // passes the planes' edges
        }
        if (negZero) d[0] = -0.0f;
        r.set(size_t(i), o, d, 100.0f);
      }
      const Rays before = r;
      tracePacked(mo, r, ctx);
      const rtt::PacketMap packets(before);
      for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("ray " + std::to_string(i));
        if (c.kinds[i] == 'H') {
          EXPECT_EQ(before.d[2][i] > 0 ? 0 : 1, r.hit[i]);
          EXPECT_NEAR(5.0, r.dist[i], 5e-6);
          double wa, wb;
          planeWeights(5 * before.d[0][i], 5 * before.d[1][i], wa, wb);
          EXPECT_NEAR(wa, r.wt[0][i], 1e-6);
          EXPECT_NEAR(wb, r.wt[1][i], 1e-6);
          continue;
        }
        EXPECT_EQ(-1, r.hit[i]);
        ZT_EXPECT_BITS_EQ(100.0f, r.dist[i]);
        bool sharesWithHit = !mo;
        for (int j = 0; j < 16; ++j)
          sharesWithHit = sharesWithHit || (c.kinds[j] == 'H' && packets.of(size_t(j)) == packets.of(size_t(i)));
        const float wantA = sharesWithHit ? 0.0f : before.wt[0][i], wantB = sharesWithHit ? 0.0f : before.wt[1][i];
        ZT_EXPECT_BITS_EQ(wantA, r.wt[0][i]);
        ZT_EXPECT_BITS_EQ(wantB, r.wt[1][i]);
      }
    }
  }
}

// ---- the packet rules ----

// Triangle A = (0, 0, 5), B = (1, 0, 5), C = (0, 1, 5).
constexpr std::array<float, 9> kFlat5 = {0, 0, 5, 1, 0, 5, 0, 1, 5};

struct RuleCase {
  const char* name;
  bool mo;
  std::function<void(Scene&, std::vector<int64_t>&)> scene;  // changes to the scene of kFlat5
  float dist0, distRest;  // maximum distance of ray 0 and of the other rays
  rtt::Expect4 ray0, ray1;  // ray 0 from (0.25, 0.25, 0), ray 1 from (0.9, 0.9, 0), both along z
};

// Sixteen rays along (0, 0, 1) from z = 0 in one coherent tile: ray 0 aims at the weights
// (0.5, 0.25), ray 1 passes beside the triangle, the others hit it. The eye form shares ray 0's
// origin, so every ray is ray 0 there.
TEST(IntersectPacket, PacketRules) {
  using E = rtt::Expect4;
  const E hit5{0, 5.0f, 0.5f, 0.25f}, kept{-1, 10.0f, -7.0f, -9.0f}, zeroed{-1, 10.0f, 0.0f, 0.0f};
  const auto none = [](Scene&, std::vector<int64_t>&) {};
  const auto unpadded = [](Scene& s, std::vector<int64_t>&) { s.box = {0, 0, 5, 1, 1, 5}; };
  const auto twin = [](Scene& s, std::vector<int64_t>&) {
    s = Scene(meshOf({kFlat5, kFlat5}));
  };
  const auto twinListedBackwards = [](Scene& s, std::vector<int64_t>& block) {
    s = Scene(meshOf({kFlat5, kFlat5}));
    auto leaf = std::make_unique<ref::TreeNode>();
    leaf->tris = {1, 0};
    leaf->form = ref::LeafForm::General;
    block = ref::writeBlock(*leaf);
    s.root = reinterpret_cast<const ZvqrKDNode*>(block.data());
  };
  const auto emptyRecord = [](Scene& s, std::vector<int64_t>&) { s.rec[0].flags = 0; };
  const RuleCase cases[] = {
      {"worked example", true, none, 10, 10, hit5, zeroed},
      {"unpadded box: no lane enters (tfar = tnear)", true, unpadded, 10, 10, {-1, 10, -7, -9}, kept},
      {"all maximum distances 0 (MO: tile skipped)", true, none, 0, 0, {-1, 0, -7, -9}, {-1, 0, -7, -9}},
      {"all maximum distances NaN (MO: tile skipped)", true, none, kNaN, kNaN, {-1, kNaN, -7, -9}, {-1, kNaN, -7, -9}},
      {"one maximum distance NaN", true, none, kNaN, 10, {-1, kNaN, 0, 0}, zeroed},
      {"hit exactly at the maximum distance", true, none, 5, 10, {-1, 5, 0, 0}, zeroed},
      {"two triangles at the same t: the first tested", true, twin, 10, 10, hit5, zeroed},
      {"the same, listed backwards", true, twinListedBackwards, 10, 10, {1, 5.0f, 0.5f, 0.25f}, zeroed},
      {"empty record", true, emptyRecord, 10, 10, {-1, 10, 0, 0}, zeroed},
      {"eye: worked example", false, none, 10, 10, hit5, hit5},
      {"eye: all maximum distances 0", false, none, 0, 0, {-1, 0, -7, -9}, {-1, 0, -7, -9}},
      {"eye: all maximum distances NaN are traced", false, none, kNaN, kNaN, {-1, kNaN, 0, 0}, {-1, kNaN, 0, 0}},
      {"eye: hit exactly at the maximum distance", false, none, 5, 5, {-1, 5, 0, 0}, {-1, 5, 0, 0}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s(meshOf({kFlat5}));
    std::vector<int64_t> block;
    c.scene(s, block);
    Rays r(4, 4);
    r.eye[0] = r.eye[1] = 0.25f;
    for (int i = 0; i < 16; ++i) {
      const float o[3] = {i == 0 ? 0.25f : i == 1 ? 0.9f : 0.05f + 0.02f * i, i == 0 ? 0.25f : i == 1 ? 0.9f : 0.1f, 0};
      const float d[3] = {0, 0, 1};
      r.set(size_t(i), o, d, i == 0 ? c.dist0 : c.distRest);
    }
    tracePacked(c.mo, r, s.context());
    rtt::expectResult(c.ray0, r.result(0));
    rtt::expectResult(c.ray1, r.result(1));
  }
}

// ---- tiny direction components at a split ----

// A split of x at 0.5 with one small triangle on each side, each listed only in its own leaf; rays
// along z with a tiny x component from below (x = 0.1) or above (x = 0.9) the split must find the
// triangle on their own side, whatever the sign of the component.
TEST(IntersectPacket, TinyComponentsKeepTheirSide) {
  Scene s(meshOf({{0, 0, 5, 0.45f, 0, 5, 0, 0.45f, 5}, {0.55f, 0, 5, 1, 0, 5, 1, 0.45f, 5}}));
  auto root = std::make_unique<ref::TreeNode>();
  root->leaf = false;
  root->axis = 0;
  root->split = 0.5f;
  root->below = std::make_unique<ref::TreeNode>();
  root->below->tris = {0};
  root->above = std::make_unique<ref::TreeNode>();
  root->above->tris = {1};
  const std::vector<int64_t> block = ref::writeBlock(*root);
  ZvqrSceneContext ctx = s.context();
  ctx.pRoot = reinterpret_cast<const ZvqrKDNode*>(block.data());

  const float eps = std::bit_cast<float>(0x34000000u);
  const float tiny[] = {1e-8f, -1e-8f, 1e-7f, -1e-7f, eps, -eps, 2e-9f, -2e-9f, 3e-9f, 1e-30f, -1e-30f, 0.0f, -0.0f};
  for (const float dx : tiny) {
    for (bool mixed : {false, true}) {
      for (bool mo : {false, true}) {
        SCOPED_TRACE(zt::hexFloat(dx) + (mixed ? " mixed tile" : " coherent tile") + (mo ? " MO" : " eye"));
        for (const float x : {0.1f, 0.9f}) {
          Rays r(4, 4);
          r.eye[0] = x;
          r.eye[1] = 0.1f;
          for (int i = 0; i < 16; ++i) {
            const float o[3] = {x, 0.1f, 0}, d[3] = {dx, 0, 1};
            r.set(size_t(i), o, d, 10);
          }
          if (mixed) r.d[1][15] = -1.0f;  // another octant: every row becomes a masked packet
          tracePacked(mo, r, ctx);
          for (int i = 0; i < 15; ++i) {
            ASSERT_EQ(x < 0.5f ? 0 : 1, r.hit[i]) << "x " << x << " ray " << i;
            EXPECT_NEAR(5.0, r.dist[i], 5e-6);
          }
        }
      }
    }
  }
}

}  // namespace
