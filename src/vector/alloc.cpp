// Allocation and release over the core layer.
#include <cstdint>

#include "vector/zvqs.h"
#include "zvqcore.h"

namespace {

// Byte count of len elements of elem bytes, formed in 64 bits; null when it does not fit int32.
void* allocElems(int len, int64_t elem) {
  if (len <= 0) return nullptr;
  const int64_t bytes = static_cast<int64_t>(len) * elem;
  if (bytes > INT32_MAX) return nullptr;
  return zvqMalloc(static_cast<int>(bytes));
}

}  // namespace

uint8_t* q4_zvqsMalloc_8u(int len) { return static_cast<uint8_t*>(allocElems(len, 1)); }

int* q4_zvqsMalloc_32s(int len) { return static_cast<int*>(allocElems(len, 4)); }

int64_t* q4_zvqsMalloc_64s(int len) { return static_cast<int64_t*>(allocElems(len, 8)); }

void q4_zvqsFree(void* ptr) { zvqFree(ptr); }
