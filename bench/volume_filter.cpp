// Samples per second of the 16-bit volume filter over a 256^3 destination: 3x3x3 and 5x5x5
// binomial kernels on one thread, on 8 and on all cores but one, beside the plain six-loop
// reference (one thread). SciPy's ndimage.convolve runs as a separate process
// (bench/scipy_convolve.py).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "reference/volume_filter_ref.h"
#include "zvqcore.h"
#include "volume/filter/filter.h"

namespace {

constexpr int kSide = 256;

// A destination of kSide^3 samples and a source covering the support of a k^3 kernel with the
// anchor at its centre.
struct Volumes {
  int k, step;
  std::vector<int16_t> src, dst;
  std::vector<const int16_t*> srcPlanes;
  std::vector<int16_t*> dstPlanes;
  std::vector<int> kernel;

  explicit Volumes(int k_) : k(k_) {
    const int side = kSide + k - 1, half = k / 2;
    step = side + 8;
    src.resize(size_t(side) * side * step);
    dst.resize(size_t(kSide) * kSide * kSide);
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> d(-12000, 12000);
    for (auto& v : src) v = int16_t(d(rng));
    // srcPlanes[half + z] is plane z; each plane pointer addresses its row 0, column 0.
    for (int p = 0; p < side; ++p)
      srcPlanes.push_back(src.data() + size_t(p) * side * step + size_t(half) * step + half);
    for (int z = 0; z < kSide; ++z) dstPlanes.push_back(dst.data() + size_t(z) * kSide * kSide);
    // Binomial weights, sum 4^(k-1) per axis.
    std::vector<int> w(k, 1);
    for (int i = 1; i < k; ++i)
      for (int j = i; j > 0; --j) w[j] += w[j - 1];
    for (int c = 0; c < k; ++c)
      for (int b = 0; b < k; ++b)
        for (int a = 0; a < k; ++a) kernel.push_back(w[a] * w[b] * w[c]);
  }
  const int16_t* const* planes() const { return srcPlanes.data() + k / 2; }
  int divisor() const {
    int s = 0;
    for (int t : kernel) s += t;
    return s;
  }
};

int benchThreads() { return std::max(1, int(std::thread::hardware_concurrency()) - 1); }

void BM_Filter(benchmark::State& state) {
  const int k = int(state.range(0)), threads = int(state.range(1));
  Volumes v(k);
  zvqSetNumThreads(threads);
  const ZvqrVolumeSize dst{kSide, kSide, kSide}, ks{k, k, k};
  int size = 0;
  if (q4_zvqrFilterGetBufSize(dst, ks, 1, &size) != zvqStatusOk) {
    state.SkipWithError("buffer size");
    return;
  }
  std::vector<uint8_t> buf(size);
  const ZvqrAnchor anchor{k / 2, k / 2, k / 2};
  for (auto _ : state) {
    const ZvqStatusCode st = q4_zvqrFilter_16s_C1PV(v.planes(), v.step * 2, v.dstPlanes.data(),
                                                 kSide * 2, dst, v.kernel.data(), ks, anchor,
                                                 v.divisor(), buf.data());
    if (st != zvqStatusOk) state.SkipWithError("filter failed");
    benchmark::DoNotOptimize(v.dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide * kSide);
}

void BM_NaiveReference(benchmark::State& state) {
  const int k = int(state.range(0));
  Volumes v(k);
  const ref_filter::Args a{v.planes(), v.step, kSide, kSide, kSide, v.kernel.data(), k, k, k,
                           k / 2, k / 2, k / 2, v.divisor()};
  for (auto _ : state) {
    auto out = ref_filter::filterVolume(a);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide * kSide);
}

void filterArgs(benchmark::internal::Benchmark* b) {
  for (int k : {3, 5}) {
    b->Args({k, 1});
    if (benchThreads() >= 8) b->Args({k, 8});
    if (benchThreads() != 8 && benchThreads() != 1) b->Args({k, benchThreads()});
  }
  b->ArgNames({"k", "threads"});
}

BENCHMARK(BM_Filter)->Apply(filterArgs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveReference)->Arg(3)->Arg(5)->ArgName("k")->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
