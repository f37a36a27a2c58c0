// The 2D remap front ends: argument checks, the accepted region, the lowering of the
// interpolation kind for small images, and one call of the chosen table entry.
#include <algorithm>

#include "image/remap/remap.h"

// ---- tables -----------------------------------------------------------------------------------

// A table row: nearest, then the four interpolating kinds of the row's type and layout. The
// plain nearest kernels go by element size, the smooth-edge ones by type.
#define OWNPI_REMAP_PLAIN_ROW(type, size, layout)                                          \
  {&OWNPI_NAME(Remap, NN, size, layout), &OWNPI_NAME(Remap, L, type, layout),             \
   &OWNPI_NAME(Remap, C, type, layout), &OWNPI_NAME(Remap, CR, type, layout),             \
   &OWNPI_NAME(Remap, L3, type, layout)},
#define OWNPI_REMAP_SMOOTH_ROW(type, size, layout)                                         \
  {&OWNPI_NAME(RemapS, NN, type, layout), &OWNPI_NAME(RemapS, L, type, layout),           \
   &OWNPI_NAME(RemapS, C, type, layout), &OWNPI_NAME(RemapS, CR, type, layout),           \
   &OWNPI_NAME(RemapS, L3, type, layout)},

constexpr ownpi_RemapEntry ownpi_RemapFunc[kRemapRows][kRemapKinds] = {
    OWNPI_REMAP_ROWS(OWNPI_REMAP_PLAIN_ROW)};
constexpr ownpi_RemapEntry ownpi_RemapSFunc[kRemapRows][kRemapKinds] = {
    OWNPI_REMAP_ROWS(OWNPI_REMAP_SMOOTH_ROW)};

// ---- front ends -------------------------------------------------------------------------------

namespace ownpi {
namespace {

// The kind after lowering by the whole image: Lanczos-3 needs 6 x 6 pixels, the cubic kinds
// 4 x 4, everything but nearest 2 x 2.
constexpr int lowerKind(int k, int w, int h) {
  if ((w < 6 || h < 6) && k == zvqInterLanczos3) k = zvqInterCubicLagrange;
  if ((w < 4 || h < 4) && (k == zvqInterCubicLagrange || k == zvqInterCatmullRom))
    k = zvqInterLinear;
  if (w == 1 || h == 1) k = zvqInterNearest;
  return k;
}

constexpr bool validKind(int k) {
  return k == zvqInterNearest || k == zvqInterLinear || k == zvqInterCubicLagrange ||
         k == zvqInterCatmullRom || k == zvqInterLanczos3;
}

// Whether every plane pointer of a planar source and destination is set.
template <class T, class L>
bool planesSet(const void* pSrc, void* pDst) {
  const T* const* s = static_cast<const T* const*>(pSrc);
  T* const* d = static_cast<T* const*>(pDst);
  for (int k = 0; k < L::planes; ++k)
    if (!s[k]) return false;
  for (int k = 0; k < L::planes; ++k)
    if (!d[k]) return false;
  return true;
}

// The checks in order, the region cut to the image, the kind lowered, then one call of the
// entry in table row Row; Ok whatever the entry did.
template <class T, class L, int Row>
ZvqStatusCode remapFront(const void* pSrc, ZvqiImageSize srcSize, int srcStep, ZvqiImageRect roi,
                         const CoordOf<T>* pxMap, int xMapStep, const CoordOf<T>* pyMap,
                         int yMapStep, void* pDst, int dstStep, ZvqiImageSize dstSize,
                         int interpolation) {
  constexpr int kSmoothBit = zvqInterSmoothEdge;
  const int W = srcSize.width, H = srcSize.height;
  if (!pSrc || !pDst || !pxMap || !pyMap) return zvqStatusNullPointer;
  if (W <= 0 || H <= 0 || roi.x < 0 || roi.y < 0 || roi.width <= 0 || roi.height <= 0 ||
      dstSize.width <= 0 || dstSize.height <= 0)
    return zvqStatusBadSize;
  if (!validKind(interpolation & ~kSmoothBit)) return zvqStatusBadInterpolation;
  if (srcStep <= 0 || dstStep <= 0 || xMapStep <= 0 || yMapStep <= 0) return zvqStatusBadStep;
  if (roi.x >= W || roi.y >= H) return zvqStatusWarnRoiOutside;
  const int x0 = roi.x, y0 = roi.y;
  const int x1 = x0 + std::min(W - x0, roi.width) - 1;
  const int y1 = y0 + std::min(H - y0, roi.height) - 1;
  const int kind = lowerKind(interpolation & ~kSmoothBit, W, H);
  if constexpr (L::planar)
    if (!planesSet<T, L>(pSrc, pDst)) return zvqStatusNullPointer;
  const int column = kind == zvqInterLanczos3 ? 4 : kind >> 1;
  const auto& table = (interpolation & kSmoothBit) ? ownpi_RemapSFunc : ownpi_RemapFunc;
  const ownpi_RemapKernelT<CoordOf<T>> entry = table[Row][column].template get<CoordOf<T>>();
  entry(pSrc, srcStep, pDst, dstStep, pxMap, xMapStep, pyMap, yMapStep, dstSize.width,
        dstSize.height, x0, y0, x1, y1, W - 1, H - 1);
  return zvqStatusOk;
}

// The destination word of a kernel: the first pixel, or the caller's plane array (only read).
template <class T>
void* destWord(T* p) {
  return p;
}
template <class T>
void* destWord(T* const* p) {
  return const_cast<T**>(p);
}

}  // namespace
}  // namespace ownpi

#define OWNPI_DEFINE_REMAP_FRONT(type, size, layout)                                           \
  ZvqStatusCode q4_zvqiRemap_##type##_##layout##R(OWNPI_REMAP_FRONT_PARAMS(type, layout)) {     \
    return ownpi::remapFront<ownpi::Elem_##type, ownpi::layout, kRemapRow_##type##_##layout>(   \
        pSrc, srcSize, srcStep, srcRoi, pxMap, xMapStep, pyMap, yMapStep,                       \
        ownpi::destWord(pDst), dstStep, dstRoiSize, interpolation);                             \
  }
OWNPI_REMAP_ROWS(OWNPI_DEFINE_REMAP_FRONT)
