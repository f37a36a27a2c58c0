// Cubic weight tables: samples against the exact kernels, the telling entries, the lookup
// and the four weights of one axis.
#include <gtest/gtest.h>

#include <cmath>

#include "bits.h"
#include "reference/volume_remap_ref.h"
#include "volume/remap/tables.h"

namespace {

using namespace zvqr::volume;

// The index is the interpolation code minus 4, so code 4 reads tblC0 and code 7 reads tblC3; the
// columns of the telling entries follow the same order.
const CubicTable* const kTables[4] = {&tblC0, &tblC1, &tblC2, &tblC3};

TEST(RemapTables, SamplesMatchTheKernels) {
  for (int code = 4; code <= 7; ++code) {
    SCOPED_TRACE(code);
    const CubicTable& t = *kTables[code - 4];
    const auto& ref = zref::remap_cubic_table(code);
    for (int i = 0; i < kCubicTableSize; ++i) {
      // Entry i samples the kernel at distance i / 100. Its support ends at distance 2, entry 200,
      // so later entries are compared with 0.
      const long double exact = i <= 200 ? zref::remap_cubic_kernel(code, i / 100.0L) : 0;
      EXPECT_LE(std::fabs(double(t[size_t(i)] - exact)), 6e-8) << "entry " << i;
      // The tolerance above bounds the error against the long double kernel, while this also pins
      // the rounding of each entry to the reference table.
      ZT_EXPECT_BITS_EQ(ref[size_t(i)], t[size_t(i)]);
    }
    for (int i = 200; i < kCubicTableSize; ++i) ZT_EXPECT_BITS_EQ(0.0f, t[size_t(i)]);
  }
}

TEST(RemapTables, TellingEntries) {
  struct Row {
    int entry;
    double v[4];
  } rows[] = {
      {0, {1, 0.6666667, 1, 0.8333333}},
      {25, {0.8203125, 0.6119792, 0.8671875, 0.7419271}},
      {50, {0.5625, 0.4791667, 0.5625, 0.5270833}},
      {100, {0, 0.1666667, 0, 0.0833333}},
      {150, {-0.0625, 0.0208333, -0.0625, -0.0270833}},
      {199, {-0.0016665, 0.00000017, -0.0000495, -0.00002962}},
  };
  for (const Row& r : rows)
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(r.v[k], (*kTables[k])[size_t(r.entry)], 6e-8) << "entry " << r.entry << " table " << k;
}

TEST(RemapTables, Lookup) {
  // Halfway between two samples: their mean; a distance of 2 reads entries 200 and 201.
  for (const CubicTable* t : kTables) {
    EXPECT_FLOAT_EQ(((*t)[0] + (*t)[1]) / 2, ownrCubicWeight(t->data(), 0.005f));
    ZT_EXPECT_BITS_EQ(0.0f, ownrCubicWeight(t->data(), 2.0f));
    // Distance 1.5 lands on entry 150, so the lookup must return that sample with no trace of a
    // neighbour.
    ZT_EXPECT_BITS_EQ((*t)[150], ownrCubicWeight(t->data(), 1.5f));
  }
  struct Case {
    const CubicTable* t;
    float f;
    float w[4];
  } cases[] = {
      {&tblC0, 0.0f, {0, 1, 0, 0}},
      {&tblC2, 0.0f, {0, 1, 0, 0}},
      {&tblC1, 0.0f, {1.0f / 6, 2.0f / 3, 1.0f / 6, 0}},
      {&tblC3, 0.0f, {1.0f / 12, 5.0f / 6, 1.0f / 12, 0}},
      {&tblC0, 0.5f, {-0.0625f, 0.5625f, 0.5625f, -0.0625f}},
  };
  for (const Case& c : cases) {
    // The taps lie at distances 1 + f, f, 1 - f and 2 - f. For f = 0.5 these are 1.5, 0.5, 0.5 and
    // 1.5, hence the symmetric weights.
    float w[4];
    ownrCubicAxisWeights(c.t->data(), c.f, w);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(c.w[k], w[k], 6e-8) << "tap " << k;
  }
}

TEST(RemapTables, WeightsSumToOne) {
  for (const CubicTable* t : kTables)
    for (int i = 0; i < 100000; ++i) {
      const float f = float(i) / 100000.0f;
      float w[4];
      ownrCubicAxisWeights(t->data(), f, w);
      // The first operand makes the whole sum double, so adding up the weights brings in no float
      // rounding of its own.
      ASSERT_NEAR(1.0, double(w[0]) + w[1] + w[2] + w[3], 2e-7) << "f = " << f;
    }
}

}  // namespace
