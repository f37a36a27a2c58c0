// Lanczos-3 row kernels, plain and smooth-edge; the tap indices and per-point helpers.
#include "image/kernels/lanczos.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "image/kernels/border.h"
#include "image/kernels/cubic.h"
#include "image/kernels/cubic_simd.h"
#include "image/kernels/frame.h"
#include "image/kernels/kernels.h"
#include "image/kernels/row_walk.h"

using namespace ownpi;

// ---- tap indices --------------------------------------------------------------------------------

void q4_setIndexL3(double v, int32_t n, int32_t idx[6]) {
  // The 1e-7 lifts a coordinate that rounding left just under an integer: 4.99999995 gives base 5,
  // not 4. The cast truncates towards zero, so v = -0.5 gives base 0.
  const double t = v + 1e-7;
  // beyond int32 (or NaN) the base only has to keep the taps inside the image
  const int64_t b = t > -2147483648.0 && t < 2147483648.0 ? int64_t(int32_t(t))
                                                         : (t > 0 ? int64_t(1) << 31 : 0);
  // The base is 64 bits wide, so adding the tap numbers to 2^31 cannot overflow. With v = 7.3 and
  // n = 9 the base is 7, the raw taps are 5 .. 10 and the clamped ones 5, 6, 7, 8, 8, 8.
  clampTaps<6>(b, -2, n, idx);
}

// ---- per-point helpers --------------------------------------------------------------------------

namespace {

inline double sincOf(double a) { return a == 0.0 ? 1.0 : std::sin(a) / a; }

// L3(d) with the sine; float distances take d / 3 in single precision.
template <class D>
inline double l3Weight(D d) {
  // Written as a negated range test so that a NaN distance also gives 0. In l3Weights six such
  // zeros sum to 0, and the division then turns the weights back into NaN.
  if (!(d > D(-3) && d < D(3))) return 0.0;
  const double q = double(D(d / D(3)));
  return sincOf(kPi * double(d)) * sincOf(kPi * q);
}

// The six weights at d0 + j, divided by their sum.
template <class D>
inline void l3Weights(D d0, double w[6]) {
  // d4 restarts from d0 instead of continuing from d3. In float each addition rounds, so writing
  // all six as d0 + j can change the last bits of the weights.
  const D d1 = d0 + D(1), d2 = d1 + D(1), d3 = d2 + D(1), d4 = d0 + D(4), d5 = d4 + D(1);
  const D d[6] = {d0, d1, d2, d3, d4, d5};
  double s = 0.0;
  for (int j = 0; j < 6; ++j) {
    w[j] = l3Weight(d[j]);
    s += w[j];
  }
  // The six samples do not sum to exactly 1 by themselves. Dividing by the sum keeps a constant
  // image area constant, up to rounding.
  for (int j = 0; j < 6; ++j) w[j] /= s;
}

// Window positions: tap rows in bytes and tap columns in elements from the corner.
struct L3Taps {
  ptrdiff_t row[6], col[6];
};

// Taps of a window lying wholly inside the image: rows srcStep bytes apart, columns one pixel
// stride apart.
inline L3Taps contiguousTaps(ptrdiff_t srcStep, ptrdiff_t stride) {
  L3Taps t;
  for (int k = 0; k < 6; ++k) t.row[k] = k * srcStep, t.col[k] = k * stride;
  return t;
}

// Turns the two offset forms into distances from the corner: yo[k] is relative to the previous row
// and is accumulated, xo[k] is relative to column 0 and is used directly. Rows 5, 6, 7, 8, 8, 8
// arrive as yo[1..5] = 1, 1, 1, 0, 0 and become 0, 1, 2, 3, 3, 3 times srcStep. Element 0 of
// either array is no step and is not read here.
inline L3Taps offsetTaps(ptrdiff_t srcStep, ptrdiff_t stride, const int32_t xo[6],
                         const int32_t yo[6]) {
  L3Taps t;
  t.row[0] = t.col[0] = 0;
  for (int k = 1; k < 6; ++k) {
    t.row[k] = t.row[k - 1] + ptrdiff_t(yo[k]) * srcStep;
    t.col[k] = ptrdiff_t(xo[k]) * stride;
  }
  return t;
}

// Rows first, then the column of row values.
template <class T>
inline double l3Window(const T* corner, const L3Taps& t, const double wx[6], const double wy[6]) {
  // Clamped taps may repeat a row or column. The repeated sample is then simply weighted again, so
  // the weights still cover all six positions.
  double v = 0.0;
  for (int r = 0; r < 6; ++r) {
    const T* p = byteOffset(corner, t.row[r]);
    double s = 0.0;
    for (int j = 0; j < 6; ++j) s += wx[j] * double(p[t.col[j]]);
    v += wy[r] * s;
  }
  return v;
}

// `back`: bytes from one channel's corner to the next one's, beyond the one element.
template <class T, class D>
void l3Pixel(const T* corner, const L3Taps& t, ptrdiff_t back, T* dst, int nChannels, D dx, D dy) {
  // The weights depend only on the distances, so they are computed once and shared by all
  // channels; the sines are the costly part.
  double wx[6], wy[6];
  l3Weights(dx, wx);
  l3Weights(dy, wy);
  for (int c = 0; c < nChannels; ++c) {
    dst[c] = borderStore<T>(l3Window(corner, t, wx, wy));
    // Channels are interleaved, so the next channel's corner is one element on, plus back. With
    // back = 0 the same tap offsets serve each channel.
    corner = byteOffset(corner + 1, back);
  }
}

// Planar counterpart of l3Pixel: one set of weights and taps for all planes. srcOffset is applied
// to each plane through byteOffset, while dstOffset indexes elements.
template <class T, class D>
void l3Plane(const T* const planes[], int srcOffset, const L3Taps& t, T* const dst[],
             int dstOffset, int nPlanes, D dx, D dy) {
  double wx[6], wy[6];
  l3Weights(dx, wx);
  l3Weights(dy, wy);
  for (int p = 0; p < nPlanes; ++p)
    dst[p][dstOffset] = borderStore<T>(l3Window(byteOffset(planes[p], srcOffset), t, wx, wy));
}

// PixelB walks down the taps' rows and back up by yOff[0] rows before the next channel.
template <class T, class D>
void l3PixelB(const T* corner, int srcStep, int pixelStride, T* dst, int nChannels, D dx, D dy,
              const int32_t xo[6], const int32_t yo[6]) {
  const L3Taps t = offsetTaps(srcStep, pixelStride, xo, yo);
  // yo[0] holds row 5 minus row 0, the same total that row[5] has accumulated, so back comes out
  // as 0 for consistent offsets. For rows 5, 6, 7, 8, 8, 8 both are 3 rows.
  l3Pixel(corner, t, t.row[5] - ptrdiff_t(yo[0]) * srcStep, dst, nChannels, dx, dy);
}

template <class T, class D>
void l3PlaneB(const T* const planes[], int srcStep, int srcOffset, T* const dst[], int dstOffset,
              int nPlanes, D dx, D dy, const int32_t xo[6], const int32_t yo[6]) {
  // A plane holds one channel, so the column stride is 1 element.
  l3Plane(planes, srcOffset, offsetTaps(srcStep, 1, xo, yo), dst, dstOffset, nPlanes, dx, dy);
}

}  // namespace

// Wraps the templates in plain functions with one name per type token. The parameter lists have to
// match OWNPI_DECLARE_L3_HELPERS in lanczos.h, or the declared functions stay undefined.
#define OWNPI_DEFINE_L3_HELPERS(ts, T, D)                                                        \
  void q4_ownpi_dInterPoint_L3_PixelB_##ts(const T* pCorner, int srcStep, int pixelStride,       \
                                           T* pDstPixel, int nChannels, D dx, D dy,              \
                                           const int32_t xOff[6], const int32_t yOff[6]) {       \
    l3PixelB(pCorner, srcStep, pixelStride, pDstPixel, nChannels, dx, dy, xOff, yOff);           \
  }                                                                                              \
  void q4_ownpi_dInterPoint_L3_PlaneB_##ts(const T* const pSrcPlanes[], int srcStep,             \
                                           int srcOffset, T* const pDstPlanes[], int dstOffset,  \
                                           int nPlanes, D dx, D dy, const int32_t xOff[6],       \
                                           const int32_t yOff[6]) {                              \
    l3PlaneB(pSrcPlanes, srcStep, srcOffset, pDstPlanes, dstOffset, nPlanes, dx, dy, xOff, yOff); \
  }

OWNPI_L3_HELPER_TYPES(OWNPI_DEFINE_L3_HELPERS)

void q4_ownpi_dInterPoint_L3_Pixel_64f(const double* pCorner, int srcStep, int pixelStride,
                                       double* pDstPixel, int nChannels, double dx, double dy) {
  // back is 0 because the window is measured from the corner and the next channel lies one element
  // further.
  l3Pixel(pCorner, contiguousTaps(srcStep, pixelStride), 0, pDstPixel, nChannels, dx, dy);
}

void q4_ownpi_dInterPoint_L3_Plane_64f(const double* const pSrcPlanes[], int srcStep,
                                       int srcOffset, double* const pDstPlanes[], int dstOffset,
                                       int nPlanes, double dx, double dy) {
  l3Plane(pSrcPlanes, srcOffset, contiguousTaps(srcStep, 1), pDstPlanes, dstOffset, nPlanes, dx,
          dy);
}

// ---- row kernels --------------------------------------------------------------------------------

namespace ownpi {
namespace {

// Table weight at distance d: a = min(|d|, 3), s = 100 a, k = trunc(s), T[k] + t (T[k+1] - T[k]).
inline float l3Lookup(float d) {
  float a = std::fabs(d);
  // Distances of 3 and more, and NaN, which fails the comparison, become 3. That bounds k to 300,
  // so the pair read below stays inside the table, and both entries are 0 there.
  a = a < 3.0f ? a : 3.0f;
  const float s = 100.0f * a;
  const int k = int(s);
  const float t = s - float(k);
  // Linear interpolation between neighbouring entries: d = -2.255 gives s = 225.5, k = 225 and t =
  // 0.5, halfway between T[225] and T[226], up to rounding.
  return tblL3[size_t(k)] + t * (tblL3[size_t(k) + 1] - tblL3[size_t(k)]);
}

// Interior weights of one point, normalised: x sums ((0 + 4) + (1 + 5)) + (2 + 3), y sums
// ((0 + 2) + (1 + 3)) + (4 + 5).
inline void l3TableWeights(float dx, float dy, float wx[6], float wy[6]) {
  for (int j = 0; j < 6; ++j) {
    wx[j] = l3Lookup(dx + float(j));
    wy[j] = l3Lookup(dy + float(j));
  }
  // Float addition is not associative, so the grouping is part of the result. l3Rowx8 uses the
  // same grouping; change both together, or pixels done by the scalar walk and by the blocks may
  // differ in the last bits.
  const float sx = ((wx[0] + wx[4]) + (wx[1] + wx[5])) + (wx[2] + wx[3]);
  const float sy = ((wy[0] + wy[2]) + (wy[1] + wy[3])) + (wy[4] + wy[5]);
  for (int j = 0; j < 6; ++j) {
    wx[j] = wx[j] / sx;
    wy[j] = wy[j] / sy;
  }
}

// First order, for one channel and the planar layouts: a row ((0 + 1) + 4) + ((2 + 3) + 5), the
// row values ((0 + 4) + 2) + ((1 + 5) + 3).
inline float l3RowFirst(const float p[6], const float w[6]) {
  // The pairing must stay equal to the row and column sums at the end of l3Rowx8, for the same
  // reason.
  return ((p[0] * w[0] + p[1] * w[1]) + p[4] * w[4]) + ((p[2] * w[2] + p[3] * w[3]) + p[5] * w[5]);
}
inline float l3ColumnFirst(const float r[6], const float w[6]) {
  return ((r[0] * w[0] + r[4] * w[4]) + r[2] * w[2]) + ((r[1] * w[1] + r[5] * w[5]) + r[3] * w[3]);
}

// The channels of the pixel at p, as floats in lanes 0 .. Channels - 1 (three-channel pixels read
// only their own elements).
template <class T, int Channels>
inline __m128 loadPixel(const T* p) {
  if constexpr (std::is_same_v<T, float>) {
    if constexpr (Channels == 4) return _mm_loadu_ps(p);
    // The mask leaves the fourth element unread; for the last three-channel pixel of an image it
    // could lie beyond the buffer.
    return _mm_maskload_ps(p, _mm_setr_epi32(-1, -1, -1, 0));
  } else {
    // the elements in one integer, through loads of their exact sizes
    uint64_t bits;
    if constexpr (sizeof(T) == 1) {
      uint16_t lo;
      std::memcpy(&lo, p, 2);
      // For three channels this reads just the third byte and leaves lane 3 zero. For four
      // channels the copy below replaces it with elements 2 and 3.
      uint16_t hi = p[2];
      if constexpr (Channels == 4) std::memcpy(&hi, p + 2, 2);
      bits = lo | uint64_t(hi) << 16;
    } else {
      uint32_t lo, hi;
      std::memcpy(&lo, p, 4);
      if constexpr (Channels == 4)
        std::memcpy(&hi, p + 2, 4);
      else
        hi = uint16_t(p[2]);
      // Element 0 sits in the lowest bits and so lands in lane 0 after widening. The uint16_t cast
      // above keeps a negative third element from extending its sign into lane 3: -1 gives
      // 0x0000FFFF, not 0xFFFFFFFF.
      bits = lo | uint64_t(hi) << 32;
    }
    const __m128i w = _mm_cvtsi64_si128(int64_t(bits));
    __m128i v;
    if constexpr (std::is_same_v<T, uint8_t>)
      v = _mm_cvtepu8_epi32(w);
    else if constexpr (std::is_same_v<T, uint16_t>)
      v = _mm_cvtepu16_epi32(w);
    else
      v = _mm_cvtepi16_epi32(w);
    return _mm_cvtepi32_ps(v);
  }
}

// Second order, for the packed multi-channel layouts, all channels at once: a row
// ((0 + 1) + (2 + 3)) + (4 + 5), the row values alike.
template <class T, class L>
inline __m128 pixelSum(const Source<T, L>& src, int ix, int iy, const float wx[6],
                       const float wy[6]) {
  auto sum6 = [](const __m128 q[6]) {
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(q[0], q[1]), _mm_add_ps(q[2], q[3])),
                      _mm_add_ps(q[4], q[5]));
  };
  __m128 r[6];
  for (int row = 0; row < 6; ++row) {
    // Corner of the window, two rows up and two columns left of the base pixel. The indices are
    // widened before the multiplication by the stride.
    const T* q = src.row(ptrdiff_t(iy) - 2 + row, 0) + (ptrdiff_t(ix) - 2) * L::stride;
    __m128 t[6];
    for (int j = 0; j < 6; ++j)
      t[j] = _mm_mul_ps(loadPixel<T, L::channels>(q + j * L::stride), _mm_set1_ps(wx[j]));
    r[row] = _mm_mul_ps(sum6(t), _mm_set1_ps(wy[row]));
  }
  return sum6(r);
}

// Packed multi-channel layouts, whose channels share the lanes of one vector.
template <class L>
inline constexpr bool kPacked = !L::planar && L::channels > 1;

template <class T, class L>
inline void storePixel(const Source<T, L>& src, const DestRow<T, L>& dst, ptrdiff_t i, int ix,
                       int iy, const float wx[6], const float wy[6]) {
  alignas(16) float out[4];
  _mm_store_ps(out, pixelSum<T, L>(src, ix, iy, wx, wy));
  // Only L::channels of the four lanes are stored, so a further element of the destination pixel
  // keeps its old value.
  for (int k = 0; k < L::channels; ++k) dst.at(i, k) = convert<T>(out[k]);
}

// Declared ahead because Lanczos3Kind::blocks calls it and its body in turn calls
// Lanczos3Kind::point.
template <class T, class L>
int l3Rowx8(const Source<T, L>& src, const DestRow<T, L>& dst, const float* xm, const float* ym,
            int width, const Region<float>& region, const Band<float>* band, int xLast,
            int yLast);

// The kernel-specific part that rowClipOf and rowSmoothOf take as a template argument: whether
// eight-point blocks exist for T, the block routine, and the single point. It has no state.
struct Lanczos3Kind {
  template <class T, class L>
  static constexpr bool kBlocks = simd8::kLaneLoads<T>;

  template <class T, class L>
  static int blocks(const Source<T, L>& src, const DestRow<T, L>& dst, const float* xm,
                    const float* ym, int width, const Region<float>& region,
                    const Band<float>* band, int xLast, int yLast) {
    return l3Rowx8<T, L>(src, dst, xm, ym, width, region, band, xLast, yLast);
  }

  // Computes and stores one destination pixel. Interior windows take table weights in single
  // precision; windows crossing an edge go to borderPoint with the sine-weighted helpers.
  template <class T, class L>
  static void point(const Source<T, L>& src, const DestRow<T, L>& dst, ptrdiff_t i, float x,
                    float y, int xLast, int yLast) {
    // The sum is rounded to float, so the nudge matters only for small coordinates: 1.99999988
    // becomes 2, but from 2 upwards 1e-7 is less than half a float step and the sum rounds back to
    // x.
    const int ix = int(float(x + 1e-7f)), iy = int(float(y + 1e-7f));
    // dx is the distance from the point to the first tap column: x = 7.25 gives ix = 7 and dx =
    // -2.25, and the columns 5 .. 10 lie at -2.25 .. 2.75. With xLast = 9, interior bases are 2 ..
    // 6.
    const float dx = -2.0f - (x - float(ix)), dy = -2.0f - (y - float(iy));
    // the window ix - 2 .. ix + 3 inside 0 .. xLast, compared exactly also beyond 2^24
    if (!(ix >= 2 && iy >= 2 && ix < xLast - 2 && iy < yLast - 2)) {
      // taps from the kernel's own base, so that they agree with dx, dy
      borderPoint<6>(src, dst, i, ix, iy, -2, xLast, yLast, dx, dy, &l3PixelB<T, float>,
                     &l3PlaneB<T, float>);
      return;
    }
    float wx[6], wy[6];
    l3TableWeights(dx, dy, wx, wy);
    if constexpr (kPacked<L>) {
      storePixel<T, L>(src, dst, i, ix, iy, wx, wy);
    } else {
      // Here the layout is planar or has one channel, so neighbouring columns are neighbouring
      // elements and q[0] .. q[5] are the six taps.
      for (int k = 0; k < L::channels; ++k) {
        float r[6];
        for (int j = 0; j < 6; ++j) {
          const T* q = src.row(ptrdiff_t(iy) - 2 + j, k) + (ptrdiff_t(ix) - 2) * L::stride;
          const float p[6] = {float(q[0]), float(q[1]), float(q[2]),
                              float(q[3]), float(q[4]), float(q[5])};
          r[j] = l3RowFirst(p, wx);
        }
        dst.at(i, k) = convert<T>(l3ColumnFirst(r, wy));
      }
    }
  }
};

// Table weights at eight distances: the scalar lookup in every lane, one pair of table reads each.
inline simd8::vf8 l3Lookup8(simd8::vf8 d) {
  using simd8::vf8;
  // The operand order matters: min returns its second operand when the first is NaN, so NaN
  // becomes 3 as in the scalar lookup and the table index stays within 0 .. 300.
  const vf8 a = _mm256_min_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), d.v), _mm256_set1_ps(3.0f));
  const vf8 s = vf8(100.0f) * a;
  const __m256i k = _mm256_cvttps_epi32(s.v);
  const vf8 t = s - simd8::toFloat(k);
  alignas(32) int32_t kk[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(kk), k);
  const float* T = tblL3.data();
  const vf8 lo = _mm256_setr_ps(T[kk[0]], T[kk[1]], T[kk[2]], T[kk[3]], T[kk[4]], T[kk[5]],
                                T[kk[6]], T[kk[7]]);
  const vf8 hi = _mm256_setr_ps(T[kk[0] + 1], T[kk[1] + 1], T[kk[2] + 1], T[kk[3] + 1],
                                T[kk[4] + 1], T[kk[5] + 1], T[kk[6] + 1], T[kk[7] + 1]);
  return lo + t * (hi - lo);
}

// One-channel and planar rows eight points at a time: interior lanes in vectors (the scalar
// order in every lane), border lanes through the scalar point. Returns the index from which the
// scalar walk goes on.
template <class T, class L>
int l3Rowx8(const Source<T, L>& src, const DestRow<T, L>& dst, const float* xm, const float* ym,
            int width, const Region<float>& region, const Band<float>* band, int xLast,
            int yLast) {
  using simd8::vf8;
  const int srcStep = int(src.step);
  // Byte offsets are held in 32-bit lanes below. A step of 100000 bytes at row 30000 would need
  // 3000000000, above 2147483647. Returning 0 leaves the whole row to the scalar walk.
  if (!simd8::offsetsFit(srcStep, yLast, xLast, sizeof(T))) return 0;
  const __m256i two = _mm256_set1_epi32(2);
  return simd8::forRowBlocks8(
      src, dst, xm, ym, width, region, band, [&](int i, __m256 x, __m256 y, __m256 in, int bits) {
        // Same interior limits as in point. bits marks the lanes to be written and ibits those
        // whose whole window is inside; with bits = 0xFF and ibits = 0xFC, lanes 0 and 1 go
        // through point.
        const auto [ix, iy, mask, ibits] = simd8::interiorLanes(x, y, in, 2, xLast - 2, yLast - 2);
        for (int l = 0; l < 8; ++l)
          if ((bits & ~ibits) >> l & 1)
            Lanczos3Kind::point<T, L>(src, dst, i + l, xm[i + l], ym[i + l], xLast, yLast);
        if (!ibits) return;
        // Computed for all eight lanes, including those outside ibits. Their values are
        // meaningless, and the load mask and the ibits tests keep them from being used.
        const vf8 dx = vf8(-2.0f) - (vf8(x) - simd8::toFloat(ix)),
                  dy = vf8(-2.0f) - (vf8(y) - simd8::toFloat(iy));
        vf8 wx[6], wy[6];
        for (int j = 0; j < 6; ++j) {
          wx[j] = l3Lookup8(dx + vf8(float(j)));
          wy[j] = l3Lookup8(dy + vf8(float(j)));
        }
        const vf8 sx = ((wx[0] + wx[4]) + (wx[1] + wx[5])) + (wx[2] + wx[3]);
        const vf8 sy = ((wy[0] + wy[2]) + (wy[1] + wy[3])) + (wy[4] + wy[5]);
        for (int j = 0; j < 6; ++j) {
          wx[j] = wx[j] / sx;
          wy[j] = wy[j] / sy;
        }
        if constexpr (kPacked<L>) {
          // the taps lane by lane, with the lane's weights
          alignas(32) float w[12][8];
          alignas(32) int32_t bx[8], by[8];
          // Rows 0 .. 5 of w hold the x weights and rows 6 .. 11 the y weights, one column per
          // lane, so each lane's twelve weights can be picked out below.
          for (int j = 0; j < 6; ++j) wx[j].store(w[j]), wy[j].store(w[6 + j]);
          _mm256_store_si256(reinterpret_cast<__m256i*>(bx), ix);
          _mm256_store_si256(reinterpret_cast<__m256i*>(by), iy);
          for (int l = 0; l < 8; ++l) {
            if (!(ibits >> l & 1)) continue;
            const float lx[6] = {w[0][l], w[1][l], w[2][l], w[3][l], w[4][l], w[5][l]};
            const float ly[6] = {w[6][l], w[7][l], w[8][l], w[9][l], w[10][l], w[11][l]};
            storePixel<T, L>(src, dst, i + l, bx[l], by[l], lx, ly);
          }
          return;
        }
        // Byte offset of each lane's window corner from row 0 of a plane. It is the same for every
        // plane, so it is computed once.
        const __m256i off =
            simd8::windowOffset<T>(_mm256_sub_epi32(ix, two), _mm256_sub_epi32(iy, two), srcStep);
        for (int k = 0; k < L::planes; ++k) {
          const char* base = reinterpret_cast<const char*>(src.row(0, k));
          vf8 r[6];
          for (int row = 0; row < 6; ++row) {
            const __m256i o = _mm256_add_epi32(off, _mm256_set1_epi32(row * srcStep));
            vf8 p[6];
            simd8::loadTaps4<T>(base, o, mask, p);  // taps 0 .. 3
            // The second load starts at tap 2, not 4: four elements from tap 4 would reach taps 6
            // and 7, outside the window and possibly outside the image. Taps 2 and 3 are loaded
            // twice with equal values.
            simd8::loadTaps4<T>(base, _mm256_add_epi32(o, _mm256_set1_epi32(2 * int(sizeof(T)))),
                                mask, p + 2);  // taps 2 .. 5
            r[row] = ((p[0] * wx[0] + p[1] * wx[1]) + p[4] * wx[4]) +
                     ((p[2] * wx[2] + p[3] * wx[3]) + p[5] * wx[5]);
          }
          const vf8 v = ((r[0] * wy[0] + r[4] * wy[4]) + r[2] * wy[2]) +
                        ((r[1] * wy[1] + r[5] * wy[5]) + r[3] * wy[3]);
          // Restricted to ibits, so that the border pixels already stored by point and the pixels
          // outside the accepted region are not overwritten.
          simd8::storeLanes(&dst.at(i, k), v, ibits);
        }
      });
}

// Row functions built from Lanczos3Kind, one per element type and layout. They work on float
// coordinates, which fits the lists below, as these have no 64f entries.
template <class T, class L>
constexpr auto rowClip = &rowClipOf<Lanczos3Kind, T, L>;
template <class T, class L>
constexpr auto rowSmooth = &rowSmoothOf<Lanczos3Kind, T, L>;

}  // namespace
}  // namespace ownpi

// Each list expands to 24 kernels, four element types by six layouts. This stands outside the
// namespaces because kernels.h declares the names globally.
OWNPI_KERNELS_L3(OWNPI_DEFINE_CLIP)
OWNPI_KERNELS_S_L3(OWNPI_DEFINE_SMOOTH)
