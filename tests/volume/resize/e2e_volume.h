// Volumes in the memory forms the resize accepts (one block with any row and plane step, or
// plane pointers in any order), and one call for all six resize forms.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "guard.h"
#include "sentinel.h"
#include "volume/resize/resize.h"
#include "zvqr.h"

namespace rz {

// How a volume lies in memory.
enum class Form {
  V,          // one block, rows and planes in increasing order
  VNegPlane,  // one block, planes stored last first (negative plane step)
  VNegRow,    // one block, rows stored last first (negative row step)
  VZeroPlane, // one block with plane step 0 (every plane is plane 0)
  VRowPlane,  // one block with the plane step equal to the row step (planes overlap)
  PV,         // plane pointers, planes stored in reverse order in one allocation
  PVNegRow,   // plane pointers as PV, rows stored last first
};

inline const char* formName(Form f) {
  switch (f) {
    case Form::V: return "V";
    case Form::VNegPlane: return "VNegPlane";
    case Form::VNegRow: return "VNegRow";
    case Form::VZeroPlane: return "VZeroPlane";
    case Form::VRowPlane: return "VRowPlane";
    case Form::PV: return "PV";
    case Form::PVNegRow: return "PVNegRow";
  }
  return "?";
}

inline bool isPV(Form f) { return f == Form::PV || f == Form::PVNegRow; }

// A volume of w x h x d elements with `pad` extra elements per row, every byte of the block
// first set to the sentinel pattern.
template <class T>
class Mem {
 public:
  Mem(int w, int h, int d, Form form, int pad = 3) : w_(w), h_(h), d_(d), form_(form) {
    rowElems_ = ptrdiff_t(w) + pad;
    const ptrdiff_t planeElems = rowElems_ * h + 5;
    const ptrdiff_t blockElems = form == Form::VZeroPlane  ? planeElems
                                 : form == Form::VRowPlane ? planeElems + rowElems_ * d
                                                           : planeElems * d;
    block_.assign(size_t(blockElems + 16), zt::sentinelValue<T>());
    T* base = block_.data() + 8;
    const bool negRow = form == Form::VNegRow || form == Form::PVNegRow;
    rowStep_ = negRow ? -rowElems_ : rowElems_;
    const ptrdiff_t rowOrigin = negRow ? rowElems_ * (h - 1) : 0;
    for (int z = 0; z < d; ++z) {
      ptrdiff_t p = 0;
      switch (form) {
        case Form::V:
        case Form::VNegRow: p = planeElems * z; break;
        case Form::VNegPlane:
        case Form::PV:
        case Form::PVNegRow: p = planeElems * (d - 1 - z); break;
        case Form::VZeroPlane: p = 0; break;
        case Form::VRowPlane: p = rowElems_ * z; break;
      }
      planes_.push_back(base + p + rowOrigin);
    }
    planeStep_ = d > 1 ? planes_[1] - planes_[0] : planeElems;
    if (form == Form::VZeroPlane) planeStep_ = 0;
    if (form == Form::VRowPlane) planeStep_ = rowElems_;
  }

  T& at(int x, int y, int z) { return planes_[z][ptrdiff_t(y) * rowStep_ + x]; }
  const T& at(int x, int y, int z) const { return planes_[z][ptrdiff_t(y) * rowStep_ + x]; }
  T* origin() { return planes_[0]; }
  T* const* planes() { return planes_.data(); }
  int rowBytes() const { return int(rowStep_ * ptrdiff_t(sizeof(T))); }
  int planeBytes() const { return int(planeStep_ * ptrdiff_t(sizeof(T))); }
  Form form() const { return form_; }
  int w() const { return w_; }
  int h() const { return h_; }
  int d() const { return d_; }
  const std::vector<T>& block() const { return block_; }
  std::vector<T>& block() { return block_; }

 private:
  int w_, h_, d_;
  Form form_;
  ptrdiff_t rowElems_, rowStep_, planeStep_;
  std::vector<T> block_;
  std::vector<T*> planes_;
};

struct Params {
  ZvqrVolumeBox srcVoi;
  ZvqrVolumeBox dstVoi;
  double factor[3];
  double shift[3];
  int interpolation;
};

template <class T>
struct Fns;
template <>
struct Fns<uint8_t> {
  static constexpr auto v = &q4_zvqrResize_8u_C1V;
  static constexpr auto pv = &q4_zvqrResize_8u_C1PV;
};
template <>
struct Fns<uint16_t> {
  static constexpr auto v = &q4_zvqrResize_16u_C1V;
  static constexpr auto pv = &q4_zvqrResize_16u_C1PV;
};
template <>
struct Fns<float> {
  static constexpr auto v = &q4_zvqrResize_32f_C1V;
  static constexpr auto pv = &q4_zvqrResize_32f_C1PV;
};

// Calls the C1V or C1PV form of T (by the forms of the two volumes, which must agree).
// `negExtra` bytes are added to every negative step.
template <class T>
ZvqStatusCode resize(Mem<T>& src, ZvqrVolumeSize srcVolume, Mem<T>& dst, const Params& p,
                     uint8_t* buffer, int negExtra = 0) {
  auto step = [negExtra](int bytes) { return bytes < 0 ? bytes + negExtra : bytes; };
  if (isPV(src.form()))
    return Fns<T>::pv(src.planes(), srcVolume, step(src.rowBytes()), p.srcVoi, dst.planes(),
                      step(dst.rowBytes()), p.dstVoi, p.factor[0], p.factor[1], p.factor[2],
                      p.shift[0], p.shift[1], p.shift[2], p.interpolation, buffer);
  return Fns<T>::v(src.origin(), srcVolume, step(src.rowBytes()), step(src.planeBytes()),
                   p.srcVoi, dst.origin(), step(dst.rowBytes()), step(dst.planeBytes()), p.dstVoi,
                   p.factor[0], p.factor[1], p.factor[2], p.shift[0], p.shift[1], p.shift[2],
                   p.interpolation, buffer);
}

inline ZvqrVolumeSize sizeOf(int w, int h, int d) { return ZvqrVolumeSize{w, h, d}; }

// Source values: a pattern that differs between neighbours along every axis.
template <class T>
T pattern(int x, int y, int z, uint32_t seed) {
  uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(z) * 83492791u ^ seed;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  v ^= v >> 15;
  if constexpr (std::is_same_v<T, float>)
    return float(int(v % 20001) - 10000) * 0.0137f;
  else {
    const T t = T(v % (uint32_t(std::numeric_limits<T>::max()) + 1u));
    return zt::isSentinel(t) ? T(t - 1) : t;  // keep the sentinel pattern out of the data
  }
}

template <class T>
void fillPattern(Mem<T>& m, uint32_t seed) {
  for (int z = 0; z < m.d(); ++z)
    for (int y = 0; y < m.h(); ++y)
      for (int x = 0; x < m.w(); ++x) m.at(x, y, z) = pattern<T>(x, y, z, seed);
}

// The work buffer of a call, exactly the reported size, ending at an inaccessible page.
class WorkBuffer {
 public:
  WorkBuffer(const Params& p) {
    int size = 0;
    EXPECT_EQ(zvqStatusOk,
              q4_zvqrResizeGetBufSize(p.srcVoi, p.dstVoi, 1, p.interpolation, &size));
    page_ = std::make_unique<zt::GuardPage>(size_t(size > 0 ? size : 1), zt::Guard::After);
    std::memset(page_->data(), 0x5a, page_->size());
  }
  uint8_t* data() { return static_cast<uint8_t*>(page_->data()); }

 private:
  std::unique_ptr<zt::GuardPage> page_;
};

// Runs the resize of `src` (already filled) into a fresh destination of the same form, of the
// size that holds dstVoi, with a work buffer of exactly the reported size against a guard page.
// Every element of the destination box must satisfy check(x, y, z, value) and every other
// element must keep its sentinel. Returns the status of the call.
template <class T, class Check>
ZvqStatusCode runAndCheck(Mem<T>& src, ZvqrVolumeSize srcVolume, Form dstForm, const Params& p,
                          const ZvqrVolumeBox& expectBox, Check check) {
  const ZvqrVolumeBox& v = p.dstVoi;
  Mem<T> dst(v.x + v.width, v.y + v.height, v.z + v.depth, dstForm, 2);
  WorkBuffer buf(p);
  const ZvqStatusCode st = resize(src, srcVolume, dst, p, buf.data());
  if (st != zvqStatusOk) return st;
  // Every element of the block outside the box (row padding and the room between planes
  // included) keeps its sentinel.
  std::vector<bool> inBox(dst.block().size(), false);
  int bad = 0;
  for (int z = expectBox.z; z < expectBox.z + expectBox.depth; ++z)
    for (int y = expectBox.y; y < expectBox.y + expectBox.height; ++y)
      for (int x = expectBox.x; x < expectBox.x + expectBox.width; ++x) {
        const T& e = dst.at(x, y, z);
        inBox[size_t(&e - dst.block().data())] = true;
        if (!check(x, y, z, e) && ++bad <= 5)
          ADD_FAILURE() << "wrong value at (" << x << ", " << y << ", " << z << "): " << double(e);
      }
  for (size_t k = 0; k < inBox.size(); ++k)
    if (!inBox[k] && !zt::isSentinel(dst.block()[k]) && ++bad <= 5)
      ADD_FAILURE() << "written outside the box at element " << k;
  return st;
}

}  // namespace rz
