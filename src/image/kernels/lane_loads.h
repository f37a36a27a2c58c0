// Per-lane loads for the eight-point blocks of the image kernels.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace ownpi::simd {

// Lane loads instead of gathers (gathers are slow on processors with the gather-sampling fix).
// Offsets of masked lanes become 0, so those lanes read the image's first elements.
struct LaneOffsets {
  alignas(32) int32_t o[8];
  LaneOffsets(__m256i off, __m256 mask) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(o),
                       _mm256_and_si256(off, _mm256_castps_si256(mask)));
  }
};

// The 32-bit words at base + o[l] + add.
inline __m256i loadWords(const char* base, const LaneOffsets& lo, int add) {
  auto w = [&](int l) {
    int32_t v;
    std::memcpy(&v, base + lo.o[l] + add, 4);
    return v;
  };
  return _mm256_setr_epi32(w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7));
}

}  // namespace ownpi::simd
