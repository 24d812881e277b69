#include "actors/BulletHitEffects.h"

namespace qm {

BulletHitEffects::BulletHitEffects(Runtime& rt) : rt_(rt) { copies_.reserve(kMaxCopies); }

GameObject* BulletHitEffects::Place(const ObjectTemplate& effect, Vector3 point, Quaternion rotation,
                                    Transform* holder) {
  Copy* c = Reusable(effect);
  if (!c) {
    copies_.push_back(Copy{rt_.Instantiate(effect, point, rotation, holder), &effect});
    c = &copies_.back();
  } else {
    GameObject* go = c->object.get();
    go->transform()->SetParent(holder, true);
    go->transform()->SetPositionAndRotation(point, rotation);
    go->SetActive(true);  // its effects play again
  }
  c->until = rt_.time().time + kLifetime;
  c->shown = true;
  return c->object.get();
}

// A copy of that effect waiting for a hit; else a new one while there is room; else the oldest.
BulletHitEffects::Copy* BulletHitEffects::Reusable(const ObjectTemplate& effect) {
  ForgetDestroyed();
  Copy* oldest = nullptr;
  for (Copy& c : copies_) {
    if (c.effect != &effect) continue;
    if (!c.shown) return &c;
    if (!oldest || c.until < oldest->until) oldest = &c;
  }
  if (copies_.size() < kMaxCopies || !oldest) return nullptr;
  PutAway(*oldest);
  return oldest;
}

// A copy goes with what it was attached to.
void BulletHitEffects::ForgetDestroyed() {
  std::erase_if(copies_, [](const Copy& c) { return !c.object || c.object->IsDestroyRequested(); });
}

void BulletHitEffects::AfterUpdate() {
  ForgetDestroyed();
  const double now = rt_.time().time;
  for (Copy& c : copies_)
    if (c.shown && now >= c.until) PutAway(c);
}

void BulletHitEffects::PutAway(Copy& c) {
  c.shown = false;
  GameObject* go = c.object.get();
  if (!go || go->IsDestroyRequested()) return;
  go->SetActive(false);
  go->transform()->SetParent(nullptr, true);
}

}  // namespace qm
