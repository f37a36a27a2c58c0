// Shadow segments of the any-hit benchmarks, shared by the library's run and the peer's process:
// from a point light above the scene to the primary hits of its camera, each hit pulled back a
// little towards the eye (as the render demo does), so that a segment ends off its own surface.
// Pure geometry: the primary hit distances come from whichever engine runs.
#pragma once

#include <cmath>
#include <vector>

#include "raytrace_packet_scenes.h"

namespace pbench {

inline constexpr float kHitPull = 0.9995f;

// The light: a little above the scene's box, well off to one side, so that hills cast shadows.
inline V3 shadowLight(const Scene& s) {
  V3 lo, hi;
  bounds(s, lo, hi);
  const V3 c = (lo + hi) * 0.5f;
  const float r = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
  return {c.x - 0.6f * r, hi.y + 0.25f * r, c.z + 0.3f * r};
}

// One segment per primary ray, stored as the primary set is (block after block): light to hit
// point, mask 0; -1 where the primary ray hit nothing (t < 0).
struct ShadowSet {
  float light[3];
  std::vector<float> d[3];
  std::vector<int> mask;
  long active = 0;
};

inline ShadowSet shadowSegments(const Scene& s, const RaySet& primary, const std::vector<float>& t) {
  const V3 l = shadowLight(s);
  ShadowSet out{{l.x, l.y, l.z}, {}, {}, 0};
  for (auto& p : out.d) p.assign(t.size(), 0.0f);
  out.mask.assign(t.size(), -1);
  for (size_t i = 0; i < t.size(); ++i) {
    if (!(t[i] >= 0.0f)) continue;
    for (int a = 0; a < 3; ++a)
      out.d[a][i] = (primary.origin[a] + (kHitPull * t[i]) * primary.d[a][i]) - out.light[a];
    out.mask[i] = 0;
    ++out.active;
  }
  return out;
}

}  // namespace pbench
