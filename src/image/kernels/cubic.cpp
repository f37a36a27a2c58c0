// Cubic (Lagrange) row kernels, plain and smooth-edge, and the one-point cubic functions.
#include "image/kernels/cubic.h"

#include <cmath>

#include "image/kernels/cubic_simd.h"
#include "image/kernels/frame.h"
#include "image/kernels/kernels.h"
#include "image/kernels/row_walk.h"

namespace ownpi {
namespace {

// ---- weights ------------------------------------------------------------------------------------
// d is the distance from tap 1 (nodes -1, 0, 1, 2).

// Generic evaluation form.
template <class C>
inline void lagrangeGeneric(C d, C w[4]) {
  const C d2 = d * d;
  // At d = 0.5 the weights come out as -0.0625, 0.5625, 0.5625, -0.0625, which sum to 1; at d = 0
  // only w[1] is nonzero. Near a border the window is clamped and d leaves 0 .. 1, reaching -1 or
  // 2 at the outer taps, where the same polynomials still hold.
  w[0] = d2 * (C(0.5) - d / C(6)) - d / C(3);
  w[1] = (d2 - C(1)) * (d / C(2) - C(1));
  w[2] = (d / C(2)) * (d - d2) + d;
  w[3] = (d2 - C(1)) * (d / C(6));
}

// Coefficient form of the 32f kernels: c3 d^3 + c2 d^2 + (c1 d + c0).
template <class C>
inline void lagrangeCoef(C d, C w[4]) {
  // One row per tap, with the columns holding the factors of d^3, d^2, d and 1. The entries are
  // single precision, so the sixths and thirds are rounded before C takes them.
  static constexpr float c[4][4] = {{-1.0f / 6, 0.5f, -1.0f / 3, 0.0f},
                                    {0.5f, -1.0f, -0.5f, 1.0f},
                                    {-0.5f, 0.5f, 1.0f, 0.0f},
                                    {1.0f / 6, 0.0f, -1.0f / 6, 0.0f}};
  const C d2 = d * d, d3 = d2 * d;
  // The grouping fixes the rounding. The scalar walk and the eight-lane code both instantiate this
  // one expression, so regrouping it changes the results of both together.
  for (int k = 0; k < 4; ++k)
    w[k] = (C(c[k][0]) * d3 + C(c[k][1]) * d2) + (C(c[k][2]) * d + C(c[k][3]));
}

// Window start: trunc(v) - 1 kept inside 0 .. last - 3.
inline int windowStart(int iv, int last) {
  // With last = 9, iv = 0 gives 0, iv = 5 gives 4 and iv = 9 gives 6. The upper bound is applied
  // first and the lower bound wins, the same order as simd8::clampI; the four taps fit in the
  // image only when last is at least 3.
  int s = iv - 1;
  if (s > last - 3) s = last - 3;
  return s < 0 ? 0 : s;
}

// Separable 4 x 4 sum of one channel: row sums first, then weighted by the row weights.
template <class C, class T>
inline C cubicSum(const T* corner, ptrdiff_t srcStep, ptrdiff_t step, const C wx[4],
                  const C wy[4]) {
  C r = 0;
  for (int j = 0; j < 4; ++j) {
    // srcStep counts bytes while step counts elements, so rows move by byteOffset and taps by
    // plain indexing.
    const T* p = byteOffset(corner, j * srcStep);
    const C rj =
        ((C(p[0]) * wx[0] + C(p[step]) * wx[1]) + C(p[2 * step]) * wx[2]) + C(p[3 * step]) * wx[3];
    // Row 0 is assigned rather than added to zero, as in simd8::windowSum; adding would turn a
    // negative zero into a positive one.
    r = j == 0 ? rj * wy[0] : r + rj * wy[j];
  }
  return r;
}

// ---- fixed point (8u) ---------------------------------------------------------------------------

// Table index of a window position, rounded to nearest even and kept inside the table (the warp's
// region reaches positions beyond 0 .. 3).
template <class C>
inline int q14Index(C u) {
  const C k = std::nearbyint(C(512) * u);
  // The bounds are tested while k is still floating point, so the cast to int sees only 0 .. 1536.
  // A NaN fails the first test and gives 0; u = 1.25 gives 640, u = -0.5 gives 0 and u = 3.2 gives
  // 1536.
  return k >= C(0) ? (k <= C(kCubicQ14Last) ? int(k) : kCubicQ14Last) : 0;
}

// Needs k in 0 .. kCubicQ14Last, which q14Index ensures. The weights are symmetric about the
// window centre, so taps 2 and 3 come from the mirrored entry. For k = 640 the entries 640 and 896
// give -896, 13440, 4480, -640, which sum to 16384.
inline void q14Weights(int k, int w[4]) {
  w[0] = ownpi_CubicWeightsQ14[k].first;
  w[1] = ownpi_CubicWeightsQ14[k].second;
  w[2] = ownpi_CubicWeightsQ14[kCubicQ14Last - k].second;
  w[3] = ownpi_CubicWeightsQ14[kCubicQ14Last - k].first;
}

inline uint8_t q14Sum(const uint8_t* corner, ptrdiff_t srcStep, ptrdiff_t step, const int a[4],
                      const int b[4]) {
  int32_t s = 0;
  for (int j = 0; j < 4; ++j) {
    const uint8_t* p = byteOffset(corner, j * srcStep);
    // Dropping 8 bits leaves the row sum with 6 fraction bits. Without it, a pixel times two Q14
    // weights would overflow 32 bits. The shift rounds down, for negative sums too, and the block
    // path must do the same to match.
    const int32_t r = (p[0] * a[0] + p[step] * a[1] + p[2 * step] * a[2] + p[3 * step] * a[3]) >> 8;
    s += r * b[j];
  }
  // The 6 bits left in r and the 14 of b make 20 fraction bits, so half a unit is 1 << 19. A flat
  // area of 200 gives row sums of 12800, s = 209715200 and v = 200.
  const int32_t v = (s + (1 << 19)) >> 20;
  // Outer taps can have negative weights, so the sum may overshoot the pixel range on either side
  // of an edge and has to be clamped.
  return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// ---- one point of a row kernel ------------------------------------------------------------------

struct Window {
  int sx, sy;
};

template <class C>
inline Window window(C x, C y, int xLast, int yLast) {
  // The casts are defined only for finite values that fit an int, so the point must have passed
  // the region test first.
  return {windowStart(int(x), xLast), windowStart(int(y), yLast)};
}

// ---- one-channel rows, eight points at a time ------------------------------------------------
// Each returns the index from which the scalar walk goes on.

// Window starts and the positions d (float path) of eight points.
struct Windows8 {
  __m256i sx, sy;
};

inline Windows8 windows8(__m256 x, __m256 y, int xLast, int yLast) {
  const __m256i one = _mm256_set1_epi32(1);
  // Lanes outside the region are computed as well. A NaN converts to the lowest int, the
  // subtraction wraps it to the highest, and the clamp brings it to last - 3, so the start stays
  // within the window limits whatever the lane holds.
  return {simd8::clampI(_mm256_sub_epi32(_mm256_cvttps_epi32(x), one), 0, xLast - 3),
          simd8::clampI(_mm256_sub_epi32(_mm256_cvttps_epi32(y), one), 0, yLast - 3)};
}

template <class T, bool Coef>
int cubicRowC1x8(const Source<T, C1>& src, const DestRow<T, C1>& dst, const float* xm,
                 const float* ym, int width, const Region<float>& region, const Band<float>* band,
                 int xLast, int yLast) {
  using simd8::vf8;
  const int srcStep = int(src.step);
  // Returning 0 leaves the whole row to the scalar walk. That happens for a zero or negative step
  // and for large images: 262144 rows of 8192 bytes already reach 2^31.
  if (!simd8::offsetsFit(srcStep, yLast, xLast, sizeof(T))) return 0;
  const char* base = reinterpret_cast<const char*>(src.row(0, 0));
  return simd8::forRowBlocks8(
      src, dst, xm, ym, width, region, band, [&](int i, __m256 x, __m256 y, __m256 in, int bits) {
        const Windows8 w = windows8(x, y, xLast, yLast);
        // The subtraction is done in two steps, in the order CubicKind::point uses, to round
        // alike. For x = 5.25 the start is 4 and d = 0.25; for x = 8.5 with xLast = 9 the start is
        // clamped to 6 and d = 1.5.
        const vf8 dx = (vf8(x) - simd8::toFloat(w.sx)) - vf8(1.0f),
                  dy = (vf8(y) - simd8::toFloat(w.sy)) - vf8(1.0f);
        vf8 wx[4], wy[4];
        // The two forms round differently. Coef must name the form used by the scalar code that
        // finishes the row, or a value would depend on whether its point fell in a block or in the
        // remainder.
        if constexpr (Coef) {
          lagrangeCoef(dx, wx);
          lagrangeCoef(dy, wy);
        } else {
          lagrangeGeneric(dx, wx);
          lagrangeGeneric(dy, wy);
        }
        const __m256i off = simd8::windowOffset<T>(w.sx, w.sy, srcStep);
        // Lanes without a set bit are computed but not stored, so their destination elements keep
        // their old values.
        simd8::storeLanes(&dst.at(i, 0), simd8::windowSum<T>(base, off, srcStep, in, wx, wy), bits);
      });
}

// Q14 weights of eight table indices as pairs of int16 in each 32-bit lane, for madd: taps
// (0, 2) and (1, 3) of a row, or (0, 1) and (2, 3) across the rows.
struct PairsQ14 {
  __m256i w02, w13, w01, w23;
};

inline PairsQ14 q14Pairs8(__m256i k) {
  const char* t = reinterpret_cast<const char*>(ownpi_CubicWeightsQ14.data());
  // Table loads need no region mask, because q14Index8 has clamped the index in each lane.
  const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  // An entry is two int16, hence the shift by 2 to get a byte offset.
  const __m256i e = simd8::loadWords(t, simd8::LaneOffsets(_mm256_slli_epi32(k, 2), all), 0);
  const __m256i m = simd8::loadWords(  // w3 | w2 << 16 (e: w0 | w1 << 16)
      t,
      simd8::LaneOffsets(
          _mm256_slli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(kCubicQ14Last), k), 2), all),
      0);
  // For k = 640, e holds (-896, 13440) and m holds (-640, 4480), low half first. The results are
  // w02 = (-896, 4480), w13 = (13440, -640), w01 = e and w23 = (4480, -640). The right shifts are
  // logical, since sign bits from a negative weight would spoil the upper half in the OR.
  return {_mm256_blend_epi16(e, m, 0xAA),
          _mm256_or_si256(_mm256_srli_epi32(e, 16), _mm256_slli_epi32(m, 16)), e,
          _mm256_or_si256(_mm256_srli_epi32(m, 16), _mm256_slli_epi32(m, 16))};
}

inline __m256i q14Index8(__m256 u) {
  // The conversion rounds in the current mode, as nearbyint does in q14Index, so both paths pick
  // the same table entry.
  const __m256i k = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_set1_ps(512.0f), u));
  return simd8::clampI(k, 0, kCubicQ14Last);
}

// The 8-bit products and sums are exact in 32 bits and the row sums fit int16, so the pairwise
// multiply-adds give the scalar path's integers.
int cubicRowC1x8Q14(const Source<uint8_t, C1>& src, const DestRow<uint8_t, C1>& dst,
                    const float* xm, const float* ym, int width, const Region<float>& region,
                    int xLast, int yLast) {
  const int srcStep = int(src.step);
  if (!simd8::offsetsFit(srcStep, yLast, xLast, 1)) return 0;
  const char* base = reinterpret_cast<const char*>(src.row(0, 0));
  const __m256i lowBytes = _mm256_set1_epi32(0x00FF00FF);
  return simd8::forBlocks8(
      xm, ym, width, region, [&](int i, __m256 x, __m256 y, __m256 in, int bits) {
        const Windows8 w = windows8(x, y, xLast, yLast);
        // Positions here count from tap 0, without the extra subtraction of 1 found in the float
        // path, because the table is indexed by u.
        const PairsQ14 a = q14Pairs8(q14Index8(_mm256_sub_ps(x, _mm256_cvtepi32_ps(w.sx))));
        const PairsQ14 b = q14Pairs8(q14Index8(_mm256_sub_ps(y, _mm256_cvtepi32_ps(w.sy))));
        const __m256i off = simd8::windowOffset<uint8_t>(w.sx, w.sy, srcStep);
        __m256i r[4];
        for (int j = 0; j < 4; ++j) {
          // One 32-bit word per lane holds all four pixels of a window row, as the pixels are
          // adjacent single bytes.
          const __m256i d = simd8::loadWords(
              base, simd8::LaneOffsets(_mm256_add_epi32(off, _mm256_set1_epi32(j * srcStep)), in),
              0);
          // Masking leaves bytes 0 and 2 as 16-bit values, and the shifted copy does the same for
          // bytes 1 and 3. This is why the row weights are paired as (0, 2) and (1, 3).
          const __m256i p02 = _mm256_and_si256(d, lowBytes);
          const __m256i p13 = _mm256_and_si256(_mm256_srli_epi32(d, 8), lowBytes);
          r[j] = _mm256_srai_epi32(
              _mm256_add_epi32(_mm256_madd_epi16(p02, a.w02), _mm256_madd_epi16(p13, a.w13)), 8);
        }
        // Packs two row sums into the low and high halves of each lane, so a single madd applies
        // two row weights. Only the low 16 bits of each sum survive, which relies on the sums
        // fitting int16.
        const __m256i r01 = _mm256_blend_epi16(r[0], _mm256_slli_epi32(r[1], 16), 0xAA);
        const __m256i r23 = _mm256_blend_epi16(r[2], _mm256_slli_epi32(r[3], 16), 0xAA);
        const __m256i s =
            _mm256_add_epi32(_mm256_madd_epi16(r01, b.w01), _mm256_madd_epi16(r23, b.w23));
        const __m256i v = simd8::clampI(
            _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_set1_epi32(1 << 19)), 20), 0, 255);
        alignas(32) int32_t out[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(out), v);
        for (int l = 0; l < 8; ++l)
          if (bits >> l & 1) dst.at(i + l, 0) = uint8_t(out[l]);
      });
}

// ---- kinds
// ----------------------------------------------------------------------------------------

// Float path (generic evaluation form): the plain 16u, 16s and 64f kernels and every smooth-edge
// kernel.
struct CubicKind {
  template <class T, class L>
  static constexpr bool kBlocks = std::is_same_v<L, C1> && simd8::kLaneLoads<T>;

  template <class T, class L>
  static void point(const Source<T, L>& src, const DestRow<T, L>& dst, ptrdiff_t i, CoordOf<T> x,
                    CoordOf<T> y, int xLast, int yLast) {
    using C = CoordOf<T>;
    const Window w = window(x, y, xLast, yLast);
    C wx[4], wy[4];
    lagrangeGeneric<C>((x - C(w.sx)) - C(1), wx);
    lagrangeGeneric<C>((y - C(w.sy)) - C(1), wy);
    // Weights are shared by the channels. For AC4 the stride is 4 but channels is 3, so the fourth
    // element is neither computed nor written.
    for (int k = 0; k < L::channels; ++k)
      dst.at(i, k) = convert<T>(
          cubicSum<C>(src.row(w.sy, k) + ptrdiff_t(w.sx) * L::stride, src.step, L::stride, wx, wy));
  }

  template <class T>
  static int blocks(const Source<T, C1>& src, const DestRow<T, C1>& dst, const float* xm,
                    const float* ym, int width, const Region<float>& region,
                    const Band<float>* band, int xLast, int yLast) {
    return cubicRowC1x8<T, false>(src, dst, xm, ym, width, region, band, xLast, yLast);
  }
};

// Fixed point of the plain 8u kernels.
struct CubicQ14Kind {
  template <class T, class L>
  static constexpr bool kBlocks = std::is_same_v<L, C1>;

  template <class T, class L>
  static void point(const Source<T, L>& src, const DestRow<T, L>& dst, ptrdiff_t i, float x,
                    float y, int xLast, int yLast) {
    const Window w = window(x, y, xLast, yLast);
    int a[4], b[4];
    // For x = 5.25 the window starts at 4, u is 1.25 and the table index is 640.
    q14Weights(q14Index(x - float(w.sx)), a);
    q14Weights(q14Index(y - float(w.sy)), b);
    for (int k = 0; k < L::channels; ++k)
      dst.at(i, k) =
          q14Sum(src.row(w.sy, k) + ptrdiff_t(w.sx) * L::stride, src.step, L::stride, a, b);
  }

  template <class T>
  static int blocks(const Source<T, C1>& src, const DestRow<T, C1>& dst, const float* xm,
                    const float* ym, int width, const Region<float>& region, const Band<float>*,
                    int xLast, int yLast) {
    // The band is ignored: rowSmooth is built on CubicKind, so this kind serves rows without one.
    return cubicRowC1x8Q14(src, dst, xm, ym, width, region, xLast, yLast);
  }
};

template <class T, class L>
constexpr auto rowClip =
    &rowClipOf<std::conditional_t<std::is_same_v<T, uint8_t>, CubicQ14Kind, CubicKind>, T, L>;
// Smooth-edge 8u rows take the float path while plain ones use the Q14 table, so the two need not
// agree bit for bit.
template <class T, class L>
constexpr auto rowSmooth = &rowSmoothOf<CubicKind, T, L>;

// The two 32f kernels: channel (or plane) k of a pixel at element k of plane(k), pixels `stride`
// elements apart; the destination advances by the stride for every point.
struct Layout32f {
  const float* const* planes;  // planar: plane origins; packed: null
  const float* origin;         // packed: the image origin
  // Stride and count are known only at run time, and a packed pixel may have more elements than
  // count; the rest are not written.
  int stride, count;
  const float* plane(int k) const { return planes ? planes[k] : origin + k; }
};

// Exactly one destination is used: dstPlanes when it is non-null, otherwise dstPacked. The window
// coordinates come from the region-tested points, and xLast and yLast bound the taps separately
// from the region.
void rowClip32f(const Layout32f& s, int srcStep, float* dstPacked, float* const* dstPlanes,
                const float* xm, const float* ym, int width, int x0, int y0, int x1, int y1,
                int xLast, int yLast) {
  if (width <= 0) return;
  const Region<float> region(x0, y0, x1, y1);
  int start = 0;
  // The block path needs adjacent packed elements. A single plane does not qualify, since its
  // destination arrives through dstPlanes and dstPacked is null.
  if (!s.planes && s.stride == 1 && s.count == 1)
    start = cubicRowC1x8<float, true>(Source<float, C1>(s.origin, srcStep),
                                      DestRow<float, C1>(dstPacked), xm, ym, width, region, nullptr,
                                      xLast, yLast);
  // Continues where the blocks stopped: for width 20 they cover points 0 .. 15 and the walk takes
  // 16 .. 19.
  walkClip(xm, ym, start, width, region, [&](int i, float x, float y) {
    const Window w = window(x, y, xLast, yLast);
    float wx[4], wy[4];
    lagrangeCoef((x - float(w.sx)) - 1.0f, wx);
    lagrangeCoef((y - float(w.sy)) - 1.0f, wy);
    for (int k = 0; k < s.count; ++k) {
      // The row offset is in bytes and the column offset in elements; both are widened before
      // multiplying so that large images do not overflow int.
      const float* corner =
          byteOffset(s.plane(k), ptrdiff_t(w.sy) * srcStep) + ptrdiff_t(w.sx) * s.stride;
      const float v = cubicSum<float>(corner, srcStep, s.stride, wx, wy);
      if (dstPlanes)
        dstPlanes[k][i] = v;
      else
        dstPacked[ptrdiff_t(i) * s.stride + k] = v;
    }
  });
}

}  // namespace
}  // namespace ownpi

// ---- named kernels ------------------------------------------------------------------------------

OWNPI_KERNELS_C(OWNPI_DEFINE_CLIP)
OWNPI_KERNELS_S_C(OWNPI_DEFINE_SMOOTH)

void q4_ownpi_dInterVectorClip_C_32f_C(OWNPI_ROW_PARAMS(32f), int pixelStride, int nChannels) {
  const ownpi::Layout32f s{nullptr, static_cast<const float*>(pSrc), pixelStride, nChannels};
  ownpi::rowClip32f(s, srcStep, static_cast<float*>(pDst), nullptr, pxRow, pyRow, width, x0, y0, x1,
                    y1, xLast, yLast);
}

void q4_ownpi_dInterVectorClip_C_32f_P(OWNPI_ROW_PARAMS(32f), int nPlanes) {
  // Both pSrc and pDst are arrays of pointers here, and a stride of 1 makes each plane a
  // one-channel image.
  const ownpi::Layout32f s{static_cast<const float* const*>(pSrc), nullptr, 1, nPlanes};
  ownpi::rowClip32f(s, srcStep, nullptr, static_cast<float* const*>(pDst), pxRow, pyRow, width, x0,
                    y0, x1, y1, xLast, yLast);
}

// ---- one-point functions ------------------------------------------------------------------------

using namespace ownpi;

void q4_ownpi_idInterPoint_C_Pixel_8u(const uint8_t* pCorner, int srcStep, int pixelStride,
                                      uint8_t* pDstPixel, int nChannels, double ux, double uy) {
  int a[4], b[4];
  // Weights are computed once and reused for every channel; positions outside 0 .. 3 are clamped
  // by q14Index.
  q14Weights(q14Index(ux), a);
  q14Weights(q14Index(uy), b);
  for (int c = 0; c < nChannels; ++c)
    pDstPixel[c] = q14Sum(pCorner + c, srcStep, pixelStride, a, b);
}

void q4_ownpi_idInterPoint_C_Plane_8u(const uint8_t* const pSrcPlanes[], int srcStep, int srcOffset,
                                      uint8_t* const pDstPlanes[], int dstOffset, int nPlanes,
                                      double ux, double uy) {
  int a[4], b[4];
  q14Weights(q14Index(ux), a);
  q14Weights(q14Index(uy), b);
  for (int p = 0; p < nPlanes; ++p)
    pDstPlanes[p][dstOffset] = q14Sum(pSrcPlanes[p] + srcOffset, srcStep, 1, a, b);
}

void q4_ownpi_dInterPoint_C_Pixel_32f(const float* pCorner, int srcStep, int pixelStride,
                                      float* pDstPixel, int nChannels, float dx, float dy) {
  float wx[4], wy[4];
  // Unlike the 8u forms, dx and dy are not clamped, so values outside the window extrapolate the
  // cubic.
  lagrangeCoef(dx, wx);
  lagrangeCoef(dy, wy);
  for (int c = 0; c < nChannels; ++c)
    pDstPixel[c] = cubicSum<float>(pCorner + c, srcStep, pixelStride, wx, wy);
}

void q4_ownpi_dInterPoint_C_Plane_32f(const float* const pSrcPlanes[], int srcStep, int srcOffset,
                                      float* const pDstPlanes[], int dstOffset, int nPlanes,
                                      float dx, float dy) {
  float wx[4], wy[4];
  lagrangeCoef(dx, wx);
  lagrangeCoef(dy, wy);
  for (int p = 0; p < nPlanes; ++p) {
    // srcOffset is in bytes while dstOffset indexes elements; in the 8u form the two units
    // coincide.
    pDstPlanes[p][dstOffset] =
        cubicSum<float>(byteOffset(pSrcPlanes[p], srcOffset), srcStep, 1, wx, wy);
  }
}
