// Nearest-neighbour remap of 8-, 16- and 32-bit elements: the source pixel in column
// trunc(x + 0.5), row trunc(y + 0.5) moved bit for bit, for points of the accepted region.
#include "image/kernels/nearest.h"
#include "image/remap/remap.h"

#define OWNPI_DEFINE_REMAP_NN(stem, kind, type, layout)                                      \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_WHOLE_PARAMS(type)) {                      \
    (void)xLast;                                                                             \
    (void)yLast;                                                                             \
    ownpi::remapNearest<ownpi::Elem_##type, ownpi::layout, float, false>(                    \
        pSrc, srcStep, pDst, dstStep, pxMap, xMapStep, pyMap, yMapStep, dstWidth, dstHeight, \
        x0, y0, x1, y1);                                                                     \
  }
OWNPI_REMAP_NN(OWNPI_DEFINE_REMAP_NN)
