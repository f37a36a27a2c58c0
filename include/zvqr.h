/* zvqr: optimised routines for ray tracing and shading, real spherical harmonics and volume
 * processing. Public C interface (valid C99 and C++); the platform layer's thread count is in
 * zvqcore.h.
 *
 * Conventions that hold for every function below unless its own block says otherwise:
 *
 * Statuses. Every function but zvqrGetLibVersion and zvqrKDTreeFree returns a ZvqStatusCode:
 *   0 (zvqStatusOk) success, also when there is nothing to do; negative an error; positive a
 *   warning. A function tests its arguments before doing any work, in the order its block lists;
 *   the first failing test decides the status. After an error or a warning nothing has been
 *   written, except where a block says so (zvqrDiv_32f_C1IM completes its work and then warns).
 *
 * Sizes and steps. Lengths, counts, widths, heights and depths count elements (pixels, voxels,
 *   rays, triangles), never bytes. Row steps and plane steps count bytes and are never tested: a
 *   volume function turns them into element steps by an arithmetic shift (a step that is not a
 *   multiple of the element size is rounded down), and a step may be zero or negative where a
 *   block says so. A length of zero or less in the ray and shading functions writes nothing and
 *   returns zvqStatusOk.
 *
 * Planes. "P3" arguments are arrays of three plane pointers (x, y, z, or three colour channels)
 *   indexed alike: element i of a vector is (p[0][i], p[1][i], p[2][i]). Only the array pointer
 *   is tested, never the plane pointers in it. "PV" volumes are arrays of plane pointers indexed
 *   by z, all planes sharing one row step; "V" volumes are one block with a row step and a
 *   plane step. Plane pointers may point into the middle of larger planes.
 *
 * Masks. One int per element: the element takes part when its mask is zero or positive. What a
 *   masked element receives is stated per function; masks are read only unless a block says the
 *   function writes -1 into them.
 *
 * Volumes of interest (ZvqrVolumeBox). Origin at least 0, extents above 0. A source box is
 *   clipped to the source volume; a destination box bounds every write, and the caller
 *   guarantees that it lies inside the destination volume, whose size is not passed.
 *
 * Work buffers. Caller-owned bytes sized by the matching size function (zvqrFilterGetBufSize,
 *   zvqrResizeGetBufSize, zvqrWarpAffineGetBufSize), which already multiplies by the thread
 *   count: keep that count unchanged between sizing and use. No alignment is needed, the
 *   contents are scratch, and the size is not checked by the function that uses the buffer.
 *
 * Threads. The library keeps no state between calls besides the thread count of
 *   zvqSetNumThreads (zvqcore.h), and every function may run on many threads at once; concurrent
 *   calls may share read-only inputs (scene, tree, state, sources, kernels), never an output, an
 *   in-place array or a work buffer. These functions open an OpenMP team of that many threads:
 *   zvqrTriangleNormal_32f (always), zvqrFilter_16s_C1PV and zvqrResize_32f_C1V (when the
 *   destination is at least 16 in every direction and the count is above 1) and the volume
 *   remap and warp; the surface-area KD-tree build searches its splits on two or three threads,
 *   one per axis. Results do not depend on the number of threads. Everything else runs on the
 *   calling thread.
 *
 * Memory. Nothing is allocated except the KD-tree block of zvqrKDTreeBuildAlloc (released with
 *   zvqrKDTreeFree) and the build's own working memory, released before it returns.
 *
 * Alignment and paths. No function requires aligned arrays. Where a block says so, 16-byte
 *   aligned arrays with a length (or block width and height) that is a multiple of 4 select a
 *   four-wide path whose results may differ from the element path in the last bits.
 *
 * Arithmetic. Single precision, operations rounded in the order each block gives, no fused
 *   multiply-add. Not-a-number comparisons fail (a NaN is never "inside" or "accepted").
 */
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
    zvqStatusBadFactor = -23,         /* resize factor of zero or less, or not finite */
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
 * Exported functions, by family. In each block "Returns" lists the statuses in the order the
 * tests run.
 * ------------------------------------------------------------------------------------------- */

/* ---- Version ---- */

/* zvqrGetLibVersion: the library's constant version record.
 *   Returns the same non-null pointer on every call; tests nothing and cannot fail. The record
 *   and its strings live as long as the library is loaded; do not write or free them. */
const ZvqLibVersionInfo* zvqrGetLibVersion(void);

/* ---- Scene preparation ----
 * A mesh is a vertex array (three floats x, y, z per vertex) and a triangle array (four ints per
 * triangle: the indices of its vertices A, B, C and a fourth word that no function reads, free
 * for a material id). Vertex indices are never checked: they must lie inside the vertex array. */

/* zvqrSetBoundBox_32f: the scene box of a vertex array, padded on every side.
 *   pVertices  len vertices (x, y, z each).
 *   len        number of vertices; 0 or less gives an inverted box (every minimum above its
 *              maximum), which no ray enters.
 *   pBox       receives the box: each minimum and maximum over the vertices, moved outwards by
 *              1e-4 times the largest coordinate magnitude (at least by 1e-4 x FLT_MIN).
 *              Coordinates that are not numbers are ignored. Not tested: must be valid.
 * Returns: zvqStatusNullPointer  pVertices null (pBox untouched);
 *          zvqStatusOk. */
ZvqStatusCode zvqrSetBoundBox_32f(const float* pVertices, int len, ZvqrBoundBox_32f* pBox);

/* zvqrTriangleAccelGetSize: the byte size of one ZvqrTriangleRecord (40); the caller allocates
 * one record per triangle for zvqrTriangleAccelInit.
 * Returns: zvqStatusNullPointer  pSize null;
 *          zvqStatusOk           *pSize = 40. */
ZvqStatusCode zvqrTriangleAccelGetSize(int* pSize);

/* zvqrTriangleAccelInit: the intersection record of every triangle, computed in double
 * precision from the float vertices.
 *   pRecords    receives cnt records, record i for triangle i.
 *   pVertices   vertex array; pTriangles: cnt groups of four ints (A, B, C, unused).
 *   cnt         number of triangles; 0 or less writes nothing.
 * A degenerate triangle (zero area) gets a record of 40 zero bytes, which no ray ever hits.
 * Tests nothing: every pointer must be valid.
 * Returns: zvqStatusOk. */
ZvqStatusCode zvqrTriangleAccelInit(ZvqrTriangleRecord* pRecords, const float* pVertices,
                                    const int* pTriangles, int cnt);

/* zvqrTriangleNormal_32f: the unit vector along (A - C) x (B - C) of every triangle, computed
 * in double precision and rounded to float; a degenerate triangle gets (0, 0, 0). Input of
 * zvqrSurfFlatNormal_32f.
 *   pVertices, pTriangles  the mesh; pTriNormals: receives cnt normals (x, y, z each).
 *   cnt                    number of triangles; 0 or less writes nothing.
 * Opens an OpenMP team of the library's thread count, each thread a contiguous run of triangles.
 * Returns: zvqStatusNullPointer  pVertices, pTriangles or pTriNormals null (in that order);
 *          zvqStatusOk. */
ZvqStatusCode zvqrTriangleNormal_32f(const float* pVertices, const int* pTriangles,
                                     float* pTriNormals, int cnt);

/* ---- KD-tree ---- */

/* zvqrKDTreeBuildAlloc: builds a KD-tree over a mesh into one block of memory that the caller
 * then puts into a ZvqrSceneContext (pRoot) for the intersection functions.
 *   ppTree      receives the block; release it once with zvqrKDTreeFree.
 *   pVertices   vertCount vertices; pTriangles: triCount groups of four ints (A, B, C, unused).
 *   vertCount, triCount  counts, 0 allowed.
 *   pTreeSize   receives the block's size in bytes.
 *   pParams     a ZvqrKDTreeSimpleParams or a ZvqrKDTreeSAHParams, told apart by its tag:
 *               zvqKDTreeAlgSimple makes one leaf listing every triangle (size 16 + 4 x
 *               triCount; every ray tests every triangle); zvqKDTreeAlgPSAH subdivides by the
 *               surface-area heuristic up to maxDepth levels, stopping earlier for a lower
 *               quality, within a memory budget of memLimitMB MiB, with the triangles clipped to
 *               pBuildBox when it is not null (else the root box is the vertices' unpadded box).
 * On success *ppTree and *pTreeSize are written; on any other status neither is, and all memory
 * taken is released. The block holds triangle indices: it stays valid as long as the triangle
 * records it is used with describe the same mesh.
 * Returns: zvqStatusNullPointer  ppTree, pVertices, pTriangles or pTreeSize null (in that order);
 *          zvqStatusBadSize      vertCount, then triCount, below 0;
 *          zvqStatusNullPointer  pParams null (tested after the counts);
 *          zvqStatusOutOfRange   maxDepth above 50 as an unsigned number (so any negative value),
 *                                for both tags; then, surface-area only, quality below 0 or
 *                                above 1 (a NaN quality passes);
 *          zvqStatusNoMemory     surface-area: memLimitMB below 32, or below what the mesh needs
 *                                up front (12 bytes a vertex, 84 a triangle, plus 32 MiB + 244
 *                                bytes); either tag: an allocation failed, or the block would
 *                                not fit an int size;
 *          zvqStatusMemLimitReached  surface-area: the build ran out of its budget (it works in
 *                                16 MiB blocks) or of room on its working stacks;
 *          zvqStatusInternalMismatch surface-area: a partition disagreed with its split;
 *          zvqStatusBadAlgorithm any other tag;
 *          zvqStatusOk.
 * The surface-area build runs its split search on up to three threads (one per axis). */
ZvqStatusCode zvqrKDTreeBuildAlloc(int** ppTree, const float* pVertices, const int* pTriangles,
                                   int vertCount, int triCount, int* pTreeSize,
                                   const void* pParams);

/* zvqrKDTreeFree: releases a block from zvqrKDTreeBuildAlloc; null is ignored. No status. A
 * block must not be released twice or used afterwards. */
void zvqrKDTreeFree(int* pTree);

/* ---- Ray-scene intersection ----
 * A block of width x height rays is stored row by row: ray (row r, column q) is element
 * r x width + q of every per-ray array. Directions need not be unit vectors: a distance t means
 * the point origin + t x direction. On a hit, weights plane 0 receives the weight of the
 * triangle's vertex A, plane 1 that of B; C weighs 1 minus both, and the hit point is
 * wA A + wB B + (1 - wA - wB) C. Triangles are hit from either side. The scene must be prepared
 * as above; none of these four functions tests a pointer or a size, and a block whose width or
 * height is zero or less writes nothing.
 *
 * Four-wide path: when width and height are multiples of 4 and every per-ray array a function
 * names is 16-byte aligned, the block is traced in packets of 4 x 4 rays grouped by the signs of
 * their directions. Packet results may differ from the per-ray path in the last bits of
 * distances and weights (the arithmetic is grouped differently), at hits within about 1e-5 of a
 * split plane, and where a function block says so. */

/* zvqrIntersectEyeSO_32f: the nearest hit of every ray of a block from one origin (eye rays).
 *   pOrigin     the common origin (x, y, z).
 *   pDirection  three planes of directions, width x height each.
 *   pDist       in: the largest distance that counts for each ray (0 or less: no hit possible);
 *               out: the hit distance, or unchanged without a hit. A hit must lie at
 *               0 < t < the entry value.
 *   pWeights    two planes, written on a hit (weights of A and B), else unchanged.
 *   pHitTri     the hit triangle's index, or -1.
 *   pScene      box, records and tree; the ray is clipped to the box first.
 *   blockSize   width x height rays.
 * Of two triangles hit at the same distance the one tested first is kept.
 * Four-wide path (aligned pDirection planes, pDist, pWeights planes and pHitTri): a ray without
 * a hit may get 0 in both weight planes.
 * Returns: zvqStatusOk. */
ZvqStatusCode zvqrIntersectEyeSO_32f(const float pOrigin[3], const float* const pDirection[3],
                                     float* pDist, float* const pWeights[2], int* pHitTri,
                                     const ZvqrSceneContext* pScene, ZvqrBlockSize blockSize);

/* zvqrIntersectMO_32f: the nearest hit of every ray of a block, one origin per ray (reflected or
 * secondary rays from hit points).
 *   pOrigin     three planes of origins, width x height each; otherwise as zvqrIntersectEyeSO_32f.
 * Differences from the eye form, for rays that start on a surface: a hit must lie at
 * 0 < t < entry distance - 1e-5; a triangle whose plane the ray nearly parallels (|denominator|
 * below about 1.2e-6) is skipped; a ray with a direction component within FLT_EPSILON of 0 is
 * dropped at once unless its origin lies strictly inside the box on that axis. The triangle the
 * ray starts from is not excluded: start the ray slightly off the surface (for example with the
 * hit points of zvqrHitPoint3DEpsS0_32f_M at eps a little below 1).
 * Four-wide path: as the eye form, with the three origin planes also aligned.
 * Returns: zvqStatusOk. */
ZvqStatusCode zvqrIntersectMO_32f(const float* const pOrigin[3],
                                  const float* const pDirection[3], float* pDist,
                                  float* const pWeights[2], int* pHitTri,
                                  const ZvqrSceneContext* pScene, ZvqrBlockSize blockSize);

/* zvqrIntersectAnySO_32f: the shadow test: masks every ray whose open segment from the origin to
 * origin + direction (0 < t < 1, both ends excluded) is crossed by some triangle. Stops at the
 * first crossing found, not the nearest.
 *   pOrigin     the common start, typically the light position.
 *   pDirection  three planes of segment vectors, typically the shadow rays of
 *               zvqrCastShadowSO_32f (light to hit point).
 *   pBlocker    written for every ray: the index of the crossing triangle, or -1 when none was
 *               found or the ray was masked.
 *   pMask       read and written: rays with a negative mask are not traced and keep their mask;
 *               an occluded ray gets -1; the others keep their value.
 *   blockSize   width x height rays (it comes before the scene here).
 *   pScene      only the records and the tree are read; pBox may be null.
 * Four-wide path (aligned pBlocker, pMask and pDirection planes): when several triangles cross a
 * segment, the reported blocker may be another one of them.
 * Returns: zvqStatusOk. */
ZvqStatusCode zvqrIntersectAnySO_32f(const float pOrigin[3], const float* const pDirection[3],
                                     int* pBlocker, int* pMask, ZvqrBlockSize blockSize,
                                     const ZvqrSceneContext* pScene);

/* zvqrIntersectMultipleSO_32f: up to depth successive hits along every ray from one origin: the
 * nearest hit, then the nearest beyond it searched from that hit point, and so on.
 *   pOrigin      the common origin; pDirection: three planes, width x height each.
 *   blockVolume  width and height of the ray block, and depth = the number of hit layers.
 *   Layer L (from 0) of ray i is element L x width x height + i of each output:
 *   pDist        layer 0 in: the largest distance of the first hit; out: the distance of hit
 *                L + 1 from the origin (in direction lengths, summed over the restarts).
 *   pWeights     two planes of layers: the weights of A and B at hit L + 1.
 *   pHitTri      the triangle of hit L + 1, or -1 (every layer of every ray is first set to -1).
 *   pScene       box, records and tree. Later hits are bounded only by the box exit.
 * A ray with m hits, m < depth: layer m gets pHitTri -1 and pDist FLT_MAX; the layers after it
 * keep their pDist and pWeights. A ray without hits changes only pHitTri. None of the last eight
 * triangles hit (the last four on the four-wide path) is accepted again, so a ray crossing a
 * shared edge is not counted twice.
 * Four-wide path (aligned pDirection planes, pDist, pWeights planes and pHitTri): later layers of
 * rays that have stopped may get pDist 0.
 * Width, height or depth of zero or less writes nothing.
 * Returns: zvqStatusOk. */
ZvqStatusCode zvqrIntersectMultipleSO_32f(const float pOrigin[3],
                                          const float* const pDirection[3], float* pDist,
                                          float* const pWeights[2], int* pHitTri,
                                          ZvqrVolumeSize blockVolume,
                                          const ZvqrSceneContext* pScene);

/* ---- Ray casting, hit points and surface normals ---- */

/* zvqrCastEye_32f: the eye-ray directions of one block of image-plane pixels (not normalised).
 *   imPlaneOrg   the point of the image plane seen through pixel (0, 0), relative to the eye.
 *   dW, dH       the step from one pixel column, and one pixel row, to the next.
 *   blockCol, blockRow  the block's position in blocks; with blockStride it places the block at
 *                pixel column x0 = blockCol x blockStride.width, row y0 = blockRow x
 *                blockStride.height.
 *   pDirection   receives blockSize.width x blockSize.height rays, row pitch blockSize.width:
 *                ray (i, j) = (imPlaneOrg + dH y0 + dW x0) + dW j + dH i, the row term added
 *                once per row.
 *   blockSize    the rows and columns to fill (a partial block at the image edge may be smaller
 *                than the stride); zero or less writes nothing.
 * imPlaneOrg, dW and dH are not tested.
 * Returns: zvqStatusNullPointer  pDirection null;
 *          zvqStatusOk. */
ZvqStatusCode zvqrCastEye_32f(const float imPlaneOrg[3], const float dW[3], const float dH[3],
                              int blockCol, int blockRow, ZvqrBlockSize blockStride,
                              float* const pDirection[3], ZvqrBlockSize blockSize);

/* zvqrCastReflectionRay_32f: mirror directions R = I - 2 (I . N) N of incident directions about
 * surface normals.
 *   pInc       three planes of incident directions.
 *   pMask      a masked element gets R = (0, 0, 0).
 *   pSurfNorm  three planes of normals, used as given (R is a mirror direction for unit N).
 *   pReflect   receives R; may be the incident or the normal planes themselves (in place).
 *   len        number of elements.
 * A smooth (interpolated) normal can send R below the surface of the facet that was hit; a
 * caller that traces R should check it against the facet's own normal.
 * Four-wide path when len is a multiple of 4; (I . N) is summed in another order there, so the
 * two paths may differ in the last bit.
 * Returns: zvqStatusNullPointer  pInc, pMask, pSurfNorm or pReflect null (in that order);
 *          zvqStatusOk. */
ZvqStatusCode zvqrCastReflectionRay_32f(const float* const pInc[3], const int* pMask,
                                        const float* const pSurfNorm[3],
                                        float* const pReflect[3], int len);

/* zvqrCastShadowSO_32f: shadow segments from one light to the hit points, for
 * zvqrIntersectAnySO_32f with the light as its origin; masks the points whose normal faces away
 * from the light.
 *   pLight      the light position (not tested).
 *   pSurfDotIn  the incident dot products of zvqrDotChangeNorm_32f_IM (the facing reference).
 *   pSurfNorm   three planes of normals turned to the viewer by zvqrDotChangeNorm_32f_IM.
 *   pSurfHit    three planes of hit points H.
 *   pMask       read and written. With h = (H - L) . N, an active element stays active when
 *               |h| >= 0.0017453292 and pSurfDotIn x h > 0 (strictly); otherwise it gets -1.
 *               An element masked on entry also gets -1, except in the last len mod 8 elements,
 *               which keep their negative value.
 *   pDotRay     receives |h| for the active elements, 0 for the others.
 *   pShadowRay  receives H - L (the segment from the light to the point, t from 0 to 1) for the
 *               active elements, (0, 0, 0) for the others.
 *   len         number of elements.
 * Returns: zvqStatusNullPointer  pSurfDotIn, pSurfNorm, pSurfHit, pMask, pShadowRay or pDotRay
 *                                null (in that order);
 *          zvqStatusOk. */
ZvqStatusCode zvqrCastShadowSO_32f(const float pLight[3], const float* pSurfDotIn,
                                   const float* const pSurfNorm[3],
                                   const float* const pSurfHit[3], int* pMask, float* pDotRay,
                                   float* const pShadowRay[3], int len);

/* zvqrHitPoint3DEpsS0_32f_M: hit points P = (D x t) x eps + O of rays from one origin.
 *   pOrigin     the common origin O (not tested).
 *   pDirection  three planes of directions D; pDist: the hit distances t.
 *   pMask       a masked element gets P = (0, 0, 0); the triangle indices of an intersection
 *               call (negative for no hit) serve as the mask.
 *   pSurfHit    receives P; len: number of elements (nothing beyond element len - 1 is read).
 *   eps         scale of the distance: a value a little below 1 pulls the points back towards
 *               the origin, so that rays started from them do not hit their own surface.
 * Returns: zvqStatusNullPointer  pDist, pMask, pDirection or pSurfHit null (in that order);
 *          zvqStatusOk. */
ZvqStatusCode zvqrHitPoint3DEpsS0_32f_M(const float pOrigin[3], const float* const pDirection[3],
                                        const float* pDist, const int* pMask,
                                        float* const pSurfHit[3], int len, float eps);

/* zvqrHitPoint3DEpsM0_32f_M: as zvqrHitPoint3DEpsS0_32f_M with one origin per ray.
 *   pOrigin  three planes of origins.
 * Returns: zvqStatusNullPointer  pDist, pMask, pDirection, pSurfHit or pOrigin null (in that
 *                                order);
 *          zvqStatusOk. */
ZvqStatusCode zvqrHitPoint3DEpsM0_32f_M(const float* const pOrigin[3],
                                        const float* const pDirection[3], const float* pDist,
                                        const int* pMask, float* const pSurfHit[3], int len,
                                        float eps);

/* zvqrSurfFlatNormal_32f: the normal of each hit triangle, copied from per-triangle normals.
 *   pTriNormals  three floats per triangle, as written by zvqrTriangleNormal_32f.
 *   pHitTri      triangle index per element; a negative index gives (0, 0, 0). Indices are not
 *                checked against the array.
 *   pSurfNorm    receives the normals (not tested); len: number of elements.
 * Returns: zvqStatusNullPointer  pTriNormals or pHitTri null (in that order);
 *          zvqStatusOk. */
ZvqStatusCode zvqrSurfFlatNormal_32f(const float* pTriNormals, const int* pHitTri,
                                     float* const pSurfNorm[3], int len);

/* zvqrSurfSmoothNormal_32f: unit normals interpolated from vertex normals with the hit weights:
 * n = (u N0 + v N1) + (1 - u - v) N2, divided by its length.
 *   pVertNormals  three floats per vertex normal.
 *   pNormIndex    the normal indices of triangle t at t x step, t x step + 1, t x step + 2.
 *   pHitTri       triangle index per element; a negative index gives (0, 0, 0) and reads nothing.
 *   pWeights      the two weight planes of the intersection call (u for A, v for B).
 *   pSurfNorm     receives the normals; a blend whose squared length is below 2^-23 gives
 *                 (0, 0, 0).
 *   len           number of elements.
 *   step          ints between the index triples: 4 lets the mesh's own triangle array serve
 *                 when vertex normals are numbered like the vertices.
 * Four-wide path when every array is 16-byte aligned and len a multiple of 4: its normalisation
 * uses a refined reciprocal square root and may differ in the last bits.
 * Returns: zvqStatusNullPointer  pVertNormals, pNormIndex, pHitTri, pWeights or pSurfNorm null
 *                                (in that order);
 *          zvqStatusOk. */
ZvqStatusCode zvqrSurfSmoothNormal_32f(const float* pVertNormals, const int* pNormIndex,
                                       const int* pHitTri, const float* const pWeights[2],
                                       float* const pSurfNorm[3], int len, int step);

/* ---- Masked shading arithmetic ----
 * Element-wise operations with which a caller accumulates colour; the triangle indices of an
 * intersection call (negative for no hit) serve as the mask. */

/* zvqrDot_32f_P3C1M: pDot[i] = (a.x b.x + a.y b.y) + a.z b.z of two three-plane vectors.
 *   pSrc0, pSrc1  three planes each; pMask: a masked element gets 0; len: number of elements.
 * Returns: zvqStatusNullPointer  pSrc0, pSrc1, pMask or pDot null (in that order);
 *          zvqStatusOk. */
ZvqStatusCode zvqrDot_32f_P3C1M(const float* const pSrc0[3], const float* const pSrc1[3],
                                const int* pMask, float* pDot, int len);

/* zvqrDotChangeNorm_32f_IM: the dot product of incident directions and normals, turning each
 * normal to face against its ray.
 *   pInc       three planes of incident directions S.
 *   pMask      a masked element gets dot 0 and keeps its normal.
 *   pSurfNorm  three planes of normals N, read and written: N is negated when N . S > 0.
 *   pDot       receives -|N . S| (so never positive): the facing reference of
 *              zvqrCastShadowSO_32f.
 *   len        number of elements.
 * Returns: zvqStatusNullPointer  pInc, pMask, pSurfNorm or pDot null (in that order);
 *          zvqStatusOk. */
ZvqStatusCode zvqrDotChangeNorm_32f_IM(const float* const pInc[3], const int* pMask,
                                       float* const pSurfNorm[3], float* pDot, int len);

/* zvqrDistAttenuationSO_32f_M: the distance of each hit point from one light, at least 1:
 * pDist[i] = max(1, |H - L|), for dividing by distance or distance squared.
 *   pLight    the light position L (not tested); pSurfHit: three planes of hit points H.
 *   pMask     a masked element gets 1.0; len: number of elements.
 * Returns: zvqStatusNullPointer  pSurfHit, pMask or pDist null (in that order);
 *          zvqStatusOk. */
ZvqStatusCode zvqrDistAttenuationSO_32f_M(const float pLight[3], const float* const pSurfHit[3],
                                          const int* pMask, float* pDist, int len);

/* zvqrMul_32f_C1IM: pSrcDst[i] = (pSrcDst[i] x pSrc[i]) x 1 for active elements and x 0 for
 * masked ones: a masked element becomes a zero with the product's sign, or NaN when the product
 * is infinite or NaN.
 *   pSrc  the factors; pMask: the mask; pSrcDst: read and written; len: number of elements.
 * Returns: zvqStatusNullPointer  pSrc, pMask or pSrcDst null (in that order);
 *          zvqStatusOk. */
ZvqStatusCode zvqrMul_32f_C1IM(const float* pSrc, const int* pMask, float* pSrcDst, int len);

/* zvqrMul_32f_C1P3IM: multiplies each of three planes by one plane in place; masked elements
 * become +0.0 in all three planes.
 *   pSrc  the factors; pMask: the mask; pSrcDst: three planes, read and written; len: number of
 *         elements.
 * Returns: zvqStatusNullPointer  pSrc, pMask or pSrcDst null (in that order);
 *          zvqStatusOk. */
ZvqStatusCode zvqrMul_32f_C1P3IM(const float* pSrc, const int* pMask, float* const pSrcDst[3],
                                 int len);

/* zvqrDiv_32f_C1IM: pSrcDst[i] = pSrcDst[i] / pDivisor[i] in place; masked elements become +0.0.
 *   pDivisor  the divisors; pSrcDst: dividends in, quotients out; len: number of elements.
 *   pMask     required but not tested.
 * A divisor of +0.0 gives +-infinity with the dividend's sign, or the NaN 0x7FBFFFFF for a zero
 * or NaN dividend, and makes the call warn after completing every element; a +0.0 divisor of a
 * masked element may also raise the warning. A -0.0 divisor divides plainly, without a warning.
 * Returns: zvqStatusNullPointer     pDivisor or pSrcDst null (in that order), nothing written;
 *          zvqStatusWarnDegenerate  a +0.0 divisor was met; all results are written;
 *          zvqStatusOk. */
ZvqStatusCode zvqrDiv_32f_C1IM(const float* pDivisor, const int* pMask, float* pSrcDst, int len);

/* zvqrAddMulMul_32f_AC1P3IM: pSrcDst[p][i] += k[p] x pSrc3[p][i] x pSrc[i] for the three planes
 * p, for example a light colour k times an albedo times an intensity; masked elements are left
 * unchanged.
 *   k        three constants (not tested).
 *   pSrc     one factor per element; pSrc3: three planes of factors.
 *   pMask    the mask; pSrcDst: three planes, read and written; len: number of elements.
 * The products are taken as (k x src3) x src on the element path and (src3 x src) x k on the
 * four-wide path (16-byte aligned pSrc, pMask and pSrcDst planes, len a multiple of 4), so the
 * two may differ in the last bit.
 * Returns: zvqStatusNullPointer  pSrc, pSrc3, pMask or pSrcDst null (in that order);
 *          zvqStatusOk. */
ZvqStatusCode zvqrAddMulMul_32f_AC1P3IM(const float k[3], const float* pSrc,
                                        const float* const pSrc3[3], const int* pMask,
                                        float* const pSrcDst[3], int len);

/* ---- Spherical harmonics ----
 * Real spherical harmonics, orthonormal over the unit sphere and with the Condon-Shortley sign:
 * Y(0, 0) = 0.2820948, Y(1, -1) = -0.4886025 y, Y(1, 0) = 0.4886025 z, Y(1, 1) = -0.4886025 x.
 * They are polynomials in the given x, y, z, which the library does not normalise: pass unit
 * vectors. Values and coefficients of bands 0 to L are (L + 1)^2 floats, band l from place l^2
 * on in the order m = -l .. l, so (l, m) is at l^2 + l + m. Evaluation serves bands 0 to 15.
 * Band numbers are unsigned. */

/* zvqrSHGetSize_32f: the byte size of an SH state for band limit L and a kind.
 *   kind  zvqrSHDirect (closed forms, L up to 15, 16 bytes) or zvqrSHRecurr (recurrence over
 *         two tables in the state, any L up to 23168: ((8n + 30) & ~31) + 16 bytes with
 *         n = (L + 1)(L + 2) / 2, for example 1104 bytes for L = 15).
 * Returns: zvqStatusNullPointer   size null;
 *          zvqStatusBadSize       zvqrSHDirect with L above 15;
 *          zvqStatusBadBandOrKind kind neither of the two;
 *          zvqStatusBadSize       zvqrSHRecurr with L above 23168 (the size would not fit an int);
 *          zvqStatusOk            *size written. */
ZvqStatusCode zvqrSHGetSize_32f(unsigned int L, int kind, int* size);

/* zvqrSHInit_32f: builds an SH state in the caller's buffer of zvqrSHGetSize_32f(L, kind) bytes
 * (any alignment). The whole buffer is overwritten; the state holds its tables as offsets from
 * its start, so the buffer may be copied or moved as a whole. A state is read only by the
 * functions that take it and may be shared by concurrent calls.
 * Returns: the statuses of zvqrSHGetSize_32f, in the same order, with state in place of size;
 *          the buffer is untouched on an error. */
ZvqStatusCode zvqrSHInit_32f(ZvqrSHContext* state, unsigned int L, int kind);

/* zvqrSH_32f: the harmonics of bands 0 to L at len directions.
 *   x, y, z  len coordinates each.
 *   len      number of directions; a negative len writes nothing (zvqStatusOk), 0 is an error.
 *   dst      receives (L + 1)^2 values per direction, directions one after another.
 *   L        highest band, at most the state's L and at most 15.
 *   state    from zvqrSHInit_32f. The two kinds agree to within single-precision rounding, not
 *            bit for bit.
 * Returns: zvqStatusNullPointer   x, y, z, dst or state null (in that order);
 *          zvqStatusBadSize       len equal to 0;
 *          zvqStatusBadBandOrKind L above the state's L, an unknown kind in the state, or L
 *                                 above 15;
 *          zvqStatusOk. */
ZvqStatusCode zvqrSH_32f(const float* x, const float* y, const float* z, int len, float* dst,
                         unsigned int L, const ZvqrSHContext* state);

/* zvqrSHBand_32f: the 2L + 1 harmonics of band L alone (m = -L .. L) at len directions, by the
 * closed forms; no state.
 *   x, y, z, len  as zvqrSH_32f.
 *   dst           receives 2L + 1 values per direction, directions one after another.
 *   L             the band, at most 15.
 * Returns: zvqStatusNullPointer   x, y, z or dst null (in that order);
 *          zvqStatusBadBandOrKind L above 15 (tested before the length, unlike zvqrSH_32f);
 *          zvqStatusBadSize       len equal to 0;
 *          zvqStatusOk            also for a negative len, with nothing written. */
ZvqStatusCode zvqrSHBand_32f(const float* x, const float* y, const float* z, int len, float* dst,
                             unsigned int L);

/* Forward transforms: coeffs[k] += samples[i] x Y_k(direction i) for every direction i, in
 * direction order, in single precision; the (L + 1)^2 coefficients are added to, so clear them
 * first or keep adding batches. No quadrature weights are applied: scale the samples (for
 * example by the solid angle each one stands for) before the call.
 * Inverse transforms: result[i] = sum over k of coeffs[k] x Y_k(direction i).
 * Samples and results: C1 one float per direction; C3 three interleaved floats per direction
 * (channel j of direction i at 3i + j); P3 three planes. Three-channel forms take one coefficient
 * vector per channel.
 * Parameters: x, y, z: len direction coordinates each; len: number of directions; L: highest
 * band; state: from zvqrSHInit_32f; samples, results: as above; coeffs: (L + 1)^2 floats, or three
 * pointers to such vectors.
 * Tests of all six, in order:
 *   zvqStatusNullPointer   a null among the pointers listed in the block, in that order;
 *   zvqStatusBadSize       len equal to 0;
 *   zvqStatusBadBandOrKind L above the state's L, or above 15;
 *   zvqStatusOk            also for a negative len, with nothing read or written. */

/* zvqrSHTFwd_32f_C1I: forward transform of one channel.
 * Null tests: x, y, z, samples, coeffs, state. */
ZvqStatusCode zvqrSHTFwd_32f_C1I(const float* x, const float* y, const float* z,
                                 const float* samples, int len, float* coeffs, unsigned int L,
                                 const ZvqrSHContext* state);

/* zvqrSHTFwd_32f_C3P3I: forward transform of interleaved three-channel samples.
 * Null tests: x, y, z, samples, coeffs, state, then coeffs[0], coeffs[1], coeffs[2]. */
ZvqStatusCode zvqrSHTFwd_32f_C3P3I(const float* x, const float* y, const float* z,
                                   const float* samples, int len, float* const coeffs[3],
                                   unsigned int L, const ZvqrSHContext* state);

/* zvqrSHTFwd_32f_P3I: forward transform of three-plane samples.
 * Null tests: x, y, z, samples, coeffs, state, then samples[0..2], then coeffs[0..2]. */
ZvqStatusCode zvqrSHTFwd_32f_P3I(const float* x, const float* y, const float* z,
                                 const float* const samples[3], int len,
                                 float* const coeffs[3], unsigned int L,
                                 const ZvqrSHContext* state);

/* zvqrSHTInv_32f_C1: inverse transform into one value per direction.
 * Null tests: coeffs, x, y, z, results, state. */
ZvqStatusCode zvqrSHTInv_32f_C1(const float* coeffs, unsigned int L, const float* x,
                                const float* y, const float* z, float* results, int len,
                                const ZvqrSHContext* state);

/* zvqrSHTInv_32f_P3C3: inverse transform of three coefficient vectors into interleaved
 * three-channel results.
 * Null tests: coeffs, x, y, z, results, state, then coeffs[0..2]. */
ZvqStatusCode zvqrSHTInv_32f_P3C3(const float* const coeffs[3], unsigned int L, const float* x,
                                  const float* y, const float* z, float* results, int len,
                                  const ZvqrSHContext* state);

/* zvqrSHTInv_32f_P3: inverse transform of three coefficient vectors into three result planes.
 * Null tests: coeffs, x, y, z, results, state, then coeffs[0..2], then results[0..2]. */
ZvqStatusCode zvqrSHTInv_32f_P3(const float* const coeffs[3], unsigned int L, const float* x,
                                const float* y, const float* z, float* const results[3],
                                int len, const ZvqrSHContext* state);

/* ---- Volume filter ---- */

/* zvqrFilterGetBufSize: the work-buffer size of zvqrFilter_16s_C1PV, for the whole thread team:
 * (((kW + 1) & ~1) x 16 x kH x kD + ((W + 15) & ~15) x 4 + 64) bytes times the thread count.
 *   dstVolume     the destination extents W, H, D (only W enters the size).
 *   kernelVolume  the kernel extents kW, kH, kD.
 *   nChannels     must be 1.
 * Returns: zvqStatusNullPointer     pSize null;
 *          zvqStatusBadSize         W, H, D, kW, kH or kD 0 or less, or a size that does not fit
 *                                   an int;
 *          zvqStatusBadChannelCount nChannels other than 1;
 *          zvqStatusOk              *pSize written. */
ZvqStatusCode zvqrFilterGetBufSize(ZvqrVolumeSize dstVolume, ZvqrVolumeSize kernelVolume,
                                   int nChannels, int* pSize);

/* zvqrFilter_16s_C1PV: 3D convolution of a 16-bit signed volume with an int kernel:
 *   S(x, y, z) = sum over i < kW, j < kH, k < kD of
 *                kernel(i, j, k) x src(x + ax - i, y + ay - j, z + az - k),
 * then S / divisor, rounded and saturated to -32768 .. 32767, for 0 <= x < W, 0 <= y < H,
 * 0 <= z < D. It is a true convolution (the kernel is flipped): the tap at the anchor meets the
 * source sample at the destination sample's own position.
 *   pSrc          source plane pointers and srcStep (bytes) their row step. There is no border
 *                 handling: the filter reads planes az - kD + 1 .. D - 1 + az, rows
 *                 ay - kH + 1 .. H - 1 + ay and columns ax - kW + 1 .. W - 1 + ax, so with an
 *                 anchor inside the kernel it reads at negative plane, row and column offsets.
 *                 Pass pSrc into the middle of a longer plane array and plane pointers into the
 *                 middle of padded planes; the caller pads (for example by repeating edges).
 *   pDst, dstStep destination planes and row step; exactly W samples in H rows of D planes are
 *                 written.
 *   dstVolume     W, H, D.
 *   pKernel       kW x kH x kD taps, x fastest: tap (i, j, k) at (k x kH + j) x kW + i.
 *   kernelVolume  kW, kH, kD.
 *   anchor        ax, ay, az: the kernel position over the sample being computed (not tested;
 *                 may lie outside the kernel).
 *   divisor       any int but 0. 1: S saturated. A power of two 2^n: S / 2^n rounded half to
 *                 even. Any other value, negative ones included: S x (1 / divisor), the
 *                 reciprocal in single precision, rounded to nearest even, on the 16-bit fast
 *                 path and for 3x3x3 and 5x5x5 kernels; any other kernel that cannot take the
 *                 fast path (a side below 3, W below 16, a tap outside -32767 .. 32766, or a
 *                 tap sum above 98301) computes S / divisor in double and rounds half to even,
 *                 which can differ by one at halfway points (divisor 1000 and S = 14500 give 14
 *                 there and 15 elsewhere).
 *   pBuffer       work buffer of zvqrFilterGetBufSize.
 * Sums are exact, except that 3x3x3 and 5x5x5 kernels off the fast path add their rows in
 * single precision (sums beyond 2^24 in magnitude are rounded). In place is not supported.
 * Threads: W, H and D at least 16 and a thread count above 1 split the planes;
 * the result is the same as on one thread. Steps are shifted right by one (an odd step loses
 * its low bit).
 * Returns: zvqStatusNullPointer  pSrc, pDst, pKernel or pBuffer null (in that order);
 *          zvqStatusBadSize      W, H or D 0 or less; then kW, kH or kD 0 or less; then divisor 0;
 *          zvqStatusOk. */
ZvqStatusCode zvqrFilter_16s_C1PV(const int16_t* const pSrc[], int srcStep,
                                  int16_t* const pDst[], int dstStep, ZvqrVolumeSize dstVolume,
                                  const int* pKernel, ZvqrVolumeSize kernelVolume,
                                  ZvqrAnchor anchor, int divisor, uint8_t* pBuffer);

/* ---- Volume resize ----
 * Geometry, per axis with factor F and shift S (in destination voxels): voxel k covers the
 * interval [k, k + 1), and source position p lands on destination position p x F + S. So the
 * centre d + 0.5 of a destination voxel samples the source at (d + 0.5 - S) / F, that is at
 * (d + 0.5 - S) / F - 0.5 in source voxel-centre coordinates: F = 2, S = 0 puts destination
 * voxels 2k and 2k + 1 a quarter voxel before and after source voxel k. The source box (srcVoi)
 * only decides which destination voxels are written: its mapped interval, clipped to the source
 * volume and to dstVoi, rounded to whole voxels (an exact half rounds down at the start and up at
 * the end). Interpolation reads the whole source volume around that box, and taps beyond the
 * source volume's edges are clamped to the edge voxels. Nearest takes the source voxel that
 * contains the sampled position.
 * Interpolation codes: zvqInterNearest, zvqInterLinear (trilinear), zvqInterCubicLagrange,
 * zvqInterCubicBSpline, zvqInterCatmullRom, zvqInterCubicBC; the whole int is compared.
 * Rounding of the integer types: 8u linear works in fixed point (14-bit weights) and rounds half
 * up at each step; otherwise voxels whose interpolation window lies inside the source are
 * truncated, while voxels at the source's edges add 0.5000001 before truncating, so two voxels
 * of the same exact value can differ by one. Results are saturated to the type; 32f is not
 * rounded. Lagrange and Catmull-Rom pass through the samples and can overshoot at sharp edges;
 * the B-spline and the BC cubic smooth. */

/* zvqrGetResizeCuboid: the destination box that a resize of srcVoi covers, before any clipping
 * to a destination: per axis from trunc(o F + S + 0.4999999999) to trunc((o + e) F + S +
 * 0.5000000001), bounds below 0 raised to 0 (origin o, extent e). Use it to size the destination
 * and as dstVoi.
 *   srcVoi         the source box.
 *   pCuboid        receives the box on zvqStatusOk only.
 *   xFactor .. zShift  as for the resize functions.
 *   interpolation  one of the six codes; it is only checked.
 * Returns: zvqStatusNullPointer      pCuboid null;
 *          zvqStatusBadSize          srcVoi x below 0, width 0 or less, y, height, z, depth alike;
 *          zvqStatusBadFactor        xFactor, yFactor or zFactor 0 or less or not finite, or a
 *                                    shift not finite;
 *          zvqStatusBadInterpolation an unknown interpolation code;
 *          zvqStatusWarnDegenerate   the box is empty on some axis (*pCuboid untouched);
 *          zvqStatusOk. */
ZvqStatusCode zvqrGetResizeCuboid(ZvqrVolumeBox srcVoi, ZvqrVolumeBox* pCuboid, double xFactor,
                                  double yFactor, double zFactor, double xShift, double yShift,
                                  double zShift, int interpolation);

/* zvqrResizeGetBufSize: the work-buffer size of a resize with destination box dstVoi and this
 * interpolation, already multiplied by the thread count. Only the dstVoi extents enter it;
 * srcVoi is only tested. For example, on one thread, a 10 x 10 x 10 box needs 256 bytes
 * (nearest), 7680 (linear) or 26368 (cubic).
 *   nChannel  must be 1.
 * Returns: zvqStatusNullPointer      pSize null;
 *          zvqStatusBadSize          srcVoi, then dstVoi, with an origin below 0 or an extent of 0
 *                                    or less; or a size that does not fit an int;
 *          zvqStatusBadChannelCount  nChannel other than 1;
 *          zvqStatusBadInterpolation an unknown interpolation code;
 *          zvqStatusOk               *pSize written (untouched on every other status). */
ZvqStatusCode zvqrResizeGetBufSize(ZvqrVolumeBox srcVoi, ZvqrVolumeBox dstVoi, int nChannel,
                                   int interpolation, int* pSize);

/* zvqrResize_8u_C1V, _16u_C1V, _32f_C1V: resize of a one-channel volume held in one block.
 *   pSrc          the source volume: voxel (x, y, z) at byte offset z x srcPlaneStep +
 *                 y x srcStep + x x element size.
 *   srcVolume     the source extents; interpolation never reads beyond them.
 *   srcStep, srcPlaneStep  row and plane steps in bytes; not tested, may be zero or negative.
 *   srcVoi        the source box (see the geometry above); may reach beyond the volume, which
 *                 clips it.
 *   pDst, dstStep, dstPlaneStep  the destination volume, addressed like the source, from its
 *                 voxel (0, 0, 0), not from dstVoi's origin.
 *   dstVoi        the destination box: nothing outside it is written; it must lie inside the
 *                 destination volume. Voxels inside it but outside the covered box keep their
 *                 values.
 *   xFactor .. zShift  factors (above 0) and shifts (in destination voxels) per axis.
 *   interpolation one of the six codes.
 *   pBuffer       work buffer of zvqrResizeGetBufSize for the same dstVoi and interpolation.
 * The source and destination must not overlap. Only the 32f form uses threads (covered box at
 * least 16 in every direction and a thread count above 1); its result does not depend on them.
 * Returns: zvqStatusNullPointer      pSrc, pDst or pBuffer null (in that order);
 *          zvqStatusBadSize          srcVolume width, height or depth 0 or less; then srcVoi, then
 *                                    dstVoi, with an origin below 0 or an extent of 0 or less;
 *          zvqStatusBadFactor        a factor 0 or less or not finite, or a shift not finite;
 *          zvqStatusBadInterpolation an unknown interpolation code;
 *          zvqStatusWarnVoiOutside   srcVoi's origin outside the source volume (nothing written);
 *          zvqStatusWarnDegenerate   the covered box is empty (nothing written);
 *          zvqStatusOk. */
ZvqStatusCode zvqrResize_8u_C1V(const uint8_t* pSrc, ZvqrVolumeSize srcVolume, int srcStep,
                                int srcPlaneStep, ZvqrVolumeBox srcVoi, uint8_t* pDst,
                                int dstStep, int dstPlaneStep, ZvqrVolumeBox dstVoi,
                                double xFactor, double yFactor, double zFactor, double xShift,
                                double yShift, double zShift, int interpolation,
                                uint8_t* pBuffer);
ZvqStatusCode zvqrResize_16u_C1V(const uint16_t* pSrc, ZvqrVolumeSize srcVolume, int srcStep,
                                 int srcPlaneStep, ZvqrVolumeBox srcVoi, uint16_t* pDst,
                                 int dstStep, int dstPlaneStep, ZvqrVolumeBox dstVoi,
                                 double xFactor, double yFactor, double zFactor, double xShift,
                                 double yShift, double zShift, int interpolation,
                                 uint8_t* pBuffer);
ZvqStatusCode zvqrResize_32f_C1V(const float* pSrc, ZvqrVolumeSize srcVolume, int srcStep,
                                 int srcPlaneStep, ZvqrVolumeBox srcVoi, float* pDst,
                                 int dstStep, int dstPlaneStep, ZvqrVolumeBox dstVoi,
                                 double xFactor, double yFactor, double zFactor, double xShift,
                                 double yShift, double zShift, int interpolation,
                                 uint8_t* pBuffer);

/* zvqrResize_8u_C1PV, _16u_C1PV, _32f_C1PV: the same resize with both volumes given as plane
 * pointers: pSrc[z] and pDst[z] are planes z of the volumes (counted from plane 0, not from a
 * box), voxel (x, y) of a plane at byte offset y x step + x x element size. Only the pointer
 * arrays are tested, not the planes. Never threaded.
 * Returns: as the C1V forms, with the plane-pointer arrays tested for null. */
ZvqStatusCode zvqrResize_8u_C1PV(const uint8_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                 int srcStep, ZvqrVolumeBox srcVoi, uint8_t* const pDst[],
                                 int dstStep, ZvqrVolumeBox dstVoi, double xFactor,
                                 double yFactor, double zFactor, double xShift, double yShift,
                                 double zShift, int interpolation, uint8_t* pBuffer);
ZvqStatusCode zvqrResize_16u_C1PV(const uint16_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                  int srcStep, ZvqrVolumeBox srcVoi, uint16_t* const pDst[],
                                  int dstStep, ZvqrVolumeBox dstVoi, double xFactor,
                                  double yFactor, double zFactor, double xShift, double yShift,
                                  double zShift, int interpolation, uint8_t* pBuffer);
ZvqStatusCode zvqrResize_32f_C1PV(const float* const pSrc[], ZvqrVolumeSize srcVolume,
                                  int srcStep, ZvqrVolumeBox srcVoi, float* const pDst[],
                                  int dstStep, ZvqrVolumeBox dstVoi, double xFactor,
                                  double yFactor, double zFactor, double xShift, double yShift,
                                  double zShift, int interpolation, uint8_t* pBuffer);

/* ---- Volume remap and affine warp ----
 * Both read a source of plane pointers (pSrc[z], voxel (x, y) at byte offset y x srcStep +
 * x x element size) and write a destination of plane pointers addressed alike, from plane 0 and
 * voxel (0, 0), not from a box's origin. Source points are in source voxel coordinates (voxel
 * (i, j, k) at the point (i, j, k)). srcVoi, clipped to the source volume, is the inclusive box
 * of accepted points: a destination voxel whose point lies outside it, or has a NaN coordinate,
 * keeps its value. Interpolation codes: zvqInterNearest (rint, ties to even: 2.5 -> 2),
 * zvqInterLinear (trilinear), zvqInterCubicLagrange, zvqInterCubicBSpline, zvqInterCatmullRom,
 * zvqInterCubicBC; the whole int is compared (the 2D smooth-edge flag is refused). By the whole
 * source volume's smallest side, codes 4 to 7 fall back to trilinear below 4 and every code to
 * nearest below 2 (srcVoi does not enter this). Taps: trilinear reads voxels i and i + 1 per
 * axis, one back at the box's upper bound (an axis of extent 1 reads its voxel twice); the
 * cubics read i - 1 .. i + 2, repeating the edge voxel above the box's upper bound, with
 * i = 0 reading 0, 0, 1, 2, so a box with an origin above 0 is read one voxel below it: the
 * source must hold those voxels. Trilinear weights are 1 - f and f; cubic weights are read from
 * tables at steps of 1/100 of a voxel, interpolated linearly between entries, in single precision.
 * Rounding of the integer types: nearest and trilinear round to nearest even; cubic voxels with
 * all taps inside round to nearest even and saturate, those at the box's edges add 0.5000001 in
 * double, truncate and saturate, so two voxels of equal exact value can differ by one. 32f is
 * not rounded. Threads: a destination (dstVolume, dstVoi) at least 16 in every direction and a
 * thread count above 1 split the planes among the team. A source of depth 1 is handed to the
 * 2D function of plane 0 (see each block): its own rules and statuses apply then. */

/* zvqrRemap_8u_C1PV, _16u_C1PV, _32f_C1PV: remap through three coordinate maps: destination voxel
 * (x, y, z) takes the source interpolated at the point read from column x of row y of the map
 * planes pxMap[z], pyMap[z] and pzMap[z].
 *   pSrc          source planes, 0 .. srcVolume depth - 1; only the array pointer is tested.
 *   srcVolume     the source extents; interpolation reads no voxel beyond them.
 *   srcStep       source row step in bytes, shifted right by the element size's log2; not tested
 *                 on more than one plane (may be zero or negative).
 *   srcVoi        accepted points: origin at least 0, extents above 0, clipped to the volume (x
 *                 = width - 1 with any width keeps one column).
 *   pxMap, pyMap, pzMap  per destination plane a plane of floats, source x, y and z of each
 *                 voxel; any value, NaN and infinities included (they leave the voxel alone).
 *   mapStep       row step in bytes of all three maps.
 *   pDst, dstStep destination planes and row step in bytes.
 *   dstVolume     W, H, D: every voxel of W x H x D is visited; the maps must cover as much.
 *   interpolation one of the six codes.
 * One-plane source (srcVolume depth 1, after the tests below up to the code): the 2D remap of
 * plane 0 (pSrc[0], pxMap[0], pyMap[0], pDst[0]) over srcVoi's x, y, width and height into W x
 * H, with the code unchanged. srcVoi z and depth (once valid), pzMap's planes and D are then not
 * used, and the 2D statuses come back: zvqStatusBadInterpolation for codes 5 and 7,
 * zvqStatusBadStep for a source, destination or map step of 0 or less, zvqStatusWarnRoiOutside
 * for an origin outside the plane.
 * The source, maps and destination must not overlap.
 * Returns: zvqStatusNullPointer      pSrc or pDst null; then pxMap, pyMap or pzMap null;
 *          zvqStatusBadSize          srcVolume width, height or depth 0 or less; then srcVoi x
 *                                    below 0, width 0 or less, y, height, z, depth alike; then
 *                                    dstVolume width, height or depth 0 or less;
 *          zvqStatusBadInterpolation an unknown code;
 *          (one-plane source: the 2D remap's status, unchanged);
 *          zvqStatusWarnVoiOutside   srcVoi's origin outside the source volume (nothing written);
 *          zvqStatusOk. */
ZvqStatusCode zvqrRemap_8u_C1PV(const uint8_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                int srcStep, ZvqrVolumeBox srcVoi, const float* const pxMap[],
                                const float* const pyMap[], const float* const pzMap[],
                                int mapStep, uint8_t* const pDst[], int dstStep,
                                ZvqrVolumeSize dstVolume, int interpolation);

ZvqStatusCode zvqrRemap_16u_C1PV(const uint16_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                 int srcStep, ZvqrVolumeBox srcVoi, const float* const pxMap[],
                                 const float* const pyMap[], const float* const pzMap[],
                                 int mapStep, uint16_t* const pDst[], int dstStep,
                                 ZvqrVolumeSize dstVolume, int interpolation);

ZvqStatusCode zvqrRemap_32f_C1PV(const float* const pSrc[], ZvqrVolumeSize srcVolume,
                                 int srcStep, ZvqrVolumeBox srcVoi, const float* const pxMap[],
                                 const float* const pyMap[], const float* const pzMap[],
                                 int mapStep, float* const pDst[], int dstStep,
                                 ZvqrVolumeSize dstVolume, int interpolation);

/* zvqrWarpAffineGetBufSize: the work-buffer size of the volume affine warp, which needs none:
 * 0 on success. The arguments are only tested.
 *   srcVoi, dstVoi  the boxes of the warp; dstVoi must also end (origin + extent - 1) within
 *                 the int range.
 *   nChannel      must be 1.
 *   interpolation one of the six codes.
 *   pSize         receives 0.
 * Returns: zvqStatusNullPointer      pSize null;
 *          zvqStatusBadSize          srcVoi, then dstVoi, with an origin below 0 or an extent of 0
 *                                    or less, or dstVoi ending past the int range;
 *          zvqStatusBadChannelCount  nChannel other than 1;
 *          zvqStatusBadInterpolation an unknown code;
 *          zvqStatusOk               *pSize = 0 (untouched on every other status). */
ZvqStatusCode zvqrWarpAffineGetBufSize(ZvqrVolumeBox srcVoi, ZvqrVolumeBox dstVoi, int nChannel,
                                       int interpolation, int* pSize);

/* zvqrWarpAffine_8u_C1PV, _16u_C1PV, _32f_C1PV: affine warp. coeffs maps a source point to its
 * destination point: (x', y', z') = C (x, y, z) + (c03, c13, c23) with C the left 3 x 3 block.
 * Each destination voxel of dstVoi takes the source interpolated at the inverse image of its
 * position, in double precision; the inverse's start point is formed per plane and stepped by
 * additions along rows, columns and planes.
 *   pSrc          source planes, 0 .. srcVolume depth - 1; only the array pointer is tested.
 *   srcVolume     the source extents; interpolation reads no voxel beyond them.
 *   srcStep       source row step in bytes (shifted right by the element size's log2; not
 *                 tested on more than one plane).
 *   srcVoi        accepted points: origin at least 0, extents above 0, clipped to the volume;
 *                 a point is inside when it lies in the closed box (in double).
 *   pDst, dstStep destination planes from plane 0, row step in bytes.
 *   dstVoi        the voxels visited, in destination coordinates; nothing outside it is written,
 *                 and voxels of it whose point misses srcVoi keep their values. It must lie
 *                 inside the destination and end within the int range.
 *   coeffs        rows of the forward matrix. Refused before any other use (singular):
 *                 c00, c11 and c22 all at most 1e-100 in magnitude; or the second and third
 *                 rows of C proportional, that is c11 c22 = c12 c21, c22 c10 = c12 c20 and
 *                 c21 c10 = c11 c20, each within a relative 1e-10 of the left product
 *                 (absolute 1e-10 when that is below 1e-200; a NaN product never matches).
 *                 After the clip the determinant must lie outside (-1e-10, 1e-10) and the
 *                 inverse must be finite.
 *   interpolation one of the six codes.
 *   pBuffer       not used; may be null (zvqrWarpAffineGetBufSize gives 0).
 * Trap: the pre-test refuses some invertible matrices: any with all three diagonal entries zero
 * (the cyclic permutations of the axes among them).
 * Trap: the start point of each thread's first plane is computed afresh, so with matrix entries
 * that are not dyadic the last bits of a voxel can depend on the thread count; with dyadic
 * entries (whole-voxel shifts, scales by powers of two) they do not.
 * One-plane source (srcVolume depth 1, after the matrix and code tests, so a zero third row is
 * still refused): the 2D affine warp of plane 0 (pSrc[0] into pDst[0]) by {c00, c01, c03; c10,
 * c11, c13} over srcVoi's and dstVoi's x, y, width and height, with the code unchanged; past the
 * pre-test c02, c12, the third row and dstVoi z and depth have no effect (the result lands in
 * plane 0). The 2D statuses come back: among them
 * zvqStatusBadInterpolation for codes 5 and 7, zvqStatusWarnRoiOutside for an origin outside the
 * plane, zvqStatusRoiTooSmall for a clipped source below 2 x 2, zvqStatusWarnQuadOutside when the
 * image misses dstVoi, and zvqStatusNoMemory (cubic codes allocate one row of work memory).
 * The source and destination must not overlap.
 * Returns: zvqStatusNullPointer      pSrc or pDst null; then coeffs null;
 *          zvqStatusBadSize          srcVolume width, height or depth 0 or less; then srcVoi, then
 *                                    dstVoi, with an origin below 0 or an extent of 0 or less, or
 *                                    dstVoi ending past the int range;
 *          zvqStatusSingularTransform the pre-test on coeffs above;
 *          zvqStatusBadInterpolation an unknown code;
 *          (one-plane source: the 2D warp's status, unchanged);
 *          zvqStatusWarnVoiOutside   srcVoi's origin outside the source volume (nothing written);
 *          zvqStatusSingularTransform the determinant or inverse test (nothing written);
 *          zvqStatusOk. */
ZvqStatusCode zvqrWarpAffine_8u_C1PV(const uint8_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                     int srcStep, ZvqrVolumeBox srcVoi, uint8_t* const pDst[],
                                     int dstStep, ZvqrVolumeBox dstVoi,
                                     const double coeffs[3][4], int interpolation,
                                     uint8_t* pBuffer);

ZvqStatusCode zvqrWarpAffine_16u_C1PV(const uint16_t* const pSrc[], ZvqrVolumeSize srcVolume,
                                      int srcStep, ZvqrVolumeBox srcVoi, uint16_t* const pDst[],
                                      int dstStep, ZvqrVolumeBox dstVoi,
                                      const double coeffs[3][4], int interpolation,
                                      uint8_t* pBuffer);

ZvqStatusCode zvqrWarpAffine_32f_C1PV(const float* const pSrc[], ZvqrVolumeSize srcVolume,
                                      int srcStep, ZvqrVolumeBox srcVoi, float* const pDst[],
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
