// SH state: sizes, statuses and their order, the record, the table placement at any buffer
// alignment, and the table values against exactly computed square roots.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "bits.h"
#include "reference/sh_reference.h"
#include "sentinel.h"
#include "sh/sh.h"
#include "sh_test_util.h"

namespace {

// One call's arguments and its expected outcome. The size field counts when status is zvqStatusOk;
// error rows hold a 0 there that is not compared.
struct SizeCase {
  unsigned L;
  int kind;
  ZvqStatusCode status;
  int size;
};

// Worked row: band 2 has 3 * 4 / 2 = 6 entries per table, so table A takes bytes 16 to 39, table B
// runs from 48 to 71, and rounding up to 16 gives 80. The direct kind needs just the 16-byte
// record but stops at band 15. Kind 2 with band UINT_MAX expects the kind error, so the kind has
// to be tested before the band.
const SizeCase kSizeCases[] = {
    {0, zvqrSHRecurr, zvqStatusOk, 48},
    {1, zvqrSHRecurr, zvqStatusOk, 48},
    {2, zvqrSHRecurr, zvqStatusOk, 80},
    {3, zvqrSHRecurr, zvqStatusOk, 112},
    {15, zvqrSHRecurr, zvqStatusOk, 1104},
    {16, zvqrSHRecurr, zvqStatusOk, 1264},
    {23168, zvqrSHRecurr, zvqStatusOk, 2147302960},   // the largest size that fits int32
    {23169, zvqrSHRecurr, zvqStatusBadSize, 0},
    {UINT_MAX, zvqrSHRecurr, zvqStatusBadSize, 0},
    {0, zvqrSHDirect, zvqStatusOk, 16},
    {15, zvqrSHDirect, zvqStatusOk, 16},
    {16, zvqrSHDirect, zvqStatusBadSize, 0},
    {UINT_MAX, zvqrSHDirect, zvqStatusBadSize, 0},
    {0, 2, zvqStatusBadBandOrKind, 0},
    {16, 2, zvqStatusBadBandOrKind, 0},
    {UINT_MAX, 2, zvqStatusBadBandOrKind, 0},
    {3, -1, zvqStatusBadBandOrKind, 0},
    {3, INT_MIN, zvqStatusBadBandOrKind, 0},
};

TEST(SHState, SizeByBandAndKind) {
  for (const SizeCase& c : kSizeCases) {
    SCOPED_TRACE(testing::Message() << "L " << c.L << " kind " << c.kind);
    // A start value that no row expects as a size shows whether a failing call wrote through the
    // pointer.
    int size = -12345;
    EXPECT_EQ(q4_zvqrSHGetSize_32f(c.L, c.kind, &size), c.status);
    EXPECT_EQ(size, c.status == zvqStatusOk ? c.size : -12345);
  }
}

TEST(SHState, NullSizeIsTestedFirst) {
  EXPECT_EQ(q4_zvqrSHGetSize_32f(3, zvqrSHRecurr, nullptr), zvqStatusNullPointer);
  // Band 16 with the direct kind, and kind 7 below, are errors of their own, so
  // zvqStatusNullPointer here shows that the pointer is tested ahead of the other arguments.
  EXPECT_EQ(q4_zvqrSHGetSize_32f(16, zvqrSHDirect, nullptr), zvqStatusNullPointer);
  EXPECT_EQ(q4_zvqrSHGetSize_32f(3, 7, nullptr), zvqStatusNullPointer);
  EXPECT_EQ(q4_zvqrSHInit_32f(nullptr, 3, zvqrSHRecurr), zvqStatusNullPointer);
  EXPECT_EQ(q4_zvqrSHInit_32f(nullptr, 16, zvqrSHDirect), zvqStatusNullPointer);
  EXPECT_EQ(q4_zvqrSHInit_32f(nullptr, 3, 7), zvqStatusNullPointer);
}

// Every reported recurrence size equals the formula in 64-bit arithmetic and holds table A at
// offset 16 and table B after it on a 16-byte step, whatever the buffer's alignment.
TEST(SHState, RecurrenceSizeHoldsBothTables) {
  for (unsigned L = 0; L <= 23168; ++L) {
    int size = 0;
    ASSERT_EQ(q4_zvqrSHGetSize_32f(L, zvqrSHRecurr, &size), zvqStatusOk);
    ASSERT_EQ(size, shref::recurrStateSize(L)) << "L " << L;
    // Entries run over 0 <= m <= l <= L, which makes (L + 1)(L + 2) / 2 per table.
    const int64_t n = (int64_t{L} + 1) * (L + 2) / 2;
    const int64_t offB = (16 + 4 * n + 15) / 16 * 16;
    // At band 23168 table B ends at 2147302948, 12 bytes short of the reported size and close to
    // INT_MAX, hence the 64-bit sums.
    ASSERT_LE(offB + 4 * n, size) << "L " << L;
  }
}

TEST(SHState, InitErrorsLeaveTheBufferAlone) {
  for (const SizeCase& c : kSizeCases) {
    if (c.status == zvqStatusOk) continue;
    SCOPED_TRACE(testing::Message() << "L " << c.L << " kind " << c.kind);
    zt::SentinelBuffer<unsigned char> buf(256, 64);
    EXPECT_EQ(q4_zvqrSHInit_32f(reinterpret_cast<ZvqrSHContext*>(buf.data()), c.L, c.kind),
              c.status);
    for (size_t i = 0; i < buf.size(); ++i) ASSERT_TRUE(zt::isSentinel(buf[i])) << i;
    EXPECT_TRUE(buf.marginsIntact());
  }
}

// Copies the record out bytewise, since callers also pass addresses not aligned for ZvqrSHContext,
// where reading through a struct pointer would be undefined.
ZvqrSHContext header(const unsigned char* p) {
  ZvqrSHContext h;
  std::memcpy(&h, p, sizeof h);
  return h;
}

TEST(SHState, DirectStateIsTheRecordAlone) {
  for (unsigned L : {0u, 7u, 15u}) {
    zt::SentinelBuffer<unsigned char> buf(64, 64);
    ASSERT_EQ(q4_zvqrSHInit_32f(reinterpret_cast<ZvqrSHContext*>(buf.data()), L, zvqrSHDirect),
              zvqStatusOk);
    const ZvqrSHContext h = header(buf.data());
    EXPECT_EQ(h.L, L);
    EXPECT_EQ(h.kind, zvqrSHDirect);
    EXPECT_EQ(h.offsetA, 0);
    EXPECT_EQ(h.offsetB, 0);
    for (size_t i = 16; i < buf.size(); ++i) ASSERT_TRUE(zt::isSentinel(buf[i])) << i;
    EXPECT_TRUE(buf.marginsIntact());
  }
}

// Reads entry (l, m) of a triangular table stored row by row: the rows before l hold l(l + 1) / 2
// floats, so (2, 1) is float 3 + 1 = 4, at byte 16. memcpy is needed because the table may start
// at an odd address.
float entry(const unsigned char* table, int l, int m) {
  float v;
  std::memcpy(&v, table + 4 * (l * (l + 1) / 2 + m), sizeof v);
  return v;
}

// Buffers of exactly the reported size at every offset from a 16-byte boundary: the record, both
// tables bit for bit, zero padding, and nothing written past the size.
TEST(SHState, RecurrenceStateAtAnyAlignment) {
  for (unsigned L : {0u, 1u, 2u, 3u, 15u, 16u, 40u}) {
    int size = 0;
    ASSERT_EQ(q4_zvqrSHGetSize_32f(L, zvqrSHRecurr, &size), zvqStatusOk);
    const int n = static_cast<int>((L + 1) * (L + 2) / 2);
    const int offB = (16 + 4 * n + 15) / 16 * 16;
    for (size_t misalign = 0; misalign < 16; ++misalign) {
      SCOPED_TRACE(testing::Message() << "L " << L << " misalign " << misalign);
      // Aligning skips up to 15 bytes and misalign adds up to 15 more, so at least 50 of the 80
      // spare bytes stay behind the state to show overruns.
      zt::SentinelBuffer<unsigned char> buf(size + 80, 0);
      unsigned char* base = buf.data();
      // The outer remainder turns a step of 16 into 0 when the buffer already sits on a boundary.
      base += (16 - reinterpret_cast<uintptr_t>(base) % 16) % 16 + misalign;
      ASSERT_EQ(q4_zvqrSHInit_32f(reinterpret_cast<ZvqrSHContext*>(base), L, zvqrSHRecurr),
                zvqStatusOk);
      const ZvqrSHContext h = header(base);
      EXPECT_EQ(h.L, L);
      EXPECT_EQ(h.kind, zvqrSHRecurr);
      EXPECT_EQ(h.offsetA, 16);
      EXPECT_EQ(h.offsetB, offB);
      // Marks the bytes of the record and the table entries; what stays false is padding. For band
      // 2 that is bytes 40 to 47 and 72 to 79.
      std::vector<bool> table(size, false);
      for (int i = 0; i < 16; ++i) table[i] = true;
      for (int l = 0; l <= static_cast<int>(L); ++l)
        for (int m = 0; m <= l; ++m) {
          const int k = l * (l + 1) / 2 + m;
          for (int b = 0; b < 4; ++b) table[16 + 4 * k + b] = table[offB + 4 * k + b] = true;
          ZT_ASSERT_BITS_EQ(shref::tableA(l, m), entry(base + 16, l, m));
          ZT_ASSERT_BITS_EQ(shref::tableB(l, m), entry(base + offB, l, m));
        }
      for (int i = 0; i < size; ++i)
        if (!table[i]) {
          ASSERT_EQ(base[i], 0) << "padding byte " << i;
        }
      for (unsigned char* p = base + size; p < buf.data() + buf.size(); ++p)
        ASSERT_TRUE(zt::isSentinel(*p)) << "byte " << (p - base) << " past the size";
    }
  }
}

// The stated examples and the bits of bands 0 and 1.
TEST(SHState, TableExamples) {
  sht::State s(3, zvqrSHRecurr);
  ASSERT_EQ(s.status(), zvqStatusOk);
  const unsigned char* a = s.bytes() + 16;
  const unsigned char* b = s.bytes() + header(s.bytes()).offsetB;
  EXPECT_EQ(zt::bits(entry(a, 0, 0)), 0x3E906EBBu);
  EXPECT_EQ(zt::bits(entry(a, 1, 0)), 0x3EFA2A1Du);
  EXPECT_EQ(zt::bits(entry(a, 1, 1)), 0xBEFA2A1Du);
  for (int l = 0; l <= 1; ++l)
    for (int m = 0; m <= l; ++m) ZT_EXPECT_BITS_EQ(0.0f, entry(b, l, m));
  // For m < l the a values match sqrt((4l^2 - 1) / (l^2 - m^2)): (2, 0) gives sqrt(15 / 4) =
  // 1.9364917. The b values are zero where m is l or l - 1, as band l - 2 has no harmonic of that
  // order.
  const struct {
    int l, m;
    float a, b;
  } ex[] = {{2, 0, 1.9364917f, -1.1180340f}, {2, 1, 2.2360680f, 0.0f}, {2, 2, -1.1180340f, 0.0f},
            {3, 0, 1.9720266f, -1.0183501f}, {3, 1, 2.0916500f, -0.9354144f},
            {3, 2, 2.6457512f, 0.0f},        {3, 3, -1.0801234f, 0.0f}};
  for (const auto& e : ex) {
    ZT_EXPECT_BITS_EQ(e.a, entry(a, e.l, e.m));
    ZT_EXPECT_BITS_EQ(e.b, entry(b, e.l, e.m));
  }
}

// Bands far beyond 15: the 64-bit numerators and denominators give every entry exactly.
TEST(SHState, LargeBandTables) {
  const unsigned L = 3000;
  sht::State s(L, zvqrSHRecurr);
  ASSERT_EQ(s.status(), zvqStatusOk);
  const unsigned char* a = s.bytes() + 16;
  const unsigned char* b = s.bytes() + header(s.bytes()).offsetB;
  // Bands up to 64 are checked one by one, later ones in steps of 37, the last being 2987.
  for (int l = 0; l <= static_cast<int>(L); l += (l < 64 ? 1 : 37))
    for (int m = 0; m <= l; ++m) {
      ZT_ASSERT_BITS_EQ(shref::tableA(l, m), entry(a, l, m)) << "A " << l << " " << m;
      ZT_ASSERT_BITS_EQ(shref::tableB(l, m), entry(b, l, m)) << "B " << l << " " << m;
    }
}

TEST(SHState, InitAgainReplacesTheState) {
  sht::State s(16, zvqrSHRecurr);
  // The band 16 recurrence state had offsets 16 and 640, so a call that left old record fields in
  // place would fail the checks below.
  ASSERT_EQ(q4_zvqrSHInit_32f(s.get(), 2, zvqrSHDirect), zvqStatusOk);
  const ZvqrSHContext h = header(s.bytes());
  EXPECT_EQ(h.L, 2u);
  EXPECT_EQ(h.kind, zvqrSHDirect);
  EXPECT_EQ(h.offsetA, 0);
  EXPECT_EQ(h.offsetB, 0);
}

}  // namespace
