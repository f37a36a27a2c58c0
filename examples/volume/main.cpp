// zvqr_volume_demo: builds a synthetic 16-bit volume (spheres of different densities in noise),
// smooths it with the 3D filter, resizes it by 2 with the linear and with a cubic kernel, and
// writes the middle slice of each stage side by side into one grey PNG.
//
//   zvqr_volume_demo [--size N] [--cubic CODE] [--output FILE] [--threads N]   (-h for help)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zvqcore.h"
#include "zvqr.h"
#include "../common/cli.h"

namespace {

constexpr const char* kProgram = "zvqr_volume_demo";
constexpr int kMaxDensity = 4000;  // densities span 0 to this value

void check(ZvqStatusCode s, const char* what) { cli::check(kProgram, s, what); }

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// An n^3 volume of densities with a margin of `pad` samples on every side, so that a filter
// may read around the n^3 core.
struct PaddedVolume {
  PaddedVolume(int n, int pad) : n(n), pad(pad), side(n + 2 * pad), samples(size_t(side) * side * side) {}
  int16_t& at(int x, int y, int z) {
    return samples[(size_t(z + pad) * side + size_t(y + pad)) * side + size_t(x + pad)];
  }
  // One pointer per plane, margins included: entry pad + z points at column 0, row 0 of plane z.
  std::vector<const int16_t*> corePlanes() {
    std::vector<const int16_t*> p(static_cast<size_t>(side));
    for (int z = 0; z < side; ++z) p[size_t(z)] = &at(0, 0, z - pad);
    return p;
  }
  int rowStep() const { return side * int(sizeof(int16_t)); }
  int n, pad, side;
  std::vector<int16_t> samples;
};

// Three spheres and a background, with uniform noise of +-150 from a fixed-seed generator.
void fillSpheres(PaddedVolume& v) {
  struct Sphere {
    float cx, cy, cz, r;
    int density;
  };
  const Sphere spheres[] = {{0.35f, 0.40f, 0.50f, 0.22f, 3200},
                            {0.68f, 0.62f, 0.45f, 0.18f, 2000},
                            {0.55f, 0.25f, 0.55f, 0.10f, 1200}};
  uint32_t seed = 12345;
  const int n = v.n;
  for (int z = -v.pad; z < n + v.pad; ++z)
    for (int y = -v.pad; y < n + v.pad; ++y)
      for (int x = -v.pad; x < n + v.pad; ++x) {
        // Edge samples repeat the nearest core sample, so the filtered border looks like the rest.
        const int cx = std::clamp(x, 0, n - 1), cy = std::clamp(y, 0, n - 1), cz = std::clamp(z, 0, n - 1);
        int d = 400;
        for (const Sphere& s : spheres) {
          const float dx = (cx + 0.5f) / n - s.cx, dy = (cy + 0.5f) / n - s.cy, dz = (cz + 0.5f) / n - s.cz;
          if (dx * dx + dy * dy + dz * dz < s.r * s.r) d = s.density;
        }
        seed = seed * 1664525u + 1013904223u;
        d += int(seed >> 16) % 301 - 150;
        v.at(x, y, z) = int16_t(std::clamp(d, 0, kMaxDensity));
      }
}

// Grey panels of one picture, each `h` pixels high, placed left to right with gaps.
struct Strip {
  explicit Strip(int h) : height(h) {}
  // A square slice of `width` samples a side (rows `pitch` samples apart), each sample shown
  // as a zoom x zoom block.
  template <typename T>
  void add(const T* plane, int width, size_t pitch, int zoom) {
    const int gap = columns.empty() ? 0 : 4;
    for (int g = 0; g < gap; ++g) columns.emplace_back(size_t(height), uint8_t(255));
    for (int x = 0; x < width * zoom; ++x) {
      std::vector<uint8_t> col(size_t(height), 0);
      for (int y = 0; y < std::min(height, width * zoom); ++y) {
        const int v = plane[size_t(y / zoom) * pitch + size_t(x / zoom)];
        col[size_t(y)] = uint8_t(std::clamp(v, 0, kMaxDensity) * 255 / kMaxDensity);
      }
      columns.push_back(std::move(col));
    }
  }
  std::vector<uint8_t> pixels() const {
    std::vector<uint8_t> out(columns.size() * size_t(height));
    for (size_t x = 0; x < columns.size(); ++x)
      for (int y = 0; y < height; ++y) out[size_t(y) * columns.size() + x] = columns[x][size_t(y)];
    return out;
  }
  int height;
  std::vector<std::vector<uint8_t>> columns;
};

// Resizes the n^3 volume by 2 in every direction; returns the destination box and its samples.
std::vector<uint16_t> resizeBy2(const std::vector<uint16_t>& src, int n, int interpolation, ZvqrVolumeBox& box) {
  const ZvqrVolumeSize srcSize{n, n, n};
  const ZvqrVolumeBox srcVoi{0, 0, 0, n, n, n};
  check(zvqrGetResizeCuboid(srcVoi, &box, 2.0, 2.0, 2.0, 0.0, 0.0, 0.0, interpolation), "zvqrGetResizeCuboid");
  int bufBytes = 0;
  check(zvqrResizeGetBufSize(srcVoi, box, 1, interpolation, &bufBytes), "zvqrResizeGetBufSize");
  std::vector<uint8_t> buffer(static_cast<size_t>(bufBytes));
  const int w = box.x + box.width, h = box.y + box.height, d = box.z + box.depth;
  std::vector<uint16_t> dst(size_t(w) * h * d);
  const int srcStep = n * 2, dstStep = w * 2;
  check(zvqrResize_16u_C1V(src.data(), srcSize, srcStep, srcStep * n, srcVoi, dst.data(), dstStep, dstStep * h, box,
                           2.0, 2.0, 2.0, 0.0, 0.0, 0.0, interpolation, buffer.data()),
        "zvqrResize_16u_C1V");
  return dst;
}

const char* cubicName(int code) {
  switch (code) {
    case zvqInterCubicLagrange: return "Lagrange cubic";
    case zvqInterCubicBSpline: return "cubic B-spline";
    case zvqInterCatmullRom: return "Catmull-Rom";
    default: return "BC cubic (B = 1/2, C = 3/10)";
  }
}

}  // namespace

int main(int argc, char** argv) {
  int n = 96, cubic = zvqInterCatmullRom, threads = 4;
  std::string output = "volume.png";
  cli::Options options(kProgram, "filters and resizes a synthetic volume and writes its middle slices as a PNG");
  options.integer("--size", "-s", &n, 8, 512, "edge of the cubic volume in samples, default 96");
  options.integer("--cubic", "-c", &cubic, 4, 7,
                  "cubic code: 4 Lagrange, 5 B-spline, 6 Catmull-Rom (default), 7 BC");
  options.text("--output", "-o", &output, "PNG file to write, default volume.png");
  options.integer("--threads", "-t", &threads, 1, 1024, "library threads of the filter, default 4");
  options.parse(argc, argv);
  cli::requireWritable(kProgram, output);
  check(ZvqStatusCode(zvqSetNumThreads(threads)), "zvqSetNumThreads");

  // 1. The source: n^3 samples plus a one-sample margin that the 3 x 3 x 3 filter reads.
  auto t0 = std::chrono::steady_clock::now();
  PaddedVolume src(n, 1);
  fillSpheres(src);
  std::printf("%s: built a %d x %d x %d volume of 16-bit densities (three spheres in noise): %.1f ms\n", kProgram,
              n, n, n, msSince(t0));

  // 2. Smoothing: the binomial kernel (1 2 1) in each direction, 64 in all, anchored at its
  // centre and divided by its sum. The filter reads one sample beyond the core on every side.
  std::vector<int> kernel;
  const int taps[3] = {1, 2, 1};
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) kernel.push_back(taps[i] * taps[j] * taps[k]);
  const ZvqrVolumeSize volume{n, n, n}, kernelSize{3, 3, 3};
  int filterBytes = 0;
  check(zvqrFilterGetBufSize(volume, kernelSize, 1, &filterBytes), "zvqrFilterGetBufSize");
  std::vector<uint8_t> filterBuffer(static_cast<size_t>(filterBytes));
  std::vector<int16_t> smooth(size_t(n) * n * n);
  std::vector<int16_t*> smoothPlanes;
  for (int z = 0; z < n; ++z) smoothPlanes.push_back(smooth.data() + size_t(z) * n * n);
  const std::vector<const int16_t*> srcPlanes = src.corePlanes();
  t0 = std::chrono::steady_clock::now();
  check(zvqrFilter_16s_C1PV(srcPlanes.data() + src.pad, src.rowStep(), smoothPlanes.data(), n * 2, volume,
                            kernel.data(), kernelSize, {1, 1, 1}, 64, filterBuffer.data()),
        "zvqrFilter_16s_C1PV");
  std::printf("%s: smoothed it with a 3 x 3 x 3 binomial filter on %d threads: %.1f ms\n", kProgram, threads,
              msSince(t0));

  // 3. Resize by 2. The densities are never negative, so the 16-bit signed samples are the
  // same numbers as unsigned ones.
  const std::vector<uint16_t> smoothU(smooth.begin(), smooth.end());
  ZvqrVolumeBox linBox{}, cubBox{};
  t0 = std::chrono::steady_clock::now();
  const std::vector<uint16_t> lin = resizeBy2(smoothU, n, zvqInterLinear, linBox);
  std::printf("%s: resized the smoothed volume by 2 to %d x %d x %d, trilinear: %.1f ms\n", kProgram,
              linBox.width, linBox.height, linBox.depth, msSince(t0));
  t0 = std::chrono::steady_clock::now();
  const std::vector<uint16_t> cub = resizeBy2(smoothU, n, cubic, cubBox);
  std::printf("%s: resized the smoothed volume by 2, %s: %.1f ms\n", kProgram, cubicName(cubic), msSince(t0));

  // 4. The middle slice of each stage: source plane z and, in the resized volumes, plane 2z,
  // whose centre lies a quarter of a source sample before that of plane z.
  const int z = n / 2;
  Strip strip(2 * n);
  strip.add(&src.at(0, 0, z), n, size_t(src.side), 2);
  strip.add(smooth.data() + size_t(z) * n * n, n, size_t(n), 2);
  const size_t linPlane = size_t(linBox.x + linBox.width) * size_t(linBox.y + linBox.height);
  const size_t cubPlane = size_t(cubBox.x + cubBox.width) * size_t(cubBox.y + cubBox.height);
  strip.add(lin.data() + size_t(2 * z) * linPlane, linBox.width, size_t(linBox.x + linBox.width), 1);
  strip.add(cub.data() + size_t(2 * z) * cubPlane, cubBox.width, size_t(cubBox.x + cubBox.width), 1);
  const std::vector<uint8_t> pixels = strip.pixels();
  const std::string why = cli::writePng(output, int(strip.columns.size()), strip.height, false, pixels.data());
  if (!why.empty()) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, output.c_str(), why.c_str());
    return 1;
  }
  std::printf("%s: wrote %s: slice %d of the source, smoothed (both shown twice as large), trilinear and %s\n",
              kProgram, output.c_str(), z, cubicName(cubic));
  return 0;
}
