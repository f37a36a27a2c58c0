// Volumes for the filter tests: source planes that cover exactly the support of a call (each
// plane against a guard page) and destination planes with sentinels around and after each row.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "core_hooks.h"
#include "guard.h"
#include "reference/volume_filter_ref.h"
#include "sentinel.h"
#include "volume/filter/filter.h"
#include "zvqr.h"

namespace filter_test {

// Value of the source elements outside the support (row padding and the rows, planes or
// columns kept only so that coordinate 0 lies in the allocation).
constexpr int16_t kPoison = 31321;

struct Shape {
  int W, H, D;
  int kW, kH, kD;
  ZvqrAnchor anchor;
};

// Source planes over planes, rows and columns of the support (plus coordinate 0). With
// Guard::After the last support sample of each plane is followed by an inaccessible page, with
// Guard::Before the first one follows it.
class Source {
 public:
  Source(const Shape& s, zt::Guard guard, int pad = 3) {
    sx0_ = std::min<long>(long(s.anchor.x) - s.kW + 1, 0);
    sy0_ = std::min<long>(long(s.anchor.y) - s.kH + 1, 0);
    sz0_ = std::min<long>(long(s.anchor.z) - s.kD + 1, 0);
    supX0_ = long(s.anchor.x) - s.kW + 1, supX1_ = long(s.W) - 1 + s.anchor.x;
    supY0_ = long(s.anchor.y) - s.kH + 1, supY1_ = long(s.H) - 1 + s.anchor.y;
    supZ0_ = long(s.anchor.z) - s.kD + 1, supZ1_ = long(s.D) - 1 + s.anchor.z;
    const long x1 = std::max<long>(supX1_, 0), y1 = std::max<long>(supY1_, 0);
    const long z1 = std::max<long>(supZ1_, 0);
    width_ = x1 - sx0_ + 1;
    rows_ = y1 - sy0_ + 1;
    step_ = width_ + pad;
    const size_t n = size_t((rows_ - 1) * step_ + width_);
    for (long z = sz0_; z <= z1; ++z) {
      store_.push_back(std::make_unique<zt::Guarded<int16_t>>(n, guard));
      std::fill(store_.back()->begin(), store_.back()->end(), kPoison);
      ptrs_.push_back(store_.back()->data() + (-sy0_) * step_ + (-sx0_));
    }
  }

  const int16_t* const* planes() const { return ptrs_.data() - sz0_; }
  int stepBytes() const { return int(step_ * 2); }
  ptrdiff_t step() const { return step_; }
  int16_t& at(long x, long y, long z) { return const_cast<int16_t*>(planes()[z])[y * step_ + x]; }

  // Sets every support sample to f(x, y, z).
  template <class F>
  void fill(F f) {
    for (long z = supZ0_; z <= supZ1_; ++z)
      for (long y = supY0_; y <= supY1_; ++y)
        for (long x = supX0_; x <= supX1_; ++x) at(x, y, z) = static_cast<int16_t>(f(x, y, z));
  }
  void fillRandom(std::mt19937& rng, int lo = -32768, int hi = 32767) {
    std::uniform_int_distribution<int> d(lo, hi);
    fill([&](long, long, long) { return d(rng); });
  }

 private:
  long sx0_, sy0_, sz0_, supX0_, supX1_, supY0_, supY1_, supZ0_, supZ1_;
  long width_, rows_, step_;
  std::vector<std::unique_ptr<zt::Guarded<int16_t>>> store_;
  std::vector<const int16_t*> ptrs_;
};

// Destination planes of W x H samples, row step W + margin, with sentinels before and after
// each plane and after each row.
class Dest {
 public:
  Dest(int W, int H, int D, int margin = 5) : W_(W), H_(H), step_(W + margin) {
    for (int z = 0; z < D; ++z) {
      store_.push_back(std::make_unique<zt::SentinelBuffer<int16_t>>(size_t(H) * step_, 16));
      ptrs_.push_back(store_.back()->data());
    }
  }
  int16_t* const* planes() const { return ptrs_.data(); }
  int stepBytes() const { return step_ * 2; }
  int16_t at(int x, int y, int z) const { return ptrs_[z][long(y) * step_ + x]; }

  // Every element outside the W x H samples of each plane still holds the sentinel.
  bool onlySamplesWritten() const {
    for (size_t z = 0; z < store_.size(); ++z) {
      if (!store_[z]->marginsIntact()) return false;
      for (int y = 0; y < H_; ++y)
        for (int x = W_; x < step_; ++x)
          if (!zt::isSentinel(ptrs_[z][long(y) * step_ + x])) return false;
    }
    return true;
  }
  bool untouched() const {
    for (size_t z = 0; z < store_.size(); ++z)
      for (long i = 0; i < long(H_) * step_; ++i)
        if (!zt::isSentinel(ptrs_[z][i])) return false;
    return onlySamplesWritten();
  }
  std::vector<int16_t> samples() const {
    std::vector<int16_t> v;
    for (size_t z = 0; z < store_.size(); ++z)
      for (int y = 0; y < H_; ++y)
        for (int x = 0; x < W_; ++x) v.push_back(ptrs_[z][long(y) * step_ + x]);
    return v;
  }

 private:
  int W_, H_, step_;
  std::vector<std::unique_ptr<zt::SentinelBuffer<int16_t>>> store_;
  std::vector<int16_t*> ptrs_;
};

inline ref_filter::Args refArgs(const Shape& s, const Source& src, const std::vector<int>& k,
                                int divisor) {
  return {src.planes(), src.step(), s.W, s.H, s.D, k.data(), s.kW, s.kH, s.kD,
          s.anchor.x, s.anchor.y, s.anchor.z, divisor};
}

inline ZvqrVolumeSize vs(int w, int h, int d) { return {w, h, d}; }

// Runs one call under `threads` over a buffer of exactly the size function's result, against a
// guard page; checks that only destination samples were written.
inline std::vector<int16_t> runFilter(int threads, const Shape& s, const Source& src,
                                      const std::vector<int>& k, int divisor) {
  zt::ScopedThreads scoped(threads);
  int size = 0;
  EXPECT_EQ(q4_zvqrFilterGetBufSize(vs(s.W, s.H, s.D), vs(s.kW, s.kH, s.kD), 1, &size),
            zvqStatusOk);
  zt::Guarded<uint8_t> buf(size);
  Dest dst(s.W, s.H, s.D);
  EXPECT_EQ(q4_zvqrFilter_16s_C1PV(src.planes(), src.stepBytes(), dst.planes(), dst.stepBytes(),
                                   vs(s.W, s.H, s.D), k.data(), vs(s.kW, s.kH, s.kD), s.anchor,
                                   divisor, buf.data()),
            zvqStatusOk);
  EXPECT_TRUE(dst.onlySamplesWritten());
  return dst.samples();
}

// Index of the first differing sample, or -1.
inline long firstMismatch(const std::vector<int16_t>& want, const std::vector<int16_t>& got) {
  if (want.size() != got.size()) return 0;
  for (size_t i = 0; i < want.size(); ++i)
    if (want[i] != got[i]) return long(i);
  return -1;
}

}  // namespace filter_test
