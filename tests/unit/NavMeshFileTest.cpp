// Baked navigation meshes: the city's baked mesh answers exactly as a freshly built one, a file
// that cannot be used falls back to building with one log line, and damaged tiles never reach
// Detour.
#include <gtest/gtest.h>

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>

#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshFile.h"
#include "scenes/CityLayout.h"
#include "tests/unit/CityWorld.h"
#include "tests/unit/PromoTestSupport.h"

namespace qm {
namespace {

// Builds meshes from box geometry, encodes them to bytes and reads them back, comparing the result
// with a mesh built directly. The city tests put the same queries to both meshes and demand equal
// answers. The fallback tests write good or spoiled bytes to a temporary file, let a surface load
// or build, and read its log lines. The last test skips the surface and hands spoiled tiles
// straight to the decoder. A digest of source and settings ties a file to its input, so each
// spoiled file must differ in just the respect it is meant to test.
std::string Describe(Vector3 v) {
  std::ostringstream s;
  s << v.x << "," << v.y << "," << v.z;
  return s.str();
}

// Floats are compared without a tolerance on purpose: the same tile asked the same question must
// give the same bits.
void ExpectSameHit(const NavMeshHit& a, const NavMeshHit& b, const std::string& what) {
  EXPECT_EQ(a.hit, b.hit) << what;
  EXPECT_EQ(a.position, b.position) << what;
  EXPECT_EQ(a.normal, b.normal) << what;
  EXPECT_EQ(a.distance, b.distance) << what;
  EXPECT_EQ(a.mask, b.mask) << what;
}

void ExpectSamePath(const NavMeshPath& a, const NavMeshPath& b, const std::string& what) {
  EXPECT_EQ(a.status, b.status) << what;
  // Stops before the corners are indexed when the counts differ. It leaves this helper alone; the
  // calling test goes on with its next trip.
  ASSERT_EQ(a.cornerCount(), b.cornerCount()) << what;
  for (int i = 0; i < a.cornerCount(); ++i) EXPECT_EQ(a.corners()[i], b.corners()[i]) << what << " corner " << i;
}

class BakedCity : public CitySuite {
 protected:
  static NavMeshSurface& surface() { return *world().Find("NavMesh")->GetComponent<NavMeshSurface>(); }
};

TEST_F(BakedCity, GameSceneLoadsTheBakeOfTheBuild) {
  EXPECT_TRUE(surface().fromBakedFile()) << "is " << surface().bakedFile << " baked by the build?";
  // The fallback messages contain this phrase, so its absence means the scene loaded its file
  // without complaint.
  for (const LogLine& line : world().env.log.lines())
    EXPECT_EQ(line.text.find("baked navigation mesh"), std::string::npos) << line.text;
}

// Every query of the baked mesh answers, to the last bit, as the mesh built from the same input.
TEST_F(BakedCity, LoadedMeshAnswersEveryQueryAsABuiltOne) {
  // Had the surface fallen back to building, the test would compare two built meshes and prove
  // nothing about the file.
  ASSERT_TRUE(surface().fromBakedFile());
  NavMeshData& loaded = surface().data();
  NavMeshData built;
  std::string error;
  // Built from the surface's own source and settings, so a difference can come only from baking
  // and loading.
  ASSERT_TRUE(built.Build(surface().source, surface().settings, error)) << error;
  EXPECT_EQ(loaded.polygonCount(), built.polygonCount());
  EXPECT_EQ(loaded.boundsMin(), built.boundsMin());
  EXPECT_EQ(loaded.boundsMax(), built.boundsMax());

  // Points over the whole map at walking and car heights, and the places the game uses.
  std::vector<Vector3> points;
  // 35 steps each way at two heights give 35 * 35 * 2 = 2450 points. Some miss the mesh, which is
  // wanted: both meshes must also agree on finding nothing.
  for (float x = -187; x <= 187; x += 11)
    for (float z = -187; z <= 187; z += 11)
      for (float y : {0.2f, 2.5f}) points.emplace_back(x, y, z);
  for (Vector3 p : City::kRespawns) points.push_back(p);
  for (Vector3 p : {City::kPierTop, City::kVehicleSpawn, City::kAvatarStart, City::kHeliPad, City::kParkPond})
    points.push_back(p);

  // A mask has one bit per area number, so the last two limit the search to road or to sidewalk.
  const int masks[] = {NavMesh::AllAreas, 1 << City::kNavAreaRoad, 1 << City::kNavAreaSidewalk};
  int found = 0;
  for (Vector3 p : points)
    for (int mask : masks) {
      const std::string what = Describe(p) + " mask " + std::to_string(mask);
      for (float reach : {1.0f, 6.0f, 40.0f}) {
        NavMeshHit a, b;
        EXPECT_EQ(loaded.SamplePosition(p, a, reach, mask), built.SamplePosition(p, b, reach, mask)) << what;
        ExpectSameHit(a, b, "nearest " + what);
        found += a.hit;
      }
      NavMeshHit a, b;
      EXPECT_EQ(loaded.FindClosestEdge(p, a, mask), built.FindClosestEdge(p, b, mask)) << what;
      ExpectSameHit(a, b, "edge " + what);
    }
  // Two meshes that find nothing would agree everywhere. Nine searches are made per point, three
  // masks by three reaches, and more than one in nine must hit.
  EXPECT_GT(found, static_cast<int>(points.size()));  // the table does reach the mesh

  // Trips between the points (also to the pier, which only partial paths reach), and between the
  // respawn points.
  int partial = 0, complete = 0;
  // The partner lies seven places further in the list, and the bound is written as i + 7 because
  // subtracting from an unsigned size could wrap. Seven is odd, so within the grid a trip also
  // changes between the two heights.
  for (size_t i = 0; i + 7 < points.size(); i += 5)
    for (Vector3 to : {points[i + 7], City::kPierTop}) {
      NavMeshPath a, b;
      const std::string what = Describe(points[i]) + " to " + Describe(to);
      EXPECT_EQ(loaded.CalculatePath(points[i], to, NavMesh::AllAreas, a),
                built.CalculatePath(points[i], to, NavMesh::AllAreas, b))
          << what;
      ExpectSamePath(a, b, what);
      partial += a.status == NavMeshPathStatus::PathPartial;
      complete += a.status == NavMeshPathStatus::PathComplete;
    }
  // Includes the trip from a point to itself, and both directions of each pair.
  for (Vector3 from : City::kRespawns)
    for (Vector3 to : City::kRespawns) {
      NavMeshPath a, b;
      loaded.CalculatePath(from, to, 1 << City::kNavAreaRoad, a);
      built.CalculatePath(from, to, 1 << City::kNavAreaRoad, b);
      ExpectSamePath(a, b, Describe(from) + " to " + Describe(to) + " on the road");
    }
  // Both outcomes must really occur, or the comparison would leave one kind of path untested.
  EXPECT_GT(partial, 10);
  EXPECT_GT(complete, 10);
}

// A small world: a square with a road leading off it.
NavMeshBuildSource SmallSource(float roadLength = 20) {
  NavMeshBuildSource src;
  src.AddBoxTop({0, 0, 0}, {20, 0, 20}, Quaternion::identity());
  // The centre is chosen so that the road starts at the square's edge, x = 10. Length 20 puts it
  // at 20, covering 10 to 30; length 30 puts it at 25, covering 10 to 40. The length thus changes
  // the geometry and with it the digest.
  src.AddBoxTop({10 + roadLength / 2, 0, 0}, {roadLength, 0, 4}, Quaternion::identity(), 2);
  return src;
}

class BakedFileFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    source = SmallSource();
    std::string error;
    ASSERT_TRUE(baked.Build(source, settings, error)) << error;
    // The reference file: its digest comes from the same source and settings that the surface gets
    // later, so it counts as fresh. The spoiled files are mostly made from copies of it.
    good = NavMeshFile::Encode(baked, NavMeshFile::Digest(source, settings));
  }

  // Loads `file` (none when null) into a surface of the small world; returns its log lines about
  // the bake.
  std::vector<std::string> LoadOrBuild(const std::vector<unsigned char>* file, NavMeshSurface*& surface) {
    const std::string path = dir / "small.navmesh";
    std::error_code ec;
    // Removes what the previous case wrote, so that a null file really means none. The error code
    // keeps an absent file from throwing.
    std::filesystem::remove(path, ec);
    if (file) test::WriteFile(path, std::string(file->begin(), file->end()));
    surface = rt.CreateGameObject("NavMesh")->AddComponent<NavMeshSurface>();
    surface->source = source;
    surface->settings = settings;
    surface->bakedFile = path;
    // Cases share one log, so only lines after this mark belong to the load below.
    const size_t mark = env.log.lines().size();
    // Must succeed whichever way the mesh comes about; the callers check which way it was.
    EXPECT_TRUE(surface->LoadOrBuildNavMesh());
    std::vector<std::string> lines;
    for (size_t i = mark; i < env.log.lines().size(); ++i) lines.push_back(env.log.lines()[i].text);
    return lines;
  }

  test::TempDir dir;
  // Declared before the runtime that is constructed on it, and so destroyed after it.
  Environment env;
  Runtime rt{env};
  NavMeshBuildSource source;
  NavMeshBuildSettings settings;
  NavMeshData baked;
  std::vector<unsigned char> good;
};

TEST_F(BakedFileFallback, AMatchingFileIsLoadedWithoutAWord) {
  NavMeshSurface* surface = nullptr;
  EXPECT_TRUE(LoadOrBuild(&good, surface).empty());
  EXPECT_TRUE(surface->fromBakedFile());
  EXPECT_EQ(NavMesh::active(), &surface->data());
  EXPECT_EQ(surface->data().polygonCount(), baked.polygonCount());
}

TEST_F(BakedFileFallback, AFileThatCannotBeUsedIsRebuiltWithOneLogLine) {
  NavMeshBuildSettings coarser = settings;
  coarser.cellSize = 0.5f;
  NavMeshData other;
  std::string error;
  ASSERT_TRUE(other.Build(SmallSource(30), settings, error)) << error;
  // A sound file in itself: mesh and digest both belong to the longer road. Only the comparison
  // with the surface's own source can reject it.
  const std::vector<unsigned char> otherGeometry = NavMeshFile::Encode(other, NavMeshFile::Digest(SmallSource(30), settings));
  // The tile is the good one and only the settings differ. They enter the digest too, so the
  // digest alone could not say whether geometry or settings changed; the message must name the
  // settings.
  const std::vector<unsigned char> otherSettings =
      NavMeshFile::EncodeTile(baked.tileData(), NavMeshFile::Digest(source, coarser), coarser);
  std::vector<unsigned char> half(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<unsigned char> headerOnly(good.begin(), good.begin() + static_cast<long>(NavMeshFile::kHeaderBytes));
  std::vector<unsigned char> fewBytes(good.begin(), good.begin() + 5);
  std::vector<unsigned char> flipped = good;
  // A single bit is changed and the length stays the same, so the size checks pass and the
  // checksum has to notice.
  flipped.at(NavMeshFile::kHeaderBytes + 100) ^= 0x10;  // inside the tile
  std::vector<unsigned char> longer = good;
  longer.push_back(0);
  const std::string textBytes = "{\"not\": \"a mesh\"}";
  std::vector<unsigned char> text(textBytes.begin(), textBytes.end());

  struct Case {
    const char* name;
    const std::vector<unsigned char>* file;
    const char* says;
  } cases[] = {
      {"no file", nullptr, "is missing"},
      {"other geometry", &otherGeometry, "is stale (baked from other walkable geometry)"},
      {"other settings", &otherSettings, "is stale (baked with other build settings)"},
      {"cut in half", &half, "is truncated"},
      {"header only", &headerOnly, "is truncated"},
      {"a few bytes", &fewBytes, "is truncated"},
      {"a flipped bit", &flipped, "is damaged (the mesh fails its checksum)"},
      {"a stray byte", &longer, "is damaged"},
      {"another kind of file", &text, "is unreadable (not a baked navigation mesh)"},
  };
  for (const Case& c : cases) {
    NavMeshSurface* surface = nullptr;
    std::vector<std::string> lines = LoadOrBuild(c.file, surface);
    // Exactly one line, and a guard for the indexing below.
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_NE(lines[0].find("the baked navigation mesh"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << c.name << ": " << lines[0];
    EXPECT_NE(lines[0].find("building the mesh instead"), std::string::npos) << lines[0];
    EXPECT_FALSE(surface->fromBakedFile()) << c.name;
    EXPECT_EQ(surface->data().polygonCount(), baked.polygonCount()) << c.name << ": built all the same";
    // The object stays in the runtime, so it is switched off before the next case adds a surface
    // of its own.
    surface->gameObject()->SetActive(false);
  }
}

// Tiles damaged in ways a checksum cannot catch (the file was written so, on purpose or by a broken
// tool): each is refused before Detour reads it, which the sanitizer build would catch otherwise.
TEST_F(BakedFileFallback, DamagedTilesNeverReachDetour) {
  const std::span<const unsigned char> tile = baked.tileData();
  dtMeshHeader header;
  std::memcpy(&header, tile.data(), sizeof header);
  // Byte offsets of the tile's sections in Detour's order: header, vertices of three floats (12
  // bytes), polygons, links, detail meshes, detail vertices, detail triangles of four bytes,
  // bounding-volume tree. Each size is rounded up to a multiple of 4, so 10 would become 12. An
  // offset out of step would spoil the wrong field and trip another check.
  const size_t polys = dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(12 * header.vertCount);
  const size_t links = polys + dtAlign4(sizeof(dtPoly) * header.polyCount);
  const size_t detail = links + dtAlign4(sizeof(dtLink) * header.maxLinkCount);
  const size_t detailVerts = detail + dtAlign4(sizeof(dtPolyDetail) * header.detailMeshCount);
  const size_t detailTris = detailVerts + dtAlign4(12 * header.detailVertCount);
  const size_t bvTree = detailTris + dtAlign4(4 * header.detailTriCount);
  // The last case rewrites the first tree node, so there must be one.
  ASSERT_GT(header.bvNodeCount, 0);

  // Turns a change to the header into a change to the raw bytes: copy out, alter, copy back, with
  // no cast that would depend on alignment. The change is captured by value because the returned
  // function outlives this call.
  auto withHeader = [&](std::function<void(dtMeshHeader&)> change) {
    return [change](std::vector<unsigned char>& t) {
      dtMeshHeader h;
      std::memcpy(&h, t.data(), sizeof h);
      change(h);
      std::memcpy(t.data(), &h, sizeof h);
    };
  };
  // The same for the tile's first polygon. The offset is captured by value too.
  auto withPoly = [&](std::function<void(dtPoly&)> change) {
    return [change, polys](std::vector<unsigned char>& t) {
      dtPoly p;
      std::memcpy(&p, t.data() + polys, sizeof p);
      change(p);
      std::memcpy(t.data() + polys, &p, sizeof p);
    };
  };
  // The expected text pins down which check refuses the tile, so a change should break one rule
  // and keep the others. The row with more polygons raises three related counts together for this:
  // they still agree with one another, and only the total size is wrong.
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> change;
    const char* says;
  } cases[] = {
      {"no room for links", withHeader([](dtMeshHeader& h) { h.maxLinkCount = 0; }), "no room for links"},
      {"more polygons than bytes", withHeader([](dtMeshHeader& h) { h.polyCount += 1, h.detailMeshCount += 1, h.offMeshBase += 1; }),
       "sections take"},
      {"a negative count", withHeader([](dtMeshHeader& h) { h.detailTriCount = -4; }), "out of range"},
      {"flat bounds", withHeader([](dtMeshHeader& h) { h.bmax[0] = h.bmin[0]; }), "not a box"},
      {"no number", withHeader([](dtMeshHeader& h) { h.walkableClimb = NAN; }), "not numbers"},
      {"another version", withHeader([](dtMeshHeader& h) { h.version += 1; }), "not a Detour tile"},
      {"a vertex beyond the tile", withPoly([](dtPoly& p) { p.verts[1] = 60000; }), "names a vertex beyond"},
      {"a neighbour beyond the tile", withPoly([](dtPoly& p) { p.neis[0] = 30000; }), "neighbour beyond"},
      {"too many corners", withPoly([](dtPoly& p) { p.vertCount = 7; }), "malformed"},
      {"an off-mesh link", withPoly([](dtPoly& p) { p.setType(DT_POLYTYPE_OFFMESH_CONNECTION); }), "malformed"},
      {"a detail mesh beyond the tile",
       [detail](std::vector<unsigned char>& t) {
         dtPolyDetail d;
         std::memcpy(&d, t.data() + detail, sizeof d);
         // The detail triangles take four bytes each, and 4 * 2^30 is 2^32, which wraps to 0 in 32
         // bits. The value therefore also exposes a bounds test made on a wrapped product.
         d.triBase = 1u << 30;
         std::memcpy(t.data() + detail, &d, sizeof d);
       },
       "reaches beyond"},
      {"a vertex far outside",
       [](std::vector<unsigned char>& t) {
         // Overwrites the x of the first vertex. The value is huge but finite, so a test for
         // proper numbers lets it through and the tile's bounds must reject it.
         const float x = 1e30f;
         std::memcpy(t.data() + dtAlign4(sizeof(dtMeshHeader)), &x, sizeof x);
       },
       "outside the tile"},
      {"a detail mesh without a border",
       [detail, detailTris](std::vector<unsigned char>& t) {
         dtPolyDetail d;
         std::memcpy(&d, t.data() + detail, sizeof d);
         // The fourth byte of a detail triangle holds its edge flags. Clearing it in all triangles
         // of the first polygon leaves no edge marked as lying on the border.
         for (unsigned int i = 0; i < d.triCount; ++i) t[detailTris + 4 * (d.triBase + i) + 3] = 0;
       },
       "has no border"},
      {"a bounding-volume skip past the end",
       [bvTree](std::vector<unsigned char>& t) {
         dtBVNode n;
         std::memcpy(&n, t.data() + bvTree, sizeof n);
         // A negative index marks an inner node and tells how many nodes to skip when its box is
         // missed; this one would jump 1048576 nodes ahead.
         n.i = -(1 << 20);
         std::memcpy(t.data() + bvTree, &n, sizeof n);
       },
       "outside the tree"},
  };
  // The right digest and settings, so that no case is turned away as stale before its tile is
  // looked at.
  const uint64_t digest = NavMeshFile::Digest(source, settings);
  for (const Case& c : cases) {
    // A fresh copy for each case, so that damage does not add up.
    std::vector<unsigned char> damaged(tile.begin(), tile.end());
    c.change(damaged);
    NavMeshData mesh;
    std::string why;
    const std::vector<unsigned char> file = NavMeshFile::EncodeTile(damaged, digest, settings);
    EXPECT_EQ(NavMeshFile::Decode(file, digest, settings, mesh, why), NavMeshFileStatus::Damaged) << c.name;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
    // A refused tile must leave the target mesh empty, not half set up.
    EXPECT_FALSE(mesh.built()) << c.name;
  }
}

}  // namespace
}  // namespace qm
