// Pixels per second of the one-channel 8u, 16u and 32f remap front ends (the path of a one-plane
// volume remap) on a 2048 x 2048 image through a smooth random map, nearest, bilinear, cubic and
// Catmull-Rom, one thread, beside memcpy of the bytes a pixel reads and writes; cv::remap runs
// after them in a process of its own when OpenCV was found.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "image/remap/remap.h"
#include "image_remap_maps.h"
#include "peer_process.h"

namespace {

using rbench::kSide;

struct Setup {
  std::vector<unsigned char> src, dst;
  std::vector<float> xs, ys;
  explicit Setup(int bytes) : src(rbench::sourceImage(bytes)), dst(src.size()) {
    rbench::smoothMap(xs, ys);
  }
};

template <class T>
using Front = ZvqStatusCode (*)(const T*, ZvqiImageSize, int, ZvqiImageRect, const float*, int,
                                const float*, int, T*, int, ZvqiImageSize, int);

template <class T>
void runFront(benchmark::State& state, Front<T> front, int code) {
  static const Setup s(int(sizeof(T)));
  std::vector<unsigned char> dst(s.dst);
  const int step = kSide * int(sizeof(T));
  for (auto _ : state) {
    front(reinterpret_cast<const T*>(s.src.data()), {kSide, kSide}, step, {0, 0, kSide, kSide},
          s.xs.data(), kSide * 4, s.ys.data(), kSide * 4, reinterpret_cast<T*>(dst.data()), step,
          {kSide, kSide}, code);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

// Two map floats and a source element read, one element written per pixel.
void runMemcpy(benchmark::State& state, int bytes) {
  const size_t n = size_t(kSide) * kSide * size_t(8 + 2 * bytes);
  std::vector<unsigned char> a(n, 1), b(n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n);
    benchmark::DoNotOptimize(b.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void registerAll() {
  const struct {
    const char* name;
    int code;
  } kinds[] = {{"nearest", zvqInterNearest},
               {"linear", zvqInterLinear},
               {"cubic", zvqInterCubicLagrange},
               {"catmullrom", zvqInterCatmullRom}};
  for (const auto& k : kinds) {
    benchmark::RegisterBenchmark((std::string("remap/8u/") + k.name).c_str(),
                                 [c = k.code](benchmark::State& s) {
                                   runFront<uint8_t>(s, &q4_zvqiRemap_8u_C1R, c);
                                 })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("remap/16u/") + k.name).c_str(),
                                 [c = k.code](benchmark::State& s) {
                                   runFront<uint16_t>(s, &q4_zvqiRemap_16u_C1R, c);
                                 })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("remap/32f/") + k.name).c_str(),
                                 [c = k.code](benchmark::State& s) {
                                   runFront<float>(s, &q4_zvqiRemap_32f_C1R, c);
                                 })->Unit(benchmark::kMillisecond);
  }
  for (int bytes : {1, 2, 4})
    benchmark::RegisterBenchmark(("memcpy/" + std::to_string(8 + 2 * bytes) + "B_per_pixel").c_str(),
                                 [bytes](benchmark::State& s) { runMemcpy(s, bytes); })
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

#ifndef ZVQR_OPENCV_BENCH
#define ZVQR_OPENCV_BENCH nullptr
#endif
int main(int argc, char** argv) {
  return pbench::mainWithPeer(argc, argv, registerAll, ZVQR_OPENCV_BENCH);
}
