// The render demo's pipeline on one thread, stage by stage, in rays per second over a 512 x 512
// frame of 16 x 16 blocks: eye-ray casting, nearest-hit intersection of the eye rays, the
// shadow-segment occlusion test, and shading (hit points, smooth normals turned to the viewer,
// shadow segments, attenuation, diffuse and specular colour). Each stage has a plain scalar
// reference beside it as its baseline (the intersection baseline tests every triangle).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../examples/render/scene.h"
#include "raytrace/raytrace.h"
#include "raytrace/shading.h"
#include "reference/raytrace_ref.h"
#include "reference/raytrace_shading_ref.h"
#include "zvqcore.h"

namespace {

using namespace demo;

// Times the stages on one shared Pipeline, whose constructor prepares the scene and runs the
// stages up to occlusion once for every block. Each Block keeps its own results, so a benchmark
// can repeat one stage on inputs that are already there. The order is cast, intersect,
// prepareShadows, occlude, shadeLit, and each later stage reads what earlier ones left in the
// Block. Work is scratch shared by all blocks, overwritten by the next one. A negative entry in
// tri or shadowMask switches a ray off for the masked steps.
constexpr int kSide = 512;
constexpr int kBlocks = kSide / kBlock;
constexpr size_t kN = size_t(kBlock) * kBlock;

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "raytrace_pipeline: %s failed\n", what);
    std::abort();
  }
}

// 64-byte aligned float or int storage.
template <class T>
struct Buf {
  // aligned_alloc wants a size that is a multiple of the alignment, so the byte count is rounded
  // up to 64: 3 floats take 12 bytes and get 64, while 256 floats keep their 1024.
  explicit Buf(size_t n, T fill = T(0))
      : p(static_cast<T*>(std::aligned_alloc(64, (n * sizeof(T) + 63) / 64 * 64))), n(n) {
    std::fill(p.get(), p.get() + n, fill);
  }
  T* data() const { return p.get(); }
  T& operator[](size_t i) const { return p.get()[i]; }
  struct Free {
    void operator()(T* q) const { std::free(q); }
  };
  std::unique_ptr<T, Free> p;
  size_t n;
};

// Three separate planes of n floats, their addresses held twice: w for callees that write and r
// for those that read, as float** does not convert to const float** by itself.
struct P3 {
  explicit P3(size_t n, float fill = 0.0f) : b{Buf<float>(n, fill), Buf<float>(n, fill), Buf<float>(n, fill)} {
    for (int c = 0; c < 3; ++c) r[c] = w[c] = b[c].data();
  }
  Buf<float> b[3];
  float* w[3];
  const float* r[3];
};

// Per-block results of every stage, kept for the stages that follow.
struct Block {
  P3 dir{kN};
  Buf<float> dist{kN}, u{kN}, v{kN};
  // Reads u and v while the Block is being constructed, so both must be declared above it.
  float* weights[2] = {u.data(), v.data()};
  Buf<int> tri{kN};
  P3 hit{kN}, normal{kN}, shadowRay{kN};
  Buf<float> dotIn{kN}, shadowDot{kN};
  Buf<int> shadowMask{kN};
  Buf<int> occluded{kN};  // shadow segments that hit something
};

// Shading scratch of one block.
struct Work {
  // Every shadow segment starts at the light, so lightOrg repeats it in all kN entries for the
  // intersection call that takes one origin per ray.
  Work() {
    const float l[3] = {kLight.x, kLight.y, kLight.z};
    for (int c = 0; c < 3; ++c) std::fill(lightOrg.b[c].data(), lightOrg.b[c].data() + kN, l[c]);
  }
  P3 albedo{kN}, colour{kN}, specDir{kN}, lightOrg{kN}, ones{kN, 1.0f};
  Buf<float> sdist{kN}, su{kN}, sv{kN};
  float* sweights[2] = {su.data(), sv.data()};
  Buf<int> stri{kN}, mask{kN};
  Buf<float> atten{kN}, atten2{kN}, inten{kN}, spec{kN}, cosSpec{kN}, len2a{kN}, len2b{kN}, ambient{kN, kAmbient};
};

// The scene, its prepared form and the frame's blocks with every stage run once.
struct Pipeline {
  Pipeline() : cam(defaultCamera(kSide, kSide)) {
    zvqSetNumThreads(1);
    mesh = buildScene();
    const int nv = mesh.vertexCount(), nt = mesh.triangleCount();
    require(q4_zvqrSetBoundBox_32f(mesh.vertices.data(), nv, &box) == zvqStatusOk, "bounding box");
    records.resize(size_t(nt));
    require(q4_zvqrTriangleAccelInit(records.data(), mesh.vertices.data(), mesh.triangles.data(), nt) == zvqStatusOk,
            "triangle records");
    const ZvqrKDTreeSAHParams sah{zvqKDTreeAlgPSAH, 40, 1.0f, 256, nullptr};
    int bytes = 0;
    require(q4_zvqrKDTreeBuildAlloc(&tree, mesh.vertices.data(), mesh.triangles.data(), nv, nt, &bytes, &sah) ==
                zvqStatusOk,
            "surface-area tree");
    root = reinterpret_cast<const ZvqrKDNode*>(tree);
    // The context keeps the addresses of box and of the records' storage, so records must not be
    // resized after this and the Pipeline has to stay where it was built.
    context = {&box, records.data(), root};
    blocks.resize(size_t(kBlocks) * kBlocks);
    for (auto& b : blocks) b = std::make_unique<Block>();
    for (int by = 0; by < kBlocks; ++by)
      for (int bx = 0; bx < kBlocks; ++bx) {
        // One pass in stage order fills every Block, so that any benchmark can be run alone.
        // Shading is not needed here, as no other stage reads its colour.
        Block& b = block(bx, by);
        cast(bx, by, b);
        intersect(b);
        prepareShadows(b);
        occlude(b, work);
      }
  }
  ~Pipeline() {
    q4_zvqrKDTreeFree(tree);
  }
  Block& block(int bx, int by) { return *blocks[size_t(by) * kBlocks + bx]; }

  void cast(int bx, int by, Block& b) {
    q4_zvqrCastEye_32f(cam.planeOrg, cam.dW, cam.dH, bx, by, {kBlock, kBlock}, b.dir.w, {kBlock, kBlock});
  }
  void intersect(Block& b) {
    // The previous run left its hit distances here; without the refill they would go in as the
    // starting distances of this one.
    std::fill(b.dist.data(), b.dist.data() + kN, 1e30f);
    q4_zvqrIntersectEyeSO_32f(cam.eye, b.dir.r, b.dist.data(), b.weights, b.tri.data(), &context, {kBlock, kBlock});
  }
  // Hit points, normals and shadow segments: what the occlusion test needs.
  void prepareShadows(Block& b) {
    const float* w[2] = {b.u.data(), b.v.data()};
    q4_zvqrHitPoint3DEpsS0_32f_M(cam.eye, b.dir.r, b.dist.data(), b.tri.data(), b.hit.w, int(kN), kHitScale);
    q4_zvqrSurfSmoothNormal_32f(mesh.normals.data(), mesh.triangles.data(), b.tri.data(), w, b.normal.w, int(kN), 4);
    // Turns normals that point along the ray towards the viewer. It must come before the shadow
    // cast, which reads both the turned normals and dotIn.
    q4_zvqrDotChangeNorm_32f_IM(b.dir.r, b.tri.data(), b.normal.w, b.dotIn.data(), int(kN));
    // shadeLit writes -1 into shadowMask, so it is copied afresh from tri each time; otherwise a
    // ray once found occluded would stay dark.
    std::copy(b.tri.data(), b.tri.data() + kN, b.shadowMask.data());
    const float light[3] = {kLight.x, kLight.y, kLight.z};
    q4_zvqrCastShadowSO_32f(light, b.dotIn.data(), b.normal.r, b.hit.r, b.shadowMask.data(), b.shadowDot.data(),
                            b.shadowRay.w, int(kN));
  }
  void occlude(Block& b, Work& w) {
    // A segment runs from the light at 0 to the hit point at 1, so a limit of 0.999 ends the
    // search just short of the surface being lit.
    std::fill(w.sdist.data(), w.sdist.data() + kN, 0.999f);
    q4_zvqrIntersectMO_32f(w.lightOrg.r, b.shadowRay.r, w.sdist.data(), w.sweights, w.stri.data(), &context,
                           {kBlock, kBlock});
    // Kept in the Block because stri is shared scratch that the next block overwrites; shade
    // relies on this result and does not trace again.
    for (size_t i = 0; i < kN; ++i) b.occluded[i] = w.stri[i] >= 0;
  }
  // The shading of the demo from the hits on: everything but the two intersections.
  void shade(Block& b, Work& w) {
    prepareShadows(b);
    shadeLit(b, w);
  }
  // Colour from the shadow segments and their occlusion on.
  void shadeLit(Block& b, Work& w) {
    const int n = int(kN);
    for (int i = 0; i < n; ++i) {
      const int t = b.tri[i];
      // Triangles take four ints, three vertex indices and then the material: triangle 5 has its
      // material at entry 23. A ray that hit nothing gets black.
      const V3 c = t >= 0 ? kMaterials[mesh.triangles[4 * size_t(t) + 3]].colour : V3{0, 0, 0};
      w.albedo.b[0][i] = c.x;
      w.albedo.b[1][i] = c.y;
      w.albedo.b[2][i] = c.z;
      // Takes shadowed rays out of the light terms below; their ambient part goes by tri and
      // stays.
      if (b.occluded[i]) b.shadowMask[i] = -1;
    }
    for (int c = 0; c < 3; ++c) std::copy(w.albedo.b[c].data(), w.albedo.b[c].data() + n, w.colour.b[c].data());
    q4_zvqrMul_32f_C1P3IM(w.ambient.data(), b.tri.data(), w.colour.w, n);
    const int* sm = b.shadowMask.data();
    const float light[3] = {kLight.x, kLight.y, kLight.z};
    q4_zvqrDistAttenuationSO_32f_M(light, b.hit.r, sm, w.atten.data(), n);
    // The diffuse factor is shadowDot / atten / atten². With shadowDot 6 and atten 2, inten
    // becomes 3, atten2 goes from 0.5 to 0.25, and inten ends at 0.75. spec only lends its memory
    // for the squaring.
    std::copy(b.shadowDot.data(), b.shadowDot.data() + n, w.inten.data());
    q4_zvqrDiv_32f_C1IM(w.atten.data(), sm, w.inten.data(), n);
    std::fill(w.atten2.data(), w.atten2.data() + n, 1.0f);
    q4_zvqrDiv_32f_C1IM(w.atten.data(), sm, w.atten2.data(), n);
    std::copy(w.atten2.data(), w.atten2.data() + n, w.spec.data());
    q4_zvqrMul_32f_C1IM(w.spec.data(), sm, w.atten2.data(), n);
    q4_zvqrMul_32f_C1IM(w.atten2.data(), sm, w.inten.data(), n);
    const float k[3] = {kLightColour.x * kLightPower, kLightColour.y * kLightPower, kLightColour.z * kLightPower};
    q4_zvqrAddMulMul_32f_AC1P3IM(k, w.inten.data(), w.albedo.r, sm, w.colour.w, n);
    // Mirrors the segment at the normal, s - 2(s·n)n, which keeps its length for a unit normal. So
    // len2b, taken from shadowRay, also serves as the squared length of specDir.
    q4_zvqrCastReflectionRay_32f(b.shadowRay.r, sm, b.normal.r, w.specDir.w, n);
    q4_zvqrDot_32f_P3C1M(w.specDir.r, b.dir.r, sm, w.cosSpec.data(), n);
    q4_zvqrDot_32f_P3C1M(b.dir.r, b.dir.r, sm, w.len2a.data(), n);
    q4_zvqrDot_32f_P3C1M(b.shadowRay.r, b.shadowRay.r, sm, w.len2b.data(), n);
    // Runs over masked rays too; the mask in the two calls after the loop keeps their values out
    // of the colour.
    for (int i = 0; i < n; ++i) {
      const float l = std::sqrt(w.len2a[i] * w.len2b[i]);
      // dir points away from the eye, hence the minus. For dir (0, -1, 0), segment (0, -2, 0) and
      // normal (0, 1, 0), specDir is (0, 2, 0), the dot is -2, l is 2 and cs is 1: the light is
      // mirrored straight back.
      const float cs = l > 0 ? -w.cosSpec[i] / l : 0.0f;
      w.spec[i] = highlight(cs);
    }
    q4_zvqrMul_32f_C1IM(w.atten2.data(), sm, w.spec.data(), n);
    // ones takes the place of the albedo, so highlights have the light's colour and not the
    // material's.
    q4_zvqrAddMulMul_32f_AC1P3IM(k, w.spec.data(), w.ones.r, sm, w.colour.w, n);
    for (int i = 0; i < n; ++i) {
      if (b.tri[i] >= 0) continue;
      const V3 s = sky({b.dir.b[0][i], b.dir.b[1][i], b.dir.b[2][i]});
      w.colour.b[0][i] = s.x;
      w.colour.b[1][i] = s.y;
      w.colour.b[2][i] = s.z;
    }
  }

  // The same shading one ray at a time with the plain references.
  void shadeReference(const Block& b, float* out) const {
    const float light[3] = {kLight.x, kLight.y, kLight.z};
    const float k[3] = {kLightColour.x * kLightPower, kLightColour.y * kLightPower, kLightColour.z * kLightPower};
    // Takes dir, dist, u, v, tri and occluded from the Block but works out point, normal and
    // segment itself, so it reads nothing that prepareShadows writes.
    for (size_t i = 0; i < kN; ++i) {
      const float d[3] = {b.dir.b[0][i], b.dir.b[1][i], b.dir.b[2][i]};
      const int t = b.tri[i];
      if (t < 0) {
        const V3 s = sky({d[0], d[1], d[2]});
        // out is interleaved, three floats per ray, unlike the planes of Work, so it needs 3 * kN
        // entries.
        out[3 * i] = s.x, out[3 * i + 1] = s.y, out[3 * i + 2] = s.z;
        continue;
      }
      float p[3], nrm[3];
      for (int c = 0; c < 3; ++c) p[c] = (d[c] * b.dist[i]) * kHitScale + cam.eye[c];
      ref::smoothNormal(mesh.normals.data(), mesh.triangles.data(), t, 4, b.u[i], b.v[i], nrm);
      float dn = ref::dot3(nrm[0], nrm[1], nrm[2], d[0], d[1], d[2]);
      if (dn > 0) {
        for (float& x : nrm) x = -x;
        dn = -dn;
      }
      const V3 alb = kMaterials[mesh.triangles[4 * size_t(t) + 3]].colour;
      const float a[3] = {alb.x, alb.y, alb.z};
      float col[3];
      for (int c = 0; c < 3; ++c) col[c] = a[c] * kAmbient;
      const float s[3] = {p[0] - light[0], p[1] - light[1], p[2] - light[2]};
      const float h = ref::dot3(s[0], s[1], s[2], nrm[0], nrm[1], nrm[2]);
      // After the flip dn is zero or less, so dn * h > 0 asks for a negative h: light and viewer
      // on the same side. With dn = -0.8, h = -3 gives 2.4 and is lit; h = 3 gives -2.4 and keeps
      // just the ambient colour.
      if (std::fabs(h) >= 0.0017453292f && dn * h > 0 && !b.occluded[i]) {
        const float dist = ref::attenuation(light, p[0], p[1], p[2], false);
        const float inv = ref::divide(1.0f, dist);
        const float inv2 = inv * inv;
        const float inten = ref::divide(std::fabs(h), dist) * inv2;
        const float f = ref::dot3(s[0], s[1], s[2], nrm[0], nrm[1], nrm[2]);
        float r[3];
        for (int c = 0; c < 3; ++c) r[c] = s[c] - (f + f) * nrm[c];
        const float l = std::sqrt(ref::dot3(d[0], d[1], d[2], d[0], d[1], d[2]) * ref::dot3(s[0], s[1], s[2], s[0], s[1], s[2]));
        const float cs = l > 0 ? -ref::dot3(r[0], r[1], r[2], d[0], d[1], d[2]) / l : 0.0f;
        const float spec = highlight(cs) * inv2;
        for (int c = 0; c < 3; ++c) {
          col[c] = ref::addMulMul(k[c], inten, a[c], col[c], false);
          col[c] = ref::addMulMul(k[c], spec, 1.0f, col[c], false);
        }
      }
      for (int c = 0; c < 3; ++c) out[3 * i + c] = col[c];
    }
  }

  Mesh mesh;
  Camera cam;
  ZvqrBoundBox_32f box{};
  std::vector<ZvqrTriangleRecord> records;
  // Owned: the destructor frees it, and root is the same memory seen as nodes.
  int* tree = nullptr;
  const ZvqrKDNode* root = nullptr;
  ZvqrSceneContext context{};
  std::vector<std::unique_ptr<Block>> blocks;
  Work work;
};

// Every benchmark calls this ahead of its timing loop, so the build on first use falls outside the
// measured time.
Pipeline& pipeline() {
  static Pipeline p;
  return p;
}

// Rays of `rows` block rows, for the item count.
void countRays(benchmark::State& state, int rows) {
  // A full frame is 32 * 32 * 256 = 262144 rays per iteration, a single block row 8192.
  state.SetItemsProcessed(int64_t(state.iterations()) * rows * kBlocks * int64_t(kN));
}

void BM_Cast_zvqr(benchmark::State& state) {
  Pipeline& p = pipeline();
  for (auto _ : state)
    for (int by = 0; by < kBlocks; ++by)
      for (int bx = 0; bx < kBlocks; ++bx) p.cast(bx, by, p.block(bx, by));
  countRays(state, kBlocks);
}

void BM_Cast_reference(benchmark::State& state) {
  Pipeline& p = pipeline();
  for (auto _ : state)
    for (int by = 0; by < kBlocks; ++by)
      for (int bx = 0; bx < kBlocks; ++bx)
        benchmark::DoNotOptimize(ref::castEye(p.cam.planeOrg, p.cam.dW, p.cam.dH, bx, by, kBlock, kBlock, kBlock, kBlock));
  countRays(state, kBlocks);
}

void BM_IntersectEye_zvqr(benchmark::State& state) {
  Pipeline& p = pipeline();
  for (auto _ : state)
    for (auto& b : p.blocks) p.intersect(*b);
  countRays(state, kBlocks);
}

// Every triangle for every ray, over the middle block row only (the rate is what counts).
void BM_IntersectEye_bruteForceReference(benchmark::State& state) {
  Pipeline& p = pipeline();
  const int row = kBlocks / 2;
  for (auto _ : state)
    for (int bx = 0; bx < kBlocks; ++bx) {
      const Block& b = p.block(bx, row);
      for (size_t i = 0; i < kN; ++i) {
        const float d[3] = {b.dir.b[0][i], b.dir.b[1][i], b.dir.b[2][i]};
        benchmark::DoNotOptimize(ref::nearestAllRecords(false, p.cam.eye, d, p.box, p.records.data(),
                                                        int(p.records.size()), {1e30f, 0, 0, -1}));
      }
    }
  countRays(state, 1);
}

void BM_ShadowOcclusion_zvqr(benchmark::State& state) {
  Pipeline& p = pipeline();
  for (auto _ : state)
    for (auto& b : p.blocks) p.occlude(*b, p.work);
  countRays(state, kBlocks);
}

void BM_Shade_zvqr(benchmark::State& state) {
  Pipeline& p = pipeline();
  for (auto _ : state)
    for (auto& b : p.blocks) {
      p.shade(*b, p.work);
      benchmark::DoNotOptimize(p.work.colour.b[0].data());
    }
  countRays(state, kBlocks);
}

void BM_Shade_reference(benchmark::State& state) {
  Pipeline& p = pipeline();
  std::vector<float> out(3 * kN);
  for (auto _ : state)
    for (auto& b : p.blocks) {
      p.shadeReference(*b, out.data());
      benchmark::DoNotOptimize(out.data());
    }
  countRays(state, kBlocks);
}

// All stages of a frame one block after the other.
void BM_Frame_zvqr(benchmark::State& state) {
  Pipeline& p = pipeline();
  for (auto _ : state)
    for (int by = 0; by < kBlocks; ++by)
      for (int bx = 0; bx < kBlocks; ++bx) {
        Block& b = p.block(bx, by);
        p.cast(bx, by, b);
        p.intersect(b);
        p.prepareShadows(b);
        p.occlude(b, p.work);
        // Calls shadeLit and not shade, which would run prepareShadows a second time.
        p.shadeLit(b, p.work);
      }
  countRays(state, kBlocks);
}

BENCHMARK(BM_Cast_zvqr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cast_reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectEye_zvqr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectEye_bruteForceReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadowOcclusion_zvqr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shade_zvqr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shade_reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_zvqr)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
