// Buffers that sit right against an inaccessible page, so that any read or write past the end
// (or before the start) of the data faults at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zt {

enum class Guard { After, Before };

class GuardPage {
 public:
  // bytes of usable memory; with Guard::After the data ends exactly at the protected page, with
  // Guard::Before it starts `offset` bytes after the protected page.
  explicit GuardPage(size_t bytes, Guard where = Guard::After, size_t offset = 0);
  ~GuardPage();
  GuardPage(const GuardPage&) = delete;
  GuardPage& operator=(const GuardPage&) = delete;

  void* data() const { return data_; }
  size_t size() const { return bytes_; }

 private:
  void* map_ = nullptr;
  size_t mapBytes_ = 0;
  void* data_ = nullptr;
  size_t bytes_ = 0;
};

// n elements of T against a guard page.
template <class T>
class Guarded {
 public:
  explicit Guarded(size_t n, Guard where = Guard::After, size_t offset = 0)
      : page_(n * sizeof(T), where, offset), n_(n) {}
  T* data() const { return static_cast<T*>(page_.data()); }
  size_t size() const { return n_; }
  T& operator[](size_t i) const { return data()[i]; }
  T* begin() const { return data(); }
  T* end() const { return data() + n_; }

 private:
  GuardPage page_;
  size_t n_;
};

}  // namespace zt
