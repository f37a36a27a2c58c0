// Source-point stepping shared by the warp row kernels: row starts accumulated from yStart,
// points accumulated along each span.
#pragma once

#include <cstddef>

#include "image/kernels/frame.h"
#include "image/warp/warp.h"

namespace ownpi::warp {

// Calls row(i, span, u, v) for every non-empty span, (u, v) being the source point of the
// span's first pixel; dst (a DestRow) moves on by dstStep after every row.
template <class DstRow, class RowFn>
inline void forEachSpan(DstRow& dst, int dstStep, int yStart, int yEnd, const ownpi_RowSpan* spans,
                        const ownpi_InverseCoeffs& A, RowFn&& row) {
  double rU = A.A01 * yStart + A.A02, rV = A.A11 * yStart + A.A12;
  for (int i = 0; i <= yEnd - yStart; ++i) {
    const ownpi_RowSpan s = spans[i];
    if (s.xRight >= s.xLeft) row(s, A.A00 * s.xLeft + rU, A.A10 * s.xLeft + rV);
    rU += A.A01;
    rV += A.A11;
    dst.advance(dstStep);
  }
}

}  // namespace ownpi::warp
