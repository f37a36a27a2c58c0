// Test harness of the linear, cubic and border passes: builds the per-axis tables of a resize
// from the reference's taps and runs the passes for every destination plane (front and back
// planes through the 2D forms, the others through plane passes and depth blends), with the
// source planes laid out against guard pages in several row orders.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "bits.h"
#include "guard.h"
#include "reference/volume_resize_ref.h"
#include "sentinel.h"
#include "volume/resize/kernels.h"

namespace rk {

// Row order and step of the source planes.
enum class Layout {
  Down,       // rows top to bottom, step = width, plane ends at a guard page
  DownFront,  // the same, plane starts right after a guard page
  Up,         // rows stored last first, negative step, storage ends at a guard page
  UpFront,    // the same, storage starts right after a guard page
  Padded,     // step = width + 5
  Zero,       // every row is the same memory (step 0); the volume must have equal rows
};

// How the border pixels of planes with two or four source planes are made.
enum class BorderForm { Rows, Whole };

// Which pixels the harness computes.
enum Parts { kBorder = 1, kInner = 2, kAll = 3 };

// The names stand in enumerator order because the enum value is the index; a new layout needs its
// name at the same position.
inline std::string layoutName(Layout l) {
  const char* n[] = {"Down", "DownFront", "Up", "UpFront", "Padded", "Zero"};
  return n[int(l)];
}

// Source planes of a volume in one of the layouts.
template <class T>
class Planes {
 public:
  // Copies each plane of v into its own guarded storage, then records where row 0 lies, so that
  // plane(z) + y * step() reaches row y in every layout.
  Planes(const zref::Volume<T>& v, Layout l) : l_(l) {
    const int W = v.width, H = v.height;
    const bool zero = l == Layout::Zero;
    const ptrdiff_t rowStep = l == Layout::Padded ? W + 5 : W;
    const int rows = zero ? 1 : H;
    // The last row carries no padding, so the storage ends with its last pixel and a read one
    // element further meets the guard page. With Padded, W = 17 and H = 4 this is 22 * 3 + 17 = 83
    // elements. Zero keeps a single row of W.
    const size_t n = size_t(rowStep) * (rows - 1) + W;
    const bool front = l == Layout::DownFront || l == Layout::UpFront;
    for (int z = 0; z < v.depth; ++z) {
      // origin_ points into this storage, so the planes must live as long as the object does.
      store_.push_back(std::make_unique<zt::Guarded<T>>(n, front ? zt::Guard::Before : zt::Guard::After));
      T* base = store_.back()->data();
      const bool up = l == Layout::Up || l == Layout::UpFront;
      for (int y = 0; y < rows; ++y) {
        // The Up layouts store row y at place rows - 1 - y; with 4 rows, row 0 comes last in
        // memory.
        T* row = base + ptrdiff_t(up ? rows - 1 - y : y) * rowStep;
        for (int x = 0; x < W; ++x) row[x] = v.at(x, y, z);
      }
      // The origin is row 0 and not the lowest address: in the Up layouts it is the last stored
      // row, from which the negative step walks back.
      origin_.push_back(up ? base + ptrdiff_t(rows - 1) * rowStep : base);
    }
    // The step counts elements, not bytes, like the destination and slice steps of the harness.
    step_ = zero ? 0 : (l == Layout::Up || l == Layout::UpFront) ? -rowStep : rowStep;
  }
  const T* plane(int z) const { return origin_[size_t(z)]; }
  ptrdiff_t step() const { return step_; }

 private:
  Layout l_;
  std::vector<std::unique_ptr<zt::Guarded<T>>> store_;
  std::vector<const T*> origin_;
  ptrdiff_t step_ = 0;
};

// Line counts of one axis.
struct Counts {
  // The passes take these as lengths of the leading and trailing runs of a table, so the taps must
  // come in order of rising s. For cubic, neg is part of low and end is part of high.
  int neg = 0, end = 0, low = 0, high = 0;  // cubic; linear uses low (s < 0) and high (s >= n-1)
};

// low and high cannot overlap here, since n - 1 is at least 0. With n = 5, s = -0.2 counts as low
// and s = 4.0 as high, because its right neighbour would be index 5; s = 3.9 is interior.
inline Counts countLinear(const std::vector<zref::AxisTap>& t, int n) {
  Counts c;
  for (const auto& a : t) {
    c.low += a.s < 0;
    c.high += a.s >= n - 1;
  }
  return c;
}
// Interior positions have all four taps inside the source: with n = 8 they satisfy 1 <= s < 6, and
// s = 5.9 uses indices 4 to 7. For n = 2 a position such as 0.5 counts as both low and high, so
// the two sums may exceed the number of positions.
inline Counts countCubic(const std::vector<zref::AxisTap>& t, int n) {
  Counts c;
  for (const auto& a : t) {
    c.neg += a.s < 0;
    c.end += a.s >= n - 1;
    c.low += a.s < 1;
    c.high += a.s >= n - 2;
  }
  return c;
}

// Tables of one axis as the passes read them.
struct Axis {
  // The source index just below the position: the first of the two linear taps, and the second of
  // the four cubic taps.
  std::vector<int> idx;
  std::vector<float> f;
  // The 8-bit linear passes take integer weights, w14 for rows and depth and pair for columns; the
  // 16-bit and float passes take f.
  std::vector<uint16_t> w14;
  std::vector<ownLinearWeightsQ14> pair;
  std::vector<ownCubicWeights> cw;
  explicit Axis(const std::vector<zref::AxisTap>& t) {
    for (const auto& a : t) {
      idx.push_back(a.i);
      f.push_back(a.f);
      w14.push_back(uint16_t(a.w14));
      // Both weights sum to 16384, so w14 = 4096 gives {12288, 4096}. Even the extreme value 16384
      // fits in int16_t.
      pair.push_back({int16_t(16384 - a.w14), int16_t(a.w14)});
      cw.push_back({{a.cw[0], a.cw[1], a.cw[2], a.cw[3]}});
    }
  }
};

template <class T>
struct Run {
  // Starts as a copy of the caller's fill, so pixels that no pass writes keep the fill value.
  zref::Volume<T> dst;
  ZvqrVolumeBox box{};
  ZvqStatusCode status = zvqStatusOk;
};

// Row buffers and slices of one plane pass.
template <class B>
struct Work {
  int w, h;
  ptrdiff_t stride;
  std::vector<std::unique_ptr<zt::Guarded<B>>> rows, slices;
  // The stride is the width rounded up to a multiple of 64 elements: 17 gives 64 and 65 gives 128.
  // Rows hold exactly w elements, so running over one meets its guard page. The lower limit of 1
  // keeps the allocations valid when the interior is empty.
  Work(int w_, int h_, int n) : w(w_), h(h_), stride((w_ + 63) / 64 * 64) {
    for (int i = 0; i < n; ++i) {
      rows.push_back(std::make_unique<zt::Guarded<B>>(size_t(std::max(w, 1))));
      slices.push_back(std::make_unique<zt::Guarded<B>>(size_t(std::max<ptrdiff_t>(stride * h, 1))));
    }
  }
  B* row(int i) { return rows[size_t(i)]->data(); }
  B* slice(int i) { return slices[size_t(i)]->data(); }
};

// Runs the passes over the whole destination box of p. dst starts as `fill` (a volume of the
// destination's size); only the parts asked for are computed.
template <class T>
Run<T> runPasses(const zref::Volume<T>& src, const zref::ResizeParams& p, const zref::Volume<T>& fill,
                 Layout layout, BorderForm form = BorderForm::Rows, int parts = kAll) {
  constexpr bool is8 = std::is_same_v<T, uint8_t>;
  Run<T> r{fill, {}, zvqStatusOk};
  // The reference decides which part of the destination box is computed. Any status other than
  // zvqStatusOk ends the run with dst still equal to fill.
  r.status = zref::ref_resize_box({src.width, src.height, src.depth}, p, &r.box);
  if (r.status != zvqStatusOk) return r;
  const ZvqrVolumeBox& b = r.box;
  const int W = b.width, H = b.height, D = b.depth;
  const int code = p.interpolation;
  // The tables begin at the box origin, so entry 0 belongs to the first pixel of the box and not
  // to destination coordinate 0.
  const auto tx = zref::ref_axis(p.xFactor, p.xShift, b.x, W, src.width, code);
  const auto ty = zref::ref_axis(p.yFactor, p.yShift, b.y, H, src.height, code);
  const auto tz = zref::ref_axis(p.zFactor, p.zShift, b.z, D, src.depth, code);
  const Axis X(tx), Y(ty), Z(tz);
  const Planes<T> planes(src, layout);
  const ptrdiff_t ss = planes.step();
  const ptrdiff_t ds = r.dst.width;
  // Points at the first box pixel of plane k; rows are ds elements apart, the full destination
  // width, so the pixels beside the box lie between them.
  auto dstPlane = [&](int k) { return &r.dst.at(b.x, b.y, b.z + k); };
  const bool doB = parts & kBorder, doI = parts & kInner;

  if (code == 2) {
    const Counts cx = countLinear(tx, src.width), cy = countLinear(ty, src.height);
    const int top = cy.low, bottom = cy.high, left = cx.low, right = cx.high;
    // The interior is what the four border strips leave. Its tables and destination pointer are
    // advanced by top and left below, and these offsets must stay in step or pixels would be
    // paired with the wrong taps.
    const int iw = W - left - right, ih = H - top - bottom;
    using B = std::conditional_t<is8, int16_t, float>;
    // B is the type between the plane pass and the depth blend: int16_t for 8-bit data, float for
    // the others.
    Work<B> work(std::max(iw, 0), std::max(ih, 0), 2);
    std::vector<std::unique_ptr<zt::Guarded<B>>> scratch;  // exactly W values each
    for (int i = 0; i < 2; ++i) scratch.push_back(std::make_unique<zt::Guarded<B>>(size_t(W)));
    // Room for the border of one plane: full rows at top and bottom, then only the side columns of
    // the middle rows. For a 10 x 8 box with top 1, bottom 2, left 1 and right 1 it is 3 * 10 + 2
    // * 5 = 40.
    const size_t room = size_t(std::max(top + bottom, 0)) * W + size_t(left + right) * std::max(ih, 0);
    std::vector<B> whole0(std::max<size_t>(room, 1)), whole1(std::max<size_t>(room, 1));
    for (int k = 0; k < D; ++k) {
      T* d = dstPlane(k);
      T* di = d + ptrdiff_t(top) * ds + left;
      const double s = tz[size_t(k)].s;
      // Positions before the first plane or from the last one on use a single source plane. With a
      // source depth of 1 this holds for every position, so plane zi + 1 is never asked for there.
      const bool single = s < 0 || s >= src.depth - 1;
      if (single) {
        const T* sp = planes.plane(s < 0 ? 0 : src.depth - 1);
        if constexpr (is8) {
          // These forms write final pixels straight into the destination, so no depth blend
          // follows.
          if (doB) q4_ownpi_CalcBorder8plL(sp, d, ss, ds, src.width, src.height, W, H, Y.idx.data(), X.idx.data(), Y.w14.data(), X.pair.data(), top, bottom, left, right);
          if (doI && iw > 0 && ih > 0) q4_ownResize8plL2(sp, di, ss, ds, iw, ih, Y.idx.data() + top, X.idx.data() + left, Y.w14.data() + top, X.pair.data() + left, work.row(0), work.row(1));
        } else if constexpr (std::is_same_v<T, uint16_t>) {
          if (doB) q4_ownpi_CalcBorder16plL(sp, d, ss, ds, src.width, src.height, W, H, Y.idx.data(), X.idx.data(), Y.f.data(), X.f.data(), top, bottom, left, right);
          if (doI && iw > 0 && ih > 0) q4_ownResize16plL2(sp, di, ss, ds, iw, ih, Y.idx.data() + top, X.idx.data() + left, Y.f.data() + top, X.f.data() + left, work.row(0), work.row(1));
        } else {
          if (doB) q4_ownpi_CalcBorder32plL(sp, d, ss, ds, src.width, src.height, W, H, Y.idx.data(), X.idx.data(), Y.f.data(), X.f.data(), top, bottom, left, right);
          if (doI && iw > 0 && ih > 0) q4_ownResize32plL2(sp, di, ss, ds, iw, ih, Y.idx.data() + top, X.idx.data() + left, Y.f.data() + top, X.f.data() + left, work.row(0), work.row(1));
        }
        continue;
      }
      // Here 0 <= s < depth - 1, so both planes around the position exist.
      const int zi = tz[size_t(k)].i;
      const T* lo = planes.plane(zi);
      const T* hi = planes.plane(zi + 1);
      if (doB) {
        B* s0 = scratch[0]->data();
        B* s1 = scratch[1]->data();
        if constexpr (is8) {
          // The Rows form gets both source planes and blends with the help of two rows of scratch;
          // the Whole form first makes the complete border of each plane and then blends the two.
          // Either way the pixels must come out the same, as the comparison in checkCase does not
          // depend on the form.
          if (form == BorderForm::Rows) {
            q4_ownpr_BorderPlane8plL(d, ds, W, H, Z.w14[size_t(k)], lo, hi, ss, src.width, src.height, Y.idx.data(), X.idx.data(), Y.w14.data(), X.pair.data(), top, bottom, left, right, s0, s1, W);
          } else {
            q4_ownpr_CalcBorder8plL(lo, whole0.data(), ss, src.width, src.height, W, H, Y.idx.data(), X.idx.data(), Y.w14.data(), X.pair.data(), top, bottom, left, right);
            q4_ownpr_CalcBorder8plL(hi, whole1.data(), ss, src.width, src.height, W, H, Y.idx.data(), X.idx.data(), Y.w14.data(), X.pair.data(), top, bottom, left, right);
            q4_ownpr_DepBorder8plL(d, ds, W, H, Z.w14[size_t(k)], whole0.data(), whole1.data(), top, bottom, left, right);
          }
        } else {
          if (form == BorderForm::Rows) {
            if constexpr (std::is_same_v<T, uint16_t>)
              q4_ownpr_BorderPlane16plL(d, ds, W, H, Z.f[size_t(k)], lo, hi, ss, src.width, src.height, Y.idx.data(), X.idx.data(), Y.f.data(), X.f.data(), top, bottom, left, right, s0, s1, W);
            else
              q4_ownpr_BorderPlane32plL(d, ds, W, H, Z.f[size_t(k)], lo, hi, ss, src.width, src.height, Y.idx.data(), X.idx.data(), Y.f.data(), X.f.data(), top, bottom, left, right, s0, s1, W);
          } else {
            if constexpr (std::is_same_v<T, uint16_t>) {
              q4_ownpr_CalcBorder16plL(lo, whole0.data(), ss, src.width, src.height, W, H, Y.idx.data(), X.idx.data(), Y.f.data(), X.f.data(), top, bottom, left, right);
              q4_ownpr_CalcBorder16plL(hi, whole1.data(), ss, src.width, src.height, W, H, Y.idx.data(), X.idx.data(), Y.f.data(), X.f.data(), top, bottom, left, right);
              q4_ownpr_DepBorder16plL(d, ds, W, H, Z.f[size_t(k)], whole0.data(), whole1.data(), top, bottom, left, right);
            } else {
              q4_ownpr_CalcBorder32plL(lo, whole0.data(), ss, src.width, src.height, W, H, Y.idx.data(), X.idx.data(), Y.f.data(), X.f.data(), top, bottom, left, right);
              q4_ownpr_CalcBorder32plL(hi, whole1.data(), ss, src.width, src.height, W, H, Y.idx.data(), X.idx.data(), Y.f.data(), X.f.data(), top, bottom, left, right);
              q4_ownpr_DepBorder32plL(d, ds, W, H, Z.f[size_t(k)], whole0.data(), whole1.data(), top, bottom, left, right);
            }
          }
        }
      }
      // An empty interior is skipped, as when every column or every row belongs to the border.
      if (doI && iw > 0 && ih > 0) {
        const int* ri = Y.idx.data() + top;
        const int* ci = X.idx.data() + left;
        B* sl0 = work.slice(0);
        B* sl1 = work.slice(1);
        if constexpr (is8) {
          // Each source plane is first resized into its own slice; only the blend afterwards
          // applies the depth weight and writes the destination. The second pass reuses the row
          // buffers, so nothing needed later may stay in them.
          q4_ownrResize8plL(lo, sl0, ss, work.stride, iw, ih, ri, ci, Y.w14.data() + top, X.pair.data() + left, work.row(0), work.row(1));
          q4_ownrResize8plL(hi, sl1, ss, work.stride, iw, ih, ri, ci, Y.w14.data() + top, X.pair.data() + left, work.row(0), work.row(1));
          q4_ownpr_DepLinear8pl(di, ds, iw, ih, Z.w14[size_t(k)], sl0, sl1, work.stride);
        } else if constexpr (std::is_same_v<T, uint16_t>) {
          q4_ownrResize16plL(lo, sl0, ss, work.stride, iw, ih, ri, ci, Y.f.data() + top, X.f.data() + left, work.row(0), work.row(1));
          q4_ownrResize16plL(hi, sl1, ss, work.stride, iw, ih, ri, ci, Y.f.data() + top, X.f.data() + left, work.row(0), work.row(1));
          q4_ownpr_DepLinear16pl(di, ds, iw, ih, Z.f[size_t(k)], sl0, sl1, work.stride);
        } else {
          q4_ownrResize32plL(lo, sl0, ss, work.stride, iw, ih, ri, ci, Y.f.data() + top, X.f.data() + left, work.row(0), work.row(1));
          q4_ownrResize32plL(hi, sl1, ss, work.stride, iw, ih, ri, ci, Y.f.data() + top, X.f.data() + left, work.row(0), work.row(1));
          q4_ownpr_DepLinear32pl(di, ds, iw, ih, Z.f[size_t(k)], sl0, sl1, work.stride);
        }
      }
    }
    return r;
  }

  // cubic
  const Counts cx = countCubic(tx, src.width), cy = countCubic(ty, src.height);
  // low and high can overlap on short axes, so the difference may be negative and is held at 0.
  // Positions -0.25, 0.25, 0.75 and 1.25 in a source of 2 give low = 3 and high = 3 for only 4
  // pixels.
  const int iw = std::max(0, W - cx.low - cx.high), ih = std::max(0, H - cy.low - cy.high);
  Work<float> work(iw, ih, 4);
  std::vector<std::unique_ptr<zt::Guarded<float>>> scratch;  // exactly 5 W floats each
  for (int i = 0; i < 4; ++i) scratch.push_back(std::make_unique<zt::Guarded<float>>(size_t(5) * W));
  // Clips the overlap so that each border pixel is counted once: low = 3 and high = 3 over 4 rows
  // become 3 and 1. These clipped counts only size the buffers.
  const int topN = std::min(cy.low, H), botN = std::min(cy.high, H - topN);
  const int leftN = std::min(cx.low, W), rightN = std::min(cx.high, W - leftN);
  const size_t room = size_t(topN + botN) * W + size_t(leftN + rightN) * (H - topN - botN);
  std::vector<std::vector<float>> whole(4, std::vector<float>(std::max<size_t>(room, 1)));
  for (int k = 0; k < D; ++k) {
    T* d = dstPlane(k);
    const int zi = tz[size_t(k)].i;
    const T* sp[4];
    // Planes outside the source repeat the nearest edge plane, so cubic needs no single-plane
    // path. With depth 3, zi = 0 reads planes 0, 0, 1, 2 and zi = 2 reads 1, 2, 2, 2.
    for (int q = 0; q < 4; ++q) sp[q] = planes.plane(std::clamp(zi - 1 + q, 0, src.depth - 1));
    const ownCubicWeights* wz = &Z.cw[size_t(k)];
    if (doB) {
      float* const sc[4] = {scratch[0]->data(), scratch[1]->data(), scratch[2]->data(), scratch[3]->data()};
      if (form == BorderForm::Rows) {
        // The passes receive the raw counts, so they have to cope with low and high overlapping.
        // The last argument is the scratch size in floats per source plane.
        if constexpr (is8) q4_ownpr_BorderPlane8plC(d, ds, W, H, wz, sp, ss, src.width, src.height, Y.idx.data(), X.idx.data(), Y.cw.data(), X.cw.data(), cy.neg, cy.end, cx.neg, cx.end, cy.low, cy.high, cx.low, cx.high, sc, 5 * W);
        else if constexpr (std::is_same_v<T, uint16_t>) q4_ownpr_BorderPlane16plC(d, ds, W, H, wz, sp, ss, src.width, src.height, Y.idx.data(), X.idx.data(), Y.cw.data(), X.cw.data(), cy.neg, cy.end, cx.neg, cx.end, cy.low, cy.high, cx.low, cx.high, sc, 5 * W);
        else q4_ownpr_BorderPlane32plC(d, ds, W, H, wz, sp, ss, src.width, src.height, Y.idx.data(), X.idx.data(), Y.cw.data(), X.cw.data(), cy.neg, cy.end, cx.neg, cx.end, cy.low, cy.high, cx.low, cx.high, sc, 5 * W);
      } else {
        // Intermediate values are float for every sample type here, which is why one set of four
        // buffers serves all three.
        for (int q = 0; q < 4; ++q) {
          if constexpr (is8) q4_ownpr_CalcBorder8plC(sp[q], whole[size_t(q)].data(), ss, src.width, src.height, W, H, Y.idx.data(), X.idx.data(), Y.cw.data(), X.cw.data(), cy.neg, cy.end, cx.neg, cx.end, cy.low, cy.high, cx.low, cx.high);
          else if constexpr (std::is_same_v<T, uint16_t>) q4_ownpr_CalcBorder16plC(sp[q], whole[size_t(q)].data(), ss, src.width, src.height, W, H, Y.idx.data(), X.idx.data(), Y.cw.data(), X.cw.data(), cy.neg, cy.end, cx.neg, cx.end, cy.low, cy.high, cx.low, cx.high);
          else q4_ownpr_CalcBorder32plC(sp[q], whole[size_t(q)].data(), ss, src.width, src.height, W, H, Y.idx.data(), X.idx.data(), Y.cw.data(), X.cw.data(), cy.neg, cy.end, cx.neg, cx.end, cy.low, cy.high, cx.low, cx.high);
        }
        const float* w0 = whole[0].data(); const float* w1 = whole[1].data();
        const float* w2 = whole[2].data(); const float* w3 = whole[3].data();
        if constexpr (is8) q4_ownpr_DepBorder8plC(d, ds, W, H, wz, w0, w1, w2, w3, cy.neg, cy.end, cx.neg, cx.end, cy.low, cy.high, cx.low, cx.high);
        else if constexpr (std::is_same_v<T, uint16_t>) q4_ownpr_DepBorder16plC(d, ds, W, H, wz, w0, w1, w2, w3, cy.neg, cy.end, cx.neg, cx.end, cy.low, cy.high, cx.low, cx.high);
        else q4_ownpr_DepBorder32plC(d, ds, W, H, wz, w0, w1, w2, w3, cy.neg, cy.end, cx.neg, cx.end, cy.low, cy.high, cx.low, cx.high);
      }
    }
    if (doI && iw > 0 && ih > 0) {
      const int* ri = Y.idx.data() + cy.low;
      const int* ci = X.idx.data() + cx.low;
      const ownCubicWeights* wy = Y.cw.data() + cy.low;
      const ownCubicWeights* wx = X.cw.data() + cx.low;
      float* sl[4];
      // All four slices must be ready before the depth blend, which reads them together. Planes
      // repeated by the clamp above are simply resized again.
      for (int q = 0; q < 4; ++q) {
        sl[q] = work.slice(q);
        if constexpr (is8) q4_ownrResize8plC(sp[q], sl[q], ss, work.stride, iw, ih, ri, ci, wy, wx, work.row(0), work.row(1), work.row(2), work.row(3));
        else if constexpr (std::is_same_v<T, uint16_t>) q4_ownrResize16plC(sp[q], sl[q], ss, work.stride, iw, ih, ri, ci, wy, wx, work.row(0), work.row(1), work.row(2), work.row(3));
        else q4_ownrResize32plC(sp[q], sl[q], ss, work.stride, iw, ih, ri, ci, wy, wx, work.row(0), work.row(1), work.row(2), work.row(3));
      }
      // Skips the top rows and left columns, matching the offsets of the index and weight tables
      // above.
      T* di = d + ptrdiff_t(cy.low) * ds + cx.low;
      if constexpr (is8) q4_ownpr_DepCubic8pl(di, ds, iw, ih, wz, sl[0], sl[1], sl[2], sl[3], work.stride);
      else if constexpr (std::is_same_v<T, uint16_t>) q4_ownpr_DepCubic16pl(di, ds, iw, ih, wz, sl[0], sl[1], sl[2], sl[3], work.stride);
      else q4_ownpr_DepCubic32pl(di, ds, iw, ih, wz, sl[0], sl[1], sl[2], sl[3], work.stride);
    }
  }
  return r;
}

// A random volume; with equalRows every row of a plane repeats row 0 (for Layout::Zero).
template <class T>
zref::Volume<T> randomVolume(int w, int h, int d, unsigned seed, bool equalRows = false) {
  std::mt19937 g(seed);
  zref::Volume<T> v(w, h, d);
  for (int z = 0; z < d; ++z)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // A value is drawn even where row 0 is copied instead, so the random sequence, and with it
        // row 0 of each plane, is the same with and without equalRows.
        T val;
        if constexpr (std::is_same_v<T, float>) val = std::uniform_real_distribution<float>(-100.f, 100.f)(g);
        else val = T(std::uniform_int_distribution<int>(0, std::is_same_v<T, uint8_t> ? 255 : 65535)(g));
        v.at(x, y, z) = equalRows && y > 0 ? v.at(x, 0, z) : val;
      }
  return v;
}

// Volume of the destination's extent (box origin plus extent plus a margin) filled with the
// sentinel pattern.
template <class T>
zref::Volume<T> sentinelVolume(const ZvqrVolumeBox& dstVoi) {
  // The volume starts at coordinate 0 and reaches past the box, so stray writes on either side of
  // it land on sentinels that sameVolume checks.
  return zref::Volume<T>(dstVoi.x + dstVoi.width + 2, dstVoi.y + dstVoi.height + 2,
                         dstVoi.z + dstVoi.depth + 1, zt::sentinelValue<T>());
}

// The upper bounds are exclusive, so a box with an extent of 0 contains nothing.
inline bool inBox(const ZvqrVolumeBox& b, int x, int y, int z) {
  return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height && z >= b.z && z < b.z + b.depth;
}

// Compares every element: inside the box with the expected volume bit for bit, outside it with
// the sentinel. Reports the first few differences.
template <class T>
::testing::AssertionResult sameVolume(const zref::Volume<T>& want, const zref::Volume<T>& got,
                                      const ZvqrVolumeBox& box) {
  int bad = 0;
  std::string msg;
  for (int z = 0; z < got.depth; ++z)
    for (int y = 0; y < got.height; ++y)
      for (int x = 0; x < got.width; ++x) {
        const T g = got.at(x, y, z);
        const bool inside = inBox(box, x, y, z);
        // Outside the box the expected volume is not consulted at all; the sentinel is what counts
        // there.
        const T w = inside ? want.at(x, y, z) : zt::sentinelValue<T>();
        // Comparing bytes tells -0.0 from 0.0 and accepts a NaN only with the same bits, which ==
        // would not do.
        if (std::memcmp(&g, &w, sizeof(T)) != 0) {
          // Every difference is counted, but only the first five are described, to keep the
          // message short.
          if (++bad <= 5)
            msg += " (" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) +
                   (inside ? "" : " outside") + ") want " + std::to_string(double(w)) + " got " +
                   std::to_string(double(g));
        }
      }
  if (bad == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << bad << " differences:" << msg;
}


// ---- table of resize cases ------------------------------------------------------------------

struct Case {
  int srcW, srcH, srcD;
  zref::ResizeParams p;
  Layout layout;
  BorderForm form;
  std::string name;
};

// Destination cuboid of a source box (trunc(lo + 0.4999999999), trunc(hi + 0.5000000001)).
inline void cuboidAxis(int o, int e, double F, double S, int& lo, int& n) {
  // The two constants treat ties differently: a start of 0.5 goes down to 0, while an end of 2.5
  // goes up to 3, so the box keeps both halves. The extent can be 0: a source of 1 at factor 0.25
  // ends at trunc(0.75) = 0.
  lo = std::max(0, int(o * F + S + 0.4999999999));
  const int hi = std::max(0, int((o + e) * F + S + 0.5000000001));
  n = hi - lo;
}

// Every factor with every shift, each on two source shapes (edge extents 1 to 4 and 17), with
// source boxes over the whole volume, inside it and clipped by it, destination boxes around and
// inside the mapped box, and the source layouts and border forms in turn.
inline std::vector<Case> caseTable(int code) {
  const double factors[] = {1, 0.25, 0.5, 0.7, 1.5, 2, 3, 4, 10};
  const double shifts[] = {0, 0.3, -0.3};
  struct Shape { int w, h, d; };
  const Shape shapes[] = {{17, 4, 3}, {3, 17, 2}, {4, 3, 17}, {1, 5, 4}, {5, 1, 3}, {2, 2, 2},
                          {4, 4, 1}, {2, 17, 1}, {17, 2, 4}, {3, 3, 3}, {1, 1, 2}, {6, 5, 4}};
  const int nShapes = int(sizeof shapes / sizeof shapes[0]);
  std::vector<Case> out;
  // c numbers the 54 cases (9 factors, 3 shifts, 2 shapes) and alone selects shape, variant,
  // layout and border form, so inserting a factor or shift changes the later cases too.
  int c = 0;
  for (double f : factors)
    for (double sh : shifts)
      for (int rep = 0; rep < 2; ++rep, ++c) {
        // For c = 10 and 11, the two repetitions of one factor and shift, the index is 11 and 16 %
        // 12 = 4, so the shapes are 6 x 5 x 4 and 5 x 1 x 3.
        const Shape s = shapes[(2 * (c / 2) + rep * 5 + c / 7) % nShapes];
        // A 17 x 4 x 3 source at factor 10 would give 204000 voxels; setting the z factor to 1
        // leaves 20400 and stops the loop. The x factor is never reduced.
        double F[3] = {f, f, f};
        // keep the destination small: large factors act on fewer axes
        for (int a = 2; a > 0 && s.w * F[0] * s.h * F[1] * s.d * F[2] > 60000; --a) F[a] = 1;
        const double S[3] = {sh, -sh * 0.5, sh};
        const int ext[3] = {s.w, s.h, s.d};
        int vo[3], ve[3];
        const int variant = c % 3;
        for (int a = 0; a < 3; ++a) {
          vo[a] = 0, ve[a] = ext[a];
          // With an extent of 5, x and z take indices 1 to 3 and leave out both edges, while y
          // takes 1 to 4 and reaches the upper edge. Axes shorter than 3 keep their full range.
          if (variant == 1 && ext[a] >= 3) vo[a] = 1, ve[a] = ext[a] - 2 + (a & 1);
          if (variant == 2) ve[a] = ext[a] + 5;  // clipped by the volume
        }
        int lo[3], n[3];
        // The source box is clipped before it is mapped: an extent of 4 widened to 9 counts as 4
        // again, so the destination boxes below are placed around the part that really exists.
        for (int a = 0; a < 3; ++a) cuboidAxis(vo[a], std::min(ve[a], ext[a] - vo[a]), F[a], S[a], lo[a], n[a]);
        int bo[3], bn[3];
        for (int a = 0; a < 3; ++a) {
          // An empty mapped extent is raised to 1, so the destination box stays non-empty and the
          // reference decides the status of such a case.
          bo[a] = lo[a], bn[a] = std::max(n[a], 1);
          // Two extra pixels on each side when lo is at least 2. At lo = 0 the start stays at 0
          // and all four extra pixels fall on the upper side.
          if (variant == 1) bo[a] = std::max(0, lo[a] - 2), bn[a] = n[a] + 4;  // around the box
          if (variant == 2 && n[a] > 3) bo[a] = lo[a] + 1, bn[a] = n[a] - 2;    // inside the box
        }
        Case k;
        k.srcW = s.w, k.srcH = s.h, k.srcD = s.d;
        k.p.srcVoi = {vo[0], vo[1], vo[2], ve[0], ve[1], ve[2]};
        k.p.dstVoi = {bo[0], bo[1], bo[2], bn[0], bn[1], bn[2]};
        k.p.xFactor = F[0], k.p.yFactor = F[1], k.p.zFactor = F[2];
        k.p.xShift = S[0], k.p.yShift = S[1], k.p.zShift = S[2];
        k.p.interpolation = code;
        // The layout changes with every case and the border form after every six, so twelve
        // consecutive cases cover each pairing.
        k.layout = Layout(c % 6);
        k.form = BorderForm((c / 6) % 2);
        k.name = "src " + std::to_string(s.w) + "x" + std::to_string(s.h) + "x" + std::to_string(s.d) +
                 " factors " + std::to_string(F[0]) + "," + std::to_string(F[1]) + "," + std::to_string(F[2]) +
                 " shift " + std::to_string(sh) + " variant " + std::to_string(variant) + " layout " +
                 layoutName(k.layout) + (k.form == BorderForm::Rows ? " rows" : " whole");
        out.push_back(k);
      }
  return out;
}

// Runs one case through the passes and the reference; both must agree bit for bit.
template <class T>
void checkCase(const Case& k, unsigned seed) {
  SCOPED_TRACE(k.name);
  // The Zero layout stores one row per plane, so the reference must see equal rows too or the two
  // sides would resize different data.
  const auto src = randomVolume<T>(k.srcW, k.srcH, k.srcD, seed, k.layout == Layout::Zero);
  auto want = sentinelVolume<T>(k.p.dstVoi);
  const ZvqStatusCode st = zref::ref_resize(src, want, k.p);
  const Run<T> got = runPasses(src, k.p, sentinelVolume<T>(k.p.dstVoi), k.layout, k.form);
  // Statuses are compared first, so a case the reference rejects must be rejected here with the
  // same code; only then is it left without a pixel comparison.
  ASSERT_EQ(st, got.status);
  if (st != zvqStatusOk) return;
  EXPECT_TRUE(sameVolume(want, got.dst, got.box));
}

template <class T>
void checkTable(int code) {
  unsigned seed = 1;
  // Each case gets its own seed, counted from 1, so the data differs between cases but repeats
  // from run to run.
  for (const Case& k : caseTable(code)) checkCase<T>(k, seed++);
}

}  // namespace rk
