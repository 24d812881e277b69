// The impact effects of the enemies' shots: a copy of the impact template appears where a bullet
// hit, turned so that its up is the surface normal and attached to what was hit so that it moves
// with it. A copy shows for kLifetime seconds, then goes back to wait for the next hit: the copies
// are reused, so a long fight neither piles effects onto the player nor allocates. At most
// kMaxCopies are made; beyond that the oldest one is moved to the new hit.
#pragma once
#include <vector>

#include "engine/core/Runtime.h"

namespace qm {

class BulletHitEffects final : public RuntimeModule {
 public:
  static constexpr size_t kMaxCopies = 16;
  static constexpr float kLifetime = 1.0f;

  explicit BulletHitEffects(Runtime& rt);

  // Shows a copy of `effect` at `point`, attached to `holder` (none: at the top of the scene).
  GameObject* Place(const ObjectTemplate& effect, Vector3 point, Quaternion rotation, Transform* holder);
  size_t copyCount() const { return copies_.size(); }

  void AfterUpdate() override;
  void SceneUnloaded() override { copies_.clear(); }

 private:
  struct Copy {
    Ref<GameObject> object;
    const ObjectTemplate* effect = nullptr;
    double until = 0;
    bool shown = false;
  };
  Copy* Reusable(const ObjectTemplate& effect);
  void ForgetDestroyed();
  static void PutAway(Copy& c);

  Runtime& rt_;
  std::vector<Copy> copies_;
};

}  // namespace qm
