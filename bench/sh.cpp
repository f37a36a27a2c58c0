// Spherical harmonics, directions per second: evaluation of bands 0 to L by both kinds, one band,
// and the forward and inverse transforms, beside two scalar double-precision recurrences measured
// in the same run: the plain reference of the tests (normalisation per value) and a tuned one
// over precomputed coefficient tables.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "reference/sh_reference.h"
#include "sh/sh.h"

namespace {

// All benchmarks work on the same 1024 directions and count one item per direction, so for a given
// L their rates can be compared. L is the highest band, and bands 0 to L have (L + 1)² values per
// direction. Buffers, library contexts and coefficient tables are made before the timed loop. The
// forward transforms sum samples times basis values into coefficients; the inverse ones turn fixed
// coefficients into one value per direction.
constexpr int kDirections = 1024;

// Normalising three Gaussian draws spreads the directions evenly over the sphere. The fixed seed
// gives every benchmark the same data.
struct Directions {
  std::vector<float> x, y, z, samples;
  Directions() : x(kDirections), y(kDirections), z(kDirections), samples(kDirections) {
    std::mt19937 rng(7);
    std::normal_distribution<float> g;
    for (int i = 0; i < kDirections; ++i) {
      const float a = g(rng), b = g(rng), c = g(rng);
      const float r = std::sqrt(a * a + b * b + c * c);
      x[i] = a / r;
      y[i] = b / r;
      z[i] = c / r;
      samples[i] = g(rng);
    }
  }
};

const Directions& directions() {
  static const Directions d;
  return d;
}

// Holds the library's context as raw bytes. get() only reinterprets the buffer's address, so the
// pointer is good as long as the State lives and its buffer is not resized.
struct State {
  std::vector<char> buffer;
  const ZvqrSHContext* get() const { return reinterpret_cast<const ZvqrSHContext*>(buffer.data()); }
  State(unsigned L, int kind) {
    // The size depends on L and kind, so it is asked for first; the init call then gets the same
    // two values.
    int size = 0;
    q4_zvqrSHGetSize_32f(L, kind, &size);
    buffer.resize(size + 16);
    q4_zvqrSHInit_32f(reinterpret_cast<ZvqrSHContext*>(buffer.data()), L, kind);
  }
};

void setItems(benchmark::State& st) {
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kDirections);
}

// ---- baselines: three-term recurrences in double precision, one direction at a time ----

// The plain reference, rounded to single precision like the library's output.
void plainSH(int L, double x, double y, double z, double* Y, float* out) {
  shref::plainRecurrence(L, x, y, z, Y);
  const int n = (L + 1) * (L + 1);
  for (int k = 0; k < n; ++k) out[k] = static_cast<float>(Y[k]);
}

void BM_SH_PlainReference(benchmark::State& st) {
  const int L = static_cast<int>(st.range(0));
  const Directions& d = directions();
  const int n = (L + 1) * (L + 1);
  std::vector<double> y(n);
  std::vector<float> out(static_cast<size_t>(kDirections) * n);
  for (auto _ : st) {
    for (int i = 0; i < kDirections; ++i)
      plainSH(L, d.x[i], d.y[i], d.z[i], y.data(), out.data() + static_cast<size_t>(i) * n);
    benchmark::ClobberMemory();
  }
  setItems(st);
}

// Tuned: the recurrence coefficients computed once, outside the timed loop.

struct DoubleTables {
  std::vector<double> a, b;
  explicit DoubleTables(int L) : a((L + 1) * (L + 2) / 2), b(a.size()) {
    // Starting values for bands 0 and 1: about 0.2821, 0.4886 and -0.4886. The minus sign, here
    // and in al[l] below, makes the sign alternate with m.
    a[0] = 0.5 / std::sqrt(M_PI);
    if (L >= 1) {
      a[1] = std::sqrt(3 / (4 * M_PI));
      a[2] = -a[1];
    }
    for (int l = 2; l <= L; ++l) {
      double* al = a.data() + l * (l + 1) / 2;
      double* bl = b.data() + l * (l + 1) / 2;
      // Stops at l - 2 because the second term needs order m of band l - 2. For l = 2 and m = 0, d
      // is 4, al[0] is sqrt(15 / 4), about 1.936, and bl[0] is -sqrt(5 / 4), about -1.118.
      for (int m = 0; m <= l - 2; ++m) {
        const double d = double(l * l - m * m);
        al[m] = std::sqrt((4.0 * l * l - 1) / d);
        bl[m] = -std::sqrt((2.0 * l + 1) * ((l - 1) * (l - 1) - m * m) / ((2.0 * l - 3) * d));
      }
      // Orders l - 1 and l do not exist in band l - 2, so they come from band l - 1 alone; their b
      // entries stay 0 and are not read.
      al[l - 1] = std::sqrt(2.0 * l + 1);
      al[l] = -std::sqrt((2.0 * l + 1) / (2.0 * l));
    }
  }
};

// noinline keeps one compiled function behind the three benchmarks that call it, rather than a
// copy merged into each timing loop. Y and out both need room for (L + 1)² values.
__attribute__((noinline)) void scalarDoubleSH(const DoubleTables& t, int L, double x, double y,
                                              double z, double* Y, float* out) {
  const double* A = t.a.data();
  const double* B = t.b.data();
  Y[0] = A[0];
  if (L >= 1) {
    Y[1] = y * A[2];
    Y[2] = z * A[1];
    Y[3] = x * A[2];
  }
  for (int l = 2; l <= L; ++l) {
    const double* a = A + l * (l + 1) / 2;
    const double* b = B + l * (l + 1) / 2;
    // These point at the m = 0 value of bands l, l - 1 and l - 2, so that m and -m index to either
    // side. For l = 3 they sit at 12, 6 and 2.
    double* cur = Y + l * l + l;
    const double* p1 = Y + (l - 1) * l;
    const double* p2 = Y + (l - 2) * (l - 1);
    // The top pair of band l - 1, read once: it gives orders l and -l by a rotation with x and y,
    // and orders l - 1 and -(l - 1) by a factor of z.
    const double u = p1[l - 1], v = p1[-(l - 1)];
    cur[l] = (x * u - y * v) * a[l];
    cur[-l] = (y * u + x * v) * a[l];
    cur[l - 1] = z * a[l - 1] * u;
    cur[-(l - 1)] = z * a[l - 1] * v;
    for (int m = 0; m <= l - 2; ++m) {
      cur[m] = z * a[m] * p1[m] + b[m] * p2[m];
      // Order 0 has no partner, so the test saves computing it twice.
      if (m) cur[-m] = z * a[m] * p1[-m] + b[m] * p2[-m];
    }
  }
  const int n = (L + 1) * (L + 1);
  for (int k = 0; k < n; ++k) out[k] = static_cast<float>(Y[k]);
}

void BM_SH_ScalarDoubleTables(benchmark::State& st) {
  const int L = static_cast<int>(st.range(0));
  const Directions& d = directions();
  const DoubleTables t(L);
  const int n = (L + 1) * (L + 1);
  std::vector<double> y(n);
  std::vector<float> out(static_cast<size_t>(kDirections) * n);
  for (auto _ : st) {
    for (int i = 0; i < kDirections; ++i)
      scalarDoubleSH(t, L, d.x[i], d.y[i], d.z[i], y.data(), out.data() + static_cast<size_t>(i) * n);
    benchmark::ClobberMemory();
  }
  setItems(st);
}

void BM_SH(benchmark::State& st, int kind) {
  const unsigned L = static_cast<unsigned>(st.range(0));
  const Directions& d = directions();
  const State s(L, kind);
  std::vector<float> out(static_cast<size_t>(kDirections) * (L + 1) * (L + 1));
  for (auto _ : st) {
    q4_zvqrSH_32f(d.x.data(), d.y.data(), d.z.data(), kDirections, out.data(), L, s.get());
    benchmark::ClobberMemory();
  }
  setItems(st);
}
void BM_SH_Direct(benchmark::State& st) { BM_SH(st, zvqrSHDirect); }
void BM_SH_Recurr(benchmark::State& st) { BM_SH(st, zvqrSHRecurr); }

void BM_SHBand(benchmark::State& st) {
  const unsigned L = static_cast<unsigned>(st.range(0));
  const Directions& d = directions();
  // A single band has 2L + 1 values, 7 for L = 3, and the call takes no context.
  std::vector<float> out(static_cast<size_t>(kDirections) * (2 * L + 1));
  for (auto _ : st) {
    q4_zvqrSHBand_32f(d.x.data(), d.y.data(), d.z.data(), kDirections, out.data(), L);
    benchmark::ClobberMemory();
  }
  setItems(st);
}

// ---- transforms, beside the same work in plain double precision ----

void BM_SHTFwd_ScalarDouble(benchmark::State& st) {
  const int L = static_cast<int>(st.range(0));
  const Directions& d = directions();
  const DoubleTables t(L);
  const int n = (L + 1) * (L + 1);
  std::vector<double> y(n), coeffs(n);
  std::vector<float> out(n);
  for (auto _ : st) {
    for (int i = 0; i < kDirections; ++i) {
      scalarDoubleSH(t, L, d.x[i], d.y[i], d.z[i], y.data(), out.data());
      // Sums with the double values in y; out is there because scalarDoubleSH fills it as well.
      for (int k = 0; k < n; ++k) coeffs[k] += d.samples[i] * y[k];
    }
    benchmark::DoNotOptimize(coeffs.data());
  }
  setItems(st);
}

void BM_SHTFwd_C1I(benchmark::State& st, int kind) {
  const unsigned L = static_cast<unsigned>(st.range(0));
  const Directions& d = directions();
  const State s(L, kind);
  std::vector<float> coeffs((L + 1) * (L + 1));
  for (auto _ : st) {
    q4_zvqrSHTFwd_32f_C1I(d.x.data(), d.y.data(), d.z.data(), d.samples.data(), kDirections,
                          coeffs.data(), L, s.get());
    benchmark::DoNotOptimize(coeffs.data());
  }
  setItems(st);
}
void BM_SHTFwd_C1I_Direct(benchmark::State& st) { BM_SHTFwd_C1I(st, zvqrSHDirect); }
void BM_SHTFwd_C1I_Recurr(benchmark::State& st) { BM_SHTFwd_C1I(st, zvqrSHRecurr); }

void BM_SHTInv_ScalarDouble(benchmark::State& st) {
  const int L = static_cast<int>(st.range(0));
  const Directions& d = directions();
  const DoubleTables t(L);
  const int n = (L + 1) * (L + 1);
  // With every coefficient at 0.25, each result is a quarter of the sum of that direction's basis
  // values.
  std::vector<double> y(n), coeffs(n, 0.25);
  std::vector<float> out(n), results(kDirections);
  for (auto _ : st) {
    for (int i = 0; i < kDirections; ++i) {
      scalarDoubleSH(t, L, d.x[i], d.y[i], d.z[i], y.data(), out.data());
      double sum = 0;
      for (int k = 0; k < n; ++k) sum += coeffs[k] * y[k];
      results[i] = static_cast<float>(sum);
    }
    benchmark::ClobberMemory();
  }
  setItems(st);
}

void BM_SHTInv_C1(benchmark::State& st, int kind) {
  const unsigned L = static_cast<unsigned>(st.range(0));
  const Directions& d = directions();
  const State s(L, kind);
  std::vector<float> coeffs((L + 1) * (L + 1), 0.25f), results(kDirections);
  for (auto _ : st) {
    q4_zvqrSHTInv_32f_C1(coeffs.data(), L, d.x.data(), d.y.data(), d.z.data(), results.data(),
                         kDirections, s.get());
    benchmark::ClobberMemory();
  }
  setItems(st);
}
void BM_SHTInv_C1_Direct(benchmark::State& st) { BM_SHTInv_C1(st, zvqrSHDirect); }
void BM_SHTInv_C1_Recurr(benchmark::State& st) { BM_SHTInv_C1(st, zvqrSHRecurr); }

}  // namespace

// The argument is L: 3, 7 and 15 give 16, 64 and 256 values per direction.
BENCHMARK(BM_SH_PlainReference)->Arg(3)->Arg(7)->Arg(15);
BENCHMARK(BM_SH_ScalarDoubleTables)->Arg(3)->Arg(7)->Arg(15);
BENCHMARK(BM_SH_Direct)->Arg(3)->Arg(7)->Arg(15);
BENCHMARK(BM_SH_Recurr)->Arg(3)->Arg(7)->Arg(15);
BENCHMARK(BM_SHBand)->Arg(3)->Arg(15);
BENCHMARK(BM_SHTFwd_ScalarDouble)->Arg(3)->Arg(15);
BENCHMARK(BM_SHTFwd_C1I_Direct)->Arg(3)->Arg(15);
BENCHMARK(BM_SHTFwd_C1I_Recurr)->Arg(3)->Arg(15);
BENCHMARK(BM_SHTInv_ScalarDouble)->Arg(3)->Arg(15);
BENCHMARK(BM_SHTInv_C1_Direct)->Arg(3)->Arg(15);
BENCHMARK(BM_SHTInv_C1_Recurr)->Arg(3)->Arg(15);

BENCHMARK_MAIN();
