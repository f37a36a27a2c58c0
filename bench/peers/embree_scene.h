// Triangles built into Embree 3 on one thread (default scene flags and build quality) for the
// peers' processes, and a packet benchmark scene so built with its ray sets.
#pragma once

#include <embree3/rtcore.h>

#include <algorithm>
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
