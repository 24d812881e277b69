// The driver figure in a drivable car: its hands (and the steering wheel model) turn with the car's
// steering input up to a limit and drift back to their start pose when the wheel is centred; in the
// animation's IK pass both hands and both feet are pinned to markers on the wheel and the pedals.
#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"

namespace qm {

class CarController;

class CarDriverHandler final : public Component {
  QM_COMPONENT(CarDriverHandler)
 public:
  static constexpr float kCentreBand = 0.2f;  // steering inputs within it centre the hands

  // The IK markers; any of them may be absent.
  struct IKPointsClass {
    Ref<GameObject> RightHand;
    Ref<GameObject> LeftHand;
    Ref<GameObject> RightFoot;
    Ref<GameObject> LeftFoot;
    void Reflect(Reflector& r) { QM_FIELDS(r, RightHand, LeftHand, RightFoot, LeftFoot); }
  };

  float Sensitivity = 5;
  // Limit on how far the z component of the hands' local rotation may move from its start value.
  float HandleTurnLimit = 0.2f;
  IKPointsClass IKPoints;
  bool IkActive = false;
  Ref<GameObject> hands;
  Ref<GameObject> SteeringWheel;

  void FncResetHandsRot();

  void Awake() override;
  void Update() override;
  void OnAnimatorIK(int layer) override;
  void Reflect(Reflector& r) override;

 private:
  void Steer(Transform& handsT, float s, float dt);
  void Centre(Transform& handsT, float dt);
  static void Pin(Animator& a, AvatarIKGoal goal, const Ref<GameObject>& marker);

  Ref<Animator> animator;
  Quaternion startHandsRot;
  float rotateAmount = 0;
  Ref<CarController> carController;
};

}  // namespace qm
