// Volume resize drivers: coordinate tables, work-buffer layout, the plane walk of the nearest,
// linear and cubic paths (with their windows of resized source planes) and the plane split of
// the 32f C1V form.
#include <omp.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "volume/resize/resize.h"
#include "volume/resize/kernels.h"
#include "zvqcore.h"

namespace {

// ---- volume forms ----

// C1V source: planes one plane step apart. Nearest compares element offsets, so a plane step
// of 0 makes every plane the same.
template <class T>
struct SrcV {
  const T* base;
  ptrdiff_t planeStep;
  const T* plane(int p) const { return base + static_cast<ptrdiff_t>(p) * planeStep; }
  ptrdiff_t key(int p) const { return static_cast<ptrdiff_t>(p) * planeStep; }
};

// C1PV source: one pointer per plane.
template <class T>
struct SrcPV {
  const T* const* planes;
  const T* plane(int p) const { return planes[p]; }
  ptrdiff_t key(int p) const { return p; }
};

// Destinations give the element at the box's first column and row of absolute plane z.
template <class T>
struct DstV {
  T* origin;  // pDst + xStart + yStart * step
  ptrdiff_t planeStep;
  T* plane(int z) const { return origin + static_cast<ptrdiff_t>(z) * planeStep; }
};

template <class T>
struct DstPV {
  T* const* planes;
  ptrdiff_t offset;  // yStart * step + xStart
  T* plane(int z) const { return planes[z] + offset; }
};

// Everything a driver needs for `planes` destination planes from absolute plane firstPlane.
template <class T, class Src, class Dst>
struct Job {
  Src src;
  int srcW, srcH, srcD;
  ptrdiff_t srcStep;  // elements
  Dst dst;
  ptrdiff_t dstStep;  // elements
  int xStart, yStart, firstPlane;
  int W, H, planes;
  double xInv, yInv, zInv, xOff, yOff, zOff;
  int interpolation;
};

// ---- coordinate tables ----

// Nearest source index of destination index d, clamped into the source: the rounding slack of
// the destination box can otherwise name index n.
inline int nearestIndex(double off, double inv, int d, int n) {
  const double v = (off + inv * (static_cast<double>(d) + 0.5)) - 1e-10;
  if (!(v >= 0.0)) return 0;
  if (v >= static_cast<double>(n)) return n - 1;
  return static_cast<int>(v);
}

// Linear and cubic source coordinate of destination index d. The geometry keeps it within about
// half a pixel of the source (floor(s) from -1 to n - 1); the clamp only guards the conversions
// against the rounding slack of extreme factors.
inline double mapCoord(double off, double inv, int d, int n) {
  double s = (off - 0.5) + inv * (0.5 + static_cast<double>(d));
  if (!(s >= -1.0)) s = -1.0;
  if (!(s < static_cast<double>(n))) s = static_cast<double>(n) - 1.0;
  return s;
}

struct AxisCounts {
  int neg = 0;   // s < 0
  int end = 0;   // s >= n - 1
  int low = 0;   // s < 1
  int high = 0;  // s >= n - 2
};

// Fills idx[j] = floor(s) for d = start + j and hands each fraction s - floor(s) to store.
template <class Store>
AxisCounts fillAxis(double off, double inv, int start, int count, int n, int* idx, Store store) {
  AxisCounts c;
  const double last = static_cast<double>(n) - 1.0;
  for (int j = 0; j < count; ++j) {
    const double s = mapCoord(off, inv, start + j, n);
    const double i = std::floor(s);
    idx[j] = static_cast<int>(i);
    store(j, s - i);
    c.neg += s < 0.0;
    c.end += s >= last;
    c.low += s < 1.0;
    c.high += s >= last - 1.0;
  }
  return c;
}

// Q14 weight of a fraction (0 .. 16384).
inline int q14(double f) { return static_cast<int>(std::trunc(1e-7 + 16384.0 * f)); }

template <class P>
inline P* at(uint8_t* base, ptrdiff_t off) {
  return reinterpret_cast<P*>(base + off);
}

// Whether two destination planes of W x H elements at the given row step share memory.
template <class T>
bool planesOverlap(const T* a, const T* b, ptrdiff_t step, int W, int H) {
  const ptrdiff_t rows = static_cast<ptrdiff_t>(H - 1) * step;
  const ptrdiff_t span = (rows < 0 ? -rows : rows) + W;  // elements covered by one plane
  const intptr_t diff = static_cast<intptr_t>(reinterpret_cast<uintptr_t>(b)) -
                        static_cast<intptr_t>(reinterpret_cast<uintptr_t>(a));
  const intptr_t bytes = static_cast<intptr_t>(span) * static_cast<intptr_t>(sizeof(T));
  return diff < bytes && -diff < bytes;
}

// ---- per-type routines ----

template <class T>
struct NearestOps;
template <>
struct NearestOps<uint8_t> {
  static constexpr auto gather = &q4_ownResize8plN;
  static constexpr auto copy = &q4_zvqiCopy_8u_C1R;
};
template <>
struct NearestOps<uint16_t> {
  static constexpr auto gather = &q4_ownResize16plN;
  static constexpr auto copy = &q4_zvqiCopy_16u_C1R;
};
template <>
struct NearestOps<float> {
  static constexpr auto gather = &q4_ownResize32plN;
  static constexpr auto copy = &q4_zvqiCopy_32f_C1R;
};

// Linear: 16u and 32f keep float fractions; 8u keeps Q14 weights and Q6 int16 intermediates.
template <class T>
struct LinearOps;
template <>
struct LinearOps<float> {
  using Acc = float;
  using WX = float;
  using WY = float;
  static constexpr auto border2D = &q4_ownpi_CalcBorder32plL;
  static constexpr auto inner2D = &q4_ownResize32plL2;
  static constexpr auto slicePass = &q4_ownrResize32plL;
  static constexpr auto depInner = &q4_ownpr_DepLinear32pl;
  static constexpr auto borderPlane = &q4_ownpr_BorderPlane32plL;
  static constexpr auto calcBorder = &q4_ownpr_CalcBorder32plL;
  static constexpr auto depBorder = &q4_ownpr_DepBorder32plL;
  static void storeX(WX* t, int j, double f) { t[j] = static_cast<float>(f); }
  static void storeY(WY* t, int j, double f) { t[j] = static_cast<float>(f); }
  static float zWeight(const WY* t, int k) { return t[k]; }
};
template <>
struct LinearOps<uint16_t> {
  using Acc = float;
  using WX = float;
  using WY = float;
  static constexpr auto border2D = &q4_ownpi_CalcBorder16plL;
  static constexpr auto inner2D = &q4_ownResize16plL2;
  static constexpr auto slicePass = &q4_ownrResize16plL;
  static constexpr auto depInner = &q4_ownpr_DepLinear16pl;
  static constexpr auto borderPlane = &q4_ownpr_BorderPlane16plL;
  static constexpr auto calcBorder = &q4_ownpr_CalcBorder16plL;
  static constexpr auto depBorder = &q4_ownpr_DepBorder16plL;
  static void storeX(WX* t, int j, double f) { t[j] = static_cast<float>(f); }
  static void storeY(WY* t, int j, double f) { t[j] = static_cast<float>(f); }
  static float zWeight(const WY* t, int k) { return t[k]; }
};
template <>
struct LinearOps<uint8_t> {
  using Acc = int16_t;
  using WX = ownLinearWeightsQ14;
  using WY = uint16_t;
  static constexpr auto border2D = &q4_ownpi_CalcBorder8plL;
  static constexpr auto inner2D = &q4_ownResize8plL2;
  static constexpr auto slicePass = &q4_ownrResize8plL;
  static constexpr auto depInner = &q4_ownpr_DepLinear8pl;
  static constexpr auto borderPlane = &q4_ownpr_BorderPlane8plL;
  static constexpr auto calcBorder = &q4_ownpr_CalcBorder8plL;
  static constexpr auto depBorder = &q4_ownpr_DepBorder8plL;
  static void storeX(WX* t, int j, double f) {
    const int w = q14(f);
    t[j] = ownLinearWeightsQ14{static_cast<int16_t>(16384 - w), static_cast<int16_t>(w)};
  }
  static void storeY(WY* t, int j, double f) { t[j] = static_cast<uint16_t>(q14(f)); }
  static int zWeight(const WY* t, int k) { return t[k]; }
};

template <class T>
struct CubicOps;
template <>
struct CubicOps<uint8_t> {
  static constexpr auto slicePass = &q4_ownrResize8plC;
  static constexpr auto depInner = &q4_ownpr_DepCubic8pl;
  static constexpr auto borderPlane = &q4_ownpr_BorderPlane8plC;
  static constexpr auto calcBorder = &q4_ownpr_CalcBorder8plC;
  static constexpr auto depBorder = &q4_ownpr_DepBorder8plC;
};
template <>
struct CubicOps<uint16_t> {
  static constexpr auto slicePass = &q4_ownrResize16plC;
  static constexpr auto depInner = &q4_ownpr_DepCubic16pl;
  static constexpr auto borderPlane = &q4_ownpr_BorderPlane16plC;
  static constexpr auto calcBorder = &q4_ownpr_CalcBorder16plC;
  static constexpr auto depBorder = &q4_ownpr_DepBorder16plC;
};
template <>
struct CubicOps<float> {
  static constexpr auto slicePass = &q4_ownrResize32plC;
  static constexpr auto depInner = &q4_ownpr_DepCubic32pl;
  static constexpr auto borderPlane = &q4_ownpr_BorderPlane32plC;
  static constexpr auto calcBorder = &q4_ownpr_CalcBorder32plC;
  static constexpr auto depBorder = &q4_ownpr_DepBorder32plC;
};

using CubicKernel = void (*)(const float*, int, ownCubicWeights*);

CubicKernel cubicKernel(int interpolation) {
  switch (interpolation) {
    case zvqInterCubicLagrange:
      return &q4_ownpi_Cubic0Kernel;
    case zvqInterCubicBSpline:
      return &q4_ownpi_Cubic1Kernel;
    case zvqInterCatmullRom:
      return &q4_ownpi_Cubic2Kernel;
    default:
      return &q4_ownpi_Cubic3Kernel;
  }
}

// ---- nearest ----

template <class T, class Src, class Dst>
ZvqStatusCode runNearest(const Job<T, Src, Dst>& j, uint8_t* buf) {
  const ownrResizeLayout L = ownrResizeMakeLayout(reinterpret_cast<uintptr_t>(buf), j.W, j.H,
                                                  j.planes, 0, 0, zvqInterNearest, sizeof(T));
  int* col = at<int>(buf, L.colTab);
  int* row = at<int>(buf, L.rowTab);
  int* pln = at<int>(buf, L.planeTab);
  for (int x = 0; x < j.W; ++x) col[x] = nearestIndex(j.xOff, j.xInv, j.xStart + x, j.srcW);
  for (int y = 0; y < j.H; ++y) row[y] = nearestIndex(j.yOff, j.yInv, j.yStart + y, j.srcH);

  const int stepBytes = static_cast<int>(j.dstStep * static_cast<ptrdiff_t>(sizeof(T)));
  ZvqStatusCode st = zvqStatusOk;
  ptrdiff_t prevKey = 0;
  T* prevDst = nullptr;
  for (int k = 0; k < j.planes; ++k) {
    const int p = nearestIndex(j.zOff, j.zInv, j.firstPlane + k, j.srcD);
    pln[k] = p;
    const ptrdiff_t key = j.src.key(p);
    T* d = j.dst.plane(j.firstPlane + k);
    if (k > 0 && key == prevKey) {
      // A repeated source plane: copy the previous destination plane, unless the two share
      // memory (then the copy would read what it writes). The same memory already holds it.
      if (d == prevDst) {
      } else if (!planesOverlap(prevDst, d, j.dstStep, j.W, j.H)) {
        st = NearestOps<T>::copy(prevDst, stepBytes, d, stepBytes, ZvqiImageSize{j.W, j.H});
        if (st != zvqStatusOk) return st;
      } else {
        NearestOps<T>::gather(j.src.plane(p), d, j.srcStep, j.dstStep, j.W, j.H, row, col);
      }
    } else {
      NearestOps<T>::gather(j.src.plane(p), d, j.srcStep, j.dstStep, j.W, j.H, row, col);
    }
    prevKey = key;
    prevDst = d;
  }
  return st;
}

// ---- linear ----

template <class T, class Src, class Dst>
ZvqStatusCode runLinear(const Job<T, Src, Dst>& j, uint8_t* buf) {
  using Ops = LinearOps<T>;
  using Acc = typename Ops::Acc;
  using WX = typename Ops::WX;
  using WY = typename Ops::WY;

  // Tables first (their places do not depend on the inner extents).
  const ownrResizeLayout L0 = ownrResizeMakeLayout(reinterpret_cast<uintptr_t>(buf), j.W, j.H,
                                                   j.planes, 0, 0, zvqInterLinear, sizeof(T));
  int* col = at<int>(buf, L0.colTab);
  int* row = at<int>(buf, L0.rowTab);
  int* pln = at<int>(buf, L0.planeTab);
  WX* wx = at<WX>(buf, L0.xFrac);
  WY* wy = at<WY>(buf, L0.yFrac);
  WY* wz = at<WY>(buf, L0.zFrac);
  const AxisCounts cx = fillAxis(j.xOff, j.xInv, j.xStart, j.W, j.srcW, col,
                                 [&](int k, double f) { Ops::storeX(wx, k, f); });
  const AxisCounts cy = fillAxis(j.yOff, j.yInv, j.yStart, j.H, j.srcH, row,
                                 [&](int k, double f) { Ops::storeY(wy, k, f); });
  const AxisCounts cz = fillAxis(j.zOff, j.zInv, j.firstPlane, j.planes, j.srcD, pln,
                                 [&](int k, double f) { Ops::storeY(wz, k, f); });
  const int left = cx.neg, right = cx.end, top = cy.neg, bottom = cy.end;
  const int front = cz.neg, back = cz.end;
  const int innerW = j.W - left - right, innerH = j.H - top - bottom;
  const bool inner = innerW > 0 && innerH > 0;

  const ownrResizeLayout L =
      ownrResizeMakeLayout(reinterpret_cast<uintptr_t>(buf), j.W, j.H, j.planes,
                           inner ? innerW : 0, inner ? innerH : 0, zvqInterLinear, sizeof(T));
  Acc* rb0 = at<Acc>(buf, L.rowBuf[0]);
  Acc* rb1 = at<Acc>(buf, L.rowBuf[1]);
  const ptrdiff_t stride = L.sliceStride;
  // A window slot: the inner pass of one source plane and, where the whole border of a plane
  // fits the border buffer, its border values too; a larger border is made row by row for each
  // destination plane, with the border buffers as scratch.
  struct Slot {
    Acc* slice;
    Acc* border;
  };
  Slot slot[2] = {{at<Acc>(buf, L.slice[0]), at<Acc>(buf, L.border[0])},
                  {at<Acc>(buf, L.slice[1]), at<Acc>(buf, L.border[1])}};
  const int64_t borderValues =
      int64_t(top + bottom) * j.W + int64_t(left + right) * (j.H - top - bottom);
  const bool keepBorder = borderValues <= L.borderRoom;

  const int* icol = col + left;
  const int* irow = row + top;
  const WX* iwx = wx + left;
  const WY* iwy = wy + top;
  const ptrdiff_t innerOff = static_cast<ptrdiff_t>(top) * j.dstStep + left;

  // Front and back planes: both depth taps on the first or the last source plane.
  auto plane2D = [&](int k, const T* src) {
    T* d = j.dst.plane(j.firstPlane + k);
    Ops::border2D(src, d, j.srcStep, j.dstStep, j.srcW, j.srcH, j.W, j.H, row, col, wy, wx, top,
                  bottom, left, right);
    if (inner)
      Ops::inner2D(src, d + innerOff, j.srcStep, j.dstStep, innerW, innerH, irow, icol, iwy, iwx,
                   rb0, rb1);
  };
  // Planes go in increasing order (front, middle, back), so that destination planes which share
  // memory come out as if written one after another.
  for (int k = 0; k < front; ++k) plane2D(k, j.src.plane(0));

  // Middle planes: a window of two resized source planes (f in the lower slot, f + 1 upper).
  // The inner pass streams the plane in first (prefetched), so the border's column taps hit the
  // cache; the two write disjoint buffers.
  auto pass = [&](int p, const Slot& s) {
    if (inner)
      Ops::slicePass(j.src.plane(p), s.slice, j.srcStep, stride, innerW, innerH, irow, icol, iwy,
                     iwx, rb0, rb1);
    if (keepBorder)
      Ops::calcBorder(j.src.plane(p), s.border, j.srcStep, j.srcW, j.srcH, j.W, j.H, row, col, wy,
                      wx, top, bottom, left, right);
  };
  const bool window = inner || keepBorder;
  const int midEnd = j.planes - back;
  int fPrev = 0;
  for (int k = front; k < midEnd; ++k) {
    const int f = pln[k];
    if (window) {
      if (k == front) {
        pass(f, slot[1]);
        fPrev = f - 1;
      }
      if (f > fPrev) {
        std::swap(slot[0], slot[1]);
        pass(f + 1, slot[1]);
        if (f > fPrev + 1) pass(f, slot[0]);
      }
      fPrev = f;
    }
    T* d = j.dst.plane(j.firstPlane + k);
    const auto zw = Ops::zWeight(wz, k);
    if (keepBorder)
      Ops::depBorder(d, j.dstStep, j.W, j.H, zw, slot[0].border, slot[1].border, top, bottom,
                     left, right);
    else
      Ops::borderPlane(d, j.dstStep, j.W, j.H, zw, j.src.plane(f), j.src.plane(f + 1), j.srcStep,
                       j.srcW, j.srcH, row, col, wy, wx, top, bottom, left, right,
                       at<Acc>(buf, L.border[0]), at<Acc>(buf, L.border[1]), L.borderRoom);
    if (inner)
      Ops::depInner(d + innerOff, j.dstStep, innerW, innerH, zw, slot[0].slice, slot[1].slice,
                    stride);
  }
  for (int k = midEnd; k < j.planes; ++k) plane2D(k, j.src.plane(j.srcD - 1));
  return zvqStatusOk;
}

// ---- cubic ----

template <class T, class Src, class Dst>
ZvqStatusCode runCubic(const Job<T, Src, Dst>& j, uint8_t* buf) {
  using Ops = CubicOps<T>;
  const ownrResizeLayout L0 = ownrResizeMakeLayout(reinterpret_cast<uintptr_t>(buf), j.W, j.H,
                                                   j.planes, 0, 0, j.interpolation, sizeof(T));
  int* col = at<int>(buf, L0.colTab);
  int* row = at<int>(buf, L0.rowTab);
  int* pln = at<int>(buf, L0.planeTab);
  float* fx = at<float>(buf, L0.xFrac);
  float* fy = at<float>(buf, L0.yFrac);
  float* fz = at<float>(buf, L0.zFrac);
  auto frac = [](float* t) { return [t](int k, double f) { t[k] = static_cast<float>(f); }; };
  const AxisCounts cx = fillAxis(j.xOff, j.xInv, j.xStart, j.W, j.srcW, col, frac(fx));
  const AxisCounts cy = fillAxis(j.yOff, j.yInv, j.yStart, j.H, j.srcH, row, frac(fy));
  const AxisCounts cz = fillAxis(j.zOff, j.zInv, j.firstPlane, j.planes, j.srcD, pln, frac(fz));
  // A source extent below 3 makes the low and high lines overlap: then nothing is inner.
  const int innerW = std::max(0, j.W - cx.low - cx.high);
  const int innerH = std::max(0, j.H - cy.low - cy.high);
  const bool inner = innerW > 0 && innerH > 0;

  const ownrResizeLayout L =
      ownrResizeMakeLayout(reinterpret_cast<uintptr_t>(buf), j.W, j.H, j.planes,
                           inner ? innerW : 0, inner ? innerH : 0, j.interpolation, sizeof(T));
  ownCubicWeights* wx = at<ownCubicWeights>(buf, L.xWts);
  ownCubicWeights* wy = at<ownCubicWeights>(buf, L.yWts);
  ownCubicWeights* wz = at<ownCubicWeights>(buf, L.zWts);
  const CubicKernel kernel = cubicKernel(j.interpolation);
  kernel(fx, j.W, wx);
  kernel(fy, j.H, wy);
  kernel(fz, j.planes, wz);

  float* rb[4];
  struct Slot {  // as in the linear path: inner pass and, where it fits, the whole border
    float* slice;
    float* border;
  };
  Slot slot[4];
  float* scratch[4];
  for (int q = 0; q < 4; ++q) {
    rb[q] = at<float>(buf, L.rowBuf[q]);
    scratch[q] = at<float>(buf, L.border[q]);
    slot[q] = {at<float>(buf, L.slice[q]), scratch[q]};
  }
  // Border lines with the low ones first (for a source extent below 3 they overlap the high ones).
  const int topN = cy.low, bottomN = std::min(cy.high, j.H - topN);
  const int leftN = cx.low, rightN = std::min(cx.high, j.W - leftN);
  const int64_t borderValues =
      int64_t(topN + bottomN) * j.W + int64_t(leftN + rightN) * (j.H - topN - bottomN);
  const bool keepBorder = borderValues <= L.borderRoom;

  const ptrdiff_t stride = L.sliceStride;
  const int* icol = col + cx.low;
  const int* irow = row + cy.low;
  const ownCubicWeights* iwx = wx + cx.low;
  const ownCubicWeights* iwy = wy + cy.low;
  const ptrdiff_t innerOff = static_cast<ptrdiff_t>(cy.low) * j.dstStep + cx.low;

  auto pass = [&](int p, const Slot& s) {  // inner pass first, as in the linear path
    if (inner)
      Ops::slicePass(j.src.plane(p), s.slice, j.srcStep, stride, innerW, innerH, irow, icol, iwy,
                     iwx, rb[0], rb[1], rb[2], rb[3]);
    if (keepBorder)
      Ops::calcBorder(j.src.plane(p), s.border, j.srcStep, j.srcW, j.srcH, j.W, j.H, row, col, wy,
                      wx, cy.neg, cy.end, cx.neg, cx.end, cy.low, cy.high, cx.low, cx.high);
  };
  // The border of destination plane k from the slots of its four tap planes, or row by row.
  auto border = [&](int k, T* d, const int taps[4], const Slot* const s[4]) {
    if (keepBorder) {
      Ops::depBorder(d, j.dstStep, j.W, j.H, wz + k, s[0]->border, s[1]->border, s[2]->border,
                     s[3]->border, cy.neg, cy.end, cx.neg, cx.end, cy.low, cy.high, cx.low,
                     cx.high);
      return;
    }
    const T* const src[4] = {j.src.plane(taps[0]), j.src.plane(taps[1]), j.src.plane(taps[2]),
                             j.src.plane(taps[3])};
    Ops::borderPlane(d, j.dstStep, j.W, j.H, wz + k, src, j.srcStep, j.srcW, j.srcH, row, col, wy,
                     wx, cy.neg, cy.end, cx.neg, cx.end, cy.low, cy.high, cx.low, cx.high, scratch,
                     L.borderRoom);
  };
  auto depInner = [&](int k, T* d, const Slot* const s[4]) {
    if (inner)
      Ops::depInner(d + innerOff, j.dstStep, innerW, innerH, wz + k, s[0]->slice, s[1]->slice,
                    s[2]->slice, s[3]->slice, stride);
  };
  const bool window = inner || keepBorder;

  // End planes (s_z < 1, and s_z >= srcD - 2): taps clamped into the volume, each plane on its
  // own; distinct tap planes are passed once, in increasing order.
  auto endPlane = [&](int k) {
    const int f = pln[k];
    int taps[4];
    for (int q = 0; q < 4; ++q) taps[q] = std::clamp(f - 1 + q, 0, j.srcD - 1);
    const Slot* s[4];
    int used = 0;
    for (int q = 0; q < 4; ++q) {
      if (q > 0 && taps[q] == taps[q - 1]) {
        s[q] = s[q - 1];
        continue;
      }
      s[q] = &slot[used++];
      if (window) pass(taps[q], *s[q]);
    }
    T* d = j.dst.plane(j.firstPlane + k);
    border(k, d, taps, s);
    depInner(k, d, s);
  };
  const int lowEnd = cz.low;                                    // planes with s_z < 1
  const int highBegin = j.planes - std::min(cz.high, j.planes - lowEnd);  // s_z >= srcD - 2
  // Planes go in increasing order, as in the linear path.
  for (int k = 0; k < lowEnd; ++k) endPlane(k);

  // Middle planes: a window of four resized source planes f - 1 .. f + 2 in slots 0 to 3.
  int fPrev = 0;
  for (int k = lowEnd; k < highBegin; ++k) {
    const int f = pln[k];
    if (window) {
      if (k == lowEnd) {
        pass(f - 1, slot[1]);
        pass(f, slot[2]);
        pass(f + 1, slot[3]);
        fPrev = f - 1;
      }
      const int a = f - fPrev;
      if (a >= 1) {
        std::rotate(slot, slot + 1, slot + 4);
        pass(f + 2, slot[3]);
      }
      if (a >= 2) {
        std::rotate(slot, slot + 1, slot + 3);
        pass(f + 1, slot[2]);
      }
      if (a >= 3) {
        std::swap(slot[0], slot[1]);
        pass(f, slot[1]);
      }
      if (a >= 4) pass(f - 1, slot[0]);
      fPrev = f;
    }
    const int taps[4] = {f - 1, f, f + 1, f + 2};
    const Slot* const s[4] = {&slot[0], &slot[1], &slot[2], &slot[3]};
    T* d = j.dst.plane(j.firstPlane + k);
    border(k, d, taps, s);
    depInner(k, d, s);
  }
  for (int k = highBegin; k < j.planes; ++k) endPlane(k);
  return zvqStatusOk;
}

template <class T, class Src, class Dst>
ZvqStatusCode runJob(const Job<T, Src, Dst>& j, uint8_t* buf) {
  if (j.planes <= 0) return zvqStatusOk;
  if (j.interpolation == zvqInterNearest) return runNearest(j, buf);
  if (j.interpolation == zvqInterLinear) return runLinear(j, buf);
  return runCubic(j, buf);
}

// Element steps from byte steps: an arithmetic shift, rounding toward minus infinity.
template <class T>
constexpr ptrdiff_t elemStep(int bytes) {
  constexpr int shift = sizeof(T) == 1 ? 0 : (sizeof(T) == 2 ? 1 : 2);
  return static_cast<ptrdiff_t>(bytes >> shift);
}

template <class T>
ZvqStatusCode resizeC1V(const T* pSrc, ZvqrVolumeSize srcVolume, int srcStep, int srcPlaneStep,
                        ZvqrVolumeBox srcVoi, T* pDst, int dstStep, int dstPlaneStep,
                        ZvqrVolumeBox dstVoi, double xFactor, double yFactor, double zFactor,
                        double xShift, double yShift, double zShift, int interpolation,
                        uint8_t* pBuffer) {
  ownrResizeGeometry g;
  const ZvqStatusCode st = q4_ownrPreludeToResize(
      pSrc, srcVolume.width, srcVolume.height, srcVolume.depth, srcVoi.x, srcVoi.y, srcVoi.z,
      srcVoi.width, srcVoi.height, srcVoi.depth, pDst, dstVoi.x, dstVoi.y, dstVoi.z, dstVoi.width,
      dstVoi.height, dstVoi.depth, xFactor, yFactor, zFactor, xShift, yShift, zShift,
      interpolation, pBuffer, &g);
  if (st != zvqStatusOk) return st;
  const ptrdiff_t ss = elemStep<T>(srcStep), sps = elemStep<T>(srcPlaneStep);
  const ptrdiff_t ds = elemStep<T>(dstStep), dps = elemStep<T>(dstPlaneStep);
  T* origin = pDst + g.xStart + static_cast<ptrdiff_t>(g.yStart) * ds;
  const Job<T, SrcV<T>, DstV<T>> job{SrcV<T>{pSrc, sps}, srcVolume.width, srcVolume.height,
                                     srcVolume.depth, ss, DstV<T>{origin, dps}, ds, g.xStart,
                                     g.yStart, g.zStart, g.width, g.height, g.depth,
                                     g.xInvFactor, g.yInvFactor, g.zInvFactor, g.xOffset,
                                     g.yOffset, g.zOffset, interpolation};
  return runJob(job, pBuffer);
}

template <class T>
ZvqStatusCode resizeC1PV(const T* const pSrc[], ZvqrVolumeSize srcVolume, int srcStep,
                         ZvqrVolumeBox srcVoi, T* const pDst[], int dstStep, ZvqrVolumeBox dstVoi,
                         double xFactor, double yFactor, double zFactor, double xShift,
                         double yShift, double zShift, int interpolation, uint8_t* pBuffer) {
  ownrResizeGeometry g;
  const ZvqStatusCode st = q4_ownrPreludeToResize(
      pSrc, srcVolume.width, srcVolume.height, srcVolume.depth, srcVoi.x, srcVoi.y, srcVoi.z,
      srcVoi.width, srcVoi.height, srcVoi.depth, pDst, dstVoi.x, dstVoi.y, dstVoi.z, dstVoi.width,
      dstVoi.height, dstVoi.depth, xFactor, yFactor, zFactor, xShift, yShift, zShift,
      interpolation, pBuffer, &g);
  if (st != zvqStatusOk) return st;
  const ptrdiff_t ss = elemStep<T>(srcStep), ds = elemStep<T>(dstStep);
  const ptrdiff_t offset = static_cast<ptrdiff_t>(g.yStart) * ds + g.xStart;
  const Job<T, SrcPV<T>, DstPV<T>> job{SrcPV<T>{pSrc}, srcVolume.width, srcVolume.height,
                                       srcVolume.depth, ss, DstPV<T>{pDst, offset}, ds, g.xStart,
                                       g.yStart, g.zStart, g.width, g.height, g.depth,
                                       g.xInvFactor, g.yInvFactor, g.zInvFactor, g.xOffset,
                                       g.yOffset, g.zOffset, interpolation};
  return runJob(job, pBuffer);
}

// Shared state of the plane split of the 32f C1V form.
struct ParArgs {
  const float* pSrc;
  int srcW, srcH, srcD;
  ptrdiff_t srcStep, srcPlaneStep;
  float* pDst;
  ptrdiff_t dstStep, dstPlaneStep;
  const ownrResizeGeometry* g;
  int interpolation;
  uint8_t* pBuffer;
  int64_t threadBytes;  // one thread's buffer size
  int team;             // requested team
};

}  // namespace

ZvqStatusCode q4_ownrResize_32f_C1V(const float* pSrc, int srcW, int srcH, int srcD,
                                    ptrdiff_t srcStep, ptrdiff_t srcPlaneStep, float* pDst,
                                    ptrdiff_t dstStep, ptrdiff_t dstPlaneStep, int xStart,
                                    int yStart, int firstPlane, int W, int H, int planes,
                                    double xInv, double yInv, double zInv, double xOff,
                                    double yOff, double zOff, int interpolation,
                                    uint8_t* pBuffer) {
  float* origin = pDst + xStart + static_cast<ptrdiff_t>(yStart) * dstStep;
  const Job<float, SrcV<float>, DstV<float>> job{
      SrcV<float>{pSrc, srcPlaneStep}, srcW, srcH, srcD, srcStep, DstV<float>{origin, dstPlaneStep},
      dstStep, xStart, yStart, firstPlane, W, H, planes, xInv, yInv, zInv, xOff, yOff, zOff,
      interpolation};
  return runJob(job, pBuffer);
}

// The parallel region of the 32f C1V form: thread t takes D / n planes from plane t * (D / n),
// the last thread also the remainder, with the buffer share from byte t * size / n.
static void q4_zvqrResize_32f_C1V_par(const ParArgs& a) {
  int granted = 1, per = 0, rem = 0;
  int64_t size = 0;
#pragma omp parallel num_threads(a.team)
  {
#pragma omp master
    {
      granted = omp_get_num_threads();
      per = a.g->depth / granted;
      rem = a.g->depth % granted;
      size = a.threadBytes * a.team;
    }
#pragma omp barrier
    const int t = omp_get_thread_num();
    const int count = per + (t == granted - 1 ? rem : 0);
    if (count > 0) {
      const ownrResizeGeometry& g = *a.g;
      q4_ownrResize_32f_C1V(a.pSrc, a.srcW, a.srcH, a.srcD, a.srcStep, a.srcPlaneStep, a.pDst,
                            a.dstStep, a.dstPlaneStep, g.xStart, g.yStart, g.zStart + t * per,
                            g.width, g.height, count, g.xInvFactor, g.yInvFactor, g.zInvFactor,
                            g.xOffset, g.yOffset, g.zOffset, a.interpolation,
                            a.pBuffer + static_cast<ptrdiff_t>(t * size / granted));
    }
  }
}

ZvqStatusCode q4_zvqrResize_32f_C1V(const float* pSrc, ZvqrVolumeSize srcVolume, int srcStep,
                                    int srcPlaneStep, ZvqrVolumeBox srcVoi, float* pDst,
                                    int dstStep, int dstPlaneStep, ZvqrVolumeBox dstVoi,
                                    double xFactor, double yFactor, double zFactor, double xShift,
                                    double yShift, double zShift, int interpolation,
                                    uint8_t* pBuffer) {
  ownrResizeGeometry g;
  const ZvqStatusCode st = q4_ownrPreludeToResize(
      pSrc, srcVolume.width, srcVolume.height, srcVolume.depth, srcVoi.x, srcVoi.y, srcVoi.z,
      srcVoi.width, srcVoi.height, srcVoi.depth, pDst, dstVoi.x, dstVoi.y, dstVoi.z, dstVoi.width,
      dstVoi.height, dstVoi.depth, xFactor, yFactor, zFactor, xShift, yShift, zShift,
      interpolation, pBuffer, &g);
  if (st != zvqStatusOk) return st;
  const ptrdiff_t ss = elemStep<float>(srcStep), sps = elemStep<float>(srcPlaneStep);
  const ptrdiff_t ds = elemStep<float>(dstStep), dps = elemStep<float>(dstPlaneStep);

  const int team = ownGetNumThreads();
  // Planes that share memory must be written one after another in order, so they stay serial.
  const ptrdiff_t rows = static_cast<ptrdiff_t>(g.height - 1) * ds;
  const ptrdiff_t span = (rows < 0 ? -rows : rows) + g.width;  // elements of one plane
  const bool apart = dps >= span || dps <= -span;
  // The shares come from the team's buffer size; where that size leaves int32 the size query
  // refuses it, no buffer can have been sized for the team, and the call stays serial.
  const int64_t threadBytes =
      ownrResizeBufBytes(dstVoi.width, dstVoi.height, dstVoi.depth, interpolation);
  const bool sized = threadBytes <= INT_MAX / team;
  if (g.width >= 16 && g.height >= 16 && g.depth >= 16 && team > 1 && apart && sized) {
    const ParArgs a{pSrc, srcVolume.width, srcVolume.height, srcVolume.depth, ss, sps, pDst, ds,
                    dps, &g, interpolation, pBuffer, threadBytes, team};
    q4_zvqrResize_32f_C1V_par(a);
    return zvqStatusOk;
  }
  return q4_ownrResize_32f_C1V(pSrc, srcVolume.width, srcVolume.height, srcVolume.depth, ss, sps,
                               pDst, ds, dps, g.xStart, g.yStart, g.zStart, g.width, g.height,
                               g.depth, g.xInvFactor, g.yInvFactor, g.zInvFactor, g.xOffset,
                               g.yOffset, g.zOffset, interpolation, pBuffer);
}

ZvqStatusCode q4_zvqrResize_8u_C1V(const uint8_t* pSrc, ZvqrVolumeSize srcVolume, int srcStep,
                                   int srcPlaneStep, ZvqrVolumeBox srcVoi, uint8_t* pDst,
                                   int dstStep, int dstPlaneStep, ZvqrVolumeBox dstVoi,
                                   double xFactor, double yFactor, double zFactor, double xShift,
                                   double yShift, double zShift, int interpolation,
                                   uint8_t* pBuffer) {
  return resizeC1V(pSrc, srcVolume, srcStep, srcPlaneStep, srcVoi, pDst, dstStep, dstPlaneStep,
                   dstVoi, xFactor, yFactor, zFactor, xShift, yShift, zShift, interpolation,
                   pBuffer);
}

ZvqStatusCode q4_zvqrResize_16u_C1V(const uint16_t* pSrc, ZvqrVolumeSize srcVolume, int srcStep,
                                    int srcPlaneStep, ZvqrVolumeBox srcVoi, uint16_t* pDst,
                                    int dstStep, int dstPlaneStep, ZvqrVolumeBox dstVoi,
                                    double xFactor, double yFactor, double zFactor, double xShift,
                                    double yShift, double zShift, int interpolation,
                                    uint8_t* pBuffer) {
  return resizeC1V(pSrc, srcVolume, srcStep, srcPlaneStep, srcVoi, pDst, dstStep, dstPlaneStep,
                   dstVoi, xFactor, yFactor, zFactor, xShift, yShift, zShift, interpolation,
                   pBuffer);
}

ZvqStatusCode q4_zvqrResize_8u_C1PV(const uint8_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                    int srcStep, ZvqrVolumeBox srcVoi, uint8_t* const pDst[],
                                    int dstStep, ZvqrVolumeBox dstVoi, double xFactor,
                                    double yFactor, double zFactor, double xShift, double yShift,
                                    double zShift, int interpolation, uint8_t* pBuffer) {
  return resizeC1PV(pSrc, srcVolume, srcStep, srcVoi, pDst, dstStep, dstVoi, xFactor, yFactor,
                    zFactor, xShift, yShift, zShift, interpolation, pBuffer);
}

ZvqStatusCode q4_zvqrResize_16u_C1PV(const uint16_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                     int srcStep, ZvqrVolumeBox srcVoi, uint16_t* const pDst[],
                                     int dstStep, ZvqrVolumeBox dstVoi, double xFactor,
                                     double yFactor, double zFactor, double xShift,
                                     double yShift, double zShift, int interpolation,
                                     uint8_t* pBuffer) {
  return resizeC1PV(pSrc, srcVolume, srcStep, srcVoi, pDst, dstStep, dstVoi, xFactor, yFactor,
                    zFactor, xShift, yShift, zShift, interpolation, pBuffer);
}

ZvqStatusCode q4_zvqrResize_32f_C1PV(const float* const pSrc[], ZvqrVolumeSize srcVolume,
                                     int srcStep, ZvqrVolumeBox srcVoi, float* const pDst[],
                                     int dstStep, ZvqrVolumeBox dstVoi, double xFactor,
                                     double yFactor, double zFactor, double xShift,
                                     double yShift, double zShift, int interpolation,
                                     uint8_t* pBuffer) {
  return resizeC1PV(pSrc, srcVolume, srcStep, srcVoi, pDst, dstStep, dstVoi, xFactor, yFactor,
                    zFactor, xShift, yShift, zShift, interpolation, pBuffer);
}
