// Nearest gathers, path by path: contiguous and every-other columns, column tables read through
// vector windows or element by element, streamed 32-bit planes; source rows against guard
// pages, destination rows between sentinels, every head and tail length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "guard.h"
#include "volume/resize/resize.h"

namespace {

template <class T>
void gather(const T* src, T* dst, ptrdiff_t ss, ptrdiff_t ds, int W, int H, const int* row,
            const int* col) {
  if constexpr (std::is_same_v<T, uint8_t>) q4_ownResize8plN(src, dst, ss, ds, W, H, row, col);
  else if constexpr (std::is_same_v<T, uint16_t>) q4_ownResize16plN(src, dst, ss, ds, W, H, row, col);
  else q4_ownResize32plN(src, dst, ss, ds, W, H, row, col);
}

// dst[y][x] = src[row[y]][col[x]], one element at a time, bits unchanged.
template <class T>
void gatherRef(const T* src, T* dst, ptrdiff_t ss, ptrdiff_t ds, int W, int H, const int* row,
               const int* col) {
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      std::memcpy(dst + y * ds + x, src + row[y] * ss + col[x], sizeof(T));
}

// Distinct-looking bit patterns (NaNs and denormals included for floats).
template <class T>
T value(size_t k) {
  const uint32_t u = static_cast<uint32_t>(k + 1) * 0x9e3779b1u;
  T v;
  if constexpr (sizeof(T) == 4) std::memcpy(&v, &u, 4);
  else v = static_cast<T>(u >> (32 - 8 * sizeof(T)));
  return v;
}

// Column tables by width. `lanes` elements fill a 32-byte vector; a vector window covers `window`
// source elements from the first of eight columns.
using Columns = std::function<std::vector<int>(int W, int lanes, int window)>;

std::vector<int> steps(int W, int a, int num, int den) {
  std::vector<int> c(W);
  for (int x = 0; x < W; ++x) c[x] = a + x * num / den;
  return c;
}

// Steps of 1 and 2 alternately, except that the last whole window of the last whole block starts
// exactly `window` - 1 columns before the largest column: that window ends at the last source
// element the table reads.
std::vector<int> windowAtTheEnd(int W, int lanes, int window) {
  std::vector<int> c = steps(W, 0, 3, 2);
  if (W < lanes) return c;
  const int s = (W - lanes) / lanes * lanes + lanes - 8;
  const int b = s > 0 ? c[s - 1] + 1 : 0, hi = b + window - 1;
  for (int i = 0; i < 8; ++i) c[s + i] = b + (i * (window - 1) + 3) / 7;
  for (int x = s + 8; x < W; ++x) c[x] = hi - x % 3;
  return c;
}

// Groups of eight columns spanning window + 1 elements: each group's last column lies one past
// its window.
std::vector<int> onePastTheWindow(int W, int, int window) {
  std::vector<int> c(W);
  for (int x = 0; x < W; ++x) c[x] = x / 8 * (window + 1) + (x % 8 * window + 3) / 7;
  return c;
}

const struct {
  const char* what;
  Columns cols;
} kTables[] = {
    {"contiguous", [](int W, int, int) { return steps(W, 0, 1, 1); }},
    {"contiguous from 3", [](int W, int, int) { return steps(W, 3, 1, 1); }},
    {"every other", [](int W, int, int) { return steps(W, 0, 2, 1); }},
    {"every other from 1", [](int W, int, int) { return steps(W, 1, 2, 1); }},
    {"steps of 1 and 2", [](int W, int, int) { return steps(W, 0, 3, 2); }},
    {"upscale by 2", [](int W, int, int) { return steps(W, 0, 1, 2); }},
    {"window ends at the last column", windowAtTheEnd},
    {"groups one past a window", onePastTheWindow},
    {"stride 3", [](int W, int, int) { return steps(W, 0, 3, 1); }},
    {"stride 5 (wider than a window)", [](int W, int, int) { return steps(W, 0, 5, 1); }},
    {"descending to 0", [](int W, int, int) { return steps(W, W - 1, -1, 1); }},
};

template <class T>
class NearestGatherPaths : public ::testing::Test {};
using Types = ::testing::Types<uint8_t, uint16_t, float>;
TYPED_TEST_SUITE(NearestGatherPaths, Types);

// Source rows end at a guard page (the last row read is the last one) or start right after one
// (row 0 first); destination rows have three sentinel elements after each.
TYPED_TEST(NearestGatherPaths, GuardedRowsEveryWidth) {
  using T = TypeParam;
  constexpr int lanes = 32 / sizeof(T), window = sizeof(T) == 4 ? 16 : lanes;
  const int rows[] = {2, 0, 1, 2, 0};
  const int H = 5, srcRows = 3;
  for (const auto& t : kTables)
    for (int W = 1; W <= 40; ++W)
      for (zt::Guard where : {zt::Guard::After, zt::Guard::Before}) {
        SCOPED_TRACE(::testing::Message() << t.what << ", width " << W
                                          << (where == zt::Guard::After ? ", after" : ", before"));
        const std::vector<int> col = t.cols(W, lanes, window);
        const int hi = *std::max_element(col.begin(), col.end());
        const ptrdiff_t ss = hi + 1 + 5;
        const size_t n = size_t((srcRows - 1) * ss + hi + 1);
        zt::Guarded<T> src(n, where);
        for (size_t k = 0; k < n; ++k) src[k] = value<T>(k);
        const ptrdiff_t ds = W + 3;
        std::vector<T> got(size_t(H * ds)), want;
        std::memset(got.data(), 0xa5, got.size() * sizeof(T));
        want = got;
        gather(src.data(), got.data(), ss, ds, W, H, rows, col.data());
        gatherRef(src.data(), want.data(), ss, ds, W, H, rows, col.data());
        ASSERT_EQ(0, std::memcmp(want.data(), got.data(), got.size() * sizeof(T)));
      }
}

// Large 32-bit planes of distinct rows go out with streaming stores: destinations 4, 8 and 16
// bytes off a 32-byte boundary, rows 5 elements apart (so each row starts elsewhere), sentinels
// before the plane, between its rows and after it.
TEST(NearestGatherStream, PlanesOffAlignment) {
  const int H = 40, srcRows = 41, lead = 8;
  std::vector<int> rows(H);
  for (int i = 0; i < H; ++i) rows[i] = i * 7 % srcRows;
  for (const auto& t : kTables)
    for (int W : {256, 257, 259, 262, 263, 264, 271})
      for (int off : {4, 8, 16}) {
        SCOPED_TRACE(::testing::Message() << t.what << ", width " << W << ", offset " << off);
        const std::vector<int> col = t.cols(W, 8, 16);
        const int hi = *std::max_element(col.begin(), col.end());
        const ptrdiff_t ss = hi + 1;
        zt::Guarded<float> src(size_t(srcRows * ss));
        for (size_t k = 0; k < src.size(); ++k) src[k] = value<float>(k);
        const ptrdiff_t ds = W + 5;
        const size_t total = size_t(lead + H * ds + lead);
        std::vector<float> gotBuf(total + 8), wantBuf(total + 8);
        float* got = gotBuf.data();
        while (reinterpret_cast<uintptr_t>(got) % 32 != 0) ++got;
        float* want = wantBuf.data() + (got - gotBuf.data());
        std::memset(got, 0xa5, total * sizeof(float));
        std::memset(want, 0xa5, total * sizeof(float));
        float* d = got + lead + off / 4;
        gather(src.data(), d, ss, ds, W, H, rows.data(), col.data());
        gatherRef(src.data(), want + lead + off / 4, ss, ds, W, H, rows.data(), col.data());
        ASSERT_EQ(0, std::memcmp(want, got, total * sizeof(float)));
      }
}

}  // namespace
