// The cubic and Catmull-Rom row kernels of the kernel registry, with what each one computes; the
// two 32f cubic kernels appear once per layout, bound to its stride and channel count.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "image/kernels/cubic.h"
#include "image/kernels/frame.h"
#include "image/kernels/kernels.h"
#include "image/kernels/registry.h"
#include "reference/image_cubic_ref.h"

namespace zt_img {

enum class Ty { u8, u16, s16, f32, f64 };

// A pixel takes stride elements, of which channels are compared with the reference. AC4 is the
// layout where they differ: 4 elements apart, 3 compared. Planar layouts have stride 1 and one
// plane per channel.
struct Layout {
  std::string name;
  int stride, channels;
  bool planar;
};

// A name that matches none of the tests falls through to the four-plane layout, so a new layout
// needs its own line here.
inline Layout layoutNamed(const std::string& n) {
  if (n == "C1") return {n, 1, 1, false};
  if (n == "C3") return {n, 3, 3, false};
  if (n == "C4") return {n, 4, 4, false};
  if (n == "AC4") return {n, 4, 3, false};
  if (n == "P3") return {n, 1, 3, true};
  return {n, 1, 4, true};
}

inline Ty typeNamed(const std::string& t) {
  if (t == "8u") return Ty::u8;
  if (t == "16u") return Ty::u16;
  if (t == "16s") return Ty::s16;
  if (t == "32f") return Ty::f32;
  return Ty::f64;
}

struct Entry {
  std::string name;
  zref::CubicKind kind;
  bool smooth;
  Ty ty;
  Layout layout;
  // Type-erased so that float and double kernels share one table. callRow casts it back before the
  // call; its T must agree with ty.
  void (*fn)();  // ownpi_RemapRowKernelT<coordinate type>
};

// The 32f cubic kernels bound to one layout, with the twelve-word signature.
template <class L>
void cubic32fAs(const void* src, int srcStep, void* dst, const float* xm, const float* ym, int width,
                int x0, int y0, int x1, int y1, int xLast, int yLast) {
  // Typed pointers make the compiler check both signatures, which the casts in registry() would
  // not do.
  constexpr ownpi_RemapRowKernelPacked_32f packed = &q4_ownpi_dInterVectorClip_C_32f_C;
  constexpr ownpi_RemapRowKernelPlanar_32f planar = &q4_ownpi_dInterVectorClip_C_32f_P;
  // The branch not taken is never instantiated, so a packed L needs no planes member.
  if constexpr (L::planar)
    planar(src, srcStep, dst, xm, ym, width, x0, y0, x1, y1, xLast, yLast, L::planes);
  else
    packed(src, srcStep, dst, xm, ym, width, x0, y0, x1, y1, xLast, yLast, L::stride, L::channels);
}

inline const std::vector<Entry>& registry() {
  // Built once, on the first call, and const afterwards, so references handed out by entry() stay
  // valid.
  static const std::vector<Entry> table = [] {
    std::vector<Entry> t;
    for (const zt::KernelEntry& k : zt::kernelRegistry()) {
      if (k.sig != zt::KernelSig::Row || (k.kind != "C" && k.kind != "CR")) continue;
      const Ty ty = typeNamed(k.type);
      const bool smooth = k.stem == "dInterVectorClipS";
      zref::CubicKind kind = zref::CubicKind::CatmullRom;
      // Only 8u without smoothing gets the Q14 reference; 8u from dInterVectorClipS gets plain
      // Lagrange, and kind CR keeps CatmullRom for any type.
      if (k.kind == "C")
        kind = ty == Ty::u8 && !smooth ? zref::CubicKind::LagrangeQ14 : zref::CubicKind::Lagrange;
      t.push_back({k.name, kind, smooth, ty, layoutNamed(k.layout), k.fn});
    }
    // The layout is appended because several entries share one kernel name, and entry() stops at
    // the first match: "q4_ownpi_dInterVectorClip_C_32f_C AC4".
    auto add32f = [&t](const char* fn, const char* lay, void (*f)()) {
      t.push_back({std::string(fn) + " " + lay, zref::CubicKind::LagrangeCoef, false, Ty::f32,
                   layoutNamed(lay), f});
    };
    using F = void (*)();
    add32f("q4_ownpi_dInterVectorClip_C_32f_C", "C1", reinterpret_cast<F>(&cubic32fAs<ownpi::C1>));
    add32f("q4_ownpi_dInterVectorClip_C_32f_C", "C3", reinterpret_cast<F>(&cubic32fAs<ownpi::C3>));
    add32f("q4_ownpi_dInterVectorClip_C_32f_C", "C4", reinterpret_cast<F>(&cubic32fAs<ownpi::C4>));
    add32f("q4_ownpi_dInterVectorClip_C_32f_C", "AC4",
           reinterpret_cast<F>(&cubic32fAs<ownpi::AC4>));
    add32f("q4_ownpi_dInterVectorClip_C_32f_P", "P3", reinterpret_cast<F>(&cubic32fAs<ownpi::P3>));
    add32f("q4_ownpi_dInterVectorClip_C_32f_P", "P4", reinterpret_cast<F>(&cubic32fAs<ownpi::P4>));
    return t;
  }();
  return table;
}

// An unknown name yields a value-initialised entry with a null fn, which must not reach callRow.
inline const Entry& entry(const std::string& name) {
  for (const Entry& e : registry())
    if (e.name == name) return e;
  static const Entry none{};
  return none;
}

template <class T>
void callRow(const Entry& e, const void* src, int srcStep, void* dst, const ownpi::CoordOf<T>* xm,
             const ownpi::CoordOf<T>* ym, int width, int x0, int y0, int x1, int y1, int xLast,
             int yLast) {
  reinterpret_cast<ownpi_RemapRowKernelT<ownpi::CoordOf<T>>>(e.fn)(src, srcStep, dst, xm, ym, width,
                                                                   x0, y0, x1, y1, xLast, yLast);
}

}  // namespace zt_img
