// The helicopter's contact side: solid contacts, trigger volumes, the engine kill and the explosion.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "game/MyGameManager.h"
#include "helicopter/HelicopterController.h"

namespace qm {

// ---------------------------------------------------------------- solid contact

// Touching anything marks the helicopter as on the ground; it never harms it.
void HelicopterController::OnCollisionEnter(const Collision&) {
  IsOnGround = true;
  if (MainRotorController) MainRotorController->MainBladesShow();
  if (DirtParticle) DirtParticle->SetActive(true);
}

void HelicopterController::OnCollisionExit(const Collision&) {
  if (DirtParticle) DirtParticle->SetActive(false);
  IsOnGround = false;
  if (MainRotorController) MainRotorController->BlurBladesShow();
}

// ---------------------------------------------------------------- trigger volumes

void HelicopterController::OnTriggerEnter(Collider* other) {
  const std::string& tag = other->gameObject()->tag;
  if (tag == "Tree") {
    if (MainRotorController) MainRotorController->Hit();
  } else if (tag == "Boundry") {
    OutOfBoundry = true;
  } else if (tag == "HeliCol") {
    // the boarding area
  } else if (!once) {
    Explosion();
  }
}

void HelicopterController::OnTriggerExit(Collider* other) {
  const std::string& tag = other->gameObject()->tag;
  if (tag == "Tree") {
    if (MainRotorController) MainRotorController->HitOff();
  } else if (tag == "Boundry") {
    OutOfBoundry = false;
  }
}

// ---------------------------------------------------------------- engine kill and explosion

void HelicopterController::KillEngine() {
  EnableControls = false;
  SetEngineForce(0);
  if (MainRotorController) MainRotorController->MainBladesShow();
}

void HelicopterController::Explosion() {
  KillEngine();
  RagDollStep();
  if (HelicopterModel) HelicopterModel->SetVelocity({});
  // The player is in the helicopter: the game manager takes the leaving path, puts the player on
  // foot where the helicopter is and destroys it.
  if (MyGameManager* gm = MyGameManager::Instance) gm->EnterExitHeli();
  // No contact or physics step reaches it before its destruction completes.
  gameObject()->SetActive(false);
}

// The ragdoll thrown out of the wreck; it is removed in the same step, before it is ever drawn.
void HelicopterController::RagDollStep() {
  if (!RagDoll || !*RagDoll) return;
  Transform* t = transform();
  const Vector3 at = t->position();
  createdRagdoll = Runtime::Current()->Instantiate(*RagDoll, at, t->rotation());
  Transform* first = createdRagdoll->transform()->childCount() > 0 ? createdRagdoll->transform()->GetChild(0) : nullptr;
  if (Rigidbody* body = first ? first->gameObject()->GetComponent<Rigidbody>() : nullptr) {
    body->AddExplosionForce(10, at, 1, 1);
    body->SetVelocity({static_cast<float>(Random::Range(-5, 5)), 5, static_cast<float>(Random::Range(-5, 5))});
    body->SetAngularVelocity(Random::insideUnitSphere() * 10.0f);
    body->WakeUp();
  }
  once = true;
  DestroyRagDoll();
}

void HelicopterController::DestroyRagDoll() {
  if (!createdRagdoll) return;
  once = false;
  EnableControls = true;
  Destroy(createdRagdoll.get());
}

}  // namespace qm
