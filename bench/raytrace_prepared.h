// A benchmark scene prepared for the library: box, records and surface-area tree, with its ray
// sets; and 64-byte aligned arrays, so that the 4-wide paths apply.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "raytrace/raytrace.h"
#include "raytrace_packet_scenes.h"

namespace pbench {

// Constructing a Prepared does the whole setup in one go: it takes the scene over, derives box,
// records and tree from its arrays, and ends with the primary rays at rays[0] and the random ones
// at rays[1]. root is a typed view of the memory that built owns. Aligned only allocates, so its
// elements must be written before they are read.
template <class T>
struct Aligned {
  explicit Aligned(size_t n) : p(static_cast<T*>(std::aligned_alloc(64, (n * sizeof(T) + 63) / 64 * 64))) {}
  T* data() const { return p.get(); }
  struct Free {
    void operator()(T* q) const { std::free(q); }
  };
  std::unique_ptr<T, Free> p;
};

struct Prepared {
  Scene scene;
  ZvqrBoundBox_32f box{};
  std::vector<ZvqrTriangleRecord> records;
  int* built = nullptr;
  const ZvqrKDNode* root = nullptr;
  std::vector<RaySet> rays;

  explicit Prepared(Scene s) : scene(std::move(s)) {
    const int nv = scene.vertices(), nt = scene.triangles();
    q4_zvqrSetBoundBox_32f(scene.v.data(), nv, &box);
    records.resize(size_t(nt));
    q4_zvqrTriangleAccelInit(records.data(), scene.v.data(), scene.t.data(), nt);
    const ZvqrKDTreeSAHParams sah{zvqKDTreeAlgPSAH, 40, 1.0f, 1024, nullptr};
    int bytes = 0;
    if (q4_zvqrKDTreeBuildAlloc(&built, scene.v.data(), scene.t.data(), nv, nt, &bytes, &sah) != zvqStatusOk) {
      std::fprintf(stderr, "surface-area build of %s failed\n", scene.name.c_str());
      std::abort();
    }
    root = reinterpret_cast<const ZvqrKDNode*>(built);
    rays.push_back(primaryRays(scene));
    rays.push_back(randomRays(scene));
  }
  ~Prepared() { q4_zvqrKDTreeFree(built); }
  // A copy would hold the same built pointer, and both destructors would free the one tree.
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
};

}  // namespace pbench
