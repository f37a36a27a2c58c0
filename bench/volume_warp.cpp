// Destination voxels per second of the volume affine warp: a rotation by 20 degrees about the
// z axis through the centre of 128^3 (one thread) and of 256^3 (one, eight and all threads but
// one); 8u and 32f; nearest, trilinear and Catmull-Rom. Baseline in the same run: SciPy's
// ndimage.affine_transform (orders 0 and 1, the same inverse map) in a separate process of
// Debian's interpreter, skipped where it is missing, and ITK's ResampleImageFilter
// (Euler3DTransform, nearest and linear) in a peer program built where ITK is installed.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "volume/warp/warp.h"
#include "peer_seconds.h"
#include "zvqcore.h"

namespace {

// Source voxel to destination: rotation by 20 degrees about z through the volume's centre.
void rotation(int side, double c[3][4]) {
  const double a = 20 * M_PI / 180, co = std::cos(a), si = std::sin(a), m = (side - 1) / 2.0;
  const double r[3][3] = {{co, -si, 0}, {si, co, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) c[i][k] = r[i][k];
    c[i][3] = m - (r[i][0] * m + r[i][1] * m + r[i][2] * m);
  }
}

template <class T>
struct Volume {
  std::vector<T> data;
  std::vector<const T*> in;
  std::vector<T*> out;
  Volume(int side, bool random) : data(size_t(side) * side * side) {
    std::mt19937 rng(1);
    if (random)
      for (auto& v : data) v = T(rng() % 200);
    for (int k = 0; k < side; ++k) {
      in.push_back(&data[size_t(k) * side * side]);
      out.push_back(&data[size_t(k) * side * side]);
    }
  }
};

ZvqStatusCode call(const Volume<uint8_t>& s, Volume<uint8_t>& d, int side, const double c[3][4],
                   int code) {
  return q4_zvqrWarpAffine_8u_C1PV(s.in.data(), {side, side, side}, side, {0, 0, 0, side, side, side},
                                   d.out.data(), side, {0, 0, 0, side, side, side}, c, code, nullptr);
}
ZvqStatusCode call(const Volume<float>& s, Volume<float>& d, int side, const double c[3][4],
                   int code) {
  return q4_zvqrWarpAffine_32f_C1PV(s.in.data(), {side, side, side}, side * 4,
                                    {0, 0, 0, side, side, side}, d.out.data(), side * 4,
                                    {0, 0, 0, side, side, side}, c, code, nullptr);
}

int allButOne() { return std::max(1, omp_get_num_procs() - 1); }

template <class T>
void run(benchmark::State& state, int side, int code, int threads) {
  zvqSetNumThreads(threads);
  const Volume<T> src(side, true);
  Volume<T> dst(side, false);
  double c[3][4];
  rotation(side, c);
  for (auto _ : state) {
    if (call(src, dst, side, c, code) != zvqStatusOk) state.SkipWithError("warp failed");
    benchmark::DoNotOptimize(dst.data.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(side) * side * side);
  zvqSetNumThreads(1);
}

// args: type (0 8u, 1 32f), code, side, threads (0: all but one)
void BM_WarpAffine(benchmark::State& state) {
  const int type = int(state.range(0)), code = int(state.range(1)), side = int(state.range(2));
  const int threads = state.range(3) ? int(state.range(3)) : allButOne();
  state.SetLabel(std::string(type ? "32f " : "8u ") + std::to_string(side) + "^3, " +
                 std::to_string(threads) + " thr");
  if (type) run<float>(state, side, code, threads);
  else run<uint8_t>(state, side, code, threads);
}

// The inverse map in (z, y, x) order: rotation by -20 degrees about the same centre.
const char* kScript =
    "import sys, time, math\n"
    "import numpy as np\n"
    "from scipy import ndimage\n"
    "dt = {'8u': np.uint8, '32f': np.float32}[sys.argv[1]]\n"
    "order, n = int(sys.argv[2]), 128\n"
    "a = (np.random.default_rng(1).random((n, n, n)) * 200).astype(dt)\n"
    "t = math.radians(20); co, si = math.cos(t), math.sin(t)\n"
    "inv = np.array([[1, 0, 0], [0, co, -si], [0, si, co]])\n"
    "m = (n - 1) / 2.0; ctr = np.array([m, m, m])\n"
    "off = ctr - inv @ ctr\n"
    "out = np.empty_like(a)\n"
    "best = 1e30\n"
    "for _ in range(3):\n"
    "    t0 = time.perf_counter()\n"
    "    ndimage.affine_transform(a, inv, offset=off, output=out, order=order, mode='constant', prefilter=False)\n"
    "    best = min(best, time.perf_counter() - t0)\n"
    "print(best)\n";

// args: type, order
void BM_SciPyAffineTransform(benchmark::State& state) {
  const int type = int(state.range(0)), order = int(state.range(1));
  const std::string args = std::string(type ? "32f " : "8u ") + std::to_string(order);
  zvqr::bench::runPeer(state, [&] { return zvqr::bench::pythonPeerSeconds(kScript, args); },
                       std::string(type ? "32f" : "8u") + " 128^3, 1 thr", int64_t(128) * 128 * 128);
}

// 128^3 on one thread beside the peers; 256^3 on one, eight and all but one.
#ifdef ZVQR_ITK_PEER
// ITK's ResampleImageFilter (Euler3DTransform) in its own process.
// args: type, order (0 nearest, 1 linear)
void BM_ItkResample(benchmark::State& state) {
  const int type = int(state.range(0)), order = int(state.range(1));
  const std::string cmd = std::string(ZVQR_ITK_PEER) + (type ? " 32f " : " 8u ") +
                          std::to_string(order) + " 128";
  zvqr::bench::runPeer(state, [&] { return zvqr::bench::processSeconds(cmd); },
                       std::string(type ? "32f" : "8u") + " 128^3, 1 thr", int64_t(128) * 128 * 128);
}
BENCHMARK(BM_ItkResample)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"type", "order"})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

void warpArgs(benchmark::internal::Benchmark* b) {
  for (auto [side, threads] : {std::pair{128, 1}, {256, 1}, {256, 8}, {256, 0}})
    for (int code : {zvqInterNearest, zvqInterLinear, zvqInterCatmullRom})
      for (int type : {0, 1}) b->Args({type, code, side, threads});
  b->ArgNames({"type", "inter", "side", "threads"});
}

BENCHMARK(BM_WarpAffine)->Apply(warpArgs)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_SciPyAffineTransform)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"type", "order"})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
