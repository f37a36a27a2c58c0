// Internal one-dimensional vector helpers: allocation over the core layer, copy, zero and value
// fill, multiply by a constant, add, dot product and ascending sort. Not exported.
#pragma once

#include <cstdint>

#include "zvqr.h"

// ---- allocation (over zvqMalloc / zvqFree) ----

// Block of len bytes from the core allocator; null when len <= 0 or the allocation fails.
uint8_t* q4_zvqsMalloc_8u(int len);
// Block of len int32 elements; null when len <= 0, the byte count exceeds INT32_MAX, or on failure.
int* q4_zvqsMalloc_32s(int len);
// Block of len int64 elements; null when len <= 0, the byte count exceeds INT32_MAX, or on failure.
int64_t* q4_zvqsMalloc_64s(int len);
// Gives a block of the allocators back to the core layer; no test of the pointer.
void q4_zvqsFree(void* ptr);

// ---- copy (source and destination must not overlap) ----

// Copies len bytes: vector kernel below 32 KiB, string move from 32 KiB.
ZvqStatusCode q4_zvqsCopy_8u(const uint8_t* pSrc, uint8_t* pDst, int len);
// Copies len floats (in chunks when len * 4 does not fit int32).
ZvqStatusCode q4_zvqsCopy_32f(const float* pSrc, float* pDst, int len);
// Copies len int32 elements (in chunks when len * 4 does not fit int32).
ZvqStatusCode q4_zvqsCopy_32s(const int* pSrc, int* pDst, int len);

// ---- zero fill ----

// Sets len int16 elements to 0.
ZvqStatusCode q4_zvqsZero_16s(int16_t* pDst, int len);
// Sets len floats to +0.0.
ZvqStatusCode q4_zvqsZero_32f(float* pDst, int len);

// ---- byte kernels: no tests, the count must be above 0; they return pDst ----

// Zeroes len bytes; non-temporal stores above 2 MiB and above the largest cache.
void* q4_ownsZero_8u(void* pDst, int len);
// Zeroes len bytes with ordinary stores.
void* q4_ownsZero_8u_Q4(void* pDst, int len);
// Copies len bytes with vector loads and stores.
void* q4_ownsCopy_8u_Q4(const void* pSrc, void* pDst, int len);
// Copies len bytes with the processor's string move (the vector kernel where that move is slow).
void* q4_ownsCopy_8u_repQ4(const void* pSrc, void* pDst, int len);

// Fill len elements with val (len > 0); the block structure of q4_ownsZero_8u_Q4.
void q4_ownsSet_8u_Q4(uint8_t val, void* pDst, int len);
void q4_ownsSet_16u_Q4(uint16_t val, void* pDst, int len);
void q4_ownsSet_32s_Q4(int val, void* pDst, int len);

// ---- arithmetic ----

// pDst[i] = val * pSrc[i]; val == 1 copies, val == 0 (either sign) writes +0.0.
ZvqStatusCode q4_zvqsMulC_32f(const float* pSrc, float val, float* pDst, int len);
// pSrcDst[i] = val * pSrcDst[i]; val == 1 leaves the array alone, val == 0 writes +0.0.
ZvqStatusCode q4_zvqsMulC_32f_I(float val, float* pSrcDst, int len);
// pSrcDst[i] = pSrc[i] + pSrcDst[i].
ZvqStatusCode q4_zvqsAdd_32f_I(const float* pSrc, float* pSrcDst, int len);
// *pResult = sum of pSrc1[i] * pSrc2[i] in float32, grouped by length and alignment.
ZvqStatusCode q4_zvqsDotProd_32f(const float* pSrc1, const float* pSrc2, int len, float* pResult);
// Dot-product kernel of q4_zvqsDotProd_32f: no tests, len > 0.
void q4_DotProd_32f(const float* pSrc1, const float* pSrc2, int len, float* pResult);
// Sorts len floats ascending in place (median-of-three quicksort, selection below 10).
ZvqStatusCode q4_zvqsSortAscend_32f_I(float* pSrcDst, int len);
