// libFuzzer target: baked navigation mesh files. The first byte picks the form of the input:
//   even: the rest is a whole file, decoded as the game decodes the one it finds at start;
//   odd:  the rest is a list of (offset, offset, xor) byte triples applied to the tile of a good
//         small mesh, which is then written with a valid checksum, so the damage gets past the
//         checksum to the structure checks; a tile that loads must then answer queries safely.
//   ./fuzz_navmesh_file -max_total_time=30
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshFile.h"

using namespace qm;

namespace {

struct Harness {
  NavMeshBuildSource source;
  NavMeshBuildSettings settings;
  uint64_t digest = 0;
  std::vector<unsigned char> tile;

  Harness() {
    source.AddBoxTop({0, 0, 0}, {20, 0, 20}, Quaternion::identity());
    source.AddBoxTop({20, 0, 0}, {20, 0, 4}, Quaternion::identity(), 2);
    source.AddBoxTop({65, 0, 0}, {10, 0, 10}, Quaternion::identity());
    NavMeshData mesh;
    std::string error;
    if (!mesh.Build(source, settings, error)) std::abort();
    digest = NavMeshFile::Digest(source, settings);
    tile.assign(mesh.tileData().begin(), mesh.tileData().end());
  }
};

void Exercise(NavMeshData& mesh) {
  NavMeshHit hit;
  NavMeshPath path;
  const Vector3 points[] = {{0, 0, 0}, {-9, 0, 9}, {25, 0, 1}, {65, 0, 0}, {200, 0, 200}};
  for (Vector3 p : points) {
    mesh.SamplePosition(p, hit, 10, NavMesh::AllAreas);
    mesh.FindClosestEdge(p, hit, NavMesh::AllAreas);
    for (Vector3 q : points) mesh.CalculatePath(p, q, NavMesh::AllAreas, path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  if (size == 0) return 0;
  NavMeshData mesh;
  std::string detail;
  std::vector<unsigned char> file;
  if (data[0] % 2 == 0) {
    file.assign(data + 1, data + size);
  } else {
    std::vector<unsigned char> tile = h.tile;
    for (size_t i = 1; i + 2 < size; i += 3) {
      const size_t at = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % tile.size();
      tile[at] ^= data[i + 2];
    }
    file = NavMeshFile::EncodeTile(tile, h.digest, h.settings);
  }
  if (NavMeshFile::Decode(file, h.digest, h.settings, mesh, detail) == NavMeshFileStatus::Loaded) Exercise(mesh);
  return 0;
}
