// Writing and checked reading of baked navigation meshes.
#include "engine/nav/NavMeshFile.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace qm {

namespace {

// Turns a Detour tile into the bytes of a baked mesh file and takes such bytes back into a
// NavMeshData only after checking them. Writing goes from Encode to EncodeTile, where Writer puts
// an 80-byte header in front of the tile. Reading goes from Load to Decode, which judges the
// header first, then the length, the checksum and the tile's structure, and hands the tile to
// Adopt last. The structure checks lean on each other: counts are bounded before section offsets
// are computed from them, and the offsets are matched to the tile's size before a section is read.
// Fnv64 serves the input digest, the tile checksum and the layout mark alike, so a change to it
// makes existing files unloadable.
constexpr char kMagic[8] = {'Q', 'M', 'N', 'A', 'V', 'M', 'S', 'H'};
// Far beyond any mesh of ours, and small enough that no size computed from the counts overflows.
constexpr int kMaxCount = 1 << 22;
// Far beyond any world of ours, and small enough that squared distances stay finite.
constexpr float kMaxCoordinate = 1e6f;
// How far a vertex may lie outside the tile's bounds (the height detail samples a little around).
constexpr float kBoundsSlack = 1.0f;
// NavMeshFile::kHeaderBytes spells out the same ten floats as 4 * 10, so the two must change
// together or Encode and Decode lose their place in the header.
constexpr size_t kSettingCount = 10;

// 64-bit FNV-1a: quick, and plenty to tell one input or tile from another.
class Fnv64 {
 public:
  // The hash carries on from one call to the next, so the order of calls matters but the split
  // between them leaves no trace: two bytes in one call hash like one byte in each of two.
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 1099511628211ull;
  }
  // Feeds the bytes lowest first whatever the host's byte order, so that a digest made on one
  // machine matches on another.
  void U32(uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    Bytes(b, 4);
  }
  // Hashes the bit pattern, not the numeric value: 0.0 and -0.0 compare equal but give different
  // digests.
  void F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U32(bits);
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 14695981039346656037ull;
};

// The order here is the order in the file and in the digest, so swapping two entries makes
// existing files stale. If kSettingCount grows without a new entry here, the array quietly fills
// up with zeros.
std::array<float, kSettingCount> BuildParameters(const NavMeshBuildSettings& s) {
  return {s.agentRadius, s.agentHeight,   s.agentClimb,      s.agentSlope,    s.cellSize,
          s.cellHeight,  s.minRegionArea, s.mergeRegionArea, s.maxEdgeLength, s.maxEdgeError};
}

// The sizes of Detour's records: a library built with other sizes lays its tiles out differently.
uint32_t DetourLayout() {
  // A Detour built with 64-bit polygon references, for example, has an 8-byte dtPolyRef instead of
  // a 4-byte one, which changes this value and makes Decode report the file as stale. The low 32
  // bits of the hash are kept.
  Fnv64 h;
  for (size_t size : {sizeof(dtMeshHeader), sizeof(dtPoly), sizeof(dtLink), sizeof(dtPolyDetail), sizeof(dtBVNode),
                      sizeof(dtOffMeshConnection), sizeof(dtPolyRef), static_cast<size_t>(DT_VERTS_PER_POLYGON)})
    h.U32(static_cast<uint32_t>(size));
  return static_cast<uint32_t>(h.value());
}

uint64_t Checksum(std::span<const unsigned char> bytes) {
  Fnv64 h;
  h.Bytes(bytes.data(), bytes.size());
  return h.value();
}

// Fills a buffer sized beforehand.
class Writer {
 public:
  // Holds a reference, so the vector must outlive the writer. The writes are not checked against
  // its size: the caller has to size it for exactly what it will write.
  explicit Writer(std::vector<unsigned char>& out) : out_(out) {}
  void Bytes(const void* data, size_t size) {
    // An empty span may have a null data pointer, which memcpy does not accept even for zero
    // bytes.
    if (size) std::memcpy(out_.data() + pos_, data, size);
    pos_ += size;
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[pos_++] = static_cast<unsigned char>(v >> (8 * i));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out_[pos_++] = static_cast<unsigned char>(v >> (8 * i));
  }
  void F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U32(bits);
  }

 private:
  std::vector<unsigned char>& out_;
  size_t pos_ = 0;
};

// Reads the fixed-size header; the caller has checked that it is all there.
class Reader {
 public:
  explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes_[pos_++]) << (8 * i);
    return v;
  }
  uint64_t U64() {
    // The low half is read in a statement of its own because the operands of | have no fixed order
    // of evaluation; two U32 calls in one expression could swap the halves.
    uint64_t lo = U32();
    return lo | static_cast<uint64_t>(U32()) << 32;
  }
  float F32() {
    uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  void Skip(size_t n) { pos_ += n; }
  size_t position() const { return pos_; }

 private:
  std::span<const unsigned char> bytes_;
  size_t pos_ = 0;
};

// Returns false so that a check can store its reason and give up in one return statement.
bool Fail(std::string& detail, std::string why) {
  detail = std::move(why);
  return false;
}

bool Finite(const float* v, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// The comparison asks for "inside" and negates it, so a NaN coordinate, which fails any
// comparison, counts as outside.
bool InsideBounds(const std::array<float, 3>& v, const dtMeshHeader& h) {
  for (int axis = 0; axis < 3; ++axis)
    if (!(v[axis] >= h.bmin[axis] - kBoundsSlack && v[axis] <= h.bmax[axis] + kBoundsSlack)) return false;
  return true;
}

// Element `i` of an array of T that starts `offset` bytes into the tile (copied: the tile need not
// be aligned for T).
template <class T>
T At(std::span<const unsigned char> tile, size_t offset, size_t i) {
  // Nothing here checks the range, so the section must already be known to fit the tile and `i`
  // must be below its count.
  T value;
  std::memcpy(&value, tile.data() + offset + i * sizeof(T), sizeof(T));
  return value;
}

// Where each section of a tile starts, as Detour lays them out after the header.
struct TileSections {
  // Byte offsets from the start of the tile; `end` is the size the whole tile must have.
  size_t verts, polys, links, detailMeshes, detailVerts, detailTris, bvTree, offMeshCons, end;
};

// Call it only after CheckHeader has accepted the counts. With a count of at most 4,194,304, even
// a 32-byte record gives 134,217,728 bytes, which fits the int that dtAlign4 takes; a negative
// count would turn into a huge size.
TileSections Sections(const dtMeshHeader& h) {
  auto size = [](size_t record, int count) { return static_cast<size_t>(dtAlign4(static_cast<int>(record * count))); };
  TileSections s;
  s.verts = static_cast<size_t>(dtAlign4(sizeof(dtMeshHeader)));
  s.polys = s.verts + size(sizeof(float) * 3, h.vertCount);
  s.links = s.polys + size(sizeof(dtPoly), h.polyCount);
  s.detailMeshes = s.links + size(sizeof(dtLink), h.maxLinkCount);
  s.detailVerts = s.detailMeshes + size(sizeof(dtPolyDetail), h.detailMeshCount);
  s.detailTris = s.detailVerts + size(sizeof(float) * 3, h.detailVertCount);
  s.bvTree = s.detailTris + size(4, h.detailTriCount);
  s.offMeshCons = s.bvTree + size(sizeof(dtBVNode), h.bvNodeCount);
  s.end = s.offMeshCons + size(sizeof(dtOffMeshConnection), h.offMeshConCount);
  return s;
}

bool CheckHeader(const dtMeshHeader& h, std::string& detail) {
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION)
    return Fail(detail, "the tile is not a Detour tile of version " + std::to_string(DT_NAVMESH_VERSION));
  for (int count : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                    h.bvNodeCount, h.offMeshConCount})
    if (count < 0 || count > kMaxCount) return Fail(detail, "a count of the tile is out of range");
  if (h.polyCount < 1 || h.vertCount < 3) return Fail(detail, "the tile has no polygons");
  // When a tile is added, Detour chains its links into a free list and writes the end mark into
  // the last one, at maxLinkCount - 1, so there must be at least one.
  if (h.maxLinkCount < 1) return Fail(detail, "the tile has no room for links");
  // Our meshes have no off-mesh connections, and one detail mesh per polygon.
  if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount || h.detailMeshCount != h.polyCount)
    return Fail(detail, "the tile's polygons and detail meshes do not match");
  // Written as a negated "within range", so that NaN and infinite bounds are refused too.
  for (int axis = 0; axis < 3; ++axis)
    if (!(std::fabs(h.bmin[axis]) <= kMaxCoordinate && std::fabs(h.bmax[axis]) <= kMaxCoordinate))
      return Fail(detail, "the tile's bounds are not a box in the world");
  // Height may be equal at both ends, as for a perfectly flat mesh, but the box needs a real
  // extent along x and z.
  if (!(h.bmin[0] < h.bmax[0]) || !(h.bmin[1] <= h.bmax[1]) || !(h.bmin[2] < h.bmax[2]))
    return Fail(detail, "the tile's bounds are not a box in the world");
  const float walkable[3] = {h.walkableHeight, h.walkableRadius, h.walkableClimb};
  if (!Finite(walkable, 3)) return Fail(detail, "the tile's agent sizes are not numbers");
  // Queries quantise points inside the bounds to 16 bits with this factor.
  const float q = h.bvQuantFactor;
  if (!std::isfinite(q) || !(q > 0)) return Fail(detail, "the tile's bounding-volume scale is not a positive number");
  // With a factor of 4, a side of 200 gives 800 and passes, while a side of 20,000 gives 80,000,
  // more than 16 bits hold.
  for (int axis = 0; axis < 3; ++axis)
    if (!(q * (h.bmax[axis] - h.bmin[axis]) <= 65535.0f)) return Fail(detail, "the tile's bounds overflow its bounding volumes");
  return true;
}

bool CheckPolygons(std::span<const unsigned char> tile, const dtMeshHeader& h, const TileSections& s,
                   std::string& detail) {
  int internalEdges = 0;
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly p = At<dtPoly>(tile, s.polys, static_cast<size_t>(i));
    // The vertex count is checked before the loop below uses it, since `verts` and `neis` have
    // room for DT_VERTS_PER_POLYGON entries.
    if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.getType() != DT_POLYTYPE_GROUND)
      return Fail(detail, "polygon " + std::to_string(i) + " is malformed");
    for (int v = 0; v < p.vertCount; ++v) {
      if (p.verts[v] >= h.vertCount) return Fail(detail, "polygon " + std::to_string(i) + " names a vertex beyond the tile's");
      const unsigned short n = p.neis[v];
      // Zero marks an edge with no neighbour, and DT_EXT_LINK marks one that leads to another
      // tile; neither holds a polygon number of this tile.
      if (n == 0 || (n & DT_EXT_LINK)) continue;
      // Neighbours are stored as index plus one, hence > here where the vertex test has >=. In a
      // tile of 10 polygons, 10 names the last one and 11 is refused.
      if (n > h.polyCount) return Fail(detail, "polygon " + std::to_string(i) + " names a neighbour beyond the tile's");
      ++internalEdges;
    }
  }
  // Detour links each internal edge from both sides, so two polygons sharing one edge count 2 here
  // and need two links.
  if (h.maxLinkCount < internalEdges) return Fail(detail, "the tile has room for fewer links than its polygons need");
  for (int i = 0; i < h.vertCount; ++i) {
    if (!InsideBounds(At<std::array<float, 3>>(tile, s.verts, static_cast<size_t>(i)), h))
      return Fail(detail, "a vertex lies outside the tile");
  }
  return true;
}

// Must run after CheckPolygons, because it adds each polygon's vertex count to its detail
// vertices. Reading polygon `i` for detail mesh `i` is in range because CheckHeader requires equal
// counts of both.
bool CheckDetail(std::span<const unsigned char> tile, const dtMeshHeader& h, const TileSections& s,
                 std::string& detail) {
  for (int i = 0; i < h.detailMeshCount; ++i) {
    const dtPolyDetail d = At<dtPolyDetail>(tile, s.detailMeshes, static_cast<size_t>(i));
    // Added in 64 bits: a base of 4,294,967,295 plus 1 would wrap to 0 in 32 bits and pass.
    if (uint64_t{d.vertBase} + d.vertCount > static_cast<uint64_t>(h.detailVertCount) ||
        uint64_t{d.triBase} + d.triCount > static_cast<uint64_t>(h.detailTriCount))
      return Fail(detail, "detail mesh " + std::to_string(i) + " reaches beyond the tile");
    // Detour finds the nearest point outside a polygon on the detail edges flagged as its border:
    // a detail mesh without one would leave it with no point at all.
    const int corners = At<dtPoly>(tile, s.polys, static_cast<size_t>(i)).vertCount + d.vertCount;
    bool border = false;
    for (int t = 0; t < d.triCount; ++t) {
      // Corner numbers run through the polygon's own vertices first and its detail vertices after
      // them: with 5 and 3 of these, 0 to 7 are valid.
      const auto tri = At<std::array<unsigned char, 4>>(tile, s.detailTris, d.triBase + static_cast<size_t>(t));
      if (tri[0] >= corners || tri[1] >= corners || tri[2] >= corners)
        return Fail(detail, "detail mesh " + std::to_string(i) + " names a vertex it does not have");
      // The fourth byte holds two flag bits per edge. A value of 4 shifted right by 2 leaves 1, so
      // it marks edge 1 as border.
      for (int edge = 0; edge < 3; ++edge) border |= (tri[3] >> (2 * edge) & DT_DETAIL_EDGE_BOUNDARY) != 0;
    }
    // A detail mesh without triangles is refused here as well, since the loop never sets the flag.
    if (!border) return Fail(detail, "detail mesh " + std::to_string(i) + " has no border");
  }
  for (int i = 0; i < h.detailVertCount; ++i) {
    if (!InsideBounds(At<std::array<float, 3>>(tile, s.detailVerts, static_cast<size_t>(i)), h))
      return Fail(detail, "a detail vertex lies outside the tile");
  }
  return true;
}

// A leaf names a polygon; an inner node's negative index says how far to skip past its subtree.
bool CheckBoundingVolumes(std::span<const unsigned char> tile, const dtMeshHeader& h, const TileSections& s,
                          std::string& detail) {
  for (int i = 0; i < h.bvNodeCount; ++i) {
    const int index = At<dtBVNode>(tile, s.bvTree, static_cast<size_t>(i)).i;
    // An inner node moves the walk forward by -index, which may reach the end of the array but not
    // pass it: from node 3 of 10, -7 lands exactly on the end and -8 is refused.
    const bool fine = index >= 0 ? index < h.polyCount : index >= -(h.bvNodeCount - i);
    if (!fine) return Fail(detail, "bounding-volume node " + std::to_string(i) + " points outside the tree");
  }
  return true;
}

}  // namespace

const char* NavMeshFileStatusName(NavMeshFileStatus status) {
  switch (status) {
    case NavMeshFileStatus::Loaded: return "loaded";
    case NavMeshFileStatus::Missing: return "missing";
    case NavMeshFileStatus::Unreadable: return "unreadable";
    case NavMeshFileStatus::Truncated: return "truncated";
    case NavMeshFileStatus::Stale: return "stale";
    case NavMeshFileStatus::Damaged: return "damaged";
  }
  return "unknown";
}

// The vertex and index counts go in ahead of their values, so that a value moved from the end of
// one list to the start of the next does not leave the same stream of bytes.
uint64_t NavMeshFile::Digest(const NavMeshBuildSource& source, const NavMeshBuildSettings& settings) {
  Fnv64 h;
  h.U32(static_cast<uint32_t>(source.vertices().size()));
  for (float f : source.vertices()) h.F32(f);
  h.U32(static_cast<uint32_t>(source.indices().size()));
  for (int i : source.indices()) h.U32(static_cast<uint32_t>(i));
  h.Bytes(source.areas().data(), source.areas().size());
  for (float f : BuildParameters(settings)) h.F32(f);
  return h.value();
}

// A mesh that is not built has an empty tile and gives a bare header, which Decode later turns
// down as damaged because the tile is shorter than its own header.
std::vector<unsigned char> NavMeshFile::Encode(const NavMeshData& mesh, uint64_t digest) {
  return EncodeTile(mesh.tileData(), digest, mesh.settings());
}

// Does not check the tile. The order of writes must mirror the reads in Decode: the versions and
// layout start at byte 8, the digest at 20, the settings at 28, the tile size at 68, the checksum
// at 72 and the tile at 80.
std::vector<unsigned char> NavMeshFile::EncodeTile(std::span<const unsigned char> tile, uint64_t digest,
                                                   const NavMeshBuildSettings& settings) {
  std::vector<unsigned char> out(kHeaderBytes + tile.size());
  Writer w(out);
  w.Bytes(kMagic, sizeof kMagic);
  w.U32(kFormatVersion);
  w.U32(static_cast<uint32_t>(DT_NAVMESH_VERSION));
  w.U32(DetourLayout());
  w.U64(digest);
  for (float f : BuildParameters(settings)) w.F32(f);
  w.U32(static_cast<uint32_t>(tile.size()));
  w.U64(Checksum(tile));
  w.Bytes(tile.data(), tile.size());
  return out;
}

bool NavMeshFile::CheckTile(std::span<const unsigned char> tile, std::string& detail) {
  if (tile.size() < static_cast<size_t>(dtAlign4(sizeof(dtMeshHeader))))
    return Fail(detail, "the tile is shorter than its header");
  const dtMeshHeader h = At<dtMeshHeader>(tile, 0, 0);
  if (!CheckHeader(h, detail)) return false;
  const TileSections s = Sections(h);
  // Exact equality is what lets the checks below read with At: each section then ends within the
  // tile.
  if (s.end != tile.size())
    return Fail(detail, "the tile's sections take " + std::to_string(s.end) + " bytes, the tile has " +
                            std::to_string(tile.size()));
  // The order matters, as && stops at the first failure and CheckDetail relies on what
  // CheckPolygons has established.
  return CheckPolygons(tile, h, s, detail) && CheckDetail(tile, h, s, detail) && CheckBoundingVolumes(tile, h, s, detail);
}

NavMeshFileStatus NavMeshFile::Decode(std::span<const unsigned char> bytes, uint64_t digest,
                                      const NavMeshBuildSettings& settings, NavMeshData& mesh, std::string& detail) {
  // Cleared before the first check, so the early returns below leave no earlier mesh behind.
  mesh.Clear();
  detail.clear();
  // Compares as much of the magic as there is, so a file cut off after "QMNAV" counts as truncated
  // rather than foreign. An empty file skips the comparison and is truncated too.
  const size_t magicBytes = std::min(bytes.size(), sizeof kMagic);
  if (magicBytes && std::memcmp(bytes.data(), kMagic, magicBytes) != 0) {
    detail = "not a baked navigation mesh";
    return NavMeshFileStatus::Unreadable;
  }
  if (bytes.size() < kHeaderBytes) {
    detail = std::to_string(bytes.size()) + " bytes, shorter than the " + std::to_string(kHeaderBytes) + "-byte header";
    return NavMeshFileStatus::Truncated;
  }
  Reader r(bytes);
  r.Skip(sizeof kMagic);
  const uint32_t format = r.U32();
  const uint32_t detourVersion = r.U32();
  const uint32_t layout = r.U32();
  const uint64_t fileDigest = r.U64();
  std::array<float, kSettingCount> parameters;
  for (float& f : parameters) f = r.F32();
  const uint32_t tileSize = r.U32();
  const uint64_t checksum = r.U64();
  // Judged before the other fields, since in another format they could mean something else.
  if (format != kFormatVersion) {
    detail = "format version " + std::to_string(format) + ", this build reads version " + std::to_string(kFormatVersion);
    return NavMeshFileStatus::Stale;
  }
  if (detourVersion != static_cast<uint32_t>(DT_NAVMESH_VERSION) || layout != DetourLayout()) {
    detail = "baked with another build of Detour";
    return NavMeshFileStatus::Stale;
  }
  // The digest alone decides; the stored settings just pick the message. If both settings and
  // triangles differ, the settings are named.
  if (fileDigest != digest) {
    detail = parameters != BuildParameters(settings) ? "baked with other build settings"
                                                     : "baked from other walkable geometry";
    return NavMeshFileStatus::Stale;
  }
  const size_t have = bytes.size() - r.position();
  // A 700-byte file whose header promises a 1,000-byte tile has 620 bytes left after the header,
  // and is reported as "700 of 1080 bytes".
  if (have < tileSize) {
    detail = std::to_string(bytes.size()) + " of " + std::to_string(r.position() + tileSize) + " bytes";
    return NavMeshFileStatus::Truncated;
  }
  if (have > tileSize) {
    detail = std::to_string(have - tileSize) + " stray bytes after the mesh";
    return NavMeshFileStatus::Damaged;
  }
  const std::span<const unsigned char> tile = bytes.subspan(r.position());
  if (Checksum(tile) != checksum) {
    detail = "the mesh fails its checksum";
    return NavMeshFileStatus::Damaged;
  }
  // A matching checksum shows that the bytes are those that were written, not that they form a
  // usable tile, so the structure is checked as well.
  if (!CheckTile(tile, detail)) return NavMeshFileStatus::Damaged;
  // The matching digest means `settings` agrees with the baked build settings; it also brings the
  // query settings, which the file does not hold.
  if (!mesh.Adopt(tile, settings, detail)) return NavMeshFileStatus::Damaged;
  return NavMeshFileStatus::Loaded;
}

NavMeshFileStatus NavMeshFile::Load(const std::string& path, uint64_t digest, const NavMeshBuildSettings& settings,
                                    NavMeshData& mesh, std::string& detail) {
  namespace fs = std::filesystem;
  // Decode clears these too, but the returns before it is reached need them cleared here.
  mesh.Clear();
  detail.clear();
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // Tested before `ec`, because a missing file may set the error code as well and would then be
  // reported as unreadable. `detail` stays empty in this case.
  if (status.type() == fs::file_type::not_found) return NavMeshFileStatus::Missing;
  if (ec || status.type() != fs::file_type::regular) {
    detail = ec ? ec.message() : "not a regular file";
    return NavMeshFileStatus::Unreadable;
  }
  const uintmax_t size = fs::file_size(path, ec);
  // The limit of 64 MiB is applied before the buffer is allocated, so an oversized file costs no
  // memory.
  if (ec || size > kMaxFileBytes) {
    detail = ec ? ec.message() : std::to_string(size) + " bytes, more than a baked mesh may have";
    return NavMeshFileStatus::Unreadable;
  }
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  std::ifstream in(path, std::ios::binary);
  // Also catches a file that could not be opened, since reading from a failed stream fails, and
  // one that became shorter after its size was taken.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    detail = "cannot read it";
    return NavMeshFileStatus::Unreadable;
  }
  return Decode(bytes, digest, settings, mesh, detail);
}

}  // namespace qm
