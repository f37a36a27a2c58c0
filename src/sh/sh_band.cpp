// One band of the closed forms at a list of directions, without a state. The band's code is
// chosen once per call; it is the band code of the evaluation of bands 0 to L, so the values
// are bit-identical to that band there.
#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "sh/sh.h"
#include "sh/sh_direct.h"
#include "sh/sh_layout.h"

namespace zvqr_sh {
namespace {

// Band l at len > 0 directions, 2l + 1 values per direction.
template <int l>
void bandKernel(const float* x, const float* y, const float* z, int len, float* dst) {
  constexpr int n = 2 * l + 1;
  if constexpr (l == 0) {
    // The constant, whatever the direction: the direction is not read.
    for (int i = 0; i < len; ++i) dst[i] = kSHBand0;
  } else {
    constexpr int kBlock = 4;   // batches whose T(m) chains advance together
    int i = 0;
    alignas(32) SHPoint<SHVec8> points[kBlock];
    alignas(32) vf8 rows[n];
    while (i + 8 <= len) {
      const int nb = std::min(kBlock, (len - i) / 8);
      for (int b = 0; b < nb; ++b) {
        const int k = i + 8 * b;
        points[b] = shMakePoint<SHVec8>(vf8::load(x + k), vf8::load(y + k), vf8::load(z + k));
      }
      shCompleteT(points, nb, l);
      for (int b = 0; b < nb; ++b, i += 8) {
        shBand<l, SHVec8>(points[b], SHVec8::Sink{rows});
        storeTransposed8(rows, n, dst + static_cast<ptrdiff_t>(i) * n, n);
      }
    }
    for (; i < len; ++i) {
      SHPoint<SHScalar> v = shMakePoint<SHScalar>(x[i], y[i], z[i]);
      shCompleteT(&v, 1, l);
      shBand<l, SHScalar>(v, SHScalar::Sink{dst + static_cast<ptrdiff_t>(i) * n});
    }
  }
}

using BandKernel = void (*)(const float*, const float*, const float*, int, float*);

template <int... l>
constexpr auto makeBandKernels(std::integer_sequence<int, l...>) {
  return std::array<BandKernel, sizeof...(l)>{&bandKernel<l>...};
}

constexpr auto kBandKernels = makeBandKernels(std::make_integer_sequence<int, kMaxBand + 1>{});

}  // namespace
}  // namespace zvqr_sh

ZvqStatusCode q4_zvqrSHBand_32f(const float* x, const float* y, const float* z, int len,
                                float* dst, unsigned int L) {
  if (x == nullptr || y == nullptr || z == nullptr || dst == nullptr) return zvqStatusNullPointer;
  if (L > zvqr_sh::kMaxBand) return zvqStatusBadBandOrKind;
  if (len == 0) return zvqStatusBadSize;
  if (len < 0) return zvqStatusOk;
  zvqr_sh::kBandKernels[L](x, y, z, len, dst);
  return zvqStatusOk;
}
