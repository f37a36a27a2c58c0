// The remap front ends by table row, as the tests call them.
#pragma once

#include <string>
#include <vector>

#include "image/remap/remap.h"
#include "zvqr.h"

namespace zt_remap {

// Keeps 30 front ends, five element types by six layouts, in one table under a common function
// pointer type, so that tests can loop over them. callFront turns an entry's pointer back into its
// real signature and makes the call. It picks the planar or packed form from the layout, but takes
// the element type from T without checking it, so the caller must choose T to match the entry's
// type string.
struct FrontRow {
  std::string type, layout;
  void (*fn)();  // the front end, cast back by type and layout
};

// Stringizes and pastes the same two tokens, so name and function cannot drift apart: ZT_FRONT(8u,
// C1) gives "8u", "C1" and q4_zvqiRemap_8u_C1R.
#define ZT_FRONT(type, layout) {#type, #layout, reinterpret_cast<void (*)()>(&q4_zvqiRemap_##type##_##layout##R)}
inline const std::vector<FrontRow>& frontRows() {
  // Built once, on the first call, and then shared, so references to its entries stay valid.
  static const std::vector<FrontRow> rows = {
      ZT_FRONT(8u, C1),   ZT_FRONT(8u, C3),   ZT_FRONT(8u, AC4),  ZT_FRONT(8u, P3),
      ZT_FRONT(32f, C1),  ZT_FRONT(32f, C3),  ZT_FRONT(32f, AC4), ZT_FRONT(32f, P3),
      ZT_FRONT(8u, C4),   ZT_FRONT(8u, P4),   ZT_FRONT(32f, C4),  ZT_FRONT(32f, P4),
      ZT_FRONT(16u, C1),  ZT_FRONT(16u, C3),  ZT_FRONT(16u, AC4), ZT_FRONT(16u, P3),
      ZT_FRONT(16u, C4),  ZT_FRONT(16u, P4),  ZT_FRONT(64f, C1),  ZT_FRONT(64f, C3),
      ZT_FRONT(64f, AC4), ZT_FRONT(64f, P3),  ZT_FRONT(64f, C4),  ZT_FRONT(64f, P4),
      ZT_FRONT(16s, C1),  ZT_FRONT(16s, C3),  ZT_FRONT(16s, AC4), ZT_FRONT(16s, P3),
      ZT_FRONT(16s, C4),  ZT_FRONT(16s, P4)};
  return rows;
}
#undef ZT_FRONT

// Calls a front end with untyped source and destination words (origin or plane array).
template <class T>
ZvqStatusCode callFront(const FrontRow& row, const void* src, ZvqiImageSize size, int srcStep,
                        ZvqiImageRect roi, const ownpi::CoordOf<T>* xm, int xStep,
                        const ownpi::CoordOf<T>* ym, int yStep, void* dst, int dstStep,
                        ZvqiImageSize dstSize, int interpolation) {
  using C = ownpi::CoordOf<T>;
  // P3 and P4 take arrays of plane pointers; the C and AC layouts take a pointer to the pixels.
  // The same untyped src and dst words are read either way, so they must fit the layout.
  if (row.layout[0] == 'P') {
    using F = ZvqStatusCode (*)(const T* const*, ZvqiImageSize, int, ZvqiImageRect, const C*, int,
                                const C*, int, T* const*, int, ZvqiImageSize, int);
    return reinterpret_cast<F>(row.fn)(static_cast<const T* const*>(src), size, srcStep, roi, xm,
                                       xStep, ym, yStep, static_cast<T* const*>(dst), dstStep,
                                       dstSize, interpolation);
  }
  using F = ZvqStatusCode (*)(const T*, ZvqiImageSize, int, ZvqiImageRect, const C*, int, const C*,
                              int, T*, int, ZvqiImageSize, int);
  return reinterpret_cast<F>(row.fn)(static_cast<const T*>(src), size, srcStep, roi, xm, xStep, ym,
                                     yStep, static_cast<T*>(dst), dstStep, dstSize, interpolation);
}

}  // namespace zt_remap
