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

namespace {

using namespace pbench;

struct EmbreeScene {
  Scene scene;
  RTCDevice device = nullptr;
  RTCScene handle = nullptr;
  std::vector<RaySet> rays;

  explicit EmbreeScene(Scene s) : scene(std::move(s)) {
    device = rtcNewDevice("threads=1");
    if (!device) {
      std::fprintf(stderr, "rtcNewDevice failed\n");
      std::abort();
    }
    handle = rtcNewScene(device);
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                          3 * sizeof(float), size_t(scene.vertices())));
    std::copy(scene.v.begin(), scene.v.end(), v);
    auto* t = static_cast<unsigned*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                             3 * sizeof(unsigned), size_t(scene.triangles())));
    for (int i = 0; i < scene.triangles(); ++i)
      for (int c = 0; c < 3; ++c) t[3 * i + c] = unsigned(scene.t[4 * size_t(i) + c]);
    rtcCommitGeometry(g);
    rtcAttachGeometry(handle, g);
    rtcReleaseGeometry(g);
    rtcCommitScene(handle);
    rays.push_back(primaryRays(scene));
    rays.push_back(randomRays(scene));
  }
  ~EmbreeScene() {
    rtcReleaseScene(handle);
    rtcReleaseDevice(device);
  }
};

void intersect1(benchmark::State& state, const EmbreeScene& e, const RaySet& r) {
  RTCIntersectContext ctx;
  long hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (size_t i = 0; i < size_t(kRays); ++i) {
      RTCRayHit rh;
      rh.ray.org_x = r.origin[0];
      rh.ray.org_y = r.origin[1];
      rh.ray.org_z = r.origin[2];
      rh.ray.dir_x = r.d[0][i];
      rh.ray.dir_y = r.d[1][i];
      rh.ray.dir_z = r.d[2][i];
      rh.ray.tnear = 0.0f;
      rh.ray.tfar = 1e30f;
      rh.ray.mask = ~0u;
      rh.ray.flags = 0;
      rh.ray.time = 0.0f;
      rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
      rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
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
  alignas(16) const int valid[4] = {-1, -1, -1, -1};
  long hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (int b = 0; b < kBlocks * kBlocks; ++b) {
      const size_t base = size_t(b) * kPerBlock;
      for (int y = 0; y < kBlock; y += 2)
        for (int x = 0; x < kBlock; x += 2) {
          alignas(16) RTCRayHit4 rh;
          for (int l = 0; l < 4; ++l) {
            const size_t i = base + size_t(y + l / 2) * kBlock + size_t(x + l % 2);
            rh.ray.org_x[l] = r.origin[0];
            rh.ray.org_y[l] = r.origin[1];
            rh.ray.org_z[l] = r.origin[2];
            rh.ray.dir_x[l] = r.d[0][i];
            rh.ray.dir_y[l] = r.d[1][i];
            rh.ray.dir_z[l] = r.d[2][i];
            rh.ray.tnear[l] = 0.0f;
            rh.ray.tfar[l] = 1e30f;
            rh.ray.mask[l] = ~0u;
            rh.ray.flags[l] = 0;
            rh.ray.time[l] = 0.0f;
            rh.hit.geomID[l] = RTC_INVALID_GEOMETRY_ID;
            rh.hit.instID[0][l] = RTC_INVALID_GEOMETRY_ID;
          }
          rtcInitIntersectContext(&ctx);
          rtcIntersect4(valid, e.handle, &ctx, &rh);
          for (int l = 0; l < 4; ++l) hits += rh.hit.geomID[l] != RTC_INVALID_GEOMETRY_ID;
        }
    }
    benchmark::DoNotOptimize(hits);
  }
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
