// The third-person shooter package's avatar controller: walks and runs the avatar on a character
// body (a kinematic capsule that sweeps itself through the world, climbs kerbs and steps, and
// stands on the ground instead of falling through it), turns it, and jumps it, spending stamina
// unless a jump volume throws it. Its contact code shows the enter, take-over and boarding
// controls where the avatar stands and reports falls into water (through PlayerLink).
//
// Input: the "Vertical" axis walks (beyond half way it runs), "Horizontal" turns, Space jumps;
// the on-screen stick (MoveStick) does the same, and so does MoveInput for other controls.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace qm {

class CapsuleCollider;
class Joystick;

class AvatarController final : public Component {
  QM_COMPONENT(AvatarController)
 public:
  // ---- tuning
  float WalkSpeed = 2.0f;
  float RunSpeed = 5.5f;
  float BackSpeed = 1.8f;
  float TurnSpeed = 150.0f;          // degrees per second at full deflection
  float JumpSpeed = 4.2f;            // upward speed of a jump, times the multiplier
  float StepOffset = 0.35f;          // steps and kerbs up to this height are walked onto
  float SlopeLimit = 50.0f;          // degrees
  float MaxStamina = 100.0f;
  float JumpStaminaCost = 25.0f;
  float StaminaRegen = 20.0f;        // per second

  // ---- state
  float JumpMultiplier = 1.0f;
  float Stamina = 100.0f;
  Ref<Joystick> MoveStick;           // the on-screen stick: x turns, y walks
  Vector2 MoveInput;                 // the same from other controls
  Ref<GameObject> AiCurrentObj;      // the traffic car the avatar stands next to
  bool IsGrounded = false;
  float VerticalSpeed = 0;
  float Speed = 0;                   // horizontal speed of the last step

  // ---- operations
  void Jump();                       // a normal jump, when standing and with stamina to spend
  void JumpWithoutStamina();
  void ResetMultiplier() { JumpMultiplier = 1.0f; }
  // The take-over of the traffic car the avatar stands next to, from the avatar's own control.
  void TakeOverAiCar();

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  void Reflect(Reflector& r) override;

 private:
  Vector3 MoveAcross(Vector3 pos, Vector3 delta) const;
  Vector3 MoveVertically(Vector3 pos, float dt);
  float Radius() const;
  float Height() const;
  void ForgetVanishedVolumes();
  void OfferControls(bool on);
  CapsuleCollider* capsule_ = nullptr;
  // The volumes the avatar is inside. A volume destroyed or switched off under the avatar reports
  // no exit, so each frame drops those.
  std::vector<Ref<Collider>> carVolumes_;  // "PlayerCar"
  std::vector<Ref<Collider>> heliVolumes_;
  Ref<Collider> aiCarVolume_;              // the volume of AiCurrentObj
  bool inAiCarVolume_ = false;
  bool offering_ = true;                   // false while dead
  float yaw_ = 0;
};

}  // namespace qm
