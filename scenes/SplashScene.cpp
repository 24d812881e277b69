// Scene 0: the splash with its rating panel.
#include "game/StartScene.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace qm {

void BuildSplashScene(Runtime& rt) {
  GameObject* canvas = MakeObject(rt, "SplashCanvas", nullptr);
  canvas->AddComponent<Canvas>();
  MakeObject(rt, "SplashArt", canvas);
  StartScene* splash = MakeObject(rt, "StartScene", nullptr)->AddComponent<StartScene>();

  GameObject* starPanel = MakeObject(rt, "starPanel", canvas, false);
  MakeText(rt, "RateText", starPanel, "Enjoying the game? Rate us!");
  for (int i = 0; i < 5; ++i) {
    splash->starImage.emplace_back(MakeObject(rt, "starImage" + std::to_string(i), starPanel));
    MakeButton(rt, starPanel, splash, "Stars", {std::to_string(i + 1)});
  }
  MakeButton(rt, starPanel, splash, "OffStar_Panel");
  // "Tap to continue" on the splash itself, for when the rating panel was closed.
  MakeButton(rt, canvas, splash, "LoadNextScene");
  GameObject* thankyouPanel = MakeObject(rt, "thankyouPanel", canvas, false);
  MakeText(rt, "ThanksText", thankyouPanel, "Thank you!");
  splash->starPanel = starPanel;
  splash->thankyouPanel = thankyouPanel;
}

}  // namespace qm
