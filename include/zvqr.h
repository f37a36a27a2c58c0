/* zvqr: optimised routines for ray tracing and shading, real spherical harmonics and volume
 * processing. Public C interface; every call works on caller-owned memory and keeps no state. */
#ifndef ZVQR_H
#define ZVQR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------
 * Status codes: 0 success, negative an error (nothing written), positive a warning.
 * ------------------------------------------------------------------------------------------- */
typedef enum {
    zvqStatusBadQuadrangle = -58,     /* degenerate or non-convex quadrangle (internal 2D warp) */
    zvqStatusRoiTooSmall = -57,       /* clipped 2D warp source narrower or lower than 2 pixels */
    zvqStatusSingularTransform = -56, /* degenerate or non-invertible affine map */
    zvqStatusBadChannelCount = -53,   /* channel count other than 1 */
    zvqStatusBadFactor = -23,         /* resize factor of zero or less */
    zvqStatusBadInterpolation = -22,  /* interpolation code not accepted here */
    zvqStatusBadStep = -14,           /* row step of zero or less (2D remap) */
    zvqStatusOutOfRange = -11,        /* KD-tree build parameter out of range */
    zvqStatusMemLimitReached = -9,    /* KD-tree build ran out of its memory budget */
    zvqStatusNullPointer = -8,        /* a required pointer is null */
    zvqStatusBadBandOrKind = -7,      /* SH band too high or unknown SH kind */
    zvqStatusBadSize = -6,            /* length, count, size, extent or origin out of range */
    zvqStatusBadAlgorithm = -5,       /* unknown KD-tree build algorithm tag */
    zvqStatusNoMemory = -4,           /* allocation failed or memory limit too small */
    zvqStatusInternalMismatch = -2,   /* KD-tree partition disagrees with the chosen split */
    zvqStatusOk = 0,                  /* success, also when there is nothing to do */
    zvqStatusWarnDegenerate = 1,      /* empty result box; zero divisor met (division) */
    zvqStatusWarnRoiOutside = 29,     /* source rectangle origin outside the image (2D) */
    zvqStatusWarnQuadOutside = 30,    /* warped source misses the destination (2D warp) */
    zvqStatusWarnVoiOutside = 40      /* source volume-of-interest origin outside the volume */
} ZvqStatusCode;

/* Interpolation codes of the resize, remap and warp functions (an int argument). */
typedef enum {
    zvqInterNearest = 1,          /* nearest neighbour */
    zvqInterLinear = 2,           /* bilinear (2D) or trilinear (volumes) */
    zvqInterCubicLagrange = 4,    /* cubic through four points */
    zvqInterCubicBSpline = 5,     /* cubic B-spline (B = 1, C = 0); volumes only */
    zvqInterCatmullRom = 6,       /* Catmull-Rom (B = 0, C = 1/2) */
    zvqInterCubicBC = 7,          /* BC cubic with B = 1/2, C = 3/10; volumes only */
    zvqInterLanczos3 = 16,        /* 6x6 Lanczos-3; internal 2D remap only */
    /* Flag or-ed into a 2D code (internal 2D functions only). Its bit pattern is 0x80000000,
     * which is no int literal, so it is spelled as the int of that pattern. */
    zvqInterSmoothEdge = (-2147483647 - 1)
} ZvqInterpolationType;

/* ---------------------------------------------------------------------------------------------
 * Version record
 * ------------------------------------------------------------------------------------------- */
typedef struct {
    int major;               /* major version */
    int minor;               /* minor version */
    int update;              /* update number */
    int revision;            /* source revision of the build */
    char variantCode[4];     /* processor variant: "q4" and two zero bytes */
    const char* libraryName; /* short name, processor level and variant */
    const char* versionText; /* "major.minor.update (rREVISION)" */
    const char* buildDate;   /* "Mmm D YYYY" */
} ZvqLibVersionInfo;

/* ---------------------------------------------------------------------------------------------
 * Ray tracing records
 * ------------------------------------------------------------------------------------------- */

/* Axis-aligned scene box. */
typedef struct {
    float minX, minY, minZ;
    float maxX, maxY, maxZ;
} ZvqrBoundBox_32f;

/* Intersection record of one triangle (40 bytes); all-zero for a degenerate triangle.
 * flags: bits 0-1 axis v, bits 2-3 axis u, bits 4-5 dominant axis k, bit 31 normal along k. */
typedef struct {
    uint32_t flags;
    float nU; /* N_u / N_k */
    float cK; /* third vertex on axis k */
    float nV; /* N_v / N_k */
    float cU; /* third vertex on axis u */
    float cV; /* third vertex on axis v */
    float bU; /* s * b_u / N_k */
    float bV; /* s * b_v / N_k */
    float aU; /* s * a_u / N_k */
    float aV; /* s * a_v / N_k */
} ZvqrTriangleRecord;

/* One node of the KD-tree block: two 32-bit words. w0 >= 0: interior node (axis in bits 0-1,
 * byte offset to the child pair in bits 3-30) and w1 holds the float bits of the split position;
 * w0 < 0: leaf (empty, general or inline, told apart by w1). */
typedef struct {
    int w0;
    int w1;
} ZvqrKDNode;

/* KD-tree build algorithm tags (the first field of either parameter record). */
typedef enum {
    zvqKDTreeAlgSimple = 0x499d3dc2, /* one leaf holding every triangle */
    zvqKDTreeAlgPSAH = 0x2d07705b    /* surface-area heuristic */
} ZvqrKDTreeAlg;

/* Parameters of the simple KD-tree build. */
typedef struct {
    int tag;      /* zvqKDTreeAlgSimple */
    int maxDepth; /* at most 50 (unsigned); otherwise unused */
} ZvqrKDTreeSimpleParams;

/* Parameters of the surface-area KD-tree build. */
typedef struct {
    int tag;                           /* zvqKDTreeAlgPSAH */
    int maxDepth;                      /* at most 50 (unsigned) */
    float quality;                     /* in [0, 1] */
    int memLimitMB;                    /* memory budget in MiB, at least 32 */
    const ZvqrBoundBox_32f* pBuildBox; /* optional clip box of the triangles, or null */
} ZvqrKDTreeSAHParams;

/* Scene handed to the intersection functions (read only). */
typedef struct {
    const ZvqrBoundBox_32f* pBox;        /* scene box */
    const ZvqrTriangleRecord* pRecords;  /* one record per triangle */
    const ZvqrKDNode* pRoot;             /* block from zvqrKDTreeBuildAlloc */
} ZvqrSceneContext;

/* A block of width x height rays stored row by row. */
typedef struct {
    int width;
    int height;
} ZvqrBlockSize;

/* ---------------------------------------------------------------------------------------------
 * Spherical harmonics
 * ------------------------------------------------------------------------------------------- */

/* Kinds of SH state. */
typedef enum {
    zvqrSHDirect = 0, /* closed forms, bands 0 to 15, no tables */
    zvqrSHRecurr = 1  /* recurrence over two coefficient tables */
} ZvqrSHType;

/* SH state at the start of the caller's buffer (16 bytes). The tables are located by byte
 * offsets from the start of this record, so the buffer may be copied or moved as a whole. */
typedef struct {
    unsigned int L; /* highest band the state was built for */
    int kind;       /* zvqrSHDirect or zvqrSHRecurr */
    int offsetA;    /* byte offset of recurrence table A; 0 for zvqrSHDirect */
    int offsetB;    /* byte offset of recurrence table B; 0 for zvqrSHDirect */
} ZvqrSHContext;

/* ---------------------------------------------------------------------------------------------
 * Volumes and images
 * ------------------------------------------------------------------------------------------- */

/* Volume extent; also a ray block with hit layers, and filter destination and kernel sizes. */
typedef struct {
    int width;
    int height;
    int depth;
} ZvqrVolumeSize;

/* Volume of interest: origin and extent. */
typedef struct {
    int x, y, z;
    int width, height, depth;
} ZvqrVolumeBox;

/* Anchor of the volume filter kernel. */
typedef struct {
    int x, y, z;
} ZvqrAnchor;

/* 2D image or region size. */
typedef struct {
    int width;
    int height;
} ZvqiImageSize;

/* 2D region of interest. */
typedef struct {
    int x, y;
    int width, height;
} ZvqiImageRect;

/* 2D affine map, row-major: x' = c00 x + c01 y + c02, y' = c10 x + c11 y + c12. */
typedef double ZvqiAffineCoeffs[2][3];

/* ---------------------------------------------------------------------------------------------
 * Exported functions
 * ------------------------------------------------------------------------------------------- */

/* Masked per-plane srcdst += k * src3 * src over three planes. */
ZvqStatusCode zvqrAddMulMul_32f_AC1P3IM(const float k[3], const float* pSrc,
                                        const float* const pSrc3[3], const int* pMask,
                                        float* const pSrcDst[3], int len);

/* Eye-ray directions of a block of the image plane. */
ZvqStatusCode zvqrCastEye_32f(const float imPlaneOrg[3], const float dW[3], const float dH[3],
                              int blockCol, int blockRow, ZvqrBlockSize blockStride,
                              float* const pDirection[3], ZvqrBlockSize blockSize);

/* Masked mirror directions of incident rays about surface normals. */
ZvqStatusCode zvqrCastReflectionRay_32f(const float* const pInc[3], const int* pMask,
                                        const float* const pSurfNorm[3],
                                        float* const pReflect[3], int len);

/* Shadow segments from one light to the hit points; masks points facing away from it. */
ZvqStatusCode zvqrCastShadowSO_32f(const float pLight[3], const float* pSurfDotIn,
                                   const float* const pSurfNorm[3],
                                   const float* const pSurfHit[3], int* pMask, float* pDotRay,
                                   float* const pShadowRay[3], int len);

/* Masked distance of the hit points from one light, at least 1. */
ZvqStatusCode zvqrDistAttenuationSO_32f_M(const float pLight[3], const float* const pSurfHit[3],
                                          const int* pMask, float* pDist, int len);

/* Masked in-place division; warns when a zero divisor was met. */
ZvqStatusCode zvqrDiv_32f_C1IM(const float* pDivisor, const int* pMask, float* pSrcDst, int len);

/* Masked dot of incident rays and normals; turns normals to face against the rays. */
ZvqStatusCode zvqrDotChangeNorm_32f_IM(const float* const pInc[3], const int* pMask,
                                       float* const pSurfNorm[3], float* pDot, int len);

/* Masked dot product of two three-plane vectors. */
ZvqStatusCode zvqrDot_32f_P3C1M(const float* const pSrc0[3], const float* const pSrc1[3],
                                const int* pMask, float* pDot, int len);

/* Work-buffer size of zvqrFilter_16s_C1PV for the whole thread team. */
ZvqStatusCode zvqrFilterGetBufSize(ZvqrVolumeSize dstVolume, ZvqrVolumeSize kernelVolume,
                                   int nChannels, int* pSize);

/* 3D convolution of a 16-bit signed volume with an int kernel, anchor and divisor. */
ZvqStatusCode zvqrFilter_16s_C1PV(const int16_t* const pSrc[], int srcStep,
                                  int16_t* const pDst[], int dstStep, ZvqrVolumeSize dstVolume,
                                  const int* pKernel, ZvqrVolumeSize kernelVolume,
                                  ZvqrAnchor anchor, int divisor, uint8_t* pBuffer);

/* Constant version record of the library. */
const ZvqLibVersionInfo* zvqrGetLibVersion(void);

/* Destination box that a resize of the source box covers. */
ZvqStatusCode zvqrGetResizeCuboid(ZvqrVolumeBox srcVoi, ZvqrVolumeBox* pCuboid, double xFactor,
                                  double yFactor, double zFactor, double xShift, double yShift,
                                  double zShift, int interpolation);

/* Masked hit points origin + eps * t * direction, one origin per ray. */
ZvqStatusCode zvqrHitPoint3DEpsM0_32f_M(const float* const pOrigin[3],
                                        const float* const pDirection[3], const float* pDist,
                                        const int* pMask, float* const pSurfHit[3], int len,
                                        float eps);

/* Masked hit points origin + eps * t * direction, one origin for all rays. */
ZvqStatusCode zvqrHitPoint3DEpsS0_32f_M(const float pOrigin[3], const float* const pDirection[3],
                                        const float* pDist, const int* pMask,
                                        float* const pSurfHit[3], int len, float eps);

/* Any-hit test of shadow segments from one origin; masks occluded rays. */
ZvqStatusCode zvqrIntersectAnySO_32f(const float pOrigin[3], const float* const pDirection[3],
                                     int* pBlocker, int* pMask, ZvqrBlockSize blockSize,
                                     const ZvqrSceneContext* pScene);

/* Nearest hit of a block of rays from one origin. */
ZvqStatusCode zvqrIntersectEyeSO_32f(const float pOrigin[3], const float* const pDirection[3],
                                     float* pDist, float* const pWeights[2], int* pHitTri,
                                     const ZvqrSceneContext* pScene, ZvqrBlockSize blockSize);

/* Nearest hit of a block of rays with one origin per ray. */
ZvqStatusCode zvqrIntersectMO_32f(const float* const pOrigin[3],
                                  const float* const pDirection[3], float* pDist,
                                  float* const pWeights[2], int* pHitTri,
                                  const ZvqrSceneContext* pScene, ZvqrBlockSize blockSize);

/* Successive hits along a block of rays from one origin, one layer per hit. */
ZvqStatusCode zvqrIntersectMultipleSO_32f(const float pOrigin[3],
                                          const float* const pDirection[3], float* pDist,
                                          float* const pWeights[2], int* pHitTri,
                                          ZvqrVolumeSize blockVolume,
                                          const ZvqrSceneContext* pScene);

/* Builds a KD-tree block over a triangle mesh. */
ZvqStatusCode zvqrKDTreeBuildAlloc(int** ppTree, const float* pVertices, const int* pTriangles,
                                   int vertCount, int triCount, int* pTreeSize,
                                   const void* pParams);

/* Releases a block from zvqrKDTreeBuildAlloc. */
void zvqrKDTreeFree(int* pTree);

/* Masked in-place product srcdst * src, scaled by 1 (active) or 0 (masked). */
ZvqStatusCode zvqrMul_32f_C1IM(const float* pSrc, const int* pMask, float* pSrcDst, int len);

/* Masked in-place product of three planes by one plane. */
ZvqStatusCode zvqrMul_32f_C1P3IM(const float* pSrc, const int* pMask, float* const pSrcDst[3],
                                 int len);

/* Remaps a 16-bit unsigned volume through three coordinate maps. */
ZvqStatusCode zvqrRemap_16u_C1PV(const uint16_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                 int srcStep, ZvqrVolumeBox srcVoi, const float* const pxMap[],
                                 const float* const pyMap[], const float* const pzMap[],
                                 int mapStep, uint16_t* const pDst[], int dstStep,
                                 ZvqrVolumeSize dstVolume, int interpolation);

/* Remaps a float volume through three coordinate maps. */
ZvqStatusCode zvqrRemap_32f_C1PV(const float* const pSrc[], ZvqrVolumeSize srcVolume,
                                 int srcStep, ZvqrVolumeBox srcVoi, const float* const pxMap[],
                                 const float* const pyMap[], const float* const pzMap[],
                                 int mapStep, float* const pDst[], int dstStep,
                                 ZvqrVolumeSize dstVolume, int interpolation);

/* Remaps an 8-bit unsigned volume through three coordinate maps. */
ZvqStatusCode zvqrRemap_8u_C1PV(const uint8_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                int srcStep, ZvqrVolumeBox srcVoi, const float* const pxMap[],
                                const float* const pyMap[], const float* const pzMap[],
                                int mapStep, uint8_t* const pDst[], int dstStep,
                                ZvqrVolumeSize dstVolume, int interpolation);

/* Work-buffer size of a volume resize for the whole thread team. */
ZvqStatusCode zvqrResizeGetBufSize(ZvqrVolumeBox srcVoi, ZvqrVolumeBox dstVoi, int nChannel,
                                   int interpolation, int* pSize);

/* Resizes a 16-bit unsigned volume given as plane pointers. */
ZvqStatusCode zvqrResize_16u_C1PV(const uint16_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                  int srcStep, ZvqrVolumeBox srcVoi, uint16_t* const pDst[],
                                  int dstStep, ZvqrVolumeBox dstVoi, double xFactor,
                                  double yFactor, double zFactor, double xShift, double yShift,
                                  double zShift, int interpolation, uint8_t* pBuffer);

/* Resizes a 16-bit unsigned volume held in one block. */
ZvqStatusCode zvqrResize_16u_C1V(const uint16_t* pSrc, ZvqrVolumeSize srcVolume, int srcStep,
                                 int srcPlaneStep, ZvqrVolumeBox srcVoi, uint16_t* pDst,
                                 int dstStep, int dstPlaneStep, ZvqrVolumeBox dstVoi,
                                 double xFactor, double yFactor, double zFactor, double xShift,
                                 double yShift, double zShift, int interpolation,
                                 uint8_t* pBuffer);

/* Resizes a float volume given as plane pointers. */
ZvqStatusCode zvqrResize_32f_C1PV(const float* const pSrc[], ZvqrVolumeSize srcVolume,
                                  int srcStep, ZvqrVolumeBox srcVoi, float* const pDst[],
                                  int dstStep, ZvqrVolumeBox dstVoi, double xFactor,
                                  double yFactor, double zFactor, double xShift, double yShift,
                                  double zShift, int interpolation, uint8_t* pBuffer);

/* Resizes a float volume held in one block. */
ZvqStatusCode zvqrResize_32f_C1V(const float* pSrc, ZvqrVolumeSize srcVolume, int srcStep,
                                 int srcPlaneStep, ZvqrVolumeBox srcVoi, float* pDst,
                                 int dstStep, int dstPlaneStep, ZvqrVolumeBox dstVoi,
                                 double xFactor, double yFactor, double zFactor, double xShift,
                                 double yShift, double zShift, int interpolation,
                                 uint8_t* pBuffer);

/* Resizes an 8-bit unsigned volume given as plane pointers. */
ZvqStatusCode zvqrResize_8u_C1PV(const uint8_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                 int srcStep, ZvqrVolumeBox srcVoi, uint8_t* const pDst[],
                                 int dstStep, ZvqrVolumeBox dstVoi, double xFactor,
                                 double yFactor, double zFactor, double xShift, double yShift,
                                 double zShift, int interpolation, uint8_t* pBuffer);

/* Resizes an 8-bit unsigned volume held in one block. */
ZvqStatusCode zvqrResize_8u_C1V(const uint8_t* pSrc, ZvqrVolumeSize srcVolume, int srcStep,
                                int srcPlaneStep, ZvqrVolumeBox srcVoi, uint8_t* pDst,
                                int dstStep, int dstPlaneStep, ZvqrVolumeBox dstVoi,
                                double xFactor, double yFactor, double zFactor, double xShift,
                                double yShift, double zShift, int interpolation,
                                uint8_t* pBuffer);

/* Spherical harmonics of band L alone, closed forms. */
ZvqStatusCode zvqrSHBand_32f(const float* x, const float* y, const float* z, int len, float* dst,
                             unsigned int L);

/* Buffer size of an SH state for band limit L and a kind. */
ZvqStatusCode zvqrSHGetSize_32f(unsigned int L, int kind, int* size);

/* Initialises an SH state in the caller's buffer. */
ZvqStatusCode zvqrSHInit_32f(ZvqrSHContext* state, unsigned int L, int kind);

/* Accumulates one-channel samples into SH coefficients. */
ZvqStatusCode zvqrSHTFwd_32f_C1I(const float* x, const float* y, const float* z,
                                 const float* samples, int len, float* coeffs, unsigned int L,
                                 const ZvqrSHContext* state);

/* Accumulates interleaved three-channel samples into three coefficient vectors. */
ZvqStatusCode zvqrSHTFwd_32f_C3P3I(const float* x, const float* y, const float* z,
                                   const float* samples, int len, float* const coeffs[3],
                                   unsigned int L, const ZvqrSHContext* state);

/* Accumulates three-plane samples into three coefficient vectors. */
ZvqStatusCode zvqrSHTFwd_32f_P3I(const float* x, const float* y, const float* z,
                                 const float* const samples[3], int len,
                                 float* const coeffs[3], unsigned int L,
                                 const ZvqrSHContext* state);

/* Reconstructs one-channel values from SH coefficients. */
ZvqStatusCode zvqrSHTInv_32f_C1(const float* coeffs, unsigned int L, const float* x,
                                const float* y, const float* z, float* results, int len,
                                const ZvqrSHContext* state);

/* Reconstructs interleaved three-channel values from three coefficient vectors. */
ZvqStatusCode zvqrSHTInv_32f_P3C3(const float* const coeffs[3], unsigned int L, const float* x,
                                  const float* y, const float* z, float* results, int len,
                                  const ZvqrSHContext* state);

/* Reconstructs three-plane values from three coefficient vectors. */
ZvqStatusCode zvqrSHTInv_32f_P3(const float* const coeffs[3], unsigned int L, const float* x,
                                const float* y, const float* z, float* const results[3],
                                int len, const ZvqrSHContext* state);

/* Spherical harmonics of bands 0 to L for each direction. */
ZvqStatusCode zvqrSH_32f(const float* x, const float* y, const float* z, int len, float* dst,
                         unsigned int L, const ZvqrSHContext* state);

/* Padded bounding box of a vertex array. */
ZvqStatusCode zvqrSetBoundBox_32f(const float* pVertices, int len, ZvqrBoundBox_32f* pBox);

/* Flat surface normals of hit triangles from per-triangle normals. */
ZvqStatusCode zvqrSurfFlatNormal_32f(const float* pTriNormals, const int* pHitTri,
                                     float* const pSurfNorm[3], int len);

/* Smooth surface normals of hit triangles from weighted vertex normals. */
ZvqStatusCode zvqrSurfSmoothNormal_32f(const float* pVertNormals, const int* pNormIndex,
                                       const int* pHitTri, const float* const pWeights[2],
                                       float* const pSurfNorm[3], int len, int step);

/* Byte size of one triangle intersection record. */
ZvqStatusCode zvqrTriangleAccelGetSize(int* pSize);

/* Intersection records of a triangle mesh. */
ZvqStatusCode zvqrTriangleAccelInit(ZvqrTriangleRecord* pRecords, const float* pVertices,
                                    const int* pTriangles, int cnt);

/* Unit normals of the triangles of a mesh. */
ZvqStatusCode zvqrTriangleNormal_32f(const float* pVertices, const int* pTriangles,
                                     float* pTriNormals, int cnt);

/* Work-buffer size of the volume affine warp (always 0). */
ZvqStatusCode zvqrWarpAffineGetBufSize(ZvqrVolumeBox srcVoi, ZvqrVolumeBox dstVoi, int nChannel,
                                       int interpolation, int* pSize);

/* Affine warp of a 16-bit unsigned volume by a 3x4 matrix. */
ZvqStatusCode zvqrWarpAffine_16u_C1PV(const uint16_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                      int srcStep, ZvqrVolumeBox srcVoi, uint16_t* const pDst[],
                                      int dstStep, ZvqrVolumeBox dstVoi,
                                      const double coeffs[3][4], int interpolation,
                                      uint8_t* pBuffer);

/* Affine warp of a float volume by a 3x4 matrix. */
ZvqStatusCode zvqrWarpAffine_32f_C1PV(const float* const pSrc[], ZvqrVolumeSize srcVolume,
                                      int srcStep, ZvqrVolumeBox srcVoi, float* const pDst[],
                                      int dstStep, ZvqrVolumeBox dstVoi,
                                      const double coeffs[3][4], int interpolation,
                                      uint8_t* pBuffer);

/* Affine warp of an 8-bit unsigned volume by a 3x4 matrix. */
ZvqStatusCode zvqrWarpAffine_8u_C1PV(const uint8_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                     int srcStep, ZvqrVolumeBox srcVoi, uint8_t* const pDst[],
                                     int dstStep, ZvqrVolumeBox dstVoi,
                                     const double coeffs[3][4], int interpolation,
                                     uint8_t* pBuffer);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---------------------------------------------------------------------------------------------
 * Layout checks of the records that cross the boundary
 * ------------------------------------------------------------------------------------------- */
#if defined(__cplusplus)
#define ZVQR_LAYOUT_ASSERT_(cond, msg) static_assert(cond, msg)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define ZVQR_LAYOUT_ASSERT_(cond, msg) _Static_assert(cond, msg)
#endif

#ifdef ZVQR_LAYOUT_ASSERT_
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqStatusCode) == 4, "status is a 32-bit int");
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqrBoundBox_32f) == 24, "ZvqrBoundBox_32f is six floats");
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqrTriangleRecord) == 40, "ZvqrTriangleRecord is 40 bytes");
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqrKDNode) == 8, "ZvqrKDNode is two 32-bit words");
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqrKDTreeSimpleParams) == 8, "ZvqrKDTreeSimpleParams is 8 bytes");
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqrBlockSize) == 8, "ZvqrBlockSize is two ints");
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqrSHContext) == 16, "ZvqrSHContext is 16 bytes");
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqrVolumeSize) == 12, "ZvqrVolumeSize is three ints");
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqrVolumeBox) == 24, "ZvqrVolumeBox is six ints");
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqrAnchor) == 12, "ZvqrAnchor is three ints");
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqiImageSize) == 8, "ZvqiImageSize is two ints");
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqiImageRect) == 16, "ZvqiImageRect is four ints");
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqiAffineCoeffs) == 48, "ZvqiAffineCoeffs is 2x3 doubles");
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
/* Natural LP64 layout of the records holding pointers. */
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqrKDTreeSAHParams) == 24, "ZvqrKDTreeSAHParams is 24 bytes");
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqrSceneContext) == 24, "ZvqrSceneContext is three pointers");
ZVQR_LAYOUT_ASSERT_(sizeof(ZvqLibVersionInfo) == 48, "ZvqLibVersionInfo is 48 bytes");
#endif
#undef ZVQR_LAYOUT_ASSERT_
#endif

#endif /* ZVQR_H */
