// Border pixels of the linear and cubic volume resize: destination pixels whose taps leave the
// source plane, computed with taps clamped to the whole source plane.
//
// A plane's border is its top and bottom rows (full width) and the left and right columns of the
// rows between them. The whole-plane forms keep a border buffer per source plane (top rows,
// bottom rows, left columns, right columns); the BorderPlane forms compute and blend one
// destination row at a time, so their scratch never needs more than a few rows.
#include <algorithm>

#include "volume/resize/kernels.h"

namespace {

inline int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// +0.5000001 in double, truncated toward zero, clamped to [0, hi].
inline int round05(float v, double hi) {
  double x = double(v) + 0.5000001;
  x = x > 0.0 ? x : 0.0;
  x = x < hi ? x : hi;
  return int(x);
}

// Border line counts with the low lines first: for a cubic source extent below 3 the low and
// high lines overlap, and the high lines are then only those the low ones leave.
struct Lines {
  int top, bottom, left, right;
  Lines(int W, int H, int t, int b, int l, int r)
      : top(t), bottom(std::min(b, H - t)), left(l), right(std::min(r, W - l)) {}
  bool isRow(int k, int H) const { return k < top || k >= H - bottom; }
};

// ---- linear ---------------------------------------------------------------------------------------

// Source plane with clamped rows and the two column taps of a top or bottom row.
template <class T>
struct Plane {
  const T* src;
  ptrdiff_t step;
  int srcW, srcH;
  const T* row(int i) const { return src + ptrdiff_t(clampi(i, 0, srcH - 1)) * step; }
  void colTaps(int i, int& c0, int& c1) const {
    if (i < 0) c0 = c1 = 0;
    else if (i > srcW - 2) c0 = c1 = srcW - 1;
    else c0 = i, c1 = i + 1;
  }
};

// Per-plane values, 16u and 32f: (1 - f) p0 + f p1 in single precision.
struct LinPlaneF {
  using V = float;
  const float* fx;
  const float* fy;
  template <class T>
  static V mix(T p0, T p1, float f) { return (1.0f - f) * float(p0) + f * float(p1); }
  template <class T> V x(T p0, T p1, int j) const { return mix(p0, p1, fx[j]); }
  template <class T> V y(T p0, T p1, int k) const { return mix(p0, p1, fy[k]); }
};

// Per-plane values, 8u: (p0 (16384 - w) + p1 w + 8192) >> 14, 8-bit results held as int16.
struct LinPlane8 {
  using V = int16_t;
  const ownLinearWeightsQ14* wx;
  const uint16_t* wy;
  static V mix(int p0, int p1, int lo, int hi) { return V((p0 * lo + p1 * hi + 8192) >> 14); }
  V x(uint8_t p0, uint8_t p1, int j) const { return mix(p0, p1, wx[j].lo, wx[j].hi); }
  V y(uint8_t p0, uint8_t p1, int k) const { return mix(p0, p1, 16384 - wy[k], wy[k]); }
};

// Values of the 2D border written straight into a front or back plane.
struct Lin2D32 {
  using V = float;
  const float* fx;
  const float* fy;
  static V mix(float p0, float p1, float f) { return p0 + (p1 - p0) * f; }
  V x(float p0, float p1, int j) const { return mix(p0, p1, fx[j]); }
  V y(float p0, float p1, int k) const { return mix(p0, p1, fy[k]); }
};
struct Lin2D16 {
  using V = uint16_t;
  const float* fx;
  const float* fy;
  static V mix(int p0, int p1, float f) {
    return V(round05(float(p0) + float(p1 - p0) * f, 65535.0));  // difference taken in integers
  }
  V x(uint16_t p0, uint16_t p1, int j) const { return mix(p0, p1, fx[j]); }
  V y(uint16_t p0, uint16_t p1, int k) const { return mix(p0, p1, fy[k]); }
};
struct Lin2D8 {
  using V = uint8_t;
  const ownLinearWeightsQ14* wx;
  const uint16_t* wy;
  V x(uint8_t p0, uint8_t p1, int j) const { return V(LinPlane8::mix(p0, p1, wx[j].lo, wx[j].hi)); }
  V y(uint8_t p0, uint8_t p1, int k) const { return V(LinPlane8::mix(p0, p1, 16384 - wy[k], wy[k])); }
};

// Linear border values of one source plane.
template <class T, class Mix>
struct LinBorder {
  using V = typename Mix::V;
  Plane<T> p;
  const int* rowIdx;
  const int* colIdx;
  Mix mix;
  int W;

  struct RowCache {};  // nothing is kept between rows

  // A top or bottom row: along source row 0 or the last, column taps clamped.
  void rowValues(int k, V* out, V* = nullptr, RowCache* = nullptr) const {
    const T* r = p.row(rowIdx[k]);
    for (int j = 0; j < W; ++j) {
      int c0, c1;
      p.colTaps(colIdx[j], c0, c1);
      out[j] = mix.x(r[c0], r[c1], j);
    }
  }
  // A left or right column of a middle row: along column 0 or the last, rows i and i + 1.
  V colValue(int k, int j) const {
    const int c = clampi(colIdx[j], 0, p.srcW - 1);
    return mix.y(p.row(rowIdx[k])[c], p.row(rowIdx[k] + 1)[c], k);
  }
  // The border columns of middle row k: left ones, then right ones.
  void midValues(int k, V* out, V*, RowCache&, int left, int right) const {
    for (int j = 0; j < left; ++j) *out++ = colValue(k, j);
    for (int j = W - right; j < W; ++j) *out++ = colValue(k, j);
  }
};

// Depth blends of two per-plane values.
struct LinDep32 {
  float f;
  float operator()(float b0, float b1) const { return f * b1 + (1.0f - f) * b0; }
};
struct LinDep16 {
  float f;
  uint16_t operator()(float b0, float b1) const {
    return uint16_t(round05(f * b1 + (1.0f - f) * b0, 65535.0));
  }
};
struct LinDep8 {
  int w;
  uint8_t operator()(int16_t b0, int16_t b1) const {
    return uint8_t((b1 * w + b0 * (16384 - w) + 8192) >> 14);
  }
};

// ---- cubic ----------------------------------------------------------------------------------------

template <class T> void rowPass(const T*, int, const int*, const ownCubicWeights*, float*);
template <> void rowPass(const uint8_t* s, int w, const int* i, const ownCubicWeights* c, float* d) { q4_ownpi_RowCubic8pl(s, w, i, c, d); }
template <> void rowPass(const uint16_t* s, int w, const int* i, const ownCubicWeights* c, float* d) { q4_ownpi_RowCubic16pl(s, w, i, c, d); }
template <> void rowPass(const float* s, int w, const int* i, const ownCubicWeights* c, float* d) { q4_ownpi_RowCubic32pl(s, w, i, c, d); }

// Cubic border values of one source plane (float32, single precision).
template <class T>
struct CubBorder {
  using V = float;
  Plane<T> p;
  const int* rowIdx;
  const int* colIdx;
  const ownCubicWeights* wy;
  const ownCubicWeights* wx;
  int W, left, right;  // resolved column counts: columns [left, W - right) have all taps inside

  float at(const T* r, int c) const { return float(r[clampi(c, 0, p.srcW - 1)]); }

  // Row value at column j with clamped column taps.
  float hr(const T* r, int j) const {
    const int i = colIdx[j];
    const float* x = wx[j].w;
    return (x[0] * at(r, i - 1) + x[1] * at(r, i)) + (x[2] * at(r, i + 1) + x[3] * at(r, i + 2));
  }
  // The same over all W columns: the row pass where every tap is inside.
  void hrow(const T* r, float* out) const {
    const int inner = W - left - right;
    for (int j = 0; j < left; ++j) out[j] = hr(r, j);
    if (inner > 0) rowPass(r, inner, colIdx + left, wx + left, out + left);
    for (int j = W - right; j < W; ++j) out[j] = hr(r, j);
  }

  // Four slots of temp (W floats each) holding whole resized rows (kind 1) or the collapsed
  // border-column values (kind 2) of source rows, so that each source row is computed once while
  // the destination rows advance.
  struct RowCache {
    int kind = 0;
    int rows[4];
  };
  // The slot of source row r of a kind; a missing row goes into a slot that holds none of the
  // rows in keep[0 .. n) (the rows the caller still reads).
  template <class Fill>
  const float* fetch(RowCache& rc, float* temp, int kind, int r, const int* keep, int n,
                     Fill&& fill) const {
    if (rc.kind != kind) {
      rc.kind = kind;
      for (int& v : rc.rows) v = -1 - p.srcH;  // no source row
    }
    for (int s = 0; s < 4; ++s)
      if (rc.rows[s] == r) return temp + ptrdiff_t(s) * W;
    for (int s = 0;; ++s) {
      bool kept = false;
      for (int q = 0; q < n; ++q) kept |= rc.rows[s] == keep[q];
      if (kept) continue;
      rc.rows[s] = r;
      fill(p.row(r), temp + ptrdiff_t(s) * W);
      return temp + ptrdiff_t(s) * W;
    }
  }

  // A top row (i <= 0: summed weights for the rows that clamp to row 0) or a bottom row (the
  // four clamped rows in pairs). With temp (4 W floats) whole resized rows are kept in rc.
  void rowValues(int k, float* out, float* temp = nullptr, RowCache* rc = nullptr) const {
    const int i = rowIdx[k];
    const float* y = wy[k].w;
    int rr[4];
    const int n = i < 0 ? 2 : i == 0 ? 3 : 4;  // rows the formula reads
    for (int q = 0; q < n; ++q) rr[q] = clampi(i <= 0 ? q : i - 1 + q, 0, p.srcH - 1);
    if (!temp) {
      for (int j = 0; j < W; ++j) {
        float h[4] = {0, 0, 0, 0};
        for (int q = 0; q < n; ++q) h[q] = hr(p.row(rr[q]), j);
        out[j] = combineRow(i, y, h[0], h[1], h[2], h[3]);
      }
      return;
    }
    const float* h[4];
    for (int q = 0; q < n; ++q)
      h[q] = fetch(*rc, temp, 1, rr[q], rr, n, [&](const T* r, float* o) { hrow(r, o); });
    if (i < 0) {
      const float a = (y[0] + y[1]) + y[2];
      for (int j = 0; j < W; ++j) out[j] = h[0][j] * a + h[1][j] * y[3];
    } else if (i == 0) {
      const float a = y[0] + y[1];
      for (int j = 0; j < W; ++j) out[j] = (h[0][j] * a + h[1][j] * y[2]) + h[2][j] * y[3];
    } else {
      for (int j = 0; j < W; ++j)
        out[j] = (y[0] * h[0][j] + y[1] * h[1][j]) + (y[2] * h[2][j] + y[3] * h[3][j]);
    }
  }
  static float combineRow(int i, const float* y, float h0, float h1, float h2, float h3) {
    if (i < 0) return h0 * ((y[0] + y[1]) + y[2]) + h1 * y[3];
    if (i == 0) return (h0 * (y[0] + y[1]) + h1 * y[2]) + h2 * y[3];
    return (y[0] * h0 + y[1] * h1) + (y[2] * h2 + y[3] * h3);
  }

  // Collapsed value of source row r at a left (i <= 0) or right border column j: summed weights
  // for the columns that clamp to the first or last one.
  float colSum(const T* r, int j) const {
    const int ix = colIdx[j], w = p.srcW;
    const float* x = wx[j].w;
    if (ix < 0) return ((x[0] + x[1]) + x[2]) * at(r, 0) + x[3] * at(r, 1);
    if (ix == 0) return ((x[0] + x[1]) * at(r, 0) + x[2] * at(r, 1)) + x[3] * at(r, 2);
    if (ix >= w - 1) return x[0] * at(r, w - 2) + ((x[1] + x[2]) + x[3]) * at(r, w - 1);
    return (x[0] * at(r, w - 3) + x[1] * at(r, w - 2)) + (x[2] + x[3]) * at(r, w - 1);
  }
  // The border columns of middle rows top .. k1 - 1 in the buffer order of fillBuffer (left
  // columns, then right ones, each column's rows in order). Each source row is collapsed once
  // into a ring of four rows while the rows advance; the values equal colValue's. False, with
  // nothing written, when there are more border columns than a ring row holds.
  bool midColumns(float* buf, int top, int k1) const {
    constexpr int kMax = 64;  // collapsed values a ring row holds
    const int n = left + right, rows = k1 - top;
    auto column = [&](int m) { return m < left ? m : W - right + (m - left); };  // m-th border column
    if (n > kMax) return false;
    float ring[4][kMax];
    int held[4] = {-1 - p.srcH, -1 - p.srcH, -1 - p.srcH, -1 - p.srcH};
    for (int k = top; k < k1; ++k) {
      const int iy = rowIdx[k];
      const float* c[4];
      for (int q = 0; q < 4; ++q) {
        const int r = iy - 1 + q, slot = r & 3;  // four consecutive rows, four slots
        if (held[slot] != r) {
          const T* src = p.row(r);
          for (int m = 0; m < n; ++m) ring[slot][m] = colSum(src, column(m));
          held[slot] = r;
        }
        c[q] = ring[slot];
      }
      const float* y = wy[k].w;
      for (int m = 0; m < n; ++m)
        buf[ptrdiff_t(m) * rows + (k - top)] = (y[0] * c[0][m] + y[1] * c[1][m]) + (y[2] * c[2][m] + y[3] * c[3][m]);
    }
    return true;
  }
  // A border column of a middle row: the four rows in pairs.
  float colValue(int k, int j) const {
    const int iy = rowIdx[k];
    const float* y = wy[k].w;
    float c[4];
    for (int q = 0; q < 4; ++q) c[q] = colSum(p.row(iy - 1 + q), j);
    return (y[0] * c[0] + y[1] * c[1]) + (y[2] * c[2] + y[3] * c[3]);
  }
  // The border columns of middle row k (left ones, then right ones), from collapsed rows kept
  // in rc.
  void midValues(int k, float* out, float* temp, RowCache& rc, int, int) const {
    const int iy = rowIdx[k];  // the four rows of a middle row are inside the plane
    const int rr[4] = {iy - 1, iy, iy + 1, iy + 2};
    auto collapse = [&](const T* r, float* o) {
      for (int j = 0; j < left; ++j) *o++ = colSum(r, j);
      for (int j = W - right; j < W; ++j) *o++ = colSum(r, j);
    };
    const float* c[4];
    for (int q = 0; q < 4; ++q) c[q] = fetch(rc, temp, 2, rr[q], rr, 4, collapse);
    const float* y = wy[k].w;
    for (int n = 0; n < left + right; ++n)
      out[n] = (y[0] * c[0][n] + y[1] * c[1][n]) + (y[2] * c[2][n] + y[3] * c[3][n]);
  }
};

// Depth blend of four per-plane values: (z0 b0 + z1 b1) + (z2 b2 + z3 b3), then by type.
inline float cubDep(const float* z, float b0, float b1, float b2, float b3) {
  return (z[0] * b0 + z[1] * b1) + (z[2] * b2 + z[3] * b3);
}
template <class T> inline T cubOut(float v);
template <> inline float cubOut<float>(float v) { return v; }
template <> inline uint16_t cubOut<uint16_t>(float v) { return uint16_t(round05(v, 65535.0)); }
template <> inline uint8_t cubOut<uint8_t>(float v) { return uint8_t(round05(v, 255.0)); }

template <class T>
struct CubDep {
  const float* z;
  T operator()(float b0, float b1, float b2, float b3) const { return cubOut<T>(cubDep(z, b0, b1, b2, b3)); }
};

// ---- whole-plane forms ------------------------------------------------------------------------------

// Writes the border of one plane into buf: top rows, bottom rows, left columns, right columns.
template <class E>
void fillBuffer(const E& e, typename E::V* buf, int W, int H, const Lines& ln) {
  if (W <= 0 || H <= 0) return;
  for (int k = 0; k < ln.top; ++k, buf += W) e.rowValues(k, buf);
  for (int k = H - ln.bottom; k < H; ++k, buf += W) e.rowValues(k, buf);
  const int k1 = H - ln.bottom;
  if constexpr (requires { e.midColumns(buf, ln.top, k1); })
    if (k1 <= ln.top || e.midColumns(buf, ln.top, k1)) return;
  for (int j = 0; j < ln.left; ++j)
    for (int k = ln.top; k < k1; ++k) *buf++ = e.colValue(k, j);
  for (int j = W - ln.right; j < W; ++j)
    for (int k = ln.top; k < k1; ++k) *buf++ = e.colValue(k, j);
}

// Writes the border of a destination plane from the buffers bufs[0..n-1], in the buffer order.
template <class D, class V, class Blend, size_t N>
void blendBuffer(D* dst, ptrdiff_t dstStep, int W, int H, const Lines& ln, const V* const (&bufs)[N],
                 Blend&& blend) {
  if (W <= 0 || H <= 0) return;
  ptrdiff_t at = 0;
  auto put = [&](D* d) {
    if constexpr (N == 2) *d = blend(bufs[0][at], bufs[1][at]);
    else *d = blend(bufs[0][at], bufs[1][at], bufs[2][at], bufs[3][at]);
    ++at;
  };
  auto row = [&](int k) { return dst + ptrdiff_t(k) * dstStep; };
  for (int k = 0; k < ln.top; ++k)
    for (int j = 0; j < W; ++j) put(row(k) + j);
  for (int k = H - ln.bottom; k < H; ++k)
    for (int j = 0; j < W; ++j) put(row(k) + j);
  const int k1 = H - ln.bottom;
  for (int j = 0; j < ln.left; ++j)
    for (int k = ln.top; k < k1; ++k) put(row(k) + j);
  for (int j = W - ln.right; j < W; ++j)
    for (int k = ln.top; k < k1; ++k) put(row(k) + j);
}

// 2D form: border values straight into the destination (top rows, middle columns, bottom rows).
template <class E>
void writeDirect(const E& e, typename E::V* dst, ptrdiff_t dstStep, int W, int H, const Lines& ln) {
  if (W <= 0 || H <= 0) return;
  auto row = [&](int k) { return dst + ptrdiff_t(k) * dstStep; };
  const int k1 = H - ln.bottom;
  for (int k = 0; k < ln.top; ++k) e.rowValues(k, row(k));
  for (int k = ln.top; k < k1; ++k) {
    for (int j = 0; j < ln.left; ++j) row(k)[j] = e.colValue(k, j);
    for (int j = W - ln.right; j < W; ++j) row(k)[j] = e.colValue(k, j);
  }
  for (int k = k1; k < H; ++k) e.rowValues(k, row(k));
}

// ---- row-by-row forms ---------------------------------------------------------------------------------

// Border of one destination plane from N per-plane evaluators (equal planes computed once), one
// destination row at a time; scratch[q] holds the values of plane q for that row (W values, plus
// 4 W floats of resized or collapsed source rows for the cubic kind).
template <size_t N, class E, class D, class Blend>
void blendRows(const E (&e)[N], const bool (&distinct)[N], const int (&alias)[N],
               typename E::V* const (&scratch)[N], D* dst, ptrdiff_t dstStep, int W, int H,
               const Lines& ln, Blend&& blend) {
  if (W <= 0 || H <= 0) return;
  using V = typename E::V;
  typename E::RowCache cache[N];
  const V* vals[N];
  for (size_t q = 0; q < N; ++q) vals[q] = scratch[alias[q]];
  auto put = [&](D* d, ptrdiff_t at) {
    if constexpr (N == 2) *d = blend(vals[0][at], vals[1][at]);
    else *d = blend(vals[0][at], vals[1][at], vals[2][at], vals[3][at]);
  };
  for (int k = 0; k < H; ++k) {
    D* out = dst + ptrdiff_t(k) * dstStep;
    if (ln.isRow(k, H)) {
      for (size_t q = 0; q < N; ++q)
        if (distinct[q]) e[q].rowValues(k, scratch[q], scratch[q] + W, &cache[q]);
      for (int j = 0; j < W; ++j) put(out + j, j);
    } else {
      for (size_t q = 0; q < N; ++q)
        if (distinct[q]) e[q].midValues(k, scratch[q], scratch[q] + W, cache[q], ln.left, ln.right);
      ptrdiff_t at = 0;
      for (int j = 0; j < ln.left; ++j) put(out + j, at++);
      for (int j = W - ln.right; j < W; ++j) put(out + j, at++);
    }
  }
}

// Which of the N source planes are computed, and whose values each one reads.
template <class T, size_t N>
void aliases(const T* const (&src)[N], bool (&distinct)[N], int (&alias)[N]) {
  for (size_t q = 0; q < N; ++q) {
    size_t p = 0;
    while (src[p] != src[q]) ++p;
    distinct[q] = p == q;
    alias[q] = int(p);
  }
}

// ---- entry templates ------------------------------------------------------------------------------------

template <class T, class Mix>
LinBorder<T, Mix> linEval(const T* src, ptrdiff_t srcStep, int srcW, int srcH, int W,
                          const int* rowIdx, const int* colIdx, Mix mix) {
  return {{src, srcStep, srcW, srcH}, rowIdx, colIdx, mix, W};
}

template <class T>
CubBorder<T> cubEval(const T* src, ptrdiff_t srcStep, int srcW, int srcH, int W,
                     const int* rowIdx, const int* colIdx, const ownCubicWeights* wy,
                     const ownCubicWeights* wx, const Lines& ln) {
  return {{src, srcStep, srcW, srcH}, rowIdx, colIdx, wy, wx, W, ln.left, ln.right};
}

template <class T, class D, class Mix, class Blend>
void linBorderPlane(D* dst, ptrdiff_t dstStep, int W, int H, const T* srcLo, const T* srcHi,
                    ptrdiff_t srcStep, int srcW, int srcH, const int* rowIdx, const int* colIdx,
                    Mix mix, const Lines& ln, typename Mix::V* s0, typename Mix::V* s1, Blend blend) {
  using E = LinBorder<T, Mix>;
  const E e[2] = {linEval(srcLo, srcStep, srcW, srcH, W, rowIdx, colIdx, mix),
                  linEval(srcHi, srcStep, srcW, srcH, W, rowIdx, colIdx, mix)};
  const T* const src[2] = {srcLo, srcHi};
  bool distinct[2];
  int alias[2];
  aliases(src, distinct, alias);
  typename Mix::V* const scratch[2] = {s0, s1};
  blendRows(e, distinct, alias, scratch, dst, dstStep, W, H, ln, blend);
}

template <class T, class D>
void cubBorderPlane(D* dst, ptrdiff_t dstStep, int W, int H, const ownCubicWeights* wz,
                    const T* const (&src)[4], ptrdiff_t srcStep, int srcW, int srcH,
                    const int* rowIdx, const int* colIdx, const ownCubicWeights* wy,
                    const ownCubicWeights* wx, const Lines& ln, float* const (&scratch)[4]) {
  CubBorder<T> e[4];
  for (int q = 0; q < 4; ++q) e[q] = cubEval(src[q], srcStep, srcW, srcH, W, rowIdx, colIdx, wy, wx, ln);
  bool distinct[4];
  int alias[4];
  aliases(src, distinct, alias);
  blendRows(e, distinct, alias, scratch, dst, dstStep, W, H, ln, CubDep<D>{wz->w});
}

}  // namespace

// ---- linear, 2D into the destination ------------------------------------------------------------------

void q4_ownpi_CalcBorder8plL(const uint8_t* src, uint8_t* dst, ptrdiff_t srcStep,
                             ptrdiff_t dstStep, int srcW, int srcH, int W, int H,
                             const int* rowIdx, const int* colIdx, const uint16_t* wy,
                             const ownLinearWeightsQ14* wx, int top, int bottom, int left,
                             int right) {
  writeDirect(linEval(src, srcStep, srcW, srcH, W, rowIdx, colIdx, Lin2D8{wx, wy}), dst, dstStep,
              W, H, Lines(W, H, top, bottom, left, right));
}
void q4_ownpi_CalcBorder16plL(const uint16_t* src, uint16_t* dst, ptrdiff_t srcStep,
                              ptrdiff_t dstStep, int srcW, int srcH, int W, int H,
                              const int* rowIdx, const int* colIdx, const float* fy,
                              const float* fx, int top, int bottom, int left, int right) {
  writeDirect(linEval(src, srcStep, srcW, srcH, W, rowIdx, colIdx, Lin2D16{fx, fy}), dst, dstStep,
              W, H, Lines(W, H, top, bottom, left, right));
}
void q4_ownpi_CalcBorder32plL(const float* src, float* dst, ptrdiff_t srcStep, ptrdiff_t dstStep,
                              int srcW, int srcH, int W, int H, const int* rowIdx,
                              const int* colIdx, const float* fy, const float* fx, int top,
                              int bottom, int left, int right) {
  writeDirect(linEval(src, srcStep, srcW, srcH, W, rowIdx, colIdx, Lin2D32{fx, fy}), dst, dstStep,
              W, H, Lines(W, H, top, bottom, left, right));
}

// ---- linear, per plane into a border buffer --------------------------------------------------------------

void q4_ownpr_CalcBorder8plL(const uint8_t* src, int16_t* buf, ptrdiff_t srcStep, int srcW,
                             int srcH, int W, int H, const int* rowIdx, const int* colIdx,
                             const uint16_t* wy, const ownLinearWeightsQ14* wx, int top,
                             int bottom, int left, int right) {
  fillBuffer(linEval(src, srcStep, srcW, srcH, W, rowIdx, colIdx, LinPlane8{wx, wy}), buf, W, H,
             Lines(W, H, top, bottom, left, right));
}
void q4_ownpr_CalcBorder16plL(const uint16_t* src, float* buf, ptrdiff_t srcStep, int srcW,
                              int srcH, int W, int H, const int* rowIdx, const int* colIdx,
                              const float* fy, const float* fx, int top, int bottom, int left,
                              int right) {
  fillBuffer(linEval(src, srcStep, srcW, srcH, W, rowIdx, colIdx, LinPlaneF{fx, fy}), buf, W, H,
             Lines(W, H, top, bottom, left, right));
}
void q4_ownpr_CalcBorder32plL(const float* src, float* buf, ptrdiff_t srcStep, int srcW,
                              int srcH, int W, int H, const int* rowIdx, const int* colIdx,
                              const float* fy, const float* fx, int top, int bottom, int left,
                              int right) {
  fillBuffer(linEval(src, srcStep, srcW, srcH, W, rowIdx, colIdx, LinPlaneF{fx, fy}), buf, W, H,
             Lines(W, H, top, bottom, left, right));
}

// ---- linear, depth blend of two border buffers -------------------------------------------------------------

void q4_ownpr_DepBorder8plL(uint8_t* dst, ptrdiff_t dstStep, int W, int H, int wz,
                            const int16_t* b0, const int16_t* b1, int top, int bottom, int left,
                            int right) {
  const int16_t* const bufs[2] = {b0, b1};
  blendBuffer(dst, dstStep, W, H, Lines(W, H, top, bottom, left, right), bufs, LinDep8{wz});
}
void q4_ownpr_DepBorder16plL(uint16_t* dst, ptrdiff_t dstStep, int W, int H, float fz,
                             const float* b0, const float* b1, int top, int bottom, int left,
                             int right) {
  const float* const bufs[2] = {b0, b1};
  blendBuffer(dst, dstStep, W, H, Lines(W, H, top, bottom, left, right), bufs, LinDep16{fz});
}
void q4_ownpr_DepBorder32plL(float* dst, ptrdiff_t dstStep, int W, int H, float fz,
                             const float* b0, const float* b1, int top, int bottom, int left,
                             int right) {
  const float* const bufs[2] = {b0, b1};
  blendBuffer(dst, dstStep, W, H, Lines(W, H, top, bottom, left, right), bufs, LinDep32{fz});
}

// ---- linear, row by row ------------------------------------------------------------------------------------------

void q4_ownpr_BorderPlane8plL(uint8_t* dst, ptrdiff_t dstStep, int W, int H, int wz,
                              const uint8_t* srcLo, const uint8_t* srcHi, ptrdiff_t srcStep,
                              int srcW, int srcH, const int* rowIdx, const int* colIdx,
                              const uint16_t* wy, const ownLinearWeightsQ14* wx, int top,
                              int bottom, int left, int right, int16_t* scratch0,
                              int16_t* scratch1, ptrdiff_t /*room*/) {
  linBorderPlane(dst, dstStep, W, H, srcLo, srcHi, srcStep, srcW, srcH, rowIdx, colIdx,
                 LinPlane8{wx, wy}, Lines(W, H, top, bottom, left, right), scratch0, scratch1,
                 LinDep8{wz});
}
void q4_ownpr_BorderPlane16plL(uint16_t* dst, ptrdiff_t dstStep, int W, int H, float fz,
                               const uint16_t* srcLo, const uint16_t* srcHi, ptrdiff_t srcStep,
                               int srcW, int srcH, const int* rowIdx, const int* colIdx,
                               const float* fy, const float* fx, int top, int bottom, int left,
                               int right, float* scratch0, float* scratch1, ptrdiff_t /*room*/) {
  linBorderPlane(dst, dstStep, W, H, srcLo, srcHi, srcStep, srcW, srcH, rowIdx, colIdx,
                 LinPlaneF{fx, fy}, Lines(W, H, top, bottom, left, right), scratch0, scratch1,
                 LinDep16{fz});
}
void q4_ownpr_BorderPlane32plL(float* dst, ptrdiff_t dstStep, int W, int H, float fz,
                               const float* srcLo, const float* srcHi, ptrdiff_t srcStep,
                               int srcW, int srcH, const int* rowIdx, const int* colIdx,
                               const float* fy, const float* fx, int top, int bottom, int left,
                               int right, float* scratch0, float* scratch1, ptrdiff_t /*room*/) {
  linBorderPlane(dst, dstStep, W, H, srcLo, srcHi, srcStep, srcW, srcH, rowIdx, colIdx,
                 LinPlaneF{fx, fy}, Lines(W, H, top, bottom, left, right), scratch0, scratch1,
                 LinDep32{fz});
}

// ---- cubic, per plane into a border buffer ---------------------------------------------------------------------

#define ZVQR_CUB_CALC(S, T)                                                                       \
  void q4_ownpr_CalcBorder##S##plC(const T* src, float* buf, ptrdiff_t srcStep, int srcW,       \
                                   int srcH, int W, int H, const int* rowIdx, const int* colIdx, \
                                   const ownCubicWeights* wy, const ownCubicWeights* wx, int,    \
                                   int, int, int, int lowY, int highY, int lowX, int highX) {    \
    const Lines ln(W, H, lowY, highY, lowX, highX);                                             \
    fillBuffer(cubEval(src, srcStep, srcW, srcH, W, rowIdx, colIdx, wy, wx, ln), buf, W, H, ln); \
  }
ZVQR_CUB_CALC(8, uint8_t)
ZVQR_CUB_CALC(16, uint16_t)
ZVQR_CUB_CALC(32, float)
#undef ZVQR_CUB_CALC

// ---- cubic, depth blend of four border buffers ---------------------------------------------------------------

#define ZVQR_CUB_DEP(S, T)                                                                        \
  void q4_ownpr_DepBorder##S##plC(T* dst, ptrdiff_t dstStep, int W, int H,                      \
                                  const ownCubicWeights* wz, const float* b0, const float* b1,  \
                                  const float* b2, const float* b3, int, int, int, int,         \
                                  int lowY, int highY, int lowX, int highX) {                   \
    const float* const bufs[4] = {b0, b1, b2, b3};                                              \
    blendBuffer(dst, dstStep, W, H, Lines(W, H, lowY, highY, lowX, highX), bufs,                \
                CubDep<T>{wz->w});                                                              \
  }
ZVQR_CUB_DEP(8, uint8_t)
ZVQR_CUB_DEP(16, uint16_t)
ZVQR_CUB_DEP(32, float)
#undef ZVQR_CUB_DEP

// ---- cubic, row by row --------------------------------------------------------------------------------------------

#define ZVQR_CUB_PLANE(S, T)                                                                      \
  void q4_ownpr_BorderPlane##S##plC(                                                            \
      T* dst, ptrdiff_t dstStep, int W, int H, const ownCubicWeights* wz, const T* const src[4], \
      ptrdiff_t srcStep, int srcW, int srcH, const int* rowIdx, const int* colIdx,              \
      const ownCubicWeights* wy, const ownCubicWeights* wx, int, int, int, int, int lowY,       \
      int highY, int lowX, int highX, float* const scratch[4], ptrdiff_t) {                     \
    const T* const s[4] = {src[0], src[1], src[2], src[3]};                                     \
    float* const sc[4] = {scratch[0], scratch[1], scratch[2], scratch[3]};                      \
    cubBorderPlane(dst, dstStep, W, H, wz, s, srcStep, srcW, srcH, rowIdx, colIdx, wy, wx,      \
                   Lines(W, H, lowY, highY, lowX, highX), sc);                                  \
  }
ZVQR_CUB_PLANE(8, uint8_t)
ZVQR_CUB_PLANE(16, uint16_t)
ZVQR_CUB_PLANE(32, float)
#undef ZVQR_CUB_PLANE
