// Nearest hit, 4-wide path against the per-ray path on robust rays (a unique nearest crossing,
// clear of every edge, with no tiny direction component, as a double-precision brute force
// finds them), over a table of tree sources, meshes and ray sets, in both forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "intersect4_fixture.h"

namespace {

using rtt::Rays;
using rtt::Scene;

// Robust rays per mesh, tree, ray set and form; ZVQR_PACKET_ROBUST_RAYS sets another count for a
// long run (40000 checks 1.28 million rays).
long robustTarget() {
#if defined(__SANITIZE_ADDRESS__)
  long n = 800;
#else
  long n = 10000;
#endif
  if (const char* e = std::getenv("ZVQR_PACKET_ROBUST_RAYS")) n = std::atol(e);
  return n;
}

// A height field of 2 n^2 triangles over [0, 1]^2, heights within [0.3, 0.7].
rtt::Mesh terrain(std::mt19937& rng, int n) {
  std::uniform_real_distribution<float> bump(-0.02f, 0.02f);
  std::vector<float> h((n + 1) * (n + 1));
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x)
      h[y * (n + 1) + x] = 0.5f + 0.15f * std::sin(7.0f * x / n) * std::cos(5.0f * y / n) + bump(rng);
  rtt::Mesh m;
  auto p = [&](int x, int y, float out[3]) {
    out[0] = float(x) / n;
    out[1] = float(y) / n;
    out[2] = h[y * (n + 1) + x];
  };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float a[3], b[3], c[3], d[3];
      p(x, y, a), p(x + 1, y, b), p(x + 1, y + 1, c), p(x, y + 1, d);
      m.add(a, b, c);
      m.add(a, c, d);
    }
  return m;
}

struct MeshSource {
  const char* name;
  std::function<rtt::Mesh(std::mt19937&)> make;
};

// Ray sets: coherent views of the mesh's cube, and random directions from random origins.
enum class RaySet { Coherent, Random };

void fill(std::mt19937& rng, Rays& r, RaySet set, bool mo) {
  std::uniform_real_distribution<float> u(0.0f, 1.0f), around(-0.5f, 1.5f), dir(-1.0f, 1.0f);
  // Coherent views from outside the cube, random rays from inside it.
  float eye[3] = {u(rng), u(rng), u(rng)};
  if (set == RaySet::Coherent) eye[2] = u(rng) < 0.5f ? -1.2f : 2.2f;
  std::copy(eye, eye + 3, r.eye);
  // A view towards the cube's middle, spread over the block.
  const float jitter = set == RaySet::Coherent ? 0.02f : 0.0f;
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      const size_t i = size_t(y) * r.w + x;
      float o[3], d[3];
      for (int a = 0; a < 3; ++a) o[a] = mo ? (set == RaySet::Coherent ? eye[a] + jitter * dir(rng) : around(rng)) : eye[a];
      if (set == RaySet::Coherent) {
        const float target[3] = {(x + u(rng)) / r.w, (y + u(rng)) / r.h, 0.5f};
        for (int a = 0; a < 3; ++a) d[a] = target[a] - eye[a];
      } else {
        for (float& c : d) c = dir(rng);
      }
      const float maxDist = u(rng) < 0.2f ? 3.0f * u(rng) : 1e30f;
      r.set(i, o, d, maxDist);
    }
}

TEST(IntersectPacket, AgreesWithPerRayOnRobustRays) {
  const MeshSource meshes[] = {
      {"random soup", [](std::mt19937& g) { return rtt::randomMesh(g, 300, 0.12f); }},
      {"terrain", [](std::mt19937& g) { return terrain(g, 12); }},
  };
  const long target = robustTarget();
  long total = 0;
  std::mt19937 rng(2027);
  for (const MeshSource& ms : meshes) {
    Scene s(ms.make(rng));
    for (const rtt::TreeSource& ts : rtt::treeSources()) {
      rtt::Tree tree = ts.build(s);
      if (!tree.root) {
        std::printf("tree source %s: not available, skipped\n", ts.name);
        continue;
      }
      ZvqrSceneContext ctx = s.context();
      ctx.pRoot = tree.root;
      for (RaySet set : {RaySet::Coherent, RaySet::Random}) {
        for (bool mo : {false, true}) {
          SCOPED_TRACE(std::string(ms.name) + ", " + ts.name + (set == RaySet::Coherent ? ", coherent" : ", random") +
                       (mo ? ", MO" : ", eye"));
          // The surface-area tree, the one callers use, gets twice the rays of the others.
          const long want = ts.share * target;
          long robust = 0, hits = 0;
          while (robust < want) {
            Rays packet(32, 32);
            fill(rng, packet, set, mo);
            const Rays before = packet;
            Rays perRay = packet;
            packet.trace(mo, ctx);
            rtt::tracePerRay(mo, perRay, ctx);
            const rtt::PacketMap packets(before);
            std::vector<bool> packetHit(packets.count());
            for (size_t i = 0; i < before.size(); ++i)
              if (packet.hit[i] >= 0) packetHit[packets.of(i)] = true;
            for (size_t i = 0; i < before.size(); ++i) {
              float o[3], d[3];
              before.origin(i, o, mo);
              before.direction(i, d);
              const std::optional<ref::ExactHit> e = rtt::robust(s, o, d, before.dist[i]);
              if (!e) continue;
              ++robust;
              const ref::Hit p = packet.result(i), q = perRay.result(i);
              ASSERT_EQ(e->tri, q.tri) << "ray " << i;
              ASSERT_EQ(q.tri, p.tri) << "ray " << i << ": " << rtt::describe(q) << " vs " << rtt::describe(p);
              if (e->tri >= 0) {
                ++hits;
                // Relative to the larger of t and one unit of length along the ray: the two paths
                // group num differently, an error absolute in scene units.
                const double len = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
                EXPECT_NEAR(q.dist, p.dist, 1e-5 * std::max(double(q.dist), 1.0 / len)) << "ray " << i;
                EXPECT_NEAR(q.wA, p.wA, 1e-4) << "ray " << i;
                EXPECT_NEAR(q.wB, p.wB, 1e-4) << "ray " << i;
              } else {
                ZT_EXPECT_BITS_EQ(before.dist[i], p.dist) << "ray " << i;
                // Weights: 0 once the packet passed entry (certain when a ray of it hit), else kept.
                const bool zeroed = zt::sameBits(p.wA, 0.0f) && zt::sameBits(p.wB, 0.0f);
                const bool kept = zt::sameBits(p.wA, before.wt[0][i]) && zt::sameBits(p.wB, before.wt[1][i]);
                EXPECT_TRUE(zeroed || kept) << "ray " << i;
                if (packetHit[packets.of(i)]) {
                  EXPECT_TRUE(zeroed) << "ray " << i;
                }
              }
            }
            if (HasFailure()) return;
          }
          total += robust;
          EXPECT_GT(hits, robust / 20);
          EXPECT_GT(robust - hits, 0);
        }
      }
    }
  }
  std::printf("%ld robust rays compared\n", total);
}

}  // namespace
