// Decoding a fuzz input into arguments, and caller memory that sits against inaccessible pages.
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "guard.h"

namespace fz {

// A broken invariant: report it and abort, so that libFuzzer keeps the input as a reproducer.
[[noreturn]] inline void fail(const char* what, const char* name) {
  std::fprintf(stderr, "fuzz invariant broken in %s: %s\n", name, what);
  std::abort();
}
#define FZ_REQUIRE(cond, name)                  \
  do {                                          \
    if (!(cond)) ::fz::fail(#cond, name);       \
  } while (0)

// The bytes of one input, read front to back; zeros once they run out.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : d_(data), n_(size) {}
  uint8_t byte() { return i_ < n_ ? d_[i_++] : 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | byte();
    return v;
  }
  bool coin() { return byte() & 1; }
  int below(int n) { return n > 0 ? int(byte() % unsigned(n)) : 0; }
  bool rarely() { return below(16) == 15; }  // never once the input has run out

  // An array length: mostly 0 to `most`, sometimes negative or INT_MIN.
  int length(int most) {
    switch (below(10)) {
      case 0: return 0;
      case 1: return -1 - below(4);
      case 2: return INT_MIN;
      case 3: return 4 * below(most / 4 + 1);  // whole vector groups
      default: return below(most + 1);
    }
  }
  // Any int: small, at the limits, negative, or one whose products pass 2^31 and 2^63.
  int anyInt() {
    switch (below(10)) {
      case 0: return below(9) - 2;
      case 1: return INT_MIN;
      case 2: return INT_MAX;
      case 3: return -1 - int(u32() & 0xffff);
      case 4: return 46341 + below(64);          // a square past 2^31
      case 5: return 1 << (16 + below(15));
      case 6: return int(u32());
      case 7: return 2097152 + below(64);        // a cube past 2^63
      default: return below(40);
    }
  }
  // A small extent, or now and then an extreme one.
  int extent(int most) { return rarely() ? anyInt() : below(most + 1); }
  float anyFloat() {
    switch (below(14)) {
      case 0: return std::numeric_limits<float>::quiet_NaN();
      case 1: return -std::numeric_limits<float>::quiet_NaN();
      case 2: return std::numeric_limits<float>::infinity();
      case 3: return -std::numeric_limits<float>::infinity();
      case 4: return 0.0f;
      case 5: return -0.0f;
      case 6: return FLT_MIN / 8;  // subnormal
      case 7: return FLT_MAX;
      case 8: return -FLT_MAX;
      case 9: {
        const uint32_t b = u32();
        float f;
        std::memcpy(&f, &b, 4);
        return f;
      }
      default: return float(int(byte()) - 128) / 16.0f;
    }
  }
  double anyDouble() {
    static constexpr double kPicks[] = {0.3, 1.3, 1.1, 0.5, 1, 2, 2.5, 0.25, 3, 0.7, -1, 0, -0.0,
                                        1e-300, 1e300, 1e12};
    switch (below(8)) {
      case 0: return std::numeric_limits<double>::quiet_NaN();
      case 1: return coin() ? std::numeric_limits<double>::infinity()
                            : -std::numeric_limits<double>::infinity();
      case 2: return double(int(byte()) - 128) / 32.0;
      default: return kPicks[below(int(std::size(kPicks)))];
    }
  }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t i_ = 0;
};

// xorshift32: element values from one seed of the input, so that inputs stay short.
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed | 1u) {}
  uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }

 private:
  uint32_t s_;
};

// Memory of one call: every array ends at an inaccessible page (or starts right after one, a
// few elements in, which also misaligns it). Outputs keep a copy of their first contents, so
// that a call can be checked to have written nothing.
class Arena {
 public:
  explicit Arena(Input& in) : in_(in) {}

  template <class T>
  T* raw(size_t n) {
    const bool before = in_.below(4) == 0;
    const size_t offset = before ? sizeof(T) * size_t(in_.below(4)) : 0;
    pages_.push_back(std::make_unique<zt::GuardPage>(n * sizeof(T), before ? zt::Guard::Before
                                                                           : zt::Guard::After,
                                                     offset));
    return static_cast<T*>(pages_.back()->data());
  }
  // n floats: small values, random bits, small values with special ones among them, or one
  // special value throughout.
  float* floats(size_t n) {
    float* p = raw<float>(n);
    Rng r(in_.u32());
    const int mode = in_.below(4);
    const float one = in_.anyFloat();
    for (size_t i = 0; i < n; ++i) {
      const uint32_t v = r.next();
      switch (mode) {
        case 0: p[i] = float(int(v % 2001) - 1000) / 250.0f; break;
        case 1: std::memcpy(&p[i], &v, 4); break;
        case 2: p[i] = v % 7 == 0 ? special(v) : float(int(v % 2001) - 1000) / 250.0f; break;
        default: p[i] = one; break;
      }
    }
    return p;
  }
  // n ints in [lo, hi], or mask words (any sign) when lo > hi.
  int* ints(size_t n, int lo = 1, int hi = 0) {
    int* p = raw<int>(n);
    Rng r(in_.u32());
    const int mode = in_.below(3);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t v = r.next();
      if (lo <= hi)
        p[i] = int(int64_t(lo) + int64_t(v % uint64_t(int64_t(hi) - lo + 1)));
      else
        p[i] = mode == 0 ? int(v & 0x7fffffff) : mode == 1 ? int(v | 0x80000000u) : int(v);
    }
    return p;
  }
  template <class T>
  T* values(size_t n) {
    T* p = raw<T>(n);
    Rng r(in_.u32());
    for (size_t i = 0; i < n; ++i) {
      const uint32_t v = r.next();
      std::memcpy(&p[i], &v, sizeof(T));
    }
    return p;
  }
  // Registers memory the call may write, with its contents now.
  template <class T>
  T* output(T* p, size_t n) {
    outs_.push_back({p, n * sizeof(T), std::vector<uint8_t>(reinterpret_cast<uint8_t*>(p),
                                                            reinterpret_cast<uint8_t*>(p + n))});
    return p;
  }
  float* outFloats(size_t n) { return output(floats(n), n); }
  // Three planes of n floats.
  struct Planes {
    float* p[3];
    const float* const* c() const { return const_cast<const float* const*>(p); }
  };
  Planes planesIn(size_t n) { return {{floats(n), floats(n), floats(n)}}; }
  Planes planesOut(size_t n) { return {{outFloats(n), outFloats(n), outFloats(n)}}; }

  bool outputsUnchanged() const {
    for (const Out& o : outs_)
      if (o.bytes && std::memcmp(o.p, o.before.data(), o.bytes) != 0) return false;
    return true;
  }
  Input& in() { return in_; }
  // p, or now and then null.
  template <class P>
  P orNull(P p) {
    return in_.rarely() ? nullptr : p;
  }

 private:
  static float special(uint32_t v) {
    static constexpr float kSpecial[] = {std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(), 0.0f, -0.0f,
                                         FLT_MIN / 8, FLT_MAX};
    return kSpecial[(v >> 8) % std::size(kSpecial)];
  }
  struct Out {
    void* p;
    size_t bytes;
    std::vector<uint8_t> before;
  };
  Input& in_;
  std::vector<std::unique_ptr<zt::GuardPage>> pages_;
  std::vector<Out> outs_;
};

// Elements of an array of `len`: none for a length of 0 or less.
inline size_t elems(int len) { return len > 0 ? size_t(len) : 0; }

}  // namespace fz
