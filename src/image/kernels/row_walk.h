// The per-pixel walks of a row kernel around a kind's point function: the plain walk with the
// region test, the smooth-edge walk with the band in front, the row kernels of a kind built on
// them, and the definition of named kernels.
#pragma once

#include <cstddef>

#include "image/kernels/frame.h"
#include "image/kernels/kernels.h"

namespace ownpi {

// point(i, x, y) for the accepted points i = start .. width - 1.
template <class Coord, class Point>
inline void walkClip(const Coord* xm, const Coord* ym, int start, int width,
                     const Region<Coord>& region, Point&& point) {
  for (int i = start; i < width; ++i) {
    const Coord x = xm[i], y = ym[i];
    if (region.contains(x, y)) point(i, x, y);
  }
}

// Band test first: points of the region go to point(i, x, y), band points are blended with one
// pixel of the region, the others are left alone.
template <class T, class L, class Point>
inline void walkSmooth(const Source<T, L>& src, const DestRow<T, L>& dst, const CoordOf<T>* xm,
                       const CoordOf<T>* ym, int start, int width, const Band<CoordOf<T>>& band,
                       Point&& point) {
  for (int i = start; i < width; ++i) {
    const CoordOf<T> x = xm[i], y = ym[i];
    if (!band.outer.contains(x, y)) continue;
    if (band.inner.contains(x, y))
      point(i, x, y);
    else
      blendPixel(src, dst, i, band.locate(x, y));
  }
}

// Row kernels of a kind: Kind::point<T, L>(src, dst, i, x, y, xLast, yLast) computes one point of
// the region; where Kind::kBlocks<T, L>, Kind::blocks<T>(src, dst, xm, ym, width, region, band,
// xLast, yLast) first runs the row in blocks and returns where the point walk goes on.
template <class Kind, class T, class L>
void rowClipOf(const void* pSrc, int srcStep, void* pDst, const CoordOf<T>* xm,
               const CoordOf<T>* ym, int width, int x0, int y0, int x1, int y1, int xLast,
               int yLast) {
  if (width <= 0) return;
  const Source<T, L> src(pSrc, srcStep);
  const DestRow<T, L> dst(pDst);
  const Region<CoordOf<T>> region(x0, y0, x1, y1);
  int start = 0;
  if constexpr (Kind::template kBlocks<T, L>)
    start = Kind::template blocks<T>(src, dst, xm, ym, width, region, nullptr, xLast, yLast);
  walkClip(xm, ym, start, width, region, [&](int i, CoordOf<T> x, CoordOf<T> y) {
    Kind::template point<T, L>(src, dst, i, x, y, xLast, yLast);
  });
}

template <class Kind, class T, class L>
void rowSmoothOf(const void* pSrc, int srcStep, void* pDst, const CoordOf<T>* xm,
                 const CoordOf<T>* ym, int width, int x0, int y0, int x1, int y1, int xLast,
                 int yLast) {
  if (width <= 0) return;
  const Source<T, L> src(pSrc, srcStep);
  const DestRow<T, L> dst(pDst);
  const Band<CoordOf<T>> band(x0, y0, x1, y1);
  int start = 0;
  if constexpr (Kind::template kBlocks<T, L>)
    start = Kind::template blocks<T>(src, dst, xm, ym, width, band.inner, &band, xLast, yLast);
  walkSmooth(src, dst, xm, ym, start, width, band, [&](int i, CoordOf<T> x, CoordOf<T> y) {
    Kind::template point<T, L>(src, dst, i, x, y, xLast, yLast);
  });
}

}  // namespace ownpi

// Defines q4_ownpi_<stem>_<kind>_<type>_<layout> as walk<element, layout>(the twelve words).
#define OWNPI_DEFINE_ROW_KERNEL(stem, kind, type, layout, walk)       \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_ROW_PARAMS(type)) { \
    ownpi::walk<ownpi::Elem_##type, ownpi::layout>(OWNPI_ROW_ARGS);   \
  }
// The plain and smooth-edge kernels of a kind whose source file defines ownpi::rowClip and
// ownpi::rowSmooth (usually rowClipOf and rowSmoothOf of its kind).
#define OWNPI_DEFINE_CLIP(stem, kind, type, layout) \
  OWNPI_DEFINE_ROW_KERNEL(stem, kind, type, layout, rowClip)
#define OWNPI_DEFINE_SMOOTH(stem, kind, type, layout) \
  OWNPI_DEFINE_ROW_KERNEL(stem, kind, type, layout, rowSmooth)
