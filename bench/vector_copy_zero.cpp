// Copy and zero fill of the vector helpers beside memcpy and memset, at an L1-, an L2- and a
// memory-sized block (bytes per second). Second argument: 0 for 64-byte aligned blocks, 1 for a
// destination 5 bytes and a source 3 bytes past the boundary.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vector/zvqs.h"

namespace {

constexpr int64_t kSizes[] = {4 << 10, 256 << 10, 64 << 20};

// Two pre-touched blocks of the benchmark's size, aligned or offset by its second argument.
struct Blocks {
  explicit Blocks(const benchmark::State& state)
      : n(static_cast<size_t>(state.range(0))), srcBase(static_cast<uint8_t*>(std::aligned_alloc(64, n + 64))),
        dstBase(static_cast<uint8_t*>(std::aligned_alloc(64, n + 64))), src(srcBase + (state.range(1) ? 3 : 0)),
        dst(dstBase + (state.range(1) ? 5 : 0)) {
    std::memset(srcBase, 0x5a, n + 64);
    std::memset(dstBase, 0x33, n + 64);
  }
  ~Blocks() {
    std::free(srcBase);
    std::free(dstBase);
  }
  size_t n;
  uint8_t *srcBase, *dstBase, *src, *dst;
};

void finish(benchmark::State& state, size_t n) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

void BM_Copy_zvqs(benchmark::State& state) {
  Blocks b(state);
  for (auto _ : state) {
    q4_zvqsCopy_8u(b.src, b.dst, static_cast<int>(b.n));
    benchmark::ClobberMemory();
  }
  finish(state, b.n);
}

void BM_Copy_memcpy(benchmark::State& state) {
  Blocks b(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memcpy(b.dst, b.src, b.n));
    benchmark::ClobberMemory();
  }
  finish(state, b.n);
}

void BM_Zero_zvqs(benchmark::State& state) {
  Blocks b(state);
  for (auto _ : state) {
    q4_zvqsZero_16s(reinterpret_cast<int16_t*>(b.dst), static_cast<int>(b.n / 2));
    benchmark::ClobberMemory();
  }
  finish(state, b.n);
}

void BM_Zero_memset(benchmark::State& state) {
  Blocks b(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memset(b.dst, 0, b.n));
    benchmark::ClobberMemory();
  }
  finish(state, b.n);
}

void sizes(benchmark::internal::Benchmark* bm) {
  for (int64_t misaligned : {0, 1})
    for (int64_t n : kSizes) bm->Args({n, misaligned});
}

}  // namespace

BENCHMARK(BM_Copy_zvqs)->Apply(sizes);
BENCHMARK(BM_Copy_memcpy)->Apply(sizes);
BENCHMARK(BM_Zero_zvqs)->Apply(sizes);
BENCHMARK(BM_Zero_memset)->Apply(sizes);

BENCHMARK_MAIN();
