/*
 * Computes expected results for scene preparation and ray hits along two separate routes. The
 * float route packs triangles with triangleRecord and tests the records in nearestAllRecords,
 * which crossingDistances calls with one record at a time. The double route goes from the raw
 * vertices through lineCrossings to nearestExact and uses no records, so the two routes can be
 * compared. No state is kept between calls. In the float route the grouping of operations is part
 * of the result, because regrouping can change the last bits.
 */
#include "reference/raytrace_ref.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace ref {

// With n = 0 the loop never runs and the box comes back inverted, lo above hi. A NaN coordinate
// fails both comparisons and leaves the extents alone.
ZvqrBoundBox_32f boundBox(const float* v, int n) {
  float lo[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  float hi[3] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  for (int i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) {
      const float c = v[3 * i + a];
      if (c < lo[a]) lo[a] = c;
      if (c > hi[a]) hi[a] = c;
    }
  // Starting at the smallest normal float keeps the pad from being exactly zero when the
  // coordinates are all 0.
  float m = 1.17549435e-38f;
  for (int a = 0; a < 3; ++a) {
    if (std::fabs(lo[a]) > m) m = std::fabs(lo[a]);
    if (std::fabs(hi[a]) > m) m = std::fabs(hi[a]);
  }
  // One pad serves the three axes, so a flat mesh still gets thickness. With a largest absolute
  // coordinate of 10 each side moves out by about 0.001.
  const float pad = 9.99999975e-05f * m;
  return {lo[0] - pad, lo[1] - pad, lo[2] - pad, hi[0] + pad, hi[1] + pad, hi[2] + pad};
}

// Edges a = A - C, b = B - C and their cross product N, all in double.
static void edgesAndNormal(const float A[3], const float B[3], const float C[3], double a[3],
                           double b[3], double N[3]) {
  // Widening before subtracting avoids rounding the edge to float precision when the vertices lie
  // close together.
  for (int i = 0; i < 3; ++i) {
    a[i] = double(A[i]) - double(C[i]);
    b[i] = double(B[i]) - double(C[i]);
  }
  N[0] = a[1] * b[2] - a[2] * b[1];
  N[1] = a[2] * b[0] - a[0] * b[2];
  N[2] = a[0] * b[1] - a[1] * b[0];
}

// Divides the plane equation by the largest component of N, so the normal's k component becomes an
// implied 1 and is not stored. For A = (1,0,0), B = (0,1,0), C = (0,0,0): N = (0,0,1), k = 2, u =
// 0, v = 1, flags = 33 plus the top bit, aU = 1, aV = 0, bU = 0, bV = 1.
ZvqrTriangleRecord triangleRecord(const float A[3], const float B[3], const float C[3]) {
  double a[3], b[3], N[3];
  edgesAndNormal(A, B, C, a, b, N);
  // The strict comparisons keep the lower axis on a tie.
  int k = 0;
  if (std::fabs(N[1]) > std::fabs(N[0])) k = 1;
  if (std::fabs(N[2]) > std::fabs(N[k])) k = 2;
  int u, v;
  double s;
  if (k == 0) {
    u = 1; v = 2; s = 1;
  } else if (k == 1) {
    // With u = 0 and v = 2 the 2D product a[u]*b[v] - a[v]*b[u] equals -N[1], so s = -1 restores
    // the sign that the weights rely on.
    u = 0; v = 2; s = -1;
  } else {
    u = 0; v = 1; s = 1;
  }
  ZvqrTriangleRecord R;
  std::memset(&R, 0, sizeof R);
  // N[k] is the largest component, so zero here means a triangle without area. The record stays
  // all zero, and nearestAllRecords skips it by flags == 0. A usable record cannot have that
  // value: its low bits are 6, 18 or 33.
  if (N[k] == 0.0) return R;
  const double r = 1.0 / N[k];
  const double eps = 2.220446049250313e-16;
  uint32_t flags = uint32_t(16 * k + 4 * u + v);
  // nU and nV keep the zeros from memset when the normal lies along axis k. The test uses N before
  // scaling, so it depends on the triangle's size as well as its tilt.
  if (std::fabs(N[u]) < eps && std::fabs(N[v]) < eps) {
    flags |= 0x80000000u;
  } else {
    R.nU = float(r * N[u]);
    R.nV = float(r * N[v]);
  }
  R.flags = flags;
  R.cK = C[k];
  R.cU = C[u];
  R.cV = C[v];
  const double rs = r * s;
  R.bU = float(rs * b[u]);
  R.bV = float(rs * b[v]);
  R.aU = float(rs * a[u]);
  R.aV = float(rs * a[v]);
  return R;
}

void triangleNormal(const float A[3], const float B[3], const float C[3], float out[3]) {
  double a[3], b[3], N[3];
  edgesAndNormal(A, B, C, a, b, N);
  // q is the squared length of N, so the threshold applies to the square: lengths below 2^-26 give
  // a zero normal.
  const double q = N[0] * N[0] + N[1] * N[1] + N[2] * N[2];
  if (q < 2.220446049250313e-16) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  const double len = std::sqrt(q);
  for (int i = 0; i < 3; ++i) out[i] = float(N[i] / len);
}

// Clips the ray to the box first, then tests the records, shrinking out.dist at each accepted hit.
// On a miss, dist and the weights leave as they came in and only tri is reset to -1.
Hit nearestAllRecords(bool mo, const float o[3], const float d[3], const ZvqrBoundBox_32f& box,
                      const ZvqrTriangleRecord* rec, int n, Hit in) {
  Hit out = in;
  out.tri = -1;
  const float lo[3] = {box.minX, box.minY, box.minZ};
  const float hi[3] = {box.maxX, box.maxY, box.maxZ};
  // Starting from 0 and the entry distance makes a box wholly behind the origin, or wholly beyond
  // in.dist, count as missed.
  float tnear = 0.0f, tfar = in.dist;
  for (int a = 0; a < 3; ++a) {
    // A direction this close to parallel is not divided by. The mo form then needs the origin
    // strictly between the two planes, while the other form ignores the axis.
    if (std::fabs(d[a]) <= 1.1920929e-07f) {
      if (mo && !(o[a] > lo[a] && o[a] < hi[a])) return out;
      continue;
    }
    float t0, t1;
    if (mo) {
      // Multiplying by a rounded reciprocal and dividing directly can differ in the last bit, so
      // the two forms must stay separate.
      const float inv = 1.0f / d[a];
      t0 = (lo[a] - o[a]) * inv;
      t1 = (hi[a] - o[a]) * inv;
    } else {
      t0 = (lo[a] - o[a]) / d[a];
      t1 = (hi[a] - o[a]) / d[a];
    }
    const float mn = t0 < t1 ? t0 : t1;
    const float mx = t0 > t1 ? t0 : t1;
    if (mn > tnear) tnear = mn;
    if (mx < tfar) tfar = mx;
    if (tnear > tfar) return out;
  }
  for (int j = 0; j < n; ++j) {
    const ZvqrTriangleRecord& R = rec[j];
    if (R.flags == 0) continue;
    if (mo && j == out.tri) continue;
    const int k = (R.flags >> 4) & 3, u = (R.flags >> 2) & 3, v = R.flags & 3;
    const float den = (R.nU * d[u] + R.nV * d[v]) + d[k];
    // Without mo a zero den goes on to the division, where the infinite or NaN t fails the range
    // test.
    if (mo && std::fabs(den) < 1.1920929e-06f) continue;
    const float num = ((R.cK + R.nU * (R.cU - o[u])) + R.nV * (R.cV - o[v])) - o[k];
    // hu and hv are the hit point relative to C, multiplied by den; this postpones the division
    // until a hit is accepted.
    const float hu = num * d[u] - den * (R.cU - o[u]);
    const float hv = num * d[v] - den * (R.cV - o[v]);
    const float wA = hu * R.bV - hv * R.bU;
    const float wB = hv * R.aU - hu * R.aV;
    const float wC = (den - wA) - wB;
    // The weights still carry the factor den, which may be negative, so inside means equal signs
    // rather than positive values. Zero passes, so edge hits count, and the negated form rejects
    // NaN. For the triangle in triangleRecord's example, o = (0.25,0.25,1) and d = (0,0,-1) give
    // den = -1, wA = wB = -0.25, wC = -0.5 and t = 1.
    if (!(wC * wA >= 0.0f)) continue;
    if (!(wA * wB >= 0.0f)) continue;
    if (!(wC * wB >= 0.0f)) continue;
    const float t = num / den;
    // With mo a new hit must be nearer by about 1e-5, and this margin applies to the entry
    // distance too. In both forms an equal distance keeps the earlier record.
    const float limit = mo ? out.dist - 9.99999975e-06f : out.dist;
    if (t < limit && t > 0.0f) {
      out.dist = t;
      out.wB = wB / den;
      out.wA = wA / den;
      out.tri = j;
    }
  }
  return out;
}

std::vector<float> crossingDistances(bool mo, const float o[3], const float d[3],
                                     const ZvqrTriangleRecord* rec, int n, float maxDist) {
  std::vector<float> out;
  for (int j = 0; j < n; ++j) {
    // In a list of one record a hit has index 0. The huge box keeps the clipping from deciding the
    // result.
    Hit h = nearestAllRecords(mo, o, d, {-3.4e38f, -3.4e38f, -3.4e38f, 3.4e38f, 3.4e38f, 3.4e38f},
                              rec + j, 1, {maxDist, 0, 0, -1});
    if (h.tri == 0) out.push_back(h.dist);
  }
  return out;
}

std::vector<Crossing> lineCrossings(const double o[3], const double d[3], const float* vertices,
                                    const int* triangles, int n) {
  std::vector<Crossing> out;
  for (int j = 0; j < n; ++j) {
    double P[3][3];
    // Triangles take four ints each; the fourth is not read here.
    for (int c = 0; c < 3; ++c)
      for (int a = 0; a < 3; ++a) P[c][a] = vertices[3 * triangles[4 * j + c] + a];
    // o + t d = alpha A + beta B + (1 - alpha - beta) C, by Cramer's rule on
    // alpha (A - C) + beta (B - C) - t d = o - C.
    double e1[3], e2[3], r[3];
    for (int a = 0; a < 3; ++a) {
      e1[a] = P[0][a] - P[2][a];
      e2[a] = P[1][a] - P[2][a];
      r[a] = o[a] - P[2][a];
    }
    auto det3 = [](const double c0[3], const double c1[3], const double c2[3]) {
      return c0[0] * (c1[1] * c2[2] - c1[2] * c2[1]) - c1[0] * (c0[1] * c2[2] - c0[2] * c2[1]) +
             c2[0] * (c0[1] * c1[2] - c0[2] * c1[1]);
    };
    const double nd[3] = {-d[0], -d[1], -d[2]};
    const double det = det3(e1, e2, nd);
    // Only an exact zero is skipped: a parallel line or a triangle without area. A nearly parallel
    // line still gives an entry, possibly with a very large t.
    if (det == 0.0) continue;
    Crossing c;
    c.tri = j;
    c.a = det3(r, e2, nd) / det;
    c.b = det3(e1, r, nd) / det;
    c.t = det3(e1, e2, r) / det;
    c.minWeight = std::fmin(c.a, std::fmin(c.b, 1.0 - c.a - c.b));
    out.push_back(c);
  }
  return out;
}

ExactHit nearestExact(const double o[3], const double d[3], double maxDist, const float* vertices,
                      const int* triangles, int n, double tol) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> near;  // distances of crossings near an edge or an end of the range
  ExactHit best;
  best.t = inf;
  best.second = inf;
  for (const Crossing& c : lineCrossings(o, d, vertices, triangles, n)) {
    const double t = c.t, minWeight = c.minWeight;
    // The tolerance is absolute up to |t| = 1 and relative beyond: tol = 1e-6 at t = 500 allows
    // 5e-4.
    const double tTol = tol * std::fmax(1.0, std::fabs(t));
    const bool nearEdge = std::fabs(minWeight) < tol;
    const bool nearEnds = std::fabs(t) < tTol || std::fabs(t - maxDist) < tTol;
    // Collected before the strict tests below, so that a crossing which narrowly misses can also
    // make the result ambiguous.
    if (minWeight > -tol && t > -tTol && t < maxDist + tTol && (nearEdge || nearEnds)) near.push_back(t);
    if (minWeight < 0 || !(t > 0) || !(t < maxDist)) continue;
    if (t < best.t) {
      // The old best becomes the runner-up. When two crossings have equal t the first keeps its
      // place and second takes the same distance.
      best.second = best.t;
      best.tri = c.tri;
      best.t = t;
      best.a = c.a;
      best.b = c.b;
      best.edge = minWeight;
    } else if (t < best.second) {
      best.second = t;
    }
  }
  // This has to wait for the final best.t, since a near crossing well behind the nearest hit does
  // not matter. Without a hit best.t is infinite and each collected crossing counts.
  for (double t : near)
    if (t <= best.t * (1 + tol) + tol) best.ambiguous = true;
  return best;
}

}  // namespace ref
