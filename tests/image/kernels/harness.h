// Running registry kernels on guarded test images beside the plain reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "guard.h"
#include "image/kernels/registry.h"
#include "reference/image_kernels_ref.h"

namespace zt {

// A kernel entry in the reference's runtime terms; nullopt for kinds the reference lacks.
struct RefKind {
  zref::ImgKernel kernel;
  zref::ImgType type;
  zref::ImgLayout layout;
};
std::optional<RefKind> refKindOf(const KernelEntry& e);

size_t elemBytes(zref::ImgType t);
inline bool coordIsDouble(zref::ImgType t) { return t == zref::ImgType::F64; }

// A source image of w x h pixels, each plane in its own mapping against a guard page (after the
// last row, or before the first); rows are packed without padding.
class GuardedImage {
 public:
  GuardedImage(zref::ImgType type, zref::ImgLayout layout, int w, int h, Guard where);
  zref::ImgView view() const;
  // pointer the kernel takes: the origin (packed) or the plane-pointer array (planar)
  const void* arg() const {
    return layout_.planar ? static_cast<const void*>(planes_) : planes_[0];
  }
  int step() const { return int(step_); }
  const unsigned char* plane(int k) const { return static_cast<const unsigned char*>(planes_[k]); }
  // fills every element with random values of the type (finite floats)
  void randomize(std::mt19937& rng);

 private:
  zref::ImgType type_;
  zref::ImgLayout layout_;
  std::ptrdiff_t step_;
  std::vector<std::unique_ptr<GuardPage>> pages_;
  const void* planes_[4] = {};
  size_t bytes_;
};

// A destination of `rows` rows of `width` pixels, each plane with sentinel bytes before, after
// and between rows (the step is padded).
class DestImage {
 public:
  DestImage(zref::ImgType type, zref::ImgLayout layout, int width, int rows);
  void randomize(std::mt19937& rng);  // the rows' pixels; padding keeps the sentinel
  zref::ImgDest rowDest(int r);
  void* rowArg(int r);  // the kernel's destination word for row r
  void* arg();          // whole-region kernels: row 0
  int step() const { return int(step_); }
  const std::vector<unsigned char>& bytes(int k) const { return buf_[size_t(k)]; }
  int planes() const { return layout_.planar ? layout_.channels : 1; }
  static constexpr size_t kMargin = 64;

 private:
  zref::ImgType type_;
  zref::ImgLayout layout_;
  std::ptrdiff_t step_;
  int rows_;
  std::vector<std::vector<unsigned char>> buf_;
  void* rowPtrs_[4] = {};
};

// Runs a row kernel (any row signature) on one row.
void runRow(const KernelEntry& e, const GuardedImage& src, void* dstArg, const void* xs,
            const void* ys, int width, const zref::ImgBounds& b);
// Runs a whole-region kernel over rows of coordinate maps with the given byte steps.
void runWhole(const KernelEntry& e, const GuardedImage& src, DestImage& dst, const void* xmap,
              int xStep, const void* ymap, int yStep, int width, int height,
              const zref::ImgBounds& b);

}  // namespace zt

namespace zt {

// One point through a kernel: a w x h image whose every channel and plane holds `img` (row
// major), destination channels starting at `old`; returns channel 0 of the pixel (every
// written channel is checked to agree).
double runPoint(const std::string& name, const std::vector<double>& img, int w, int h, double x,
                double y, const zref::ImgBounds& b, double old);

}  // namespace zt
