// Nearest-neighbour kernels: row kernels (column rint(x)) and whole-region kernels (column
// trunc(x + 0.5), smooth-edge band). Pixels are moved bit for bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/kernels/frame.h"
#include "image/kernels/kernels.h"
#include "image/kernels/nearest.h"

namespace ownpi {
namespace {

// Row kernel by element size; with the test a point outside x0..x1, y0..y1 keeps its pixel.
template <class T, class L, bool Clip>
void rowNearest(const void* pSrc, int srcStep, void* pDst, const float* px, const float* py,
                int width, int x0, int y0, int x1, int y1) {
  const Source<T, L> src(pSrc, srcStep);
  const DestRow<T, L> dst(pDst);
  // Built in both variants, but consulted only when Clip is set; the unclipped kernels pass zeros
  // for all four bounds.
  const Region<float> region(x0, y0, x1, y1);
  for (int i = 0; i < width; ++i) {
    const float x = px[i], y = py[i];
    // Clip is a template constant, so the unclipped kernels do no test at all and rely on their
    // caller for coordinates that lie inside the source.
    if (Clip && !region.contains(x, y)) continue;
    // lrint follows the current rounding mode, by default ties to even: x = 2.5 reads column 2,
    // where the trunc(x + 0.5) of the whole-region kernels reads column 3. The two rules are not
    // interchangeable.
    copyPixel(src, dst, i, std::lrint(x), std::lrint(y));
  }
}

// Whether a whole-region stem blends the band.
constexpr bool kSmooth_RemapS = true;
// OWNPI_DEFINE_WHOLE_NN pastes its stem onto kSmooth_, so each stem in its list needs a constant
// of that name here.
constexpr bool kSmooth_Remap = false;

}  // namespace
}  // namespace ownpi

#define OWNPI_DEFINE_ROW_NN(stem, kind, type, layout)                                         \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_ROW_NN_PARAMS) {                            \
    ownpi::rowNearest<ownpi::Elem_##type, ownpi::layout, false>(pSrc, srcStep, pDst, pxRow,   \
                                                                pyRow, width, 0, 0, 0, 0);    \
  }
#define OWNPI_DEFINE_ROW_NN_CLIP(stem, kind, type, layout)                                    \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_ROW_NN_CLIP_PARAMS) {                       \
    ownpi::rowNearest<ownpi::Elem_##type, ownpi::layout, true>(pSrc, srcStep, pDst, pxRow,    \
                                                               pyRow, width, x0, y0, x1, y1); \
  }
// xLast and yLast belong to the signature shared with the other whole-region kernels; nearest
// reads a single pixel, already kept within x1 and y1, and so needs no image limits. The
// coordinate type follows the element type, and only one-channel kernels with float maps take the
// eight-point blocks.
#define OWNPI_DEFINE_WHOLE_NN(stem, kind, type, layout)                                        \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_WHOLE_PARAMS(type)) {                        \
    (void)xLast;                                                                               \
    (void)yLast;                                                                               \
    ownpi::remapNearest<ownpi::Elem_##type, ownpi::layout, ownpi_coord_##type,                 \
                        ownpi::kSmooth_##stem>(pSrc, srcStep, pDst, dstStep, pxMap, xMapStep,  \
                                               pyMap, yMapStep, dstWidth, dstHeight, x0, y0,   \
                                               x1, y1);                                        \
  }
OWNPI_KERNELS_NN(OWNPI_DEFINE_ROW_NN)
OWNPI_KERNELS_CLIP_NN(OWNPI_DEFINE_ROW_NN_CLIP)
OWNPI_KERNELS_WHOLE_NN(OWNPI_DEFINE_WHOLE_NN)
