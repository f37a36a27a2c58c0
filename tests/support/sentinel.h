// Output arrays surrounded by sentinel margins, to show which elements a call wrote.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

namespace zt {

// A byte pattern that is no plausible result for any element type (a NaN as float or double).
inline constexpr unsigned char kSentinelByte = 0xA5;

template <class T>
inline T sentinelValue() {
  T v;
  std::memset(&v, kSentinelByte, sizeof v);
  return v;
}

template <class T>
inline bool isSentinel(const T& v) {
  const T s = sentinelValue<T>();
  return std::memcmp(&v, &s, sizeof v) == 0;
}

// n elements with `margin` sentinel elements before and after; the data starts 64-byte aligned
// relative to the allocation when margin*sizeof(T) is a multiple of 64.
template <class T>
class SentinelBuffer {
 public:
  explicit SentinelBuffer(size_t n, size_t margin = 16) : n_(n), margin_(margin), buf_(n + 2 * margin) {
    for (auto& v : buf_) v = sentinelValue<T>();
  }
  T* data() { return buf_.data() + margin_; }
  const T* data() const { return buf_.data() + margin_; }
  size_t size() const { return n_; }
  T& operator[](size_t i) { return data()[i]; }
  // True when every margin element still holds the sentinel.
  bool marginsIntact() const {
    for (size_t i = 0; i < margin_; ++i)
      if (!isSentinel(buf_[i]) || !isSentinel(buf_[margin_ + n_ + i])) return false;
    return true;
  }

 private:
  size_t n_, margin_;
  std::vector<T> buf_;
};

}  // namespace zt
