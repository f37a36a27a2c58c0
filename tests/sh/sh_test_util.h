// Shared fixtures of the SH tests: states in caller buffers, direction sets.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "zvqr.h"
#include "sh/sh.h"

namespace sht {

// A state built by the library in a buffer of exactly the reported size, starting `offset` bytes
// after a 64-byte boundary.
class State {
 public:
  State(unsigned L, int kind, size_t offset = 0) {
    int size = 0;
    status_ = q4_zvqrSHGetSize_32f(L, kind, &size);
    if (status_ != zvqStatusOk) size = 16;
    mem_.assign(size + offset + 64, 0);
    base_ = mem_.data() + ((64 - reinterpret_cast<uintptr_t>(mem_.data()) % 64) % 64) + offset;
    size_ = size;
    if (status_ == zvqStatusOk) status_ = q4_zvqrSHInit_32f(get(), L, kind);
  }
  ZvqrSHContext* get() { return reinterpret_cast<ZvqrSHContext*>(base_); }
  unsigned char* bytes() { return base_; }
  int size() const { return size_; }
  ZvqStatusCode status() const { return status_; }
  // Rewrites the kind field, as a caller's stray write would.
  void setKind(int kind) { std::memcpy(base_ + 4, &kind, sizeof kind); }

 private:
  std::vector<unsigned char> mem_;
  unsigned char* base_ = nullptr;
  int size_ = 0;
  ZvqStatusCode status_ = zvqStatusOk;
};

struct Directions {
  std::vector<float> x, y, z;
  int size() const { return static_cast<int>(x.size()); }
  void add(float a, float b, float c) {
    x.push_back(a);
    y.push_back(b);
    z.push_back(c);
  }
};

// Unit vectors (normalised in float) drawn uniformly on the sphere.
inline Directions randomUnit(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> g;
  Directions d;
  while (d.size() < n) {
    const float a = g(rng), b = g(rng), c = g(rng);
    const float r = std::sqrt(a * a + b * b + c * c);
    if (r > 1e-3f) d.add(a / r, b / r, c / r);
  }
  return d;
}

// Axes, poles, directions just off the poles, the equator and random unit vectors.
inline Directions unitSet(int nRandom, unsigned seed) {
  Directions d;
  for (int s = -1; s <= 1; s += 2) {
    d.add(float(s), 0, 0);
    d.add(0, float(s), 0);
    d.add(0, 0, float(s));
  }
  for (int e = 4; e <= 20; e += 4) {
    const float t = std::ldexp(1.0f, -e);
    const float zc = std::sqrt(1 - 2 * t * t);
    d.add(t, -t, zc);
    d.add(-t, t, -zc);
  }
  for (int k = 0; k < 8; ++k) {
    const float a = 0.785398163f * k;
    d.add(std::cos(a), std::sin(a), 0);
  }
  const Directions r = randomUnit(nRandom, seed);
  for (int i = 0; i < r.size(); ++i) d.add(r.x[i], r.y[i], r.z[i]);
  return d;
}

inline int valueCount(int L) { return (L + 1) * (L + 1); }

}  // namespace sht
