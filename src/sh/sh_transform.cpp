// Forward transforms (samples times harmonics added into coefficient vectors) and inverse
// transforms (dot products of coefficient vectors with the harmonics). The harmonics are
// evaluated eight directions at a time into a stack work area of 256 floats per direction; the
// vector helpers then run one direction at a time, in direction order. Where an output overlaps
// the directions, the harmonics are evaluated one direction at a time, after the writes of the
// directions before it, as a direction-by-direction sequence does.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "sh/sh.h"
#include "sh/sh_eval.h"
#include "sh/sh_layout.h"
#include "vector/zvqs.h"

namespace {

using zvqr_sh::kMaxBand;

// 16-byte alignment (here 32) of every direction's values gives the dot product its aligned
// summation structure.
constexpr size_t kWorkAlign = 32;
constexpr int kWorkFloats = (kMaxBand + 1) * (kMaxBand + 1);
constexpr int kBatch = 8;   // directions evaluated together

// The harmonics of directions i .. i + count - 1, direction i + d at work[d].
struct WorkArea {
  alignas(kWorkAlign) float v[kBatch][kWorkFloats];
};

// Tests after the pointer tests. Ok with proceed == false means a negative length: nothing to do.
struct Checked {
  ZvqStatusCode status;
  bool proceed;
};

Checked checkCall(int len, unsigned int L, const ZvqrSHContext* state) {
  if (len == 0) return {zvqStatusBadSize, false};
  const ZvqrSHContext s = zvqr_sh::readState(state);
  if (L > s.L || L > kMaxBand) return {zvqStatusBadBandOrKind, false};
  // A state not made by the initialisation would leave the work area unwritten.
  if (s.kind != zvqrSHDirect && s.kind != zvqrSHRecurr) return {zvqStatusBadBandOrKind, false};
  return {zvqStatusOk, len > 0};
}

int valueCount(unsigned int L) { return static_cast<int>((L + 1) * (L + 1)); }

// A run of floats that a call writes.
struct Span {
  const float* p;
  ptrdiff_t n;
};

bool overlaps(Span a, Span b) {
  const uintptr_t a0 = reinterpret_cast<uintptr_t>(a.p), b0 = reinterpret_cast<uintptr_t>(b.p);
  return a0 < b0 + sizeof(float) * b.n && b0 < a0 + sizeof(float) * a.n;
}

// Directions evaluated together: 1 when a written run overlaps a direction array, since a
// direction may then read what the directions before it wrote.
int batchFor(const float* x, const float* y, const float* z, int len,
             std::initializer_list<Span> written) {
  for (const Span& w : written)
    for (const float* d : {x, y, z})
      if (overlaps(w, {d, len})) return 1;
  return kBatch;
}

// Runs body(i, values) for every direction in index order, values holding its harmonics.
template <class Body>
void forEachDirection(const float* x, const float* y, const float* z, int len, unsigned int L,
                      const ZvqrSHContext* state, int batch, Body body) {
  WorkArea work;
  for (int i0 = 0; i0 < len; i0 += batch) {
    const int count = len - i0 < batch ? len - i0 : batch;
    zvqr_sh::evalByState(state, x + i0, y + i0, z + i0, count, work.v[0], kWorkFloats,
                         static_cast<int>(L));
    for (int d = 0; d < count; ++d) body(i0 + d, work.v[d]);
  }
}

}  // namespace

ZvqStatusCode q4_zvqrSHTFwd_32f_C1I(const float* x, const float* y, const float* z,
                                    const float* samples, int len, float* coeffs, unsigned int L,
                                    const ZvqrSHContext* state) {
  if (!x || !y || !z || !samples || !coeffs || !state) return zvqStatusNullPointer;
  const Checked c = checkCall(len, L, state);
  if (!c.proceed) return c.status;
  const int n = valueCount(L);
  const int batch = batchFor(x, y, z, len, {{coeffs, n}});
  forEachDirection(x, y, z, len, L, state, batch, [&](int i, float* values) {
    q4_zvqsMulC_32f_I(samples[i], values, n);
    q4_zvqsAdd_32f_I(values, coeffs, n);
  });
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrSHTFwd_32f_C3P3I(const float* x, const float* y, const float* z,
                                      const float* samples, int len, float* const coeffs[3],
                                      unsigned int L, const ZvqrSHContext* state) {
  if (!x || !y || !z || !samples || !coeffs || !state) return zvqStatusNullPointer;
  if (!coeffs[0] || !coeffs[1] || !coeffs[2]) return zvqStatusNullPointer;
  const Checked c = checkCall(len, L, state);
  if (!c.proceed) return c.status;
  const int n = valueCount(L);
  alignas(kWorkAlign) float product[kWorkFloats];
  const int batch = batchFor(x, y, z, len, {{coeffs[0], n}, {coeffs[1], n}, {coeffs[2], n}});
  forEachDirection(x, y, z, len, L, state, batch, [&](int i, const float* values) {
    for (int j = 0; j < 3; ++j) {
      q4_zvqsMulC_32f(values, samples[3 * static_cast<ptrdiff_t>(i) + j], product, n);
      q4_zvqsAdd_32f_I(product, coeffs[j], n);
    }
  });
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrSHTFwd_32f_P3I(const float* x, const float* y, const float* z,
                                    const float* const samples[3], int len,
                                    float* const coeffs[3], unsigned int L,
                                    const ZvqrSHContext* state) {
  if (!x || !y || !z || !samples || !coeffs || !state) return zvqStatusNullPointer;
  if (!samples[0] || !samples[1] || !samples[2]) return zvqStatusNullPointer;
  if (!coeffs[0] || !coeffs[1] || !coeffs[2]) return zvqStatusNullPointer;
  const Checked c = checkCall(len, L, state);
  if (!c.proceed) return c.status;
  const int n = valueCount(L);
  alignas(kWorkAlign) float product[kWorkFloats];
  const int batch = batchFor(x, y, z, len, {{coeffs[0], n}, {coeffs[1], n}, {coeffs[2], n}});
  forEachDirection(x, y, z, len, L, state, batch, [&](int i, const float* values) {
    for (int j = 0; j < 3; ++j) {
      q4_zvqsMulC_32f(values, samples[j][i], product, n);
      q4_zvqsAdd_32f_I(product, coeffs[j], n);
    }
  });
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrSHTInv_32f_C1(const float* coeffs, unsigned int L, const float* x,
                                   const float* y, const float* z, float* results, int len,
                                   const ZvqrSHContext* state) {
  if (!coeffs || !x || !y || !z || !results || !state) return zvqStatusNullPointer;
  const Checked c = checkCall(len, L, state);
  if (!c.proceed) return c.status;
  const int n = valueCount(L);
  const int batch = batchFor(x, y, z, len, {{results, len}});
  forEachDirection(x, y, z, len, L, state, batch, [&](int i, const float* values) {
    q4_zvqsDotProd_32f(values, coeffs, n, results + i);
  });
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrSHTInv_32f_P3C3(const float* const coeffs[3], unsigned int L,
                                     const float* x, const float* y, const float* z,
                                     float* results, int len, const ZvqrSHContext* state) {
  if (!coeffs || !x || !y || !z || !results || !state) return zvqStatusNullPointer;
  if (!coeffs[0] || !coeffs[1] || !coeffs[2]) return zvqStatusNullPointer;
  const Checked c = checkCall(len, L, state);
  if (!c.proceed) return c.status;
  const int n = valueCount(L);
  const int batch = batchFor(x, y, z, len, {{results, 3 * static_cast<ptrdiff_t>(len)}});
  forEachDirection(x, y, z, len, L, state, batch, [&](int i, const float* values) {
    float* out = results + 3 * static_cast<ptrdiff_t>(i);
    for (int j = 0; j < 3; ++j) q4_zvqsDotProd_32f(values, coeffs[j], n, out + j);
  });
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrSHTInv_32f_P3(const float* const coeffs[3], unsigned int L, const float* x,
                                   const float* y, const float* z, float* const results[3],
                                   int len, const ZvqrSHContext* state) {
  if (!coeffs || !x || !y || !z || !results || !state) return zvqStatusNullPointer;
  if (!coeffs[0] || !coeffs[1] || !coeffs[2]) return zvqStatusNullPointer;
  if (!results[0] || !results[1] || !results[2]) return zvqStatusNullPointer;
  const Checked c = checkCall(len, L, state);
  if (!c.proceed) return c.status;
  const int n = valueCount(L);
  const int batch =
      batchFor(x, y, z, len, {{results[0], len}, {results[1], len}, {results[2], len}});
  forEachDirection(x, y, z, len, L, state, batch, [&](int i, const float* values) {
    for (int j = 0; j < 3; ++j) q4_zvqsDotProd_32f(values, coeffs[j], n, results[j] + i);
  });
  return zvqStatusOk;
}
