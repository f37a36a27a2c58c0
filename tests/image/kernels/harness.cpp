/*
 * Runs registry kernels on guarded source images and sentinel-filled destinations. The registry's
 * strings are first turned into the reference's enums and layout, which then size the images and
 * choose how elements are stored and loaded. Kernels are held as untyped function pointers, so the
 * two run functions cast each one back to the signature its registry entry calls for. The
 * single-point runner joins these steps: look up the kernel, fill source and destination, run it
 * on several copies of one point, then require the copies to agree.
 */
#include "image/kernels/harness.h"

#include <gtest/gtest.h>

#include <cmath>

#include "image/kernels/kernels.h"
#include "sentinel.h"

namespace zt {

using zref::ImgType;

size_t elemBytes(ImgType t) { return zref::imgElemSize(t); }

// Stem and kind together pick the reference kernel. Any other pair, such as the cubic kinds, gives
// nullopt before type and layout are looked at.
std::optional<RefKind> refKindOf(const KernelEntry& e) {
  RefKind r{};
  const std::string& s = e.stem;
  if (e.kind == "L" && s == "dInterVectorClip")
    r.kernel = zref::ImgKernel::BilinearClip;
  else if (e.kind == "L" && s == "dInterVectorClipS")
    r.kernel = zref::ImgKernel::BilinearSmooth;
  else if (e.kind == "L" && s == "dInterVector")
    r.kernel = zref::ImgKernel::BilinearNoClip;
  else if (e.kind == "NN" && s == "dInterVector")
    r.kernel = zref::ImgKernel::NearestRow;
  else if (e.kind == "NN" && s == "dInterVectorClip")
    r.kernel = zref::ImgKernel::NearestRowClip;
  else if (e.kind == "NN" && s == "RemapS")
    r.kernel = zref::ImgKernel::NearestWholeSmooth;
  else if (e.kind == "NN" && s == "Remap")
    r.kernel = zref::ImgKernel::NearestWhole;
  else
    return std::nullopt;
  // Types may be spelled with or without the suffix. Whatever is left over becomes F64.
  const std::string& t = e.type;
  if (t == "8u" || t == "8")
    r.type = ImgType::U8;
  else if (t == "16u" || t == "16")
    r.type = ImgType::U16;
  else if (t == "16s")
    r.type = ImgType::S16;
  else if (t == "32f" || t == "32")
    r.type = ImgType::F32;
  else
    r.type = ImgType::F64;
  // The fields are stride, channels and planar, so AC4 steps 4 elements per pixel but counts 3
  // channels.
  const std::string& l = e.layout;
  if (l == "C1")
    r.layout = {1, 1, false};
  else if (l == "C3")
    r.layout = {3, 3, false};
  else if (l == "C4")
    r.layout = {4, 4, false};
  else if (l == "AC4")
    r.layout = {4, 3, false};
  else if (l == "P3")
    r.layout = {1, 3, true};
  else
    r.layout = {1, 4, true};
  return r;
}

namespace {

// Values travel as double, which holds 8-bit and 16-bit integers and floats exactly. Only the
// distribution for t is drawn from, so the sequence depends on the type as well as the seed.
void randomElems(ImgType t, unsigned char* p, size_t n, std::mt19937& rng) {
  std::uniform_int_distribution<int> u8(0, 255), u16(0, 65535), s16(-32768, 32767);
  std::uniform_real_distribution<double> f(-1000, 1000);
  const size_t e = elemBytes(t);
  for (size_t i = 0; i < n; ++i) {
    const double v = t == ImgType::U8    ? u8(rng)
                     : t == ImgType::U16 ? u16(rng)
                     : t == ImgType::S16 ? s16(rng)
                     : t == ImgType::F32 ? double(float(f(rng)))
                                         : f(rng);
    zref::imgStore(t, p + i * e, v);
  }
}

}  // namespace

// Rows are packed without padding, so the guard page touches pixel data. A 32f AC4 image 5 wide
// has a step of 5 * 4 * 4 = 80 bytes; planar layouts have stride 1, so the same formula gives the
// step of one plane.
GuardedImage::GuardedImage(ImgType type, zref::ImgLayout layout, int w, int h, Guard where)
    : type_(type), layout_(layout) {
  step_ = std::ptrdiff_t(w) * layout.stride * std::ptrdiff_t(elemBytes(type));
  bytes_ = size_t(step_) * size_t(h);
  const int n = layout.planar ? layout.channels : 1;
  for (int k = 0; k < n; ++k) {
    pages_.push_back(std::make_unique<GuardPage>(bytes_, where));
    planes_[k] = pages_.back()->data();
    std::memset(pages_.back()->data(), 0, bytes_);
  }
}

// The view borrows the planes, so it must not outlive the image.
zref::ImgView GuardedImage::view() const {
  zref::ImgView v{type_, layout_, {}, step_};
  for (int k = 0; k < 4; ++k) v.plane[k] = planes_[k];
  return v;
}

// Fills whole pages, including the fourth element of AC4 pixels, which is not a counted channel.
void GuardedImage::randomize(std::mt19937& rng) {
  for (size_t k = 0; k < pages_.size(); ++k)
    randomElems(type_, static_cast<unsigned char*>(pages_[k]->data()), bytes_ / elemBytes(type_),
                rng);
}

DestImage::DestImage(ImgType type, zref::ImgLayout layout, int width, int rows)
    : type_(type), layout_(layout), rows_(rows) {
  // three sentinel elements of padding after each row
  step_ = std::ptrdiff_t((size_t(width) * size_t(layout.stride) + 3) * elemBytes(type));
  // Each plane is a margin, the padded rows and another margin, all sentinel bytes at first, so a
  // stray write next to a row shows up as a changed byte.
  for (int k = 0; k < planes(); ++k)
    buf_.emplace_back(2 * kMargin + size_t(step_) * size_t(rows), kSentinelByte);
}

void DestImage::randomize(std::mt19937& rng) {
  // Leaves the padding as sentinels. For 9 pixels of 16u C3 the step is (27 + 3) * 2 = 60 bytes,
  // and 54 of them, 27 elements, are randomized.
  const size_t rowBytes = size_t(step_) - 3 * elemBytes(type_);
  for (auto& b : buf_)
    for (int r = 0; r < rows_; ++r)
      randomElems(type_, b.data() + kMargin + size_t(r) * size_t(step_),
                  rowBytes / elemBytes(type_), rng);
}

zref::ImgDest DestImage::rowDest(int r) {
  zref::ImgDest d{type_, layout_, {}};
  for (int k = 0; k < planes(); ++k)
    d.plane[k] = buf_[size_t(k)].data() + kMargin + size_t(r) * size_t(step_);
  return d;
}

// Packed kernels take the row itself, planar ones an array of row pointers. That array is a member
// so that it survives the return; the next planar call overwrites it, so use one row's argument
// before asking for another.
void* DestImage::rowArg(int r) {
  const zref::ImgDest d = rowDest(r);
  if (!layout_.planar) return d.plane[0];
  for (int k = 0; k < 4; ++k) rowPtrs_[k] = d.plane[k];
  return rowPtrs_;
}

void* DestImage::arg() { return rowArg(0); }

void runRow(const KernelEntry& e, const GuardedImage& src, void* dst, const void* xs,
            const void* ys, int width, const zref::ImgBounds& b) {
  // The signature decides which bounds are passed on. Only Row has a double variant here; the
  // other cases hand xs and ys over as float.
  switch (e.sig) {
    case KernelSig::Row:
      if (e.type == "64f")
        reinterpret_cast<ownpi_RemapRowKernel_64f>(e.fn)(
            src.arg(), src.step(), dst, static_cast<const double*>(xs),
            static_cast<const double*>(ys), width, b.x0, b.y0, b.x1, b.y1, b.xLast, b.yLast);
      else
        reinterpret_cast<ownpi_RemapRowKernel>(e.fn)(
            src.arg(), src.step(), dst, static_cast<const float*>(xs),
            static_cast<const float*>(ys), width, b.x0, b.y0, b.x1, b.y1, b.xLast, b.yLast);
      break;
    // The region x0..y1 is not passed, only the last column and row.
    case KernelSig::RowNoClip:
      reinterpret_cast<ownpi_RowKernelNoClip>(e.fn)(
          src.arg(), src.step(), dst, static_cast<const float*>(xs), static_cast<const float*>(ys),
          width, b.xLast, b.yLast);
      break;
    // Nothing of b reaches this kernel, so changing the bounds has no effect on it.
    case KernelSig::RowNN:
      reinterpret_cast<ownpi_RowKernelNN>(e.fn)(src.arg(), src.step(), dst,
                                                static_cast<const float*>(xs),
                                                static_cast<const float*>(ys), width);
      break;
    case KernelSig::RowNNClip:
      reinterpret_cast<ownpi_RowKernelNNClip>(e.fn)(
          src.arg(), src.step(), dst, static_cast<const float*>(xs), static_cast<const float*>(ys),
          width, b.x0, b.y0, b.x1, b.y1);
      break;
    // Does nothing and leaves dst as it was; whole-image kernels go through runWhole.
    case KernelSig::Whole:
      break;
  }
}

// xmap and ymap must hold doubles for type 64f or 64, and floats otherwise.
void runWhole(const KernelEntry& e, const GuardedImage& src, DestImage& dst, const void* xmap,
              int xStep, const void* ymap, int yStep, int width, int height,
              const zref::ImgBounds& b) {
  if (e.type == "64f" || e.type == "64")
    reinterpret_cast<ownpi_RemapKernel_64f>(e.fn)(src.arg(), src.step(), dst.arg(), dst.step(),
                                                  static_cast<const double*>(xmap), xStep,
                                                  static_cast<const double*>(ymap), yStep, width,
                                                  height, b.x0, b.y0, b.x1, b.y1, b.xLast, b.yLast);
  else
    reinterpret_cast<ownpi_RemapKernel>(e.fn)(src.arg(), src.step(), dst.arg(), dst.step(),
                                              static_cast<const float*>(xmap), xStep,
                                              static_cast<const float*>(ymap), yStep, width, height,
                                              b.x0, b.y0, b.x1, b.y1, b.xLast, b.yLast);
}

}  // namespace zt

namespace zt {

// Returns channel 0 of the first copy. img holds w * h values, one per pixel. A point the kernel
// does not write comes back as old, in the precision of the element type.
double runPoint(const std::string& name, const std::vector<double>& img, int w, int h, double x,
                double y, const zref::ImgBounds& b, double old) {
  const KernelEntry* e = findKernel(name);
  if (!e) {
    // ADD_FAILURE records the failure without returning, so it can be used in a function that
    // returns a value.
    ADD_FAILURE() << "no kernel " << name;
    return 0;
  }
  // The name must belong to a kernel that refKindOf maps, as the result is dereferenced directly.
  const RefKind rk = *refKindOf(*e);
  const size_t eb = elemBytes(rk.type);
  GuardedImage src(rk.type, rk.layout, w, h, Guard::After);
  const int planes = rk.layout.planar ? rk.layout.channels : 1;
  const int per = rk.layout.planar ? 1 : rk.layout.stride;
  // Each channel and plane gets the same pixel value, which is what lets the final loop hold them
  // all to one result.
  for (int k = 0; k < planes; ++k)
    for (int i = 0; i < w * h; ++i)
      for (int c = 0; c < per; ++c)
        zref::imgStore(
            rk.type,
            const_cast<unsigned char*>(src.plane(k)) + (size_t(i) * size_t(per) + size_t(c)) * eb,
            img[size_t(i)]);
  // nine copies of the point: a block of eight and a tail of one
  constexpr int n = 9;
  DestImage dst(rk.type, rk.layout, n, 1);
  zref::ImgDest d = dst.rowDest(0);
  for (int k = 0; k < planes; ++k)
    for (int i = 0; i < n * per; ++i)
      zref::imgStore(rk.type, static_cast<unsigned char*>(d.plane[k]) + size_t(i) * eb, old);
  // Float kernels see x and y rounded to float, so an expected value should be worked out from the
  // rounded point.
  const bool dbl = rk.type == ImgType::F64;
  std::vector<double> xd(n, x), yd(n, y);
  std::vector<float> xf(n, float(x)), yf(n, float(y));
  const void* xs = dbl ? static_cast<const void*>(xd.data()) : xf.data();
  const void* ys = dbl ? static_cast<const void*>(yd.data()) : yf.data();
  // There is only one row, so no second map row is ever stepped to and 8 * n can serve for float
  // maps too.
  if (e->sig == KernelSig::Whole)
    runWhole(*e, src, dst, xs, 8 * n, ys, 8 * n, n, 1, b);
  else
    runRow(*e, src, dst.rowArg(0), xs, ys, n, b);
  d = dst.rowDest(0);
  const double v = zref::imgLoad(rk.type, static_cast<unsigned char*>(d.plane[0]));
  // the last pixel of a row without the test may sum in another order
  const int same = e->sig == KernelSig::RowNoClip ? n - 1 : n;
  for (int k = 0; k < planes; ++k)
    for (int i = 0; i < same; ++i)
      for (int c = 0; c < (rk.layout.planar ? 1 : rk.layout.channels); ++c) {
        // Pixel 2, channel 1 of C3 is element 2 * 3 + 1 = 7. The fourth element of AC4 is not
        // compared, since c stops at channels.
        const size_t at = size_t(i) * size_t(per) + size_t(c);
        const double vk = zref::imgLoad(rk.type, static_cast<unsigned char*>(d.plane[k]) + at * eb);
        // The copies must match exactly, with no tolerance. NaN differs from itself, so two NaNs
        // are accepted explicitly.
        if (!(vk == v || (std::isnan(vk) && std::isnan(v))))
          ADD_FAILURE() << "pixel " << i << " channel " << c << " plane " << k << ": " << vk;
      }
  return v;
}

}  // namespace zt
