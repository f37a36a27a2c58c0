// Scene preparation: bounding box, triangle intersection records and triangle normals.
#include <immintrin.h>
#include <omp.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "raytrace/raytrace.h"
#include "zvqcore.h"

namespace {

constexpr float kBoxPadScale = std::bit_cast<float>(0x38d1b717u);  // 1e-4
constexpr double kDblEps = DBL_EPSILON;

// Vertex v of the mesh; 64-bit offsets so that large vertex arrays index correctly.
inline const float* vertex(const float* pVertices, int v) {
  return pVertices + static_cast<ptrdiff_t>(v) * 3;
}

struct Vec3d {
  double x, y, z;
};

inline Vec3d loadVertex(const float* pVertices, int v) {
  const float* p = vertex(pVertices, v);
  return {p[0], p[1], p[2]};
}

// N = (A - C) x (B - C) in double, with a = A - C and b = B - C returned too.
inline Vec3d triangleNormal(const Vec3d& A, const Vec3d& B, const Vec3d& C, Vec3d& a, Vec3d& b) {
  a = {A.x - C.x, A.y - C.y, A.z - C.z};
  b = {B.x - C.x, B.y - C.y, B.z - C.z};
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double comp(const Vec3d& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Unit normal of one triangle into out[0..2]; the zero vector below the length threshold.
inline void unitNormal(const float* pVertices, const int* tri, float* out) {
  Vec3d a, b;
  const Vec3d n = triangleNormal(loadVertex(pVertices, tri[0]), loadVertex(pVertices, tri[1]),
                                 loadVertex(pVertices, tri[2]), a, b);
  const double q = (n.x * n.x + n.y * n.y) + n.z * n.z;
  if (q < kDblEps) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  const double len = std::sqrt(q);
  out[0] = float(n.x / len);
  out[1] = float(n.y / len);
  out[2] = float(n.z / len);
}

// One coordinate plane of four vertices, gathered as doubles.
inline __m256d gatherCoord(const float* base, __m256i offsets) {
  return _mm256_cvtps_pd(_mm256_i64gather_ps(base, offsets, 4));
}

// Unit normals of the four triangles tri[0..15] into out[0..11]; the same arithmetic as
// unitNormal, four lanes at a time.
inline void unitNormal4(const float* pVertices, const int* tri, float* out) {
  const __m256i three = _mm256_set1_epi64x(3);
  auto offsets = [&](int corner) {
    const __m128i idx = _mm_setr_epi32(tri[corner], tri[4 + corner], tri[8 + corner], tri[12 + corner]);
    return _mm256_mul_epi32(_mm256_cvtepi32_epi64(idx), three);
  };
  const __m256i oa = offsets(0), ob = offsets(1), oc = offsets(2);
  __m256d a[3], b[3];
  for (int c = 0; c < 3; ++c) {
    const __m256d cc = gatherCoord(pVertices + c, oc);
    a[c] = _mm256_sub_pd(gatherCoord(pVertices + c, oa), cc);
    b[c] = _mm256_sub_pd(gatherCoord(pVertices + c, ob), cc);
  }
  const __m256d nx = _mm256_sub_pd(_mm256_mul_pd(a[1], b[2]), _mm256_mul_pd(a[2], b[1]));
  const __m256d ny = _mm256_sub_pd(_mm256_mul_pd(a[2], b[0]), _mm256_mul_pd(a[0], b[2]));
  const __m256d nz = _mm256_sub_pd(_mm256_mul_pd(a[0], b[1]), _mm256_mul_pd(a[1], b[0]));
  const __m256d q = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(nx, nx), _mm256_mul_pd(ny, ny)),
                                  _mm256_mul_pd(nz, nz));
  // Lanes with q < eps get the zero vector; a NaN q compares false and divides through.
  const __m256d keep = _mm256_cmp_pd(q, _mm256_set1_pd(kDblEps), _CMP_NLT_UQ);
  const __m256d len = _mm256_sqrt_pd(q);
  alignas(16) float r[3][4];
  _mm_store_ps(r[0], _mm256_cvtpd_ps(_mm256_and_pd(_mm256_div_pd(nx, len), keep)));
  _mm_store_ps(r[1], _mm256_cvtpd_ps(_mm256_and_pd(_mm256_div_pd(ny, len), keep)));
  _mm_store_ps(r[2], _mm256_cvtpd_ps(_mm256_and_pd(_mm256_div_pd(nz, len), keep)));
  for (int l = 0; l < 4; ++l) {
    out[3 * l + 0] = r[0][l];
    out[3 * l + 1] = r[1][l];
    out[3 * l + 2] = r[2][l];
  }
}

// Scalar min/max update: a NaN coordinate compares false and changes nothing.
inline void lower(float& m, float x) {
  if (x < m) m = x;
}
inline void raise(float& m, float x) {
  if (x > m) m = x;
}

}  // namespace

ZvqStatusCode q4_zvqrSetBoundBox_32f(const float* pVertices, int len, ZvqrBoundBox_32f* pBox) {
  if (pVertices == nullptr) return zvqStatusNullPointer;

  float mn[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float mx[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  ptrdiff_t v = 0;
  const ptrdiff_t n = len > 0 ? len : 0;
  if (n >= 8) {
    // Eight vertices are three vectors; lane j of vector r holds axis (8r + j) mod 3.
    // min_ps/max_ps return the accumulator for a NaN coordinate, as the scalar rule does.
    __m256 lo[3], hi[3];
    for (int r = 0; r < 3; ++r) {
      lo[r] = _mm256_set1_ps(FLT_MAX);
      hi[r] = _mm256_set1_ps(-FLT_MAX);
    }
    for (; v + 8 <= n; v += 8) {
      const float* p = pVertices + v * 3;
      for (int r = 0; r < 3; ++r) {
        const __m256 x = _mm256_loadu_ps(p + 8 * r);
        lo[r] = _mm256_min_ps(x, lo[r]);
        hi[r] = _mm256_max_ps(x, hi[r]);
      }
    }
    alignas(32) float l[3][8], h[3][8];
    for (int r = 0; r < 3; ++r) {
      _mm256_store_ps(l[r], lo[r]);
      _mm256_store_ps(h[r], hi[r]);
    }
    for (int r = 0; r < 3; ++r)
      for (int j = 0; j < 8; ++j) {
        lower(mn[(8 * r + j) % 3], l[r][j]);
        raise(mx[(8 * r + j) % 3], h[r][j]);
      }
  }
  for (; v < n; ++v) {
    const float* p = pVertices + v * 3;
    for (int a = 0; a < 3; ++a) {
      lower(mn[a], p[a]);
      raise(mx[a], p[a]);
    }
  }

  float big = FLT_MIN;
  for (int a = 0; a < 3; ++a) {
    raise(big, std::fabs(mn[a]));
    raise(big, std::fabs(mx[a]));
  }
  const float pad = kBoxPadScale * big;
  *pBox = {mn[0] - pad, mn[1] - pad, mn[2] - pad, mx[0] + pad, mx[1] + pad, mx[2] + pad};
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrTriangleAccelGetSize(int* pSize) {
  if (pSize == nullptr) return zvqStatusNullPointer;
  *pSize = static_cast<int>(sizeof(ZvqrTriangleRecord));
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrTriangleAccelInit(ZvqrTriangleRecord* pRecords, const float* pVertices,
                                       const int* pTriangles, int cnt) {
  // Axes (u, v) and sign s of each dominant axis k.
  static constexpr int kU[3] = {1, 0, 0};
  static constexpr int kV[3] = {2, 2, 1};
  static constexpr double kS[3] = {1.0, -1.0, 1.0};

  for (ptrdiff_t i = 0; i < cnt; ++i) {
    const int* tri = pTriangles + i * 4;
    const Vec3d C = loadVertex(pVertices, tri[2]);
    Vec3d a, b;
    const Vec3d N = triangleNormal(loadVertex(pVertices, tri[0]), loadVertex(pVertices, tri[1]), C, a, b);

    // A tie or a NaN keeps the lower axis.
    int k = std::fabs(N.y) > std::fabs(N.x) ? 1 : 0;
    if (std::fabs(N.z) > std::fabs(comp(N, k))) k = 2;
    const int u = kU[k], v = kV[k];
    const double Nk = comp(N, k);

    ZvqrTriangleRecord& R = pRecords[i];
    if (Nk == 0.0) {
      std::memset(&R, 0, sizeof R);
      continue;
    }
    const double r = 1.0 / Nk;
    const double Nu = comp(N, u), Nv = comp(N, v);
    uint32_t flags = uint32_t(k * 16 + u * 4 + v);
    if (std::fabs(Nu) < kDblEps && std::fabs(Nv) < kDblEps) {
      flags |= 0x80000000u;
      R.nU = R.nV = 0.0f;
    } else {
      R.nU = float(r * Nu);
      R.nV = float(r * Nv);
    }
    R.flags = flags;
    R.cK = float(comp(C, k));
    R.cU = float(comp(C, u));
    R.cV = float(comp(C, v));
    const double rs = r * kS[k];
    R.bU = float(rs * comp(b, u));
    R.bV = float(rs * comp(b, v));
    R.aU = float(rs * comp(a, u));
    R.aV = float(rs * comp(a, v));
  }
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrTriangleNormal_32f(const float* pVertices, const int* pTriangles,
                                        float* pTriNormals, int cnt) {
  if (pVertices == nullptr) return zvqStatusNullPointer;
  if (pTriangles == nullptr) return zvqStatusNullPointer;
  if (pTriNormals == nullptr) return zvqStatusNullPointer;

  const int total = cnt > 0 ? cnt : 0;
#pragma omp parallel num_threads(ownGetNumThreads())
  {
    // One contiguous share per thread, as the static schedule without a chunk size gives:
    // the first total % team threads take one triangle more.
    const int team = omp_get_num_threads(), id = omp_get_thread_num();
    const int per = total / team, rem = total % team;
    const ptrdiff_t begin = static_cast<ptrdiff_t>(id) * per + (id < rem ? id : rem);
    const ptrdiff_t end = begin + per + (id < rem ? 1 : 0);
    ptrdiff_t i = begin;
    for (; i + 4 <= end; i += 4) unitNormal4(pVertices, pTriangles + i * 4, pTriNormals + i * 3);
    for (; i < end; ++i) unitNormal(pVertices, pTriangles + i * 4, pTriNormals + i * 3);
  }
  return zvqStatusOk;
}
