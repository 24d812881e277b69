// The baked navigation mesh: a file that holds a mesh built ahead of time together with the digest
// of the walkable triangles and build settings it was built from, so that a scene whose own input
// has that digest loads the mesh instead of building it.
//
// The file is outside input. Before Detour sees the tile, every size, count and index in it is
// checked against the room it has (Detour itself trusts its data: a short or damaged tile would
// send it reading and writing past the buffer).
//
// Layout, little-endian: "QMNAVMSH", u32 format version, u32 Detour tile version, u32 Detour
// layout (the sizes of its records), u64 input digest, ten f32 build settings, u32 tile size,
// u64 tile checksum, then the Detour tile.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/nav/NavMeshData.h"

namespace qm {

enum class NavMeshFileStatus {
  Loaded,
  Missing,     // no file at the path
  Unreadable,  // cannot be read, or is not a baked navigation mesh
  Truncated,   // shorter than its own sizes say
  Stale,       // baked from other triangles or settings, or by another version of the format or of Detour
  Damaged,     // its tile fails the checksum or the structure checks
};

class NavMeshFile {
 public:
  static constexpr uint32_t kFormatVersion = 1;
  static constexpr size_t kHeaderBytes = 8 + 4 * 3 + 8 + 4 * 10 + 4 + 8;
  static constexpr size_t kMaxFileBytes = 64u << 20;

  // What a build depends on: the triangles with their areas and every build setting (the query
  // node pool is not one: it sizes the queries, not the mesh).
  static uint64_t Digest(const NavMeshBuildSource& source, const NavMeshBuildSettings& settings);

  // The file of a built mesh.
  static std::vector<unsigned char> Encode(const NavMeshData& mesh, uint64_t digest);
  // The file of a Detour tile (Encode's, or a tile altered on purpose by a test).
  static std::vector<unsigned char> EncodeTile(std::span<const unsigned char> tile, uint64_t digest,
                                               const NavMeshBuildSettings& settings);

  // Loads the mesh in `bytes` into `mesh` when they hold a sound mesh baked from input of `digest`;
  // otherwise `mesh` is left empty and `detail` says what is wrong. `settings` supplies the query
  // settings of the loaded mesh.
  static NavMeshFileStatus Decode(std::span<const unsigned char> bytes, uint64_t digest,
                                  const NavMeshBuildSettings& settings, NavMeshData& mesh, std::string& detail);
  // The same for the file at `path`.
  static NavMeshFileStatus Load(const std::string& path, uint64_t digest, const NavMeshBuildSettings& settings,
                                NavMeshData& mesh, std::string& detail);

  // Checks Detour tile data before Detour reads it; false with the reason in `detail`.
  static bool CheckTile(std::span<const unsigned char> tile, std::string& detail);
};

// "loaded", "missing", "unreadable", "truncated", "stale", "damaged".
const char* NavMeshFileStatusName(NavMeshFileStatus status);

}  // namespace qm
