// Plain per-pixel reference of the Lanczos-3 row kernels (plain and smooth-edge) and of the
// per-point helpers, written from their formulas: the weight function in long double, the table
// path in single precision operation by operation.
#pragma once

#include <vector>

#include "reference/image_cubic_ref.h"

namespace zref {

// sinc(d) sinc(d / 3) for -3 < d < 3, else 0; the second factor at q given separately (the
// float helpers round d / 3 to single first).
long double refL3(long double d);
long double refL3q(long double d, long double q);

// The sampled weight L3(k / 100) rounded to single, 0 at the integer distances and past 300.
float refTblL3(int k);

// Which accumulation order the table path follows (see refL3Row).
enum class L3Order { First, Second };

// One point through the helper formula, before the store: taps (cols[j], rows[r]) of channel c,
// distances d + j in single precision (or double when `doubleDist`), weights normalised in
// long double.
template <class T>
long double refL3Point(const RefImage<T>& src, int c, const long cols[6], const long rows[6],
                       double dx, double dy, bool doubleDist);

// The helper's store rule applied to v.
template <class T>
T refL3Store(long double v);

// A row through the plain or smooth-edge kernel. Border points are logged loose (exact: the
// long-double value); interior and band points exact, in the order given (nullptr: the layout's
// own, first for one channel and planar, second otherwise).
template <class T>
std::vector<RefWrite> refL3Row(bool smooth, const L3Order* order, const RefImage<T>& src,
                               const RefDest<T>& dst, const float* xm, const float* ym, int width,
                               int x0, int y0, int x1, int y1, int xLast, int yLast);

}  // namespace zref
