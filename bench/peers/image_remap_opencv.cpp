// cv::remap of the remap benchmark's image and map, one thread, BORDER_TRANSPARENT: the peer of
// bench_image_remap, started by it in a process of its own.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "../image_remap_maps.h"

namespace {

using rbench::kSide;

// Times cv::remap over the shared test image and smooth map, which runRemap wraps as Mat headers
// without copying, so the vectors must outlive them. The map depends on neither type nor
// interpolation and is built once; the pixels are made per call. main registers every pairing of
// type and interpolation, then runs them.
void runRemap(benchmark::State& state, int depth, int bytes, int interpolation) {
  static std::vector<float> xs, ys;
  if (xs.empty()) rbench::smoothMap(xs, ys);
  std::vector<unsigned char> pixels = rbench::sourceImage(bytes);
  const cv::Mat src(kSide, kSide, CV_MAKETYPE(depth, 1), pixels.data());
  const cv::Mat mx(kSide, kSide, CV_32FC1, xs.data()), my(kSide, kSide, CV_32FC1, ys.data());
  // BORDER_TRANSPARENT leaves pixels mapped outside the source untouched, so dst starts allocated
  // and filled with src.
  cv::Mat dst = src.clone();
  for (auto _ : state) {
    cv::remap(src, dst, mx, my, interpolation, cv::BORDER_TRANSPARENT);
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  benchmark::Initialize(&argc, argv);
  const struct {
    const char* name;
    int code;
  } kinds[] = {{"nearest", cv::INTER_NEAREST}, {"linear", cv::INTER_LINEAR}, {"cubic", cv::INTER_CUBIC}};
  const struct {
    const char* name;
    // bytes must be the element size of depth, as it sizes the pixel buffer that src wraps.
    int depth, bytes;
  } types[] = {{"8u", CV_8U, 1}, {"16u", CV_16U, 2}, {"32f", CV_32F, 4}};
  for (const auto& k : kinds)
    for (const auto& t : types)
      benchmark::RegisterBenchmark((std::string("cv::remap/") + t.name + "/" + k.name).c_str(),
                                   [t, k](benchmark::State& s) { runRemap(s, t.depth, t.bytes, k.code); })
          ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
