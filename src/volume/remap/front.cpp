// Volume remap implementations: argument checks, the one-plane hand-over, the clipped source
// box, the lowered interpolation code and the serial or plane-split run of the row driver.
#include <algorithm>

#include "image/remap/remap.h"
#include "volume/remap/remap.h"
#include "volume/remap/split.h"
#include "zvqcore.h"

namespace {

// Per-type facts for remap(). The primary template has no definition, so calling remap() with a
// fourth element type fails to compile.
template <class T>
struct Member;
template <>
struct Member<uint8_t> {
  static constexpr int shift = 0;
  // Points at slot 0 of the type's eight drivers, so it can be indexed with the interpolation code
  // itself.
  static constexpr const ownrRemapDriver<uint8_t>* row = ownrRemapInter.row8u;
  static constexpr auto onePlane = &q4_zvqiRemap_8u_C1R;
  static constexpr auto par = &q4_zvqrRemap_8u_C1PV_par;
};
template <>
struct Member<uint16_t> {
  static constexpr int shift = 1;
  static constexpr const ownrRemapDriver<uint16_t>* row = ownrRemapInter.row16u;
  static constexpr auto onePlane = &q4_zvqiRemap_16u_C1R;
  static constexpr auto par = &q4_zvqrRemap_16u_C1PV_par;
};
template <>
struct Member<float> {
  static constexpr int shift = 2;
  static constexpr const ownrRemapDriver<float>* row = ownrRemapInter.row32f;
  static constexpr auto onePlane = &q4_zvqiRemap_32f_C1R;
  static constexpr auto par = &q4_zvqrRemap_32f_C1PV_par;
};

// The first check that fails sets the status, so a null array is reported before a bad size. The
// clipping and the table lookup further down rely on these checks having passed. The plane
// pointers inside the arrays are not tested.
template <class T>
ZvqStatusCode remap(const T* const pSrc[], ZvqrVolumeSize srcVolume, int srcStep,
                    ZvqrVolumeBox srcVoi, const float* const pxMap[], const float* const pyMap[],
                    const float* const pzMap[], int mapStep, T* const pDst[], int dstStep,
                    ZvqrVolumeSize dstVolume, int interpolation) {
  if (!pSrc || !pDst) return zvqStatusNullPointer;
  if (!pxMap || !pyMap || !pzMap) return zvqStatusNullPointer;
  if (srcVolume.width <= 0 || srcVolume.height <= 0 || srcVolume.depth <= 0) return zvqStatusBadSize;
  if (!ownrBoxIsValid(srcVoi)) return zvqStatusBadSize;
  if (dstVolume.width <= 0 || dstVolume.height <= 0 || dstVolume.depth <= 0) return zvqStatusBadSize;
  if (!ownrKnownInterpolation(interpolation)) return zvqStatusBadInterpolation;

  // A single source plane leaves nothing to interpolate along z, so plane 0 of the arrays goes to
  // the 2D remap and pzMap is not read. srcStep is handed over as received, before the shift to
  // elements below.
  if (srcVolume.depth == 1)
    return Member<T>::onePlane(pSrc[0], {srcVolume.width, srcVolume.height}, srcStep,
                               {srcVoi.x, srcVoi.y, srcVoi.width, srcVoi.height}, pxMap[0],
                               mapStep, pyMap[0], mapStep, pDst[0], dstStep,
                               {dstVolume.width, dstVolume.height}, interpolation);

  ownrVoiBounds b;
  // With the box origin beyond the volume there is no sample to read, and the destination stays
  // untouched.
  if (!ownrClipVoi(srcVolume, srcVoi, &b)) return zvqStatusWarnVoiOutside;
  // The code is known to be valid here, and lowering returns linear, nearest or the code itself,
  // so the empty slots 0 and 3 are not reached.
  const ownrRemapDriver<T> driver =
      Member<T>::row[ownrLowerInterpolation(srcVolume, interpolation)];
  // Bytes to elements: a 16-bit source with a row step of 512 bytes gives 256. The other two steps
  // stay in bytes, as the drivers expect.
  const int step = srcStep >> Member<T>::shift;
  if (ownrSplitsPlanes(dstVolume.width, dstVolume.height, dstVolume.depth)) {
    Member<T>::par(pSrc, pDst, step, dstStep, pxMap, pyMap, pzMap, mapStep, b, dstVolume.width,
                   dstVolume.height, dstVolume.depth, driver);
    return zvqStatusOk;
  }
  driver(pSrc, pDst, step, dstStep, pxMap, pyMap, pzMap, mapStep, b.x0, b.y0, b.z0, b.x1, b.y1,
         b.z1, dstVolume.width, dstVolume.height, dstVolume.depth);
  return zvqStatusOk;
}

// Runs the serial driver on each share of planes. pDst and the three map arrays advance by first
// together, so that a destination plane still meets its own maps. pSrc does not move, because map
// values are coordinates in the whole source volume.
template <class T>
void remapPar(const T* const pSrc[], T* const pDst[], int srcStep, int dstStep,
              const float* const pxMap[], const float* const pyMap[], const float* const pzMap[],
              int mapStep, ownrVoiBounds b, int width, int height, int depth,
              ownrRemapDriver<T> driver) {
  zvqr::volume::splitPlanes(depth, [&](int first, int count) {
    driver(pSrc, pDst + first, srcStep, dstStep, pxMap + first, pyMap + first, pzMap + first,
           mapStep, b.x0, b.y0, b.z0, b.x1, b.y1, b.z1, width, height, count);
  });
}

}  // namespace

// A range test would not do: code 3 lies between valid codes and has a null driver slot.
bool ownrKnownInterpolation(int c) {
  return c == zvqInterNearest || c == zvqInterLinear || c == zvqInterCubicLagrange ||
         c == zvqInterCubicBSpline || c == zvqInterCatmullRom || c == zvqInterCubicBC;
}

bool ownrBoxIsValid(ZvqrVolumeBox b) {
  return b.x >= 0 && b.width > 0 && b.y >= 0 && b.height > 0 && b.z >= 0 && b.depth > 0;
}

bool ownrClipVoi(ZvqrVolumeSize srcVolume, ZvqrVolumeBox srcVoi, ownrVoiBounds* pBounds) {
  // On failure pBounds is left unwritten, so the caller must test the result first.
  if (srcVoi.x >= srcVolume.width || srcVoi.y >= srcVolume.height || srcVoi.z >= srcVolume.depth)
    return false;
  // Subtracting avoids the sum of origin and extent, which could overflow for a huge box. With a
  // volume width of 100, x = 90 and a box width of 20, w = min(20, 10) = 10 and the upper bound is
  // 99. The test above makes each difference at least 1, so no axis ends up empty.
  const int w = std::min(srcVoi.width, srcVolume.width - srcVoi.x);
  const int h = std::min(srcVoi.height, srcVolume.height - srcVoi.y);
  const int d = std::min(srcVoi.depth, srcVolume.depth - srcVoi.z);
  *pBounds = {srcVoi.x, srcVoi.y, srcVoi.z, srcVoi.x + w - 1, srcVoi.y + h - 1, srcVoi.z + d - 1};
  return true;
}

int ownrLowerInterpolation(ZvqrVolumeSize v, int interpolation) {
  const int side = std::min({v.width, v.height, v.depth});
  // Relies on the cubic codes being numerically at or above zvqInterCubicLagrange and the other
  // two below it. A 64 x 64 x 3 volume turns cubic into linear; a 1 x 64 x 64 volume goes on
  // through the next test to nearest.
  if (side < 4 && interpolation >= zvqInterCubicLagrange) interpolation = zvqInterLinear;
  if (side < 2) interpolation = zvqInterNearest;
  return interpolation;
}

// One extent below 16 is enough to keep the work on the calling thread: 15 x 512 x 512 runs
// serially.
bool ownrSplitsPlanes(int width, int height, int depth) {
  return width >= 16 && height >= 16 && depth >= 16 && ownGetNumThreads() > 1;
}

// A named, non-template function whose address Member can hold; srcStep is already in elements
// here.
void q4_zvqrRemap_8u_C1PV_par(const uint8_t* const pSrc[], uint8_t* const pDst[], int srcStep,
                              int dstStep, const float* const pxMap[], const float* const pyMap[],
                              const float* const pzMap[], int mapStep, ownrVoiBounds b,
                              int width, int height, int depth, ownrRemapDriver<uint8_t> driver) {
  remapPar(pSrc, pDst, srcStep, dstStep, pxMap, pyMap, pzMap, mapStep, b, width, height, depth,
           driver);
}
void q4_zvqrRemap_16u_C1PV_par(const uint16_t* const pSrc[], uint16_t* const pDst[], int srcStep,
                               int dstStep, const float* const pxMap[],
                               const float* const pyMap[], const float* const pzMap[],
                               int mapStep, ownrVoiBounds b, int width, int height, int depth,
                               ownrRemapDriver<uint16_t> driver) {
  remapPar(pSrc, pDst, srcStep, dstStep, pxMap, pyMap, pzMap, mapStep, b, width, height, depth,
           driver);
}
void q4_zvqrRemap_32f_C1PV_par(const float* const pSrc[], float* const pDst[], int srcStep,
                               int dstStep, const float* const pxMap[],
                               const float* const pyMap[], const float* const pzMap[],
                               int mapStep, ownrVoiBounds b, int width, int height, int depth,
                               ownrRemapDriver<float> driver) {
  remapPar(pSrc, pDst, srcStep, dstStep, pxMap, pyMap, pzMap, mapStep, b, width, height, depth,
           driver);
}

// T is deduced from pSrc and pDst. All three steps come in bytes.
ZvqStatusCode q4_zvqrRemap_8u_C1PV(const uint8_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                   int srcStep, ZvqrVolumeBox srcVoi, const float* const pxMap[],
                                   const float* const pyMap[], const float* const pzMap[],
                                   int mapStep, uint8_t* const pDst[], int dstStep,
                                   ZvqrVolumeSize dstVolume, int interpolation) {
  return remap(pSrc, srcVolume, srcStep, srcVoi, pxMap, pyMap, pzMap, mapStep, pDst, dstStep,
               dstVolume, interpolation);
}
ZvqStatusCode q4_zvqrRemap_16u_C1PV(const uint16_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                    int srcStep, ZvqrVolumeBox srcVoi, const float* const pxMap[],
                                    const float* const pyMap[], const float* const pzMap[],
                                    int mapStep, uint16_t* const pDst[], int dstStep,
                                    ZvqrVolumeSize dstVolume, int interpolation) {
  return remap(pSrc, srcVolume, srcStep, srcVoi, pxMap, pyMap, pzMap, mapStep, pDst, dstStep,
               dstVolume, interpolation);
}
ZvqStatusCode q4_zvqrRemap_32f_C1PV(const float* const pSrc[], ZvqrVolumeSize srcVolume,
                                    int srcStep, ZvqrVolumeBox srcVoi, const float* const pxMap[],
                                    const float* const pyMap[], const float* const pzMap[],
                                    int mapStep, float* const pDst[], int dstStep,
                                    ZvqrVolumeSize dstVolume, int interpolation) {
  return remap(pSrc, srcVolume, srcStep, srcVoi, pxMap, pyMap, pzMap, mapStep, pDst, dstStep,
               dstVolume, interpolation);
}
