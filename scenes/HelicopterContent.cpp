// The flyable helicopter's template: created standing on the pad, under the parked model's place.
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/MyGameManager.h"
#include "scenes/CityLayout.h"
#include "scenes/Scenes.h"

namespace qm {

namespace {

void BuildHelicopter(GameObject& root) {
  root.transform()->SetPosition(City::kHeliPad);
  GameObject* body = Runtime::Current()->CreateGameObject("Body", root.transform());
  body->transform()->SetLocalPosition({0, 1.3f, -1.0f});
  body->AddComponent<BoxCollider>()->SetSize({2.4f, 2.6f, 11.0f});
  auto* rb = root.AddComponent<Rigidbody>();
  rb->SetMass(1500);
  rb->SetIsKinematic(true);
}

const ObjectTemplate kHelicopter{"Helicopter", BuildHelicopter};

}  // namespace

void BuildHelicopterTemplate(GameSceneContext& ctx) {
  if (ctx.gm) ctx.gm->HelicopterTemplate = &kHelicopter;
}

}  // namespace qm
