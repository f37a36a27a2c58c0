// Volume filter front end: argument checks, buffer size and the split of destination planes
// across an OpenMP team.
#include <omp.h>

#include <cstdint>

#include "volume/filter/filter.h"
#include "zvqcore.h"

namespace {

// The plane split: the master reads the granted team size and the buffer size, and after the
// barrier thread t filters `per` planes from plane t * per (the last thread also the rest)
// with its share of the buffer.
ZvqStatusCode q4_zvqrFilter_16s_C1PV_par(const int16_t* const pSrc[], int srcStep,
                                         int16_t* const pDst[], int dstStep,
                                         const ZvqrVolumeSize& dstVolume, const int* pKernel,
                                         const ZvqrVolumeSize& kernelVolume,
                                         const ZvqrAnchor& anchor, int divisor,
                                         uint8_t* pBuffer) {
  const int requested = ownGetNumThreads();
  int n = 1, per = 0, rem = 0, size = 0;
  ZvqStatusCode status = zvqStatusOk;
#pragma omp parallel num_threads(requested)
  {
#pragma omp master
    {
      n = omp_get_num_threads();
      per = dstVolume.depth / n;
      rem = dstVolume.depth % n;
      status = q4_zvqrFilterGetBufSize(dstVolume, kernelVolume, 1, &size);
    }
#pragma omp barrier
    // A size that does not fit int32 fails in the master; then no thread writes anything.
    if (status == zvqStatusOk) {
      const int t = omp_get_thread_num();
      const ptrdiff_t first = ptrdiff_t(t) * per;
      const int depth = per + (t == n - 1 ? rem : 0);
      q4_ownrFilter_16s_C1PV(pSrc + first, srcStep >> 1, pDst + first, dstStep >> 1,
                             dstVolume.width, dstVolume.height, depth, pKernel,
                             kernelVolume.width, kernelVolume.height, kernelVolume.depth,
                             anchor.x, anchor.y, anchor.z, divisor,
                             pBuffer + int64_t(t) * size / n);
    }
  }
  return status;
}

}  // namespace

ZvqStatusCode q4_zvqrFilterGetBufSize(ZvqrVolumeSize dstVolume, ZvqrVolumeSize kernelVolume,
                                      int nChannels, int* pSize) {
  if (!pSize) return zvqStatusNullPointer;
  if (dstVolume.width <= 0 || dstVolume.height <= 0 || dstVolume.depth <= 0) return zvqStatusBadSize;
  if (kernelVolume.width <= 0 || kernelVolume.height <= 0 || kernelVolume.depth <= 0)
    return zvqStatusBadSize;
  if (nChannels != 1) return zvqStatusBadChannelCount;
  // One share: prepared taps, an accumulator row rounded up to 16 entries, 64 bytes of slack;
  // formed in 64 bits, and refused when the team's total does not fit a positive int32.
  int64_t taps = 0, share = 0, total = 0;
  const int64_t row = ((int64_t(kernelVolume.width) + 1) & ~int64_t(1)) * 16;
  const int64_t accum = ((int64_t(dstVolume.width) * nChannels + 15) & ~int64_t(15)) * 4;
  if (__builtin_mul_overflow(row, int64_t(kernelVolume.height), &taps) ||
      __builtin_mul_overflow(taps, int64_t(kernelVolume.depth), &taps) ||
      __builtin_add_overflow(taps, accum + 64, &share) ||
      __builtin_mul_overflow(share, int64_t(ownGetNumThreads()), &total) ||
      total > INT32_MAX)
    return zvqStatusBadSize;
  *pSize = static_cast<int>(total);
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrFilter_16s_C1PV(const int16_t* const pSrc[], int srcStep,
                                     int16_t* const pDst[], int dstStep, ZvqrVolumeSize dstVolume,
                                     const int* pKernel, ZvqrVolumeSize kernelVolume,
                                     ZvqrAnchor anchor, int divisor, uint8_t* pBuffer) {
  if (!pSrc) return zvqStatusNullPointer;
  if (!pDst) return zvqStatusNullPointer;
  if (!pKernel) return zvqStatusNullPointer;
  if (!pBuffer) return zvqStatusNullPointer;
  if (dstVolume.width <= 0 || dstVolume.height <= 0 || dstVolume.depth <= 0) return zvqStatusBadSize;
  if (kernelVolume.width <= 0 || kernelVolume.height <= 0 || kernelVolume.depth <= 0)
    return zvqStatusBadSize;
  if (divisor == 0) return zvqStatusBadSize;

  if (dstVolume.width >= 16 && dstVolume.height >= 16 && dstVolume.depth >= 16 &&
      ownGetNumThreads() > 1)
    return q4_zvqrFilter_16s_C1PV_par(pSrc, srcStep, pDst, dstStep, dstVolume, pKernel,
                                      kernelVolume, anchor, divisor, pBuffer);
  q4_ownrFilter_16s_C1PV(pSrc, srcStep >> 1, pDst, dstStep >> 1, dstVolume.width,
                         dstVolume.height, dstVolume.depth, pKernel, kernelVolume.width,
                         kernelVolume.height, kernelVolume.depth, anchor.x, anchor.y, anchor.z,
                         divisor, pBuffer);
  return zvqStatusOk;
}
