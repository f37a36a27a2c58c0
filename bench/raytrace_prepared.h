// A benchmark scene prepared for the library: box, records and tree (the surface-area build where
// the library has it, otherwise a median-split tree of the test references), with its ray sets;
// and 64-byte aligned arrays, so that the 4-wide paths apply.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "raytrace/raytrace.h"
#include "raytrace_packet_scenes.h"
#include "reference/raytrace_blocks.h"

namespace pbench {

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
  std::vector<int64_t> fallback;
  const ZvqrKDNode* root = nullptr;
  std::string tree;
  std::vector<RaySet> rays;

  explicit Prepared(Scene s) : scene(std::move(s)) {
    const int nv = scene.vertices(), nt = scene.triangles();
    q4_zvqrSetBoundBox_32f(scene.v.data(), nv, &box);
    records.resize(size_t(nt));
    q4_zvqrTriangleAccelInit(records.data(), scene.v.data(), scene.t.data(), nt);
    const ZvqrKDTreeSAHParams sah{zvqKDTreeAlgPSAH, 40, 1.0f, 1024, nullptr};
    int bytes = 0;
    if (q4_zvqrKDTreeBuildAlloc(&built, scene.v.data(), scene.t.data(), nv, nt, &bytes, &sah) == zvqStatusOk) {
      root = reinterpret_cast<const ZvqrKDNode*>(built);
      tree = "sah";
    } else {
      built = nullptr;
      const ref::Cell cell{{box.minX, box.minY, box.minZ}, {box.maxX, box.maxY, box.maxZ}};
      fallback = ref::writeBlock(*ref::buildBalanced(scene.v.data(), scene.t.data(), nt, cell, 4, 32));
      root = reinterpret_cast<const ZvqrKDNode*>(fallback.data());
      tree = "median";
    }
    rays.push_back(primaryRays(scene));
    rays.push_back(randomRays(scene));
  }
  ~Prepared() {
    if (built) q4_zvqrKDTreeFree(built);
  }
};

}  // namespace pbench
