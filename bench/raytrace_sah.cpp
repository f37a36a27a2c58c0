// Surface-area KD-tree: build time and per-ray nearest-hit rays/s over 1024 x 1024 pinhole
// primary rays, beside the one-leaf simple tree and, when installed, Embree 3 on one thread
// (rtcCommitScene and rtcIntersect1), all in the same run on the same meshes: procedural terrains
// of 100k and 1M triangles and the installed artist meshes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "raytrace/raytrace.h"
#include "support/mesh_io.h"

#if defined(ZVQR_HAVE_EMBREE)
#include <embree3/rtcore.h>
#endif

namespace {

constexpr int kSide = 1024;         // primary rays per image side
constexpr int kSimpleSide = 16;     // the simple tree traces a 16 x 16 patch of the image

struct TreeDeleter {
  void operator()(int* p) const { q4_zvqrKDTreeFree(p); }
};
using TreePtr = std::unique_ptr<int, TreeDeleter>;

struct Scene {
  zt::MeshData mesh;
  std::vector<ZvqrTriangleRecord> rec;
  ZvqrBoundBox_32f box{};
  float eye[3];
  std::vector<float> dir[3];  // kSide x kSide, row by row
};

// A height field of 2 n^2 triangles over [0, 1]^2.
zt::MeshData terrain(int n) {
  zt::MeshData m;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const float x = float(i) / n, y = float(j) / n;
      const float h = 0.12f * std::sin(9 * x + 2 * y) * std::cos(7 * y) + 0.03f * std::sin(41 * x) * std::sin(37 * y);
      m.v.insert(m.v.end(), {x, y, h});
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int a = i * (n + 1) + j, b = a + n + 1;
      m.t.insert(m.t.end(), {a, b, b + 1, 0, a, b + 1, a + 1, 0});
    }
  return m;
}

// Records, box and a pinhole camera that sees the whole mesh from outside its box.
void prepare(Scene& s) {
  const int nt = s.mesh.triangles(), nv = s.mesh.vertices();
  s.rec.resize(nt);
  q4_zvqrTriangleAccelInit(s.rec.data(), s.mesh.v.data(), s.mesh.t.data(), nt);
  q4_zvqrSetBoundBox_32f(s.mesh.v.data(), nv, &s.box);
  const float lo[3] = {s.box.minX, s.box.minY, s.box.minZ}, hi[3] = {s.box.maxX, s.box.maxY, s.box.maxZ};
  float c[3], r = 0;
  for (int a = 0; a < 3; ++a) c[a] = 0.5f * (lo[a] + hi[a]), r = std::fmax(r, hi[a] - lo[a]);
  const float view[3] = {0.35f, -0.8f, 0.5f};  // from the front, above and to the side
  for (int a = 0; a < 3; ++a) s.eye[a] = c[a] + 1.3f * r * view[a];
  float f[3], len = 0;
  for (int a = 0; a < 3; ++a) f[a] = c[a] - s.eye[a], len += f[a] * f[a];
  len = std::sqrt(len);
  for (float& x : f) x /= len;
  float right[3] = {f[1], -f[0], 0};
  const float rl = std::sqrt(right[0] * right[0] + right[1] * right[1]);
  for (float& x : right) x /= rl;
  const float up[3] = {right[1] * f[2] - right[2] * f[1], right[2] * f[0] - right[0] * f[2],
                       right[0] * f[1] - right[1] * f[0]};
  const float half = 0.42f;  // tan of half the field of view
  for (auto& d : s.dir) d.resize(size_t(kSide) * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const float u = half * (2 * (x + 0.5f) / kSide - 1), v = half * (1 - 2 * (y + 0.5f) / kSide);
      for (int a = 0; a < 3; ++a) s.dir[a][size_t(y) * kSide + x] = f[a] + u * right[a] + v * up[a];
    }
}

std::map<std::string, Scene>& scenes() {
  static std::map<std::string, Scene> all;
  return all;
}

const Scene& scene(const std::string& name) {
  Scene& s = scenes()[name];
  if (s.rec.empty()) {
    if (name == "terrain100k") s.mesh = terrain(224);
    else if (name == "terrain1M") s.mesh = terrain(708);
    else zt::readMesh(zt::modelPath(name), s.mesh);
    prepare(s);
  }
  return s;
}

TreePtr buildSAH(const Scene& s, int* size = nullptr) {
  const ZvqrKDTreeSAHParams params{zvqKDTreeAlgPSAH, 50, 1.0f, 4096, nullptr};
  int* tree = nullptr;
  int bytes = 0;
  if (q4_zvqrKDTreeBuildAlloc(&tree, s.mesh.v.data(), s.mesh.t.data(), s.mesh.vertices(), s.mesh.triangles(),
                              &bytes, &params) != zvqStatusOk)
    return nullptr;
  if (size) *size = bytes;
  return TreePtr(tree);
}

TreePtr buildSimple(const Scene& s) {
  const ZvqrKDTreeSimpleParams params{zvqKDTreeAlgSimple, 0};
  int* tree = nullptr;
  int bytes = 0;
  q4_zvqrKDTreeBuildAlloc(&tree, s.mesh.v.data(), s.mesh.t.data(), s.mesh.vertices(), s.mesh.triangles(), &bytes,
                          &params);
  return TreePtr(tree);
}

void BM_BuildSAH(benchmark::State& state, std::string name) {
  const Scene& s = scene(name);
  int size = 0;
  for (auto _ : state) {
    TreePtr t = buildSAH(s, &size);
    if (!t) state.SkipWithError("build failed");
    benchmark::DoNotOptimize(t.get());
  }
  state.SetItemsProcessed(state.iterations() * s.mesh.triangles());
  state.counters["tree_MiB"] = size / 1048576.0;
}

// Per-ray nearest hits of a side x side patch at the image centre through a tree.
void traceTree(benchmark::State& state, const Scene& s, const int* tree, int side) {
  const size_t n = size_t(side) * side;
  std::vector<float> d[3], dist(n), w0(n), w1(n);
  std::vector<int> hit(n);
  const int off = (kSide - side) / 2;
  for (int a = 0; a < 3; ++a) {
    d[a].resize(n);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) d[a][size_t(y) * side + x] = s.dir[a][size_t(y + off) * kSide + x + off];
  }
  const float* dir[3] = {d[0].data(), d[1].data(), d[2].data()};
  float* weights[2] = {w0.data(), w1.data()};
  long hits = 0;
  for (auto _ : state) {
    std::fill(dist.begin(), dist.end(), 1e30f);
    q4_ownIntersectEyeBlock(s.eye, dir, &s.box, s.rec.data(), reinterpret_cast<const ZvqrKDNode*>(tree),
                            dist.data(), weights, hit.data(), side, side);
    benchmark::DoNotOptimize(hit.data());
    hits = std::count_if(hit.begin(), hit.end(), [](int h) { return h >= 0; });
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n));
  state.counters["hit_fraction"] = double(hits) / double(n);
}

void BM_TraceSAH(benchmark::State& state, std::string name) {
  const Scene& s = scene(name);
  const TreePtr t = buildSAH(s);
  if (!t) return state.SkipWithError("build failed");
  traceTree(state, s, t.get(), kSide);
}

void BM_TraceSimple(benchmark::State& state, std::string name) {
  const Scene& s = scene(name);
  const TreePtr t = buildSimple(s);
  traceTree(state, s, t.get(), kSimpleSide);
}

#if defined(ZVQR_HAVE_EMBREE)

RTCDevice device() {
  static RTCDevice d = rtcNewDevice("threads=1");
  return d;
}

RTCScene buildEmbree(const Scene& s) {
  RTCScene sc = rtcNewScene(device());
  RTCGeometry g = rtcNewGeometry(device(), RTC_GEOMETRY_TYPE_TRIANGLE);
  auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                        12, size_t(s.mesh.vertices())));
  std::copy(s.mesh.v.begin(), s.mesh.v.end(), v);
  auto* t = static_cast<unsigned*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12,
                                                           size_t(s.mesh.triangles())));
  for (int i = 0; i < s.mesh.triangles(); ++i)
    for (int j = 0; j < 3; ++j) t[3 * i + j] = unsigned(s.mesh.t[4 * size_t(i) + j]);
  rtcCommitGeometry(g);
  rtcAttachGeometry(sc, g);
  rtcReleaseGeometry(g);
  rtcCommitScene(sc);
  return sc;
}

void BM_BuildEmbree(benchmark::State& state, std::string name) {
  const Scene& s = scene(name);
  for (auto _ : state) {
    RTCScene sc = buildEmbree(s);
    benchmark::DoNotOptimize(sc);
    rtcReleaseScene(sc);
  }
  state.SetItemsProcessed(state.iterations() * s.mesh.triangles());
}

void BM_TraceEmbree(benchmark::State& state, std::string name) {
  const Scene& s = scene(name);
  RTCScene sc = buildEmbree(s);
  const size_t n = size_t(kSide) * kSide;
  long hits = 0;
  for (auto _ : state) {
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    hits = 0;
    for (size_t i = 0; i < n; ++i) {
      RTCRayHit rh{};
      rh.ray.org_x = s.eye[0], rh.ray.org_y = s.eye[1], rh.ray.org_z = s.eye[2];
      rh.ray.dir_x = s.dir[0][i], rh.ray.dir_y = s.dir[1][i], rh.ray.dir_z = s.dir[2][i];
      rh.ray.tnear = 0.0f;
      rh.ray.tfar = 1e30f;
      rh.ray.mask = 0xffffffffu;
      rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
      rtcIntersect1(sc, &ctx, &rh);
      hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }
    benchmark::DoNotOptimize(hits);
  }
  rtcReleaseScene(sc);
  state.SetItemsProcessed(state.iterations() * int64_t(n));
  state.counters["hit_fraction"] = double(hits) / double(n);
}

#endif

void registerAll() {
  std::vector<std::string> names = {"terrain100k", "terrain1M"};
  for (const char* f : {"OBJ/WusonOBJ.obj", "OBJ/spider.obj"}) {
    zt::MeshData m;
    if (!zt::modelPath(f).empty() && zt::readMesh(zt::modelPath(f), m)) names.push_back(f);
  }
  for (const std::string& n : names) {
    benchmark::RegisterBenchmark(("BuildSAH/" + n).c_str(), BM_BuildSAH, n)->Unit(benchmark::kMillisecond);
#if defined(ZVQR_HAVE_EMBREE)
    benchmark::RegisterBenchmark(("BuildEmbree/" + n).c_str(), BM_BuildEmbree, n)->Unit(benchmark::kMillisecond);
#endif
    benchmark::RegisterBenchmark(("TraceSAH/" + n).c_str(), BM_TraceSAH, n)->Unit(benchmark::kMillisecond);
#if defined(ZVQR_HAVE_EMBREE)
    benchmark::RegisterBenchmark(("TraceEmbree/" + n).c_str(), BM_TraceEmbree, n)->Unit(benchmark::kMillisecond);
#endif
    benchmark::RegisterBenchmark(("TraceSimple/" + n).c_str(), BM_TraceSimple, n)->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
