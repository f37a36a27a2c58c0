// The source image and the smooth random map of the remap benchmarks, the same in every process:
// identity plus a displacement of at most 8 pixels made of a few long waves.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace rbench {

constexpr int kSide = 2048;

inline void smoothMap(std::vector<float>& xs, std::vector<float>& ys) {
  std::mt19937 g(5);
  std::uniform_real_distribution<double> phase(0, 6.283185307179586), freq(0.5, 3.0);
  double fx[3][3], fy[3][3];  // per wave: x frequency, y frequency, phase
  for (int k = 0; k < 3; ++k) {
    fx[k][0] = freq(g), fx[k][1] = freq(g), fx[k][2] = phase(g);
    fy[k][0] = freq(g), fy[k][1] = freq(g), fy[k][2] = phase(g);
  }
  xs.resize(size_t(kSide) * kSide);
  ys.resize(xs.size());
  const double w = 6.283185307179586 / kSide, amp = 8.0 / 3.0;
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) {
      double dx = 0, dy = 0;
      for (int k = 0; k < 3; ++k) {
        dx += amp * std::sin(w * (fx[k][0] * c + fx[k][1] * r) + fx[k][2]);
        dy += amp * std::sin(w * (fy[k][0] * c + fy[k][1] * r) + fy[k][2]);
      }
      xs[size_t(r) * kSide + size_t(c)] = float(c + dx);
      ys[size_t(r) * kSide + size_t(c)] = float(r + dy);
    }
}

// kSide x kSide elements of `bytes` bytes each with random contents (finite floats for 4).
inline std::vector<unsigned char> sourceImage(int bytes) {
  std::vector<unsigned char> s(size_t(kSide) * kSide * size_t(bytes));
  std::mt19937 g(1);
  for (size_t i = 0; i < s.size(); i += size_t(bytes)) {
    if (bytes == 4) {
      const float v = float(g() % 4096) * 0.0625f;
      std::memcpy(&s[i], &v, 4);
    } else {
      for (int b = 0; b < bytes; ++b) s[i + size_t(b)] = uint8_t(g());
    }
  }
  return s;
}

}  // namespace rbench
