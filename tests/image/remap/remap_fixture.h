// Whole destination regions with their own row steps, guarded coordinate maps, and the
// expected result of a remap of any kind computed row by row with the plain references.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "image/kernels/cubic_fixture.h"
#include "reference/image_kernels_ref.h"
#include "reference/image_lanczos_ref.h"
#include "reference/image_remap_ref.h"

namespace zt_remap {

using zt_img::Layout;
using zt_img::layoutNamed;
using zt_img::TestImage;
using zt_img::Ty;
using zt_img::typeNamed;

// Interpolation kinds by table column.
enum class Kind { NN, L, C, CR, L3 };

// Maps the C++ element type to the reference's type tag. Whatever is not matched falls through to
// F64, double included, so a new element type needs its own line.
template <class T>
zref::ImgType imgType() {
  if constexpr (std::is_same_v<T, uint8_t>) return zref::ImgType::U8;
  if constexpr (std::is_same_v<T, uint16_t>) return zref::ImgType::U16;
  if constexpr (std::is_same_v<T, int16_t>) return zref::ImgType::S16;
  if constexpr (std::is_same_v<T, float>) return zref::ImgType::F32;
  return zref::ImgType::F64;
}

// Limits are inclusive: x1 and y1 are the last column and row of the region, and a one-column
// region has x0 == x1.
struct Bounds {
  int x0, y0, x1, y1;
};

// A destination region of w x h pixels, rows `step` bytes apart, each plane in a buffer of its
// own with a margin before and after; pixels random, every other byte a sentinel.
template <class T>
struct RegionDest {
  static constexpr size_t kMargin = 64;
  Layout lay;
  int w, h, step;
  std::vector<std::vector<unsigned char>> buf;
  // Points kMargin bytes into each buffer of buf. The pointers survive buf growing, because moving
  // a vector keeps its heap block.
  std::vector<T*> origin;

  // Equal arguments give equal bytes, since one generator seeded here fills the planes in order.
  // Two regions built alike can therefore serve as the actual and expected destinations of
  // sameRegion. The step must hold w pixels, or the rows would overlap.
  RegionDest(Layout l, int w_, int h_, int step_, uint32_t seed) : lay(l), w(w_), h(h_), step(step_) {
    const int planes = l.planar ? l.channels : 1;
    const size_t bytes = 2 * kMargin + size_t(std::max(h, 1)) * size_t(step);
    std::mt19937 g(seed);
    for (int p = 0; p < planes; ++p) {
      buf.emplace_back(bytes, zt::kSentinelByte);
      origin.push_back(reinterpret_cast<T*>(buf.back().data() + kMargin));
      // Fills all perPixel() elements, including a packed element that belongs to no channel, so a
      // stray write to it shows up later.
      for (int r = 0; r < h; ++r)
        for (int k = 0; k < w * perPixel(); ++k) {
          const T v = zt_img::randomValue<T>(g);
          std::memcpy(rowBytes(p, r) + k * sizeof(T), &v, sizeof(T));
        }
    }
  }
  int perPixel() const { return lay.planar ? 1 : lay.stride; }
  unsigned char* rowBytes(int p, int r) {
    return reinterpret_cast<unsigned char*>(origin[size_t(p)]) + ptrdiff_t(r) * step;
  }
  T* row(int p, int r) { return reinterpret_cast<T*>(rowBytes(p, r)); }
  // Gives the untyped word callFront expects: the array of plane pointers when planar, the first
  // pixel when packed.
  void* arg() { return lay.planar ? static_cast<void*>(origin.data()) : origin[0]; }
};

// x and y maps of w x h points, rows xStep and yStep bytes apart, each against a guard page.
template <class C>
struct Maps {
  int w, h, xStep, yStep;
  std::unique_ptr<zt::Guarded<C>> xm, ym;

  // Pads count elements, not bytes, and may differ between x and y so that mixed-up steps are
  // noticed. xs needs at least one row, and the others must have its length.
  Maps(const std::vector<std::vector<C>>& xs, const std::vector<std::vector<C>>& ys, int xPad,
       int yPad)
      : w(int(xs[0].size())), h(int(xs.size())), xStep(int(sizeof(C)) * (w + xPad)),
        yStep(int(sizeof(C)) * (w + yPad)) {
    // The last row gets no padding, so the final point ends the buffer. With w = 5, h = 3 and xPad
    // = 2 that is 2 * 7 + 5 = 19 elements.
    xm = std::make_unique<zt::Guarded<C>>(size_t(h - 1) * (w + xPad) + w);
    ym = std::make_unique<zt::Guarded<C>>(size_t(h - 1) * (w + yPad) + w);
    for (int r = 0; r < h; ++r)
      for (int i = 0; i < w; ++i) {
        (*xm)[size_t(r) * (w + xPad) + i] = xs[r][i];
        (*ym)[size_t(r) * (w + yPad) + i] = ys[r][i];
      }
  }
  const C* xRow(int r) const { return xm->data() + ptrdiff_t(r) * (xStep / int(sizeof(C))); }
  const C* yRow(int r) const { return ym->data() + ptrdiff_t(r) * (yStep / int(sizeof(C))); }
};

// Points of every class around region b: interior, on the bounds, in the band, outside, NaN.
template <class C>
void mixedPoints(Bounds b, int w, int h, uint32_t seed, std::vector<std::vector<C>>& xs,
                 std::vector<std::vector<C>>& ys) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> ux(b.x0, b.x1), uy(b.y0, b.y1);
  const C nan = std::numeric_limits<C>::quiet_NaN(), inf = std::numeric_limits<C>::infinity();
  xs.assign(size_t(h), {});
  ys.assign(size_t(h), {});
  for (int r = 0; r < h; ++r)
    for (int i = 0; i < w; ++i) {
      // Both numbers are drawn before the switch, even if it replaces them, so the random sequence
      // does not depend on the class of a point.
      C x = C(ux(g)), y = C(uy(g));
      // A row of nine points or more holds all nine classes, and each row starts three classes
      // further on. The default class keeps the random interior point.
      switch ((i + 3 * r) % 9) {
        case 0: x = C(b.x0), y = C(b.y1); break;
        case 1: x = C(b.x1); break;
        case 2: x = C(b.x0 - 0.25); break;
        case 3: y = C(b.y1 + 1); x = C(b.x1 + 0.5); break;
        case 4: y = C(b.y0 - 0.6); break;
        case 5: x = C(b.x1 + 1.5); break;
        case 6: x = (r & 1) ? nan : inf; break;
        case 7: y = nan; break;
        default: break;
      }
      xs[r].push_back(x);
      ys[r].push_back(y);
    }
}

// An element the reference may compute with a different grouping (plane or channel c, row r,
// pixel i).
struct Loose {
  int c, r, i;
  zref::RefWrite w;
};

// Applies `kind` to `want` as the remap would, with the references of the row kernels.
template <class T>
std::vector<Loose> expectRemap(Kind kind, bool smooth, const TestImage<T>& img,
                               const Maps<ownpi::CoordOf<T>>& m, Bounds b, RegionDest<T>& want) {
  std::vector<Loose> loose;
  const zref::ImgBounds ib{b.x0, b.y0, b.x1, b.y1, img.W - 1, img.H - 1};
  zref::ImgView view{imgType<T>(), {img.lay.stride, img.lay.channels, img.lay.planar}, {}, img.srcStep};
  for (size_t p = 0; p < img.planePtrs.size(); ++p) view.plane[p] = img.planePtrs[p];
  for (int r = 0; r < m.h; ++r) {
    // d and rd describe the same destination row for two kinds of reference: d by plane, rd by
    // channel. In a packed row channel c starts at element c and plane[0] alone is set, as origin
    // has one entry.
    zref::ImgDest d{view.type, view.layout, {}};
    zref::RefDest<T> rd{};
    for (int c = 0; c < want.lay.channels; ++c) {
      T* row = want.row(want.lay.planar ? c : 0, r);
      rd.chan[c] = want.lay.planar ? row : row + c;
      if (c < int(want.origin.size())) d.plane[c] = want.row(c, r);
    }
    rd.pixStep = want.perPixel();
    // These references write into want one point at a time and report nothing as loose, so nearest
    // and bilinear results must match bit for bit.
    if (kind == Kind::NN || kind == Kind::L) {
      const zref::ImgKernel k =
          kind == Kind::NN ? (smooth ? zref::ImgKernel::NearestWholeSmooth : zref::ImgKernel::NearestWhole)
                           : (smooth ? zref::ImgKernel::BilinearSmooth : zref::ImgKernel::BilinearClip);
      for (int i = 0; i < m.w; ++i)
        zref::refImagePoint(k, view, d, i, m.w, double(m.xRow(r)[i]), double(m.yRow(r)[i]), ib);
      continue;
    }
    std::vector<zref::RefWrite> log;
    if (kind == Kind::L3) {
      if constexpr (std::is_same_v<T, double>)
        log = zref::refRemapL3Row64f(smooth, img.ref(), rd, m.xRow(r), m.yRow(r), m.w, b.x0, b.y0,
                                     b.x1, b.y1, img.W - 1, img.H - 1);
      else
        log = zref::refL3Row<T>(smooth, nullptr, img.ref(), rd, m.xRow(r), m.yRow(r), m.w, b.x0,
                                b.y0, b.x1, b.y1, img.W - 1, img.H - 1);
      // The reference has already written its values to want. The log only serves to pick out the
      // loose elements, and r is added because the reference sees a single row.
      for (const zref::RefWrite& w : log)
        if (w.loose) loose.push_back({w.c, r, w.i, w});
      continue;
    }
    // Stays CatmullRom for Kind::CR. For Kind::C the plain 8u and 32f remaps have variants of
    // their own, while the other types and the smooth remaps use Lagrange.
    zref::CubicKind ck = zref::CubicKind::CatmullRom;
    if (kind == Kind::C) {
      ck = zref::CubicKind::Lagrange;
      if (!smooth && std::is_same_v<T, uint8_t>) ck = zref::CubicKind::LagrangeQ14;
      if (!smooth && std::is_same_v<T, float>) ck = zref::CubicKind::LagrangeCoef;
    }
    for (const zref::RefWrite& w :
         zref::refCubicRow<T, ownpi::CoordOf<T>>(ck, smooth, img.ref(), rd, m.xRow(r), m.yRow(r), m.w,
                                                 b.x0, b.y0, b.x1, b.y1, img.W - 1, img.H - 1))
      if (w.loose) loose.push_back({w.c, r, w.i, w});
  }
  return loose;
}

// Every byte of every plane equal, but loose elements within their grouping tolerance.
template <class T>
testing::AssertionResult sameRegion(const RegionDest<T>& got, const RegionDest<T>& want,
                                    const std::vector<Loose>& loose) {
  // Both regions must have the same layout, size and step, because want is indexed with positions
  // from got.
  for (size_t p = 0; p < got.buf.size(); ++p)
    for (size_t k = 0; k < got.buf[p].size(); ++k) {
      if (got.buf[p][k] == want.buf[p][k]) continue;
      const ptrdiff_t off = ptrdiff_t(k) - ptrdiff_t(RegionDest<T>::kMargin);
      // Turns a byte offset back into row, element, pixel and channel. For packed three-channel
      // floats with step 40, off = 60 gives r = 1, e = 20 / 4 = 5, i = 1 and c = 2.
      const int r = int(off / got.step);
      const int e = int((off % got.step) / ptrdiff_t(sizeof(T)));
      const int i = e / got.perPixel(), c = got.lay.planar ? int(p) : e % got.perPixel();
      bool ok = false;
      // The sign test is needed because division truncates toward zero: off = -1 in the front
      // margin would give row 0, pixel 0. Row padding fails i < w and the rear margin fails r < h.
      if (off >= 0 && r < got.h && i < got.w) {
        T a, b;
        std::memcpy(&a, got.buf[p].data() + RegionDest<T>::kMargin + ptrdiff_t(r) * got.step +
                            e * ptrdiff_t(sizeof(T)), sizeof(T));
        std::memcpy(&b, want.buf[p].data() + RegionDest<T>::kMargin + ptrdiff_t(r) * got.step +
                            e * ptrdiff_t(sizeof(T)), sizeof(T));
        // An element not listed as loose leaves ok false, so one differing bit is enough to fail
        // it.
        for (const Loose& l : loose)
          if (l.c == c && l.r == r && l.i == i) ok = zt_img::withinGrouping(a, b, l.w);
        if (!ok)
          return testing::AssertionFailure() << "plane " << p << " row " << r << " pixel " << i
                                             << " channel " << c << ": got " << double(a)
                                             << " want " << double(b);
      }
      if (!ok) return testing::AssertionFailure() << "byte " << off << " of plane " << p << " outside the region changed";
    }
  return testing::AssertionSuccess();
}

}  // namespace zt_remap
