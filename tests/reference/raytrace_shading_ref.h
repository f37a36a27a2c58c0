// Plain one-element-at-a-time references of the casting, hit-point, normal and shading formulas,
// written straight from their definitions in single precision (each operation rounded in the
// order written), plus double-precision helpers for analytic checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ref {

struct Planes {
  std::vector<float> x, y, z;
  explicit Planes(size_t n = 0) : x(n), y(n), z(n) {}
  std::vector<float>& operator[](int c) { return c == 0 ? x : c == 1 ? y : z; }
  const std::vector<float>& operator[](int c) const { return c == 0 ? x : c == 1 ? y : z; }
};

// Eye rays of a block: x0 = block column x stride width, y0 = block row x stride height (exact
// integers, rounded once to float); base = (dH*y0 + org) + dW*x0; each row adds dH once.
Planes castEye(const float org[3], const float dW[3], const float dH[3], int blockCol,
               int blockRow, int strideW, int strideH, int width, int height);

// Mirror direction I - (d + d) N; loopOrder picks d = (Iy*Ny + Iz*Nz) + Ix*Nx, else
// (Ix*Nx + Iy*Ny) + Iz*Nz. Masked elements give zeros.
void reflect(const Planes& inc, const std::vector<int>& mask, const Planes& norm, Planes& out,
             bool loopOrder);

// Shadow segments from light L; mask is updated. Elements below groupEnd that fail (masked on
// entry or not) get -1; later ones get -1 only when they were active.
void shadow(const float L[3], const std::vector<float>& dotIn, const Planes& norm,
            const Planes& hit, std::vector<int>& mask, std::vector<float>& dotRay, Planes& ray);

// P = (D * t) * eps + O, zeros for masked elements; origins has one entry per element, or one
// in total (single origin).
void hitPoints(const Planes& origins, bool single, const Planes& dir, const std::vector<float>& t,
               const std::vector<int>& mask, float eps, Planes& out);

// Smooth normal of one element, element-path rule (sqrt and three divisions, zero below 2^-23).
void smoothNormal(const float* vertNormals, const int* normIndex, int tri, int step, float u,
                  float v, float out[3]);
// Smooth normal of one element, four-wide rule: above 2^-23 (strictly) n * r1 with
// r1 = (r0 * -0.5) * ((s * r0) * r0 - 3) and r0 the correctly rounded 1 / sqrt(s) standing in for
// the processor's estimate; otherwise n * 0 (zeros carrying the blend's signs, NaN stays NaN).
// A real estimate lands within a relative 1e-6 of this.
void smoothNormalKernel(const float* vertNormals, const int* normIndex, int tri, int step, float u,
                        float v, float out[3]);
// The unnormalised blend (u*N0 + v*N1) + w*N2 and its squared length, in single precision.
void smoothBlend(const float* vertNormals, const int* normIndex, int tri, int step, float u,
                 float v, float n[3], float* s);

float dot3(float ax, float ay, float az, float bx, float by, float bz);  // (ax*bx + ay*by) + az*bz

// Distance attenuation of one element: 1 when s < 1 else sqrt(s) (loop), or sqrt(s > 1 ? s : 1)
// (kernel, which also maps a NaN s to 1).
float attenuation(const float L[3], float hx, float hy, float hz, bool kernel);

// Quotient with the zero-divisor rules: +0.0 divisor gives signed infinity, or the NaN
// 0x7FBFFFFF for a zero or NaN dividend; otherwise the correctly rounded a / d.
float divide(float a, float d);
// Whether the division of len elements reports a zero divisor (the all-masked group of eight
// that follows the blocks of sixteen is not counted).
bool divisionWarns(const std::vector<float>& divisor, const std::vector<int>& mask);

// (k * s3) * s + acc (loop order) or (s3 * s) * k + acc (kernel order).
float addMulMul(float k, float s, float s3, float acc, bool kernelOrder);

}  // namespace ref
