// Layout of the SH state and its recurrence tables, shared by the state code and its readers.
#pragma once

#include <cstdint>
#include <cstring>

#include "zvqr.h"

namespace zvqr_sh {

inline constexpr unsigned int kMaxBand = 15;            // highest band any evaluation serves
inline constexpr unsigned int kMaxRecurrBand = 23168;   // highest L whose state size fits int32
inline constexpr int kTableAOffset = 16;                // table A right after the record

// Entries per table: one per (l, m), 0 <= m <= l <= L.
inline int64_t tableEntries(unsigned int L) {
  return (int64_t{L} + 1) * (int64_t{L} + 2) / 2;
}

// Table B follows table A, on a 16-byte step from the start of the record.
inline int tableBOffset(unsigned int L) {
  return static_cast<int>((kTableAOffset + 4 * tableEntries(L) + 15) & ~int64_t{15});
}

// The record, read without assuming the caller's buffer is aligned.
inline ZvqrSHContext readState(const ZvqrSHContext* state) {
  ZvqrSHContext s;
  std::memcpy(&s, state, sizeof s);
  return s;
}

// One float of a table that may sit at any byte address.
inline float loadTable(const float* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace zvqr_sh
