/*
 * Counts the time since the object was enabled and, in the first frame at or past two seconds,
 * hides the renderer and makes the rigidbody kinematic, with a flag keeping this to one time.
 */
#include "actors/FragGrenadeHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace qm {

void FragGrenadeHandler::Awake() {
  GrenadeModel = GetComponent<Renderer>();
  SelfRigidbody = GetComponent<Rigidbody>();
  if (!GrenadeModel || !SelfRigidbody)
    Debug::LogWarning("FragGrenadeHandler on " + gameObject()->name +
                      " needs a Renderer and a Rigidbody on its object; the fuse hides and freezes what there is");
}

void FragGrenadeHandler::OnEnable() { ExplosionCounter = 0; }

void FragGrenadeHandler::Update() {
  ExplosionCounter += Time::deltaTime();
  if (ExplosionCounter >= kFuseSeconds && !IsExplosionActive) Explode();
}

void FragGrenadeHandler::Explode() {
  // Either part may be missing; the other is still handled.
  if (GrenadeModel) GrenadeModel->SetEnabled(false);
  if (SelfRigidbody) SelfRigidbody->SetIsKinematic(true);
  IsExplosionActive = true;
}

void FragGrenadeHandler::Reflect(Reflector& r) {
  QM_FIELDS(r, GrenadeModel, SelfRigidbody, ExplosionParticles, ExplosionCounter, IsExplosionActive);
}

}  // namespace qm
