// Resize forms: the checks of all six, in their order, with nothing written on a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "e2e_volume.h"
#include "volume/resize/resize.h"

namespace {

// NaN compares false with everything, so a check written only as factor <= 0 would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Positive and not NaN, so neither a sign test nor a NaN test rejects it as a shift.
constexpr double kInf = std::numeric_limits<double>::infinity();

ZvqrVolumeBox box(int x, int y, int z, int w, int h, int d) { return {x, y, z, w, h, d}; }

template <class T>
class ResizeChecks : public ::testing::Test {};
using Types = ::testing::Types<uint8_t, uint16_t, float>;
TYPED_TEST_SUITE(ResizeChecks, Types);

// Three pixel types times the two forms in the loop below give the six functions. Each call starts
// from valid arguments, gets one or more faults, and must return the status of the earliest one
// while leaving destination and work buffer untouched.
TYPED_TEST(ResizeChecks, CheckOrderAndNothingWritten) {
  using T = TypeParam;
  for (rz::Form form : {rz::Form::V, rz::Form::PV}) {
    SCOPED_TRACE(rz::formName(form));
    rz::Mem<T> src(6, 5, 4, form);
    rz::fillPattern(src, 1);
    // The defaults describe a valid resize of the whole volume onto itself, so a failure can come
    // only from the faults applied.
    struct Args {
      bool nullSrc = false, nullDst = false, nullBuf = false;
      ZvqrVolumeSize vol = {6, 5, 4};
      rz::Params p{box(0, 0, 0, 6, 5, 4), box(0, 0, 0, 6, 5, 4), {1, 1, 1}, {0, 0, 0}, 2};
    };
    struct Fault {
      const char* what;
      std::function<void(Args&)> apply;
      ZvqStatusCode status;
    };
    // The row order is the expected order of the checks, so a new row belongs where its check
    // runs. Neighbouring rows with the same status cannot be told apart; the order is pinned where
    // the status changes.
    const Fault faults[] = {
        {"null source", [](Args& a) { a.nullSrc = true; }, zvqStatusNullPointer},
        {"null destination", [](Args& a) { a.nullDst = true; }, zvqStatusNullPointer},
        {"null buffer", [](Args& a) { a.nullBuf = true; }, zvqStatusNullPointer},
        {"volume width 0", [](Args& a) { a.vol.width = 0; }, zvqStatusBadSize},
        {"volume height < 0", [](Args& a) { a.vol.height = -1; }, zvqStatusBadSize},
        {"volume depth 0", [](Args& a) { a.vol.depth = 0; }, zvqStatusBadSize},
        {"srcVoi x < 0", [](Args& a) { a.p.srcVoi.x = -1; }, zvqStatusBadSize},
        {"srcVoi width 0", [](Args& a) { a.p.srcVoi.width = 0; }, zvqStatusBadSize},
        {"srcVoi y < 0", [](Args& a) { a.p.srcVoi.y = -2; }, zvqStatusBadSize},
        {"srcVoi depth 0", [](Args& a) { a.p.srcVoi.depth = 0; }, zvqStatusBadSize},
        {"dstVoi x < 0", [](Args& a) { a.p.dstVoi.x = -1; }, zvqStatusBadSize},
        {"dstVoi height 0", [](Args& a) { a.p.dstVoi.height = 0; }, zvqStatusBadSize},
        {"dstVoi z < 0", [](Args& a) { a.p.dstVoi.z = -1; }, zvqStatusBadSize},
        {"dstVoi depth < 0", [](Args& a) { a.p.dstVoi.depth = -4; }, zvqStatusBadSize},
        {"x factor 0", [](Args& a) { a.p.factor[0] = 0; }, zvqStatusBadFactor},
        {"y factor < 0", [](Args& a) { a.p.factor[1] = -2; }, zvqStatusBadFactor},
        {"z factor NaN", [](Args& a) { a.p.factor[2] = kNaN; }, zvqStatusBadFactor},
        {"x shift infinite", [](Args& a) { a.p.shift[0] = kInf; }, zvqStatusBadFactor},
        {"z shift NaN", [](Args& a) { a.p.shift[2] = kNaN; }, zvqStatusBadFactor},
        {"interpolation 3", [](Args& a) { a.p.interpolation = 3; }, zvqStatusBadInterpolation},
        {"srcVoi x at the source width",
         [](Args& a) {
           // Columns run from 0 to 5, so a box at 6 with width 1 has valid extents yet misses the
           // source by one column.
           a.p.srcVoi.x = 6;
           a.p.srcVoi.width = 1;
         },
         zvqStatusWarnVoiOutside},
        {"srcVoi z beyond the source depth", [](Args& a) { a.p.srcVoi.z = 9; },
         zvqStatusWarnVoiOutside},
        {"mapped box outside dstVoi", [](Args& a) { a.p.shift[1] = 50; },
         zvqStatusWarnDegenerate},
    };
    // Each call gets a fresh destination and buffer, while the source is shared. The buffer has a
    // fixed size with no size query, because the calls are expected to return before using it.
    auto check = [&](const Args& a, ZvqStatusCode want) {
      rz::Mem<T> dst(6, 5, 4, form);
      const std::vector<T> before = dst.block();
      std::vector<uint8_t> buf(4096, 0x33);
      ZvqStatusCode st;
      if (rz::isPV(form))
        st = rz::Fns<T>::pv(a.nullSrc ? nullptr : src.planes(), a.vol, src.rowBytes(),
                            a.p.srcVoi, a.nullDst ? nullptr : dst.planes(), dst.rowBytes(),
                            a.p.dstVoi, a.p.factor[0], a.p.factor[1], a.p.factor[2],
                            a.p.shift[0], a.p.shift[1], a.p.shift[2], a.p.interpolation,
                            a.nullBuf ? nullptr : buf.data());
      else
        st = rz::Fns<T>::v(a.nullSrc ? nullptr : src.origin(), a.vol, src.rowBytes(),
                           src.planeBytes(), a.p.srcVoi, a.nullDst ? nullptr : dst.origin(),
                           dst.rowBytes(), dst.planeBytes(), a.p.dstVoi, a.p.factor[0],
                           a.p.factor[1], a.p.factor[2], a.p.shift[0], a.p.shift[1],
                           a.p.shift[2], a.p.interpolation, a.nullBuf ? nullptr : buf.data());
      EXPECT_EQ(want, st);
      // Bytes are compared, not values, so for float even a change from 0 to -0 would show.
      EXPECT_TRUE(std::memcmp(before.data(), dst.block().data(), before.size() * sizeof(T)) == 0);
      EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0x33; }));
    };
    const int n = int(std::size(faults));
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(faults[i].what);
      Args a;
      // Fault i is applied together with all later ones, and last, so its value wins where rows
      // set the same field. For "srcVoi x < 0", x first becomes 6 from a later row and then -1,
      // and zvqStatusBadSize must win over the factor, interpolation and warning faults also
      // present.
      for (int k = n - 1; k >= i; --k) faults[k].apply(a);
      check(a, faults[i].status);
    }
    // An extent of 0 on its own, in either box.
    for (const ZvqrVolumeBox& zero : {box(0, 0, 0, 0, 4, 4), box(0, 0, 0, 4, 0, 4), box(0, 0, 0, 4, 4, 0)}) {
      SCOPED_TRACE(::testing::Message() << "extent 0: " << zero.width << "x" << zero.height << "x" << zero.depth);
      Args a;
      a.p.srcVoi = zero;
      check(a, zvqStatusBadSize);
      // Back to the valid defaults, otherwise the zero source box would give the same status and
      // hide a missing check of dstVoi.
      a = Args{};
      a.p.dstVoi = zero;
      check(a, zvqStatusBadSize);
    }
  }
}

}  // namespace
