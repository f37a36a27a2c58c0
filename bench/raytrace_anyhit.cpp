// Any-hit shadow segments and depth-4 multiple hits per second on one thread, the 4-wide path
// beside the per-ray path, over the packet benchmark's scenes (512 x 512 rays in 16 x 16 blocks).
// Shadow segments run from a point light to the primary hits of each scene's camera
// (raytrace_shadow_rays.h); only segments from a hit are traced and counted. The multiple hits
// follow the primary rays. After its own benchmarks the run starts the peer's process (Embree 3,
// rtcOccluded1 and rtcOccluded4 on the same triangles and segments) when it was built.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "peer_process.h"
#include "raytrace/intersect_any.h"
#include "raytrace/intersect_multiple.h"
#include "raytrace/raytrace.h"
#include "raytrace_prepared.h"
#include "raytrace_shadow_rays.h"

namespace {

using namespace pbench;

// Three aligned planes holding a ray set's directions.
struct Planes {
  // Each plane has room for all 512 x 512 rays, so a block can be passed on as pointers into it
  // without copying.
  Aligned<float> p[3] = {Aligned<float>(kRays), Aligned<float>(kRays), Aligned<float>(kRays)};
  // Each source vector may hold at most kRays values, as the copy takes its length from the source
  // and does not check it.
  explicit Planes(const std::vector<float> (&d)[3]) {
    for (int a = 0; a < 3; ++a) std::copy(d[a].begin(), d[a].end(), p[a].data());
  }
  // at is the index of the block's first ray. Block 3 starts at ray 768, which is 3,072 bytes into
  // each plane; steps of 1,024 bytes keep the alignment. The pointers are valid only while this
  // Planes lives.
  void block(size_t at, const float* out[3]) const {
    for (int a = 0; a < 3; ++a) out[a] = p[a].data() + at;
  }
};

// Owns a prepared scene and the shadow segments derived from its first ray set. The timed
// functions take it as const, so both paths work from identical input.
struct ShadowScene {
  std::unique_ptr<Prepared> prep;
  ShadowSet shadow;

  explicit ShadowScene(Scene s) : prep(std::make_unique<Prepared>(std::move(s))) {
    // Primary hits through the library's nearest-hit packets.
    const RaySet& primary = prep->rays[0];
    // The context only points into prep, so prep must outlive it and keep its records in place.
    const ZvqrSceneContext ctx{&prep->box, prep->records.data(), prep->root};
    const Planes dir(primary.d);
    Aligned<float> dist(kPerBlock), w0(kPerBlock), w1(kPerBlock);
    Aligned<int> hit(kPerBlock);
    float* weights[2] = {w0.data(), w1.data()};
    // -1 marks a ray without a hit and stays unless the loop below stores a distance.
    std::vector<float> t(kRays, -1.0f);
    for (int b = 0; b < kBlocks * kBlocks; ++b) {
      const size_t at = size_t(b) * kPerBlock;
      const float* d[3];
      dir.block(at, d);
      // dist holds the search limit on entry and the hit distance on return, so it is refilled for
      // each block; otherwise the last block's distances would act as limits.
      std::fill(dist.data(), dist.data() + kPerBlock, 1e30f);
      q4_zvqrIntersectEyeSO_32f(primary.origin, d, dist.data(), weights, hit.data(), &ctx, {kBlock, kBlock});
      // A negative index means no hit, and that ray's dist is then not read.
      for (int i = 0; i < kPerBlock; ++i)
        if (hit.data()[i] >= 0) t[at + i] = dist.data()[i];
    }
    shadow = shadowSegments(prep->scene, primary, t);
  }
};

enum class Path { Packet, PerRay };

// Walks the segments block by block through the chosen path and counts those with a blocker. Both
// paths get the same buffers and the same mask, so only the intersection call differs between
// them.
void anyHit(benchmark::State& state, const ShadowScene& s, Path path) {
  const Prepared& p = *s.prep;
  const ZvqrSceneContext ctx{&p.box, p.records.data(), p.root};
  const Planes dir(s.shadow.d);
  Aligned<int> mask(kPerBlock), blocker(kPerBlock);
  long occluded = 0;
  for (auto _ : state) {
    occluded = 0;
    for (int b = 0; b < kBlocks * kBlocks; ++b) {
      const size_t at = size_t(b) * kPerBlock;
      const float* d[3];
      dir.block(at, d);
      // Each block works on an aligned copy of its mask, which leaves the shared ShadowScene
      // unchanged. The copy is timed, at equal cost to both paths.
      std::copy(s.shadow.mask.begin() + at, s.shadow.mask.begin() + at + kPerBlock, mask.data());
      if (path == Path::Packet)
        q4_zvqrIntersectAnySO_32f(s.shadow.light, d, blocker.data(), mask.data(), {kBlock, kBlock}, &ctx);
      else
        q4_ownIntersectAnyBlock(s.shadow.light, d, ctx.pRecords, ctx.pRoot, blocker.data(), mask.data(), kBlock,
                                kBlock);
      benchmark::DoNotOptimize(mask.data());
      // There is no mask test here: the count relies on masked rays coming back with a negative
      // blocker.
      for (int i = 0; i < kPerBlock; ++i) occluded += blocker.data()[i] >= 0;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * s.shadow.active);
  // Divides by the traced segments and not by kRays; the bound of 1 covers a scene where no
  // primary ray hit.
  state.counters["occluded_fraction"] = double(occluded) / double(std::max(1L, s.shadow.active));
  state.counters["triangles"] = p.scene.triangles();
}

constexpr int kDepth = 4;

// Gives each ray kDepth result slots, so a block fills 256 * 4 = 1,024 entries of dist, hit and
// each weight plane.
void multipleHits(benchmark::State& state, const ShadowScene& s, Path path) {
  const Prepared& p = *s.prep;
  const RaySet& primary = p.rays[0];
  const ZvqrSceneContext ctx{&p.box, p.records.data(), p.root};
  const Planes dir(primary.d);
  Aligned<float> dist(kPerBlock * kDepth), w0(kPerBlock * kDepth), w1(kPerBlock * kDepth);
  Aligned<int> hit(kPerBlock * kDepth);
  float* weights[2] = {w0.data(), w1.data()};
  long hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (int b = 0; b < kBlocks * kBlocks; ++b) {
      const float* d[3];
      dir.block(size_t(b) * kPerBlock, d);
      // Only the first 256 entries, one per ray, are set to the limit; the deeper layers still
      // hold the previous block's values.
      std::fill(dist.data(), dist.data() + kPerBlock, 1e30f);
      if (path == Path::Packet)
        q4_zvqrIntersectMultipleSO_32f(primary.origin, d, dist.data(), weights, hit.data(), {kBlock, kBlock, kDepth},
                                       &ctx);
      else
        q4_ownIntersectMultipleBlock(primary.origin, d, ctx.pBox, ctx.pRecords, ctx.pRoot, dist.data(), weights,
                                     hit.data(), kBlock, kBlock, kDepth);
      benchmark::DoNotOptimize(hit.data());
      // Counts filled slots over all four layers, so a ray with two hits adds 2.
      for (int i = 0; i < kPerBlock * kDepth; ++i) hits += hit.data()[i] >= 0;
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRays);
  // Lies between 0 and 4: 393,216 hits over 262,144 rays give 1.5.
  state.counters["hits_per_ray"] = double(hits) / kRays;
  state.counters["triangles"] = p.scene.triangles();
}

std::vector<std::unique_ptr<ShadowScene>>& prepared() {
  static std::vector<std::unique_ptr<ShadowScene>> all;
  return all;
}

// Prepares each scene before registering the first benchmark. The lambdas capture the scene by
// reference, since prepared() keeps it alive, but path by value, since the loop variable is gone
// when they run.
void registerAll() {
  for (Scene& s : scenes()) prepared().push_back(std::make_unique<ShadowScene>(std::move(s)));
  for (const auto& s : prepared())
    for (Path path : {Path::Packet, Path::PerRay}) {
      const std::string tail = "/" + s->prep->scene.name + "/" + s->prep->tree;
      const char* kind = path == Path::Packet ? "Packet4" : "PerRay";
      benchmark::RegisterBenchmark((std::string(kind) + "AnyHitShadow" + tail).c_str(),
                                   [&s = *s, path](benchmark::State& st) { anyHit(st, s, path); })
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((std::string(kind) + "MultipleDepth4" + tail).c_str(),
                                   [&s = *s, path](benchmark::State& st) { multipleHits(st, s, path); })
          ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

#ifndef ZVQR_EMBREE_BENCH
// Without a definition from the build, mainWithPeer receives a null peer.
#define ZVQR_EMBREE_BENCH nullptr
#endif
int main(int argc, char** argv) {
  // registerAll is passed uncalled, so no scene is prepared before mainWithPeer invokes it.
  return pbench::mainWithPeer(argc, argv, registerAll, ZVQR_EMBREE_BENCH);
}
