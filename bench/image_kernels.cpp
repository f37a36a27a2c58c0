// Rows per second of the one-channel 8u, 16u and 32f bilinear row kernels (region test) on a
// 1024 x 1024 source, rows of 1024 points of a rotated and scaled grid, beside the plain
// per-pixel reference of the tests in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "image/kernels/kernels.h"
#include "reference/image_kernels_ref.h"

namespace {

// Times one-channel bilinear row kernels against refImagePoint called once per point, on identical
// data. Setup builds the source from a fixed seed and 64 rows of coordinates before the timed
// loop; runKernel and runReference then walk the rows cyclically with the same bounds, so one item
// is one row of 1024 points in both.
constexpr int kSide = 1024, kRow = 1024, kRows = 64;

struct Setup {
  std::vector<unsigned char> src;
  std::vector<unsigned char> dst;
  std::vector<float> xs, ys;  // kRows rows of kRow points
  int elem;
  explicit Setup(int elemBytes) : elem(elemBytes) {
    src.resize(size_t(kSide) * kSide * size_t(elemBytes));
    std::mt19937 rng(1);
    for (size_t i = 0; i < src.size(); i += size_t(elemBytes)) {
      // Random bytes could form NaNs or infinities as a float, so 4-byte elements get multiples of
      // 0.25 from 0 to 249.75 instead.
      if (elemBytes == 4) {
        const float v = float(rng() % 1000) * 0.25f;
        std::memcpy(&src[i], &v, 4);
      } else {
        for (int b = 0; b < elemBytes; ++b) src[i + size_t(b)] = uint8_t(rng());
      }
    }
    dst.resize(size_t(kRow) * size_t(elemBytes));
    const double c = std::cos(0.3) * 0.9, s = std::sin(0.3) * 0.9;
    for (int r = 0; r < kRows; ++r)
      for (int i = 0; i < kRow; ++i) {
        // u and v are offsets from the centre: row 0, point 512 has u = 0, v = -256 and lands near
        // (580.46, 292.50). Over all rows x stays within about 6.2 to 1019.8 and y within 156.3 to
        // 861.8, inside the source.
        const double u = i - kRow / 2.0, v = r * 8 - kRows * 4.0;
        xs.push_back(float(kSide / 2.0 + c * u - s * v + 0.37));
        ys.push_back(float(kSide / 2.0 + s * u + c * v + 0.61));
      }
  }
};

void runKernel(benchmark::State& state, ownpi_RemapRowKernel k, int elemBytes) {
  Setup s(elemBytes);
  int r = 0;
  for (auto _ : state) {
    k(s.src.data(), kSide * elemBytes, s.dst.data(), &s.xs[size_t(r) * kRow],
      &s.ys[size_t(r) * kRow], kRow, 0, 0, kSide - 1, kSide - 1, kSide - 1, kSide - 1);
    benchmark::DoNotOptimize(s.dst.data());
    r = (r + 1) % kRows;
  }
  state.SetItemsProcessed(state.iterations());
}

void runReference(benchmark::State& state, zref::ImgType t, int elemBytes) {
  Setup s(elemBytes);
  const zref::ImgView view{t, {1, 1, false}, {s.src.data()}, kSide * elemBytes};
  const zref::ImgDest dst{t, {1, 1, false}, {s.dst.data()}};
  // The same six values, in the same order, as the bounds runKernel passes.
  const zref::ImgBounds b{0, 0, kSide - 1, kSide - 1, kSide - 1, kSide - 1};
  int r = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRow; ++i)
      zref::refImagePoint(zref::ImgKernel::BilinearClip, view, dst, i, kRow,
                          s.xs[size_t(r) * kRow + size_t(i)], s.ys[size_t(r) * kRow + size_t(i)],
                          b);
    benchmark::DoNotOptimize(s.dst.data());
    r = (r + 1) % kRows;
  }
  state.SetItemsProcessed(state.iterations());
}

// The last argument must be the byte size of the kernel's element, as it sizes the buffers and the
// row step.
BENCHMARK_CAPTURE(runKernel, L_8u_C1, q4_ownpi_dInterVectorClip_L_8u_C1, 1);
BENCHMARK_CAPTURE(runReference, L_8u_C1_reference, zref::ImgType::U8, 1);
BENCHMARK_CAPTURE(runKernel, L_16u_C1, q4_ownpi_dInterVectorClip_L_16u_C1, 2);
BENCHMARK_CAPTURE(runReference, L_16u_C1_reference, zref::ImgType::U16, 2);
BENCHMARK_CAPTURE(runKernel, L_32f_C1, q4_ownpi_dInterVectorClip_L_32f_C1, 4);
BENCHMARK_CAPTURE(runReference, L_32f_C1_reference, zref::ImgType::F32, 4);

}  // namespace

BENCHMARK_MAIN();
