// The game's two scenes, built in code: scene 0 the splash, scene 1 the game.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Runtime.h"

namespace qm {

class MyGameManager;
class EnemyBehaviour;

// Registers both scenes with a runtime.
void RegisterScenes(Runtime& rt);

void BuildSplashScene(Runtime& rt);
void BuildGameScene(Runtime& rt);

// What the pieces of the game scene share while it is being built.
struct GameSceneContext {
  Runtime& rt;
  MyGameManager* gm = nullptr;
  GameObject* canvas = nullptr;  // the always-active canvas that holds every panel and cover
  GameObject* world = nullptr;   // root of the city and everything in it
};

// The pieces of the game scene, each in a file of its own, built in this order.
void BuildMenus(GameSceneContext& ctx);        // panels, labels, controls, catalogues
void BuildCity(GameSceneContext& ctx);         // streets, buildings, volumes, showrooms, lanes
void BuildAdvertising(GameSceneContext& ctx);  // ad manager, consent panel, app-open, test panel
void BuildPromotion(GameSceneContext& ctx);    // cross-promotion manager and banner views
void BuildPlay(GameSceneContext& ctx);         // the avatar, cameras, controls, vehicle templates
void BuildMissions(GameSceneContext& ctx);     // the six mission templates
void BuildActors(GameSceneContext& ctx);       // grenades, impacts, draw distances, props, pedestrians

// A mission enemy as the mission templates build it: Enemy<number> under `mission`, at `at`, a
// chaser or a guard; its route is the mission's to set.
EnemyBehaviour* BuildMissionEnemy(GameObject& mission, int number, Vector3 at, bool chaser);

// The helicopter template (the game manager's HelicopterTemplate) and its control panel on
// HeliControls (its own file).
void BuildHelicopterTemplate(GameSceneContext& ctx);
const ObjectTemplate& HelicopterTemplate();

// The drivable vehicles: the garage's, in its catalogue's order, and the drivable versions of the
// traffic models, by model number (the last one a motorbike). They live as long as the program.
std::vector<const ObjectTemplate*> PlayerVehicleTemplates();
std::vector<const ObjectTemplate*> DrivableTrafficTemplates();

}  // namespace qm
