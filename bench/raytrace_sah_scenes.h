// Meshes and rays of the surface-area tree benchmark, shared by the library's run and the peer's
// process so that both build the same triangles and trace the same rays: procedural terrains of
// 100k and 1M triangles and the installed artist meshes, each seen by a pinhole camera from
// outside its box, 1024 x 1024 primary rays stored row by row. Pure geometry, no library calls.
#pragma once

#include <cfloat>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/mesh_io.h"

namespace sahbench {

constexpr int kSide = 1024;  // primary rays per image side

struct Scene {
  zt::MeshData mesh;
  float lo[3], hi[3];  // the vertices' box
  float eye[3];
  std::vector<float> dir[3];  // kSide x kSide, row by row
};

// A height field of 2 n^2 triangles over [0, 1]^2.
inline zt::MeshData terrain(int n) {
  zt::MeshData m;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const float x = float(i) / n, y = float(j) / n;
      const float h = 0.12f * std::sin(9 * x + 2 * y) * std::cos(7 * y) + 0.03f * std::sin(41 * x) * std::sin(37 * y);
      m.v.insert(m.v.end(), {x, y, h});
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int a = i * (n + 1) + j, b = a + n + 1;
      m.t.insert(m.t.end(), {a, b, b + 1, 0, a, b + 1, a + 1, 0});
    }
  return m;
}

// Box and a pinhole camera that sees the whole mesh from outside its box.
inline void prepare(Scene& s) {
  for (int a = 0; a < 3; ++a) s.lo[a] = FLT_MAX, s.hi[a] = -FLT_MAX;
  for (size_t i = 0; i < s.mesh.v.size(); ++i) {
    const int a = int(i % 3);
    s.lo[a] = std::fmin(s.lo[a], s.mesh.v[i]);
    s.hi[a] = std::fmax(s.hi[a], s.mesh.v[i]);
  }
  float c[3], r = 0;
  for (int a = 0; a < 3; ++a) c[a] = 0.5f * (s.lo[a] + s.hi[a]), r = std::fmax(r, s.hi[a] - s.lo[a]);
  const float view[3] = {0.35f, -0.8f, 0.5f};  // from the front, above and to the side
  for (int a = 0; a < 3; ++a) s.eye[a] = c[a] + 1.3f * r * view[a];
  float f[3], len = 0;
  for (int a = 0; a < 3; ++a) f[a] = c[a] - s.eye[a], len += f[a] * f[a];
  len = std::sqrt(len);
  for (float& x : f) x /= len;
  float right[3] = {f[1], -f[0], 0};
  const float rl = std::sqrt(right[0] * right[0] + right[1] * right[1]);
  for (float& x : right) x /= rl;
  const float up[3] = {right[1] * f[2] - right[2] * f[1], right[2] * f[0] - right[0] * f[2],
                       right[0] * f[1] - right[1] * f[0]};
  const float half = 0.42f;  // tan of half the field of view
  for (auto& d : s.dir) d.resize(size_t(kSide) * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const float u = half * (2 * (x + 0.5f) / kSide - 1), v = half * (1 - 2 * (y + 0.5f) / kSide);
      for (int a = 0; a < 3; ++a) s.dir[a][size_t(y) * kSide + x] = f[a] + u * right[a] + v * up[a];
    }
}

// The scene of that name, made on first use.
inline const Scene& scene(const std::string& name) {
  static std::map<std::string, Scene> all;
  Scene& s = all[name];
  if (s.dir[0].empty()) {
    if (name == "terrain100k") s.mesh = terrain(224);
    else if (name == "terrain1M") s.mesh = terrain(708);
    else zt::readMesh(zt::modelPath(name), s.mesh);
    prepare(s);
  }
  return s;
}

// The terrains, then the artist meshes that are installed and readable.
inline std::vector<std::string> sceneNames() {
  std::vector<std::string> names = {"terrain100k", "terrain1M"};
  for (const char* f : {"OBJ/WusonOBJ.obj", "OBJ/spider.obj"}) {
    zt::MeshData m;
    if (!zt::modelPath(f).empty() && zt::readMesh(zt::modelPath(f), m)) names.push_back(f);
  }
  return names;
}

}  // namespace sahbench
