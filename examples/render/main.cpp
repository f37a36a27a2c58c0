// zvqr_render: ray-traces a built-in scene (a checkered ground, spheres and boxes as triangle
// meshes, one point light) through the exported zvqr functions only and writes a PNG.
//
//   zvqr_render [--width N] [--height N] [--output FILE] [--threads N] [--see-through N]
//               (-h for help)
//
// Each block of pixels goes along the road of a ray-traced frame: eye rays, nearest hits, hit
// points, smooth normals turned to the viewer, shadow segments to the light tested for
// occlusion, distance attenuation, colour accumulated with the masked arithmetic, and one mirror
// bounce for reflective surfaces. --see-through N renders instead the first N surfaces along
// every eye ray (successive hits), each lit as usual and blended front to back half opaque.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zvqcore.h"
#include "zvqr.h"
#include "../common/cli.h"
#include "scene.h"

namespace {

using namespace demo;

// ---------------------------------------------------------------- small helpers

constexpr const char* kProgram = "zvqr_render";
constexpr int kMaxSide = 16384;  // image width and height limit

void check(ZvqStatusCode s, const char* what) { cli::check(kProgram, s, what); }

// A float array of n elements, 64-byte aligned so that the library's four-wide paths apply.
class Floats {
 public:
  explicit Floats(size_t n, float fill = 0.0f)
      : p_(static_cast<float*>(std::aligned_alloc(64, (n * sizeof(float) + 63) / 64 * 64))), n_(n) {
    std::fill(p_.get(), p_.get() + n, fill);
  }
  float* data() const { return p_.get(); }
  float& operator[](size_t i) const { return p_.get()[i]; }
  void fill(float v) const { std::fill(p_.get(), p_.get() + n_, v); }

 private:
  struct Free {
    void operator()(float* p) const { std::free(p); }
  };
  std::unique_ptr<float, Free> p_;
  size_t n_;
};

class Ints {
 public:
  explicit Ints(size_t n)
      : p_(static_cast<int*>(std::aligned_alloc(64, (n * sizeof(int) + 63) / 64 * 64))), n_(n) {
    std::fill(p_.get(), p_.get() + n, 0);
  }
  int* data() const { return p_.get(); }
  int& operator[](size_t i) const { return p_.get()[i]; }
  void copyFrom(const Ints& o) const { std::copy(o.p_.get(), o.p_.get() + n_, p_.get()); }
  void fill(int v) const { std::fill(p_.get(), p_.get() + n_, v); }

 private:
  struct Free {
    void operator()(int* p) const { std::free(p); }
  };
  std::unique_ptr<int, Free> p_;
  size_t n_;
};

// Three planes x, y, z (or r, g, b) of n floats.
struct Planes3 {
  explicit Planes3(size_t n, float fill = 0.0f) : p{Floats(n, fill), Floats(n, fill), Floats(n, fill)} {
    for (int c = 0; c < 3; ++c) r[c] = w[c] = p[c].data();
  }
  Floats p[3];
  float* w[3];
  const float* r[3];
};

// The scene prepared for intersection: box, triangle records and KD-tree.
struct Prepared {
  ZvqrBoundBox_32f box{};
  std::vector<ZvqrTriangleRecord> records;
  std::vector<float> triNormals;  // unit geometric normal of each triangle
  int* tree = nullptr;
  int treeBytes = 0;
  const char* treeKind = "";
  ZvqrSceneContext context{};
  ~Prepared() {
    if (tree) zvqrKDTreeFree(tree);
  }
};

void prepare(const Mesh& m, Prepared& s) {
  check(zvqrSetBoundBox_32f(m.vertices.data(), m.vertexCount(), &s.box), "zvqrSetBoundBox_32f");
  int recordBytes = 0;
  check(zvqrTriangleAccelGetSize(&recordBytes), "zvqrTriangleAccelGetSize");
  if (recordBytes != int(sizeof(ZvqrTriangleRecord))) {
    std::fprintf(stderr, "%s: the library's triangle record has %d bytes, this program expects %zu\n", kProgram,
                 recordBytes, sizeof(ZvqrTriangleRecord));
    std::exit(1);
  }
  s.records.resize(size_t(m.triangleCount()));
  check(zvqrTriangleAccelInit(s.records.data(), m.vertices.data(), m.triangles.data(), m.triangleCount()),
        "zvqrTriangleAccelInit");
  s.triNormals.resize(3 * size_t(m.triangleCount()));
  check(zvqrTriangleNormal_32f(m.vertices.data(), m.triangles.data(), s.triNormals.data(), m.triangleCount()),
        "zvqrTriangleNormal_32f");
  // The surface-area tree; should this build decline, the one-leaf tree still renders (slowly).
  const ZvqrKDTreeSAHParams sah{zvqKDTreeAlgPSAH, 40, 1.0f, 256, nullptr};
  ZvqStatusCode st = zvqrKDTreeBuildAlloc(&s.tree, m.vertices.data(), m.triangles.data(), m.vertexCount(),
                                          m.triangleCount(), &s.treeBytes, &sah);
  s.treeKind = "surface-area";
  if (st != zvqStatusOk) {
    if (st == zvqStatusBadAlgorithm)
      std::printf("%s: this library does not provide the surface-area KD-tree yet; using the one-leaf tree, "
                  "which renders more slowly\n", kProgram);
    else
      std::printf("%s: the surface-area KD-tree build failed (%s); using the one-leaf tree\n", kProgram,
                  cli::statusText(st));
    const ZvqrKDTreeSimpleParams simple{zvqKDTreeAlgSimple, 0};
    s.tree = nullptr;
    st = zvqrKDTreeBuildAlloc(&s.tree, m.vertices.data(), m.triangles.data(), m.vertexCount(), m.triangleCount(),
                              &s.treeBytes, &simple);
    check(st, "zvqrKDTreeBuildAlloc");
    s.treeKind = "one-leaf";
  }
  s.context = {&s.box, s.records.data(), reinterpret_cast<const ZvqrKDNode*>(s.tree)};
}

constexpr size_t kN = kBlock * kBlock;  // rays per block at most

// Work arrays of one block, reused by every block a worker renders.
struct Work {
  Planes3 hit{kN}, normal{kN}, albedo{kN}, shadowRay{kN}, specDir{kN}, ones{kN, 1.0f};
  Ints shadowBlocker{kN}, shadowMask{kN};
  Floats dotIn{kN}, shadowDot{kN}, atten{kN}, atten2{kN}, inten{kN}, spec{kN}, dirLen2{kN}, rayLen2{kN},
      cosSpec{kN}, ambient{kN, kAmbient};
};

// Colours the rays of one block whose nearest hits are known. origin is the eye (single) or
// one origin per ray (reflected rays from hit points); misses get the sky.
void shade(const Mesh& mesh, const Prepared& scene, Work& w, const float* eye, const float* const* origins,
           const float* const dir[3], const Floats& dist, const float* const weights[2], const Ints& tri,
           ZvqrBlockSize bs, Planes3& colour) {
  const int n = bs.width * bs.height;
  const float light[3] = {kLight.x, kLight.y, kLight.z};
  // The triangle indices (negative for no hit) double as the mask.
  if (eye)
    check(zvqrHitPoint3DEpsS0_32f_M(eye, dir, dist.data(), tri.data(), w.hit.w, n, kHitScale), "hit points");
  else
    check(zvqrHitPoint3DEpsM0_32f_M(origins, dir, dist.data(), tri.data(), w.hit.w, n, kHitScale), "hit points");
  check(zvqrSurfSmoothNormal_32f(mesh.normals.data(), mesh.triangles.data(), tri.data(), weights, w.normal.w, n, 4),
        "smooth normals");
  check(zvqrDotChangeNorm_32f_IM(dir, tri.data(), w.normal.w, w.dotIn.data(), n), "normals to the viewer");

  for (int i = 0; i < n; ++i) {
    const int t = tri[i];
    V3 c{0, 0, 0};
    if (t >= 0) c = kMaterials[mesh.triangles[4 * size_t(t) + 3]].colour;
    w.albedo.p[0][i] = c.x;
    w.albedo.p[1][i] = c.y;
    w.albedo.p[2][i] = c.z;
  }
  // Ambient light; misses become 0 here and get the sky below.
  for (int c = 0; c < 3; ++c) std::copy(w.albedo.p[c].data(), w.albedo.p[c].data() + n, colour.p[c].data());
  check(zvqrMul_32f_C1P3IM(w.ambient.data(), tri.data(), colour.w, n), "ambient");

  // Shadow segments from the light to the points that face it; the any-hit test masks the
  // occluded ones. The hit points lie just off their surface towards the viewer, so a segment
  // ends before it reaches its own triangle.
  w.shadowMask.copyFrom(tri);
  check(zvqrCastShadowSO_32f(light, w.dotIn.data(), w.normal.r, w.hit.r, w.shadowMask.data(), w.shadowDot.data(),
                             w.shadowRay.w, n),
        "shadow rays");
  check(zvqrIntersectAnySO_32f(light, w.shadowRay.r, w.shadowBlocker.data(), w.shadowMask.data(), bs, &scene.context),
        "shadow occlusion");

  // Diffuse: cos / d^2 with cos = |(H - L) . N| / |H - L|.
  const int* sm = w.shadowMask.data();
  check(zvqrDistAttenuationSO_32f_M(light, w.hit.r, sm, w.atten.data(), n), "distance attenuation");
  std::copy(w.shadowDot.data(), w.shadowDot.data() + n, w.inten.data());
  check(zvqrDiv_32f_C1IM(w.atten.data(), sm, w.inten.data(), n), "cosine");
  w.atten2.fill(1.0f);
  check(zvqrDiv_32f_C1IM(w.atten.data(), sm, w.atten2.data(), n), "1 / d");
  std::copy(w.atten2.data(), w.atten2.data() + n, w.spec.data());
  check(zvqrMul_32f_C1IM(w.spec.data(), sm, w.atten2.data(), n), "1 / d^2");
  check(zvqrMul_32f_C1IM(w.atten2.data(), sm, w.inten.data(), n), "cos / d^2");
  const float k[3] = {kLightColour.x * kLightPower, kLightColour.y * kLightPower, kLightColour.z * kLightPower};
  check(zvqrAddMulMul_32f_AC1P3IM(k, w.inten.data(), w.albedo.r, sm, colour.w, n), "diffuse");

  // Specular: the light's mirror direction at the surface against the direction to the viewer.
  check(zvqrCastReflectionRay_32f(w.shadowRay.r, sm, w.normal.r, w.specDir.w, n), "specular direction");
  check(zvqrDot_32f_P3C1M(w.specDir.r, dir, sm, w.cosSpec.data(), n), "specular dot");
  check(zvqrDot_32f_P3C1M(dir, dir, sm, w.dirLen2.data(), n), "ray length");
  check(zvqrDot_32f_P3C1M(w.shadowRay.r, w.shadowRay.r, sm, w.rayLen2.data(), n), "segment length");
  for (int i = 0; i < n; ++i) {
    const float l = std::sqrt(w.dirLen2[i] * w.rayLen2[i]);
    const float cs = l > 0 ? -w.cosSpec[i] / l : 0.0f;
    w.spec[i] = highlight(cs);
  }
  check(zvqrMul_32f_C1IM(w.atten2.data(), sm, w.spec.data(), n), "specular falloff");
  check(zvqrAddMulMul_32f_AC1P3IM(k, w.spec.data(), w.ones.r, sm, colour.w, n), "specular");

  for (int i = 0; i < n; ++i) {
    if (tri[i] >= 0) continue;
    const V3 s = sky({dir[0][i], dir[1][i], dir[2][i]});
    colour.p[0][i] = s.x;
    colour.p[1][i] = s.y;
    colour.p[2][i] = s.z;
  }
}

// Everything one worker needs for the blocks it renders.
struct BlockRenderer {
  BlockRenderer(const Mesh& mesh, const Prepared& scene, const Camera& cam, int width, int height, int layers)
      : mesh(mesh), scene(scene), cam(cam), width(width), height(height), layers(layers),
        lDist(kN * size_t(layers)), lU(kN * size_t(layers)), lV(kN * size_t(layers)), lTri(kN * size_t(layers)) {}

  // Renders block (bx, by) into the RGB float image.
  void render(int bx, int by, std::vector<float>& image) {
    const ZvqrBlockSize bs{std::min(kBlock, width - bx * kBlock), std::min(kBlock, height - by * kBlock)};
    check(zvqrCastEye_32f(cam.planeOrg, cam.dW, cam.dH, bx, by, {kBlock, kBlock}, dir.w, bs), "eye rays");
    if (layers > 0)
      seeThrough(bs);
    else
      direct(bs);
    for (int y = 0; y < bs.height; ++y)
      for (int x = 0; x < bs.width; ++x) {
        const size_t px = size_t(by * kBlock + y) * width + size_t(bx * kBlock + x);
        for (int c = 0; c < 3; ++c) image[3 * px + c] = colour.p[c][size_t(y) * bs.width + x];
      }
  }

  // The nearest surfaces, lit, with one mirror bounce.
  void direct(ZvqrBlockSize bs) {
    const int count = bs.width * bs.height;
    dist.fill(1e30f);
    check(zvqrIntersectEyeSO_32f(cam.eye, dir.r, dist.data(), weights, tri.data(), &scene.context, bs), "eye hits");
    shade(mesh, scene, work, cam.eye, nullptr, dir.r, dist, weights, tri, bs, colour);

    // One mirror bounce for the reflective surfaces hit by the eye rays.
    bool anyMirror = false;
    for (int i = 0; i < count; ++i) {
      const float r = tri[i] >= 0 ? kMaterials[mesh.triangles[4 * size_t(tri[i]) + 3]].reflect : 0.0f;
      rmask[i] = r > 0 ? 0 : -1;
      share[i] = r;
      keep[i] = 1.0f - r;
      anyMirror |= r > 0;
    }
    if (anyMirror) {
      check(zvqrCastReflectionRay_32f(dir.r, rmask.data(), work.normal.r, rdir.w, count), "reflected rays");
      keepAboveFacets(count);
      // The primary hit points are the bounce origins; shade() reuses the work arrays.
      for (int c = 0; c < 3; ++c) std::copy(work.hit.p[c].data(), work.hit.p[c].data() + count, origin.p[c].data());
      rdist.fill(1e30f);
      check(zvqrIntersectMO_32f(origin.r, rdir.r, rdist.data(), rweights, rtri.data(), &scene.context, bs),
            "reflected hits");
      for (int i = 0; i < count; ++i)
        if (rmask[i] < 0) rtri[i] = -1;
      shade(mesh, scene, work, nullptr, origin.r, rdir.r, rdist, rweights, rtri, bs, rcolour);
      check(zvqrMul_32f_C1P3IM(keep.data(), allActive.data(), colour.w, count), "direct share");
      const float one[3] = {1, 1, 1};
      check(zvqrAddMulMul_32f_AC1P3IM(one, share.data(), rcolour.r, rmask.data(), colour.w, count), "mirror share");
    }
  }

  // The first `layers` surfaces along each eye ray, each lit as a nearest hit would be and laid
  // over the ones behind it with opacity kLayerOpacity; the sky shows through after the last.
  void seeThrough(ZvqrBlockSize bs) {
    constexpr float kLayerOpacity = 0.5f;
    const size_t count = size_t(bs.width) * size_t(bs.height);
    lDist.fill(1e30f);
    float* lw[2] = {lU.data(), lV.data()};
    check(zvqrIntersectMultipleSO_32f(cam.eye, dir.r, lDist.data(), lw, lTri.data(), {bs.width, bs.height, layers},
                                      &scene.context),
          "successive hits");
    std::vector<float> through(count, 1.0f);  // light still passing the layers in front
    std::vector<bool> done(count, false);
    for (int c = 0; c < 3; ++c) colour.p[c].fill(0.0f);
    for (int L = 0; L < layers; ++L) {
      // One layer's hits into the nearest-hit arrays, then lit like them.
      const size_t at = size_t(L) * count;
      std::copy(lDist.data() + at, lDist.data() + at + count, dist.data());
      std::copy(lU.data() + at, lU.data() + at + count, u.data());
      std::copy(lV.data() + at, lV.data() + at + count, v.data());
      std::copy(lTri.data() + at, lTri.data() + at + count, tri.data());
      shade(mesh, scene, work, cam.eye, nullptr, dir.r, dist, weights, tri, bs, rcolour);
      for (size_t i = 0; i < count; ++i) {
        if (done[i]) continue;
        const bool last = tri[i] < 0 || L == layers - 1;  // a miss gives the sky, wholly
        const float share = tri[i] < 0 ? through[i] : through[i] * (last ? 1.0f : kLayerOpacity);
        for (int c = 0; c < 3; ++c) colour.p[c][i] += share * rcolour.p[c][i];
        through[i] -= share;
        done[i] = last;
      }
    }
  }

  // The smooth normal of a tessellated sphere leans away from its facet, so at grazing angles
  // near the outline the mirror direction can point into the facet the ray hit, and the bounce
  // would hit that facet again. Those rays are mirrored about the facet's own normal instead,
  // which always leaves the surface.
  void keepAboveFacets(int count) {
    check(zvqrSurfFlatNormal_32f(scene.triNormals.data(), tri.data(), facet.w, count), "facet normals");
    check(zvqrDotChangeNorm_32f_IM(dir.r, rmask.data(), facet.w, facetDot.data(), count), "facets to the viewer");
    check(zvqrDot_32f_P3C1M(rdir.r, facet.r, rmask.data(), facetDot.data(), count), "bounce against facet");
    bool anyInto = false;
    for (int i = 0; i < count; ++i)
      if (rmask[i] >= 0 && !(facetDot[i] > 0)) {
        for (int c = 0; c < 3; ++c) work.normal.p[c][i] = facet.p[c][i];
        anyInto = true;
      }
    if (anyInto) check(zvqrCastReflectionRay_32f(dir.r, rmask.data(), work.normal.r, rdir.w, count), "reflected rays");
  }

  const Mesh& mesh;
  const Prepared& scene;
  const Camera& cam;
  int width, height, layers;
  Work work;
  Planes3 dir{kN}, colour{kN}, rdir{kN}, rcolour{kN}, origin{kN}, facet{kN};
  Floats dist{kN}, u{kN}, v{kN}, rdist{kN}, ru{kN}, rv{kN}, keep{kN}, share{kN}, facetDot{kN};
  float* weights[2] = {u.data(), v.data()};
  float* rweights[2] = {ru.data(), rv.data()};
  Ints tri{kN}, rtri{kN}, rmask{kN}, allActive{kN};
  Floats lDist, lU, lV;  // the see-through layers
  Ints lTri;
};

// ---------------------------------------------------------------- output

// The RGB float image in display gamma, eight bits a channel; empty or the reason of a failure.
std::string writeImage(const std::string& path, int width, int height, const std::vector<float>& rgb) {
  std::vector<unsigned char> bytes(rgb.size());
  for (size_t i = 0; i < rgb.size(); ++i)
    bytes[i] = static_cast<unsigned char>(std::lround(255.0f * std::pow(std::clamp(rgb[i], 0.0f, 1.0f), 1.0f / 2.2f)));
  return cli::writePng(path, width, height, true, bytes.data());
}

}  // namespace

int main(int argc, char** argv) {
  int width = 800, height = 600;
  int threads = std::max(1, int(std::thread::hardware_concurrency()) - 1);
  std::string output = "render.png";
  int layers = 0;  // see-through surfaces, 0 for the direct view
  cli::Options options(kProgram, "ray-traces the built-in scene and writes it as a PNG");
  options.integer("--width", nullptr, &width, 1, kMaxSide, "image width in pixels, default 800");
  options.integer("--height", nullptr, &height, 1, kMaxSide, "image height in pixels, default 600");
  options.text("--output", "-o", &output, "PNG file to write, default render.png");
  options.integer("--threads", "-t", &threads, 1, 1024, "worker threads, default all cores but one");
  options.integer("--see-through", "-s", &layers, 0, 64,
                  "show the first N surfaces along each view ray, half opaque; default 0 (direct view)");
  options.parse(argc, argv);
  cli::requireWritable(kProgram, output);

  // The calls below run on our own worker threads; the library itself stays on one thread each.
  zvqSetNumThreads(1);

  const Mesh mesh = buildScene();
  Prepared scene;
  prepare(mesh, scene);
  std::printf("zvqr_render: %d triangles, %s KD-tree of %d bytes, %d x %d pixels, %d threads\n",
              mesh.triangleCount(), scene.treeKind, scene.treeBytes, width, height, threads);

  std::vector<float> image(3 * size_t(width) * height);
  const int bw = (width + kBlock - 1) / kBlock, bh = (height + kBlock - 1) / kBlock;
  std::atomic<int> nextRow{0};
  std::mutex outMutex;
  int rowsDone = 0;
  const bool terminal = isatty(STDOUT_FILENO);
  const Camera cam = defaultCamera(width, height);
  auto worker = [&] {
    BlockRenderer r(mesh, scene, cam, width, height, layers);
    for (int by; (by = nextRow.fetch_add(1)) < bh;) {
      for (int bx = 0; bx < bw; ++bx) r.render(bx, by, image);
      std::lock_guard<std::mutex> lock(outMutex);
      ++rowsDone;
      if (terminal) std::printf("block row %d of %d done\n", rowsDone, bh);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();

  const std::string why = writeImage(output, width, height, image);
  if (!why.empty()) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, output.c_str(), why.c_str());
    return 1;
  }
  std::printf("zvqr_render: wrote %s\n", output.c_str());
  return 0;
}
