// Traffic that keeps the physics busy, for the allocation test and the step benchmark: wheeled
// cars driving laps of the city's blocks under motor torque and steering (they run into each other
// at the crossings and back out when stuck), and crates dropped into their lanes to be run into.
// Everything it needs is sized when it is built, so stepping it allocates nothing of its own.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace qm::testsupport {

// Counts the collisions its body starts: with other bodies and with the static city.
class CollisionTally final : public Component {
  QM_COMPONENT(CollisionTally)
 public:
  long long withBodies = 0;
  long long withCity = 0;
  void OnCollisionEnter(const Collision& c) override { ++(c.rigidbody ? withBodies : withCity); }
};

class MovingTraffic {
 public:
  static constexpr float kStep = 0.02f;

  // Laps of the blocks between street lines (x and z), driven clockwise on the inner lane.
  MovingTraffic(Runtime& rt, std::span<const float> streets, int cars, int crates, float laneInset = 3.5f)
      : rt_(rt), world_(rt.GetModule<PhysicsWorld>()) {
    for (size_t i = 0; i + 1 < streets.size(); ++i)
      for (size_t j = 0; j + 1 < streets.size(); ++j) {
        const float x0 = streets[i] + laneInset, x1 = streets[i + 1] - laneInset;
        const float z0 = streets[j] + laneInset, z1 = streets[j + 1] - laneInset;
        loops_.push_back(Loop{{Vector2{x0, z1}, Vector2{x1, z1}, Vector2{x1, z0}, Vector2{x0, z0}}});
      }
    cars_.reserve(static_cast<size_t>(cars));
    crates_.reserve(static_cast<size_t>(crates));
    for (int i = 0; i < cars; ++i) AddCar(i);
    for (int i = 0; i < crates; ++i) AddCrate(i, crates);
  }

  // Steers every car, drops the crates that are due, and steps the world once.
  void Step() {
    time_ += kStep;
    for (Car& c : cars_) Drive(c);
    for (size_t i = 0; i < crates_.size(); ++i) DropIfDue(crates_[i], i);
    world_.FixedStep(kStep);
    for (Car& c : cars_) distance_ += (c.body->position() - c.last).magnitude(), c.last = c.body->position();
  }

  // Total distance the cars covered.
  double carDistance() const { return distance_; }
  long long collisions(bool withBodies) const {
    long long n = 0;
    for (const Car& c : cars_) n += withBodies ? c.tally->withBodies : c.tally->withCity;
    for (const Crate& c : crates_) n += withBodies ? c.tally->withBodies : c.tally->withCity;
    return n;
  }
  int carsFasterThan(float speed) const {
    int n = 0;
    for (const Car& c : cars_) n += c.body->velocity().magnitude() > speed;
    return n;
  }
  int cratesAwake() const {
    int n = 0;
    for (const Crate& c : crates_) n += !c.body->IsSleeping();
    return n;
  }
  int bodyCount() const { return static_cast<int>(cars_.size() + crates_.size()); }
  // Cars put back on their lap after being stuck for good.
  int restarts() const { return restarts_; }
  // Bodies that left the map or fell through the ground.
  int bodiesLost(float halfSize) const {
    int n = 0;
    auto lost = [halfSize](Vector3 p) { return !(std::fabs(p.x) < halfSize && std::fabs(p.z) < halfSize && p.y > -2); };
    for (const Car& c : cars_) n += lost(c.body->position());
    for (const Crate& c : crates_) n += lost(c.body->position());
    return n;
  }

 private:
  struct Loop {
    std::array<Vector2, 4> corners;
  };
  struct Car {
    Rigidbody* body;
    std::array<WheelCollider*, 4> wheels;
    CollisionTally* tally;
    int loop, next;
    float slowFor = 0, reverseFor = 0, stuckFor = 0;
    Vector3 last;
  };
  struct Crate {
    Rigidbody* body;
    CollisionTally* tally;
    float dueAt;
  };

  static constexpr float kCruise = 9.0f;      // metres per second
  static constexpr float kCornering = 5.0f;
  static constexpr float kTorque = 900.0f;     // per driven wheel
  static constexpr float kMaxSteer = 32.0f;
  static constexpr float kDropEvery = 12.0f;   // seconds between two drops of one crate

  Vector3 Corner(int loop, int k) const {
    const Vector2 p = loops_[static_cast<size_t>(loop)].corners[static_cast<size_t>(k & 3)];
    return {p.x, 0, p.y};
  }

  void AddCar(int i) {
    const int loop = i % static_cast<int>(loops_.size());
    const int edge = (i / static_cast<int>(loops_.size())) % 4;
    // Spread along the edge by how many cars share the loop.
    const float along = 0.2f + 0.6f * std::fmod(static_cast<float>(i) * 0.618f, 1.0f);
    const Vector3 a = Corner(loop, edge), b = Corner(loop, edge + 1);
    const Vector3 at = a + (b - a) * along + Vector3{0, 0.25f, 0};
    GameObject* go = rt_.CreateGameObject("MovingCar" + std::to_string(i));
    go->transform()->SetPositionAndRotation(at, Quaternion::LookRotation(b - a));
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize({1.8f, 0.6f, 4.2f});
    box->SetCenter({0, 0.75f, 0});
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(1200);
    rb->SetDrag(0.1f);
    rb->SetCenterOfMass({0, 0.35f, 0});
    Car car{rb, {}, go->AddComponent<CollisionTally>(), loop, edge + 1};
    const Vector3 mounts[] = {{-0.8f, 0.45f, 1.35f}, {0.8f, 0.45f, 1.35f}, {-0.8f, 0.45f, -1.35f}, {0.8f, 0.45f, -1.35f}};
    for (int w = 0; w < 4; ++w) {
      GameObject* wheel = rt_.CreateGameObject("Wheel", go->transform());
      wheel->transform()->SetLocalPosition(mounts[w]);
      auto* wc = wheel->AddComponent<WheelCollider>();
      wc->radius = 0.35f;
      wc->suspensionDistance = 0.2f;
      car.wheels[static_cast<size_t>(w)] = wc;
    }
    car.last = at;
    cars_.push_back(car);
  }

  void AddCrate(int i, int crates) {
    GameObject* go = rt_.CreateGameObject("MovingCrate" + std::to_string(i));
    go->AddComponent<BoxCollider>()->SetSize({1.0f, 1.0f, 1.0f});
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(60);
    // The drops are spread over the interval so that some crate falls every few steps.
    crates_.push_back({rb, go->AddComponent<CollisionTally>(), 0});
    Drop(crates_.back(), static_cast<size_t>(i));
    crates_.back().dueAt = kDropEvery * (1.0f + static_cast<float>(i) / static_cast<float>(std::max(1, crates)));
  }

  // Pure pursuit of the loop's next corner, slowing for the turn; a car held up for two seconds
  // backs out with the wheels turned the other way, and one stuck for good starts its lap again.
  void Drive(Car& c) {
    Transform* t = c.body->transform();
    const Vector3 pos = t->position();
    Vector3 target = Corner(c.loop, c.next) - pos;
    target.y = 0;
    if (target.magnitude() < 9.0f) ++c.next, target = Corner(c.loop, c.next) - pos, target.y = 0;
    const Vector3 fwd = t->forward();
    const float speed = Vector3::Dot(c.body->velocity(), fwd);
    const float steer = Mathf::Clamp(Vector3::SignedAngle(Vector3{fwd.x, 0, fwd.z}, target, Vector3::up()), -kMaxSteer, kMaxSteer);
    const float wanted = target.magnitude() < 18.0f ? kCornering : kCruise;
    const bool held = std::fabs(speed) < 1.0f;
    c.slowFor = held ? c.slowFor + kStep : 0.0f;
    c.stuckFor = held || c.reverseFor > 0 ? c.stuckFor + kStep : std::max(0.0f, c.stuckFor - kStep);
    if (c.reverseFor <= 0 && c.slowFor > 2.0f) c.reverseFor = 1.5f, c.slowFor = 0;
    float torque = speed < wanted ? kTorque : 0.0f, brake = speed > wanted + 2 ? 1500.0f : 0.0f, angle = steer;
    if (c.reverseFor > 0) {
      c.reverseFor -= kStep;
      torque = -kTorque, brake = 0, angle = -steer;
    }
    if (c.stuckFor > 12.0f || t->up().y < 0.3f) Restart(c);
    for (int w = 0; w < 4; ++w) {
      WheelCollider& wc = *c.wheels[static_cast<size_t>(w)];
      wc.motorTorque = w >= 2 ? torque : 0.0f;
      wc.brakeTorque = brake;
      wc.steerAngle = w < 2 ? angle : 0.0f;
    }
  }

  void Restart(Car& c) {
    const Vector3 a = Corner(c.loop, c.next - 1), b = Corner(c.loop, c.next);
    c.body->transform()->SetPositionAndRotation(a + (b - a) * 0.5f + Vector3{0, 0.3f, 0}, Quaternion::LookRotation(b - a));
    c.body->SetVelocity(Vector3::zero());
    c.body->SetAngularVelocity(Vector3::zero());
    c.stuckFor = c.slowFor = c.reverseFor = 0;
    c.last = c.body->transform()->position();
    ++restarts_;
  }

  // A crate falls into the lane 20 m ahead of a car (a different car each time).
  void DropIfDue(Crate& crate, size_t index) {
    if (time_ < crate.dueAt) return;
    crate.dueAt += kDropEvery;
    Drop(crate, index);
  }
  void Drop(Crate& crate, size_t index) {
    if (cars_.empty()) return;
    const Car& car = cars_[(index * 7 + drops_++) % cars_.size()];
    const Transform* t = car.body->transform();
    crate.body->transform()->SetPositionAndRotation(t->position() + t->forward() * 20.0f + Vector3{0, 2.5f, 0},
                                                    Quaternion::Euler(0, static_cast<float>(drops_ % 90), 0));
    crate.body->SetVelocity(Vector3::zero());
    crate.body->SetAngularVelocity(Vector3::zero());
  }

  Runtime& rt_;
  PhysicsWorld& world_;
  std::vector<Loop> loops_;
  std::vector<Car> cars_;
  std::vector<Crate> crates_;
  float time_ = 0;
  size_t drops_ = 0;
  double distance_ = 0;
  int restarts_ = 0;
};

}  // namespace qm::testsupport
