// Internal evaluation entry points with an explicit output stride, shared by the evaluation of
// bands 0 to L and the transforms (which keep each direction's values on a 32-byte boundary).
#pragma once

#include <cstddef>

#include "zvqr.h"

namespace zvqr_sh {

// Closed forms of bands 0 to L (L <= 15) at len > 0 directions; direction i at dst + i * stride.
void evalDirect(const float* x, const float* y, const float* z, int len, float* dst,
                ptrdiff_t stride, int L);
// Single-precision recurrence over tables A and B, same layout.
void evalRecurr(const float* pA, const float* pB, const float* x, const float* y, const float* z,
                int len, float* dst, ptrdiff_t stride, int L);
// By the kind of a state that holds zvqrSHDirect or zvqrSHRecurr.
void evalByState(const ZvqrSHContext* state, const float* x, const float* y, const float* z,
                 int len, float* dst, ptrdiff_t stride, int L);

}  // namespace zvqr_sh
