// On-screen hold controls and the small camera and map packages: a touch reaches the game with the
// next frame's input, before its physics steps; a control hidden while held lets go; the mini-map
// keeps tracking while its canvas is off; the store's orbit camera resets to its starting view.
#include "engine/packages/MiniMap.h"
#include "engine/packages/OrbitCamera.h"
#include "engine/ui/HoldButton.h"
#include "engine/ui/UI.h"
#include "tests/unit/RuntimeFixture.h"

namespace qm::test {
namespace {

// A pedal's owner: what the binding set, as its physics steps saw it.
class Pedal final : public Component {
  QM_COMPONENT(Pedal)
 public:
  bool down = false;
  std::vector<std::string> seen;
  void Set(bool on) { down = on, seen.push_back(on ? "press" : "release"); }
  void FixedUpdate() override { seen.push_back(down ? "step down" : "step up"); }
  void Reflect(Reflector& r) override { r.Method("Set", this, &Pedal::Set); }
};

class Controls : public RuntimeTest {
 protected:
  void SetUp() override {
    panel = rt.CreateGameObject("CarControlPanel");
    pedal = rt.CreateGameObject("Engine")->AddComponent<Pedal>();
    button = rt.CreateGameObject("Btn_Throttle", panel->transform())->AddComponent<HoldButton>();
    button->Bind(pedal, "Set");
    rt.RunFrame();
    pedal->seen.clear();
  }
  // Runs frames until the next one with a physics step, so each frame below has exactly one.
  void FrameWithStep() {
    do rt.RunFrame();
    while (pedal->seen.empty() || pedal->seen.back().rfind("step", 0) != 0);
  }
  GameObject* panel = nullptr;
  Pedal* pedal = nullptr;
  HoldButton* button = nullptr;
};

TEST_F(Controls, ATouchReachesTheGameWithTheNextFramesInputBeforeItsPhysics) {
  ASSERT_TRUE(button->Touch());
  EXPECT_FALSE(pedal->down) << "not between frames";
  FrameWithStep();
  EXPECT_EQ(pedal->seen.front(), "press");
  EXPECT_EQ(pedal->seen.at(1), "step down");
  EXPECT_TRUE(button->isHeld());
  pedal->seen.clear();
  ASSERT_TRUE(button->Lift());
  FrameWithStep();
  EXPECT_EQ(pedal->seen.front(), "release");
  EXPECT_EQ(pedal->seen.at(1), "step up");
}

TEST_F(Controls, AHiddenControlCannotBeTouchedAndLetsGoWhenHidden) {
  button->Touch();
  rt.RunFrame();
  pedal->seen.clear();
  panel->SetActive(false);
  EXPECT_EQ(pedal->seen, std::vector<std::string>{"release"}) << "let go at once";
  std::string why;
  EXPECT_FALSE(button->Touch(&why));
  EXPECT_NE(why.find("not active"), std::string::npos);
  EXPECT_TRUE(button->Lift()) << "lifting a finger that already left does nothing";
  panel->SetActive(true);
  rt.RunFrame();
  EXPECT_FALSE(pedal->down);
}

TEST_F(Controls, TheMiniMapTracksWhileHiddenAndTheOrbitCameraResets) {
  GameObject* avatar = rt.CreateGameObject("MyGangsta");
  GameObject* mapObject = rt.CreateGameObject("MiniMap");
  auto* canvas = mapObject->AddComponent<Canvas>();
  auto* map = mapObject->AddComponent<MiniMap>();
  map->Target = avatar->transform();
  canvas->SetEnabled(false);
  avatar->transform()->SetPositionAndRotation({12, 0, -30}, Quaternion::Euler(0, 45, 0));
  rt.RunFrame();
  EXPECT_FALSE(map->IsShown());
  EXPECT_FLOAT_EQ(map->MapCentre.x, 12);
  EXPECT_FLOAT_EQ(map->MapCentre.y, -30);
  EXPECT_NEAR(map->MapRotation, 45, 1e-3f);
  canvas->SetEnabled(true);
  EXPECT_TRUE(map->IsShown());

  GameObject* pivot = rt.CreateGameObject("StorePivot");
  auto* cam = rt.CreateGameObject("StoreCam")->AddComponent<OrbitCamera>();
  cam->Target = pivot->transform();
  Frames(30);
  EXPECT_GT(cam->Yaw, 5.0f) << "it turns slowly by itself";
  cam->Orbit(30, 100);
  EXPECT_FLOAT_EQ(cam->Pitch, cam->MaxPitch);
  cam->ResetView();
  EXPECT_FLOAT_EQ(cam->Yaw, cam->StartYaw);
  EXPECT_FLOAT_EQ(cam->Pitch, cam->StartPitch);
  EXPECT_NEAR((cam->transform()->position() - pivot->transform()->position()).magnitude(), cam->Distance, 1e-4f);
  EXPECT_EQ(cam->Resets, 1);
}

}  // namespace
}  // namespace qm::test
