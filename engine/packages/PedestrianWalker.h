// The pedestrian system's walker: walks a pedestrian's body back and forth along its route on the
// sidewalk, facing where it goes, and stops for good once the pedestrian is dead (its health ran
// out, or its body was frozen). Cars and blows still push the body: it is simulated, upright.
#pragma once
#include <vector>

#include "engine/core/Component.h"

namespace qm {

class Rigidbody;
class Health;

class PedestrianWalker final : public Component {
  QM_COMPONENT(PedestrianWalker)
 public:
  std::vector<Vector3> Route;  // world positions, walked in order, then back
  float WalkSpeed = 1.3f;
  float ArriveDistance = 0.4f;
  int NextPoint = 0;

  void Awake() override;
  void FixedUpdate() override;
  void Reflect(Reflector& r) override;

 private:
  bool Dead() const;
  void Advance();
  Rigidbody* body_ = nullptr;
  Health* health_ = nullptr;
  int step_ = 1;  // +1 along the route, -1 back
};

}  // namespace qm
