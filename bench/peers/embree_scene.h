// Triangles built into Embree 3 on one thread (default scene flags and build quality) for the
// peers' processes, and a packet benchmark scene so built with its ray sets.
#pragma once

#include <embree3/rtcore.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../raytrace_packet_scenes.h"

namespace pbench {

// A committed scene of one triangle geometry: vertices x, y, z and triangles A, B, C, unused.
inline RTCScene commitTriangles(RTCDevice device, const std::vector<float>& v, const std::vector<int>& t4) {
  const size_t nv = v.size() / 3, nt = t4.size() / 4;
  RTCScene scene = rtcNewScene(device);
  RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  auto* pv = static_cast<float*>(
      rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), nv));
  std::copy(v.begin(), v.end(), pv);
  auto* pt = static_cast<unsigned*>(
      rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), nt));
  for (size_t i = 0; i < nt; ++i)
    for (size_t c = 0; c < 3; ++c) pt[3 * i + c] = unsigned(t4[4 * i + c]);
  rtcCommitGeometry(g);
  rtcAttachGeometry(scene, g);
  rtcReleaseGeometry(g);
  rtcCommitScene(scene);
  return scene;
}

// A device of one thread; aborts when Embree cannot make one.
inline RTCDevice oneThreadDevice() {
  RTCDevice device = rtcNewDevice("threads=1");
  if (!device) {
    std::fprintf(stderr, "rtcNewDevice failed\n");
    std::abort();
  }
  return device;
}

// Ray i of a set from o along (d[0][i], d[1][i], d[2][i]) over [0, tfar], every mask bit set.
inline void setRay(RTCRay& ray, const float o[3], const std::vector<float> d[3], size_t i, float tfar) {
  ray.org_x = o[0];
  ray.org_y = o[1];
  ray.org_z = o[2];
  ray.dir_x = d[0][i];
  ray.dir_y = d[1][i];
  ray.dir_z = d[2][i];
  ray.tnear = 0.0f;
  ray.tfar = tfar;
  ray.mask = ~0u;
  ray.flags = 0;
  ray.time = 0.0f;
}

// The same with no hit yet.
inline void setRayHit(RTCRayHit& rh, const float o[3], const std::vector<float> d[3], size_t i, float tfar) {
  setRay(rh.ray, o, d, i, tfar);
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
}

// Lane l of a packet so set.
inline void setRay(RTCRay4& ray, int l, const float o[3], const std::vector<float> d[3], size_t i, float tfar) {
  ray.org_x[l] = o[0];
  ray.org_y[l] = o[1];
  ray.org_z[l] = o[2];
  ray.dir_x[l] = d[0][i];
  ray.dir_y[l] = d[1][i];
  ray.dir_z[l] = d[2][i];
  ray.tnear[l] = 0.0f;
  ray.tfar[l] = tfar;
  ray.mask[l] = ~0u;
  ray.flags[l] = 0;
  ray.time[l] = 0.0f;
}

inline void setRayHit(RTCRayHit4& rh, int l, const float o[3], const std::vector<float> d[3], size_t i, float tfar) {
  setRay(rh.ray, l, o, d, i, tfar);
  rh.hit.geomID[l] = RTC_INVALID_GEOMETRY_ID;
  rh.hit.instID[0][l] = RTC_INVALID_GEOMETRY_ID;
}

struct EmbreeScene {
  Scene scene;
  RTCDevice device = nullptr;
  RTCScene handle = nullptr;
  std::vector<RaySet> rays;

  explicit EmbreeScene(Scene s) : scene(std::move(s)) {
    device = oneThreadDevice();
    handle = commitTriangles(device, scene.v, scene.t);
    rays.push_back(primaryRays(scene));
    rays.push_back(randomRays(scene));
  }
  ~EmbreeScene() {
    rtcReleaseScene(handle);
    rtcReleaseDevice(device);
  }
};

}  // namespace pbench
