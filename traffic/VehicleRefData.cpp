/*
 * Looks up a traffic car's components and switches its wheels between two states: mounted,
 * kinematic with the box collider off, and loose, moved by physics. Awake mounts the wheels and
 * saves their local positions; ResetWheels puts them back there after TyreExplosion has let them
 * loose.
 */
#include "traffic/VehicleRefData.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"

namespace qm {

void VehicleRefData::Awake() {
  ColliderObj = gameObject();
  CarHandlerScript = gameObject()->GetComponentByName("AICarHandler");
  CarBody = GetComponent<Rigidbody>();
  HornAudio = GetComponent<AudioSource>();
  // WheelsPosition starts with kMaxWheels slots and shares its index with Wheels, so with six
  // wheels i = 4 would have no slot.
  if (Wheels.size() > kMaxWheels) {
    Debug::LogWarning(name() + ": more than 4 wheels listed; only the first 4 are used");
    Wheels.resize(kMaxWheels);
  }
  for (size_t i = 0; i < Wheels.size(); ++i) {
    GameObject* wheel = Wheels[i].get();
    // An empty entry keeps its index, so later wheels still match their saved positions.
    if (!wheel) continue;
    WheelsPosition[i] = wheel->transform()->localPosition();
    MountWheel(wheel);
  }
}

// The wheel rides with the car, untouched by physics.
void VehicleRefData::MountWheel(GameObject* wheel) {
  if (auto* box = wheel->GetComponent<BoxCollider>()) box->SetEnabled(false);
  if (auto* body = wheel->GetComponent<Rigidbody>()) body->SetIsKinematic(true);
}

void VehicleRefData::ResetWheels() {
  for (size_t i = 0; i < Wheels.size(); ++i) {
    GameObject* wheel = Wheels[i].get();
    if (!wheel) continue;
    // Kinematic first, so physics no longer moves the wheel off the restored pose.
    MountWheel(wheel);
    wheel->transform()->SetLocalPosition(WheelsPosition[i]);
    wheel->transform()->SetLocalRotation(Quaternion::identity());
  }
}

void VehicleRefData::TyreExplosion() {
  for (auto& w : Wheels) {
    GameObject* wheel = w.get();
    if (!wheel) continue;
    if (auto* box = wheel->GetComponent<BoxCollider>()) box->SetEnabled(true);
    auto* body = wheel->GetComponent<Rigidbody>();
    if (!body) continue;
    body->SetIsKinematic(false);
    // Random direction, speed up to 20: a draw of length 0.5 gives 10.
    body->SetVelocity(Random::insideUnitSphere() * 20.0f);
    body->SetAngularVelocity(Random::insideUnitSphere() * 20.0f);
    body->WakeUp();
  }
}

void VehicleRefData::Reflect(Reflector& r) {
  QM_FIELDS(r, CarNo, Wheels, HazardLightsOff, HazardLightsOn, HornAudio, ColliderObj, CarHandlerScript,
             CarBody, WheelsPosition);
  QM_METHODS(r, ResetWheels, TyreExplosion);
}

}  // namespace qm
