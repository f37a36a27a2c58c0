// Lanczos-3 remap of 64f images, point by point: the contiguous-window helper where the 6 x 6
// window lies inside the image, the offset-form helper with clamped taps near its border, and
// (smooth-edge) the band blended as wS S + wD old.
#include <cstddef>
#include <cstdint>

#include "image/kernels/lanczos.h"
#include "image/remap/remap.h"

namespace ownpi {
namespace {

template <class L>
struct L3Remap {
  const void* pSrc;
  int srcStep, xLast, yLast;

  // Destination pixel i of `row` from the source at (x, y), x and y in the accepted region.
  void point(const DestRow<double, L>& row, int i, double x, double y) const {
    const int ix = int(x + 1e-7), iy = int(y + 1e-7);
    const double dx = (ix - 2.0) - x, dy = (iy - 2.0) - y;
    if (ix >= 2 && ix < xLast - 2 && iy >= 2 && iy < yLast - 2) {
      const ptrdiff_t rowOff = ptrdiff_t(iy - 2) * srcStep;
      if constexpr (L::planar) {
        const Planes planes = planesAt(rowOff);
        q4_ownpi_dInterPoint_L3_Plane_64f(planes.p, srcStep, (ix - 2) * 8, row.plane, i,
                                          L::planes, dx, dy);
      } else {
        const double* corner = reinterpret_cast<const double*>(
                                   static_cast<const char*>(pSrc) + rowOff) +
                               ptrdiff_t(ix - 2) * L::stride;
        q4_ownpi_dInterPoint_L3_Pixel_64f(corner, srcStep, L::stride,
                                          row.plane[0] + ptrdiff_t(i) * L::stride, L::channels,
                                          dx, dy);
      }
      return;
    }
    int32_t X[6], Y[6];
    q4_setIndexL3(x, xLast + 1, X);
    q4_setIndexL3(y, yLast + 1, Y);
    const ptrdiff_t rowOff = ptrdiff_t(Y[0]) * srcStep;
    const int col0 = X[0];
    // offset form: columns from the first, rows from the one before, entry 0 the whole span
    for (int k = 1; k < 6; ++k) X[k] -= col0;
    const int32_t span = Y[5] - Y[0];
    for (int k = 5; k >= 1; --k) Y[k] -= Y[k - 1];
    Y[0] = span;
    if constexpr (L::planar) {
      const Planes planes = planesAt(rowOff);
      q4_ownpi_dInterPoint_L3_PlaneB_64f(planes.p, srcStep, col0 * 8, row.plane, i, L::planes,
                                         dx, dy, X, Y);
    } else {
      const double* corner =
          reinterpret_cast<const double*>(static_cast<const char*>(pSrc) + rowOff) +
          ptrdiff_t(col0) * L::stride;
      q4_ownpi_dInterPoint_L3_PixelB_64f(corner, srcStep, L::stride,
                                         row.plane[0] + ptrdiff_t(i) * L::stride, L::channels, dx,
                                         dy, X, Y);
    }
  }

  // The source planes moved down by a row offset in bytes, so that the helpers' int32 offset
  // only spans the columns.
  struct Planes {
    const double* p[L::planes];
  };
  Planes planesAt(ptrdiff_t rowOff) const {
    Planes out;
    const double* const* planes = static_cast<const double* const*>(pSrc);
    for (int k = 0; k < L::planes; ++k)
      out.p[k] = reinterpret_cast<const double*>(reinterpret_cast<const char*>(planes[k]) + rowOff);
    return out;
  }
};

// Band point (x, y) outside the region but within a pixel of it: one source pixel of the region
// weighted wS against the old value weighted wD.
template <class L>
inline void blendBand(const Source<double, L>& src, const DestRow<double, L>& row, int i,
                      double x, double y, int x0, int y0, int x1, int y1) {
  int col = int(x), r = int(y);
  double ox = 0, oy = 0;
  if (x < x0) col = x0, ox = x0 - x;
  else if (x > x1) col = x1, ox = x - x1;
  if (y < y0) r = y0, oy = y0 - y;
  else if (y > y1) r = y1, oy = y - y1;
  const bool outX = x < x0 || x > x1, outY = y < y0 || y > y1;
  double wS, wD;
  if (outX && outY) {
    wS = (1.0 - ox) * (1.0 - oy);
    wD = 1.0 - wS;
  } else {
    wD = outX ? ox : oy;
    wS = 1.0 - wD;
  }
  for (int k = 0; k < L::channels; ++k) {
    double& d = row.at(i, k);
    d = wS * src.at(col, r, k) + wD * d;
  }
}

template <class L, bool Smooth>
void remapL3(const void* pSrc, int srcStep, void* pDst, int dstStep, const double* pxMap,
             int xMapStep, const double* pyMap, int yMapStep, int dstWidth, int dstHeight, int x0,
             int y0, int x1, int y1, int xLast, int yLast) {
  if (dstHeight <= 0) return;
  const L3Remap<L> remap{pSrc, srcStep, xLast, yLast};
  const Source<double, L> src(pSrc, srcStep);
  const Band<double> band(x0, y0, x1, y1);
  DestRow<double, L> row(pDst);
  for (int r = 0; r < dstHeight; ++r) {
    for (int i = 0; i < dstWidth; ++i) {
      const double x = pxMap[i], y = pyMap[i];
      if (band.inner.contains(x, y))
        remap.point(row, i, x, y);
      else if (Smooth && band.outer.contains(x, y))
        blendBand(src, row, i, x, y, x0, y0, x1, y1);
    }
    row.advance(dstStep);
    pxMap = advanced(pxMap, xMapStep);
    pyMap = advanced(pyMap, yMapStep);
  }
}

constexpr bool kSmooth_RemapS = true;
constexpr bool kSmooth_Remap = false;

}  // namespace
}  // namespace ownpi

#define OWNPI_DEFINE_REMAP_L3_64F(stem, kind, type, layout)                                      \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_WHOLE_PARAMS(type)) {                          \
    ownpi::remapL3<ownpi::layout, ownpi::kSmooth_##stem>(pSrc, srcStep, pDst, dstStep, pxMap,    \
                                                         xMapStep, pyMap, yMapStep, dstWidth,    \
                                                         dstHeight, x0, y0, x1, y1, xLast, yLast); \
  }
OWNPI_REMAP_L3_64F(OWNPI_DEFINE_REMAP_L3_64F)
