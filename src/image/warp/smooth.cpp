// Smooth-edge pass: blends the destination pixel just outside each slanted quadrangle edge
// with its neighbour just inside.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/warp/warp.h"

namespace {

template <class T>
T blended(double v) {
  if constexpr (std::is_same_v<T, int16_t>)
    return T(v > 0 ? v + 0.5 : v - 0.5);  // half away from zero
  else if constexpr (std::is_integral_v<T>)
    return T(v + 0.5);  // half up
  else
    return T(v);
}

template <class T>
void blendChannels(void* pDst, ptrdiff_t step, bool planar, int channels, int xO, int yO, int xI,
                   int yI, double dO, double dI) {
  for (int c = 0; c < channels; ++c) {
    char* base;
    ptrdiff_t o, i;
    if (planar) {
      base = static_cast<char*>(static_cast<void**>(pDst)[c]);
      o = yO * step + ptrdiff_t(xO) * ptrdiff_t(sizeof(T));
      i = yI * step + ptrdiff_t(xI) * ptrdiff_t(sizeof(T));
    } else {
      base = static_cast<char*>(pDst);
      o = yO * step + (ptrdiff_t(xO) * channels + c) * ptrdiff_t(sizeof(T));
      i = yI * step + (ptrdiff_t(xI) * channels + c) * ptrdiff_t(sizeof(T));
    }
    T vo, vi;
    std::memcpy(&vo, base + o, sizeof vo);
    std::memcpy(&vi, base + i, sizeof vi);
    const T r = blended<T>(dO * double(vo) + dI * double(vi));
    std::memcpy(base + o, &r, sizeof r);
  }
}

// One pixel pair per integer line a (rows or columns) that the edge from a0 to a1 crosses, at
// t = (a - a0) x slope + b0 across the line; the inside pixel lies at floor(t) when lowInside.
// A crossing on a pixel centre or a pair with a negative coordinate blends nothing.
template <class Put>
void walkEdge(double a0, double a1, double b0, double slope, bool lowInside, Put put) {
  const int first = int(std::ceil(std::fmin(a0, a1))), last = int(std::floor(std::fmax(a0, a1)));
  for (int a = first; a <= last; ++a) {
    const double t = (a - a0) * slope + b0;
    const int lo = int(std::floor(t)), hi = int(std::ceil(t));
    const int in = lowInside ? lo : hi, out = lowInside ? hi : lo;
    if (in == out || in < 0 || out < 0 || a < 0) continue;
    put(a, out, in, std::fabs(t - out), std::fabs(t - in));
  }
}

}  // namespace

void q4_ownpi_SmoothPel(void* pDst, int dstStep, ownpi_TypeLayoutCode code, int xO, int yO, int xI,
                        int yI, double dO, double dI) {
  // channels by layout C1, C3, AC4, P3, C4, P4 (AC4's fourth value is blended too)
  static constexpr int kChannels[6] = {1, 3, 4, 3, 4, 4};
  const int layout = code & 7;
  const bool planar = layout == 3 || layout == 5;
  const int ch = kChannels[layout];
  switch (code >> 3) {
    case 0:
      return blendChannels<uint8_t>(pDst, dstStep, planar, ch, xO, yO, xI, yI, dO, dI);
    case 1:
      return blendChannels<float>(pDst, dstStep, planar, ch, xO, yO, xI, yI, dO, dI);
    case 2:
      return blendChannels<uint16_t>(pDst, dstStep, planar, ch, xO, yO, xI, yI, dO, dI);
    case 3:
      return blendChannels<double>(pDst, dstStep, planar, ch, xO, yO, xI, yI, dO, dI);
    case 4:
      return blendChannels<int16_t>(pDst, dstStep, planar, ch, xO, yO, xI, yI, dO, dI);
    default:
      return;
  }
}

void q4_ownpi_SmoothBorder(void* pDst, int dstStep, ownpi_TypeLayoutCode code,
                           const ownpi_AffineQuad quad, int x0, int y0, int x1, int y1,
                           int orientation) {
  ownpi_PolyVertex poly[9], scratch[9];
  for (int k = 0; k < 4; ++k) poly[k] = quad[k];
  int n = 4;
  q4_ownpi_ClipPolygon(poly, scratch, &n, x0, y0, x1, y1);
  if (n <= 2) return;
  for (int k = 0; k < n; ++k) {
    const ownpi_PolyVertex cur = poly[k], next = poly[(k + 1) % n];
    const double dx = next.x - cur.x, dy = next.y - cur.y;
    if (dx == 0 || dy == 0) continue;
    if (std::fabs(dy) > std::fabs(dx)) {
      // steep: one pair per row crossed
      const bool insideLeft = (orientation == 1) == (dy > 0);
      walkEdge(cur.y, next.y, cur.x, dx / dy, insideLeft,
               [&](int y, int out, int in, double dO, double dI) {
                 q4_ownpi_SmoothPel(pDst, dstStep, code, out, y, in, y, dO, dI);
               });
    } else {
      // flat: one pair per column crossed
      const bool insideBelow = (orientation == 1) == (dx > 0);
      walkEdge(cur.x, next.x, cur.y, dy / dx, !insideBelow,
               [&](int x, int out, int in, double dO, double dI) {
                 q4_ownpi_SmoothPel(pDst, dstStep, code, x, out, x, in, dO, dI);
               });
    }
  }
}
