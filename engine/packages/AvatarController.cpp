#include "engine/packages/AvatarController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/packages/Health.h"
#include "engine/packages/Joystick.h"
#include "engine/packages/PlayerLink.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace qm {

namespace {
constexpr float kSkin = 0.03f;        // kept between the capsule and what it touches
constexpr float kGroundSnap = 0.12f;  // stays on the ground down slopes and off small drops
constexpr int kWorldMask = Physics::DefaultRaycastLayers;

float Deflection(float axis, float stick) { return Mathf::Clamp(axis + stick, -1.0f, 1.0f); }

// The traffic car a take-over volume belongs to: the object of the body it rides on, or its root.
GameObject* CarOf(Collider* volume) {
  if (Rigidbody* body = volume->attachedRigidbody()) return body->gameObject();
  return volume->transform()->root()->gameObject();
}

bool Present(const Ref<Collider>& volume) { return volume && volume->isActiveAndEnabled(); }

// Removes `volume` from `list`; true when that emptied it.
bool Leave(std::vector<Ref<Collider>>& list, Collider* volume) {
  if (list.empty()) return false;
  std::erase_if(list, [volume](const Ref<Collider>& v) { return v.get() == volume || !Present(v); });
  return list.empty();
}

// Drops the volumes that are gone; true when that emptied a list that was not empty.
bool DropVanished(std::vector<Ref<Collider>>& list) {
  if (list.empty()) return false;
  std::erase_if(list, [](const Ref<Collider>& v) { return !Present(v); });
  return list.empty();
}

constexpr size_t kVolumesReserved = 8;
}  // namespace

void AvatarController::Awake() {
  carVolumes_.reserve(kVolumesReserved);
  heliVolumes_.reserve(kVolumesReserved);
  capsule_ = GetComponent<CapsuleCollider>();
  yaw_ = transform()->eulerAngles().y;
  Stamina = MaxStamina;
}

float AvatarController::Radius() const { return capsule_ ? capsule_->radius() : 0.35f; }
float AvatarController::Height() const { return capsule_ ? capsule_->height() : 1.8f; }

void AvatarController::Update() {
  ForgetVanishedVolumes();
  const auto* health = GetComponent<Health>();
  OfferControls(!health || !health->IsDead());
  if (Input::GetKeyDown(KeyCode::Space)) Jump();
}

// A dead avatar gets into nothing: the controls of the volumes it stands in go while it is dead.
void AvatarController::OfferControls(bool on) {
  if (offering_ == on) return;
  offering_ = on;
  PlayerLink* link = PlayerLink::Current;
  if (!link) return;
  if (!carVolumes_.empty()) link->ShowEnterVehicle(on);
  if (AiCurrentObj) link->ShowTakeOver(on);
  if (!heliVolumes_.empty()) link->ShowHeliBoarding(on);
}

void AvatarController::ForgetVanishedVolumes() {
  PlayerLink* link = PlayerLink::Current;
  if (DropVanished(carVolumes_) && link) link->ShowEnterVehicle(false);
  if (DropVanished(heliVolumes_) && link) link->ShowHeliBoarding(false);
  if (inAiCarVolume_ && !Present(aiCarVolume_)) {
    inAiCarVolume_ = false;
    aiCarVolume_ = nullptr;
    AiCurrentObj = nullptr;
    if (link) link->ShowTakeOver(false);
  }
}

void AvatarController::Jump() {
  if (!IsGrounded || Stamina < JumpStaminaCost) return;
  if (auto* health = GetComponent<Health>(); health && health->IsDead()) return;
  Stamina -= JumpStaminaCost;
  JumpWithoutStamina();
}

void AvatarController::JumpWithoutStamina() {
  VerticalSpeed = JumpSpeed * JumpMultiplier;
  IsGrounded = false;
}

void AvatarController::FixedUpdate() {
  const float dt = Time::deltaTime();
  if (dt <= 0) return;
  Stamina = std::min(MaxStamina, Stamina + StaminaRegen * dt);
  // The scene (or a respawn) may have turned the avatar since the last step.
  const float heading = transform()->eulerAngles().y;
  if (std::fabs(Mathf::DeltaAngle(heading, yaw_)) > 0.01f) yaw_ = heading;

  float walk = 0, turn = 0;
  if (auto* health = GetComponent<Health>(); !health || !health->IsDead()) {
    const Vector2 stick = MoveInput + (MoveStick ? MoveStick->Direction() : Vector2{});
    walk = Deflection(Input::GetAxis("Vertical"), stick.y);
    turn = Deflection(Input::GetAxis("Horizontal"), stick.x);
  }
  yaw_ = Mathf::Repeat(yaw_ + turn * TurnSpeed * dt, 360.0f);
  const Quaternion facing = Quaternion::Euler(0, yaw_, 0);
  const float a = std::fabs(walk);
  float speed = a <= 0.5f ? WalkSpeed * a / 0.5f : Mathf::Lerp(WalkSpeed, RunSpeed, (a - 0.5f) / 0.5f);
  if (walk < 0) speed = -std::min(speed, BackSpeed);

  Vector3 pos = transform()->position();
  const Vector3 start = pos;
  pos = MoveAcross(pos, facing * Vector3::forward() * (speed * dt));
  pos = MoveVertically(pos, dt);
  Speed = Vector3(pos.x - start.x, 0, pos.z - start.z).magnitude() / dt;
  transform()->SetPositionAndRotation(pos, facing);
}

// Slides the capsule along what it meets: a sweep at knee height (above the step offset, so steps
// do not stop it) and one at head height, then once more along the wall it met.
Vector3 AvatarController::MoveAcross(Vector3 pos, Vector3 delta) const {
  const float r = Radius() - kSkin;
  const float low = StepOffset + Radius(), high = std::max(low, Height() - Radius());
  for (int pass = 0; pass < 2; ++pass) {
    const float dist = delta.magnitude();
    if (dist < 1e-5f) break;
    const Vector3 dir = delta / dist;
    float allowed = dist;
    Vector3 wall;
    for (float h : {low, high}) {
      RaycastHit hit;
      if (Physics::SphereCast(pos + Vector3::up() * h, r, dir, hit, dist + kSkin, kWorldMask, QueryTriggerInteraction::Ignore) &&
          hit.distance - kSkin < allowed)
        allowed = std::max(0.0f, hit.distance - kSkin), wall = hit.normal;
      if (high == low) break;
    }
    pos += dir * allowed;
    if (allowed >= dist) break;
    wall.y = 0;
    if (wall.sqrMagnitude() < 1e-6f) break;
    delta = Vector3::ProjectOnPlane(dir * (dist - allowed), wall.normalized());
  }
  return pos;
}

// Falls under gravity, stops under ceilings, and stands on walkable ground within reach: the top
// of a kerb it walked onto, or the road just below it.
Vector3 AvatarController::MoveVertically(Vector3 pos, float dt) {
  const float r = Radius() - kSkin;
  if (!IsGrounded || VerticalSpeed > 0) VerticalSpeed += Physics::gravity().y * dt;
  if (VerticalSpeed > 0) {
    RaycastHit hit;
    const float rise = VerticalSpeed * dt;
    const Vector3 head = pos + Vector3::up() * (Height() - Radius());
    if (Physics::SphereCast(head, r, Vector3::up(), hit, rise + kSkin, kWorldMask, QueryTriggerInteraction::Ignore)) {
      pos.y += std::max(0.0f, hit.distance - kSkin);
      VerticalSpeed = 0;
    } else {
      pos.y += rise;
    }
    IsGrounded = false;
    return pos;
  }
  const float fall = -VerticalSpeed * dt;
  const Vector3 origin = pos + Vector3::up() * (StepOffset + Radius());
  const float reach = StepOffset + kSkin + kGroundSnap + fall;
  RaycastHit hit;
  const float minUp = std::cos(SlopeLimit * Mathf::Deg2Rad);
  if (Physics::SphereCast(origin, r, Vector3::down(), hit, reach + (Radius() - r), kWorldMask, QueryTriggerInteraction::Ignore) &&
      hit.normal.y >= minUp) {
    const float ground = origin.y - hit.distance - r;
    if (pos.y - fall <= ground + kGroundSnap) {
      pos.y = ground;
      VerticalSpeed = 0;
      IsGrounded = true;
      return pos;
    }
  }
  pos.y -= fall;
  IsGrounded = false;
  return pos;
}

void AvatarController::TakeOverAiCar() {
  GameObject* car = AiCurrentObj.get();
  if (!car) return;
  if (PlayerLink* link = PlayerLink::Current) link->TakeOverVehicle(car);
  car->SetActive(false);
}

// ---------------------------------------------------------------- contact code

void AvatarController::OnTriggerEnter(Collider* other) {
  const std::string& tag = other->gameObject()->tag;
  PlayerLink* link = PlayerLink::Current;
  if (const auto* health = GetComponent<Health>(); health && health->IsDead()) OfferControls(false);
  if (!offering_) link = nullptr;  // dead: the volumes are noted, their controls come with the revival
  if (tag == "PlayerCar") {
    carVolumes_.emplace_back(other);
    if (carVolumes_.size() == 1 && link) link->ShowEnterVehicle(true);
  } else if (tag == "AiCar") {
    AiCurrentObj = CarOf(other);
    aiCarVolume_ = other;
    inAiCarVolume_ = true;
    if (link) link->ShowTakeOver(true);
  } else if (tag == "HeliCol") {
    heliVolumes_.emplace_back(other);
    if (heliVolumes_.size() == 1 && link) link->ShowHeliBoarding(true);
  } else if (tag == "Water") {
    if (PlayerLink* game = PlayerLink::Current) game->DroppedIntoWater(gameObject());
  } else if (tag == "Jumper") {
    JumpMultiplier = 3;
    JumpWithoutStamina();
    Invoke("ResetMultiplier", 2);
  }
}

void AvatarController::OnTriggerExit(Collider* other) {
  const std::string& tag = other->gameObject()->tag;
  PlayerLink* link = PlayerLink::Current;
  if (tag == "PlayerCar") {
    if (Leave(carVolumes_, other) && link) link->ShowEnterVehicle(false);
  } else if (tag == "AiCar") {
    // Leaving another car's volume keeps the one the avatar still stands at.
    if (AiCurrentObj && AiCurrentObj.get() != CarOf(other)) return;
    AiCurrentObj = nullptr;
    aiCarVolume_ = nullptr;
    inAiCarVolume_ = false;
    if (link) link->ShowTakeOver(false);
  } else if (tag == "HeliCol") {
    if (Leave(heliVolumes_, other) && link) link->ShowHeliBoarding(false);
  }
}

// A hidden avatar (seated in a vehicle, or switched off) has left every volume it stood in: its
// controls go with it, and it finds them again when it is shown.
void AvatarController::OnDisable() {
  PlayerLink* link = PlayerLink::Current;
  if (!carVolumes_.empty() && link) link->ShowEnterVehicle(false);
  if (AiCurrentObj && link) link->ShowTakeOver(false);
  if (!heliVolumes_.empty() && link) link->ShowHeliBoarding(false);
  carVolumes_.clear();
  heliVolumes_.clear();
  AiCurrentObj = nullptr;
  aiCarVolume_ = nullptr;
  inAiCarVolume_ = false;
  IsGrounded = false;
  VerticalSpeed = 0;
}

void AvatarController::Reflect(Reflector& r) {
  QM_FIELDS(r, WalkSpeed, RunSpeed, BackSpeed, TurnSpeed, JumpSpeed, StepOffset, SlopeLimit, MaxStamina,
             JumpStaminaCost, StaminaRegen, JumpMultiplier, Stamina, MoveStick, MoveInput, AiCurrentObj);
  QM_READONLY(r, IsGrounded);
  QM_FIELDS(r, VerticalSpeed);
  QM_READONLY(r, Speed);
  QM_METHODS(r, Jump, JumpWithoutStamina, ResetMultiplier, TakeOverAiCar);
}

}  // namespace qm
