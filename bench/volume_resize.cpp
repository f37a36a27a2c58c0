// Destination voxels per second of the volume resize on one thread: 8u, 16u and 32f; nearest,
// linear and Catmull-Rom at a 2x upscale of 128^3, and every code at 0.5x and 0.25x downscales
// of 256^3. Baselines in the same run: memcpy of the destination's bytes; for the downscales a
// plain pass that reads, once, the source planes the result needs (the memory limit); and SciPy's
// ndimage.zoom (orders 0 and 1, grid_mode=True) in a separate process of Debian's interpreter,
// skipped where it is missing.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "peer_seconds.h"
#include "volume/resize/resize.h"
#include "zvqcore.h"

namespace {

enum Type { k8u, k16u, k32f };
const char* typeName(int t) { return t == k8u ? "8u" : (t == k16u ? "16u" : "32f"); }
int elemSize(int t) { return t == k8u ? 1 : (t == k16u ? 2 : 4); }

// Scale case: source side and factor (2x of 128^3, 0.5x and 0.25x of 256^3).
struct Scale {
  int side;
  double factor;
};
const Scale kScales[] = {{128, 2.0}, {256, 0.5}, {256, 0.25}};

int64_t dstSide(const Scale& s) { return int64_t(s.side * s.factor); }

std::string label(int type, const Scale& sc) {
  char b[48];
  std::snprintf(b, sizeof b, "%s %gx %d^3", typeName(type), sc.factor, sc.side);
  return b;
}

template <class T>
struct Volumes {
  int srcSide, dstSide;
  std::vector<T> src, dst;
  Volumes(int s, int d) : srcSide(s), dstSide(d) {
    src.resize(size_t(s) * s * s);
    dst.resize(size_t(d) * d * d);
    std::mt19937 rng(1);
    for (auto& v : src) v = T(rng() % 200);
  }
};

template <class T>
ZvqStatusCode callResize(Volumes<T>& v, double f, int interpolation, uint8_t* buf) {
  const int s = v.srcSide, d = v.dstSide, e = int(sizeof(T));
  const ZvqrVolumeSize vol{s, s, s};
  const ZvqrVolumeBox srcVoi{0, 0, 0, s, s, s}, dstVoi{0, 0, 0, d, d, d};
  if constexpr (sizeof(T) == 1)
    return q4_zvqrResize_8u_C1V(v.src.data(), vol, s * e, s * s * e, srcVoi, v.dst.data(), d * e,
                                d * d * e, dstVoi, f, f, f, 0, 0, 0, interpolation, buf);
  else if constexpr (sizeof(T) == 2)
    return q4_zvqrResize_16u_C1V(v.src.data(), vol, s * e, s * s * e, srcVoi, v.dst.data(),
                                 d * e, d * d * e, dstVoi, f, f, f, 0, 0, 0, interpolation, buf);
  else
    return q4_zvqrResize_32f_C1V(v.src.data(), vol, s * e, s * s * e, srcVoi, v.dst.data(),
                                 d * e, d * d * e, dstVoi, f, f, f, 0, 0, 0, interpolation, buf);
}

template <class T>
void runResize(benchmark::State& state, const Scale& sc, int interpolation) {
  zvqSetNumThreads(1);
  Volumes<T> v(sc.side, int(dstSide(sc)));
  int size = 0;
  const ZvqrVolumeBox srcVoi{0, 0, 0, v.srcSide, v.srcSide, v.srcSide};
  const ZvqrVolumeBox dstVoi{0, 0, 0, v.dstSide, v.dstSide, v.dstSide};
  if (q4_zvqrResizeGetBufSize(srcVoi, dstVoi, 1, interpolation, &size) != zvqStatusOk) {
    state.SkipWithError("buffer size");
    return;
  }
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  for (auto _ : state) {
    if (callResize(v, sc.factor, interpolation, buf.data()) != zvqStatusOk)
      state.SkipWithError("resize failed");
    benchmark::DoNotOptimize(v.dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(v.dst.size()));
}

// args: type, scale index, interpolation
void BM_Resize(benchmark::State& state) {
  const int type = int(state.range(0));
  const Scale& sc = kScales[state.range(1)];
  const int interpolation = int(state.range(2));
  state.SetLabel(label(type, sc));
  if (type == k8u) runResize<uint8_t>(state, sc, interpolation);
  else if (type == k16u) runResize<uint16_t>(state, sc, interpolation);
  else runResize<float>(state, sc, interpolation);
}

// memcpy of the destination's bytes, counted in destination voxels.
void BM_MemcpyDst(benchmark::State& state) {
  const int type = int(state.range(0));
  const Scale& sc = kScales[state.range(1)];
  const int64_t voxels = dstSide(sc) * dstSide(sc) * dstSide(sc);
  const size_t bytes = size_t(voxels) * size_t(elemSize(type));
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  state.SetLabel(label(type, sc) + " dst bytes");
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * voxels);
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}

// The source planes a downscale reads: taps floor(s) and floor(s) + 1 (linear) or floor(s) - 1 ..
// floor(s) + 2 (cubic) of s = (d + 0.5) / f - 0.5, clamped into the volume.
std::vector<int> planesRead(const Scale& sc, int interpolation) {
  std::vector<bool> used(size_t(sc.side), false);
  const int lo = interpolation == zvqInterLinear ? 0 : -1, hi = interpolation == zvqInterLinear ? 1 : 2;
  for (int64_t d = 0; d < dstSide(sc); ++d) {
    const int i = int(std::floor((double(d) + 0.5) / sc.factor - 0.5));
    for (int t = i + lo; t <= i + hi; ++t) used[size_t(std::clamp(t, 0, sc.side - 1))] = true;
  }
  std::vector<int> planes;
  for (int p = 0; p < sc.side; ++p)
    if (used[size_t(p)]) planes.push_back(p);
  return planes;
}

// Sums every byte of the planes once with wide loads: the time memory needs to deliver them.
// args: type, scale index, interpolation; counted in destination voxels, as the resize.
void BM_ReadOnce(benchmark::State& state) {
  const int type = int(state.range(0));
  const Scale& sc = kScales[state.range(1)];
  const std::vector<int> planes = planesRead(sc, int(state.range(2)));
  const size_t planeBytes = size_t(sc.side) * size_t(sc.side) * size_t(elemSize(type));
  std::vector<uint8_t> src(planeBytes * size_t(sc.side), 1);
  state.SetLabel(label(type, sc) + ", " + std::to_string(planes.size()) + " planes read");
  for (auto _ : state) {
    __m256i a0 = _mm256_setzero_si256(), a1 = a0;
    for (int p : planes) {
      const uint8_t* q = src.data() + size_t(p) * planeBytes;
      for (size_t i = 0; i < planeBytes; i += 64) {
        a0 = _mm256_add_epi64(a0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i)));
        a1 = _mm256_add_epi64(a1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i + 32)));
      }
    }
    benchmark::DoNotOptimize(a0);
    benchmark::DoNotOptimize(a1);
  }
  state.SetItemsProcessed(state.iterations() * dstSide(sc) * dstSide(sc) * dstSide(sc));
  state.SetBytesProcessed(state.iterations() * int64_t(planeBytes * planes.size()));
}

// SciPy's zoom in its own process: the best of three calls, in seconds.
const char* kZoomScript =
    "import sys, time\n"
    "import numpy as np\n"
    "from scipy import ndimage\n"
    "dt = {'8u': np.uint8, '16u': np.uint16, '32f': np.float32}[sys.argv[1]]\n"
    "n, f, order = int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])\n"
    "a = (np.random.default_rng(1).random((n, n, n)) * 200).astype(dt)\n"
    "best = 1e30\n"
    "for _ in range(3):\n"
    "    t = time.perf_counter()\n"
    "    ndimage.zoom(a, f, order=order, grid_mode=True, mode='nearest')\n"
    "    best = min(best, time.perf_counter() - t)\n"
    "print(best)\n";

double runZoom(int type, const Scale& sc, int order) {
  char args[64];
  std::snprintf(args, sizeof args, "%s %d %g %d", typeName(type), sc.side, sc.factor, order);
  return zvqr::bench::pythonPeerSeconds(kZoomScript, args);
}

// args: type, scale index, order
void BM_SciPyZoom(benchmark::State& state) {
  const int type = int(state.range(0));
  const Scale& sc = kScales[state.range(1)];
  const int order = int(state.range(2));
  state.SetLabel(label(type, sc));
  double seconds = -1;
  for (auto _ : state) {
    seconds = runZoom(type, sc, order);
    if (seconds <= 0) {
      state.SkipWithError("SciPy not available");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * dstSide(sc) * dstSide(sc) * dstSide(sc));
}

void resizeArgs(benchmark::internal::Benchmark* b) {
  for (int interpolation : {zvqInterNearest, zvqInterLinear, zvqInterCatmullRom})
    for (int type : {k8u, k16u, k32f}) b->Args({type, 0, interpolation});
  for (int interpolation : {zvqInterNearest, zvqInterLinear, zvqInterCubicLagrange,
                            zvqInterCubicBSpline, zvqInterCatmullRom, zvqInterCubicBC})
    for (int scale : {1, 2})
      for (int type : {k8u, k16u, k32f}) b->Args({type, scale, interpolation});
  b->ArgNames({"type", "scale", "inter"});
}

// The read-once line of each downscale: linear and cubic taps read different planes at 0.25x.
void readArgs(benchmark::internal::Benchmark* b) {
  for (int interpolation : {zvqInterLinear, zvqInterCatmullRom})
    for (int scale : {1, 2})
      for (int type : {k8u, k16u, k32f}) b->Args({type, scale, interpolation});
  b->ArgNames({"type", "scale", "inter"});
}

void memcpyArgs(benchmark::internal::Benchmark* b) {
  for (int scale : {0, 1})
    for (int type : {k8u, k16u, k32f}) b->Args({type, scale});
  b->ArgNames({"type", "scale"});
}

void zoomArgs(benchmark::internal::Benchmark* b) {
  for (int order : {0, 1})
    for (int scale : {0, 1, 2})
      for (int type : {k8u, k16u, k32f}) b->Args({type, scale, order});
  b->ArgNames({"type", "scale", "order"});
}

BENCHMARK(BM_Resize)->Apply(resizeArgs)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReadOnce)->Apply(readArgs)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_MemcpyDst)->Apply(memcpyArgs)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_SciPyZoom)->Apply(zoomArgs)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
