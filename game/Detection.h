// A mission's end point: a trigger volume that ends the running mission as won when the avatar or
// the player's vehicle reaches it.
#pragma once
#include "engine/core/Component.h"

namespace qm {

class Detection final : public Component {
  QM_COMPONENT(Detection)
 public:
  bool IsThisEndPoint = false;

  void OnTriggerEnter(Collider* other) override;
  void Reflect(Reflector& r) override;
};

}  // namespace qm
