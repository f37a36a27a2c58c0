// Volume resize front end: result cuboid, work-buffer size, the checks every resize makes and the
// destination box it covers, and the drivers' work-buffer layout.
#include <climits>
#include <cmath>

#include "volume/resize/resize.h"
#include "zvqcore.h"

namespace {

bool knownInterpolation(int interpolation) {
  return interpolation == zvqInterNearest || interpolation == zvqInterLinear ||
         (interpolation >= zvqInterCubicLagrange && interpolation <= zvqInterCubicBC);
}

bool boxIsValid(const ZvqrVolumeBox& b) {
  return b.x >= 0 && b.width > 0 && b.y >= 0 && b.height > 0 && b.z >= 0 && b.depth > 0;
}

// A factor must be a finite number above 0 (NaN fails the comparison).
bool factorIsValid(double f) { return f > 0.0 && std::isfinite(f); }

ZvqStatusCode checkFactorsAndShifts(double xFactor, double yFactor, double zFactor, double xShift,
                                    double yShift, double zShift) {
  if (!factorIsValid(xFactor) || !factorIsValid(yFactor) || !factorIsValid(zFactor))
    return zvqStatusBadFactor;
  if (!std::isfinite(xShift) || !std::isfinite(yShift) || !std::isfinite(zShift))
    return zvqStatusBadFactor;
  return zvqStatusOk;
}

// Clamps v into [lo, hi] in double; v is never NaN here (finite factors and shifts).
double clampTo(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Mapped interval [o F + S, (o + e) F + S] of one axis, rounded to whole destination pixels (an
// exact half goes down at the start and up at the end), clamped into [boxLo, boxHi] first.
void mapAxis(int o, double e, double F, double S, double boxLo, double boxHi, int* lo, int* hi) {
  const double a = clampTo(static_cast<double>(o) * F + S, boxLo, boxHi);
  const double b = clampTo((static_cast<double>(o) + e) * F + S, boxLo, boxHi);
  *lo = static_cast<int>(std::trunc(a + 0.4999999999));
  *hi = static_cast<int>(std::trunc(b + 0.5000000001));
}

constexpr double kIntMax = static_cast<double>(INT_MAX);

constexpr int64_t a16(int64_t n) { return (n + 15) & ~int64_t{15}; }
constexpr int64_t a64(int64_t n) { return (n + 63) & ~int64_t{63}; }

// Far beyond any int32 size, yet small enough that no sum below wraps: the slice term of
// extents near the int32 limit (16 x 2^31 x 2^31) would overflow even 64 bits.
constexpr int64_t kSizeCap = int64_t{1} << 40;

// n x m for n, m >= 0, capped at kSizeCap.
constexpr int64_t capMul(int64_t n, int64_t m) { return m != 0 && n > kSizeCap / m ? kSizeCap : n * m; }

}  // namespace

ZvqStatusCode q4_zvqrGetResizeCuboid(ZvqrVolumeBox srcVoi, ZvqrVolumeBox* pCuboid, double xFactor,
                                     double yFactor, double zFactor, double xShift, double yShift,
                                     double zShift, int interpolation) {
  if (pCuboid == nullptr) return zvqStatusNullPointer;
  if (!boxIsValid(srcVoi)) return zvqStatusBadSize;
  if (ZvqStatusCode st = checkFactorsAndShifts(xFactor, yFactor, zFactor, xShift, yShift, zShift);
      st != zvqStatusOk)
    return st;
  if (!knownInterpolation(interpolation)) return zvqStatusBadInterpolation;

  // Bounds below 0 become 0; clamping to the int32 range first keeps the conversion defined.
  int x0, x1, y0, y1, z0, z1;
  mapAxis(srcVoi.x, srcVoi.width, xFactor, xShift, 0.0, kIntMax, &x0, &x1);
  mapAxis(srcVoi.y, srcVoi.height, yFactor, yShift, 0.0, kIntMax, &y0, &y1);
  mapAxis(srcVoi.z, srcVoi.depth, zFactor, zShift, 0.0, kIntMax, &z0, &z1);
  if (x0 >= x1 || y0 >= y1 || z0 >= z1) return zvqStatusWarnDegenerate;
  *pCuboid = ZvqrVolumeBox{x0, y0, z0, x1 - x0, y1 - y0, z1 - z0};
  return zvqStatusOk;
}

int64_t ownrResizeBufBytes(int W, int H, int D, int interpolation) {
  const int64_t w = W, h = H, d = D;
  const int64_t s0 = 4 * (a16(w) + a16(h) + a16(d));  // coordinate tables
  int64_t size = s0;
  if (interpolation != zvqInterNearest) {
    const int64_t s1 = s0 + 4 * (a64(w) + a64(h) + a64(d));  // fraction tables
    if (interpolation == zvqInterLinear)
      size = s1 + capMul(8 * h, a64(w)) + 4 * (a64(2 * w + 64) + a64(8 * (w + h) + 64));
    else
      size = s1 + capMul(16 * h, a64(w)) +
             4 * ((128 * (w + h) + 192) + 2 * a64(4 * w + 192) + a64(4 * h + 192) +
                  a64(4 * d + 192));
  }
  return size + 64;  // room for aligning the buffer start
}

ZvqStatusCode q4_zvqrResizeGetBufSize(ZvqrVolumeBox srcVoi, ZvqrVolumeBox dstVoi, int nChannel,
                                      int interpolation, int* pSize) {
  if (pSize == nullptr) return zvqStatusNullPointer;
  if (!boxIsValid(srcVoi)) return zvqStatusBadSize;
  if (!boxIsValid(dstVoi)) return zvqStatusBadSize;
  if (nChannel != 1) return zvqStatusBadChannelCount;
  if (!knownInterpolation(interpolation)) return zvqStatusBadInterpolation;
  const int64_t one = ownrResizeBufBytes(dstVoi.width, dstVoi.height, dstVoi.depth, interpolation);
  const int threads = ownGetNumThreads();
  if (one > INT_MAX / threads) return zvqStatusBadSize;  // the size must fit the int32 result
  *pSize = static_cast<int>(one * threads);
  return zvqStatusOk;
}

ZvqStatusCode q4_ownrPreludeToResize(const void* pSrc, int srcWidth, int srcHeight, int srcDepth,
                                     int srcX, int srcY, int srcZ, int srcW, int srcH, int srcD,
                                     const void* pDst, int dstX, int dstY, int dstZ, int dstW,
                                     int dstH, int dstD, double xFactor, double yFactor,
                                     double zFactor, double xShift, double yShift, double zShift,
                                     int interpolation, const uint8_t* pBuffer,
                                     ownrResizeGeometry* pGeom) {
  if (pSrc == nullptr || pDst == nullptr || pBuffer == nullptr) return zvqStatusNullPointer;
  if (srcWidth <= 0 || srcHeight <= 0 || srcDepth <= 0) return zvqStatusBadSize;
  if (!boxIsValid({srcX, srcY, srcZ, srcW, srcH, srcD})) return zvqStatusBadSize;
  if (!boxIsValid({dstX, dstY, dstZ, dstW, dstH, dstD})) return zvqStatusBadSize;
  if (ZvqStatusCode st = checkFactorsAndShifts(xFactor, yFactor, zFactor, xShift, yShift, zShift);
      st != zvqStatusOk)
    return st;
  if (!knownInterpolation(interpolation)) return zvqStatusBadInterpolation;
  if (srcX >= srcWidth || srcY >= srcHeight || srcZ >= srcDepth) return zvqStatusWarnVoiOutside;

  // Source box clipped to the volume (each extent at least 1: the origin lies inside).
  const int cw = srcW < srcWidth - srcX ? srcW : srcWidth - srcX;
  const int ch = srcH < srcHeight - srcY ? srcH : srcHeight - srcY;
  const int cd = srcD < srcDepth - srcZ ? srcD : srcDepth - srcZ;

  // Destination box: the mapped interval inside dstVoi, clamped into it before conversion.
  auto axis = [](int o, int m, double F, double S, int b, int n, int* start, int* end) {
    const double lo = static_cast<double>(b);
    const double hi = std::fmin(lo + static_cast<double>(n), kIntMax);
    mapAxis(o, m, F, S, lo, hi, start, end);
  };
  ownrResizeGeometry g;
  axis(srcX, cw, xFactor, xShift, dstX, dstW, &g.xStart, &g.xEnd);
  axis(srcY, ch, yFactor, yShift, dstY, dstH, &g.yStart, &g.yEnd);
  axis(srcZ, cd, zFactor, zShift, dstZ, dstD, &g.zStart, &g.zEnd);
  if (g.xEnd <= g.xStart || g.yEnd <= g.yStart || g.zEnd <= g.zStart)
    return zvqStatusWarnDegenerate;

  g.xInvFactor = 1.0 / xFactor;
  g.yInvFactor = 1.0 / yFactor;
  g.zInvFactor = 1.0 / zFactor;
  g.xOffset = (0.0 - xShift) / xFactor;
  g.yOffset = (0.0 - yShift) / yFactor;
  g.zOffset = (0.0 - zShift) / zFactor;
  g.width = g.xEnd - g.xStart;
  g.height = g.yEnd - g.yStart;
  g.depth = g.zEnd - g.zStart;
  *pGeom = g;
  return zvqStatusOk;
}

ownrResizeLayout ownrResizeMakeLayout(uintptr_t base, int W, int H, int D, int innerW,
                                      int innerH, int interpolation, int elemSize) {
  auto up16 = [](ptrdiff_t v) { return (v + 15) & ~ptrdiff_t{15}; };
  auto up64 = [](ptrdiff_t v) { return (v + 63) & ~ptrdiff_t{63}; };
  const ptrdiff_t b = static_cast<ptrdiff_t>(base & 63);  // offsets relative to base
  auto at16 = [&](ptrdiff_t off) { return up16(b + off) - b; };
  auto at64 = [&](ptrdiff_t off) { return up64(b + off) - b; };
  const ptrdiff_t w = W, h = H, d = D, iw = innerW, ih = innerH;

  ownrResizeLayout L{};
  L.colTab = at16(0);
  L.rowTab = at16(L.colTab + 4 * w);
  L.planeTab = at16(L.rowTab + 4 * h);
  L.end = L.planeTab + 4 * d;
  if (interpolation == zvqInterNearest) return L;

  const bool q14 = interpolation == zvqInterLinear && elemSize == 1;
  L.xFrac = at64(L.end);
  // 8u linear: Q14 pairs (4 bytes a column) and single uint16 weights, with 16 bytes of room.
  L.yFrac = at64(L.xFrac + (q14 ? 4 * w + 16 : 4 * w));
  L.zFrac = at64(L.yFrac + (q14 ? 2 * h + 16 : 4 * h));
  L.end = L.zFrac + (q14 ? 2 * d : 4 * d);

  const ptrdiff_t acc = q14 ? 2 : 4;  // bytes of a row-buffer, slice or border value
  const int slots = interpolation == zvqInterLinear ? 2 : 4;
  L.sliceStride = up64(iw);
  for (int k = 0; k < slots; ++k) {
    L.rowBuf[k] = at64(L.end);
    L.end = L.rowBuf[k] + acc * iw;
  }
  const ptrdiff_t sliceBytes = acc * L.sliceStride * ih;
  L.slice[0] = at64(L.end);
  for (int k = 1; k < slots; ++k) L.slice[k] = L.slice[k - 1] + sliceBytes;
  L.end = L.slice[slots - 1] + sliceBytes;

  if (interpolation == zvqInterLinear) {
    L.borderRoom = 4 * (w + h);
    L.border[0] = L.end;
    L.border[1] = at64(L.border[0] + acc * L.borderRoom);
    L.end = L.border[1] + acc * L.borderRoom;
    return L;
  }
  L.xWts = L.end;
  L.yWts = at64(L.xWts + 16 * w);
  L.zWts = at64(L.yWts + 16 * h);
  L.end = L.zWts + 16 * d;
  L.borderRoom = 32 * (w + h);
  L.border[0] = at64(L.end);
  for (int k = 1; k < 4; ++k) L.border[k] = L.border[k - 1] + 4 * L.borderRoom;
  L.end = L.border[3] + 4 * L.borderRoom;
  return L;
}
