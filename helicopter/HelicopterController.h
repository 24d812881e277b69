// The player's helicopter: turns the flight inputs into forces and torques on its rigid body every
// physics step, sets its own pitch and roll, and keeps the engine force that also spins the rotors
// and pitches the engine sound. Its contact side: solid contact only marks it as on the ground;
// flying into a trigger volume (other than trees, the map's boundary and the boarding area) makes
// it explode and hands the player back on foot.
//
// Inputs are the control panel's held buttons and the codes it sends every step (keyboard and
// on-screen joystick), and the "Horizontal" and "Vertical" axes, compared with exactly 1, -1 and 0.
#pragma once
#include <span>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "helicopter/ControlPanel.h"
#include "helicopter/HeliRotorController.h"
#include "helicopter/PressedKeyCode.h"

namespace qm {

class HelicopterController final : public Component {
  QM_COMPONENT(HelicopterController)
 public:
  Ref<AudioSource> HelicopterSound;
  const ObjectTemplate* RagDoll = nullptr;
  Ref<HeliRotorController> MainRotorController;
  Ref<HeliRotorController> SubRotorController;
  Ref<GameObject> DirtParticle;
  float TurnForce = 3;
  float ForwardForce = 10;
  float ForwardTiltForce = 20;
  float TurnTiltForce = 30;
  float EffectiveHeight = 100;
  float turnTiltForcePercent = 1.5f;
  float turnForcePercent = 1.3f;
  float MaxEngineForce = 2000;
  Ref<qm::ControlPanel> ControlPanel;
  bool IsOnGround = true;
  bool _takeOff = false;
  bool EnableControls = false;

  // The engine force; setting it also sets the rotors' speeds and the engine sound's pitch.
  float EngineForce() const { return _engineForce; }
  void SetEngineForce(float v);

  // ---- flight model, one physics step (FixedUpdate runs them in this order)
  void RLMovement();
  void MoveProcess();
  void TiltProcess();
  void LiftMovement();
  // The flight inputs of one panel step.
  void OnKeyPressed(std::span<const PressedKeyCode> obj);

  // ---- contacts and crash
  void KillEngine();
  void DestroyRagDoll();
  void Explosion();

  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  void OnCollisionEnter(const Collision& c) override;
  void OnCollisionExit(const Collision& c) override;
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  void Reflect(Reflector& r) override;

 private:
  void RagDollStep();
  void ApplyEngineLimits();
  void OnKeyPressedByName(std::vector<PressedKeyCode> obj) { OnKeyPressed(obj); }
  float Mass() const;

  Ref<Rigidbody> HelicopterModel;
  Vector3 _lastPos;
  float _engineForce = 0;
  Vector2 hMove;
  Vector2 hTilt;
  float hTurn = 0;
  bool OutOfBoundry = false;
  bool once = false;
  Ref<GameObject> createdRagdoll;
  float _forceToTakeOff = 0;
};

}  // namespace qm
