/*
 * Poses a seated figure from two separate callbacks. Update reads the car's SteerInput and either
 * turns the hands by a small step or blends them back; the steering wheel gets the same step or
 * blend, but its own angle is not measured. Both paths depend on the hands' rotation saved in
 * Awake. OnAnimatorIK works apart from this and takes the limbs' goals from the markers' world
 * poses.
 */
#include "actors/CarDriverHandler.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/packages/CarController.h"

namespace qm {

namespace {
constexpr float kTurnGain = -2;     // degrees per unit of input and sensitivity, before the lerp
constexpr float kTurnLerpRate = 10;
constexpr float kCentreRate = 5;
constexpr AvatarIKGoal kGoals[] = {AvatarIKGoal::RightHand, AvatarIKGoal::LeftHand, AvatarIKGoal::RightFoot,
                                   AvatarIKGoal::LeftFoot};
}  // namespace

void CarDriverHandler::Awake() {
  animator = GetComponent<Animator>();
  // Saved once as the zero point for both the turn limit and the centring, so the hands must be in
  // their rest pose when Awake runs.
  if (GameObject* h = hands.get()) startHandsRot = h->transform()->localRotation();
  else Debug::LogWarning("CarDriverHandler on " + gameObject()->name + " has no hands to turn");
  carController = transform()->root()->GetComponent<CarController>();
}

void CarDriverHandler::Update() {
  if (!carController) return;
  GameObject* h = hands.get();
  if (!h) return;
  const float s = carController->SteerInput;
  const float dt = Time::deltaTime();
  // An input of exactly 0.2 or -0.2 still counts as centred.
  if (s > kCentreBand || s < -kCentreBand) Steer(*h->transform(), s, dt);
  else Centre(*h->transform(), dt);
}

// The hands turn only while they are within the limit; once beyond it they wait for a centring
// phase to bring them back.
void CarDriverHandler::Steer(Transform& handsT, float s, float dt) {
  // This compares quaternion components, not degrees: from an unrotated start, turning about z
  // alone, 0.2 is reached at about 23 degrees.
  if (std::fabs(handsT.localRotation().z - startHandsRot.z) >= HandleTurnLimit) return;
  // With input 1, Sensitivity 5 and a 0.02 s frame this is 0.2 of the way from 0 to -10, a turn of
  // -2 degrees for this frame.
  rotateAmount = Mathf::Lerp(0, s * Sensitivity * kTurnGain, dt * kTurnLerpRate);
  handsT.Rotate({0, 0, rotateAmount});
  if (GameObject* wheel = SteeringWheel.get()) wheel->transform()->Rotate({0, 0, rotateAmount});
}

// The wheel blends towards the hands' start rotation too: it has no start rotation of its own.
void CarDriverHandler::Centre(Transform& handsT, float dt) {
  const float t = dt * kCentreRate;
  handsT.SetLocalRotation(Quaternion::Lerp(handsT.localRotation(), startHandsRot, t));
  if (GameObject* wheel = SteeringWheel.get())
    wheel->transform()->SetLocalRotation(Quaternion::Lerp(wheel->transform()->localRotation(), startHandsRot, t));
}

void CarDriverHandler::FncResetHandsRot() {
  if (GameObject* h = hands.get()) h->transform()->SetLocalRotation(startHandsRot);
}

void CarDriverHandler::OnAnimatorIK(int) {
  Animator* a = animator.get();
  if (!a || !a->isActiveAndEnabled()) return;
  const float weight = IkActive ? 1.0f : 0.0f;
  for (AvatarIKGoal goal : kGoals) {
    // Written before the IkActive test below, so switching it off brings the weights back to 0 and
    // the animation regains the limbs.
    a->SetIKPositionWeight(goal, weight);
    a->SetIKRotationWeight(goal, weight);
  }
  if (!IkActive) return;
  Pin(*a, AvatarIKGoal::RightHand, IKPoints.RightHand);
  Pin(*a, AvatarIKGoal::LeftHand, IKPoints.LeftHand);
  Pin(*a, AvatarIKGoal::RightFoot, IKPoints.RightFoot);
  Pin(*a, AvatarIKGoal::LeftFoot, IKPoints.LeftFoot);
}

void CarDriverHandler::Pin(Animator& a, AvatarIKGoal goal, const Ref<GameObject>& marker) {
  GameObject* m = marker.get();
  if (!m) return;
  a.SetIKPosition(goal, m->transform()->position());
  a.SetIKRotation(goal, m->transform()->rotation());
}

void CarDriverHandler::Reflect(Reflector& r) {
  QM_FIELDS(r, Sensitivity, HandleTurnLimit, IKPoints, IkActive, hands, SteeringWheel, startHandsRot, rotateAmount);
  QM_READONLY(r, animator, carController);
  QM_METHODS(r, FncResetHandsRot);
}

}  // namespace qm
