// Nearest-neighbour warp row kernels: pixels copied bit for bit from the source pixel nearest
// to each stepped source point.
#include <cmath>
#include <cstdint>

#include "image/kernels/frame.h"
#include "image/warp/stepping.h"
#include "image/warp/warp.h"

namespace ownpi {
namespace {

template <class T, class L>
void warpNN(OWNPI_WARP_PARAMS) {
  (void)xLast;
  (void)yLast;
  (void)work;
  const Source<T, L> src(pSrc, srcStep);
  DestRow<T, L> dst(pDstRow);
  warp::forEachSpan(
      dst, dstStep, yStart, yEnd, spans, *A, [&](ownpi_RowSpan s, double u, double v) {
        const double du = A->A00, dv = A->A10;
        if constexpr (sizeof(T) == 8) {
          // 64-bit: rounded to nearest, ties to even
          for (int x = s.xLeft; x <= s.xRight; ++x, u += du, v += dv) {
            const ptrdiff_t sx = std::lrint(u), sy = std::lrint(v);
            for (int k = 0; k < L::channels; ++k) dst.at(x, k) = src.at(sx, sy, k);
          }
        } else {
          // the half added once, then truncation per pixel
          u += 0.5;
          v += 0.5;
          for (int x = s.xLeft; x <= s.xRight; ++x, u += du, v += dv) {
            const ptrdiff_t sx = int(u), sy = int(v);
            for (int k = 0; k < L::channels; ++k) dst.at(x, k) = src.at(sx, sy, k);
          }
        }
      });
}

}  // namespace
}  // namespace ownpi

#define OWNPI_DEFINE_WARP_NN(kind, type, layout)                       \
  void OWNPI_WARP_NAME(kind, type, layout)(OWNPI_WARP_PARAMS) {        \
    ownpi::warpNN<ownpi::Elem_##type, ownpi::layout>(OWNPI_WARP_ARGS); \
  }
OWNPI_WARP_KERNELS_NN(OWNPI_DEFINE_WARP_NN)
