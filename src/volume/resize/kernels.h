// Plane-level passes of the volume resize: linear, cubic and border pixels.
//
// Conventions shared by every routine below:
// - Steps and strides are in elements and 64-bit (ptrdiff_t); they may be zero or negative.
// - Row tables hold source ROW INDICES i (int32); a routine forms the row address as
//   plane origin + i * srcStep in ptrdiff_t. Column tables hold source column indices.
// - Inner passes get tables that start at the first inner entry (entry `top`/`left`);
//   border passes get tables that cover the whole destination box (W columns, H rows).
// - "Plane origin" is element (0, 0) of the whole source plane; the destination origin of a
//   border routine is the top-left pixel of the destination box, of an inner routine the
//   top-left pixel of the inner rectangle.
// - Nothing here tests its arguments or returns a status.
//
// Border line counts (per axis, made by the driver while it fills the tables):
//   linear: low = #(s < 0), high = #(s >= n - 1)                    (left/right, top/bottom)
//   cubic:  neg = #(s < 0), end = #(s >= n - 1), low = #(s < 1), high = #(s >= n - 2)
// For a cubic source extent n below 3 the low and high lines of that axis overlap; the border
// routines then give the low lines precedence (high lines = the last min(high, extent - low)),
// every tap is clamped into the source, and the driver's inner extent is max(0, W - low - high)
// (which is then 0).
//
// Border values: where the whole border of a plane fits the layout's border buffers of 4 (W + H)
// (linear) or 32 (W + H) (cubic) values, the drivers keep it per source plane with
// q4_ownpr_CalcBorder* and blend it with q4_ownpr_DepBorder*; a larger border is computed and
// blended one destination row at a time by q4_ownpr_BorderPlane*, whose scratch areas need only
// W values each (linear) or 5 W floats each (cubic). Both give the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

// Q14 weight pair of one destination column of the 8u linear resize: (16384 - w, w).
struct ownLinearWeightsQ14 {
  int16_t lo;
  int16_t hi;
};

// Cubic weights of the taps i - 1, i, i + 1, i + 2 of one destination column, row or plane.
struct ownCubicWeights {
  float w[4];
};

// ---------------------------------------------------------------------------------------------
// Linear: row passes (source row -> row buffer of the inner width w)
void q4_ownpi_RowLinear8pl(const uint8_t* src, int w, const int* colIdx,
                           const ownLinearWeightsQ14* wx, int16_t* dst);
void q4_ownpi_RowLinear16pl(const uint16_t* src, int w, const int* colIdx, const float* fx,
                            float* dst);
void q4_ownpi_RowLinear32pl(const float* src, int w, const int* colIdx, const float* fx,
                            float* dst);

// Linear: column passes (row buffers a = source row i, b = row i + 1 -> one output row)
void q4_ownpi_ColLinear32pl(float* dst, int w, float fy, const float* a, const float* b);
void q4_ownpi_ColLinear16pl(uint16_t* dst, int w, float fy, const float* a, const float* b);
void q4_ownpi_ColLinear8pl(uint8_t* dst, int w, int wy, const int16_t* a, const int16_t* b);
void q4_ownpi_ColLinearR16pl(int16_t* dst, int w, int wy, const int16_t* a, const int16_t* b);

// Linear: plane pass of the inner rectangle of one source plane into a slice.
// Row buffers: inner width each, 16-byte aligned (8u); the 8u row weights are Q14 w.
void q4_ownrResize8plL(const uint8_t* src, int16_t* slice, ptrdiff_t srcStep,
                       ptrdiff_t sliceStride, int w, int h, const int* rowIdx, const int* colIdx,
                       const uint16_t* wy, const ownLinearWeightsQ14* wx, int16_t* buf1,
                       int16_t* buf2);
void q4_ownrResize16plL(const uint16_t* src, float* slice, ptrdiff_t srcStep,
                        ptrdiff_t sliceStride, int w, int h, const int* rowIdx, const int* colIdx,
                        const float* fy, const float* fx, float* buf1, float* buf2);
void q4_ownrResize32plL(const float* src, float* slice, ptrdiff_t srcStep, ptrdiff_t sliceStride,
                        int w, int h, const int* rowIdx, const int* colIdx, const float* fy,
                        const float* fx, float* buf1, float* buf2);

// Linear: 2D resize of the inner rectangle of one source plane straight into a destination plane
// (front and back planes).
void q4_ownResize8plL2(const uint8_t* src, uint8_t* dst, ptrdiff_t srcStep, ptrdiff_t dstStep,
                       int w, int h, const int* rowIdx, const int* colIdx, const uint16_t* wy,
                       const ownLinearWeightsQ14* wx, int16_t* buf1, int16_t* buf2);
void q4_ownResize16plL2(const uint16_t* src, uint16_t* dst, ptrdiff_t srcStep, ptrdiff_t dstStep,
                        int w, int h, const int* rowIdx, const int* colIdx, const float* fy,
                        const float* fx, float* buf1, float* buf2);
void q4_ownResize32plL2(const float* src, float* dst, ptrdiff_t srcStep, ptrdiff_t dstStep,
                        int w, int h, const int* rowIdx, const int* colIdx, const float* fy,
                        const float* fx, float* buf1, float* buf2);

// Linear: depth pass, inner rectangle: blend the slices of planes i (s0) and i + 1 (s1).
void q4_ownpr_DepLinear8pl(uint8_t* dst, ptrdiff_t dstStep, int w, int h, int wz,
                           const int16_t* s0, const int16_t* s1, ptrdiff_t sliceStride);
void q4_ownpr_DepLinear16pl(uint16_t* dst, ptrdiff_t dstStep, int w, int h, float fz,
                            const float* s0, const float* s1, ptrdiff_t sliceStride);
void q4_ownpr_DepLinear32pl(float* dst, ptrdiff_t dstStep, int w, int h, float fz,
                            const float* s0, const float* s1, ptrdiff_t sliceStride);

// Linear, 8u pixels of several interleaved channels (complete the family; not called).
void q4_ownpi_RowLinear8px(const uint8_t* src, int w, int channels, const int* byteOffsets,
                           const ownLinearWeightsQ14* wx, int16_t* dst);
void q4_ownpi_RowLinear8px4(const uint8_t* src, int w, const int* byteOffsets,
                            const ownLinearWeightsQ14* wx, int16_t* dst);
void q4_ownpi_ColLinear8px(uint8_t* dst, int w, int wy, const int16_t* a, const int16_t* b);

// ---------------------------------------------------------------------------------------------
// Cubic: weight kernels, one record per fraction (n <= 0 writes nothing).
// 0 Lagrange (code 4), 1 B-spline (5), 2 Catmull-Rom (6), 3 B = 1/2, C = 3/10 (7).
void q4_ownpi_Cubic0Kernel(const float* t, int n, ownCubicWeights* out);
void q4_ownpi_Cubic1Kernel(const float* t, int n, ownCubicWeights* out);
void q4_ownpi_Cubic2Kernel(const float* t, int n, ownCubicWeights* out);
void q4_ownpi_Cubic3Kernel(const float* t, int n, ownCubicWeights* out);

// Cubic: row passes (taps colIdx[x] - 1 .. colIdx[x] + 2).
void q4_ownpi_RowCubic8pl(const uint8_t* src, int w, const int* colIdx,
                          const ownCubicWeights* wx, float* dst);
void q4_ownpi_RowCubic16pl(const uint16_t* src, int w, const int* colIdx,
                           const ownCubicWeights* wx, float* dst);
void q4_ownpi_RowCubic32pl(const float* src, int w, const int* colIdx,
                           const ownCubicWeights* wx, float* dst);

// Cubic: column pass over the row buffers of source rows i - 1 .. i + 2.
void q4_ownpi_ColCubic32pl(float* dst, int w, const ownCubicWeights* wy, const float* r0,
                           const float* r1, const float* r2, const float* r3);

// Cubic: plane pass of the inner rectangle of one source plane into a float slice.
void q4_ownrResize8plC(const uint8_t* src, float* slice, ptrdiff_t srcStep, ptrdiff_t sliceStride,
                       int w, int h, const int* rowIdx, const int* colIdx,
                       const ownCubicWeights* wy, const ownCubicWeights* wx, float* buf0,
                       float* buf1, float* buf2, float* buf3);
void q4_ownrResize16plC(const uint16_t* src, float* slice, ptrdiff_t srcStep,
                        ptrdiff_t sliceStride, int w, int h, const int* rowIdx, const int* colIdx,
                        const ownCubicWeights* wy, const ownCubicWeights* wx, float* buf0,
                        float* buf1, float* buf2, float* buf3);
void q4_ownrResize32plC(const float* src, float* slice, ptrdiff_t srcStep, ptrdiff_t sliceStride,
                        int w, int h, const int* rowIdx, const int* colIdx,
                        const ownCubicWeights* wy, const ownCubicWeights* wx, float* buf0,
                        float* buf1, float* buf2, float* buf3);

// Cubic: depth pass, inner rectangle, slices of the (clamped) planes i - 1 .. i + 2.
void q4_ownpr_DepCubic8pl(uint8_t* dst, ptrdiff_t dstStep, int w, int h, const ownCubicWeights* wz,
                          const float* s0, const float* s1, const float* s2, const float* s3,
                          ptrdiff_t sliceStride);
void q4_ownpr_DepCubic16pl(uint16_t* dst, ptrdiff_t dstStep, int w, int h,
                           const ownCubicWeights* wz, const float* s0, const float* s1,
                           const float* s2, const float* s3, ptrdiff_t sliceStride);
void q4_ownpr_DepCubic32pl(float* dst, ptrdiff_t dstStep, int w, int h, const ownCubicWeights* wz,
                           const float* s0, const float* s1, const float* s2, const float* s3,
                           ptrdiff_t sliceStride);

// ---------------------------------------------------------------------------------------------
// Border pixels, linear. The 8u forms take the Q14 column pairs and uint16 Q14 row weights.

// 2D: border pixels of a front or back plane straight into the destination.
void q4_ownpi_CalcBorder8plL(const uint8_t* src, uint8_t* dst, ptrdiff_t srcStep,
                             ptrdiff_t dstStep, int srcW, int srcH, int W, int H,
                             const int* rowIdx, const int* colIdx, const uint16_t* wy,
                             const ownLinearWeightsQ14* wx, int top, int bottom, int left,
                             int right);
void q4_ownpi_CalcBorder16plL(const uint16_t* src, uint16_t* dst, ptrdiff_t srcStep,
                              ptrdiff_t dstStep, int srcW, int srcH, int W, int H,
                              const int* rowIdx, const int* colIdx, const float* fy,
                              const float* fx, int top, int bottom, int left, int right);
void q4_ownpi_CalcBorder32plL(const float* src, float* dst, ptrdiff_t srcStep, ptrdiff_t dstStep,
                              int srcW, int srcH, int W, int H, const int* rowIdx,
                              const int* colIdx, const float* fy, const float* fx, int top,
                              int bottom, int left, int right);

// Per plane: the whole border of one source plane into a border buffer (top rows, bottom rows,
// left columns, right columns of the middle rows).
void q4_ownpr_CalcBorder8plL(const uint8_t* src, int16_t* buf, ptrdiff_t srcStep, int srcW,
                             int srcH, int W, int H, const int* rowIdx, const int* colIdx,
                             const uint16_t* wy, const ownLinearWeightsQ14* wx, int top,
                             int bottom, int left, int right);
void q4_ownpr_CalcBorder16plL(const uint16_t* src, float* buf, ptrdiff_t srcStep, int srcW,
                              int srcH, int W, int H, const int* rowIdx, const int* colIdx,
                              const float* fy, const float* fx, int top, int bottom, int left,
                              int right);
void q4_ownpr_CalcBorder32plL(const float* src, float* buf, ptrdiff_t srcStep, int srcW,
                              int srcH, int W, int H, const int* rowIdx, const int* colIdx,
                              const float* fy, const float* fx, int top, int bottom, int left,
                              int right);

// Depth blend: border pixels of a destination plane from the border buffers of planes f, f + 1.
void q4_ownpr_DepBorder8plL(uint8_t* dst, ptrdiff_t dstStep, int W, int H, int wz,
                            const int16_t* b0, const int16_t* b1, int top, int bottom, int left,
                            int right);
void q4_ownpr_DepBorder16plL(uint16_t* dst, ptrdiff_t dstStep, int W, int H, float fz,
                             const float* b0, const float* b1, int top, int bottom, int left,
                             int right);
void q4_ownpr_DepBorder32plL(float* dst, ptrdiff_t dstStep, int W, int H, float fz,
                             const float* b0, const float* b1, int top, int bottom, int left,
                             int right);

// Border pixels of one middle destination plane from source planes f (srcLo) and f + 1 (srcHi),
// computed and blended row by row through scratch0/scratch1 (`room` values each, at least W);
// bit-identical to CalcBorder of both planes followed by DepBorder. srcLo may equal srcHi.
void q4_ownpr_BorderPlane8plL(uint8_t* dst, ptrdiff_t dstStep, int W, int H, int wz,
                              const uint8_t* srcLo, const uint8_t* srcHi, ptrdiff_t srcStep,
                              int srcW, int srcH, const int* rowIdx, const int* colIdx,
                              const uint16_t* wy, const ownLinearWeightsQ14* wx, int top,
                              int bottom, int left, int right, int16_t* scratch0,
                              int16_t* scratch1, ptrdiff_t room);
void q4_ownpr_BorderPlane16plL(uint16_t* dst, ptrdiff_t dstStep, int W, int H, float fz,
                               const uint16_t* srcLo, const uint16_t* srcHi, ptrdiff_t srcStep,
                               int srcW, int srcH, const int* rowIdx, const int* colIdx,
                               const float* fy, const float* fx, int top, int bottom, int left,
                               int right, float* scratch0, float* scratch1, ptrdiff_t room);
void q4_ownpr_BorderPlane32plL(float* dst, ptrdiff_t dstStep, int W, int H, float fz,
                               const float* srcLo, const float* srcHi, ptrdiff_t srcStep,
                               int srcW, int srcH, const int* rowIdx, const int* colIdx,
                               const float* fy, const float* fx, int top, int bottom, int left,
                               int right, float* scratch0, float* scratch1, ptrdiff_t room);

// ---------------------------------------------------------------------------------------------
// Border pixels, cubic (float32 border values for all three types).

// Per plane: the whole border of one source plane into a border buffer.
void q4_ownpr_CalcBorder8plC(const uint8_t* src, float* buf, ptrdiff_t srcStep, int srcW,
                             int srcH, int W, int H, const int* rowIdx, const int* colIdx,
                             const ownCubicWeights* wy, const ownCubicWeights* wx, int negY,
                             int endY, int negX, int endX, int lowY, int highY, int lowX,
                             int highX);
void q4_ownpr_CalcBorder16plC(const uint16_t* src, float* buf, ptrdiff_t srcStep, int srcW,
                              int srcH, int W, int H, const int* rowIdx, const int* colIdx,
                              const ownCubicWeights* wy, const ownCubicWeights* wx, int negY,
                              int endY, int negX, int endX, int lowY, int highY, int lowX,
                              int highX);
void q4_ownpr_CalcBorder32plC(const float* src, float* buf, ptrdiff_t srcStep, int srcW,
                              int srcH, int W, int H, const int* rowIdx, const int* colIdx,
                              const ownCubicWeights* wy, const ownCubicWeights* wx, int negY,
                              int endY, int negX, int endX, int lowY, int highY, int lowX,
                              int highX);

// Depth blend from the border buffers of the four (clamped) tap planes.
void q4_ownpr_DepBorder8plC(uint8_t* dst, ptrdiff_t dstStep, int W, int H,
                            const ownCubicWeights* wz, const float* b0, const float* b1,
                            const float* b2, const float* b3, int negY, int endY, int negX,
                            int endX, int lowY, int highY, int lowX, int highX);
void q4_ownpr_DepBorder16plC(uint16_t* dst, ptrdiff_t dstStep, int W, int H,
                             const ownCubicWeights* wz, const float* b0, const float* b1,
                             const float* b2, const float* b3, int negY, int endY, int negX,
                             int endX, int lowY, int highY, int lowX, int highX);
void q4_ownpr_DepBorder32plC(float* dst, ptrdiff_t dstStep, int W, int H,
                             const ownCubicWeights* wz, const float* b0, const float* b1,
                             const float* b2, const float* b3, int negY, int endY, int negX,
                             int endX, int lowY, int highY, int lowX, int highX);

// Border pixels of one destination plane from its four tap planes src[0..3] (clamped, may
// repeat: a repeated plane is computed once), row by row through scratch[0..3] (`room` floats
// each, at least 5 W); bit-identical to CalcBorder of the planes followed by DepBorder.
void q4_ownpr_BorderPlane8plC(uint8_t* dst, ptrdiff_t dstStep, int W, int H,
                              const ownCubicWeights* wz, const uint8_t* const src[4],
                              ptrdiff_t srcStep, int srcW, int srcH, const int* rowIdx,
                              const int* colIdx, const ownCubicWeights* wy,
                              const ownCubicWeights* wx, int negY, int endY, int negX, int endX,
                              int lowY, int highY, int lowX, int highX, float* const scratch[4],
                              ptrdiff_t room);
void q4_ownpr_BorderPlane16plC(uint16_t* dst, ptrdiff_t dstStep, int W, int H,
                               const ownCubicWeights* wz, const uint16_t* const src[4],
                               ptrdiff_t srcStep, int srcW, int srcH, const int* rowIdx,
                               const int* colIdx, const ownCubicWeights* wy,
                               const ownCubicWeights* wx, int negY, int endY, int negX, int endX,
                               int lowY, int highY, int lowX, int highX, float* const scratch[4],
                               ptrdiff_t room);
void q4_ownpr_BorderPlane32plC(float* dst, ptrdiff_t dstStep, int W, int H,
                               const ownCubicWeights* wz, const float* const src[4],
                               ptrdiff_t srcStep, int srcW, int srcH, const int* rowIdx,
                               const int* colIdx, const ownCubicWeights* wy,
                               const ownCubicWeights* wx, int negY, int endY, int negX, int endX,
                               int lowY, int highY, int lowX, int highX, float* const scratch[4],
                               ptrdiff_t room);
