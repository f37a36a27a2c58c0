// Nearest-hit rays per second on one thread, the 4-wide packet path beside the per-ray path, over
// the scenes and ray sets of raytrace_packet_scenes.h (512 x 512 rays in 16 x 16 blocks), both
// forms. The tree is the surface-area build where the library has it, otherwise a median-split
// tree of the test references. After its own benchmarks the run starts the peer's process (Embree
// 3, rtcIntersect1 and rtcIntersect4 on the same triangles and rays) when it was built.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "raytrace/raytrace.h"
#include "raytrace_packet_scenes.h"
#include "reference/raytrace_blocks.h"

namespace {

using namespace pbench;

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

enum class Path { Packet, PerRay };

void trace(benchmark::State& state, const Prepared& p, const RaySet& r, Path path, bool mo) {
  const ZvqrSceneContext ctx{&p.box, p.records.data(), p.root};
  Aligned<float> dist(kPerBlock), w0(kPerBlock), w1(kPerBlock);
  Aligned<int> hit(kPerBlock);
  Aligned<float> org[3] = {Aligned<float>(kRays), Aligned<float>(kRays), Aligned<float>(kRays)};
  for (int a = 0; a < 3; ++a) std::fill(org[a].data(), org[a].data() + kRays, r.origin[a]);
  Aligned<float> dir[3] = {Aligned<float>(kRays), Aligned<float>(kRays), Aligned<float>(kRays)};
  for (int a = 0; a < 3; ++a) std::copy(r.d[a].begin(), r.d[a].end(), dir[a].data());
  float* weights[2] = {w0.data(), w1.data()};
  long hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (int b = 0; b < kBlocks * kBlocks; ++b) {
      const size_t at = size_t(b) * kPerBlock;
      const float* d[3] = {dir[0].data() + at, dir[1].data() + at, dir[2].data() + at};
      const float* o[3] = {org[0].data() + at, org[1].data() + at, org[2].data() + at};
      std::fill(dist.data(), dist.data() + kPerBlock, 1e30f);
      if (path == Path::Packet) {
        if (mo)
          q4_zvqrIntersectMO_32f(o, d, dist.data(), weights, hit.data(), &ctx, {kBlock, kBlock});
        else
          q4_zvqrIntersectEyeSO_32f(r.origin, d, dist.data(), weights, hit.data(), &ctx, {kBlock, kBlock});
      } else if (mo) {
        q4_ownIntersectBlock(o, d, ctx.pBox, ctx.pRecords, ctx.pRoot, dist.data(), weights, hit.data(), kBlock,
                             kBlock);
      } else {
        q4_ownIntersectEyeBlock(r.origin, d, ctx.pBox, ctx.pRecords, ctx.pRoot, dist.data(), weights, hit.data(),
                                kBlock, kBlock);
      }
      benchmark::DoNotOptimize(hit.data());
      for (int i = 0; i < kPerBlock; ++i) hits += hit.data()[i] >= 0;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRays);
  state.counters["hit_fraction"] = double(hits) / kRays;
  state.counters["triangles"] = p.scene.triangles();
}

std::vector<std::unique_ptr<Prepared>>& prepared() {
  static std::vector<std::unique_ptr<Prepared>> all;
  return all;
}

void registerAll() {
  for (Scene& s : scenes()) prepared().push_back(std::make_unique<Prepared>(std::move(s)));
  for (const auto& p : prepared())
    for (const RaySet& r : p->rays)
      for (bool mo : {false, true})
        for (Path path : {Path::Packet, Path::PerRay}) {
          const std::string name = std::string(path == Path::Packet ? "Packet4" : "PerRay") + (mo ? "MO" : "Eye") +
                                   "/" + p->scene.name + "/" + r.name + "/" + p->tree;
          benchmark::RegisterBenchmark(name.c_str(), [&p = *p, &r, path, mo](benchmark::State& st) {
            trace(st, p, r, path, mo);
          })->Unit(benchmark::kMillisecond);
        }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<char*> given(argv, argv + argc);  // before the benchmark flags are taken out
  benchmark::Initialize(&argc, argv);
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
#ifdef ZVQR_EMBREE_BENCH
  // The peer in its own process, with the same arguments.
  if (access(ZVQR_EMBREE_BENCH, X_OK) == 0) {
    std::fflush(stdout);
    std::vector<char*> args{const_cast<char*>(ZVQR_EMBREE_BENCH)};
    args.insert(args.end(), given.begin() + 1, given.end());
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      execv(ZVQR_EMBREE_BENCH, args.data());
      _exit(127);
    }
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
  }
#endif
  return 0;
}
