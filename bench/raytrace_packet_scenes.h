// Scenes and rays of the packet benchmark, shared by the library's run and the peer's process so
// that both trace the same triangles and the same rays: the render demo's scene, a terrain of
// 100,352 triangles, and an artist mesh (Wuson from the assimp test models, as it is and with each
// triangle cut into 16). Rays come in 16 x 16 blocks over a 512 x 512 image: primary rays of a
// camera, and random directions from the middle of the scene. Pure geometry, no library calls.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../examples/render/scene.h"

namespace pbench {

using demo::V3;

constexpr int kSide = 512;
constexpr int kBlock = 16;
constexpr int kBlocks = kSide / kBlock;
constexpr int kPerBlock = kBlock * kBlock;
constexpr int kRays = kSide * kSide;

struct Scene {
  std::string name;
  std::vector<float> v;  // x, y, z per vertex
  std::vector<int> t;    // A, B, C, unused per triangle
  demo::Camera camera{{0, 0, 1}, {0, 0, 0}, 45, kSide, kSide};
  int triangles() const { return int(t.size() / 4); }
  int vertices() const { return int(v.size() / 3); }
};

inline void bounds(const Scene& s, V3& lo, V3& hi) {
  lo = {1e30f, 1e30f, 1e30f};
  hi = {-1e30f, -1e30f, -1e30f};
  for (size_t i = 0; i < s.v.size(); i += 3) {
    lo = {std::fmin(lo.x, s.v[i]), std::fmin(lo.y, s.v[i + 1]), std::fmin(lo.z, s.v[i + 2])};
    hi = {std::fmax(hi.x, s.v[i]), std::fmax(hi.y, s.v[i + 1]), std::fmax(hi.z, s.v[i + 2])};
  }
}

inline Scene demoScene() {
  Scene s;
  s.name = "demo";
  demo::Mesh m = demo::buildScene();
  s.v = m.vertices;
  s.t = m.triangles;
  s.camera = demo::defaultCamera(kSide, kSide);
  return s;
}

// Heights over [-1, 1]^2 (y up): a few waves and a seeded ripple, 2 n^2 triangles.
inline Scene terrain(int n) {
  Scene s;
  s.name = "terrain";
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> ripple(-0.004f, 0.004f);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float x = -1 + 2.0f * i / n, z = -1 + 2.0f * j / n;
      const float y = 0.12f * std::sin(4.1f * x + 0.7f) * std::cos(3.3f * z) + 0.05f * std::sin(11.0f * x * z) +
                      ripple(rng);
      s.v.insert(s.v.end(), {x, y, z});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      s.t.insert(s.t.end(), {a, b, c, 0, a, c, d, 0});
    }
  s.camera = demo::Camera({0.2f, 0.9f, 1.9f}, {0.0f, -0.1f, 0.0f}, 55.0f, kSide, kSide);
  return s;
}

// A triangle mesh in the OFF format (polygons fanned into triangles); empty when unreadable.
inline Scene loadOff(const char* path, const char* name) {
  Scene s;
  s.name = name;
  FILE* f = std::fopen(path, "r");
  if (!f) return s;
  char magic[8] = {};
  int nv = 0, nf = 0, ne = 0;
  if (std::fscanf(f, "%7s %d %d %d", magic, &nv, &nf, &ne) != 4 || std::string(magic) != "OFF") nv = nf = 0;
  for (int i = 0; i < nv; ++i) {
    float x, y, z;
    if (std::fscanf(f, "%f %f %f", &x, &y, &z) != 3) break;
    s.v.insert(s.v.end(), {x, y, z});
  }
  for (int i = 0; i < nf; ++i) {
    int k = 0;
    if (std::fscanf(f, "%d", &k) != 1) break;
    std::vector<int> p(size_t(std::max(k, 0)));
    for (int& q : p)
      if (std::fscanf(f, "%d", &q) != 1) q = 0;
    for (int j = 1; j + 1 < k; ++j) s.t.insert(s.t.end(), {p[0], p[j], p[j + 1], 0});
  }
  std::fclose(f);
  return s;
}

// Every triangle cut into four at its edge midpoints, `times` times (the surface stays as it is).
inline void subdivide(Scene& s, int times) {
  for (int r = 0; r < times; ++r) {
    std::map<std::pair<int, int>, int> mid;
    auto midpoint = [&](int a, int b) {
      const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
      auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      const int id = s.vertices();
      for (int c = 0; c < 3; ++c) s.v.push_back(0.5f * (s.v[3 * a + c] + s.v[3 * b + c]));
      mid.emplace(key, id);
      return id;
    };
    std::vector<int> out;
    for (size_t i = 0; i < s.t.size(); i += 4) {
      const int a = s.t[i], b = s.t[i + 1], c = s.t[i + 2];
      const int ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
      out.insert(out.end(), {a, ab, ca, 0, ab, b, bc, 0, ca, bc, c, 0, ab, bc, ca, 0});
    }
    s.t = std::move(out);
  }
}

// A view of the whole mesh from the front (+z), y up.
inline void frame(Scene& s) {
  V3 lo, hi;
  bounds(s, lo, hi);
  const V3 c = (lo + hi) * 0.5f;
  const float r = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
  s.camera = demo::Camera({c.x + 0.3f * r, c.y + 0.4f * r, c.z + 1.6f * r}, c, 45.0f, kSide, kSide);
}

inline constexpr const char* kArtistMesh = "/usr/share/assimp/models/OFF/Wuson.off";

// The benchmark's scenes; the artist meshes only where the test models are installed.
inline std::vector<Scene> scenes() {
  std::vector<Scene> out;
  out.push_back(demoScene());
  out.push_back(terrain(224));
  Scene w = loadOff(kArtistMesh, "wuson");
  if (w.triangles() > 0) {
    frame(w);
    out.push_back(w);
    Scene w16 = w;
    w16.name = "wuson_x16";
    subdivide(w16, 2);
    out.push_back(w16);
  }
  return out;
}

// One ray set: one shared origin and kRays directions stored block after block (each block
// row by row), three planes.
struct RaySet {
  std::string name;
  float origin[3];
  std::vector<float> d[3];
};

inline RaySet primaryRays(const Scene& s) {
  RaySet r{"primary", {s.camera.eye[0], s.camera.eye[1], s.camera.eye[2]}, {}};
  for (auto& p : r.d) p.resize(kRays);
  size_t i = 0;
  for (int by = 0; by < kBlocks; ++by)
    for (int bx = 0; bx < kBlocks; ++bx)
      for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x, ++i) {
          const float px = float(bx * kBlock + x), py = float(by * kBlock + y);
          for (int a = 0; a < 3; ++a)
            r.d[a][i] = s.camera.planeOrg[a] + px * s.camera.dW[a] + py * s.camera.dH[a];
        }
  return r;
}

// Uniform random directions from the middle of the scene's box.
inline RaySet randomRays(const Scene& s) {
  V3 lo, hi;
  bounds(s, lo, hi);
  const V3 c = (lo + hi) * 0.5f;
  RaySet r{"random", {c.x, c.y, c.z}, {}};
  for (auto& p : r.d) p.resize(kRays);
  std::mt19937 rng(11);
  std::normal_distribution<float> g(0.0f, 1.0f);
  for (size_t i = 0; i < size_t(kRays); ++i)
    for (int a = 0; a < 3; ++a) r.d[a][i] = g(rng);
  return r;
}

}  // namespace pbench
