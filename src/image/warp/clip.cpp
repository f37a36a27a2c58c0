// Clipping of a convex quadrangle to the destination rectangle (four half-plane passes) and its
// scan conversion into one span of columns per row.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/warp/warp.h"
#include "vector/zvqs.h"

namespace {

struct Box {
  double minX, maxX, minY, maxY;
};

Box bounds(const ownpi_PolyVertex* p, int n) {
  Box b{p[0].x, p[0].x, p[0].y, p[0].y};
  for (int i = 1; i < n; ++i) {
    b.minX = std::min(b.minX, p[i].x);
    b.maxX = std::max(b.maxX, p[i].x);
    b.minY = std::min(b.minY, p[i].y);
    b.maxY = std::max(b.maxY, p[i].y);
  }
  return b;
}

// One Sutherland-Hodgman pass. S reads the crossing coordinate (y or x) of a vertex and Make
// builds a vertex from it and the other coordinate; Keep says kept side: +1 (s >= b) or -1.
template <bool AlongY, int Keep>
void clipPass(ownpi_PolyVertex* src, ownpi_PolyVertex* dst, int* count, double extreme, int bound) {
  const double b = bound;
  const int n = *count;
  if (Keep > 0 ? extreme >= b : extreme <= b) {
    std::copy(src, src + n, dst);
    return;
  }
  auto s = [](const ownpi_PolyVertex& v) { return AlongY ? v.y : v.x; };
  auto t = [](const ownpi_PolyVertex& v) { return AlongY ? v.x : v.y; };
  // side: 1 strictly kept, 0 on the bound, -1 beyond
  auto side = [&](const ownpi_PolyVertex& v) {
    const double d = s(v);
    if (d == b) return 0;
    return (Keep > 0 ? d > b : d < b) ? 1 : -1;
  };
  src[n] = src[0];
  int out = 0;
  for (int i = 1; i <= n; ++i) {
    const ownpi_PolyVertex p = src[i - 1], c = src[i];
    const int sp = side(p), sc = side(c);
    if (sp <= 0 && sc < 0) continue;
    if (sc == 0) {
      dst[out++] = c;
    } else if (sp >= 0 && sc > 0) {
      dst[out++] = c;
    } else {
      const double ti = (b - s(p)) * (t(c) - t(p)) / (s(c) - s(p)) + t(p);
      dst[out++] = AlongY ? ownpi_PolyVertex{ti, b} : ownpi_PolyVertex{b, ti};
      if (sc > 0) dst[out++] = c;
    }
  }
  *count = out;
}

}  // namespace

void q4_ownpi_ClipUpper(ownpi_PolyVertex* src, ownpi_PolyVertex* dst, int* count, double extreme,
                        int bound) {
  clipPass<true, 1>(src, dst, count, extreme, bound);
}
void q4_ownpi_ClipLower(ownpi_PolyVertex* src, ownpi_PolyVertex* dst, int* count, double extreme,
                        int bound) {
  clipPass<true, -1>(src, dst, count, extreme, bound);
}
void q4_ownpi_ClipLeft(ownpi_PolyVertex* src, ownpi_PolyVertex* dst, int* count, double extreme,
                       int bound) {
  clipPass<false, 1>(src, dst, count, extreme, bound);
}
void q4_ownpi_ClipRight(ownpi_PolyVertex* src, ownpi_PolyVertex* dst, int* count, double extreme,
                        int bound) {
  clipPass<false, -1>(src, dst, count, extreme, bound);
}

void q4_ownpi_ClipPolygon(ownpi_PolyVertex* poly, ownpi_PolyVertex* scratch, int* count, int x0,
                          int y0, int x1, int y1) {
  const Box b = bounds(poly, *count);
  if (y0 > b.maxY || b.minY > y1 || x0 > b.maxX || b.minX > x1) {
    *count = 0;
    return;
  }
  if (b.maxY <= y1 && b.minY >= y0 && b.maxX <= x1 && b.minX >= x0) return;
  // every pass takes its extreme from the polygon as it was before the first one
  q4_ownpi_ClipUpper(poly, scratch, count, b.minY, y0);
  q4_ownpi_ClipLower(scratch, poly, count, b.maxY, y1);
  q4_ownpi_ClipLeft(poly, scratch, count, b.minX, x0);
  q4_ownpi_ClipRight(scratch, poly, count, b.maxX, x1);
  int n = *count;
  for (int j = 1; j < n;) {
    if (poly[j].x == poly[j - 1].x && poly[j].y == poly[j - 1].y) {
      std::copy(poly + j + 1, poly + n, poly + j);
      --n;
    } else {
      ++j;
    }
  }
  *count = n;
}

int q4_ownpi_ClipQuad(const ownpi_AffineQuad quad, int x0, int y0, int x1, int y1, int orientation,
                      ownpi_RowSpan** spans, int* yStart, int* yEnd) {
  ownpi_PolyVertex poly[9], scratch[9];
  std::copy(quad, quad + 4, poly);
  int n = 4;
  q4_ownpi_ClipPolygon(poly, scratch, &n, x0, y0, x1, y1);
  return ownpi_PolygonSpans(poly, n, orientation, spans, yStart, yEnd);
}

int ownpi_PolygonSpans(const ownpi_PolyVertex* poly, int n, int orientation,
                       ownpi_RowSpan** spans, int* yStart, int* yEnd) {
  if (n < 1) return 0;
  const Box b = bounds(poly, n);
  const int ys = int(std::ceil(b.minY)), ye = int(std::floor(b.maxY));
  if (int64_t(ye) - ys + 1 <= 0) return 0;
  if (std::floor(b.maxX) < std::ceil(b.minX)) return 0;
  const int64_t len = 2 * (int64_t(ye) - ys) + 2;
  if (len > INT32_MAX / 4) return 0;
  int* block = q4_zvqsMalloc_32s(int(len));
  if (!block) return 0;
  *spans = reinterpret_cast<ownpi_RowSpan*>(block);
  *yStart = ys;
  *yEnd = ye;
  q4_ownpi_FindPerimeter(poly, n, orientation, *spans);
  return 1;
}

namespace {

// One boundary chain of the scan conversion: the edge start -> end, walking by `dir`.
struct Chain {
  int start, end;
  double slope;
};

// Steps a chain to its next edge, skipping edges with dy exactly 0; false when it reaches the
// vertex where the other chain stands while skipping.
bool advance(Chain& c, const ownpi_PolyVertex* p, int n, int dir, int other) {
  int s = c.end;
  int e = (s + dir + n) % n;
  while (p[e].y - p[s].y == 0) {
    if (e == other) return false;
    s = e;
    e = (s + dir + n) % n;
  }
  c.start = s;
  c.end = e;
  c.slope = (p[e].x - p[s].x) / (p[e].y - p[s].y);
  return true;
}

}  // namespace

void q4_ownpi_FindPerimeter(const ownpi_PolyVertex* p, int n, int orientation,
                            ownpi_RowSpan* spans) {
  if (n == 1) {
    const int x = int(std::floor(p[0].x));
    spans[0] = {x, x};
    return;
  }
  spans[0] = {int(std::ceil(std::min(p[0].x, p[1].x))), int(std::floor(std::max(p[0].x, p[1].x)))};
  int top = 0;
  for (int i = 1; i < n; ++i)
    if (p[i].y < p[top].y) top = i;
  const int rowFirst = int(std::ceil(p[top].y));
  int row = rowFirst;
  Chain B{top, top, 0}, F{top, top, 0};
  for (;;) {
    const double byBefore = p[B.end].y;
    if (p[F.end].y >= p[B.end].y && !advance(B, p, n, -1, F.end)) return;
    if (byBefore >= p[F.end].y && !advance(F, p, n, +1, B.end)) return;
    const int last = int(std::floor(std::min(p[B.end].y, p[F.end].y)));
    for (int y = row; y <= last; ++y) {
      const double xb = p[B.start].x + B.slope * (y - p[B.start].y);
      const double xf = p[F.start].x + (y - p[F.start].y) * F.slope;
      const double left = orientation == 1 ? xb : xf, right = orientation == 1 ? xf : xb;
      int xl = int(std::ceil(left)), xr = int(std::floor(right));
      // a boundary within 1e-13 beyond a pixel centre still takes that pixel
      if ((1 + left) - std::ceil(left) < 1e-13) --xl;
      if ((1 - right) + std::floor(right) < 1e-13) ++xr;
      spans[y - rowFirst] = {xl, xr};
    }
    row = last + 1;
    if (B.end == F.end) return;
  }
}
