// Per-voxel building blocks of the volume remap and warp kernels: exact bound tests, element
// conversions, and the trilinear and cubic sums over taps chosen by the caller.
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/vfloat8.h"  // ZVQR_SIMD_INLINE
#include "volume/remap/tables.h"

namespace zvqr::volume {

// Bounds as floats rounded toward the inside of the box, so that a float coordinate passes
// exactly when it lies within the integer bounds (also above 2^24, where not every integer
// is a float).
inline float lowerBoundF(int v) {
  const float f = static_cast<float>(v);
  return static_cast<double>(f) < v ? std::nextafter(f, INFINITY) : f;
}
inline float upperBoundF(int v) {
  const float f = static_cast<float>(v);
  return static_cast<double>(f) > v ? std::nextafter(f, -INFINITY) : f;
}

// Inclusive float box; a NaN coordinate fails every comparison.
struct BoxF {
  float x0, x1, y0, y1, z0, z1;
  BoxF(int ix0, int ix1, int iy0, int iy1, int iz0, int iz1)
      : x0(lowerBoundF(ix0)), x1(upperBoundF(ix1)), y0(lowerBoundF(iy0)), y1(upperBoundF(iy1)),
        z0(lowerBoundF(iz0)), z1(upperBoundF(iz1)) {}
  bool contains(float x, float y, float z) const {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && z >= z0 && z <= z1;
  }
};

// Element (x, y) of plane z, offsets in ptrdiff_t.
template <class T>
inline const T* voxelAt(const T* const pSrc[], ptrdiff_t step, int x, int y, int z) {
  return pSrc[z] + static_cast<ptrdiff_t>(y) * step + x;
}

// Round to nearest, ties to even, under the current rounding mode.
inline int rintToInt(float v) { return static_cast<int>(std::lrint(v)); }

template <class T>
inline constexpr float maxValueOf() {
  return std::is_same_v<T, uint8_t> ? 255.0f : 65535.0f;
}

// Integer store of a result that stays within the element range (trilinear).
template <class T>
inline T storeRounded(float r) {
  if constexpr (std::is_same_v<T, float>) return r;
  else return static_cast<T>(rintToInt(r));
}

// Cubic interior store: rounded to nearest even, then limited to the element range.
template <class T>
inline T storeSaturated(float r) {
  if constexpr (std::is_same_v<T, float>) {
    return r;
  } else {
    const float c = std::fmin(std::fmax(r, 0.0f), maxValueOf<T>());
    return static_cast<T>(rintToInt(c));
  }
}

// Cubic border store: (double) r + 0.5000001, truncated toward zero, limited to the range.
template <class T>
inline T storeBorder(float r) {
  if constexpr (std::is_same_v<T, float>) {
    return r;
  } else {
    const double v = static_cast<double>(r) + 0.5000001;
    const double c = std::fmin(std::fmax(v, 0.0), static_cast<double>(maxValueOf<T>()));
    return static_cast<T>(static_cast<int>(c));
  }
}

// Two taps and the fraction of one trilinear axis.
struct LinearAxis {
  int i0, i1;
  float f;
};

// Trilinear blend of the eight taps, x then y then z, weights 1.0 - f and f, all in single.
template <class T>
inline float trilinear(const T* const pSrc[], ptrdiff_t step, const LinearAxis& ax,
                       const LinearAxis& ay, const LinearAxis& az) {
  const float gx = 1.0f - ax.f, gy = 1.0f - ay.f, gz = 1.0f - az.f;
  float b[2];
  for (int k = 0; k < 2; ++k) {
    const int z = k == 0 ? az.i0 : az.i1;
    float a[2];
    for (int j = 0; j < 2; ++j) {
      const T* row = voxelAt(pSrc, step, 0, j == 0 ? ay.i0 : ay.i1, z);
      a[j] = static_cast<float>(row[ax.i0]) * gx + static_cast<float>(row[ax.i1]) * ax.f;
    }
    b[k] = a[0] * gy + a[1] * ay.f;
  }
  return b[0] * gz + b[1] * az.f;
}

// Trilinear axis of base index i (the coordinate truncated) and the coordinate u in single:
// taps i and i + 1, one back at the upper bound; an axis of extent 1 reads its voxel twice.
inline LinearAxis linearAxis(float u, int i, int lower, int upper) {
  if (lower == upper) return {i, i, u - static_cast<float>(i)};
  if (i == upper) i = upper - 1;
  return {i, i + 1, u - static_cast<float>(i)};
}

// Taps and fractions of eight trilinear voxels, lane k for voxel k of a block; every lane
// holds taps inside the volume (lanes that are not stored repeat a valid voxel's taps).
struct LinearBlock {
  alignas(32) int x0[8], x1[8], y0[8], y1[8], z0[8], z1[8];
  alignas(32) float fx[8], fy[8], fz[8];
};

// The eight trilinear values of a block, each as trilinear() computes it: the samples are read
// lane by lane, the blend runs on all lanes at once in the same order.
template <class T>
inline __m256 trilinearBlock(const T* const pSrc[], ptrdiff_t step, const LinearBlock& b) {
  alignas(32) float v[8][8];  // [z tap * 4 + y tap * 2 + x tap][lane]
  for (int k = 0; k < 8; ++k) {
    const T* p0 = pSrc[b.z0[k]];
    const T* p1 = pSrc[b.z1[k]];
    const ptrdiff_t r0 = static_cast<ptrdiff_t>(b.y0[k]) * step;
    const ptrdiff_t r1 = static_cast<ptrdiff_t>(b.y1[k]) * step;
    const T* rows[4] = {p0 + r0, p0 + r1, p1 + r0, p1 + r1};
    for (int q = 0; q < 4; ++q) {
      v[2 * q][k] = static_cast<float>(rows[q][b.x0[k]]);
      v[2 * q + 1][k] = static_cast<float>(rows[q][b.x1[k]]);
    }
  }
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 fx = _mm256_load_ps(b.fx), fy = _mm256_load_ps(b.fy), fz = _mm256_load_ps(b.fz);
  const __m256 gx = _mm256_sub_ps(one, fx), gy = _mm256_sub_ps(one, fy), gz = _mm256_sub_ps(one, fz);
  __m256 a[4];
  for (int q = 0; q < 4; ++q)
    a[q] = _mm256_add_ps(_mm256_mul_ps(_mm256_load_ps(v[2 * q]), gx),
                         _mm256_mul_ps(_mm256_load_ps(v[2 * q + 1]), fx));
  const __m256 b0 = _mm256_add_ps(_mm256_mul_ps(a[0], gy), _mm256_mul_ps(a[1], fy));
  const __m256 b1 = _mm256_add_ps(_mm256_mul_ps(a[2], gy), _mm256_mul_ps(a[3], fy));
  return _mm256_add_ps(_mm256_mul_ps(b0, gz), _mm256_mul_ps(b1, fz));
}

// Stores the lanes of r selected by `lanes` (bit k: lane k) to dst[k], converted as
// storeRounded() does.
template <class T>
inline void storeLanes(T* dst, __m256 r, int lanes) {
  if constexpr (std::is_same_v<T, float>) {
    const __m256i m = _mm256_cmpgt_epi32(
        _mm256_and_si256(_mm256_set1_epi32(lanes), _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128)),
        _mm256_setzero_si256());
    _mm256_maskstore_ps(dst, m, r);
  } else {
    alignas(32) int v[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(v), _mm256_cvtps_epi32(r));
    for (int k = 0; k < 8; ++k)
      if (lanes & (1 << k)) dst[k] = static_cast<T>(v[k]);
  }
}

// Four taps and weights of one cubic axis; interior when the taps are i - 1 ... i + 2.
struct CubicAxis {
  int tap[4];
  float w[4];
  bool interior;
};

// Taps of base index i with upper box bound u: the edge voxel repeats below index 0 and above
// the bound, except that i = 0 always reads 0, 0, 1, 2.
inline void cubicTaps(int i, int u, CubicAxis* a) {
  a->interior = false;
  if (i <= 0) {
    a->tap[0] = 0, a->tap[1] = 0, a->tap[2] = 1, a->tap[3] = 2;
  } else if (i == u - 1) {
    a->tap[0] = i - 1, a->tap[1] = i, a->tap[2] = i + 1, a->tap[3] = i + 1;
  } else if (i >= u) {
    a->tap[0] = i - 1, a->tap[1] = i, a->tap[2] = i, a->tap[3] = i;
  } else {
    a->tap[0] = i - 1, a->tap[1] = i, a->tap[2] = i + 1, a->tap[3] = i + 2;
    a->interior = true;
  }
}

// Cubic axis of base index i and the coordinate u in single, upper box bound `upper`.
inline CubicAxis cubicAxis(const float* table, float u, int i, int upper) {
  CubicAxis a;
  ownrCubicAxisWeights(table, u - static_cast<float>(i), a.w);
  cubicTaps(i, upper, &a);
  return a;
}

// Four consecutive samples from e as floats.
template <class T>
ZVQR_SIMD_INLINE __m128 load4(const T* e) {
  if constexpr (std::is_same_v<T, float>) {
    return _mm_loadu_ps(e);
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    return _mm_cvtepi32_ps(_mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(e))));
  } else {
    int32_t w;
    __builtin_memcpy(&w, e, 4);
    return _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(w)));
  }
}

// ((a0 + a1) + (a2 + a3), the same of b, c, d): four pairwise sums in one vector.
ZVQR_SIMD_INLINE __m128 pairwiseSums(__m128 a, __m128 b, __m128 c, __m128 d) {
  return _mm_hadd_ps(_mm_hadd_ps(a, b), _mm_hadd_ps(c, d));
}

// Interior sum: each row the four consecutive samples times the x weights summed pairwise,
// each plane its rows times the y weights summed pairwise, the total (0 + 2) + (1 + 3).
template <class T>
inline float cubicInterior(const T* const pSrc[], ptrdiff_t step, const CubicAxis& ax,
                           const CubicAxis& ay, const CubicAxis& az) {
  const __m128 wx = _mm_loadu_ps(ax.w), wy = _mm_loadu_ps(ay.w);
  __m128 plane[4];
  for (int k = 0; k < 4; ++k) {
    const T* p = pSrc[az.tap[k]] + ax.tap[0];
    __m128 r[4];
    for (int j = 0; j < 4; ++j)
      r[j] = _mm_mul_ps(load4(p + static_cast<ptrdiff_t>(ay.tap[j]) * step), wx);
    plane[k] = _mm_mul_ps(pairwiseSums(r[0], r[1], r[2], r[3]), wy);  // R_j wy_j
  }
  const __m128 u = _mm_mul_ps(pairwiseSums(plane[0], plane[1], plane[2], plane[3]),
                              _mm_loadu_ps(az.w));                      // S_k wz_k
  const __m128 v = _mm_add_ps(u, _mm_movehl_ps(u, u));                  // (u0 + u2, u1 + u3)
  return _mm_cvtss_f32(_mm_add_ss(v, _mm_movehdup_ps(v)));
}

// Border sum: every stage left to right over the limited taps.
template <class T>
inline float cubicBorder(const T* const pSrc[], ptrdiff_t step, const CubicAxis& ax,
                         const CubicAxis& ay, const CubicAxis& az) {
  float t = 0.0f;
  for (int k = 0; k < 4; ++k) {
    float s = 0.0f;
    for (int j = 0; j < 4; ++j) {
      const T* row = voxelAt(pSrc, step, 0, ay.tap[j], az.tap[k]);
      float r = static_cast<float>(row[ax.tap[0]]) * ax.w[0];
      r = r + static_cast<float>(row[ax.tap[1]]) * ax.w[1];
      r = r + static_cast<float>(row[ax.tap[2]]) * ax.w[2];
      r = r + static_cast<float>(row[ax.tap[3]]) * ax.w[3];
      s = j == 0 ? r * ay.w[0] : s + r * ay.w[j];
    }
    t = k == 0 ? s * az.w[0] : t + s * az.w[k];
  }
  return t;
}

// The cubic voxel, stored by the path its taps select.
template <class T>
inline T cubicVoxel(const T* const pSrc[], ptrdiff_t step, const CubicAxis& ax,
                    const CubicAxis& ay, const CubicAxis& az) {
  if (ax.interior && ay.interior && az.interior)
    return storeSaturated<T>(cubicInterior(pSrc, step, ax, ay, az));
  return storeBorder<T>(cubicBorder(pSrc, step, ax, ay, az));
}

}  // namespace zvqr::volume
