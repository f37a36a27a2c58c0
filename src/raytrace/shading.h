// Ray casting, hit points, surface normals and masked shading arithmetic over arrays of rays.
// Vectors travel as three float planes (x, y, z) under one element index; a mask word >= 0
// marks an active element.
#pragma once

#include "zvqr.h"

// ---- ray casting ----

ZvqStatusCode q4_zvqrCastEye_32f(const float imPlaneOrg[3], const float dW[3], const float dH[3],
                                 int blockCol, int blockRow, ZvqrBlockSize blockStride,
                                 float* const pDirection[3], ZvqrBlockSize blockSize);
ZvqStatusCode q4_zvqrCastReflectionRay_32f(const float* const pInc[3], const int* pMask,
                                           const float* const pSurfNorm[3],
                                           float* const pReflect[3], int len);
ZvqStatusCode q4_zvqrCastShadowSO_32f(const float pLight[3], const float* pSurfDotIn,
                                      const float* const pSurfNorm[3],
                                      const float* const pSurfHit[3], int* pMask, float* pDotRay,
                                      float* const pShadowRay[3], int len);

// Eye rays of one block, eight columns per step, row origin stepped by addition.
ZvqStatusCode q4_ownCastEye4_j5(const float imPlaneOrg[3], const float dW[3], const float dH[3],
                                int blockCol, int blockRow, ZvqrBlockSize blockStride,
                                float* const pDirection[3], ZvqrBlockSize blockSize);
// Reflection of len (a multiple of 4) elements, d = (Ix*Nx + Iy*Ny) + Iz*Nz; 16-byte aligned planes.
ZvqStatusCode q4_ownCastReflectionRayal_32f(const float* const pInc[3], const int* pMask,
                                            const float* const pSurfNorm[3],
                                            float* const pReflect[3], int len);
// The same for planes of any alignment; identical results.
ZvqStatusCode q4_ownCastReflectionRay_32f(const float* const pInc[3], const int* pMask,
                                          const float* const pSurfNorm[3],
                                          float* const pReflect[3], int len);
// Shadow segments: groups of eight (masked inputs get mask -1), then one element at a time.
ZvqStatusCode q4_ownCastShadowSO_32f(const float pLight[3], const float* pSurfDotIn,
                                     const float* const pSurfNorm[3],
                                     const float* const pSurfHit[3], int* pMask, float* pDotRay,
                                     float* const pShadowRay[3], int len);

// ---- hit points and surface normals ----

ZvqStatusCode q4_zvqrHitPoint3DEpsS0_32f_M(const float pOrigin[3],
                                           const float* const pDirection[3], const float* pDist,
                                           const int* pMask, float* const pSurfHit[3], int len,
                                           float eps);
ZvqStatusCode q4_zvqrHitPoint3DEpsM0_32f_M(const float* const pOrigin[3],
                                           const float* const pDirection[3], const float* pDist,
                                           const int* pMask, float* const pSurfHit[3], int len,
                                           float eps);
ZvqStatusCode q4_zvqrSurfFlatNormal_32f(const float* pTriNormals, const int* pHitTri,
                                        float* const pSurfNorm[3], int len);
ZvqStatusCode q4_zvqrSurfSmoothNormal_32f(const float* pVertNormals, const int* pNormIndex,
                                          const int* pHitTri, const float* const pWeights[2],
                                          float* const pSurfNorm[3], int len, int step);

// P = (D * t) * eps + O with one origin, groups of eight and one limited partial group.
ZvqStatusCode q4_ownHitPoint3DEpsS0_32f_M(const float pOrigin[3],
                                          const float* const pDirection[3], const float* pDist,
                                          const int* pMask, float* const pSurfHit[3], int len,
                                          float eps);
// The same with one origin per element.
ZvqStatusCode q4_ownHitPoint3DEpsM0_32f_M(const float* const pOrigin[3],
                                          const float* const pDirection[3], const float* pDist,
                                          const int* pMask, float* const pSurfHit[3], int len,
                                          float eps);
// Flat normals of len (a multiple of 4) elements, with the shared-triangle shortcut.
ZvqStatusCode q4_ownSurfFlatNormal_32f(const float* pTriNormals, const int* pHitTri,
                                       float* const pSurfNorm[3], int len);
// Smooth normals of len (a multiple of 4) elements, normalised by an estimated reciprocal square
// root with one Newton step.
ZvqStatusCode q4_ownSurfSmoothNormal_32f(const float* pVertNormals, const int* pNormIndex,
                                         const int* pHitTri, const float* const pWeights[2],
                                         float* const pSurfNorm[3], int len, int step);

// ---- masked shading arithmetic ----

ZvqStatusCode q4_zvqrDot_32f_P3C1M(const float* const pSrc0[3], const float* const pSrc1[3],
                                   const int* pMask, float* pDot, int len);
ZvqStatusCode q4_zvqrDotChangeNorm_32f_IM(const float* const pInc[3], const int* pMask,
                                          float* const pSurfNorm[3], float* pDot, int len);
ZvqStatusCode q4_zvqrDistAttenuationSO_32f_M(const float pLight[3],
                                             const float* const pSurfHit[3], const int* pMask,
                                             float* pDist, int len);
ZvqStatusCode q4_zvqrMul_32f_C1IM(const float* pSrc, const int* pMask, float* pSrcDst, int len);
ZvqStatusCode q4_zvqrMul_32f_C1P3IM(const float* pSrc, const int* pMask,
                                    float* const pSrcDst[3], int len);
ZvqStatusCode q4_zvqrDiv_32f_C1IM(const float* pDivisor, const int* pMask, float* pSrcDst,
                                  int len);
ZvqStatusCode q4_zvqrAddMulMul_32f_AC1P3IM(const float k[3], const float* pSrc,
                                           const float* const pSrc3[3], const int* pMask,
                                           float* const pSrcDst[3], int len);

// Eight-lane kernels (any len >= 0; the last len mod 8 elements as one limited group).
ZvqStatusCode q4_ownDot_32f_P3C1M(const float* const pSrc0[3], const float* const pSrc1[3],
                                  const int* pMask, float* pDot, int len);
ZvqStatusCode q4_ownMul_32f_C1P3IM(const float* pSrc, const int* pMask, float* const pSrcDst[3],
                                   int len);
// Division by blocks of sixteen, an optional group of eight, then the limited remainder.
ZvqStatusCode q4_ownDiv_32f_C1IM(const float* pDivisor, const int* pMask, float* pSrcDst,
                                 int len);
// Kernels of the aligned paths (len a multiple of 4).
ZvqStatusCode q4_ownDotChangeNorm_32f_IM(const float* const pInc[3], const int* pMask,
                                         float* const pSurfNorm[3], float* pDot, int len);
ZvqStatusCode q4_ownDistAttenuationSO_32f_M(const float pLight[3],
                                            const float* const pSurfHit[3], const int* pMask,
                                            float* pDist, int len);
// srcdst[p] += (src3[p] * src) * k[p]; the element loop multiplies in the order (k * src3) * src.
ZvqStatusCode q4_ownAddMulMul_32f_AC1P3IM(const float k[3], const float* pSrc,
                                          const float* const pSrc3[3], const int* pMask,
                                          float* const pSrcDst[3], int len);
