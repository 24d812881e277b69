// One rotor of the helicopter: spins about one of its local axes at the speed the helicopter's
// engine force sets, slower while the helicopter touches something, shows sharp blades or a blurred
// disc, and on the main rotor plays the strike effect when the rotor hits a tree.
#pragma once
#include <span>

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"

namespace qm {

class HelicopterController;

class HeliRotorController final : public Component {
  QM_COMPONENT(HeliRotorController)
 public:
  enum class Axis { X = 0, Y = 1, Z = 2 };
  friend std::span<const EnumName> EnumNames(Axis);

  Axis RotateAxis = Axis::Z;
  Ref<GameObject> BlurBlades;
  Ref<GameObject> MainBlades;
  Ref<GameObject> HitParticles;
  bool MainRotor = false;

  float RotarSpeed() const { return _rotarSpeed; }
  void SetRotarSpeed(float value);

  void MainBladesShow();
  void BlurBladesShow();
  void Hit();
  void HitOff();

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void Reflect(Reflector& r) override;

 private:
  float _rotarSpeed = 0;  // degrees per second, in [0, 3000]
  Ref<HelicopterController> HC;
  float rotateDegree = 0;
  Vector3 OriginalRotate;
};

}  // namespace qm
