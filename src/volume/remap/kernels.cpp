// Volume remap voxel kernels (nearest, trilinear, four table cubics) and the row drivers that
// call them once per destination row.
#include "volume/remap/remap.h"
#include "volume/remap/voxel.h"

namespace {

using namespace zvqr::volume;

template <class T>
void remapNearest(const T* const pSrc[], T* pDst, int srcStep, int x0, int x1, int y0, int y1,
                  int z0, int z1, int width, const float* px, const float* py, const float* pz) {
  const BoxF box(x0, x1, y0, y1, z0, z1);
  for (int n = 0; n < width; ++n) {
    const float x = px[n], y = py[n], z = pz[n];
    if (!box.contains(x, y, z)) continue;
    // Rounding cannot leave the box: its bounds are whole numbers, so a coordinate of at most x1
    // rounds to at most x1.
    pDst[n] = *voxelAt(pSrc, srcStep, rintToInt(x), rintToInt(y), rintToInt(z));
  }
}

// Taps and fractions of one axis for eight lanes, as linearAxis(); lanes outside the box
// take the lower bound.
inline void linearAxis8(__m256 u, __m256 in, float lowerF, int lower, int upper, int* i0, int* i1,
                        float* f) {
  // Lanes outside may hold NaN or huge values, which would convert to the index INT_MIN; the lower
  // bound keeps their indices inside the box.
  u = _mm256_blendv_ps(_mm256_set1_ps(lowerF), u, in);
  __m256i i = _mm256_cvttps_epi32(u);
  __m256i j = i;
  // A box one sample wide has no upper neighbour: both taps stay on that sample and the fraction
  // is 0.
  if (lower != upper) {
    // The comparison yields -1 where i equals upper, which moves that lane one sample back so that
    // i + 1 stays in the box. With upper = 9, u = 9.0 gives taps 8 and 9 with fraction 1.0, and u
    // = 8.25 gives the same taps with 0.25.
    i = _mm256_add_epi32(i, _mm256_cmpeq_epi32(i, _mm256_set1_epi32(upper)));
    j = _mm256_add_epi32(i, _mm256_set1_epi32(1));
  }
  // Aligned stores: i0, i1 and f must lie on 32-byte boundaries.
  _mm256_store_si256(reinterpret_cast<__m256i*>(i0), i);
  _mm256_store_si256(reinterpret_cast<__m256i*>(i1), j);
  _mm256_store_ps(f, _mm256_sub_ps(u, _mm256_cvtepi32_ps(i)));
}

// Both ends count as inside. The ordered comparisons are false for NaN, so a NaN coordinate drops
// its lane.
inline __m256 inside8(__m256 v, float lo, float hi) {
  return _mm256_and_ps(_mm256_cmp_ps(v, _mm256_set1_ps(lo), _CMP_GE_OQ),
                       _mm256_cmp_ps(v, _mm256_set1_ps(hi), _CMP_LE_OQ));
}

// Trilinear row: blocks of eight voxels through trilinearBlock, the rest one by one.
template <class T>
void remapLinear(const T* const pSrc[], T* pDst, int srcStep, int x0, int x1, int y0, int y1,
                 int z0, int z1, int width, const float* px, const float* py, const float* pz) {
  const BoxF box(x0, x1, y0, y1, z0, z1);
  LinearBlock blk;
  int n = 0;
  // A width of 20 puts voxels 0 to 15 through this loop and leaves 16 to 19 to the scalar one.
  for (; n + 8 <= width; n += 8) {
    const __m256 x = _mm256_loadu_ps(px + n), y = _mm256_loadu_ps(py + n),
                 z = _mm256_loadu_ps(pz + n);
    const __m256 in = _mm256_and_ps(
        _mm256_and_ps(inside8(x, box.x0, box.x1), inside8(y, box.y0, box.y1)),
        inside8(z, box.z0, box.z1));
    const int lanes = _mm256_movemask_ps(in);
    if (lanes == 0) continue;
    linearAxis8(x, in, box.x0, x0, x1, blk.x0, blk.x1, blk.fx);
    linearAxis8(y, in, box.y0, y0, y1, blk.y0, blk.y1, blk.fy);
    linearAxis8(z, in, box.z0, z0, z1, blk.z0, blk.z1, blk.fz);
    // Bit i of lanes stands for voxel n + i: a mask of 5 marks pDst[n] and pDst[n + 2].
    storeLanes(pDst + n, trilinearBlock(pSrc, srcStep, blk), lanes);
  }
  for (; n < width; ++n) {
    const float x = px[n], y = py[n], z = pz[n];
    if (!box.contains(x, y, z)) continue;
    // int() truncates toward zero, which equals the floor here because the box does not reach
    // below 0.
    const float r = trilinear(pSrc, srcStep, linearAxis(x, int(x), x0, x1),
                              linearAxis(y, int(y), y0, y1), linearAxis(z, int(z), z0, z1));
    pDst[n] = storeRounded<T>(r);
  }
}

// The weight table is a template argument, so each cubic kind becomes a function with the common
// kernel signature.
template <class T, const CubicTable& table>
void remapCubic(const T* const pSrc[], T* pDst, int srcStep, int x0, int x1, int y0, int y1,
                int z0, int z1, int width, const float* px, const float* py, const float* pz) {
  const BoxF box(x0, x1, y0, y1, z0, z1);
  const float* t = table.data();
  for (int n = 0; n < width; ++n) {
    const float x = px[n], y = py[n], z = pz[n];
    if (!box.contains(x, y, z)) continue;
    pDst[n] = cubicVoxel(pSrc, srcStep, cubicAxis(t, x, int(x), x1),
                         cubicAxis(t, y, int(y), y1), cubicAxis(t, z, int(z), z1));
  }
}

// The step is in bytes, hence the casts. A ptrdiff_t row keeps the product out of int: row 70000
// with a step of 40000 is 2,800,000,000 bytes.
inline const float* mapRow(const float* plane, ptrdiff_t r, int step) {
  return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(plane) + r * step);
}

// One kernel call per destination row; destination and map rows by their own byte steps.
template <class T, ownrRemapKernel<T> kernel>
void remapDriver(const T* const pSrc[], T* const pDst[], int srcStep, int dstStep,
                 const float* const pxMap[], const float* const pyMap[],
                 const float* const pzMap[], int mapStep, int x0, int y0, int z0, int x1, int y1,
                 int z1, int width, int height, int depth) {
  for (int k = 0; k < depth; ++k) {
    uint8_t* d = reinterpret_cast<uint8_t*>(pDst[k]);
    for (int r = 0; r < height; ++r) {
      const ptrdiff_t row = r;
      // The kernel gets the whole pSrc array, since a z map may point into any source plane. The
      // bounds are regrouped from the driver's lower and upper triples into pairs per axis; all
      // are ints, so the compiler would not catch a mix-up.
      kernel(pSrc, reinterpret_cast<T*>(d + row * dstStep), srcStep, x0, x1, y0, y1, z0, z1,
             width, mapRow(pxMap[k], row, mapStep), mapRow(pyMap[k], row, mapStep),
             mapRow(pzMap[k], row, mapStep));
    }
  }
}

}  // namespace

// Emits one kernel and its driver. The kernel is a template argument of remapDriver, so the row
// loop calls a fixed function.
#define ZVQR_REMAP_DEFINE(bits, T, kind, impl)                                                  \
  void q4_ownpr_Remap##bits##kind(const T* const pSrc[], T* pDst, int srcStep, int x0, int x1,  \
                                  int y0, int y1, int z0, int z1, int width, const float* px,   \
                                  const float* py, const float* pz) {                           \
    impl(pSrc, pDst, srcStep, x0, x1, y0, y1, z0, z1, width, px, py, pz);                       \
  }                                                                                             \
  void q4_ownrRemap##bits##kind(const T* const pSrc[], T* const pDst[], int srcStep,            \
                                int dstStep, const float* const pxMap[],                        \
                                const float* const pyMap[], const float* const pzMap[],         \
                                int mapStep, int x0, int y0, int z0, int x1, int y1, int z1,    \
                                int width, int height, int depth) {                             \
    remapDriver<T, q4_ownpr_Remap##bits##kind>(pSrc, pDst, srcStep, dstStep, pxMap, pyMap,      \
                                               pzMap, mapStep, x0, y0, z0, x1, y1, z1, width,   \
                                               height, depth);                                  \
  }
// The cubic instances stand in parentheses because the comma between their template arguments
// would otherwise split the macro argument.
#define ZVQR_REMAP_DEFINE_TYPE(bits, T)                       \
  ZVQR_REMAP_DEFINE(bits, T, N, remapNearest<T>)              \
  ZVQR_REMAP_DEFINE(bits, T, L, remapLinear<T>)               \
  ZVQR_REMAP_DEFINE(bits, T, C0, (remapCubic<T, tblC0>))      \
  ZVQR_REMAP_DEFINE(bits, T, C1, (remapCubic<T, tblC1>))      \
  ZVQR_REMAP_DEFINE(bits, T, C2, (remapCubic<T, tblC2>))      \
  ZVQR_REMAP_DEFINE(bits, T, C3, (remapCubic<T, tblC3>))
// Each line defines six kernels and six drivers, such as q4_ownrRemap8C2; the pasted names must
// match those declared and tabled in remap.h.
ZVQR_REMAP_DEFINE_TYPE(8, uint8_t)
ZVQR_REMAP_DEFINE_TYPE(16, uint16_t)
ZVQR_REMAP_DEFINE_TYPE(32, float)
