// The render demo's built-in scene: a checkered ground, three spheres and two boxes as triangle
// meshes with vertex normals and a material per triangle, a point light and a camera. Pure
// geometry: no library calls, so the pipeline benchmark builds the same scene.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace demo {

struct V3 {
  float x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 normalize(V3 a) { return a * (1.0f / std::sqrt(dot(a, a))); }

// ---------------------------------------------------------------- the scene

struct Material {
  V3 colour;
  float reflect;  // share of the mirror bounce in the final colour
};

// Materials by id (stored in the fourth word of each triangle).
inline constexpr Material kMaterials[] = {
    {{0.85f, 0.85f, 0.82f}, 0.0f},   // 0 ground, light squares
    {{0.18f, 0.2f, 0.24f}, 0.15f},   // 1 ground, dark squares (slightly glossy)
    {{0.9f, 0.92f, 0.95f}, 0.85f},   // 2 mirror sphere
    {{0.85f, 0.18f, 0.12f}, 0.0f},   // 3 red sphere
    {{0.15f, 0.35f, 0.9f}, 0.25f},   // 4 blue sphere
    {{0.2f, 0.75f, 0.3f}, 0.0f},     // 5 green box
    {{0.95f, 0.75f, 0.2f}, 0.0f},    // 6 yellow box
};

struct Mesh {
  std::vector<float> vertices;  // x, y, z per vertex
  std::vector<float> normals;   // one unit normal per vertex
  std::vector<int> triangles;   // a, b, c, material per triangle

  int vertexCount() const { return int(vertices.size() / 3); }
  int triangleCount() const { return int(triangles.size() / 4); }
  int addVertex(V3 p, V3 n) {
    vertices.insert(vertices.end(), {p.x, p.y, p.z});
    normals.insert(normals.end(), {n.x, n.y, n.z});
    return vertexCount() - 1;
  }
  void addTriangle(int a, int b, int c, int material) { triangles.insert(triangles.end(), {a, b, c, material}); }
};

// A square ground of cells x cells quads in the plane y = 0, checkered by material.
inline void addGround(Mesh& m, float half, int cells) {
  const float step = 2 * half / cells;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      const float x0 = -half + j * step, z0 = -half + i * step;
      const V3 up{0, 1, 0};
      const int a = m.addVertex({x0, 0, z0}, up), b = m.addVertex({x0 + step, 0, z0}, up);
      const int c = m.addVertex({x0 + step, 0, z0 + step}, up), d = m.addVertex({x0, 0, z0 + step}, up);
      const int mat = (i + j) % 2;
      m.addTriangle(a, b, c, mat);
      m.addTriangle(a, c, d, mat);
    }
}

// A UV sphere with analytic vertex normals.
inline void addSphere(Mesh& m, V3 centre, float radius, int slices, int stacks, int material) {
  const float pi = 3.14159265358979f;
  const int first = m.vertexCount();
  for (int i = 0; i <= stacks; ++i) {
    const float theta = pi * i / stacks;
    for (int j = 0; j <= slices; ++j) {
      const float phi = 2 * pi * j / slices;
      const V3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      m.addVertex(centre + n * radius, n);
    }
  }
  auto at = [&](int i, int j) { return first + i * (slices + 1) + j; };
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      if (i > 0) m.addTriangle(at(i, j), at(i, j + 1), at(i + 1, j), material);
      if (i < stacks - 1) m.addTriangle(at(i, j + 1), at(i + 1, j + 1), at(i + 1, j), material);
    }
}

// A box turned by `angle` about the vertical axis, standing on the ground; each face has its own
// four vertices so that the smooth normals stay flat.
inline void addBox(Mesh& m, V3 centre, V3 half, float angle, int material) {
  const float c = std::cos(angle), s = std::sin(angle);
  auto turn = [&](V3 v) { return V3{c * v.x + s * v.z, v.y, -s * v.x + c * v.z}; };
  const V3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const float h[3] = {half.x, half.y, half.z};
  for (int a = 0; a < 3; ++a)
    for (float sign : {-1.0f, 1.0f}) {
      const V3 n = axes[a] * sign, u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
      const float hu = h[(a + 1) % 3], hv = h[(a + 2) % 3];
      const V3 base = n * h[a];
      const V3 corner[4] = {base - u * hu - v * hv, base + u * hu - v * hv, base + u * hu + v * hv,
                            base - u * hu + v * hv};
      int id[4];
      for (int k = 0; k < 4; ++k) id[k] = m.addVertex(centre + turn(corner[k]), turn(n));
      m.addTriangle(id[0], id[1], id[2], material);
      m.addTriangle(id[0], id[2], id[3], material);
    }
}

inline Mesh buildScene() {
  Mesh m;
  addGround(m, 9.0f, 24);
  addSphere(m, {-1.6f, 1.2f, 0.0f}, 1.2f, 40, 24, 2);
  addSphere(m, {1.25f, 0.8f, 1.2f}, 0.8f, 32, 20, 3);
  addSphere(m, {0.2f, 0.45f, 2.4f}, 0.45f, 24, 14, 4);
  addBox(m, {2.6f, 0.7f, -1.2f}, {0.7f, 0.7f, 0.7f}, 0.5f, 5);
  addBox(m, {-3.9f, 0.45f, -1.4f}, {0.5f, 0.45f, 0.9f}, -0.4f, 6);
  return m;
}

// ---------------------------------------------------------------- lighting and camera

inline constexpr int kBlock = 16;  // block side in pixels (a multiple of 4)
inline constexpr V3 kLight{-4.5f, 8.0f, 5.5f};
inline constexpr V3 kLightColour{1.0f, 0.96f, 0.9f};
inline constexpr float kLightPower = 95.0f;
inline constexpr float kAmbient = 0.14f;
inline constexpr float kSpecular = 0.5f;
inline constexpr float kHitScale = 0.9995f;  // hit points pulled slightly back towards the ray origin

// Specular highlight of a cosine c between the light's mirror direction and the view: c^48.
inline float highlight(float c) {
  if (!(c > 0)) return 0.0f;
  const float c2 = c * c, c4 = c2 * c2, c8 = c4 * c4, c16 = c8 * c8;
  return c16 * c16 * c16 * kSpecular;
}

inline V3 sky(V3 d) {
  const float t = std::clamp(0.5f + 0.5f * d.y / std::sqrt(dot(d, d)), 0.0f, 1.0f);
  return V3{0.95f, 0.93f, 0.9f} * (1 - t) + V3{0.35f, 0.55f, 0.9f} * t;
}

// A camera looking at `target` from `eye`, the image plane one unit in front of the eye.
struct Camera {
  Camera(V3 eyePos, V3 target, float fovYDegrees, int width, int height) {
    const V3 fwd = normalize(target - eyePos), right = normalize(cross(fwd, {0, 1, 0})), up = cross(right, fwd);
    const float halfH = std::tan(0.5f * fovYDegrees * 3.14159265f / 180.0f), halfW = halfH * width / height;
    const V3 dw = right * (2 * halfW / width), dh = up * (-2 * halfH / height);
    const V3 org = fwd - right * halfW + up * halfH + dw * 0.5f + dh * 0.5f;  // centre of pixel (0, 0)
    const V3 all[4] = {eyePos, org, dw, dh};
    float* dst[4] = {eye, planeOrg, dW, dH};
    for (int k = 0; k < 4; ++k) {
      dst[k][0] = all[k].x;
      dst[k][1] = all[k].y;
      dst[k][2] = all[k].z;
    }
  }
  float eye[3], planeOrg[3], dW[3], dH[3];
};

// The demo's view of the scene for an image of width x height pixels.
inline Camera defaultCamera(int width, int height) {
  return Camera({0.6f, 2.4f, 8.2f}, {0.0f, 0.9f, 0.4f}, 48.0f, width, height);
}

}  // namespace demo
