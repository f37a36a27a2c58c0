// The peer of bench/raytrace_anyhit.cpp in its own process: Embree 3 on one thread tests the same
// shadow segments (light to the primary hits, which Embree finds here with rtcIntersect1), one
// segment at a time (rtcOccluded1) and in 2 x 2 packets (rtcOccluded4) taken from each 16 x 16
// block; segments from primary rays without a hit are not traced.
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../raytrace_shadow_rays.h"
#include "embree_scene.h"

namespace {

using namespace pbench;

// Measures how fast Embree answers any-hit queries on prepared shadow segments. The ShadowScene
// constructor does the untimed work: it finds the primary hits and turns them into the segments
// held in shadow. occluded1 and occluded4 then only read that state, skip entries with a negative
// mask and divide by the same active count, so their results compare directly. main prepares all
// scenes first and keeps them in prepared(), because the registered lambdas hold references to
// them.
struct ShadowScene {
  std::unique_ptr<EmbreeScene> e;
  ShadowSet shadow;
  explicit ShadowScene(Scene s) : e(std::make_unique<EmbreeScene>(std::move(s))) {
    const RaySet& r = e->rays[0];
    // A ray that misses keeps -1; only a hit overwrites its entry, so shadowSegments can tell the
    // two apart.
    std::vector<float> t(kRays, -1.0f);
    RTCIntersectContext ctx;
    for (size_t i = 0; i < size_t(kRays); ++i) {
      RTCRayHit rh{};
      setRayHit(rh, r.origin, r.d, i, 1e30f);
      rtcInitIntersectContext(&ctx);
      rtcIntersect1(e->handle, &ctx, &rh);
      // Embree leaves geomID alone on a miss and shortens tfar on a hit, so this test needs geomID
      // to be invalid before the call.
      if (rh.hit.geomID != RTC_INVALID_GEOMETRY_ID) t[i] = rh.ray.tfar;
    }
    shadow = shadowSegments(e->scene, r, t);
  }
};

void occluded1(benchmark::State& state, const ShadowScene& s) {
  RTCIntersectContext ctx;
  long occluded = 0;
  for (auto _ : state) {
    // Reset in each pass, so that the counter below describes one pass and not the sum of all
    // iterations.
    occluded = 0;
    for (size_t i = 0; i < size_t(kRays); ++i) {
      if (s.shadow.mask[i] < 0) continue;
      RTCRay ray;
      // With tfar 1 the segment ends at light + d, so d carries the full length and must not be
      // normalized.
      setRay(ray, s.shadow.light, s.shadow.d, i, 1.0f);
      rtcInitIntersectContext(&ctx);
      rtcOccluded1(s.e->handle, &ctx, &ray);
      // Embree reports a blocked segment by setting tfar to minus infinity; a free one keeps its
      // 1.
      occluded += std::isinf(ray.tfar) && ray.tfar < 0;
    }
    benchmark::DoNotOptimize(occluded);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * s.shadow.active);
  // The lower bound of 1 gives 0 / 1 = 0 instead of a division by zero when no primary ray hit.
  state.counters["occluded_fraction"] = double(occluded) / double(std::max(1L, s.shadow.active));
  state.counters["triangles"] = s.e->scene.triangles();
}

void occluded4(benchmark::State& state, const ShadowScene& s) {
  RTCIntersectContext ctx;
  long occluded = 0;
  for (auto _ : state) {
    occluded = 0;
    for (int b = 0; b < kBlocks * kBlocks; ++b) {
      const size_t base = size_t(b) * kPerBlock;
      for (int y = 0; y < kBlock; y += 2)
        for (int x = 0; x < kBlock; x += 2) {
          alignas(16) RTCRay4 ray;
          alignas(16) int valid[4];
          bool any = false;
          for (int l = 0; l < 4; ++l) {
            // Lanes 0 and 1 lie in row y, lanes 2 and 3 in row y + 1. For b = 1, x = 2, y = 4,
            // lane 3 the index is 256 + 5 * 16 + 3 = 339.
            const size_t i = base + size_t(y + l / 2) * kBlock + size_t(x + l % 2);
            // Embree takes -1 for an active lane and 0 for one to ignore, the reverse of the sign
            // in shadow.mask.
            valid[l] = s.shadow.mask[i] < 0 ? 0 : -1;
            any |= valid[l] != 0;
            setRay(ray, l, s.shadow.light, s.shadow.d, i, 1.0f);
          }
          if (!any) continue;
          rtcInitIntersectContext(&ctx);
          rtcOccluded4(valid, s.e->handle, &ctx, &ray);
          // The valid test keeps ignored lanes out of the count, whatever their tfar holds.
          for (int l = 0; l < 4; ++l) occluded += valid[l] && std::isinf(ray.tfar[l]) && ray.tfar[l] < 0;
        }
    }
    benchmark::DoNotOptimize(occluded);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * s.shadow.active);
  state.counters["occluded_fraction"] = double(occluded) / double(std::max(1L, s.shadow.active));
  state.counters["triangles"] = s.e->scene.triangles();
}

std::vector<std::unique_ptr<ShadowScene>>& prepared() {
  static std::vector<std::unique_ptr<ShadowScene>> all;
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The vector may move its pointers as it grows, but each ShadowScene stays at its heap address.
  for (Scene& s : scenes()) prepared().push_back(std::make_unique<ShadowScene>(std::move(s)));
  for (const auto& s : prepared()) {
    const std::string tail = "/" + s->e->scene.name;
    benchmark::RegisterBenchmark(("EmbreeOccluded1Shadow" + tail).c_str(),
                                 [&s = *s](benchmark::State& st) { occluded1(st, s); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("EmbreeOccluded4Shadow" + tail).c_str(),
                                 [&s = *s](benchmark::State& st) { occluded4(st, s); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
