/*
 * Swaps the player between walking and driving. OnEnable binds the player, cameras and controller
 * that LetPlayerIn and LetPlayerOut then switch over, and seated_ decides which of those two may
 * act. The latch marks a fresh entry for readers of EntryLatched; it does not hold back
 * LetPlayerOut, which clears it.
 */
#include "engine/packages/EnterExit.h"

#include "engine/core/GameObject.h"
#include "engine/packages/CarController.h"
#include "engine/packages/MotorbikeController.h"
#include "engine/packages/PlayerLink.h"
#include "engine/packages/VehicleCamera.h"

namespace qm {

void EnterExit::Awake() {
  // Taken before any entry, so LetPlayerIn can put the figure back in its seat however it has
  // moved since.
  if (GameObject* driver = DriverModel.get()) driverSeat_ = driver->transform()->localPosition();
}

void EnterExit::OnEnable() {
  if (PlayerLink* link = PlayerLink::Current) {
    Player = link->Player();
    VehicleCamera = link->VehicleCameraObject();
    TPSCamera = link->ThirdPersonCamera();
  }
  if (GameObject* driver = DriverModel.get()) driver->SetActive(false);
  if (BikeIsCurrentVehicle) BikeScript = GetComponent<MotorbikeController>();
  else CarScript = GetComponent<CarController>();
}

void EnterExit::LetPlayerIn() {
  if (seated_ || latched_) return;
  seated_ = true;
  latched_ = true;
  latch_ = StartCoroutine(HoldLatch());
  if (GameObject* cam = VehicleCamera.get()) {
    cam->SetActive(true);
    if (auto* follow = cam->GetComponent<qm::VehicleCamera>()) follow->SetTarget(transform());
  }
  if (GameObject* tps = TPSCamera.get()) tps->SetActive(false);
  if (GameObject* player = Player.get()) {
    // The hidden player rides along as a child at the vehicle's origin until LetPlayerOut detaches
    // it.
    player->transform()->SetParent(transform(), false);
    player->transform()->SetLocalPosition(Vector3::zero());
    player->transform()->SetLocalRotation(Quaternion::identity());
    player->SetActive(false);
  }
  if (GameObject* driver = DriverModel.get()) {
    driver->transform()->SetLocalPosition(driverSeat_);
    driver->SetActive(true);
  }
  SetControls(true);
}

void EnterExit::LetPlayerOut() {
  if (!seated_) return;
  if (GameObject* player = Player.get()) {
    Transform* t = player->transform();
    // Detached before it is placed, so the vehicle's later movement no longer carries the player.
    t->SetParent(nullptr, true);
    const Transform* out = GetOutPoint.get();
    t->SetPositionAndRotation(GetOutPosition(), out ? out->rotation() : transform()->rotation());
    // Keeps the heading alone, so the player stands upright beside a tilted vehicle: angles of
    // (20, 90, 5) become (0, 90, 0).
    t->SetRotation(Quaternion::Euler(0, t->eulerAngles().y, 0));
  }
  if (GameObject* tps = TPSCamera.get()) tps->SetActive(true);
  if (GameObject* cam = VehicleCamera.get()) cam->SetActive(false);
  // Shown after the placement, so the player becomes active at the get-out point and not inside
  // the vehicle.
  if (GameObject* player = Player.get()) player->SetActive(true);
  if (GameObject* driver = DriverModel.get()) driver->SetActive(false);
  SetControls(false);
  seated_ = false;
  latched_ = false;
  // A wait left running would cut short the latch of a quick re-entry: out after 0.4 of 1 second
  // and straight back in, the new latch would drop after 0.6.
  StopCoroutine(latch_);
}

Vector3 EnterExit::GetOutPosition() const {
  if (const Transform* out = GetOutPoint.get()) return out->position();
  return transform()->position();
}

Task EnterExit::HoldLatch() {
  co_await WaitForSeconds(WaitTime);
  latched_ = false;
}

void EnterExit::SetControls(bool on) {
  if (BikeIsCurrentVehicle) {
    if (MotorbikeController* bike = BikeScript.get()) bike->ActiveControl = bike->Ridden = on;
    return;
  }
  if (CarController* car = CarScript.get()) {
    car->SetControl(on);
    // Getting in starts the engine, but getting out leaves it running; the car then holds still
    // because Drive applies the parking brake while control is off.
    if (on && !car->EngineRunning) car->StartEngine();
  }
}

void EnterExit::OnTriggerEnter(Collider* other) {
  if (other->gameObject()->CompareTag("Water"))
    if (PlayerLink* link = PlayerLink::Current) link->DroppedIntoWater(gameObject());
}

void EnterExit::Reflect(Reflector& r) {
  QM_FIELDS(r, BikeIsCurrentVehicle, GetOutPoint, DriverModel, WaitTime, Player, VehicleCamera, TPSCamera,
             CarScript, BikeScript);
  QM_READONLY(r, IsPlayerIn, EntryLatched);
  QM_METHODS(r, LetPlayerIn, LetPlayerOut);
}

}  // namespace qm
