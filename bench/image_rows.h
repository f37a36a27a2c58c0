// Coordinate rows for the image kernel benches: a slightly rotated and scaled map.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// `rows` rows of w coordinates over a w x h source, rows 11 source rows apart.
inline void rotatedRows(int w, int h, int rows, std::vector<float>& xs, std::vector<float>& ys) {
  xs.resize(size_t(w) * rows);
  ys.resize(size_t(w) * rows);
  const double a = 0.1, s = 0.93;
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < w; ++i) {
      const double u = i - w / 2.0, v = r * 11.0 - h / 2.0;
      xs[size_t(r) * w + i] = float(w / 2.0 + s * (std::cos(a) * u - std::sin(a) * v));
      ys[size_t(r) * w + i] = float(h / 2.0 + s * (std::sin(a) * u + std::cos(a) * v));
    }
}
