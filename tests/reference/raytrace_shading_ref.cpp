/*
 * Recomputes the steps of shading one element at a time: eye rays, hit points, smooth normals,
 * mirror and shadow rays, attenuation and the final arithmetic. Vectors travel as Planes, with one
 * index addressing the same element in x, y, z and the mask, where a negative entry means
 * inactive. Only shadow changes the mask, so steps that should see its result must run after it.
 * Functions that fill a caller's Planes or vectors do not resize them. Where two variants of a
 * formula exist, a flag or a second function selects the order of operations, which decides the
 * last bits.
 */
#include "reference/raytrace_shading_ref.h"

#include <cmath>
#include <cstring>

namespace ref {

namespace {

// Copying the bytes is the defined way to reinterpret a float's bits; a pointer cast would break
// the aliasing rules.
float fromBits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}
uint32_t toBits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

}  // namespace

Planes castEye(const float org[3], const float dW[3], const float dH[3], int blockCol,
               int blockRow, int strideW, int strideH, int width, int height) {
  // A zero or negative width or height gives empty planes, and the negative value never reaches
  // the size_t conversion.
  const size_t n = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
  Planes out(n);
  if (n == 0) return out;
  // The product is formed in 64 bits because int could overflow: 65536 * 65536 is 2^32.
  const long long px = (long long)blockCol * (long long)strideW;
  const long long py = (long long)blockRow * (long long)strideH;
  const float x0 = (float)px, y0 = (float)py;
  for (int c = 0; c < 3; ++c) {
    float t = dH[c] * y0;
    t = t + org[c];
    float rowBase = t + dW[c] * x0;
    for (int i = 0; i < height; ++i) {
      for (int j = 0; j < width; ++j) {
        // Columns are multiplied out from the row base, while rowBase grows by repeated addition,
        // so row i carries i roundings. Replacing that with i * dH would change low bits.
        const float step = dW[c] * (float)j;
        out[c][size_t(i) * size_t(width) + size_t(j)] = rowBase + step;
      }
      rowBase = rowBase + dH[c];
    }
  }
  return out;
}

void reflect(const Planes& inc, const std::vector<int>& mask, const Planes& norm, Planes& out,
             bool loopOrder) {
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] < 0) {
      out.x[i] = out.y[i] = out.z[i] = 0.0f;
      continue;
    }
    // All three results are computed before any is stored, so out may be the same object as inc.
    const float px = inc.x[i] * norm.x[i], py = inc.y[i] * norm.y[i], pz = inc.z[i] * norm.z[i];
    // The grouping can matter a lot: for px = 1, py = 1e8, pz = -1e8 the loop order gives 1 and
    // the other gives 0, because 1 is lost when added to 1e8 in float.
    const float d = loopOrder ? (py + pz) + px : (px + py) + pz;
    const float f = d + d;
    const float rx = inc.x[i] - f * norm.x[i];
    const float ry = inc.y[i] - f * norm.y[i];
    const float rz = inc.z[i] - f * norm.z[i];
    out.x[i] = rx;
    out.y[i] = ry;
    out.z[i] = rz;
  }
}

void shadow(const float L[3], const std::vector<float>& dotIn, const Planes& norm,
            const Planes& hit, std::vector<int>& mask, std::vector<float>& dotRay, Planes& ray) {
  const size_t n = mask.size();
  // The end of the last full group of eight. With n = 13 it is 8: a failing element 3 gets -1
  // whatever its mask was, while element 10 with mask -5 keeps -5.
  const size_t groupEnd = n - n % 8;
  const float threshold = fromBits(0x3AE4C388u);
  for (size_t i = 0; i < n; ++i) {
    const float vx = hit.x[i] - L[0], vy = hit.y[i] - L[1], vz = hit.z[i] - L[2];
    // h is the light-to-hit vector projected on the normal, with its sign and without normalising
    // the vector.
    const float h = (vx * norm.x[i] + vy * norm.y[i]) + vz * norm.z[i];
    bool ok = mask[i] >= 0;
    // Written as a negated comparison so that a NaN h fails too.
    if (ok && !(std::fabs(h) >= threshold)) ok = false;
    // The product is positive only when h has the sign of dotIn, so light and incoming ray must be
    // on the same side of the surface.
    if (ok && !(dotIn[i] * h > 0.0f)) ok = false;
    if (ok) {
      dotRay[i] = std::fabs(h);
      ray.x[i] = vx;
      ray.y[i] = vy;
      ray.z[i] = vz;
    } else {
      dotRay[i] = 0.0f;
      ray.x[i] = ray.y[i] = ray.z[i] = 0.0f;
      if (i < groupEnd || mask[i] >= 0) mask[i] = -1;
    }
  }
}

void hitPoints(const Planes& origins, bool single, const Planes& dir, const std::vector<float>& t,
               const std::vector<int>& mask, float eps, Planes& out) {
  for (size_t i = 0; i < mask.size(); ++i) {
    const size_t o = single ? 0 : i;
    for (int c = 0; c < 3; ++c) {
      if (mask[i] < 0) {
        out[c][i] = 0.0f;
        continue;
      }
      const float dt = dir[c][i] * t[i];
      // eps scales the travelled offset and is not added to it; the origin comes last.
      const float scaled = dt * eps;
      out[c][i] = scaled + origins[c][o];
    }
  }
}

void smoothBlend(const float* vertNormals, const int* normIndex, int tri, int step, float u,
                 float v, float n[3], float* s) {
  // step is the number of ints per triangle in normIndex, of which the first three are read. tri
  // must not be negative; both callers check this first. The product is taken in 64 bits.
  const long long k = (long long)tri * (long long)step;
  const float* a = vertNormals + 3LL * normIndex[k];
  const float* b = vertNormals + 3LL * normIndex[k + 1];
  const float* c = vertNormals + 3LL * normIndex[k + 2];
  // u belongs to the first normal, v to the second, and w is what remains.
  const float w = (1.0f - u) - v;
  for (int q = 0; q < 3; ++q) {
    const float ua = u * a[q], vb = v * b[q], wc = w * c[q];
    n[q] = (ua + vb) + wc;
  }
  const float xx = n[0] * n[0], yy = n[1] * n[1], zz = n[2] * n[2];
  *s = (xx + yy) + zz;
}

void smoothNormal(const float* vertNormals, const int* normIndex, int tri, int step, float u,
                  float v, float out[3]) {
  if (tri < 0) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  float n[3], s;
  smoothBlend(vertNormals, normIndex, tri, step, u, v, n, &s);
  // A NaN s is not below the threshold, so it passes on and the output becomes NaN.
  if (s < fromBits(0x34000000u)) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  const float r = std::sqrt(s);
  for (int q = 0; q < 3; ++q) out[q] = n[q] / r;
}

void smoothNormalKernel(const float* vertNormals, const int* normIndex, int tri, int step, float u,
                        float v, float out[3]) {
  if (tri < 0) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  float n[3], s;
  smoothBlend(vertNormals, normIndex, tri, step, u, v, n, &s);
  float r1 = 0.0f;
  // At exactly the threshold this rule gives zeros, whereas smoothNormal still normalises.
  if (s > fromBits(0x34000000u)) {
    const float r0 = (float)(1.0 / std::sqrt((double)s));
    const float half = r0 * -0.5f;
    const float sr = s * r0;
    const float srr = sr * r0;
    // One Newton step for 1 / sqrt(s). With s = 4: r0 = 0.5, half = -0.25, srr = 1, so r1 = -0.25
    // * (1 - 3) = 0.5.
    r1 = half * (srr - 3.0f);
  }
  for (int q = 0; q < 3; ++q) out[q] = n[q] * r1;
}

float dot3(float ax, float ay, float az, float bx, float by, float bz) {
  const float xx = ax * bx, yy = ay * by, zz = az * bz;
  return (xx + yy) + zz;
}

float attenuation(const float L[3], float hx, float hy, float hz, bool kernel) {
  const float dx = hx - L[0], dy = hy - L[1], dz = hz - L[2];
  const float s = (dx * dx + dy * dy) + dz * dz;
  // Both forms agree on ordinary values, for example s = 25 gives 5 and s = 0.25 gives 1. They
  // part on NaN: the comparison here picks 1, while the line below returns NaN.
  if (kernel) return std::sqrt(s > 1.0f ? s : 1.0f);
  return s < 1.0f ? 1.0f : std::sqrt(s);
}

float divide(float a, float d) {
  // The bit test matches +0.0 only. A divisor of -0.0 takes the ordinary division, so 5 / -0.0 is
  // negative infinity.
  if (toBits(d) == 0u) {
    if (a == 0.0f || std::isnan(a)) return fromBits(0x7FBFFFFFu);
    // Takes the sign from the dividend: -2 over +0.0 gives negative infinity.
    return fromBits((toBits(a) & 0x80000000u) | 0x7F800000u);
  }
  return a / d;
}

bool divisionWarns(const std::vector<float>& divisor, const std::vector<int>& mask) {
  const size_t n = divisor.size();
  // For n = 27 the sixteens end at 16, the group of eight is 16 to 23, and 24 to 26 are left over.
  // Only that group can be skipped, and only if its eight mask entries are all negative; elsewhere
  // a zero divisor counts even for a masked element.
  const size_t sixteens = n / 16 * 16;
  const bool hasEight = n % 16 >= 8;
  bool skipEight = hasEight;
  for (size_t i = sixteens; hasEight && i < sixteens + 8; ++i)
    if (mask[i] >= 0) skipEight = false;
  for (size_t i = 0; i < n; ++i) {
    if (skipEight && i >= sixteens && i < sixteens + 8) continue;
    if (toBits(divisor[i]) == 0u) return true;
  }
  return false;
}

float addMulMul(float k, float s, float s3, float acc, bool kernelOrder) {
  // The order can also decide overflow: for k = s3 = 1e30 and s = 1e-30 this branch gives about
  // 1e30 plus acc, while the other reaches infinity at k * s3.
  if (kernelOrder) {
    const float p = s3 * s;
    const float q = p * k;
    return q + acc;
  }
  const float p = k * s3;
  const float q = p * s;
  return q + acc;
}

}  // namespace ref
