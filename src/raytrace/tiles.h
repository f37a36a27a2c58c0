// The tiling of the 4-wide paths: a block whose width and height are multiples of 4 is cut into
// 4 x 4 tiles, visited row of tiles by row of tiles from the top, each row from the left. The
// rays of a tile (numbered row * 4 + column) are grouped by the octant of their directions: a
// tile whose rays all share one octant is traced as two 4 x 2 packets (tile rows 0-1, 2-3),
// any other as masked 4 x 1 packets, one per octant and tile row, octants in ascending order.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace zvqr::rt::pkt {

// The entry test of the 4-wide paths: width and height multiples of 4 (0 and negative multiples
// included) and every array 16-byte aligned.
inline bool fourWide(int width, int height, std::initializer_list<const void*> arrays) {
  if ((width & 3) + (height & 3) != 0) return false;
  for (const void* p : arrays)
    if ((reinterpret_cast<uintptr_t>(p) & 15) != 0) return false;
  return true;
}

// Calls tile(first) with the element index of the first ray of every 4 x 4 tile, in visiting
// order. Nothing for an empty block.
template <class F>
inline void forEachTile(int width, int height, F&& tile) {
  for (ptrdiff_t y = 0; y < height; y += 4)
    for (ptrdiff_t x = 0; x < width; x += 4) tile(y * width + x);
}

// Octant codes of a tile's 16 rays, one byte each: bit a set when direction component a is
// negative (-0.0 and NaN leave it clear). Rows are 16-byte aligned.
class TileCodes {
 public:
  TileCodes(const float* const dir[3], ptrdiff_t first, ptrdiff_t pitch) {
    __m128i row[4];
    const __m128 zero = _mm_setzero_ps();
    for (int r = 0; r < 4; ++r) {
      const ptrdiff_t p = first + r * pitch;
      __m128i c = _mm_setzero_si128();
      for (int a = 0; a < 3; ++a) {
        const __m128i neg = _mm_castps_si128(_mm_cmplt_ps(_mm_load_ps(dir[a] + p), zero));
        c = _mm_or_si128(c, _mm_and_si128(neg, _mm_set1_epi32(1 << a)));
      }
      row[r] = c;
    }
    codes_ = _mm_packus_epi16(_mm_packs_epi32(row[0], row[1]), _mm_packs_epi32(row[2], row[3]));
  }
  // The rays with code k, bit row * 4 + column.
  unsigned raysOf(int k) const {
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(codes_, _mm_set1_epi8(char(k)))));
  }
  int code(int ray) const {
    alignas(16) uint8_t b[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(b), codes_);
    return b[ray];
  }

 private:
  __m128i codes_;
};

// Groups the tile's rays in `live` (bit row * 4 + column) into packets: pair(row, code) for the
// two 4 x 2 packets of a tile whose 16 rays are all live with one code, otherwise
// row(row, code, lanes) for each code in ascending order and each tile row holding live rays of
// that code, `lanes` their columns as bits.
template <class Pair, class Row>
inline void groupTile(const TileCodes& codes, unsigned live, Pair&& pair, Row&& row) {
  if (live == 0xffffu) {
    const int k = codes.code(0);
    if (codes.raysOf(k) == 0xffffu) {
      pair(0, k);
      pair(2, k);
      return;
    }
  }
  for (int k = 0; k < 8; ++k) {
    const unsigned rays = codes.raysOf(k) & live;
    if (rays == 0) continue;
    for (int r = 0; r < 4; ++r) {
      const unsigned lanes = (rays >> (4 * r)) & 0xfu;
      if (lanes != 0) row(r, k, lanes);
    }
  }
}

// No ray of the tile (first ray at dist, rows `pitch` apart) has a maximum distance above 0; NaN
// is not above 0.
inline bool tileOutOfReach(const float* dist, ptrdiff_t pitch) {
  __m128 any = _mm_setzero_ps();
  for (int r = 0; r < 4; ++r)
    any = _mm_or_ps(any, _mm_cmpgt_ps(_mm_load_ps(dist + r * pitch), _mm_setzero_ps()));
  return _mm_testz_ps(any, any);
}

// A 4 x 1 lane mask: all bits set in lane c when bit c of `lanes` is set.
inline __m128 laneMask(unsigned lanes) {
  const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
  return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int(lanes)), bit), bit));
}

}  // namespace zvqr::rt::pkt
