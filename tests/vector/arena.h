// Byte arenas for the vector tests: a payload at a chosen offset from a 64-byte boundary, with
// sentinel bytes on both sides, and a deterministic byte pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/sentinel.h"

namespace zt {

class Arena {
 public:
  static constexpr size_t kMargin = 128;

  // n payload bytes starting `offset` (0..63) bytes past a 64-byte boundary; all bytes sentinel.
  Arena(size_t n, size_t offset) : n_(n), lead_(kMargin + offset) {
    total_ = (kMargin + 64 + n + kMargin + 63) / 64 * 64;
    base_ = static_cast<uint8_t*>(std::aligned_alloc(64, total_));
    std::memset(base_, kSentinelByte, total_);
  }
  // Moves the payload to another offset (0..63) and makes every byte sentinel again.
  void reset(size_t offset) {
    lead_ = kMargin + offset;
    std::memset(base_, kSentinelByte, total_);
  }
  ~Arena() { std::free(base_); }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  uint8_t* data() const { return base_ + lead_; }
  size_t size() const { return n_; }

  // True when no byte outside the payload has changed.
  bool marginsIntact() const { return untouched(base_, lead_) && untouched(data() + n_, total_ - lead_ - n_); }
  // Index of the first payload byte that differs from `ref`, or -1.
  ptrdiff_t firstMismatch(const uint8_t* ref) const {
    if (std::memcmp(data(), ref, n_) == 0) return -1;
    for (size_t i = 0; i < n_; ++i)
      if (data()[i] != ref[i]) return static_cast<ptrdiff_t>(i);
    return -1;
  }

 private:
  static bool untouched(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (p[i] != kSentinelByte) return false;
    return true;
  }
  size_t n_, lead_, total_;
  uint8_t* base_;
};

// A byte pattern with period 251 (prime, so it never lines up with a power-of-two block) that
// starts at `seed`.
inline void fillPattern(uint8_t* p, size_t n, unsigned seed) {
  const size_t first = n < 251 ? n : 251;
  for (size_t i = 0; i < first; ++i) p[i] = static_cast<uint8_t>((i + seed) % 251);
  for (size_t done = first; done < n;) {  // repeat whole periods, doubling each time
    const size_t step = done < n - done ? done : n - done;
    std::memcpy(p + done, p, step);
    done += step;
  }
}

}  // namespace zt
