// Destination rows per second of the C1 cubic and Catmull-Rom row kernels (8u, 16u, 32f) on one
// thread: 1024-pixel rows of a slightly rotated and scaled map over a 1024 x 768 source, beside
// the plain per-pixel reference in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "image/kernels/kernels.h"
#include "image_rows.h"
#include "reference/image_cubic_ref.h"

namespace {

// Times a row kernel and its per-pixel reference over the same coordinates. A Scene holds the
// source and 64 rows of coordinates; both benchmarks step through those rows in turn, one row per
// iteration, and count each as one item. The benchmark argument is cast to Kind, which picks the
// kernel in callKernel or the matching CubicKind for the reference.
constexpr int kW = 1024, kH = 768, kRows = 64;

template <class T>
struct Scene {
  std::vector<T> src;
  std::vector<float> xs, ys;  // kRows rows of kW coordinates
  std::vector<T> dst;
  Scene() : src(size_t(kW) * kH), dst(kW) {
    std::mt19937 g(1);
    for (auto& v : src) v = T(g() % 250);
    // Not every point lies in the source: in row 0, y runs from about -18.9 at i = 0 to 76.1 at i
    // = 1023, so the bounds passed with the row matter.
    rotatedRows(kW, kH, kRows, xs, ys);
  }
};

// The values double as benchmark arguments, so they must agree with the 0=cubic,1=CR label in
// kinds.
enum Kind { kCubic, kCR };

template <class T>
void callKernel(Kind k, const Scene<T>& s, T* dst, const float* x, const float* y) {
  const int step = int(kW * sizeof(T));
  if constexpr (sizeof(T) == 1) {
    (k == kCubic ? q4_ownpi_dInterVectorClip_C_8u_C1 : q4_ownpi_dInterVectorClip_CR_8u_C1)(
        s.src.data(), step, dst, x, y, kW, 0, 0, kW - 1, kH - 1, kW - 1, kH - 1);
  } else if constexpr (sizeof(T) == 2) {
    (k == kCubic ? q4_ownpi_dInterVectorClip_C_16u_C1 : q4_ownpi_dInterVectorClip_CR_16u_C1)(
        s.src.data(), step, dst, x, y, kW, 0, 0, kW - 1, kH - 1, kW - 1, kH - 1);
  } else if (k == kCubic) {
    // This kernel takes two more arguments than the CR one, so the pair cannot share one
    // conditional call as the 8u and 16u pairs do.
    q4_ownpi_dInterVectorClip_C_32f_C(s.src.data(), step, dst, x, y, kW, 0, 0, kW - 1, kH - 1,
                                      kW - 1, kH - 1, 1, 1);
  } else {
    q4_ownpi_dInterVectorClip_CR_32f_C1(s.src.data(), step, dst, x, y, kW, 0, 0, kW - 1, kH - 1,
                                        kW - 1, kH - 1);
  }
}

template <class T>
void BM_Kernel(benchmark::State& state) {
  // Static, so the repeated calls Google Benchmark makes to settle the iteration count reuse one
  // source and map.
  static const Scene<T> scene;
  std::vector<T> dst(kW);
  const Kind k = Kind(state.range(0));
  int r = 0;
  for (auto _ : state) {
    callKernel<T>(k, scene, dst.data(), &scene.xs[size_t(r) * kW], &scene.ys[size_t(r) * kW]);
    benchmark::DoNotOptimize(dst.data());
    r = (r + 1) % kRows;
  }
  state.SetItemsProcessed(state.iterations());
}

template <class T>
void BM_Reference(benchmark::State& state) {
  static const Scene<T> scene;
  std::vector<T> dst(kW);
  const Kind k = Kind(state.range(0));
  zref::RefImage<T> img{{scene.src.data()}, 1, ptrdiff_t(kW * sizeof(T)), 1, false};
  zref::RefDest<T> d{{dst.data()}, 1};
  zref::CubicKind kind = zref::CubicKind::CatmullRom;
  // The cubic reference differs by element size: LagrangeQ14 for 8u, Lagrange for 16u,
  // LagrangeCoef for 32f. Catmull-Rom uses one kind for all three.
  if (k == kCubic)
    kind = sizeof(T) == 1
               ? zref::CubicKind::LagrangeQ14
               : (sizeof(T) == 2 ? zref::CubicKind::Lagrange : zref::CubicKind::LagrangeCoef);
  int r = 0;
  for (auto _ : state) {
    auto log = zref::refCubicRow<T, float>(kind, false, img, d, &scene.xs[size_t(r) * kW],
                                           &scene.ys[size_t(r) * kW], kW, 0, 0, kW - 1, kH - 1,
                                           kW - 1, kH - 1);
    benchmark::DoNotOptimize(log.data());
    r = (r + 1) % kRows;
  }
  state.SetItemsProcessed(state.iterations());
}

void kinds(benchmark::internal::Benchmark* b) {
  b->ArgName("kind(0=cubic,1=CR)")->Arg(kCubic)->Arg(kCR);
}

BENCHMARK(BM_Kernel<uint8_t>)->Apply(kinds);
BENCHMARK(BM_Reference<uint8_t>)->Apply(kinds);
BENCHMARK(BM_Kernel<uint16_t>)->Apply(kinds);
BENCHMARK(BM_Reference<uint16_t>)->Apply(kinds);
BENCHMARK(BM_Kernel<float>)->Apply(kinds);
BENCHMARK(BM_Reference<float>)->Apply(kinds);

}  // namespace

BENCHMARK_MAIN();
