// A benchmark scene built into Embree 3 on one thread (default scene flags and build quality),
// with its ray sets, for the peers' processes.
#pragma once

#include <embree3/rtcore.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../raytrace_packet_scenes.h"

namespace pbench {

struct EmbreeScene {
  Scene scene;
  RTCDevice device = nullptr;
  RTCScene handle = nullptr;
  std::vector<RaySet> rays;

  explicit EmbreeScene(Scene s) : scene(std::move(s)) {
    device = rtcNewDevice("threads=1");
    if (!device) {
      std::fprintf(stderr, "rtcNewDevice failed\n");
      std::abort();
    }
    handle = rtcNewScene(device);
    RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                          3 * sizeof(float), size_t(scene.vertices())));
    std::copy(scene.v.begin(), scene.v.end(), v);
    auto* t = static_cast<unsigned*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                             3 * sizeof(unsigned), size_t(scene.triangles())));
    for (int i = 0; i < scene.triangles(); ++i)
      for (int c = 0; c < 3; ++c) t[3 * i + c] = unsigned(scene.t[4 * size_t(i) + c]);
    rtcCommitGeometry(g);
    rtcAttachGeometry(handle, g);
    rtcReleaseGeometry(g);
    rtcCommitScene(handle);
    rays.push_back(primaryRays(scene));
    rays.push_back(randomRays(scene));
  }
  ~EmbreeScene() {
    rtcReleaseScene(handle);
    rtcReleaseDevice(device);
  }
};

}  // namespace pbench
