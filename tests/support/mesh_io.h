// Reads triangle meshes from OBJ and STL (ASCII or binary) files for tests and benchmarks.
#pragma once

#include <string>
#include <vector>

namespace zt {

struct MeshData {
  std::vector<float> v;  // x, y, z per vertex
  std::vector<int> t;    // A, B, C, 0 per triangle
  int vertices() const { return int(v.size() / 3); }
  int triangles() const { return int(t.size() / 4); }
};

// False when the file cannot be read or holds no triangle. Polygons are split into fans.
bool readMesh(const std::string& path, MeshData& out);

// The installed artist mesh of that name under the test-model folder, or "" when absent.
std::string modelPath(const std::string& relative);

}  // namespace zt
