// Volume filter: 3D convolution of a 16-bit signed volume (plane-pointer layout) with an int32
// kernel, an anchor and a divisor; its work-buffer size and the plane split across threads.
//
// Conventions shared by the routines below:
// - Steps are in elements; every address is formed in ptrdiff_t (planes, rows and columns may
//   be negative relative to the arrays given).
// - Kernel rows are used reversed: prepared row q = k' * kH + j' is kernel row kH - 1 - j' of
//   kernel plane kD - 1 - k', its taps t_i = tap (kW - 1 - i) of that row.
// - A pair vector is 8 int16: the tap pair (a, b) four times over; a prepared row is
//   ((kW + 1) & ~1) / 2 pair vectors, an odd row ending in (t_last, 0).
// - Nothing here but the two exports tests its arguments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zvqr.h"

// ---- exports ----

ZvqStatusCode q4_zvqrFilterGetBufSize(ZvqrVolumeSize dstVolume, ZvqrVolumeSize kernelVolume,
                                      int nChannels, int* pSize);
ZvqStatusCode q4_zvqrFilter_16s_C1PV(const int16_t* const pSrc[], int srcStep,
                                     int16_t* const pDst[], int dstStep, ZvqrVolumeSize dstVolume,
                                     const int* pKernel, ZvqrVolumeSize kernelVolume,
                                     ZvqrAnchor anchor, int divisor, uint8_t* pBuffer);

// ---- core ----

// How the sums are divided: 0 not at all, 1 by a shift of n with half-to-even rounding,
// 2 by scaling with the single-precision reciprocal.
struct FilterDivisorMode {
  int mode;
  int shift;     // n (mode 1), else 0
  int rounding;  // 2^(n-1) (mode 1), else 0
  float scale;   // 1.0 in modes 0 and 1, the reciprocal in mode 2
  float divisor; // the divisor in single precision
};

// The mode record of a non-zero divisor.
FilterDivisorMode q4_ownrFilterDivisorMode(int divisor);

// Filters W x H x D destination samples; steps in elements, buffer one thread's share.
void q4_ownrFilter_16s_C1PV(const int16_t* const pSrc[], int srcStep, int16_t* const pDst[],
                            int dstStep, int W, int H, int D, const int* pKernel, int kW, int kH,
                            int kD, int ax, int ay, int az, int divisor, uint8_t* pBuffer);

// An exact 64-bit sum divided under the mode: saturated, shifted half to even, or divided in
// double precision and rounded half to even.
int16_t q4_ownScaleSaturate_64s16s(const FilterDivisorMode& mode, int64_t sum);

// dst[i] = round half to even of scale * row[i] (single precision), clamped to int16.
void q4_ownrMullConvertNR_32f16s(const float* pRow, int16_t* pDst, int len, float scale);

// ---- fast 16-bit paths ----

// Tap preparation from the kernel's last tap backwards; 1 on success, 0 at the first tap
// outside -32767 ... 32766 (rows prepared before it stay written).
int q4_ownPrepareTaps3x3x3_32s16s(const int* pLastTap, int16_t* pBlock0, int16_t* pBlock1,
                                  int16_t* pBlock2);
int q4_ownPrepareTaps5x5x5_32s16s(const int* pLastTap, int16_t* pBlock0, int16_t* pBlock1,
                                  int16_t* pBlock2, int16_t* pBlock3, int16_t* pBlock4);
int q4_ownPrepareTaps_32s16s(const int* pLastTap, int kW, int kH, int kD, int16_t* pDst);

// acc[x] = 32-bit sum over 3 reversed planes (row pointers s0..s2, rows p + m * step) of
// 3 rows of 3 taps, x = 0 ... len - 1. Row pointers address the first needed sample.
void q4_ownpr_Filter3x3x3_16s(const int16_t* pSrc0, const int16_t* pSrc1, const int16_t* pSrc2,
                              ptrdiff_t srcStep, int* pAcc, const int16_t* pTaps0,
                              const int16_t* pTaps1, const int16_t* pTaps2, int len);
// The same over 5 planes, 5 rows, 5 taps.
void q4_ownpr_Filter5x5x5_16s(const int16_t* const pSrc[5], ptrdiff_t srcStep, int* pAcc,
                              const int16_t* const pTaps[5], int len);
// One prepared row over one source row: acc[x] = P (first == 0) or acc[x] += P.
void q4_ownpr_Filter_16s(const int16_t* pSrc, int* pAcc, const int16_t* pTaps, int len, int kW,
                         int first);

// Accumulator row to int16: shift != 0 divides by 2^shift half to even, scale 1.0 saturates,
// else a * scale in single precision rounded to nearest even; saturated in every case.
void q4_ownpr_Convert_32s16s(const int* pAcc, int16_t* pDst, float scale, int shift, int len);
