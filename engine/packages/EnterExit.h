// The car-physics package's enter/exit component on every drivable vehicle: seats the player and
// lets him out again, switching between the third-person and the vehicle camera, showing the
// driver figure while someone drives and handing the controls to the player. An entry latches for
// WaitTime seconds. When it becomes active it binds itself to the game (PlayerLink): the player,
// the two cameras, and the vehicle's own controller (motorbike or car, by its motorbike mark). It
// reports the vehicle entering water to the game.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace qm {

class CarController;
class MotorbikeController;

class EnterExit final : public Component {
  QM_COMPONENT(EnterExit)
 public:
  bool BikeIsCurrentVehicle = false;  // the vehicle is a motorbike
  Ref<Transform> GetOutPoint;          // where the player stands after getting out
  Ref<GameObject> DriverModel;
  float WaitTime = 1;
  // Bound when the component becomes active.
  Ref<GameObject> Player;
  Ref<GameObject> VehicleCamera;
  Ref<GameObject> TPSCamera;
  Ref<CarController> CarScript;
  Ref<MotorbikeController> BikeScript;

  bool IsPlayerIn() const { return seated_; }
  bool EntryLatched() const { return latched_; }
  void LetPlayerIn();
  void LetPlayerOut();
  // The placement the player gets out at (the vehicle's own when it has no get-out point).
  Vector3 GetOutPosition() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override { latched_ = false; }  // the latch's wait ends with the component
  void OnTriggerEnter(Collider* other) override;
  void Reflect(Reflector& r) override;

 private:
  Task HoldLatch();
  void SetControls(bool on);
  Vector3 driverSeat_;  // the driver figure's first local position
  bool seated_ = false;
  bool latched_ = false;
  Coroutine latch_;
};

}  // namespace qm
