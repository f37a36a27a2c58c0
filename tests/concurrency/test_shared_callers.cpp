// Several caller threads at once on one prepared scene, tree and SH state, each with its own
// volumes for the filter and the resize, with library teams above 1: every result must equal
// the serial one bit for bit. Under the tsan preset this also shows the calls free of races.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "core_hooks.h"
#include "frame/implementations.h"

namespace {

constexpr int kCallers = 4;
constexpr int kRounds = 2;
constexpr int kRays = 24 * 16;  // one block of rays
constexpr int kDirs = 67;       // SH directions, a group tail included
constexpr unsigned kBand = 6;

// Read-only state shared by every caller.
struct Shared {
  std::vector<float> v;
  std::vector<int> tri;
  ZvqrBoundBox_32f box{};
  std::vector<ZvqrTriangleRecord> rec;
  int* tree = nullptr;
  ZvqrSceneContext scene{};
  float origin[3] = {0.1f, -0.2f, -30.0f};
  std::vector<float> dir[3];
  std::vector<float> x, y, z, samples;
  std::vector<unsigned char> state;
  const ZvqrSHContext* sh() const { return reinterpret_cast<const ZvqrSHContext*>(state.data()); }

  Shared() {
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f), unit(-1.0f, 1.0f);
    const int nv = 300, nt = 200;
    v.resize(size_t(3) * nv);
    for (auto& c : v) c = u(rng);
    std::uniform_int_distribution<int> pick(0, nv - 1);
    tri.resize(size_t(4) * nt);
    for (int t = 0; t < nt; ++t)
      for (int k = 0; k < 4; ++k) tri[4 * t + k] = k < 3 ? pick(rng) : 0;
    EXPECT_EQ(zvqStatusOk, q4_zvqrSetBoundBox_32f(v.data(), nv, &box));
    rec.resize(size_t(nt));
    EXPECT_EQ(zvqStatusOk, q4_zvqrTriangleAccelInit(rec.data(), v.data(), tri.data(), nt));
    const ZvqrKDTreeSimpleParams params{zvqKDTreeAlgSimple, 20};
    int size = 0;
    EXPECT_EQ(zvqStatusOk,
              q4_zvqrKDTreeBuildAlloc(&tree, v.data(), tri.data(), nv, nt, &size, &params));
    scene = {&box, rec.data(), reinterpret_cast<const ZvqrKDNode*>(tree)};
    for (auto& d : dir) d.resize(kRays);
    for (int i = 0; i < kRays; ++i) {
      dir[0][i] = unit(rng) * 0.4f;
      dir[1][i] = unit(rng) * 0.4f;
      dir[2][i] = 1.0f;
    }
    for (auto* p : {&x, &y, &z, &samples}) {
      p->resize(kDirs);
      for (auto& c : *p) c = unit(rng);
    }
    int stateSize = 0;
    EXPECT_EQ(zvqStatusOk, q4_zvqrSHGetSize_32f(kBand + 2, zvqrSHRecurr, &stateSize));
    state.resize(size_t(stateSize));
    EXPECT_EQ(zvqStatusOk, q4_zvqrSHInit_32f(reinterpret_cast<ZvqrSHContext*>(state.data()),
                                             kBand + 2, zvqrSHRecurr));
  }
  ~Shared() { q4_zvqrKDTreeFree(tree); }
};

// Everything one caller computes, compared as bytes.
struct Results {
  std::vector<float> dist, w0, w1;
  std::vector<int> hit;
  std::vector<float> sh, coeffs;
  std::vector<int16_t> filtered;
  std::vector<float> resized;
  bool operator==(const Results& o) const {
    auto same = [](const auto& a, const auto& b) {
      return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
    };
    return same(dist, o.dist) && same(w0, o.w0) && same(w1, o.w1) && same(hit, o.hit) &&
           same(sh, o.sh) && same(coeffs, o.coeffs) && same(filtered, o.filtered) &&
           same(resized, o.resized);
  }
};

// The filter and the resize take their plane split only from 16 planes of 16 x 16 on.
constexpr int kW = 20, kH = 18, kD = 20;

Results run(const Shared& s) {
  Results r;
  // Nearest hits of the block.
  r.dist.assign(kRays, 1e30f);
  r.w0.resize(kRays);
  r.w1.resize(kRays);
  r.hit.resize(kRays);
  const float* dir[3] = {s.dir[0].data(), s.dir[1].data(), s.dir[2].data()};
  float* w[2] = {r.w0.data(), r.w1.data()};
  EXPECT_EQ(zvqStatusOk, q4_zvqrIntersectEyeSO_32f(s.origin, dir, r.dist.data(), w, r.hit.data(),
                                                   &s.scene, ZvqrBlockSize{24, 16}));
  // SH values and a forward transform through the shared state.
  const size_t values = size_t(kBand + 1) * (kBand + 1);
  r.sh.resize(values * kDirs);
  EXPECT_EQ(zvqStatusOk, q4_zvqrSH_32f(s.x.data(), s.y.data(), s.z.data(), kDirs, r.sh.data(),
                                       kBand, s.sh()));
  r.coeffs.assign(values, 0.0f);
  EXPECT_EQ(zvqStatusOk, q4_zvqrSHTFwd_32f_C1I(s.x.data(), s.y.data(), s.z.data(),
                                               s.samples.data(), kDirs, r.coeffs.data(), kBand,
                                               s.sh()));
  // A private source volume for the 3 x 3 x 3 filter (a border of one sample all round).
  const int sw = kW + 2, sh = kH + 2, sd = kD + 2;
  std::vector<int16_t> src(size_t(sw) * sh * sd);
  for (size_t i = 0; i < src.size(); ++i) src[i] = int16_t((i * 2654435761u >> 7) % 2001 - 1000);
  std::vector<const int16_t*> srcPlanes(sd);
  for (int zz = 0; zz < sd; ++zz) srcPlanes[zz] = src.data() + (size_t(zz) * sh + 1) * sw + 1;
  r.filtered.assign(size_t(kW) * kH * kD, 0);
  std::vector<int16_t*> dstPlanes(kD);
  for (int zz = 0; zz < kD; ++zz) dstPlanes[zz] = r.filtered.data() + size_t(zz) * kW * kH;
  std::vector<int> kernel(27);
  for (int i = 0; i < 27; ++i) kernel[i] = i % 5 - 1;
  int size = 0;
  const ZvqrVolumeSize dstVol{kW, kH, kD}, kVol{3, 3, 3};
  EXPECT_EQ(zvqStatusOk, q4_zvqrFilterGetBufSize(dstVol, kVol, 1, &size));
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  EXPECT_EQ(zvqStatusOk, q4_zvqrFilter_16s_C1PV(srcPlanes.data() + 1, sw * 2, dstPlanes.data(),
                                                kW * 2, dstVol, kernel.data(), kVol,
                                                ZvqrAnchor{1, 1, 1}, 7, buf.data()));
  // A private volume resized by 1.5 on each axis, linear, in one block.
  std::vector<float> vol(size_t(kW) * kH * kD);
  for (size_t i = 0; i < vol.size(); ++i) vol[i] = float(i % 97) * 0.25f;
  const ZvqrVolumeBox srcVoi{0, 0, 0, kW, kH, kD}, dstVoi{0, 0, 0, 30, 27, 30};
  r.resized.assign(size_t(30) * 27 * 30, 0.0f);
  EXPECT_EQ(zvqStatusOk, q4_zvqrResizeGetBufSize(srcVoi, dstVoi, 1, zvqInterLinear, &size));
  std::vector<uint8_t> rbuf(static_cast<size_t>(size));
  EXPECT_EQ(zvqStatusOk,
            q4_zvqrResize_32f_C1V(vol.data(), ZvqrVolumeSize{kW, kH, kD}, kW * 4, kW * kH * 4,
                                  srcVoi, r.resized.data(), 30 * 4, 30 * 27 * 4, dstVoi, 1.5,
                                  1.5, 1.5, 0, 0, 0, zvqInterLinear, rbuf.data()));
  return r;
}

TEST(SharedCallers, EachCallerGetsTheSerialResult) {
  const Shared s;
  ASSERT_NE(s.tree, nullptr);
  Results serial;
  {
    zt::ScopedThreads one(1);
    serial = run(s);
  }
  int hits = 0;
  for (int h : serial.hit) hits += h >= 0;
  ASSERT_GT(hits, kRays / 10);  // the rays meet the mesh

  zt::ScopedThreads team(3);
  std::vector<int> same(kCallers, 0);
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c)
    callers.emplace_back([&, c] {
      for (int k = 0; k < kRounds; ++k) same[c] += run(s) == serial;
    });
  for (auto& t : callers) t.join();
  for (int c = 0; c < kCallers; ++c) EXPECT_EQ(kRounds, same[c]) << "caller " << c;
}

}  // namespace
