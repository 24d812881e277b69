// The scenario runner's `snapshot` command: a top-down picture of the world as PNG. North (+z) is
// up. Static colliders are drawn by height (ground, paving, roads on the "Road" layer, buildings),
// then water, the navigation mesh, the traffic lanes, trigger volumes by tag, every rigid body, the
// vehicles, the avatar and the named places, with a legend beside the map.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/RunnerExtensions.h"
#include "engine/nav/NavMesh.h"
#include "engine/packages/TrafficLaneManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_easy_font.h>

namespace qm {

namespace {

// The map is a square of this many pixels, and FitView derives the world scale from it. The legend
// panel takes the extra columns to its right, so the whole picture is 1274 by 1024.
constexpr int kMapPixels = 1024;
constexpr int kLegendWidth = 250;

// Alpha defaults to opaque, so the colours below that give three values cover what lies under
// them, and those with a fourth value let it show through.
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};
constexpr Rgba kBackground{38, 42, 48};
constexpr Rgba kGrass{156, 190, 122};
constexpr Rgba kPaving{206, 203, 194};
constexpr Rgba kAsphalt{78, 81, 88};
constexpr Rgba kRamp{222, 170, 110};
constexpr Rgba kBuildingLow{196, 178, 152};
constexpr Rgba kBuildingHigh{116, 98, 84};
constexpr Rgba kSeabed{70, 92, 104};
constexpr Rgba kWater{58, 120, 196, 215};
constexpr Rgba kNavFill{80, 230, 230, 40};
constexpr Rgba kNavEdge{40, 220, 230};
constexpr Rgba kLane{250, 236, 140, 150};
constexpr Rgba kTree{52, 128, 52, 230};
constexpr Rgba kJumper{170, 110, 255, 190};
constexpr Rgba kHeliCol{255, 220, 40};
constexpr Rgba kBoundary{220, 50, 50, 60};
constexpr Rgba kOtherTrigger{230, 80, 230};
constexpr Rgba kBodyDynamic{214, 62, 214};
constexpr Rgba kBodyKinematic{150, 160, 185};
constexpr Rgba kPlayerCar{40, 230, 80};
constexpr Rgba kAiCar{255, 150, 30};
constexpr Rgba kOffRails{255, 60, 200};
constexpr Rgba kRoute{255, 90, 220, 220};
constexpr Rgba kAvatar{240, 40, 40};
constexpr Rgba kMarker{255, 255, 255};
constexpr Rgba kText{235, 235, 235};
constexpr Rgba kOutline{20, 20, 20, 200};

// Interpolates each channel, alpha included, with t clamped to 0..1. The byte operands promote to
// int, so y - x may be negative and a blend towards a darker colour works.
Rgba Mix(Rgba a, Rgba b, float t) {
  auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * std::clamp(t, 0.0f, 1.0f)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}
Rgba WithAlpha(Rgba c, uint8_t a) { return {c.r, c.g, c.b, a}; }

struct Pt {
  float x = 0, y = 0;
};

// An RGBA image with the few primitives the picture needs, all alpha-blended.
class Canvas {
 public:
  // Fills the buffer with Put rather than Blend, because there is nothing underneath to mix with
  // and the fill colour must land exactly. The buffer holds four bytes per pixel, row by row from
  // the top.
  Canvas(int w, int h, Rgba fill) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4) {
    for (int i = 0; i < w * h; ++i) Put(i, fill);
  }
  int width() const { return w_; }
  int height() const { return h_; }
  const uint8_t* data() const { return px_.data(); }

  // All drawing after construction ends here, so the shape methods may pass coordinates outside
  // the picture and rely on this clipping. The right limit is clipW_, not the canvas width, which
  // keeps map shapes out of the legend.
  void Blend(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= clipW_ || y >= h_ || c.a == 0) return;
    uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    // Moves each channel towards the new colour by its alpha and leaves the pixel opaque. Water
    // (alpha 215) over grass takes red from 156 to 156 + (58 - 156) * 0.843, stored as 73.
    float a = c.a / 255.0f;
    p[0] = static_cast<uint8_t>(p[0] + (c.r - p[0]) * a);
    p[1] = static_cast<uint8_t>(p[1] + (c.g - p[1]) * a);
    p[2] = static_cast<uint8_t>(p[2] + (c.b - p[2]) * a);
    p[3] = 255;
  }

  // Scanline fill (even-odd), sampling pixel centres; works for any simple polygon.
  void FillPolygon(std::span<const Pt> pts, Rgba c) {
    if (pts.size() < 3) return;
    float minY = pts[0].y, maxY = pts[0].y;
    for (const Pt& p : pts) minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    int y0 = std::max(0, static_cast<int>(std::floor(minY))), y1 = std::min(h_ - 1, static_cast<int>(std::ceil(maxY)));
    for (int y = y0; y <= y1; ++y) {
      float sy = y + 0.5f;
      // The crossing list is a member so that its storage is reused from row to row and from shape
      // to shape.
      xs_.clear();
      for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Pt &a = pts[i], &b = pts[j];
        // An edge counts when its ends lie on different sides of the row's sample line. The same
        // <= on both ends makes a vertex lying exactly on the line count consistently, and a
        // horizontal edge never passes the test, so the division by b.y - a.y cannot be by zero.
        if ((a.y <= sy) != (b.y <= sy)) xs_.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
      }
      std::sort(xs_.begin(), xs_.end());
      // Sorted crossings alternate between entering and leaving the shape, so each pair bounds one
      // inside span.
      for (size_t k = 0; k + 1 < xs_.size(); k += 2) {
        // Keeps the pixels whose centres fall inside the span. Crossings at 2.2 and 5.9 give xa =
        // 2 and xb = 5, whose centres are 2.5 to 5.5.
        int xa = static_cast<int>(std::ceil(xs_[k] - 0.5f)), xb = static_cast<int>(std::floor(xs_[k + 1] - 0.5f));
        for (int x = std::max(xa, 0); x <= std::min(xb, clipW_ - 1); ++x) Blend(x, y, c);
      }
    }
    // Shapes thinner than a pixel still show.
    if (y1 - y0 < 1 || PolygonWidth(pts) < 1.5f) for (size_t i = 0; i < pts.size(); ++i) Line(pts[i], pts[(i + 1) % pts.size()], c, 1);
  }

  void OutlinePolygon(std::span<const Pt> pts, Rgba c, float width = 1) {
    for (size_t i = 0; i < pts.size(); ++i) Line(pts[i], pts[(i + 1) % pts.size()], c, width);
  }

  // Draws by stamping discs along the segment into a mask, then blending the masked pixels once.
  // Segments of nearly no length become a dot instead.
  void Line(Pt a, Pt b, Rgba c, float width = 1) {
    float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    if (len < 1e-3f) {
      FillCircle(a, width * 0.5f, c);
      return;
    }
    // Stamps lie less than half a pixel apart, so the line has no gaps: a length of 10 gives 21
    // steps of about 0.48 pixels.
    int steps = static_cast<int>(len * 2) + 1;
    float r = std::max(0.5f, width * 0.5f);
    // Stamping keeps thin lines even; overlapping stamps do not darken because each pixel is set
    // once per line through the mask.
    lineMask_.clear();
    for (int s = 0; s <= steps; ++s) {
      float t = static_cast<float>(s) / steps;
      Stamp(a.x + dx * t, a.y + dy * t, r);
    }
    for (int idx : lineMask_) Blend(idx % w_, idx / w_, c);
    // Only the touched entries are cleared, which is much cheaper than wiping a mask the size of
    // the canvas for every line. The mask must be all zero again before the next line starts.
    for (int idx : lineMask_) mark_[static_cast<size_t>(idx)] = 0;
  }

  // Tests pixel centres against the radius. The bounds are not clamped to the picture because
  // Blend drops what falls outside.
  void FillCircle(Pt c, float r, Rgba col) {
    int x0 = static_cast<int>(std::floor(c.x - r)), x1 = static_cast<int>(std::ceil(c.x + r));
    int y0 = static_cast<int>(std::floor(c.y - r)), y1 = static_cast<int>(std::ceil(c.y + r));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        float dx = x + 0.5f - c.x, dy = y + 0.5f - c.y;
        if (dx * dx + dy * dy <= r * r) Blend(x, y, col);
      }
  }
  // Approximates the ring with a closed polygon whose number of sides grows with the radius: 12
  // sides for a radius of 7, 30 for a radius of 20.
  void Circle(Pt c, float r, Rgba col, float width = 1) {
    const int n = std::max(12, static_cast<int>(r * 1.5f));
    std::vector<Pt> ring(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) ring[static_cast<size_t>(i)] = {c.x + r * std::cos(i * 6.2831853f / n), c.y + r * std::sin(i * 6.2831853f / n)};
    OutlinePolygon(ring, col, width);
  }
  // The right and bottom edges are exclusive, so rectangles that share an edge do not blend twice
  // along it.
  void FillRect(int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Blend(x, y, c);
  }

  // Text in the easy-font face, `scale` times its natural size, top-left at (x, y).
  void Text(float x, float y, const std::string& s, Rgba c, float scale = 1) {
    // Shared by all calls, so text must not be drawn from two threads at once. It has room for
    // 1000 quads of 64 bytes.
    static char vbuf[64000];
    // The font library takes a pointer to non-const characters, hence the copy.
    std::string copy = s;
    int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, vbuf, sizeof(vbuf));
    for (int q = 0; q < quads; ++q) {
      // A quad is four vertices of 16 bytes each, starting with the float x and y. Vertices 0 and
      // 2, at byte offsets 0 and 32, are opposite corners, which is enough to fill an axis-aligned
      // rectangle.
      const float* v0 = reinterpret_cast<const float*>(vbuf + q * 64);
      const float* v2 = reinterpret_cast<const float*>(vbuf + q * 64 + 32);
      FillRect(static_cast<int>(std::lround(x + v0[0] * scale)), static_cast<int>(std::lround(y + v0[1] * scale)),
               static_cast<int>(std::lround(x + v2[0] * scale)), static_cast<int>(std::lround(y + v2[1] * scale)), c);
    }
  }
  // Text with a dark halo, readable over any background.
  void Label(float x, float y, const std::string& s, Rgba c, float scale = 1) {
    // The halo is the same text drawn at the eight neighbouring pixel offsets. It has to come
    // before the coloured text, which would otherwise be covered.
    for (int oy = -1; oy <= 1; ++oy)
      for (int ox = -1; ox <= 1; ++ox)
        if (ox || oy) Text(x + ox, y + oy, s, kOutline, scale);
    Text(x, y, s, c, scale);
  }
  static float TextWidth(const std::string& s, float scale = 1) {
    std::string copy = s;
    return stb_easy_font_width(copy.data()) * scale;
  }

  // Drawing outside the map area (the legend) is clipped unless this is lifted.
  void ClipToMap(bool on) { clipW_ = on ? std::min(w_, kMapPixels) : w_; }

 private:
  void Put(int i, Rgba c) {
    uint8_t* p = &px_[static_cast<size_t>(i) * 4];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
  }
  // Adds the disc's pixels to the line mask, skipping those already marked. It clamps to the
  // canvas itself because it indexes mark_ directly; the narrower map clip is applied later, when
  // Line calls Blend.
  void Stamp(float cx, float cy, float r) {
    // The mask is allocated when the first line is drawn and kept from then on.
    if (mark_.empty()) mark_.assign(static_cast<size_t>(w_) * h_, 0);
    int x0 = static_cast<int>(std::floor(cx - r)), x1 = static_cast<int>(std::floor(cx + r));
    int y0 = static_cast<int>(std::floor(cy - r)), y1 = static_cast<int>(std::floor(cy + r));
    for (int y = std::max(0, y0); y <= std::min(h_ - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(w_ - 1, x1); ++x) {
        float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
        size_t idx = static_cast<size_t>(y) * w_ + x;
        // The extra 0.25 keeps the thinnest lines whole. With r = 0.5 the reach is sqrt(0.5), half
        // a pixel's diagonal, so the pixel containing the stamp's centre is always marked.
        if (dx * dx + dy * dy <= r * r + 0.25f && !mark_[idx]) {
          mark_[idx] = 1;
          lineMask_.push_back(static_cast<int>(idx));
        }
      }
  }
  static float PolygonWidth(std::span<const Pt> pts) {
    float minX = pts[0].x, maxX = pts[0].x;
    for (const Pt& p : pts) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    return maxX - minX;
  }

  int w_, h_;
  // Exclusive right limit for Blend. It starts at the map's edge, so the legend can be drawn only
  // after ClipToMap(false).
  int clipW_ = kMapPixels;
  std::vector<uint8_t> px_;
  std::vector<float> xs_;
  // One flag per canvas pixel, nonzero only while a line is being drawn; lineMask_ lists the
  // pixels that are set.
  std::vector<uint8_t> mark_;
  std::vector<int> lineMask_;
};

// World x-z to map pixels, north up.
struct View {
  // World position of the map's top-left corner, and pixels per world unit. FitView sets all
  // three.
  float minX = 0, maxZ = 0, scale = 1;
  // Image y grows downwards while +z is north, so z is subtracted from maxZ. With minX = -55, maxZ
  // = 55 and 1024 pixels over 110 units, the world origin lands at (512, 512). Height is ignored.
  Pt operator()(Vector3 p) const { return {(p.x - minX) * scale, (maxZ - p.z) * scale}; }
  float Pixels(float metres) const { return metres * scale; }
};

// Monotone chain: sorts the points from left to right, builds one side of the hull going forward
// and the other going back. Fewer than three points are returned as they are.
std::vector<Pt> ConvexHull(std::vector<Pt> p) {
  if (p.size() < 3) return p;
  std::sort(p.begin(), p.end(), [](Pt a, Pt b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  // Each point is pushed at most once per pass, so twice the point count is enough room for both
  // chains.
  std::vector<Pt> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The bound t stops the second pass from popping points of the finished first chain. Both passes
  // also pop on a zero cross product, which removes duplicates and collinear points; the corners
  // of an upright box coincide in pairs when seen from above, and eight points reduce to four.
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  // The second pass ends on the starting point again, so the last entry is dropped.
  h.resize(k - 1);
  return h;
}

// A box collider's eight corners in world space.
std::array<Vector3, 8> BoxCorners(const BoxCollider& box) {
  const Transform* t = box.transform();
  // Corners are built in the collider's local space and then transformed, so the object's
  // position, rotation and scale all apply.
  Vector3 c = box.center(), h = box.size() * 0.5f;
  std::array<Vector3, 8> out;
  int i = 0;
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) out[static_cast<size_t>(i++)] = t->TransformPoint(c + Vector3(sx * h.x, sy * h.y, sz * h.z));
  return out;
}

// One flat shape of the painter's list: drawn in order of its top height.
struct Surface {
  // World height of the highest point, used as the sort key in StaticWorld.
  float top = 0;
  std::vector<Pt> outline;
  Rgba fill;
  bool edge = false;  // draw a dark edge (buildings)
};

// Draws one picture of a running application's state. The passes share the canvas, the view and
// the counters, so an instance is meant for a single Draw followed by reading canvas().
class Snapshot {
 public:
  Snapshot(Runtime& rt) : rt_(rt), canvas_(kMapPixels + kLegendWidth, kMapPixels, kBackground) {}

  void Draw() {
    // Must come first, since every later pass converts positions through view_. The passes after
    // it run from background to foreground, each painting over the ones before.
    FitView();
    canvas_.ClipToMap(true);
    StaticWorld();
    NavigationMesh();
    Traffic();
    TriggerVolumes();
    Bodies();
    Vehicles();
    RejoinRoutes();
    Places();
    Avatar();
    canvas_.ClipToMap(false);
    // Comes last because it prints the totals that the earlier passes counted, and needs the map
    // clip lifted.
    Legend();
  }
  const Canvas& canvas() const { return canvas_; }

 private:
  template <class F>
  void ForEachActive(F&& f) {
    // Skips objects that are inactive through a parent or already marked for destruction but still
    // in the list.
    for (const auto& go : rt_.objects())
      if (go->isLive() && go->activeInHierarchy() && !go->IsDestroyRequested()) f(*go);
  }
  template <class T, class F>
  void ForEachComponent(F&& f) {
    ForEachActive([&](GameObject& go) {
      // The dynamic_cast also accepts classes derived from T. Disabled components and those
      // awaiting destruction are left out.
      for (const auto& c : go.components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled() && !t->IsDestroyRequested()) f(*t);
    });
  }

  // The static world's extent, as a square that fills the map.
  void FitView() {
    // Inverted limits, so that the first corner replaces them and an untouched pair can be
    // recognised below.
    float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
    ForEachComponent<BoxCollider>([&](BoxCollider& b) {
      // Triggers and colliders that belong to a body are ignored, so moving objects and oversized
      // volumes do not change the framing.
      if (b.isTrigger() || b.attachedRigidbody()) return;
      for (Vector3 p : BoxCorners(b)) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    });
    // Without any static box the limits are still inverted, and the view falls back to 100 units
    // around the origin.
    if (minX > maxX) minX = minZ = -50, maxX = maxZ = 50;
    // The longer side decides, plus a margin of 5 units at each end. An extent of 200 by 100 gives
    // a square of 210 and about 4.88 pixels per unit, with the shorter axis centred.
    float size = std::max(maxX - minX, maxZ - minZ) + 10;
    float cx = (minX + maxX) / 2, cz = (minZ + maxZ) / 2;
    view_ = {cx - size / 2, cz + size / 2, kMapPixels / size};
  }

  // Projects all eight corners and takes their hull, so a tilted box gets its true outline from
  // above. Both out pointers may be null when the caller needs only the outline.
  std::vector<Pt> Footprint(const BoxCollider& b, float* top, bool* sloped) {
    auto corners = BoxCorners(b);
    std::vector<Pt> pts;
    float t = -1e30f;
    for (Vector3 p : corners) pts.push_back(view_(p)), t = std::max(t, p.y);
    if (top) *top = t;
    // The dot product is the cosine of the tilt, so 0.998 tolerates about 3.6 degrees before a box
    // counts as a slope.
    if (sloped) *sloped = Vector3::Dot(b.transform()->up(), Vector3::up()) < 0.998f;
    return ConvexHull(std::move(pts));
  }

  Rgba StaticColour(const BoxCollider& b, float top, bool sloped) const {
    // The order of these tests matters: the layer wins over slope and height, so a tilted road
    // piece stays asphalt, and a tall slope is a ramp rather than a building.
    if (roadLayer_ >= 0 && b.gameObject()->layer == roadLayer_) return kAsphalt;
    if (sloped) return kRamp;
    // Buildings darken from a top of 2 units up to 36, where Mix reaches its end colour. A top of
    // 19 is halfway and gives (156, 138, 118).
    if (top > 2.0f) return Mix(kBuildingLow, kBuildingHigh, (top - 2) / 34);
    if (top > 0.05f) return kPaving;
    if (top > -0.5f) return kGrass;
    return kSeabed;
  }

  void StaticWorld() {
    // Looked up before the passes over the colliders below, which compare object layers with it.
    roadLayer_ = LayerMask::NameToLayer("Road");
    std::vector<Surface> list;
    ForEachComponent<BoxCollider>([&](BoxCollider& b) {
      if (b.attachedRigidbody()) return;
      float top;
      bool sloped;
      std::vector<Pt> outline = Footprint(b, &top, &sloped);
      if (b.isTrigger()) {
        // Water joins the same height-sorted list, so the seabed below shows through it and land
        // above its surface covers it. Other triggers are left to TriggerVolumes.
        if (b.CompareTag("Water")) list.push_back({top, std::move(outline), kWater, false});
        return;
      }
      Rgba c = StaticColour(b, top, sloped);
      list.push_back({top, std::move(outline), c, top > 2.0f && !sloped});
    });
    ForEachComponent<MeshCollider>([&](MeshCollider& m) {
      if (m.attachedRigidbody() || m.isTrigger() || !m.sharedMesh()) return;
      const CollisionMesh& mesh = *m.sharedMesh();
      // Each triangle becomes a surface of its own with its own top height, so a mesh spanning
      // several levels still sorts correctly against the boxes.
      for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        Surface s{-1e30f, {}, kPaving, false};
        for (size_t k = 0; k < 3; ++k) {
          Vector3 w = m.transform()->TransformPoint(mesh.vertices[static_cast<size_t>(mesh.triangles[i + k])]);
          s.outline.push_back(view_(w));
          s.top = std::max(s.top, w.y);
        }
        s.fill = m.gameObject()->layer == roadLayer_ ? kAsphalt : (s.top > 0.05f ? kPaving : kGrass);
        list.push_back(std::move(s));
      }
    });
    // Lowest first, so higher surfaces paint over lower ones. The stable sort keeps surfaces of
    // equal height in the order they were collected, boxes before mesh triangles, and so the
    // picture repeatable.
    std::stable_sort(list.begin(), list.end(), [](const Surface& a, const Surface& b) { return a.top < b.top; });
    for (const Surface& s : list) {
      canvas_.FillPolygon(s.outline, s.fill);
      if (s.edge) canvas_.OutlinePolygon(s.outline, WithAlpha(kOutline, 120));
    }
  }

  void NavigationMesh() {
    auto* module = rt_.FindModule<NavMeshModule>();
    NavMeshData* mesh = module ? module->active() : nullptr;
    // A scene may have no navigation mesh; the polygon count in the legend then stays 0.
    if (!mesh) return;
    NavMeshTriangulation tri;
    mesh->CalculateTriangulation(tri);
    for (size_t i = 0; i + 2 < tri.indices.size(); i += 3) {
      Pt p[3] = {view_(tri.vertices[static_cast<size_t>(tri.indices[i])]), view_(tri.vertices[static_cast<size_t>(tri.indices[i + 1])]),
                 view_(tri.vertices[static_cast<size_t>(tri.indices[i + 2])])};
      canvas_.FillPolygon(p, kNavFill);
    }
    std::vector<Vector3> edges;
    mesh->GetBorderEdges(edges);
    // Border edges come as consecutive pairs of end points.
    for (size_t i = 0; i + 1 < edges.size(); i += 2) canvas_.Line(view_(edges[i]), view_(edges[i + 1]), kNavEdge, 1);
    navPolygons_ = mesh->polygonCount();
  }

  // The lane network (the cars come with the vehicles, the rejoin routes after them).
  void Traffic() {
    ForEachComponent<TrafficLaneManager>([&](TrafficLaneManager& m) {
      // A lane whose road has an IntersectionID of 0 or more is drawn as a crossing, fainter and
      // without an arrow.
      for (const auto& road : m.Network.roads())
        for (const auto& lane : road.Lanes) DrawLane(lane.Bezier, road.IntersectionID >= 0);
      lanes_ += m.Network.laneCount();
    });
  }
  void DrawLane(const LaneCurve& curve, bool crossing) {
    // About one segment per 2 units of length, but at least two so that a short curve still bends.
    // A lane of 30 units gets 15 segments.
    int steps = std::max(2, static_cast<int>(curve.length() / 2));
    Rgba c = crossing ? WithAlpha(kLane, 70) : kLane;
    for (int i = 0; i < steps; ++i)
      canvas_.Line(view_(curve.GetPosition(static_cast<float>(i) / steps)), view_(curve.GetPosition(static_cast<float>(i + 1) / steps)), c, 1);
    if (crossing || curve.length() < 20) return;
    // An arrowhead in the middle shows the direction of travel.
    Vector3 mid = curve.GetPosition(0.5f), d = curve.GetDirection(0.5f), side(d.z, 0, -d.x);
    Pt tip = view_(mid + d * 2.5f), l = view_(mid - d * 1.0f + side * 1.3f), r = view_(mid - d * 1.0f - side * 1.3f);
    Pt arrow[3] = {tip, l, r};
    canvas_.FillPolygon(arrow, kLane);
  }

  void TriggerVolumes() {
    ForEachComponent<BoxCollider>([&](BoxCollider& b) {
      if (!b.isTrigger() || b.attachedRigidbody() || b.CompareTag("Water")) return;
      std::vector<Pt> fp = Footprint(b, nullptr, nullptr);
      Vector3 centre = b.transform()->TransformPoint(b.center());
      if (b.CompareTag("Tree")) {
        // The trunk or crown is shown as a circle, with half the smaller horizontal side of the
        // scaled box as radius: 2 by 3 units gives a radius of 1.
        Vector3 s = Vector3::Scale(b.size(), b.transform()->lossyScale());
        float r = view_.Pixels(std::min(std::fabs(s.x), std::fabs(s.z)) * 0.5f);
        canvas_.FillCircle(view_(centre), r, kTree);
        canvas_.Circle(view_(centre), r, WithAlpha(kOutline, 160));
        ++trees_;
      } else if (b.CompareTag("Jumper")) {
        canvas_.FillPolygon(fp, kJumper);
        canvas_.OutlinePolygon(fp, WithAlpha(kJumper, 255), 1.5f);
        Vector3 f = b.transform()->forward();
        Vector3 side(f.z, 0, -f.x);
        Pt chevron[3] = {view_(centre + f * 3.0f + side * 2.0f), view_(centre + f * 5.0f), view_(centre + f * 3.0f - side * 2.0f)};
        canvas_.Line(chevron[0], chevron[1], kText, 2);
        canvas_.Line(chevron[1], chevron[2], kText, 2);
      } else if (b.CompareTag("HeliCol")) {
        canvas_.OutlinePolygon(fp, kHeliCol, 2);
      } else if (b.CompareTag("Boundry")) {
        canvas_.FillPolygon(fp, kBoundary);
      } else {
        canvas_.OutlinePolygon(fp, kOtherTrigger, 1);
      }
    });
  }

  // Every rigid body: its colliders (or a dot), and a tick along its heading.
  void Bodies() {
    ForEachComponent<Rigidbody>([&](Rigidbody& rb) {
      Rgba c = rb.isKinematic() ? kBodyKinematic : kBodyDynamic;
      bool drawn = false;
      std::vector<Collider*> colliders;
      rb.gameObject()->GetComponentsInChildren(colliders);
      for (Collider* col : colliders) {
        // A child may carry a body of its own; its colliders are drawn on that body's turn, not on
        // this one's.
        if (col->isTrigger() || col->attachedRigidbody() != &rb) continue;
        drawn |= DrawColliderShape(*col, c);
      }
      Vector3 p = rb.transform()->position();
      // A body with no drawable collider still gets a dot of 3 pixels, so each enabled one on the
      // map is visible.
      if (!drawn) canvas_.FillCircle(view_(p), 3, c);
      canvas_.Line(view_(p), view_(p + rb.transform()->forward() * 3.0f), kOutline, 1);
      ++bodies_;
    });
  }
  // Returns false for collider kinds it has no shape for, which lets Bodies fall back to the dot.
  bool DrawColliderShape(const Collider& col, Rgba c) {
    if (auto* b = dynamic_cast<const BoxCollider*>(&col)) {
      std::vector<Pt> fp = Footprint(*b, nullptr, nullptr);
      canvas_.FillPolygon(fp, c);
      canvas_.OutlinePolygon(fp, kOutline);
      return true;
    }
    float radius = 0;
    Vector3 centre;
    if (auto* s = dynamic_cast<const SphereCollider*>(&col)) radius = s->radius(), centre = s->center();
    else if (auto* k = dynamic_cast<const CapsuleCollider*>(&col)) radius = k->radius(), centre = k->center();
    else return false;
    Vector3 ls = col.transform()->lossyScale();
    // Uses the larger horizontal scale. A capsule is drawn as its radius only, whichever way its
    // axis points, and 2 pixels is the least size drawn.
    float r = view_.Pixels(radius * std::max({std::fabs(ls.x), std::fabs(ls.z)}));
    Pt at = view_(col.transform()->TransformPoint(centre));
    canvas_.FillCircle(at, std::max(r, 2.0f), c);
    canvas_.Circle(at, std::max(r, 2.0f), kOutline);
    return true;
  }

  // Vehicles are found by the tags of their parts; each body is outlined once.
  void Vehicles() {
    std::vector<const GameObject*> seen;
    ForEachActive([&](GameObject& go) {
      bool player = go.CompareTag("PlayerCar"), ai = go.CompareTag("AiCar");
      if (!player && !ai) return;
      // Several parts of one car may carry the tag, so the car is identified by the object holding
      // the nearest body above the part, or by the part itself when there is none. The first
      // tagged part met decides the colour.
      Rigidbody* rb = go.GetComponentInParent<Rigidbody>();
      const GameObject* car = rb ? rb->gameObject() : &go;
      if (std::find(seen.begin(), seen.end(), car) != seen.end()) return;
      seen.push_back(car);
      DrawCar(*car->transform(), player ? kPlayerCar : kAiCar);
      ++(player ? playerCars_ : aiCars_);
    });
  }
  // Cars off their rails: a ring, the route they drive back along, and a thin line to the place on
  // their lane they are heading for.
  void RejoinRoutes() {
    ForEachComponent<TrafficLaneManager>([&](TrafficLaneManager& m) {
      for (const VehicleTrafficData& car : m.Cars) {
        // Entries without an active object are skipped, as are cars still following their lane.
        if (!car.VehicleObj || !car.VehicleObj->activeInHierarchy() || car.IsOnRoad) continue;
        ++offRails_;
        Vector3 at = car.VehicleObj->transform()->position();
        canvas_.Circle(view_(at), 7, kOffRails, 2);
        canvas_.Line(view_(at), view_(car.LastTargetPosition), WithAlpha(kOffRails, 110), 1);
        ITrafficCarHandler* h = car.CarHandlerRef();
        // Without a handler there is no route to draw, but the car already has its ring and is
        // counted.
        if (!h) continue;
        // The route is drawn as a chain that starts at the car and moves on from waypoint to
        // waypoint.
        Vector3 from = at;
        for (Vector3 w : h->RejoinRoute()) {
          canvas_.Line(view_(from), view_(w), kRoute, 2);
          canvas_.FillCircle(view_(w), 2.5f, kRoute);
          from = w;
        }
      }
    });
  }
  void DrawCar(const Transform& t, Rgba c) {
    Vector3 p = t.position(), f = t.forward(), s = t.right();
    // Heading and side are flattened and made unit length again, so a car on a slope keeps its
    // full size. The body is a fixed 4.6 by 2 units, not the collider's size.
    f.y = s.y = 0;
    f = f.normalized(), s = s.normalized();
    Pt body[4] = {view_(p + f * 2.3f + s * 1.0f), view_(p + f * 2.3f - s * 1.0f), view_(p - f * 2.3f - s * 1.0f), view_(p - f * 2.3f + s * 1.0f)};
    canvas_.FillPolygon(body, WithAlpha(c, 200));
    canvas_.OutlinePolygon(body, c, 2);
    canvas_.Line(view_(p), view_(p + f * 4.0f), c, 2);
  }

  // Respawn points and the parked helicopter while shown; the showrooms whether open or not.
  void Places() {
    for (const auto& obj : rt_.objects()) {
      const GameObject& go = *obj;
      if (!go.isLive() || go.IsDestroyRequested()) continue;
      // The two showrooms are let through while inactive. This is why the loop walks the object
      // list itself instead of using ForEachActive.
      if (!go.activeInHierarchy() && go.name != "GarageObj" && go.name != "WeaponStoreObj") continue;
      const std::string& n = go.name;
      Vector3 p = go.transform()->position();
      if (IsRespawnPoint(n)) {
        Pt c = view_(p);
        Pt diamond[4] = {{c.x, c.y - 5}, {c.x + 5, c.y}, {c.x, c.y + 5}, {c.x - 5, c.y}};
        canvas_.FillPolygon(diamond, kMarker);
        canvas_.OutlinePolygon(diamond, kOutline);
        // Drops the seven letters of the prefix and keeps the number, so Respawn12 is labelled
        // R12.
        canvas_.Label(c.x + 7, c.y - 3, "R" + n.substr(7), kMarker);
      } else if (n == "DummyHelicopter") {
        Pt c = view_(p);
        canvas_.Circle(c, view_.Pixels(6), kText, 1.5f);
        canvas_.Line(view_(p - go.transform()->forward() * 6.0f), view_(p + go.transform()->forward() * 4.0f), kText, 3);
        canvas_.Label(c.x + 10, c.y + 8, "HELICOPTER", kText);
      } else if (n == "GarageObj" || n == "WeaponStoreObj") {
        Pt c = view_(p);
        std::string text = n == "GarageObj" ? "GARAGE" : "WEAPON STORE";
        canvas_.FillCircle(c, 3, kText);
        canvas_.Label(c.x - Canvas::TextWidth(text) / 2, c.y + 5, text, kText);
      }
    }
  }
  static bool IsRespawnPoint(const std::string& n) {
    // Needs at least one character after the prefix and nothing but digits there. The cast to
    // unsigned char is required because isdigit is undefined for negative values.
    return n.size() > 7 && n.compare(0, 7, "Respawn") == 0 &&
           std::all_of(n.begin() + 7, n.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
  }

  void Avatar() {
    GameObject* avatar = nullptr;
    ForEachActive([&](GameObject& go) {
      // The first active match is taken and any later one ignored.
      if (!avatar && go.name == "MyGangsta") avatar = &go;
    });
    if (!avatar) return;
    Vector3 p = avatar->transform()->position();
    Pt c = view_(p);
    canvas_.Line(c, view_(p + avatar->transform()->forward() * 5.0f), kAvatar, 2);
    canvas_.FillCircle(c, 5, kAvatar);
    canvas_.Circle(c, 5, kText, 1.5f);
    canvas_.Label(c.x + 8, c.y - 10, "MYGANGSTA", kAvatar);
  }

  void Legend() {
    const int x0 = kMapPixels;
    canvas_.FillRect(x0, 0, canvas_.width(), canvas_.height(), {28, 30, 34});
    float y = 16;
    canvas_.Text(x0 + 14, y, "WORLD SNAPSHOT", kText, 2);
    y += 24;
    char line[96];
    std::snprintf(line, sizeof line, "scene %d   t = %.2f s", rt_.activeSceneIndex(), rt_.time().time);
    canvas_.Text(x0 + 14, y, line, kText);
    y += 14;
    std::snprintf(line, sizeof line, "frame %lld   north is up", rt_.time().frameCount);
    canvas_.Text(x0 + 14, y, line, kText);
    y += 24;
    struct Item {
      const char* name;
      Rgba colour;
      int kind;  // 0 box, 1 line, 2 circle, 3 outline
    };
    // Faint map colours get a stronger alpha here, such as 90 instead of 40 for the navigation
    // mesh, so that a small swatch stays recognisable. A new colour on the map needs its own row.
    const Item items[] = {
        {"grass", kGrass, 0},           {"sidewalk, paving", kPaving, 0}, {"road", kAsphalt, 0},
        {"ramp slab", kRamp, 0},        {"building (darker = taller)", Mix(kBuildingLow, kBuildingHigh, 0.5f), 0},
        {"water", kWater, 0},           {"nav mesh area", WithAlpha(kNavEdge, 90), 0}, {"nav mesh border", kNavEdge, 1},
        {"traffic lane", kLane, 1},     {"tree", kTree, 2},               {"jumper", kJumper, 0},
        {"heli boarding area", kHeliCol, 3}, {"map boundary", WithAlpha(kBoundary, 140), 0}, {"other trigger", kOtherTrigger, 3},
        {"respawn point", kMarker, 2},  {"body (dynamic)", kBodyDynamic, 0}, {"body (kinematic)", kBodyKinematic, 0},
        {"player vehicle", kPlayerCar, 0}, {"traffic car", kAiCar, 0},  {"avatar", kAvatar, 2},
        {"traffic car off its rails", kOffRails, 3}, {"rejoin route", kRoute, 1},
    };
    for (const Item& it : items) {
      Swatch(x0 + 14, static_cast<int>(y), it.colour, it.kind);
      canvas_.Text(x0 + 44, y + 2, it.name, kText);
      y += 20;
    }
    y += 10;
    std::snprintf(line, sizeof line, "bodies %d   trees %d", bodies_, trees_);
    canvas_.Text(x0 + 14, y, line, kText);
    y += 14;
    std::snprintf(line, sizeof line, "player cars %d   traffic cars %d", playerCars_, aiCars_);
    canvas_.Text(x0 + 14, y, line, kText);
    y += 14;
    std::snprintf(line, sizeof line, "traffic cars off their rails %d", offRails_);
    canvas_.Text(x0 + 14, y, line, kText);
    y += 14;
    std::snprintf(line, sizeof line, "lanes %d   nav polygons %d", lanes_, navPolygons_);
    canvas_.Text(x0 + 14, y, line, kText);
    y += 30;
    ScaleBar(x0 + 14, static_cast<int>(y));
  }
  // Each swatch fits a cell of 22 by 12 pixels; any kind other than 0, 1 or 2 is drawn as an
  // outline.
  void Swatch(int x, int y, Rgba c, int kind) {
    if (kind == 0) {
      canvas_.FillRect(x, y, x + 22, y + 12, c);
    } else if (kind == 1) {
      canvas_.Line({float(x), y + 6.0f}, {x + 22.0f, y + 6.0f}, c, 2);
    } else if (kind == 2) {
      canvas_.FillCircle({x + 11.0f, y + 6.0f}, 6, c);
    } else {
      Pt r[4] = {{float(x), float(y)}, {x + 22.0f, float(y)}, {x + 22.0f, y + 12.0f}, {float(x), y + 12.0f}};
      canvas_.OutlinePolygon(r, c, 2);
    }
  }
  void ScaleBar(int x, int y) {
    // Uses the map's own scale, so the bar can be compared with the map directly: a view 510 units
    // wide gives about 100 pixels.
    float px = view_.Pixels(50);
    canvas_.FillRect(x, y, x + static_cast<int>(px), y + 4, kText);
    canvas_.FillRect(x, y - 4, x + 2, y + 8, kText);
    canvas_.FillRect(x + static_cast<int>(px) - 2, y - 4, x + static_cast<int>(px), y + 8, kText);
    canvas_.Text(static_cast<float>(x), y + 10.0f, "50 m", kText);
  }

  Runtime& rt_;
  Canvas canvas_;
  View view_;
  int roadLayer_ = -1;
  int bodies_ = 0, trees_ = 0, playerCars_ = 0, aiCars_ = 0, offRails_ = 0, lanes_ = 0, navPolygons_ = 0;
};

bool HasPngExtension(const std::string& file) {
  std::string ext = std::filesystem::path(file).extension().string();
  // Lowercased first, so MAP.PNG is accepted too.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return ext == ".png";
}

// Refuses anything but a .png file path; the picture goes to a temporary file first and replaces
// the target only once complete, so a failed write never leaves half a picture behind.
bool WritePng(const Canvas& canvas, const std::string& file, std::string& error) {
  namespace fs = std::filesystem;
  // Passing an error code selects the filesystem overloads that report failure instead of
  // throwing, so problems end in the error message.
  std::error_code ec;
  if (file.empty() || !HasPngExtension(file) || fs::path(file).filename() == ".png") {
    error = "snapshot: refusing to write '" + file + "': the file name must end in .png";
    return false;
  }
  // Stops the final rename from being tried on a folder or a device. A regular file that already
  // exists is replaced.
  if (fs::exists(file, ec) && !fs::is_regular_file(file, ec)) {
    error = "snapshot: refusing to write '" + file + "': it exists and is not a regular file";
    return false;
  }
  std::vector<unsigned char> png;
  // The encoder hands over its output through this callback. Collecting it in memory means an
  // encoding failure is known before any file is opened.
  auto sink = [](void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(ctx);
    out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
  };
  if (!stbi_write_png_to_func(sink, &png, canvas.width(), canvas.height(), 4, canvas.data(), canvas.width() * 4)) {
    error = "snapshot: could not encode the picture";
    return false;
  }
  // Placed in the same folder as the target, so the rename does not have to cross file systems.
  std::string tmp = file + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    error = "snapshot: cannot write '" + file + "' (does its folder exist?)";
    return false;
  }
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // Buffered data may only reach the disk on closing, so a failing fclose counts as a failed
  // write. It is called first in the expression so that the file is closed even after a short
  // write.
  ok = std::fclose(f) == 0 && ok;
  if (ok) fs::rename(tmp, file, ec);
  if (!ok || ec) {
    // Removes the partial temporary file. Its own result is ignored, since the failure is reported
    // either way.
    fs::remove(tmp, ec);
    error = "snapshot: writing '" + file + "' failed";
    return false;
  }
  return true;
}

}  // namespace

// Needs a running application. Both ways of failing leave their reason in error, and it is also
// written to the application's log before returning false.
bool SnapshotCommand(App& app, const std::string& file, std::string& error) {
  Runtime* rt = app.runtime();
  if (!rt) {
    error = "snapshot: the application is not running";
  } else {
    Snapshot shot(*rt);
    shot.Draw();
    if (WritePng(shot.canvas(), file, error)) return true;
  }
  app.env().log.Write(LogLevel::Error, error);
  return false;
}

}  // namespace qm
