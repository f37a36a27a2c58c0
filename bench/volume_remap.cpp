// Destination voxels per second of the volume remap of 128^3 through a smooth displacement
// (about 2.5 voxels): 8u and 32f; nearest, trilinear and Catmull-Rom; one, eight and all
// threads but one. Baseline in the same run: SciPy's ndimage.map_coordinates (orders 0 and 1,
// the same displacement) in a separate process of Debian's interpreter, skipped where missing.
// Also the one-plane path: a 2048 x 2048 x 1 bilinear remap through the exports beside the 2D
// remap front end it hands over to, on the 2D remap bench's image and map.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "image/remap/remap.h"
#include "image_remap_maps.h"
#include "volume/remap/remap.h"
#include "peer_seconds.h"
#include "zvqcore.h"

namespace {

// Times a remap that looks up each destination voxel's source position in precomputed coordinate
// planes. BM_Remap decodes the benchmark arguments and picks the element type; run then builds the
// volumes, fetches the shared maps and times the matching call overload. The SciPy peer evaluates
// the same displacement inside its own script, so the formula and the side of 128 must change in
// both places together. The one-plane benchmarks use a separate image and map, and switch between
// two entry points on identical input.
constexpr int kSide = 128;

// Source coordinate of destination voxel (x, y, z), also written out in the SciPy script.
void displaced(int x, int y, int z, float* u, float* v, float* w) {
  *u = float(x + 2.5 * std::sin(0.11 * y + 0.07 * z + 0.3));
  *v = float(y + 2.5 * std::sin(0.09 * z + 0.13 * x + 1.1));
  *w = float(z + 2.5 * std::sin(0.08 * x + 0.12 * y + 2.0));
}

// Holds absolute source coordinates, not offsets, as one float per destination voxel and axis. The
// plane pointers refer to this object's own vectors, so a copied Maps would still point into the
// original.
struct Maps {
  std::vector<float> x, y, z;
  std::vector<const float*> px, py, pz;
  Maps() {
    const size_t plane = size_t(kSide) * kSide;
    // Full size is set before any address is taken, because a later reallocation would leave the
    // plane pointers dangling.
    x.resize(plane * kSide), y.resize(plane * kSide), z.resize(plane * kSide);
    for (int k = 0; k < kSide; ++k) {
      for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
          // x runs fastest, then y, then z: voxel (3, 2, 1) lands at 1 * 16384 + 2 * 128 + 3 =
          // 16643.
          const size_t o = k * plane + size_t(j) * kSide + i;
          displaced(i, j, k, &x[o], &y[o], &z[o]);
        }
      px.push_back(&x[k * plane]), py.push_back(&y[k * plane]), pz.push_back(&z[k * plane]);
    }
  }
};

// Built on the first call and then reused by both element types and all thread counts. run fetches
// it ahead of the timing loop, so the sines are not measured.
const Maps& maps() {
  static const Maps m;
  return m;
}

// One contiguous block with a read-only and a writable plane list over the same samples, so one
// type serves as source or destination. As in Maps, the pointers are tied to this object's
// vectors.
template <class T>
struct Volume {
  std::vector<T> data;
  std::vector<const T*> in;
  std::vector<T*> out;
  explicit Volume(bool random) : data(size_t(kSide) * kSide * kSide) {
    std::mt19937 rng(1);
    // Values 0 to 199 fit 8u and are exact in 32f, and the fixed seed repeats them in every run.
    // Without the fill the volume stays zero, though its memory has already been written.
    if (random)
      for (auto& v : data) v = T(rng() % 200);
    for (int k = 0; k < kSide; ++k) {
      in.push_back(&data[size_t(k) * kSide * kSide]);
      out.push_back(&data[size_t(k) * kSide * kSide]);
    }
  }
};

// Steps are in bytes: an 8u row takes 128, while a row of the float maps takes 128 * 4 = 512.
ZvqStatusCode call(const Volume<uint8_t>& s, Volume<uint8_t>& d, const Maps& m, int code) {
  const ZvqrVolumeSize v{kSide, kSide, kSide};
  return q4_zvqrRemap_8u_C1PV(s.in.data(), v, kSide, {0, 0, 0, kSide, kSide, kSide}, m.px.data(),
                              m.py.data(), m.pz.data(), kSide * 4, d.out.data(), kSide, v, code);
}
ZvqStatusCode call(const Volume<float>& s, Volume<float>& d, const Maps& m, int code) {
  const ZvqrVolumeSize v{kSide, kSide, kSide};
  return q4_zvqrRemap_32f_C1PV(s.in.data(), v, kSide * 4, {0, 0, 0, kSide, kSide, kSide},
                               m.px.data(), m.py.data(), m.pz.data(), kSide * 4, d.out.data(),
                               kSide * 4, v, code);
}

// The lower bound keeps one thread on a single-processor machine.
int allButOne() { return std::max(1, omp_get_num_procs() - 1); }

template <class T>
void run(benchmark::State& state, int code, int threads) {
  zvqSetNumThreads(threads);
  const Volume<T> src(true);
  Volume<T> dst(false);
  const Maps& m = maps();
  for (auto _ : state) {
    if (call(src, dst, m, code) != zvqStatusOk) state.SkipWithError("remap failed");
    benchmark::DoNotOptimize(dst.data.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide * kSide);
  zvqSetNumThreads(1);
}

// args: type (0 8u, 1 32f), code, threads (0: all but one)
void BM_Remap(benchmark::State& state) {
  const int type = int(state.range(0)), code = int(state.range(1));
  // The label shows the resolved count, not the argument. With 9 processors, 0 resolves to 8 and
  // repeats the explicit 8-thread case.
  const int threads = state.range(2) ? int(state.range(2)) : allButOne();
  state.SetLabel(std::string(type ? "32f" : "8u") + " 128^3, " + std::to_string(threads) + " thr");
  if (type) run<float>(state, code, threads);
  else run<uint8_t>(state, code, threads);
}

// Coordinates are stacked z, y, x because map_coordinates expects them in array axis order. Only
// the call itself is timed, so interpreter start and data setup stay out of the printed best of
// three.
const char* kScript =
    "import sys, time\n"
    "import numpy as np\n"
    "from scipy import ndimage\n"
    "dt = {'8u': np.uint8, '32f': np.float32}[sys.argv[1]]\n"
    "order, n = int(sys.argv[2]), 128\n"
    "a = (np.random.default_rng(1).random((n, n, n)) * 200).astype(dt)\n"
    "z, y, x = np.indices((n, n, n), dtype=np.float64)\n"
    "c = np.stack([z + 2.5 * np.sin(0.08 * x + 0.12 * y + 2.0),\n"
    "              y + 2.5 * np.sin(0.09 * z + 0.13 * x + 1.1),\n"
    "              x + 2.5 * np.sin(0.11 * y + 0.07 * z + 0.3)]).astype(np.float32)\n"
    "out = np.empty_like(a)\n"
    "best = 1e30\n"
    "for _ in range(3):\n"
    "    t = time.perf_counter()\n"
    "    ndimage.map_coordinates(a, c, output=out, order=order, mode='constant', prefilter=False)\n"
    "    best = min(best, time.perf_counter() - t)\n"
    "print(best)\n";

// args: type, order
void BM_SciPyMapCoordinates(benchmark::State& state) {
  const int type = int(state.range(0)), order = int(state.range(1));
  const std::string args = std::string(type ? "32f " : "8u ") + std::to_string(order);
  zvqr::bench::runPeer(state, [&] { return zvqr::bench::pythonPeerSeconds(kScript, args); },
                       std::string(type ? "32f" : "8u") + " 128^3, 1 thr", int64_t(kSide) * kSide * kSide);
}

void remapArgs(benchmark::internal::Benchmark* b) {
  for (int threads : {1, 8, 0})
    for (int code : {zvqInterNearest, zvqInterLinear, zvqInterCatmullRom})
      for (int type : {0, 1}) b->Args({type, code, threads});
  b->ArgNames({"type", "inter", "threads"});
}

BENCHMARK(BM_Remap)->Apply(remapArgs)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
// Manual time is used because the duration is measured in the other process; one iteration is
// enough since the script repeats the call itself.
BENCHMARK(BM_SciPyMapCoordinates)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"type", "order"})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One plane of 2048 x 2048, bilinear, one thread. args: type (0 8u, 1 32f), path (0 the 2D
// front end, 1 the volume export).
template <class T>
void runOnePlane(benchmark::State& state, bool viaVolume) {
  // Statics exist once per element type, so both paths of a type read the same image and map.
  static const std::vector<unsigned char> bytes = rbench::sourceImage(int(sizeof(T)));
  struct Map {
    std::vector<float> x, y;
    Map() { rbench::smoothMap(x, y); }
  };
  static const Map map;
  const int n = rbench::kSide, step = n * int(sizeof(T));
  const T* src = reinterpret_cast<const T*>(bytes.data());
  std::vector<T> dst(size_t(n) * n);
  // The x map fills the z slot to supply a valid plane of the right size without another
  // allocation.
  const float *xs = map.x.data(), *ys = map.y.data(), *zs = map.x.data();  // z map unread
  T* out = dst.data();
  zvqSetNumThreads(1);
  for (auto _ : state) {
    ZvqStatusCode st;
    if (viaVolume) {
      // The branch for the other type must be discarded at compile time, since its pointer types
      // would not match. The addresses of the local pointers act as plane lists of length one.
      if constexpr (std::is_same_v<T, float>)
        st = zvqrRemap_32f_C1PV(&src, {n, n, 1}, step, {0, 0, 0, n, n, 1}, &xs, &ys, &zs, n * 4,
                                &out, step, {n, n, 1}, zvqInterLinear);
      else
        st = zvqrRemap_8u_C1PV(&src, {n, n, 1}, step, {0, 0, 0, n, n, 1}, &xs, &ys, &zs, n * 4,
                               &out, step, {n, n, 1}, zvqInterLinear);
    } else {
      if constexpr (std::is_same_v<T, float>)
        st = q4_zvqiRemap_32f_C1R(src, {n, n}, step, {0, 0, n, n}, xs, n * 4, ys, n * 4, out,
                                  step, {n, n}, zvqInterLinear);
      else
        st = q4_zvqiRemap_8u_C1R(src, {n, n}, step, {0, 0, n, n}, xs, n * 4, ys, n * 4, out,
                                 step, {n, n}, zvqInterLinear);
    }
    if (st != zvqStatusOk) state.SkipWithError("remap failed");
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}

void BM_OnePlaneLinear(benchmark::State& state) {
  const int type = int(state.range(0));
  const bool viaVolume = state.range(1) != 0;
  state.SetLabel(std::string(type ? "32f" : "8u") + " 2048^2, " +
                 (viaVolume ? "zvqrRemap export" : "2D front end"));
  if (type) runOnePlane<float>(state, viaVolume);
  else runOnePlane<uint8_t>(state, viaVolume);
}

// Wall-clock time over four runs, each type through each path, so the difference within a type
// shows the cost of going through the volume export.
BENCHMARK(BM_OnePlaneLinear)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"type", "volume"})
    ->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
