// Destination rows per second of the Lanczos-3 row kernels on one thread: 1024-pixel rows of a
// slightly rotated and scaled map over a 1024 x 768 source (C1 8u, 16u, 32f; 8u C4 and P3),
// beside the plain per-pixel reference in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "image/kernels/kernels.h"
#include "image_rows.h"
#include "reference/image_lanczos_ref.h"

namespace {

// Runs either a Lanczos row kernel or refL3Row over one Scene, chosen by the benchmark argument.
// run hides the difference between interleaved and planar data: it builds the pointers the kernel
// expects and an equivalent RefImage and RefDest, then cycles through the 64 coordinate rows. One
// iteration is one destination row with all its channels, counted as one item.
constexpr int kW = 1024, kH = 768, kRows = 64;

// A source of `ch` interleaved channels (or planes), and kRows rows of coordinates.
template <class T>
struct Scene {
  int ch;
  bool planar;
  std::vector<T> src;
  std::vector<float> xs, ys;
  Scene(int ch_, bool planar_)
      : ch(ch_), planar(planar_), src(size_t(kW) * kH * ch_) {
    std::mt19937 g(1);
    for (auto& v : src) v = T(g() % 250);
    rotatedRows(kW, kH, kRows, xs, ys);
  }
  // Bytes from one source row to the next: 4096 for 8u C4, but 1024 for 8u P3, where each plane
  // has its own rows.
  int step() const { return int(sizeof(T)) * kW * (planar ? 1 : ch); }
  const T* plane(int k) const { return src.data() + size_t(kW) * kH * k; }
  // The view points into src, so the Scene must outlive it. Interleaved channels start one element
  // apart and advance by ch; planes start kW * kH elements apart and advance by 1.
  zref::RefImage<T> ref() const {
    zref::RefImage<T> img{};
    for (int c = 0; c < ch; ++c) img.chan[c] = planar ? plane(c) : src.data() + c;
    img.pixStep = planar ? 1 : ch;
    img.srcStep = step();
    img.nCh = ch;
    img.planar = planar;
    return img;
  }
};

template <class T>
void run(benchmark::State& state, ownpi_RemapRowKernel kernel, int ch, bool planar) {
  // Not static: run<uint8_t> serves C1, C4 and P3, and a static would keep the layout of whichever
  // ran first.
  const Scene<T> scene(ch, planar);
  std::vector<T> dst(size_t(kW) * ch);
  // Four entries here and in rows, so ch must not exceed 4.
  const void* planes[4];
  void* rows[4];
  for (int k = 0; k < ch; ++k) {
    planes[k] = scene.plane(k);
    rows[k] = dst.data() + size_t(kW) * k;
  }
  // Planar kernels get an array of plane pointers, interleaved ones the address of the first
  // element.
  const void* src = planar ? static_cast<const void*>(planes) : scene.src.data();
  void* out = planar ? static_cast<void*>(rows) : dst.data();
  const bool reference = state.range(0) != 0;
  zref::RefDest<T> d{};
  for (int c = 0; c < ch; ++c) d.chan[c] = planar ? dst.data() + size_t(kW) * c : dst.data() + c;
  d.pixStep = planar ? 1 : ch;
  const zref::RefImage<T> img = scene.ref();
  int r = 0;
  for (auto _ : state) {
    const float* x = &scene.xs[size_t(r) * kW];
    const float* y = &scene.ys[size_t(r) * kW];
    if (reference) {
      auto log = zref::refL3Row<T>(false, nullptr, img, d, x, y, kW, 0, 0, kW - 1, kH - 1, kW - 1,
                                   kH - 1);
      benchmark::DoNotOptimize(log.data());
    } else {
      kernel(src, scene.step(), out, x, y, kW, 0, 0, kW - 1, kH - 1, kW - 1, kH - 1);
    }
    benchmark::DoNotOptimize(dst.data());
    r = (r + 1) % kRows;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_8u_C1(benchmark::State& s) { run<uint8_t>(s, q4_ownpi_dInterVectorClip_L3_8u_C1, 1, false); }
void BM_16u_C1(benchmark::State& s) {
  run<uint16_t>(s, q4_ownpi_dInterVectorClip_L3_16u_C1, 1, false);
}
void BM_32f_C1(benchmark::State& s) { run<float>(s, q4_ownpi_dInterVectorClip_L3_32f_C1, 1, false); }
void BM_8u_C4(benchmark::State& s) { run<uint8_t>(s, q4_ownpi_dInterVectorClip_L3_8u_C4, 4, false); }
void BM_8u_P3(benchmark::State& s) { run<uint8_t>(s, q4_ownpi_dInterVectorClip_L3_8u_P3, 3, true); }

// 0 times the kernel and 1 the reference, so each benchmark yields a pair.
void sides(benchmark::internal::Benchmark* b) { b->ArgName("reference")->Arg(0)->Arg(1); }

BENCHMARK(BM_8u_C1)->Apply(sides);
BENCHMARK(BM_16u_C1)->Apply(sides);
BENCHMARK(BM_32f_C1)->Apply(sides);
BENCHMARK(BM_8u_C4)->Apply(sides);
BENCHMARK(BM_8u_P3)->Apply(sides);

}  // namespace

BENCHMARK_MAIN();
