// SH state: buffer size and initialisation. The recurrence tables sit at byte offsets from the
// start of the record (A at 16, B after A on a 16-byte step), so any buffer of the reported size
// holds them whatever its alignment.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "sh/sh.h"
#include "sh/sh_layout.h"
#include "vector/zvqs.h"

namespace {

// Tests shared by the size and the initialisation, after their pointer test.
ZvqStatusCode checkBandAndKind(unsigned int L, int kind) {
  if (kind == zvqrSHDirect && L > zvqr_sh::kMaxBand) return zvqStatusBadSize;
  if (kind != zvqrSHDirect && kind != zvqrSHRecurr) return zvqStatusBadBandOrKind;
  // Above this band the size no longer fits a positive int32.
  if (kind == zvqrSHRecurr && L > zvqr_sh::kMaxRecurrBand) return zvqStatusBadSize;
  return zvqStatusOk;
}

int stateSize(unsigned int L, int kind) {
  if (kind == zvqrSHDirect) return static_cast<int>(sizeof(ZvqrSHContext));
  const int64_t n = zvqr_sh::tableEntries(L);
  return static_cast<int>(((8 * n + 30) & ~int64_t{31}) + 16);
}

// sqrt(num / den) rounded to single precision; num and den are exact integers below 2^53.
float sqrtRatio(int64_t num, int64_t den) {
  return static_cast<float>(std::sqrt(static_cast<double>(num) / static_cast<double>(den)));
}

void put(char* table, int64_t index, float v) { std::memcpy(table + 4 * index, &v, sizeof v); }

// Tables of the recurrence, entry (l, m) at l (l + 1) / 2 + m; the buffer is zero already, so
// the B entries of bands 0 and 1 and of the last two orders of each band stay 0. The tables may
// sit at any byte address.
void fillTables(char* a, char* b, unsigned int L) {
  put(a, 0, std::bit_cast<float>(uint32_t{0x3E906EBB}));   // 1 / (2 sqrt(pi))
  if (L == 0) return;
  put(a, 1, std::bit_cast<float>(uint32_t{0x3EFA2A1D}));   // sqrt(3 / (4 pi))
  put(a, 2, std::bit_cast<float>(uint32_t{0xBEFA2A1D}));
  for (int64_t l = 2; l <= static_cast<int64_t>(L); ++l) {
    const int64_t row = l * (l + 1) / 2;
    for (int64_t m = 0; m <= l - 2; ++m) {
      const int64_t d = l * l - m * m;
      put(a, row + m, sqrtRatio(4 * l * l - 1, d));
      put(b, row + m, -sqrtRatio((2 * l + 1) * ((l - 1) * (l - 1) - m * m), (2 * l - 3) * d));
    }
    put(a, row + l - 1, sqrtRatio(2 * l + 1, 1));
    put(a, row + l, -sqrtRatio(2 * l + 1, 2 * l));
  }
}

}  // namespace

ZvqStatusCode q4_zvqrSHGetSize_32f(unsigned int L, int kind, int* size) {
  if (size == nullptr) return zvqStatusNullPointer;
  if (const ZvqStatusCode st = checkBandAndKind(L, kind); st != zvqStatusOk) return st;
  *size = stateSize(L, kind);
  return zvqStatusOk;
}

ZvqStatusCode q4_zvqrSHInit_32f(ZvqrSHContext* state, unsigned int L, int kind) {
  if (state == nullptr) return zvqStatusNullPointer;
  if (const ZvqStatusCode st = checkBandAndKind(L, kind); st != zvqStatusOk) return st;
  const int size = stateSize(L, kind);
  q4_zvqsZero_16s(reinterpret_cast<int16_t*>(state), size / 2);
  ZvqrSHContext head{};
  head.L = L;
  head.kind = kind;
  if (kind == zvqrSHRecurr) {
    head.offsetA = zvqr_sh::kTableAOffset;
    head.offsetB = zvqr_sh::tableBOffset(L);
    char* base = reinterpret_cast<char*>(state);
    fillTables(base + head.offsetA, base + head.offsetB, L);
  }
  std::memcpy(state, &head, sizeof head);
  return zvqStatusOk;
}
