// The 2D image remap: front ends, their two kernel tables, the row drivers, the nearest-neighbour
// whole-region kernels and the Lanczos-3 remap of 64f images.
#pragma once

#include <type_traits>

#include "image/kernels/frame.h"
#include "image/kernels/kernels.h"
#include "image/remap/remap_list.h"
#include "zvqr.h"

// ---- front ends -------------------------------------------------------------------------------

// Parameters of a front end: the source and destination of planar layouts are plane arrays.
#define OWNPI_REMAP_SRC_C1(T) const T* pSrc
#define OWNPI_REMAP_SRC_C3(T) const T* pSrc
#define OWNPI_REMAP_SRC_C4(T) const T* pSrc
#define OWNPI_REMAP_SRC_AC4(T) const T* pSrc
#define OWNPI_REMAP_SRC_P3(T) const T* const pSrc[3]
#define OWNPI_REMAP_SRC_P4(T) const T* const pSrc[4]
#define OWNPI_REMAP_DST_C1(T) T* pDst
#define OWNPI_REMAP_DST_C3(T) T* pDst
#define OWNPI_REMAP_DST_C4(T) T* pDst
#define OWNPI_REMAP_DST_AC4(T) T* pDst
#define OWNPI_REMAP_DST_P3(T) T* const pDst[3]
#define OWNPI_REMAP_DST_P4(T) T* const pDst[4]
#define OWNPI_REMAP_FRONT_PARAMS(type, layout)                                                \
  OWNPI_REMAP_SRC_##layout(ownpi::Elem_##type), ZvqiImageSize srcSize, int srcStep,            \
      ZvqiImageRect srcRoi, const ownpi_coord_##type* pxMap, int xMapStep,                     \
      const ownpi_coord_##type* pyMap, int yMapStep, OWNPI_REMAP_DST_##layout(ownpi::Elem_##type), \
      int dstStep, ZvqiImageSize dstRoiSize, int interpolation

#define OWNPI_DECLARE_REMAP_FRONT(type, size, layout) \
  ZvqStatusCode q4_zvqiRemap_##type##_##layout##R(OWNPI_REMAP_FRONT_PARAMS(type, layout));
OWNPI_REMAP_ROWS(OWNPI_DECLARE_REMAP_FRONT)

// ---- tables -----------------------------------------------------------------------------------

// One slot: a whole-region entry with float maps, or with double maps in the 64f rows.
struct ownpi_RemapEntry {
  ownpi_RemapKernel f32 = nullptr;
  ownpi_RemapKernel_64f f64 = nullptr;

  constexpr ownpi_RemapEntry() = default;
  constexpr ownpi_RemapEntry(ownpi_RemapKernel k) : f32(k) {}
  constexpr ownpi_RemapEntry(ownpi_RemapKernel_64f k) : f64(k) {}
  template <class Coord>
  constexpr ownpi_RemapKernelT<Coord> get() const {
    if constexpr (std::is_same_v<Coord, double>)
      return f64;
    else
      return f32;
  }
};

inline constexpr int kRemapRows = 30, kRemapKinds = 5;

// Rows by type and layout (kRemapRow_8u_C1 ...), in table order.
enum ownpi_RemapRow : int {
#define OWNPI_REMAP_ROW_ENUM(type, size, layout) kRemapRow_##type##_##layout,
  OWNPI_REMAP_ROWS(OWNPI_REMAP_ROW_ENUM)
#undef OWNPI_REMAP_ROW_ENUM
};

// Columns: nearest, linear, cubic, Catmull-Rom, Lanczos-3. Plain and smooth-edge entries.
extern const ownpi_RemapEntry ownpi_RemapFunc[kRemapRows][kRemapKinds];
extern const ownpi_RemapEntry ownpi_RemapSFunc[kRemapRows][kRemapKinds];

namespace ownpi {
// A map row `step` bytes on.
template <class C>
inline const C* advanced(const C* p, int step) {
  return reinterpret_cast<const C*>(reinterpret_cast<const char*>(p) + ptrdiff_t(step));
}
}  // namespace ownpi

// ---- drivers and whole-region kernels (ownpi_RemapKernel) -----------------------------------

OWNPI_REMAP_DRIVERS(OWNPI_DECLARE_WHOLE)
OWNPI_REMAP_DRIVERS_C32F(OWNPI_DECLARE_WHOLE)
OWNPI_REMAP_NN(OWNPI_DECLARE_WHOLE)
OWNPI_REMAP_L3_64F(OWNPI_DECLARE_WHOLE)
