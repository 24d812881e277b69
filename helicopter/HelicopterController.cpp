// The helicopter's flight model: engine force, lift, hover, tilt, yaw, the ceiling and the push back
// out of the map's boundary.
#include "helicopter/HelicopterController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/ReflectProperty.h"
#include "engine/core/Time.h"
#include "game/MyGameManager.h"

namespace qm {

namespace {

// The step length: per-step operations called between frames run as one physics step.
float StepLength() { return Time::fixedDeltaTime(); }

}  // namespace

float HelicopterController::Mass() const { return HelicopterModel ? HelicopterModel->mass() : 1.0f; }

void HelicopterController::SetEngineForce(float v) {
  if (MainRotorController) MainRotorController->SetRotarSpeed(Mathf::Clamp(v, 0.0f, 3000.0f));
  if (SubRotorController) SubRotorController->SetRotarSpeed(Mathf::Clamp(v / 10.0f, 0.0f, 3000.0f));
  if (HelicopterSound) HelicopterSound->pitch = Mathf::Clamp(v / 100.0f, 0.0f, 1.2f);
  _engineForce = v;
}

// ---------------------------------------------------------------- start-up and the step

void HelicopterController::Start() {
  if (MyGameManager* gm = MyGameManager::Instance) {
    ControlPanel = dynamic_cast<qm::ControlPanel*>(gm->Cp.get());
    if (!ControlPanel)
      Debug::LogWarning("HelicopterController: the game manager has no helicopter control panel (Cp); only the "
                        "input axes fly it");
  }
  if (ControlPanel)
    ControlPanel->SubscribeKeyPressed(this, [](Component* self, std::span<const PressedKeyCode> codes) {
      static_cast<HelicopterController*>(self)->OnKeyPressed(codes);
    });
  HelicopterModel = GetComponent<Rigidbody>();
  if (!HelicopterModel) Debug::LogError("HelicopterController on " + gameObject()->name + " has no Rigidbody");
  OutOfBoundry = false;
}

// The panel never calls a helicopter that is gone, so a later one receives every input.
void HelicopterController::OnDestroy() {
  if (ControlPanel) ControlPanel->UnsubscribeKeyPressed(this);
}

void HelicopterController::FixedUpdate() {
  RLMovement();
  if (!EnableControls) return;
  MoveProcess();
  TiltProcess();
  LiftMovement();
  _lastPos = transform()->position();
  if (!HelicopterModel) return;
  if (transform()->position().y > EffectiveHeight) HelicopterModel->AddForce(Vector3::down() * EngineForce());
  if (OutOfBoundry) HelicopterModel->AddForce(transform()->forward() * (EngineForce() * -10.0f));
}

// ---------------------------------------------------------------- the steps

// A sideways slide, no rotation.
void HelicopterController::RLMovement() {
  if (!EnableControls || !HelicopterModel) return;
  const float horizontal = Input::GetAxis("Horizontal");
  const bool right = ControlPanel && ControlPanel->RightTurnKey;
  const bool left = ControlPanel && ControlPanel->LeftTurnKey;
  float factor;
  if (horizontal == 1.0f || right) factor = 0.75f;
  else if (horizontal == -1.0f || left) factor = -0.75f;
  else return;
  HelicopterModel->AddForce(transform()->right() * (EngineForce() * factor));
}

// Yaw from the sideways input (weakened while flying forward) and forward thrust.
void HelicopterController::MoveProcess() {
  const float h = StepLength(), m = Mass();
  const float s = Mathf::Lerp(hMove.x, hMove.x * (turnTiltForcePercent - std::fabs(hMove.y)), std::max(0.0f, hMove.y));
  hTurn = Mathf::Lerp(hTurn, TurnForce * s, h * TurnForce);
  if (!HelicopterModel) return;
  HelicopterModel->AddRelativeTorque({0, hTurn * m, 0});
  HelicopterModel->AddRelativeForce(Vector3::forward() * std::max(0.0f, ForwardForce * hMove.y * m));
}

// Pitch and roll are set, not simulated: whatever physics gave the body is overwritten.
void HelicopterController::TiltProcess() {
  const float h = StepLength();
  hTilt.x = Mathf::Lerp(hTilt.x, hMove.x * TurnTiltForce, h * 5);
  hTilt.y = Mathf::Lerp(hTilt.y, hMove.y * ForwardTiltForce, h);
  const float yaw = transform()->localEulerAngles().y;
  transform()->SetLocalEulerAngles({hTilt.y, yaw, -hTilt.x});
}

// The engine force and the vertical forces. `takeOff` is this call's value, taken before the engine
// force changes.
void HelicopterController::LiftMovement() {
  const float h = StepLength(), m = Mass(), max = MaxEngineForce;
  _takeOff = EngineForce() > _forceToTakeOff;
  const bool takeOff = _takeOff;
  SetEngineForce(EngineForce() - 0.9f * h);

  const float vertical = Input::GetAxis("Vertical");
  const bool up = ControlPanel && ControlPanel->speedUpkey;
  const bool down = ControlPanel && ControlPanel->speedDownkey;
  // Regulation holds the running engine near 90 % of its maximum.
  if ((vertical == 0.0f || (!up && !down)) && takeOff) {
    if (EngineForce() <= 0.9f * max) SetEngineForce(EngineForce() + h * 0.9f * max);
    else SetEngineForce(EngineForce() + h * -10.9f * max);
  }

  const float height = transform()->position().y;
  if (vertical == 1.0f || up) {
    SetEngineForce(EngineForce() + h * 0.8f * max);
    if (takeOff && HelicopterModel) {
      // Climbing while sinking: compensate the drop since the last step.
      const float sink = height < _lastPos.y ? (_lastPos.y - height) * 5000.0f : 0.0f;
      HelicopterModel->AddForce(Vector3::up() * (EngineForce() + sink));
    }
  } else if (vertical == -1.0f || down) {
    SetEngineForce(EngineForce() + h * -0.15f * max);
    if (takeOff && HelicopterModel) HelicopterModel->AddForce(Vector3::down() * (EngineForce() * 0.1f));
  } else if (takeOff && HelicopterModel) {
    HelicopterModel->AddForce(Vector3::up() * (m * 9.75f));
  }
  ApplyEngineLimits();
}

void HelicopterController::ApplyEngineLimits() {
  if (EngineForce() <= 0) SetEngineForce(0);
  if (EngineForce() >= MaxEngineForce) SetEngineForce(MaxEngineForce);
}

// The stick moves one unit per second of physics time towards an input held and back towards the
// centre when released; on the ground it only returns. A later code wins on its axis.
void HelicopterController::OnKeyPressed(std::span<const PressedKeyCode> obj) {
  const float h = StepLength(), m = Mass();
  float dy = hMove.y > 0 ? -h : (hMove.y < 0 ? h : 0.0f);
  float dx = hMove.x > 0 ? -h : (hMove.x < 0 ? h : 0.0f);
  for (PressedKeyCode code : obj) {
    if (code == PressedKeyCode::SpeedUpPressed) {
      SetEngineForce(EngineForce() + 0.1f);
      continue;
    }
    if (code == PressedKeyCode::SpeedDownPressed) {
      SetEngineForce(EngineForce() - 0.12f);
      if (EngineForce() < 0) SetEngineForce(0);
      continue;
    }
    if (IsOnGround) continue;
    const float turn = turnForcePercent - std::fabs(hMove.y);
    switch (code) {
      case PressedKeyCode::ForwardPressed: dy = h; break;
      case PressedKeyCode::BackPressed: dy = -h; break;
      case PressedKeyCode::LeftPressed: dx = -h; break;
      case PressedKeyCode::RightPressed: dx = h; break;
      case PressedKeyCode::TurnLeftPressed:
        if (HelicopterModel) HelicopterModel->AddRelativeTorque({0, -turn * m, 0});
        break;
      case PressedKeyCode::TurnRightPressed:
        if (HelicopterModel) HelicopterModel->AddRelativeTorque({0, turn * m, 0});
        break;
      default: break;  // a value no input carries
    }
  }
  hMove.x = Mathf::Clamp(hMove.x + dx, -1.0f, 1.0f);
  hMove.y = Mathf::Clamp(hMove.y + dy, -1.0f, 1.0f);
}

// ---------------------------------------------------------------- inspection

void HelicopterController::Reflect(Reflector& r) {
  QM_FIELDS(r, HelicopterSound, RagDoll, MainRotorController, SubRotorController, DirtParticle, TurnForce,
             ForwardForce, ForwardTiltForce, TurnTiltForce, EffectiveHeight, turnTiltForcePercent,
             turnForcePercent, MaxEngineForce, ControlPanel, HelicopterModel, _lastPos, _engineForce, hMove,
             hTilt, hTurn, IsOnGround, OutOfBoundry, once, createdRagdoll, _forceToTakeOff, _takeOff,
             EnableControls);
  QM_PROPERTIES(r, (EngineForce, SetEngineForce));
  QM_METHODS(r, RLMovement, MoveProcess, TiltProcess, LiftMovement);
  r.Method("OnKeyPressed", this, &HelicopterController::OnKeyPressedByName);
  QM_METHODS(r, KillEngine, DestroyRagDoll, Explosion, FixedUpdate);
}

}  // namespace qm
