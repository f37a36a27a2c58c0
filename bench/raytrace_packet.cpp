// Nearest-hit rays per second on one thread, the 4-wide packet path beside the per-ray path, over
// the scenes and ray sets of raytrace_packet_scenes.h (512 x 512 rays in 16 x 16 blocks), both
// forms. The tree is the surface-area build where the library has it, otherwise a median-split
// tree of the test references. After its own benchmarks the run starts the peer's process (Embree
// 3, rtcIntersect1 and rtcIntersect4 on the same triangles and rays) when it was built.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "peer_process.h"
#include "raytrace/raytrace.h"
#include "raytrace_packet_scenes.h"
#include "raytrace_prepared.h"

namespace {

using namespace pbench;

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

#ifndef ZVQR_EMBREE_BENCH
#define ZVQR_EMBREE_BENCH nullptr
#endif
int main(int argc, char** argv) {
  return pbench::mainWithPeer(argc, argv, registerAll, ZVQR_EMBREE_BENCH);
}
