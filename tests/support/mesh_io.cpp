// OBJ and STL readers; see mesh_io.h.
#include "mesh_io.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zt {

namespace {

bool readObj(std::istream& in, MeshData& m) {
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "v") {
      float x = 0, y = 0, z = 0;
      s >> x >> y >> z;
      m.v.insert(m.v.end(), {x, y, z});
    } else if (tag == "f") {
      std::vector<int> poly;
      std::string item;
      while (s >> item) {
        int i = std::atoi(item.c_str());  // "a", "a/b", "a//c", "a/b/c": the vertex comes first
        if (i < 0) i += m.vertices() + 1;
        if (i < 1 || i > m.vertices()) return false;
        poly.push_back(i - 1);
      }
      for (size_t k = 2; k < poly.size(); ++k) m.t.insert(m.t.end(), {poly[0], poly[k - 1], poly[k], 0});
    }
  }
  return true;
}

void addTriangle(MeshData& m, const float p[9]) {
  const int base = m.vertices();
  m.v.insert(m.v.end(), p, p + 9);
  m.t.insert(m.t.end(), {base, base + 1, base + 2, 0});
}

bool readStl(const std::string& bytes, MeshData& m) {
  if (bytes.size() >= 84) {
    uint32_t count;
    std::memcpy(&count, bytes.data() + 80, 4);
    if (84 + 50 * uint64_t(count) == bytes.size()) {
      for (uint32_t i = 0; i < count; ++i) {
        float p[9];
        std::memcpy(p, bytes.data() + 84 + 50 * size_t(i) + 12, 36);
        addTriangle(m, p);
      }
      return true;
    }
  }
  std::istringstream s(bytes);
  std::string word;
  float p[9];
  int k = 0;
  while (s >> word) {
    if (word != "vertex") continue;
    s >> p[3 * k] >> p[3 * k + 1] >> p[3 * k + 2];
    if (++k == 3) {
      addTriangle(m, p);
      k = 0;
    }
  }
  return true;
}

}  // namespace

bool readMesh(const std::string& path, MeshData& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string bytes = ss.str();
  out = {};
  const bool stl = path.size() >= 4 && (path.compare(path.size() - 4, 4, ".stl") == 0 ||
                                        path.compare(path.size() - 4, 4, ".STL") == 0);
  bool ok;
  if (stl) {
    ok = readStl(bytes, out);
  } else {
    std::istringstream in(bytes);
    ok = readObj(in, out);
  }
  return ok && out.triangles() > 0;
}

std::string modelPath(const std::string& relative) {
  const std::string p = "/usr/share/assimp/models/" + relative;
  std::ifstream f(p);
  return f ? p : std::string();
}

}  // namespace zt
