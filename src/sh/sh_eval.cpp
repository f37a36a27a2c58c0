// Evaluation of all bands 0 to L: the front end, the closed-form kernel and the recurrence
// kernel. Both kernels take eight directions at a time into per-value rows, transpose them into
// the output, and finish with a scalar loop of the same operations.
#include <algorithm>
#include <cstddef>

#include "sh/sh.h"
#include "sh/sh_direct.h"
#include "sh/sh_eval.h"
#include "sh/sh_layout.h"

namespace zvqr_sh {
namespace {

// Recurrence of one point (or eight) into Y, place l^2 + l + m; bands l - 1 and l - 2 are read
// back from Y. Single precision, in the association of the recurrence's definition.
template <class F>
ZVQR_SH_INLINE void recurrPoint(const float* pA, const float* pB, F x, F y, F z, F* Y, int L) {
  // Tables are read through loadTable because their addresses need not be float-aligned. Entry (l,
  // m) sits at l(l + 1)/2 + m, so pA[1] belongs to (1, 0) and pA[2] to (1, 1).
  Y[0] = F(loadTable(pA));
  if (L == 0) return;
  const F a11 = F(loadTable(pA + 2));
  Y[1] = y * a11;
  Y[2] = z * F(loadTable(pA + 1));
  Y[3] = x * a11;
  for (int l = 2; l <= L; ++l) {
    // Row l starts after the 1 + 2 + ... + l entries of the lower bands: for l = 3 at 6, covering
    // entries 6 to 9 for m = 0 to 3.
    const float* a = pA + l * (l + 1) / 2;
    const float* b = pB + l * (l + 1) / 2;
    F* cur = Y + l * l + l;                          // order 0 of band l
    const F* p1 = Y + (l - 1) * (l - 1) + (l - 1);   // order 0 of band l - 1
    const F* p2 = Y + (l - 2) * (l - 2) + (l - 2);   // order 0 of band l - 2
    // Orders l - 1 and -(l - 1) of the previous band act as real and imaginary parts; multiplying
    // them by x + iy raises the order to l.
    const F u = p1[l - 1], v = p1[-(l - 1)];
    const F all = F(loadTable(a + l));
    cur[l] = (x * u - y * v) * all;
    cur[-l] = (y * u + x * v) * all;
    // Band l - 2 has no order l - 1, so this step has no second term and reading p2 here would hit
    // another band's value.
    const F zl1 = z * F(loadTable(a + l - 1));
    cur[l - 1] = zl1 * u;
    cur[-(l - 1)] = zl1 * v;
    const F za0 = z * F(loadTable(a));
    const F b0 = F(loadTable(b));
    cur[0] = za0 * p1[0] + b0 * p2[0];
    // Order 0 is done above because m and -m are the same place there. For l = 2 this loop is
    // empty.
    for (int m = 1; m <= l - 2; ++m) {
      const F za = z * F(loadTable(a + m));
      const F bm = F(loadTable(b + m));
      cur[m] = za * p1[m] + bm * p2[m];
      cur[-m] = za * p1[-m] + bm * p2[-m];
    }
  }
}

// Batches of eight directions whose T(m) chains are advanced together.
constexpr int kDirectBlock = 4;

}  // namespace

void evalDirect(const float* x, const float* y, const float* z, int len, float* dst,
                ptrdiff_t stride, int L) {
  if (L == 0) {
    for (int i = 0; i < len; ++i) dst[i * stride] = kSHBand0;
    return;
  }
  const int n = (L + 1) * (L + 1);
  int i = 0;
  alignas(32) SHPoint<SHVec8> points[kDirectBlock];
  // 256 rows are the (15 + 1)^2 values of the highest band limit; a larger L would run past the
  // array, so callers must bound it.
  alignas(32) vf8 rows[256];
  while (i + 8 <= len) {
    // With len = 45 the passes take 4 batches, then 1, and leave 5 directions to the scalar loop.
    const int nb = std::min(kDirectBlock, (len - i) / 8);
    for (int b = 0; b < nb; ++b) {
      const int k = i + 8 * b;
      points[b] = shMakePoint<SHVec8>(vf8::load(x + k), vf8::load(y + k), vf8::load(z + k));
    }
    // Must precede shDirectBands, which reads T(m) up to L. For L below 3 it does nothing, as
    // shMakePoint already sets T(1) and T(2).
    shCompleteT(points, nb, L);
    for (int b = 0; b < nb; ++b, i += 8) {
      shDirectBands(points[b], SHVec8::Sink{rows}, L);
      storeTransposed8(rows, n, dst + i * stride, stride);
    }
  }
  for (; i < len; ++i) {
    SHPoint<SHScalar> v = shMakePoint<SHScalar>(x[i], y[i], z[i]);
    shCompleteT(&v, 1, L);
    shDirectBands(v, SHScalar::Sink{dst + i * stride}, L);
  }
}

void evalRecurr(const float* pA, const float* pB, const float* x, const float* y, const float* z,
                int len, float* dst, ptrdiff_t stride, int L) {
  const int n = (L + 1) * (L + 1);
  int i = 0;
  alignas(32) vf8 rows[256];
  for (; i + 8 <= len; i += 8) {
    recurrPoint(pA, pB, vf8::load(x + i), vf8::load(y + i), vf8::load(z + i), rows, L);
    storeTransposed8(rows, n, dst + i * stride, stride);
  }
  // Here the output itself serves as Y, so earlier bands are read back from dst.
  for (; i < len; ++i) recurrPoint(pA, pB, x[i], y[i], z[i], dst + i * stride, L);
}

void evalByState(const ZvqrSHContext* state, const float* x, const float* y, const float* z,
                 int len, float* dst, ptrdiff_t stride, int L) {
  const ZvqrSHContext s = readState(state);
  if (s.kind == zvqrSHDirect) {
    evalDirect(x, y, z, len, dst, stride, L);
  } else {
    // Offsets count bytes from the caller's state, not from the local copy s, which holds only the
    // record and no tables.
    const char* base = reinterpret_cast<const char*>(state);
    evalRecurr(reinterpret_cast<const float*>(base + s.offsetA),
               reinterpret_cast<const float*>(base + s.offsetB), x, y, z, len, dst, stride, L);
  }
}

}  // namespace zvqr_sh

using namespace zvqr_sh;

ZvqStatusCode q4_ownrSH15direct_32f(const float* x, const float* y, const float* z, int len,
                                    float* dst, unsigned int L) {
  // Compared while still unsigned, so a huge L cannot turn negative in the cast. This check comes
  // before the length check, so a bad band is reported even when len is 0.
  if (L > kMaxBand) return zvqStatusBadBandOrKind;
  if (len <= 0) return zvqStatusOk;
  const int band = static_cast<int>(L);
  evalDirect(x, y, z, len, dst, (band + 1) * (band + 1), band);
  return zvqStatusOk;
}

ZvqStatusCode q4_ownrSHrecurr_32f(const float* pA, const float* pB, const float* x,
                                  const float* y, const float* z, int len, float* dst,
                                  unsigned int L) {
  if (L > kMaxBand) return zvqStatusBadBandOrKind;
  if (len <= 0) return zvqStatusOk;
  const int band = static_cast<int>(L);
  evalRecurr(pA, pB, x, y, z, len, dst, (band + 1) * (band + 1), band);
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrSH_32f(const float* x, const float* y, const float* z, int len, float* dst,
                            unsigned int L, const ZvqrSHContext* state) {
  if (x == nullptr || y == nullptr || z == nullptr || dst == nullptr || state == nullptr)
    return zvqStatusNullPointer;
  if (len == 0) return zvqStatusBadSize;
  const ZvqrSHContext s = readState(state);
  // A smaller L than the state's is fine: table rows are ordered by band, so the lower bands form
  // a prefix. A negative len passes through here and ends as zvqStatusOk in the kernel's entry
  // point.
  if (L > s.L) return zvqStatusBadBandOrKind;
  if (s.kind == zvqrSHDirect) return q4_ownrSH15direct_32f(x, y, z, len, dst, L);
  if (s.kind == zvqrSHRecurr) {
    const char* base = reinterpret_cast<const char*>(state);
    return q4_ownrSHrecurr_32f(reinterpret_cast<const float*>(base + s.offsetA),
                               reinterpret_cast<const float*>(base + s.offsetB), x, y, z, len,
                               dst, L);
  }
  return zvqStatusBadBandOrKind;
}
