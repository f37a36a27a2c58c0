// Meshes, scenes and ray blocks shared by the nearest-hit tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "bits.h"
#include "raytrace/raytrace.h"
#include "reference/raytrace_ref.h"

namespace rtt {

struct Mesh {
  std::vector<float> v;  // x, y, z per vertex
  std::vector<int> t;    // A, B, C, unused per triangle
  int count() const { return int(t.size() / 4); }
  void add(const float A[3], const float B[3], const float C[3]) {
    const int base = int(v.size() / 3);
    v.insert(v.end(), A, A + 3);
    v.insert(v.end(), B, B + 3);
    v.insert(v.end(), C, C + 3);
    t.insert(t.end(), {base, base + 1, base + 2, -1});
  }
};

// n random triangles in the cube [0, 1]^3, each with edges of about `size`.
inline Mesh randomMesh(std::mt19937& rng, int n, float size) {
  std::uniform_real_distribution<float> pos(0.0f, 1.0f), off(-size, size);
  Mesh m;
  for (int j = 0; j < n; ++j) {
    float c[3], p[3][3];
    for (float& x : c) x = pos(rng);
    for (auto& q : p)
      for (int a = 0; a < 3; ++a) q[a] = std::fmin(1.0f, std::fmax(0.0f, c[a] + off(rng)));
    m.add(p[0], p[1], p[2]);
  }
  return m;
}

struct TreeDeleter {
  void operator()(int* p) const { q4_zvqrKDTreeFree(p); }
};

// Records, box and simple tree of a mesh; `root` may be pointed at another tree block.
struct Scene {
  Mesh mesh;
  std::vector<ZvqrTriangleRecord> rec;
  ZvqrBoundBox_32f box{};
  std::unique_ptr<int, TreeDeleter> simple;
  const ZvqrKDNode* root = nullptr;

  explicit Scene(Mesh m) : mesh(std::move(m)) {
    rec.resize(std::max(1, mesh.count()));
    EXPECT_EQ(zvqStatusOk, q4_zvqrTriangleAccelInit(rec.data(), mesh.v.data(), mesh.t.data(), mesh.count()));
    EXPECT_EQ(zvqStatusOk, q4_zvqrSetBoundBox_32f(mesh.v.data(), int(mesh.v.size() / 3), &box));
    const ZvqrKDTreeSimpleParams params{zvqKDTreeAlgSimple, 0};
    int* tree = nullptr;
    int size = 0;
    EXPECT_EQ(zvqStatusOk, q4_zvqrKDTreeBuildAlloc(&tree, mesh.v.data(), mesh.t.data(), int(mesh.v.size() / 3),
                                                  mesh.count(), &size, &params));
    simple.reset(tree);
    root = reinterpret_cast<const ZvqrKDNode*>(tree);
  }
  ZvqrSceneContext context() const { return {&box, rec.data(), root}; }
};

// An allocator aligned to 64 bytes: the sanitizers' allocator may hand out arrays that are only
// 8-byte aligned, and whether a block takes a 4-wide path depends on the arrays' alignment.
template <class T>
struct Aligned64 {
  using value_type = T;
  Aligned64() = default;
  template <class U>
  Aligned64(const Aligned64<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
  void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
  template <class U>
  bool operator==(const Aligned64<U>&) const { return true; }
};
template <class T>
using AlignedVector = std::vector<T, Aligned64<T>>;

// Random-ray tests run a tenth of their blocks under the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kBlocksDivisor = 10;
#else
inline constexpr int kBlocksDivisor = 1;
#endif

// A block of rays in planes; the eye form uses eye[] for every ray.
struct Rays {
  int w = 0, h = 0;
  float eye[3] = {0, 0, 0};
  std::vector<float> o[3], d[3], dist, wt[2];
  std::vector<int> hit;

  Rays(int width, int height) : w(width), h(height) {
    const size_t n = size_t(std::max(0, width)) * size_t(std::max(0, height));
    for (int a = 0; a < 3; ++a) {
      o[a].assign(n, 0.0f);
      d[a].assign(n, 0.0f);
    }
    dist.assign(n, 1e30f);
    wt[0].assign(n, -7.0f);
    wt[1].assign(n, -9.0f);
    hit.assign(n, 12345);
  }
  size_t size() const { return dist.size(); }
  void set(size_t i, const float oi[3], const float di[3], float maxDist) {
    for (int a = 0; a < 3; ++a) {
      o[a][i] = oi[a];
      d[a][i] = di[a];
    }
    dist[i] = maxDist;
  }
  ref::Hit entry(size_t i) const { return {dist[i], wt[0][i], wt[1][i], -1}; }
  ref::Hit result(size_t i) const { return {dist[i], wt[0][i], wt[1][i], hit[i]}; }
  void origin(size_t i, float out[3], bool mo) const {
    for (int a = 0; a < 3; ++a) out[a] = mo ? o[a][i] : eye[a];
  }
  void direction(size_t i, float out[3]) const {
    for (int a = 0; a < 3; ++a) out[a] = d[a][i];
  }

  // Runs the eye or the MO front end over the block.
  void trace(bool mo, const ZvqrSceneContext& scene) {
    const float* dir[3] = {d[0].data(), d[1].data(), d[2].data()};
    float* weights[2] = {wt[0].data(), wt[1].data()};
    ASSERT_EQ(zvqStatusOk,
              mo ? q4_zvqrIntersectMO_32f(std::array<const float*, 3>{o[0].data(), o[1].data(), o[2].data()}.data(),
                                          dir, dist.data(), weights, hit.data(), &scene, {w, h})
                 : q4_zvqrIntersectEyeSO_32f(eye, dir, dist.data(), weights, hit.data(), &scene, {w, h}));
  }
};

inline bool sameHit(const ref::Hit& a, const ref::Hit& b) {
  return a.tri == b.tri && zt::sameBits(a.dist, b.dist) && zt::sameBits(a.wA, b.wA) &&
         zt::sameBits(a.wB, b.wB);
}

inline std::string describe(const ref::Hit& h) {
  return "tri " + std::to_string(h.tri) + " t " + zt::hexFloat(h.dist) + " wA " + zt::hexFloat(h.wA) +
         " wB " + zt::hexFloat(h.wB);
}

}  // namespace rtt
