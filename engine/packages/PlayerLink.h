// What the player's packages (the avatar's controller, the vehicles' enter/exit components) need
// from the game that hosts them: who the player is, its cameras, the controls the avatar's
// surroundings switch, and the game's handling of falls into water and of taking over a traffic
// car. The game installs its link while its scene runs; with none installed the packages do only
// their own part.
#pragma once

namespace qm {

class GameObject;

class PlayerLink {
 public:
  static PlayerLink* Current;

  virtual ~PlayerLink() = default;
  virtual GameObject* Player() = 0;
  virtual GameObject* VehicleCameraObject() = 0;
  virtual GameObject* ThirdPersonCamera() = 0;
  // The controls shown while the avatar stands at its vehicle, at a traffic car, at the helicopter.
  virtual void ShowEnterVehicle(bool on) = 0;
  virtual void ShowTakeOver(bool on) = 0;
  virtual void ShowHeliBoarding(bool on) = 0;
  // The avatar or a vehicle entered water.
  virtual void DroppedIntoWater(GameObject* what) = 0;
  // A drivable copy of `trafficCar` replaces the player's vehicle and the player sits in it.
  virtual void TakeOverVehicle(GameObject* trafficCar) = 0;
};

}  // namespace qm
