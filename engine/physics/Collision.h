// What contact callbacks receive: the contact points of a touching pair of colliders, the other
// collider and body, and the relative velocity at the moment of impact.
#pragma once
#include <array>
#include <span>

#include "engine/physics/PhysicsTypes.h"

namespace qm {

class GameObject;

struct ContactPoint {
  Vector3 point;            // world position of the contact
  Vector3 normal;           // points from the other collider towards this one
  float separation = 0;     // distance between the surfaces; negative while they interpenetrate
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// One side's view of a contact pair. Valid only during the callback that receives it.
struct Collision {
  static constexpr int kMaxContacts = 8;

  Collider* collider = nullptr;     // the other collider
  Rigidbody* rigidbody = nullptr;   // the other collider's body, if any
  Transform* transform = nullptr;   // the other body's transform, or the other collider's
  GameObject* gameObject = nullptr; // the other body's object, or the other collider's
  // Velocity of the other body relative to this one (other minus this), taken just before the
  // physics step resolved the contact, so an impact reads its closing speed.
  Vector3 relativeVelocity;
  Vector3 impulse;  // total impulse the step applied at the contacts, along this side's normals
  int contactCount = 0;
  std::array<ContactPoint, kMaxContacts> contactBuffer;

  ContactPoint GetContact(int i) const { return contactBuffer[static_cast<size_t>(i)]; }
  std::span<const ContactPoint> contacts() const { return {contactBuffer.data(), static_cast<size_t>(contactCount)}; }
};

}  // namespace qm
