#include "scenes/Scenes.h"

#include "game/MyGameManager.h"
#include "scenes/CityLayout.h"
#include "scenes/SceneKit.h"

namespace qm {

void RegisterScenes(Runtime& rt) {
  // Layer names are the project's, not a scene's: "Player" and "Road" hold in the splash scene too.
  City::NameLayers();
  rt.RegisterScene({0, "StartScene", BuildSplashScene});
  rt.RegisterScene({1, "GameScene", BuildGameScene});
}

void BuildGameScene(Runtime& rt) {
  GameSceneContext ctx{rt};
  ctx.world = MakeObject(rt, "World", nullptr);
  ctx.canvas = MakeObject(rt, "Canvas", nullptr);
  ctx.canvas->AddComponent<Canvas>();
  ctx.gm = MakeObject(rt, "MyGameManager", nullptr)->AddComponent<MyGameManager>();
  BuildMenus(ctx);
  BuildCity(ctx);
  BuildTraffic(ctx);
  BuildPlay(ctx);
  BuildMissions(ctx);
  BuildActors(ctx);
  BuildAdvertising(ctx);
  BuildPromotion(ctx);
}

}  // namespace qm
