// A fragmentation grenade's fuse: two seconds after the grenade's object becomes active the model
// disappears and the grenade freezes where it lies. The explosion itself (effect, sound, damage)
// belongs to the template's ExplosionParticles and the weapon that threw the grenade.
#pragma once
#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"

namespace qm {

class FragGrenadeHandler final : public Component {
  QM_COMPONENT(FragGrenadeHandler)
 public:
  static constexpr float kFuseSeconds = 2.0f;

  Ref<GameObject> ExplosionParticles;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void Reflect(Reflector& r) override;

 private:
  void Explode();

  Ref<Renderer> GrenadeModel;
  Ref<Rigidbody> SelfRigidbody;
  float ExplosionCounter = 0;
  bool IsExplosionActive = false;
};

}  // namespace qm
