// Pixels per second of the one-channel 2D affine warp (8u, 16u, 32f; nearest, bilinear, cubic
// and Catmull-Rom):
// a 2048 x 2048 image rotated by 30 degrees about its centre into a 2048 x 2048 destination,
// on one thread. With OpenCV found at configure time, cv::warpAffine of the same map runs
// beside it in a separate process (bench_opencv_warp_affine), one thread, inverse map,
// transparent border; its INTER_CUBIC (a = -0.75) stands beside both cubic kinds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/warp/warp.h"

namespace {

constexpr int kSide = 2048;

// Forward map of the rotation about the image centre.
void rotation(ZvqiAffineCoeffs c) {
  const double a = 30 * 3.14159265358979323846 / 180, cs = std::cos(a), sn = std::sin(a);
  const double m = (kSide - 1) / 2.0;
  c[0][0] = cs;
  c[0][1] = -sn;
  c[0][2] = m - cs * m + sn * m;
  c[1][0] = sn;
  c[1][1] = cs;
  c[1][2] = m - sn * m - cs * m;
}

template <class T>
void warp(benchmark::State& state, int interpolation) {
  std::vector<T> src(size_t(kSide) * kSide), dst(size_t(kSide) * kSide);
  std::mt19937 rng(1);
  for (T& v : src) v = T(rng() % 250);
  ZvqiAffineCoeffs c;
  rotation(c);
  const ZvqiImageRect roi{0, 0, kSide, kSide};
  const int step = kSide * int(sizeof(T));
  for (auto _ : state) {
    ZvqStatusCode s;
    if constexpr (sizeof(T) == 1)
      s = q4_zvqiWarpAffine_8u_C1R(src.data(), {kSide, kSide}, step, roi, dst.data(), step, roi, &c,
                                   interpolation);
    else if constexpr (sizeof(T) == 2)
      s = q4_zvqiWarpAffine_16u_C1R(src.data(), {kSide, kSide}, step, roi, dst.data(), step, roi,
                                    &c, interpolation);
    else
      s = q4_zvqiWarpAffine_32f_C1R(src.data(), {kSide, kSide}, step, roi, dst.data(), step, roi,
                                    &c, interpolation);
    if (s != zvqStatusOk) state.SkipWithError("warp failed");
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void warp8u(benchmark::State& s, int i) { warp<uint8_t>(s, i); }
void warp16u(benchmark::State& s, int i) { warp<uint16_t>(s, i); }
void warp32f(benchmark::State& s, int i) { warp<float>(s, i); }

BENCHMARK_CAPTURE(warp8u, nearest_8u, zvqInterNearest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warp8u, linear_8u, zvqInterLinear)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warp16u, nearest_16u, zvqInterNearest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warp16u, linear_16u, zvqInterLinear)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warp32f, nearest_32f, zvqInterNearest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warp32f, linear_32f, zvqInterLinear)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warp8u, cubic_8u, zvqInterCubicLagrange)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warp8u, catmullrom_8u, zvqInterCatmullRom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warp16u, cubic_16u, zvqInterCubicLagrange)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warp16u, catmullrom_16u, zvqInterCatmullRom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warp32f, cubic_32f, zvqInterCubicLagrange)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(warp32f, catmullrom_32f, zvqInterCatmullRom)->Unit(benchmark::kMillisecond);

#ifdef ZVQR_OPENCV_WARP
// Runs the OpenCV process once; it reports the median seconds of one warp.
void opencv(benchmark::State& state, const char* type, const char* kind) {
  const std::string cmd = std::string(ZVQR_OPENCV_WARP) + " " + type + " " + kind;
  for (auto _ : state) {
    FILE* p = popen(cmd.c_str(), "r");
    double seconds = 0;
    const bool ok = p && std::fscanf(p, "%lf", &seconds) == 1;
    if (p) pclose(p);
    if (!ok || seconds <= 0) {
      state.SkipWithError("OpenCV process failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
#define OPENCV_CASE(type, kind)                                   \
  BENCHMARK_CAPTURE(opencv, opencv_##kind##_##type, #type, #kind) \
      ->UseManualTime()                                           \
      ->Iterations(1)                                             \
      ->Unit(benchmark::kMillisecond);
OPENCV_CASE(8u, nearest)
OPENCV_CASE(8u, linear)
OPENCV_CASE(16u, nearest)
OPENCV_CASE(16u, linear)
OPENCV_CASE(32f, nearest)
OPENCV_CASE(32f, linear)
OPENCV_CASE(8u, cubic)
OPENCV_CASE(16u, cubic)
OPENCV_CASE(32f, cubic)
#endif

}  // namespace

BENCHMARK_MAIN();
