// The build's navigation-mesh baker: builds the city's mesh from the city plan exactly as the game
// scene would, and writes it with the digest of its input to the file the game loads at start.
//
//   quellmarsh_bake_navmesh OUTPUT
//
// The file is written to a temporary name and renamed over OUTPUT, so a failed or interrupted bake
// never leaves half a file behind (the game would build the mesh itself, but it should not have to).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/nav/NavMeshFile.h"
#include "scenes/CityNavMesh.h"

namespace {

bool WriteAtomically(const std::filesystem::path& path, const std::vector<unsigned char>& bytes, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  const fs::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      error = "cannot write " + temporary.string();
      return false;
    }
  }
  fs::rename(temporary, path, ec);
  if (ec) {
    error = "cannot rename " + temporary.string() + " to " + path.string() + ": " + ec.message();
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qm;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  NavMeshBuildSource source;
  City::AddWalkableGeometry(City::MakePlan(), source);
  const NavMeshBuildSettings settings = City::NavMeshSettings();
  NavMeshData mesh;
  std::string error;
  if (!mesh.Build(source, settings, error)) {
    std::fprintf(stderr, "bake-navmesh: the city's navigation mesh cannot be built: %s\n", error.c_str());
    return 1;
  }
  const std::vector<unsigned char> file = NavMeshFile::Encode(mesh, NavMeshFile::Digest(source, settings));
  if (!WriteAtomically(argv[1], file, error)) {
    std::fprintf(stderr, "bake-navmesh: %s\n", error.c_str());
    return 1;
  }
  std::printf("bake-navmesh: %d polygons, %zu bytes in %s\n", mesh.polygonCount(), file.size(), argv[1]);
  return 0;
}
