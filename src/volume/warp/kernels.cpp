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

template <class T>
void warpLinear(const T* const pSrc[], T* pDstRow, int srcStep, int x0, int x1, int y0, int y1,
                int z0, int z1, int X0, int X1, double sx, double sy, double sz, double dx,
                double dy, double dz) {
  warpRow(pDstRow, x0, x1, y0, y1, z0, z1, X0, X1, sx, sy, sz, dx, dy, dz,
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
