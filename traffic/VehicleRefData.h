// A traffic car's bundle of references: what the lane manager takes when it places the car, the
// wheel models that fly off when the car explodes and go back on when it is repaired, and the
// drivable car the player gets when taking this one over.
#pragma once
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/packages/TrafficData.h"
#include "engine/physics/Rigidbody.h"

namespace qm {

class AICarHandler;

class VehicleRefData : public Component, public ITrafficCarRefs {
  QM_COMPONENT(VehicleRefData)
 public:
  static constexpr int kMaxWheels = 4;

  int CarNo = 0;
  std::vector<Ref<GameObject>> Wheels;
  Ref<GameObject> HazardLightsOff;
  Ref<GameObject> HazardLightsOn;
  Ref<AudioSource> HornAudio;
  Ref<GameObject> ColliderObj;
  Ref<AICarHandler> CarHandlerScript;
  Ref<Rigidbody> CarBody;
  std::vector<Vector3> WheelsPosition = std::vector<Vector3>(kMaxWheels);

  void Awake() override;
  void ResetWheels();
  void TyreExplosion();
  void Reflect(Reflector& r) override;

  // What the lane manager reads when it places the car.
  std::vector<Ref<GameObject>> RefWheels() const override { return Wheels; }
  AudioSource* RefHornAudio() const override { return HornAudio.get(); }
  ITrafficCarHandler* RefCarHandler() const override;
  Rigidbody* RefCarBody() const override { return CarBody.get(); }
  GameObject* RefHazardLightsOff() const override { return HazardLightsOff.get(); }
  GameObject* RefHazardLightsOn() const override { return HazardLightsOn.get(); }

 private:
  void MountWheel(GameObject* wheel);
};

}  // namespace qm
