/*
 * Merges the held on-screen controls with the keyboard and writes the result into the bound car's
 * inputs each physics step while its control flag is on.
 */
#include "engine/packages/DrivingControls.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/packages/CarController.h"

namespace qm {

// A null vehicle, or one without a CarController, leaves no car bound.
void DrivingControls::TakeOver(GameObject* vehicle) { Car = vehicle ? vehicle->GetComponent<CarController>() : nullptr; }

void DrivingControls::FixedUpdate() {
  CarController* car = Car.get();
  if (!car || !car->ControlOn) return;
  const float pedals = (ThrottleHeld ? 1.0f : 0.0f) - (BrakeHeld ? 1.0f : 0.0f);
  const float arrows = (RightHeld ? 1.0f : 0.0f) - (LeftHeld ? 1.0f : 0.0f);
  // Opposite pedals cancel out, and key plus pedal, 1 + 1, still gives 1.
  car->ThrottleInput = Mathf::Clamp(Input::GetAxis("Vertical") + pedals, -1.0f, 1.0f);
  car->SteerInput = Mathf::Clamp(Input::GetAxis("Horizontal") + arrows, -1.0f, 1.0f);
  car->HandbrakeInput = HandbrakeHeld || Input::GetKey(KeyCode::Space);
}

void DrivingControls::Reflect(Reflector& r) {
  QM_FIELDS(r, Car, ThrottleHeld, BrakeHeld, LeftHeld, RightHeld, HandbrakeHeld);
  QM_METHODS(r, TakeOver, Throttle, Brake, SteerLeft, SteerRight, Handbrake);
}

}  // namespace qm
