// Volume affine warp implementations: the size query, argument and matrix checks, the
// one-plane hand-over, the inverse matrix and the serial or plane-split run of the row driver.
#include <climits>
#include <cmath>
#include <cstdint>

#include "image/warp/warp.h"
#include "volume/remap/split.h"
#include "volume/warp/warp.h"
#include "zvqcore.h"

namespace {

// A destination box must also end within the int32 range: its last index is formed in 32 bits.
bool dstBoxIsValid(ZvqrVolumeBox b) {
  // The sums are widened to 64 bits before adding, so a box that runs past the int32 range is seen
  // instead of wrapping. A box with x = 2147483647 and width 2 would end at 2147483648 and is
  // refused.
  return ownrBoxIsValid(b) && int64_t(b.x) + b.width - 1 <= INT_MAX &&
         int64_t(b.y) + b.height - 1 <= INT_MAX && int64_t(b.z) + b.depth - 1 <= INT_MAX;
}

// P approximately Q; a NaN product or quotient makes the pair differ.
bool nearlyEqual(double p, double q) {
  if (std::isnan(p) || std::isnan(q)) return false;
  // The difference is measured relative to p alone, so the order of the arguments matters
  // slightly. For p = 2 and q = 2 + 1e-10 the ratio is 5e-11 and the pair counts as equal. An
  // infinite p gives a NaN ratio and counts as different.
  if (std::fabs(p) > 1e-200) return std::fabs((p - q) / p) <= 1e-10;
  // With p practically zero a division would be meaningless, so q itself has to be near zero.
  return std::fabs(q) <= 1e-10;
}

// Ties an element type to its drivers and entry points, so that one template body serves three
// types. The primary template is only declared, so an element type without a specialization does
// not compile.
template <class T>
struct Member;
template <>
struct Member<uint8_t> {
  static constexpr int shift = 0;
  static constexpr const ownrWarpDriver<uint8_t>* row = ownrWarpAffineInter.row8u;
  static constexpr auto onePlane = &q4_zvqiWarpAffine_8u_C1R;
  static constexpr auto par = &q4_zvqrWarpAffine_8u_C1PV_par;
};
template <>
struct Member<uint16_t> {
  static constexpr int shift = 1;
  static constexpr const ownrWarpDriver<uint16_t>* row = ownrWarpAffineInter.row16u;
  static constexpr auto onePlane = &q4_zvqiWarpAffine_16u_C1R;
  static constexpr auto par = &q4_zvqrWarpAffine_16u_C1PV_par;
};
template <>
struct Member<float> {
  static constexpr int shift = 2;
  static constexpr const ownrWarpDriver<float>* row = ownrWarpAffineInter.row32f;
  static constexpr auto onePlane = &q4_zvqiWarpAffine_32f_C1R;
  static constexpr auto par = &q4_zvqrWarpAffine_32f_C1PV_par;
};

// Shared body of the three exported warps. The order of the checks decides which status is
// returned when several arguments are bad, and no destination voxel is written before all of them
// have passed.
template <class T>
ZvqStatusCode warp(const T* const pSrc[], ZvqrVolumeSize srcVolume, int srcStep,
                   ZvqrVolumeBox srcVoi, T* const pDst[], int dstStep, ZvqrVolumeBox dstVoi,
                   const double c[3][4], int interpolation) {
  if (!pSrc || !pDst) return zvqStatusNullPointer;
  if (!c) return zvqStatusNullPointer;
  if (srcVolume.width <= 0 || srcVolume.height <= 0 || srcVolume.depth <= 0) return zvqStatusBadSize;
  if (!ownrBoxIsValid(srcVoi)) return zvqStatusBadSize;
  if (!dstBoxIsValid(dstVoi)) return zvqStatusBadSize;
  if (!ownrWarpMatrixPasses(c)) return zvqStatusSingularTransform;
  if (!ownrKnownInterpolation(interpolation)) return zvqStatusBadInterpolation;

  // A single source plane goes to the 2D warp, which does its own work from here on: the clipping,
  // inversion and splitting below are skipped. The matrix has still been tested as a full 3D one,
  // and the z fields of both boxes are not passed on.
  if (srcVolume.depth == 1) {
    // Column 2 multiplies z, which is 0 for the only plane, so just columns 0, 1 and the shift in
    // column 3 remain.
    const ZvqiAffineCoeffs plane = {{c[0][0], c[0][1], c[0][3]}, {c[1][0], c[1][1], c[1][3]}};
    return Member<T>::onePlane(pSrc[0], {srcVolume.width, srcVolume.height}, srcStep,
                               {srcVoi.x, srcVoi.y, srcVoi.width, srcVoi.height}, pDst[0],
                               dstStep, {dstVoi.x, dstVoi.y, dstVoi.width, dstVoi.height}, &plane,
                               interpolation);
  }

  ownrVoiBounds b;
  // This comes before the inversion, so a box that misses the volume gives the warning even if the
  // determinant would be refused, and the destination stays untouched.
  if (!ownrClipVoi(srcVolume, srcVoi, &b)) return zvqStatusWarnVoiOutside;
  // The driver table is indexed with this lowered code, not with the caller's interpolation value.
  const int code = ownrLowerInterpolation(srcVolume, interpolation);
  ownrInverseMatrix inv;
  // A second singularity test is needed because the first one computes no determinant. With rows
  // {1,0,0}, {1,0,0}, {0,0,1} the first test passes, but the determinant is 0 and the call ends
  // here.
  if (q4_ownrGetInverseMatrix(c, &inv) != zvqStatusOk) return zvqStatusSingularTransform;
  const ownrWarpDriver<T> driver = Member<T>::row[code];
  // Only the source step changes from bytes to elements, for example 512 >> 1 = 256 for 16u. The
  // row driver adds the destination step to a byte pointer, so that one must stay in bytes.
  const int step = srcStep >> Member<T>::shift;
  if (ownrSplitsPlanes(dstVoi.width, dstVoi.height, dstVoi.depth)) {
    Member<T>::par(pSrc, pDst, step, dstStep, b, dstVoi, &inv, driver);
    return zvqStatusOk;
  }
  // The driver loops up to and including its last indices, hence the - 1 on each axis.
  driver(pSrc, pDst, step, dstStep, b.x0, b.y0, b.z0, b.x1, b.y1, b.z1, dstVoi.x, dstVoi.y,
         dstVoi.z, dstVoi.x + dstVoi.width - 1, dstVoi.y + dstVoi.height - 1,
         dstVoi.z + dstVoi.depth - 1, &inv);
  return zvqStatusOk;
}

// Thread t takes planes Z0 = z + first to Z0 + count - 1 (Z1 < Z0 for an empty share).
template <class T>
void warpPar(const T* const pSrc[], T* const pDst[], int srcStep, int dstStep, ownrVoiBounds b,
             ZvqrVolumeBox d, const ownrInverseMatrix* pM, ownrWarpDriver<T> driver) {
  // The callback captures locals by reference, so it must not outlive this call. For d.z = 10, a
  // share with first = 4 and count = 4 covers planes 14 to 17. Each share computes its starting
  // point directly from its own z0, while a serial run reaches that plane by repeated additions,
  // so the last bits of a coordinate may differ between the two.
  zvqr::volume::splitPlanes(d.depth, [&](int first, int count) {
    const int z0 = d.z + first;
    driver(pSrc, pDst, srcStep, dstStep, b.x0, b.y0, b.z0, b.x1, b.y1, b.z1, d.x, d.y, z0,
           d.x + d.width - 1, d.y + d.height - 1, z0 + count - 1, pM);
  });
}

}  // namespace

// A cheap screen that returns false for a matrix to be refused. Only rows 1 and 2 are compared:
// {0,1,2} and {0,2,4} give the products 4 and 4, 0 and 0, 0 and 0, so they count as proportional.
bool ownrWarpMatrixPasses(const double c[3][4]) {
  const auto tiny = [](double v) { return std::fabs(v) <= 1e-100; };  // NaN counts as large
  // All three diagonal entries must vanish for this refusal. It also covers a pure cyclic swap of
  // the axes, although its determinant is 1.
  if (tiny(c[0][0]) && tiny(c[1][1]) && tiny(c[2][2])) return false;
  // Rows 1 and 2 proportional: the first pair that differs ends the test.
  return !(nearlyEqual(c[1][1] * c[2][2], c[1][2] * c[2][1]) &&
           nearlyEqual(c[2][2] * c[1][0], c[1][2] * c[2][0]) &&
           nearlyEqual(c[2][1] * c[1][0], c[1][1] * c[2][0]));
}

// Inverts the forward matrix by cofactors over the determinant, giving the map from destination to
// source coordinates that the drivers step along. *pInverse is written only on success.
ZvqStatusCode q4_ownrGetInverseMatrix(const double c[3][4], ownrInverseMatrix* pInverse) {
  const double det = (c[0][0] * (c[1][1] * c[2][2] - c[2][1] * c[1][2]) -
                      c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0])) +
                     c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
  // The limit is absolute, so it depends on scale: a uniform scaling by 0.001 has determinant 1e-9
  // and passes, while one by 0.0001 has 1e-12 and is refused.
  if (det > -1e-10 && det < 1e-10) return zvqStatusSingularTransform;
  const double r = 1.0 / det;
  // Minors of columns 2 and 3, shared by the shift entries of the first two inverse rows. The
  // third row needs columns 1 and 3 and writes its minors out.
  const double t1 = c[1][2] * c[2][3] - c[2][2] * c[1][3];
  const double t2 = c[0][2] * c[1][3] - c[1][2] * c[0][3];
  const double t3 = c[0][2] * c[2][3] - c[2][2] * c[0][3];
  // Column 3 holds the negated inverse times the forward shift. For X = 2x + 6 with y and z
  // unchanged, r = 0.5 and t3 = -6, so the first row becomes {0.5, 0, 0, -3}, that is x = 0.5 X -
  // 3.
  const ownrInverseMatrix b = {{
      {(c[1][1] * c[2][2] - c[2][1] * c[1][2]) * r, -(c[0][1] * c[2][2] - c[2][1] * c[0][2]) * r,
       (c[0][1] * c[1][2] - c[1][1] * c[0][2]) * r, -(c[0][1] * t1 - c[1][1] * t3 + c[2][1] * t2) * r},
      {-(c[1][0] * c[2][2] - c[1][2] * c[2][0]) * r, (c[0][0] * c[2][2] - c[2][0] * c[0][2]) * r,
       -(c[0][0] * c[1][2] - c[1][0] * c[0][2]) * r, (c[0][0] * t1 - c[1][0] * t3 + c[2][0] * t2) * r},
      {(c[1][0] * c[2][1] - c[1][1] * c[2][0]) * r, -(c[0][0] * c[2][1] - c[2][0] * c[0][1]) * r,
       (c[0][0] * c[1][1] - c[1][0] * c[0][1]) * r,
       -(c[0][0] * (c[1][1] * c[2][3] - c[2][1] * c[1][3]) -
         c[1][0] * (c[0][1] * c[2][3] - c[2][1] * c[0][3]) +
         c[2][0] * (c[0][1] * c[1][3] - c[1][1] * c[0][3])) * r},
  }};
  // A NaN determinant passes the magnitude test; an inverse that is not finite maps nothing.
  for (const auto& row : b.m)
    for (double v : row)
      if (!std::isfinite(v)) return zvqStatusSingularTransform;
  *pInverse = b;
  return zvqStatusOk;
}

// The warp needs no work buffer, so every accepted query answers 0. On an error *pSize is left as
// it was.
ZvqStatusCode q4_zvqrWarpAffineGetBufSize(ZvqrVolumeBox srcVoi, ZvqrVolumeBox dstVoi, int nChannel,
                                          int interpolation, int* pSize) {
  if (!pSize) return zvqStatusNullPointer;
  if (!ownrBoxIsValid(srcVoi)) return zvqStatusBadSize;
  if (!dstBoxIsValid(dstVoi)) return zvqStatusBadSize;
  if (nChannel != 1) return zvqStatusBadChannelCount;
  if (!ownrKnownInterpolation(interpolation)) return zvqStatusBadInterpolation;
  *pSize = 0;
  return zvqStatusOk;
}

// The source step arrives here already in elements and the destination step in bytes, as warp
// passes them.
void q4_zvqrWarpAffine_8u_C1PV_par(const uint8_t* const pSrc[], uint8_t* const pDst[],
                                   int srcStep, int dstStep, ownrVoiBounds src, ZvqrVolumeBox dst,
                                   const ownrInverseMatrix* pM, ownrWarpDriver<uint8_t> driver) {
  warpPar(pSrc, pDst, srcStep, dstStep, src, dst, pM, driver);
}
void q4_zvqrWarpAffine_16u_C1PV_par(const uint16_t* const pSrc[], uint16_t* const pDst[],
                                    int srcStep, int dstStep, ownrVoiBounds src,
                                    ZvqrVolumeBox dst, const ownrInverseMatrix* pM,
                                    ownrWarpDriver<uint16_t> driver) {
  warpPar(pSrc, pDst, srcStep, dstStep, src, dst, pM, driver);
}
void q4_zvqrWarpAffine_32f_C1PV_par(const float* const pSrc[], float* const pDst[], int srcStep,
                                    int dstStep, ownrVoiBounds src, ZvqrVolumeBox dst,
                                    const ownrInverseMatrix* pM, ownrWarpDriver<float> driver) {
  warpPar(pSrc, pDst, srcStep, dstStep, src, dst, pM, driver);
}

// The trailing buffer pointer is unnamed and never read, in line with the size query's answer of
// 0.
ZvqStatusCode q4_zvqrWarpAffine_8u_C1PV(const uint8_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                        int srcStep, ZvqrVolumeBox srcVoi, uint8_t* const pDst[],
                                        int dstStep, ZvqrVolumeBox dstVoi,
                                        const double coeffs[3][4], int interpolation, uint8_t*) {
  return warp(pSrc, srcVolume, srcStep, srcVoi, pDst, dstStep, dstVoi, coeffs, interpolation);
}
ZvqStatusCode q4_zvqrWarpAffine_16u_C1PV(const uint16_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                         int srcStep, ZvqrVolumeBox srcVoi,
                                         uint16_t* const pDst[], int dstStep, ZvqrVolumeBox dstVoi,
                                         const double coeffs[3][4], int interpolation, uint8_t*) {
  return warp(pSrc, srcVolume, srcStep, srcVoi, pDst, dstStep, dstVoi, coeffs, interpolation);
}
// Both steps are in bytes at this level. The element type deduced from pSrc selects the Member
// specialization, and with it the driver table and the step conversion.
ZvqStatusCode q4_zvqrWarpAffine_32f_C1PV(const float* const pSrc[], ZvqrVolumeSize srcVolume,
                                         int srcStep, ZvqrVolumeBox srcVoi, float* const pDst[],
                                         int dstStep, ZvqrVolumeBox dstVoi,
                                         const double coeffs[3][4], int interpolation, uint8_t*) {
  return warp(pSrc, srcVolume, srcStep, srcVoi, pDst, dstStep, dstVoi, coeffs, interpolation);
}
