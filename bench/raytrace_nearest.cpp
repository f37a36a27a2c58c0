// Per-ray nearest-hit throughput (rays/s) on a built-in torus of 1000 triangles: the eye and MO
// front ends over the simple tree and over a hand-built median tree, beside the plain float
// reference over all records and the double-precision brute force, all in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "raytrace/raytrace.h"
#include "reference/raytrace_blocks.h"
#include "reference/raytrace_ref.h"

namespace {

// Times six ways of finding the nearest hit for the same 4,096 rays on one torus. setup() builds
// the mesh, records, box, both trees and the rays once, at first use, and hands out a const Setup
// that all benchmarks share. trace makes the eye or the MO call on the tree root it is given, so
// the four library benchmarks differ only in those two arguments. The two baselines loop over the
// rays themselves and pass no tree.
constexpr int kRings = 25, kSides = 20;  // 2 x 25 x 20 = 1000 triangles
constexpr int kW = 64, kH = 64;          // one block of rays

// The library allocates the simple tree, so it has to go back through the library's own free
// function and not through delete.
struct TreeDeleter {
  void operator()(int* p) const { q4_zvqrKDTreeFree(p); }
};

// The constructor's order matters: vertices and triangles come first, then the records and box
// made from them, then the trees.
struct Setup {
  std::vector<float> v;
  std::vector<int> t;
  std::vector<ZvqrTriangleRecord> rec;
  ZvqrBoundBox_32f box{};
  std::unique_ptr<int, TreeDeleter> simple;
  // The 64-bit elements give the tree block its alignment; the benchmarks pass its start as a
  // ZvqrKDNode pointer.
  std::vector<int64_t> median;
  float eye[3] = {0.3f, -0.2f, -4.0f};
  std::vector<float> o[3], d[3];

  Setup() {
    const float R = 1.0f, r = 0.35f, pi = 3.14159265f;
    for (int i = 0; i < kRings; ++i)
      for (int j = 0; j < kSides; ++j) {
        const float u = 2 * pi * i / kRings, w = 2 * pi * j / kSides;
        // Tilted so that the view is not axis-aligned.
        const float x = (R + r * std::cos(w)) * std::cos(u), y = (R + r * std::cos(w)) * std::sin(u),
                    z = r * std::sin(w);
        // A rotation about the x axis with cosine 0.8 and sine 0.6; as 0.64 + 0.36 = 1, it keeps
        // the torus's shape and size.
        v.insert(v.end(), {x, 0.8f * y - 0.6f * z, 0.6f * y + 0.8f * z});
      }
    for (int i = 0; i < kRings; ++i)
      for (int j = 0; j < kSides; ++j) {
        // The modulo closes the torus in both directions. For i = 24, j = 19 the corners are a =
        // 499, b = 19, c = 0, e = 480.
        const int a = i * kSides + j, b = ((i + 1) % kRings) * kSides + j,
                  c = ((i + 1) % kRings) * kSides + (j + 1) % kSides, e = i * kSides + (j + 1) % kSides;
        // Two triangles share the diagonal from a to c; the fourth int of each pads the record to
        // four.
        t.insert(t.end(), {a, b, c, 0, a, c, e, 0});
      }
    const int n = int(t.size() / 4), nv = int(v.size() / 3);
    rec.resize(n);
    q4_zvqrTriangleAccelInit(rec.data(), v.data(), t.data(), n);
    q4_zvqrSetBoundBox_32f(v.data(), nv, &box);
    const ZvqrKDTreeSimpleParams params{zvqKDTreeAlgSimple, 0};
    int* tree = nullptr;
    int size = 0;
    q4_zvqrKDTreeBuildAlloc(&tree, v.data(), t.data(), nv, n, &size, &params);
    // From here the unique_ptr owns the tree and frees it with the Setup.
    simple.reset(tree);
    // Uses the box filled above, so the median tree covers the same bounds that the queries
    // receive.
    const ref::Cell cell{{box.minX, box.minY, box.minZ}, {box.maxX, box.maxY, box.maxZ}};
    median = ref::writeBlock(*ref::buildBalanced(v.data(), t.data(), n, cell, 4, 24));
    // A view of the whole torus from eye: rays through a 64 x 64 grid on the plane z = 0.
    for (int a = 0; a < 3; ++a) {
      o[a].resize(kW * kH);
      d[a].resize(kW * kH);
    }
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int i = y * kW + x;
        // The half offset aims at cell centres: x = 0 gives -1.6 + 0.025 = -1.575, and x = 63
        // gives 1.575.
        const float px = -1.6f + 3.2f * (x + 0.5f) / kW, py = -1.6f + 3.2f * (y + 0.5f) / kH;
        const float p[3] = {px, py, 0.0f};
        for (int a = 0; a < 3; ++a) {
          // The same eye is repeated for each ray, so the MO call traces exactly the rays of the
          // eye call.
          o[a][i] = eye[a];
          // Left unnormalized: eye + 1 * d is the point on the plane z = 0.
          d[a][i] = p[a] - eye[a];
        }
      }
  }
  int count() const { return int(t.size() / 4); }
};

const Setup& setup() {
  static const Setup s;
  return s;
}

// Traces the whole 64 x 64 block with one call per iteration. root must belong to the shared
// Setup's mesh, because its hits refer to the records in ctx.
void trace(benchmark::State& state, bool mo, const ZvqrKDNode* root) {
  const Setup& s = setup();
  const ZvqrSceneContext ctx{&s.box, s.rec.data(), root};
  std::vector<float> dist(kW * kH), w0(kW * kH), w1(kW * kH);
  std::vector<int> hit(kW * kH);
  const float* dir[3] = {s.d[0].data(), s.d[1].data(), s.d[2].data()};
  const float* org[3] = {s.o[0].data(), s.o[1].data(), s.o[2].data()};
  float* weights[2] = {w0.data(), w1.data()};
  long hits = 0;
  for (auto _ : state) {
    // The call overwrites these limits with hit distances, so each iteration must set them again;
    // the fill is part of the measured time.
    std::fill(dist.begin(), dist.end(), 1e30f);
    if (mo)
      q4_zvqrIntersectMO_32f(org, dir, dist.data(), weights, hit.data(), &ctx, {kW, kH});
    else
      q4_zvqrIntersectEyeSO_32f(s.eye, dir, dist.data(), weights, hit.data(), &ctx, {kW, kH});
    benchmark::DoNotOptimize(hit.data());
    // Assigned and not added, so the fraction describes the last pass alone.
    hits = std::count_if(hit.begin(), hit.end(), [](int h) { return h >= 0; });
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
  state.counters["hit_fraction"] = double(hits) / (kW * kH);
}

void BM_EyeSimpleTree(benchmark::State& state) {
  trace(state, false, reinterpret_cast<const ZvqrKDNode*>(setup().simple.get()));
}
void BM_MOSimpleTree(benchmark::State& state) {
  trace(state, true, reinterpret_cast<const ZvqrKDNode*>(setup().simple.get()));
}
void BM_EyeMedianTree(benchmark::State& state) {
  trace(state, false, reinterpret_cast<const ZvqrKDNode*>(setup().median.data()));
}
void BM_MOMedianTree(benchmark::State& state) {
  trace(state, true, reinterpret_cast<const ZvqrKDNode*>(setup().median.data()));
}

// Baseline: the plain float reference, every record in index order.
void BM_PlainFloatReference(benchmark::State& state) {
  const Setup& s = setup();
  for (auto _ : state) {
    for (int i = 0; i < kW * kH; ++i) {
      // Gathers one ray from the three planes, since the reference takes a single direction at a
      // time.
      const float d[3] = {s.d[0][i], s.d[1][i], s.d[2][i]};
      benchmark::DoNotOptimize(
          ref::nearestAllRecords(false, s.eye, d, s.box, s.rec.data(), s.count(), {1e30f, 0, 0, -1}));
    }
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

// Baseline: the double-precision solve over every triangle.
void BM_DoubleBruteForce(benchmark::State& state) {
  const Setup& s = setup();
  const double o[3] = {s.eye[0], s.eye[1], s.eye[2]};
  for (auto _ : state) {
    for (int i = 0; i < kW * kH; ++i) {
      // Widening float to double is exact, so this baseline traces the same rays as the others.
      const double d[3] = {s.d[0][i], s.d[1][i], s.d[2][i]};
      benchmark::DoNotOptimize(ref::nearestExact(o, d, 1e30, s.v.data(), s.t.data(), s.count(), 0.0));
    }
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

// These lines only register; the Setup is built when the first selected benchmark calls setup(),
// before its timed loop begins.
BENCHMARK(BM_EyeSimpleTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MOSimpleTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EyeMedianTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MOMedianTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFloatReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoubleBruteForce)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
