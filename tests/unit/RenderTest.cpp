// Renderers and cameras: material swaps without allocation, materials and switches by name, and
// per-layer draw distances.
#include <gtest/gtest.h>

#include "app/FieldAccess.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "tests/support/AllocationCounter.h"

namespace qm {
namespace {

// Checks renderer and camera state along two routes that must agree: direct setter calls, and text
// read or written by field name. Read and Write resolve the name through WithField, so a change
// made by one route can be checked by the other. The fixture builds a new Environment and Runtime
// for each test.
class RenderTest : public ::testing::Test {
 protected:
  std::string Read(Component* c, const std::string& field) {
    std::string out, error;
    EXPECT_TRUE(WithField(c, field, [&](const FieldHandle& h) { out = FormatValue(h); }, error)) << error;
    return out;
  }
  // Finding the field and accepting the text are checked separately; wrote starts false, so a
  // callback that never runs also fails.
  void Write(Component* c, const std::string& field, const std::string& value) {
    std::string error;
    bool wrote = false;
    EXPECT_TRUE(WithField(c, field, [&](const FieldHandle& h) { wrote = WriteValue(h, value, nullptr, error); }, error));
    EXPECT_TRUE(wrote) << error;
  }
  // Must stay above rt, which is constructed from it and destroyed before it.
  Environment env;
  Runtime rt{env};
};

TEST_F(RenderTest, MaterialSwapsReuseTheRendererAndReadAsNames) {
  auto* body = rt.CreateGameObject("VehicleBodyRenderer")->AddComponent<Renderer>();
  const Material* paint = Material::Get("Paint");
  const Material* glass = Material::Get("Glass");
  const Material* burnt = Material::Get("BurntMaterial");
  const Material* both[] = {paint, glass};
  body->SetSharedMaterials(both);
  EXPECT_EQ(Read(body, "materials"), "Paint,Glass");

  const Material* burntBoth[] = {burnt, burnt};
  // Counting starts once the renderer already has two slots, and is read before the refused call
  // below, so it covers only the three swaps.
  const alloc::Scope allocations;
  body->SetSharedMaterials(burntBoth);
  body->SetSharedMaterial(paint);
  EXPECT_TRUE(body->SetSharedMaterial(1, glass));
  EXPECT_EQ(allocations.count(), 0);
  EXPECT_FALSE(body->SetSharedMaterial(2, glass));  // no such slot: a warning, nothing changed
  EXPECT_EQ(body->sharedMaterials().size(), 2u);

  // One name replaces the whole list, shrinking it from two slots to one.
  Write(body, "materials", "BurntMaterial");
  EXPECT_EQ(body->sharedMaterial(), burnt);
  EXPECT_EQ(body->sharedMaterials().size(), 1u);
  Write(body, "enabled", "false");
  EXPECT_FALSE(body->enabled());
  EXPECT_FALSE(body->isVisible());
  EXPECT_EQ(Read(body, "enabled"), "false");
}

TEST_F(RenderTest, LayerCullDistancesFallBackToTheFarPlane) {
  auto* cam = rt.CreateGameObject("TPSCamera")->AddComponent<Camera>();
  cam->farClipPlane = 500;
  float rules[32] = {};
  rules[8] = 150;
  rules[9] = 300;
  rules[10] = 900;  // beyond the far plane: the far plane bounds it
  cam->SetLayerCullDistances(rules);
  struct Case {
    int layer;
    float distance;
  };
  // Layers 0 and 31 hold 0, which means the far plane, and -1 lies outside the array but gets the
  // same 500.
  for (Case c : {Case{8, 150}, Case{9, 300}, Case{10, 500}, Case{0, 500}, Case{31, 500}, Case{-1, 500}})
    EXPECT_EQ(cam->DrawDistance(c.layer), c.distance) << "layer " << c.layer;
  EXPECT_TRUE(cam->Draws(8, {0, 0, 149}));
  EXPECT_FALSE(cam->Draws(8, {0, 0, 151}));
  EXPECT_EQ(Read(cam, "layerCullDistances"), "#32");
  EXPECT_EQ(Read(cam, "layerCullDistances[9]"), "300");
  Write(cam, "layerCullDistances[9]", "50");
  EXPECT_EQ(cam->DrawDistance(9), 50);
  // Entries past the given values are reset, not kept: layer 8 drops from 150 to 0.
  const float shorter[] = {1, 2};
  cam->SetLayerCullDistances(shorter);
  EXPECT_EQ(cam->layerCullDistances().size(), 32u);
  EXPECT_EQ(cam->layerCullDistances()[8], 0);
  // A whole list by name goes through the same setter: still 32 entries.
  Write(cam, "layerCullDistances", "[7;8;9]");
  EXPECT_EQ(Read(cam, "layerCullDistances"), "#32");
  EXPECT_EQ(cam->DrawDistance(2), 9);
  EXPECT_EQ(cam->DrawDistance(3), 500);
}

}  // namespace
}  // namespace qm
