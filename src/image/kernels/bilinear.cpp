// Bilinear row kernels: with the region test, without it, and smooth-edge.
#include <cstddef>
#include <cstdint>

#include "image/kernels/bilinear_simd.h"
#include "image/kernels/frame.h"
#include "image/kernels/kernels.h"

namespace ownpi {
namespace {

// The three arithmetic forms of the 2x2 interpolation.
enum class Form {
  Fixed,       // 8u: Q14 weights, row pass rounded down by >> 8, (sum + 33) >> 20
  Weighted,    // p00 (1 - fx) + p01 fx, then across rows
  Difference,  // p00 + (p01 - p00) fx, then across rows
};

// Which form a plain (not smooth-edge) kernel of T and L uses.
template <class T, class L>
constexpr Form plainForm() {
  if constexpr (std::is_same_v<T, uint8_t>) return Form::Fixed;
  // one-channel 16u and 32f sum weighted products; every other member takes differences
  if constexpr ((std::is_same_v<T, uint16_t> || std::is_same_v<T, float>) && L::channels == 1 &&
                !L::planar)
    return Form::Weighted;
  return Form::Difference;
}

// Q14 weight of a fraction (rounded to nearest even); optionally limited to 16384 first.
inline int weightQ14(float f, bool limit) {
  float s = 16384.0f * f;
  if (limit && s > 16384.0f) s = 16384.0f;
  return int(std::rint(s));
}

// Fraction of a coordinate above its index, exact also where float cannot hold the index.
inline float fraction(float x, int ix) { return float(double(x) - double(ix)); }
inline double fraction(double x, int ix) { return x - double(ix); }

// Interpolates the window at (ix, iy) with fractions fx, fy into destination pixel i.
// Edge: row iy or column ix is -1 and its taps are taken as 0 without reading them.
template <class T, class L, Form F, bool Edge = false>
inline void interpolate(const Source<T, L>& src, const DestRow<T, L>& dst, ptrdiff_t i, int ix,
                        int iy, CoordOf<T> fx, CoordOf<T> fy, bool limitQ14 = false,
                        bool columnsFirst = false) {
  using C = CoordOf<T>;
  for (int k = 0; k < L::channels; ++k) {
    T p00, p01, p10, p11;
    const T* r1 = src.row(ptrdiff_t(iy) + 1, k) + ptrdiff_t(ix) * L::stride;
    if constexpr (Edge) {
      const T* r0 = iy >= 0 ? src.row(iy, k) + ptrdiff_t(ix) * L::stride : nullptr;
      p00 = r0 && ix >= 0 ? r0[0] : T(0);
      p01 = r0 ? r0[L::stride] : T(0);
      p10 = ix >= 0 ? r1[0] : T(0);
      p11 = r1[L::stride];
    } else {
      const T* r0 = src.row(iy, k) + ptrdiff_t(ix) * L::stride;
      p00 = r0[0];
      p01 = r0[L::stride];
      p10 = r1[0];
      p11 = r1[L::stride];
    }
    T& out = dst.at(i, k);
    if constexpr (F == Form::Fixed) {
      const int wx = weightQ14(fx, limitQ14), wy = weightQ14(fy, limitQ14);
      const int r0 = (p00 * (16384 - wx) + p01 * wx) >> 8;
      const int r1v = (p10 * (16384 - wx) + p11 * wx) >> 8;
      out = T((r0 * (16384 - wy) + r1v * wy + 33) >> 20);
    } else if constexpr (F == Form::Weighted) {
      const C gx = C(1) - fx, gy = C(1) - fy;
      C v;
      if (columnsFirst) {
        const C c0 = C(p00) * gy + C(p10) * fy;
        const C c1 = C(p01) * gy + C(p11) * fy;
        v = c0 * gx + c1 * fx;
      } else {
        const C r0 = C(p00) * gx + C(p01) * fx;
        const C r1v = C(p10) * gx + C(p11) * fx;
        v = r0 * gy + r1v * fy;
      }
      out = convert<T>(v);
    } else {
      const C r0 = C(p00) + (C(p01) - C(p00)) * fx;
      const C r1v = C(p10) + (C(p11) - C(p10)) * fx;
      out = convert<T>(r0 + (r1v - r0) * fy);
    }
  }
}

// Plain row kernel with the region test. 8u, 16u and 32f step the window back at x1, y1 (and
// take the taps of column or row -1 as 0), 16s and 64f at xLast, yLast.
template <class T, class L>
void rowClip(const void* pSrc, int srcStep, void* pDst, const CoordOf<T>* px,
             const CoordOf<T>* py, int width, int x0, int y0, int x1, int y1, int xLast,
             int yLast) {
  constexpr Form F = plainForm<T, L>();
  constexpr bool atRegion = !std::is_same_v<T, int16_t> && !std::is_same_v<T, double>;
  const Source<T, L> src(pSrc, srcStep);
  const DestRow<T, L> dst(pDst);
  const Region<CoordOf<T>> region(x0, y0, x1, y1);
  const int bx = atRegion ? x1 : xLast, by = atRegion ? y1 : yLast;
  auto point = [&](int i) {
    const auto x = px[i], y = py[i];
    if (!region.contains(x, y)) return;
    int ix = int(x), iy = int(y);
    if (ix == bx) --ix;
    if (iy == by) --iy;
    const auto fx = fraction(x, ix), fy = fraction(y, iy);
    if (atRegion && (ix < 0 || iy < 0))
      interpolate<T, L, F, true>(src, dst, i, ix, iy, fx, fy);
    else
      interpolate<T, L, F>(src, dst, i, ix, iy, fx, fy);
  };
  int i = 0;
  if constexpr (std::is_same_v<L, C1> && atRegion) {
    if (simd::clipBlocksUsable(x1, y1, xLast, yLast, srcStep, int(sizeof(T)))) {
      const simd::ClipBlockFrame f{_mm256_set1_ps(region.loX), _mm256_set1_ps(region.hiX),
                                   _mm256_set1_ps(region.loY), _mm256_set1_ps(region.hiY),
                                   _mm256_set1_epi32(x1),      _mm256_set1_epi32(y1),
                                   static_cast<const char*>(pSrc), srcStep,
                                   yLast,                      xLast - 3};
      T* out = static_cast<T*>(pDst);
      for (; i + 8 <= width; i += 8) {
        bool done;
        if constexpr (std::is_same_v<T, uint8_t>)
          done = simd::clipBlock8u(f, px + i, py + i, out + i);
        else if constexpr (std::is_same_v<T, uint16_t>)
          done = simd::clipBlock16u(f, px + i, py + i, out + i);
        else
          done = simd::clipBlock32f(f, px + i, py + i, out + i);
        if (!done)
          for (int j = i; j < i + 8; ++j) point(j);
      }
    }
  }
  for (; i < width; ++i) point(i);
}

// Row kernel without the test: every pixel written, window stepped back at xLast, yLast.
// 8u limits its weights to 16384; one-channel 16u and 32f take the last pixel columns first.
template <class T, class L>
void rowNoClip(const void* pSrc, int srcStep, void* pDst, const float* px, const float* py,
               int width, int xLast, int yLast) {
  constexpr Form F = plainForm<T, L>();
  const Source<T, L> src(pSrc, srcStep);
  const DestRow<T, L> dst(pDst);
  for (int i = 0; i < width; ++i) {
    const float x = px[i], y = py[i];
    int ix = int(x), iy = int(y);
    if (ix == xLast) --ix;
    if (iy == yLast) --iy;
    interpolate<T, L, F>(src, dst, i, ix, iy, fraction(x, ix), fraction(y, iy), true,
                         i == width - 1);
  }
}

// Smooth-edge row kernel: the difference form for every type (8u too), the window stepped back
// at xLast, yLast, and the band blended into the destination.
template <class T, class L>
void rowSmooth(const void* pSrc, int srcStep, void* pDst, const CoordOf<T>* px,
               const CoordOf<T>* py, int width, int x0, int y0, int x1, int y1, int xLast,
               int yLast) {
  const Source<T, L> src(pSrc, srcStep);
  const DestRow<T, L> dst(pDst);
  const Band<CoordOf<T>> band(x0, y0, x1, y1);
  for (int i = 0; i < width; ++i) {
    const auto x = px[i], y = py[i];
    if (!band.outer.contains(x, y)) continue;
    if (band.inner.contains(x, y)) {
      int ix = int(x), iy = int(y);
      if (ix == xLast) --ix;
      if (iy == yLast) --iy;
      interpolate<T, L, Form::Difference>(src, dst, i, ix, iy, fraction(x, ix), fraction(y, iy));
    } else {
      blendPixel(src, dst, i, band.locate(x, y));
    }
  }
}

}  // namespace
}  // namespace ownpi

#define OWNPI_DEFINE_CLIP_L(stem, kind, type, layout)                    \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_ROW_PARAMS(type)) {    \
    ownpi::rowClip<ownpi::Elem_##type, ownpi::layout>(OWNPI_ROW_ARGS);   \
  }
#define OWNPI_DEFINE_SMOOTH_L(stem, kind, type, layout)                  \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_ROW_PARAMS(type)) {    \
    ownpi::rowSmooth<ownpi::Elem_##type, ownpi::layout>(OWNPI_ROW_ARGS); \
  }
#define OWNPI_DEFINE_NOCLIP_L(stem, kind, type, layout)                          \
  void OWNPI_NAME(stem, kind, type, layout)(OWNPI_ROW_NOCLIP_PARAMS) {           \
    ownpi::rowNoClip<ownpi::Elem_##type, ownpi::layout>(OWNPI_ROW_NOCLIP_ARGS); \
  }

OWNPI_KERNELS_L(OWNPI_DEFINE_CLIP_L)
OWNPI_KERNELS_S_L(OWNPI_DEFINE_SMOOTH_L)
OWNPI_KERNELS_NOCLIP_L(OWNPI_DEFINE_NOCLIP_L)
