// Plain per-pixel reference of the image interpolation kernels: one destination pixel at a
// time from its source point, with the arithmetic, rounding and window of each kind, written
// with runtime parameters.
#pragma once

#include <cstddef>

using std::size_t;

namespace zref {

enum class ImgType { U8, U16, S16, F32, F64 };  // 32- and 64-bit moves use F32 and F64

enum class ImgKernel {
  BilinearClip,        // region test
  BilinearSmooth,      // region test and the one-pixel band
  BilinearNoClip,      // no test, window bounded by xLast, yLast
  NearestRow,          // column rint(x), no test
  NearestRowClip,      // column rint(x), region test
  NearestWhole,        // column trunc(x + 0.5), region test
  NearestWholeSmooth,  // column trunc(x + 0.5), region test and band
};

struct ImgLayout {
  int stride;    // elements from one pixel to the next (1 in each plane when planar)
  int channels;  // values written per pixel (planes when planar)
  bool planar;
};

// A source image: plane origins (only plane[0] when packed) and the row step in bytes.
struct ImgView {
  ImgType type;
  ImgLayout layout;
  const void* plane[4];
  std::ptrdiff_t step;
};

// One destination row: its start in each plane (only plane[0] when packed).
struct ImgDest {
  ImgType type;
  ImgLayout layout;
  void* plane[4];
};

struct ImgBounds {
  int x0, y0, x1, y1, xLast, yLast;
};

// Bytes of one element; an element at p as a double; v stored at p (integer types take an
// integer-valued v, F32 the float v holds).
size_t imgElemSize(ImgType t);
double imgLoad(ImgType t, const unsigned char* p);
void imgStore(ImgType t, unsigned char* p, double v);

// Applies the kernel to destination pixel i of a row of `width` pixels for the point (x, y),
// given exactly (a float coordinate as a double holding it).
void refImagePoint(ImgKernel kernel, const ImgView& src, const ImgDest& dst, int i, int width,
                   double x, double y, const ImgBounds& b);

}  // namespace zref
