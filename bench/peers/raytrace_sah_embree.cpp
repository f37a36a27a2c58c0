// The peer of bench/raytrace_sah.cpp in its own process: Embree 3 on one thread builds the same
// meshes (rtcCommitScene, default scene flags and build quality) and traces the same 1024 x 1024
// primary rays one at a time (rtcIntersect1).
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <cstdint>
#include <string>

#include "../raytrace_sah_scenes.h"
#include "embree_scene.h"

namespace {

using sahbench::kSide;

// Registers a build and a trace benchmark for each scene name, all on one Embree device that is
// created at first use and shared from then on. BM_BuildEmbree commits a new RTCScene in each
// iteration, while BM_TraceEmbree commits one before its timed loop and only shoots rays inside
// it. Both look up the scene by name when they run, so main registers names alone.
RTCDevice device() {
  static RTCDevice d = pbench::oneThreadDevice();
  return d;
}

void BM_BuildEmbree(benchmark::State& state, std::string name) {
  const sahbench::Scene& s = sahbench::scene(name);
  for (auto _ : state) {
    RTCScene sc = pbench::commitTriangles(device(), s.mesh.v, s.mesh.t);
    benchmark::DoNotOptimize(sc);
    // The release is part of the measured time; without it each iteration would leave another
    // scene in memory.
    rtcReleaseScene(sc);
  }
  // Items are triangles here, so the rate reads as triangles built per second.
  state.SetItemsProcessed(state.iterations() * s.mesh.triangles());
}

void BM_TraceEmbree(benchmark::State& state, std::string name) {
  const sahbench::Scene& s = sahbench::scene(name);
  RTCScene sc = pbench::commitTriangles(device(), s.mesh.v, s.mesh.t);
  const size_t n = size_t(kSide) * kSide;
  long hits = 0;
  for (auto _ : state) {
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    hits = 0;
    for (size_t i = 0; i < n; ++i) {
      RTCRayHit rh{};
      rh.ray.org_x = s.eye[0], rh.ray.org_y = s.eye[1], rh.ray.org_z = s.eye[2];
      rh.ray.dir_x = s.dir[0][i], rh.ray.dir_y = s.dir[1][i], rh.ray.dir_z = s.dir[2][i];
      rh.ray.tnear = 0.0f;
      rh.ray.tfar = 1e30f;
      // All mask bits are set, so no geometry mask can hide a triangle from the ray.
      rh.ray.mask = 0xffffffffu;
      // Needed after the zero initialization above: a geomID of 0 names a real geometry, so each
      // miss would count as a hit.
      rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
      rtcIntersect1(sc, &ctx, &rh);
      hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }
    benchmark::DoNotOptimize(hits);
  }
  rtcReleaseScene(sc);
  state.SetItemsProcessed(state.iterations() * int64_t(n));
  state.counters["hit_fraction"] = double(hits) / double(n);
}

}  // namespace

int main(int argc, char** argv) {
  for (const std::string& n : sahbench::sceneNames()) {
    benchmark::RegisterBenchmark(("BuildEmbree/" + n).c_str(), BM_BuildEmbree, n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("TraceEmbree/" + n).c_str(), BM_TraceEmbree, n)->Unit(benchmark::kMillisecond);
  }
  // Names are filtered when the benchmarks run, so registering before Initialize works as long as
  // Initialize precedes the run.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
