// Surface-area KD-tree: build time and per-ray nearest-hit rays/s on one thread over 1024 x 1024
// pinhole primary rays, beside the one-leaf simple tree, on the meshes of raytrace_sah_scenes.h. After its
// own benchmarks the run starts the peer's process (Embree 3 on one thread, rtcCommitScene and
// rtcIntersect1 on the same meshes and rays) when it was built.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "peer_process.h"
#include "raytrace/raytrace.h"
#include "raytrace_sah_scenes.h"
#include "zvqcore.h"

namespace {

using sahbench::kSide;
constexpr int kSimpleSide = 16;  // the simple tree traces a 16 x 16 patch of the image

struct TreeDeleter {
  void operator()(int* p) const { q4_zvqrKDTreeFree(p); }
};
using TreePtr = std::unique_ptr<int, TreeDeleter>;

// A scene with the library's records and box.
struct Prepared {
  const sahbench::Scene& s;
  std::vector<ZvqrTriangleRecord> rec;
  ZvqrBoundBox_32f box{};
  explicit Prepared(const sahbench::Scene& scene) : s(scene), rec(size_t(scene.mesh.triangles())) {
    q4_zvqrTriangleAccelInit(rec.data(), s.mesh.v.data(), s.mesh.t.data(), s.mesh.triangles());
    q4_zvqrSetBoundBox_32f(s.mesh.v.data(), s.mesh.vertices(), &box);
  }
};

const Prepared& prepared(const std::string& name) {
  static std::map<std::string, std::unique_ptr<Prepared>> all;
  auto& p = all[name];
  if (!p) p = std::make_unique<Prepared>(sahbench::scene(name));
  return *p;
}

TreePtr buildSAH(const Prepared& p, int* size = nullptr) {
  const ZvqrKDTreeSAHParams params{zvqKDTreeAlgPSAH, 50, 1.0f, 4096, nullptr};
  int* tree = nullptr;
  int bytes = 0;
  if (q4_zvqrKDTreeBuildAlloc(&tree, p.s.mesh.v.data(), p.s.mesh.t.data(), p.s.mesh.vertices(),
                              p.s.mesh.triangles(), &bytes, &params) != zvqStatusOk)
    return nullptr;
  if (size) *size = bytes;
  return TreePtr(tree);
}

TreePtr buildSimple(const Prepared& p) {
  const ZvqrKDTreeSimpleParams params{zvqKDTreeAlgSimple, 0};
  int* tree = nullptr;
  int bytes = 0;
  q4_zvqrKDTreeBuildAlloc(&tree, p.s.mesh.v.data(), p.s.mesh.t.data(), p.s.mesh.vertices(), p.s.mesh.triangles(),
                          &bytes, &params);
  return TreePtr(tree);
}

void BM_BuildSAH(benchmark::State& state, std::string name) {
  const Prepared& p = prepared(name);
  int size = 0;
  for (auto _ : state) {
    TreePtr t = buildSAH(p, &size);
    if (!t) state.SkipWithError("build failed");
    benchmark::DoNotOptimize(t.get());
  }
  state.SetItemsProcessed(state.iterations() * p.s.mesh.triangles());
  state.counters["tree_MiB"] = size / 1048576.0;
}

// Per-ray nearest hits of a side x side patch at the image centre through a tree.
void traceTree(benchmark::State& state, const Prepared& p, const int* tree, int side) {
  const size_t n = size_t(side) * side;
  std::vector<float> d[3], dist(n), w0(n), w1(n);
  std::vector<int> hit(n);
  const int off = (kSide - side) / 2;
  for (int a = 0; a < 3; ++a) {
    d[a].resize(n);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) d[a][size_t(y) * side + x] = p.s.dir[a][size_t(y + off) * kSide + x + off];
  }
  const float* dir[3] = {d[0].data(), d[1].data(), d[2].data()};
  float* weights[2] = {w0.data(), w1.data()};
  long hits = 0;
  for (auto _ : state) {
    std::fill(dist.begin(), dist.end(), 1e30f);
    q4_ownIntersectEyeBlock(p.s.eye, dir, &p.box, p.rec.data(), reinterpret_cast<const ZvqrKDNode*>(tree),
                            dist.data(), weights, hit.data(), side, side);
    benchmark::DoNotOptimize(hit.data());
    hits = std::count_if(hit.begin(), hit.end(), [](int h) { return h >= 0; });
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n));
  state.counters["hit_fraction"] = double(hits) / double(n);
}

void BM_TraceSAH(benchmark::State& state, std::string name) {
  const Prepared& p = prepared(name);
  const TreePtr t = buildSAH(p);
  if (!t) return state.SkipWithError("build failed");
  traceTree(state, p, t.get(), kSide);
}

void BM_TraceSimple(benchmark::State& state, std::string name) {
  const Prepared& p = prepared(name);
  const TreePtr t = buildSimple(p);
  traceTree(state, p, t.get(), kSimpleSide);
}

void registerAll() {
  for (const std::string& n : sahbench::sceneNames()) {
    benchmark::RegisterBenchmark(("BuildSAH/" + n).c_str(), BM_BuildSAH, n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("TraceSAH/" + n).c_str(), BM_TraceSAH, n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("TraceSimple/" + n).c_str(), BM_TraceSimple, n)->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<char*> given(argv, argv + argc);  // before the benchmark flags are taken out
  zvqSetNumThreads(1);  // the build's per-axis threads too, as the peer runs on one
  registerAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
#ifdef ZVQR_EMBREE_BENCH
  pbench::runPeer(ZVQR_EMBREE_BENCH, given);  // the same arguments
#endif
  return 0;
}
