// Volume affine warp voxel kernels (nearest, trilinear, four table cubics) and the row drivers
// that carry the source point across the destination box by additions.
#include <cmath>

#include "volume/remap/voxel.h"
#include "volume/warp/warp.h"

namespace {

using namespace zvqr::volume;

// Inclusive box test in double against the exact integer bounds; NaN is outside.
struct BoxD {
  double x0, x1, y0, y1, z0, z1;
  bool contains(double x, double y, double z) const {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && z >= z0 && z <= z1;
  }
};

// Runs `voxel` on every column of the row whose point lies in the box, stepping the point
// after every column.
template <class T, class Voxel>
inline void warpRow(T* pDstRow, int x0, int x1, int y0, int y1, int z0, int z1, int X0, int X1,
                    double sx, double sy, double sz, double dx, double dy, double dz,
                    const Voxel& voxel) {
  const BoxD box{double(x0), double(x1), double(y0), double(y1), double(z0), double(z1)};
  for (int64_t x = X0; x <= X1; ++x) {
    if (box.contains(sx, sy, sz)) pDstRow[x] = voxel(sx, sy, sz);
    sx += dx;
    sy += dy;
    sz += dz;
  }
}

template <class T>
void warpNearest(const T* const pSrc[], T* pDstRow, int srcStep, int x0, int x1, int y0, int y1,
                 int z0, int z1, int X0, int X1, double sx, double sy, double sz, double dx,
                 double dy, double dz) {
  warpRow(pDstRow, x0, x1, y0, y1, z0, z1, X0, X1, sx, sy, sz, dx, dy, dz,
          [&](double x, double y, double z) {
            return *voxelAt(pSrc, srcStep, int(std::lrint(x)), int(std::lrint(y)),
                            int(std::lrint(z)));
          });
}

// Taps and fractions of four lanes of one axis into lanes [k, k + 4) of a block: the index
// truncated, one back at the upper bound unless the extent is 1, the fraction from the
// coordinate rounded to single. Lanes outside the box take the lower bound.
inline void linearAxis4(__m256d s, __m256d in, int lower, int upper, int* i0, int* i1, float* f) {
  s = _mm256_blendv_pd(_mm256_set1_pd(lower), s, in);
  __m128i i = _mm256_cvttpd_epi32(s);
  __m128i j = i;
  if (lower != upper) {
    i = _mm_add_epi32(i, _mm_cmpeq_epi32(i, _mm_set1_epi32(upper)));
    j = _mm_add_epi32(i, _mm_set1_epi32(1));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(i0), i);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(i1), j);
  _mm_storeu_ps(f, _mm_sub_ps(_mm256_cvtpd_ps(s), _mm_cvtepi32_ps(i)));
}

inline __m256d inside4(__m256d v, double lo, double hi) {
  return _mm256_and_pd(_mm256_cmp_pd(v, _mm256_set1_pd(lo), _CMP_GE_OQ),
                       _mm256_cmp_pd(v, _mm256_set1_pd(hi), _CMP_LE_OQ));
}

// Trilinear row: blocks of eight columns through trilinearBlock, the rest voxel by voxel; the
// point is stepped column by column in both.
template <class T>
void warpLinear(const T* const pSrc[], T* pDstRow, int srcStep, int x0, int x1, int y0, int y1,
                int z0, int z1, int X0, int X1, double sx, double sy, double sz, double dx,
                double dy, double dz) {
  int64_t col = X0;
  LinearBlock blk;
  for (; col + 7 <= X1; col += 8) {
    alignas(32) double px[8], py[8], pz[8];
    for (int k = 0; k < 8; ++k) {
      px[k] = sx, py[k] = sy, pz[k] = sz;
      sx += dx, sy += dy, sz += dz;
    }
    int lanes = 0;
    for (int h = 0; h < 8; h += 4) {
      const __m256d vx = _mm256_load_pd(px + h), vy = _mm256_load_pd(py + h),
                    vz = _mm256_load_pd(pz + h);
      const __m256d in = _mm256_and_pd(_mm256_and_pd(inside4(vx, x0, x1), inside4(vy, y0, y1)),
                                       inside4(vz, z0, z1));
      lanes |= _mm256_movemask_pd(in) << h;
      linearAxis4(vx, in, x0, x1, blk.x0 + h, blk.x1 + h, blk.fx + h);
      linearAxis4(vy, in, y0, y1, blk.y0 + h, blk.y1 + h, blk.fy + h);
      linearAxis4(vz, in, z0, z1, blk.z0 + h, blk.z1 + h, blk.fz + h);
    }
    if (lanes) storeLanes(pDstRow + col, trilinearBlock(pSrc, srcStep, blk), lanes);
  }
  if (col > X1) return;
  warpRow(pDstRow, x0, x1, y0, y1, z0, z1, int(col), X1, sx, sy, sz, dx, dy, dz,
          [&](double x, double y, double z) {
            return storeRounded<T>(trilinear(pSrc, srcStep,
                                             linearAxis(float(x), int(x), x0, x1),
                                             linearAxis(float(y), int(y), y0, y1),
                                             linearAxis(float(z), int(z), z0, z1)));
          });
}

template <class T, const CubicTable& table>
void warpCubic(const T* const pSrc[], T* pDstRow, int srcStep, int x0, int x1, int y0, int y1,
               int z0, int z1, int X0, int X1, double sx, double sy, double sz, double dx,
               double dy, double dz) {
  const float* t = table.data();
  warpRow(pDstRow, x0, x1, y0, y1, z0, z1, X0, X1, sx, sy, sz, dx, dy, dz,
          [&](double x, double y, double z) {
            return cubicVoxel(pSrc, srcStep, cubicAxis(t, float(x), int(x), x1),
                              cubicAxis(t, float(y), int(y), y1),
                              cubicAxis(t, float(z), int(z), z1));
          });
}

template <class T>
using WarpKernel = void (*)(const T* const[], T*, int, int, int, int, int, int, int, int, int,
                            double, double, double, double, double, double);

// Plane start (Y0 m01 + m03) + Z0 m02 per coordinate, rows by adding column 1, planes by
// adding column 2, the column offset X0 m00 added last.
template <class T, WarpKernel<T> kernel>
void warpDriver(const T* const pSrc[], T* const pDst[], int srcStep, int dstStep, int x0, int y0,
                int z0, int x1, int y1, int z1, int X0, int Y0, int Z0, int X1, int Y1, int Z1,
                const ownrInverseMatrix* pM) {
  const auto& m = pM->m;
  const double yy = Y0, zz = Z0, xx = X0;
  double p[3], o[3];
  for (int r = 0; r < 3; ++r) {
    p[r] = (yy * m[r][1] + m[r][3]) + zz * m[r][2];
    o[r] = xx * m[r][0];
  }
  for (int64_t z = Z0; z <= Z1; ++z) {
    uint8_t* plane = reinterpret_cast<uint8_t*>(pDst[z]);
    double q[3] = {p[0], p[1], p[2]};
    for (int64_t y = Y0; y <= Y1; ++y) {
      kernel(pSrc, reinterpret_cast<T*>(plane + static_cast<ptrdiff_t>(y) * dstStep), srcStep,
             x0, x1, y0, y1, z0, z1, X0, X1, q[0] + o[0], q[1] + o[1], q[2] + o[2], m[0][0],
             m[1][0], m[2][0]);
      for (int r = 0; r < 3; ++r) q[r] += m[r][1];
    }
    for (int r = 0; r < 3; ++r) p[r] += m[r][2];
  }
}

}  // namespace

#define ZVQR_WARP_DEFINE(bits, T, kind, impl)                                                   \
  void q4_ownpr_WarpAffine##bits##kind(const T* const pSrc[], T* pDstRow, int srcStep, int x0,  \
                                       int x1, int y0, int y1, int z0, int z1, int X0, int X1,  \
                                       double sx, double sy, double sz, double dx, double dy,   \
                                       double dz) {                                             \
    impl(pSrc, pDstRow, srcStep, x0, x1, y0, y1, z0, z1, X0, X1, sx, sy, sz, dx, dy, dz);       \
  }                                                                                             \
  void q4_ownrWarpAffine##bits##kind(const T* const pSrc[], T* const pDst[], int srcStep,       \
                                     int dstStep, int x0, int y0, int z0, int x1, int y1,       \
                                     int z1, int X0, int Y0, int Z0, int X1, int Y1, int Z1,    \
                                     const ownrInverseMatrix* pM) {                             \
    warpDriver<T, q4_ownpr_WarpAffine##bits##kind>(pSrc, pDst, srcStep, dstStep, x0, y0, z0,    \
                                                   x1, y1, z1, X0, Y0, Z0, X1, Y1, Z1, pM);     \
  }
#define ZVQR_WARP_DEFINE_TYPE(bits, T)                     \
  ZVQR_WARP_DEFINE(bits, T, N, warpNearest<T>)             \
  ZVQR_WARP_DEFINE(bits, T, L, warpLinear<T>)              \
  ZVQR_WARP_DEFINE(bits, T, C0, (warpCubic<T, tblC0>))     \
  ZVQR_WARP_DEFINE(bits, T, C1, (warpCubic<T, tblC1>))     \
  ZVQR_WARP_DEFINE(bits, T, C2, (warpCubic<T, tblC2>))     \
  ZVQR_WARP_DEFINE(bits, T, C3, (warpCubic<T, tblC3>))
ZVQR_WARP_DEFINE_TYPE(8, uint8_t)
ZVQR_WARP_DEFINE_TYPE(16, uint16_t)
ZVQR_WARP_DEFINE_TYPE(32, float)
