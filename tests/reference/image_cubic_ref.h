// Plain per-pixel reference of the cubic (Lagrange) and Catmull-Rom row kernels, plain and
// smooth-edge, written from their formulas: runtime layout, one point at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zref {

enum class CubicKind {
  Lagrange,      // float path, generic weight form (16u, 16s, 64f plain; every smooth kernel)
  LagrangeCoef,  // float path, coefficient weight form (the 32f plain kernels)
  LagrangeQ14,   // 8u fixed point
  CatmullRom,
};

// Source and destination seen as channel planes: channel c of pixel (col, row) is element
// col * pixStep of row `row` (srcStep bytes apart) from chan[c].
template <class T>
struct RefImage {
  const T* chan[4];
  int pixStep;
  ptrdiff_t srcStep;
  int nCh;
  bool planar;  // the planar layouts convert the band by truncation
  double at(int c, long col, long row) const;
};

template <class T>
struct RefDest {
  T* chan[4];
  int pixStep;
};

// One element written by the reference: its value before conversion and whether the kernel may
// group the sums differently (so may differ by a unit at a tie, or in the last bits).
struct RefWrite {
  int i, c;
  double exact;
  bool loose;
};

// Coordinates are float for every type but double (double).
template <class T, class Coord>
std::vector<RefWrite> refCubicRow(CubicKind kind, bool smooth, const RefImage<T>& src,
                                  const RefDest<T>& dst, const Coord* xm, const Coord* ym,
                                  int width, int x0, int y0, int x1, int y1, int xLast, int yLast);

// Q14 table entry k computed with exact fractions: {first, second}.
void refCubicQ14(int k, int out[2]);

// Catmull-Rom border helper of one point, in double over explicit tap columns and rows.
// planeOrder: rows combined in order (the planar helper) instead of 3, 0, 1, 2.
template <class T, class F>
T refCRBorder(const RefImage<T>& src, int c, const int cols[4], const int rows[4], F fx, F fy,
              bool planeOrder, double* exact = nullptr);

}  // namespace zref
