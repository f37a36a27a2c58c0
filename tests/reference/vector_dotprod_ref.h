// Plain models of the float32 dot product's summation orders, and a double-precision reference.
#pragma once

namespace ref {

// Fewer than 16 elements: running sums over even and odd positions, a last odd product to the
// odd sum, result odd + even.
float dotShortOrder(const float* a, const float* b, int n);

// 16 or more elements, both arrays 16-byte aligned: element e of each 16-block into lane e % 4 of
// accumulator e / 4, the rest pairwise into lanes 0/1 of accumulator 0 (a last one into lane 0),
// then (acc0 + acc1) + (acc2 + acc3) and lanes (1 + 3) + (0 + 2).
float dotBlockedOrder(const float* a, const float* b, int n);

// 16 or more elements with an array off a 4-byte boundary: every element pairwise into lanes 0/1
// of accumulator 0, then the same combination as the blocked order.
float dotPairwiseOrder(const float* a, const float* b, int n);

// The exact products summed in double, and the sum of their magnitudes (for an error bound).
double dotDouble(const float* a, const float* b, int n, double* absSum);

}  // namespace ref
