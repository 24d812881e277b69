// Small scene-building helpers for the physics tests: an in-memory runtime stepping once per frame.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"

namespace qm::testkit {

// Records every contact callback its object receives.
class ContactLog : public Component {
  QM_COMPONENT(ContactLog)
 public:
  struct Entry {
    std::string what;   // "CollisionEnter", "TriggerExit", ...
    std::string other;  // name of the other collider's object
    Vector3 relativeVelocity;
    Vector3 normal;     // first contact's normal
    int contacts = 0;
    // Not owned, so it must not be followed once the runtime has destroyed that object; `other` is
    // a copy made during the callback and stays readable.
    GameObject* otherObject = nullptr;
  };
  std::vector<Entry> entries;
  // The match is exact and the sum covers every other object: two boxes touching this one give a
  // count of 2 for "CollisionEnter".
  int Count(const std::string& what) const {
    int n = 0;
    for (auto& e : entries) n += e.what == what;
    return n;
  }
  void Clear() { entries.clear(); }

  void OnCollisionEnter(const Collision& c) override { Add("CollisionEnter", c); }
  void OnCollisionStay(const Collision& c) override { Add("CollisionStay", c); }
  void OnCollisionExit(const Collision& c) override { Add("CollisionExit", c); }
  void OnTriggerEnter(Collider* c) override { entries.push_back({"TriggerEnter", c->gameObject()->name, {}, {}, 0, c->gameObject()}); }
  void OnTriggerStay(Collider* c) override { entries.push_back({"TriggerStay", c->gameObject()->name, {}, {}, 0, c->gameObject()}); }
  void OnTriggerExit(Collider* c) override { entries.push_back({"TriggerExit", c->gameObject()->name, {}, {}, 0, c->gameObject()}); }

 private:
  // `other` comes from the collider's object and otherObject from the collision itself, which are
  // two separate sources, so a test should not take one to stand for the other.
  void Add(const char* what, const Collision& c) {
    // GetContact(0) is read only when there is a contact; with none, the normal keeps its default.
    entries.push_back({what, c.collider->gameObject()->name, c.relativeVelocity,
                       c.contactCount ? c.GetContact(0).normal : Vector3{}, c.contactCount, c.gameObject});
  }
};

class PhysicsScene : public ::testing::Test {
 protected:
  PhysicsScene() : rt(env, RuntimeOptions{1, 50}) {}  // 50 frames a second: one physics step per frame

  PhysicsWorld& world() { return rt.GetModule<PhysicsWorld>(); }

  GameObject* Object(const std::string& name, Vector3 pos = {}, Quaternion rot = {}, Transform* parent = nullptr) {
    GameObject* go = rt.CreateGameObject(name, parent);
    // With a parent, pos and rot are local to it; without one they are world values.
    if (parent) {
      go->transform()->SetLocalPosition(pos);
      go->transform()->SetLocalRotation(rot);
    } else {
      go->transform()->SetPositionAndRotation(pos, rot);
    }
    return go;
  }
  BoxCollider* Box(GameObject* go, Vector3 size, Vector3 center = {}) {
    auto* b = go->AddComponent<BoxCollider>();
    b->SetSize(size);
    b->SetCenter(center);
    return b;
  }
  SphereCollider* Sphere(GameObject* go, float radius) {
    auto* s = go->AddComponent<SphereCollider>();
    s->SetRadius(radius);
    return s;
  }
  GameObject* Ground(Vector3 size = {200, 1, 200}, float top = 0) {
    // The centre lies half the thickness below `top`, so the upper face is exactly at `top`: with
    // the defaults the centre is at y = -0.5 and the box spans -1 to 0.
    GameObject* g = Object("Ground", {0, top - size.y * 0.5f, 0});
    Box(g, size);
    return g;
  }
  // A dynamic body with a box or sphere collider.
  Rigidbody* BoxBody(const std::string& name, Vector3 pos, Vector3 size = Vector3::one(), float mass = 1) {
    GameObject* go = Object(name, pos);
    Box(go, size);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    return rb;
  }
  Rigidbody* SphereBody(const std::string& name, Vector3 pos, float radius = 0.5f, float mass = 1) {
    GameObject* go = Object(name, pos);
    Sphere(go, radius);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    return rb;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.RunFrame();
  }
  // Adding 0.5 rounds to the nearest frame, since the cast alone would cut the fraction off: 0.25
  // s is 12.5 frames and runs 13.
  void Seconds(float s) { Frames(static_cast<int>(s * 50.0f + 0.5f)); }

  // Must stay declared before rt, which is constructed from it: members are built in this order
  // and destroyed in reverse, so the environment outlives the runtime.
  Environment env;
  Runtime rt;
};

// The tolerance holds for each axis on its own, not for the distance between the points. The
// checks are non-fatal, so one call can report all three axes.
inline void ExpectNear(Vector3 a, Vector3 b, float tol, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

}  // namespace qm::testkit
