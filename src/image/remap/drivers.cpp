// The remap row drivers: one row-kernel call per destination row, destination and maps each
// advanced by its own byte step; planar drivers advance a local copy of the row pointers.
#include "image/remap/remap.h"

namespace ownpi {
namespace {

// Calls kernel(pSrc, srcStep, row, xRow, yRow, dstWidth, x0, y0, x1, y1, xLast, yLast, extra...)
// for each destination row.
template <class T, class L, class Kernel, class... Extra>
inline void driveRows(Kernel kernel, const void* pSrc, int srcStep, void* pDst, int dstStep,
                      const CoordOf<T>* pxMap, int xMapStep, const CoordOf<T>* pyMap,
                      int yMapStep, int dstWidth, int dstHeight, int x0, int y0, int x1, int y1,
                      int xLast, int yLast, Extra... extra) {
  if (dstHeight <= 0) return;
  DestRow<T, L> row(pDst);
  for (int r = 0; r < dstHeight; ++r) {
    void* dstArg = L::planar ? static_cast<void*>(row.plane) : static_cast<void*>(row.plane[0]);
    kernel(pSrc, srcStep, dstArg, pxMap, pyMap, dstWidth, x0, y0, x1, y1, xLast, yLast,
           extra...);
    row.advance(dstStep);
    pxMap = advanced(pxMap, xMapStep);
    pyMap = advanced(pyMap, yMapStep);
  }
}

// The plain 32f cubic drivers share two kernels: packed ones pass the pixel stride and channel
// count, planar ones the plane count.
template <class L>
inline void driveCubic32f(OWNPI_WHOLE_PARAMS_OF(float)) {
  if constexpr (L::planar)
    driveRows<float, L>(&q4_ownpi_dInterVectorClip_C_32f_P, pSrc, srcStep, pDst, dstStep, pxMap,
                        xMapStep, pyMap, yMapStep, dstWidth, dstHeight, x0, y0, x1, y1, xLast,
                        yLast, L::planes);
  else
    driveRows<float, L>(&q4_ownpi_dInterVectorClip_C_32f_C, pSrc, srcStep, pDst, dstStep, pxMap,
                        xMapStep, pyMap, yMapStep, dstWidth, dstHeight, x0, y0, x1, y1, xLast,
                        yLast, L::stride, L::channels);
}

}  // namespace
}  // namespace ownpi

// The row kernel of a driver: Remap drivers call dInterVectorClip, RemapS drivers
// dInterVectorClipS kernels of the same kind, type and layout.
#define OWNPI_ROWSTEM_Remap dInterVectorClip
#define OWNPI_ROWSTEM_RemapS dInterVectorClipS
#define OWNPI_NAME_EXPANDED(stem, kind, type, layout) OWNPI_NAME(stem, kind, type, layout)
#define OWNPI_WHOLE_ARGS                                                                      \
  pSrc, srcStep, pDst, dstStep, pxMap, xMapStep, pyMap, yMapStep, dstWidth, dstHeight, x0, y0, \
      x1, y1, xLast, yLast

#define OWNPI_DEFINE_DRIVER(stem, kind, type, layout)                                        \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_WHOLE_PARAMS(type)) {                      \
    ownpi::driveRows<ownpi::Elem_##type, ownpi::layout>(                                     \
        &OWNPI_NAME_EXPANDED(OWNPI_ROWSTEM_##stem, kind, type, layout), OWNPI_WHOLE_ARGS);   \
  }
#define OWNPI_DEFINE_DRIVER_C32F(stem, kind, type, layout)                \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_WHOLE_PARAMS(type)) {   \
    ownpi::driveCubic32f<ownpi::layout>(OWNPI_WHOLE_ARGS);                \
  }
OWNPI_REMAP_DRIVERS(OWNPI_DEFINE_DRIVER)
OWNPI_REMAP_DRIVERS_C32F(OWNPI_DEFINE_DRIVER_C32F)
