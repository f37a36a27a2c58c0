// The peer of bench/raytrace_packet.cpp in its own process: Embree 3 on one thread over the same
// scenes and rays, one ray at a time (rtcIntersect1) and in 2 x 2 packets (rtcIntersect4) taken
// from each 16 x 16 block. Default scene flags and build quality.
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../raytrace_packet_scenes.h"
#include "embree_scene.h"

namespace {

using namespace pbench;

// Times nearest-hit queries for each ray set of each scene, singly and four at a time, and reports
// the hit fraction of one pass. Both timed functions send all kRays rays without a mask, so their
// fractions compare directly. main builds the scenes before it registers anything, and prepared()
// holds them until the process ends, since each lambda refers to a scene and to one of its ray
// sets.
void intersect1(benchmark::State& state, const EmbreeScene& e, const RaySet& r) {
  RTCIntersectContext ctx;
  long hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (size_t i = 0; i < size_t(kRays); ++i) {
      // Declared without initial values, so setRayHit has to write every field that Embree reads,
      // including the invalid geomID that a miss leaves in place.
      RTCRayHit rh;
      setRayHit(rh, r.origin, r.d, i, 1e30f);
      rtcInitIntersectContext(&ctx);
      rtcIntersect1(e.handle, &ctx, &rh);
      hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRays);
  state.counters["hit_fraction"] = double(hits) / kRays;
  state.counters["triangles"] = e.scene.triangles();
}

void intersect4(benchmark::State& state, const EmbreeScene& e, const RaySet& r) {
  RTCIntersectContext ctx;
  // All four lanes are active in each packet, because the 16 x 16 blocks divide evenly into 2 x 2
  // groups.
  alignas(16) const int valid[4] = {-1, -1, -1, -1};
  long hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (int b = 0; b < kBlocks * kBlocks; ++b) {
      const size_t base = size_t(b) * kPerBlock;
      for (int y = 0; y < kBlock; y += 2)
        for (int x = 0; x < kBlock; x += 2) {
          // rtcIntersect4 requires 16-byte alignment for both the ray packet and the valid mask.
          alignas(16) RTCRayHit4 rh;
          for (int l = 0; l < 4; ++l) {
            // Rays are stored block after block, row by row. For b = 2, x = 14, y = 0, lane 2 the
            // index is 512 + 1 * 16 + 14 = 542.
            const size_t i = base + size_t(y + l / 2) * kBlock + size_t(x + l % 2);
            setRayHit(rh, l, r.origin, r.d, i, 1e30f);
          }
          rtcInitIntersectContext(&ctx);
          rtcIntersect4(valid, e.handle, &ctx, &rh);
          for (int l = 0; l < 4; ++l) hits += rh.hit.geomID[l] != RTC_INVALID_GEOMETRY_ID;
        }
    }
    benchmark::DoNotOptimize(hits);
  }
  // Widened before multiplying: 262,144 rays times 8,192 passes is already 2^31, too large for a
  // 32-bit int.
  state.SetItemsProcessed(int64_t(state.iterations()) * kRays);
  state.counters["hit_fraction"] = double(hits) / kRays;
  state.counters["triangles"] = e.scene.triangles();
}

std::vector<std::unique_ptr<EmbreeScene>>& prepared() {
  static std::vector<std::unique_ptr<EmbreeScene>> all;
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (Scene& s : scenes()) prepared().push_back(std::make_unique<EmbreeScene>(std::move(s)));
  for (const auto& e : prepared())
    for (const RaySet& r : e->rays) {
      const std::string tail = "/" + e->scene.name + "/" + r.name;
      // r is captured by reference into e->rays, so that vector must not change between
      // registration and the run.
      benchmark::RegisterBenchmark(("EmbreeIntersect1" + tail).c_str(),
                                   [&e = *e, &r](benchmark::State& st) { intersect1(st, e, r); })
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("EmbreeIntersect4" + tail).c_str(),
                                   [&e = *e, &r](benchmark::State& st) { intersect4(st, e, r); })
          ->Unit(benchmark::kMillisecond);
    }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
