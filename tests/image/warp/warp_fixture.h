// Images of any warp type and layout for the warp tests: byte planes with a row step, views for
// the reference, and the pointer words a kernel or the driver takes.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "image/warp/warp.h"
#include "reference/image_kernels_ref.h"
#include "sentinel.h"

namespace zwt {

inline constexpr zref::ImgLayout kC1{1, 1, false}, kC3{3, 3, false}, kAC4{4, 3, false},
    kP3{1, 3, true}, kC4{4, 4, false}, kP4{1, 4, true};
// Layouts by the code's layout number (C1, C3, AC4, P3, C4, P4).
inline constexpr zref::ImgLayout kLayouts[6] = {kC1, kC3, kAC4, kP3, kC4, kP4};

// Pixel type by the code's type number (8u, 32f, 16u, 64f, 16s).
inline zref::ImgType typeOfCode(int code) {
  constexpr zref::ImgType t[5] = {zref::ImgType::U8, zref::ImgType::F32, zref::ImgType::U16,
                                  zref::ImgType::F64, zref::ImgType::S16};
  return t[code >> 3];
}

struct Image {
  zref::ImgType type;
  zref::ImgLayout layout;
  int width, height;
  std::ptrdiff_t step;
  std::vector<std::vector<unsigned char>> planes;
  void* ptrs[4] = {};

  Image(zref::ImgType t, zref::ImgLayout l, int w, int h, int pad = 3)
      : type(t), layout(l), width(w), height(h) {
    const size_t e = zref::imgElemSize(t);
    step = std::ptrdiff_t((size_t(w) * (l.planar ? 1 : l.stride) + pad) * e);
    const int n = l.planar ? l.channels : 1;
    planes.assign(n, std::vector<unsigned char>(size_t(step) * h, zt::kSentinelByte));
    for (int k = 0; k < n; ++k) ptrs[k] = planes[k].data();
  }
  Image(const Image& o)
      : type(o.type),
        layout(o.layout),
        width(o.width),
        height(o.height),
        step(o.step),
        planes(o.planes) {
    for (size_t k = 0; k < planes.size(); ++k) ptrs[k] = planes[k].data();
  }
  Image& operator=(const Image&) = delete;

  // Random element values: integers over their whole range, floats in -1000..1000 (or random
  // bits, NaNs and infinities among them, with anyBits).
  void randomize(std::mt19937& rng, bool anyBits = false) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<double> real(-1000, 1000);
    const size_t e = zref::imgElemSize(type);
    for (auto& p : planes)
      for (size_t i = 0; i + e <= p.size(); i += e) {
        if (anyBits) {
          for (size_t b = 0; b < e; ++b) p[i + b] = uint8_t(byte(rng));
        } else if (type == zref::ImgType::F32) {
          const float f = float(real(rng));
          std::memcpy(&p[i], &f, 4);
        } else if (type == zref::ImgType::F64) {
          const double d = real(rng);
          std::memcpy(&p[i], &d, 8);
        } else {
          for (size_t b = 0; b < e; ++b) p[i + b] = uint8_t(byte(rng));
        }
      }
  }
  // What the driver and kernels take: the origin, or the array of plane origins.
  void* word() { return layout.planar ? static_cast<void*>(ptrs) : ptrs[0]; }
  zref::ImgView view() const {
    zref::ImgView v{type, layout, {}, step};
    for (int k = 0; k < 4; ++k) v.plane[k] = ptrs[k];
    return v;
  }
  // Plane row pointers at row y.
  zref::ImgDest destAt(int y) const {
    zref::ImgDest d{type, layout, {}};
    for (size_t k = 0; k < planes.size(); ++k)
      d.plane[k] = static_cast<unsigned char*>(ptrs[k]) + y * step;
    return d;
  }
  bool operator==(const Image& o) const { return planes == o.planes; }
  // Element k of pixel (x, y) as a double.
  double at(int x, int y, int k = 0) const {
    const size_t e = zref::imgElemSize(type);
    const unsigned char* p =
        layout.planar ? planes[k].data() + y * step + size_t(x) * e
                      : planes[0].data() + y * step + (size_t(x) * layout.stride + k) * e;
    return zref::imgLoad(type, p);
  }
};

}  // namespace zwt
