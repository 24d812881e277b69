// A traffic car's bundle of references: what the lane manager takes when it places the car, the
// wheel models that fly off when the car explodes and go back on when it is repaired, and the
// drivable car the player gets when taking this one over.
#pragma once
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"

namespace qm {

class VehicleRefData : public Component {
  QM_COMPONENT(VehicleRefData)
 public:
  static constexpr int kMaxWheels = 4;

  int CarNo = 0;
  std::vector<Ref<GameObject>> Wheels;
  Ref<GameObject> HazardLightsOff;
  Ref<GameObject> HazardLightsOn;
  Ref<AudioSource> HornAudio;
  Ref<GameObject> ColliderObj;
  Ref<Component> CarHandlerScript;  // the car's traffic AI
  Ref<Rigidbody> CarBody;
  std::vector<Vector3> WheelsPosition = std::vector<Vector3>(kMaxWheels);

  void Awake() override;
  void ResetWheels();
  void TyreExplosion();
  void Reflect(Reflector& r) override;

 private:
  void MountWheel(GameObject* wheel);
};

}  // namespace qm
