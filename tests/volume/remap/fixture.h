// Plane-pointer volumes, maps and a typed caller of the volume remap for the remap tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "guard.h"

#include "reference/volume_remap_ref.h"
#include "sentinel.h"
#include "volume/remap/remap.h"

namespace rm {

// A volume as separate planes with `pad` spare elements per row.
template <class T>
struct PVolume {
  int w = 0, h = 0, d = 0, stride = 0;
  std::vector<std::vector<T>> planes;
  std::vector<const T*> in;
  std::vector<T*> out;

  PVolume(int w_, int h_, int d_, T fill, int pad = 3) : w(w_), h(h_), d(d_), stride(w_ + pad) {
    planes.assign(size_t(d), std::vector<T>(size_t(stride) * h, fill));
    for (auto& p : planes) {
      in.push_back(p.data());
      out.push_back(p.data());
    }
  }
  T& at(int x, int y, int z) { return planes[size_t(z)][size_t(y) * stride + x]; }
  const T& at(int x, int y, int z) const { return planes[size_t(z)][size_t(y) * stride + x]; }
  // True when no element of the row padding differs from the sentinel.
  bool paddingIsSentinel() const {
    for (const auto& p : planes)
      for (int y = 0; y < h; ++y)
        for (int x = w; x < stride; ++x)
          if (!zt::isSentinel(p[size_t(y) * stride + x])) return false;
    return true;
  }
  int stepBytes() const { return stride * int(sizeof(T)); }
  ZvqrVolumeSize size() const { return {w, h, d}; }
  zref::Volume<T> dense() const {
    zref::Volume<T> v(w, h, d);
    for (int z = 0; z < d; ++z)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v.at(x, y, z) = at(x, y, z);
    return v;
  }
};

// A w x h x d source of dense planes, each against a guard page (after its last row or before
// its first), filled with small values.
template <class T>
struct GuardedPlanes {
  std::vector<std::unique_ptr<zt::Guarded<T>>> planes;
  std::vector<const T*> in;
  GuardedPlanes(int w, int h, int d, zt::Guard where) {
    for (int z = 0; z < d; ++z) {
      planes.push_back(std::make_unique<zt::Guarded<T>>(size_t(w) * h, where));
      for (int i = 0; i < w * h; ++i) (*planes.back())[size_t(i)] = T((i * 7 + z) % 50);
      in.push_back(planes.back()->data());
    }
  }
};

// The three coordinate maps of a destination volume.
struct Maps {
  PVolume<float> x, y, z;
  Maps(int w, int h, int d, int pad = 2) : x(w, h, d, 0, pad), y(w, h, d, 0, pad), z(w, h, d, 0, pad) {}
  void set(int i, int j, int k, float u, float v, float s) {
    x.at(i, j, k) = u, y.at(i, j, k) = v, z.at(i, j, k) = s;
  }
};

inline ZvqStatusCode callRemap(const uint8_t* const* s, ZvqrVolumeSize sv, int ss, ZvqrVolumeBox voi,
                               const float* const* mx, const float* const* my,
                               const float* const* mz, int ms, uint8_t* const* d, int ds,
                               ZvqrVolumeSize dv, int code) {
  return q4_zvqrRemap_8u_C1PV(s, sv, ss, voi, mx, my, mz, ms, d, ds, dv, code);
}
inline ZvqStatusCode callRemap(const uint16_t* const* s, ZvqrVolumeSize sv, int ss, ZvqrVolumeBox voi,
                               const float* const* mx, const float* const* my,
                               const float* const* mz, int ms, uint16_t* const* d, int ds,
                               ZvqrVolumeSize dv, int code) {
  return q4_zvqrRemap_16u_C1PV(s, sv, ss, voi, mx, my, mz, ms, d, ds, dv, code);
}
inline ZvqStatusCode callRemap(const float* const* s, ZvqrVolumeSize sv, int ss, ZvqrVolumeBox voi,
                               const float* const* mx, const float* const* my,
                               const float* const* mz, int ms, float* const* d, int ds,
                               ZvqrVolumeSize dv, int code) {
  return q4_zvqrRemap_32f_C1PV(s, sv, ss, voi, mx, my, mz, ms, d, ds, dv, code);
}

// Remaps src through maps into dst (sizes from the volumes).
template <class T>
ZvqStatusCode remap(const PVolume<T>& src, ZvqrVolumeBox voi, const Maps& m, PVolume<T>& dst,
                    int code) {
  return callRemap(src.in.data(), src.size(), src.stepBytes(), voi, m.x.in.data(), m.y.in.data(),
                   m.z.in.data(), m.x.stepBytes(), dst.out.data(), dst.stepBytes(), dst.size(),
                   code);
}

// Source values: the full range of the integer types (so cubic sums overshoot), or floats in
// [-100, 100].
template <class T>
void fillRandom(PVolume<T>& v, uint32_t seed) {
  std::mt19937 rng(seed);
  for (auto& p : v.planes)
    for (auto& e : p) {
      if constexpr (std::is_same_v<T, float>) e = float(int(rng() % 20001) - 10000) / 100.0f;
      else if constexpr (std::is_same_v<T, uint8_t>) e = T(rng() % 256);
      else e = T(rng() % 65536);
    }
}

// One argument check: how it spoils the arguments and the status it must give.
template <class Args>
struct CheckRule {
  const char* what;
  std::function<void(Args&)> apply;
  ZvqStatusCode status;
};

// Runs every rule with all the rules after it applied too, so that the rule itself must decide:
// run(args, status) makes the call and checks it.
template <class Args, class Run>
void runChecksInOrder(const std::vector<CheckRule<Args>>& rules, const Run& run) {
  for (size_t i = 0; i < rules.size(); ++i) {
    SCOPED_TRACE(rules[i].what);
    Args a;
    for (size_t k = rules.size(); k-- > i;) rules[k].apply(a);
    run(a, rules[i].status);
  }
}

template <class T>
inline T sentinel() {
  return zt::sentinelValue<T>();
}

}  // namespace rm
