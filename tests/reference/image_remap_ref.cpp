/*
 * Walks one row of mapped points, writes the resampled doubles straight into the destination and
 * logs each write in order. Points inside the region go through refL3Point; band points, when
 * smoothing is on, mix the nearest region pixel with what the destination already holds. NaN
 * points and the rest leave neither a write nor a log entry.
 */
#include "reference/image_remap_ref.h"

#include <algorithm>
#include <cmath>

#include "reference/image_lanczos_ref.h"

namespace zref {

std::vector<RefWrite> refRemapL3Row64f(bool smooth, const RefImage<double>& src,
                                       const RefDest<double>& dst, const double* xm,
                                       const double* ym, int width, int x0, int y0, int x1,
                                       int y1, int xLast, int yLast) {
  std::vector<RefWrite> log;
  for (int i = 0; i < width; ++i) {
    const double x = xm[i], y = ym[i];
    if (std::isnan(x) || std::isnan(y)) continue;
    if (x >= x0 && x <= x1 && y >= y0 && y <= y1) {
      const long tx = long(std::trunc(x + 1e-7)), ty = long(std::trunc(y + 1e-7));
      long cols[6], rows[6];
      for (int k = 0; k < 6; ++k) {
        // Clamping repeats the edge sample: with tx = 0 and a wide image the columns are 0, 0, 0,
        // 1, 2, 3.
        cols[k] = std::clamp(tx - 2 + k, 0L, long(xLast));
        rows[k] = std::clamp(ty - 2 + k, 0L, long(yLast));
      }
      // Signed distance of the first tap, to which refL3Point adds j: x = 10.25 gives -2.25 up to
      // 2.75.
      const double dx = double(tx) - 2.0 - x, dy = double(ty) - 2.0 - y;
      for (int c = 0; c < src.nCh; ++c) {
        const long double v = refL3Point(src, c, cols, rows, dx, dy, true);
        dst.chan[c][long(i) * dst.pixStep] = double(v);
        log.push_back({i, c, double(v), true});
      }
    } else if (smooth && x >= x0 - 1.0 && x <= x1 + 1.0 && y >= y0 - 1.0 && y <= y1 + 1.0) {
      const bool outX = x < x0 || x > x1, outY = y < y0 || y > y1;
      const long col = x < x0 ? x0 : x > x1 ? x1 : long(std::trunc(x));
      const long row = y < y0 ? y0 : y > y1 ? y1 : long(std::trunc(y));
      const double ox = x < x0 ? x0 - x : x > x1 ? x - x1 : 0.0;
      const double oy = y < y0 ? y0 - y : y > y1 ? y - y1 : 0.0;
      // A corner multiplies both falloffs: ox = 0.25 and oy = 0.5 give wS = 0.375.
      const double wS = outX && outY ? (1.0 - ox) * (1.0 - oy) : 1.0 - (outX ? ox : oy);
      const double wD = outX && outY ? 1.0 - wS : (outX ? ox : oy);
      for (int c = 0; c < src.nCh; ++c) {
        double& d = dst.chan[c][long(i) * dst.pixStep];
        const double v = wS * src.at(c, col, row) + wD * d;
        d = v;
        log.push_back({i, c, v, false});
      }
    }
  }
  return log;
}

}  // namespace zref
